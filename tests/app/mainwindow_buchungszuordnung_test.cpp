// The ledger's controls on the "Buchungsprotokoll" tab, driven in the window: a
// category chosen and a new one typed, a withdrawal marked as transfer bringing its
// cash-book entry, a receipt added and opened, the refusal of a cash book below zero
// where the grid posts, and the question about the receipts when a booking is deleted.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/buchungszuordnungleiste.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "datensaetze.h"
#include "store/aktenlesen.h"
#include "store/belege.h"
#include "store/abrechnungsdaten.h"
#include "store/buchungszuordnung.h"
#include "store/buchungsbuch.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class MainWindowBuchungszuordnung : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        oeffnen();
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
        setzeSaetze(modul->cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 3},
                                             {"BerichtVon", QDate(2026, 1, 1)}, {"BerichtBis", QDate(2026, 12, 31)}}});
        setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoArt", "Girokonto"}},
                                       {{"KontoID", 2}, {"BetreuteID", 3}, {"KontoArt", "Handkasse"}}});
        setzeSaetze(modul->cdsBuchgProtok,
                    {{{"ID", 10}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 1))}, {"Einnahme", 1234.56},
                      {"Text", "Rentenkasse: Rente"}},
                     {{"ID", 11}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 3))}, {"Ausgabe", 200.0},
                      {"Text", "Geldautomat"}},
                     {{"ID", 12}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 4))}, {"Ausgabe", 80.0},
                      {"Text", "Friseur"}}});
        form->FormCreate();
        modul->cdsBetreute->first();
        leiste = form->LeisteBuchungZuordnung;
    }
    void aufBuchung(int id) {
        ASSERT_TRUE(modul->cdsBuchgProtok->locate("ID", id));
        QCoreApplication::processEvents();
    }
    void kategorieTippen(const QString &text) {
        QLineEdit *e = leiste->ComboBuchungKategorie->lineEdit();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }

    RecordingFileDialogs dialogs;
    RecordingShell shellLog;
    BuchungsZuordnungLeiste *leiste = nullptr;
};

TEST_F(MainWindowBuchungszuordnung, KategorieUndKontoWerdenZugeordnet) {
    ASSERT_NE(leiste, nullptr);
    aufBuchung(10);
    EXPECT_EQ(leiste->ComboBuchungKategorie->currentText(), "ohne Kategorie");
    EXPECT_EQ(leiste->ComboBuchungKonto->count(), 3); // none, giro, cash book

    // Chosen from the list by typing its name and Enter.
    kategorieTippen("Rente/Pension");
    leiste->ComboBuchungKonto->setCurrentIndex(leiste->ComboBuchungKonto->findData(1));
    emit leiste->ComboBuchungKonto->activated(leiste->ComboBuchungKonto->currentIndex());
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    std::optional<akte::Buchung> b = BuchungLesen(*modul, 10);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kategorie, "Rente/Pension");
    EXPECT_EQ(b->kontoId, 1);

    // A new name: declined, nothing changes; agreed, the category exists and is assigned.
    kategorieTippen("Grundrente Zuschlag");
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("für Einnahmen")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(BuchungLesen(*modul, 10)->kategorie, "Rente/Pension");
    EXPECT_EQ(leiste->ComboBuchungKategorie->currentText(), "Rente/Pension");
    msgs.answers.enqueue(true);
    kategorieTippen("Grundrente Zuschlag");
    EXPECT_EQ(BuchungLesen(*modul, 10)->kategorie, "Grundrente Zuschlag");
    EXPECT_TRUE(KategorieFinden(*modul, "grundrente zuschlag"));
    EXPECT_EQ(leiste->ComboBuchungKategorie->currentText(), "Grundrente Zuschlag");

    // Another booking shows its own (none), the first keeps its own.
    aufBuchung(11);
    EXPECT_EQ(leiste->ComboBuchungKategorie->currentText(), "ohne Kategorie");
    aufBuchung(10);
    EXPECT_EQ(leiste->ComboBuchungKonto->currentData().toInt(), 1);
}

