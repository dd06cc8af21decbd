// The compact record store: every value comes back as it went in, of the same type;
// a column of mixed kinds keeps working; texts stay right through edits, joins and
// snapshots; and the compact reading gives the rows the row reading gives.
#include <gtest/gtest.h>

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/fieldvalue.h"
#include "dataset/rowtable.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <malloc.h>
#include <numeric>

#if defined(__SANITIZE_ADDRESS__)
#define KURAVIO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KURAVIO_ASAN 1
#endif
#endif
#ifndef KURAVIO_ASAN
#define KURAVIO_ASAN 0
#endif

namespace {

QDateTime naive(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Same type and same value (QVariant's == converts numbers, which would hide a change of type).
void expectSame(const QVariant &got, const QVariant &want, const char *what) {
    EXPECT_EQ(got.typeId(), want.typeId()) << what;
    EXPECT_EQ(got.isValid(), want.isValid()) << what;
    if (want.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << what;
    }
    EXPECT_TRUE(got == want) << what << ": " << qPrintable(got.toString()) << " statt " << qPrintable(want.toString());
}

// A typed read of the table answers, and reads, as the same read of the value does.
template <class T, class TableRead, class ValueRead>
void expectSameRead(TableRead tableRead, ValueRead valueRead, const char *what) {
    T a{}, b{};
    EXPECT_EQ(tableRead(a), valueRead(b)) << what;
    if (valueRead(b)) {
        ASSERT_TRUE(tableRead(a));
        EXPECT_EQ(a, b) << what;
    }
}

// The typed reads answer as dsvalue's do for the value itself.
void expectSameReads(const RowTable &t, size_t r, int c, const QVariant &v, const char *what) {
    bool p = false, q = false;
    EXPECT_EQ(t.isNull(r, c), dsvalue::isNull(v)) << what;
    expectSameRead<qint64>([&](qint64 &o) { return t.readInt(r, c, o); },
                           [&](qint64 &o) { return dsvalue::readInt(v, o); }, what);
    expectSameRead<double>([&](double &o) { return t.readDouble(r, c, o); },
                           [&](double &o) { return dsvalue::readDouble(v, o); }, what);
    EXPECT_EQ(t.readBool(r, c, p), dsvalue::readBool(v, q)) << what;
    expectSameRead<qint64>([&](qint64 &o) { return t.readJulianDay(r, c, o); },
                           [&](qint64 &o) { return dsvalue::readJulianDay(v, o); }, what);
    expectSameRead<qint64>([&](qint64 &o) { return t.readDateTimeMsecs(r, c, o); },
                           [&](qint64 &o) { return dsvalue::readDateTimeMsecs(v, o); }, what);
    expectSameRead<qint64>([&](qint64 &o) { return t.readTimeMsecs(r, c, o); },
                           [&](qint64 &o) { return dsvalue::readTimeMsecs(v, o); }, what);
    QStringView s;
    EXPECT_EQ(t.textView(r, c, s), dsvalue::textOf(v) != nullptr) << what;
    if (const QString *text = dsvalue::textOf(v)) {
        EXPECT_EQ(s.toString(), *text) << what;
    }
}

struct Case {
    const char *what;
    QVariant value;
};

const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        {"int", QVariant(-42)},
        {"int max", QVariant(std::numeric_limits<int>::max())},
        {"large int", QVariant(qlonglong(9000000000000LL))},
        {"bool", QVariant(true)},
        {"double", QVariant(1234.56)},
        {"negative double", QVariant(-0.01)},
        {"date", QVariant(QDate(2025, 12, 31))},
        {"time", QVariant(QTime(23, 59, 58, 999))},
        {"naive date-time", QVariant(naive(2024, 2, 29, 13, 45, 7, 123))},
        {"date-time at midnight", QVariant(naive(1900, 1, 1, 0, 0, 0, 0))},
        {"text", QVariant(QStringLiteral("Müller & Söhne <GmbH> \"Köln\" €"))},
        {"empty text", QVariant(QString(""))},
        {"long text", QVariant(QString(70000, QChar(u'ä')))},
        {"bytes", QVariant(QByteArray("\x00\x01\xFF", 3))},
        {"local date-time", QVariant(QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::LocalTime))},
        {"invalid date", QVariant(QDate())},
        {"short", QVariant::fromValue<short>(7)},
        {"null", QVariant()},
    };
    return all;
}

} // namespace

