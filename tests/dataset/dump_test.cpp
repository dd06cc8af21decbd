// kuravio-dump, run as the supporter runs it.
#include <gtest/gtest.h>

#include "dataset/dataset.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QProcess>

#ifdef KURAVIO_DUMP_EXE

namespace {

// Result of one run of the dump program: the exit code is -1 when the process did not end
// normally, stdout is kept as raw bytes so lines can be split and compared byte for byte, and
// stderr is decoded as UTF-8.
struct DumpRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Starts the dump program with the given paths as its arguments and waits up to 60 seconds. The
// exit code is taken only on a normal exit, so a crash or a hang shows up as -1.
DumpRun dump(const QStringList &files) {
    QProcess proc;
    proc.start(QStringLiteral(KURAVIO_DUMP_EXE), files);
    proc.waitForFinished(60000);
    return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1, proc.readAllStandardOutput(),
            QString::fromUtf8(proc.readAllStandardError())};
}

// Path of a file in the packets folder of the test data directory.
QString packet(const char *name) { return testsupport::testDataDir() + "/packets/" + name; }

// Expected type names come from fieldTypeName, so the expected JSON follows the engine's own
// spelling of each type.
QString type(FieldType t) { return fieldTypeName(t); }

} // namespace

// One unreadable path between two readable files: the run exits with 1 and names that path on
// stderr, yet stdout still has one JSON line for each readable file, in argument order, and none
// for the missing one.
TEST(KuravioDump, ChangeLogAndPlainFilesOneLineEach) {
    const QString missing = testsupport::freshDir("dump") + "/fehlt.xml";
    const DumpRun r = dump({packet("changelog.xml"), missing, packet("umlaut_plain.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();

    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the final line break
    EXPECT_TRUE(lines[2].isEmpty());

    // The expected records are those the change-log packet ends with, not its first rows: record 1
    // carries the renamed name and record 4 is present. A null memo is written as JSON null, and a
    // field type without a declared size reports size 0.
    const QString first =
        QString("{\"file\":\"%1\",\"fields\":[{\"name\":\"ID\",\"type\":\"%2\",\"size\":0},"
                "{\"name\":\"Name\",\"type\":\"%3\",\"size\":30},{\"name\":\"Notes\",\"type\":\"%4\",\"size\":0}],"
                "\"records\":[{\"ID\":3,\"Name\":\"Gamma\",\"Notes\":null},"
                "{\"ID\":1,\"Name\":\"Alpha (renamed)\",\"Notes\":\"first\"},"
                "{\"ID\":4,\"Name\":\"Delta\",\"Notes\":\"new\"}]}")
            .arg(packet("changelog.xml"), type(FieldType::AutoInc), type(FieldType::String), type(FieldType::Memo));
    EXPECT_EQ(lines[0].toStdString(), first.toStdString());

    const QString second =
        QString::fromUtf8(
            "{\"file\":\"%1\",\"fields\":[{\"name\":\"ID\",\"type\":\"%2\",\"size\":0},"
            "{\"name\":\"Grundstücke\",\"type\":\"%3\",\"size\":0},"
            "{\"name\":\"BIC              \",\"type\":\"%4\",\"size\":1024},"
            "{\"name\":\"SchmerzLindgLebensverkuerzend \",\"type\":\"%5\",\"size\":0},"
            "{\"name\":\"Straße\",\"type\":\"%4\",\"size\":50},"
            "{\"name\":\"Bemerkung\",\"type\":\"%6\",\"size\":0}],"
            "\"records\":[{\"ID\":1,\"Grundstücke\":150000.5,\"BIC              \":\"GENODEF1S10\","
            "\"SchmerzLindgLebensverkuerzend \":true,\"Straße\":\"Hauptstraße 5 – Hinterhaus\","
            "\"Bemerkung\":\"Ärger mit Öl\\r\\nKosten: 12 €, „Zitat“ & <Tag> 'x' C:\\\\Temp\\tEnde\"},"
            "{\"ID\":3,\"Grundstücke\":null,\"BIC              \":null,\"SchmerzLindgLebensverkuerzend \":null,"
            "\"Straße\":\"Am Mühlbach\",\"Bemerkung\":\"\"}]}")
            .arg(packet("umlaut_plain.xml"), type(FieldType::AutoInc), type(FieldType::Currency),
                 type(FieldType::String), type(FieldType::Boolean), type(FieldType::Memo));
    EXPECT_EQ(lines[1].toStdString(), second.toStdString());

    // Besides the exact text, each of the two record lines must parse as JSON; mid(0, 2) leaves
    // out the empty piece after the final line break.
    for (const QByteArray &line : lines.mid(0, 2)) {
        QJsonParseError error;
        QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    }
}

// Value forms are checked by substring: integers at their extremes, booleans, plain numbers,
// decimals that keep their trailing zeros (-0.1250), ISO dates, times and timestamps with
// milliseconds, blobs in Base64, and an empty blob as "".
TEST(KuravioDump, ValueForms) {
    const DumpRun r = dump({packet("alltypes.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    for (const char *part : {"\"Klein\":-32768,", "\"Gross\":-9223372036854775808,", "\"Ja\":true,", "\"Zahl\":2777815,",
                             "\"Betrag\":12.5,", "\"Dezimal\":1234567.89,", "\"FmtDezimal\":-0.1250,",
                             "\"Tag\":\"2024-01-31\",", "\"Uhrzeit\":\"09:05:07.250\",",
                             "\"Zeitpunkt\":\"2024-01-31T14:25:01.000\",", "\"SqlZeit\":\"2024-01-31T14:25:01.123\",",
                             "\"Bild\":\"iVBORw0KGgo=\",", "\"Daten\":\"\"}", "\"Zahl\":-1.5e-300,",
                             "\"Zeitpunkt\":\"2024-02-01T00:00:00.000\"", "\"Tag\":null,", "\"Ja\":false,"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(part))) << part;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // A single file gives a single line, so the whole output parses as one document. Breit checks
    // that a character outside the Basic Multilingual Plane comes back intact.
    EXPECT_EQ(doc["records"][0]["Breit"].toString(), QString::fromUtf8("Stück Т😀"));
}

#endif
