// Statements into the booking protocol of a ward: duplicates, the ward of the
// account, all-or-nothing insertion, the account balance and the preview model.
#include <gtest/gtest.h>

#include "qstringprint.h"

#include "basis/apperror.h"
#include "csvauszug.h"
#include "dataset/datapacket.h"
#include "datensaetze.h"
#include "kontoauszug/kontoauszugimport.h"
#include "kontoauszug/kontoauszugmodell.h"
#include "store/aktenlesen.h"
#include "store/buchungsreferenzen.h"
#include "store/buchungszuordnung.h"
#include "store/store.h"
#include "testsupport.h"

#include <memory>

namespace {

// Builds the path of a statement file in the kontoauszug folder of the test data directory.
QString fixture(const QString &name) { return testsupport::testDataDir() + "/kontoauszug/" + name; }

// Each test starts from a fresh program folder and a fresh TDataModule3 holding the same two
// wards, two accounts and one booking of ward 17, so tests share no state.
class KontoauszugImport : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is named after the running test, with '/' replaced by '_' so the name
        // stays a single path component.
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        // The program folder is set before the module is built, and the module is created only
        // after it.
        setProgrammOrdnerForTesting(programm);
        modul = std::make_unique<TDataModule3>();
        // Wards 3 and 17; the March statement's account belongs to 3, the April one to 17.
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}},
                                      {{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}}});
        // Account 1 keeps its IBAN with spaces while the statement names it without, and only
        // account 1 has a Stichtag. The closing balance checked later is 2.033,56, so the six
        // imported March bookings must add up to 2.033,56 - 954,90 = 1.078,66.
        setzeSaetze(m().cdsKonten,
                    // 954,90 plus the March bookings give the statement's closing balance.
                    {{{"KontoID", 1}, {"BetreuteID", 3}, {"IBAN", "DE89 3704 0044 0532 0130 00"}, {"KontoStand", 954.9},
                      {"Stichtag", QDate(2026, 2, 28)}},
                     {{"KontoID", 2}, {"BetreuteID", 17}, {"IBAN", "DE75512108001245126199"}, {"KontoStand", 7.0}}});
        // Ward 17 has a booking with the reference of the March credit: that is no
        // duplicate for ward 3.
        setzeSaetze(m().cdsBuchgProtok, {{{"ID", 1},
                                          {"RechnungID", 17},
                                          {"Datum", naiveDateTime(QDate(2026, 3, 2))},
                                          {"Einnahme", 1234.56},
                                          {"Ausgabe", 0.0},
                                          {"BelegNr", "2026030200001"},
                                          {"Text", "Rentenkasse Nord: Rente 03/2026"}}});
    }
    // The module is destroyed at the end of every test, so the next SetUp builds it anew.
    void TearDown() override {
        modul.reset();
    }

    TDataModule3 &m() { return *modul; }
    // The dataset of references kept beside the bookings; later tests read its columns 2 and 3 as
    // the bank's reference and the end-to-end reference.
    Dataset *referenzen() { return BuchungsReferenzDataset(*modul); }

    // Returns the protocol rows whose column 1 (RechnungID) equals the ward, in packet order, each
    // copied into a QVariantList so tests can index its columns.
    QList<QVariantList> zeilen(int ward) {
        QList<QVariantList> r;
        const DataPacket p = m().cdsBuchgProtok->toPacket();
        for (const auto &row : p.rows)
            if (row.value(1).toInt() == ward)
                r.append(QVariantList(row.begin(), row.end()));
        return r;
    }

    std::unique_ptr<TDataModule3> modul;
    QString programm;
};

} // namespace

