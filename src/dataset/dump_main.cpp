// kuravio-dump FILE...: prints what a data-packet file holds, one JSON object per file
// and line, so that a supporter can look into a data file without the program.
#include "datapacket.h"
#include "datapacket_codec.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void appendJsonString(QByteArray &out, const QString &s) {
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

void appendTime(QByteArray &out, const QTime &t) {
    char buf[16];
    // Zero-padded to a fixed HH:MM:SS.mmm shape; for example, 9:05:03 and 7 ms give 09:05:03.007,
    // twelve characters that fit the 16-byte buffer.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour(), t.minute(), t.second(), t.msec());
    out.append(buf);
}

void appendDate(QByteArray &out, const QDate &d) {
    char buf[16];
    // Year padded to four digits, month and day to two; for example, year 7, month 3, day 9 give
    // 0007-03-09.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    out.append(buf);
}

// The JSON shape follows the field's declared type, not the QVariant's own type. An invalid value
// is written as null whatever the type.
void appendJsonValue(QByteArray &out, const FieldDef &f, const QVariant &v) {
    if (!v.isValid()) {
        out.append("null");
        return;
    }
    switch (f.type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo:
        appendJsonString(out, v.toString());
        return;
    // Binary data is written as a quoted base64 string.
    case FieldType::Blob:
        out.append('"');
        out.append(v.toByteArray().toBase64());
        out.append('"');
        return;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        dpcodec::appendInt(out, v.toLongLong());
        return;
    case FieldType::Boolean:
        out.append(v.toBool() ? "true" : "false");
        return;
    case FieldType::Float:
    case FieldType::Currency:
        dpcodec::appendDouble(out, v.toDouble());
        return;
    // The field's size is passed because a BCD field stores its scale there. The result is
    // appended unquoted, like the other numbers.
    case FieldType::BCD:
        out.append(dpcodec::fixedText(v.toDouble(), f.size));
        return;
    case FieldType::Date:
        out.append('"');
        appendDate(out, v.toDate());
        out.append('"');
        return;
    case FieldType::Time:
        out.append('"');
        appendTime(out, v.toTime());
        out.append('"');
        return;
    // Date and time are joined with 'T' in one string. No zone suffix is added, because the values
    // are naive wall-clock times.
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        out.append('"');
        appendDate(out, dt.date());
        out.append('T');
        appendTime(out, dt.time());
        out.append('"');
        return;
    }
    }
}

// Builds one JSON line: the path, then the name, type name and size of each field, then the
// records as objects keyed by field name in field order. The trailing newline keeps each file on
// exactly one line.
QByteArray dumpLine(const QString &path, const DataPacket &p) {
    QByteArray out;
    out.append("{\"file\":");
    appendJsonString(out, path);
    out.append(",\"fields\":[");
    for (qsizetype c = 0; c < p.fields.size(); ++c) {
        const FieldDef &f = p.fields[c];
        if (c > 0)
            out.append(',');
        out.append("{\"name\":");
        appendJsonString(out, f.name);
        out.append(",\"type\":");
        appendJsonString(out, fieldTypeName(f.type));
        out.append(",\"size\":");
        dpcodec::appendInt(out, f.size);
        out.append('}');
    }
    out.append("],\"records\":[");
    for (qsizetype r = 0; r < p.rows.size(); ++r) {
        if (r > 0)
            out.append(',');
        out.append('{');
        for (qsizetype c = 0; c < p.fields.size(); ++c) {
            if (c > 0)
                out.append(',');
            appendJsonString(out, p.fields[c].name);
            out.append(':');
            // Row values are picked by column position, in step with p.fields.
            appendJsonValue(out, p.fields[c], p.rows[r][c]);
        }
        out.append('}');
    }
    out.append("]}\n");
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Drops the program's own name, leaving only the file paths.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("Aufruf: kuravio-dump DATEI...\n"
                   "Gibt für jede Datenpaket-Datei eine Zeile mit einem JSON-Objekt aus.\n",
                   stderr);
        // Exit status 2 means a call without files, 1 means at least one file failed, and 0 means
        // every file was dumped.
        return 2;
    }
    int status = 0;
    for (const QString &path : args) {
        try {
            const DataPacket packet = readDataPacketFile(path);
            // Reader warnings go to stderr, so stdout holds only the JSON lines.
            for (const QString &warning : packet.warnings)
                std::fprintf(stderr, "%s\n", warning.toUtf8().constData());
            const QByteArray line = dumpLine(path, packet);
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            // Flushed per file, so each line appears as soon as its file is done.
            std::fflush(stdout);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", failureText(e).toUtf8().constData());
            status = 1;
        }
    }
    return status;
}
