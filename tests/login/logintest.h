#pragma once
// Shared set-up for the login tests: a program folder of its own per test, a fresh
// data module, recorded messages, and a fixed clock when a test sets one.
#include <gtest/gtest.h>

#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/fakeservices.h"

#include <QVariantMap>

#include <algorithm>
#include <memory>

// Replaces the records of a dataset by `rows` (field name -> value); keys not given are null.
inline void setzeSaetze(Dataset *ds, const QList<QVariantMap> &rows) {
    if (!ds->isActive())
        ds->createDataSet();
    DataPacket p = ds->toPacket();
    p.rows.clear();
    qint64 naechsteId = 1;
    for (const QVariantMap &r : rows) {
        QVector<QVariant> row(p.fields.size());
        for (int i = 0; i < p.fields.size(); ++i) {
            row[i] = r.value(p.fields[i].name);
            if (p.fields[i].type == FieldType::AutoInc && row[i].isValid())
                naechsteId = std::max(naechsteId, row[i].toLongLong() + 1);
        }
        p.rows.append(row);
    }
    p.autoIncValue = naechsteId;
    ds->loadFromPacket(p);
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        setProgrammOrdnerForTesting(programm);
        modul = std::make_unique<TDataModule3>();
        daten = PortableDataDir();
    }
    void TearDown() override {
        modul.reset();
        setProgrammOrdnerForTesting({});
        setClockForTesting({});
    }

    TDataModule3 &m() { return *modul; }
    static void heute(int jahr, int monat, int tag) {
        setClockForTesting(naiveDateTime(QDate(jahr, monat, tag), QTime(9, 30)));
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
    QString daten; // the data folder, with a trailing "/"
};
