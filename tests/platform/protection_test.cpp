/*
 * Checks the protection service, which seals bytes with a per-account key into a blob that carries
 * a description, and opens such blobs again. ProtectionTest points XDG_DATA_HOME and
 * XDG_CONFIG_HOME at a fresh folder. It also aims the D-Bus session address at a socket under a
 * folder that does not exist, so the key is kept in a file under the configuration folder. Each
 * useAccount call switches folders and calls resetForTesting, which makes the service look up its
 * key again. The tests call it between steps to stand for a new run or for another account on the
 * same computer.
 */
#include "platform/protection.h"

#include "basis/apperror.h"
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
    // The bus address is saved before it is overwritten, so TearDown can restore it. qgetenv gives
    // a null array when the variable was not set at all, and TearDown unsets it in that case.
    void SetUp() override {
        // These tests are about the key file: no Secret Service may answer.
        m_savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Any attempt to reach a Secret Service through this address fails, so the key is kept in
        // the file that the tests below inspect.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kuravio-test-bus");
        m_saved = qgetenv("XDG_DATA_HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        // useAccount runs only after both XDG values are saved, because it overwrites them.
        useAccount(testsupport::freshDir("account"));
    }
    // Only the environment is restored here, not the protection service; the next test's SetUp
    // resets the service through useAccount.
    void TearDown() override {
        qputenv("XDG_DATA_HOME", m_saved);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        if (m_savedBus.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
    }
    // Another account: its own data and configuration folders.
    static void useAccount(const QString &home) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        protection::resetForTesting();
    }
    // Masks the mode with 07777, keeping the permission, setuid, setgid and sticky bits, so a
    // regular file's 0100600 compares as 0600. A failing stat is reported as a test failure, and
    // the zeroed struct then yields 0.
    static mode_t modeOf(const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    }

private:
    QByteArray m_saved;
    QByteArray m_savedConfig;
    QByteArray m_savedBus;
};

TEST_F(ProtectionTest, RoundTripKeepsBytesAndDescription) {
    const QByteArray plain = QStringLiteral("DE02 1203 0000 0000 2020 51 – Ärger mit Öl").toUtf8();
    const QByteArray blob = protection::protect(plain, kDesc);
    // The plaintext must not appear anywhere in the sealed bytes.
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
    // The key file lies under XDG_CONFIG_HOME, apart from the user data folder named by
    // XDG_DATA_HOME.
    EXPECT_TRUE(key.startsWith(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/"));
    // Only the owner may read or write the key (0600) or enter its folder (0700).
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(key).absolutePath()), 0700u);
    // 32 bytes, the same size that newKey returns in the last test.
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
    // Makes the key group- and world-readable. After a reset, the next protect finds the key again
    // and sets it back to 0600.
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
        // XOR with 0x01 flips the lowest bit of byte i. Every position is tried, so no part of the
        // blob escapes authentication.
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_FALSE(protection::unprotect(bad).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(protection::unprotect(blob.left(blob.size() - 1)).has_value());
    EXPECT_FALSE(protection::unprotect(blob + "x").has_value());
    EXPECT_FALSE(protection::unprotect(QByteArray()).has_value());
    // Empty and two-byte inputs are refused as well, alongside the shortened and lengthened blobs
    // above.
    EXPECT_FALSE(protection::unprotect(QByteArray(2, '\x01')).has_value());
    // The untouched blob still opens, so the failures above come from the changes and not from the
    // key.
    EXPECT_TRUE(protection::unprotect(blob).has_value());
}

TEST_F(ProtectionTest, AnotherAccountCannotOpenTheBlob) {
    const QString first = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    const QByteArray blob = protection::protect("geheim", kDesc);

    // The fresh account gets a new key of its own: the first blob stays closed, while a blob
    // sealed there opens.
    useAccount(testsupport::freshDir("other-account"));
    EXPECT_FALSE(protection::unprotect(blob).has_value());
    EXPECT_TRUE(protection::unprotect(protection::protect("anders", kDesc)).has_value());

    // Going back to the first folder finds the first key again, because it stayed on disk under
    // that account's configuration folder.
    useAccount(first);
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
}

TEST_F(ProtectionTest, UnavailableKeyFailsForTheWholeRun) {
    // The user data folder cannot be created: a file stands where a folder must be.
    const QString blocked = testsupport::freshDir("blocked") + "/file";
    testsupport::writeAll(blocked, "not a folder");
    // The folders lie below a regular file, and useAccount also sets XDG_CONFIG_HOME to
    // blocked/data/.config, so no key folder can be made.
    useAccount(blocked + "/data");

    try {
        protection::protect("geheim", kDesc);
        FAIL() << "protect succeeded without a key";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Der Schutzdienst für Bankdaten konnte nicht geladen werden. "
                                           "Bankdaten wurden nicht verschluesselt."));
    }
    // A missing key makes unprotection return no value; it does not throw.
    EXPECT_FALSE(protection::unprotect(QByteArray(80, '\x01')).has_value());

    // Looked up once per run: a folder that becomes usable later is not tried again.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testsupport::freshDir("usable")));
    // XDG_CONFIG_HOME now names a usable folder, but protect still throws: the failed lookup holds
    // until resetForTesting.
    EXPECT_THROW(protection::protect("geheim", kDesc), AppError);
    protection::resetForTesting();
    EXPECT_NO_THROW(protection::protect("geheim", kDesc));
}

