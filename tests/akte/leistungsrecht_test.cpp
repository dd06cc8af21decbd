// A benefit decision's deadlines and the yearly co-payment limit, each case counted by
// hand: the day the decision counts as made known (third day after posting until 2024,
// fourth since 2025, or a later recorded receipt), the objection's end moved off weekends
// and the holidays of the ward's state, the reminder for the next benefit period, and
// 2 % / 1 % of the yearly income.
#include "akte/leistungsrecht.h"

#include "akte/kategorien.h"

#include "basis/apperror.h"

#include <gtest/gtest.h>

using namespace akte;

namespace {

QDate d(const char *text) {
    return text ? QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")) : QDate();
}

} // namespace

TEST(Bescheid, HandgezaehlteFristen) {
    const struct {
        const char *name;
        const char *aufgabe, *zugang;
        bool belehrung;
        Rechtsweg weg;
        const char *land;
        const char *bekanntgabe, *rechnerisch, *ende;
        const char *grundlage;
    } faelle[] = {
        // Posted Fri 16.01.2026; fourth day: Tue 20.01.2026; + 1 month = Fri 20.02.2026.
        {"Aufgabe an einem Freitag", "16.01.2026", nullptr, true, Rechtsweg::Sozialgericht, "NW",
         "20.01.2026", "20.02.2026", "20.02.2026", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Posted Fri 20.12.2024, the old rule: third day Mon 23.12.2024; + 1 month = Thu 23.01.2025.
        {"Aufgabe 2024: dritter Tag", "20.12.2024", nullptr, true, Rechtsweg::Sozialgericht, "BY",
         "23.12.2024", "23.01.2025", "23.01.2025", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Posted Thu 02.01.2025: fourth day Mon 06.01.2025 (Heilige Drei Könige in BY: the day
        // of making known is not moved); + 1 month = Thu 06.02.2025.
        {"Aufgabe 2025: vierter Tag", "02.01.2025", nullptr, true, Rechtsweg::Sozialgericht, "BY",
         "06.01.2025", "06.02.2025", "06.02.2025", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Posted Tue 27.01.2026: fourth day Sat 31.01.2026 (not moved); + 1 month: no 31
        // February → Sat 28.02.2026 → Mon 02.03.2026.
        {"Monatsende 31. im Februar", "27.01.2026", nullptr, true, Rechtsweg::Sozialgericht, "HE",
         "31.01.2026", "28.02.2026", "02.03.2026",
         "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 und 3 BGB; § 64 Abs. 3 SGG, § 26 Abs. 3 SGB X"},
        // Posted Thu 30.04.2026: fourth day Mon 04.05.2026; + 1 month = Thu 04.06.2026,
        // Fronleichnam in NW → Fri 05.06.2026 ...
        {"Fronleichnam in NW", "30.04.2026", nullptr, true, Rechtsweg::Sozialgericht, "NW",
         "04.05.2026", "04.06.2026", "05.06.2026",
         "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB; § 64 Abs. 3 SGG, § 26 Abs. 3 SGB X"},
        // ... an ordinary Thursday in NI.
        {"Fronleichnam nicht in NI", "30.04.2026", nullptr, true, Rechtsweg::Sozialgericht, "NI",
         "04.05.2026", "04.06.2026", "04.06.2026", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Without instructions: posted Mon 28.10.2024, third day Thu 31.10.2024; + 1 year =
        // Fri 31.10.2025, Reformationstag in SN → Mon 03.11.2025 ...
        {"ohne Belehrung, Reformationstag in SN", "28.10.2024", nullptr, false, Rechtsweg::Sozialgericht, "SN",
         "31.10.2024", "31.10.2025", "03.11.2025",
         "§ 84 Abs. 1, § 66 Abs. 2 SGG (ohne Rechtsbehelfsbelehrung); §§ 187 Abs. 1, 188 Abs. 2 BGB; "
         "§ 64 Abs. 3 SGG, § 26 Abs. 3 SGB X"},
        // ... a working day in BY.
        {"ohne Belehrung, BY", "28.10.2024", nullptr, false, Rechtsweg::Sozialgericht, "BY",
         "31.10.2024", "31.10.2025", "31.10.2025",
         "§ 84 Abs. 1, § 66 Abs. 2 SGG (ohne Rechtsbehelfsbelehrung); §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Received later: posted Fri 16.01.2026, fourth day 20.01.; received Fri 23.01.2026,
        // which counts; + 1 month = Mon 23.02.2026.
        {"späterer Zugang", "16.01.2026", "23.01.2026", true, Rechtsweg::Sozialgericht, "NW",
         "23.01.2026", "23.02.2026", "23.02.2026", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Received earlier than the fourth day: the fourth day still counts (20.01.2026).
        {"früherer Zugang", "16.01.2026", "19.01.2026", true, Rechtsweg::Sozialgericht, "NW",
         "20.01.2026", "20.02.2026", "20.02.2026", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Only the receipt known: Sat 10.10.2026 → + 1 month = Tue 10.11.2026.
        {"nur Zugang bekannt", nullptr, "10.10.2026", true, Rechtsweg::Sozialgericht, "BE",
         "10.10.2026", "10.11.2026", "10.11.2026", "§ 84 Abs. 1 SGG; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Housing benefit, administrative courts: posted Tue 06.10.2026, fourth day Sat 10.10.;
        // + 1 month = Tue 10.11.2026.
        {"Verwaltungsgericht", "06.10.2026", nullptr, true, Rechtsweg::Verwaltungsgericht, "BE",
         "10.10.2026", "10.11.2026", "10.11.2026", "§ 70 Abs. 1 VwGO; §§ 187 Abs. 1, 188 Abs. 2 BGB"},
        // Administrative courts, without instructions: posted Tue 27.01.2026 → Sat 31.01.2026;
        // + 1 year = Sun 31.01.2027 → Mon 01.02.2027.
        {"Verwaltungsgericht ohne Belehrung", "27.01.2026", nullptr, false, Rechtsweg::Verwaltungsgericht, "BE",
         "31.01.2026", "31.01.2027", "01.02.2027",
         "§ 70 Abs. 2, § 58 Abs. 2 VwGO (ohne Rechtsbehelfsbelehrung); §§ 187 Abs. 1, 188 Abs. 2 BGB; "
         "§ 57 Abs. 2 VwGO i. V. m. § 222 Abs. 2 ZPO"},
    };
    for (const auto &f : faelle) {
        BescheidDaten b;
        b.aufgabeZurPost = d(f.aufgabe);
        b.zugang = d(f.zugang);
        b.mitRechtsbehelfsbelehrung = f.belehrung;
        b.rechtsweg = f.weg;
        const BescheidFristen r = BescheidFristenBerechnen(b, QString::fromLatin1(f.land));
        ASSERT_TRUE(r.ok()) << f.name << ": " << r.fehler.toStdString();
        EXPECT_EQ(r.bekanntgabe, d(f.bekanntgabe)) << f.name;
        EXPECT_EQ(r.widerspruch.rechnerisch, d(f.rechnerisch)) << f.name;
        EXPECT_EQ(r.widerspruch.ende, d(f.ende)) << f.name;
        EXPECT_EQ(r.widerspruch.rechtsgrundlage, QString::fromUtf8(f.grundlage)) << f.name;
    }
}

TEST(Bescheid, GrundlageDerBekanntgabe) {
    BescheidDaten b;
    b.aufgabeZurPost = d("16.01.2026");
    BescheidFristen r = BescheidFristenBerechnen(b, QStringLiteral("NW"));
    EXPECT_TRUE(r.bekanntgabeGrundlage.contains(QStringLiteral("vierter Tag"))) << r.bekanntgabeGrundlage.toStdString();
    b.aufgabeZurPost = d("20.12.2024");
    r = BescheidFristenBerechnen(b, QStringLiteral("NW"));
    EXPECT_TRUE(r.bekanntgabeGrundlage.contains(QStringLiteral("dritter Tag"))) << r.bekanntgabeGrundlage.toStdString();
    b.aufgabeZurPost = d("16.01.2026");
    b.zugang = d("23.01.2026");
    r = BescheidFristenBerechnen(b, QStringLiteral("NW"));
    EXPECT_EQ(r.bekanntgabeGrundlage,
              QStringLiteral("späterer Zugang am 23.01.2026 (§ 37 Abs. 2 Satz 3 SGB X, § 41 Abs. 2 Satz 3 VwVfG)"));
}

TEST(Bescheid, UnmoeglicheAngabenWerdenGenannt) {
    BescheidDaten ohne;
    EXPECT_EQ(BescheidFristenBerechnen(ohne, QStringLiteral("NW")).fehler,
              QStringLiteral("Weder der Tag der Aufgabe zur Post noch der Tag des Zugangs ist eingetragen."));
    BescheidDaten vorher;
    vorher.aufgabeZurPost = d("16.01.2026");
    vorher.zugang = d("15.01.2026");
    EXPECT_EQ(BescheidFristenBerechnen(vorher, QStringLiteral("NW")).fehler,
              QStringLiteral("Der Zugang am 15.01.2026 liegt vor der Aufgabe zur Post am 16.01.2026."));
    BescheidDaten land;
    land.aufgabeZurPost = d("16.01.2026");
    const BescheidFristen r = BescheidFristenBerechnen(land, QStringLiteral("Elsass"));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.widerspruch.ende.isValid());
    EXPECT_TRUE(r.fehler.contains(QStringLiteral("„Elsass“ ist unbekannt")));
}

TEST(Bescheid, ErinnerungAnDenFolgeantragWirdNichtVerschoben) {
    // The period ends on Sun 31.05.2026 and stays there (§ 26 Abs. 4 SGB X); 8 weeks =
    // 56 days before is Easter Sunday 05.04.2026, also not moved.
    FolgeantragErinnerung e = FolgeantragErinnern(d("31.05.2026"));
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.erinnerung, d("05.04.2026"));
    EXPECT_EQ(e.zeitraumEnde, d("31.05.2026"));
    EXPECT_TRUE(e.rechtsgrundlage.contains(QStringLiteral("§ 26 Abs. 4 SGB X")));
    // 6 weeks before Thu 31.12.2026 = 42 days: Thu 19.11.2026.
    e = FolgeantragErinnern(d("31.12.2026"), 6);
    EXPECT_EQ(e.erinnerung, d("19.11.2026"));
    EXPECT_FALSE(FolgeantragErinnern(d("31.12.2026"), 0).ok());
    EXPECT_FALSE(FolgeantragErinnern(d("31.12.2026"), 53).ok());
    EXPECT_FALSE(FolgeantragErinnern(QDate()).ok());
}

TEST(Belastungsgrenze, SozialhilfeUndRente) {
    const struct {
        const char *name;
        int jahr;
        qint64 brutto;
        bool chronisch, regelbedarf;
        qint64 einkommen, grenze;
    } faelle[] = {
        // Social assistance 2026: 12 × 563,00 € = 6.756,00 €; 2 % = 135,12 €, 1 % = 67,56 €.
        {"Sozialhilfe 2026", 2026, 0, false, true, 675600, 13512},
        {"Sozialhilfe 2026, chronisch krank", 2026, 0, true, true, 675600, 6756},
        // The gross income is ignored where the standard rate counts.
        {"Heimbewohner 2024", 2024, 2000000, false, true, 675600, 13512},
        // Pension 14.567,89 € a year: 2 % = 291,3578 → 291,36 €; 1 % = 145,6789 → 145,68 €.
        {"Rente", 2026, 1456789, false, false, 1456789, 29136},
        {"Rente, chronisch krank", 2026, 1456789, true, false, 1456789, 14568},
        // 1 % of 12.345,50 € = 123,4550 → half a cent rounds up to 123,46 €.
        {"Rente, halber Cent", 2025, 1234550, true, false, 1234550, 12346},
        // 1 % of 12.345,49 € = 123,4549 → 123,45 €.
        {"Rente, knapp unter dem halben Cent", 2025, 1234549, true, false, 1234549, 12345},
        {"ohne Einnahmen", 2026, 0, false, false, 0, 0},
    };
    for (const auto &f : faelle) {
        BelastungsgrenzeEingabe e;
        e.jahr = f.jahr;
        e.bruttoeinnahmen = Geld::ausCent(f.brutto);
        e.chronischKrank = f.chronisch;
        e.regelbedarfMassgeblich = f.regelbedarf;
        const Belastungsgrenze b = BelastungsgrenzeBerechnen(e);
        ASSERT_TRUE(b.ok()) << f.name << ": " << b.fehler.toStdString();
        EXPECT_EQ(b.einkommen.cent(), f.einkommen) << f.name;
        EXPECT_EQ(b.grenze.cent(), f.grenze) << f.name;
        EXPECT_EQ(b.prozent, f.chronisch ? 1 : 2) << f.name;
        EXPECT_TRUE(b.rechtsgrundlage.contains(QStringLiteral("§ 62 Abs. 1"))) << f.name;
        EXPECT_EQ(b.rechtsgrundlage.contains(QStringLiteral("§ 62 Abs. 2 SGB V")), f.regelbedarf) << f.name;
    }
}

TEST(Belastungsgrenze, ErreichtUndFehler) {
    BelastungsgrenzeEingabe e;
    e.jahr = 2026;
    e.regelbedarfMassgeblich = true;
    const Belastungsgrenze b = BelastungsgrenzeBerechnen(e);
    EXPECT_FALSE(b.erreicht(Geld::ausCent(13511)));
    EXPECT_TRUE(b.erreicht(Geld::ausCent(13512)));

    // No standard rate known for 2023: said, never a limit of nothing.
    e.jahr = 2023;
    const Belastungsgrenze ohne = BelastungsgrenzeBerechnen(e);
    EXPECT_FALSE(ohne.ok());
    EXPECT_EQ(ohne.fehler, QStringLiteral("Für 01/2023 ist keine Regelbedarfsstufe 1 hinterlegt."));
    EXPECT_FALSE(ohne.erreicht(Geld::ausCent(100000)));

    BelastungsgrenzeEingabe negativ;
    negativ.jahr = 2026;
    negativ.bruttoeinnahmen = Geld::ausCent(-1);
    EXPECT_FALSE(BelastungsgrenzeBerechnen(negativ).ok());

    BelastungsgrenzeEingabe riesig;
    riesig.jahr = 2026;
    riesig.bruttoeinnahmen = Geld::ausCent(Geld::kGrenzeCent);
    // 2 % of the largest amount fits, though the product in between does not.
    const Belastungsgrenze gross = BelastungsgrenzeBerechnen(riesig);
    ASSERT_TRUE(gross.ok()) << gross.fehler.toStdString();
    EXPECT_EQ(gross.grenze.cent(), 20'000'000'000'000'000);

    EXPECT_FALSE(BelastungsgrenzeBerechnen(BelastungsgrenzeEingabe{}).ok());
}

TEST(Leistungsrecht, FehlerhafteTabelleWirdAbgelehnt) {
    const QByteArray rest = R"("regelbedarfStufe1": [{"centJeMonat": 56300, "quelle": "q"}],
                               "belastungsgrenze": [{"prozent": 2, "prozentChronischKrank": 1, "quelle": "q"}]})";
    const struct { const char *bekanntgabe, *meldung; } faelle[] = {
        {R"([{"tageNachAufgabe": 4}])", "„quelle“ fehlt"},
        {R"([{"tageNachAufgabe": 0, "quelle": "q"}])", "ganze Zahl von 1 bis 30"},
        {R"([{"tageNachAufgabe": 3, "gueltigBis": "2024-12-31", "quelle": "q"},
             {"tageNachAufgabe": 4, "gueltigAb": "2024-12-31", "quelle": "q"}])", "dieselbe Zeit"},
        {R"([{"tageNachAufgabe": 4, "gueltigAb": "2025-01-01", "gueltigBis": "2024-01-01", "quelle": "q"}])",
         "liegt vor"},
        {R"([])", "mindestens eine Zeile"},
    };
    for (const auto &f : faelle) {
        const QByteArray json = QByteArray(R"({"bekanntgabe": )") + f.bekanntgabe + ", " + rest;
        try {
            Leistungsrecht::lesen(json);
            ADD_FAILURE() << f.bekanntgabe;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(f.meldung))) << e.text().toStdString();
        }
    }
    // The shipped table reads, with the rule change on 01.01.2025 by the day of posting.
    const Leistungsrecht &r = Leistungsrecht::mitgeliefert();
    EXPECT_EQ(r.bekanntgabeAm(d("31.12.2024"))->tageNachAufgabe, 3);
    EXPECT_EQ(r.bekanntgabeAm(d("01.01.2025"))->tageNachAufgabe, 4);
}

namespace {

Buchung zuzahlung(int id, int betreute, const char *tag, qint64 ausgabeCent, qint64 einnahmeCent = 0,
                  const QString &kategorie = kKategorieZuzahlungen, bool umbuchung = false) {
    Buchung b;
    b.id = id;
    b.betreuteId = betreute;
    b.datum = QDateTime(d(tag), QTime(10, 0));
    b.ausgabe = Geld::ausCent(ausgabeCent);
    b.einnahme = Geld::ausCent(einnahmeCent);
    b.kategorie = kategorie;
    b.umbuchung = umbuchung;
    return b;
}

} // namespace

TEST(Zuzahlungen, AusDemKassenbuchGegenDieGrenze) {
    // Ward 1 in 2026: 50,00 + 40,00 + 55,00 paid, 10,00 refunded = 135,00. Not counted: the
    // co-payment of 2025, the other ward's, a booking of another category and a transfer.
    const QVector<Buchung> buch{zuzahlung(1, 1, "12.01.2026", 5000), zuzahlung(2, 1, "03.03.2026", 4000),
                                zuzahlung(3, 1, "15.05.2026", 5500), zuzahlung(4, 1, "20.05.2026", 0, 1000),
                                zuzahlung(5, 1, "30.12.2025", 9900), zuzahlung(6, 2, "12.01.2026", 9900),
                                zuzahlung(7, 1, "12.01.2026", 9900, 0, "Krankheit und Pflege"),
                                zuzahlung(8, 1, "12.01.2026", 9900, 0, kKategorieZuzahlungen, true)};
    const struct {
        const char *name;
        std::optional<qint64> bruttoCent;
        bool chronisch, sozialhilfe;
        qint64 grenzeCent;
        bool erreicht;
    } faelle[] = {
        // Social assistance: 12 × 563,00 = 6.756,00; 2 % = 135,12 (not reached by 135,00), 1 % = 67,56.
        {"Sozialhilfe", std::nullopt, false, true, 13512, false},
        {"Sozialhilfe chronisch krank", std::nullopt, true, true, 6756, true},
        // The standard rate counts even where an income is recorded.
        {"Sozialhilfe mit Rente", 2400000, false, true, 13512, false},
        // Pension of 12.000,00 gross: 2 % = 240,00, 1 % = 120,00; 6.500,00: 1 % = 65,00.
        {"Rente", 1200000, false, false, 24000, false},
        {"Rente chronisch krank", 1200000, true, false, 12000, true},
        {"kleine Rente chronisch krank", 650000, true, false, 6500, true},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.name);
        const Zuzahlungsstand z = ZuzahlungenGegenGrenze(
            buch, 1, 2026, f.bruttoCent ? std::optional<Geld>(Geld::ausCent(*f.bruttoCent)) : std::nullopt, f.chronisch,
            f.sozialhilfe);
        EXPECT_EQ(z.zuzahlungen, Geld::ausCent(13500));
        EXPECT_EQ(z.buchungen, 4);
        ASSERT_TRUE(z.grenze.ok()) << qPrintable(z.grenze.fehler);
        EXPECT_EQ(z.grenze.grenze, Geld::ausCent(f.grenzeCent));
        EXPECT_EQ(z.erreicht(), f.erreicht);
    }
    // A pension without recorded income: no limit, and the message asks for it.
    const Zuzahlungsstand ohne = ZuzahlungenGegenGrenze(buch, 1, 2026, std::nullopt, false, false);
    EXPECT_FALSE(ohne.erreicht());
    EXPECT_EQ(ohne.grenze.fehler, "Für die Belastungsgrenze fehlen die Bruttoeinnahmen des Jahres 2026.");
}

TEST(Zuzahlungen, RegelbedarfNurBeiSozialhilfeOderBuergergeldImJahr) {
    const QVector<Leistungstraeger> traeger{{1, 1, TraegerArt::Sozialamt, "Stadt", {}, {}, {}},
                                            {2, 1, TraegerArt::Rentenversicherung, "DRV", {}, {}, {}},
                                            {3, 1, TraegerArt::Jobcenter, "JC", {}, {}, {}}};
    const auto bescheid = [](int traegerId, const char *datum, const char *von, const char *bis) {
        Bescheid b;
        b.traegerId = traegerId;
        b.datum = d(datum);
        b.zeitraumVon = d(von);
        b.zeitraumBis = d(bis);
        return b;
    };
    EXPECT_TRUE(RegelbedarfMassgeblich(traeger, {bescheid(1, "10.11.2025", "01.12.2025", "30.11.2026")}, 2026));
    EXPECT_FALSE(RegelbedarfMassgeblich(traeger, {bescheid(1, "10.11.2024", "01.12.2024", "30.11.2025")}, 2026));
    EXPECT_TRUE(RegelbedarfMassgeblich(traeger, {bescheid(3, "05.02.2026", nullptr, nullptr)}, 2026));
    EXPECT_FALSE(RegelbedarfMassgeblich(traeger, {bescheid(2, "05.02.2026", "01.01.2026", nullptr)}, 2026));
    EXPECT_FALSE(RegelbedarfMassgeblich(traeger, {bescheid(9, "05.02.2026", nullptr, nullptr)}, 2026));
}

TEST(LeistungenImBericht, BezogeneLeistungenUndWidersprucheDesZeitraums) {
    const QVector<Leistungstraeger> traeger{{1, 1, TraegerArt::Sozialamt, "Stadt Köln", {}, "50-1", {}},
                                            {2, 1, TraegerArt::Rentenversicherung, "", {}, "12 345", {}}};
    const auto bescheid = [](int id, int ward, int traegerId, const char *datum, const char *von, const char *bis,
                             qint64 cent, BescheidStatus status) {
        Bescheid b;
        b.id = id;
        b.betreuteId = ward;
        b.traegerId = traegerId;
        b.datum = d(datum);
        b.zeitraumVon = d(von);
        b.zeitraumBis = d(bis);
        b.gegenstand = QString("Bescheid %1").arg(id);
        b.betragJeMonat = Geld::ausCent(cent);
        b.status = status;
        return b;
    };
    using S = BescheidStatus;
    const QVector<Bescheid> alle{
        bescheid(1, 1, 1, "10.11.2025", "01.12.2025", "30.11.2026", 56300, S::Angenommen),  // touches 2026
        bescheid(2, 1, 1, "10.11.2024", "01.12.2024", "30.11.2025", 56300, S::Angenommen),  // ended before
        bescheid(3, 1, 2, "01.03.2026", "01.03.2026", nullptr, 120000, S::WiderspruchEingelegt), // open-ended, objected
        bescheid(4, 1, 2, "15.05.2026", nullptr, nullptr, 0, S::WiderspruchEntschieden),    // a refusal, objected
        bescheid(5, 1, 1, "20.08.2025", nullptr, nullptr, 0, S::WiderspruchEingelegt),      // still pending from 2025
        bescheid(6, 1, 1, "20.08.2025", nullptr, nullptr, 0, S::WiderspruchEntschieden),    // decided in 2025
        bescheid(7, 1, 1, "02.02.2027", "01.02.2027", "31.01.2028", 56300, S::WiderspruchEingelegt), // after
        bescheid(8, 2, 1, "10.11.2025", "01.01.2026", "31.12.2026", 56300, S::WiderspruchEingelegt), // other ward
    };
    const LeistungenImBericht r = LeistungenImZeitraum(traeger, alle, 1, d("01.01.2026"), d("31.12.2026"));
    QStringList leistungen, widersprueche;
    for (const BezogeneLeistung &l : r.leistungen)
        leistungen << l.traeger + "|" + l.aktenzeichen + "|" + l.gegenstand + "|" + l.jeMonat.text() + "|" +
                          l.von.toString("dd.MM.yyyy") + "–" + l.bis.toString("dd.MM.yyyy");
    for (const WiderspruchImZeitraum &w : r.widersprueche)
        widersprueche << w.gegenstand + "|" + bescheidStatusTexte().at(int(w.status));
    EXPECT_EQ(leistungen, QStringList({"Rentenversicherung|12 345|Bescheid 3|1.200,00|01.03.2026–",
                                       "Stadt Köln|50-1|Bescheid 1|563,00|01.12.2025–30.11.2026"}));
    EXPECT_EQ(widersprueche, QStringList({"Bescheid 3|Widerspruch eingelegt", "Bescheid 4|Widerspruch entschieden",
                                          "Bescheid 5|Widerspruch eingelegt"}));
}
