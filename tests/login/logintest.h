#pragma once
// Shared set-up for the login tests: a program folder of its own per test, a fresh
// data module, recorded messages, and a fixed clock when a test sets one.
#include <gtest/gtest.h>

#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "store/store.h"
#include "datensaetze.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <QVariantMap>

#include <algorithm>
#include <memory>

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
