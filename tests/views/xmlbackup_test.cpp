// Backup of the data folder into a ZIP archive and the restore from it, through the
// real store, the message and file-dialog fakes, and archives built with libzip.
#include "views/xmlbackup.h"
#include "store/datafiles.h" // the restore's limits

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "datensaetze.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "platform/protection.h"
#include "protect/protect.h"
#include "store/belege.h"
#include "store/buchungszuordnung.h"
#include "store/store.h"
#include "qstringprint.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Builds a field definition for hand-made packets; size stays 0 for fields that take no length,
// such as integers and dates.
FieldDef feld(const QString &name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// Values whose plain text must never appear in an archive entry or in a restore's safety copy.
const QString kIban = QStringLiteral("DE02120300000000202051");
const QString kPasswort = QStringLiteral("Bank-Geheimnis-Ä1");
const QString kLoginName = QStringLiteral("anna.meyer");
const QString kLoginHash = QStringLiteral("SHA256$salz$0123456789ABCDEF");

// One entry for zipBauen; for a symlink the content is the link target.
struct ZipEintrag {
    QString name;
    QByteArray inhalt;
    bool symlink = false;
};

// An archive exactly as given, names unchecked, built with libzip.
void zipBauen(const QString &pfad, const QList<ZipEintrag> &eintraege) {
    // ASSERT_* in this void helper returns only from the helper, so a failed build still lets the
    // calling test go on.
    int code = 0;
    // ZIP_TRUNCATE lets a case loop write the same archive path again.
    zip_t *za = zip_open(QFile::encodeName(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const ZipEintrag &e : eintraege) {
        // With freep 0 libzip does not own the buffer, and it reads the data at zip_close, so
        // eintraege must outlive that call.
        zip_source_t *src = zip_source_buffer(za, e.inhalt.constData(), zip_uint64_t(e.inhalt.size()), 0);
        ASSERT_NE(src, nullptr);
        // Names go in unchecked, so paths like "../evil.xml" or "C:/x.xml" reach the archive
        // exactly as given.
        const zip_int64_t i = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << e.name.toStdString();
        if (e.symlink) {
            // The Unix mode 0120777, a symbolic link with all permission bits, goes into the upper
            // 16 bits of the external attributes.
            ASSERT_EQ(zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
        }
    }
    // zip_close writes the archive; a nonzero result means no archive was written.
    ASSERT_EQ(zip_close(za), 0);
}

// Every path below `ordner` (folders too) with the content of every file.
QByteArray ordnerHash(const QString &ordner) {
    // Paths are collected first and sorted, so the hash does not depend on the order in which the
    // directory is walked.
    QStringList pfade;
    // Hidden and system entries count too, so a leftover dot file or temporary file changes the
    // hash.
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        pfade << QDir(ordner).relativeFilePath(it.next());
    pfade.sort();
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &p : pfade) {
        h.addData(p.toUtf8());
        // The \0 after each path and the \1 after each content keep neighbouring fields apart:
        // path "a" with content "b" hashes differently from path "ab" with no content.
        h.addData(QByteArrayView("\0", 1));
        const QFileInfo info(QDir(ordner).filePath(p));
        // Folders add only their path, so even an empty folder that is added or removed changes
        // the result.
        if (info.isFile())
            h.addData(readAll(info.filePath()));
        h.addData(QByteArrayView("\1", 1));
    }
    return h.result().toHex();
}

QStringList ordnerInhalt(const QString &ordner) {
    // Only the top level, sorted by name, so two folders can be compared as lists.
    return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A wards file with one ward of this surname, as the program writes it.
QByteArray betreutePaket(const QString &nachname) {
    Dataset *ds = DataModule3->cdsBetreute;
    DataPacket p = ds->toPacket();
    // One row with every field null except the two set below.
    p.rows = {QVector<QVariant>(p.fields.size())};
    for (int i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i].name == "BetreuteID")
            p.rows[0][i] = 1;
        if (p.fields[i].name == "Nachname")
            p.rows[0][i] = nachname;
    }
    return serializeDataPacket(p, XmlFormat::Utf8);
}

// Each test gets a program folder named after the test, a loaded data module, a fixed clock, and
// an archive folder outside the program folder.
class XmlBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // '/' is replaced because a slash in the name would make a subfolder.
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        setProgrammOrdnerForTesting(programm);
        setClockForTesting(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        modul = std::make_unique<TDataModule3>();
        ::LoadAllData();
        // File names are appended to this path directly, as in daten + "Notiz.txt".
        daten = DataDir();
        // Kept outside the program folder, so writing archives there never changes
        // ordnerHash(programm).
        ablage = testsupport::freshDir(QStringLiteral("ablage_") + QFileInfo(programm).fileName());
    }
    void TearDown() override {
        modul.reset();
    }

    TDataModule3 &m() { return *modul; }

    // One ward with an account, bank access and a login; saved to the data folder.
    void datenAnlegen(const QString &nachname, const QString &iban = kIban) {
        // Each of the four datasets holds one of the secret constants, so the checks can look for
        // them in any written file.
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", nachname}}});
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 1}, {"IBAN", iban}, {"KontoStand", 250.5}}});
        setzeSaetze(m().cdsFinanzen, {{{"BetreuteID", 1}, {"LoginPasswort", kPasswort}, {"GiroIBAN", iban}}});
        setzeSaetze(m().cdsLogin, {{{"Benutzer", kLoginName}, {"PasswortHash", kLoginHash}}});
        QStringList fehler;
        // An ASSERT here ends only this helper; callers then run on unsaved data.
        ASSERT_TRUE(SaveAllData(&fehler)) << fehler.join("\n").toStdString();
    }

    // The commands as the main window runs them: it asks and shows what they return.
    void XMLBackupErstellen(const QString &ziel) {
        // An empty text means there is nothing to show, as when the target dialog was cancelled.
        if (const QString text = ::XMLBackupErstellen([&] { return ziel; }); !text.isEmpty())
            meldungen.showMessage(text);
    }
    void XMLBackupWiederherstellen(const RestoreSchritte &schritte) {
        // An empty file name stands for the cancelled dialog, and then nothing else runs.
        const QString archiv = dialoge.openFileName(RestoreArchivAnfrage());
        if (archiv.isEmpty())
            return;
        // The question goes through the message fake, so the answer queued in meldungen decides
        // whether the restore goes on.
        const QStringList gemeldet = ::XMLBackupWiederherstellen(schritte, archiv, [this](const QString &frage) {
            return meldungen.askYesNo(kRestoreTitel, frage, MsgIcon::Warning);
        });
        for (const QString &text : gemeldet)
            meldungen.showMessage(text);
    }

    QString backup(const QString &ziel) {
        XMLBackupErstellen(ziel);
        // The latest recorded message, or empty when none was ever shown.
        return meldungen.log.isEmpty() ? QString() : meldungen.log.last().text;
    }

    void restore(const QString &archiv, const RestoreSchritte &schritte = StandardRestoreSchritte()) {
        // The file answer is queued first because the dialog is asked first, then the yes to the
        // restore question.
        dialoge.answers.enqueue(archiv);
        meldungen.answers.enqueue(true);
        XMLBackupWiederherstellen(schritte);
        // Answers that were never taken, for example when an archive is refused before the
        // question, are dropped so they cannot answer the next call.
        dialoge.answers.clear();
        meldungen.answers.clear();
    }

    // Only top-level XML files, sorted, so the nested DATA/Konten.xml is not listed.
    QStringList xmlNamen() const { return QDir(daten).entryList({"*.xml"}, QDir::Files, QDir::Name); }

    QString letzteMeldung() const { return meldungen.log.isEmpty() ? QString() : meldungen.log.last().text; }

    QString nachname() {
        // Moves to the first record; with one ward that is the only surname.
        m().cdsBetreute->first();
        return m().cdsBetreute->fieldByName("Nachname")->asString();
    }

    QStringList kontenIbans() {
        QStringList r;
        Dataset *k = m().cdsKonten;
        // Filtering is switched off so every account is listed, not only those that match the
        // current filter.
        k->setFiltered(false);
        for (k->first(); !k->eof(); k->next())
            r << k->fieldByName("IBAN")->asString();
        return r;
    }

    RecordingMessages meldungen;
    RecordingFileDialogs dialoge;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
    QString daten;
    QString ablage; // where archives are kept, outside the program folder
};