TEST_F(ProtectionTest, DamagedKeyFileIsNeverReplaced) {
    const QString key = protection::keyFilePath();
    QDir().mkpath(QFileInfo(key).absolutePath());
    testsupport::writeAll(key, "too short");
    // A key file of the wrong size makes protect throw. The file keeps its bytes, so no new key
    // replaces it and cuts off blobs sealed under the old one.
    EXPECT_THROW(protection::protect("geheim", kDesc), AppError);
    EXPECT_EQ(testsupport::readAll(key), QByteArray("too short"));
}

TEST_F(ProtectionTest, OldKeyFileIsMovedOnceToTheConfigurationFolder) {
    const QByteArray blob = protection::protect("geheim", kDesc);
    const QByteArray key = testsupport::readAll(protection::keyFilePath());
    // As an earlier version left it: the key in the user data folder, none in the configuration folder.
    const QString home = testsupport::freshDir("upgraded-account");
    useAccount(home);
    const QString old = protection::oldKeyFilePath();
    EXPECT_TRUE(old.startsWith(home + "/"));
    QDir().mkpath(QFileInfo(old).absolutePath());
    // The old location now holds the first account's key, which the fresh account has nowhere
    // else.
    testsupport::writeAll(old, key);

    // This first unprotect performs the move: the old file is gone, and the key sits in the
    // configuration folder with mode 0600.
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(testsupport::readAll(protection::keyFilePath()), key);
    EXPECT_EQ(modeOf(protection::keyFilePath()), 0600u);
    protection::resetForTesting();
    EXPECT_EQ(protection::unprotect(blob).value_or("fail"), QByteArray("geheim"));
    // After a reset exactly one key is known, so the moved key is not counted twice.
    EXPECT_EQ(protection::keyCount(), 1);
}

TEST_F(ProtectionTest, DifferentOldKeyFileIsKeptAndStillOpens) {
    const QByteArray oldBlob = protection::protect("alt", kDesc);
    const QByteArray oldKey = testsupport::readAll(protection::keyFilePath());
    useAccount(testsupport::freshDir("two-keys"));
    const QByteArray newBlob = protection::protect("neu", kDesc); // a key in the new place already
    const QString old = protection::oldKeyFilePath();
    QDir().mkpath(QFileInfo(old).absolutePath());
    testsupport::writeAll(old, oldKey);
    // The reset makes the next lookup find both the new key and the old file.
    protection::resetForTesting();

    // The two keys differ, so both are kept, and blobs of either open.
    EXPECT_EQ(protection::keyCount(), 2);
    EXPECT_EQ(protection::unprotect(oldBlob).value_or("fail"), QByteArray("alt"));
    EXPECT_EQ(protection::unprotect(newBlob).value_or("fail"), QByteArray("neu"));
    EXPECT_EQ(testsupport::readAll(old), oldKey) << "never removed while it is the only place of that key";
}

