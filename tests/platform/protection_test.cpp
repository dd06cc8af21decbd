#include "platform/protection.h"

#include "dataset/apperror.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kDesc = QStringLiteral("Kuravio26 Bankdaten");

// Each test runs under its own user data folder and a fresh service.
class ProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("XDG_DATA_HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        useAccount(testsupport::freshDir("account"));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", m_saved);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        protection::resetForTesting();
    }
    // Another account: its own data and configuration folders.
    static void useAccount(const QString &home) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        protection::resetForTesting();
    }
    static mode_t modeOf(const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    }

private:
    QByteArray m_saved;
    QByteArray m_savedConfig;
};

TEST_F(ProtectionTest, RoundTripKeepsBytesAndDescription) {
    const QByteArray plain = QStringLiteral("DE02 1203 0000 0000 2020 51 – Ärger mit Öl").toUtf8();
    const QByteArray blob = protection::protect(plain, kDesc);
    EXPECT_FALSE(blob.contains(plain));
    QString desc;
    const auto back = protection::unprotect(blob, &desc);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, plain);
    EXPECT_EQ(desc, kDesc);
    // Every blob has its own nonce.
    EXPECT_NE(protection::protect(plain, kDesc), blob);
}

TEST_F(ProtectionTest, KeyIsPrivateCreatedOnceAndOutsideAnyDataFolder) {
    const QString key = protection::keyFilePath();
    EXPECT_FALSE(QFile::exists(key));
    const QByteArray blob = protection::protect("x", kDesc);
    ASSERT_TRUE(QFile::exists(key));
    EXPECT_TRUE(key.startsWith(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/"));
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(key).absolutePath()), 0700u);
    EXPECT_EQ(QFileInfo(key).size(), 32);
    const QByteArray keyBytes = testsupport::readAll(key);
    // No temporary files are left beside the key.
    EXPECT_EQ(QDir(QFileInfo(key).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A new run reads the same key and can open the old blob.
    protection::resetForTesting();
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("x"));
    EXPECT_EQ(testsupport::readAll(key), keyBytes);
}

TEST_F(ProtectionTest, LooseKeyFileIsTightenedAgain) {
    protection::protect("x", kDesc);
    const QString key = protection::keyFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
    protection::resetForTesting();
    protection::protect("x", kDesc);
    EXPECT_EQ(modeOf(key), 0600u);
}

TEST_F(ProtectionTest, DamagedBlobsDoNotOpen) {
    const QByteArray blob = protection::protect("geheim", kDesc);
    // Version, description, nonce, ciphertext and tag: one flipped bit anywhere fails.
    for (qsizetype i = 0; i < blob.size(); ++i) {
        QByteArray bad = blob;
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_FALSE(protection::unprotect(bad).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(protection::unprotect(blob.left(blob.size() - 1)).has_value());
    EXPECT_FALSE(protection::unprotect(blob + "x").has_value());
    EXPECT_FALSE(protection::unprotect(QByteArray()).has_value());
    EXPECT_FALSE(protection::unprotect(QByteArray(2, '\x01')).has_value());
    EXPECT_TRUE(protection::unprotect(blob).has_value());
}

TEST_F(ProtectionTest, AnotherAccountCannotOpenTheBlob) {
    const QString first = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    const QByteArray blob = protection::protect("geheim", kDesc);

    useAccount(testsupport::freshDir("other-account"));
    EXPECT_FALSE(protection::unprotect(blob).has_value());
    EXPECT_TRUE(protection::unprotect(protection::protect("anders", kDesc)).has_value());

    useAccount(first);
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
}

TEST_F(ProtectionTest, UnavailableKeyFailsForTheWholeRun) {
    // The user data folder cannot be created: a file stands where a folder must be.
    const QString blocked = testsupport::freshDir("blocked") + "/file";
    testsupport::writeAll(blocked, "not a folder");
    useAccount(blocked + "/data");

    try {
        protection::protect("geheim", kDesc);
        FAIL() << "protect succeeded without a key";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Der Schutzdienst für Bankdaten konnte nicht geladen werden. "
                                           "Bankdaten wurden nicht verschluesselt."));
    }
    EXPECT_FALSE(protection::unprotect(QByteArray(80, '\x01')).has_value());

    // Looked up once per run: a folder that becomes usable later is not tried again.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testsupport::freshDir("usable")));
    EXPECT_THROW(protection::protect("geheim", kDesc), AppError);
    protection::resetForTesting();
    EXPECT_NO_THROW(protection::protect("geheim", kDesc));
}

TEST_F(ProtectionTest, DamagedKeyFileIsNeverReplaced) {
    const QString key = protection::keyFilePath();
    QDir().mkpath(QFileInfo(key).absolutePath());
    testsupport::writeAll(key, "too short");
    EXPECT_THROW(protection::protect("geheim", kDesc), AppError);
    EXPECT_EQ(testsupport::readAll(key), QByteArray("too short"));
}

} // namespace
