/*
 * Tests the data-aware controls against a dataset reached through a data source, driving them with
 * simulated keys, clicks and focus changes. Each test builds its own TestData, usually from
 * threeWards(), and binds controls by field name. It then checks both what the control shows and
 * the dataset's state and field values. The tests fix the order of events: typing puts the dataset
 * into Edit or Insert, Return or focus loss writes the field, and posting is a separate step. A
 * refused value is reported through RecordingMessages while the typed text stays in the control.
 * Tests that check focus place their widgets in a TestWindow shown active.
 */
#include <gtest/gtest.h>

#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"
#include "fakeservices.h"
#include "uitestdata.h"

#include <QTest>
#include <QToolButton>

namespace {

// Adds keystrokes at the cursor without selecting first, so existing text is kept; the tests use
// it where the control is empty or where only the resulting state change matters.
void typeInto(QWidget *w, const QString &text) { QTest::keyClicks(w, text); }

// Selecting everything first makes the typed keys replace the whole text, so later checks compare
// against exactly the typed string.
void replaceText(QLineEdit *e, const QString &text) {
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

TEST(DBEdit, ShowsDisplayTextAndEditTextWhileFocused) {
    TestData d(threeWards());
    TestWindow w;
    // This plain line edit exists only to take focus away from the bound controls, which triggers
    // their leave path.
    auto *other = w.add(new QLineEdit);
    auto *money = w.add(new DBEdit(&d.src, "Betrag"));
    auto *date = w.add(new DBEdit(&d.src, "Datum"));
    // The window is shown active before any setFocus, since Qt only gives real focus to widgets in
    // an active, visible window.
    w.showActive();

    EXPECT_EQ(money->text(), d.betrag->displayText());
    EXPECT_TRUE(money->text().contains(QStringLiteral("€")));
    EXPECT_EQ(date->text(), "01.02.2026");

    money->setFocus();
    ASSERT_TRUE(money->hasFocus());
    EXPECT_EQ(money->text(), "1234,50"); // no currency sign, no group separator while editing
    other->setFocus();
    EXPECT_EQ(money->text(), d.betrag->displayText());

    // The controls follow the record change on their own, with no refresh call from the test.
    d.ds.next();
    EXPECT_EQ(date->text(), "24.12.2025");
    d.ds.last(); // null values show empty
    EXPECT_EQ(date->text(), "");
    EXPECT_EQ(money->text(), "");
}

TEST(DBEdit, TypingEditsAndReturnWritesTheValue) {
    RecordingMessages msgs;
    TestData d(threeWards());
    DBEdit edit(&d.src, "Nachname");
    // Browse is asserted first so that the change to Edit can be laid to the typing alone.
    ASSERT_EQ(d.ds.state(), DatasetState::Browse);

    replaceText(&edit, "Schulz");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    EXPECT_EQ(d.name->asString(), "Schmidt"); // not yet written
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(d.name->asString(), "Schulz");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit); // writing is not posting
    // An empty log means writing the value raised no message.
    EXPECT_TRUE(msgs.log.isEmpty());

    d.ds.post();
    // Posting re-reads the record, and the control still shows the written name.
    EXPECT_EQ(edit.text(), "Schulz");
}

TEST(DBEdit, DateTypedShortIsShownAsTheEngineHoldsIt) {
    TestData d(threeWards());
    DBEdit edit(&d.src, "Datum");
    replaceText(&edit, "3.4.2026");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(d.datum->asDate(), QDate(2026, 4, 3));
    // The short input "3.4.2026" is read day first as 3 April 2026; once written, the control
    // shows the field's own format with padded day and month.
    EXPECT_EQ(edit.text(), "03.04.2026");
}

TEST(DBEdit, RejectedValueKeepsTextAndEditState) {
    RecordingMessages msgs;
    TestData d(threeWards());
    DBEdit edit(&d.src, "Datum");

    replaceText(&edit, "kein Datum");
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
    EXPECT_FALSE(msgs.log[0].text.isEmpty());
    EXPECT_EQ(edit.text(), "kein Datum");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    // The refused text is never written, so the field keeps its earlier date of 1 February 2026.
    EXPECT_EQ(d.datum->asDate(), QDate(2026, 2, 1));

    // The record cannot be left with the refused text: the navigator stops.
    DBNavigator nav(&d.src);
    // Next first tries to write the pending text; the second refusal adds a message and the record
    // number stays at 1.
    nav.trigger(DBNavigator::Next);
    EXPECT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(d.ds.recNo(), 1);
    EXPECT_EQ(edit.text(), "kein Datum");

    // Corrected, the value goes in with the move.
    replaceText(&edit, "02.02.2026");
    // With valid text, Next writes it and then moves, so the message count stays at 2 and the
    // record number becomes 2.
    nav.trigger(DBNavigator::Next);
    EXPECT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(d.ds.recNo(), 2);
    d.ds.first();
    EXPECT_EQ(d.datum->asDate(), QDate(2026, 2, 2));
    // Leaving the record posted the correction, so the first record holds the new date and the
    // dataset is back in Browse.
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
}

TEST(DBEdit, FocusLossWritesAndEscapeTakesBack) {
    RecordingMessages msgs;
    TestData d(threeWards());
    TestWindow w;
    auto *edit = w.add(new DBEdit(&d.src, "Nachname"));
    auto *other = w.add(new QLineEdit);
    auto *date = w.add(new DBEdit(&d.src, "Datum"));
    w.showActive();

    edit->setFocus();
    replaceText(edit, "Abc");
    // Escape restores the stored value into the control and clears the link's modified flag.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "Schmidt");
    EXPECT_FALSE(edit->link().isModified());

    replaceText(edit, "Wagner");
    // Moving focus away writes the value without any Return.
    other->setFocus();
    EXPECT_EQ(d.name->asString(), "Wagner");
    EXPECT_TRUE(msgs.log.isEmpty());

    // A refused value brings the user back into the control.
    date->setFocus();
    // This text has the shape of a date but no valid day or month, so the write on focus loss is
    // refused.
    replaceText(date, "99.99.2026");
    other->setFocus();
    EXPECT_EQ(msgs.log.size(), 1);
    // Focus is checked only after pending events run, because the control takes focus back after
    // the refusal.
    QApplication::processEvents();
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->text(), "99.99.2026");
    QTest::keyClick(date, Qt::Key_Escape);
    // Escape brings back the stored date, so the next focus loss has nothing to refuse and the
    // count stays at 1.
    EXPECT_EQ(date->text(), "01.02.2026");
    other->setFocus();
    EXPECT_EQ(msgs.log.size(), 1);
}

