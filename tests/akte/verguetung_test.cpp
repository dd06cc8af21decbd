// Fee months and quarters, each case worked out by hand from the rules of the fee law:
// months from the day after the appointment to the day of the same number (or the
// last day of a shorter month), residence and means at the month's end, splits by
// days / 30, the former law with its supplement for a month begun in 2025.
#include "akte/verguetung.h"

#include "basis/apperror.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace akte;

namespace {

// Parses a German day.month.year text into a QDate. A text that does not match the pattern,
// including an empty one, gives an invalid QDate, which the lapse cases pass as the end of office
// when there is none.
QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

// One expected part of a billing month, checked against the computed part at the same index. A
// month splits into several parts when stage, table row or office changes inside it.
struct Teil {
    const char *von, *bis;
    // Days of the part, counted inclusively; a part's amount is the full monthly amount times
    // these days over 30, e.g. 427,00 × 15 / 30 = 213,50.
    int tage;
    // Expected row key as UTF-8 text; it holds "–", "ä" and "ö", so the comparison converts it
    // with fromUtf8 rather than Latin-1.
    const char *schluessel;
    // Expected part amount in cents, rounded to the nearest cent, e.g. 208,00 × 14 / 30 = 97,0666…
    // gives 9707.
    qint64 cent;
};

// One expected billing month. The parts are compared by index, so their order must match the
// computed order, which runs from the earlier date to the later.
struct Monat {
    int nummer;
    const char *von, *bis;
    std::vector<Teil> teile;
    // The supplement is checked on its own, and the month total includes it: 31700 + 750 = 32450,
    // or 19733 + 12900 + 750 = 33383.
    qint64 zuschlag, cent;
};

// One expected billing quarter. The date the claim arises is checked against the quarter's last
// day, so no field of its own holds it; the lapse date comes fifteen months after that day.
struct Quartal {
    int nummer;
    const char *von, *bis;
    // Sum of the quarter's computed months only, e.g. 3 × 27500 = 82500. A quarter reaching past
    // the last computed month sums what it has, as with 34683 for a single month.
    qint64 cent;
    const char *erlischt;
};

// A named case: the guardianship data, the requested range handed to the calculation, and the
// months and quarters expected from it.
struct Fall {
    const char *name;
    VerguetungsFall fall;
    const char *von, *bis;
    std::vector<Monat> monate;
    std::vector<Quartal> quartale;
};

// Builds a case from day texts; the end of office and the special case are optional and default to
// none.
VerguetungsFall fall(const char *erst, const char *eigen, std::vector<StufeAb> stufen,
                     std::vector<AbDatum<Aufenthalt>> aufenthalt, std::vector<AbDatum<Mittel>> mittel,
                     const char *ende = nullptr, Sonderfall s = Sonderfall::Keiner) {
    VerguetungsFall f;
    f.erstbestellung = d(erst);
    f.eigeneBestellung = d(eigen);
    // Without an end text, amtsende stays a default QDate.
    if (ende)
        f.amtsende = d(ende);
    f.stufen = std::move(stufen);
    f.aufenthalt = std::move(aufenthalt);
    f.mittel = std::move(mittel);
    f.sonderfall = s;
    return f;
}

// Court and file number are the same fixed texts in every stage; only the start day and the stage
// key vary.
StufeAb stufe(const char *ab, const char *s) { return {d(ab), QString::fromLatin1(s), QStringLiteral("AG Köln"), QStringLiteral("1 AR 5/25")}; }
// These four helpers each pair a start day with one residence or means value; lists of them
// describe changes over time.
AbDatum<Aufenthalt> stationaer(const char *ab) { return {d(ab), Aufenthalt::Stationaer}; }
AbDatum<Aufenthalt> andere(const char *ab) { return {d(ab), Aufenthalt::AndereWohnform}; }
AbDatum<Mittel> mittellos(const char *ab) { return {d(ab), Mittel::Mittellos}; }
AbDatum<Mittel> vermoegend(const char *ab) { return {d(ab), Mittel::NichtMittellos}; }

// Row key shared by several cases: the 2026 table, stage 2, months 1–12, stationary, means-less,
// worth 27500 cents a month.
const char *S2_1_12_STAT_ML = "2026 / Stufe 2 / Monat 1–12 / stationär / mittellos";

// Each case is worked out by hand. Months run from the day after the appointment to the same day
// number, or to the last day of a shorter month: 31.01 gives months ending 28.02 and 30.04. Parts
// are rounded half up to whole cents. A month that is only partly in office is paid by days over
// 30, and its supplement is split the same way: 7,50 × 10 / 30 = 2,50. Months before the office
// starts or after it ends are not produced, even inside the requested range.
std::vector<Fall> faelle() {
    return {
        {"Erstbestellung am 31.: Monate enden am 28. und 30.",
         fall("31.01.2026", "31.01.2026", {stufe("01.01.2026", "2")}, {stationaer("31.01.2026")}, {mittellos("31.01.2026")}),
         "01.02.2026", "31.07.2026",
         {{1, "01.02.2026", "28.02.2026", {{"01.02.2026", "28.02.2026", 28, S2_1_12_STAT_ML, 27500}}, 0, 27500},
          {2, "01.03.2026", "31.03.2026", {{"01.03.2026", "31.03.2026", 31, S2_1_12_STAT_ML, 27500}}, 0, 27500},
          {3, "01.04.2026", "30.04.2026", {{"01.04.2026", "30.04.2026", 30, S2_1_12_STAT_ML, 27500}}, 0, 27500},
          {4, "01.05.2026", "31.05.2026", {{"01.05.2026", "31.05.2026", 31, S2_1_12_STAT_ML, 27500}}, 0, 27500},
          {5, "01.06.2026", "30.06.2026", {{"01.06.2026", "30.06.2026", 30, S2_1_12_STAT_ML, 27500}}, 0, 27500},
          {6, "01.07.2026", "31.07.2026", {{"01.07.2026", "31.07.2026", 31, S2_1_12_STAT_ML, 27500}}, 0, 27500}},
         {{1, "01.02.2026", "30.04.2026", 82500, "30.07.2027"}, {2, "01.05.2026", "31.07.2026", 82500, "31.10.2027"}}},

        {"Umzug ins Heim mitten im Monat: das Monatsende entscheidet",
         fall("15.01.2026", "15.01.2026", {stufe("01.01.2026", "1")}, {andere("15.01.2026"), stationaer("20.03.2026")},
              {vermoegend("15.01.2026")}),
         "16.01.2026", "15.04.2026",
         {{1, "16.01.2026", "15.02.2026",
           {{"16.01.2026", "15.02.2026", 31, "2026 / Stufe 1 / Monat 1–12 / andere Wohnform / nicht mittellos", 32500}}, 0, 32500},
          {2, "16.02.2026", "15.03.2026",
           {{"16.02.2026", "15.03.2026", 28, "2026 / Stufe 1 / Monat 1–12 / andere Wohnform / nicht mittellos", 32500}}, 0, 32500},
          {3, "16.03.2026", "15.04.2026",
           {{"16.03.2026", "15.04.2026", 31, "2026 / Stufe 1 / Monat 1–12 / stationär / nicht mittellos", 23300}}, 0, 23300}},
         {{1, "16.01.2026", "15.04.2026", 88300, "15.07.2027"}}},

        {"Vermögen mitten im Monat verbraucht: mittellos für den ganzen Monat",
         fall("01.02.2026", "01.02.2026", {stufe("01.01.2026", "2")}, {andere("01.02.2026")},
              {vermoegend("01.02.2026"), mittellos("10.04.2026")}),
         "02.02.2026", "01.05.2026",
         {{1, "02.02.2026", "01.03.2026",
           {{"02.02.2026", "01.03.2026", 28, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 42700}}, 0, 42700},
          {2, "02.03.2026", "01.04.2026",
           {{"02.03.2026", "01.04.2026", 31, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 42700}}, 0, 42700},
          {3, "02.04.2026", "01.05.2026",
           {{"02.04.2026", "01.05.2026", 30, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / mittellos", 32400}}, 0, 32400}},
         {{1, "02.02.2026", "01.05.2026", 117800, "01.08.2027"}}},

        {"Amtsende mitten im Monat: 14 Tage von 30",
         fall("10.01.2026", "10.01.2026", {stufe("01.01.2026", "1")}, {stationaer("01.01.2020")}, {mittellos("01.01.2020")},
              "24.03.2026"),
         "01.01.2026", "31.12.2026",
         {{1, "11.01.2026", "10.02.2026", {{"11.01.2026", "10.02.2026", 31, "2026 / Stufe 1 / Monat 1–12 / stationär / mittellos", 20800}}, 0, 20800},
          {2, "11.02.2026", "10.03.2026", {{"11.02.2026", "10.03.2026", 28, "2026 / Stufe 1 / Monat 1–12 / stationär / mittellos", 20800}}, 0, 20800},
          // 208,00 × 14 / 30 = 97,0666…
          {3, "11.03.2026", "24.03.2026", {{"11.03.2026", "24.03.2026", 14, "2026 / Stufe 1 / Monat 1–12 / stationär / mittellos", 9707}}, 0, 9707}},
         {{1, "11.01.2026", "24.03.2026", 51307, "24.06.2027"}}},

        {"Betreuerwechsel nach achteinhalb Monaten: Monat 13 beginnt im Abrechnungsmonat 4",
         fall("20.05.2026", "05.02.2027", {stufe("01.01.2026", "2")}, {andere("20.05.2026")}, {vermoegend("20.05.2026")}),
         "06.02.2027", "05.06.2027",
         {{1, "06.02.2027", "05.03.2027", {{"06.02.2027", "05.03.2027", 28, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 42700}}, 0, 42700},
          {2, "06.03.2027", "05.04.2027", {{"06.03.2027", "05.04.2027", 31, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 42700}}, 0, 42700},
          {3, "06.04.2027", "05.05.2027", {{"06.04.2027", "05.05.2027", 30, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 42700}}, 0, 42700},
          // 427,00 × 15 / 30 = 213,50; 250,00 × 16 / 30 = 133,333…
          {4, "06.05.2027", "05.06.2027",
           {{"06.05.2027", "20.05.2027", 15, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / nicht mittellos", 21350},
            {"21.05.2027", "05.06.2027", 16, "2026 / Stufe 2 / Monat ab 13 / andere Wohnform / nicht mittellos", 13333}},
           0, 34683}},
         {{1, "06.02.2027", "05.05.2027", 128100, "05.08.2028"}, {2, "06.05.2027", "05.08.2027", 34683, "05.11.2028"}}},

        {"Abrechnungsmonat 15.12.2025–14.01.2026: altes Recht mit Inflationsausgleich",
         fall("14.11.2025", "14.11.2025", {stufe("01.01.2020", "C"), stufe("01.01.2026", "2")}, {stationaer("01.01.2025")},
              {mittellos("01.01.2025")}),
         "15.11.2025", "14.02.2026",
         {{1, "15.11.2025", "14.12.2025",
           {{"15.11.2025", "14.12.2025", 30, "bis 2025 / Tabelle C / Monat 1–3 / stationär / mittellos", 31700}}, 750, 32450},
          {2, "15.12.2025", "14.01.2026",
           {{"15.12.2025", "14.01.2026", 31, "bis 2025 / Tabelle C / Monat 1–3 / stationär / mittellos", 31700}}, 750, 32450},
          {3, "15.01.2026", "14.02.2026", {{"15.01.2026", "14.02.2026", 31, S2_1_12_STAT_ML, 27500}}, 0, 27500}},
         {{1, "15.11.2025", "14.02.2026", 92400, "14.05.2027"}}},

        {"Wechsel der Stufe mitten im Monat",
         fall("01.03.2026", "01.03.2026", {stufe("01.01.2026", "1"), stufe("17.04.2026", "2")}, {andere("01.03.2026")},
              {mittellos("01.03.2026")}),
         "02.03.2026", "01.06.2026",
         {{1, "02.03.2026", "01.04.2026", {{"02.03.2026", "01.04.2026", 31, "2026 / Stufe 1 / Monat 1–12 / andere Wohnform / mittellos", 24700}}, 0, 24700},
          // 247,00 × 15 / 30 = 123,50; 324,00 × 15 / 30 = 162,00
          {2, "02.04.2026", "01.05.2026",
           {{"02.04.2026", "16.04.2026", 15, "2026 / Stufe 1 / Monat 1–12 / andere Wohnform / mittellos", 12350},
            {"17.04.2026", "01.05.2026", 15, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / mittellos", 16200}},
           0, 28550},
          {3, "02.05.2026", "01.06.2026", {{"02.05.2026", "01.06.2026", 31, "2026 / Stufe 2 / Monat 1–12 / andere Wohnform / mittellos", 32400}}, 0, 32400}},
         {{1, "02.03.2026", "01.06.2026", 85650, "01.09.2027"}}},

        {"Wechsel im alten Recht: Monat 4 der Tabelle beginnt im Abrechnungsmonat, Amtsende mit anteiligem Zuschlag",
         fall("10.03.2025", "25.05.2025", {stufe("01.01.2020", "B")}, {andere("01.01.2025")}, {vermoegend("01.01.2025")},
              "05.07.2025"),
         "26.05.2025", "05.07.2025",
         // Month 4 of the case begins on 11.06.2025. 370,00 × 16 / 30 = 197,333…; 258,00 × 15 / 30 = 129,00;
         // 258,00 × 10 / 30 = 86,00; supplement 7,50 whole, then 7,50 × 10 / 30 = 2,50.
         {{1, "26.05.2025", "25.06.2025",
           {{"26.05.2025", "10.06.2025", 16, "bis 2025 / Tabelle B / Monat 1–3 / andere Wohnform / nicht mittellos", 19733},
            {"11.06.2025", "25.06.2025", 15, "bis 2025 / Tabelle B / Monat 4–6 / andere Wohnform / nicht mittellos", 12900}},
           750, 33383},
          {2, "26.06.2025", "05.07.2025",
           {{"26.06.2025", "05.07.2025", 10, "bis 2025 / Tabelle B / Monat 4–6 / andere Wohnform / nicht mittellos", 8600}},
           250, 8850}},
         {{1, "26.05.2025", "05.07.2025", 42233, "05.10.2026"}}},

        {"Verhinderungsbetreuer: die Pauschale nach Tagen",
         fall("01.01.2024", "09.06.2026", {stufe("01.01.2026", "1")}, {stationaer("01.01.2024")}, {vermoegend("01.01.2024")},
              "23.06.2026", Sonderfall::Verhinderungsbetreuung),
         "01.06.2026", "30.06.2026",
         // 115,00 × 14 / 30 = 53,666…
         {{1, "10.06.2026", "23.06.2026", {{"10.06.2026", "23.06.2026", 14, "2026 / Stufe 1 / Monat ab 13 / stationär / nicht mittellos", 5367}}, 0, 5367}},
         {{1, "10.06.2026", "23.06.2026", 5367, "23.09.2027"}}},
    };
}

} // namespace

// Compares every computed month, part and quarter of each hand-worked case field by field.
TEST(Verguetung, FaelleVonHandGerechnet) {
    for (const Fall &f : faelle()) {
        SCOPED_TRACE(f.name);
        const Verguetung v = VerguetungBerechnen(f.fall, d(f.von), d(f.bis));
        // Stops this case with the joined error texts when the calculation reports errors, since
        // the month checks below would then say nothing useful.
        ASSERT_TRUE(v.ok()) << v.fehler.join('\n').toStdString();
        // Sizes are asserted before the loops, so an index never runs past the computed vectors.
        ASSERT_EQ(v.monate.size(), f.monate.size());
        qint64 summe = 0;
        for (size_t i = 0; i < f.monate.size(); ++i) {
            const Monat &soll = f.monate[i];
            const Abrechnungsmonat &ist = v.monate[i];
            SCOPED_TRACE(soll.nummer);
            EXPECT_EQ(ist.nummer, soll.nummer);
            EXPECT_EQ(ist.von, d(soll.von));
            EXPECT_EQ(ist.bis, d(soll.bis));
            // Same guard for the parts, which are indexed by the expected list.
            ASSERT_EQ(ist.teile.size(), soll.teile.size());
            for (size_t k = 0; k < soll.teile.size(); ++k) {
                EXPECT_EQ(ist.teile[k].von, d(soll.teile[k].von));
                EXPECT_EQ(ist.teile[k].bis, d(soll.teile[k].bis));
                EXPECT_EQ(ist.teile[k].tage, soll.teile[k].tage);
                EXPECT_EQ(ist.teile[k].schluessel, QString::fromUtf8(soll.teile[k].schluessel));
                EXPECT_EQ(ist.teile[k].betrag.cent(), soll.teile[k].cent);
            }
            EXPECT_EQ(ist.zuschlag.cent(), soll.zuschlag);
            EXPECT_EQ(ist.betrag.cent(), soll.cent);
            // The total over all months must equal the calculation's own sum, which ties v.summe
            // to the month amounts including their supplements.
            summe += ist.betrag.cent();
        }
        EXPECT_EQ(v.summe.cent(), summe);
        ASSERT_EQ(v.quartale.size(), f.quartale.size());
        for (size_t i = 0; i < f.quartale.size(); ++i) {
            const Quartal &soll = f.quartale[i];
            EXPECT_EQ(v.quartale[i].nummer, soll.nummer);
            EXPECT_EQ(v.quartale[i].von, d(soll.von));
            EXPECT_EQ(v.quartale[i].bis, d(soll.bis));
            EXPECT_EQ(v.quartale[i].summe.cent(), soll.cent);
            // A claim arises with the end of its quarter's last day, so this date must equal the
            // quarter's end.
            EXPECT_EQ(v.quartale[i].entstehtMitAblauf, d(soll.bis));
            EXPECT_EQ(v.quartale[i].erlischtMitAblauf, d(soll.erlischt));
        }
    }
}

// Each broken case must fail, and its messages must name what is missing together with the billing
// month and its dates.
TEST(Verguetung, FehlendeAngabenNennenWasUndDenMonat) {
    // Valid baseline: stage 1, other residence and means-less from the appointment on 01.03.2026.
    // Each variant below changes one thing in a copy of it.
    const VerguetungsFall gut = fall("01.03.2026", "01.03.2026", {stufe("01.01.2026", "1")}, {andere("01.03.2026")},
                                     {mittellos("01.03.2026")});
    struct Fehlerfall {
        const char *name;
        VerguetungsFall fall;
        const char *von, *bis;
        // Fragments, not whole messages: each only has to occur somewhere in the joined error
        // text.
        std::vector<const char *> teile; // each must appear in one message
    };
    VerguetungsFall ohneStufe = gut, spaeteStufe = gut, ohneAufenthalt = gut, spaeterMittel = gut, ohneBestellung = gut,
                    erstNachEigen = gut, endeVorBestellung = gut, ohneAlteTabelle = gut;
    ohneStufe.stufen.clear();
    // The stage starts 10.04.2026, after month 2 begins on 02.04.2026; the expected message names
    // the stage on that first day.
    spaeteStufe.stufen = {stufe("10.04.2026", "1")};
    ohneAufenthalt.aufenthalt.clear();
    // Means are known only from 15.04.2026, but month 1 ends 01.04.2026. The message names the
    // month's last day, because means and residence are judged at the month's end.
    spaeterMittel.mittel = {mittellos("15.04.2026")};
    // Clearing both appointments leaves invalid dates, and each is expected to be reported on its
    // own.
    ohneBestellung.eigeneBestellung = {};
    ohneBestellung.erstbestellung = {};
    // One day after the own appointment, which the expected message says is refused.
    erstNachEigen.erstbestellung = d("02.03.2026");
    endeVorBestellung.amtsende = d("01.02.2026");
    // The appointment falls in 2025 while the only stage starts 2026. The December month then
    // needs a stage from the old-law table, and the message names that table.
    ohneAlteTabelle.erstbestellung = ohneAlteTabelle.eigeneBestellung = d("20.12.2025");
    ohneAlteTabelle.aufenthalt = {andere("01.01.2025")};
    ohneAlteTabelle.mittel = {mittellos("01.01.2025")};
    const std::vector<Fehlerfall> faelle = {
        {"Stufe fehlt", ohneStufe, "02.03.2026", "01.04.2026",
         {"Abrechnungsmonat 1 (02.03.2026–01.04.2026)", "Vergütungsstufe", "Stufe 1, Stufe 2"}},
        {"Stufe erst ab dem zweiten Monat", spaeteStufe, "02.03.2026", "01.05.2026",
         {"Abrechnungsmonat 2 (02.04.2026–01.05.2026): die Vergütungsstufe des Betreuers am 02.04.2026 fehlt"}},
        {"Aufenthalt fehlt", ohneAufenthalt, "02.03.2026", "01.04.2026",
         {"Abrechnungsmonat 1 (02.03.2026–01.04.2026): der gewöhnliche Aufenthalt am 01.04.2026 fehlt"}},
        {"Vermögenslage erst nach dem Monatsende", spaeterMittel, "02.03.2026", "01.05.2026",
         {"Abrechnungsmonat 1 (02.03.2026–01.04.2026): die Vermögenslage am 01.04.2026 fehlt"}},
        {"Bestellungen fehlen", ohneBestellung, "02.03.2026", "01.04.2026",
         {"eigenen Bestellung fehlt", "ersten Bestellung im Verfahren fehlt"}},
        {"Erstbestellung nach der eigenen", erstNachEigen, "02.03.2026", "01.04.2026",
         {"Die erste Bestellung im Verfahren (02.03.2026) liegt nach der eigenen Bestellung (01.03.2026)."}},
        {"Amtsende vor der Bestellung", endeVorBestellung, "02.03.2026", "01.04.2026", {"Das Ende des Amtes (01.02.2026)"}},
        {"Zeitraum verkehrt", gut, "01.04.2026", "02.03.2026",
         {"der Beginn (01.04.2026) liegt nach dem Ende (02.03.2026)"}},
        {"Monat aus 2025 ohne Tabelle des alten Rechts", ohneAlteTabelle, "21.12.2025", "20.01.2026",
         {"Abrechnungsmonat 1 (21.12.2025–20.01.2026): die Vergütungsstufe des Betreuers am 21.12.2025 fehlt (Tabelle „bis 2025“"}},
    };
    for (const Fehlerfall &f : faelle) {
        SCOPED_TRACE(f.name);
        const Verguetung v = VerguetungBerechnen(f.fall, d(f.von), d(f.bis));
        // Errors mean the calculation is not ok.
        EXPECT_FALSE(v.ok());
        const QString alle = v.fehler.join('\n');
        for (const char *teil : f.teile)
            EXPECT_TRUE(alle.contains(QString::fromUtf8(teil))) << alle.toStdString() << "\n  erwartet: " << teil;
        // Any error leaves every quarter marked incomplete.
        for (const Abrechnungsquartal &q : v.quartale)
            EXPECT_FALSE(q.vollstaendig);
    }
}

// Cases paid by the hour get no flat-fee months. Without hour entries the sum is zero, and a note
// cites § 11 VBVG instead.
TEST(Verguetung, StundenvergueteteSonderfaelleHabenKeinePauschale) {
    for (Sonderfall s : {Sonderfall::Sterilisation, Sonderfall::Ergaenzungsbetreuung}) {
        const Verguetung v = VerguetungBerechnen(
            fall("01.03.2026", "01.03.2026", {stufe("01.01.2026", "1")}, {andere("01.03.2026")}, {mittellos("01.03.2026")},
                 nullptr, s),
            d("01.03.2026"), d("31.12.2026"));
        EXPECT_TRUE(v.ok());
        EXPECT_TRUE(v.monate.empty());
        EXPECT_TRUE(v.summe.istNull());
        EXPECT_TRUE(v.hinweis.contains(QStringLiteral("§ 11 VBVG")));
    }
}

// The range begins 15.03.2026 in the middle of quarter 1 (01.02.–30.04.2026).
TEST(Verguetung, QuartalNurVollstaendigWennGanzImZeitraum) {
    const VerguetungsFall f = fall("31.01.2026", "31.01.2026", {stufe("01.01.2026", "2")}, {stationaer("31.01.2026")},
                                   {mittellos("31.01.2026")});
    const Verguetung v = VerguetungBerechnen(f, d("15.03.2026"), d("31.07.2026"));
    ASSERT_TRUE(v.ok());
    ASSERT_EQ(v.quartale.size(), 2u);
    // Quarter 1 is incomplete because month 1 lies wholly before the range. Month 2
    // (01.03.–31.03.) starts before 15.03 but overlaps the range, so it is returned and counts in
    // full.
    EXPECT_FALSE(v.quartale[0].vollstaendig); // month 1 (February) lies before the range
    EXPECT_EQ(v.quartale[0].summe.cent(), 2 * 27500);
    // Quarter 2 (01.05.–31.07.2026) lies wholly inside the range.
    EXPECT_TRUE(v.quartale[1].vollstaendig);
    EXPECT_EQ(v.monate.front().nummer, 2);
}

TEST(VerguetungsTabellen, MitgelieferteTabellenTragenQuelleUndGueltigkeit) {
    // The shipped tables: tabelleAm picks the table in force on a day, the 2026 table from
    // 01.01.2026 and the old-law one before.
    const VerguetungsTabellen &t = VerguetungsTabellen::mitgeliefert();
    ASSERT_EQ(t.tabelleAm(d("01.01.2026"))->name, QStringLiteral("2026"));
    EXPECT_EQ(t.tabelleAm(d("31.12.2025"))->name, QStringLiteral("bis 2025"));
    // Each row holds four amounts, one per combination of residence and means, so four rows give
    // sixteen amounts.
    EXPECT_EQ(t.tabelleAm(d("01.01.2026"))->zeilen.size(), 4u); // sixteen amounts
    EXPECT_EQ(t.tabelleAm(d("31.12.2025"))->zeilen.size(), 15u);
    for (const PauschalTabelle &p : t.tabellen)
        EXPECT_FALSE(p.quelle.isEmpty());
    // Exactly one monthly supplement is shipped, 750 cents, valid in late 2025 and no longer on
    // 01.01.2026.
    ASSERT_EQ(t.zuschlaege.size(), 1u);
    EXPECT_EQ(t.zuschlaege[0].jeMonat.cent(), 750);
    EXPECT_TRUE(t.zuschlaege[0].giltAm(d("15.12.2025")));
    EXPECT_FALSE(t.zuschlaege[0].giltAm(d("01.01.2026")));

    // What is written reads back the same (the guardian's own table file).
    const VerguetungsTabellen zurueck = VerguetungsTabellen::lesen(t.schreiben());
    EXPECT_EQ(zurueck.schreiben(), t.schreiben());
    // The read-back row for stage 2, month 13 and beyond, other residence and not means-less is
    // 250,00 €, the amount used in the guardian-change case.
    EXPECT_EQ(zurueck.tabellen[0].zeile("2", 13)->fuer(Aufenthalt::AndereWohnform, Mittel::NichtMittellos).cent(), 25000);
}

TEST(VerguetungsTabellen, GeaenderteTabelleWirdVerwendet) {
    VerguetungsTabellen eigene = VerguetungsTabellen::mitgeliefert();
    // Only tabellen[0], the 2026 table, changes, in its first row's first amount.
    eigene.tabellen[0].zeilen[0].betrag[0] = Geld::ausCent(21000); // Stufe 1, 1–12, stationär, mittellos
    const VerguetungsFall f = fall("31.01.2026", "31.01.2026", {stufe("01.01.2026", "1")}, {stationaer("31.01.2026")},
                                   {mittellos("31.01.2026")});
    // Passing the changed tables as the fourth argument makes the calculation use them instead of
    // the shipped ones. The single whole month 01.02.–28.02.2026 then pays the changed 210,00 €.
    const Verguetung v = VerguetungBerechnen(f, d("01.02.2026"), d("28.02.2026"), eigene);
    ASSERT_EQ(v.monate.size(), 1u);
    EXPECT_EQ(v.monate[0].betrag.cent(), 21000);
}

// Each bad file must throw an AppError whose text contains the given fragment. A file read without
// an exception counts as a failure and prints its JSON.
TEST(VerguetungsTabellen, FehlerhafteDateiWirdMitOrtAbgelehnt) {
    const struct {
        const char *json, *teil;
    } faelle[] = {
        {"{", "kein gültiges JSON"},
        {R"({"tabellen": []})", "keine Tabelle"},
        {R"({"tabellen": [{"name": "X", "quelle": "q", "gueltigAb": "2026-13-01", "stufen": [], "zeilen": []}]})",
         "Tabelle „X“: „2026-13-01“ ist kein Datum"},
        {R"({"tabellen": [{"name": "X", "quelle": "q", "stufen": [{"schluessel": "1", "bezeichnung": "Stufe 1"}],
             "zeilen": [{"stufe": "1", "monatVon": 1, "monatBis": 12, "cent": [1, 2, 3]}]}]})",
         "vier Beträge erwartet"},
        {R"({"tabellen": [{"name": "X", "quelle": "q", "stufen": [{"schluessel": "1", "bezeichnung": "Stufe 1"}],
             "zeilen": [{"stufe": "1", "monatVon": 1, "monatBis": 12, "cent": [1, 2, 3, 4.5]}]}]})",
         "ganzen Cent"},
        // Amounts beyond what Geld holds (the second beyond 64 bits): refused by name, never
        // converted into some other figure.
        {R"({"tabellen": [{"name": "X", "quelle": "q", "stufen": [{"schluessel": "1", "bezeichnung": "Stufe 1"}],
             "zeilen": [{"stufe": "1", "monatVon": 1, "monatBis": 12, "cent": [1, 2, 3, 5000000000000000000]}]}]})",
         "Tabelle „X“: Ein Betrag ist zu groß."},
        {R"({"tabellen": [{"name": "X", "quelle": "q", "stufen": [{"schluessel": "1", "bezeichnung": "Stufe 1"}],
             "zeilen": [{"stufe": "1", "monatVon": 1, "monatBis": 12, "cent": [1, 2, 3, 1e30]}]}]})",
         "Tabelle „X“: Ein Betrag ist zu groß."},
        {R"({"tabellen": [{"name": "X", "stufen": [], "zeilen": []}]})", "„quelle“ fehlt"},
    };
    for (const auto &f : faelle) {
        try {
            // Only the throw matters here, so the result is discarded.
            VerguetungsTabellen::lesen(QByteArray(f.json));
            ADD_FAILURE() << f.json;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(f.teil))) << e.text().toStdString();
        }
    }
}