// The March camt.053 statement has seven entries, one of them pending. A first import takes the
// other six and sets the balance; the same file a second time offers none of them and imports
// nothing.
TEST_F(KontoauszugImport, ErsterImportUndZweiterImportderselbenDatei) {
    // The pending entry counts neither as present nor as selected, which is why the counts give 0
    // + 1 + 6 = 7 entries.
    KontoauszugVorschau v = KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3);
    ASSERT_EQ(v.posten.size(), 7);
    EXPECT_EQ(v.vorhandenAnzahl(), 0); // ward 17's booking does not count
    EXPECT_EQ(v.vorgemerktAnzahl(), 1);
    EXPECT_EQ(v.ausgewaehltAnzahl(), 6);
    EXPECT_EQ(v.andererBetreuter(), 0);
    EXPECT_FALSE(v.kontoOhneBetreuten());

    // KontoauszugUebernehmen writes only the selected entries and reports the pending one apart
    // from the imported ones.
    const KontoauszugErgebnis e = KontoauszugUebernehmen(m(), v);
    EXPECT_EQ(e.importiert, 6);
    EXPECT_EQ(e.vorgemerkt, 1);
    EXPECT_TRUE(e.saldoGesetzt); // no reconciliation needed: the figures agree
    EXPECT_TRUE(e.abgleiche.isEmpty());

    // The indexing below relies on the six rows coming back in the order of the statement's
    // entries.
    const QList<QVariantList> z = zeilen(3);
    ASSERT_EQ(z.size(), 6);
    // ID, RechnungID, Datum, Art, Einnahme, Ausgabe, BelegNr, Text
    EXPECT_EQ(z[0][2].toDateTime(), naiveDateTime(QDate(2026, 3, 2)));
    EXPECT_EQ(z[0][3].toString(), "Gutschrift");
    EXPECT_DOUBLE_EQ(z[0][4].toDouble(), 1234.56);
    // An income booking leaves Ausgabe null rather than writing 0, and an expense leaves Einnahme
    // empty in the same way.
    EXPECT_TRUE(z[0][5].isNull()); // the other side empty, as in a booking typed by hand
    EXPECT_EQ(z[0][6].toString(), "2026030200001");
    EXPECT_EQ(z[0][7].toString(), "Rentenkasse Nord: Rente 03/2026");
    EXPECT_DOUBLE_EQ(z[1][5].toDouble(), 45.10);
    EXPECT_EQ(z[1][3].toString(), "Lastschrift");
    EXPECT_EQ(z[1][7].toString(), "Stadtwerke Musterstadt: Abschlag Strom März");
    // The reversal of the 45,10 debit comes in as income of 45,10, so the two cancel in the
    // balance.
    EXPECT_DOUBLE_EQ(z[2][4].toDouble(), 45.10); // the reversal, as the bank books it
    EXPECT_EQ(z[2][3].toString(), "Rückbuchung");
    EXPECT_EQ(z[5][7].toString(), "Entgelt"); // no counterparty, no remittance
    EXPECT_DOUBLE_EQ(z[5][5].toDouble(), 5.90);

    // The ward's account takes the newer closing balance.
    {
        Dataset *k = m().cdsKonten;
        const AlleSaetzeFreigestellt alle(k);
        ASSERT_TRUE(k->locate("KontoID", 1));
        // The closing balance of 31.03. is newer than the recorded Stichtag of 28.02., so both
        // amount and date are replaced: 954,90 + 1.078,66 = 2.033,56.
        EXPECT_DOUBLE_EQ(k->fieldByName("KontoStand")->asFloat(), 2033.56);
        EXPECT_EQ(k->fieldByName("Stichtag")->asDate(), QDate(2026, 3, 31));
        // Ward 17's account is not named by the statement and keeps its 7,00.
        ASSERT_TRUE(k->locate("KontoID", 2));
        EXPECT_DOUBLE_EQ(k->fieldByName("KontoStand")->asFloat(), 7.0);
    }

    // The summary formats amounts with a dot before thousands and a comma before cents, and dates
    // as dd.MM.yyyy.
    const QString text = KontoauszugZusammenfassung(e);
    EXPECT_TRUE(text.contains("6 Buchungen wurden importiert.")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 vorgemerkter Umsatz wurde nicht importiert.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Neuer Kontostand: 2.033,56 € am 31.03.2026.")) << text.toStdString();

    // The same file again: everything is there already, nothing is imported.
    const KontoauszugVorschau v2 = KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3);
    EXPECT_EQ(v2.vorhandenAnzahl(), 6);
    EXPECT_EQ(v2.ausgewaehltAnzahl(), 0);
    const KontoauszugErgebnis e2 = KontoauszugUebernehmen(m(), v2);
    EXPECT_EQ(e2.importiert, 0);
    EXPECT_EQ(e2.doppelt, 6);
    EXPECT_EQ(zeilen(3).size(), 6);
    EXPECT_TRUE(KontoauszugZusammenfassung(e2).contains("6 Buchungen waren bereits vorhanden"));
}

// This CSV from another bank carries no bank reference, so an entry is matched only by its date,
// amount and text.
TEST_F(KontoauszugImport, CsvOhneReferenzWirdNachDatumBetragUndTextErkannt) {
    // The file is read anew on every call, so the second preview is compared against the protocol
    // as the first import left it.
    const auto lesen = [&] { return KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("andere_bank.csv")), 17); };
    KontoauszugVorschau v = lesen();
    EXPECT_EQ(v.ausgewaehltAnzahl(), 3);
    // An entry the user unticks is counted as abgewaehlt and is not written.
    v.posten[2].ausgewaehlt = false; // the guardian leaves one out
    const KontoauszugErgebnis e = KontoauszugUebernehmen(m(), v);
    EXPECT_EQ(e.importiert, 2);
    EXPECT_EQ(e.abgewaehlt, 1);
    EXPECT_FALSE(e.saldoGesetzt); // a CSV has no closing balance
    // The two imported entries are now found. The one left out is still new and is offered ticked
    // again.
    const KontoauszugVorschau v2 = lesen();
    EXPECT_TRUE(v2.posten[0].vorhanden);
    EXPECT_TRUE(v2.posten[1].vorhanden);
    EXPECT_FALSE(v2.posten[2].vorhanden);
    EXPECT_TRUE(v2.posten[2].ausgewaehlt);
}

