// The statement import of the "Buchungsprotokoll" tab, driven in the window: file
// dialog, preview, import, a second import of the same file, the switch to the ward
// that owns the account.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kontoauszugdialog.h"
#include "kontoauszugvorschau.h"
#include "app/kuravioapp.h"
#include "datensaetze.h"
#include "kontoauszug/kontoauszugimport.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// Fixture: after oeffnen() it puts in ward 3 (Anton Zorn) and ward 17 (Zora Albers), a court
// record for each, one account of ward 3 identified by its IBAN, and no bookings. The tests then
// choose files through queued dialog answers and act in the preview through beiVorschau callbacks.
class MainWindowKontoauszug : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        oeffnen();
        // Albers (3) owns the March statement's account; Zander (17) is current first.
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Zorn"}},
                                         {{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Albers"}}});
        setzeSaetze(modul->cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 3}, {"BerichtVon", QDate(2026, 1, 1)}, {"BerichtBis", QDate(2026, 12, 31)}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 17}, {"BerichtVon", QDate(2026, 1, 1)}, {"BerichtBis", QDate(2026, 12, 31)}}});
        setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"IBAN", "DE89370400440532013000"}}});
        setzeSaetze(modul->cdsBuchgProtok, {});
        // Called only after all four datasets are filled.
        form->FormCreate();
        // With these records first() lands on ward 17, which the first test asserts before
        // importing.
        modul->cdsBetreute->first();
    }

    int aktuellerBetreuter() const { return modul->cdsBetreute->fieldByName("BetreuteID")->asInteger(); }

    // Each queued answer serves the next file dialog the window opens, and the requests are
    // logged.
    RecordingFileDialogs dialogs;
};

TEST_F(MainWindowKontoauszug, VorschauImportUndZweiterImport) {
    const QString datei = testsupport::testDataDir() + "/kontoauszug/camt053_v02.xml";
    ASSERT_EQ(aktuellerBetreuter(), 17);

    // The account is Zorn's: the preview says so; switching builds it again for him.
    dialogs.answers.enqueue(datei);
    // The callback runs on the preview dialog. The inner callback is registered before the switch
    // is clicked because switching to the account's owner builds a second preview.
    beiVorschau([](KontoauszugDialog *d) {
        EXPECT_TRUE(d->LabelKontoHinweis->text().contains("gehört zu Anton Zorn, nicht zu Zora Albers"))
            << d->LabelKontoHinweis->text().toStdString();
        ASSERT_FALSE(d->ButtonBetreutenWechseln->isHidden());
        beiVorschau([](KontoauszugDialog *d2) {
            EXPECT_TRUE(d2->LabelKontoHinweis->isHidden());
            QAbstractItemModel *m = d2->TabelleKontoauszug->model();
            // The file has seven entries. Row 6 is pending ("vorgemerkt"), and of the seven only
            // six are ticked, matching the six bookings imported below.
            ASSERT_EQ(m->rowCount(), 7);
            EXPECT_EQ(m->data(m->index(6, 5)).toString(), "vorgemerkt");
            EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
            EXPECT_EQ(d2->LabelAuswahl->text(), "6 Umsätze ausgewählt");
            d2->ButtonImportieren->click();
        });
        d->ButtonBetreutenWechseln->click();
    });
    ASSERT_NE(form->ButtonKontoauszugImport, nullptr);
    EXPECT_EQ(form->ButtonKontoauszugImport->text(), "Kontoauszug importieren...");
    form->ButtonKontoauszugImport->click();

    // The import switched the window to ward 3, the account's owner.
    EXPECT_EQ(aktuellerBetreuter(), 3);
    ASSERT_EQ(dialogs.log.size(), 1);
    EXPECT_TRUE(dialogs.log[0].request.filter.contains("*.zip"));
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("6 Buchungen wurden importiert.")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(modul->cdsBuchgProtok->recordCount(), 6); // the grid shows Zorn's new bookings
    // The listed amounts sum to 1234.56 − 45.10 + 45.10 − 150.00 − 5.90 = 1078.66, checked within
    // 0.001 to allow for floating-point error.
    EXPECT_NEAR(modul->cdsBuchgProtok->fieldByName("TotalSaldo")->asFloat(), 1234.56 - 45.10 + 45.10 - 150.0 - 5.90, 0.001);

    // The same file again: all entries there already, nothing to import.
    dialogs.answers.enqueue(datei);
    beiVorschau([](KontoauszugDialog *d) {
        QAbstractItemModel *m = d->TabelleKontoauszug->model();
        // Row 0 is marked as already present and import is disabled; cancelling leaves six
        // bookings and adds no message.
        EXPECT_EQ(m->data(m->index(0, 5)).toString(), "bereits vorhanden");
        EXPECT_FALSE(d->ButtonImportieren->isEnabled());
        d->ButtonAbbrechen->click();
    });
    form->ButtonKontoauszugImport->click();
    EXPECT_EQ(modul->cdsBuchgProtok->recordCount(), 6);
    EXPECT_EQ(msgs.log.size(), 1);

    // A broken file: a clear message, no preview.
    const QString kaputt = programm + "/kaputt.csv";
    // A file of one meaningless line; no preview callback is registered, since reading fails
    // before any preview.
    testsupport::writeAll(kaputt, "irgendwas\n");
    dialogs.answers.enqueue(kaputt);
    form->ButtonKontoauszugImport->click();
    ASSERT_EQ(msgs.log.size(), 2);
    // The second message carries the reading error after a fixed prefix and a blank line.
    EXPECT_TRUE(msgs.log[1].text.startsWith("Fehler beim Lesen des Kontoauszugs:\n\n"));
}

