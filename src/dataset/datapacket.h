#pragma once
// Reading and writing XML data-packet files ("DATAPACKET 2.0").
//
// A packet in memory holds the declarations and the current records only: a change
// log in a file is applied on reading (inserted, modified and deleted rows), and is
// never written.
#include "basis/apperror.h"
#include "fieldtypes.h"
#include "rowtable.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The largest WIDTH a text field may declare, in bytes (a wide text takes two per
// character). Files declaring more are refused.
inline constexpr int MaxFieldWidthBytes = 1 << 20;

struct DataPacket {
    QList<FieldDef> fields;
    // Current records in the order the file gives them (DEFAULT_ORDER applied); one
    // value per field, typed by the value conventions of fieldtypes.h.
    QList<QVector<QVariant>> rows;
    // The next auto-increment value; 0 when the file has none. With an auto-increment
    // column it is read as at least the largest value in use + 1, and written so too.
    qint64 autoIncValue = 0;
    // Other dataset-level PARAMS attributes (e.g. LCID), kept for the rewrite.
    QList<QPair<QString, QString>> params;
    // Notes of the reading for the user (German, each naming the file), e.g. bytes of
    // a UTF-8 file that were no UTF-8; the records are read all the same.
    QStringList warnings;
};

// Parses a packet. `source` names the file in messages. Bad input raises AppError
// naming the file and, where it applies, the field and the 1-based row (every ROW
// element counts, also the old versions of a change log).
// Charset: a byte-order mark, or encoding="UTF-8" on a file that is valid UTF-8
// throughout, means UTF-8. A declared file with valid multi-byte sequences and some
// bytes that are no UTF-8 is read as UTF-8 with those bytes as Windows-1252, and gets
// one warning naming the first such byte. Anything else is Windows-1252.
// A ROW inside a ROW is refused as a format error.
DataPacket parseDataPacket(const QByteArray &bytes, const QString &source);
DataPacket readDataPacketFile(const QString &path);

// The engine's own reading: the records go into a compact table (packet.rows stays
// empty), so that a large file never lies in memory as one QVariant per value. A
// file with a change log or a stored order is read as rows first and then taken
// over. Messages are those of the readings above.
struct CompactPacket {
    DataPacket packet;
    RowTable table;
};
CompactPacket parseDataPacketCompact(const QByteArray &bytes, const QString &source);
CompactPacket readDataPacketFileCompact(const QString &path);
// serializeDataPacket and writeDataPacketFile for the records of a compact packet.
QByteArray serializeDataPacket(const CompactPacket &packet, XmlFormat format);
void writeDataPacketFile(const QString &path, const CompactPacket &packet, XmlFormat format);

// Serialises a packet exactly as the original engine writes it (one line, two blanks
// after the declaration, escaping, type codes and value encodings). A value the file
// could not hold (a character outside Windows-1252 in an 8-bit column of the plain
// variant, a text longer than its width, a number out of range) raises AppError
// naming field and row: nothing is ever written as '?'.
QByteArray serializeDataPacket(const DataPacket &packet, XmlFormat format);
// Writes atomically (temporary file in the same folder, then rename). On failure the
// previous file is whole and AppError carries the system's reason.
void writeDataPacketFile(const QString &path, const DataPacket &packet, XmlFormat format);

// A save killed midway on a file system without unnamed temporary files leaves its
// named temporary file ("NAME.xml.XXXXXX") behind. Removes such leftovers of our own
// writes from `folder` (not its subfolders); returns how many were removed. Called at
// start, before anything is written.
int removeLeftoverTempFiles(const QString &folder);