TEST(DBEdit, AmountsTypedAreReadTheGermanWay) {
    RecordingMessages msgs;
    TestData d(threeWards());
    DBEdit edit(&d.src, "Betrag");

    // The dot is read as a thousands separator, so "12.000" becomes 12000.0.
    replaceText(&edit, "12.000");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(msgs.log.isEmpty());
    EXPECT_DOUBLE_EQ(d.betrag->asFloat(), 12000.0); // twelve thousand, not twelve

    replaceText(&edit, "12.5"); // ambiguous: refused, not guessed
    QTest::keyClick(&edit, Qt::Key_Return);
    ASSERT_EQ(msgs.log.size(), 1);
    // The error text shows the expected form "1.234,56"; streaming the message prints it if the
    // check fails.
    EXPECT_TRUE(msgs.log[0].text.contains("1.234,56")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(edit.text(), "12.5");
    // The refused input leaves the earlier 12000 in the field.
    EXPECT_DOUBLE_EQ(d.betrag->asFloat(), 12000.0);
}

TEST(DBEdit, ReadOnlyCases) {
    struct Case {
        const char *field;
        bool controlReadOnly;
        bool expectReadOnly;
    };
    // Read-only comes from the control's own switch, a read-only field or an auto-increment field;
    // only the writable case lets typing start an edit.
    const Case cases[] = {
        {"Nachname", false, false},
        {"Nachname", true, true},  // the control's own switch
        {"Fest", false, true},     // read-only field
        {"ID", false, true},       // auto-increment
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh TestData per case keeps one case's Edit state from reaching the next.
        TestData d(threeWards());
        DBEdit edit(&d.src, c.field);
        edit.setReadOnly(c.controlReadOnly);
        EXPECT_EQ(edit.isReadOnly(), c.expectReadOnly);
        // A read-only control still stays enabled, unlike the unbound cases below.
        EXPECT_TRUE(edit.isEnabled());
        typeInto(&edit, "x");
        EXPECT_EQ(d.ds.state(), c.expectReadOnly ? DatasetState::Browse : DatasetState::Edit);
    }
}

// A missing field, a closed dataset and a control with no source all leave the control disabled;
// the first two also empty its text.
TEST(DBEdit, ClosedDatasetOrMissingFieldLeavesItEmptyAndDisabled) {
    TestData d(threeWards());
    DBEdit missing(&d.src, "GibtEsNicht");
    EXPECT_FALSE(missing.isEnabled());
    EXPECT_EQ(missing.text(), "");

    DBEdit edit(&d.src, "Nachname");
    EXPECT_TRUE(edit.isEnabled());
    // The bound control reacts to closing without being created again.
    d.ds.close();
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(edit.text(), "");

    DBEdit unbound;
    EXPECT_FALSE(unbound.isEnabled());
}

TEST(DBEdit, FieldNameMatchesWithoutLetterCaseAndTrailingBlanks) {
    TestData d(threeWards());
    DBEdit edit(&d.src, "nachname ");
    // "nachname " still binds to Nachname, so the lookup ignores letter case and trailing blanks.
    EXPECT_EQ(edit.text(), "Schmidt");
}

TEST(DBEdit, TypingIntoEmptyDatasetStartsARecord) {
    // TestData with no argument gives an empty dataset, so typing starts Insert instead of Edit.
    TestData d;
    DBEdit edit(&d.src, "Nachname");
    ASSERT_TRUE(d.ds.isEmpty());
    typeInto(&edit, "Neu");
    EXPECT_EQ(d.ds.state(), DatasetState::Insert);
    EXPECT_EQ(edit.text(), "Neu");
    // Neither Return nor focus loss has written "Neu", so the pending text is committed explicitly
    // before posting; the assertion requires the commit to report success.
    ASSERT_TRUE(commitPendingEdits(&d.ds));
    d.ds.post();
    EXPECT_EQ(d.ds.recordCount(), 1);
    EXPECT_EQ(d.name->asString(), "Neu");
}

TEST(DBEdit, CancelShowsTheRecordAgain) {
    TestData d(threeWards());
    DBEdit edit(&d.src, "Nachname");
    DBNavigator nav(&d.src);
    replaceText(&edit, "Zzz");
    // The navigator's Cancel returns the dataset to Browse and puts the stored name back into the
    // control.
    nav.trigger(DBNavigator::Cancel);
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(), "Schmidt");
    EXPECT_EQ(d.name->asString(), "Schmidt");

    replaceText(&edit, "Yyy"); // a cancel from elsewhere drops the typed text too
    d.ds.cancel();
    EXPECT_EQ(edit.text(), "Schmidt");
    EXPECT_FALSE(edit.link().isModified());
}

