// The "Backup" menu of the main window: backup and restore through the real window,
// which sets itself up again after the restored data are loaded.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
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

} // namespace
