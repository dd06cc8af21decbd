// The accounting from the ledger (rows for ./bench): one ward with 10,000 bookings over
// five years among 100,000 bookings of 1,000 wards, the computation of one year, and
// the appendix of that year (about 2,000 bookings) written as a document.
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "documents/briefsatz.h"
#include "documents/rechnungslegung.h"
#include "store/abrechnungsdaten.h"
#include "store/buchungszuordnung.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include "benchsupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The ward whose year is measured. Every tenth booking is posted for it, and random draws that
// would hit it otherwise are moved to the next ward, so it holds exactly 10,000 of the 100,000
// bookings.
constexpr int kWard = 17;

// Puts `werte` (field name -> value) as rows into `ds`.
void fuellen(Dataset *ds, const std::vector<QVariantMap> &werte) {
    // The packet taken below gets its field list from the dataset, so an inactive dataset is
    // created first.
    if (!ds->isActive())
        ds->createDataSet();
    DataPacket p = ds->toPacket();
    // Existing rows are dropped; only the packet's field definitions are kept.
    p.rows.clear();
    p.rows.reserve(qsizetype(werte.size()));
    for (const QVariantMap &w : werte) {
        // Each row follows the packet's field order. A field missing from the map becomes a null
        // QVariant, and map keys that name no field are ignored.
        QVector<QVariant> row(p.fields.size());
        for (int i = 0; i < p.fields.size(); ++i)
            row[i] = w.value(p.fields[i].name);
        p.rows.append(row);
    }
    // The next key handed out is one past the row count, e.g. 10,001 after the 10,000 assignment
    // rows.
    p.autoIncValue = qint64(werte.size()) + 1;
    ds->loadFromPacket(std::move(p));
}

} // namespace

// Fills a module with 100,000 generated bookings, then times the 2025 accounting of kWard and the
// writing of its appendix, printing the medians against their targets.
void benchAbrechnung(int laeufe) {
    using namespace bench;
    // At least 11 runs, so the median rests on enough samples.
    laeufe = std::max(laeufe, 11);
    QTemporaryDir programm;
    setProgrammOrdnerForTesting(programm.path());
    {
        // The module lives in this block, so it is destroyed before the program folder is reset
        // below.
        TDataModule3 modul;
        // The ward's three accounts; the assignments below spread its bookings over KontoID 1 to
        // 3.
        fuellen(modul.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", kWard}, {"KontoArt", "Girokonto"},
                                   {"Kreditinstitut", "Rentenkonto"}, {"KontoStand", 1234.56},
                                   {"Stichtag", QDate(2025, 12, 31)}},
                                  {{"KontoID", 2}, {"BetreuteID", kWard}, {"KontoArt", "Sparkonto"}},
                                  {{"KontoID", 3}, {"BetreuteID", kWard}, {"KontoArt", "Handkasse"}}});
        // The empty last entry yields assignments without a category; bounded(6) can pick any of
        // the six.
        const char *kategorien[] = {"Rente/Pension", "Heim- und Unterkunftskosten", "Versicherungen",
                                    "Barbetrag/Taschengeld an den Betreuten", "Krankheit und Pflege", ""};
        // Fixed seed, so every call builds the same bookings.
        QRandomGenerator rng(31);
        std::vector<QVariantMap> buchungen, zuordnung, belege;
        buchungen.reserve(100000);
        int vomBetreuten = 0;
        for (int i = 1; i <= 100000; ++i) {
            const bool eigen = i % 10 == 0;
            const int ward = eigen ? kWard : 1 + int(rng.bounded(1000));
            // Up to 1,824 days after the start, which is late in 2025, so roughly a fifth of the
            // ward's bookings fall into the measured year.
            const QDate tag = QDate(2021, 1, 1).addDays(int(rng.bounded(5 * 365)));
            const bool einnahme = rng.bounded(4) == 0;
            // Cents from 1 to 149,999, i.e. 0.01 to 1,499.99.
            const double betrag = double(rng.bounded(1, 150000)) / 100.0;
            // A random draw of kWard for a foreign booking is moved to kWard + 1: e.g. i = 13
            // drawing 17 gets RechnungID 18.
            buchungen.push_back({{"ID", i}, {"RechnungID", ward == kWard && !eigen ? kWard + 1 : ward},
                                 {"Datum", QDateTime(tag, QTime(0, 0))}, {"BelegNr", QString::number(i)},
                                 {"Text", QStringLiteral("Überweisung Vorgang %1").arg(i)},
                                 {einnahme ? "Einnahme" : "Ausgabe", betrag}});
            if (!eigen)
                continue;
            ++vomBetreuten;
            const int k = int(rng.bounded(6));
            // Since i is a multiple of 10, KontoID cycles: i = 10 gives 2, 20 gives 3 and 30 gives
            // 1. Every 70th i, i.e. each seventh booking of the ward, is a transfer.
            zuordnung.push_back({{"ZuordnungID", vomBetreuten}, {"BuchungID", i}, {"KontoID", 1 + i % 3},
                                 {"Kategorie", QString::fromUtf8(kategorien[k])}, {"Umbuchung", i % 70 == 0}});
            // Every 20th i, so half of the ward's bookings (5,000) carry a receipt.
            if (i % 20 == 0)
                belege.push_back({{"BelegID", i}, {"BuchungID", i}, {"Datei", "Belege/x.pdf"}});
        }
        fuellen(modul.cdsBuchgProtok, buchungen);
        fuellen(BuchungsZuordnungDataset(modul), zuordnung);
        fuellen(BelegeDataset(modul), belege);

        const QDate von(2025, 1, 1), bis(2025, 12, 31);
        akte::Abrechnung a;
        std::vector<double> zeiten, cpu;
        for (int r = 0; r < laeufe; ++r)
            zeiten.push_back(timeMs([&] { a = AbrechnungAusBuchungen(modul, kWard, von, bis); }, &cpu));
        std::printf("\nAbrechnung aus Buchungen: %d Buchungen des Betreuten unter 100.000, %d im Jahr 2025\n\n",
                    vomBetreuten, a.buchungenImZeitraum);
        row("Messung", "Wert", "Ziel");
        const double rechnen = median(zeiten);
        row(QStringLiteral("Abrechnung eines Jahres aus %1 Buchungen").arg(vomBetreuten), fmtMs(rechnen), "< 20 ms",
            verdict(rechnen < 20) + QStringLiteral("   (CPU %1)").arg(fmtMs(median(cpu))));

        // The appendix of the year written as the report's document (LibreOffice's
        // conversion, which follows in the background, is its own).
        const QString pfad = programm.path() + QStringLiteral("/Anhang.odt");
        // Cleared so the document's timings don't mix with those of the computation.
        zeiten.clear();
        cpu.clear();
        for (int r = 0; r < laeufe; ++r)
            zeiten.push_back(timeMs([&] { brief::schreiben(brief::Form::Brief, pfad, brief::berichtInhalt(RechnungslegungAnhang(a))); }, &cpu));
        const double schreiben = median(zeiten);
        row(QStringLiteral("Anlage mit %1 Buchungen als ODT schreiben").arg(a.buchungenImZeitraum), fmtMs(schreiben),
            "< 200 ms", verdict(schreiben < 200) + QStringLiteral("   (CPU %1)").arg(fmtMs(median(cpu))));
    }
    // Reset only after the module has been destroyed at the end of the block.
    setProgrammOrdnerForTesting({});
}