// Hours are paid by the table's hourly rate for the stage in force on the day of each entry. Here
// the stage key is "3" from 15.03.2026 and "2" from 01.06.2026. No flat-fee stage, residence or
// means is needed.
TEST(Verguetung, StundenNachDemSatzDerTabelleJeQuartal) {
    VerguetungsFall f = fall("15.03.2026", "15.03.2026", {}, {}, {}, nullptr, Sonderfall::Ergaenzungsbetreuung);
    f.stundensatz = {{d("15.03.2026"), QStringLiteral("3")}, {d("01.06.2026"), QStringLiteral("2")}};
    // Quarter 1: 16.03.–15.06.2026, quarter 2: 16.06.–15.09.2026.
    f.stunden = {{d("20.04.2026"), 150}, {d("02.05.2026"), 75}, {d("10.06.2026"), 90}, {d("20.06.2026"), 60}};
    // Quarters follow the own appointment on 15.03.2026, so the range covers exactly two quarters.
    const Verguetung v = VerguetungBerechnen(f, d("16.03.2026"), d("15.09.2026"));
    ASSERT_TRUE(v.ok()) << v.fehler.join('\n').toStdString();
    EXPECT_TRUE(v.monate.empty());
    // Each entry pays minutes × rate / 60: 150 × 4400 / 60 = 11000, and 90 × 3300 / 60 = 4950. The
    // entry of 10.06 stays in quarter 1 but takes the lower rate in force from 01.06.
    const struct {
        const char *tag;
        int minuten;
        qint64 jeStunde, cent;
    } posten[] = {
        {"20.04.2026", 150, 4400, 11000}, // 2:30 × 44,00
        {"02.05.2026", 75, 4400, 5500},   // 1:15 × 44,00
        {"10.06.2026", 90, 3300, 4950},   // the lower rate from 01.06.
        {"20.06.2026", 60, 3300, 3300},
    };
    ASSERT_EQ(v.stunden.size(), std::size(posten));
    for (size_t i = 0; i < std::size(posten); ++i) {
        EXPECT_EQ(v.stunden[i].tag, d(posten[i].tag));
        EXPECT_EQ(v.stunden[i].minuten, posten[i].minuten);
        EXPECT_EQ(v.stunden[i].jeStunde.cent(), posten[i].jeStunde);
        EXPECT_EQ(v.stunden[i].betrag.cent(), posten[i].cent) << posten[i].tag;
        // Each entry's source must cite § 11.
        EXPECT_TRUE(v.stunden[i].quelle.contains(QStringLiteral("§ 11"))) << v.stunden[i].quelle.toStdString();
    }
    ASSERT_EQ(v.quartale.size(), 2u);
    // Quarter sums collect the entries by date: three before 16.06.2026, one after.
    EXPECT_EQ(v.quartale[0].summe.cent(), 11000 + 5500 + 4950);
    EXPECT_EQ(v.quartale[1].summe.cent(), 3300);
    EXPECT_EQ(v.quartale[1].bis, d("15.09.2026"));
    EXPECT_EQ(v.summe.cent(), 11000 + 5500 + 4950 + 3300);
}

