// The content.xml of the court letters and reports for the sample ward, byte for byte
// against the files in tests/data/briefe (see the README there for how they were made).
#include "antraegetest.h"

#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"
#include "documents/gerichtsberichte.h"
#include "documents/verguetungsantrag.h"
#include "documents/vermoegensaufstellung.h"
#include "store/aktenlesen.h"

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
