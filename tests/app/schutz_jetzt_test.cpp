// Protection with the data module: saving all data, loading it back, and the
// protect-now command.
#include "app/jetztverschluesseln.h"
#include "protect/protect.h"

#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "platform/protection.h"
#include "store/betreutesync.h"
#include "store/buchungszuordnung.h"
#include "store/datafiles.h"
#include "schutzmodul.h"

#include <QDir>
#include <QDirIterator>

namespace {

const QString kBic14 = "BIC" + QString(14, ' ');

// Every secret of the four bank-data datasets, per ward, each one unique.
QString gSecretTag;
QString secret(const char *what, int ward) { return QString("%1-Ä%2-geheim%3").arg(what).arg(ward).arg(gSecretTag); }

class StoreProtect : public SchutzMitDatenmodul {
protected:
    void SetUp() override {
        SchutzMitDatenmodul::SetUp();
        ASSERT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    }
    void TearDown() override {
        gSecretTag.clear();
        SchutzMitDatenmodul::TearDown();
    }

    // Two wards, each with bank access data, two accounts and an institution; one
    // login record; the detail datasets then stand on the first ward.
    void fillIn() {
        TDataModule3 &m = *module;
        QList<int> wards;
        for (const char *name : {"Erste", "Zweite"}) {
            m.cdsBetreute->append();
            m.cdsBetreute->fieldByName("Nachname")->setValue(QString(name));
            m.cdsBetreute->post();
            wards << m.cdsBetreute->fieldByName("BetreuteID")->asInteger();
        }
        for (int ward : wards) {
            m.cdsFinanzen->append();
            m.cdsFinanzen->fieldByName("BetreuteID")->setValue(ward);
            for (const char *f : kFinanzenFelder)
                m.cdsFinanzen->fieldByName(f)->setValue(secret(f, ward));
            m.cdsFinanzen->fieldByName("BankName")->setValue(QString("Bank %1").arg(ward));
            m.cdsFinanzen->post();
            for (int k = 0; k < 2; ++k) {
                m.cdsKonten->append();
                m.cdsKonten->fieldByName("BetreuteID")->setValue(ward);
                m.cdsKonten->fieldByName("IBAN")->setValue(secret("IBAN", ward * 10 + k));
                m.cdsKonten->fieldByName(kBic14)->setValue(secret("KontoBIC", ward * 10 + k));
                m.cdsKonten->post();
            }
            m.cdsEinrichtung->append();
            m.cdsEinrichtung->fieldByName("BetreuteID")->setValue(ward);
            m.cdsEinrichtung->fieldByName("VerwahrIBAN")->setValue(secret("VerwahrIBAN", ward));
            m.cdsEinrichtung->post();
            Dataset *z = BuchungsZuordnungDataset(m);
            z->append();
            z->fieldByName("BuchungID")->setValue(ward);
            z->fieldByName("GegenIBAN")->setValue(secret("GegenIBAN", ward));
            z->post();
        }
        m.cdsLogin->append();
        for (const char *f : {"Benutzer", "PasswortHash", "BIC", "IBAN"})
            m.cdsLogin->fieldByName(f)->setValue(secret(f, 0));
        m.cdsLogin->post();
        m.cdsBetreute->first();
        SyncAllDetailsToCurrentBetreute();
        firstWard = wards.first();
        allSecrets.clear();
        for (int ward : wards) {
            for (const char *f : kFinanzenFelder)
                allSecrets << secret(f, ward);
            for (int k = 0; k < 2; ++k)
                allSecrets << secret("IBAN", ward * 10 + k) << secret("KontoBIC", ward * 10 + k);
            allSecrets << secret("VerwahrIBAN", ward) << secret("GegenIBAN", ward);
        }
        for (const char *f : {"Benutzer", "PasswortHash", "BIC", "IBAN"})
            allSecrets << secret(f, 0);
    }

    // Each secret found in any file of the data folder, backups included, as "file: secret".
    QStringList plainSecretsOnDisk() const {
        QStringList found;
        QDirIterator it(DataDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QByteArray bytes = testsupport::readAll(file);
            for (const QString &s : allSecrets)
                if (bytes.contains(s.toUtf8()))
                    found << QDir(DataDir()).relativeFilePath(file) + ": " + s;
        }
        return found;
    }