// Two identical bookings on one day are both imported. Matching pairs each existing booking with
// one entry only, so a third identical entry leaves 2 present and 1 new.
TEST_F(KontoauszugImport, GleicheBuchungenEinesTagesWerdenEinzelnGezaehlt) {
    const QByteArray csv = "Buchungstag;Verwendungszweck;Betrag\n"
                           "01.02.2026;Kiosk;-2,00\n"
                           "01.02.2026;Kiosk;-2,00\n";
    // csvAuszug parses CSV bytes held in memory instead of a fixture file; this CSV has no column
    // naming the account.
    Kontoauszug a = csvAuszug(csv);
    KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), {a}, 3));
    a.umsaetze.append(a.umsaetze.first()); // a third one on the same day is new
    const KontoauszugVorschau v = KontoauszugVorbereiten(m(), {a}, 3);
    EXPECT_EQ(v.vorhandenAnzahl(), 2);
    EXPECT_EQ(v.ausgewaehltAnzahl(), 1);
}

// A statement whose IBAN is the ward's cash book (a "Handkasse" with the IBAN typed by
// mistake): what would take it below zero is not imported at all.
TEST_F(KontoauszugImport, HandkasseMitDerIbanDesAuszugsFaelltNichtUnterNull) {
    // Replaces both accounts with a single Handkasse for ward 3 whose IBAN, without spaces, is the
    // one the CSV names.
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoArt", "Handkasse"},
                                 {"IBAN", "DE89370400440532013000"}}});
    // With no balance recorded, the running total is 20,00 after 01.02. and 20,00 - 25,00 = -5,00
    // on 02.02.; the error names that day and that amount.
    const QByteArray csv = "Auftragskonto;Buchungstag;Verwendungszweck;Betrag\n"
                           "DE89370400440532013000;01.02.2026;Einzahlung;20,00\n"
                           "DE89370400440532013000;02.02.2026;Kiosk;-25,00\n";
    const KontoauszugVorschau v = KontoauszugVorbereiten(m(), {csvAuszug(csv)}, 3);
    // A snapshot of the protocol, so the test can show that the rejected import wrote no row at
    // all, not even the 20,00 deposit.
    const DataPacket vorher = m().cdsBuchgProtok->toPacket();
    try {
        KontoauszugUebernehmen(m(), v);
        FAIL() << "übernommen";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains("am 02.02.2026")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("-5,00 €")) << e.text().toStdString();
    }
    EXPECT_EQ(m().cdsBuchgProtok->toPacket().rows, vorher.rows);
    // The refused import leaves no category assignment behind either.
    EXPECT_TRUE(BuchungsZuordnungDataset(m())->toPacket().rows.isEmpty());
}

// A failure in the middle of an import takes back the rows already written, leaves their
// assignments out, returns the protocol to Browse and leaves the balance alone.
TEST_F(KontoauszugImport, FehlerLaesstDasProtokollWieEsWar) {
    Dataset *bp = m().cdsBuchgProtok;
    const DataPacket vorher = bp->toPacket();
    int neue = 0;
    // The hook runs on each new record. It throws on the third, so two rows already exist when the
    // failure comes.
    bp->onNewRecord = [&](Dataset &) {
        if (++neue == 3)
            throw AppError("Testfehler beim dritten Satz");
    };
    const KontoauszugVorschau v = KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3);
    try {
        KontoauszugUebernehmen(m(), v);
        FAIL() << "kein Fehler";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "Testfehler beim dritten Satz");
    }
    // The hook is cleared before the protocol is read back for the comparison.
    bp->onNewRecord = nullptr;
    const DataPacket nachher = bp->toPacket();
    EXPECT_EQ(nachher.rows, vorher.rows);
    // nor does the ledger keep a row of the bookings taken back
    EXPECT_TRUE(BuchungsZuordnungDataset(m())->toPacket().rows.isEmpty());
    EXPECT_EQ(bp->state(), DatasetState::Browse);
    // the account balance is untouched as well
    Dataset *k = m().cdsKonten;
    const AlleSaetzeFreigestellt alle(k);
    ASSERT_TRUE(k->locate("KontoID", 1));
    // 954,90 is the balance from SetUp, so the March closing balance of this failed import was
    // never set.
    EXPECT_DOUBLE_EQ(k->fieldByName("KontoStand")->asFloat(), 954.9);
}