TEST_F(MainWindowBuchungszuordnung, BarabhebungBuchtDenEingangDerHandkasse) {
    aufBuchung(11);
    ASSERT_TRUE(ZuordnungSetzen(*modul, 11, [] { Zuordnung z; z.kontoId = 1; return z; }()).ok);
    aufBuchung(11);
    msgs.answers.enqueue(true);
    leiste->CheckBuchungUmbuchung->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("200,00 €")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("03.02.2026")) << msgs.log[0].text.toStdString();
    const int kasse = ZuordnungLesen(*modul, 11).gegenbuchungId;
    ASSERT_GT(kasse, 11);
    EXPECT_EQ(ZuordnungLesen(*modul, kasse).gegenbuchungId, 11);
    EXPECT_EQ(ZuordnungLesen(*modul, kasse).kontoId, 2);
    // The protocol's cursor stays on the withdrawal.
    EXPECT_EQ(modul->cdsBuchgProtok->fieldByName("ID")->asInteger(), 11);

    // Paid from the cash book, then the cash entry lowered in the protocol: the
    // navigator's post is refused with the day and the balance, the record stays in edit.
    ASSERT_TRUE(ZuordnungSetzen(*modul, 12, [] { Zuordnung z; z.kontoId = 2; return z; }()).ok);
    aufBuchung(kasse);
    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    modul->cdsBuchgProtok->edit();
    modul->cdsBuchgProtok->fieldByName("Einnahme")->setValue(50.0);
    msgs.log.clear();
    navigator->trigger(DBNavigator::Post);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
    EXPECT_TRUE(msgs.log[0].text.contains("04.02.2026")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("-30,00 €")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(modul->cdsBuchgProtok->state(), DatasetState::Edit);
    navigator->trigger(DBNavigator::Cancel);
    EXPECT_EQ(BuchungLesen(*modul, kasse)->einnahme, akte::Geld::ausCent(20000));
}

// A cash payment the cash book cannot cover, entered through the window with the cash
// book chosen before it is stored: refused where the grid posts, and after "Abbrechen"
// nothing of it is kept (no booking without account that the giro account would take).
// A payment it covers is stored on the cash book at once.
TEST_F(MainWindowBuchungszuordnung, EineAbgelehnteBarzahlungWirdNichtGespeichert) {
    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    Dataset *bp = modul->cdsBuchgProtok;
    const int vorher = bp->recordCount();
    const auto neueBuchung = [&](double einnahme, double ausgabe, const char *text) {
        navigator->trigger(DBNavigator::Insert);
        QCoreApplication::processEvents();
        ASSERT_EQ(bp->state(), DatasetState::Insert);
        // The account first, as the bar below the fields offers it while the booking is new.
        ASSERT_TRUE(leiste->ComboBuchungKonto->isEnabled());
        const int kasse = leiste->ComboBuchungKonto->findData(2);
        ASSERT_GT(kasse, 0);
        leiste->ComboBuchungKonto->setCurrentIndex(kasse);
        emit leiste->ComboBuchungKonto->activated(kasse);
        bp->fieldByName("Datum")->setValue(naiveDateTime(QDate(2026, 2, 5)));
        if (einnahme > 0)
            bp->fieldByName("Einnahme")->setValue(einnahme);
        if (ausgabe > 0)
            bp->fieldByName("Ausgabe")->setValue(ausgabe);
        bp->fieldByName("Text")->setValue(QString::fromUtf8(text));
        navigator->trigger(DBNavigator::Post);
        QCoreApplication::processEvents();
    };

    neueBuchung(0, 30.0, "Apotheke bar");
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join("\n").toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("Die Buchung wurde nicht übernommen")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("-30,00 €")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(bp->state(), DatasetState::Insert);
    navigator->trigger(DBNavigator::Cancel);
    QCoreApplication::processEvents();
    EXPECT_EQ(bp->recordCount(), vorher);
    for (const akte::Buchung &b : AkteLesen(*modul, 3).buchungen)
        EXPECT_NE(b.text, "Apotheke bar");
    const akte::Abrechnung a = AbrechnungAusBuchungen(*modul, 3, QDate(2026, 1, 1), QDate(2026, 12, 31), akte::Geld());
    for (const akte::KontoAbrechnung &k : a.konten)
        for (const akte::AbrechnungsBuchung &b : k.buchungen)
            EXPECT_NE(b.text, "Apotheke bar") << k.anzeigename().toStdString();

    msgs.log.clear();
    neueBuchung(50.0, 0, "Bargeld vom Betreuer");
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(bp->recordCount(), vorher + 1);
    const akte::Buchung neu = AktuelleBuchung(*modul);
    EXPECT_EQ(neu.text, "Bargeld vom Betreuer");
    EXPECT_EQ(neu.kontoId, 2);
    EXPECT_EQ(leiste->ComboBuchungKonto->currentData().toInt(), 2);
}

