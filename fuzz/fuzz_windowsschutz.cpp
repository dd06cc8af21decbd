// Any bytes as a master key file, a master key section and a blob of the Windows data
// protection service, read and opened the way "Von Windows übernehmen..." does.
#include "windowsschutz/windowsschutz.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace windowsschutz;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Geheim schluessel(QByteArray(64, '\x5a').constData(), 64);
    if (const auto blob = LeseBlob(bytes))
        (void)OeffneBlob(*blob, schluessel, QByteArray("\x01\x02", 2));
    std::optional<Hauptschluesselabschnitt> abschnitte[] = {LeseHauptschluesselabschnitt(bytes), std::nullopt};
    if (const auto datei = LeseHauptschluesseldatei(bytes))
        abschnitte[1] = datei->abschnitt;
    // The key stretching is slow by design; only few rounds are worth a fuzz input.
    for (const auto &abschnitt : abschnitte)
        if (abschnitt && abschnitt->runden <= 50)
            (void)OeffneHauptschluessel(*abschnitt, Geheim(QByteArray(20, '\x11').constData(), 20));
    return 0;
}