// Entries without a rate produce an error each and add nothing to the sum.
TEST(Verguetung, StundenOhneSatzWerdenAbgelehntNieGeschaetzt) {
    VerguetungsFall f = fall("15.09.2025", "15.09.2025", {}, {}, {}, nullptr, Sonderfall::Sterilisation);
    f.stunden = {{d("20.11.2025"), 60}, {d("20.01.2026"), 60}};
    // The shared figures give no hourly rate before 2026, and no rate of the guardian is entered.
    const Verguetung v = VerguetungBerechnen(f, d("16.09.2025"), d("15.03.2026"));
    // The 2025 entry fails because the shared figures hold no hourly rate before 2026. The 2026
    // entry fails because no rate of the guardian is entered. The messages follow the entries'
    // order.
    ASSERT_EQ(v.fehler.size(), 2);
    EXPECT_TRUE(v.fehler[0].startsWith(QStringLiteral("Zeitaufwand am 20.11.2025: ")));
    EXPECT_TRUE(v.fehler[0].contains(QStringLiteral("keinen Stundensatz nach § 11 VBVG"))) << v.fehler[0].toStdString();
    EXPECT_TRUE(v.fehler[1].startsWith(QStringLiteral("Zeitaufwand am 20.01.2026: der Stundensatz des Betreuers fehlt")))
        << v.fehler[1].toStdString();
    EXPECT_TRUE(v.summe.istNull());
    // The quarters are 16.09.–15.12.2025 and 16.12.2025–15.03.2026. The first carries its one
    // error, and the second is incomplete.
    ASSERT_EQ(v.quartale.size(), 2u);
    EXPECT_EQ(v.quartale[0].fehler.size(), 1);
    EXPECT_FALSE(v.quartale[1].vollstaendig);

    // A day outside the office is named, not dropped.
    f.stundensatz = {{d("01.01.2026"), QStringLiteral("1")}};
    f.amtsende = d("31.01.2026");
    f.stunden = {{d("14.09.2025"), 60}, {d("20.01.2026"), 60}, {d("02.02.2026"), 60}};
    const Verguetung w = VerguetungBerechnen(f, d("01.09.2025"), d("28.02.2026"));
    // Entries before the appointment or after the end are each named with both bounds, not
    // silently dropped.
    EXPECT_EQ(w.fehler, (QStringList{
                            "Zeitaufwand am 14.09.2025: der Tag liegt außerhalb des Amtes (Bestellung am 15.09.2025, Ende am 31.01.2026).",
                            "Zeitaufwand am 02.02.2026: der Tag liegt außerhalb des Amtes (Bestellung am 15.09.2025, Ende am 31.01.2026)."}));
    // Only the entry of 20.01.2026 is paid: 60 minutes at stage 1's 26,00 € is 2600 cents.
    EXPECT_EQ(w.summe.cent(), 2600);
}

