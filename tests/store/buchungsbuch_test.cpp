// The ledger beside the booking protocol: assignments in their own file, refusals,
// the cash book never below zero, the cash-book entry of a withdrawal.
#include "storetest.h"

#include "akte/kategorien.h"
#include "basis/apperror.h"
#include "store/aktenlesen.h"
#include "store/buchungsbuch.h"
#include "store/buchungszuordnung.h"

#include <QDir>

namespace {

class BuchungsbuchTest : public StoreTest {
protected:
    // Ward 3 with a giro account (1) and a cash book (2); ward 17 with an account (5).
    // Bookings of ward 3: 10 a pension, 11 a withdrawal of 200 €, 12 cash spent.
    void fall() {
        zweiBetreute();
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoArt", "Girokonto"}},
                                    {{"KontoID", 2}, {"BetreuteID", 3}, {"KontoArt", "Handkasse"}},
                                    {{"KontoID", 5}, {"BetreuteID", 17}, {"KontoArt", "Girokonto"}}});
        setzeSaetze(m().cdsBuchgProtok,
                    {{{"ID", 10}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 1)}, {"Einnahme", 1234.56}, {"Text", "Rente"}},
                     {{"ID", 11}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 3)}, {"Ausgabe", 200.0},
                      {"Text", "Geldautomat"}, {"BelegNr", "GA-7"}},
                     {{"ID", 12}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 4)}, {"Ausgabe", 80.0},
                      {"Text", "Friseur"}}});
    }
    static QDateTime tag(int j, int mo, int t) { return naiveDateTime(QDate(j, mo, t)); }
    static Zuordnung zu(int konto, const QString &kategorie = {}, bool umbuchung = false) {
        Zuordnung z;
        z.kontoId = konto;
        z.kategorie = kategorie;
        z.umbuchung = umbuchung;
        return z;
    }
    void neuLaden() {
        modul.reset();
        gLoadAllDataAttempted = false;
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }
};

// The sums of the bookings shown from a crafted data file: one amount beyond what Geld
// holds, or two whose sum is, are refused with the German text, never read as nothing or
// wrapped into another figure; an amount that fits is summed exactly.
TEST_F(BuchungsbuchTest, SummenMitUeberlaufWerdenAbgelehnt) {
    fall();
    const QList<QPair<double, double>> faelle = {{1e17, 0}, {6e15, 6e15}};
    for (const auto &[erste, zweite] : faelle) {
        setzeSaetze(m().cdsBuchgProtok, {{{"ID", 1}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 1)}, {"Einnahme", erste}},
                                         {{"ID", 2}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 1)}, {"Einnahme", zweite}}});
        EXPECT_THROW(SummenDerAngezeigtenBuchungen(m()), akte::GeldUeberlauf) << erste;
    }
    setzeSaetze(m().cdsBuchgProtok, {{{"ID", 1}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 1)}, {"Einnahme", 6e15}},
                                     {{"ID", 2}, {"RechnungID", 3}, {"Datum", tag(2026, 2, 1)}, {"Ausgabe", 6e15}}});
    const BuchungsSummen s = SummenDerAngezeigtenBuchungen(m());
    EXPECT_EQ(s.einnahmen.cent(), 600'000'000'000'000'000);
    EXPECT_TRUE(s.saldo().istNull());
}

TEST_F(BuchungsbuchTest, AssignmentIsKeptInItsOwnFileAndTheBookingFileStaysAsItWas) {
    LoadAllData();
    fall();
    ASSERT_TRUE(SaveAllData());
    const QByteArray buchungsdatei = testsupport::readAll(daten + "cdsRechnungBuchung.xml");

    ASSERT_TRUE(KategorieHinzufuegen(m(), "Rundfunkbeitrag", akte::Richtung::Ausgabe).ok);
    const BuchungsErgebnis e = ZuordnungSetzen(m(), 10, zu(1, " rente/pension "));
    ASSERT_TRUE(e.ok) << e.fehler.toStdString();
    ASSERT_TRUE(ZuordnungSetzen(m(), 12, zu(1, "Rundfunkbeitrag")).ok);
    // A second assignment changes the row, it adds none.
    ASSERT_TRUE(ZuordnungSetzen(m(), 12, zu(1, "rundfunkbeitrag", true)).ok);
    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(testsupport::readAll(daten + "cdsRechnungBuchung.xml"), buchungsdatei);
    EXPECT_EQ(readDataPacketFile(daten + "cdsBuchgZuordnung.xml").rows.size(), 2);

    neuLaden();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    const akte::Bestand b = AkteLesen(m(), 3);
    ASSERT_EQ(b.buchungen.size(), 3);
    EXPECT_EQ(b.buchungen[0].kontoId, 1);
    EXPECT_EQ(b.buchungen[0].kategorie, "Rente/Pension"); // as the list spells it
    EXPECT_EQ(b.buchungen[2].kategorie, "Rundfunkbeitrag");
    EXPECT_TRUE(b.buchungen[2].umbuchung);
    EXPECT_EQ(b.buchungen[1].kontoId, 0);
    ASSERT_TRUE(KategorieFinden(m(), "RUNDFUNKBEITRAG"));
    EXPECT_EQ(KategorienLesen(m()).size(), akte::standardKategorien().size() + 1);
}

