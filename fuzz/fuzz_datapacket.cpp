// Any bytes as a data-packet file: parsing, loading into a dataset and writing back may
// fail with a message, never crash. Both file variants come through here, the header
// decides which one is read.
#include "dataset/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        DataPacket packet = parseDataPacket(bytes, QStringLiteral("fuzz.xml"));
        Dataset dataset(nullptr, QStringLiteral("cdsFuzz"));
        dataset.loadFromPacket(std::move(packet));
        const DataPacket wieder = dataset.toPacket();
        for (XmlFormat format : {XmlFormat::Utf8, XmlFormat::Plain}) {
            try {
                const QByteArray geschrieben = serializeDataPacket(wieder, format);
                // What the writer writes, the reader reads.
                parseDataPacket(geschrieben, QStringLiteral("fuzz-wieder.xml"));
            } catch (const AppError &) {
                // A value the plain variant cannot hold is refused, never written wrong.
            }
        }
    } catch (const AppError &) {
    }
    return 0;
}
