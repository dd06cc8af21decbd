// The accounting rows of kuravio-bench: the end-balance computation and the collection
// of the accounting figures for one ward with 10,000 bookings over 20 accounting
// years, among 100,000 bookings of 1,000 wards, in the row layout and in the program's
// own column layout (20 years for each of the 1,000 wards).
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "finance/endbestand.h"
#include "finance/rechlegung.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include "benchsupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

using bench::threadCpuMs;
const auto medianMs = bench::median;

constexpr int kWard = 17;


struct Zeit {
    double wand = 0; // median wall-clock time
    double cpu = 0;  // median CPU time of this thread (what the code costs on a busy machine)
};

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

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1) + " ms"; }

void zeile(const QString &was, const Zeit &z) {
    QString line = was.leftJustified(50) + ms(z.wand).rightJustified(12) + "   " + QStringLiteral("< 50 ms").leftJustified(9)
                   + (z.wand < 50 ? "erfüllt" : "VERFEHLT") + QStringLiteral("   (CPU %1)").arg(ms(z.cpu));
    std::printf("%s\n", line.toUtf8().constData());
}

FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.size = size;
    f.readOnly = type == FieldType::AutoInc;
    return f;
}

// 100,000 booking rows of 1,000 wards; ward 17 holds 10,000 of them over 20 years.
void zeilenFuellen(Dataset &ds) {
    const char *kategorien[] = {"Einnahmen", "Ausgaben", "Ausgaben", "Ausgaben", "Bargeld", "Konto", "Wertpapiere"};
    const char *texte[] = {"Rente", "Heimkosten", "Barbetrag", "Apotheke", "Miete", "Kleidung", "Friseur"};
    DataPacket p;
    p.fields = {def("ID", FieldType::AutoInc),       def("BetreuteID", FieldType::Integer),
                def("Jahr", FieldType::Integer),     def("Bereich", FieldType::String, 40),
                def("Status", FieldType::String, 40), def("Bezeichnung", FieldType::String, 100),
                def("Betrag", FieldType::Currency)};
    QRandomGenerator rng(15);
    for (int i = 0; i < 100000; ++i) {
        int ward = i % 10 == 0 ? kWard : 1 + int(rng.bounded(1000));
        if (ward == kWard && i % 10 != 0)
            ward = kWard + 1;
        const int k = int(rng.bounded(7));
        p.rows.append({i + 1, ward, 2006 + int(rng.bounded(20)),
                       k >= 4 ? QStringLiteral("Vermögensübersicht") : QStringLiteral("Rechnung"),
                       QString::fromUtf8(kategorien[k]), QString::fromUtf8(texte[rng.bounded(7)]),
                       double(rng.bounded(1, 250000)) / 100.0});
    }
    p.rows.append({100001, kWard, 2006, QStringLiteral("Rechnung"), QStringLiteral("Anfangsbestand"),
                   QStringLiteral("Vortrag"), 12000.0});
    p.autoIncValue = 100002;
    ds.loadFromPacket(std::move(p));
    ds.setFilter(QStringLiteral("BetreuteID = %1").arg(kWard));
    ds.setFiltered(true);
}

} // namespace

void finanzBenchmark(int runs) {
    runs = std::max(runs, 11);
    QTemporaryDir programm;
    setProgrammOrdnerForTesting(programm.path());
    {
        TDataModule3 modul;
        // Three accounts per ward.
        DataPacket konten = modul.cdsKonten->toPacket();
        konten.rows.clear();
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

        Dataset zeilen(nullptr, QStringLiteral("cdsRechLegung"));
        zeilenFuellen(zeilen);

        // The program's own layout: 20 years for each of the 1,000 wards.
        modul.cdsRechLegung->createDataSet();
        DataPacket jahre = modul.cdsRechLegung->toPacket();
        QStringList namen;
        for (const FieldDef &f : jahre.fields)
            namen << f.name;
        for (int w = 1; w <= 1000; ++w)
            for (int j = 0; j < 20; ++j) {
                QVector<QVariant> row(jahre.fields.size());
                const auto setze = [&](const char *feld, const QVariant &v) {
                    const int i = int(namen.indexOf(QString::fromUtf8(feld)));
                    if (i >= 0)
                        row[i] = v;
                };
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
        jahre.autoIncValue = 20100;
        modul.cdsRechLegung->loadFromPacket(std::move(jahre));
        DetailCDSAufBetreuteIDFiltern(modul.cdsRechLegung, kWard); // as the ward synchronisation does

        int saetze = 0;
        const Zeit zBerechnung = medianOf(runs, [&] { (void)RechLegungBerechnen(&zeilen, kWard, 2025); });
        const Zeit zSammlung = medianOf(runs, [&] {
            TRLZahlen z;
            RL_SammleRechLegung(&zeilen, kWard, z, 2025);
            saetze = z.AnzahlSaetze;
        });
        const Zeit sBerechnung = medianOf(runs, [&] { (void)RechLegungBerechnen(modul.cdsRechLegung, kWard, 2025); });
        int jahresZeilen = 0;
        const Zeit sSammlung = medianOf(runs, [&] {
            TRLZahlen z;
            RL_SammleRechLegung(modul.cdsRechLegung, kWard, z, 2025);
            jahresZeilen = int(z.Einzelzeilen.size());
        });
        if (saetze != 10001 || jahresZeilen != 20)
            std::printf("WARNUNG: %d Buchungen und %d Jahre gelesen\n", saetze, jahresZeilen);

        std::printf("\nRechnungslegung: 1 Betreuter mit %d Buchungen in 20 Jahren unter 100.000 Buchungen von 1.000 "
                    "Betreuten, 3.000 Konten\n",
                    saetze);
        zeile(QStringLiteral("Endbestand berechnen (Zeilenform)"), zBerechnung);
        zeile(QStringLiteral("Rechnungslegung sammeln (Zeilenform)"), zSammlung);
        zeile(QStringLiteral("Endbestand berechnen (Spaltenform, 20 Jahre)"), sBerechnung);
        zeile(QStringLiteral("Rechnungslegung sammeln (Spaltenform, 20 Jahre)"), sSammlung);
    }
    setProgrammOrdnerForTesting({});
}
