// The accounting commands reached through the main window's button and menu entry.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "akte/geld.h"
#include "app/kuravioapp.h"
#include "documents/office.h"
#include "store/buchungszuordnung.h"
#include "store/kontostaende.h"
#include "store/store.h"
#include "datensaetze.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "dokumentewievorgefunden.h"
#include "fakeservices.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Fixture with one ward, Erika Mustermann, and one court record whose period ends on 31.12.2024.
// It also holds two accounting years and is set up after ohneOffice() and oeffnen(). The document
// folder, shell and file dialogs are recording fakes held as members, so they live for the whole
// of each test.
class FinanzenFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        ohneOffice();
        oeffnen();
        Dataset *b = modul->cdsBetreute;
        b->append();
        b->fieldByName("Vorname")->setValue(QString("Erika"));
        b->fieldByName("Nachname")->setValue(QString("Mustermann"));
        b->post(); // the after-scroll handler puts the details on her
        // The key is read after the post, so it is the one the dataset assigned. The accounts,
        // bookings and balances of the tests are tied to her through it.
        id = b->fieldByName("BetreuteID")->asInteger();
        modul->cdsAmtsgericht->append();
        modul->cdsAmtsgericht->fieldByName("NZS")->setValue(QString("52 XVII 123/24"));
        modul->cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDate(2024, 12, 31));
        modul->cdsAmtsgericht->post();
        // Both years get Einnahmen 500 and Ausgaben 200, and only the opening balance differs: 1
        // for 2023 and 1000 for 2024. Their end balances are therefore 301 and 1300, which tells
        // the rows apart in the checks.
        for (int jahr : {2023, 2024}) {
            modul->cdsRechLegung->append(); // the ward's key comes from the new-record defaults
            modul->cdsRechLegung->fieldByName("Jahr")->setValue(jahr);
            modul->cdsRechLegung->fieldByName("Anfangsbestand")->setValue(jahr == 2024 ? 1000.0 : 1.0);
            modul->cdsRechLegung->fieldByName("Einnahmen")->setValue(500.0);
            modul->cdsRechLegung->fieldByName("Ausgaben")->setValue(200.0);
            modul->cdsRechLegung->post();
        }
    }

    StandardDokumenteWieVorgefunden dokumente; // the ward's folder goes there
    RecordingShell shell;
    RecordingFileDialogs dialoge;
    // Key of the ward made in SetUp; 0 until SetUp has run.
    int id = 0;
};

// The row the button computes is 2024: 1000 + 500 − 200 = 1300, shown with a thousands dot and the
// euro sign. The first message starts with that year and its opening balance, and the dataset's
// file under DataDir() shows the result was saved.
TEST_F(FinanzenFenster, EndbestandButtonShowsTheYearAndSaves) {
    ASSERT_EQ(modul->cdsRechLegung->recordCount(), 2);
    form->findChild<QPushButton *>("ButtonRechLegungBerechnen")->click();
    EXPECT_EQ(form->findChild<QLineEdit *>("EditEndbestand")->text(), "1.300,00 €");
    ASSERT_FALSE(msgs.log.isEmpty());
    EXPECT_TRUE(msgs.log[0].text.startsWith("Abrechnung:\nRechnungsjahr: 2024\nAnfangsbestand: 1.000,00 €\n"))
        << msgs.log[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(DataDir() + "cdsRechLegung.xml"));
}