    // Every sensitive value held in memory, all records, filter and link ignored.
    QStringList secretsInMemory() const {
        QStringList values;
        for (Dataset *ds : {module->cdsFinanzen, module->cdsKonten, module->cdsLogin, module->cdsEinrichtung,
                            BuchungsZuordnungDataset(*module)}) {
            const DataPacket p = ds->toPacket();
            for (int c = 0; c < p.fields.size(); ++c)
                if (IstSensiblesFeldName(ds->name(), p.fields[c].name))
                    for (const auto &row : p.rows)
                        if (!row[c].toString().isEmpty())
                            values << row[c].toString();
        }
        return values;
    }

    QMap<QString, QByteArray> filesOnDisk() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(DataDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(file, testsupport::readAll(file));
        }
        return files;
    }

    // Every secret of fillIn(), and none else, is in memory in plain form.
    void expectAllSecretsInMemory() const {
        QStringList expected = allSecrets;
        QStringList inMemory = secretsInMemory();
        expected.sort();
        inMemory.sort();
        EXPECT_EQ(inMemory, expected) << inMemory.join(" ").toStdString();
    }

    QStringList allSecrets;
    int firstWard = 0;
};

TEST_F(StoreProtect, SaveLeavesNoPlainSecretInAnyFileAndLoadBringsThemBack) {
    fillIn();
    ASSERT_EQ(module->cdsKonten->recordCount(), 2); // the first ward's accounts only
    SaveAllData();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();

    EXPECT_EQ(plainSecretsOnDisk(), QStringList());
    for (const char *file : {"cdsFinanzen.xml", "Login.xml", "cdsLogin.xml", "cdsEinrichtung.xml",
                                "DATA/Konten.xml", "cdsKonten.xml", "Konten.xml"})
        EXPECT_TRUE(testsupport::readAll(DataDir() + file).contains("ENC:v1:")) << file;

    // In memory everything is plain, and the ward filter is as before.
    expectAllSecretsInMemory();
    EXPECT_EQ(module->cdsKonten->recordCount(), 2);
    EXPECT_EQ(module->cdsKonten->filter(), QString("BetreuteID = %1").arg(firstWard));
    EXPECT_EQ(module->cdsFinanzen->changeCount(), 0);

    // A new run loads and unprotects every record.
    neuerStart();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    expectAllSecretsInMemory();
    EXPECT_EQ(module->cdsKonten->fieldByName("IBAN")->size(), 1024);

    // Saved again, nothing plain turns up and no plain-text backup is made.
    SaveAllData();
    EXPECT_EQ(plainSecretsOnDisk(), QStringList());
    EXPECT_TRUE(QDir(DataDir()).entryList({"*.klartext_backup_*"}, QDir::Files).isEmpty());
}

// An earlier version left every bank-data file and its backups in plain form. After
// one start and the end of the run, no plain secret is left in any file below the
// test's program folder and its home and user folders, backups included.
TEST_F(StoreProtect, OldPlainFilesAndBackupsLeaveNoPlainSecretAnywhere) {
    gSecretTag = "-alt";
    fillIn();
    for (Dataset *ds : {module->cdsFinanzen, module->cdsKonten, module->cdsLogin, module->cdsEinrichtung,
                        BuchungsZuordnungDataset(*module)}) {
        for (const QString &file : BuildCDSDateiKandidaten(ds, DataDir())) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            ds->saveToFile(file, XmlFormat::Utf8); // plain, as earlier versions wrote it
            for (const char *backup : {".klartext_backup_20250101_101010.bak", ".schema_backup_20250101_101010.bak",
                                       ".backup_20250101_101010"})
                QFile::copy(file, file + backup);
        }
    }
    module.reset();

    // The start.
    EXPECT_GT(SchuetzeAlteKlartextSicherungen(DataDir()), 0);
    neuerStart();
    expectAllSecretsInMemory();
    // The end.
    SaveAllData();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();

    QStringList found;
    QDirIterator it(testsupport::sandboxDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        const QByteArray bytes = testsupport::readAll(file);
        for (const QString &s : std::as_const(allSecrets))
            if (bytes.contains(s.toUtf8()))
                found << file + ": " + s;
    }
    EXPECT_EQ(found, QStringList()) << found.join("\n").toStdString();
    EXPECT_GT(files, 40);
}

