// Opening, fields, navigation, editing, values, bookmarks and locate.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Konten: KontoID, BetreuteID, Name text(10), Betrag currency, Stichtag date,
// Bemerkung memo (no field object).
class Konten : public ::testing::Test {
protected:
    // The field objects are created before the load, so the load binds them to the packet's
    // definitions by name; Bemerkung gets none. Record 2 has a null date and memo and record 3 a
    // null amount, and the locate cases rely on both.
    void SetUp() override {
        ds = new Dataset(nullptr, "cdsKonten");
        id = new Field(ds, "KontoID", FieldType::Integer, 0, FieldKind::Data, "cdsKontenKontoID");
        ward = new Field(ds, "BetreuteID", FieldType::Integer);
        name = new Field(ds, "Name", FieldType::String, 10);
        amount = new Field(ds, "Betrag", FieldType::Currency);
        day = new Field(ds, "Stichtag", FieldType::Date);
        ds->loadFromPacket(packet({def("KontoID", FieldType::Integer), def("BetreuteID", FieldType::Integer),
                                   def("Name", FieldType::String, 10), def("Betrag", FieldType::Currency),
                                   def("Stichtag", FieldType::Date), def("Bemerkung", FieldType::Memo)},
                                  {{1, 7, "Giro", 100.5, QDate(2025, 1, 31), "erste"},
                                   {2, 7, "Spar", 2000.0, QVariant(), QVariant()},
                                   {3, 8, "Depot", QVariant(), QDate(2024, 12, 1), "dritte"}}));
    }
    // Only the dataset is deleted here; the Field objects were given ds as their parent and are
    // not deleted separately.
    void TearDown() override { delete ds; }

    Dataset *ds = nullptr;
    Field *id = nullptr, *ward = nullptr, *name = nullptr, *amount = nullptr, *day = nullptr;
};

// With no field objects, opening creates one data field for each definition, and close removes
// them again. Lookup ignores letter case ("ort" finds "Ort") but not blanks.
TEST(Engine, DatasetWithoutFieldObjectsGetsDataFieldsWhileOpen) {
    Dataset ds(nullptr, "cdsUebersicht");
    ds.loadFromPacket(packet({def("NZS                   ", FieldType::String, 60), def("Ort", FieldType::String, 60)},
                             {{"12 XVII 3", "Köln"}}));
    ASSERT_EQ(ds.fields().size(), 2);
    EXPECT_EQ(ds.fieldByName("ort")->asString(), "Köln");
    EXPECT_EQ(ds.fieldByName("NZS                   ")->asString(), "12 XVII 3");
    EXPECT_EQ(ds.findField("NZS"), nullptr); // the blanks are part of the name
    ds.close();
    EXPECT_TRUE(ds.fields().isEmpty());
}

// fieldByName returns the very object bound at load, whatever the letter case. A name that is not
// there throws AppError naming both the dataset and the field.
TEST_F(Konten, FieldByNameIgnoresCaseAndNamesDatasetAndFieldWhenMissing) {
    EXPECT_EQ(ds->fieldByName("betreuteid"), ward);
    EXPECT_EQ(id->objectName(), "cdsKontenKontoID");
    try {
        ds->fieldByName("XYZ");
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "cdsKonten: Feld 'XYZ' nicht gefunden");
    }
}

// The cursor starts on record 1 of 3. last() sets eof at once, without a move past the end.
// prior() clears eof, and at the first record it leaves the cursor where it is. ints reads KontoID
// over all records in order.
TEST_F(Konten, NavigationFlags) {
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->recordCount(), 3);
    ds->next();
    ds->next();
    EXPECT_EQ(id->asInteger(), 3);
    EXPECT_FALSE(ds->eof());
    ds->next(); // past the last record: stays, eof
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(id->asInteger(), 3);
    ds->prior();
    EXPECT_FALSE(ds->eof());
    EXPECT_EQ(ds->recNo(), 2);
    ds->first();
    ds->prior(); // before the first record: stays
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(id->asInteger(), 1);
    ds->last();
    EXPECT_TRUE(ds->eof());
    ds->setRecNo(2);
    EXPECT_EQ(name->asString(), "Spar");
    EXPECT_EQ(ints(*ds, "KontoID"), (QList<int>{1, 2, 3}));
}

