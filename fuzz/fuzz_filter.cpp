// Any text as a dataset filter: a parse error is a message, never a crash; what parses is
// compiled and run against a few records of every column type.
#include "basis/apperror.h"
#include "dataset/dataset.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Built on the first call and kept for every later input, since a function-local static is
// initialised once; each input therefore filters the same four records.
Dataset &Beispiel() {
    static Dataset *d = [] {
        auto *ds = new Dataset(nullptr, QStringLiteral("cdsFuzz"));
        ds->addFieldDef(QStringLiteral("ID"), FieldType::Integer);
        ds->addFieldDef(QStringLiteral("Name"), FieldType::WideString, 40);
        ds->addFieldDef(QStringLiteral("Betrag"), FieldType::Float);
        ds->addFieldDef(QStringLiteral("Datum"), FieldType::Date);
        ds->addFieldDef(QStringLiteral("Aktiv"), FieldType::Boolean);
        ds->createDataSet();
        for (int i = 0; i < 4; ++i) {
            ds->append();
            ds->fieldByName(QStringLiteral("ID"))->setValue(i);
            // Record 2 gets no Name value, so a filter also meets a record whose string column was
            // never set.
            if (i != 2)
                ds->fieldByName(QStringLiteral("Name"))->setValue(QStringLiteral("Müller %1").arg(i));
            ds->fieldByName(QStringLiteral("Betrag"))->setValue(i * 12.5);
            // Days 1 to 4 of January, since i stays below 4.
            ds->fieldByName(QStringLiteral("Datum"))->setValue(QDate(2026, 1, 1 + i));
            ds->fieldByName(QStringLiteral("Aktiv"))->setValue(i % 2 == 0);
            ds->post();
        }
        return ds;
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Dataset &d = Beispiel();
    try {
        d.setFilter(text);
        d.setFiltered(true);
        // The loop only moves the cursor, which makes the filter run against each record.
        for (d.first(); !d.eof(); d.next()) {
        }
    } catch (const AppError &) {
    }
    // A separate try, so that even after a filter error the shared dataset is left unfiltered for
    // the next input.
    try {
        d.setFiltered(false);
        d.setFilter(QString());
    } catch (const AppError &) {
    }
    return 0;
}
