// Posting moves one entry of the view and a ward filter is answered from an index:
// the records shown must be exactly those a full pass over all records gives.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace enginetest;

namespace {

// IDs the dataset should show: every record passing `keep`, stably ordered by Datum
// (column 2) or RechnungID (column 1) when `byColumn` names one (nulls first),
// otherwise in stored order.
QList<int> expected(const Dataset &ds, int byColumn, const std::function<bool(const QVector<QVariant> &)> &keep) {
    QList<QVector<QVariant>> rows;
    for (const auto &r : ds.toPacket().rows)
        if (keep(r))
            rows << r;
    if (byColumn >= 0)
        std::stable_sort(rows.begin(), rows.end(), [byColumn](const auto &a, const auto &b) {
            const QVariant &x = a[byColumn], &y = b[byColumn];
            if (!x.isValid() || !y.isValid())
                return !x.isValid() && y.isValid();
            return byColumn == 2 ? x.toDateTime() < y.toDateTime() : x.toInt() < y.toInt();
        });
    QList<int> ids;
    for (const auto &r : rows)
        ids << r[0].toInt();
    return ids;
}

TEST(Incremental, AppendEditAndDeleteKeepTheViewAsAFullPassWouldShowIt) {
    QRandomGenerator rng(4711);
    enum Filter { None, Text, Event };
    for (const int byColumn : {-1, 2, 1}) { // stored order, by Datum, by the ward key
        for (const Filter filter : {None, Text, Event}) {
            SCOPED_TRACE(std::to_string(byColumn) + "/" + std::to_string(int(filter)));
            Dataset ds(nullptr, "cdsBuchgProtok");
            ds.loadFromPacket(packet(bookingDefs(), {}));
            if (byColumn >= 0)
                ds.setIndexFieldNames(byColumn == 2 ? "Datum" : "RechnungID");
            int ward = 3;
            if (filter == Text) {
                ds.setFilter("RechnungID = 3");
                ds.setFiltered(true);
            } else if (filter == Event) {
                // The ward filter as the store has it: an event with a key promise.
                ds.onFilterRecord = [&](Dataset &d, bool &accept) {
                    const Field *w = d.findField("RechnungID");
                    accept = !w->isNull() && w->asInteger() == ward;
                };
                ds.filterRecordKey = [&](QString &field, QVariant &value) {
                    field = "RechnungID";
                    value = ward;
                    return true;
                };
                ds.setFiltered(true);
            }
            Field *wardField = ds.fieldByName("RechnungID");
            Field *date = ds.fieldByName("Datum");
            for (int step = 0; step < 500; ++step) {
                const int what = rng.bounded(12);
                if (what < 6 || ds.isEmpty()) {
                    if (what == 0 && !ds.isEmpty()) {
                        ds.setRecNo(1 + int(rng.bounded(ds.recordCount())));
                        ds.insert(); // before the current record: stored order no longer by age
                    } else {
                        ds.append();
                    }
                    wardField->setValue(filter != None && rng.bounded(2) ? ward : int(rng.bounded(1, 5)));
                    if (rng.bounded(8) != 0) // some dates null, many equal
                        date->setValue(naiveDateTime(QDate(2025, 1, 1).addDays(rng.bounded(20))));
                    ds.post();
                } else if (what < 8) {
                    ds.setRecNo(1 + int(rng.bounded(ds.recordCount())));
                    ds.edit();
                    if (rng.bounded(2))
                        wardField->setValue(int(rng.bounded(1, 5)));
                    else
                        date->setValue(naiveDateTime(QDate(2025, 1, 1).addDays(rng.bounded(20))));
                    ds.post();
                } else if (what < 9) {
                    ds.setRecNo(1 + int(rng.bounded(ds.recordCount())));
                    ds.remove();
                } else if (what < 10) {
                    if (rng.bounded(4) == 0)
                        ds.mergeChangeLog();
                } else if (filter != None) {
                    ward = int(rng.bounded(1, 5)); // a ward switch
                    if (filter == Text)
                        ds.setFilter(QStringLiteral("RechnungID = %1").arg(ward));
                    else
                        ds.refresh();
                }
                const QList<int> want = expected(ds, byColumn, [&](const QVector<QVariant> &r) {
                    return filter == None || r[1].toInt() == ward;
                });
                ASSERT_EQ(ints(ds, "ID"), want) << "step " << step;
            }
        }
    }
}

} // namespace

