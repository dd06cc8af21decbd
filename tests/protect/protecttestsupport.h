#pragma once
// Shared set-up for the protection tests: each test gets its own user data folder
// (and with it its own key) and a fresh protection service.
#include "platform/protection.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

class ProtectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        useAccount(testsupport::freshDir("account"));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
    }
    // Another user account: other user folders (and with them another key), and the
    // service looks again.
    static void useAccount(const QString &home) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        protection::resetForTesting();
    }

private:
    QByteArray m_savedDataHome;
    QByteArray m_savedConfigHome;
};
