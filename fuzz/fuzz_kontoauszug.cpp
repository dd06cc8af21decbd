// Any bytes as a bank statement, read as CAMT and as CSV: refused with a message or
// read, never a crash, and no amount read beyond the limit.
#include "basis/apperror.h"
#include "kontoauszug/kontoauszug.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void pruefe(const QList<Kontoauszug> &auszuege) {
    for (const Kontoauszug &a : auszuege) {
        if (a.schlusssaldoCent > kKontoauszugMaxCent || a.schlusssaldoCent < -kKontoauszugMaxCent)
            std::abort();
        for (const Kontoumsatz &u : a.umsaetze)
            if (u.betragCent > kKontoauszugMaxCent || u.betragCent < -kKontoauszugMaxCent)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        pruefe(KontoauszugCamtLesen(bytes, QStringLiteral("fuzz.xml")));
    } catch (const AppError &) {
    }
    try {
        pruefe({KontoauszugCsvLesen(bytes, QStringLiteral("fuzz.csv"))});
    } catch (const AppError &) {
    }
    return 0;
}
