#pragma once
// Shared set-up for the store tests: a program folder of its own per test, a fresh
// data module, recorded messages and a helper that puts given records into a dataset.
#include <gtest/gtest.h>

#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "store/store.h"
#include "datensaetze.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>
#include <memory>

// The stored definitions (read-only access also while the dataset is open).
inline const QList<FieldDef> &defs(const Dataset *ds) { return ds->fieldDefs(); }

inline void setzeDateizeit(const QString &path, const QDateTime &zeit) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(zeit, QFileDevice::FileModificationTime));
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        setProgrammOrdnerForTesting(programm);
        modul = std::make_unique<TDataModule3>();
        daten = programm + "/DATA/";
    }
    void TearDown() override {
        modul.reset();
    }

    TDataModule3 &m() { return *modul; }

    // Loading and saving as the main window runs them: the store shows nothing, the
    // window shows what it returns (a save with a list of its own keeps the texts there).
    void LoadAllData() {
        for (const QString &text : ::LoadAllData())
            meldungen.showMessage(text);
    }
    bool SaveAllData(QStringList *fehler = nullptr) {
        QStringList gesammelt;
        const bool gespeichert = ::SaveAllData(&gesammelt);
        for (const QString &text : std::as_const(gesammelt))
            if (fehler)
                fehler->append(text);
            else
                meldungen.showMessage(text);
        return gespeichert;
    }

    // Wards 3 ("Albers") and 17 ("Zander"); Albers comes first in surname order.
    void zweiBetreute() {
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}},
                                      {{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
    QString daten;
};