// A data folder taken to a new computer: the bank fields cannot be opened there, the
// notice says so, and the key backup of the first computer opens them.
TEST_F(StoreProtect, KeyBackupOpensADataFolderProtectedOnAnotherComputer) {
    fillIn();
    SaveAllData();
    const QString backup = testsupport::freshDir("usb") + "/Kuravio-Schluessel.kuravioschluessel";
    QString fehler;
    ASSERT_TRUE(SchluesselExportieren(backup, "Sonnenblume 7", &fehler)) << fehler.toStdString();
    EXPECT_EQ(QFile::permissions(backup) & 0x0077, 0);
    const QMap<QString, QByteArray> dateien = filesOnDisk();

    useAccount(testsupport::freshDir("new-computer"));
    neuerStart();
    const QList<const Dataset *> bank = {module->cdsFinanzen, module->cdsKonten, module->cdsLogin,
                                         module->cdsEinrichtung};
    EXPECT_EQ(ZaehleUngeoeffneteWerte(module->cdsFinanzen), 12);
    EXPECT_EQ(ZaehleUngeoeffneteWerte(module->cdsKonten), 8); // all records, not only the current ward's
    const QString meldung = MeldungUngeoeffneteWerte(bank);
    EXPECT_TRUE(meldung.startsWith("Einige geschützte Bankdaten und Zugangsdaten konnten nicht geöffnet werden:\n\n"
                                   "- Finanzen (Bankzugang): 12 Felder\n- Konten: 8 Felder\n- Login: 4 Felder\n"
                                   "- Einrichtung: 2 Felder\n"))
        << meldung.toStdString();
    EXPECT_TRUE(meldung.contains("\"Schlüssel wiederherstellen...\""));

    // Wrong passphrase and damaged file: a clear text, nothing changed.
    EXPECT_FALSE(SchluesselImportieren(backup, "sonnenblume 7", &fehler));
    EXPECT_EQ(fehler, "Die Passphrase ist falsch, oder die Schlüsselsicherung ist beschädigt.");
    const QString kaputt = testsupport::freshDir("usb") + "/kaputt.kuravioschluessel";
    testsupport::writeAll(kaputt, testsupport::readAll(backup).left(50));
    EXPECT_FALSE(SchluesselImportieren(kaputt, "Sonnenblume 7", &fehler));
    EXPECT_EQ(fehler, "Die Datei ist keine Kuravio-Schlüsselsicherung oder sie ist beschädigt.");
    EXPECT_FALSE(SchluesselImportieren(kaputt + ".fehlt", "Sonnenblume 7", &fehler));
    EXPECT_TRUE(fehler.startsWith("Die Schlüsselsicherung konnte nicht gelesen werden:")) << fehler.toStdString();
    EXPECT_EQ(protection::keyCount(), 1);

    // Saving on the new computer keeps the values it cannot open exactly as they were.
    SaveAllData();
    for (const QString &file : {DataDir() + "Konten.xml", DataDir() + "Login.xml"})
        EXPECT_EQ(readDataPacketFile(file).rows, parseDataPacket(dateien.value(file), file).rows) << file.toStdString();

    ASSERT_TRUE(SchluesselImportieren(backup, "Sonnenblume 7", &fehler)) << fehler.toStdString();
    neuerStart();
    expectAllSecretsInMemory();
    EXPECT_EQ(MeldungUngeoeffneteWerte({module->cdsFinanzen, module->cdsKonten, module->cdsLogin,
                                        module->cdsEinrichtung}),
              QString());
}

TEST_F(StoreProtect, ProtectedFilesOfAnotherAccountStayUnchangedThroughLoadsAndSaves) {
    fillIn();
    SaveAllData();
    const QList<QVariant> loginBefore = readDataPacketFile(DataDir() + "Login.xml").rows[0];

    useAccount(testsupport::freshDir("other-account"));
    for (int round = 0; round < 2; ++round) {
        neuerStart();
        EXPECT_TRUE(module->cdsLogin->fieldByName("Benutzer")->asString().startsWith("ENC:v1:"));
        SaveAllData();
        EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
        EXPECT_EQ(readDataPacketFile(DataDir() + "Login.xml").rows[0], loginBefore) << round;
    }
}

