#pragma once
// Shared set-up of the overview, deadline-list and list-export tests: a program folder
// of its own per test, a data module with every dataset open, recorded messages and
// shell, and a fixed "today".
#include <gtest/gtest.h>

#include "datensaetze.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <memory>

class UebersichtTestBasis : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        setProgrammOrdnerForTesting(programm);
        setClockForTesting(QDateTime(heute, QTime(9, 30)));
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }
    void TearDown() override {
        modul.reset();
    }
    TDataModule3 &m() { return *modul; }

    // Wards 17 "Zander" (stored first), 3 "Albers", 8 "Meier"; the index order puts
    // Albers first. Courts: two for 17 (the first counts), one for 3, none for 8, one
    // for a ward that no longer exists (99). Residences: 17 and 8.
    void dreiBetreute() {
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"},
                                       {"Geburtstag", QDate(1950, 2, 1)}, {"Bemerkung", "ruft montags an"}},
                                      {{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}},
                                      {{"BetreuteID", 8}, {"Vorname", "Maria"}, {"Nachname", "Meier"}}});
        setzeSaetze(m().cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 17}, {"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 1/24"},
                      {"PLZ", "50939"}, {"Ort", "Köln"}, {"Telefon", "0221 4770"}, {"Stichtag", heute.addDays(5)},
                      {"BerichtVon", QDate(2025, 1, 1)}, {"BerichtBis", QDate(2025, 12, 31)}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 3}, {"Name", "Amtsgericht Bonn"}, {"NZS", "9 XVII 7/23"},
                      {"PLZ", "53111"}, {"Ort", "Bonn"}, {"Telefon", "0228 7020"}, {"Stichtag", heute.addDays(-2)}},
                     {{"AmtsgerichtID", 3}, {"BetreuteID", 17}, {"Name", "Amtsgericht Zweit"}, {"NZS", "1 XVII 2/20"},
                      {"Stichtag", heute}},
                     {{"AmtsgerichtID", 4}, {"BetreuteID", 99}, {"Name", "Amtsgericht Siegburg"}, {"NZS", "31 XVII 5/25"},
                      {"Stichtag", heute.addDays(30)}}});
        setzeSaetze(m().cdsEinrichtung,
                    {{{"EinrichtungsID", 1}, {"BetreuteID", 8}, {"Name", "Haus Rheinblick"}, {"Telefon", "0221 12345"},
                      {"Typ", "Alten- und Pflegeheim"}},
                     {{"EinrichtungsID", 2}, {"BetreuteID", 17}, {"Name", "Wohnpark Venusberg"}, {"Telefon", "0228 999"}}});
    }

    // What the main window connects: the detail datasets follow the ward; the calls are counted.
    void synchronisationVerbinden() {
        BetreuteAfterScrollVerbinden([this](Dataset &d) {
            ++synchronisationen;
            BetreuteAfterScroll(d);
        });
        DetailNewRecordEventsVerbinden();
    }

    const QDate heute{2026, 3, 10};
    RecordingMessages meldungen;
    RecordingShell shell;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
    int synchronisationen = 0;
};
