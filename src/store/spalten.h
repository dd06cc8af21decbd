#pragma once
// Reading the stored records of a dataset by column, for the store's readers of plain
// case values: one way to find a column and to read a number, text, day or amount.
#include "akte/geld.h"
#include "dataset/dataset.h"
#include "dataset/fieldtypes.h"
#include "dataset/rowtable.h"
#include "protect/protect.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>

// The columns of one dataset found by name, read from one stored record.
class Spalten {
public:
    explicit Spalten(const Dataset *ds) : m_ds(ds) {}

    // The stored column of the first name the dataset's file declares; -1 if none.
    int spalte(std::initializer_list<const char *> namen) const {
        if (!m_ds)
            return -1;
        for (const char *n : namen)
            if (const int i = m_ds->findFieldDef(QString::fromUtf8(n)); i >= 0)
                return i;
        return -1;
    }

    static int zahl(const RowTable &t, size_t r, int c) {
        qint64 v = 0;
        if (c >= 0 && t.readInt(r, c, v))
            return int(v);
        double d = 0;
        return c >= 0 && t.readDouble(r, c, d) ? int(d) : 0;
    }
    static std::optional<int> zahlOderNichts(const RowTable &t, size_t r, int c) {
        if (c < 0 || t.isNull(r, c))
            return std::nullopt;
        return zahl(t, r, c);
    }
    static QString text(const RowTable &t, size_t r, int c) {
        QStringView v;
        if (c >= 0 && t.textView(r, c, v))
            return v.toString();
        return {};
    }
    static bool wahr(const RowTable &t, size_t r, int c) {
        bool b = false;
        return c >= 0 && t.readBool(r, c, b) && b;
    }
    static QDate datum(const RowTable &t, size_t r, int c) {
        qint64 tag = 0;
        return c >= 0 && t.readJulianDay(r, c, tag) ? QDate::fromJulianDay(tag) : QDate();
    }
    static QDateTime zeitpunkt(const RowTable &t, size_t r, int c) {
        qint64 ms = 0;
        if (c < 0 || !t.readDateTimeMsecs(r, c, ms))
            return {};
        return naiveDateTime(QDate::fromJulianDay(ms / RowTable::kMsecsPerDay),
                             QTime::fromMSecsSinceStartOfDay(int(ms % RowTable::kMsecsPerDay)));
    }
    static std::optional<akte::Geld> geld(const RowTable &t, size_t r, int c) {
        double d = 0;
        if (c < 0 || !t.readDouble(r, c, d))
            return std::nullopt;
        return akte::Geld::ausFliesskommaFeld(d);
    }

    // A value that could not be unprotected is no plain value of the case.
    static QString klartext(const RowTable &t, size_t r, int c) {
        QString v = text(t, r, c);
        return IstVerschluesseltText(v.trimmed()) ? QString() : v;
    }

    int operator()(const char *name) const { return spalte({name}); }

private:
    const Dataset *m_ds;
};