TEST_F(BuchungsbuchTest, FilesWithoutTheLedgerLoadUnchanged) {
    LoadAllData();
    fall();
    ASSERT_TRUE(SaveAllData());
    for (const char *datei : {"cdsBuchgZuordnung.xml", "cdsBelege.xml", "cdsKategorien.xml"})
        ASSERT_TRUE(QFile::remove(daten + QLatin1String(datei)));
    const QByteArray buchungsdatei = testsupport::readAll(daten + "cdsRechnungBuchung.xml");
    neuLaden();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    const akte::Bestand b = AkteLesen(m(), 3);
    ASSERT_EQ(b.buchungen.size(), 3);
    EXPECT_EQ(b.buchungen[0].einnahme, akte::Geld::ausCent(123456));
    for (const akte::Buchung &w : b.buchungen) {
        EXPECT_EQ(w.kontoId, 0);
        EXPECT_TRUE(w.kategorie.isEmpty());
    }
    EXPECT_EQ(KategorienLesen(m()).size(), akte::standardKategorien().size());
    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(testsupport::readAll(daten + "cdsRechnungBuchung.xml"), buchungsdatei);
}

TEST_F(BuchungsbuchTest, WrongAssignmentsAreRefusedAndChangeNothing) {
    fall();
    ASSERT_TRUE(ZuordnungSetzen(m(), 10, zu(1, "Rente/Pension")).ok);
    struct Fall {
        const char *name;
        int buchung;
        Zuordnung z;
        const char *teil;
    } faelle[] = {
        {"keine solche Buchung", 99, zu(1), "nicht (mehr) vorhanden"},
        {"Konto eines anderen", 10, zu(5), "gehört nicht zu diesem Betreuten"},
        {"unbekanntes Konto", 10, zu(77), "gehört nicht zu diesem Betreuten"},
        {"unbekannte Kategorie", 10, zu(1, "Lotto"), "„Lotto“ gibt es nicht"},
        {"sich selbst als Gegenbuchung", 10, [] { Zuordnung z = zu(1); z.gegenbuchungId = 10; return z; }(),
         "eigene Gegenbuchung"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const BuchungsErgebnis e = ZuordnungSetzen(m(), f.buchung, f.z);
        EXPECT_FALSE(e.ok);
        EXPECT_TRUE(e.fehler.contains(QString::fromUtf8(f.teil))) << e.fehler.toStdString();
        const Zuordnung jetzt = ZuordnungLesen(m(), 10);
        EXPECT_EQ(jetzt.kontoId, 1);
        EXPECT_EQ(jetzt.kategorie, "Rente/Pension");
    }
    EXPECT_EQ(BuchungsZuordnungDataset(m())->toPacket().rows.size(), 1);

    EXPECT_FALSE(KategorieHinzufuegen(m(), "  ", akte::Richtung::Ausgabe).ok);
    EXPECT_FALSE(KategorieHinzufuegen(m(), "steuern", akte::Richtung::Ausgabe).ok);
    EXPECT_FALSE(KategorieHinzufuegen(m(), akte::kOhneKategorie, akte::Richtung::Ausgabe).ok);
    EXPECT_FALSE(KategorieHinzufuegen(m(), QString(61, QLatin1Char('x')), akte::Richtung::Ausgabe).ok);
}

// Money paid out of the cash book before any came in is refused, naming the day and
// the balance; the refusal holds where the protocol posts a changed amount, too.
TEST_F(BuchungsbuchTest, CashBookNeverFallsBelowZero) {
    fall();
    const BuchungsErgebnis leer = ZuordnungSetzen(m(), 12, zu(2, akte::kKategorieBarbetrag));
    ASSERT_FALSE(leer.ok);
    EXPECT_TRUE(leer.fehler.contains("04.02.2026")) << leer.fehler.toStdString();
    EXPECT_TRUE(leer.fehler.contains("-80,00 €")) << leer.fehler.toStdString();
    EXPECT_EQ(ZuordnungLesen(m(), 12).kontoId, 0);

    // The withdrawal's entry fills the cash book; then the payment fits.
    ASSERT_TRUE(ZuordnungSetzen(m(), 11, zu(1, {}, true)).ok);
    const auto g = BarabhebungGegenbuchung(m(), 11);
    ASSERT_TRUE(g);
    ASSERT_GT(GegenbuchungAnlegen(m(), *g), 0);
    ASSERT_TRUE(ZuordnungSetzen(m(), 12, zu(2, akte::kKategorieBarbetrag)).ok);

    // Raising the payment to 200,01 € in the protocol is refused at the post.
    Dataset *bp = m().cdsBuchgProtok;
    bp->setMasterSource(nullptr);
    ASSERT_TRUE(bp->locate("ID", 12));
    bp->edit();
    bp->fieldByName("Ausgabe")->setValue(200.01);
    try {
        bp->post();
        FAIL() << "the post went through";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains("04.02.2026")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("-0,01 €")) << e.text().toStdString();
    }
    EXPECT_EQ(bp->state(), DatasetState::Edit);
    bp->fieldByName("Ausgabe")->setValue(200.0);
    bp->post();
    EXPECT_EQ(BuchungLesen(m(), 12)->ausgabe, akte::Geld::ausCent(20000));

    // Taking the withdrawal's entry out of the cash book would leave the payment uncovered.
    const int kasse = ZuordnungLesen(m(), 11).gegenbuchungId;
    const BuchungsErgebnis weg = ZuordnungSetzen(m(), kasse, zu(1, {}, true));
    EXPECT_FALSE(weg.ok);
    EXPECT_TRUE(weg.fehler.contains("-200,00 €")) << weg.fehler.toStdString();
}

