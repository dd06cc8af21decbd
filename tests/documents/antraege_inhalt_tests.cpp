// The content.xml of the court documents for the sample ward, byte for byte
// against the files in tests/data/briefe (see the README there for how they were made).
#include "antraegetest.h"

#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"
#include "documents/gerichtsberichte.h"
#include "documents/verguetungsantrag.h"
#include "documents/vermoegensaufstellung.h"
#include "documents/kontoselbstverwaltung.h"
#include "documents/rechnungslegung.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/leistungen.h"
#include "store/kontaktdaten.h"
#include "store/buchungsbuch.h"

namespace {

class BriefInhalt : public AntragTest {
protected:
    // Compares the stored part with the golden file. With KURAVIO_BRIEFE_AUSGABE set to a
    // folder, the part made is put there as well (to look at, or to make the files anew).
    void vergleiche(const QString &odt, const QString &golden) {
        ASSERT_TRUE(QFile::exists(odt)) << odt.toStdString();
        const QByteArray ist = ZipReader(odt).read("content.xml");
        const QString soll = testsupport::testDataDir() + "/briefe/" + golden;
        const QByteArray erwartet = testsupport::readAll(soll);
        if (const QString aus = qEnvironmentVariable("KURAVIO_BRIEFE_AUSGABE"); !aus.isEmpty())
            testsupport::writeAll(aus + "/" + golden, ist);
        EXPECT_TRUE(ist == erwartet) << golden.toStdString() << " differs from the golden file";
    }
    // The reports' facts: two contacts in December 2025 (one with what must be escaped
    // or dropped), notes with a line break and an apostrophe, the bookings of account 1.
    void berichtsFakten() {
        beispielDaten();
        berichtsDaten();
        berichtsBuchungen();
        setzeSaetze(m().cdsBericht, {{{"BetreuteID", 7}, {"Situation", "Lebt gern im Heim & malt.\nBesuch der Tochter"},
                                      {"Gesundheit", "Stabil, \"gut\" eingestellt"},
                                      {"Finanzen", "Rente beantragt; Konto's geprüft"}}});
        setzeSaetze(KontakteDataset(m()),
                    {{{"KontaktID", 1}, {"BetreuteID", 7}, {"Zeitpunkt", QDateTime(QDate(2025, 12, 2), QTime(9, 30))},
                      {"Art", "persönlicher Besuch"}, {"MitWem", QString("Tochter <Eva> & Sohn") + QChar(0x01)},
                      {"Ort", "Heim"}, {"Dauer", 45}, {"Kilometer", 4.0}},
                     {{"KontaktID", 2}, {"BetreuteID", 7}, {"Zeitpunkt", QDateTime(QDate(2025, 12, 10), QTime(16, 0))},
                      {"Art", "Telefonat"}}});
    }
};

} // namespace

TEST_F(BriefInhalt, Aufwandspauschale) {
    beispielDaten();
    const AufwandspauschaleErgebnis e = AufwandspauschaleSchreiben(BriefkopfLesen(m(), 7), basis, clockNow());
    ASSERT_EQ(e.hindernis, QString());
    EXPECT_EQ(e.briefPfad, basis + "/Aufwandspauschale_Müller_Anna_20260305_142501.odt");
    vergleiche(e.briefPfad, "aufwandspauschale.content.xml");
}

TEST_F(BriefInhalt, Vermoegensaufstellung) {
    beispielDaten();
    const akte::Briefkopf kopf = BriefkopfLesen(m(), 7);
    const QString ziel = basis + "/" + VermoegensaufstellungDateiName(kopf, clockNow());
    const VermoegensaufstellungErgebnis e = VermoegensaufstellungSchreiben(kopf, AkteLesen(m(), 7), ziel, clockToday());
    ASSERT_EQ(e.hindernis, QString());
    vergleiche(e.pfad, "vermoegensaufstellung.content.xml");
}

TEST_F(BriefInhalt, Verguetungsantrag) {
    beispielDaten();
    verguetungsFakten();
    VerguetungsantragErgebnis e;
    VerguetungsantragErstellen(m(), 1, [&](const VerguetungsantragErgebnis &x) { e = x; });
    ASSERT_TRUE(e.erstellt) << e.meldung.toStdString();
    vergleiche(e.odtPfad, "verguetungsantrag.content.xml");
}

