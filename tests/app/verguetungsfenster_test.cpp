// The fee overview from the menu: every quarter of every ward once with its state,
// and the claim for the selected quarter of the current ward, which then shows as made.
#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "app/verguetungsfenster.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/store.h"
#include "store/verguetungsdaten.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class VerguetungsFensterTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir("fenster_verguetung");
        setProgrammOrdnerForTesting(programm);
        SetzePdfMitspeichern(false);
        gLoadAllDataAttempted = false;
        setAnwendungBeendenForTesting([] {});
        setClockForTesting(naiveDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        modul = new TDataModule3;
        form = new TForm4;
        Dataset *b = modul->cdsBetreute;
        int ids[2] = {};
        for (int i = 0; i < 2; ++i) {
            b->append();
            b->fieldByName("Vorname")->setValue(QString("Anna"));
            b->fieldByName("Nachname")->setValue(QString::fromLatin1(i == 0 ? "Albers" : "Berger"));
            b->post();
            ids[i] = b->fieldByName("BetreuteID")->asInteger();
        }
        b->first();
        ASSERT_EQ(b->fieldByName("Nachname")->asString(), "Albers");
        const auto angabe = [this](int id, VerguetungsArt art, QDate ab, const QString &wert) {
            VerguetungsAngabe a;
            a.betreuteId = id;
            a.art = art;
            a.ab = ab;
            a.wert = wert;
            VerguetungsAngabeEintragen(*modul, a);
        };
        angabe(0, VerguetungsArt::Stufe, QDate(2026, 1, 1), "1");
        angabe(ids[0], VerguetungsArt::Erstbestellung, QDate(2026, 1, 31), {});
        angabe(ids[0], VerguetungsArt::Bestellung, QDate(2026, 1, 31), {});
        angabe(ids[0], VerguetungsArt::Aufenthalt, QDate(2026, 1, 31), "andere Wohnform");
        angabe(ids[0], VerguetungsArt::Mittel, QDate(2026, 1, 31), "mittellos");
        angabe(ids[1], VerguetungsArt::Bestellung, QDate(2026, 3, 1), {}); // first appointment missing
        form->SyncAllDetailsToCurrentBetreute();
    }
    void TearDown() override {
        delete form;
        delete modul;
        setClockForTesting({});
        setAnwendungBeendenForTesting({});
        setProgrammOrdnerForTesting({});
    }

    QString zelle(int r, int c) const { return fenster->TabelleVerguetung->item(r, c)->text(); }

    RecordingMessages msgs;
    RecordingShell shell;
    QString programm;
    TDataModule3 *modul = nullptr;
    TForm4 *form = nullptr;
    VerguetungsFenster *fenster = nullptr;
};

} // namespace

TEST_F(VerguetungsFensterTest, QuartaleAusDemMenueUndAntragFuerDasGewaehlte) {
    QAction *eintrag = form->findChild<QAction *>("Verguetung1");
    ASSERT_NE(eintrag, nullptr);
    eintrag->trigger();
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    eintrag->trigger(); // one window, not two
    EXPECT_EQ(form->findChildren<VerguetungsFenster *>().size(), 1);

    ASSERT_EQ(fenster->TabelleVerguetung->rowCount(), 3);
    // 247,00 € a month (Stufe 1, andere Wohnform, mittellos).
    EXPECT_EQ(zelle(0, 0), "Anna Albers");
    EXPECT_EQ(zelle(0, 2), "01.02.2026 – 30.04.2026");
    EXPECT_EQ(zelle(0, 3), "741,00 €");
    EXPECT_EQ(zelle(0, 4), "fällig");
    EXPECT_EQ(zelle(0, 6), "30.07.2027");
    EXPECT_EQ(zelle(1, 4), "läuft");
    EXPECT_EQ(zelle(2, 0), "Anna Berger");
    EXPECT_EQ(zelle(2, 4), "Angaben fehlen");
    EXPECT_TRUE(zelle(2, 7).contains("ersten Bestellung im Verfahren fehlt"));
    EXPECT_TRUE(fenster->LabelVerguetung->text().contains("BGBl. 2025 I Nr. 109"));

    // Berger's row names missing facts and has no quarter to claim.
    fenster->TabelleVerguetung->selectRow(2);
    fenster->ButtonAntrag->click();
    EXPECT_EQ(msgs.texts(), QStringList{"Bitte wählen Sie ein Abrechnungsquartal aus."});

    fenster->TabelleVerguetung->selectRow(0);
    fenster->ButtonAntrag->click();
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_TRUE(msgs.texts().at(1).startsWith("Der Vergütungsantrag V-2026-0001 über 741,00 € wurde erstellt"))
        << msgs.texts().at(1).toStdString();
    EXPECT_EQ(zelle(0, 4), "beantragt");
    EXPECT_EQ(zelle(0, 5), "V-2026-0001 vom 20.05.2026");
}