TEST(Verguetung, StundenAlsText) {
    // Expected parses of an hour text. A decimal takes comma or dot, h:mm takes minutes below 60,
    // and surrounding blanks are trimmed. "2,333" hours is not a whole number of minutes and is
    // refused, as are negative numbers and words.
    const struct {
        const char *text;
        int minuten; // 0: refused
    } faelle[] = {{"2,5", 150}, {"2:30", 150}, {" 0,25 ", 15}, {"1.75", 105}, {"3", 180},
                  {"0", 0},     {"", 0},        {"2,333", 0},   {"1:75", 0},  {"-1", 0}, {"zwei", 0}};
    for (const auto &f : faelle)
        EXPECT_EQ(minutenAusText(QString::fromUtf8(f.text)).value_or(0), f.minuten) << f.text;
    // Minutes are shown as h:mm with "Std.".
    EXPECT_EQ(stundenText(150), QStringLiteral("2:30 Std."));
}

// A claim lapses fifteen months after it arose: the one rule, for the claims and the
// deadline list alike; a shorter month's last day stands in for a missing day.
TEST(Verguetung, AnspruchErlischtFuenfzehnMonateNachDemEntstehen) {
    // Each case gives an appointment, an optional end of office, a quarter number, and that
    // quarter's arising and lapse days.
    struct Fall {
        const char *bestellt, *amtsende;
        int quartal;
        const char *entsteht, *erlischt;
    };
    // The 30.11.2023 appointment ends quarter 1 on 29.02.2024 and lapses on 29.05.2025. An end on
    // the 31st moves to 30.04, and an end on the 30th moves to 28.02. With an end of office inside
    // quarter 3 (01.08.–31.10.2026), the claim arises on 20.09.2026 and lapses on 20.12.2027.
    const Fall faelle[] = {
        {"30.11.2023", "", 1, "29.02.2024", "29.05.2025"},
        {"31.10.2025", "", 1, "31.01.2026", "30.04.2027"},
        {"30.08.2025", "", 1, "30.11.2025", "28.02.2027"},
        {"31.01.2026", "", 4, "31.01.2027", "30.04.2028"},
        // Ended within the quarter: arises with the last day of office.
        {"31.01.2026", "20.09.2026", 3, "20.09.2026", "20.12.2027"},
    };
    for (const Fall &f : faelle) {
        VerguetungsFall fall;
        fall.eigeneBestellung = d(f.bestellt);
        fall.amtsende = d(f.amtsende);
        // The range runs from the appointment to the end of 2028, so every quarter number asked
        // for is present. The size is asserted before indexing quarter − 1.
        const std::vector<Abrechnungsquartal> q = Abrechnungsquartale(fall, d(f.bestellt), d("31.12.2028"));
        ASSERT_GE(int(q.size()), f.quartal) << f.bestellt;
        EXPECT_EQ(datumText(q[size_t(f.quartal - 1)].entstehtMitAblauf), f.entsteht) << f.bestellt;
        EXPECT_EQ(datumText(q[size_t(f.quartal - 1)].erlischtMitAblauf), f.erlischt) << f.bestellt;
    }
}

