// The calendar file of the deadlines written from 10,000 stored deadline rows of one
// ward, kind and date (rows for ./bench): its writing must stay linear.
#include "basis/apperror.h"
#include "akte/fristen.h"
#include "store/fristenkalender.h"
#include "store/store.h"

#include "benchsupport.h"
#include "datensaetze.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

void benchKalender(int laeufe) {
    laeufe = std::max(laeufe, 5);
    QTemporaryDir programm;
    if (!programm.isValid())
        throw AppError(QStringLiteral("Kein temporärer Ordner: %1").arg(programm.errorString()));
    setProgrammOrdnerForTesting(programm.path());
    double dauer = 0;
    qsizetype groesse = 0;
    {
        TDataModule3 modul;
        DataModule3 = &modul;
        setzeSaetze(modul.cdsBetreute, {{{"BetreuteID", 7}, {"Vorname", "Anna"}, {"Nachname", "Müller"}}});
        setzeSaetze(modul.cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 7}, {"NZS", "52 XVII 123/24"},
                                            {"BetreuungSEIT", QDate(2022, 5, 1)}, {"BerichtVon", QDate(2025, 1, 1)},
                                            {"BerichtBis", QDate(2025, 12, 31)}}});
        // 10,000 rows stored for the same yearly report (as a damaged or merged file may
        // hold them): each is an event of its own with a numbered identifier.
        QList<QVariantMap> fristen;
        for (int i = 0; i < 10000; ++i)
            fristen << QVariantMap{{"FristID", i + 1},
                                   {"BetreuteID", 7},
                                   {"Art", FristArtSchluessel(FristArt::Jahresbericht)},
                                   {"Bezug", QDate(2020, 5, 1)},
                                   {"Faellig", QDate(2020, 5, 1).addDays(i % 2000)}};
        setzeSaetze(modul.cdsFristen, fristen);
        const QDateTime jetzt(QDate(2026, 3, 1), QTime(9, 0));
        std::vector<double> t;
        for (int r = 0; r < laeufe; ++r)
            t.push_back(bench::timeMs([&] { groesse = KalenderText(KalenderTermine(jetzt.date(), false), jetzt).size(); }));
        dauer = bench::median(t);
        DataModule3 = nullptr;
    }
    setProgrammOrdnerForTesting({});
    std::printf("\nFristenkalender (iCalendar), Median aus %d Läufen\n", laeufe);
    bench::row("Messung", "Wert", "Ziel");
    bench::row(QStringLiteral("Kalenderdatei aus 10.000 gespeicherten Fristen (%1)").arg(bench::fmtMb(double(groesse))),
               bench::fmtMs(dauer), "< 100 ms", bench::verdict(dauer < 100));
}