TEST_F(VerguetungsFensterTest, AngabenEingebenUndEntfernen) {
    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(fenster->TabelleAngaben->rowCount(), 5); // the Stufe and Albers' four facts, not Berger's
    EXPECT_EQ(zelle(0, 3), "741,00 €");

    // The court decides Stufe 2 from 01.01.2026: 324,00 € a month.
    fenster->ComboArt->setCurrentIndex(fenster->ComboArt->findText("Vergütungsstufe"));
    fenster->EditAb->setDate(QDate(2026, 1, 1));
    fenster->ComboWert->setCurrentIndex(fenster->ComboWert->findText("Stufe 2"));
    fenster->EditGericht->setText("Amtsgericht Köln");
    fenster->EditAktenzeichen->setText("1 AR 3/26");
    fenster->ButtonHinzufuegen->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(fenster->TabelleAngaben->rowCount(), 6);
    EXPECT_EQ(zelle(0, 3), "972,00 €");

    int zeile = -1;
    for (int r = 0; r < fenster->TabelleAngaben->rowCount(); ++r)
        if (fenster->TabelleAngaben->item(r, 4)->text() == "1 AR 3/26")
            zeile = r;
    ASSERT_GE(zeile, 0);
    EXPECT_EQ(fenster->TabelleAngaben->item(zeile, 2)->text(), "2");
    fenster->TabelleAngaben->selectRow(zeile);
    fenster->ButtonEntfernen->click();
    EXPECT_EQ(fenster->TabelleAngaben->rowCount(), 5);
    EXPECT_EQ(zelle(0, 3), "741,00 €");
}

TEST_F(VerguetungsFensterTest, GeaenderterBetragGiltAbDannUndFalscherWirdGenannt) {
    VerguetungsTabellenDialog dialog;
    QTableWidget *t = dialog.TabelleBetraege;
    ASSERT_EQ(t->rowCount(), 4 + 15);
    int zeile = -1;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == "2026" && t->item(r, 2)->text() == "Stufe 1" && t->item(r, 3)->text() == "Monat 1–12")
            zeile = r;
    ASSERT_GE(zeile, 0);
    EXPECT_EQ(t->item(zeile, 6)->text(), "247,00"); // andere Wohnform, mittellos
    EXPECT_TRUE(t->item(zeile, 8)->text().contains("BGBl. 2025 I Nr. 109"));

    t->item(zeile, 6)->setText("25x");
    EXPECT_FALSE(dialog.speichern());
    EXPECT_EQ(msgs.texts(), QStringList{"Tabelle „2026“, Stufe 1, Monat 1–12: „25x“ ist kein Betrag."});
    EXPECT_FALSE(QFile::exists(EigeneVerguetungsTabellenDatei()));

    t->item(zeile, 6)->setText("250,00");
    ASSERT_TRUE(dialog.speichern());
    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(zelle(0, 3), "750,00 €");
}
