// The ward's payers and decisions through the store: the objection deadline and the
// reminder for the next benefit period in the deadline list, counted by hand; what is
// entered survives a restart in files of its own.
#include "store/leistungen.h"

#include "datensaetze.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/einstellungen.h"
#include "store/fristenkalender.h"
#include "store/fristenliste.h"
#include "store/verguetungsdaten.h"
#include "store/buchungszuordnung.h"
#include "akte/kategorien.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>

namespace {

QDate d(const char *text) {
    return text ? QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")) : QDate();
}

class Leistungen : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        setProgrammOrdnerForTesting(programm);
        neuStarten();
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers"}}});
    }
    void TearDown() override {
        modul.reset();
    }
    void neuStarten() {
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }
    // One payer of `art` and one decision of it for ward 1.
    void bescheid(const char *art, const char *aufgabe, const char *zugang, bool belehrung,
                  const char *status = "offen", const char *bis = nullptr) {
        setzeSaetze(LeistungstraegerDataset(*modul),
                    {{{"TraegerID", 5}, {"BetreuteID", 1}, {"Art", art}, {"Name", "Stadt Köln"},
                      {"Aktenzeichen", "50-123"}}});
        QVariantMap b{{"BescheidID", 9}, {"BetreuteID", 1}, {"TraegerID", 5}, {"Gegenstand", "Grundsicherung"},
                      {"OhneRechtsbehelfsbelehrung", !belehrung}, {"Status", status}, {"BetragMonat", 563.0}};
        if (aufgabe)
            b.insert("AufgabeZurPost", d(aufgabe));
        if (zugang)
            b.insert("Zugang", d(zugang));
        if (bis)
            b.insert("ZeitraumBis", d(bis));
        setzeSaetze(BescheideDataset(*modul), {b});
    }
    QList<FristEintrag> fristen(FristArt art) {
        QList<FristEintrag> r;
        for (const FristEintrag &e : AlleFristen(QDate(2026, 3, 10)))
            if (e.art == art && e.betreuteId == 1)
                r << e;
        return r;
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
};

} // namespace