// The March IBAN belongs to account 1 of ward 3. A preview for ward 17 reports that ward's ID, and
// importing into 17 anyway does not touch account 1's balance.
TEST_F(KontoauszugImport, KontoEinesAnderenBetreutenOderKeines) {
    const QList<Kontoauszug> maerz = KontoauszugLesen(fixture("camt053_v02.xml"));
    KontoauszugVorschau v = KontoauszugVorbereiten(m(), maerz, 17);
    EXPECT_EQ(v.andererBetreuter(), 3);
    // Imported into 17 anyway: the account of ward 3 keeps its balance.
    const KontoauszugErgebnis e = KontoauszugUebernehmen(m(), v);
    EXPECT_FALSE(e.saldoGesetzt);

    QList<Kontoauszug> fremd = maerz;
    // An IBAN that no account holds gives kontoOhneBetreuten, and no other ward is reported.
    fremd[0].iban = "DE02120300000000202051";
    const KontoauszugVorschau v2 = KontoauszugVorbereiten(m(), fremd, 3);
    EXPECT_TRUE(v2.kontoOhneBetreuten());
    EXPECT_EQ(v2.andererBetreuter(), 0);
}

// A recorded Stichtag of 10.04. is later than the statement's closing date of 31.03., so the older
// closing balance does not replace it and 954,90 stays.
TEST_F(KontoauszugImport, AeltererAuszugUeberschreibtKeinenNeuerenKontostand) {
    Dataset *k = m().cdsKonten;
    {
        const AlleSaetzeFreigestellt alle(k);
        ASSERT_TRUE(k->locate("KontoID", 1));
        k->edit();
        k->fieldByName("Stichtag")->setValue(QDate(2026, 4, 10));
        k->post();
    }
    const KontoauszugErgebnis e =
        KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3));
    EXPECT_FALSE(e.saldoGesetzt);
    const AlleSaetzeFreigestellt alle(k);
    ASSERT_TRUE(k->locate("KontoID", 1));
    EXPECT_DOUBLE_EQ(k->fieldByName("KontoStand")->asFloat(), 954.9);
}

// The protocol is linked to a master source through master fields. After an import into ward 17,
// both are back as they were before.
TEST_F(KontoauszugImport, AnsichtDesProtokollsBleibt) {
    Dataset *bp = m().cdsBuchgProtok;
    DataSource *master = bp->masterSource();
    const QString felder = bp->masterFields();
    KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v08.xml")), 17));
    EXPECT_EQ(bp->masterSource(), master);
    EXPECT_EQ(bp->masterFields(), felder);
}

// The import and the balance taken after the reconciliation change records the
// window does not show; what the window shows, and where it stands, comes back.
TEST_F(KontoauszugImport, FilterUndAktuellerSatzBleiben) {
    Dataset *bp = m().cdsBuchgProtok;
    Dataset *k = m().cdsKonten;
    // The window shows ward 17: the protocol through its link, the accounts by a filter.
    ASSERT_TRUE(m().cdsBetreute->locate("BetreuteID", 17));
    k->setFilter("BetreuteID = 17");
    k->setFiltered(true);
    ASSERT_EQ(bp->recordCount(), 1);
    ASSERT_EQ(k->recordCount(), 1);
    // Captures what the window sees of a dataset: whether it is filtered, the filter text, its
    // master source, its record count and the ID of the current record.
    const auto ansicht = [&](Dataset *ds, const char *id) {
        return std::tuple{ds->isFiltered(), ds->filter(), ds->masterSource(), ds->recordCount(),
                          ds->fieldByName(id)->asInteger()};
    };
    const auto bpVorher = ansicht(bp, "ID"), kVorher = ansicht(k, "KontoID");
    // The import writes bookings and a balance for ward 3, none of which the window is showing.
    KontoauszugErgebnis e =
        KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3));
    EXPECT_EQ(e.importiert, 6);
    EXPECT_TRUE(e.saldoGesetzt);
    EXPECT_EQ(ansicht(bp, "ID"), bpVorher);
    EXPECT_EQ(ansicht(k, "KontoID"), kVorher);

    // A reconciliation built by hand: account 1, closing balance 123,45 € on 30.04.2026.
    KontoauszugAbgleich a;
    a.iban = "DE89370400440532013000";
    a.kontoId = 1;
    a.schluss = akte::Geld::ausCent(12345);
    a.schlussDatum = QDate(2026, 4, 30);
    // Taking over the balance changes account 1, which is outside the ward-17 filter. The view
    // comes back unchanged and the accounts dataset is left in Browse.
    ASSERT_TRUE(KontoauszugSaldoUebernehmen(m(), a, e));
    EXPECT_EQ(ansicht(k, "KontoID"), kVorher);
    EXPECT_EQ(k->state(), DatasetState::Browse);
}

