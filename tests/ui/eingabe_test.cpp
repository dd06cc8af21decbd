// How typed input reaches the records: two-digit years, the label an unreadable date
// is reported with, the focus after "+", the grid's Insert key, and the selector's
// entries built from several fields.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "ui/datumseingabe.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "fakeservices.h"
#include "uitestdata.h"

#include <QLabel>
#include <QTest>

namespace {

void replaceText(QLineEdit *e, const QString &text) {
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Fixes "today" for the rest of the test.
struct Heute {
    explicit Heute(QDate d) { setClockForTesting(QDateTime(d, QTime(9, 0))); }
};

} // namespace

TEST(Datumseingabe, TwoDigitYearsUpToTenYearsAheadAreThisCentury) {
    struct Fall {
        int heute;
        int jahr;
        int erwartet;
    };
    for (const Fall &f : {Fall{2026, 0, 2000}, Fall{2026, 26, 2026}, Fall{2026, 36, 2036}, Fall{2026, 37, 1937},
                          Fall{2026, 99, 1999}, Fall{2026, 41, 1941}, Fall{2030, 40, 2040}, Fall{2030, 41, 1941},
                          Fall{2095, 5, 2105}, Fall{2095, 6, 2006}})
        EXPECT_EQ(JahrAusZweiStellen(f.jahr, f.heute), f.erwartet) << f.heute << " " << f.jahr;
}

TEST(Datumseingabe, OnlyAShortYearIsWidened) {
    const QList<QPair<QString, QString>> faelle{
        {"10.12.26", "10.12.2026"},        {"1.1.37", "1.1.1937"},
        {" 3.4.41", "3.4.1941"},           {"10.12.26 14:30", "10.12.2026 14:30"},
        {"10.12.2026", "10.12.2026"},      {"2026-12-10", "2026-12-10"},
        {"10.12.265", "10.12.265"},        {"kein Datum", "kein Datum"},
        {"", ""},
    };
    for (const auto &[ein, aus] : faelle)
        EXPECT_EQ(DatumMitVollemJahr(ein, 2026), aus) << ein.toStdString();
}

TEST(Datumseingabe, ShortYearIsReadAndShownExpandedAtOnce) {
    const Heute heute(QDate(2026, 12, 13));
    RecordingMessages msgs;
    TestData d(threeWards());
    TestWindow w;
    auto *edit = w.add(new DBEdit(&d.src, "Datum"));
    auto *anderes = w.add(new QLineEdit);
    w.showActive();

    edit->setFocus();
    replaceText(edit, "10.12.26");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(d.datum->asDate(), QDate(2026, 12, 10));
    EXPECT_EQ(edit->text(), "10.12.2026");

    replaceText(edit, "7.3.41");
    anderes->setFocus(); // leaving the box writes it as well
    EXPECT_EQ(d.datum->asDate(), QDate(1941, 3, 7));
    EXPECT_EQ(edit->text(), "07.03.1941");
    EXPECT_TRUE(msgs.log.isEmpty());
}

TEST(Datumseingabe, UnreadableDateNamesTheLabelBesideTheBox) {
    RecordingMessages msgs;
    TestData d(threeWards());
    TestWindow w;
    auto *label = w.add(new QLabel("Berichtszeitraum vom:"));
    auto *edit = w.add(new DBEdit(&d.src, "Datum"));
    label->setBuddy(edit);

    replaceText(edit, "31.02.26");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
    EXPECT_TRUE(msgs.log[0].text.startsWith("„31.02.26“ ist kein gültiges Datum für „Berichtszeitraum vom“."))
        << msgs.log[0].text.toStdString();
    EXPECT_FALSE(msgs.log[0].text.contains("'Datum'"));
    EXPECT_EQ(edit->text(), "31.02.26"); // kept for correction
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);

