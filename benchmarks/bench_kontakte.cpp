// The reports' data gathered for a ward with a long contact log, as the yearly report
// and the contact tab's count need it (rows for ./bench).
#include "basis/apperror.h"
#include "store/kontaktdaten.h"
#include "store/store.h"

#include "benchsupport.h"
#include "datensaetze.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Fills one ward with a court record and a long contact log. It then times, in CPU milliseconds,
// reading the yearly report's data and the contacts since the last report, and throws if either
// returns unexpected data.
void benchKontakte(int laeufe) {
    // At least 11 runs.
    laeufe = std::max(laeufe, 11);
    QTemporaryDir programm;
    if (!programm.isValid())
        throw AppError(QStringLiteral("Kein temporärer Ordner: %1").arg(programm.errorString()));
    // Points the program's data folder at the temporary one until the reset after the block.
    setProgrammOrdnerForTesting(programm.path());
    double jahr = 0, seit = 0;
    int imZeitraum = 0;
    {
        TDataModule3 modul;
        setzeSaetze(modul.cdsBetreute, {{{"BetreuteID", 7}, {"Vorname", "Anna"}, {"Nachname", "Müller"}}});
        // Ward 7's reporting period is 2025.
        setzeSaetze(modul.cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 7}, {"NZS", "52 XVII 123/24"},
                                            {"BetreuungSEIT", QDate(2022, 5, 1)}, {"BerichtVon", QDate(2025, 1, 1)},
                                            {"BerichtBis", QDate(2025, 12, 31)}}});
        // 2.000 contacts of the ward over four years, and as many of 100 other wards.
        QList<QVariantMap> kontakte;
        const QStringList arten = akte::kontaktArten();
        // Even i go to ward 7 (2,000 rows), odd i to wards from 101 upward. Times spread as i ×
        // 1461 / 4000 days, so i = 2000 falls 730 days after the start, at hours 9 to 16.
        for (int i = 0; i < 4000; ++i)
            kontakte << QVariantMap{{"KontaktID", i + 1},
                                    {"BetreuteID", i % 2 == 0 ? 7 : 100 + i % 100},
                                    {"Zeitpunkt", QDateTime(QDate(2022, 5, 1).addDays(i * 1461 / 4000), QTime(9 + i % 8, 0))},
                                    {"Art", arten[i % arten.size()]},
                                    {"MitWem", QStringLiteral("Person %1").arg(i % 37)},
                                    {"Ort", QStringLiteral("Haus Rheinblick")},
                                    {"Dauer", 30},
                                    {"Kilometer", 12.5},
                                    {"Notiz", QStringLiteral("Gespräch über die Wohnsituation und die Pflege.")}};
        setzeSaetze(KontakteDataset(modul), kontakte);
        std::vector<double> j, s;
        for (int l = 0; l < laeufe; ++l) {
            // Thread CPU time is measured, not wall time.
            double t = bench::threadCpuMs();
            const akte::Jahresbericht b = JahresberichtLesen(modul, 7);
            j.push_back(bench::threadCpuMs() - t);
            // Any missing piece of the report's data ends the benchmark with its list.
            if (!b.fehlt.isEmpty())
                throw AppError(b.fehlt.join(QLatin1Char(' ')));
            imZeitraum = int(b.kontakte.size());
            t = bench::threadCpuMs();
            const int n = int(KontakteSeitLetztemBericht(modul, 7).size());
            s.push_back(bench::threadCpuMs() - t);
            // All 2,000 of ward 7's contacts must count as since the last report.
            if (n != 2000)
                throw AppError(QStringLiteral("Kontakte seit dem letzten Bericht: %1 statt 2000").arg(n));
        }
        jahr = bench::median(j);
        seit = bench::median(s);
    }
    setProgrammOrdnerForTesting({});
    std::printf("\nKontakte und Jahresbericht, CPU-Zeit, Median aus %d Läufen\n", laeufe);
    bench::row("Messung", "Wert", "Ziel");
    bench::row(QStringLiteral("Daten des Jahresberichts, 2.000 Kontakte (%1 im Zeitraum)").arg(imZeitraum),
               bench::fmtMs(jahr), "< 20 ms", bench::verdict(jahr < 20));
    bench::row("Kontakte seit dem letzten Bericht (Reiter)", bench::fmtMs(seit), "< 20 ms", bench::verdict(seit < 20));
}