// A cash book stored below zero (a file from elsewhere): it is named with its day, a
// text fix of its booking is not refused, "Aus Buchungen übernehmen" takes nothing
// over, and an edit that mends it is taken.
TEST_F(MainWindowBuchungszuordnung, EineGespeicherteNegativeHandkasseLaesstSichBerichtigen) {
    setzeSaetze(BuchungsZuordnungDataset(*modul), {{{"BuchungID", 10}, {"KontoID", 1}},
                                                   {{"BuchungID", 12}, {"KontoID", 2}}}); // -80,00 € on 04.02.
    const QStringList stand = HandkassenUnterNull(*modul);
    ASSERT_EQ(stand.size(), 1);
    EXPECT_TRUE(stand[0].contains("am 04.02.2026 bei -80,00 €")) << stand[0].toStdString();
    EXPECT_TRUE(stand[0].contains("Anton Albers")) << stand[0].toStdString();

    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    aufBuchung(12);
    modul->cdsBuchgProtok->edit();
    modul->cdsBuchgProtok->fieldByName("Text")->setValue(QStringLiteral("Friseur Salon Schnitt"));
    navigator->trigger(DBNavigator::Post);
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(BuchungLesen(*modul, 12)->text, "Friseur Salon Schnitt");

    form->ButtonAusBuchungen->click();
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join("\n").toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("Es wurde nichts übernommen")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("-80,00 €")) << msgs.log[0].text.toStdString();
    EXPECT_TRUE(msgs.log[0].text.contains("04.02.2026")) << msgs.log[0].text.toStdString();

    // A bigger payment would make it worse; a smaller one mends it.
    msgs.log.clear();
    modul->cdsBuchgProtok->edit();
    modul->cdsBuchgProtok->fieldByName("Ausgabe")->setValue(90.0);
    navigator->trigger(DBNavigator::Post);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("-90,00 €")) << msgs.log[0].text.toStdString();
    navigator->trigger(DBNavigator::Cancel);
    msgs.log.clear();
    modul->cdsBuchgProtok->edit();
    modul->cdsBuchgProtok->fieldByName("Ausgabe")->setValue(QVariant());
    modul->cdsBuchgProtok->fieldByName("Einnahme")->setValue(80.0);
    navigator->trigger(DBNavigator::Post);
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    EXPECT_TRUE(HandkassenUnterNull(*modul).isEmpty());
}

TEST_F(MainWindowBuchungszuordnung, BelegHinzufuegenOeffnenUndBeimLoeschenFragen) {
    aufBuchung(11);
    const QString pdf = programm + "/scan.pdf";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
    }
    EXPECT_FALSE(leiste->ButtonBelegOeffnen->isEnabled());
    dialogs.answers.enqueue(pdf);
    leiste->ButtonBelegHinzufuegen->click();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    ASSERT_EQ(leiste->ComboBuchungBelege->count(), 1);
    EXPECT_EQ(leiste->ComboBuchungBelege->currentText(), "scan.pdf");
    ASSERT_TRUE(leiste->ButtonBelegOeffnen->isEnabled());
    leiste->ButtonBelegOeffnen->click();
    ASSERT_EQ(shellLog.starts.size(), 1);
    EXPECT_TRUE(shellLog.starts[0].target.endsWith("/DATA/Betreute/3/Belege/2026/Beleg.pdf"))
        << shellLog.starts[0].target.toStdString();
    const QString kopie = shellLog.starts[0].target;

    // A text file named .pdf is refused and says why.
    const QString falsch = programm + "/falsch.pdf";
    {
        QFile f(falsch);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein PDF");
    }
    dialogs.answers.enqueue(falsch);
    leiste->ButtonBelegHinzufuegen->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("falsch.pdf")) << msgs.log[0].text.toStdString();
    EXPECT_EQ(leiste->ComboBuchungBelege->count(), 1);
    msgs.log.clear();

    // Deleting the booking asks about its receipt; "Nein" keeps the file.
    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    msgs.answers.enqueue(true);  // "Datensatz löschen?"
    msgs.answers.enqueue(false); // the receipt's file stays
    navigator->trigger(DBNavigator::Delete);
    ASSERT_EQ(msgs.log.size(), 2) << msgs.texts().join("\n").toStdString();
    EXPECT_TRUE(msgs.log[1].text.contains("ein Beleg")) << msgs.log[1].text.toStdString();
    EXPECT_FALSE(BuchungLesen(*modul, 11));
    EXPECT_TRUE(BelegeDerBuchung(*modul, 11).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kopie));
}

} // namespace

