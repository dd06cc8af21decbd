// The fee overview from the menu: every quarter of every ward once with its state,
// and the claim for the selected quarter of the current ward, which then shows as made.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "akte/kategorien.h"
#include "app/form2.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "amtsendeimfenster.h"
#include "app/verguetungsfenster.h"
#include "documents/dokumentablage.h"
#include "fakefiledialogs.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/store.h"
#include "store/buchungszuordnung.h"
#include "store/verguetungsdaten.h"
#include "datensaetze.h"
#include "testsupport.h"
#include "dokumentewievorgefunden.h"
#include "fakeservices.h"
#include "store/fristenliste.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class VerguetungsFensterTest : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        SetzePdfMitspeichern(false);
        setClockForTesting(naiveDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        oeffnen();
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

    QString zelle(int r, int c) const { return fenster->TabelleVerguetung->item(r, c)->text(); }

    StandardDokumenteWieVorgefunden dokumente; // the ward's folder goes there
    RecordingShell shell;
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

    // The quarter due is listed among the deadlines with its amount, until it is claimed;
    // Berger's first quarter, due within the month, has no amount while facts are missing.
    const auto offeneQuartale = [] {
        QStringList r;
        for (const FristEintrag &e : FristenImZeitraum(clockToday()))
            if (e.art == FristArt::Verguetung)
                r << e.name + ": " + e.zeitraum;
        return r;
    };
    const QString berger = "Anna Berger: 02.03.2026 bis 01.06.2026";
    EXPECT_EQ(offeneQuartale(), QStringList({QString::fromUtf8("Anna Albers: 01.02.2026 bis 30.04.2026, 741,00 €"), berger}));
    fenster->TabelleVerguetung->selectRow(0);
    fenster->ButtonAntrag->click();
    EXPECT_EQ(offeneQuartale(), QStringList(berger));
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
    ASSERT_EQ(t->rowCount(), 4 + 15 + 1 + 3); // flat fees, supplement, hourly rates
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

// A claim made and paid from the ward's account: the bookings of the fee category over
// the claimed total are offered, and the one taken marks the claim paid with its date
// and amount.
TEST_F(VerguetungsFensterTest, ZahlungAusEinerBuchungUebernehmen) {
    const int albers = modul->cdsBetreuteBetreuteID->asInteger();
    VerguetungsAngabe antrag;
    antrag.betreuteId = albers;
    antrag.art = VerguetungsArt::Antrag;
    antrag.ab = QDate(2026, 2, 1);
    antrag.bis = QDate(2026, 4, 30);
    antrag.wert = "V-2026-0001";
    antrag.datum = QDate(2026, 5, 4);
    antrag.betrag = akte::Geld::ausCent(74100);
    VerguetungsAngabeEintragen(*modul, antrag);
    setzeSaetze(modul->cdsBuchgProtok,
                {{{"ID", 5}, {"RechnungID", albers}, {"Datum", QDateTime(QDate(2026, 5, 12), QTime(0, 0))},
                  {"Text", "Vergütung I/2026"}, {"Ausgabe", 741.0}},
                 {{"ID", 6}, {"RechnungID", albers}, {"Datum", QDateTime(QDate(2026, 5, 13), QTime(0, 0))},
                  {"Text", "Miete"}, {"Ausgabe", 741.0}},
                 {{"ID", 7}, {"RechnungID", albers}, {"Datum", QDateTime(QDate(2026, 5, 14), QTime(0, 0))},
                  {"Text", "Abschlag"}, {"Ausgabe", 700.0}}});
    setzeSaetze(BuchungsZuordnungDataset(*modul),
                {{{"ZuordnungID", 1}, {"BuchungID", 5}, {"Kategorie", akte::kKategorieVerguetung}},
                 {{"ZuordnungID", 2}, {"BuchungID", 6}, {"Kategorie", "Miete"}},
                 {{"ZuordnungID", 3}, {"BuchungID", 7}, {"Kategorie", akte::kKategorieVerguetung}}});

    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(zelle(0, 4), "beantragt");
    EXPECT_FALSE(fenster->ButtonZahlung->isEnabled()); // no claim selected
    fenster->TabelleVerguetung->selectRow(1);          // running quarter: nothing to match
    EXPECT_FALSE(fenster->ButtonZahlung->isEnabled());

    fenster->TabelleVerguetung->selectRow(0);
    ASSERT_EQ(fenster->ComboZahlung->count(), 1);
    EXPECT_EQ(fenster->ComboZahlung->itemText(0), "12.05.2026 – Vergütung I/2026 – 741,00 €");
    ASSERT_TRUE(fenster->ButtonZahlung->isEnabled());
    fenster->ButtonZahlung->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(zelle(0, 4), "bezahlt");
    EXPECT_EQ(zelle(0, 5), "V-2026-0001 vom 04.05.2026, bezahlt am 12.05.2026: 741,00 €");
    EXPECT_FALSE(fenster->ButtonZahlung->isEnabled()); // paid: nothing more to match
}

// The profile reaches the fee tables; the state of the courts entered there makes the
// claim name the state's form on screen, with the figures unchanged.
TEST_F(VerguetungsFensterTest, ProfilMitTabellenUndLandesformular) {
    TForm2 profil;
    ASSERT_NE(profil.ButtonVerguetungstabellen, nullptr);
    QString geoeffnet;
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            geoeffnet = w->objectName();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        }
    });
    profil.ButtonVerguetungstabellen->click();
    EXPECT_EQ(geoeffnet, "VerguetungsTabellenDialog");

    profil.show();
    EXPECT_EQ(profil.ComboBundesland->currentIndex(), 0); // none entered
    profil.ComboBundesland->setCurrentIndex(profil.ComboBundesland->findText("Nordrhein-Westfalen"));
    profil.close();
    EXPECT_EQ(VerguetungsBundesland(*modul), "Nordrhein-Westfalen");

    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    fenster->TabelleVerguetung->selectRow(0);
    fenster->ButtonAntrag->click();
    ASSERT_FALSE(msgs.texts().isEmpty());
    const QString meldung = msgs.texts().constLast();
    EXPECT_TRUE(meldung.startsWith("Der Vergütungsantrag V-2026-0001 über 741,00 € wurde erstellt")) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains("Achtung, Formularpflicht: In Nordrhein-Westfalen gilt ab 01.04.2026 nur ein "
                                 "Vergütungsantrag auf dem vorgeschriebenen Landesformular als gestellt."))
        << meldung.toStdString();
    EXPECT_TRUE(meldung.contains("Quelle: § 292 Abs. 6 FamFG")) << meldung.toStdString();
}