TEST_F(MainWindowKontoauszug, GrosseDateiEinesUnbekanntenKontos) {
    // 400 entries: a progress bar while reading and while importing; the account is
    // nobody's, which the preview warns about.
    QByteArray xml = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt><Stmt>"
                     "<Acct><Id><IBAN>DE02120300000000202051</IBAN></Id></Acct>";
    // Each entry is a 1.00 € debit booked on 04.05.2026 with its own reference, R0 to R399; the
    // long padded text only adds size.
    for (int i = 0; i < 400; ++i)
        xml += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
               "<BookgDt><Dt>2026-05-04</Dt></BookgDt><AcctSvcrRef>R" + QByteArray::number(i) +
               "</AcctSvcrRef><AddtlNtryInf>Kartenzahlung Kiosk mit einem etwas laengeren Buchungstext, damit die "
               "Datei gross genug fuer die Fortschrittsanzeige wird ................................................"
               "</AddtlNtryInf></Ntry>";
    xml += "</Stmt></BkToCstmrStmt></Document>";
    const QString datei = programm + "/gross.xml";
    testsupport::writeAll(datei, xml);
    // Guards that the file really exceeds 100 KiB, the size its entry text says the progress
    // display needs.
    ASSERT_GT(xml.size(), 100 * 1024);

    dialogs.answers.enqueue(datei);
    beiVorschau([](KontoauszugDialog *d) {
        EXPECT_TRUE(d->LabelKontoHinweis->text().contains("bei keinem Betreuten erfasst"))
            << d->LabelKontoHinweis->text().toStdString();
        // The account has no owner, so no switch is offered, and after the import ward 17 stays
        // current.
        EXPECT_TRUE(d->ButtonBetreutenWechseln->isHidden());
        EXPECT_EQ(d->TabelleKontoauszug->model()->rowCount(), 400);
        d->ButtonImportieren->click();
    });
    form->ButtonKontoauszugImport->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("400 Buchungen wurden importiert.")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(modul->cdsBuchgProtok->recordCount(), 400);
    EXPECT_EQ(aktuellerBetreuter(), 17);
}

} // namespace

namespace {

// The savings bank's CSV after the camt.053 file of the same account: nothing is offered
// ticked. The camt file's closing balance does not follow from the recorded balance
// and the bookings: the guardian sees the reconciliation and decides.
TEST_F(MainWindowKontoauszug, ZweiExporteDesselbenKontosUndAbgleichDesSchlusssaldos) {
    // Ward 3, the account's owner, is made current first.
    ASSERT_TRUE(modul->cdsBetreute->locate("BetreuteID", 3));
    {
        Dataset *k = modul->cdsKonten;
        // The AlleSaetzeFreigestellt guard spans the locate, edit and post of the account and ends
        // with the block; the same pattern is used to read the account back.
        const AlleSaetzeFreigestellt alle(k);
        ASSERT_TRUE(k->locate("KontoID", 1));
        k->edit();
        // Recorded balance of 1780.44 € on 31.01.2026, the basis the statement's closing balance
        // is compared with.
        k->fieldByName("KontoStand")->setValue(1780.44);
        k->fieldByName("Stichtag")->setValue(QDate(2026, 1, 31));
        k->post();
    }
    const QString daten = testsupport::testDataDir() + "/kontoauszug/";
    dialogs.answers.enqueue(daten + "rente_camt053.xml");
    beiVorschau([](KontoauszugDialog *d) {
        // This file holds two bookings, and both are ticked.
        EXPECT_EQ(d->LabelAuswahl->text(), "2 Umsätze ausgewählt");
        d->ButtonImportieren->click();
    });
    msgs.answers.enqueue(false); // the balance is not taken over
    form->ButtonKontoauszugImport->click();
    // First a question showing the difference, then a note that the closing balance was not taken
    // over.
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Question);
    EXPECT_TRUE(msgs.log[0].text.contains("Differenz: -2.026,06 €")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[1].text.contains("wurde nicht als Kontostand übernommen")) << msgs.log[1].text.toStdString();
    {
        Dataset *k = modul->cdsKonten;
        const AlleSaetzeFreigestellt alle(k);
        ASSERT_TRUE(k->locate("KontoID", 1));
        // Refusing the question leaves the recorded balance at 1780.44.
        EXPECT_DOUBLE_EQ(k->fieldByName("KontoStand")->asFloat(), 1780.44);
    }

    dialogs.answers.enqueue(daten + "rente_sparkasse.csv");
    beiVorschau([](KontoauszugDialog *d) {
        QAbstractItemModel *m = d->TabelleKontoauszug->model();
        ASSERT_EQ(m->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            // The CSV's two entries are recognised as the bookings already imported from the camt
            // file, so neither is ticked.
            EXPECT_EQ(m->data(m->index(r, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked) << r;
            EXPECT_EQ(m->data(m->index(r, 5)).toString(), "bereits vorhanden") << r;
        }
        d->ButtonAbbrechen->click();
    });
    form->ButtonKontoauszugImport->click();
    // Cancelled, so only the two bookings from the first import remain.
    EXPECT_EQ(modul->cdsBuchgProtok->recordCount(), 2);
}

} // namespace
