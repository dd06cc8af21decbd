// The "Backup" menu of the main window: backup and restore through the real window,
// which sets itself up again after the restored data are loaded.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {

class MainWindowBackupTest : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        oeffnen();
    }

    int neuerBetreuter(const QString &nachname) {
        Dataset *b = modul->cdsBetreute;
        b->append();
        b->fieldByName("Nachname")->setValue(nachname);
        b->post();
        return b->fieldByName("BetreuteID")->asInteger();
    }

    RecordingFileDialogs dialoge;
};

TEST_F(MainWindowBackupTest, RestoreThroughTheMenuReloadsAndSetsTheWindowUpAgain) {
    const int id = neuerBetreuter("Albers");
    modul->cdsAmtsgericht->append();
    modul->cdsAmtsgericht->fieldByName("Name")->setValue(QStringLiteral("Amtsgericht Kiel"));
    modul->cdsAmtsgericht->post();
    form->SaveAllData();

    const QString archiv = testsupport::freshDir("ablage") + "/sicherung.zip";
    dialoge.answers.enqueue(archiv);
    form->XMLBackup1->trigger();
    ASSERT_TRUE(QFileInfo(archiv).isFile()) << msgs.texts().join("\n").toStdString();

    // After the backup: the ward renamed and a second one added, in memory only.
    modul->cdsBetreute->edit();
    modul->cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Umbenannt"));
    modul->cdsBetreute->post();
    neuerBetreuter("Zander");
    modul->cdsBetreute->afterScroll = nullptr; // the set-up after loading connects it again

    dialoge.answers.enqueue(archiv);
    msgs.answers.enqueue(true);
    form->XMLRestore1->trigger();

    ASSERT_TRUE(msgs.log.last().text.startsWith("XML-Backup wurde wiederhergestellt und neu geladen."))
        << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(modul->cdsBetreute->recordCount(), 1);
    EXPECT_EQ(modul->cdsBetreute->fieldByName("Nachname")->asString(), "Albers");
    EXPECT_TRUE(static_cast<bool>(modul->cdsBetreute->afterScroll));
    EXPECT_TRUE(modul->cdsAmtsgericht->isFiltered());
    EXPECT_EQ(modul->cdsAmtsgericht->filter(), QString("BetreuteID = %1").arg(id));
    EXPECT_EQ(modul->cdsAmtsgericht->fieldByName("Name")->asString(), "Amtsgericht Kiel");
    EXPECT_TRUE(gLoadAllDataAttempted);
    // The data in memory before the restore are in the safety copy.
    const QStringList sicherungen = QDir(programm + "/DATA").entryList({"Vor_Restore_*"}, QDir::Dirs);
    ASSERT_EQ(sicherungen.size(), 1);
    EXPECT_TRUE(testsupport::readAll(programm + "/DATA/" + sicherungen[0] + "/cdsBetreute.xml").contains("Zander"));

    // Ending now writes the restored data, not what was in memory before.
    form->SaveAllData();
    const QByteArray betreute = testsupport::readAll(programm + "/DATA/cdsBetreute.xml");
    EXPECT_TRUE(betreute.contains("Albers"));
    EXPECT_FALSE(betreute.contains("Zander"));
    EXPECT_FALSE(betreute.contains("Umbenannt"));
}

// The window asks for the archive: a name proposed by the clock, the question before an
// existing file is replaced, ".zip" added unless the name ends so; a cancelled dialog
// writes and says nothing.
TEST_F(MainWindowBackupTest, BackupAsksForTheArchiveAndAddsZip) {
    setClockForTesting(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    neuerBetreuter("Albers");
    form->SaveAllData();
    const QString ablage = testsupport::freshDir("ablage");

    form->XMLBackup1->trigger(); // no answer queued: cancelled
    ASSERT_EQ(dialoge.log.size(), 1);
    EXPECT_EQ(dialoge.log[0].kind, RecordedDialog::Save);
    const FileDialogRequest &frage = dialoge.log[0].request;
    EXPECT_EQ(frage.title, "XML-Backup speichern");
    EXPECT_EQ(frage.filter, "ZIP-Datei (*.zip)|*.zip");
    EXPECT_EQ(frage.defaultExtension, "zip");
    EXPECT_EQ(frage.proposedName, "XML_Backup_20260314_092653.zip");
    EXPECT_TRUE(frage.confirmOverwrite);
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();
    EXPECT_TRUE(QDir(ablage).isEmpty());

    for (const auto &[gewaehlt, datei] : {std::pair{"/ohne", "/ohne.zip"}, {"/alt.bak", "/alt.bak.zip"},
                                           {"/gross.ZIP", "/gross.ZIP"}}) {
        dialoge.answers.enqueue(ablage + gewaehlt);
        form->XMLBackup1->trigger();
        EXPECT_TRUE(QFileInfo(ablage + datei).isFile()) << gewaehlt;
        ASSERT_FALSE(msgs.log.isEmpty());
        EXPECT_TRUE(msgs.log.last().text.startsWith("XML-Backup wurde erfolgreich erstellt:\n" + ablage + datei + "\n"))
            << msgs.log.last().text.toStdString();
    }
}

} // namespace