TEST(DBEdit, DisabledControlsFollowOnceEnabled) {
    TestData d(threeWards());
    DBEdit edit(&d.src, "Nachname");
    DBNavigator nav(&d.src);
    // While controls are disabled, moving to the last record leaves the edit on the first record's
    // name and leaves Next enabled.
    d.ds.disableControls();
    d.ds.last();
    EXPECT_EQ(edit.text(), "Schmidt");
    EXPECT_TRUE(nav.button(DBNavigator::Next)->isEnabled());
    // Enabling catches both up at once: the last record's name, and Next disabled because no
    // record follows.
    d.ds.enableControls();
    EXPECT_EQ(edit.text(), "Meier");
    EXPECT_FALSE(nav.button(DBNavigator::Next)->isEnabled());
}

TEST(DBMemo, ShowsEditsAndWritesOnFocusLoss) {
    TestData d(threeWards());
    TestWindow w;
    auto *memo = w.add(new DBMemo(&d.src, "Notiz"));
    auto *other = w.add(new QLineEdit);
    w.showActive();
    // Notiz is null on the first record, so the memo starts empty.
    EXPECT_EQ(memo->toPlainText(), "");

    memo->setFocus();
    typeInto(memo, "Zeile 1");
    // In a memo, Return adds a line break instead of writing; the value is written only when focus
    // moves to the other control.
    QTest::keyClick(memo, Qt::Key_Return);
    typeInto(memo, "Zeile 2");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    other->setFocus();
    EXPECT_EQ(d.notiz->asString(), "Zeile 1\nZeile 2");

    d.ds.post();
    d.ds.edit();
    // CR LF is set straight on the field, and the memo shows it with LF only after posting.
    d.notiz->setValue(QStringLiteral("a\r\nb"));
    d.ds.post();
    EXPECT_EQ(memo->toPlainText(), "a\nb"); // Windows line breaks shown as lines
}