// Every amount shows its source; a changed one names the change as its source, and the
// supplement and the hourly rates are there to be corrected as well.
TEST_F(VerguetungsFensterTest, GeaenderterBetragNenntSeineQuelle) {
    VerguetungsTabellenDialog dialog;
    QTableWidget *t = dialog.TabelleBetraege;
    ASSERT_EQ(t->rowCount(), 4 + 15 + 1 + 3);
    int zeile = -1, stunde = -1;
    for (int r = 0; r < t->rowCount(); ++r) {
        EXPECT_FALSE(t->item(r, 8)->text().isEmpty()) << r;
        if (t->item(r, 0)->text() == "2026" && t->item(r, 2)->text() == "Stufe 1" && t->item(r, 3)->text() == "Monat 1–12")
            zeile = r;
        if (t->item(r, 3)->text() == "je Stunde" && t->item(r, 4)->text() == "44,00")
            stunde = r;
    }
    ASSERT_GE(zeile, 0);
    ASSERT_GE(stunde, 0);
    t->item(zeile, 6)->setText("250,00");
    t->item(stunde, 4)->setText("45,00");
    ASSERT_TRUE(dialog.speichern());

    VerguetungsTabellenDialog wieder;
    EXPECT_EQ(wieder.TabelleBetraege->item(zeile, 6)->text(), "250,00");
    const QString quelle = wieder.TabelleBetraege->item(zeile, 8)->text();
    EXPECT_TRUE(quelle.startsWith("Eigene Änderung vom 20.05.2026: andere Wohnform, mittellos 250,00 € statt 247,00 €; "
                                  "zuvor: VBVG § 8"))
        << quelle.toStdString();
    EXPECT_TRUE(wieder.TabelleBetraege->item(stunde, 8)->text().startsWith("Eigene Änderung vom 20.05.2026: 45,00 € statt 44,00 €"));
    EXPECT_TRUE(wieder.TabelleBetraege->item(zeile + 1, 8)->text().startsWith("VBVG § 8")); // the unchanged row keeps its source
}

