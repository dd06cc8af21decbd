#pragma once
// Sample records for a whole data folder and the comparison of written files whose
// protected values differ on each write (their random part).
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "protect/protect.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

// A value of every stored type, narrowed to the column's width.
inline QVariant beispielWert(const FieldDef &f, int zeile) {
    const auto text = [&](const QString &t) { return QVariant(f.size > 0 ? t.left(f.size) : t); };
    switch (f.type) {
    case FieldType::String:
        return text(zeile == 0 ? QStringLiteral("Müller & Söhne <GmbH>") : QStringLiteral("Straße 5"));
    case FieldType::WideString:
        return text(QStringLiteral("Größe 12 € – „Zitat“"));
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return zeile + 3;
    case FieldType::Boolean:
        return zeile == 0;
    case FieldType::Float:
        return zeile == 0 ? 0.1 : -1234.56;
    case FieldType::Currency:
        return zeile == 0 ? 1250.75 : -0.01;
    case FieldType::BCD:
        return zeile == 0 ? 1234.5 : 0.0;
    case FieldType::Date:
        return QDate(2026, 3, 10 + zeile);
    case FieldType::Time:
        return QTime(9, 5, 7, 250);
    case FieldType::DateTime:
        return QDateTime(QDate(2026, 3, 10), QTime(14, 25, 1, 123));
    case FieldType::Memo:
    case FieldType::WideMemo:
        return QStringLiteral("Zeile 1\r\nZeile 2\tÄrger € 'x'");
    case FieldType::Blob:
        return QByteArray("\x01\x02\xFFPNG", 6);
    }
    return {};
}

// Replaces the records of an open dataset by two records of sample values.
inline void fuelleMitBeispielen(Dataset *ds) {
    DataPacket p = ds->toPacket();
    for (int zeile = 0; zeile < 2; ++zeile) {
        QVector<QVariant> werte;
        for (const FieldDef &f : std::as_const(p.fields))
            werte << beispielWert(f, zeile);
        p.rows << werte;
    }
    ds->loadFromPacket(std::move(p));
}

// The bytes with every protected value (its random part differs on each write) set apart.
inline QByteArray ohneSchutzwerte(QByteArray bytes) {
    static const QRegularExpression schutz(QStringLiteral("\"ENC:v1:[^\"]*\""));
    return QString::fromLatin1(bytes).replace(schutz, QStringLiteral("\"ENC\"")).toLatin1();
}

// Every value of a data-packet file as text, protected values opened.
inline QStringList klartexteDer(const DataPacket &paket) {
    QStringList r;
    for (const auto &zeile : paket.rows)
        for (const QVariant &v : zeile)
            r << DPAPIDecryptString(v.toString());
    return r;
}
inline QStringList klartexte(const QString &pfad) { return klartexteDer(readDataPacketFile(pfad)); }