TEST_F(StoreProtect, ProtectNowWritesEveryTargetAndCountsThem) {
    fillIn();
    // Files of an older version: every value in plain text.
    for (Dataset *ds : {module->cdsFinanzen, module->cdsKonten, module->cdsLogin, module->cdsEinrichtung})
        for (const QString &target : BuildCDSDateiKandidaten(ds, DataDir())) {
            QDir().mkpath(QFileInfo(target).absolutePath());
            ds->saveToFile(target);
        }
    ASSERT_FALSE(plainSecretsOnDisk().isEmpty());
    setClockForTesting(QDateTime(QDate(2026, 1, 15), QTime(14, 30, 5), Qt::UTC));
    const QString kontenFilter = module->cdsKonten->filter();

    msgs.answers.enqueue(true);
    BankdatenJetztVerschluesseln();

    ASSERT_EQ(msgs.log.size(), 2) << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Question);
    EXPECT_EQ(msgs.log[0].caption, "Bankdaten verschlüsseln");
    EXPECT_EQ(msgs.log[0].text, "Die vorhandenen Bankdaten-XML-Dateien werden jetzt verschlüsselt gespeichert.\n\n"
                                "Vorher werden automatisch Klartext-Backups angelegt.\n\nFortfahren?");
    EXPECT_EQ(msgs.log[0].icon, MsgIcon::Question);
    // cdsFinanzen and cdsEinrichtung have one file, cdsLogin two, cdsKonten three.
    EXPECT_EQ(msgs.log[1].kind, RecordedMessage::Message);
    EXPECT_EQ(msgs.log[1].text, "Bankdaten-Verschlüsselung abgeschlossen.\n\n"
                                "Tabellen geprüft: 4\n"
                                "XML-Dateien gespeichert: 7\n"
                                "Dateien mit ENC:v1:-Kennzeichen: 7\n\n"
                                "Bitte jetzt im DATA-Ordner prüfen: IBAN/Login/BIC sollten dort mit ENC:v1: beginnen.");

    EXPECT_EQ(plainSecretsOnDisk(), QStringList());
    for (const QString file : {"Login.xml", "cdsLogin.xml"}) {
        EXPECT_TRUE(testsupport::readAll(DataDir() + file).contains("ENC:v1:"));
        EXPECT_TRUE(QFile::exists(DataDir() + file + ".klartext_backup_20260115_143005.bak"));
    }
    expectAllSecretsInMemory();
    EXPECT_EQ(module->cdsKonten->filter(), kontenFilter);
    EXPECT_TRUE(module->cdsKonten->isFiltered());
    EXPECT_EQ(module->cdsKonten->recordCount(), 2);
}

TEST_F(StoreProtect, ProtectNowAnsweredNoChangesNothing) {
    fillIn();
    module->cdsLogin->saveToFile(DataDir() + "Login.xml");
    const auto before = filesOnDisk();
    msgs.answers.enqueue(false);
    BankdatenJetztVerschluesseln();
    EXPECT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(filesOnDisk(), before);
}

TEST_F(StoreProtect, ProtectNowStopsAtTheFirstFailure) {
    fillIn();
    // One target of cdsKonten cannot be written.
    QDir().mkpath(DataDir() + "cdsKonten.xml");
    msgs.answers.enqueue(true);
    BankdatenJetztVerschluesseln();
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(msgs.log[1].kind, RecordedMessage::Error);
    EXPECT_FALSE(msgs.log[1].text.isEmpty());
    // cdsFinanzen came first and is written; cdsLogin and cdsEinrichtung come after.
    EXPECT_TRUE(QFile::exists(DataDir() + "cdsFinanzen.xml"));
    EXPECT_FALSE(QFile::exists(DataDir() + "Login.xml"));
    EXPECT_FALSE(QFile::exists(DataDir() + "cdsEinrichtung.xml"));
    expectAllSecretsInMemory();
    EXPECT_EQ(module->cdsKonten->recordCount(), 2);
}

} // namespace
