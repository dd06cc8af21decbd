// A guardian's first accounting, from an empty data folder, with nothing set but what
// the windows set: login, profile, a new ward with court and appointment, two accounts
// made with "+", a bank statement with an opening balance imported (bookings before
// the appointment left out on the question), categories chosen, the cash withdrawal
// put into the cash book, "Aus Buchungen übernehmen", and the accounting report read
// back from its PDF. Figures worked by hand from the statement
// (tests/data/kontoauszug/jahreslauf_camt053.xml):
//   opening 29.12.2025 2.350,85 − 10,00 (30.12., before the appointment) = 2.340,85 on 01.01.2026
//   + 1.250,00 + 1.250,00 (pension) − 89,90 − 89,90 (electricity) − 200,00 (withdrawal)
//   = 4.461,05 on the giro account (the statement's closing balance of 28.02.2026),
//   + 200,00 in the cash book = 4.661,05 at the end of the period;
// then the end of office on 28.02.2026 with its closing documents read back.
#include "appwintest.h"

#include "amtsendeimfenster.h"
#include "app/buchungszuordnungleiste.h"
#include "kontoauszugvorschau.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "store/aktenlesen.h"
#include "store/buchungsbuch.h"
#include "store/kontostaende.h"
#include "fakefiledialogs.h"
#include "kontomitplus.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "xmlpruefung.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

void seite(QWidget *fenster, int index) { fenster->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(index); }

QString pdfText(const QString &pdf) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", "-layout", pdf, "-"});
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Jahreslauf : public AppWinTest {};

