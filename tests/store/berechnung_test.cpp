// Age, accounting figures, account total and the booking protocol's period filter.
#include "storetest.h"

#include "akte/geld.h"
#include "akte/konten.h"
#include "store/aktenlesen.h"

class BerechnungTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        LoadAllData();
        zweiBetreute();
        BetreuteAfterScrollVerbinden(BetreuteAfterScroll);
        DetailNewRecordEventsVerbinden();
        m().cdsBetreute->first();
        SyncAllDetailsToCurrentBetreute();
    }
};

TEST_F(BerechnungTest, AgeInWholeYears) {
    struct Fall {
        QDate geburtstag, heute;
        QVariant alter; // invalid: empty
    };
    const Fall faelle[] = {
        {QDate(2000, 2, 29), QDate(2025, 2, 28), 24},
        {QDate(2000, 2, 29), QDate(2025, 3, 1), 25},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), 24},
        {QDate(1950, 12, 31), QDate(2025, 12, 30), 74},
        {QDate(1950, 12, 31), QDate(2025, 12, 31), 75},
        {QDate(2030, 1, 1), QDate(2025, 6, 1), -5}, // born "later": no guard
        {QDate(), QDate(2025, 6, 1), QVariant()},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.geburtstag.toString(Qt::ISODate).toStdString() + " am " +
                     f.heute.toString(Qt::ISODate).toStdString());
        setClockForTesting(naiveDateTime(f.heute, QTime(12, 0)));
        m().cdsBetreute->first();
        m().cdsBetreute->edit();
        m().cdsBetreuteGeburtstag->setValue(f.geburtstag.isValid() ? QVariant(f.geburtstag) : QVariant());
        m().cdsBetreute->post();
        const QVariant alter = m().cdsBetreute->valueAt(0, m().cdsBetreuteAlter);
        EXPECT_EQ(alter.isValid(), f.alter.isValid());
        if (f.alter.isValid()) {
            EXPECT_EQ(alter.toInt(), f.alter.toInt());
        }
    }
}

TEST_F(BerechnungTest, AccountTotalReplacesStoredAccountsFromOneCent) {
    m().cdsBetreute->last(); // ward 17
    setzeSaetze(m().cdsRechLegung, {{{"ID", 1}, {"BetreuteID", 17}, {"Jahr", 2024}, {"Anfangsbestand", 1000.0},
                                     {"Einnahmen", 500.0}, {"Ausgaben", 300.0}, {"Konten", 800.0}, {"Bargeld", 20.0},
                                     {"Wertpapiere", 100.0}, {"Grundstücke", 0.0}}});
    struct Fall {
        const char *name;
        QList<double> konten; // balances of ward 17's accounts
        double vermoegen;
    };
    const Fall faelle[] = {
        {"0.01 ersetzt", {0.01}, 0.01 + 20 + 100},
        {"-0.01 ersetzt", {-0.01}, -0.01 + 20 + 100},
        // Balances are whole cents: less than half a cent is nothing.
        {"0.004 nicht", {0.004}, 800 + 20 + 100},
        {"-0.004 nicht", {-0.004}, 800 + 20 + 100},
        {"0.005 ist ein Cent", {0.005}, 0.01 + 20 + 100},
        {"keine Konten", {}, 800 + 20 + 100},
        {"zwei Konten", {1500.0, 250.5}, 1750.5 + 20 + 100},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        QList<QVariantMap> konten = {{{"KontoID", 99}, {"BetreuteID", 3}, {"KontoStand", 5000.0}}};
        int id = 1;
        for (double stand : f.konten)
            konten.append({{"KontoID", id++}, {"BetreuteID", 17}, {"KontoStand", stand}});
        setzeSaetze(m().cdsKonten, konten);
        SyncAllDetailsToCurrentBetreute();

        m().cdsRechLegung->first();
        m().cdsRechLegung->edit();
        m().cdsRechLegung->post();
        EXPECT_DOUBLE_EQ(m().cdsRechLegungEndBestand->asFloat(), 1200.0);
        EXPECT_DOUBLE_EQ(m().cdsRechLegungVermoegensbestand->asFloat(), f.vermoegen);
        EXPECT_DOUBLE_EQ(m().cdsRechLegungDifferenz->asFloat(), f.vermoegen - 1200.0);
    }
}