namespace {

TEST(Incremental, AFilterEventWithAKeyPromiseShowsWhatAFullPassShows) {
    QRandomGenerator rng(815);
    std::vector<QVector<QVariant>> rows;
    for (int i = 1; i <= 300; ++i)
        rows.push_back(booking(i, int(rng.bounded(1, 6)), QDate(2025, 1, 1).addDays(rng.bounded(60)), "Bar",
                               double(rng.bounded(100)), {}));
    rows.push_back(booking(301, 0, QDate(2025, 1, 1), "Bar", 1.0, {}));
    rows[5][1] = QVariant(); // a booking without ward
    int ward = 2;
    const QDate from(2025, 1, 10), to(2025, 2, 10);
    auto event = [&](Dataset &d, bool &accept) {
        const Field *w = d.findField("RechnungID");
        const QDate day = d.findField("Datum")->asDate();
        accept = !w->isNull() && w->asInteger() == ward && day >= from && day <= to;
    };
    Dataset plain(nullptr, "cdsOhne"), keyed(nullptr, "cdsMit");
    for (Dataset *ds : {&plain, &keyed}) {
        ds->loadFromPacket(packet(bookingDefs(), rows));
        ds->setIndexFieldNames("Datum");
        ds->onFilterRecord = event;
        ds->setFiltered(true);
    }
    bool noWard = false;
    keyed.filterRecordKey = [&](QString &field, QVariant &value) {
        field = "RechnungID";
        value = noWard ? QVariant() : QVariant(ward);
        return true;
    };
    for (int step = 0; step < 30; ++step) {
        ward = int(rng.bounded(0, 7));
        noWard = ward == 6;
        if (noWard)
            ward = -1; // the event accepts nothing then
        for (Dataset *ds : {&plain, &keyed}) {
            ds->refresh();
            if (step % 3 == 0) { // a booking entered while the filter is on
                ds->append();
                ds->fieldByName("RechnungID")->setValue(std::max(ward, 1));
                ds->fieldByName("Datum")->setValue(naiveDateTime(QDate(2025, 1, 20)));
                ds->post();
            }
        }
        SCOPED_TRACE(step);
        EXPECT_EQ(ints(keyed, "ID"), ints(plain, "ID"));
    }
    EXPECT_FALSE(ints(keyed, "ID").isEmpty() && ints(plain, "ID").isEmpty() && ward > 0);
}

} // namespace

namespace {

TEST(Incremental, ADetailLinkedByAnIntegerKeyShowsWhatAFullPassShows) {
    Dataset master(nullptr, "cdsRechnung");
    master.addFieldDef("ID", FieldType::Integer);
    master.createDataSet();
    for (int id : {1, 2, 3, 4}) {
        master.append();
        master.fieldByName("ID")->setValue(id);
        master.post();
    }
    DataSource source(nullptr, "dsRechnung");
    source.setDataSet(&master);
    QRandomGenerator rng(99);
    std::vector<QVector<QVariant>> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back(booking(i, int(rng.bounded(0, 5)), QDate(2025, 1, 1).addDays(rng.bounded(30)), "Bar", 1.0, {}));
    rows[7][1] = QVariant();
    Dataset detail(nullptr, "cdsBuchgProtok");
    detail.loadFromPacket(packet(bookingDefs(), rows));
    detail.setIndexFieldNames("RechnungID;Datum");
    detail.setMasterSource(&source);
    detail.setMasterFields("ID");
    for (int step = 0; step < 12; ++step) {
        master.setRecNo(1 + step % 4);
        const int key = master.fieldByName("ID")->asInteger();
        if (step % 2) { // a booking entered for this invoice, and one edited away from it
            detail.append();
            detail.fieldByName("Datum")->setValue(naiveDateTime(QDate(2025, 1, 2)));
            detail.post();
            detail.first();
            detail.edit();
            detail.fieldByName("RechnungID")->setValue(0);
            detail.post();
        }
        SCOPED_TRACE(step);
        QList<int> want;
        QList<QVector<QVariant>> mine;
        for (const auto &r : detail.toPacket().rows)
            if (r[1].isValid() && r[1].toInt() == key)
                mine << r;
        std::stable_sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) {
            return a[2].toDateTime() < b[2].toDateTime();
        });
        for (const auto &r : mine)
            want << r[0].toInt();
        EXPECT_EQ(ints(detail, "ID"), want);
    }
}

} // namespace

