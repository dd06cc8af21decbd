// Periods by §§ 187 Abs. 1, 188 BGB and the court's appeal period (§ 63 FamFG), moved off
// Saturdays, Sundays and the holidays of the court's state. Each end counted by hand.
#include "akte/fristberechnung.h"

#include <gtest/gtest.h>

using namespace akte;

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

} // namespace

TEST(Beschwerdefrist, HandgezaehlteFaelle) {
    const struct {
        const char *name;
        const char *bekannt;
        Entscheidungsart art;
        const char *land;
        const char *rechnerisch, *ende;
        const char *grundlage;
    } faelle[] = {
        // 31.01.2026 + 1 month: February has no 31st → Sat 28.02.2026 (§ 188 Abs. 3);
        // Sat → Mon 02.03.2026.
        {"Monatsende 31. im Februar, Samstag", "31.01.2026", Entscheidungsart::Endentscheidung, "NW",
         "28.02.2026", "02.03.2026",
         "§ 63 Abs. 1 und 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 und 3 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // 31.01.2028 + 1 month: leap year → Tue 29.02.2028, a working day.
        {"Schaltjahr", "31.01.2028", Entscheidungsart::Endentscheidung, "BY", "29.02.2028", "29.02.2028",
         "§ 63 Abs. 1 und 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 und 3 BGB"},
        // Thu 10.09.2026 + 1 month = Sat 10.10.2026 → Mon 12.10.2026.
        {"Samstag", "10.09.2026", Entscheidungsart::Endentscheidung, "HE", "10.10.2026", "12.10.2026",
         "§ 63 Abs. 1 und 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // Mon 04.05.2026 + 1 month = Thu 04.06.2026, Fronleichnam in NW → Fri 05.06.2026 ...
        {"Fronleichnam in NW", "04.05.2026", Entscheidungsart::Endentscheidung, "NW", "04.06.2026", "05.06.2026",
         "§ 63 Abs. 1 und 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // ... but an ordinary Thursday in NI.
        {"Fronleichnam nicht in NI", "04.05.2026", Entscheidungsart::Endentscheidung, "NI", "04.06.2026",
         "04.06.2026", "§ 63 Abs. 1 und 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Fri 17.10.2025 + 2 weeks = Fri 31.10.2025, Reformationstag in SN; Sat 01.11., Sun 02.11.
        // → Mon 03.11.2025.
        {"einstweilige Anordnung, Reformationstag in SN", "17.10.2025", Entscheidungsart::EinstweiligeAnordnung,
         "SN", "31.10.2025", "03.11.2025",
         "§ 63 Abs. 2 Nr. 1 und Abs. 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // In BY the same Friday is a working day (Allerheiligen is the 1st).
        {"einstweilige Anordnung, BY", "17.10.2025", Entscheidungsart::EinstweiligeAnordnung, "Bayern",
         "31.10.2025", "31.10.2025", "§ 63 Abs. 2 Nr. 1 und Abs. 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Fri 20.03.2026 + 2 weeks = Fri 03.04.2026 Karfreitag; Sat, Easter Sunday, Easter Monday
        // 06.04. → Tue 07.04.2026.
        {"Genehmigung, Ostern", "20.03.2026", Entscheidungsart::GenehmigungRechtsgeschaeft, "RP", "03.04.2026",
         "07.04.2026",
         "§ 63 Abs. 2 Nr. 2 und Abs. 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // Fri 11.12.2026 + 2 weeks = Fri 25.12.2026; 26.12. holiday and Saturday, 27.12. Sunday
        // → Mon 28.12.2026.
        {"Weihnachten", "11.12.2026", Entscheidungsart::EinstweiligeAnordnung, "HH", "25.12.2026", "28.12.2026",
         "§ 63 Abs. 2 Nr. 1 und Abs. 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"},
        // Mon 07.12.2026 + 2 weeks = Mon 21.12.2026, a working day: the weekday of the event.
        {"zwei Wochen ohne Verschiebung", "07.12.2026", Entscheidungsart::GenehmigungRechtsgeschaeft, "BE",
         "21.12.2026", "21.12.2026", "§ 63 Abs. 2 Nr. 2 und Abs. 3 FamFG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
    };
    for (const auto &f : faelle) {
        const Fristende e = Beschwerdefrist(d(f.bekannt), f.art, QString::fromUtf8(f.land));
        ASSERT_TRUE(e.ok()) << f.name << ": " << e.fehler.toStdString();
        EXPECT_EQ(e.rechnerisch, d(f.rechnerisch)) << f.name;
        EXPECT_EQ(e.ende, d(f.ende)) << f.name;
        EXPECT_EQ(e.verschoben(), e.ende != e.rechnerisch) << f.name;
        EXPECT_EQ(e.rechtsgrundlage, QString::fromUtf8(f.grundlage)) << f.name;
    }
}

TEST(Beschwerdefrist, GenannteTageDerVerschiebung) {
    // Fri 25.12.2026 → Mon 28.12.2026: three days passed over, each named.
    const Fristende e = Beschwerdefrist(d("11.12.2026"), Entscheidungsart::EinstweiligeAnordnung, QStringLiteral("HH"));
    EXPECT_EQ(e.verschobenWegen,
              QStringList({QStringLiteral("25.12.2026: Feiertag „1. Weihnachtstag“"),
                           QStringLiteral("26.12.2026: Feiertag „2. Weihnachtstag“"),
                           QStringLiteral("27.12.2026: Sonntag")}));
}

TEST(Fristberechnung, JahreTageUndOhneVerschiebung) {
    // 29.02.2024 + 1 year: no 29 February 2025 → Fri 28.02.2025 (§ 188 Abs. 3).
    FristRegel jahr{1, FristEinheit::Jahre, QStringLiteral("§ X"), QStringLiteral("§ Y")};
    Fristende e = FristBerechnen(d("29.02.2024"), jahr, QStringLiteral("BW"));
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.ende, d("28.02.2025"));
    EXPECT_EQ(e.rechtsgrundlage, QStringLiteral("§ X; §§ 187 Abs. 1, 188 Abs. 2 und 3 BGB"));

    // Days (§ 188 Abs. 1): Thu 01.10.2026 + 10 days = Sun 11.10.2026 → Mon 12.10.2026.
    FristRegel tage{10, FristEinheit::Tage, {}, QStringLiteral("§ Y")};
    e = FristBerechnen(d("01.10.2026"), tage, QStringLiteral("BW"));
    EXPECT_EQ(e.ende, d("12.10.2026"));
    EXPECT_EQ(e.rechtsgrundlage, QStringLiteral("§§ 187 Abs. 1, 188 Abs. 1 BGB; § Y"));

    // Without a moving rule a Saturday end stays, and no state is needed.
    FristRegel fest{1, FristEinheit::Monate, QStringLiteral("§ Z"), {}};
    e = FristBerechnen(d("10.09.2026"), fest, QString());
    ASSERT_TRUE(e.ok()) << e.fehler.toStdString();
    EXPECT_EQ(e.ende, d("10.10.2026"));
    EXPECT_FALSE(e.verschoben());
}

TEST(Fristberechnung, FehlerWerdenGenanntNieEinDatum) {
    const FristRegel monat{1, FristEinheit::Monate, QStringLiteral("§ X"), QStringLiteral("§ Y")};
    const struct { QDate ereignis; FristRegel regel; const char *land, *meldung; } faelle[] = {
        {QDate(), monat, "NW", "Der Tag, mit dem die Frist beginnt, fehlt."},
        {d("01.10.2026"), monat, "XY", "Das Bundesland „XY“ ist unbekannt"},
        {d("01.10.2026"), monat, "", "Das Bundesland fehlt"},
        {d("01.10.2026"), FristRegel{0, FristEinheit::Wochen, {}, {}}, "NW", "Eine Frist von 0 Wochen ist nicht möglich."},
        {d("01.10.2026"), FristRegel{-3, FristEinheit::Monate, {}, {}}, "NW", "Eine Frist von -3 Monate"},
        {d("01.10.2010"), monat, "NW", "kennt die Feiertage erst ab dem 01.01.2017"},
    };
    for (const auto &f : faelle) {
        const Fristende e = FristBerechnen(f.ereignis, f.regel, QString::fromUtf8(f.land));
        EXPECT_FALSE(e.ok()) << f.meldung;
        EXPECT_FALSE(e.ende.isValid()) << f.meldung;
        EXPECT_TRUE(e.fehler.contains(QString::fromUtf8(f.meldung))) << e.fehler.toStdString();
    }
}
