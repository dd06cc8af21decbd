// Master-detail link, aggregates, calculated fields, change log, notifications,
// definitions without field objects and binding of field objects.
#include "enginetestsupport.h"

#include "dataset/rowtable.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Wards (master) and bookings linked on BetreuteID -> RechnungID.
class Linked : public ::testing::Test {
protected:
    void SetUp() override {
        wards.loadFromPacket(packet({def("BetreuteID", FieldType::AutoInc), def("Nachname", FieldType::String, 50)},
                                    {{3, "Adam"}, {17, "Berg"}, {20, "Cäsar"}}));
        dsWards.setDataSet(&wards);
        bookings.setMasterSource(&dsWards);
        bookings.setMasterFields("BetreuteID");
        bookings.setIndexFieldNames("RechnungID");
        bookings.loadFromPacket(packet(bookingDefs(), {
                                                          booking(1, 17, QDate(2025, 1, 2), "Miete", {}, 500.0),
                                                          booking(2, 3, QDate(2025, 1, 3), "Rente", 1200.0, {}),
                                                          booking(3, 17, QDate(2025, 1, 4), "Rente", 800.0, {}),
                                                          booking(4, 17, QDate(2025, 1, 5), "Müll", {}, 12.5),
                                                      }));
        source.setDataSet(&bookings);
    }

    Dataset wards{nullptr, "cdsBetreute"};
    DataSource dsWards{nullptr, "dsBetreute"};
    Dataset bookings{nullptr, "cdsBuchgProtok"};
    DataSource source{nullptr, "dsBuchgProtok"};
};

TEST_F(Linked, DetailFollowsTheMaster) {
    EXPECT_EQ(ints(bookings, "ID"), (QList<int>{2}));
    int scrolls = 0;
    bookings.afterScroll = [&](Dataset &) { ++scrolls; };
    wards.next();
    EXPECT_EQ(ints(bookings, "ID"), (QList<int>{1, 3, 4}));
    EXPECT_GE(scrolls, 1);
    wards.next(); // a ward without bookings
    EXPECT_TRUE(bookings.isEmpty());
    wards.first();
    EXPECT_EQ(bookings.recordCount(), 1);
    // The master's key changed in an edit is followed as well.
    wards.edit();
    wards.fieldByName("Nachname")->setValue("Anders");
    EXPECT_EQ(bookings.recordCount(), 1);
    wards.cancel();
    wards.close();
    EXPECT_TRUE(bookings.isEmpty()); // closed master: nothing shown
}

