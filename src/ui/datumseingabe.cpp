#include "datumseingabe.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "platform/clock.h"

#include <QDate>
#include <QRegularExpression>

int JahrAusZweiStellen(int jahr, int heute) {
    const int grenze = heute + 10; // the latest year a two-digit year may mean
    int voll = (grenze / 100) * 100 + jahr;
    if (voll > grenze)
        voll -= 100;
    return voll;
}

QString DatumMitVollemJahr(const QString &text, int heute) {
    static const QRegularExpression kurz(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2})(?=\\s|$)"));
    const QRegularExpressionMatch m = kurz.match(text);
    if (!m.hasMatch())
        return text;
    const int jahr = JahrAusZweiStellen(m.captured(3).toInt(), heute);
    return m.captured(1) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + QString::number(jahr) +
           text.mid(m.capturedEnd(0));
}

QString DatumMitVollemJahr(const QString &text) { return DatumMitVollemJahr(text, clockToday().year()); }

namespace {
void schreibe(Field &field, const QString &text, const QString &beschriftung) {
    const FieldType typ = field.dataType();
    if (typ != FieldType::Date && typ != FieldType::DateTime) {
        field.setAsString(text);
        return;
    }
    const QString t = DatumMitVollemJahr(text.trimmed());
    QDateTime gelesen;
    if (!t.isEmpty() && !dsvalue::parseDateTime(t, gelesen)) {
        QString name = beschriftung.trimmed();
        name.remove(QLatin1Char('&'));
        while (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        if (name.isEmpty())
            name = field.displayLabel();
        throw AppError(QStringLiteral("„%1“ ist kein gültiges Datum für „%2“.\n\n"
                                      "Bitte das Datum als Tag.Monat.Jahr eingeben, zum Beispiel 10.12.2026.")
                           .arg(text.trimmed(), name));
    }
    field.setAsString(t);
}
} // namespace

void SchreibeEingabeText(Field &field, const QString &text, const QString &beschriftung) {
    const QVariant vorher = field.value();
    try {
        schreibe(field, text, beschriftung);
    } catch (...) {
        // The record refused the value after taking it (a total it would make does not
        // fit): the field gets back what it held, so that no refused value is posted.
        if (field.value() != vorher) {
            try {
                field.setValue(vorher);
            } catch (const std::exception &) {
                // the earlier value is back in the field all the same; the first reason is told
            }
        }
        throw;
    }
}
