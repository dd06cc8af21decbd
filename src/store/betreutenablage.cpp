#include "betreutenablage.h"

#include "basis/apperror.h"
#include "basis/dateischreiben.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

bool IstEinfacherDateiname(const QString &name) {
    return !name.isEmpty() && name == QFileInfo(name).fileName() && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String("..") && name != QLatin1String(".");
}

QString BeimBetreutenAblegen(const QString &datenOrdner, const QStringList &schritte, const QString &name,
                             QByteArrayView inhalt) {
    if (!IstEinfacherDateiname(name))
        throw AppError(QStringLiteral("„%1“ ist kein einfacher Dateiname; die Datei wird nicht abgelegt.").arg(name));
    // No link on the way may take the ward's files out of the data folder.
    ::close(OeffneOrdnerOhneVerknuepfung(datenOrdner, schritte, true));
    const QString ordner = QDir(datenOrdner).filePath(schritte.join(QLatin1Char('/')));
    const QFileInfo fi(name);
    QString ziel;
    for (int n = 1;; ++n) {
        ziel = QDir(ordner).filePath(
            n == 1 ? name
                   : QStringLiteral("%1 (%2)%3").arg(fi.completeBaseName()).arg(n).arg(
                         fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix()));
        if (!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink())
            break;
    }
    // Never over a file already there, even one that appeared just now.
    SchreibeDateiGanz(ziel, inhalt, Dateirechte::NurBesitzer, Vorhandene::Behalten);
    return ziel;
}