// A case paid by the hour: the guardian's rate and the time of a day are entered in the
// window; what is no number of hours is refused with a reason.
TEST_F(VerguetungsFensterTest, StundenUndStundensatzEingeben) {
    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    const int vorher = fenster->TabelleAngaben->rowCount();
    fenster->ComboArt->setCurrentIndex(fenster->ComboArt->findText("Stundensatz (§ 11 VBVG)"));
    ASSERT_GE(fenster->ComboWert->findData("3"), 0);
    fenster->ComboWert->setCurrentIndex(fenster->ComboWert->findData("3"));
    fenster->EditAb->setDate(QDate(2026, 1, 1));
    fenster->ButtonHinzufuegen->click();

    fenster->ComboArt->setCurrentIndex(fenster->ComboArt->findText("Zeitaufwand (Stunden)"));
    ASSERT_TRUE(fenster->ComboWert->isEditable());
    fenster->EditAb->setDate(QDate(2026, 2, 10));
    fenster->ComboWert->setEditText("zwei");
    fenster->ButtonHinzufuegen->click();
    EXPECT_EQ(msgs.texts(), QStringList{"„zwei“ ist keine Stundenzahl (z. B. 2,5 oder 2:30)."});
    fenster->ComboWert->setEditText("2,5");
    fenster->ButtonHinzufuegen->click();
    EXPECT_EQ(msgs.texts().size(), 1);
    EXPECT_EQ(fenster->TabelleAngaben->rowCount(), vorher + 2);

    const akte::VerguetungsFall f = VerguetungsFallLesen(*modul, modul->cdsBetreuteBetreuteID->asInteger());
    ASSERT_EQ(f.stunden.size(), 1u);
    EXPECT_EQ(f.stunden[0].tag, QDate(2026, 2, 10));
    EXPECT_EQ(f.stunden[0].minuten, 150);
    ASSERT_EQ(f.stundensatz.size(), 1u);
    EXPECT_EQ(f.stundensatz[0].wert, "3");
}

namespace {

// Every file ending in ".odt" below the folder, as paths relative to it.
QStringList dokumenteUnter(const QString &ordner) {
    QStringList gefunden;
    QDirIterator it(ordner, {"*.odt"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        gefunden << QDir(ordner).relativeFilePath(it.next());
    gefunden.sort();
    return gefunden;
}

} // namespace

// Report, fee claim, closing documents and overview list, each made through the main
// window: all of them in the ward's folder of "Kuravio" in the desktop's documents
// folder (the list, naming every ward, in that folder itself), none in a hidden folder
// or beside the data.
TEST_F(VerguetungsFensterTest, JedesDokumentImOrdnerDesBetreutenUnterDokumente) {
    const QString dokumente = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(dokumente.isEmpty());
    const QString kuravio = dokumente + "/Kuravio";
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QString ward = "Albers_Anna_" + QString::number(id);
    setzeSaetze(modul->cdsUserDat, {{{"ID", 1}, {"Vorname", "Bernd"}, {"Nachname", "Berater"},
                                     {"Strasse", "Ringstraße 1"}, {"PLZ", "50667"}, {"Ort", "Köln"}}});
    setzeSaetze(modul->cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", id}, {"Name", "Amtsgericht Köln"},
                                         {"NZS", "12 XVII 34/26"}, {"BetreuungSEIT", QDate(2026, 1, 31)}}});
    modul->cdsBetreute->first();
    form->SyncAllDetailsToCurrentBetreute();

    QAction *anfang = form->findChild<QAction *>("Anfangsbericht1");
    ASSERT_NE(anfang, nullptr);
    anfang->trigger();
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Der Anfangsbericht wurde erstellt")) << qPrintable(msgs.texts()[0]);
    // Then the offer to mark its deadline done; "Nein" leaves it open.
    EXPECT_EQ(msgs.log[1].kind, RecordedMessage::Question);
    msgs.log.removeLast();