// The bounds of a billing quarter: one rule for the claims and the fee application.
TEST(Verguetung, QuartalsgrenzenAusDerEigenenBestellung) {
    // Each case gives an appointment, a quarter number, and that quarter's first and last days.
    struct Fall {
        const char *bestellt;
        int quartal;
        const char *von, *bis;
    };
    // Quarter n ends on the appointment's day number 3n months later, or on the month's last day
    // when that day is missing, and the next quarter starts the following day. For the 30.11.2023
    // appointment, quarter 1 ends 29.02.2024, so quarter 2 starts 01.03.2024 and ends 30.05.2024.
    const Fall faelle[] = {
        {"14.11.2025", 1, "15.11.2025", "14.02.2026"},
        {"14.11.2025", 2, "15.02.2026", "14.05.2026"},
        {"30.11.2023", 1, "01.12.2023", "29.02.2024"},
        {"30.11.2023", 2, "01.03.2024", "30.05.2024"},
        {"31.01.2026", 1, "01.02.2026", "30.04.2026"},
        {"31.01.2026", 2, "01.05.2026", "31.07.2026"},
        {"31.01.2026", 5, "01.02.2027", "30.04.2027"},
    };
    for (const Fall &f : faelle) {
        // quartalsGrenzen and Abrechnungsquartale must agree: asking for exactly one quarter's
        // bounds returns that single quarter with its own number. Numbering counts from the
        // appointment, not from the start of the range.
        const Quartalsgrenzen g = quartalsGrenzen(d(f.bestellt), f.quartal);
        EXPECT_EQ(datumText(g.von), f.von) << f.bestellt << " " << f.quartal;
        EXPECT_EQ(datumText(g.bis), f.bis) << f.bestellt << " " << f.quartal;
        VerguetungsFall fall;
        fall.eigeneBestellung = d(f.bestellt);
        const std::vector<Abrechnungsquartal> q = Abrechnungsquartale(fall, g.von, g.bis);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].nummer, f.quartal);
        EXPECT_EQ(q[0].von, g.von);
        EXPECT_EQ(q[0].bis, g.bis);
    }
}