// A write in Browse state throws. After close, values read as null and first() throws, while eof()
// and recordCount() still answer (true and 0) without throwing.
TEST_F(Konten, WritesOutsideEditFail) {
    try {
        name->setValue("X");
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "cdsKonten: Datenmenge befindet sich nicht im Bearbeitungs- oder Einfügemodus");
    }
    ds->close();
    EXPECT_TRUE(name->value().isNull());
    EXPECT_THROW(ds->first(), AppError);
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->recordCount(), 0);
}

// cancel restores the stored value and returns to Browse; post keeps the new value and logs
// exactly one change.
TEST_F(Konten, EditPostCancelAndStates) {
    ds->edit();
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    name->setValue("Neu");
    EXPECT_TRUE(ds->isModified());
    ds->cancel();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(name->asString(), "Giro");
    ds->edit();
    name->setValue("Neu");
    ds->post();
    EXPECT_EQ(name->asString(), "Neu");
    EXPECT_EQ(ds->changeCount(), 1);
}

// The insert on record 2 puts the new record at position 2, ahead of Spar. The append then lands
// last, at position 5 of 5. toPacket gives the stored order 1, 20, 2, 3, 30.
TEST_F(Konten, AppendGoesToTheEndInsertBeforeTheCurrentRecordInStoredOrder) {
    ds->setRecNo(2);
    ds->insert();
    EXPECT_EQ(ds->recNo(), 2);
    id->setValue(20);
    name->setValue("Vor Spar");
    ds->post();
    EXPECT_EQ(id->asInteger(), 20);
    ds->append();
    id->setValue(30);
    name->setValue("Ende");
    ds->post();
    EXPECT_EQ(ds->recNo(), 5);
    const DataPacket p = ds->toPacket();
    QList<int> ids;
    for (const auto &r : p.rows)
        ids << r.at(0).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 20, 2, 3, 30}));
}

// A field the file declares required: a new record without it stays being entered.
TEST(Engine, RequiredFieldKeepsTheRecordInInsertState) {
    // The fourth argument to def marks Name as required. A failed post stays in Insert so the
    // record can still be completed.
    Dataset ds(nullptr, "cdsKonten");
    ds.loadFromPacket(packet({def("KontoID", FieldType::Integer), def("Name", FieldType::String, 10, true)}, {{1, "Giro"}}));
    ds.append();
    ds.fieldByName("KontoID")->setValue(4);
    try {
        ds.post();
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "cdsKonten: Feld 'Name' muss einen Wert haben");
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds.fieldByName("Name")->setValue("   "); // blanks are a value for a text field
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
}

// The limit of 10 is counted in QString characters, so ten umlauts pass even though they take more
// than ten bytes in UTF-8. Eleven characters throw with a message that names the field and the
// limit, and the old value stays.
TEST_F(Konten, TextSizeIsEnforcedInCharacters) {
    ds->edit();
    name->setValue(QString("Äöüßéèêëàá")); // ten characters, more bytes in UTF-8
    EXPECT_EQ(name->asString().size(), 10);
    try {
        name->setValue("12345678901");
        FAIL();
    } catch (const AppError &e) {
        EXPECT_NE(e.text().indexOf("'Name'"), -1) << e.text().toStdString();
        EXPECT_NE(e.text().indexOf("10"), -1);
    }
    EXPECT_EQ(name->asString(), "Äöüßéèêëàá");
}

// onNewRecord runs on append and sets defaults, which do not count as a change. So checkBrowseMode
// drops that new record (the count stays 3), whereas a real edit is posted and Browse is restored.
// The hook ran once.
TEST_F(Konten, CheckBrowseModeCancelsAnUntouchedNewRecordAndPostsAChangedOne) {
    int newRecords = 0;
    ds->onNewRecord = [&](Dataset &d) {
        ++newRecords;
        d.fieldByName("BetreuteID")->setValue(7);
    };
    ds->append();
    EXPECT_EQ(ward->asInteger(), 7);
    EXPECT_FALSE(ds->isModified()); // defaults alone
    ds->checkBrowseMode();
    EXPECT_EQ(ds->recordCount(), 3);
    ds->first();
    ds->edit();
    amount->setValue(1.25);
    ds->checkBrowseMode();
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_DOUBLE_EQ(amount->asFloat(), 1.25);
    EXPECT_EQ(newRecords, 1);
}