// Row 6 is the pending entry. It offers no check box, refuses a check state and shows "vorgemerkt"
// as its hint.
TEST_F(KontoauszugImport, VorschauModell) {
    KontoauszugModell modell(KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3));
    ASSERT_EQ(modell.rowCount(), 7);
    const QModelIndex pending = modell.index(6, KontoauszugModell::SpalteAuswahl);
    EXPECT_FALSE(modell.flags(pending) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(modell.setData(pending, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(modell.data(modell.index(6, KontoauszugModell::SpalteHinweis)).toString(), "vorgemerkt");
    const QModelIndex erste = modell.index(0, KontoauszugModell::SpalteAuswahl);
    EXPECT_EQ(modell.data(erste, Qt::CheckStateRole).toInt(), Qt::Checked);
    // Unticking row 0 changes the underlying preview, so the selected count drops from 6 to 5.
    EXPECT_TRUE(modell.setData(erste, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(modell.vorschau().ausgewaehltAnzahl(), 5);
    EXPECT_EQ(modell.data(modell.index(1, KontoauszugModell::SpalteBetrag)).toString(), "-45,10 €");
    EXPECT_EQ(modell.data(modell.index(1, KontoauszugModell::SpalteDatum)).toString(), "05.03.2026");
    // Unticking all leaves none selected; the pending row was never selected in the first place.
    modell.alleAuswaehlen(false);
    EXPECT_EQ(modell.vorschau().ausgewaehltAnzahl(), 0);

    // After a real import, a new model marks the first row "bereits vorhanden" and shows it
    // unchecked.
    KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3));
    KontoauszugModell nochmal(KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("camt053_v02.xml")), 3));
    EXPECT_EQ(nochmal.data(nochmal.index(0, KontoauszugModell::SpalteHinweis)).toString(), "bereits vorhanden");
    EXPECT_EQ(nochmal.data(nochmal.index(0, KontoauszugModell::SpalteAuswahl), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The same account exported twice: as camt.053 (bank and end-to-end reference) and as
// the savings bank's CSV (end-to-end reference only, other texts). Whichever comes
// second offers nothing ticked; the references of the first are kept beside the
// booking. (rente_camt053.xml and rente_sparkasse.csv are made up for these tests.)
TEST_F(KontoauszugImport, DieselbenBuchungenAusCamtUndCsvInBeidenReihenfolgen) {
    const QStringList reihenfolgen[] = {{"rente_camt053.xml", "rente_sparkasse.csv"},
                                        {"rente_sparkasse.csv", "rente_camt053.xml"}};
    // Each order starts from an empty protocol and an empty reference list. The first file imports
    // both bookings, and the second finds both as present whatever format came first.
    for (const QStringList &dateien : reihenfolgen) {
        SCOPED_TRACE(dateien.join(" dann ").toStdString());
        setzeSaetze(m().cdsBuchgProtok, {});
        setzeSaetze(referenzen(), {});
        const KontoauszugVorschau erste = KontoauszugVorbereiten(m(), KontoauszugLesen(fixture(dateien[0])), 3);
        ASSERT_EQ(erste.ausgewaehltAnzahl(), 2);
        EXPECT_EQ(KontoauszugUebernehmen(m(), erste).importiert, 2);

        const KontoauszugVorschau zweite = KontoauszugVorbereiten(m(), KontoauszugLesen(fixture(dateien[1])), 3);
        ASSERT_EQ(zweite.posten.size(), 2);
        EXPECT_EQ(zweite.vorhandenAnzahl(), 2);
        EXPECT_EQ(zweite.ausgewaehltAnzahl(), 0);
        EXPECT_EQ(KontoauszugUebernehmen(m(), zweite).importiert, 0);
        EXPECT_EQ(zeilen(3).size(), 2);
    }
    // Kept beside the bookings: the bank's reference and the end-to-end reference; the
    // CSV names only the latter.
    QStringList gesehen;
    // These are the references left by the last order, where the CSV came first. Its bank
    // reference is empty, and the camt import that followed wrote nothing because none of its
    // entries were imported.
    for (const auto &row : referenzen()->toPacket().rows)
        gesehen << row.value(2).toString() + "/" + row.value(3).toString();
    EXPECT_EQ(gesehen, (QStringList{"/MIETE-2026-02", "/RENTE-2026-02"}));

    setzeSaetze(m().cdsBuchgProtok, {});
    setzeSaetze(referenzen(), {});
    // Imported alone, the camt statement keeps both the bank's reference and the end-to-end
    // reference of each booking.
    KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("rente_camt053.xml")), 3));
    gesehen.clear();
    for (const auto &row : referenzen()->toPacket().rows)
        gesehen << row.value(2).toString() + "/" + row.value(3).toString();
    EXPECT_EQ(gesehen, (QStringList{"2026020200007/MIETE-2026-02", "2026022700042/RENTE-2026-02"}));

    // The same day and amount with another reference and another text is a booking of its own.
    Kontoauszug anders = KontoauszugLesen(fixture("rente_sparkasse.csv")).first();
    // The chained assignment gives the entry a new reference and a new end-to-end reference at
    // once.
    anders.umsaetze[1].referenz = anders.umsaetze[1].endeZuEnde = "RENTE-2026-03";
    anders.umsaetze[1].verwendungszweck = "Rente 04/2026";
    const KontoauszugVorschau v = KontoauszugVorbereiten(m(), {anders}, 3);
    // The first entry is unchanged and still found. The second keeps its day and amount but
    // differs in reference and text, so it is new and ticked.
    EXPECT_TRUE(v.posten[0].vorhanden);
    EXPECT_FALSE(v.posten[1].vorhanden);
    EXPECT_TRUE(v.posten[1].ausgewaehlt);
}

