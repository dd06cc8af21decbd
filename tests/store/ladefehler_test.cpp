// A dataset whose file did not load is never written: it stays closed, every change
// is refused with the load error, and a save leaves its file byte for byte.
#include "storetest.h"

#include "akte/kategorien.h"
#include "basis/apperror.h"
#include "dataset/ladefehler.h"
#include "store/belege.h"
#include "store/buchungsbuch.h"
#include "store/buchungsreferenzen.h"
#include "store/buchungszuordnung.h"
#include "store/verguetungsdaten.h"

#include <QDir>

namespace {

class LadefehlerTest : public StoreTest {
protected:
    void neuLaden() {
        modul.reset();
        gLoadAllDataAttempted = false;
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }
    // Cuts the last `bytes` off each file of the dataset (names of one file are cut
    // once each); returns what then lies under each name.
    QMap<QString, QByteArray> abschneiden(Dataset *ds, int bytes) {
        QMap<QString, QByteArray> r;
        for (const QString &datei : DateienDesDatasets(ds, daten)) {
            if (!QFileInfo(datei).isFile())
                continue;
            QByteArray inhalt = testsupport::readAll(datei);
            inhalt.chop(bytes);
            testsupport::writeAll(datei, inhalt);
            r.insert(datei, {});
        }
        for (auto it = r.begin(); it != r.end(); ++it)
            it.value() = testsupport::readAll(it.key());
        return r;
    }
    void unveraendert(const QMap<QString, QByteArray> &vorher) {
        for (auto it = vorher.begin(); it != vorher.end(); ++it)
            EXPECT_EQ(testsupport::readAll(it.key()), it.value()) << qPrintable(it.key());
    }
    static QString grund(const std::function<void()> &befehl) {
        try {
            befehl();
        } catch (const std::exception &e) {
            return failureText(e);
        }
        return {};
    }
};

QList<QVariantMap> zeilen(int n, const std::function<QVariantMap(int)> &zeile) {
    QList<QVariantMap> r;
    for (int i = 1; i <= n; ++i)
        r << zeile(i);
    return r;
}

// Every dataset of the module, old and new: cut short, it neither opens empty nor takes
// a record, and the save leaves its file as it lies.
TEST_F(LadefehlerTest, EveryDatasetWhoseFileDidNotLoadRefusesChangesAndKeepsItsFile) {
    LoadAllData();
    ASSERT_TRUE(SaveAllData());
    QStringList alle;
    for (QObject *c : m().children())
        if (auto *ds = qobject_cast<Dataset *>(c); ds && !DateienDesDatasets(ds, daten).isEmpty())
            alle << ds->name();
    ASSERT_GT(alle.size(), 15);
    for (const QString &name : std::as_const(alle)) {
        SCOPED_TRACE(qPrintable(name));
        neuLaden();
        Dataset *ds = m().findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(ds);
        const auto vorher = abschneiden(ds, 20);
        ASSERT_FALSE(vorher.isEmpty());
        meldungen.log.clear();
        neuLaden();
        ds = m().findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
        const QString meldung = "Fehler beim Laden von " + name + ": ";
        ASSERT_TRUE(meldungen.texts().join('|').contains(meldung)) << qPrintable(meldungen.texts().join('|'));
        EXPECT_FALSE(ds->isActive());
        EXPECT_TRUE(LadeFehler(*ds).startsWith(meldung));
        EXPECT_TRUE(grund([&] { ds->createDataSet(); }).startsWith(meldung));
        EXPECT_TRUE(grund([&] { ds->append(); }).startsWith(meldung));
        EXPECT_FALSE(ds->isActive());
        SaveAllData();
        EXPECT_TRUE(SpeichereGeaenderteDaten().isEmpty());
        unveraendert(vorher);
        // Mended by hand, the file loads again and the dataset takes changes.
        for (auto it = vorher.begin(); it != vorher.end(); ++it)
            QFile::remove(it.key());
        neuLaden();
        ds = m().findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(ds->isActive());
        EXPECT_TRUE(LadeFehler(*ds).isEmpty());
        ASSERT_TRUE(SaveAllData());
    }
}

// The ledger's side files, the bank references and the fee facts: their commands refuse
// with the load error, nothing is left behind, and the files stay byte for byte.
TEST_F(LadefehlerTest, TheLedgerCommandsRefuseWhileTheirSideFileDidNotLoad) {
    LoadAllData();
    zweiBetreute();
    setzeSaetze(m().cdsBuchgProtok, {{{"ID", 10}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 1))},
                                      {"Ausgabe", 99.5}, {"BelegNr", "R-4711"}}});
    setzeSaetze(BuchungsZuordnungDataset(m()),
                zeilen(7, [](int i) { return QVariantMap{{"ZuordnungID", i}, {"BuchungID", 100 + i}}; }));
    setzeSaetze(BelegeDataset(m()), zeilen(10, [](int i) {
                    return QVariantMap{{"BelegID", i}, {"BuchungID", 100 + i},
                                       {"Datei", QString("Betreute/3/Belege/2026/R-%1.pdf").arg(i)}};
                }));
    setzeSaetze(KategorienDataset(m()), zeilen(3, [](int i) {
                    return QVariantMap{{"KategorieID", i}, {"Name", QString("Eigene %1").arg(i)}, {"Richtung", "Ausgabe"}};
                }));
    setzeSaetze(BuchungsReferenzDataset(m()),
                zeilen(4, [](int i) { return QVariantMap{{"ReferenzID", i}, {"BuchungID", 100 + i}, {"BankReferenz", "X"}}; }));
    setzeSaetze(VerguetungDataset(m()), zeilen(2, [](int i) { return QVariantMap{{"VerguetungID", i}, {"BetreuteID", 3}, {"Art", "Stufe"}}; }));
    ASSERT_TRUE(SaveAllData());
    QMap<QString, QByteArray> vorher;
    for (Dataset *ds : {BuchungsZuordnungDataset(m()), BelegeDataset(m()), KategorienDataset(m()),
                        BuchungsReferenzDataset(m()), VerguetungDataset(m())})
        vorher.insert(abschneiden(ds, 40));
    const QString quelle = programm + "/beleg.pdf";
    testsupport::writeAll(quelle, "%PDF-1.4\n%%EOF\n");
    neuLaden();

    const BuchungsErgebnis z = ZuordnungSetzen(m(), 10, Zuordnung{});
    EXPECT_FALSE(z.ok);
    EXPECT_TRUE(z.fehler.startsWith("Fehler beim Laden von cdsBuchgZuordnung: ")) << qPrintable(z.fehler);
    EXPECT_TRUE(grund([&] { NeueBuchungZuordnen(m(), 10, Zuordnung{}); }).startsWith("Fehler beim Laden von cdsBuchgZuordnung"));
    const BuchungsErgebnis k = KategorieHinzufuegen(m(), "Neu", akte::Richtung::Ausgabe);
    EXPECT_FALSE(k.ok);
    EXPECT_TRUE(k.fehler.startsWith("Fehler beim Laden von cdsKategorien: ")) << qPrintable(k.fehler);
    const BelegErgebnis b = BelegHinzufuegen(m(), daten, 10, quelle);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.fehler.contains("Fehler beim Laden von cdsBelege: ")) << qPrintable(b.fehler);
    EXPECT_FALSE(QFileInfo::exists(daten + "Betreute")); // no receipt file without its record
    VerguetungsAngabe v;
    v.betreuteId = 3;
    EXPECT_TRUE(grund([&] { VerguetungsAngabeEintragen(m(), v); }).startsWith("Fehler beim Laden von "));
    EXPECT_TRUE(grund([&] { BuchungsReferenzDataset(m())->createDataSet(); }).startsWith("Fehler beim Laden von cdsBuchgReferenz"));

    // A booking is not deleted meanwhile: its rows there would stay behind.
    EXPECT_TRUE(BuchungsbuchLadeFehler(m()).startsWith("Fehler beim Laden von ")) << qPrintable(BuchungsbuchLadeFehler(m()));
    EXPECT_TRUE(grund([&] { ZuordnungEntfernen(m(), 10); }).startsWith("Fehler beim Laden von "));

    SaveAllData();
    unveraendert(vorher);
    EXPECT_EQ(vorher.size(), 5);
}

} // namespace