// Ledger for 2024: the balance typed for 31.12.2023 is 0, then +600 on 1 February and −250 on 1
// March, giving 350. That equals the account balance of 350 dated 31.12.2024, so the comparison
// shows a difference of 0,00 €.
TEST_F(FinanzenFenster, AusBuchungenShowsFirstAndNamesTypedFigures) {
    modul->cdsAmtsgericht->edit();
    modul->cdsAmtsgericht->fieldByName("BerichtVon")->setValue(QDate(2024, 1, 1));
    modul->cdsAmtsgericht->post();
    // The single giro account carries the balance dated at the period's end, which is the figure
    // the comparison line reads.
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", id}, {"KontoArt", "Girokonto"},
                                    {"Kreditinstitut", "Rentenkonto"}, {"KontoStand", 350.0},
                                    {"Stichtag", QDate(2024, 12, 31)}}});
    setzeSaetze(modul->cdsBuchgProtok,
                {{{"ID", 1}, {"RechnungID", id}, {"Datum", QDateTime(QDate(2024, 2, 1), {})}, {"Einnahme", 600.0}},
                 {{"ID", 2}, {"RechnungID", id}, {"Datum", QDateTime(QDate(2024, 3, 1), {})}, {"Ausgabe", 250.0}}});
    // Only booking 1 gets an assignment with a category, so booking 2 is the one counted under
    // "Buchungen ohne Kategorie (1)".
    setzeSaetze(BuchungsZuordnungDataset(*modul),
                {{{"ZuordnungID", 1}, {"BuchungID", 1}, {"KontoID", 1}, {"Kategorie", "Rente/Pension"}}});
    // The ledger starts from the balance typed for the end of 2023.
    setzeSaetze(KontostaendeDataset(*modul), {{{"SaldoID", 1}, {"BetreuteID", id}, {"KontoID", 1},
                                               {"Datum", QDate(2023, 12, 31)}, {"Betrag", 0.0}, {"Quelle", "eingegeben"}}});
    auto *knopf = form->findChild<QPushButton *>("ButtonAusBuchungen");
    ASSERT_TRUE(knopf);

    // Declined: the computation was shown, nothing changed.
    knopf->click();
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join('\n').toStdString();
    const QString vorschau = msgs.log[0].text;
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Question);
    EXPECT_TRUE(vorschau.contains("Einnahmen: 600,00 €\n  Rente/Pension: 600,00 €")) << vorschau.toStdString();
    EXPECT_TRUE(vorschau.contains("Abgleich: Kontostand vom 31.12.2024 350,00 €, nach den Buchungen 350,00 €, "
                                  "Differenz 0,00 €"));
    EXPECT_TRUE(vorschau.contains("Buchungen ohne Kategorie (1)"));
    // The preview sets each figure already in the 2024 record beside the ledger's: 1000 → 0, 500 →
    // 600 and 200 → 250.
    EXPECT_TRUE(vorschau.contains("Diese bereits eingetragenen Werte werden ersetzt:\n"
                                  "Anfangsbestand: 1.000,00 € → 0,00 €\nEinnahmen: 500,00 € → 600,00 €\n"
                                  "Ausgaben: 200,00 € → 250,00 €"));
    ASSERT_TRUE(modul->cdsRechLegung->locate("Jahr", 2024));
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Einnahmen")->asFloat(), 500.0);

    // Confirmed: the year's record holds the ledger's figures, and the box below the grid
    // shows the same end balance as the row.
    msgs.log.clear();
    // The queued Yes answers the question this click raises.
    msgs.answers.enqueue(true);
    knopf->click();
    ASSERT_TRUE(modul->cdsRechLegung->locate("Jahr", 2024));
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Einnahmen")->asFloat(), 600.0);
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Ausgaben")->asFloat(), 250.0);
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Anfangsbestand")->asFloat(), 0.0);
    // Konten takes the account balance of 350, and EndBestand is 0 + 600 − 250 = 350, equal to it.
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Konten")->asFloat(), 350.0);
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("EndBestand")->asFloat(), 350.0);
    EXPECT_EQ(form->findChild<QLineEdit *>("EditEndbestand")->text(), "350,00 €");
    // Moving to 2023 refreshes the box from that row: 1 + 500 − 200 = 301. The box follows the
    // current row, not the last computation.
    ASSERT_TRUE(modul->cdsRechLegung->locate("Jahr", 2023));
    EXPECT_EQ(form->findChild<QLineEdit *>("EditEndbestand")->text(), "301,00 €");

    // A full year across the turn of the year bears both years; its record is that of its end.
    modul->cdsAmtsgericht->edit();
    // A period from 1.3.2024 to 28.2.2025 spans two years. The title names both, and the target is
    // the 2025 record, which does not exist yet, hence "neu".
    modul->cdsAmtsgericht->fieldByName("BerichtVon")->setValue(QDate(2024, 3, 1));
    modul->cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDate(2025, 2, 28));
    modul->cdsAmtsgericht->post();
    msgs.log.clear();
    knopf->click();
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join('\n').toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("Übernehmen in die Rechnungslegung 2024/2025 (Datensatz des Jahres 2025, neu)"))
        << msgs.log[0].text.toStdString();
    // No answer was queued for this click, so no 2025 record is created.
    EXPECT_FALSE(modul->cdsRechLegung->locate("Jahr", 2025)); // declined

    // A booking without account among two giro accounts: listed, nothing filled.
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", id}, {"KontoArt", "Girokonto"}},
                                   {{"KontoID", 3}, {"BetreuteID", id}, {"KontoArt", "Girokonto"}}});
    // The accounts are replaced by two giro accounts, 1 and 3, and booking 2 has no account
    // assignment. The result comes as a plain message rather than a question, and no figure is
    // taken over.
    msgs.log.clear();
    msgs.answers.enqueue(true);
    knopf->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Message);
    EXPECT_TRUE(msgs.log[0].text.contains("Buchungen ohne Konto (erst zuordnen"));
    EXPECT_TRUE(msgs.log[0].text.contains("Es wurde nichts übernommen"));
}

