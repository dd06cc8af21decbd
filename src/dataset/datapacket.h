#pragma once
// Reading and writing XML data-packet files ("DATAPACKET 2.0").
//
// A packet in memory holds the declarations and the current records only: a change
// log in a file is applied on reading (inserted, modified and deleted rows), and is
// never written.
#include "dataset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

struct DataPacket {
    QList<FieldDef> fields;
    // Current records in the order the file gives them (DEFAULT_ORDER applied); one
    // value per field, typed by the value conventions of dataset.h.
    QList<QVector<QVariant>> rows;
    qint64 autoIncValue = 0; // the next auto-increment value; 0 when the file has none
    // Other dataset-level PARAMS attributes (e.g. LCID), kept for the rewrite.
    QList<QPair<QString, QString>> params;
};

// Parses a packet. `source` names the file in messages. Bad input raises AppError
// naming the file and, where it applies, the field and the 1-based row.
DataPacket parseDataPacket(const QByteArray &bytes, const QString &source);
DataPacket readDataPacketFile(const QString &path);

// Serialises a packet exactly as the original engine writes it (one line, two blanks
// after the declaration, escaping, type codes and value encodings).
QByteArray serializeDataPacket(const DataPacket &packet, XmlFormat format);
// Writes atomically (temporary file in the same folder, then rename).
void writeDataPacketFile(const QString &path, const DataPacket &packet, XmlFormat format);