TEST_F(Linked, StoredRecordsAreWalkedWithoutTouchingCursorLinkOrFilter) {
    wards.locate("BetreuteID", 17);
    bookings.setFilter("Art = 'Rente'");
    bookings.setFiltered(true);
    bookings.last();
    const int shown = bookings.recordCount(), at = bookings.recNo();
    const quint64 view = bookings.viewGeneration();
    int scrolls = 0;
    bookings.afterScroll = [&](Dataset &) { ++scrolls; };

    QList<int> ids;
    QStringList arten;
    bookings.forEachStored([&](const RowTable &t, size_t r) {
        ids << t.value(r, 0).toInt();
        QStringView art;
        arten << (t.textView(r, 3, art) ? art.toString() : QString());
    });
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4})); // stored order, other wards and filtered ones included
    EXPECT_EQ(arten, (QStringList{"Miete", "Rente", "Rente", "Müll"}));
    EXPECT_EQ(bookings.recordCount(), shown);
    EXPECT_EQ(bookings.recNo(), at);
    EXPECT_EQ(bookings.viewGeneration(), view);
    EXPECT_EQ(scrolls, 0);

    bookings.close();
    int calls = 0;
    bookings.forEachStored([&](const RowTable &, size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(Linked, NewDetailRecordGetsTheMasterKeyBeforeOnNewRecord) {
    wards.locate("BetreuteID", 17);
    QVariant seen;
    bookings.onNewRecord = [&](Dataset &d) { seen = d.fieldByName("RechnungID")->value(); };
    bookings.append();
    EXPECT_EQ(seen, QVariant(17));
    bookings.fieldByName("Art")->setValue("Neu");
    bookings.post();
    EXPECT_EQ(bookings.recordCount(), 4);
    EXPECT_EQ(bookings.fieldByName("ID")->asInteger(), 5);
    // Without the link every record shows again, in stored order.
    bookings.setMasterSource(nullptr);
    bookings.setIndexFieldNames("");
    EXPECT_EQ(ints(bookings, "ID"), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(Linked, EmptyMasterShowsNothingAndMasterInsertHasNoKeyYet) {
    wards.append(); // the new ward has no key before it is posted
    EXPECT_TRUE(bookings.isEmpty());
    wards.fieldByName("Nachname")->setValue("Dora");
    wards.post();
    EXPECT_EQ(wards.fieldByName("BetreuteID")->asInteger(), 21);
    EXPECT_TRUE(bookings.isEmpty());
    wards.first();
    while (!wards.isEmpty())
        wards.remove();
    EXPECT_TRUE(bookings.isEmpty());
}

TEST_F(Linked, AggregatesOverTheRecordsShown) {
    auto *einnahme = new Field(&bookings, "TotalEinnahme", FieldType::Float, 0, FieldKind::Aggregate);
    einnahme->setExpression("SUM(Einnahme)");
    auto *saldo = new Field(&bookings, "TotalSaldo", FieldType::Float, 0, FieldKind::Aggregate);
    saldo->setExpression("SUM(Einnahme) - SUM(Ausgabe)");
    auto *extra = new Field(&bookings, "Extra", FieldType::Float, 0, FieldKind::Aggregate);
    for (Field *f : {einnahme, saldo, extra})
        f->setActive(true);
    wards.locate("BetreuteID", 17);
    EXPECT_TRUE(saldo->isNull()); // aggregates of the dataset are off
    bookings.setAggregatesActive(true);
    EXPECT_DOUBLE_EQ(einnahme->asFloat(), 800.0);
    EXPECT_DOUBLE_EQ(saldo->asFloat(), 800.0 - 512.5);
    EXPECT_EQ(saldo->displayText(), "287,5");

    struct Case {
        const char *expression;
        QVariant expected;
    } const cases[] = {
        {"COUNT(*)", 3},
        {"count(Einnahme)", 1},
        {"MIN(Ausgabe)", 12.5},
        {"MAX(Art)", "Rente"},
        {"AVG(Ausgabe)", 256.25},
        {"(SUM(Einnahme) + 200) / 2", 500.0},
        {"-SUM(Ausgabe) * 2", -1025.0},
        {"SUM(Einnahme) / 0", QVariant()},
        {"MIN(Datum)", naiveDateTime(QDate(2025, 1, 2), QTime(10, 30))},
    };
    for (const Case &c : cases) {
        extra->setExpression(c.expression);
        EXPECT_EQ(extra->value(), c.expected) << c.expression;
    }
    // The filter is in force, and every change shows at once.
    bookings.setFilter("Art = 'Rente'");
    bookings.setFiltered(true);
    EXPECT_DOUBLE_EQ(saldo->asFloat(), 800.0); // nothing spent: the balance is the income
    EXPECT_DOUBLE_EQ(einnahme->asFloat(), 800.0);
    bookings.edit();
    bookings.fieldByName("Einnahme")->setValue(900.0);
    EXPECT_DOUBLE_EQ(einnahme->asFloat(), 800.0); // unposted
    bookings.post();
    EXPECT_DOUBLE_EQ(einnahme->asFloat(), 900.0);
    bookings.remove();
    EXPECT_TRUE(einnahme->isNull()); // nothing summed
    EXPECT_TRUE(saldo->isNull());
    einnahme->setActive(false);
    bookings.setFiltered(false);
    EXPECT_TRUE(einnahme->isNull());

    extra->setExpression("SUMME(Einnahme)");
    EXPECT_THROW(extra->value(), AppError);
    extra->setExpression("SUM(Art)");
    EXPECT_THROW(extra->value(), AppError);
    extra->setExpression("SUM(Nix)");
    EXPECT_THROW(extra->value(), AppError);
}

// Accounting records: calculated "Alter"-like field and internal-calculated totals.
class Calculated : public ::testing::Test {
protected:
    void SetUp() override {
        a = new Field(&ds, "Einnahmen", FieldType::Currency);
        x = new Field(&ds, "Ausgaben", FieldType::Currency);
        end = new Field(&ds, "EndBestand", FieldType::Currency, 0, FieldKind::InternalCalc);
        label = new Field(&ds, "Text", FieldType::String, 30, FieldKind::Calculated);
        ds.onCalcFields = [this](Dataset &d) {
            ++calcs;
            d.fieldByName("EndBestand")->setValue(a->asFloat() - x->asFloat());
            d.fieldByName("Text")->setValue(QStringLiteral("Saldo %1").arg(end->asFloat()));
        };
        ds.loadFromPacket(packet({def("Einnahmen", FieldType::Currency), def("Ausgaben", FieldType::Currency),
                                  def("EndBestand", FieldType::Currency)},
                                 {{100.0, 40.0, QVariant()}, {10.0, 15.0, 999.0}}));
    }
    Dataset ds{nullptr, "cdsRechLegung"};
    Field *a, *x, *end, *label;
    int calcs = 0;
};

TEST_F(Calculated, ComputedWhenReadIntoViewAndKeptWithTheRecord) {
    EXPECT_DOUBLE_EQ(end->asFloat(), 60.0);
    EXPECT_EQ(label->asString(), "Saldo 60");
    EXPECT_EQ(ds.valueAt(1, label).toString(), "Saldo -5"); // another row, cursor stays
    EXPECT_EQ(ds.recNo(), 1);
    const DataPacket p = ds.toPacket();
    EXPECT_EQ(p.rows.at(0).at(2), QVariant(60.0));
    EXPECT_EQ(p.rows.at(1).at(2), QVariant(-5.0));
    EXPECT_EQ(ds.changeCount(), 0); // calculation is no change
    EXPECT_EQ(p.fields.size(), 3);  // calculated fields are not stored
    EXPECT_THROW(label->setValue("x"), AppError);
    ds.edit();
    EXPECT_THROW(end->setValue(1.0), AppError); // only OnCalcFields writes it
}

TEST_F(Calculated, RecalculatedAfterEachChangeWhileEditingAndAfterPost) {
    ds.edit();
    const int before = calcs;
    a->setValue(200.0);
    EXPECT_EQ(calcs, before + 1);
    EXPECT_DOUBLE_EQ(end->asFloat(), 160.0);
    ds.setAutoCalcFields(false);
    x->setValue(50.0);
    EXPECT_DOUBLE_EQ(end->asFloat(), 160.0);
    ds.post();
    EXPECT_DOUBLE_EQ(end->asFloat(), 150.0);
    EXPECT_EQ(ds.toPacket().rows.at(0).at(2), QVariant(150.0));
}

TEST(ChangeLog, CountsPostsAndRemovesUntilMerged) {
    Dataset ds(nullptr, "cdsKonten");
    ds.loadFromPacket(packet({def("ID", FieldType::Integer), def("Name", FieldType::String, 10)},
                             {{1, "a"}, {2, "b"}, {3, "c"}}));
    Field *id = ds.fieldByName("ID");
    Field *name = ds.fieldByName("Name");
    EXPECT_EQ(ds.changeCount(), 0);
    ds.setRecNo(2);
    ds.edit();
    name->setValue("B");
    ds.post(); // 1
    ds.edit();
    name->setValue("BB");
    ds.post(); // 2
    ds.first();
    ds.remove(); // 3
    ds.insert();
    id->setValue(4);
    ds.post(); // 4
    ds.last();
    ds.remove(); // 5
    EXPECT_EQ(ds.changeCount(), 5);
    EXPECT_EQ(ints(ds, "ID"), (QList<int>{4, 2}));
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ints(ds, "ID"), (QList<int>{4, 2}));
    ds.setRecNo(2);
    EXPECT_EQ(name->asString(), "BB");

    ds.setLogChanges(false);
    ds.remove();
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST(Notifications, DisableControlsHoldsBackUntilTheLastEnable) {
    Dataset ds(nullptr, "cdsKonten");
    ds.loadFromPacket(packet({def("ID", FieldType::Integer)}, {{1}, {2}, {3}}));
    DataSource src(nullptr, "dsKonten");
    src.setDataSet(&ds);
    int data = 0, records = 0, states = 0;
    QObject::connect(&src, &DataSource::dataChanged, [&] { ++data; });
    QObject::connect(&src, &DataSource::recordChanged, [&](Field *) { ++records; });
    QObject::connect(&src, &DataSource::stateChanged, [&] { ++states; });

    ds.next();
    EXPECT_EQ(data, 1);
    ds.edit();
    ds.fieldByName("ID")->setValue(5);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(records, 1);
    ds.post();
    EXPECT_EQ(states, 2);

    data = records = states = 0;
    ds.disableControls();
    ds.disableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    ds.first();
    ds.next();
    ds.edit();
    ds.fieldByName("ID")->setValue(6);
    ds.post();
    ds.enableControls();
    EXPECT_EQ(data + records + states, 0);
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(data, 1);
    EXPECT_EQ(records, 0);
    EXPECT_EQ(states, 1); // edit and post happened meanwhile
    ds.enableControls();  // unbalanced: ignored
    EXPECT_EQ(data, 1);
}

TEST_F(Linked, DetailWaitsWhileTheMasterIsDisabled) {
    wards.disableControls();
    wards.next();
    EXPECT_EQ(ints(bookings, "ID"), (QList<int>{2}));
    wards.enableControls();
    EXPECT_EQ(ints(bookings, "ID"), (QList<int>{1, 3, 4}));
}

TEST(Binding, DefinitionsWithoutFieldObjectsSurviveLoadAndSave) {
    Dataset ds(nullptr, "cdsFinanzen");
    new Field(&ds, "FinanzenID", FieldType::Integer);
    Field *bank = new Field(&ds, "BankName", FieldType::String, 100);
    DataPacket in =
        packet({def("FinanzenID", FieldType::Integer), def("BankName", FieldType::String, 100),
                def("GiroKontostand", FieldType::Currency), def("BIC              ", FieldType::String, 20)},
               {{1, "Sparkasse", 1234.56, "COLSDE33"}, {2, "Volksbank", QVariant(), QVariant()}});
    in.autoIncValue = 0;
    in.params = {{"LCID", "1031"}};
    ds.loadFromPacket(in);
    EXPECT_EQ(ds.fields().size(), 2);
    EXPECT_EQ(ds.findField("GiroKontostand"), nullptr);
    ds.edit();
    bank->setValue("Postbank");
    ds.post();
    ds.append();
    ds.fieldByName("FinanzenID")->setValue(3);
    ds.post();
    const DataPacket out = ds.toPacket();
    EXPECT_EQ(out.fields.size(), 4);
    EXPECT_EQ(out.fields.at(3).name, "BIC              ");
    EXPECT_EQ(out.params, in.params);
    ASSERT_EQ(out.rows.size(), 3);
    EXPECT_EQ(out.rows.at(0), (QVector<QVariant>{1, "Postbank", 1234.56, "COLSDE33"}));
    EXPECT_EQ(out.rows.at(2), (QVector<QVariant>{3, QVariant(), QVariant(), QVariant()}));
    // Filters and index orders may name such a definition.
    ds.setFilter("GiroKontostand > 1000");
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST(Binding, FieldObjectsThatDoNotFitTheDefinitionsFailAndLeaveTheDatasetClosed) {
    struct Case {
        FieldType type;
        const char *name;
        const char *message;
    } const cases[] = {
        {FieldType::Integer, "Fehlt", "cdsKonten: Feld 'Fehlt' nicht gefunden"},
        {FieldType::Date, "Betrag",
         "cdsKonten: Feld 'Betrag' hat den falschen Typ (erwartet: date, gespeichert: currency)"},
    };
    for (const Case &c : cases) {
        Dataset ds(nullptr, "cdsKonten");
        new Field(&ds, c.name, c.type);
        try {
            ds.loadFromPacket(packet({def("Betrag", FieldType::Currency)}, {{1.5}}));
            ADD_FAILURE();
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(ds.isActive());
        EXPECT_EQ(ds.recordCount(), 0);
    }
    // Compatible representations bind: a currency field on a float column.
    Dataset ok(nullptr, "cdsKonten");
    Field *f = new Field(&ok, "betrag", FieldType::Currency);
    ok.loadFromPacket(packet({def("Betrag", FieldType::Float)}, {{1.5}}));
    EXPECT_EQ(f->displayText(), "1,50 €");
    // A narrower stored column limits the text.
    Dataset narrow(nullptr, "cdsKonten");
    Field *iban = new Field(&narrow, "IBAN", FieldType::String, 1024);
    narrow.loadFromPacket(packet({def("IBAN", FieldType::String, 5)}, {}));
    narrow.append();
    iban->setValue("DE123");
    EXPECT_THROW(iban->setValue("DE1234"), AppError);
    EXPECT_THROW(iban->setSize(2048), AppError); // sizes change only while closed
}

} // namespace

namespace {

TEST(Lifetime, MastersSourcesAndFieldsMayGoFirst) {
    auto *master = new Dataset(nullptr, "cdsBetreute");
    master->loadFromPacket(packet({def("BetreuteID", FieldType::Integer)}, {{1}, {2}}));
    auto *src = new DataSource(nullptr, "dsBetreute");
    src->setDataSet(master);
    Dataset detail(nullptr, "cdsPAVerfuegung");
    detail.setMasterSource(src);
    detail.setMasterFields("BetreuteID");
    detail.setIndexFieldNames("BetreuteID");
    detail.loadFromPacket(packet({def("BetreuteID", FieldType::Integer)}, {{1}, {2}, {2}}));
    EXPECT_EQ(detail.recordCount(), 1);
    delete master; // the source now shows no dataset: the detail shows nothing
    EXPECT_EQ(src->dataSet(), nullptr);
    EXPECT_TRUE(detail.isEmpty());
    delete src; // without master source the link is gone
    EXPECT_EQ(detail.masterSource(), nullptr);
    EXPECT_EQ(detail.recordCount(), 3);

    Field *f = detail.fieldByName("BetreuteID");
    auto *calc = new Field(&detail, "Doppelt", FieldType::Integer, 0, FieldKind::Calculated);
    detail.onCalcFields = [calc, f](Dataset &) { calc->setValue(f->asInteger() * 2); };
    detail.last();
    EXPECT_EQ(calc->asInteger(), 4);
    delete calc;
    detail.onCalcFields = nullptr;
    EXPECT_EQ(detail.fields().size(), 1);
    detail.first();
}

} // namespace