// Only the own appointment and the end of office are set; stages, residence and means stay empty.
TEST(Verguetung, QuartaleNurAusDerEigenenBestellung) {
    // The dates of the claims need nothing but the own appointment and the end of office.
    VerguetungsFall f;
    f.eigeneBestellung = d("31.01.2026");
    f.amtsende = d("20.09.2026");
    QStringList ist;
    for (const Abrechnungsquartal &q : Abrechnungsquartale(f, d("01.05.2026"), d("31.12.2026")))
        ist << QStringLiteral("%1 %2–%3 %4").arg(q.nummer).arg(datumText(q.von), datumText(q.bis), datumText(q.erlischtMitAblauf));
    // A range starting 01.05.2026 begins with quarter 2. Quarter 3 is cut off at the end of office
    // on 20.09.2026, and nothing follows it, although the range runs to the end of the year.
    EXPECT_EQ(ist, (QStringList{"2 01.05.2026–31.07.2026 31.10.2027", "3 01.08.2026–20.09.2026 20.12.2027"}));
    // A case without an appointment yields no quarters.
    EXPECT_TRUE(Abrechnungsquartale(VerguetungsFall(), d("01.01.2026"), d("31.12.2026")).empty());
}

TEST(VerguetungsTabellen, StundensaetzeUndFormularpflichtenAlsDatenMitQuelle) {
    const VerguetungsTabellen &t = VerguetungsTabellen::mitgeliefert();
    // No shared hourly rates exist for 31.12.2025; from 2026 there are three, in this order.
    EXPECT_EQ(t.stundenSaetzeAm(d("31.12.2025")), nullptr);
    const StundenSaetze *s = t.stundenSaetzeAm(d("01.01.2026"));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->quelle.isEmpty());
    QList<qint64> cent;
    for (const StundenSatz &e : s->saetze)
        cent << e.jeStunde.cent();
    EXPECT_EQ(cent, (QList<qint64>{2600, 3300, 4400}));

    // Form duties are looked up by state and day. The state name matches regardless of letter
    // case, and a day before the first entry or a state without one gives nullptr.
    const struct {
        const char *land, *tag;
        const char *teil; // nullptr: no form
    } faelle[] = {
        {"Nordrhein-Westfalen", "31.03.2026", nullptr},
        {"Nordrhein-Westfalen", "01.04.2026", "ab 01.04.2026"},
        {"nordrhein-westfalen", "30.06.2026", "ab 01.04.2026"},
        {"Nordrhein-Westfalen", "01.07.2026", "elektronisch"},
        {"Bayern", "01.07.2026", nullptr},
    };
    for (const auto &f : faelle) {
        const Formularpflicht *p = t.formularpflicht(QString::fromUtf8(f.land), d(f.tag));
        if (!f.teil) {
            EXPECT_EQ(p, nullptr) << f.land << " " << f.tag;
            continue;
        }
        ASSERT_NE(p, nullptr) << f.land << " " << f.tag;
        EXPECT_TRUE(p->hinweis.contains(QString::fromUtf8(f.teil))) << p->hinweis.toStdString();
        // Every duty found cites § 292 Abs. 6 FamFG as its source.
        EXPECT_TRUE(p->quelle.contains(QStringLiteral("§ 292 Abs. 6 FamFG")));
    }

    // A changed amount's own source is kept; an own file from before the hourly rates
    // and the state forms takes the shipped ones.
    VerguetungsTabellen eigene = t;
    // A source set on one row survives writing and reading, while the next row's source stays
    // empty.
    eigene.tabellen[0].zeilen[0].quelle = QStringLiteral("Eigene Änderung");
    const VerguetungsTabellen zurueck = VerguetungsTabellen::lesen(eigene.schreiben());
    EXPECT_EQ(zurueck.tabellen[0].zeilen[0].quelle, QStringLiteral("Eigene Änderung"));
    EXPECT_TRUE(zurueck.tabellen[0].zeilen[1].quelle.isEmpty());
    const Verguetung v = VerguetungBerechnen(fall("31.01.2026", "31.01.2026", {stufe("01.01.2026", "1")},
                                                  {stationaer("31.01.2026")}, {mittellos("31.01.2026")}),
                                             d("01.02.2026"), d("28.02.2026"), zurueck);
    ASSERT_EQ(v.monate.size(), 1u);
    // The calculation carries the row's source into the computed part.
    EXPECT_EQ(v.monate[0].teile[0].quelle, QStringLiteral("Eigene Änderung"));
    // A file written without hourly rates or form duties.
    const QByteArray alt = R"({"tabellen": [{"name": "X", "quelle": "q", "stufen": [{"schluessel": "1", "bezeichnung": "S"}],
        "zeilen": [{"stufe": "1", "monatVon": 1, "monatBis": 0, "cent": [1, 2, 3, 4]}]}]})";
    // Read alone, it gets no hourly rates. Given the shipped tables as the second argument, lesen
    // fills in their hourly rates and form duties.
    EXPECT_TRUE(VerguetungsTabellen::lesen(alt).stundensaetze.empty());
    const VerguetungsTabellen ergaenzt = VerguetungsTabellen::lesen(alt, &t);
    EXPECT_EQ(ergaenzt.stundensaetze.size(), t.stundensaetze.size());
    EXPECT_EQ(ergaenzt.formularpflichten.size(), t.formularpflichten.size());
}

