// Filter texts, filter options, the filter event and the index order.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace enginetest;

namespace {

class Bookings : public ::testing::Test {
protected:
    void SetUp() override {
        QList<FieldDef> defs = bookingDefs();
        defs << def("Gebucht", FieldType::Boolean) << def("Tag", FieldType::Date)
             << def("Beleg Nr", FieldType::String, 10);
        ds.loadFromPacket(packet(
            defs, {
                      {1, 17, naiveDateTime(QDate(2025, 1, 1), QTime(0, 0)), "Miete", QVariant(), 500.0, true,
                       QDate(2025, 1, 1), "A-1"},
                      {2, 17, naiveDateTime(QDate(2025, 1, 15), QTime(9, 0)), "Rente", 1200.0, QVariant(), false,
                       QDate(2025, 1, 15), "A-2"},
                      {3, 3, naiveDateTime(QDate(2025, 2, 1), QTime(23, 59)), "miete", QVariant(), 450.0, true,
                       QDate(2025, 2, 1), QVariant()},
                      {4, 17, naiveDateTime(QDate(2025, 2, 2), QTime(0, 0)), "Müll", QVariant(), 12.5, QVariant(),
                       QVariant(), "B'1"},
                      {5, 3, QVariant(), QVariant(), 30.0, QVariant(), false, QDate(2024, 12, 31), "B-2"},
                      {6, 17, naiveDateTime(QDate(2024, 12, 31), QTime(12, 0)), "Mietkaution", QVariant(), 900.0,
                       true, QDate(2024, 12, 31), "C-1"},
                  }));
    }
    QList<int> shown() { return ints(ds, "ID"); }

    Dataset ds{nullptr, "cdsBuchgProtok"};
};

struct FilterCase {
    const char *text;
    QList<int> ids;
};

TEST_F(Bookings, FilterGrammar) {
    const FilterCase cases[] = {
        {"RechnungID = 17", {1, 2, 4, 6}},
        {"rechnungid=3", {3, 5}},
        {"RechnungID <> 17", {3, 5}},
        {"ID < 3", {1, 2}},
        {"ID <= 3", {1, 2, 3}},
        {"ID > 4", {5, 6}},
        {"ID >= 4", {4, 5, 6}},
        {"3 > ID", {1, 2}}, // literal on the left
        {"Ausgabe > 99.5", {1, 3, 6}},
        {"Ausgabe = 12.5", {4}},
        {"Einnahme IS NULL", {1, 3, 4, 6}},
        {"Einnahme is not null", {2, 5}},
        {"Art = NULL", {5}},
        {"Art = 'Miete'", {1}},
        {"Art = 'Miet*'", {1, 6}},
        {"Art <> 'Miet*'", {2, 3, 4}},
        {"Art = 'Müll'", {4}},
        {"Art > 'Mz'", {2}},  // German collation: "Müll" and "miete" come before "Mz"
        {"Art < 'Mu'", {1, 3, 6}},
        {"[Beleg Nr] = 'B''1'", {4}},
        {"Gebucht", {1, 3, 6}},
        {"Gebucht = FALSE", {2, 5}},
        {"NOT Gebucht", {2, 4, 5}},
        {"Datum >= '01.01.2025'", {1, 2, 3, 4}},
        {"Datum < '2025-02-02'", {1, 2, 3, 6}},
        {"Datum = '2025-01-01'", {1}},
        {"Datum >= '15.01.2025 09:00'", {2, 3, 4}},
        {"Tag = '31.12.2024'", {5, 6}},
        {"Tag < '2025-01-15'", {1, 5, 6}},
        {"RechnungID = 17 AND Ausgabe > 100", {1, 6}},
        {"RechnungID = 3 OR ID = 1", {1, 3, 5}},
        {"ID = 1 OR ID = 2 AND RechnungID = 3", {1}},
        {"(ID = 1 OR ID = 2) AND RechnungID = 17", {1, 2}},
        {"NOT (RechnungID = 17) and not Einnahme is null", {5}},
        {"ID = -1", {}},
        {"RechnungID = '17'", {1, 2, 4, 6}},
        {"Einnahme > Ausgabe", {}},
        {"ID < RechnungID", {1, 2, 4, 6}},
        {"  ", {1, 2, 3, 4, 5, 6}},
    };
    for (const FilterCase &c : cases) {
        ds.setFiltered(false);
        ds.setFilter(c.text);
        ds.setFiltered(true);
        EXPECT_EQ(shown(), c.ids) << c.text;
        EXPECT_EQ(ds.recordCount(), c.ids.size()) << c.text;
    }
}

struct ErrorCase {
    const char *text;
    const char *part; // expected in the message
};

TEST_F(Bookings, FilterTextsThatDoNotParseFailAndLeaveTheFilterAsItWas) {
    ds.setFilter("RechnungID = 3");
    ds.setFiltered(true);
    const ErrorCase cases[] = {
        {"RechnungID =", "Feldname oder Wert erwartet an Position 13"},
        {"RechnungID 17", "Vergleichsoperator erwartet"},
        {"Art = 'offen", "Text ohne schließendes Hochkomma"},
        {"(ID = 1", "')' erwartet"},
        {"ID = 1)", "unerwartetes ')'"},
        {"ID = 1 AND", "Feldname oder Wert erwartet"},
        {"ID == 1", "Feldname oder Wert erwartet"},
        {"ID = 1 # 2", "unerwartetes Zeichen '#'"},
        {"[Beleg Nr = 'x'", "fehlende ']'"},
        {"Nix = 1", "Feld 'Nix' nicht gefunden"},
        {"Datum > '31.02.2025'", "kein gültiges Datum"},
        {"ID = 'eins'", "lässt sich nicht mit 'eins' vergleichen"},
        {"Gebucht > TRUE", "nur mit = oder <>"},
        {"Art", "kein logisches Feld"},
        {"17", "Vergleichsoperator erwartet"},
    };
    for (const ErrorCase &c : cases) {
        try {
            ds.setFilter(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("cdsBuchgProtok: Ungültiger Filter '%1': ").arg(c.text)))
                << e.text().toStdString();
            EXPECT_NE(e.text().indexOf(QString::fromUtf8(c.part)), -1) << e.text().toStdString();
        }
        EXPECT_EQ(ds.filter(), "RechnungID = 3");
        EXPECT_TRUE(ds.isFiltered());
        EXPECT_EQ(shown(), (QList<int>{3, 5}));
    }
}