// The hooks before a post and a delete see the record as typed; throwing refuses.
TEST_F(Konten, BeforePostAndBeforeDeleteRefuseByThrowing) {
    // beforePost sees the typed values. Throwing keeps the Edit state and logs no change, and the
    // next post succeeds. beforeDelete refuses record 1, so the count stays 3 until record 2 is
    // removed.
    QString gesehen;
    ds->beforePost = [&](Dataset &) {
        gesehen = name->asString();
        if (amount->asFloat() < 0)
            throw AppError("kein negativer Betrag");
    };
    ds->beforeDelete = [&](Dataset &) {
        if (id->asInteger() == 1)
            throw AppError("bleibt");
    };
    ds->edit();
    name->setValue("Minus");
    amount->setValue(-1.0);
    EXPECT_THROW(ds->post(), AppError);
    EXPECT_EQ(gesehen, "Minus");
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    EXPECT_EQ(ds->changeCount(), 0);
    amount->setValue(1.0);
    ds->post();
    EXPECT_EQ(ds->changeCount(), 1);

    EXPECT_THROW(ds->remove(), AppError);
    EXPECT_EQ(ds->recordCount(), 3);
    ds->setRecNo(2);
    ds->remove();
    EXPECT_EQ(ds->recordCount(), 2);
}

// Deleting record 2 moves the cursor to KontoID 3. Deleting that last record moves back to 1,
// which is now last, so eof is set. The third delete empties the dataset (recNo 0), a fourth
// throws, and three deletes are logged.
TEST_F(Konten, DeleteMovesToTheNextRecordAndAtTheEndToThePrevious) {
    ds->setRecNo(2);
    ds->remove();
    EXPECT_EQ(id->asInteger(), 3);
    ds->remove();
    EXPECT_EQ(id->asInteger(), 1);
    EXPECT_TRUE(ds->eof());
    ds->remove();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_THROW(ds->remove(), AppError);
    EXPECT_EQ(ds->changeCount(), 3);
}

// The bookmark on KontoID 3 still finds it after the insert has moved it to position 4. The filter
// hides it (BetreuteID 8), so it is invalid and gotoBookmark throws. Without the filter it works
// again until the record is deleted. freeBookmark clears the bookmark.
TEST_F(Konten, BookmarksFollowTheRecordNotThePosition) {
    ds->setRecNo(3);
    Bookmark b = ds->getBookmark();
    ds->first();
    ds->insert();
    id->setValue(9);
    name->setValue("x");
    ds->post();
    EXPECT_TRUE(ds->bookmarkValid(b));
    ds->gotoBookmark(b);
    EXPECT_EQ(id->asInteger(), 3);
    ds->setFilter("BetreuteID = 7");
    ds->setFiltered(true);
    EXPECT_FALSE(ds->bookmarkValid(b)); // not shown
    EXPECT_THROW(ds->gotoBookmark(b), AppError);
    ds->setFiltered(false);
    ds->gotoBookmark(b);
    ds->remove();
    EXPECT_FALSE(ds->bookmarkValid(b));
    ds->freeBookmark(b);
    EXPECT_TRUE(b.isNull());
}

// One locate call: field list, value or list of values, options, and the KontoID the cursor should
// end on.
struct LocateCase {
    const char *fields;
    QVariant values;
    LocateOptions options;
    int expectedId; // 0: not found, cursor unchanged
};