// ---------------------------------------------------------------- backup

TEST_F(XmlBackupTest, BackupHoldsEveryXmlFileByBareNameDeflatedAndNothingElse) {
    datenAnlegen("Albers");
    // Decoys: a non-XML file, a backup with a .bak name, and a nested XML file; none may go into
    // the archive.
    writeAll(daten + "Notiz.txt", "kein XML");
    writeAll(daten + "Konten.xml.schema_backup_20260101_000000.bak", readAll(daten + "Konten.xml"));
    QDir().mkpath(daten + "Unterordner");
    writeAll(daten + "Unterordner/tief.xml", betreutePaket("Tief"));

    const QString ziel = ablage + "/sicherung.zip";
    const QString meldung = backup(ziel);
    EXPECT_EQ(meldung, "XML-Backup wurde erfolgreich erstellt:\n" + ziel + "\n\n" + SchluesselSicherungHinweis());
    EXPECT_TRUE(meldung.contains("Schlüssel sichern..."));
    // The user bits are masked out because Qt reports them for the current user; what is left must
    // be read and write for the owner only, with no group or other bits.
    EXPECT_EQ(QFileInfo(ziel).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const FileDialogRequest frage = XmlBackupZielAnfrage();
    EXPECT_EQ(frage.title, "XML-Backup speichern");
    EXPECT_EQ(frage.filter, "ZIP-Datei (*.zip)|*.zip");
    EXPECT_EQ(frage.defaultExtension, "zip");
    // Made from the fixed clock 2026-03-14 09:26:53 as date, then time, with no separators.
    EXPECT_EQ(frage.proposedName, "XML_Backup_20260314_092653.zip");

    ZipReader zip(ziel);
    QStringList namen;
    for (const ZipEntryInfo &e : zip.entries()) {
        namen << e.name;
        // Method 8 is Deflate in the ZIP format.
        EXPECT_EQ(e.rawMethod, 8) << e.name.toStdString();
        // Entries have bare names, so each must equal the top-level file of the same name.
        EXPECT_EQ(zip.read(e.name), readAll(daten + e.name)) << e.name.toStdString();
    }
    // The archive's order is compared with the sorted list, so entries must be stored in name
    // order.
    EXPECT_EQ(namen, xmlNamen());
    EXPECT_FALSE(namen.contains("Notiz.txt"));
    EXPECT_FALSE(namen.contains("tief.xml"));
}

TEST_F(XmlBackupTest, ZipAndSafetyCopyHoldNoPlainBankData) {
    datenAnlegen("Albers");
    // A file an older version left with plain values goes into the archive protected.
    DataPacket alt;
    alt.fields = {feld("KontoID", FieldType::Integer), feld("BetreuteID", FieldType::Integer), feld("IBAN", FieldType::String, 34)};
    alt.rows = {{7, 1, QStringLiteral("DE89370400440532013000")}};
    // Overwrites the saved accounts with a packet written in plain form.
    writeDataPacketFile(daten + "cdsKonten.xml", alt, XmlFormat::Plain);

    const QString ziel = ablage + "/b.zip";
    backup(ziel);
    ZipReader zip(ziel);
    ASSERT_GT(zip.entryCount(), 0);
    for (int i = 0; i < zip.entryCount(); ++i) {
        const QByteArray inhalt = zip.read(i);
        // The last value is the IBAN from the plain file, which the backup must protect as well.
        for (const QString &geheim : {kIban, kPasswort, kLoginName, kLoginHash, QStringLiteral("DE89370400440532013000")})
            EXPECT_FALSE(inhalt.contains(geheim.toUtf8())) << zip.entries()[i].name.toStdString() << " "
                                                            << geheim.toStdString();
    }
    // The protected entry still opens for this user.
    const DataPacket gelesen = parseDataPacket(zip.read("cdsKonten.xml"), "cdsKonten.xml");
    ASSERT_EQ(gelesen.rows.size(), 1);
    // Column 2 is the IBAN in the order given to alt.fields; decrypting it yields the plain value
    // again.
    EXPECT_EQ(DPAPIDecryptString(gelesen.rows[0][2].toString()), "DE89370400440532013000");

    // The safety copy of a restore is made after a protected save as well.
    restore(ziel);
    // Exactly one safety folder, named with the fixed clock.
    const QStringList sicherungen = QDir(daten).entryList({"Vor_Restore_*"}, QDir::Dirs);
    ASSERT_EQ(sicherungen.size(), 1);
    QDirIterator it(daten + sicherungen[0], QDir::Files, QDirIterator::Subdirectories);
    int dateien = 0;
    while (it.hasNext()) {
        const QByteArray inhalt = readAll(it.next());
        ++dateien;
        for (const QString &geheim : {kIban, kPasswort, kLoginName, kLoginHash})
            EXPECT_FALSE(inhalt.contains(geheim.toUtf8())) << it.filePath().toStdString();
    }
    // Guards against an empty safety copy, which would make the secret check pass trivially.
    EXPECT_GT(dateien, 0);
}

TEST_F(XmlBackupTest, ZipExtensionIsAddedUnlessPresent) {
    const struct {
        const char *gewaehlt;
        const char *ergebnis;
    } faelle[] = {{"/x/sicherung", "/x/sicherung.zip"}, {"/x/sicherung.bak", "/x/sicherung.bak.zip"},
                  {"/x/sicherung.ZIP", "/x/sicherung.ZIP"}, {"/x/sicherung.zip", "/x/sicherung.zip"}};
    for (const auto &f : faelle)
        EXPECT_EQ(XmlBackupMitZipEndung(f.gewaehlt), QString(f.ergebnis)) << f.gewaehlt;
}

TEST_F(XmlBackupTest, EmptyDataFolderAndCancelledDialogWriteNothing) {
    for (const QString &f : QDir(daten).entryList({"*.xml"}, QDir::Files))
        QFile::remove(daten + f);
    // Nothing to back up: the window is not asked for an archive.
    int gefragt = 0;
    // Counts the calls, so the test can show the target is not asked for when there is nothing to
    // back up.
    const auto ziel = [&] {
        ++gefragt;
        return ablage + "/leer.zip";
    };
    EXPECT_EQ(::XMLBackupErstellen(ziel), "Im DATA-Ordner wurden keine XML-Dateien gefunden.");
    EXPECT_EQ(gefragt, 0);
    // A null target callback is accepted and gives the same answer, since it is never called.
    EXPECT_EQ(::XMLBackupErstellen(nullptr), "Im DATA-Ordner wurden keine XML-Dateien gefunden.");
    // The free function only returns text, and showing it is the caller's job.
    EXPECT_TRUE(meldungen.log.isEmpty()) << "the command shows nothing itself";

    datenAnlegen("Albers");
    // An empty target stands for the cancelled dialog: no message and no file in the archive
    // folder.
    XMLBackupErstellen(QString()); // the dialog cancelled
    EXPECT_TRUE(meldungen.log.isEmpty());
    EXPECT_TRUE(ordnerInhalt(ablage).isEmpty());
}

// A failing backup never leaves a half archive, and an existing one stays as it was.
TEST_F(XmlBackupTest, FailedBackupKeepsExistingArchive) {
    datenAnlegen("Albers");
    const QString ziel = ablage + "/vorhanden.zip";
    writeAll(ziel, "das alte Archiv");
    DataPacket alt;
    alt.fields = {feld("IBAN", FieldType::String, 34)};
    alt.rows = {{QStringLiteral("DE89370400440532013000")}};
    // A plain IBAN forces the backup to protect a value while it is writing the archive.
    writeDataPacketFile(daten + "cdsKonten.xml", alt, XmlFormat::Utf8);
    // No key can be had: protecting the plain value fails in the middle of the backup.
    const QByteArray vorherDaten = qgetenv("XDG_DATA_HOME");
    const QByteArray vorherEinstellungen = qgetenv("XDG_CONFIG_HOME");
    // A regular file used as both XDG data home and XDG config home, so nothing can be created
    // below them.
    writeAll(ablage + "/keinordner", "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(ablage + "/keinordner"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ablage + "/keinordner"));
    // Reset after the environment changes and again after it is restored, so the failing setting
    // applies only to this backup.
    protection::resetForTesting();
    const QString meldung = backup(ziel);
    // The environment is put back before any check, so a failed expectation cannot leave it
    // changed for later tests.
    qputenv("XDG_DATA_HOME", vorherDaten);
    qputenv("XDG_CONFIG_HOME", vorherEinstellungen);
    protection::resetForTesting();

    EXPECT_TRUE(meldung.startsWith("Fehler beim Erstellen des XML-Backups:\n")) << meldung.toStdString();
    EXPECT_EQ(readAll(ziel), QByteArray("das alte Archiv"));
    // No temporary or half-written file is left beside the old archive.
    EXPECT_EQ(ordnerInhalt(ablage), QStringList({"keinordner", "vorhanden.zip"}));
}

// ---------------------------------------------------------------- restore

TEST_F(XmlBackupTest, BackupRestoredAtOnceGivesByteIdenticalFilesAndReloads) {
    datenAnlegen("Albers");
    const QString archiv = ablage + "/b.zip";
    backup(archiv);
    QMap<QString, QByteArray> vorher;
    for (const QString &f : xmlNamen())
        vorher[f] = readAll(daten + f);

    // Changed in memory after the backup; the restore brings the backup back.
    m().cdsBetreute->edit();
    m().cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Geändert"));
    m().cdsBetreute->post();
    meldungen.log.clear();
    restore(archiv);

    // Only the restore question and the result message are expected.
    ASSERT_EQ(meldungen.log.size(), 2) << meldungen.texts().join("\n").toStdString();
    const RecordedMessage &frage = meldungen.log[0];
    EXPECT_EQ(frage.kind, RecordedMessage::Question);
    EXPECT_EQ(frage.icon, MsgIcon::Warning);
    EXPECT_EQ(frage.caption, "XML-Backup wiederherstellen");
    EXPECT_TRUE(frage.text.startsWith("Achtung: Die XML-Dateien im DATA-Ordner werden durch die Dateien aus dem "
                                      "Backup ersetzt.\n\nVorher wird automatisch eine Sicherheitskopie"));
    EXPECT_TRUE(frage.text.contains("„Schlüssel sichern...“"));
    EXPECT_TRUE(frage.text.endsWith("\n\nMöchten Sie das Backup jetzt wiederherstellen?"));
    EXPECT_EQ(dialoge.log.last().request.title, "XML-Backup wiederherstellen");

    // The same set of files as at backup time, checked byte for byte below.
    EXPECT_EQ(xmlNamen(), vorher.keys());
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it)
        EXPECT_EQ(readAll(daten + it.key()), it.value()) << it.key().toStdString();

    // Named with the fixed clock; the temporary folder uses the same stamp and must be gone
    // afterwards.
    const QString sicherung = daten + "Vor_Restore_20260314_092653";
    EXPECT_TRUE(QFileInfo(sicherung).isDir());
    EXPECT_FALSE(QFileInfo(daten + "_RestoreTemp_20260314_092653").exists());
    // %1 appears twice: the number of files copied and the number now in the data folder both
    // equal the number backed up.
    EXPECT_EQ(meldungen.log[1].text,
              QString("XML-Backup wurde wiederhergestellt und neu geladen.\n\n"
                      "Aus dem Backup kopierte XML-Dateien: %1\nXML-Dateien im DATA-Ordner: %1\n"
                      "\nSicherheitskopie der vorherigen PC-Daten:\n%2\n"
                      "\nBitte kurz kontrollieren, ob die Betreuten vom Backup angezeigt werden.\n\n%3")
                  .arg(vorher.size())
                  .arg(sicherung, SchluesselSicherungHinweis()));
    // Reloaded: memory holds the backup, plain again; the edit made after the backup
    // is in the safety copy (saved before the swap).
    EXPECT_EQ(nachname(), "Albers");
    EXPECT_EQ(kontenIbans(), QStringList({kIban}));
    const DataPacket gesichert = readDataPacketFile(sicherung + "/cdsBetreute.xml");
    // Finds the surname column by name, because the field order in the saved packet is not fixed
    // here.
    const int spalte = [&] {
        for (int i = 0; i < gesichert.fields.size(); ++i)
            if (gesichert.fields[i].name == "Nachname")
                return i;
        return -1;
    }();
    ASSERT_GE(spalte, 0);
    // The safety copy holds the edit because the current data were saved before the swap.
    EXPECT_EQ(gesichert.rows.value(0).value(spalte).toString(), "Geändert");
    // Shows that the restore reloaded the data through the normal load path.
    EXPECT_TRUE(gLoadAllDataAttempted);
}

// The accounts also have a file in a "DATA" folder inside the data folder; it is a
// dataset file like the others and must not win over the restored accounts.
TEST_F(XmlBackupTest, NestedAccountsFileDoesNotOutliveTheRestore) {
    datenAnlegen("Albers", "DE11111111111111111111");
    const QString archiv = ablage + "/b.zip";
    backup(archiv);
    // The second save writes other data, including the nested DATA/Konten.xml that the backup of
    // the first does not contain.
    datenAnlegen("Zander", "DE22222222222222222222");
    ASSERT_TRUE(QFileInfo(daten + "DATA/Konten.xml").isFile());
    restore(archiv);
    EXPECT_TRUE(letzteMeldung().startsWith("XML-Backup wurde wiederhergestellt")) << letzteMeldung().toStdString();
    EXPECT_EQ(kontenIbans(), QStringList({"DE11111111111111111111"}));
    // The nested file goes with the restore and is kept only in the safety copy.
    EXPECT_FALSE(QFileInfo(daten + "DATA/Konten.xml").exists());
    EXPECT_TRUE(QFileInfo(daten + "Vor_Restore_20260314_092653/DATA/Konten.xml").isFile());
}

TEST_F(XmlBackupTest, SubfolderEntriesRestoreUnderBareNameAndMissingFilesGo) {
    datenAnlegen("Albers");
    // A file not in the archive must leave the data folder and land in the safety copy.
    writeAll(daten + "Extra.xml", betreutePaket("Nur hier"));
    const QString archiv = ablage + "/unter.zip";
    // The subfolder entry is restored under its bare name, and the text file is ignored.
    zipBauen(archiv, {{"ordner/cdsBetreute.xml", betreutePaket("Aus Unterordner")}, {"liesmich.txt", "x"}});
    restore(archiv);
    EXPECT_TRUE(letzteMeldung().contains("Aus dem Backup kopierte XML-Dateien: 1\nXML-Dateien im DATA-Ordner: 1\n"))
        << letzteMeldung().toStdString();
    EXPECT_EQ(xmlNamen(), QStringList({"cdsBetreute.xml"}));
    EXPECT_EQ(nachname(), "Aus Unterordner");
    EXPECT_TRUE(QFileInfo(daten + "Vor_Restore_20260314_092653/Extra.xml").isFile());
    // No accounts file comes from the archive, so the reload finds no accounts.
    EXPECT_EQ(m().cdsKonten->recordCount(), 0);
}

TEST_F(XmlBackupTest, EmptyDataFolderGetsNoSafetyFolder) {
    for (const QString &f : QDir(daten).entryList({"*.xml"}, QDir::Files))
        QFile::remove(daten + f);
    AlleClientDataSetsSchliessenFuerRestore(); // nothing to save
    const QString archiv = ablage + "/b.zip";
    zipBauen(archiv, {{"cdsBetreute.xml", betreutePaket("Neu")}});
    // The data folder is empty here, so the success message has no safety-copy section.
    restore(archiv);
    EXPECT_EQ(letzteMeldung(), "XML-Backup wurde wiederhergestellt und neu geladen.\n\n"
                               "Aus dem Backup kopierte XML-Dateien: 1\nXML-Dateien im DATA-Ordner: 1\n"
                               "\nBitte kurz kontrollieren, ob die Betreuten vom Backup angezeigt werden.\n\n" +
                                   SchluesselSicherungHinweis());
    EXPECT_TRUE(QDir(daten).entryList({"Vor_Restore_*"}, QDir::Dirs).isEmpty());
    EXPECT_EQ(nachname(), "Neu");
}

TEST_F(XmlBackupTest, CancelNoAndMissingFileChangeNothing) {
    datenAnlegen("Albers");
    // The whole program folder is hashed, so any file, folder or setting written by the cancelled
    // runs would show.
    QByteArray vorher = ordnerHash(programm);
    XMLBackupWiederherstellen(StandardRestoreSchritte()); // dialog cancelled
    dialoge.answers.enqueue(ablage + "/b.zip");
    // The dialog now returns a path to an archive that does not exist.
    XMLBackupWiederherstellen(StandardRestoreSchritte()); // file does not exist
    EXPECT_EQ(letzteMeldung(), "Die ausgewählte ZIP-Datei wurde nicht gefunden:\n" + ablage + "/b.zip");
    EXPECT_EQ(ordnerHash(programm), vorher);
    backup(ablage + "/b.zip");
    // The backup notes its folder in the settings (for the clean-up at start).
    vorher = ordnerHash(programm);
    meldungen.log.clear();
    dialoge.answers.enqueue(ablage + "/b.zip");
    // Answers No to the restore question.
    meldungen.answers.enqueue(false);
    XMLBackupWiederherstellen(StandardRestoreSchritte()); // No
    // Only the question is recorded; No shows no further message.
    EXPECT_EQ(meldungen.log.size(), 1);
    EXPECT_EQ(ordnerHash(programm), vorher);
}

// ---- archives that are refused before anything is written

struct Abgelehnt {
    // A label for the trace, the archive's entries, and text the refusal message must contain.
    const char *fall;
    QList<ZipEintrag> eintraege;
    const char *meldungEnthaelt;
};

TEST_F(XmlBackupTest, UnsafeBrokenOrEmptyArchivesLeaveDataFolderByteIdentical) {
    datenAnlegen("Albers");
    const QByteArray gut = betreutePaket("Fremd");
    // Half of a valid packet, so the XML cannot be parsed.
    const QByteArray kaputt = gut.left(gut.size() / 2);
    const QList<Abgelehnt> faelle = {
        {"punktpunkt", {{"cdsBetreute.xml", gut}, {"../evil.xml", gut}}, "„../evil.xml“. Der Pfad führt mit „..“"},
        {"tief", {{"a/../../evil.xml", gut}}, "„a/../../evil.xml“"},
        {"absolut", {{"/etc/x.xml", gut}}, "„/etc/x.xml“. Der Pfad ist absolut."},
        {"laufwerk", {{"C:/x.xml", gut}}, "„C:/x.xml“. Der Pfad enthält eine Laufwerksangabe."},
        {"rueckstrich", {{"..\\evil.xml", gut}}, "„..\\evil.xml“"},
        {"symlink", {{"cdsBetreute.xml", "/etc/passwd", true}}, "„cdsBetreute.xml“. Der Eintrag ist eine symbolische"},
        {"abgeschnitten", {{"cdsKonten.xml", gut}, {"cdsBetreute.xml", kaputt}},
         "Die Datei „cdsBetreute.xml“ im Backup ist keine lesbare Datendatei"},
        {"keinpaket", {{"cdsBetreute.xml", "<html>kein Paket</html>"}}, "„cdsBetreute.xml“"},
        {"keinxml", {{"liesmich.txt", "x"}, {"bild.png", "y"}}, "In der ausgewählten ZIP-Datei wurden keine XML-Dateien gefunden."},
        {"leer", {}, "Die ZIP-Datei ist leer."},
    };
    // Every case is checked against this one hash, so a refusal must leave the folder exactly as
    // datenAnlegen made it.
    const QByteArray vorher = ordnerHash(programm);
    // Parent of the program folder, where a "../" entry could land; checked because the hash
    // covers only the program folder.
    const QString ausserhalb = QFileInfo(programm).absolutePath();
    for (const Abgelehnt &f : faelle) {
        SCOPED_TRACE(f.fall);
        const QString archiv = ablage + "/" + f.fall + ".zip";
        // libzip writes no file for an archive without entries, so the empty archive is made with
        // ZipWriter.
        if (f.eintraege.isEmpty()) {
            ZipWriter leer(archiv);
            leer.close();
        } else {
            zipBauen(archiv, f.eintraege);
        }
        meldungen.log.clear();
        restore(archiv);
        EXPECT_TRUE(letzteMeldung().contains(QString::fromUtf8(f.meldungEnthaelt))) << letzteMeldung().toStdString();
        EXPECT_EQ(ordnerHash(programm), vorher);
        EXPECT_FALSE(QFileInfo::exists(ausserhalb + "/evil.xml"));
        // The data in memory stay unchanged as well, not only the files.
        EXPECT_EQ(nachname(), "Albers");
    }
}

// Archives that are no archives at all, or damaged ones: a clear message, no crash.
TEST_F(XmlBackupTest, MalformedArchivesAreReportedAndChangeNothing) {
    datenAnlegen("Albers");
    const QString gutPfad = ablage + "/gut.zip";
    zipBauen(gutPfad, {{"cdsBetreute.xml", betreutePaket("Albers")}});
    const QByteArray gut = readAll(gutPfad);
    // A copy of a valid archive with forty bytes of its only entry overwritten, so that entry can
    // no longer be decompressed.
    QByteArray kaputtesDeflate = gut;
    for (int i = 40; i < 80; ++i)
        kaputtesDeflate[i] = char(0xA5);
    // 22 bytes is the size of an end-of-central-directory record with no comment, and PK\5\6 is
    // its signature.
    QByteArray endeMitUnsinn(22, '\0');
    endeMitUnsinn[0] = 'P', endeMitUnsinn[1] = 'K', endeMitUnsinn[2] = 5, endeMitUnsinn[3] = 6;
    endeMitUnsinn[10] = char(0xFF), endeMitUnsinn[11] = char(0xFF); // 65535 entries claimed
    const QList<QPair<const char *, QByteArray>> faelle = {
        {"nullbytes", QByteArray()},
        {"text", "Das ist keine ZIP-Datei."},
        {"halb", gut.left(gut.size() / 2)},
        {"ohneende", gut.left(gut.size() - 22)},
        {"deflatekaputt", kaputtesDeflate},
        {"endeunsinn", endeMitUnsinn},
    };
    const QByteArray vorher = ordnerHash(programm);
    for (const auto &[name, bytes] : faelle) {
        SCOPED_TRACE(name);
        const QString archiv = ablage + "/" + name + ".zip";
        writeAll(archiv, bytes);
        meldungen.log.clear();
        restore(archiv);
        // An empty file may be reported as an empty archive instead of as an error.
        EXPECT_TRUE(letzteMeldung().startsWith("Fehler beim Wiederherstellen des XML-Backups:\n") ||
                    letzteMeldung() == "Die ZIP-Datei ist leer.")
            << letzteMeldung().toStdString();
        EXPECT_FALSE(letzteMeldung().contains("wurde wiederhergestellt und neu geladen"));
        EXPECT_EQ(ordnerHash(programm), vorher);
    }
}

TEST_F(XmlBackupTest, SizeLimitsAreCheckedBeforeExtraction) {
    datenAnlegen("Albers");
    const QByteArray vorher = ordnerHash(programm);

    QList<ZipEintrag> viele;
    // Runs to the limit inclusive, so there is one entry more than allowed; the entries are empty
    // and not XML, so only the count can refuse them.
    for (int i = 0; i <= kRestoreMaxEintraege; ++i)
        viele.append({QString("d%1.txt").arg(i), QByteArray()});
    zipBauen(ablage + "/viele.zip", viele);
    // The check alone throws, and the full restore turns that into a message.
    EXPECT_THROW(RestoreArchivPruefen(ablage + "/viele.zip"), AppError);
    restore(ablage + "/viele.zip");
    EXPECT_TRUE(letzteMeldung().contains("mehr als 10000 werden nicht wiederhergestellt")) << letzteMeldung().toStdString();

    // Two entries whose recorded sizes add up to more than 1 GiB (the central
    // directory is patched; the data themselves are tiny).
    zipBauen(ablage + "/gross.zip", {{"a.xml", "klein"}, {"b.xml", "klein"}});
    QByteArray bytes = readAll(ablage + "/gross.zip");
    // Finds each central-directory header; offset 24 in it is the uncompressed size, stored
    // little-endian.
    for (int at = bytes.indexOf("PK\1\2"); at >= 0; at = bytes.indexOf("PK\1\2", at + 4)) {
        // 0x30000000 is 805306368 bytes, 768 MiB; one is under 1 GiB, and the two together come to
        // 1.5 GiB, over it.
        const quint32 gross = 0x30000000; // 768 MiB each
        for (int b = 0; b < 4; ++b)
            bytes[at + 24 + b] = char((gross >> (8 * b)) & 0xFF);
    }
    writeAll(ablage + "/gross.zip", bytes);
    restore(ablage + "/gross.zip");
    EXPECT_TRUE(letzteMeldung().contains("mehr als 1 GiB")) << letzteMeldung().toStdString();
    // The refusal happens before anything is extracted, so the folder is unchanged.
    EXPECT_EQ(ordnerHash(programm), vorher);
}

// ---- failures during the swap are rolled back

TEST_F(XmlBackupTest, FailedReloadPutsPreviousFilesBackAndLoadsThem) {
    datenAnlegen("Aktuell");
    const QString archiv = ablage + "/fremd.zip";
    zipBauen(archiv, {{"cdsBetreute.xml", betreutePaket("Aus dem Backup")}});

    RestoreSchritte schritte = StandardRestoreSchritte();
    int ladungen = 0;
    int einrichtungen = 0;
    // The standard step is kept and wrapped: the first load, that of the backup, runs and then
    // throws; the second, that of the previous files, is left alone.
    const auto laden = schritte.laden;
    schritte.laden = [&] {
        const QStringList gemeldet = laden();
        if (++ladungen == 1)
            throw AppError("Der Datenträger meldet einen Fehler.");
        return gemeldet;
    };
    // Counted only; the run is expected to call it once in all.
    schritte.einrichten = [&] { ++einrichtungen; };
    restore(archiv, schritte);

    const QString sicherung = daten + "Vor_Restore_20260314_092653";
    // One load of the backup and one of the previous files after the rollback.
    EXPECT_EQ(ladungen, 2);
    EXPECT_EQ(einrichtungen, 1);
    EXPECT_EQ(letzteMeldung(), "Fehler beim Wiederherstellen des XML-Backups:\nDer Datenträger meldet einen Fehler.\n\n"
                               "Die vorherigen Daten wurden wiederhergestellt und neu geladen.\n"
                               "\nSicherheitskopie der vorherigen PC-Daten:\n" +
                                   sicherung + "\n");
    // Every previous file is back as it was in the safety copy, nothing else is there.
    EXPECT_EQ(xmlNamen(), QDir(sicherung).entryList({"*.xml"}, QDir::Files, QDir::Name));
    for (const QString &f : xmlNamen())
        EXPECT_EQ(readAll(daten + f), readAll(sicherung + "/" + f)) << f.toStdString();
    // The nested accounts file is put back too, not only the top-level files.
    EXPECT_EQ(readAll(daten + "DATA/Konten.xml"), readAll(sicherung + "/DATA/Konten.xml"));
    EXPECT_EQ(nachname(), "Aktuell");
    EXPECT_EQ(kontenIbans(), QStringList({kIban}));
    // The temporary folder is gone after a rollback as well.
    EXPECT_FALSE(QFileInfo(daten + "_RestoreTemp_20260314_092653").exists());
}

// A real failure in the middle of the copy: a folder stands where a file of the
// backup has to go.
TEST_F(XmlBackupTest, FailedCopyIsRolledBack) {
    datenAnlegen("Aktuell");
    // A folder with this file's name blocks writing it, so the copy fails after it has started.
    QDir().mkpath(daten + "Zwischen.xml");
    const QString archiv = ablage + "/fremd.zip";
    // cdsBetreute.xml sorts before Zwischen.xml, so the failure comes after the first file.
    zipBauen(archiv, {{"cdsBetreute.xml", betreutePaket("Aus dem Backup")}, {"Zwischen.xml", betreutePaket("Z")}});
    restore(archiv);
    EXPECT_TRUE(letzteMeldung().startsWith("Fehler beim Wiederherstellen des XML-Backups:\n"));
    EXPECT_TRUE(letzteMeldung().contains("Die vorherigen Daten wurden wiederhergestellt und neu geladen."))
        << letzteMeldung().toStdString();
    const QString sicherung = daten + "Vor_Restore_20260314_092653";
    for (const QString &f : xmlNamen())
        EXPECT_EQ(readAll(daten + f), readAll(sicherung + "/" + f)) << f.toStdString();
    EXPECT_EQ(nachname(), "Aktuell");
}

// A dataset the reload cannot open counts as a failed reload.
TEST_F(XmlBackupTest, BackupThatDoesNotFitTheDatasetsIsRolledBack) {
    datenAnlegen("Aktuell");
    DataPacket falsch;
    // Types swapped, an ID as a date and a surname as an integer, so the dataset cannot open the
    // file on reload.
    falsch.fields = {feld("BetreuteID", FieldType::Date), feld("Nachname", FieldType::Integer)};
    falsch.rows = {{QDate(2020, 1, 1), 5}};
    const QString archiv = ablage + "/falsch.zip";
    zipBauen(archiv, {{"cdsBetreute.xml", serializeDataPacket(falsch, XmlFormat::Utf8)}});
    restore(archiv);
    EXPECT_TRUE(letzteMeldung().contains("Die vorherigen Daten wurden wiederhergestellt und neu geladen."))
        << meldungen.texts().join("\n---\n").toStdString();
    EXPECT_EQ(nachname(), "Aktuell");
}

// What cannot be saved before the swap would be lost by it: the restore does not start.
TEST_F(XmlBackupTest, FailedSaveStopsBeforeAnythingIsReplaced) {
    datenAnlegen("Aktuell");
    // The store reports a dataset it cannot write (here: a folder stands where one of
    // its files goes); the default step sees it.
    const QByteArray bericht = readAll(daten + "cdsBericht.xml");
    ASSERT_TRUE(QFile::remove(daten + "cdsBericht.xml"));
    ASSERT_TRUE(QDir().mkpath(daten + "cdsBericht.xml"));
    const QStringList speicherFehler = StandardRestoreSchritte().speichern();
    ASSERT_EQ(speicherFehler.size(), 1);
    EXPECT_TRUE(speicherFehler[0].startsWith("Fehler beim Speichern von cdsBericht")) << speicherFehler[0].toStdString();
    ASSERT_TRUE(QDir(daten + "cdsBericht.xml").removeRecursively());
    writeAll(daten + "cdsBericht.xml", bericht);

    const QString archiv = ablage + "/fremd.zip";
    zipBauen(archiv, {{"cdsBetreute.xml", betreutePaket("Aus dem Backup")}});
    const QByteArray vorher = ordnerHash(programm);
    RestoreSchritte schritte = StandardRestoreSchritte();
    // A save step that always reports failure, so the restore must stop before any file is moved.
    schritte.speichern = [] { return QStringList{"Fehler beim Speichern von cdsBericht: voll"}; };
    restore(archiv, schritte);
    EXPECT_TRUE(letzteMeldung().startsWith("Fehler beim Wiederherstellen des XML-Backups:\nDie aktuellen Daten "
                                           "konnten nicht vollständig gespeichert werden."))
        << letzteMeldung().toStdString();
    EXPECT_EQ(ordnerHash(programm), vorher);
    EXPECT_EQ(nachname(), "Aktuell");
}

// A record still being edited is saved before the swap, so it is in the safety copy.
TEST_F(XmlBackupTest, PendingEditIsInTheSafetyCopy) {
    datenAnlegen("Albers");
    const QString archiv = ablage + "/b.zip";
    backup(archiv);
    m().cdsBetreute->edit();
    // Edited but not posted; the restore must still save it into the safety copy.
    m().cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Noch in Arbeit"));
    restore(archiv);
    EXPECT_TRUE(readAll(daten + "Vor_Restore_20260314_092653/cdsBetreute.xml").contains("Noch in Arbeit"));
    // The edit is not in memory after the restore.
    EXPECT_EQ(nachname(), "Albers");
}

// ---------------------------------------------------------------- receipts

const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
// Short fixed contents for the receipt files, compared byte for byte after backup and restore.
const QByteArray kPng = QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");

// Two receipts on disk and a third whose file is missing; the backup holds the two with
// size and SHA-256 in its manifest and names the third; the restore brings them back.
TEST_F(XmlBackupTest, ReceiptsAreBackedUpWithTheirChecksumsAndRestored) {
    datenAnlegen("Albers");
    QDir().mkpath(daten + "Betreute/1/Belege/2026");
    writeAll(daten + "Betreute/1/Belege/2026/R-1.pdf", kPdf);
    writeAll(daten + "Betreute/1/Belege/2026/R-2 (2).png", kPng);
    // The third record names a file that does not exist, and its Name field is what the message
    // shows.
    setzeSaetze(BelegeDataset(m()), {{{"BelegID", 1}, {"BuchungID", 7}, {"Datei", "Betreute/1/Belege/2026/R-1.pdf"}},
                                     {{"BelegID", 2}, {"BuchungID", 7}, {"Datei", "Betreute/1/Belege/2026/R-2 (2).png"}},
                                     {{"BelegID", 3}, {"BuchungID", 8}, {"Datei", "Betreute/1/Belege/2026/R-3.pdf"},
                                      {"Name", "Rechnung.pdf"}}});
    ASSERT_TRUE(SaveAllData());
    const QString archiv = ablage + "/mit_belegen.zip";
    const QString meldung = backup(archiv);
    EXPECT_TRUE(meldung.startsWith("XML-Backup wurde erfolgreich erstellt:")) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains("Betreute/1/Belege/2026/R-3.pdf („Rechnung.pdf“)")) << meldung.toStdString();
    // Receipts whose files exist are not listed as missing.
    EXPECT_FALSE(meldung.contains("R-1.pdf")) << meldung.toStdString();

    ZipReader zip(archiv);
    EXPECT_EQ(zip.read("Betreute/1/Belege/2026/R-1.pdf"), kPdf);
    EXPECT_EQ(zip.read("Betreute/1/Belege/2026/R-2 (2).png"), kPng);
    const QByteArray manifest = zip.read("Manifest.txt");
    // Each manifest line is the hex SHA-256, two spaces, the size in bytes, two spaces and the
    // path.
    for (const auto &[name, inhalt] : {std::pair{QString("Betreute/1/Belege/2026/R-1.pdf"), kPdf},
                                       std::pair{QString("Betreute/1/Belege/2026/R-2 (2).png"), kPng}})
        EXPECT_TRUE(manifest.contains(QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex() + "  " +
                                      QByteArray::number(inhalt.size()) + "  " + name.toUtf8()))
            << manifest.toStdString();

    // Lost on disk, then restored from the backup.
    ASSERT_TRUE(QDir(daten + "Betreute").removeRecursively());
    // A file not in the backup, which the restore must move into the safety copy.
    QDir().mkpath(daten + "Betreute/9");
    writeAll(daten + "Betreute/9/fremd.pdf", kPdf);
    meldungen.log.clear();
    restore(archiv);
    EXPECT_TRUE(letzteMeldung().startsWith("XML-Backup wurde wiederhergestellt")) << letzteMeldung().toStdString();
    EXPECT_TRUE(letzteMeldung().contains("Aus dem Backup kopierte Belegdateien: 2\n")) << letzteMeldung().toStdString();
    EXPECT_EQ(readAll(daten + "Betreute/1/Belege/2026/R-1.pdf"), kPdf);
    EXPECT_EQ(readAll(daten + "Betreute/1/Belege/2026/R-2 (2).png"), kPng);
    EXPECT_FALSE(QFileInfo::exists(daten + "Betreute/9/fremd.pdf"));
    EXPECT_TRUE(QFileInfo(daten + "Vor_Restore_20260314_092653/Betreute/9/fremd.pdf").isFile());
    // All three records come back, including the one whose file was missing at backup time.
    EXPECT_EQ(AlleBelege(m()).size(), 3);
}

