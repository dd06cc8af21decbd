#pragma once
// Fields of the shipped data tables (JSON), read strictly: a fault throws AppError with
// a German text that names the table and the place, so a broken table is never half read.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>

namespace akte::datenlesen {

// An ISO date ("2026-01-01"); an absent or empty field: invalid date.
QDate datum(const QJsonObject &o, const char *feld, const QString &tabelle, const QString &wo);
// A text that must be there.
QString pflichtText(const QJsonObject &o, const char *feld, const QString &tabelle, const QString &wo);
// A whole number within [min, max] that must be there.
qint64 ganzzahl(const QJsonObject &o, const char *feld, qint64 min, qint64 max, const QString &tabelle,
                const QString &wo);
// A table the program ships, from its resources; missing: AppError with `fehltText`.
QByteArray mitgeliefert(const QString &pfad, const QString &fehltText);
// The root object of a table file.
QJsonObject wurzel(const QByteArray &json, const QString &tabelle);

} // namespace akte::datenlesen
