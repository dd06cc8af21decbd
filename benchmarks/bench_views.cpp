// The overview rebuild and the deadline list over many wards, each with a court and a
// residence record, as the main window runs them after loading (rows for ./bench).
#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "store/store.h"
#include "views/stichtagliste.h"
#include "views/uebersicht.h"

#include "benchsupport.h"

#include <QObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// CPU time of this thread: on a machine shared with other work, waiting for a
// processor would otherwise count as the routine's own time.
using bench::threadCpuMs;
const auto medianMs = bench::median;
void zeile(const QString &was, const QString &wert, const QString &ziel = {}, const QString &urteil = {}) {
    bench::row(was, wert, ziel, urteil);
}

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1) + " ms"; }
QString urteil(bool ok) { return ok ? QStringLiteral("erfüllt") : QStringLiteral("VERFEHLT"); }

// `anzahl` wards with one court and one residence record each, put straight into the
// datasets of the data module; the detail datasets then follow the first ward.
void fuelle(TDataModule3 &m, int anzahl) {
    const QDate heute = clockToday();
    const auto paket = [](Dataset *ds) {
        DataPacket p = ds->toPacket();
        p.rows.clear();
        return p;
    };
    const auto setze = [](DataPacket &p, QVector<QVariant> &r, const char *feld, const QVariant &v) {
        for (int i = 0; i < p.fields.size(); ++i)
            if (p.fields[i].name == QLatin1String(feld))
                r[i] = v;
    };
    DataPacket b = paket(m.cdsBetreute), g = paket(m.cdsAmtsgericht), e = paket(m.cdsEinrichtung);
    const QStringList nachnamen = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker"};
    for (int i = 1; i <= anzahl; ++i) {
        QVector<QVariant> rb(b.fields.size()), rg(g.fields.size()), re(e.fields.size());
        setze(b, rb, "BetreuteID", i);
        setze(b, rb, "Vorname", QStringLiteral("Vorname %1").arg(i));
        setze(b, rb, "Nachname", nachnamen[i % nachnamen.size()] + QString::number(i));
        setze(b, rb, "Geburtstag", QDate(1940 + i % 50, 1 + i % 12, 1 + i % 28));
        setze(g, rg, "AmtsgerichtID", i);
        setze(g, rg, "BetreuteID", anzahl + 1 - i); // courts in another order than the wards
        setze(g, rg, "Name", QStringLiteral("Amtsgericht Nr. %1").arg(i % 40));
        setze(g, rg, "NZS", QStringLiteral("%1 XVII %2/25").arg(i % 90).arg(i));
        setze(g, rg, "PLZ", QStringLiteral("5%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        setze(g, rg, "Ort", QStringLiteral("Köln"));
        setze(g, rg, "Telefon", QStringLiteral("0221 %1").arg(i));
        setze(g, rg, "Stichtag", heute.addDays(i % 120 - 30)); // about a third within the list's window
        setze(e, re, "EinrichtungsID", i);
        setze(e, re, "BetreuteID", i);
        setze(e, re, "Name", QStringLiteral("Haus Nr. %1").arg(i % 300));
        setze(e, re, "Telefon", QStringLiteral("0228 %1").arg(i));
        b.rows.append(rb);
        g.rows.append(rg);
        e.rows.append(re);
    }
    b.autoIncValue = anzahl + 1;
    m.cdsBetreute->loadFromPacket(std::move(b));
    m.cdsAmtsgericht->loadFromPacket(std::move(g));
    m.cdsEinrichtung->loadFromPacket(std::move(e));
    BetreuteAfterScrollVerbinden(BetreuteAfterScroll);
    DetailNewRecordEventsVerbinden();
    m.cdsBetreute->first();
    SyncAllDetailsToCurrentBetreute();
}

struct Messung {
    double uebersicht = 0, stichtage = 0; // median
    int zeilenUebersicht = 0, zeilenStichtage = 0;
};

Messung miss(int anzahl, int laeufe) {
    QTemporaryDir programm;
    if (!programm.isValid())
        throw AppError(QStringLiteral("Kein temporärer Ordner: %1").arg(programm.errorString()));
    setProgrammOrdnerForTesting(programm.path());
    Messung r;
    {
        TDataModule3 modul;
        for (Dataset *ds : modul.findChildren<Dataset *>())
            if (!ds->isActive())
                ds->createDataSet();
        fuelle(modul, anzahl);
        QObject fenster;
        StichtagListeDatasetSicherstellen(&fenster);
        std::vector<double> u, s;
        for (int i = 0; i < std::max(laeufe, 1); ++i) {
            double t = threadCpuMs();
            BaueCdsUebersichtAusDaten();
            u.push_back(threadCpuMs() - t);
            t = threadCpuMs();
            StichtagListeNeuAufbauen();
            s.push_back(threadCpuMs() - t);
        }
        r.uebersicht = medianMs(u);
        r.stichtage = medianMs(s);
        r.zeilenUebersicht = modul.cdsUebersicht->recordCount();
        r.zeilenStichtage = gCdsStichtage->recordCount();
        if (r.zeilenUebersicht != anzahl)
            throw AppError(QStringLiteral("Übersicht: %1 statt %2 Zeilen").arg(r.zeilenUebersicht).arg(anzahl));
    }
    setProgrammOrdnerForTesting({});
    return r;
}

} // namespace

void benchUebersichtUndStichtage(int laeufe) {
    laeufe = std::max(laeufe, 11);
    const Messung klein = miss(1000, laeufe);
    const Messung gross = miss(5000, laeufe);
    std::printf("\nÜbersicht und Stichtagliste (je Betreuter ein Gericht und eine Einrichtung), CPU-Zeit, Median aus %d Läufen\n",
                laeufe);
    // Linear growth gives 5; a fifth more is left for the scatter of single measurements.
    const auto faktor = [](double gross, double klein) {
        const double f = gross / klein;
        zeile("  Faktor 5.000 / 1.000 (linear: 5)", QString::number(f, 'f', 2), "<= 6", urteil(f <= 6));
    };
    zeile("Übersicht neu aufbauen, 1.000 Betreute", ms(klein.uebersicht));
    zeile("Übersicht neu aufbauen, 5.000 Betreute", ms(gross.uebersicht), "< 100 ms", urteil(gross.uebersicht < 100));
    faktor(gross.uebersicht, klein.uebersicht);
    zeile(QStringLiteral("Stichtagliste, 1.000 Betreute (%1 Zeilen)").arg(klein.zeilenStichtage), ms(klein.stichtage));
    zeile(QStringLiteral("Stichtagliste, 5.000 Betreute (%1 Zeilen)").arg(gross.zeilenStichtage), ms(gross.stichtage),
          "< 100 ms", urteil(gross.stichtage < 100));
    faktor(gross.stichtage, klein.stichtage);
}