TEST(DBCheckBox, ValuesAndNoThirdState) {
    struct Case {
        const char *field;
        const char *checked;
        const char *unchecked;
        QVariant stored;
        bool shownChecked;
        QString writtenAfterClick; // the field's text after one click
    };
    // Only the checked string shows checked; null, the unchecked value and 7 all show unchecked.
    // One click writes the opposite string, and a second click restores the first display. The
    // stored "j" counts as checked against "Ja;J", so a click writes "Nein".
    const Case cases[] = {
        {"Aktiv", "True", "False", true, true, "False"},
        {"Aktiv", "True", "False", false, false, "True"},
        {"Aktiv", "True", "False", QVariant(), false, "True"},
        {"Flag", "1", "0", 1, true, "0"},
        {"Flag", "1", "0", 0, false, "1"},
        {"Flag", "1", "0", QVariant(), false, "1"},
        {"Flag", "1", "0", 7, false, "1"}, // neither value: unchecked, not grayed
        {"Nachname", "Ja;J", "Nein", QStringLiteral("j"), true, "Nein"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.stored.toString().toStdString());
        TestData d(threeWards());
        // The value is posted before the box is built, so the box starts on a stored record in
        // Browse and its first click is what starts Edit.
        d.ds.edit();
        d.ds.fieldByName(c.field)->setValue(c.stored);
        d.ds.post();
        DBCheckBox box("Box", &d.src, c.field);
        box.setValueChecked(c.checked);
        box.setValueUnchecked(c.unchecked);
        EXPECT_EQ(box.isChecked(), c.shownChecked);
        EXPECT_NE(box.checkState(), Qt::PartiallyChecked);

        box.click();
        EXPECT_EQ(d.ds.state(), DatasetState::Edit);
        EXPECT_EQ(d.ds.fieldByName(c.field)->asString(), c.writtenAfterClick);
        box.click();
        EXPECT_EQ(box.isChecked(), c.shownChecked);
        EXPECT_NE(box.checkState(), Qt::PartiallyChecked);
    }
}