namespace {

// The office's server draws a new booking's key at random (as its keeping does, here in
// the dataset's store hook): one below the stored keys still gets the account chosen
// before it was stored.
TEST_F(MainWindowBuchungszuordnung, DasVorherGewaehlteKontoGiltAuchBeiEinerKleinerenNummer) {
    modul->cdsBuchgProtok->beforeStore = [](Dataset &ds, QVector<QVariant> &werte) {
        if (ds.state() == DatasetState::Insert)
            werte[ds.findFieldDef(QStringLiteral("ID"))] = 5;
    };
    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    navigator->trigger(DBNavigator::Insert);
    leiste->ComboBuchungKonto->setCurrentIndex(leiste->ComboBuchungKonto->findData(1));
    emit leiste->ComboBuchungKonto->activated(leiste->ComboBuchungKonto->currentIndex());
    modul->cdsBuchgProtok->fieldByName("Datum")->setValue(naiveDateTime(QDate(2026, 3, 2))); // as typed into the grid
    navigator->trigger(DBNavigator::Post);
    QCoreApplication::processEvents();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    const std::optional<akte::Buchung> b = BuchungLesen(*modul, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kontoId, 1);
}

TEST_F(MainWindowBuchungszuordnung, NeueBuchungVerbreitertDieSeiteNicht) {
    // "+" shows the hint beside the controls; the row keeps its width, so the totals
    // below the grid stay in sight.
    auto *navigator = form->findChild<DBNavigator *>("DBNavigator7");
    ASSERT_NE(navigator, nullptr);
    const int vorher = leiste->minimumSizeHint().width();
    navigator->trigger(DBNavigator::Insert);
    EXPECT_EQ(leiste->LabelBuchungHinweis->text(), "Kategorie und Belege nach dem Speichern der Buchung"); // the account is chosen before
    EXPECT_EQ(leiste->minimumSizeHint().width(), vorher);
    modul->cdsBuchgProtok->cancel();
}

} // namespace

namespace {

TEST_F(MainWindowBuchungszuordnung, GitterZeigtKontoUndKategorieSummenOhneUmbuchungen) {
    aufBuchung(10);
    kategorieTippen("Rente/Pension");
    leiste->ComboBuchungKonto->setCurrentIndex(leiste->ComboBuchungKonto->findData(1));
    emit leiste->ComboBuchungKonto->activated(leiste->ComboBuchungKonto->currentIndex());
    aufBuchung(11);
    ASSERT_TRUE(ZuordnungSetzen(*modul, 11, [] { Zuordnung z; z.kontoId = 1; return z; }()).ok);
    aufBuchung(11);
    msgs.answers.enqueue(true);
    leiste->CheckBuchungUmbuchung->click(); // the withdrawal brings its cash-book entry

    // The grid's columns of account and category, on every row.
    auto *grid = form->findChild<DBGrid *>("DBGridBuchgProtok");
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel *m = grid->model();
    int konto = -1, kategorie = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString titel = m->headerData(c, Qt::Horizontal).toString();
        if (titel == "Konto")
            konto = c;
        else if (titel == "Kategorie")
            kategorie = c;
    }
    ASSERT_GE(konto, 0);
    ASSERT_GE(kategorie, 0);
    QStringList zeilen;
    for (int r = 0; r < m->rowCount(); ++r)
        zeilen << m->index(r, konto).data().toString() + " | " + m->index(r, kategorie).data().toString();
    EXPECT_TRUE(zeilen.contains("Girokonto | Rente/Pension")) << zeilen.join('\n').toStdString();
    EXPECT_TRUE(zeilen.contains("Girokonto | Umbuchung")) << zeilen.join('\n').toStdString();
    EXPECT_TRUE(zeilen.contains("Handkasse | Umbuchung")) << zeilen.join('\n').toStdString();

    // The totals: the withdrawal and the cash book's entry are neither income nor expense.
    EXPECT_EQ(form->findChild<DBEdit *>("DBEditBuchgProtokTotalEinnahme")->text(), "1.234,56 €");
    EXPECT_EQ(form->findChild<DBEdit *>("DBEditBuchgProtokTotalAusgabe")->text(), "80,00 €");
    EXPECT_EQ(form->findChild<DBEdit *>("DBEditBuchgProtokTotalSaldo")->text(), "1.154,56 €");
}

} // namespace