// A closing balance the recorded balance and the imported bookings do not give is not
// set silently: the import returns the reconciliation, and only an agreed one is set.
TEST_F(KontoauszugImport, SchlusssaldoMitDifferenzWirdErstAbgeglichen) {
    Dataset *k = m().cdsKonten;
    {
        const AlleSaetzeFreigestellt alle(k);
        ASSERT_TRUE(k->locate("KontoID", 1));
        k->edit();
        k->fieldByName("KontoStand")->setValue(1780.44);
        k->fieldByName("Stichtag")->setValue(QDate(2026, 1, 31));
        k->post();
    }
    // Reads account 1's balance and date inside the same AlleSaetzeFreigestellt scope that the
    // other reads of account 1 use.
    const auto stand = [&] {
        const AlleSaetzeFreigestellt alle(k);
        EXPECT_TRUE(k->locate("KontoID", 1));
        return std::pair<double, QDate>{k->fieldByName("KontoStand")->asFloat(), k->fieldByName("Stichtag")->asDate()};
    };
    KontoauszugErgebnis e =
        KontoauszugUebernehmen(m(), KontoauszugVorbereiten(m(), KontoauszugLesen(fixture("rente_camt053.xml")), 3));
    EXPECT_EQ(e.importiert, 2);
    // The bookings are imported, but the balance is held back and returned as one reconciliation
    // instead.
    EXPECT_FALSE(e.saldoGesetzt);
    ASSERT_EQ(e.abgleiche.size(), 1);
    const KontoauszugAbgleich &a = e.abgleiche[0];
    EXPECT_EQ(a.kontoId, 1);
    EXPECT_EQ(a.erwartet(), akte::Geld::ausCent(193056)); // 1.780,44 - 300,00 + 450,12
    EXPECT_EQ(a.schluss, akte::Geld::ausCent(-9550));
    EXPECT_EQ(a.differenz(), akte::Geld::ausCent(-202606));
    EXPECT_EQ(stand(), (std::pair<double, QDate>{1780.44, QDate(2026, 1, 31)})) << "not set before the guardian agrees";
    EXPECT_EQ(KontoauszugAbgleichText(a),
              "Der Schlusssaldo des Kontoauszugs ergibt sich nicht aus dem bisherigen Kontostand und den importierten "
              "Buchungen.\n\nKonto DE89370400440532013000\nBisheriger Kontostand am 31.01.2026: 1.780,44 €\n"
              "2 importierte Buchungen: +150,12 €\nErgibt: 1.930,56 €\n"
              "Schlusssaldo laut Kontoauszug am 28.02.2026: -95,50 €\nDifferenz: -2.026,06 €\n\n"
              "Soll der Schlusssaldo trotzdem als neuer Kontostand übernommen werden?");
    EXPECT_TRUE(KontoauszugZusammenfassung(e).contains(
        "Der Schlusssaldo -95,50 € am 28.02.2026 wurde nicht als Kontostand übernommen (Differenz -2.026,06 €)."));

    // Once the user agrees, the closing balance and its date are set even though they differ from
    // the expected figure.
    ASSERT_TRUE(KontoauszugSaldoUebernehmen(m(), a, e));
    EXPECT_EQ(stand(), (std::pair<double, QDate>{-95.5, QDate(2026, 2, 28)}));
    // With the reconciliation cleared, the summary reports the new balance instead of the
    // held-back one.
    e.abgleiche.clear();
    EXPECT_TRUE(KontoauszugZusammenfassung(e).contains("Neuer Kontostand: -95,50 € am 28.02.2026."));
}

