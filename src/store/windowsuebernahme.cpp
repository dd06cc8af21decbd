#include "windowsuebernahme.h"

#include "datafiles.h"
#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "platform/protection.h"
#include "protect/protect.h"
#include "windowsschutz/windowsschutz.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringDecoder>

#include <map>

namespace {

using windowsschutz::Fehlerart;

QString Werte(int n) { return n == 1 ? QStringLiteral("1 Wert") : QStringLiteral("%1 Werte").arg(n); }

QString Grund(Fehlerart fehler) {
    switch (fehler) {
    case Fehlerart::PasswortFalsch:
        return QStringLiteral("Das Windows-Passwort ist falsch, oder die SID gehört nicht zu diesem Windows-Konto.");
    case Fehlerart::HauptschluesselFehlt:
        return QStringLiteral("Der Windows-Schutzschlüssel dazu liegt nicht im gewählten Ordner (ein anderes "
                              "Windows-Konto, oder der Ordner wurde nicht vollständig kopiert).");
    case Fehlerart::HauptschluesselBeschaedigt:
        return QStringLiteral("Die Datei des Windows-Schutzschlüssels dazu ist beschädigt.");
    case Fehlerart::Arbeitsgrenze:
        return QStringLiteral("Die Schlüsseldateien des Ordners verlangen zusammen mehr als %1 Rechenrunden "
                              "(Windows braucht höchstens 24.000 je Schlüssel); der Ordner ist beschädigt oder "
                              "enthält fremde Dateien.")
            .arg(QLocale(QLocale::German).toString(qulonglong(windowsschutz::kHoechstensRundenGesamt)));
    case Fehlerart::Abgebrochen:
    case Fehlerart::WertBeschaedigt:
    case Fehlerart::KeinWindowsWert:
    case Fehlerart::Keiner:
        break;
    }
    return QStringLiteral("Der gespeicherte Wert ist beschädigt.");
}

// The opened bytes as the value's text: UTF-8, as the Windows version protected it.
// A closing NUL, which some Windows programs protect with the text, is not part of it.
std::optional<QString> AlsText(QByteArray bytes) {
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

struct DatasetBefund {
    Dataset *ds = nullptr;
    QStringList windowsWerte;   // one entry per value, repeats included
    int andereGeschuetzt = 0;   // sealed, but not by Windows
    std::map<Fehlerart, int> fehler;
    QHash<QString, QString> neu;
};

WindowsUebernahmeErgebnis Abbruch(const QString &text) { return {false, text}; }

} // namespace

WindowsUebernahmeErgebnis WindowsWerteUebernehmen(const QList<Dataset *> &datasets, const QString &dataDir,
                                                 WindowsUebernahmeAngaben &angaben,
                                                 const WindowsUebernahmeAufsicht &aufsicht) {
    // The password is needed once, for the pre-keys, and wiped on every way out.
    struct Wischen {
        QString &passwort;
        ~Wischen() { windowsschutz::TextWischen(passwort); }
    } wischen{angaben.passwort};

    QString ordner = QDir::cleanPath(angaben.protectOrdner.trimmed());
    if (angaben.sid.trimmed().isEmpty() && !windowsschutz::IstSid(QFileInfo(ordner).fileName())) {
        // The Protect folder itself chosen: the one account folder in it is meant.
        QStringList konten = QDir(ordner).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        konten.removeIf([](const QString &name) { return !windowsschutz::IstSid(name); });
        if (konten.size() == 1)
            ordner += QLatin1Char('/') + konten.first();
    }
    const QString sid = angaben.sid.trimmed().isEmpty() ? QFileInfo(ordner).fileName() : angaben.sid.trimmed();
    if (!windowsschutz::IstSid(sid))
        return Abbruch(
            (angaben.sid.trimmed().isEmpty()
                 ? QStringLiteral("Der Name des gewählten Ordners ist keine SID eines Windows-Kontos: ")
                 : QStringLiteral("Die eingegebene SID hat nicht die Form einer Windows-SID: ")) +
            sid +
            QStringLiteral("\n\nEine SID sieht so aus: S-1-5-21-1234567890-1234567890-1234567890-1001. Bitte den "
                           "Ordner AppData\\Roaming\\Microsoft\\Protect\\<SID> wählen oder die SID eingeben.\n\n"
                           "Es wurde nichts verändert."));

    // What there is to take over, before anything is asked of the key folder. The
    // opened texts are wiped on every way out (those now in a dataset are shared
    // with it and only let go).
    QList<DatasetBefund> befunde;
    struct TexteWischen {
        QList<DatasetBefund> &befunde;
        ~TexteWischen() {
            for (DatasetBefund &b : befunde)
                for (auto it = b.neu.begin(); it != b.neu.end(); ++it)
                    windowsschutz::TextWischen(it.value());
        }
    } texteWischen{befunde};
    int windowsGesamt = 0;
    for (Dataset *ds : datasets) {
        if (!ds || !ds->isActive() || !CdsHatSensibleFelder(ds))
            continue;
        PostIfNeeded(ds);
        DatasetBefund b;
        b.ds = ds;
        const DataPacket paket = ds->toPacket();
        for (int c = 0; c < paket.fields.size(); ++c) {
            if (!IstSensiblesFeldName(ds->name(), paket.fields.at(c).name))
                continue;
            for (const auto &zeile : paket.rows) {
                const QString wert = c < zeile.size() ? zeile.at(c).toString() : QString();
                if (IstWindowsWert(wert))
                    b.windowsWerte.append(wert);
                else if (IstVerschluesseltText(wert))
                    ++b.andereGeschuetzt;
            }
        }
        windowsGesamt += int(b.windowsWerte.size());
        befunde.append(b);
    }
    if (windowsGesamt == 0)
        return Abbruch(QStringLiteral("In den Daten gibt es keine Bankdaten oder Zugangsdaten, die unter Windows "
                                      "geschützt wurden. Es wurde nichts verändert."));

    QString fehler;
    auto schluessel = windowsschutz::Schluesselordner::Lesen(ordner, &fehler);
    if (!schluessel)
        return Abbruch(fehler + QStringLiteral("\n\nEs wurde nichts verändert."));

    // The long step: only the key folder and the copied values, no dataset.
    bool allesGeoeffnet = true;
    const auto oeffnen = [&] {
        schluessel->setAufsicht({aufsicht.fortschritt, aufsicht.abbrechen});
        schluessel->Entsperren(angaben.passwort, sid);
        for (DatasetBefund &b : befunde) {
            for (const QString &wert : std::as_const(b.windowsWerte)) {
                if (b.neu.contains(wert))
                    continue;
                windowsschutz::Geoeffnet g = schluessel->Oeffne(*GeschuetzteBytes(wert));
                std::optional<QString> text;
                if (g.fehler == Fehlerart::Keiner)
                    text = AlsText(g.klartext);
                g.klartext.fill('\0');
                if (g.fehler == Fehlerart::Abgebrochen)
                    return;
                if (!text) {
                    ++b.fehler[g.fehler == Fehlerart::Keiner ? Fehlerart::WertBeschaedigt : g.fehler];
                    allesGeoeffnet = false;
                    continue;
                }
                b.neu.insert(wert, *text);
            }
        }
    };
    if (aufsicht.ausfuehren)
        aufsicht.ausfuehren(oeffnen);
    else
        oeffnen();
    // Stopped, even at the very end: nothing is taken over.
    if (aufsicht.abbrechen && aufsicht.abbrechen->load())
        return {false,
                QStringLiteral("Die Übernahme von Windows wurde abgebrochen. Von Windows wurde nichts übernommen; "
                               "es wurde nichts verändert."),
                true};

    if (!allesGeoeffnet) {
        QString liste;
        for (const DatasetBefund &b : std::as_const(befunde))
            for (const auto &[art, n] : b.fehler)
                liste += QStringLiteral("- ") + DatasetAnzeigeName(b.ds->name()) + QStringLiteral(": ") + Werte(n) +
                         QStringLiteral(". ") + Grund(art) + QLatin1Char('\n');
        return Abbruch(QStringLiteral("Von Windows wurde nichts übernommen; es wurde nichts verändert.\n\n"
                                      "Diese Werte konnten nicht geöffnet werden:\n") +
                       liste);
    }

    // Nothing is changed until this program's own protection is certain to be there.
    if (protection::keyCount() == 0)
        return Abbruch(QStringLiteral("Der Schutzdienst für Bankdaten konnte nicht geladen werden. Von Windows wurde "
                                      "nichts übernommen; es wurde nichts verändert."));

    QString zusammenfassung = QStringLiteral("Von Windows übernommen:\n\n");
    QString weiterGeschuetzt;
    QStringList nichtGeschrieben;
    for (const DatasetBefund &b : std::as_const(befunde)) {
        if (!b.windowsWerte.isEmpty()) {
            try {
                ErsetzeSensibleWerte(b.ds, b.neu);
                SpeichereDatasetGeschuetzt(b.ds, DateienDesDatasets(b.ds, dataDir));
                zusammenfassung += QStringLiteral("- ") + DatasetAnzeigeName(b.ds->name()) + QStringLiteral(": ") +
                                   Werte(int(b.windowsWerte.size())) + QStringLiteral(" geöffnet\n");
            } catch (const std::exception &e) {
                nichtGeschrieben << DatasetAnzeigeName(b.ds->name()) + QStringLiteral(": ") + failureText(e);
            }
        }
        if (b.andereGeschuetzt > 0)
            weiterGeschuetzt += QStringLiteral("- ") + DatasetAnzeigeName(b.ds->name()) + QStringLiteral(": ") +
                                Werte(b.andereGeschuetzt) + QLatin1Char('\n');
    }
    if (!nichtGeschrieben.isEmpty())
        return Abbruch(QStringLiteral("Die unter Windows geschützten Werte wurden geöffnet, aber nicht alle Dateien "
                                      "konnten geschrieben werden:\n\n") +
                       nichtGeschrieben.join(QLatin1Char('\n')) +
                       QStringLiteral("\n\nDie geöffneten Werte bleiben im Programm und werden beim nächsten "
                                      "Speichern geschützt geschrieben."));

    zusammenfassung += QStringLiteral("\nDie Werte sind jetzt mit dem Schlüssel dieses Computers geschützt "
                                      "gespeichert.");
    if (!weiterGeschuetzt.isEmpty())
        zusammenfassung +=
            QStringLiteral("\n\nWeiter geschützt bleiben, weil sie nicht unter Windows, sondern von Kuravio auf einem "
                           "anderen Computer geschützt wurden:\n") +
            weiterGeschuetzt +
            QStringLiteral("Diese öffnet im Menü \"Backup\" \"Schlüssel wiederherstellen...\" mit der "
                           "Schlüsselsicherung jenes Computers.");
    zusammenfassung += QStringLiteral("\n\nBitte jetzt im Menü \"Backup\" mit \"Schlüssel sichern...\" eine "
                                      "Schlüsselsicherung anlegen.");
    return {true, zusammenfassung};
}