TEST_F(FinanzenFenster, AusBuchungenAsksForAMissingPeriod) {
    // The court record names no start of the period: the dates are asked for.
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", id}, {"KontoArt", "Girokonto"}}});
    setzeSaetze(modul->cdsBuchgProtok,
                {{{"ID", 1}, {"RechnungID", id}, {"Datum", QDateTime(QDate(2024, 6, 1), {})}, {"Einnahme", 10.0}}});
    // Object name of the modal dialog that appeared; it stays empty if none did.
    QString gefragt;
    // The zero-time timer fires inside the modal dialog's event loop once the click below has
    // opened it. It sets the whole of 2024 as the period and presses OK.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Without an open modal dialog the lambda returns and leaves gefragt empty, which fails
        // the check below.
        if (!d)
            return;
        gefragt = d->objectName();
        d->findChild<QDateEdit *>("DateVon")->setDate(QDate(2024, 1, 1));
        d->findChild<QDateEdit *>("DateBis")->setDate(QDate(2024, 12, 31));
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    form->findChild<QPushButton *>("ButtonAusBuchungen")->click();
    EXPECT_EQ(gefragt, "ZeitraumDialog");
    ASSERT_EQ(msgs.log.size(), 1);
    // One booking lies in the chosen period, so the summary says "1 Buchung" in the singular.
    EXPECT_TRUE(msgs.log[0].text.startsWith("Abrechnung aus den Buchungen vom 01.01.2024 bis 31.12.2024 (1 Buchung)"))
        << msgs.log[0].text.toStdString();
}