namespace {

QJsonDocument testDaten(const char *name) {
    // Reads a JSON file from the test data's verguetung folder.
    return QJsonDocument::fromJson(testsupport::readAll(testsupport::testDataDir() + "/verguetung/" + name));
}

} // namespace

// Every shipped flat fee equals the statute's (tests/data/verguetung, with its source),
// B2.1.2 included (196 €, not a calculator's 194 €); and no source names a calculator.
TEST(VerguetungsTabellen, MitgelieferteBetraegeGleichDemGesetzMitZitat) {
    const VerguetungsTabellen &t = VerguetungsTabellen::mitgeliefert();
    // Each row of gesetz.json holds an ISO day, a stage key, a month number and four cent amounts;
    // exactly 19 rows are expected.
    const QJsonObject gesetz = testDaten("gesetz.json").object();
    const QJsonArray zeilen = gesetz.value("zeilen").toArray();
    ASSERT_EQ(zeilen.size(), 19);
    for (const QJsonValue &zv : zeilen) {
        const QJsonArray z = zv.toArray();
        const PauschalTabelle *tab = t.tabelleAm(QDate::fromString(z[0].toString(), Qt::ISODate));
        ASSERT_TRUE(tab);
        // zeile finds the row of the stage whose month range covers the given month number.
        const PauschalZeile *pz = tab->zeile(z[1].toString(), z[2].toInt());
        ASSERT_TRUE(pz) << z[1].toString().toStdString() << " " << z[2].toInt();
        // All four amounts of the row are compared in order against the statute file.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pz->betrag[size_t(k)].cent(), z[3].toArray()[k].toInteger())
                << tab->name.toStdString() << " " << pz->stufe.toStdString() << " " << pz->monate().toStdString() << " " << k;
    }
    // No shipped table source may name a fee calculator or say it was not checked against the
    // federal gazette.
    for (const PauschalTabelle &p : t.tabellen) {
        EXPECT_FALSE(p.quelle.contains(QStringLiteral("Vergütungsrechner"))) << p.quelle.toStdString();
        EXPECT_FALSE(p.quelle.contains(QStringLiteral("nicht mit dem Bundesgesetzblatt"))) << p.quelle.toStdString();
    }

    // The citation of an amount, as a claim prints it.
    const PauschalTabelle *neu = t.tabelleAm(d("01.01.2026"));
    const PauschalZeile *z1 = neu->zeile("1", 1);
    // The number of an amount depends on residence and means, and zitatFuer gives the citation for
    // a stage key and number, compared against the statute file.
    EXPECT_EQ(z1->nummer(Aufenthalt::Stationaer, Mittel::NichtMittellos), "1.1.1.1");
    EXPECT_EQ(z1->nummer(Aufenthalt::Stationaer, Mittel::Mittellos), "1.2.1.1");
    EXPECT_EQ(neu->zitatFuer("1", "1.1.1.1"), gesetz.value("zitat2026").toString());
    const PauschalTabelle *alt = t.tabelleAm(d("31.12.2025"));
    // In the old table, stage B month 5 lies in the months 4–6 row and is numbered B2.1.2.
    EXPECT_EQ(alt->zeile("B", 5)->nummer(Aufenthalt::Stationaer, Mittel::NichtMittellos), "B2.1.2");
    EXPECT_EQ(alt->zitatFuer("B", "B2.1.2"), gesetz.value("zitatBis2025").toString());

    // A month of the claim carries it.
    const Verguetung v = VerguetungBerechnen(fall("31.01.2026", "31.01.2026", {stufe("01.01.2026", "1")},
                                                  {stationaer("31.01.2026")}, {vermoegend("31.01.2026")}),
                                             d("01.02.2026"), d("28.02.2026"));
    ASSERT_EQ(v.monate.size(), 1u);
    // A computed month's part carries the same citation as the table's amount.
    EXPECT_EQ(v.monate[0].teile[0].zitat, gesetz.value("zitat2026").toString());
}