TEST_F(BerechnungTest, EachRecordUsesItsOwnWardsAccountsAndOnlyTheMostRecentYearTheLiveTotal) {
    m().cdsBetreute->last(); // ward 17 is the current one
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoStand", 5000.0}},
                                {{"KontoID", 2}, {"BetreuteID", 17}, {"KontoStand", 1500.0}}});
    setzeSaetze(m().cdsRechLegung, {{{"ID", 1}, {"BetreuteID", 17}, {"Jahr", 2023}, {"Konten", 700.0}},
                                    {{"ID", 2}, {"BetreuteID", 17}, {"Jahr", 2024}, {"Konten", 800.0}},
                                    {{"ID", 3}, {"BetreuteID", 3}, {"Jahr", 2024}, {"Konten", 900.0}},
                                    {{"ID", 4}, {"BetreuteID", 3}, {"Jahr", 2022}, {"Konten", 600.0}}});
    SyncAllDetailsToCurrentBetreute();
    // As a save does: every ward's records in view, each one calculated again.
    m().cdsRechLegung->setFiltered(false);
    const QMap<int, double> erwartet = {{1, 700.0}, {2, 1500.0}, {3, 5000.0}, {4, 600.0}};
    for (m().cdsRechLegung->first(); !m().cdsRechLegung->eof(); m().cdsRechLegung->next()) {
        const int id = m().cdsRechLegungID->asInteger();
        SCOPED_TRACE(id);
        m().cdsRechLegung->edit();
        m().cdsRechLegung->post();
        EXPECT_DOUBLE_EQ(m().cdsRechLegungVermoegensbestand->asFloat(), erwartet.value(id));
    }
}

TEST_F(BerechnungTest, RealEstateUnderItsOtherSpellingAndEndBalanceInAnyCase) {
    Dataset rech(nullptr, "cdsAlt");
    for (const char *n : {"Anfangsbestand", "Einnahmen", "Ausgaben", "Konten", "Grundstuecke", "Endbestand",
                          "Vermoegensbestand", "Differenz"})
        new Field(&rech, n, FieldType::Currency);
    rech.createDataSet();
    rech.append();
    rech.findField("Anfangsbestand")->setValue(10.0);
    rech.findField("Konten")->setValue(5.0);
    rech.findField("Grundstuecke")->setValue(200.0);
    m().cdsKonten->setFilter("BetreuteID = 999"); // no accounts: the stored figure counts
    m().cdsKonten->setFiltered(true);
    m().cdsRechLegungCalcFields(rech);
    EXPECT_DOUBLE_EQ(rech.findField("Endbestand")->asFloat(), 10.0);
    EXPECT_DOUBLE_EQ(rech.findField("Vermoegensbestand")->asFloat(), 205.0);
    EXPECT_DOUBLE_EQ(rech.findField("Differenz")->asFloat(), 195.0);
}

// Two figures of a year whose total does not fit: while typed, the value is refused
// with the reason; a stored record (from a file written before) is shown without
// totals rather than with a wrong one.
TEST_F(BerechnungTest, TotalsBeyondTheLimitAreNoFigure) {
    Dataset rech(nullptr, "cdsGross");
    for (const char *n : {"Anfangsbestand", "Einnahmen", "EndBestand", "Vermoegensbestand", "Differenz"})
        new Field(&rech, n, FieldType::Currency);
    rech.createDataSet();
    rech.append();
    rech.findField("Anfangsbestand")->setValue(6e15);
    rech.findField("Einnahmen")->setValue(6e15);
    m().cdsKonten->setFilter("BetreuteID = 999");
    m().cdsKonten->setFiltered(true);
    try {
        m().cdsRechLegungCalcFields(rech);
        ADD_FAILURE() << "no refusal";
    } catch (const akte::GeldUeberlauf &e) {
        EXPECT_EQ(e.text(), akte::GeldUeberlauf().text());
    }
    rech.post();
    EXPECT_NO_THROW(m().cdsRechLegungCalcFields(rech));
    for (const char *n : {"EndBestand", "Vermoegensbestand", "Differenz"})
        EXPECT_TRUE(rech.findField(n)->isNull()) << n;
}