TEST_F(FinanzenFenster, ReportButtonAndDeclarationEntryWriteTheirDocuments) {
    const QString ordner = testsupport::freshDir("dokumente");
    // The answer has no extension, and the check below shows ".odt" is added to it.
    dialoge.answers.enqueue(ordner + "/bericht");
    form->findChild<QPushButton *>("Button7")->click();
    EXPECT_TRUE(QFile::exists(ordner + "/bericht.odt")) << msgs.texts().join('\n').toStdString();
    ASSERT_EQ(dialoge.log.size(), 1);
    EXPECT_EQ(dialoge.log[0].request.title, "Rechnungslegung als ODT speichern");

    // Here the extension is given, and the file name is used as it stands.
    dialoge.answers.enqueue(ordner + "/erklaerung.odt");
    form->findChild<QAction *>("KontoSelbstverwaltung1")->trigger();
    EXPECT_TRUE(QFile::exists(ordner + "/erklaerung.odt")) << msgs.texts().join('\n').toStdString();
    ASSERT_EQ(dialoge.log.size(), 2);
    EXPECT_EQ(dialoge.log[1].request.title, "Erklärung zur Konto-Selbstverwaltung speichern");
    // One shell start is recorded for each of the two documents written.
    EXPECT_EQ(shell.starts.size(), 2);
}

TEST_F(FinanzenFenster, AusBuchungenOhneDatiertenKontostandUebernimmtNichts) {
    // No balance with a day before the period: the opening balance is unknown, and no
    // 0,00 is written into the court's figures.
    modul->cdsAmtsgericht->edit();
    modul->cdsAmtsgericht->fieldByName("BerichtVon")->setValue(QDate(2024, 1, 1));
    modul->cdsAmtsgericht->post();
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", id}, {"KontoArt", "Girokonto"}}});
    setzeSaetze(modul->cdsBuchgProtok,
                {{{"ID", 1}, {"RechnungID", id}, {"Datum", QDateTime(QDate(2024, 2, 1), {})}, {"Ausgabe", 1028.0}}});
    // This assignment gives booking 1 its account but no category. No balance is dated before the
    // period, so there is no opening balance.
    setzeSaetze(BuchungsZuordnungDataset(*modul), {{{"ZuordnungID", 1}, {"BuchungID", 1}, {"KontoID", 1}}});
    form->findChild<QPushButton *>("ButtonAusBuchungen")->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Message);
    EXPECT_TRUE(msgs.log[0].text.contains("Anfangsbestand zu Beginn des 01.01.2024: unbekannt")) << msgs.log[0].text.toStdString();
    // An unknown start yields no negative end figure in the text.
    EXPECT_FALSE(msgs.log[0].text.contains("Endbestand am 31.12.2024: -")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("Es wurde nichts übernommen: Der Anfangsbestand ist unbekannt."));
    ASSERT_TRUE(modul->cdsRechLegung->locate("Jahr", 2024));
    // Nothing is taken over, so the 2024 record keeps the 1000 set in SetUp.
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Anfangsbestand")->asFloat(), 1000.0);
}

// Two amounts a guardian types, each within what money holds, whose sum does not fit:
// the figure that would overflow a total is refused with the reason, what was typed
// before stays, and the grid, the end balance and the report show only true figures.
class RechnungslegungUeberlauf : public HauptfensterTest {
protected:
    StandardDokumenteWieVorgefunden dokumente;
    RecordingShell shell;
    RecordingFileDialogs dialoge;
};

