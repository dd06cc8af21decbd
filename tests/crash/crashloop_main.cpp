// Kills a program that saves all data in a loop at random moments and checks after each
// kill that every data file still loads and holds either the content before or after the
// save it was in, never a mix and never nothing.
//
//   kuravio-crashloop [--kills N] [--wards W] [--seed S]   the parent: prints the count survived
//   kuravio-crashloop --kind DIR GEN                      the child (started by the parent)
#include "dataset/dataset.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <exception>

namespace {

QList<Dataset *> DateiDatensaetze(TDataModule3 &modul) {
    QList<Dataset *> liste;
    for (QObject *kind : modul.children())
        if (auto *d = qobject_cast<Dataset *>(kind); d && !d->fileName().isEmpty())
            liste << d;
    return liste;
}

// The text field of a dataset that carries the round marker: the first plain, not
// sensitive text column wide enough for it.
QString MarkerFeld(const Dataset &d) {
    for (const FieldDef &def : d.fieldDefs())
        if ((def.type == FieldType::String || def.type == FieldType::WideString) && def.size >= 12 &&
            !IstSensiblesFeldName(d.name(), def.name))
            return def.name;
    return {};
}

void SetzeMarker(Dataset &d, const QString &marker) {
    const QString feld = MarkerFeld(d);
    if (feld.isEmpty() || !d.isActive())
        return;
    // Every record gets the marker, not only those of the current ward.
    d.setMasterSource(nullptr);
    d.setFiltered(false);
    for (d.first(); !d.eof(); d.next()) {
        d.edit();
        d.fieldByName(feld)->setAsString(marker);
        d.post();
    }
}

// Builds the starting folder: `waerds` wards, each with court, residence, finances, two
// accounts, assets, an accounting year and bookings.
void LegeDatenAn(int wards) {
    TDataModule3 modul;
    LoadAllData();
    auto setze = [](Dataset *d, const char *feld, const QVariant &wert) {
        if (Field *f = d->findField(QString::fromLatin1(feld)))
            f->setValue(wert);
    };
    for (int i = 1; i <= wards; ++i) {
        Dataset *b = modul.cdsBetreute;
        b->append();
        setze(b, "Vorname", QStringLiteral("Vorname%1").arg(i));
        setze(b, "Nachname", QStringLiteral("Nachname%1").arg(i));
        setze(b, "Geburtstag", QDate(1950, 1, 1).addDays(i));
        b->post();
        const QVariant id = b->fieldByName(QStringLiteral("BetreuteID"))->value();
        struct Detail { Dataset *d; int anzahl; };
        for (const Detail &det : {Detail{modul.cdsAmtsgericht, 1}, Detail{modul.cdsEinrichtung, 1},
                                  Detail{modul.cdsFinanzen, 1}, Detail{modul.cdsKonten, 2},
                                  Detail{modul.cdsVermoegen, 1}, Detail{modul.cdsRechLegung, 1},
                                  Detail{modul.cdsBericht, 1}, Detail{modul.cdsBuchgProtok, 10}}) {
            for (int n = 0; n < det.anzahl; ++n) {
                det.d->append();
                setze(det.d, "BetreuteID", id);
                setze(det.d, "RechnungID", id);
                setze(det.d, "Name", QStringLiteral("Amtsgericht Musterstadt %1").arg(i));
                setze(det.d, "Text", QStringLiteral("Buchung %1").arg(n));
                setze(det.d, "Einnahme", 10.5 * n);
                setze(det.d, "GiroIBAN", QStringLiteral("DE02120300000000202051"));
                setze(det.d, "LoginPasswort", QStringLiteral("geheim%1").arg(i));
                det.d->post();
            }
        }
    }
    for (Dataset *d : DateiDatensaetze(modul))
        SetzeMarker(*d, QStringLiteral("G0R0"));
    SaveAllData();
}

int Kind(const QString &ordner, int generation) {
    setProgrammOrdnerForTesting(ordner);
    TDataModule3 modul;
    LoadAllData();
    QTextStream aus(stdout);
    aus << "geladen\n" << Qt::flush;
    for (int runde = 1;; ++runde) {
        const QString marker = QStringLiteral("G%1R%2").arg(generation).arg(runde);
        for (Dataset *d : DateiDatensaetze(modul))
            SetzeMarker(*d, marker);
        SaveAllData();
        aus << runde << '\n' << Qt::flush;
    }
}

// The marker of every record of the file, or an error text when the file does not load,
// is empty or holds two different markers.
bool LiesMarker(const QString &pfad, const QString &name, int anzahl, QString &marker, QString &fehler) {
    try {
        Dataset d(nullptr, name);
        d.loadFromFile(pfad);
        if (d.recordCount() != anzahl) {
            fehler = QStringLiteral("%1 hält %2 statt %3 Datensätze").arg(pfad).arg(d.recordCount()).arg(anzahl);
            return false;
        }
        const QString feld = MarkerFeld(d);
        if (feld.isEmpty() || anzahl == 0) {
            marker = QStringLiteral("-");
            return true;
        }
        marker.clear();
        for (d.first(); !d.eof(); d.next()) {
            const QString wert = d.fieldByName(feld)->asString();
            if (!marker.isEmpty() && wert != marker) {
                fehler = QStringLiteral("%1 mischt %2 und %3").arg(pfad, marker, wert);
                return false;
            }
            marker = wert;
        }
        return true;
    } catch (const std::exception &e) {
        fehler = QStringLiteral("%1 lädt nicht: %2").arg(pfad, QString::fromUtf8(e.what()));
        return false;
    }
}

int Eltern(int kills, int wards, quint32 seed) {
    QTemporaryDir tmp;
    const QString ordner = tmp.path();
    setProgrammOrdnerForTesting(ordner);
    LegeDatenAn(wards);

    QHash<QString, QString> stand; // file -> marker it holds now
    QHash<QString, QString> namen; // file -> dataset name
    QHash<QString, int> anzahlen;  // file -> records it holds
    {
        TDataModule3 modul;
        LoadAllData();
        for (Dataset *d : DateiDatensaetze(modul)) {
            if (!QFileInfo::exists(d->fileName()))
                continue;
            d->setMasterSource(nullptr);
            d->setFiltered(false);
            namen.insert(d->fileName(), d->name());
            anzahlen.insert(d->fileName(), d->recordCount());
            stand.insert(d->fileName(), QStringLiteral("G0R0"));
        }
    }
    QRandomGenerator zufall(seed);
    QTextStream aus(stdout);
    int ueberlebt = 0, runden = 0;
    for (int gen = 1; gen <= kills; ++gen) {
        QProcess kind;
        kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--kind"), ordner, QString::number(gen)});
        if (!kind.waitForStarted(10000)) {
            aus << "Das Kind startet nicht.\n";
            return 2;
        }
        QByteArray ausgabe;
        while (!ausgabe.contains("geladen\n") && kind.waitForReadyRead(30000))
            ausgabe += kind.readAllStandardOutput();
        QThread::msleep(zufall.bounded(5, 600));
        kind.kill(); // SIGKILL
        kind.waitForFinished(10000);
        ausgabe += kind.readAllStandardOutput();
        int fertig = 0;
        for (const QByteArray &zeile : ausgabe.split('\n'))
            if (bool ok = false; zeile.toInt(&ok), ok)
                fertig = zeile.toInt();
        runden += fertig;
        const QString neu = QStringLiteral("G%1R%2").arg(gen).arg(fertig + 1);
        bool gut = true;
        for (auto it = stand.begin(); it != stand.end(); ++it) {
            const QString alt = fertig == 0 ? it.value() : QStringLiteral("G%1R%2").arg(gen).arg(fertig);
            QString marker, fehler;
            if (!LiesMarker(it.key(), namen.value(it.key()), anzahlen.value(it.key()), marker, fehler)) {
                aus << "Nach Abbruch " << gen << ": " << fehler << "\n";
                gut = false;
            } else if (marker != QStringLiteral("-") && marker != alt && marker != neu) {
                aus << "Nach Abbruch " << gen << ": " << it.key() << " hält " << marker << ", erwartet " << alt
                    << " oder " << neu << "\n";
                gut = false;
            } else {
                it.value() = marker;
            }
        }
        if (!gut)
            break;
        ++ueberlebt;
    }
    aus << ueberlebt << " von " << kills << " Abbrüchen überstanden (" << runden
        << " vollständige Sicherungen dazwischen)\n";
    return ueberlebt == kills ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kuravio"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QStringLiteral("--kind"))
        return Kind(args.at(2), args.at(3).toInt());
    int kills = 50, wards = 300;
    quint32 seed = QRandomGenerator::system()->generate();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QStringLiteral("--kills"))
            kills = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--wards"))
            wards = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--seed"))
            seed = args.at(i + 1).toUInt();
    }
    std::printf("Startwert %u\n", seed);
    std::fflush(stdout);
    try {
        return Eltern(kills, wards, seed);
    } catch (const std::exception &e) {
        std::printf("Fehler: %s\n", e.what());
        return 2;
    }
}