// Field names match in any letter case, but values do so only with CaseInsensitive. PartialKey
// matches a prefix. Several fields are separated by ';' with an optional blank and take a value
// list. Integer 2000 matches currency 2000.0, a null value finds the null amount, and date text is
// converted. "abc" for an integer field is a miss, not an error; an unknown field throws.
TEST_F(Konten, Locate) {
    const LocateCase cases[] = {
        {"Name", "Spar", {}, 2},
        {"name", "spar", {}, 0},
        {"Name", "spar", LocateOption::CaseInsensitive, 2},
        {"Name", "De", LocateOption::PartialKey, 3},
        {"Name", "de", LocateOption::PartialKey | LocateOption::CaseInsensitive, 3},
        {"BetreuteID;Name", QVariantList{7, "Spar"}, {}, 2},
        {"BetreuteID; Name", QVariantList{8, "Spar"}, {}, 0},
        {"Betrag", 2000, {}, 2},
        {"Betrag", QVariant(), {}, 3},
        {"Stichtag", QDate(2024, 12, 1), {}, 3},
        {"Stichtag", "31.01.2025", {}, 1},
        {"KontoID", "abc", {}, 0},
    };
    for (const LocateCase &c : cases) {
        ds->first();
        ds->next(); // start on record 2 so that a miss shows the cursor stays
        const bool found = ds->locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields;
        EXPECT_EQ(id->asInteger(), c.expectedId ? c.expectedId : 2) << c.fields;
    }
    EXPECT_THROW(ds->locate("Nix", 1), AppError);
}

TEST(Engine, AutoIncrementIsAssignedAtPostAndReadOnly) {
    // packetNext is the counter stored in the packet; expected is the first key the engine
    // assigns.
    struct Case {
        qint64 packetNext;
        int expected;
    };
    // The rows hold keys 1 and 3. Counter 0 gives 4 (highest key plus one), counter 10 gives 10,
    // and counter 2, below the highest key, still gives 4. After two posts the saved counter is
    // expected + 2.
    for (const Case &c : {Case{0, 4}, Case{10, 10}, Case{2, 4}}) {
        Dataset ds(nullptr, "cdsBericht");
        DataPacket p = packet({def("BetrichtID", FieldType::AutoInc), def("Text", FieldType::Memo)},
                              {{1, "a"}, {3, "b"}});
        p.autoIncValue = c.packetNext;
        ds.loadFromPacket(p);
        Field *key = ds.fieldByName("BetrichtID");
        EXPECT_TRUE(key->isReadOnly());
        ds.append();
        // The key stays null until post, and a direct write throws because the field is read-only.
        EXPECT_TRUE(key->isNull());
        EXPECT_THROW(key->setValue(99), AppError);
        ds.fieldByName("Text")->setValue("neu");
        ds.post();
        EXPECT_EQ(key->asInteger(), c.expected);
        ds.append();
        ds.post();
        EXPECT_EQ(key->asInteger(), c.expected + 1);
        EXPECT_EQ(ds.toPacket().autoIncValue, c.expected + 2);
    }
}

// The Aggregate field yields no definition, so two remain. The const fieldDefs can be read while
// open, the mutable one throws. With neither a file nor a packet, open throws.
TEST(Engine, CreateDataSetFromFieldObjects) {
    Dataset ds(nullptr, "cdsBuchgProtok");
    new Field(&ds, "ID", FieldType::AutoInc);
    new Field(&ds, "Art", FieldType::String, 20);
    new Field(&ds, "Summe", FieldType::Float, 0, FieldKind::Aggregate);
    ds.createDataSet();
    ASSERT_EQ(std::as_const(ds).fieldDefs().size(), 2);
    EXPECT_EQ(std::as_const(ds).fieldDefs().at(1).size, 20);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_THROW(ds.fieldDefs(), AppError); // the mutable list only while closed
    ds.append();
    EXPECT_FALSE(ds.isEmpty());
    ds.post();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 1);
    Dataset empty(nullptr, "cdsLeer");
    EXPECT_THROW(empty.open(), AppError); // no file, no packet
}

// One conversion: field type and size, the value written, the value expected in storage and the
// expected asString text.
struct ValueCase {
    FieldType type;
    int size;
    QVariant input;
    QVariant stored; // invalid: null
    const char *asString;
};