TEST_F(Leistungen, ObjectionDeadlinesCountedByHand) {
    const struct {
        const char *name, *art, *aufgabe, *zugang;
        bool belehrung;
        const char *land, *ende, *grundlageEnthaelt;
    } faelle[] = {
        // Posted Fri 16.01.2026, known Tue 20.01.2026, + 1 month: Fri 20.02.2026.
        {"Freitag", "Sozialamt", "16.01.2026", nullptr, true, "Nordrhein-Westfalen", "20.02.2026", "§ 84 Abs. 1 SGG"},
        // Posted Tue 27.01.2026, known Sat 31.01.2026; no 31 February: Sat 28.02. → Mon 02.03.2026.
        {"31. des Monats", "Jobcenter", "27.01.2026", nullptr, true, "Hessen", "02.03.2026", "§ 64 Abs. 3 SGG"},
        // Posted Thu 30.04.2026, known Mon 04.05.2026, + 1 month Thu 04.06.2026: Corpus
        // Christi in NW → Fri 05.06.2026; in NI a working day.
        {"Fronleichnam NW", "Rentenversicherung", "30.04.2026", nullptr, true, "Nordrhein-Westfalen", "05.06.2026",
         "§ 26 Abs. 3 SGB X"},
        {"Fronleichnam NI", "Rentenversicherung", "30.04.2026", nullptr, true, "Niedersachsen", "04.06.2026",
         "188 Abs. 2 BGB"},
        // Without instructions: posted Mon 28.10.2024, known Thu 31.10.2024 (three days then),
        // + 1 year Fri 31.10.2025, Reformation Day in SN → Mon 03.11.2025.
        {"ohne Belehrung", "Krankenkasse", "28.10.2024", nullptr, false, "Sachsen", "03.11.2025", "§ 66 Abs. 2 SGG"},
        // Received Fri 23.01.2026, after the fourth day: + 1 month Mon 23.02.2026.
        {"späterer Zugang", "Pflegekasse", "16.01.2026", "23.01.2026", true, "Nordrhein-Westfalen", "23.02.2026",
         "späterer Zugang am 23.01.2026"},
        // Housing benefit goes to the administrative courts: posted Tue 06.10.2026, known
        // Sat 10.10.2026, + 1 month Tue 10.11.2026.
        {"Wohngeld", "Wohngeldstelle", "06.10.2026", nullptr, true, "Berlin", "10.11.2026", "§ 70 Abs. 1 VwGO"},
        // No state entered: 04.06.2026 not moved, and the basis says why.
        {"ohne Bundesland", "Sozialamt", "30.04.2026", nullptr, true, "", "04.06.2026", "Bundesland fehlt"},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.name);
        VerguetungsBundeslandSetzen(*modul, QString::fromUtf8(f.land));
        bescheid(f.art, f.aufgabe, f.zugang, f.belehrung);
        const QList<FristEintrag> w = fristen(FristArt::Widerspruch);
        ASSERT_EQ(w.size(), 1);
        EXPECT_EQ(w[0].faellig, d(f.ende));
        EXPECT_EQ(w[0].artText, "Widerspruchsfrist");
        EXPECT_TRUE(w[0].rechtsgrundlage.contains(QString::fromUtf8(f.grundlageEnthaelt))) << w[0].rechtsgrundlage.toStdString();
        EXPECT_TRUE(w[0].zeitraum.contains("Stadt Köln")) << w[0].zeitraum.toStdString();
    }
    // Accepted or objected to: no objection deadline any more.
    for (const char *status : {"angenommen", "Widerspruch eingelegt", "Widerspruch entschieden"}) {
        SCOPED_TRACE(status);
        bescheid("Sozialamt", "16.01.2026", nullptr, true, status);
        EXPECT_TRUE(fristen(FristArt::Widerspruch).isEmpty());
    }
}

TEST_F(Leistungen, NextPeriodReminderWeeksBeforeTheEndAndNothingAfterTheOfficeEnded) {
    VerguetungsBundeslandSetzen(*modul, "NW");
    // The period ends Thu 31.12.2026: 8 weeks before is Thu 05.11.2026, not moved.
    bescheid("Sozialamt", "16.01.2026", nullptr, true, "angenommen", "31.12.2026");
    QList<FristEintrag> f = fristen(FristArt::Folgeantrag);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].faellig, QDate(2026, 11, 5));
    EXPECT_TRUE(f[0].rechtsgrundlage.contains("§ 26 Abs. 4 SGB X"));
    // The setting: four weeks → Thu 03.12.2026.
    FolgeantragWochenSetzen(4);
    EXPECT_EQ(FolgeantragWochen(), 4);
    f = fristen(FristArt::Folgeantrag);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].faellig, QDate(2026, 12, 3));

    // The office ended on 30.06.2026: the reminder after it goes, the objection before it
    // (20.02.2026) stays.
    bescheid("Sozialamt", "16.01.2026", nullptr, true, "offen", "31.12.2026");
    setzeSaetze(modul->cdsBetreute,
                {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers"}, {"Aktiv", false}}});
    VerguetungsAngabe ende;
    ende.betreuteId = 1;
    ende.art = VerguetungsArt::Amtsende;
    ende.ab = QDate(2026, 6, 30);
    VerguetungsAngabeEintragen(*modul, ende);
    EXPECT_TRUE(fristen(FristArt::Folgeantrag).isEmpty());
    ASSERT_EQ(fristen(FristArt::Widerspruch).size(), 1);
    EXPECT_EQ(fristen(FristArt::Widerspruch)[0].faellig, QDate(2026, 2, 20));
}

TEST_F(Leistungen, PayersAndDecisionsSurviveARestartInFilesOfTheirOwn) {
    bescheid("Jobcenter", "16.01.2026", "23.01.2026", false, "Widerspruch eingelegt", "31.12.2026");
    setzeSaetze(LeistungsangabenDataset(*modul),
                {{{"AngabeID", 1}, {"BetreuteID", 1}, {"Bestellungsurkunde", "/akten/urkunde.pdf"},
                  {"ChronischKrank", true}}});
    SaveAllData();
    for (const char *datei : {"cdsLeistungstraeger.xml", "cdsBescheide.xml", "cdsLeistungsangaben.xml"})
        EXPECT_TRUE(QFileInfo::exists(programm + "/DATA/" + datei)) << datei;
    neuStarten();
    EXPECT_EQ(BestellungsurkundeLesen(*modul, 1), "/akten/urkunde.pdf");
    EXPECT_TRUE(BestellungsurkundeLesen(*modul, 2).isEmpty());
    const QVector<akte::Leistungstraeger> t = LeistungstraegerLesen(*modul, 1);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].art, akte::TraegerArt::Jobcenter);
    EXPECT_EQ(t[0].aktenzeichen, "50-123");
    const QVector<akte::Bescheid> b = BescheideLesen(*modul, 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].traegerId, 5);
    EXPECT_EQ(b[0].zugang, QDate(2026, 1, 23));
    EXPECT_EQ(b[0].zeitraumBis, QDate(2026, 12, 31));
    EXPECT_FALSE(b[0].mitRechtsbehelfsbelehrung);
    EXPECT_EQ(b[0].status, akte::BescheidStatus::WiderspruchEingelegt);
    EXPECT_EQ(b[0].betragJeMonat, akte::Geld::ausCent(56300));
    EXPECT_TRUE(BescheideLesen(*modul, 2).isEmpty());
}