TEST(RowTable, EveryKindComesBackAsItWentIn) {
    // Each value in a column of its own, between nulls, and once more after a change.
    for (const Case &c : cases()) {
        RowTable t(1);
        const QVariant none;
        t.appendNull();
        t.appendRow(&c.value);
        t.appendRow(&none);
        t.appendRow(&c.value);
        ASSERT_EQ(t.size(), 4u);
        expectSame(t.value(0, 0), QVariant(), c.what);
        expectSame(t.value(1, 0), c.value, c.what);
        expectSame(t.value(2, 0), QVariant(), c.what);
        expectSameReads(t, 1, 0, c.value, c.what);
        t.setNull(3);
        expectSame(t.value(3, 0), QVariant(), c.what);
        t.setValue(2, 0, c.value);
        expectSame(t.value(2, 0), c.value, c.what);
    }
}

TEST(RowTable, AColumnOfMixedKindsKeepsEveryValueAndItsType) {
    // All cases one after the other in one column: each new kind turns it into plain values.
    RowTable t(2);
    for (const Case &c : cases()) {
        const QVariant row[2] = {c.value, QVariant(int(t.size()))};
        t.appendRow(row);
    }
    for (size_t r = 0; r < cases().size(); ++r) {
        expectSame(t.value(r, 0), cases()[r].value, cases()[r].what);
        expectSameReads(t, r, 0, cases()[r].value, cases()[r].what);
        expectSame(t.value(r, 1), QVariant(int(r)), "second column");
    }
}

TEST(RowTable, JoinedPartsAreTheRowsInOrderWhateverKindsTheyHold) {
    // Part one has only nulls in column 0 and texts in column 1; part two numbers in
    // column 0 and a number in the text column; part three is empty.
    RowTable a(2), b(2), c(2);
    for (int i = 0; i < 3; ++i) {
        const QVariant row[2] = {QVariant(), QVariant(QStringLiteral("Zeile %1").arg(i))};
        a.appendRow(row);
    }
    const QVariant r1[2] = {QVariant(5), QVariant(2.5)};
    const QVariant r2[2] = {QVariant(6), QVariant()};
    b.appendRow(r1);
    b.appendRow(r2);
    std::vector<RowTable> parts;
    parts.push_back(std::move(a));
    parts.push_back(std::move(b));
    parts.push_back(std::move(c));
    const RowTable d = RowTable::join(std::move(parts));
    ASSERT_EQ(d.size(), 5u);
    for (size_t r = 0; r < 3; ++r) {
        expectSame(d.value(r, 0), QVariant(), "nulls of part one");
        expectSame(d.value(r, 1), QVariant(QStringLiteral("Zeile %1").arg(r)), "texts of part one");
    }
    expectSame(d.value(3, 0), QVariant(5), "part two");
    expectSame(d.value(3, 1), QVariant(2.5), "number among texts");
    expectSame(d.value(4, 0), QVariant(6), "part two");
    expectSame(d.value(4, 1), QVariant(), "null among texts");
}