TEST_F(BerechnungTest, MoneyHelpers) {
    EXPECT_EQ(FeldAlsGeld(nullptr, "Konten"), akte::Geld());
    EXPECT_EQ(FeldAlsGeld(m().cdsRechLegung, "GibtEsNicht"), akte::Geld());
    EXPECT_FALSE(SetzeGeldfeld(nullptr, "Konten", akte::Geld::ausCent(100)));
    EXPECT_FALSE(SetzeGeldfeld(m().cdsRechLegung, "GibtEsNicht", akte::Geld::ausCent(100)));

    // Sums in cents: 0,10 + 0,20 − 0,30 is nothing, and ten accounts of 0,10 € are 1,00 €.
    QList<QVariantMap> zehn;
    for (int i = 1; i <= 10; ++i)
        zehn.append({{"KontoID", i}, {"BetreuteID", 3}, {"KontoStand", 0.1}});
    setzeSaetze(m().cdsKonten, zehn);
    EXPECT_EQ(SummeKontenAusCdsKonten(), akte::Geld::ausCent(100));
    EXPECT_EQ(SummeKontenDesBetreuten(3), akte::Geld::ausCent(100));
    Dataset rech(nullptr, "cdsRech");
    for (const char *n : {"Anfangsbestand", "Einnahmen", "Ausgaben", "EndBestand", "Vermoegensbestand", "Differenz"})
        new Field(&rech, n, FieldType::Currency);
    rech.createDataSet();
    rech.append();
    rech.findField("Anfangsbestand")->setValue(0.1);
    rech.findField("Einnahmen")->setValue(0.2);
    rech.findField("Ausgaben")->setValue(0.3);
    m().cdsKonten->setFilter("BetreuteID = 999");
    m().cdsKonten->setFiltered(true);
    m().cdsRechLegungCalcFields(rech);
    EXPECT_EQ(rech.findField("EndBestand")->asFloat(), 0.0);
    EXPECT_EQ(FeldAlsGeld(&rech, "EndBestand"), akte::Geld());

    m().cdsKonten->close();
    EXPECT_EQ(SummeKontenAusCdsKonten(), akte::Geld());
}

TEST_F(BerechnungTest, BookingFilterShowsTheReportingPeriodOfTheCurrentCourtRecord) {
    m().cdsBetreute->last(); // ward 17
    setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 17},
                                      {"BerichtVon", QDate(2025, 1, 1)}, {"BerichtBis", QDate(2025, 12, 31)}}});
    struct Buchung {
        int id;
        int ward;
        QDateTime datum;
        bool sichtbar;
    };
    const Buchung buchungen[] = {
        {1, 17, naiveDateTime(QDate(2025, 1, 1), QTime(0, 0)), true},
        {2, 17, naiveDateTime(QDate(2024, 12, 31), QTime(23, 59)), false},
        {3, 17, naiveDateTime(QDate(2025, 12, 31), QTime(23, 59)), true},
        {4, 17, naiveDateTime(QDate(2026, 1, 1), QTime(0, 0)), false},
        {5, 17, naiveDateTime(QDate(2025, 6, 15), QTime(10, 30)), true},
        {6, 3, naiveDateTime(QDate(2025, 6, 15), QTime(10, 30)), false},
        {7, 17, QDateTime(), false},
    };
    QList<QVariantMap> zeilen;
    for (const Buchung &b : buchungen)
        zeilen.append({{"ID", b.id}, {"RechnungID", b.ward}, {"Datum", b.datum.isValid() ? QVariant(b.datum) : QVariant()},
                       {"Einnahme", 10.0 * b.id}, {"Ausgabe", 1.0}});
    setzeSaetze(m().cdsBuchgProtok, zeilen);
    SyncAllDetailsToCurrentBetreute();
    BuchgProtokAggregateUndFilterEinschalten();

    Dataset *bp = m().cdsBuchgProtok;
    EXPECT_TRUE(bp->isFiltered());
    EXPECT_EQ(bp->recNo(), 1);
    QList<int> gezeigt;
    for (bp->first(); !bp->eof(); bp->next())
        gezeigt << m().cdsBuchgProtokID->asInteger();
    std::sort(gezeigt.begin(), gezeigt.end());
    EXPECT_EQ(gezeigt, QList<int>({1, 3, 5}));
    // The sums count the shown bookings only: income 10 + 30 + 50, three times 1 spent.
    EXPECT_DOUBLE_EQ(m().cdsBuchgProtokTotalEinnahme->asFloat(), 90.0);
    EXPECT_DOUBLE_EQ(m().cdsBuchgProtokTotalSaldo->asFloat(), 87.0);

    // Without an end of the period nothing is shown.
    m().cdsAmtsgericht->edit();
    m().cdsAmtsgerichtBerichtBis->clear();
    m().cdsAmtsgericht->post();
    BuchgProtokAggregateUndFilterEinschalten();
    EXPECT_TRUE(bp->isEmpty());
}