TEST_F(Jahreslauf, ErsteRechnungslegungAusDemKontoauszug) {
    if (BA_FindLibreOfficeExe().isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Lauf bis zum PDF entfällt.";
    RecordingFileDialogs dialoge;
    const KuravioFenster f = ErzeugeFenster();
    // First start: the login is made and used; the profile; the ward.
    ersterStartMitBetreuter(f, "Erika", "Mustermann");
    if (HasFatalFailure())
        return;

    // The court with the appointment and the period.
    TDataModule3 *m = f.dataModule;
    neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht,
              {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 7/26"}, {"BetreuungSEIT", "01.01.2026"},
               {"BerichtVon", "01.01.2026"}, {"BerichtBis", "31.12.2026"}});
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    meldungen.log.clear();

    // Two accounts with "+": the giro account of the statement and the cash book.
    ASSERT_TRUE(kontoMitPlus(f.form4, {"Girokonto", "Rentenkonto", "DE89370400440532013000"}));
    ASSERT_TRUE(kontoMitPlus(f.form4, {"Handkasse", "Bargeld"}));
    const QVector<akte::Konto> konten = KontenLesen(*m, 0);
    ASSERT_EQ(konten.size(), 2);
    const int giro = konten[0].id, kasse = konten[1].id;
    EXPECT_GT(giro, 0);
    EXPECT_GT(kasse, giro);
    EXPECT_TRUE(konten[1].istHandkasse());

    // The statement: the booking before the appointment is left out on the question.
    seite(f.form4, 5);
    dialoge.answers.enqueue(testsupport::testDataDir() + "/kontoauszug/jahreslauf_camt053.xml");
    beiVorschau([](KontoauszugDialog *d) { d->ButtonImportieren->click(); });
    meldungen.answers.enqueue(false);
    f.form4->ButtonKontoauszugImport->click();
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("1 ausgewählte Buchung liegt vor der Bestellung am 01.01.2026.\n\n"
                                                 "Soll sie trotzdem importiert werden?"))
        << qPrintable(meldungen.log[0].text);
    EXPECT_TRUE(meldungen.log[1].text.contains("5 Buchungen wurden importiert.")) << qPrintable(meldungen.log[1].text);
    EXPECT_TRUE(meldungen.log[1].text.contains("Neuer Kontostand: 4.461,05 € am 28.02.2026."))
        << qPrintable(meldungen.log[1].text);
    meldungen.log.clear();
    // The statement's balances are kept with their days.
    QStringList salden;
    for (const akte::KontoSaldo &s : KontoSaldenLesen(*m, 0))
        salden << s.datum.toString("dd.MM.yyyy") + (s.tagesbeginn ? " früh " : " spät ") + s.betrag.textMitEuro() +
                      " " + s.quelle;
    EXPECT_EQ(salden, QStringList({"29.12.2025 früh 2.350,85 € Anfangssaldo Kontoauszug",
                                   "28.02.2026 spät 4.461,05 € Schlusssaldo Kontoauszug",
                                   "01.01.2026 früh 2.340,85 € bei der Bestellung"}));

    // Categories chosen for each booking; the withdrawal goes into the cash book.
    BuchungsZuordnungLeiste *leiste = f.form4->LeisteBuchungZuordnung;
    ASSERT_NE(leiste, nullptr);
    for (const akte::Buchung &b : BuchungenLesen(*m, 0)) {
        EXPECT_EQ(b.kontoId, giro) << qPrintable(b.text);
        ASSERT_TRUE(m->cdsBuchgProtok->locate("ID", b.id));
        QCoreApplication::processEvents();
        if (b.text.contains("Geldautomat")) {
            meldungen.answers.enqueue(true);
            leiste->CheckBuchungUmbuchung->click();
            continue;
        }
        const QString kategorie =
            b.text.contains("Rentenkasse") ? "Rente/Pension" : "Miete und Nebenkosten";
        QComboBox *wahl = leiste->ComboBuchungKategorie;
        wahl->setCurrentIndex(wahl->findData(kategorie));
        emit wahl->activated(wahl->currentIndex());
    }
    meldungen.log.clear();

    // "Aus Buchungen übernehmen": the year's record holds the ledger's figures.
    seite(f.form4, 4);
    meldungen.answers.enqueue(true);
    kind<QPushButton>(f.form4, "ButtonAusBuchungen")->click();
    ASSERT_FALSE(meldungen.log.isEmpty());
    EXPECT_TRUE(meldungen.log[0].text.contains("Anfangsbestand zu Beginn des 01.01.2026: 2.340,85 €"))
        << qPrintable(meldungen.log[0].text);
    ASSERT_TRUE(m->cdsRechLegung->locate("Jahr", 2026));
    EXPECT_NEAR(m->cdsRechLegung->fieldByName("Anfangsbestand")->asFloat(), 2340.85, 0.001);
    EXPECT_NEAR(m->cdsRechLegung->fieldByName("Konten")->asFloat(), 4461.05, 0.001);
    EXPECT_NEAR(m->cdsRechLegung->fieldByName("Bargeld")->asFloat(), 200.0, 0.001);
    // The window shows the figures the document prints.
    EXPECT_NEAR(m->cdsRechLegung->fieldByName("EndBestand")->asFloat(), 4661.05, 0.001);
    EXPECT_NEAR(m->cdsRechLegung->fieldByName("Differenz")->asFloat(), 0.0, 0.001);
    EXPECT_EQ(kind<QLineEdit>(f.form4, "EditEndbestand")->text(), "4.661,05 €");
    meldungen.log.clear();

    // The accounting report, read back from its PDF.
    SetzePdfMitspeichern(true);
    const QString ordner = testsupport::freshDir("jahreslauf_dokumente");
    dialoge.answers.enqueue(ordner + "/Rechnungslegung.odt");
    kind<QPushButton>(f.form4, "Button7")->click();
    ASSERT_TRUE(QFile::exists(ordner + "/Rechnungslegung.odt")) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(testsupport::odtXmlFehler(ordner + "/Rechnungslegung.odt"), "");
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
    const QString text = pdfText(ordner + "/Rechnungslegung.pdf");
    const QString einfach = QString(text).replace('\n', ' ').simplified();
    for (const char *erwartet :
         {"Anfangsbestand zu Beginn des 01.01.2026: 2.340,85 €", "Endbestand am 31.12.2026: 4.661,05 €",
          "Konten: 4.461,05 €", "Bargeld: 200,00 €", "Die Rechnungslegung ist rechnerisch schlüssig",
          "Einnahmen: 2.500,00 €", "Ausgaben: 179,80 €"})
        EXPECT_TRUE(einfach.contains(QString::fromUtf8(erwartet))) << erwartet << "\n" << qPrintable(text);
    EXPECT_TRUE(einfach.contains("Differenz 0,00 €")) << qPrintable(text);
    EXPECT_FALSE(einfach.contains("noch nicht schlüssig")) << qPrintable(text);
    // The appendix is a table: a booking's day, text and amounts stand on one line.
    bool zeile = false;
    for (const QString &z : text.split('\n'))
        zeile = zeile || (z.contains("15.01.2026") && z.contains("Rentenkasse") && z.contains("1.250,00 €"));
    EXPECT_TRUE(zeile) << qPrintable(text);

    // The end of office on the statement's last day, through the menu: the closing
    // accounts and the handover record count the ledger on that day, each figure with
    // its day. By hand: giro 4.461,05 (the statement's closing balance of 28.02.2026),
    // cash 200,00, together 4.661,05; the period from 01.01.2026 as above.
    meldungen.log.clear();
    auto *beenden = f.form4->findChild<QAction *>("BetreuungBeenden1");
    ASSERT_NE(beenden, nullptr);
    ASSERT_TRUE(betreuungImFensterBeenden(beenden, AmtsendeGrund::Betreuerwechsel, "28.02.2026"));
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
    ASSERT_FALSE(meldungen.log.isEmpty());
    QString schluss;
    int dokumente = 0;
    for (const QString &z : meldungen.log.last().text.split('\n'))
        if (z.endsWith(".odt")) {
            ++dokumente;
            EXPECT_EQ(testsupport::odtXmlFehler(z), "") << qPrintable(z);
            schluss += pdfText(z.chopped(4) + ".pdf").replace('\n', ' ').simplified() + " ";
        }
    EXPECT_EQ(dokumente, 3) << qPrintable(meldungen.log.last().text);
    qsizetype ab = 0;
    for (const char *erwartet :
         {"Schlussrechnung", "Zeitraum: 01.01.2026 bis 28.02.2026", "Anfangsbestand zu Beginn des 01.01.2026: 2.340,85 €",
          "Einnahmen vom 01.01.2026 bis 28.02.2026: 2.500,00 €", "Ausgaben vom 01.01.2026 bis 28.02.2026: 179,80 €",
          "Endbestand am 28.02.2026: 4.661,05 €", "Vermögen am Ende der Betreuung",
          "Girokonto „Rentenkonto“, IBAN DE89370400440532013000: 4.461,05 € am 28.02.2026",
          "Handkasse „Bargeld“: 200,00 € am 28.02.2026 (alle Buchungen der Handkasse bis zum 28.02.2026)",
          "Summe des erfassten Vermögens: 4.661,05 €", "Übergabeprotokoll",
          "[ ] Girokonto „Rentenkonto“, IBAN DE89370400440532013000: 4.461,05 € am 28.02.2026"}) {
        const qsizetype wo = schluss.indexOf(QString::fromUtf8(erwartet), ab);
        EXPECT_GE(wo, 0) << erwartet << "\n" << qPrintable(schluss);
        ab = wo < 0 ? ab : wo;
    }
    EXPECT_FALSE(schluss.contains("keine Zahlen der Rechnungslegung")) << qPrintable(schluss);
    EXPECT_FALSE(schluss.contains("unbekannt")) << qPrintable(schluss);
}

} // namespace