TEST_F(Bookings, FilterOptions) {
    struct Case {
        const char *text;
        FilterOptions options;
        QList<int> ids;
    } const cases[] = {
        {"Art = 'miete'", {}, {3}},
        {"Art = 'miete'", FilterOption::CaseInsensitive, {1, 3}},
        {"Art = 'MIET*'", FilterOption::CaseInsensitive, {1, 3, 6}},
        {"Art = 'Miet*'", FilterOption::NoPartialCompare, {}},
        {"Art >= 'mietkaution'", FilterOption::CaseInsensitive, {2, 4, 6}},
    };
    ds.setFiltered(true);
    for (const Case &c : cases) {
        ds.setFilterOptions(c.options);
        ds.setFilter(c.text);
        EXPECT_EQ(shown(), c.ids) << c.text;
    }
}

TEST_F(Bookings, FilterEventAndTextApplyTogetherAndTheEventSeesTheRecordTested) {
    Field *ausgabe = ds.fieldByName("Ausgabe");
    int calls = 0;
    ds.onFilterRecord = [&](Dataset &, bool &accept) {
        ++calls;
        accept = !ausgabe->isNull() && ausgabe->asFloat() < 600;
    };
    ds.setFilter("RechnungID = 17");
    ds.setFiltered(true);
    EXPECT_EQ(shown(), (QList<int>{1, 4}));
    EXPECT_EQ(calls, 4); // only the records the text lets through
    ds.setFilter("");
    EXPECT_EQ(shown(), (QList<int>{1, 3, 4}));
    ds.onFilterRecord = nullptr;
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 6);
}

TEST_F(Bookings, FilterChangesMoveToTheFirstRecordRefreshKeepsTheCurrentOne) {
    ds.setFilter("RechnungID = 17");
    ds.last();
    ds.setFiltered(true);
    EXPECT_EQ(ds.recNo(), 1);
    ds.last();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 6);
    ds.refresh();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 6);
    // A posted record that no longer passes the filter leaves the view.
    ds.edit();
    ds.fieldByName("RechnungID")->setValue(3);
    ds.post();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 4);
}

TEST_F(Bookings, IndexOrderIsStableWithNullsFirstAndKeepsTheCurrentRecord) {
    ds.setRecNo(4); // ID 4
    ds.setIndexFieldNames("RechnungID");
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 4);
    EXPECT_EQ(shown(), (QList<int>{3, 5, 1, 2, 4, 6}));
    ds.setIndexFieldNames("Art");
    // German collation, nulls first: miete < Miete < Mietkaution < Müll < Rente.
    EXPECT_EQ(shown(), (QList<int>{5, 3, 1, 6, 4, 2}));
}

TEST_F(Bookings, AnEditedKeyMovesTheRecordAndTheCursorGoesWithIt) {
    ds.setIndexFieldNames("RechnungID");
    ds.first(); // ID 3
    ds.edit();
    ds.fieldByName("RechnungID")->setValue(20);
    ds.post();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 3);
    EXPECT_EQ(ds.recNo(), 6);
    ds.edit();
    ds.fieldByName("Art")->setValue("Strom"); // not a key: stays where it is
    ds.post();
    EXPECT_EQ(ds.recNo(), 6);
    EXPECT_EQ(shown(), (QList<int>{5, 1, 2, 4, 6, 3}));
}

TEST_F(Bookings, IndexOnSeveralFieldsAndUnknownIndexField) {
    ds.setIndexFieldNames("RechnungID; Tag");
    EXPECT_EQ(shown(), (QList<int>{5, 3, 4, 6, 1, 2}));
    EXPECT_THROW(ds.setIndexFieldNames("Nix"), AppError);
    EXPECT_EQ(ds.indexFieldNames(), "RechnungID; Tag");
    ds.setIndexFieldNames("");
    EXPECT_EQ(shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

} // namespace