// A receipt changed in the archive, one missing from it or not in its manifest: the
// restore refuses before anything is moved.
TEST_F(XmlBackupTest, ATamperedReceiptIsRefusedBeforeAnythingChanges) {
    datenAnlegen("Albers");
    QDir().mkpath(daten + "Betreute/1/Belege/2026");
    writeAll(daten + "Betreute/1/Belege/2026/R-1.pdf", kPdf);
    const QString archiv = ablage + "/echt.zip";
    backup(archiv);
    QList<ZipEintrag> echt;
    {
        ZipReader zip(archiv);
        for (const ZipEntryInfo &e : zip.entries())
            echt.append({e.name, zip.read(e.name)});
    }
    struct Fall {
        const char *name;
        std::function<void(QList<ZipEintrag> &)> aendern;
        const char *grund;
    };
    const QList<Fall> faelle{
        {"verändert", [](QList<ZipEintrag> &l) { for (auto &e : l) if (e.name.endsWith("R-1.pdf")) e.inhalt[3] = 'X'; },
         "verändert oder beschädigt"},
        {"fehlt", [](QList<ZipEintrag> &l) { l.erase(std::remove_if(l.begin(), l.end(), [](const ZipEintrag &e) {
                                                return e.name.endsWith("R-1.pdf"); }), l.end()); },
         "Im Backup fehlt die Datei „Betreute/1/Belege/2026/R-1.pdf“"},
        {"untergeschoben", [](QList<ZipEintrag> &l) { l.append({"Betreute/1/Belege/2026/R-9.pdf", kPdf}); },
         "„Betreute/1/Belege/2026/R-9.pdf“ im Backup steht nicht im Verzeichnis"},
        {"ohne Verzeichnis", [](QList<ZipEintrag> &l) { l.erase(std::remove_if(l.begin(), l.end(), [](const ZipEintrag &e) {
                                                return e.name == "Manifest.txt"; }), l.end()); },
         "kein Verzeichnis ihrer Prüfsummen"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // A copy, so each case changes only the genuine entries.
        QList<ZipEintrag> eintraege = echt;
        f.aendern(eintraege);
        // Written to the same path each time, and ZIP_TRUNCATE replaces the previous case's
        // archive.
        const QString falsch = ablage + "/falsch.zip";
        zipBauen(falsch, eintraege);
        // Hashed per case, since a refused restore must leave the data folder as it was before
        // that case.
        const QByteArray vorher = ordnerHash(daten);
        meldungen.log.clear();
        restore(falsch);
        EXPECT_TRUE(letzteMeldung().startsWith("Fehler beim Wiederherstellen des XML-Backups:\n"))
            << letzteMeldung().toStdString();
        EXPECT_TRUE(letzteMeldung().contains(QString::fromUtf8(f.grund))) << letzteMeldung().toStdString();
        EXPECT_EQ(ordnerHash(daten), vorher);
    }
}

} // namespace