namespace {

// Builds an entry whose booking and value date are the same day. The amount is given in cents, and
// a positive amount makes it a credit while zero or a negative amount makes it a debit.
Kontoumsatz umsatz(const QDate &tag, qint64 cent, const QString &name, const QString &iban = {},
                   const QString &zweck = QStringLiteral("Zahlung")) {
    Kontoumsatz u;
    u.buchungstag = u.valuta = tag;
    u.betrag = akte::Geld::ausCent(cent);
    u.gegenName = name;
    u.gegenIban = iban;
    u.verwendungszweck = zweck;
    u.art = cent > 0 ? QStringLiteral("Gutschrift") : QStringLiteral("Lastschrift");
    return u;
}

// Builds a statement from a fixed source name, an IBAN and the given entries. Everything else,
// balances included, is left at its default.
Kontoauszug auszugVon(const QString &iban, const QList<Kontoumsatz> &umsaetze) {
    Kontoauszug a;
    a.quelle = QStringLiteral("test.xml");
    a.iban = iban;
    a.umsaetze = umsaetze;
    return a;
}

} // namespace

// An imported booking belongs to the ward's account whose IBAN the statement names,
// however the IBAN was typed; another ward's account is none of this ward's.
TEST_F(KontoauszugImport, BuchungGehoertZumKontoDerIban) {
    const QList<Kontoauszug> maerz = KontoauszugLesen(fixture("camt053_v02.xml"));
    const KontoauszugVorschau v = KontoauszugVorbereiten(m(), maerz, 3);
    for (const KontoauszugPosten &p : v.posten)
        EXPECT_EQ(p.kontoId, 1);
    KontoauszugUebernehmen(m(), v);
    const akte::Bestand b = AkteLesen(m(), 3);
    int gezaehlt = 0;
    for (const akte::Buchung &w : b.buchungen)
        if (w.betreuteId == 3) {
            EXPECT_EQ(w.kontoId, 1) << w.text.toStdString();
            ++gezaehlt;
        }
    EXPECT_EQ(gezaehlt, 6);

    for (const KontoauszugPosten &p : KontoauszugVorbereiten(m(), maerz, 17).posten)
        EXPECT_EQ(p.kontoId, 0);
}