TEST_F(BerechnungTest, BookingWardKeyMustMatchWhenBothSidesHaveOne) {
    m().cdsBetreute->last(); // ward 17
    setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 17},
                                      {"BerichtVon", QDate(2025, 1, 1)}, {"BerichtBis", QDate(2025, 12, 31)}}});
    SyncAllDetailsToCurrentBetreute();

    Dataset buchungen(nullptr, "cdsBuchungen");
    new Field(&buchungen, "Buchungsdatum", FieldType::DateTime);
    new Field(&buchungen, "BetreuteID", FieldType::Integer);
    buchungen.createDataSet();
    struct Fall {
        QVariant ward;
        QVariant datum;
        bool angenommen;
    };
    const QDateTime mitte = naiveDateTime(QDate(2025, 6, 1), QTime(8, 0));
    const Fall faelle[] = {
        {17, mitte, true},
        {18, mitte, false},
        {QVariant(), mitte, false},
        {17, QVariant(), false},
        {17, naiveDateTime(QDate(2026, 1, 1)), false},
    };
    for (const Fall &f : faelle) {
        buchungen.append();
        buchungen.findField("BetreuteID")->setValue(f.ward);
        buchungen.findField("Buchungsdatum")->setValue(f.datum);
        bool accept = !f.angenommen;
        m().cdsBuchgProtokFilterRecord(buchungen, accept);
        EXPECT_EQ(accept, f.angenommen) << f.ward.toString().toStdString() << " " << f.datum.toString().toStdString();
        buchungen.cancel();
    }
}

// The accounts shown are added up where they stand: the cursor does not move, and an
// account being edited counts with what was typed and stays in edit.
TEST_F(BerechnungTest, AccountTotalReadInPlace) {
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoStand", 100.0}},
                                {{"KontoID", 2}, {"BetreuteID", 3}, {"KontoStand", 20.5}},
                                {{"KontoID", 3}, {"BetreuteID", 4}, {"KontoStand", 7.0}}});
    Dataset *k = m().cdsKonten;
    k->setFilter("BetreuteID = 3");
    k->setFiltered(true);
    ASSERT_TRUE(k->locate("KontoID", 2));
    k->edit();
    k->fieldByName("KontoStand")->setValue(-0.005);
    int bewegt = 0;
    k->afterScroll = [&](Dataset &) { ++bewegt; };
    EXPECT_EQ(SummeKontenAusCdsKonten(), akte::Geld::ausCent(9999));
    k->afterScroll = nullptr;
    EXPECT_EQ(bewegt, 0);
    EXPECT_EQ(k->state(), DatasetState::Edit);
    EXPECT_EQ(k->fieldByName("KontoID")->asInteger(), 2);
    k->cancel();
    EXPECT_EQ(SummeKontenAusCdsKonten(), akte::Geld::ausCent(12050));
}

// One rule for a ward's account total, from the stored records, from those on screen and
// in the case model: an account naming no ward counts for all wards together, for none
// alone (its money would otherwise stand in every ward's total).
TEST_F(BerechnungTest, AccountWithoutWardCountsForNoWard) {
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoStand", 100.0}},
                                {{"KontoID", 2}, {"KontoStand", 50.0}},
                                {{"KontoID", 3}, {"BetreuteID", 17}, {"KontoStand", 25.0}}});
    struct Fall {
        int betreuteId;
        qint64 cent;
    };
    for (const Fall f : {Fall{3, 10000}, Fall{17, 2500}, Fall{99, 0}}) {
        SCOPED_TRACE(f.betreuteId);
        Dataset *k = m().cdsKonten;
        k->setFiltered(false);
        EXPECT_EQ(SummeKontenDesBetreuten(f.betreuteId), akte::Geld::ausCent(f.cent)); // stored
        EXPECT_EQ(akte::kontenSumme(KontenLesen(m(), f.betreuteId), f.betreuteId).summe, akte::Geld::ausCent(f.cent));
        k->setFilter(QString("BetreuteID = %1").arg(f.betreuteId));
        k->setFiltered(true);
        EXPECT_EQ(SummeKontenDesBetreuten(f.betreuteId), akte::Geld::ausCent(f.cent)); // on screen
    }
    m().cdsKonten->setFiltered(false);
    EXPECT_EQ(SummeKontenAusCdsKonten(), akte::Geld::ausCent(17500));
}
