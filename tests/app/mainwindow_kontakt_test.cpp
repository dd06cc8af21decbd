// The contact, web and AI-prompt buttons and menu entries of the main window reach
// their commands with the values the window shows.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/dbcontrols.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"
#include "views/kontaktaktionen.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Fixture that opens the main window and seeds one resident, one facility and one finance record,
// so the buttons and menu entries have shown values to pass on.
class MainWindowKontakt : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        oeffnen();

        Dataset *b = modul->cdsBetreute;
        b->append();
        b->fieldByName("Vorname")->setValue(QString("Anna"));
        b->fieldByName("Nachname")->setValue(QString("Muster"));
        b->post();
        Dataset *e = modul->cdsEinrichtung;
        e->append();
        // Web addresses are stored without a scheme, so the test can check that the window adds
        // one.
        e->fieldByName("Internet")->setValue(QString("www.heim-sonnenschein.de"));
        e->fieldByName("Email")->setValue(QString("info@heim-sonnenschein.de"));
        e->post();
        Dataset *f = modul->cdsFinanzen;
        f->append();
        f->fieldByName("OnlinebankingURL")->setValue(QString("banking.beispielbank.de"));
        f->post();
        // Pushes the seeded rows into the window's detail controls; the buttons read what those
        // controls show.
        form->SyncAllDetailsToCurrentBetreute();
    }

    // Collects each started target and the clipboard text, which the tests then inspect.
    RecordingShell shell;
    RecordingFileDialogs dialogs;
};

TEST_F(MainWindowKontakt, ButtonsOpenTheShownAddresses) {
    form->Button3->click();
    form->Button4->click();
    ASSERT_EQ(shell.starts.size(), 2);
    EXPECT_EQ(shell.starts[0].target, "https://www.heim-sonnenschein.de");
    EXPECT_EQ(shell.starts[1].target, "https://banking.beispielbank.de");

    // No Thunderbird anywhere and the choice cancelled: the address goes to the clipboard.
    const QByteArray pfad = qgetenv("PATH");
    // The search path points at an empty folder so no mail program is found; the old value is
    // restored right after the click so later tests keep it.
    qputenv("PATH", QFile::encodeName(programm + "/leer"));
    setThunderbirdWurzelForTesting(programm);
    form->Button5->click();
    qputenv("PATH", pfad);
    // The single dialog entry is the cancelled program choice.
    EXPECT_EQ(dialogs.log.size(), 1);
    EXPECT_EQ(shell.clipboard, "info@heim-sonnenschein.de");
}

TEST_F(MainWindowKontakt, MenuEntriesStartTheirCommands) {
    // The download folder is created first so the entry has an existing folder to open.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    form->ePorto1->trigger();
    form->AIVerbinden1->trigger();
    form->Downloads1->trigger();
    ASSERT_EQ(shell.starts.size(), 3);
    EXPECT_EQ(shell.starts[0].target, kPortoUrl);
    EXPECT_EQ(shell.starts[1].target, kKiChatUrl);
    EXPECT_EQ(shell.starts[2].target, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();

    // Both prompt entries write a prompt file and open it.
    ASSERT_NE(form->ChatGPTPrompt1, nullptr);
    form->ChatGPTPrompt1->trigger();
    form->AIPromterstellen1->trigger();
    ASSERT_EQ(shell.starts.size(), 5);
    // Starts 3 and 4 follow the three earlier menu starts; each prompt file is named after the
    // resident's surname and then first name.
    for (int i : {3, 4}) {
        EXPECT_EQ(shell.starts[i].kind, RecordedStart::File);
        EXPECT_TRUE(shell.starts[i].target.startsWith(programm + "/DATA/ChatGPTPrompt/Bericht_Prompt_Muster_Anna_"));
    }
    ASSERT_EQ(msgs.log.size(), 2) << "the window tells where each prompt lies";
    EXPECT_TRUE(msgs.log[1].text.startsWith("Der ChatGPT-Prompt wurde erstellt")) << msgs.log[1].text.toStdString();
    // The prompt text uses CRLF line endings.
    EXPECT_TRUE(shell.clipboard.contains("Vorname: Anna\r\n"));
}

} // namespace