TEST(RowTable, TextsStayRightThroughManyEditsAndASnapshotKeepsItsOwn) {
    const auto belegt = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    RowTable t(2);
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const QVariant row[2] = {QVariant(i), QVariant(QStringLiteral("Buchung %1 für Frau Müller").arg(i))};
        t.appendRow(row);
    }
    const size_t vorher = belegt();
    {
        std::vector<quint32> everyOther;
        for (int i = 0; i < n; i += 2)
            everyOther.push_back(quint32(i));
        const RowTable snapshot = t.select(everyOther);
        std::vector<quint32> all(static_cast<size_t>(n));
        std::iota(all.begin(), all.end(), quint32(0));
        const RowTable whole = t.select(all);
        // Enough replaced text for the column to be copied into new blocks several times.
        for (int round = 0; round < 24; ++round)
            for (int i = 0; i < n; ++i) {
                QVector<QVariant> row{QVariant(i), QVariant(QStringLiteral("Runde %1: Miete %2 ").arg(round).arg(i).repeated(4))};
                t.swapRow(size_t(i), row);
            }
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(t.value(size_t(i), 1).toString(), QStringLiteral("Runde 23: Miete %1 ").arg(i).repeated(4));
        ASSERT_EQ(snapshot.size(), everyOther.size());
        for (size_t r = 0; r < snapshot.size(); ++r) {
            ASSERT_EQ(snapshot.value(r, 1).toString(), QStringLiteral("Buchung %1 für Frau Müller").arg(r * 2));
            ASSERT_EQ(snapshot.value(r, 0).toInt(), int(r * 2));
        }
        ASSERT_EQ(whole.size(), size_t(n));
        for (size_t r = 0; r < whole.size(); ++r) {
            ASSERT_EQ(whole.value(r, 1).toString(), QStringLiteral("Buchung %1 für Frau Müller").arg(r));
            ASSERT_EQ(whole.value(r, 0).toInt(), int(r));
        }
    }
#if KURAVIO_ASAN
    GTEST_SKIP() << "the address sanitizer allocates past malloc, so mallinfo2 does not see the table's memory";
#endif
    // The replaced texts (8 MB of characters in all) do not pile up in the table once
    // the snapshots that share its old blocks are gone.
    const size_t nachher = belegt();
    EXPECT_LT(nachher - std::min(nachher, vorher), size_t(4) << 20);
}

// The compact reading gives exactly the rows of the row reading, also for files whose
// change log or stored order needs the records as rows, and a large file read in parts.
TEST(RowTable, CompactReadingEqualsRowReading) {
    QStringList files;
    const QDir packets(testsupport::testDataDir() + "/packets");
    for (const QString &name : packets.entryList({"*.xml"}, QDir::Files))
        files << packets.filePath(name);
    // A file large enough to be read in parts, with texts, numbers, dates and nulls.
    DataPacket big;
    const auto def = [](const char *name, FieldType type, int size = 0) {
        FieldDef d;
        d.name = QString::fromLatin1(name);
        d.type = type;
        d.size = size;
        return d;
    };
    big.fields = {def("ID", FieldType::AutoInc), def("Datum", FieldType::DateTime), def("Text", FieldType::String, 60),
                  def("Betrag", FieldType::Float)};
    for (int i = 0; i < 120000; ++i)
        big.rows.append({QVariant(i + 1), QVariant(naive(2020 + i % 6, 1 + i % 12, 1 + i % 28, 0, 0, 0, 0)),
                         i % 7 ? QVariant(QStringLiteral("Überweisung Nr. %1 an Müller").arg(i)) : QVariant(),
                         QVariant(i * 0.25)});
    const QString bigFile = testsupport::freshDir("kompakt") + "/gross.xml";
    writeDataPacketFile(bigFile, big, XmlFormat::Utf8);
    files << bigFile;
    int compared = 0;
    for (const QString &file : files) {
        DataPacket rows;
        try {
            rows = readDataPacketFile(file);
        } catch (const AppError &e) {
            // A file the reading refuses is refused by both, with the same message.
            try {
                readDataPacketFileCompact(file);
                ADD_FAILURE() << qPrintable(file) << " wird kompakt gelesen";
            } catch (const AppError &f) {
                EXPECT_EQ(f.text(), e.text());
            }
            continue;
        }
        const CompactPacket compact = readDataPacketFileCompact(file);
        EXPECT_TRUE(compact.packet.rows.isEmpty());
        ASSERT_EQ(compact.table.width(), rows.fields.size()) << qPrintable(file);
        ASSERT_EQ(qsizetype(compact.table.size()), rows.rows.size()) << qPrintable(file);
        EXPECT_EQ(compact.packet.autoIncValue, rows.autoIncValue);
        for (qsizetype r = 0; r < rows.rows.size(); ++r)
            for (int c = 0; c < compact.table.width(); ++c)
                if (compact.table.value(size_t(r), c) != rows.rows[r][c] ||
                    compact.table.value(size_t(r), c).typeId() != rows.rows[r][c].typeId())
                    FAIL() << qPrintable(file) << " Zeile " << r + 1 << " Feld " << c;
        // Written again from the table: the same bytes.
        EXPECT_EQ(serializeDataPacket(compact, XmlFormat::Utf8), serializeDataPacket(rows, XmlFormat::Utf8));
        ++compared;
    }
    EXPECT_GE(compared, 5);
}

