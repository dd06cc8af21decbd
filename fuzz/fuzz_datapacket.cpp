// Any bytes as a data-packet file: parsing, loading into a dataset and writing back may
// fail with a message, never crash. Both file variants come through here, the header
// decides which one is read. The engine's compact reading gives what the row reading
// gives: the same message, or records written back to the same bytes and the same
// warnings.
#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString written(const auto &packet) {
    try {
        return QString::fromLatin1(serializeDataPacket(packet, XmlFormat::Utf8).toBase64());
    } catch (const AppError &e) {
        return e.text();
    }
}

void compactReadsTheSame(const QByteArray &bytes) {
    QString rowsFailed, compactFailed;
    DataPacket rows;
    CompactPacket compact;
    try {
        rows = parseDataPacket(bytes, QStringLiteral("fuzz.xml"));
    } catch (const AppError &e) {
        rowsFailed = e.text();
    }
    try {
        compact = parseDataPacketCompact(bytes, QStringLiteral("fuzz.xml"));
    } catch (const AppError &e) {
        compactFailed = e.text();
    }
    if (rowsFailed != compactFailed || rows.warnings != compact.packet.warnings)
        std::abort();
    if (rowsFailed.isEmpty() && (qsizetype(compact.table.size()) != rows.rows.size() || written(rows) != written(compact)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    compactReadsTheSame(bytes);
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
