#include <gtest/gtest.h>

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "fakeservices.h"
#include "uitestdata.h"

#include <QHeaderView>
#include <QTest>
#include <QToolButton>

namespace {

// Schmidt (ID 1), Müller (2), Meier (3), Müller (4), shown in surname order.
QList<TestRecord> wardsWithTwins() {
    return {{QStringLiteral("Schmidt"), 1.0, {}, true, 1},
            {QStringLiteral("Müller"), 2.0, {}, true, 1},
            {QStringLiteral("Meier"), 3.0, {}, true, 1},
            {QStringLiteral("Müller"), 4.0, {}, true, 1}};
}

} // namespace

TEST(DBLookupComboBox, ChoosingAnEntryMovesToTheFirstRecordWithThatKey) {
    TestData d(wardsWithTwins());
    d.ds.setIndexFieldNames("Nachname");
    DBLookupComboBox lookup;
    lookup.setListSource(&d.src);
    lookup.setKeyField("Nachname");
    lookup.setListField("Nachname");
    lookup.setDropDownRows(20);
    lookup.setDropDownWidth(200);

    ASSERT_EQ(lookup.count(), 4);
    EXPECT_EQ(lookup.itemText(0), "Meier");
    EXPECT_EQ(lookup.itemText(1), "Müller");
    EXPECT_EQ(lookup.itemText(2), "Müller");
    EXPECT_EQ(lookup.itemText(3), "Schmidt");
    EXPECT_EQ(lookup.currentText(), "Schmidt"); // follows the dataset's record
    EXPECT_EQ(lookup.maxVisibleItems(), 20);

    lookup.choose(2); // the second "Müller" entry
    EXPECT_EQ(d.id->asInteger(), 2);
    EXPECT_EQ(lookup.currentIndex(), 1);

    emit lookup.activated(0); // as the user's choice
    EXPECT_EQ(d.id->asInteger(), 3);
    d.ds.last();
    EXPECT_EQ(lookup.currentIndex(), 3);
}

TEST(DBLookupComboBox, PendingTextGoesWithTheRecordAndListFollowsEdits) {
    TestData d(wardsWithTwins());
    d.ds.setIndexFieldNames("Nachname");
    DBLookupComboBox lookup;
    lookup.setListSource(&d.src);
    lookup.setKeyField("Nachname");
    DBEdit edit(&d.src, "Nachname");

    d.ds.first(); // Meier
    edit.selectAll();
    QTest::keyClicks(&edit, "Abel");
    lookup.choose(3); // Schmidt
    EXPECT_EQ(d.name->asString(), "Schmidt");
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    EXPECT_EQ(lookup.itemText(0), "Abel");
    EXPECT_EQ(lookup.currentText(), "Schmidt");
}

TEST(DBLookupComboBox, EmptyWithoutOpenDataset) {
    TestData d(wardsWithTwins());
    DBLookupComboBox lookup;
    lookup.setListSource(&d.src);
    lookup.setKeyField("Nachname");
    EXPECT_EQ(lookup.count(), 4);
    d.ds.close();
    EXPECT_EQ(lookup.count(), 0);
    EXPECT_FALSE(lookup.isEnabled());
}

TEST(DBGrid, ColumnsTitlesAndWidths) {
    TestData d(wardsWithTwins());
    DBGrid grid;
    grid.setColumns({{"Nachname", "Name", 20, false}, {"Betrag", "", 0, true}});
    grid.setDataSource(&d.src);
    auto *m = grid.datasetModel();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Betrag");
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), "Müller");
    EXPECT_EQ(grid.columnWidth(0), 20 * grid.fontMetrics().horizontalAdvance(QLatin1Char('0')) + 10);
}

