// The protection key in a real Secret Service: run by mit_schluesselbund.sh inside a
// private D-Bus session with a GNOME Keyring unlocked by a test password.
#include "platform/protection.h"
#include "platform/schluesselbund.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kDesc = QStringLiteral("Kuravio26 Bankdaten");

// The key this account keeps in the keyring, read as the key lookup reads it; empty
// when the keyring holds none.
QByteArray schluesselImSchluesselbund() {
    const QString ordner = QFileInfo(protection::keyFilePath()).absolutePath();
    std::string wert;
    if (protection::keyring::lesen("Schutzschluessel", QFile::encodeName(ordner).toStdString(), wert) !=
        protection::keyring::Ergebnis::Gefunden)
        return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(wert));
}

class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KURAVIO_SCHLUESSELBUND_TEST"))
            GTEST_SKIP() << "Nur mit tests/platform/keyring/mit_schluesselbund.sh (private D-Bus-Sitzung).";
        m_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_FALSE(m_bus.isEmpty());
    }
    static void useAccount(const QString &home) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        protection::resetForTesting();
    }
    QByteArray m_bus;
};

TEST_F(KeyringTest, KeyIsKeptInTheKeyringOldKeyFileMovedAndRestoredKeysKept) {
    // An earlier version on a computer without keyring: the key in a file.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kuravio-kein-bus");
    useAccount(testsupport::freshDir("ohne-schluesselbund"));
    const QByteArray blob = protection::protect("geheim", kDesc);
    const QByteArray key = testsupport::readAll(protection::keyFilePath());
    ASSERT_EQ(key.size(), 32);
    QString error;
    const std::optional<QByteArray> backup = protection::exportKeys("Test-Passphrase", &error);
    ASSERT_TRUE(backup.has_value()) << error.toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);

    // Upgraded where a keyring runs: the old key file moves into it, once.
    const QString home = testsupport::freshDir("mit-schluesselbund");
    useAccount(home);
    const QString old = protection::oldKeyFilePath();
    QDir().mkpath(QFileInfo(old).absolutePath());
    testsupport::writeAll(old, key);
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
    EXPECT_EQ(schluesselImSchluesselbund(), key);
    EXPECT_FALSE(QFile::exists(old)) << "removed after the move was read back";
    EXPECT_FALSE(QFile::exists(protection::keyFilePath())) << "no key file beside the keyring";
    protection::resetForTesting();
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
    EXPECT_EQ(protection::keyCount(), 1);

    // A new account: a new key, made in the keyring only.
    useAccount(testsupport::freshDir("neues-konto"));
    const QByteArray own = protection::protect("eigen", kDesc);
    EXPECT_EQ(schluesselImSchluesselbund().size(), 32);
    EXPECT_FALSE(QFile::exists(protection::keyFilePath()));
    EXPECT_FALSE(protection::unprotect(blob).has_value());
    protection::resetForTesting();
    EXPECT_EQ(protection::unprotect(own).value_or("fail"), QByteArray("eigen")) << "the same key in the next run";

    // The key backup restored there: kept in the keyring beside the own key.
    ASSERT_TRUE(protection::importKeys(*backup, "Test-Passphrase", &error)) << error.toStdString();
    const QString config = QFileInfo(protection::keyFilePath()).absolutePath();
    EXPECT_TRUE(QDir(config).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing on disk";
    protection::resetForTesting();
    EXPECT_EQ(protection::keyCount(), 2);
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
    EXPECT_EQ(protection::unprotect(own).value_or("fail"), QByteArray("eigen"));
}

} // namespace