// Worked cases: 41.6 rounds to 42, and "" stores null for numbers and text. Float text takes
// German separators, so "1.234,5" becomes 1234.5 and shows as "1234,5". BCD with size 2 rounds
// 10.005001 to 10.01. Dates accept dd.MM.yyyy and ISO text. A DateTime set from a date shows
// without a time.
TEST(Engine, ValuesAreConvertedToTheFieldType) {
    const ValueCase cases[] = {
        {FieldType::Integer, 0, "42", 42, "42"},
        {FieldType::Integer, 0, 41.6, 42, "42"},
        {FieldType::Integer, 0, "", QVariant(), ""},
        {FieldType::SmallInt, 0, -32768, -32768, "-32768"},
        {FieldType::LargeInt, 0, "9000000000", qlonglong(9000000000LL), "9000000000"},
        {FieldType::Float, 0, "1.234,5", 1234.5, "1234,5"},
        {FieldType::Currency, 0, 12, 12.0, "12"},
        {FieldType::BCD, 2, 10.005001, 10.01, "10,01"},
        {FieldType::Boolean, 0, "True", true, "True"},
        {FieldType::Boolean, 0, 0, false, "False"},
        {FieldType::Date, 0, "31.03.2025", QDate(2025, 3, 31), "31.03.2025"},
        {FieldType::Date, 0, "2025-03-31", QDate(2025, 3, 31), "31.03.2025"},
        {FieldType::DateTime, 0, QDate(2025, 3, 31), naiveDateTime(QDate(2025, 3, 31)), "31.03.2025"},
        {FieldType::DateTime, 0, "31.03.2025 14:05", naiveDateTime(QDate(2025, 3, 31), QTime(14, 5)),
         "31.03.2025 14:05:00"},
        {FieldType::Time, 0, "08:15", QTime(8, 15), "08:15:00"},
        {FieldType::String, 5, 12, "12", "12"},
        {FieldType::String, 5, "", QVariant(), ""},
        {FieldType::Memo, 0, "lang", "lang", "lang"},
        {FieldType::Blob, 0, QByteArray("\x01\x02", 2), QByteArray("\x01\x02", 2), "\x01\x02"},
    };
    for (const ValueCase &c : cases) {
        Dataset ds(nullptr, "cdsTest");
        Field *f = new Field(&ds, "F", c.type, c.size);
        ds.createDataSet();
        ds.append();
        f->setValue(c.input);
        SCOPED_TRACE(fieldTypeName(c.type).toStdString() + " <- " + c.input.toString().toStdString());
        EXPECT_EQ(f->value(), c.stored);
        EXPECT_EQ(f->asString(), QString::fromUtf8(c.asString));
    }
    // Each bad input (text that is not a number, out of range for SmallInt or Word, an impossible
    // day, an unknown boolean word) throws, and the message names the field in quotes.
    const struct {
        FieldType type;
        QVariant input;
    } bad[] = {{FieldType::Integer, "abc"},     {FieldType::SmallInt, 40000}, {FieldType::Word, -1},
               {FieldType::Date, "32.01.2025"}, {FieldType::Boolean, "vielleicht"}};
    for (const auto &b : bad) {
        Dataset ds(nullptr, "cdsTest");
        Field *f = new Field(&ds, "Feld", b.type);
        ds.createDataSet();
        ds.append();
        try {
            f->setValue(b.input);
            ADD_FAILURE() << b.input.toString().toStdString();
        } catch (const AppError &e) {
            EXPECT_NE(e.text().indexOf("'Feld'"), -1) << e.text().toStdString();
        }
    }
}

// Display texts use German formatting: the currency has a thousands separator, two decimals and a
// euro sign. -0.001 rounds to "0,00 €" without a minus. setCurrency gives a Float the currency
// form. A DateTime at midnight shows only its date, and null shows "".
TEST(Engine, DisplayTexts) {
    Dataset ds(nullptr, "cdsTest");
    Field *money = new Field(&ds, "Betrag", FieldType::Currency);
    Field *plain = new Field(&ds, "Wert", FieldType::Float);
    Field *when = new Field(&ds, "Datum", FieldType::DateTime);
    Field *flag = new Field(&ds, "Aktiv", FieldType::Boolean);
    ds.createDataSet();
    ds.append();
    money->setValue(1234.5);
    plain->setValue(-0.25);
    when->setValue(naiveDateTime(QDate(2025, 1, 2)));
    flag->setValue(true);
    EXPECT_EQ(money->displayText(), "1.234,50 €");
    EXPECT_EQ(money->formatValue(-0.001), "0,00 €");
    EXPECT_EQ(plain->displayText(), "-0,25");
    plain->setCurrency(true);
    EXPECT_EQ(plain->displayText(), "-0,25 €");
    EXPECT_EQ(when->displayText(), "02.01.2025");
    EXPECT_EQ(when->formatValue(naiveDateTime(QDate(2025, 1, 2), QTime(7, 8, 9))), "02.01.2025 07:08:09");
    EXPECT_EQ(flag->displayText(), "True");
    EXPECT_EQ(money->formatValue(QVariant()), "");
}