    form->findChild<QAction *>("Verguetung1")->trigger();
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    fenster->TabelleVerguetung->selectRow(0);
    fenster->ButtonAntrag->click();
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_TRUE(msgs.texts()[1].startsWith("Der Vergütungsantrag V-2026-0001")) << qPrintable(msgs.texts()[1]);

    auto *liste = form->findChild<QPushButton *>("Button2");
    ASSERT_NE(liste, nullptr);
    liste->click();
    ASSERT_EQ(msgs.texts().size(), 3);

    QMenu *menue = form->MainMenu1->findChild<QMenu *>("Betreuung1");
    ASSERT_NE(menue, nullptr);
    QAction *beenden = menue->findChild<QAction *>("BetreuungBeenden1");
    ASSERT_NE(beenden, nullptr);
    ASSERT_TRUE(betreuungImFensterBeenden(beenden, AmtsendeGrund::Tod, "15.05.2026"));
    ASSERT_EQ(msgs.texts().size(), 4);
    EXPECT_TRUE(msgs.texts()[3].startsWith("Die Betreuung von Anna Albers ist zum 15.05.2026 beendet"))
        << qPrintable(msgs.texts()[3]);

    const QStringList erwartet{ward + "/Anfangsbericht_Albers_Anna.odt",
                               ward + "/Schlussmitteilung_Herausgabe_Albers_Anna_20260515.odt",
                               ward + "/Verguetungsantrag_V-2026-0001_Albers_Anna.odt",
                               ward + "/Vermoegensverzeichnis_Ende_Albers_Anna_20260515.odt",
                               "Uebersicht_Betreute_20260520_090000.odt"};
    EXPECT_EQ(dokumenteUnter(kuravio), erwartet);
    // The ward's folder is the owner's alone.
    EXPECT_EQ(QFileInfo(kuravio + "/" + ward).permissions() & 0x0077, 0);
    // Nothing in a hidden folder of the home folder, nothing beside the data.
    EXPECT_TRUE(dokumenteUnter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).isEmpty());
    EXPECT_TRUE(dokumenteUnter(programm).isEmpty()) << qPrintable(dokumenteUnter(programm).join('|'));
}