TEST_F(BriefInhalt, Gerichtsberichte) {
    berichtsFakten();
    const akte::Briefkopf kopf = BriefkopfLesen(m(), 7);
    const QDate heute = clockToday();
    const QList<QPair<GerichtsberichtErgebnis, QString>> berichte{
        {AnfangsberichtSchreiben(kopf, AnfangsberichtLesen(m(), 7, heute), basis, heute), "anfangsbericht.content.xml"},
        {JahresberichtSchreiben(kopf, JahresberichtLesen(m(), 7), basis, heute), "jahresbericht.content.xml"}};
    for (const auto &[e, golden] : berichte) {
        ASSERT_EQ(e.fehlt, QStringList());
        vergleiche(e.pfad, golden);
    }
}

// The yearly report names the benefits of its period and the objections raised, as the
// benefits tab records them; another ward's decision is not its business.
TEST_F(BriefInhalt, JahresberichtNenntLeistungenUndWidersprueche) {
    berichtsFakten();
    const akte::Jahresbericht ohne = JahresberichtLesen(m(), 7);
    ASSERT_EQ(ohne.fehlt, QStringList());
    const QDate tag = ohne.von.addDays(20);
    setzeSaetze(LeistungstraegerDataset(m()),
                {{{"TraegerID", 1}, {"BetreuteID", 7}, {"Art", "Rentenversicherung"}, {"Name", "DRV Bund"},
                  {"Aktenzeichen", "12 345678 A 123"}},
                 {{"TraegerID", 2}, {"BetreuteID", 7}, {"Art", "Sozialamt"}, {"Name", "Stadt Köln <Sozialamt>"},
                  {"Aktenzeichen", "50-123"}},
                 {{"TraegerID", 3}, {"BetreuteID", 9}, {"Art", "Jobcenter"}, {"Name", "Jobcenter Fremd"}}});
    setzeSaetze(BescheideDataset(m()),
                {{{"BescheidID", 1}, {"BetreuteID", 7}, {"TraegerID", 1}, {"Datum", tag}, {"Gegenstand", "Altersrente"},
                  {"BetragMonat", 1234.56}, {"ZeitraumVon", ohne.von}, {"Status", "angenommen"}},
                 {{"BescheidID", 2}, {"BetreuteID", 7}, {"TraegerID", 2}, {"Datum", tag}, {"Gegenstand", "Grundsicherung"},
                  {"BetragMonat", 100.0}, {"ZeitraumVon", ohne.von}, {"ZeitraumBis", ohne.bis},
                  {"Status", "Widerspruch eingelegt"}},
                 {{"BescheidID", 3}, {"BetreuteID", 9}, {"TraegerID", 3}, {"Datum", tag}, {"Gegenstand", "Bürgergeld"},
                  {"BetragMonat", 500.0}, {"Status", "offen"}}});
    const GerichtsberichtErgebnis e = JahresberichtSchreiben(BriefkopfLesen(m(), 7), JahresberichtLesen(m(), 7), basis,
                                                             clockToday());
    ASSERT_EQ(e.fehlt, QStringList());
    const QString text = QString::fromUtf8(ZipReader(e.pfad).read("content.xml"));
    const QString datum = tag.toString("dd.MM.yyyy");
    EXPECT_TRUE(text.contains("Bezogene Leistungen im Berichtszeitraum:"));
    EXPECT_TRUE(text.contains("– DRV Bund (Az. 12 345678 A 123), Altersrente, 1.234,56 € monatlich, Zeitraum "
                              + ohne.von.toString("dd.MM.yyyy") + " bis …, Bescheid vom " + datum))
        << text.toStdString();
    EXPECT_TRUE(text.contains("– Stadt Köln &lt;Sozialamt&gt; (Az. 50-123), Bescheid vom " + datum
                              + " (Grundsicherung): Widerspruch eingelegt"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Fremd"));
    EXPECT_FALSE(text.contains("Bürgergeld"));
}

namespace {

// Bank data and one typed accounting year 2025 of ward 7, and the same of ward 9.
void rechnungsjahre(TDataModule3 &m) {
    setzeSaetze(m.cdsFinanzen, {{{"FinanzenID", 1}, {"BetreuteID", 7}, {"BankName", "Sparkasse KölnBonn"},
                                 {"KtoVerwaltung", "Der Betreuer verwaltet das Konto."}, {"EinwVorbehalt", true},
                                 {"GiroIBAN", "DE89370400440532013000"}},
                                {{"FinanzenID", 2}, {"BetreuteID", 9}, {"BankName", "Fremdbank"}}});
    setzeSaetze(m.cdsRechLegung, {{{"ID", 1}, {"BetreuteID", 7}, {"Jahr", 2025}, {"Anfangsbestand", 5200.0},
                                   {"Einnahmen", 14850.35}, {"Ausgaben", 13990.10}, {"Konten", 6323.17},
                                   {"Bargeld", 85.5}},
                                  {{"ID", 2}, {"BetreuteID", 9}, {"Jahr", 2025}, {"Einnahmen", 99.0}}});
}

// The report of ward 7 as the command reads it, written into the test's folder.
QString rechnungslegungOdt(TDataModule3 &m, const QString &ordner) {
    RechnungslegungDaten d;
    d.kopf = BriefkopfLesen(m, 7);
    d.akte = AkteLesen(m, 7);
    d.kontenSumme = KontenSummeFuerBetreute(7).summe;
    d.buchungen = AbrechnungAusBuchungen(m, 7, d.kopf.gericht.berichtVon, d.kopf.gericht.berichtBis, BelegGrenze());
    const RechnungslegungErgebnis e = RechnungslegungAufbereiten(d, 7, clockToday());
    EXPECT_EQ(e.hindernis, QString());
    const QString ziel = ordner + "/" + e.dateiName;
    RechnungslegungSchreiben(e, ziel);
    return ziel;
}

} // namespace

// The ward's own declaration; the court record gives address, file number and period.
TEST_F(BriefInhalt, KontoSelbstverwaltung) {
    beispielDaten();
    const akte::Briefkopf kopf = BriefkopfLesen(m(), 7);
    ASSERT_EQ(SelbstverwaltungHindernis(kopf, 7), QString());
    const QString ziel = basis + "/" + SelbstverwaltungDateiName(SelbstverwaltungWerte(kopf));
    SelbstverwaltungSchreiben(kopf, ziel, clockToday());
    vergleiche(ziel, "kontoselbstverwaltung.content.xml");
}

// The typed figures of the year (no bookings kept in the ledger).
TEST_F(BriefInhalt, RechnungslegungEingetragen) {
    beispielDaten();
    rechnungsjahre(m());
    vergleiche(rechnungslegungOdt(m(), basis), "rechnungslegung.content.xml");
}

// The figures and the appendix from the ledger: bookings of 2025 on the two accounts,
// one of them a cash withdrawal without receipt, and a balance with its day.
TEST_F(BriefInhalt, RechnungslegungAusBuchungen) {
    beispielDaten();
    rechnungsjahre(m());
    const auto tag = [](int mo, int t) { return naiveDateTime(QDate(2025, mo, t)); };
    setzeSaetze(m().cdsBuchgProtok,
                {{{"ID", 10}, {"RechnungID", 7}, {"Datum", tag(2, 1)}, {"Einnahme", 1234.56}, {"Text", "Rente & Zulage"}},
                 {{"ID", 11}, {"RechnungID", 7}, {"Datum", tag(2, 3)}, {"Ausgabe", 200.0}, {"Text", "Geldautomat"}},
                 {{"ID", 12}, {"RechnungID", 7}, {"Datum", tag(3, 4)}, {"Ausgabe", 80.0}, {"Text", "Friseur"},
                  {"BelegNr", "B-7"}},
                 {{"ID", 13}, {"RechnungID", 7}, {"Datum", tag(6, 30)}, {"Einnahme", 12.34}, {"Text", "Zinsen"}},
                 {{"ID", 14}, {"RechnungID", 9}, {"Datum", tag(2, 1)}, {"Einnahme", 5.0}, {"Text", "Fremd"}}});
    const auto zu = [](int konto, const QString &kategorie) {
        Zuordnung z;
        z.kontoId = konto;
        z.kategorie = kategorie;
        return z;
    };
    for (const auto &[id, z] : {std::pair{10, zu(1, "Rente/Pension")}, std::pair{11, zu(1, {})},
                                std::pair{12, zu(1, {})}, std::pair{13, zu(3, {})}}) {
        const BuchungsErgebnis e = ZuordnungSetzen(m(), id, z);
        ASSERT_TRUE(e.ok) << e.fehler.toStdString();
    }
    vergleiche(rechnungslegungOdt(m(), basis), "rechnungslegung_buchungen.content.xml");
}