TEST(DBGrid, CurrentRowFollowsDatasetAndSelectingMovesIt) {
    TestData d(wardsWithTwins());
    DBGrid grid;
    grid.setDataSource(&d.src);
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 0);

    d.ds.last();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(3, {}));

    const QModelIndex second = grid.model()->index(1, 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(second).center());
    EXPECT_EQ(d.ds.recNo(), 2);
    EXPECT_EQ(d.name->asString(), "Müller");
}

TEST(DBGrid, RowChangeWritesPendingEditsAndPosts) {
    RecordingMessages msgs;
    TestData d(wardsWithTwins());
    DBGrid grid;
    grid.setDataSource(&d.src);
    DBEdit edit(&d.src, "Nachname");
    edit.selectAll();
    QTest::keyClicks(&edit, "Neu");
    grid.setCurrentIndex(grid.model()->index(2, 0));
    EXPECT_EQ(d.ds.recNo(), 3);
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    d.ds.first();
    EXPECT_EQ(d.name->asString(), "Neu");

    // A refused value keeps the grid on the record.
    DBEdit money(&d.src, "Betrag");
    money.selectAll();
    QTest::keyClicks(&money, "kein Betrag");
    grid.setCurrentIndex(grid.model()->index(2, 0));
    QApplication::processEvents(); // the grid returns to the dataset's row
    EXPECT_EQ(d.ds.recNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
}

TEST(DBGrid, CellEditingWritesAndRefusesLikeTheEdits) {
    RecordingMessages msgs;
    TestData d(wardsWithTwins());
    DBGrid grid;
    grid.setColumns({{"Nachname", "Name", 20, false}, {"Betrag", "Betrag", 10, false}, {"ID", "ID", 4, false},
                     {"Datum", "Datum", 10, true}});
    grid.setDataSource(&d.src);
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();

    const QModelIndex betrag = grid.model()->index(0, 1);
    grid.setCurrentIndex(betrag);
    grid.edit(betrag);
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(betrag));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1,00");
    editor->selectAll();
    QTest::keyClicks(editor, "12,5");
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    ASSERT_TRUE(commitPendingEdits(&d.ds));
    EXPECT_DOUBLE_EQ(d.betrag->asFloat(), 12.5);

    grid.edit(betrag);
    editor = qobject_cast<QLineEdit *>(grid.indexWidget(betrag));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "zwoelf");
    EXPECT_FALSE(commitPendingEdits(&d.ds));
    EXPECT_EQ(msgs.log.size(), 1);
    EXPECT_DOUBLE_EQ(d.betrag->asFloat(), 12.5);

    // Auto-increment and read-only columns open no editor.
    grid.discardPendingEdit();
    for (int column : {2, 3}) {
        const QModelIndex idx = grid.model()->index(0, column);
        grid.edit(idx);
        EXPECT_EQ(grid.indexWidget(idx), nullptr) << column;
    }
}

TEST(DBGrid, ReadOnlyGridOpensNoEditor) {
    TestData d(wardsWithTwins());
    DBGrid grid;
    grid.setReadOnly(true);
    grid.setDataSource(&d.src);
    grid.show();
    const QModelIndex idx = grid.model()->index(0, grid.model()->columnCount() - 1);
    grid.edit(idx);
    EXPECT_EQ(grid.indexWidget(idx), nullptr);
}