// The documents folder chosen in the profile takes every document; a folder inside
// the data folder is refused with the reason and the choice stays as it was.
TEST_F(VerguetungsFensterTest, DokumentOrdnerAusDemProfil) {
    const QString gewaehlt = testsupport::freshDir("akten");
    TForm2 profil;
    profil.show();
    auto *ordner = profil.findChild<QLineEdit *>("EditDokumentOrdner");
    ASSERT_NE(ordner, nullptr);
    EXPECT_EQ(ordner->text(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Kuravio");
    {
        RecordingFileDialogs dialoge;
        dialoge.answers.enqueue(programm + "/DATA");
        profil.findChild<QPushButton *>("ButtonDokumentOrdner")->click();
        ASSERT_EQ(dialoge.log.size(), 1);
        EXPECT_EQ(dialoge.log[0].kind, RecordedDialog::Folder);
        ASSERT_EQ(msgs.texts().size(), 1);
        EXPECT_TRUE(msgs.texts()[0].contains("Datenordner")) << qPrintable(msgs.texts()[0]);
        EXPECT_EQ(DokumentAblage(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Kuravio");
        dialoge.answers.enqueue(gewaehlt);
        profil.findChild<QPushButton *>("ButtonDokumentOrdner")->click();
    }
    EXPECT_EQ(ordner->text(), gewaehlt);
    profil.findChild<QPushButton *>("Button1")->click();
    EXPECT_FALSE(profil.isVisible());
    EXPECT_EQ(DokumentAblage(), gewaehlt);

    form->findChild<QAction *>("Verguetung1")->trigger();
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    fenster->TabelleVerguetung->selectRow(0);
    fenster->ButtonAntrag->click();
    form->findChild<QPushButton *>("Button2")->click();
    const QString ward = "Albers_Anna_" + QString::number(modul->cdsBetreute->fieldByName("BetreuteID")->asInteger());
    EXPECT_EQ(dokumenteUnter(gewaehlt), (QStringList{ward + "/Verguetungsantrag_V-2026-0001_Albers_Anna.odt",
                                                    "Uebersicht_Betreute_20260520_090000.odt"}));

    // Typed by hand into the data folder: refused, the window stays open.
    profil.show();
    ordner->setText(programm + "/DATA/Akten");
    profil.findChild<QPushButton *>("Button1")->click();
    EXPECT_TRUE(profil.isVisible());
    EXPECT_EQ(DokumentAblage(), gewaehlt);
}

// A date typed into the field counts, wherever the cursor stands: the office of Albers
// ends on 31.03.2026, so the first quarter holds two months.
TEST_F(VerguetungsFensterTest, GetipptesDatumGilt) {
    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    fenster->show();
    fenster->ComboArt->setCurrentIndex(fenster->ComboArt->findText("Ende des Amtes"));
    QLineEdit *text = fenster->EditAb->findChild<QLineEdit *>();
    ASSERT_NE(text, nullptr);
    fenster->EditAb->setFocus();
    text->deselect();
    text->setCursorPosition(text->text().size());
    QTest::keyClicks(fenster->EditAb, "31.03.2026");
    fenster->ButtonHinzufuegen->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('|').toStdString();
    bool gefunden = false;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(*modul))
        if (a.art == VerguetungsArt::Amtsende) {
            gefunden = true;
            EXPECT_EQ(a.ab, QDate(2026, 3, 31));
        }
    EXPECT_TRUE(gefunden);
    EXPECT_EQ(zelle(0, 2), "01.02.2026 – 31.03.2026");
    EXPECT_EQ(zelle(0, 3), "494,00 €");
}

// The Stufe is chosen in the profile; the fee window computes with it.
TEST_F(VerguetungsFensterTest, StufeAusDemProfil) {
    TForm2 profil;
    profil.show();
    EXPECT_EQ(profil.ComboStufe->currentText(), "Stufe 1");
    EXPECT_EQ(profil.EditStufeAb->text(), "01.01.2026");
    profil.ComboStufe->setCurrentIndex(profil.ComboStufe->findText("Stufe 2"));
    profil.EditStufeAb->setText("1.1.2026x");
    profil.close();
    EXPECT_EQ(msgs.texts(),
              QStringList{"Bitte das Datum, ab dem die Vergütungsstufe gilt, in der Form TT.MM.JJJJ eingeben."});
    EXPECT_TRUE(profil.isVisible()); // nothing typed is lost
    profil.EditStufeAb->setText("01.01.2026");
    profil.close();
    EXPECT_FALSE(profil.isVisible());
    EXPECT_EQ(VerguetungsStufe(*modul).stufe, "2");

    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(zelle(0, 3), "972,00 €"); // 3 × 324,00 € (Stufe 2, andere Wohnform, mittellos)
}

// The residence kind of the ward's record is taken: Berger lives in her own flat and is
// not asked for it.
TEST_F(VerguetungsFensterTest, AufenthaltAusDerAkte) {
    int berger = 0;
    for (int id : {1, 2, 3})
        if (modul->cdsBetreute->locate("BetreuteID", id) && modul->cdsBetreute->fieldByName("Nachname")->asString() == "Berger")
            berger = id;
    modul->cdsBetreute->first();
    ASSERT_GT(berger, 0);
    VerguetungsAngabe a;
    a.betreuteId = berger;
    a.art = VerguetungsArt::Erstbestellung;
    a.ab = QDate(2026, 3, 1);
    VerguetungsAngabeEintragen(*modul, a);
    a.art = VerguetungsArt::Mittel;
    a.wert = "mittellos";
    VerguetungsAngabeEintragen(*modul, a);
    setzeSaetze(modul->cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", berger}, {"Typ", "Eigene Wohnung"}}});
    VerguetungsFensterZeigen(*modul, form);
    fenster = form->findChild<VerguetungsFenster *>();
    ASSERT_NE(fenster, nullptr);
    int zeile = -1;
    for (int r = 0; r < fenster->TabelleVerguetung->rowCount(); ++r)
        if (zelle(r, 0) == "Anna Berger")
            zeile = r;
    ASSERT_GE(zeile, 0);
    EXPECT_EQ(zelle(zeile, 4), "läuft") << zelle(zeile, 7).toStdString();
    EXPECT_EQ(zelle(zeile, 7), "");
}
