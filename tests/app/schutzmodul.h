#pragma once
// The protection tests on a real data module: each test has its own user account (and
// with it its own key) and program folder, and a data module loaded as at a start.
#include "../protect/protecttestsupport.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "fakeservices.h"

#include <memory>

// The bank fields of cdsFinanzen.
inline const char *const kFinanzenFelder[] = {"BIC", "LoginName", "LoginPasswort", "GiroIBAN", "SparIBAN", "TGIBAN"};

class SchutzMitDatenmodul : public ProtectFixture {
protected:
    void SetUp() override {
        ProtectFixture::SetUp();
        setProgrammOrdnerForTesting(testsupport::freshDir("programm"));
        neuerStart();
    }
    void TearDown() override {
        module.reset();
        ProtectFixture::TearDown();
    }

    // The run ends without saving, and a new one loads the data folder.
    void neuerStart() {
        module.reset();
        module = std::make_unique<TDataModule3>();
        LoadAllData();
    }

    RecordingMessages msgs;
    std::unique_ptr<TDataModule3> module;
};
