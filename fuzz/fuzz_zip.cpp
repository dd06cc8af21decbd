// Any bytes as a ZIP archive, read the way the restore and the document tests read one:
// the restore's archive check, then list the entries, read each, extract all into a fresh
// folder. Refusals are messages.
#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "views/xmlbackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir arbeit;
    const QString archiv = arbeit.filePath(QStringLiteral("eingabe.zip"));
    {
        QFile f(archiv);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // The restore's check first: names, links, sizes, every XML entry read as a data packet.
    try {
        RestoreArchivPruefen(archiv);
    } catch (const AppError &) {
    }
    const QString ziel = arbeit.filePath(QStringLiteral("ziel"));
    QDir(ziel).removeRecursively();
    try {
        ZipReader reader(archiv);
        const auto eintraege = reader.entries();
        for (int i = 0; i < eintraege.size() && i < 64; ++i) {
            // Only small entries are read whole; the size limit of the restore refuses the rest.
            if (eintraege.at(i).size <= (1 << 20))
                try {
                    reader.read(i);
                } catch (const AppError &) {
                }
        }
        reader.extractAll(ziel);
    } catch (const AppError &) {
    }
    QDir(ziel).removeRecursively();
    return 0;
}