namespace {

TEST(Incremental, AnEditThatKeepsTheOrderKeepsTheViewGeneration) {
    std::vector<QVector<QVariant>> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back(booking(i, 3, QDate(2025, 1, 1).addDays(i * 10), "Bar", 1.0, {}));
    Dataset ds(nullptr, "cdsBuchgProtok");
    ds.loadFromPacket(packet(bookingDefs(), rows));
    ds.setIndexFieldNames("Datum");
    ds.setRecNo(3); // 31.01.
    const quint64 before = ds.viewGeneration();
    ds.edit();
    ds.fieldByName("Datum")->setValue(naiveDateTime(QDate(2025, 1, 25))); // still between 21.01. and 10.02.
    ds.post();
    EXPECT_EQ(ds.viewGeneration(), before); // a grid keeps its rows and selection
    EXPECT_EQ(ds.recNo(), 3);
    ds.edit();
    ds.fieldByName("Datum")->setValue(naiveDateTime(QDate(2025, 3, 1))); // now the last one
    ds.post();
    EXPECT_NE(ds.viewGeneration(), before);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(ints(ds, "ID"), (QList<int>{1, 2, 4, 5, 3}));
}

} // namespace

namespace {

// An index on one whole-number key orders by key, nulls first, and keeps the stored
// order among equal keys, whether the keys lie close together or far apart.
TEST(Incremental, AnIndexOnOneWholeNumberKeyOrdersStably) {
    const qint64 far = qint64(1) << 40;
    const std::vector<std::pair<const char *, std::vector<QVariant>>> cases = {
        {"eng beieinander", {3, 1, 2, 1, QVariant(), 3, -2, 0, 2, QVariant(), -2, 1}},
        {"weit auseinander", {far, 5, -far, 5, QVariant(), 0, far, -far, 7}},
        {"Grenzwerte", {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 0,
                        std::numeric_limits<qint64>::min(), QVariant(), std::numeric_limits<qint64>::max()}},
        {"ein Wert", {4, 4, 4}},
    };
    for (const auto &[name, keys] : cases) {
        SCOPED_TRACE(name);
        std::vector<QVector<QVariant>> rows;
        for (size_t i = 0; i < keys.size(); ++i)
            rows.push_back({int(i + 1), keys[i].isValid() ? QVariant(keys[i].toLongLong()) : QVariant()});
        Dataset ds(nullptr, "cdsSchluessel");
        ds.loadFromPacket(packet({def("ID", FieldType::Integer), def("K", FieldType::LargeInt)}, rows));
        ds.setIndexFieldNames("K");
        std::vector<size_t> want(keys.size());
        std::iota(want.begin(), want.end(), size_t(0));
        std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) {
            if (!keys[a].isValid() || !keys[b].isValid())
                return !keys[a].isValid() && keys[b].isValid();
            return keys[a].toLongLong() < keys[b].toLongLong();
        });
        QList<int> wantIds;
        for (size_t i : want)
            wantIds << int(i + 1);
        EXPECT_EQ(ints(ds, "ID"), wantIds);
    }
}

} // namespace