// Only cursor moves count. Cancelling an append returns to the earlier record and counts, and so
// does turning the filter on. Setting the hook to nullptr stops the calls.
TEST_F(Konten, AfterScrollFiresOnMovesNotOnEditOrPost) {
    int scrolls = 0;
    ds->afterScroll = [&](Dataset &) { ++scrolls; };
    ds->next();          // 1
    ds->edit();          // -
    name->setValue("y"); // -
    ds->post();          // -
    ds->last();          // 2
    ds->next();          // at the end: no move
    ds->append();        // 3
    ds->cancel();        // 4 (back to the record before)
    ds->remove();        // 5
    ds->setFilter("BetreuteID = 7");
    ds->setFiltered(true); // 6 (first record)
    EXPECT_EQ(scrolls, 6);
    ds->afterScroll = nullptr; // detached
    ds->first();
    EXPECT_EQ(scrolls, 6);
}

} // namespace

// The hooks of whoever keeps the records elsewhere: before storing (after the required
// fields, before auto-increment) the values may be changed, a read-only key included;
// after a post and after a delete the dataset browses again.
TEST(Engine, BeforeStoreAfterPostAndAfterDeleteSeeWhatIsStoredAndWhatWent) {
    Dataset ds(nullptr, "cdsBuchgProtok");
    ds.loadFromPacket(packet({def("ID", FieldType::AutoInc), def("Art", FieldType::String, 20, true), def("Betrag", FieldType::Float)},
                             {{1, "Miete", 10.0}}));
    int gespeichert = 0, naechster = 41;
    QList<DatasetState> nachPost;
    QVector<QVariant> geloescht;
    // werte follows the definition order: [0] ID, [1] Art, [2] Betrag. What the hook writes there
    // is what gets stored, and a throw refuses the post.
    ds.beforeStore = [&](Dataset &, QVector<QVariant> &werte) {
        ++gespeichert;
        if (werte[2].toDouble() < 0)
            throw AppError("kein negativer Betrag");
        if (werte[0].isNull())
            werte[0] = naechster++; // the key from elsewhere
        if (werte[1] == QVariant("Anders"))
            werte[2] = 99.0;
    };
    // Records the state seen after each post; a single entry is expected after the first
    // successful post.
    ds.afterPost = [&](Dataset &d) { nachPost << d.state(); };
    ds.afterDelete = [&](Dataset &d, const QVector<QVariant> &werte) {
        EXPECT_EQ(d.state(), DatasetState::Browse);
        geloescht = werte;
    };

    ds.append();
    EXPECT_THROW(ds.post(), AppError); // the required field first: nothing stored elsewhere
    EXPECT_EQ(gespeichert, 0);
    ds.fieldByName("Art")->setValue("Strom");
    ds.fieldByName("Betrag")->setValue(-1.0);
    EXPECT_THROW(ds.post(), AppError);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds.fieldByName("Betrag")->setValue(5.0);
    ds.post();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 41);
    EXPECT_EQ(nachPost, QList<DatasetState>{DatasetState::Browse});
    ds.append();
    ds.fieldByName("Art")->setValue("Gas");
    ds.post();
    EXPECT_EQ(ds.fieldByName("ID")->asInteger(), 42); // the engine gives none of its own

    // A value the hook changes is stored, also in an edit that changed nothing else.
    ASSERT_TRUE(ds.locate("ID", 1));
    ds.edit();
    ds.fieldByName("Art")->setValue("Anders");
    ds.post();
    EXPECT_DOUBLE_EQ(ds.fieldByName("Betrag")->asFloat(), 99.0);

    // afterDelete receives the deleted record's values, here ID 1 with Art "Anders", and the count
    // drops from 3 to 2.
    ds.remove();
    ASSERT_EQ(geloescht.size(), 3);
    EXPECT_EQ(geloescht[0].toInt(), 1);
    EXPECT_EQ(geloescht[1].toString(), "Anders");
    EXPECT_EQ(ds.recordCount(), 2);
}
