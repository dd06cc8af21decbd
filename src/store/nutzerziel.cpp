/*
 * Checks whether a path the user chose may be written, and says why not in German. The path must
 * be absolute and must not be a link or a folder. It must also lie outside the program's data
 * folder and outside the folder of the current or old key file. Folders are compared after
 * `aufgeloest` resolves the existing part of each path, so another spelling of the same place is
 * caught as well. `NutzerZielPruefen` turns the reason into an AppError.
 */
#include "nutzerziel.h"

#include "datafiles.h"

#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "platform/protection.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with its existing part resolved (links, "..") and the rest appended, so
// that another spelling of a place is recognised.
QString aufgeloest(const QString &pfad) {
    QString vorhanden = QDir::cleanPath(QDir::isAbsolutePath(pfad) ? pfad : QDir::current().absoluteFilePath(pfad));
    QString rest;
    // Parts that do not exist yet are moved from the end into `rest` until an existing ancestor is
    // found. For example, with "/home/a" existing, "/home/a/neu/x.pdf" becomes vorhanden "/home/a"
    // and rest "/neu/x.pdf". The loop stops at "/" or at an empty path.
    while (!QFileInfo::exists(vorhanden) && vorhanden != QLatin1String("/") && !vorhanden.isEmpty()) {
        const QFileInfo info(vorhanden);
        rest = QLatin1Char('/') + info.fileName() + rest;
        vorhanden = info.path();
    }
    // canonicalFilePath is empty when the path cannot be resolved; the cleaned path is used
    // instead.
    const QString kanonisch = QFileInfo(vorhanden).canonicalFilePath();
    return QDir::cleanPath((kanonisch.isEmpty() ? vorhanden : kanonisch) + rest);
}

bool liegtIn(const QString &pfad, const QString &ordner) {
    const QString o = aufgeloest(ordner);
    // `pfad` is taken as already resolved, and only `ordner` is resolved here. The slash is added
    // so that "/daten2" does not count as inside "/daten". Equality covers the folder itself.
    return pfad == o || pfad.startsWith(o.endsWith(QLatin1Char('/')) ? o : o + QLatin1Char('/'));
}

} // namespace

QString NutzerZielAbgelehnt(const QString &pfad) {
    const QString p = pfad.trimmed();
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return QStringLiteral("Bitte einen vollständigen Pfad angeben (z. B. /home/name/Datei).");
    if (const QString link = VerknuepfungAbgelehnt(p); !link.isEmpty())
        return link;
    const QFileInfo info(p);
    if (info.isDir())
        return QStringLiteral("An der Stelle %1 liegt ein Ordner.").arg(QDir::toNativeSeparators(p));
    // The folder is resolved, the name itself is not: a link there is refused above.
    const QString ziel = QDir::cleanPath(aufgeloest(info.absolutePath()) + QLatin1Char('/') + info.fileName());
    if (liegtIn(ziel, DataDir()))
        return QStringLiteral("Die Datei %1 läge im Datenordner des Programms; dort schreibt es nur seine eigenen "
                              "Dateien. Bitte einen Ort außerhalb wählen.")
            .arg(QDir::toNativeSeparators(p));
    // An empty key path is skipped. The target is refused when it is the key file itself or when
    // its folder is the key's folder, so a file beside the key is refused too.
    for (const QString &schluessel : {protection::keyFilePath(), protection::oldKeyFilePath()}) {
        if (schluessel.isEmpty())
            continue;
        const QFileInfo s(schluessel);
        if (ziel == aufgeloest(schluessel) || aufgeloest(info.absolutePath()) == aufgeloest(s.absolutePath()))
            return QStringLiteral("Die Datei %1 läge im Ordner des Schlüssels, der die Bankdaten schützt. Bitte "
                                  "einen anderen Ort wählen.")
                .arg(QDir::toNativeSeparators(p));
    }
    return {};
}

void NutzerZielPruefen(const QString &pfad) {
    if (const QString grund = NutzerZielAbgelehnt(pfad); !grund.isEmpty())
        throw AppError(grund);
}