// A stored own table: rows the guardian did not change take the corrected amounts and
// the table its current source; a changed row keeps the guardian's amount and source.
TEST(VerguetungsTabellen, NichtGeaenderteEigeneTabelleFolgtDerMitgelieferten) {
    const VerguetungsTabellen &t = VerguetungsTabellen::mitgeliefert();
    VerguetungsTabellen gespeichert = t;
    // tabellen[1] is the old-law table. Its rows are reached through const pointers from zeile, so
    // const_cast is needed to change them in place.
    PauschalTabelle &alt = gespeichert.tabellen[1];
    PauschalZeile *b46 = const_cast<PauschalZeile *>(alt.zeile("B", 4));
    // The month-4 row of B gets 194,00 € again and loses its numbers. The table's source is
    // replaced and its citation cleared.
    b46->betrag[1] = Geld::ausCent(19400); // as shipped before
    b46->nr = {};
    alt.quelle = QStringLiteral("Beträge aus einem veröffentlichten Vergütungsrechner");
    alt.zitat.clear();
    PauschalZeile *c13 = const_cast<PauschalZeile *>(alt.zeile("C", 1));
    // Row C month 1 gets both a new amount and its own source, which marks it as the guardian's
    // change.
    c13->betrag[0] = Geld::ausCent(30000);
    c13->quelle = QStringLiteral("Eigene Änderung vom 01.03.2026: 300,00 € statt 317,00 €");
    // Clearing the allowances mimics a stored file that lacks them; reading with the shipped
    // tables as base puts them back.
    gespeichert.aufwandspauschalen.clear();

    VerguetungsTabellen geladen = VerguetungsTabellen::lesen(gespeichert.schreiben(), &t);
    // Brings unchanged content up to the shipped state and returns report lines, at least one
    // here.
    const QStringList was = geladen.nichtGeaendertesAktualisieren(t);
    EXPECT_FALSE(was.isEmpty());
    const PauschalTabelle &g = geladen.tabellen[1];
    // The B row is back at 196,00 € with its number, and the table has the shipped source again.
    // The C row keeps 300,00 € and its own source.
    EXPECT_EQ(g.zeile("B", 4)->betrag[1].cent(), 19600);
    EXPECT_EQ(g.zeile("B", 4)->nr[1], "B2.1.2");
    EXPECT_EQ(g.quelle, t.tabellen[1].quelle);
    EXPECT_EQ(g.zeile("C", 1)->betrag[0].cent(), 30000);
    EXPECT_TRUE(g.zeile("C", 1)->quelle.startsWith("Eigene Änderung"));
    EXPECT_EQ(geladen.aufwandspauschalen.size(), t.aufwandspauschalen.size());
    // Nothing left to bring up: nothing reported.
    EXPECT_TRUE(geladen.nichtGeaendertesAktualisieren(t).isEmpty());
}

// The volunteers' yearly allowance of § 1878 BGB by date (tests/data/verguetung).
TEST(VerguetungsTabellen, AufwandspauschaleNachJahr) {
    const VerguetungsTabellen &t = VerguetungsTabellen::mitgeliefert();
    // Each row of aufwandspauschale.json gives an ISO day, a yearly amount in cents and a
    // supplement in cents, and the allowance in force on that day must match both and cite § 1878.
    for (const QJsonValue &fv : testDaten("aufwandspauschale.json").array()) {
        const QJsonArray f = fv.toArray();
        const QDate tag = QDate::fromString(f[0].toString(), Qt::ISODate);
        const Aufwandspauschale *a = t.aufwandspauschaleAm(tag);
        ASSERT_TRUE(a) << f[0].toString().toStdString();
        EXPECT_EQ(a->jeJahr.cent(), f[1].toInteger()) << f[0].toString().toStdString();
        EXPECT_EQ(a->zuschlag.cent(), f[2].toInteger()) << f[0].toString().toStdString();
        EXPECT_TRUE(a->quelle.contains("§ 1878")) << a->quelle.toStdString();
    }
    // No allowance is in force on 31.12.2022.
    EXPECT_FALSE(t.aufwandspauschaleAm(d("31.12.2022")));
}

// The allowance falls due on each anniversary of the appointment (§ 1878 Abs. 3 BGB).
TEST(VerguetungsTabellen, AufwandspauschaleFaelligAmJahrestag) {
    // Due day is the latest anniversary of the appointment on or before the given day; an empty
    // expected text means none is due yet.
    const struct {
        const char *bestellt, *am, *faellig;
    } faelle[] = {
        {"01.06.2021", "05.03.2026", "01.06.2025"}, {"01.06.2021", "01.06.2026", "01.06.2026"},
        {"14.11.2025", "05.03.2026", ""},           {"29.02.2024", "28.02.2025", "28.02.2025"},
        {"05.03.2026", "01.01.2026", ""},
    };
    // 01.06.2021 on 05.03.2026 gives 01.06.2025, and the anniversary itself counts. An appointment
    // on 29.02.2024 falls due on 28.02.2025. No anniversary yet, or an appointment after the day,
    // gives an invalid date.
    for (const auto &f : faelle)
        EXPECT_EQ(aufwandspauschaleFaellig(d(f.bestellt), d(f.am)), *f.faellig ? d(f.faellig) : QDate()) << f.am;
    // An invalid appointment day gives no due day.
    EXPECT_FALSE(aufwandspauschaleFaellig(QDate(), d("05.03.2026")).isValid());
}