TEST(DBCheckBox, TristateRequestedStillTogglesTwoStates) {
    TestData d(threeWards());
    DBCheckBox box("Aktiv", &d.src, "Aktiv");
    // Even with tristate requested, clicks never reach the partially checked state.
    box.setTristate(true);
    for (int i = 0; i < 3; ++i) {
        box.click();
        EXPECT_NE(box.checkState(), Qt::PartiallyChecked);
    }
    EXPECT_FALSE(d.aktiv->asBoolean()); // true -> false -> true -> false
}

TEST(DBCheckBox, ReadOnlyDoesNotToggle) {
    TestData d(threeWards());
    DBCheckBox box("Aktiv", &d.src, "Aktiv");
    box.setReadOnly(true);
    box.click();
    // The read-only box ignores the click: it stays checked and the dataset stays in Browse.
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
}

TEST(DBComboBox, ValuesAndFreeText) {
    TestData d(threeWards());
    DBComboBox combo(&d.src, "Nachname", {"Betreuer", "Bank", "Selbst"});
    EXPECT_EQ(combo.currentText(), "Schmidt");
    // "Schmidt" is not among the three items but is still shown as the current text.
    EXPECT_EQ(combo.count(), 3);

    combo.lineEdit()->selectAll();
    QTest::keyClicks(&combo, "Freitext");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(d.name->asString(), "Freitext");
    EXPECT_EQ(combo.count(), 3); // free text is not added to the list

    combo.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it itself to act as a user's
    // choice, which writes "Bank".
    emit combo.activated(1); // as a choice from the list
    EXPECT_EQ(d.name->asString(), "Bank");
    d.ds.post();
    d.ds.next();
    // After post and next, the combo shows the second record's name.
    EXPECT_EQ(combo.currentText(), "Müller");
}

TEST(DBComboBox, ReadOnlyFieldIgnoresChoices) {
    TestData d(threeWards());
    DBComboBox combo(&d.src, "Fest", {"A", "B"});
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    // The choice is dropped, so the text goes back to the field's empty value instead of showing
    // "B".
    EXPECT_EQ(combo.currentText(), "");
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
}

TEST(DBText, ShowsDisplayText) {
    TestData d(threeWards());
    DBText text(&d.src, "Betrag");
    EXPECT_EQ(text.text(), d.betrag->displayText());
    d.ds.next();
    EXPECT_EQ(text.text(), d.betrag->displayText());
    d.ds.close();
    // Closing the dataset empties the label.
    EXPECT_EQ(text.text(), "");
}

// A write that recalculates the whole record must not throw away what the user is
// still typing in another control of the same record.
TEST(DBEdit, TextBeingTypedSurvivesARecalculationCausedByAnotherField) {
    RecordingMessages msgs;
    TestData d(threeWards());
    // The dataset is closed and recreated so that the new calculated field joins the record, and
    // onCalcFields then sets it to twice Betrag.
    auto *doppelt = new Field(&d.ds, QStringLiteral("Doppelt"), FieldType::Float, 0, FieldKind::Calculated);
    d.ds.close();
    d.ds.onCalcFields = [&](Dataset &) { doppelt->setValue(d.betrag->asFloat() * 2); };
    d.ds.createDataSet();
    d.ds.append();
    d.name->setValue(QStringLiteral("Schmidt"));
    d.ds.post();

    DBEdit name(&d.src, "Nachname");
    DBEdit betrag(&d.src, "Betrag");
    DBText anzeige(&d.src, "Doppelt");
    // "Schulz" is only typed, not written, when the Betrag write recalculates the record.
    replaceText(&name, "Schulz");
    replaceText(&betrag, "5");
    QTest::keyClick(&betrag, Qt::Key_Return); // writes Betrag, recalculates the record

    // The written Betrag of 5 gives 5 * 2 = 10 in the calculated field.
    EXPECT_EQ(anzeige.text(), "10");
    // The pending "Schulz" outlives the recalculation, and Return then writes it with no message.
    EXPECT_EQ(name.text(), "Schulz");
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(d.name->asString(), "Schulz");
    EXPECT_TRUE(msgs.log.isEmpty());
}
