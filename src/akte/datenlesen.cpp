#include "akte/datenlesen.h"

#include "basis/apperror.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

namespace akte::datenlesen {

QDate datum(const QJsonObject &o, const char *feld, const QString &tabelle, const QString &wo) {
    const QString s = o.value(QLatin1String(feld)).toString();
    if (s.isEmpty())
        return {};
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        throw AppError(QStringLiteral("%1: %2: „%3“ ist kein Datum (JJJJ-MM-TT).").arg(tabelle, wo, s));
    return d;
}

QString pflichtText(const QJsonObject &o, const char *feld, const QString &tabelle, const QString &wo) {
    const QString s = o.value(QLatin1String(feld)).toString().trimmed();
    if (s.isEmpty())
        throw AppError(QStringLiteral("%1: %2: „%3“ fehlt.").arg(tabelle, wo, QLatin1String(feld)));
    return s;
}

qint64 ganzzahl(const QJsonObject &o, const char *feld, qint64 min, qint64 max, const QString &tabelle,
                const QString &wo) {
    const QJsonValue v = o.value(QLatin1String(feld));
    // Doubles hold whole numbers exactly up to 2^53, far beyond any amount in cents here.
    const double d = v.toDouble();
    if (!v.isDouble() || d < double(min) || d > double(max) || d != double(qint64(d)))
        throw AppError(QStringLiteral("%1: %2: „%3“ muss eine ganze Zahl von %4 bis %5 sein.")
                           .arg(tabelle, wo, QLatin1String(feld))
                           .arg(min)
                           .arg(max));
    return qint64(d);
}

QByteArray mitgeliefert(const QString &pfad, const QString &fehltText) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(fehltText);
    return f.readAll();
}

QJsonObject wurzel(const QByteArray &json, const QString &tabelle) {
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &fehler);
    if (doc.isNull() || !doc.isObject())
        throw AppError(QStringLiteral("%1: die Datei ist kein gültiges JSON (%2).").arg(tabelle, fehler.errorString()));
    return doc.object();
}

} // namespace akte::datenlesen