// The key backup carries the keys into a second, empty account: what the first one
// protected opens there, beside what the second one protects itself.
TEST_F(ProtectionTest, KeyBackupRoundTripIntoAnEmptyAccount) {
    const QByteArray first = protection::protect("vom ersten Rechner", kDesc);
    QString error;
    // An empty passphrase yields no backup and sets the message checked next.
    EXPECT_FALSE(protection::exportKeys("", &error).has_value());
    EXPECT_EQ(error, "Bitte eine Passphrase eingeben.");
    const std::optional<QByteArray> backup = protection::exportKeys("Sonnenblume 7", &error);
    ASSERT_TRUE(backup.has_value()) << error.toStdString();
    EXPECT_TRUE(backup->startsWith("KURAVIO-SCHLUESSEL"));
    // The raw key bytes do not appear in the backup.
    EXPECT_FALSE(backup->contains(testsupport::readAll(protection::keyFilePath())));

    useAccount(testsupport::freshDir("new-computer"));
    const QByteArray second = protection::protect("vom zweiten Rechner", kDesc);
    // Before the import, the new account cannot open the first computer's blob.
    EXPECT_FALSE(protection::unprotect(first).has_value());

    struct Fall {
        const char *what;
        QByteArray bytes;
        QString passphrase;
        QString message;
    };
    QByteArray flipped = *backup;
    // Flips the lowest bit of the fifth byte from the end. The import then answers exactly as it
    // does for a wrong passphrase.
    flipped[flipped.size() - 5] = char(flipped[flipped.size() - 5] ^ 0x01);
    const QString falsch = "Die Passphrase ist falsch, oder die Schlüsselsicherung ist beschädigt.";
    const QString fremd = "Die Datei ist keine Kuravio-Schlüsselsicherung oder sie ist beschädigt.";
    // The first two cases fail with the passphrase message, the cut and foreign inputs with the
    // not-a-backup message. The 60-byte prefix still starts with the KURAVIO-SCHLUESSEL marker.
    const Fall faelle[] = {
        {"wrong passphrase", *backup, "Sonnenblume 8", falsch},
        {"damaged sealed keys", flipped, "Sonnenblume 7", falsch},
        {"cut short", backup->left(60), "Sonnenblume 7", fremd},
        {"not a key backup", "PK\x03\x04 irgendwas", "Sonnenblume 7", fremd},
        {"empty passphrase", *backup, "", "Bitte eine Passphrase eingeben."},
    };
    for (const Fall &f : faelle) {
        error.clear();
        EXPECT_FALSE(protection::importKeys(f.bytes, f.passphrase, &error)) << f.what;
        EXPECT_EQ(error, f.message) << f.what;
        // Each failed import leaves the key count at one and writes no Zusatzschluessel.keys, so a
        // failure changes nothing on disk.
        EXPECT_EQ(protection::keyCount(), 1) << f.what << ": nothing changed";
        EXPECT_FALSE(QFile::exists(QFileInfo(protection::keyFilePath()).absolutePath() + "/Zusatzschluessel.keys"));
    }

    ASSERT_TRUE(protection::importKeys(*backup, "Sonnenblume 7", &error)) << error.toStdString();
    EXPECT_EQ(protection::keyCount(), 2);
    EXPECT_EQ(protection::unprotect(first).value_or("fail"), QByteArray("vom ersten Rechner"));
    EXPECT_EQ(protection::unprotect(second).value_or("fail"), QByteArray("vom zweiten Rechner"));
    // New values are sealed with this computer's own key.
    const QByteArray third = protection::protect("neu", kDesc);
    // Imported keys are kept in Zusatzschluessel.keys beside the own key file, with the same 0600
    // mode.
    const QString extraFile = QFileInfo(protection::keyFilePath()).absolutePath() + "/Zusatzschluessel.keys";
    EXPECT_EQ(modeOf(extraFile), 0600u);
    // Importing the same backup again succeeds but adds no key; the count stays at two.
    EXPECT_TRUE(protection::importKeys(*backup, "Sonnenblume 7", &error)) << "a second restore changes nothing";
    EXPECT_EQ(protection::keyCount(), 2);

    // The next run still has both keys.
    protection::resetForTesting();
    EXPECT_EQ(protection::keyCount(), 2);
    EXPECT_EQ(protection::unprotect(first).value_or("fail"), QByteArray("vom ersten Rechner"));
    EXPECT_EQ(protection::unprotect(third).value_or("fail"), QByteArray("neu"));
}

} // namespace

// Uses a caller-given key instead of the account's key. Each newKey call returns 32 fresh bytes,
// and a blob opens only under the key that sealed it.
TEST(ProtectionWithKey, OpensOnlyWithItsKeyAndNeverWithTheAccountsKey) {
    const QByteArray key = protection::newKey();
    ASSERT_EQ(key.size(), 32);
    EXPECT_NE(protection::newKey(), key);
    const QByteArray blob = protection::protectWithKey(key, "DE02120300000000202051", QStringLiteral("cdsKonten.IBAN"));
    QString beschreibung;
    EXPECT_EQ(protection::unprotectWithKey(key, blob, &beschreibung), QByteArray("DE02120300000000202051"));
    EXPECT_EQ(beschreibung, QStringLiteral("cdsKonten.IBAN"));
    EXPECT_FALSE(protection::unprotectWithKey(protection::newKey(), blob));
    // Both an unrelated key and the first 16 bytes of the right key fail to open the blob.
    EXPECT_FALSE(protection::unprotectWithKey(key.left(16), blob));
    QByteArray veraendert = blob;
    veraendert[3] = 'X'; // the description is authenticated too
    EXPECT_FALSE(protection::unprotectWithKey(key, veraendert));
    // A 31-byte key is refused with AppError rather than used for sealing.
    EXPECT_THROW(protection::protectWithKey(key.left(31), "x", {}), AppError);
}