TEST(DBNavigator, TooltipsAndButtonStates) {
    const QStringList tips = {"Erster Datensatz",     "Vorheriger Datensatz", "Nächster Datensatz",
                              "Letzter Datensatz",    "Datensatz einfügen",   "Datensatz löschen",
                              "Datensatz bearbeiten", "Bearbeitung speichern", "Bearbeitung abbrechen",
                              "Daten aktualisieren"};
    DBNavigator unbound;
    for (int b = 0; b < DBNavigator::ButtonCount; ++b) {
        EXPECT_EQ(unbound.button(DBNavigator::Button(b))->toolTip(), tips[b]);
        EXPECT_FALSE(unbound.button(DBNavigator::Button(b))->isEnabled());
    }

    // Expected enabled buttons as a pattern in button order: F P N L I D E S C R.
    struct Case {
        const char *what;
        std::function<void(TestData &)> setUp;
        const char *pattern;
        bool empty = false;
    };
    const Case cases[] = {
        {"first", [](TestData &) {}, "..XXXXX..X"},
        {"middle", [](TestData &d) { d.ds.next(); }, "XXXXXXX..X"},
        {"last", [](TestData &d) { d.ds.last(); }, "XX..XXX..X"},
        {"editing", [](TestData &d) { d.ds.edit(); }, "..XXXX.XXX"},
        {"inserting", [](TestData &d) { d.ds.insert(); }, nullptr},
        {"empty", [](TestData &) {}, "....X....X", true},
        {"closed", [](TestData &d) { d.ds.close(); }, ".........."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestData d(c.empty ? QList<TestRecord>{} : wardsWithTwins());
        DBNavigator nav(&d.src);
        c.setUp(d);
        QString shown;
        for (int b = 0; b < DBNavigator::ButtonCount; ++b)
            shown += nav.button(DBNavigator::Button(b))->isEnabled() ? 'X' : '.';
        if (c.pattern)
            EXPECT_EQ(shown, QString::fromLatin1(c.pattern));
        else // while inserting the position buttons depend on where the new record sits
            EXPECT_EQ(shown.mid(6, 3), ".XX");
    }
}

TEST(DBNavigator, Actions) {
    RecordingMessages msgs;
    TestData d(wardsWithTwins());
    DBNavigator nav(&d.src);

    nav.button(DBNavigator::Next)->click();
    EXPECT_EQ(d.ds.recNo(), 2);
    nav.button(DBNavigator::Last)->click();
    EXPECT_EQ(d.ds.recNo(), 4);
    nav.button(DBNavigator::Prior)->click();
    EXPECT_EQ(d.ds.recNo(), 3);
    nav.button(DBNavigator::First)->click();
    EXPECT_EQ(d.ds.recNo(), 1);

    nav.button(DBNavigator::Insert)->click();
    EXPECT_EQ(d.ds.state(), DatasetState::Insert);
    nav.button(DBNavigator::Cancel)->click();
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    EXPECT_EQ(d.ds.recordCount(), 4);

    nav.button(DBNavigator::Edit)->click();
    EXPECT_EQ(d.ds.state(), DatasetState::Edit);
    d.name->setValue(QStringLiteral("Anders"));
    nav.button(DBNavigator::Post)->click();
    EXPECT_EQ(d.ds.state(), DatasetState::Browse);
    EXPECT_EQ(d.name->asString(), "Anders");

    nav.button(DBNavigator::Delete)->click(); // answered No
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Question);
    EXPECT_EQ(msgs.log[0].text, "Datensatz löschen?");
    EXPECT_EQ(msgs.log[0].icon, MsgIcon::Question);
    EXPECT_EQ(d.ds.recordCount(), 4);
    msgs.answers.enqueue(true);
    nav.button(DBNavigator::Delete)->click();
    EXPECT_EQ(d.ds.recordCount(), 3);

    nav.button(DBNavigator::Refresh)->click();
    EXPECT_EQ(d.ds.recordCount(), 3);
    EXPECT_EQ(msgs.log.size(), 2);
}

TEST(DBNavigator, EngineFailureIsShownAndStateKept) {
    RecordingMessages msgs;
    TestData d(wardsWithTwins());
    d.ds.beforePost = [](Dataset &ds) {
        if (ds.fieldByName("Nachname")->asString().isEmpty())
            throw AppError("Der Nachname fehlt.");
    };
    DBNavigator nav(&d.src);
    nav.button(DBNavigator::Insert)->click();
    nav.button(DBNavigator::Post)->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
    EXPECT_EQ(msgs.log[0].text, "Der Nachname fehlt.");
    EXPECT_EQ(d.ds.state(), DatasetState::Insert);
}