// The window is shown here because the ward and the grid are reached through visible controls.
TEST_F(RechnungslegungUeberlauf, EineSummeUeberDerGrenzeWirdAbgewiesen) {
    ohneOffice();
    oeffnen();
    form->show();
    // The ward is entered through the navigator and the surname edit before the accounting tab is
    // used.
    auto *navBetreute = form->findChild<DBNavigator *>("DBNavigator1");
    ASSERT_TRUE(navBetreute);
    navBetreute->trigger(DBNavigator::Insert);
    auto *nachname = form->findChild<DBEdit *>("DBEditBetreuteNachname");
    ASSERT_TRUE(nachname);
    QTest::keyClicks(nachname, "Mustermann");
    navBetreute->trigger(DBNavigator::Post);
    ASSERT_EQ(modul->cdsBetreute->state(), DatasetState::Browse);

    auto *tabs = form->findChild<QTabWidget *>("PageControl1");
    tabs->setCurrentWidget(form->findChild<QWidget *>("TabSheetRechnungslegung"));
    auto *nav = form->findChild<DBNavigator *>("DBNavigator6");
    auto *grid = form->findChild<DBGrid *>("DBGridRechLegung");
    ASSERT_TRUE(nav && grid);
    // Column index for a header title, or -1 if no column carries it.
    const auto spalte = [grid](const QString &titel) {
        for (int c = 0; c < grid->datasetModel()->columnCount(); ++c)
            if (grid->datasetModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == titel)
                return c;
        return -1;
    };
    // Cell of the grid's current row in the named column.
    const auto zelle = [&](const QString &titel) {
        return grid->datasetModel()->index(grid->datasetModel()->currentRow(), spalte(titel));
    };
    // Writes the text into the cell through the grid. The trace names the column in any failure,
    // and the assertion leaves the lambda early on an unknown title.
    const auto tippen = [&](const QString &titel, const QString &text) {
        SCOPED_TRACE(titel.toStdString());
        ASSERT_GE(spalte(titel), 0);
        grid->writeCell(zelle(titel), text);
    };
    // The expected error text is taken from the money type's own overflow error, so the test does
    // not depend on its wording.
    const QString ueberlauf = akte::GeldUeberlauf().text();

    nav->trigger(DBNavigator::Insert);
    tippen("Jahr", "2024");
    // 5e15 alone fits, so the opening balance takes it.
    tippen("Anfangsbestand", "5.000.000.000.000.000,00");
    tippen("Einnahmen", "5.000.000.000.000.000,00"); // the end balance would not fit
    // Exactly one error: the Einnahmen value was refused, and the Anfangsbestand typed before it
    // stays.
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
    EXPECT_EQ(msgs.log[0].text, ueberlauf);
    EXPECT_TRUE(modul->cdsRechLegung->fieldByName("Einnahmen")->isNull());
    EXPECT_EQ(modul->cdsRechLegung->fieldByName("Anfangsbestand")->asFloat(), 5e15);

    // Konten alone takes 5e15 as well. Bargeld would bring the assets to 1e16, so it is refused as
    // the second message.
    tippen("Konten", "5.000.000.000.000.000,00");
    tippen("Bargeld", "5.000.000.000.000.000,00"); // the assets would not fit
    ASSERT_EQ(msgs.log.size(), 2) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(msgs.log[1].text, ueberlauf);
    EXPECT_TRUE(modul->cdsRechLegung->fieldByName("Bargeld")->isNull());
    // With Einnahmen and Bargeld left null the post succeeds and adds no further message.
    nav->trigger(DBNavigator::Post);
    ASSERT_EQ(modul->cdsRechLegung->state(), DatasetState::Browse) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(msgs.log.size(), 2) << msgs.texts().join('\n').toStdString();

    grid->grab(); // painting every cell
    const auto gezeigt = [&](const QString &titel) { return grid->datasetModel()->data(zelle(titel), Qt::DisplayRole).toString(); };
    // Endbestand is 5e15 + empty Einnahmen − empty Ausgaben = 5e15. Vermögensbestand is the 5e15
    // in Konten with the other asset columns empty. The grid and the box below it agree.
    EXPECT_EQ(gezeigt("Endbestand"), "5.000.000.000.000.000,00 €");
    EXPECT_EQ(gezeigt("Vermögensbestand"), "5.000.000.000.000.000,00 €");
    EXPECT_EQ(form->findChild<QLineEdit *>("EditEndbestand")->text(), "5.000.000.000.000.000,00 €");

    // The report is written from the same figures.
    const QString ordner = testsupport::freshDir("dokumente");
    dialoge.answers.enqueue(ordner + "/bericht");
    form->findChild<QPushButton *>("Button7")->click();
    EXPECT_TRUE(QFile::exists(ordner + "/bericht.odt")) << msgs.texts().join('\n').toStdString();
}

} // namespace