TEST_F(BuchungsbuchTest, WithdrawalCreatesTheCashBookEntryLinkedBothWays) {
    fall();
    // Not yet a transfer: nothing to create.
    ASSERT_TRUE(ZuordnungSetzen(m(), 11, zu(1)).ok);
    EXPECT_FALSE(BarabhebungGegenbuchung(m(), 11));
    ASSERT_TRUE(ZuordnungSetzen(m(), 11, zu(1, {}, true)).ok);
    // Income or a booking already in the cash book: no withdrawal.
    ASSERT_TRUE(ZuordnungSetzen(m(), 10, zu(1, {}, true)).ok);
    EXPECT_FALSE(BarabhebungGegenbuchung(m(), 10));

    const auto g = BarabhebungGegenbuchung(m(), 11);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kontoId, 2);
    EXPECT_EQ(g->betrag, akte::Geld::ausCent(20000));
    EXPECT_EQ(g->datum.date(), QDate(2026, 2, 3));
    const int neu = GegenbuchungAnlegen(m(), *g);
    ASSERT_GT(neu, 12);

    const std::optional<akte::Buchung> kasse = BuchungLesen(m(), neu);
    ASSERT_TRUE(kasse);
    EXPECT_EQ(kasse->betreuteId, 3);
    EXPECT_EQ(kasse->einnahme, akte::Geld::ausCent(20000));
    EXPECT_TRUE(kasse->ausgabe.istNull());
    EXPECT_EQ(kasse->kontoId, 2);
    EXPECT_TRUE(kasse->umbuchung);
    EXPECT_EQ(kasse->gegenbuchungId, 11);
    EXPECT_EQ(kasse->belegNr, "GA-7");
    EXPECT_EQ(ZuordnungLesen(m(), 11).gegenbuchungId, neu);
    EXPECT_TRUE(ZuordnungLesen(m(), 11).umbuchung);
    // Asked again (or confirmed twice), nothing more is created.
    EXPECT_FALSE(BarabhebungGegenbuchung(m(), 11));
    EXPECT_EQ(GegenbuchungAnlegen(m(), *g), 0);
    EXPECT_EQ(AkteLesen(m(), 3).buchungen.size(), 4);

    // The entry deleted: its row goes and the withdrawal forgets the link.
    ZuordnungEntfernen(m(), neu);
    EXPECT_EQ(ZuordnungLesen(m(), neu).kontoId, 0);
    EXPECT_EQ(ZuordnungLesen(m(), 11).gegenbuchungId, 0);
    EXPECT_TRUE(ZuordnungLesen(m(), 11).umbuchung);
}

} // namespace
