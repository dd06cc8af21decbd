#pragma once
// Shared set-up for the tests of the accounting figures: a program folder of its own, a
// fresh data module with every dataset open, a fixed clock, recorded messages, dialogs
// and starts. The court letters build on it in tests/documents/finanzbrieftest.h.
#include <gtest/gtest.h>

#include "datensaetze.h"
#include "qstringprint.h"
#include "akte/rechnungszahlen.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QDate>
#include <QVariantMap>

#include <memory>

namespace akte {
inline void PrintTo(Geld g, std::ostream *os) { *os << g.textMitEuro().toStdString(); }
} // namespace akte

// An amount a test writes in euros, in whole cents as the program reads a float field.
inline akte::Geld euro(double e) { return akte::Geld::ausFliesskomma(e).value(); }

class FinanzTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_');
        programm = testsupport::freshDir(name);
        setProgrammOrdnerForTesting(programm);
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
        // Without a current ward the accounts' link to the wards would hide every account;
        // the link is cut as the program cuts it before it filters a ward's records.
        m().cdsKonten->setMasterSource(nullptr);
        m().cdsKonten->setMasterFields(QString());
        m().cdsKonten->setIndexFieldNames(QString());
        setClockForTesting(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC));
    }
    void TearDown() override {
        modul.reset();
    }

    TDataModule3 &m() { return *modul; }

    static void satz(Dataset *ds, const QVariantMap &werte) {
        ds->append();
        for (auto it = werte.cbegin(); it != werte.cend(); ++it)
            ds->fieldByName(it.key())->setValue(it.value());
        ds->post();
    }

    int betreuter(const QString &vorname, const QString &nachname, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        if (!vorname.isEmpty())
            w["Vorname"] = vorname;
        if (!nachname.isEmpty())
            w["Nachname"] = nachname;
        satz(m().cdsBetreute, w);
        return m().cdsBetreute->fieldByName("BetreuteID")->asInteger();
    }

    // Makes the ward current and puts the detail datasets on it, as the program does.
    void aufBetreuten(int id) {
        ASSERT_TRUE(m().cdsBetreute->locate("BetreuteID", id));
        SyncAllDetailsToCurrentBetreute();
    }

    void gericht(int id, const QVariantMap &werte) {
        QVariantMap w = werte;
        w["BetreuteID"] = id;
        satz(m().cdsAmtsgericht, w);
    }

    void jahr(int id, int jahr, double anfang, double einnahmen, double ausgaben, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        w["BetreuteID"] = id;
        w["Jahr"] = jahr;
        w["Anfangsbestand"] = anfang;
        w["Einnahmen"] = einnahmen;
        w["Ausgaben"] = ausgaben;
        satz(m().cdsRechLegung, w);
    }

    void konto(const QVariant &id, double stand, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        w["BetreuteID"] = id;
        w["KontoStand"] = stand;
        satz(m().cdsKonten, w);
    }

    RecordingMessages meldungen;
    RecordingShell shell;
    RecordingFileDialogs dialoge;
    std::unique_ptr<TDataModule3> modul;
    QString name;
    QString programm;
};