TEST_F(Leistungen, TheObjectionInTheStartReminderAndTheCalendarFile) {
    VerguetungsBundeslandSetzen(*modul, "NW");
    bescheid("Sozialamt", "16.01.2026", nullptr, true);
    const QDate heute(2026, 2, 10);
    const QStringList hinweise = FristHinweisZeilen(heute);
    EXPECT_TRUE(hinweise.filter("Widerspruchsfrist").filter("20.02.2026").size() == 1) << qPrintable(hinweise.join('\n'));
    int gefunden = 0;
    for (const KalenderTermin &t : KalenderTermine(heute, false))
        if (t.titel.startsWith("Widerspruchsfrist")) {
            ++gefunden;
            EXPECT_EQ(t.datum, QDate(2026, 2, 20));
            EXPECT_TRUE(t.beschreibung.contains("§ 84 Abs. 1 SGG")) << qPrintable(t.beschreibung);
        }
    EXPECT_EQ(gefunden, 1);
    // Objected to: gone from both.
    bescheid("Sozialamt", "16.01.2026", nullptr, true, "Widerspruch eingelegt");
    EXPECT_TRUE(FristHinweisZeilen(heute).filter("Widerspruchsfrist").isEmpty());
}

TEST_F(Leistungen, NoticeGoesToPayersEachBankOnceAndTheHomeNotTheOwnFlat) {
    bescheid("Sozialamt", "16.01.2026", nullptr, true);
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 1}, {"KontoArt", "Girokonto"},
                                    {"Kreditinstitut", "Sparkasse KölnBonn"}, {"IBAN", "DE02370501980001802057"}},
                                   {{"KontoID", 2}, {"BetreuteID", 1}, {"KontoArt", "Sparkonto"},
                                    {"Kreditinstitut", "Sparkasse KölnBonn"}, {"IBAN", "DE02370501980001802058"}},
                                   {{"KontoID", 3}, {"BetreuteID", 1}, {"KontoArt", "Handkasse"}, {"Kreditinstitut", "Bargeld"}},
                                   {{"KontoID", 4}, {"BetreuteID", 2}, {"KontoArt", "Girokonto"}, {"Kreditinstitut", "Fremde Bank"}}});
    setzeSaetze(modul->cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 1}, {"Name", "Haus Rheinblick"},
                                         {"Typ", "Alten- und Pflegeheim"}, {"Strasse", "Uferweg 3"}, {"PLZ", "50667"},
                                         {"Ort", "Köln"}},
                                        {{"EinrichtungsID", 2}, {"BetreuteID", 1}, {"Name", "Wohnung Albers"},
                                         {"Typ", "Eigene Wohnung"}}});
    QStringList an;
    for (const akte::Briefempfaenger &e : BestellungsanzeigeEmpfaenger(*modul, 1))
        an << e.name + "|" + e.anschrift + "|" + e.aktenzeichen;
    EXPECT_EQ(an, QStringList({"Stadt Köln||50-123", "Sparkasse KölnBonn||DE02370501980001802057",
                               "Haus Rheinblick|Uferweg 3\n50667 Köln|"}));
    EXPECT_TRUE(BestellungsanzeigeEmpfaenger(*modul, 0).isEmpty());
}