namespace {

// Numbers and date-times are written from the table without a QVariant: the bytes, or
// the message for a value the field cannot hold, are those the rows give.
TEST(RowTable, NumbersWrittenFromTheTableAreWhatTheRowsWrite) {
    const auto def = [](FieldType type) {
        FieldDef d;
        d.name = QStringLiteral("Wert");
        d.type = type;
        return d;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        FieldType type;
        QVariant value;
    } cases[] = {
        {"ganze Zahl", FieldType::Integer, QVariant(-42)},
        {"große ganze Zahl", FieldType::LargeInt, QVariant(qlonglong(1) << 50)},
        {"zu groß für SmallInt", FieldType::SmallInt, QVariant(40000)},
        {"negativ für Word", FieldType::Word, QVariant(-1)},
        {"zu groß für Integer", FieldType::Integer, QVariant(qlonglong(1) << 40)},
        {"Betrag", FieldType::Float, QVariant(1234.56)},
        {"Währung", FieldType::Currency, QVariant(0.1)},
        {"unendlich", FieldType::Float, QVariant(inf)},
        {"Datum und Zeit", FieldType::DateTime, QVariant(naive(2024, 2, 29, 13, 45, 7, 123))},
        {"Mitternacht", FieldType::DateTime, QVariant(naive(1900, 1, 1, 0, 0, 0, 0))},
        {"Datumsfeld mit Uhrzeit", FieldType::Date, QVariant(naive(2025, 12, 31, 23, 59, 59, 999))},
        {"Jahr 10000", FieldType::DateTime, QVariant(naive(10000, 1, 1, 8, 0, 0, 0))},
        {"vor Christus", FieldType::DateTime, QVariant(naive(-44, 3, 15, 12, 0, 0, 0))},
        {"Zahl im Datumsfeld", FieldType::DateTime, QVariant(5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataPacket rows;
        rows.fields = {def(c.type)};
        rows.rows = {{c.value}, {QVariant()}};
        CompactPacket compact;
        compact.packet.fields = rows.fields;
        compact.table.reset(1);
        for (const auto &row : std::as_const(rows.rows))
            compact.table.appendRow(row.constData());
        QString rowMessage, tableMessage;
        QByteArray rowBytes, tableBytes;
        try {
            rowBytes = serializeDataPacket(rows, XmlFormat::Utf8);
        } catch (const AppError &e) {
            rowMessage = e.text();
        }
        try {
            tableBytes = serializeDataPacket(compact, XmlFormat::Utf8);
        } catch (const AppError &e) {
            tableMessage = e.text();
        }
        EXPECT_EQ(tableMessage, rowMessage);
        EXPECT_EQ(tableBytes, rowBytes);
    }
}

} // namespace