    // Without a label the field's display label is named.
    d.ds.cancel();
    d.datum->setDisplayLabel("Geburtstag");
    DBEdit ohneLabel(&d.src, "Datum");
    replaceText(&ohneLabel, "gestern");
    QTest::keyClick(&ohneLabel, Qt::Key_Return);
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_TRUE(msgs.log[1].text.startsWith("„gestern“ ist kein gültiges Datum für „Geburtstag“."));
}

TEST(Datumseingabe, GridCellTakesTheShortYearAndNamesItsColumnTitle) {
    const Heute heute(QDate(2026, 12, 13));
    RecordingMessages msgs;
    TestData d(threeWards());
    DBGrid grid;
    grid.setColumns({{"Nachname", {}, 10, false}, {"Datum", "Buchungstag", 12, false}});
    grid.setDataSource(&d.src);
    grid.writeCell(grid.model()->index(0, 1), "1.2.27");
    EXPECT_EQ(d.datum->asDate(), QDate(2027, 2, 1));
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "01.02.2027");
    grid.writeCell(grid.model()->index(0, 1), "1.13.27");
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("für „Buchungstag“")) << msgs.log[0].text.toStdString();
}

TEST(NeuerDatensatz, PlusAppendsAtTheEndAndFocusesTheFirstField) {
    TestData d(threeWards());
    TestWindow w;
    auto *nav = w.add(new DBNavigator(&d.src));
    auto *name = w.add(new DBEdit(&d.src, "Nachname"));
    auto *datum = w.add(new DBEdit(&d.src, "Datum"));
    nav->setFocusAfterInsert(name);
    w.showActive();
    datum->setFocus();
    d.ds.first();

    nav->trigger(DBNavigator::Insert);
    EXPECT_EQ(w.focusWidget(), name);
    QTest::keyClicks(name, "Neu");
    nav->trigger(DBNavigator::Post);
    EXPECT_EQ(d.ds.recordCount(), 4);
    EXPECT_EQ(d.ds.recNo(), 4); // at the end, not above the first record
    d.ds.last();
    EXPECT_EQ(d.name->asString(), "Neu");
}

TEST(NeuerDatensatz, GridGetsTheFocusOnTheNewRowAndInsertKeyAddsAbove) {
    TestData d(threeWards());
    TestWindow w;
    auto *nav = w.add(new DBNavigator(&d.src));
    auto *grid = w.add(new DBGrid);
    grid->setColumns({{"ID", {}, 4, true}, {"Nachname", {}, 10, false}, {"Datum", {}, 12, false}});
    grid->setDataSource(&d.src);
    nav->setFocusAfterInsert(grid);
    w.showActive();

    nav->trigger(DBNavigator::Insert);
    EXPECT_EQ(w.focusWidget(), grid);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->currentIndex().column(), 1); // the first column that can be edited
    nav->trigger(DBNavigator::Cancel);

    d.ds.first();
    d.ds.next(); // on "Müller"
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(d.ds.state(), DatasetState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 1); // above the row it was on
    d.name->setValue("Dazwischen");
    d.ds.post();
    d.ds.first();
    d.ds.next();
    EXPECT_EQ(d.name->asString(), "Dazwischen");
}

TEST(DBLookupComboBox, EntriesFromSeveralFieldsLeadToExactlyTheirRecord) {
    TestData d({{"Meier", 1.0, QDate(1941, 3, 7), true, 1}, {"Meier", 2.0, QVariant(), true, 2}});
    DBLookupComboBox box;
    box.setKeyField("ID");
    box.setListField("Nachname");
    box.setListText([](const Dataset &ds, int row) {
        const Field *n = ds.findField("Nachname");
        const Field *b = ds.findField("Betrag");
        return n->formatValue(ds.valueAt(row, n)) + " / " + b->formatValue(ds.valueAt(row, b));
    });
    box.setListSource(&d.src);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), "Meier / 1,00 €");
    EXPECT_EQ(box.itemText(1), "Meier / 2,00 €");
    box.choose(1);
    EXPECT_EQ(d.ds.recNo(), 2);
    box.choose(0);
    EXPECT_EQ(d.ds.recNo(), 1);
}