// The category comes from the ward's earlier bookings of the same counterparty IBAN or
// name in the same direction; nothing where no rule matches, and nothing is assigned then.
TEST_F(KontoauszugImport, KategorieVorschlagAusFrueherenBuchungen) {
    // Ward 3 has bookings of a pension fund, a utility and a savings transfer, and ward 17 has a
    // care home booking. Booking 24 is dated 01.02., before booking 20 of 02.02., so booking 20's
    // "Rente/Pension" is the expected proposal rather than 24's "Sonstige Einnahmen".
    const auto tag = [](int t) { return naiveDateTime(QDate(2026, 2, t)); };
    setzeSaetze(m().cdsBuchgProtok,
                {{{"ID", 20}, {"RechnungID", 3}, {"Datum", tag(2)}, {"Einnahme", 1234.56},
                  {"Text", "Rentenkasse Nord: Rente 02/2026"}},
                 {{"ID", 21}, {"RechnungID", 3}, {"Datum", tag(5)}, {"Ausgabe", 45.1},
                  {"Text", "Stadtwerke Musterstadt: Abschlag"}},
                 {{"ID", 22}, {"RechnungID", 17}, {"Datum", tag(6)}, {"Ausgabe", 2100.0},
                  {"Text", "Pflegeheim Sonnenhof: Heimkosten"}},
                 {{"ID", 23}, {"RechnungID", 3}, {"Datum", tag(7)}, {"Ausgabe", 500.0}, {"Text", "Sparbuch: Übertrag"}},
                 // A later booking of the same counterparty speaks last.
                 {{"ID", 24}, {"RechnungID", 3}, {"Datum", tag(1)}, {"Einnahme", 10.0},
                  {"Text", "Rentenkasse Nord: Nachzahlung"}}});
    setzeSaetze(BuchungsZuordnungDataset(m()),
                {{{"ZuordnungID", 1}, {"BuchungID", 20}, {"Kategorie", "Rente/Pension"}},
                 {{"ZuordnungID", 2}, {"BuchungID", 21}, {"Kategorie", "Miete und Nebenkosten"},
                  {"GegenIBAN", "DE02120300000000202051"}},
                 {{"ZuordnungID", 3}, {"BuchungID", 22}, {"Kategorie", "Heim- und Unterkunftskosten"}},
                 {{"ZuordnungID", 4}, {"BuchungID", 23}, {"Kategorie", "Sonstige Ausgaben"}, {"Umbuchung", true}},
                 {{"ZuordnungID", 5}, {"BuchungID", 24}, {"Kategorie", "Sonstige Einnahmen"}}});
    // The cases cover, in order: a name matched despite case and a double space; an IBAN matched
    // despite spaces; a payment to the pension fund, whose earlier bookings are all income;
    // another ward's counterparty; a booking flagged as Umbuchung; and an unknown name.
    struct Fall {
        const char *name;
        Kontoumsatz u;
        const char *kategorie;
    } faelle[] = {
        {"derselbe Name", umsatz(QDate(2026, 3, 2), 123456, "RENTENKASSE  nord"), "Rente/Pension"},
        {"dieselbe IBAN", umsatz(QDate(2026, 3, 5), -4700, "SWM Versorgung GmbH", "DE02 1203 0000 0000 2020 51"),
         "Miete und Nebenkosten"},
        {"anderer Richtung", umsatz(QDate(2026, 3, 6), -500, "Rentenkasse Nord"), ""},
        {"anderer Betreuter", umsatz(QDate(2026, 3, 7), -210000, "Pflegeheim Sonnenhof"), ""},
        {"Umbuchung lehrt nichts", umsatz(QDate(2026, 3, 8), -50000, "Sparbuch"), ""},
        {"unbekannt", umsatz(QDate(2026, 3, 9), -1999, "Versandhaus"), ""},
    };
    QList<Kontoumsatz> umsaetze;
    for (const Fall &f : faelle)
        umsaetze << f.u;
    const KontoauszugVorschau v =
        KontoauszugVorbereiten(m(), {auszugVon("DE89370400440532013000", umsaetze)}, 3);
    ASSERT_EQ(v.posten.size(), std::size(faelle));
    KontoauszugModell modell(v);
    // The proposal is held in the preview entry and shown unchanged in the model's category
    // column.
    for (int i = 0; i < v.posten.size(); ++i) {
        SCOPED_TRACE(faelle[i].name);
        EXPECT_EQ(v.posten[i].kategorie, QString::fromUtf8(faelle[i].kategorie));
        EXPECT_EQ(modell.data(modell.index(i, KontoauszugModell::SpalteKategorie)).toString(),
                  QString::fromUtf8(faelle[i].kategorie));
    }
    EXPECT_EQ(modell.headerData(KontoauszugModell::SpalteKategorie, Qt::Horizontal).toString(),
              "Kategorie (Vorschlag)");

    KontoauszugUebernehmen(m(), v);
    QHash<QString, QString> nachText;
    for (const akte::Buchung &b : AkteLesen(m(), 3).buchungen)
        if (b.datum.date().month() == 3)
            nachText.insert(b.text.section(':', 0, 0), b.kategorie);
    // The key has one space where the counterparty name had two, so the stored text has the run of
    // spaces collapsed.
    EXPECT_EQ(nachText.value("RENTENKASSE nord"), "Rente/Pension");
    EXPECT_EQ(nachText.value("SWM Versorgung GmbH"), "Miete und Nebenkosten");
    EXPECT_TRUE(nachText.contains("Versandhaus"));
    // An entry without a proposal is still imported, with an empty category.
    EXPECT_TRUE(nachText.value("Versandhaus").isEmpty()); // "ohne Kategorie"
    // The counterparty IBAN is kept for the next import.
    const KontoauszugVorschau noch =
        KontoauszugVorbereiten(m(), {auszugVon("DE89370400440532013000",
                                               {umsatz(QDate(2026, 4, 5), -4700, "Egal", "DE02120300000000202051")})},
                               3);
    EXPECT_EQ(noch.posten[0].kategorie, "Miete und Nebenkosten");
}

// Same day, same text: equal amounts in whole cents are the same booking, whatever the
// float the protocol holds; a cent apart they are not.
TEST_F(KontoauszugImport, DoppelteWerdenInCentErkannt) {
    struct Fall {
        const char *name;
        double ausgabe;
        qint64 cent;
        bool vorhanden;
    } faelle[] = {
        {"0,1 + 0,2", 0.1 + 0.2, -30, true},
        {"45,10", 45.1, -4510, true},
        {"1.234,57 gegen 1.234,56", 1234.57, -123456, false},
        {"großer Betrag", 987654.32, -98765432, true},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        setzeSaetze(m().cdsBuchgProtok, {{{"ID", 1}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 3, 3))},
                                          {"Ausgabe", f.ausgabe}, {"Text", "Laden: Einkauf"}}});
        // The statement's amount is negative because the protocol holds the booking on its Ausgabe
        // side.
        const KontoauszugVorschau v = KontoauszugVorbereiten(
            m(), {auszugVon("DE89370400440532013000", {umsatz(QDate(2026, 3, 3), f.cent, "Laden", {}, "Einkauf")})}, 3);
        ASSERT_EQ(v.posten.size(), 1);
        EXPECT_EQ(v.posten[0].vorhanden, f.vorhanden);
    }
}
