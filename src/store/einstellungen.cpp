#include "einstellungen.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "store/datafiles.h"

#include <QStringList>

namespace {

// A handful of lines; anything larger is no settings file of this program.
constexpr qint64 kEinstellungenMaxBytes = 1 << 20;

// The settings' lines; none when there is no file. A FIFO, a device or a link at its
// name is refused (AppError), never waited on.
QStringList einstellungsZeilen() {
    const QString datei = EinstellungenDatei();
    if (!EtwasVorhanden(datei))
        return {};
    return QString::fromUtf8(LeseGewoehnlicheDatei(datei, kEinstellungenMaxBytes, Verknuepfungen::Ablehnen))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool istSchluessel(const QString &zeile, const QString &schluessel, QString *wert = nullptr) {
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (gleich <= 0 || zeile.left(gleich).trimmed() != schluessel)
        return false;
    if (wert)
        *wert = zeile.mid(gleich + 1).trimmed();
    return true;
}

} // namespace

QString EinstellungenDatei() { return PortableDataDir() + QStringLiteral("Einstellungen.ini"); }

std::optional<QString> EinstellungLesen(const QString &schluessel) {
    try {
        QString wert;
        for (const QString &zeile : einstellungsZeilen())
            if (istSchluessel(zeile, schluessel, &wert))
                return wert;
    } catch (...) {
    }
    return std::nullopt;
}

void EinstellungSetzen(const QString &schluessel, const QString &wert) {
    if (wert.contains(QLatin1Char('\n')) || wert.contains(QLatin1Char('\r')))
        throw AppError(QStringLiteral("Die Einstellung „%1“ darf keinen Zeilenumbruch enthalten.").arg(schluessel));
    QStringList zeilen;
    for (const QString &zeile : einstellungsZeilen())
        if (!istSchluessel(zeile, schluessel))
            zeilen << zeile;
    zeilen << schluessel + QLatin1Char('=') + wert;
    SchreibeDateiGanz(EinstellungenDatei(), (zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}