TEST_F(Leistungen, CoPaymentLimitFromTheLedgerOnSocialAssistanceAndWithAPension) {
    // Ward 1 lives on social assistance (decision for 12/2025–11/2026), ward 2 on a pension
    // of 15.000,00 gross and chronically ill. Both paid 70,00 + 30,00 in 2026.
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers"}},
                                     {{"BetreuteID", 2}, {"Vorname", "Bernd"}, {"Nachname", "Brandt"}}});
    setzeSaetze(LeistungstraegerDataset(*modul), {{{"TraegerID", 5}, {"BetreuteID", 1}, {"Art", "Sozialamt"}},
                                                  {{"TraegerID", 6}, {"BetreuteID", 2}, {"Art", "Rentenversicherung"}}});
    setzeSaetze(BescheideDataset(*modul),
                {{{"BescheidID", 1}, {"BetreuteID", 1}, {"TraegerID", 5}, {"ZeitraumVon", d("01.12.2025")},
                  {"ZeitraumBis", d("30.11.2026")}},
                 {{"BescheidID", 2}, {"BetreuteID", 2}, {"TraegerID", 6}, {"ZeitraumVon", d("01.01.2026")}}});
    setzeSaetze(LeistungsangabenDataset(*modul),
                {{{"AngabeID", 1}, {"BetreuteID", 2}, {"ChronischKrank", true}, {"Bruttoeinnahmen", 15000.0}}});
    QList<QVariantMap> buchungen, zuordnung;
    int id = 0;
    for (int ward : {1, 2})
        for (double betrag : {70.0, 30.0}) {
            ++id;
            buchungen.append({{"ID", id}, {"RechnungID", ward}, {"Datum", QDateTime(QDate(2026, 2, id), {})},
                              {"Ausgabe", betrag}});
            zuordnung.append({{"ZuordnungID", id}, {"BuchungID", id}, {"Kategorie", akte::kKategorieZuzahlungen}});
        }
    setzeSaetze(modul->cdsBuchgProtok, buchungen);
    setzeSaetze(BuchungsZuordnungDataset(*modul), zuordnung);

    // 2 % of 12 × 563,00 = 135,12: not reached by 100,00.
    const akte::Zuzahlungsstand sozial = ZuzahlungsstandLesen(*modul, 1, 2026);
    EXPECT_EQ(sozial.zuzahlungen, akte::Geld::ausCent(10000));
    ASSERT_TRUE(sozial.grenze.ok()) << qPrintable(sozial.grenze.fehler);
    EXPECT_EQ(sozial.grenze.grenze, akte::Geld::ausCent(13512));
    EXPECT_FALSE(sozial.erreicht());
    EXPECT_TRUE(sozial.grenze.rechtsgrundlage.contains("§ 62 Abs. 2 SGB V"));
    // 1 % of 15.000,00 = 150,00: not reached either. In 2024 no decision granted social assistance and no income is recorded.
    const akte::Zuzahlungsstand rente = ZuzahlungsstandLesen(*modul, 2, 2026);
    EXPECT_EQ(rente.zuzahlungen, akte::Geld::ausCent(10000));
    EXPECT_EQ(rente.grenze.grenze, akte::Geld::ausCent(15000));
    EXPECT_EQ(rente.grenze.prozent, 1);
    EXPECT_FALSE(rente.erreicht());
    EXPECT_FALSE(ZuzahlungsstandLesen(*modul, 1, 2024).grenze.ok());

    // A further 50,00 of the pensioner reaches his limit.
    buchungen.append({{"ID", 9}, {"RechnungID", 2}, {"Datum", QDateTime(QDate(2026, 6, 1), {})}, {"Ausgabe", 50.0}});
    zuordnung.append({{"ZuordnungID", 9}, {"BuchungID", 9}, {"Kategorie", akte::kKategorieZuzahlungen}});
    setzeSaetze(modul->cdsBuchgProtok, buchungen);
    setzeSaetze(BuchungsZuordnungDataset(*modul), zuordnung);
    EXPECT_TRUE(ZuzahlungsstandLesen(*modul, 2, 2026).erreicht());
}

