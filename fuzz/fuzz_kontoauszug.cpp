// Any bytes as a bank statement file, read as the import reads it: CAMT when they begin
// with "<" (after a byte-order mark and blanks), a ZIP archive when they look like one
// (read entry by entry as it unpacks), else CSV. Refused with a message or read, never
// a crash, no amount beyond the limit and no more entries than the file's size allows.
#include "basis/apperror.h"
#include "kontoauszug/kontoauszug.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void pruefe(const QList<Kontoauszug> &auszuege, qint64 bytes) {
    qint64 anzahl = 0;
    for (const Kontoauszug &a : auszuege)
        anzahl += a.umsaetze.size();
    if (anzahl > std::max<qint64>(kKontoauszugMindestUmsaetze, bytes / kKontoauszugBytesJeUmsatz))
        std::abort();
    for (const Kontoauszug &a : auszuege) {
        if (a.schlusssaldo.betrag() > kKontoauszugMaxBetrag || a.anfangssaldo.betrag() > kKontoauszugMaxBetrag)
            std::abort();
        for (const Kontoumsatz &u : a.umsaetze)
            if (u.betrag.betrag() > kKontoauszugMaxBetrag)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // One file per fuzzing process, written anew for each input.
    static const QString datei = QDir::temp().filePath(QStringLiteral("fuzz_kontoauszug_%1.dat").arg(getpid()));
    QFile f(datei);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()) {
        f.close();
        try {
            pruefe(KontoauszugLesen(datei), bytes.size());
        } catch (const AppError &) {
        }
    }
    return 0;
}
