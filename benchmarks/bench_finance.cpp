// The accounting rows of kuravio-bench: the end-balance computation and the collection
// of the accounting figures for one ward in the program's accounting years (20 years
// for each of 1,000 wards).
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "akte/rechnungszahlen.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include "benchsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

using bench::threadCpuMs;
// Median of a list of millisecond values, under the name used here.
const auto medianMs = bench::median;

// The ward whose figures are computed, one of the 1,000 filled in.
constexpr int kWard = 17;


// Medians of one measurement, both in milliseconds.
struct Zeit {
    double wand = 0; // median wall-clock time
    double cpu = 0;  // median CPU time of this thread (what the code costs on a busy machine)
};

// Runs f `runs` times, taking wall time and this thread's CPU time around each call. Each list
// gets its own median, so the two need not come from the same run.
template <class F>
Zeit medianOf(int runs, F &&f) {
    std::vector<double> wand, cpu;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        const double c0 = threadCpuMs();
        timer.start();
        f();
        wand.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    return {medianMs(wand), medianMs(cpu)};
}

// Two decimals below 10 ms, one above: 3.456 gives "3.46 ms", 12.34 gives "12.3 ms".
QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1) + " ms"; }

// Prints one row with a fixed 50 ms target. The verdict looks at wall time only; CPU is shown in
// brackets.
void zeile(const QString &was, const Zeit &z) {
    QString line = was.leftJustified(50) + ms(z.wand).rightJustified(12) + "   " + QStringLiteral("< 50 ms").leftJustified(9)
                   + (z.wand < 50 ? "erfüllt" : "VERFEHLT") + QStringLiteral("   (CPU %1)").arg(ms(z.cpu));
    std::printf("%s\n", line.toUtf8().constData());
}

} // namespace

void finanzBenchmark(int runs) {
    // At least 11 runs.
    runs = std::max(runs, 11);
    QTemporaryDir programm;
    setProgrammOrdnerForTesting(programm.path());
    {
        TDataModule3 modul;
        // Three accounts per ward.
        DataPacket konten = modul.cdsKonten->toPacket();
        konten.rows.clear();
        // The IDs w × 3 + k are unique: ward 1 gets 3 to 5, ward 2 gets 6 to 8. Columns 0, 1 and 6
        // are set by position in the dataset's field order, with a balance of 100 × k + w / 100,
        // e.g. 0.17, 100.17 and 200.17 for ward 17.
        for (int w = 1; w <= 1000; ++w)
            for (int k = 0; k < 3; ++k) {
                QVector<QVariant> row(konten.fields.size());
                row[0] = w * 3 + k;
                row[1] = w;
                row[6] = 100.0 * k + w / 100.0;
                konten.rows.append(row);
            }
        modul.cdsKonten->loadFromPacket(std::move(konten));
        DetailCDSAufBetreuteIDFiltern(modul.cdsKonten, kWard);

        // The program's own layout: 20 years for each of the 1,000 wards.
        modul.cdsRechLegung->createDataSet();
        // The dataset was created just before, so this packet carries the layout's fields.
        DataPacket jahre = modul.cdsRechLegung->toPacket();
        QStringList namen;
        for (const FieldDef &f : jahre.fields)
            namen << f.name;
        for (int w = 1; w <= 1000; ++w)
            for (int j = 0; j < 20; ++j) {
                QVector<QVariant> row(jahre.fields.size());
                // Sets a value by field name and skips names the layout doesn't have.
                const auto setze = [&](const char *feld, const QVariant &v) {
                    const int i = int(namen.indexOf(QString::fromUtf8(feld)));
                    if (i >= 0)
                        row[i] = v;
                };
                // The IDs w × 20 + j stay unique: ward 1 gets 20 to 39, ward 2 gets 40 to 59. The
                // years run from 2006 to 2025.
                setze("ID", w * 20 + j);
                setze("BetreuteID", w);
                setze("Jahr", 2006 + j);
                setze("Anfangsbestand", 1000.0 + j);
                setze("Einnahmen", 14850.35);
                setze("Ausgaben", 13990.10);
                setze("Konten", 6000.0);
                setze("Bargeld", 85.5);
                jahre.rows.append(row);
            }
        // Past the highest ID, 1,000 × 20 + 19 = 20,019.
        jahre.autoIncValue = 20100;
        modul.cdsRechLegung->loadFromPacket(std::move(jahre));
        DetailCDSAufBetreuteIDFiltern(modul.cdsRechLegung, kWard); // as the ward synchronisation does

        // The result is discarded; only the time counts.
        const Zeit sBerechnung = medianOf(runs, [&] { (void)EndbestandBerechnen(modul, kWard); });
        int jahresZeilen = 0;
        const Zeit sSammlung = medianOf(runs, [&] {
            akte::Rechnungszahlen z;
            // With 2025 as the year, all 20 of the ward's years are expected, as checked below.
            akte::rechnungszahlenAusJahren(z, RechnungsjahreLesen(modul, kWard), 2025);
            jahresZeilen = int(z.Einzelzeilen.size());
        });
        if (jahresZeilen != 20)
            std::printf("WARNUNG: %d Jahre gelesen\n", jahresZeilen);

        std::printf("\nRechnungslegung: 1 Betreuter unter 1.000 Betreuten mit je 20 Rechnungsjahren, 3.000 Konten\n");
        zeile(QStringLiteral("Endbestand berechnen (Spaltenform, 20 Jahre)"), sBerechnung);
        zeile(QStringLiteral("Rechnungslegung sammeln (Spaltenform, 20 Jahre)"), sSammlung);
    }
    setProgrammOrdnerForTesting({});
}