TEST_F(Leistungen, NextDeadlineForTheOverviewAndTheBenefitsForTheReport) {
    VerguetungsBundeslandSetzen(*modul, "NW");
    // Objection until Fri 20.02.2026; the period ends Thu 31.12.2026, reminder Thu 05.11.2026.
    bescheid("Sozialamt", "16.01.2026", nullptr, true, "offen", "31.12.2026");
    const struct {
        const char *heute, *faellig;
        FristArt art;
    } faelle[] = {{"10.02.2026", "20.02.2026", FristArt::Widerspruch},
                  {"20.02.2026", "20.02.2026", FristArt::Widerspruch},
                  {"21.02.2026", "05.11.2026", FristArt::Folgeantrag},
                  {"31.12.2026", "05.11.2026", FristArt::Folgeantrag},
                  {"01.01.2027", nullptr, FristArt::Folgeantrag}};
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.heute);
        const QHash<int, FristTermin> n = NaechsteLeistungsfristen(*modul, "NW", FolgeantragWochen(), d(f.heute));
        if (!f.faellig) {
            EXPECT_TRUE(n.isEmpty());
            continue;
        }
        ASSERT_TRUE(n.contains(1));
        EXPECT_EQ(n[1].faellig, d(f.faellig));
        EXPECT_EQ(n[1].art, f.art);
    }

    // The report of 2026 lists the benefit; once objected to, the objection too.
    akte::LeistungenImBericht r = LeistungenFuerBerichtLesen(*modul, 1, d("01.01.2026"), d("31.12.2026"));
    ASSERT_EQ(r.leistungen.size(), 1);
    EXPECT_EQ(r.leistungen[0].traeger, "Stadt Köln");
    EXPECT_EQ(r.leistungen[0].aktenzeichen, "50-123");
    EXPECT_EQ(r.leistungen[0].jeMonat, akte::Geld::ausCent(56300));
    EXPECT_TRUE(r.widersprueche.isEmpty());
    bescheid("Sozialamt", "16.01.2026", nullptr, true, "Widerspruch eingelegt", "31.12.2026");
    r = LeistungenFuerBerichtLesen(*modul, 1, d("01.01.2026"), d("31.12.2026"));
    ASSERT_EQ(r.widersprueche.size(), 1);
    EXPECT_EQ(r.widersprueche[0].gegenstand, "Grundsicherung");
    EXPECT_TRUE(LeistungenFuerBerichtLesen(*modul, 1, d("01.01.2027"), d("31.12.2027")).leistungen.isEmpty());
    EXPECT_TRUE(LeistungenFuerBerichtLesen(*modul, 0, d("01.01.2026"), d("31.12.2026")).leistungen.isEmpty());
}
