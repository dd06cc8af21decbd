// The key commands of the "Backup" menu and the notice after loading foreign data.
#include "appwintest.h"

#include "app/form4_schluessel.h"
#include "dataset/datapacket.h"
#include "platform/protection.h"
#include "protect/protect.h"
#include "fakefiledialogs.h"

#include <QQueue>

#include <memory>

namespace {

// Each test gets its own configuration folder through XDG_CONFIG_HOME, and the passphrase prompt
// is replaced by a recorder. The recorder hands out queued inputs and stands in for a cancelled
// prompt once the queue is empty.
class SchluesselTest : public AppWinTest {
protected:
    void SetUp() override {
        AppWinTest::SetUp();
        // Kept so TearDown can put back the configuration folder the runner started with.
        m_config = qgetenv("XDG_CONFIG_HOME");
        konto("erster-rechner");
        // Each call records its title in titel_, so a test can count how often and under which
        // caption the passphrase was asked.
        setPassphraseAbfrageForTesting([this](QWidget *, const QString &titel, const QString &) {
            titel_ << titel;
            return eingaben.isEmpty() ? std::optional<QString>() : std::optional<QString>(eingaben.dequeue());
        });
    }
    void TearDown() override {
        // The data module is released before the environment is restored and before the base
        // teardown runs.
        modul.reset();
        qputenv("XDG_CONFIG_HOME", m_config);
        AppWinTest::TearDown();
    }
    static void konto(const QString &name) {
        // A fresh configuration folder, with protection reset to read from it, models a separate
        // computer; the same data files then meet a different key store.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(testsupport::freshDir(name)));
        protection::resetForTesting();
    }
    void laden() {
        // The old module goes first, so only one data module exists when LoadAllData runs.
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }
    // The stored IBAN of the one account, whatever ward the view stands on.
    QString iban() const {
        // It reads the stored rows, not the current field, so the raw value (protected or plain)
        // shows whatever record the cursor is on; an empty table yields a readable placeholder
        // instead of an index error.
        const DataPacket p = modul->cdsKonten->toPacket();
        return p.rows.isEmpty() ? QString("(kein Konto)") : p.rows[0][modul->cdsKonten->findFieldDef("IBAN")].toString();
    }

    std::unique_ptr<TDataModule3> modul;
    RecordingFileDialogs dialoge;
    // Consumed front first by the fake prompt; two entries per backup attempt, one per restore
    // attempt.
    QQueue<QString> eingaben;
    QStringList titel_;
    QByteArray m_config;
};

TEST_F(SchluesselTest, BackupOnOneComputerRestoreOnAnother) {
    laden();
    modul->cdsBetreute->append();
    modul->cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Albers"));
    modul->cdsBetreute->post();
    modul->cdsKonten->append();
    modul->cdsKonten->fieldByName("BetreuteID")->setValue(modul->cdsBetreute->fieldByName("BetreuteID")->asInteger());
    modul->cdsKonten->fieldByName("IBAN")->setValue(QStringLiteral("DE02120300000000202051"));
    modul->cdsKonten->post();
    SaveAllData();
    const QString datei = testsupport::freshDir("usb") + "/Kuravio-Schluessel.kuravioschluessel";

    // Typed differently the second time: nothing is written.
    dialoge.answers.enqueue(datei);
    // Two different passphrases make the confirmation fail before anything is written.
    eingaben << "Sonnenblume 7" << "Sonnenblume 8";
    SchluesselSichernClick(nullptr);
    ASSERT_EQ(meldungen.texts(),
              QStringList({"Die beiden Passphrasen stimmen nicht überein. Der Schlüssel wurde nicht gesichert."}));
    EXPECT_FALSE(QFile::exists(datei));
    EXPECT_EQ(dialoge.log[0].kind, RecordedDialog::Save);
    // The save dialog is asked to confirm overwriting an existing key file.
    EXPECT_TRUE(dialoge.log[0].request.confirmOverwrite);

    meldungen.log.clear();
    dialoge.answers.enqueue(datei);
    eingaben << "Sonnenblume 7" << "Sonnenblume 7";
    SchluesselSichernClick(nullptr);
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Der Schlüssel wurde gesichert:\n" + datei)) << meldungen.log[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(datei));
    // Four titles: two prompts in each of the two backup attempts.
    EXPECT_EQ(titel_, QStringList({"Schlüssel sichern", "Schlüssel sichern", "Schlüssel sichern", "Schlüssel sichern"}));

    // The data folder on a new computer: the notice after loading.
    konto("neuer-rechner");
    laden();
    // On the second configuration the IBAN stays in its protected form and only its prefix is
    // visible.
    ASSERT_TRUE(iban().startsWith("ENC:v1:")) << iban().toStdString();
    meldungen.log.clear();
    ZeigeWarnungUngeoeffneteWerte();
    ASSERT_EQ(meldungen.log.size(), 1);
    // The notice counts the unopened values per table: here the one IBAN in Konten.
    EXPECT_TRUE(meldungen.log[0].text.contains("- Konten: 1 Feld\n")) << meldungen.log[0].text.toStdString();

    // Wrong passphrase: a clear message, nothing changed.
    meldungen.log.clear();
    dialoge.answers.enqueue(datei);
    // A restore asks only once, so a single wrong entry is enough.
    eingaben << "falsch";
    SchluesselWiederherstellenClick(nullptr);
    EXPECT_EQ(meldungen.texts(), QStringList({"Der Schlüssel konnte nicht wiederhergestellt werden:\n\nDie Passphrase "
                                              "ist falsch, oder die Schlüsselsicherung ist beschädigt.\n\nEs wurde "
                                              "nichts verändert."}));
    EXPECT_TRUE(iban().startsWith("ENC:v1:"));

    // The right one: the values open at once.
    meldungen.log.clear();
    dialoge.answers.enqueue(datei);
    eingaben << "Sonnenblume 7";
    SchluesselWiederherstellenClick(nullptr);
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Der Schlüssel wurde wiederhergestellt.")) << meldungen.log[0].text.toStdString();
    EXPECT_EQ(iban(), "DE02120300000000202051");
    // Opening the values after restore leaves the dataset with no pending changes.
    EXPECT_EQ(modul->cdsKonten->changeCount(), 0);
    meldungen.log.clear();
    ZeigeWarnungUngeoeffneteWerte();
    EXPECT_TRUE(meldungen.log.isEmpty());

    // Cancelled dialogs do nothing.
    SchluesselSichernClick(nullptr);
    SchluesselWiederherstellenClick(nullptr);
    EXPECT_TRUE(meldungen.log.isEmpty());
}

} // namespace
