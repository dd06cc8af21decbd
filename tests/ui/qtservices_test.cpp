#include <gtest/gtest.h>

#include "fakefiledialogs.h"
#include "ui/qtservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "testsupport.h"

TEST(QtMessages, QuestionBoxDefaultsToNo) {
    const struct {
        MsgIcon icon;
        QMessageBox::Icon expected;
    } cases[] = {{MsgIcon::Question, QMessageBox::Question}, {MsgIcon::Warning, QMessageBox::Warning}};
    for (const auto &c : cases) {
        auto box = createQuestionBox(QString(), "Wirklich?", c.icon);
        EXPECT_EQ(box->windowTitle(), kAppTitle);
        EXPECT_EQ(box->text(), "Wirklich?");
        EXPECT_EQ(box->icon(), c.expected);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
}

TEST(QtMessages, NoticeBoxes) {
    auto plain = createNoticeBox(kAppTitle, "Fehler in <ROWDATA>", MsgIcon::None);
    EXPECT_EQ(plain->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(plain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    auto refusal = createNoticeBox("Kuravio läuft bereits", "Text", MsgIcon::Error, true);
    EXPECT_EQ(refusal->windowTitle(), "Kuravio läuft bereits");
    EXPECT_EQ(refusal->icon(), QMessageBox::Critical);
    EXPECT_TRUE(refusal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(QtMessages, AskYesNoAnswersWhatWasClicked) {
    QtMessageService service;
    for (const bool yes : {true, false}) {
        QTimer::singleShot(0, [yes] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(service.askYesNo(kAppTitle, "Frage?"), yes);
    }
}

TEST(QtShell, ClipboardAndDetachedStart) {
    QtShellService shellService;
    shellService.setClipboardText("DE02 1203 0000 0000 2020 51");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "DE02 1203 0000 0000 2020 51");
    EXPECT_FALSE(shellService.startDetached("/gibt/es/nicht/programm", {"a"}));
    EXPECT_TRUE(shellService.startDetached("/bin/true", {"mit Leerzeichen", ";&|"}));
}

TEST(FileDialogs, PipeFilterBecomesQtFilter) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"ZIP-Datei (*.zip)|*.zip", "ZIP-Datei (*.zip)"},
        {"Thunderbird (thunderbird.exe)|thunderbird.exe|Programme (*.exe)|*.exe|Alle Dateien (*.*)|*.*",
         "Thunderbird (thunderbird.exe);;Programme (*.exe);;Alle Dateien (*)"},
        {"Texte|*.txt;*.csv", "Texte (*.txt *.csv)"},
        {"ODT-Dateien (*.odt);;Alle Dateien (*)", "ODT-Dateien (*.odt);;Alle Dateien (*)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qtFileFilter(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(FileDialogs, QtDialogIsConfiguredFromTheRequest) {
    const QString folder = testsupport::freshDir("dialog");
    FileDialogRequest r;
    r.title = "XML-Backup speichern";
    r.filter = "ZIP-Datei (*.zip)|*.zip";
    r.defaultExtension = "zip";
    r.proposedName = "Backup_20260101_120000.zip";
    r.initialFolder = folder;

    QFileDialog save;
    configureFileDialog(save, r, true);
    EXPECT_EQ(save.windowTitle(), "XML-Backup speichern");
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save.nameFilters(), QStringList{"ZIP-Datei (*.zip)"});
    EXPECT_EQ(save.defaultSuffix(), "zip");
    EXPECT_EQ(save.directory().absolutePath(), folder);
    EXPECT_TRUE(save.testOption(QFileDialog::DontConfirmOverwrite));

    QFileDialog open;
    r.defaultExtension = ".zip";
    configureFileDialog(open, r, false);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open.defaultSuffix(), "zip");
}

TEST(FileDialogs, DefaultCancelsAndFakeRecords) {
    EXPECT_TRUE(fileDialogs().saveFileName({}).isEmpty());
    {
        RecordingFileDialogs fake;
        fake.answers.enqueue("/tmp/a.zip");
        FileDialogRequest r;
        r.title = "XML-Backup wiederherstellen";
        EXPECT_EQ(fileDialogs().openFileName(r), "/tmp/a.zip");
        EXPECT_EQ(fileDialogs().saveFileName(r), "");
        ASSERT_EQ(fake.log.size(), 2);
        EXPECT_EQ(fake.log[0].kind, RecordedDialog::Open);
        EXPECT_EQ(fake.log[0].request.title, "XML-Backup wiederherstellen");
        EXPECT_EQ(fake.log[1].kind, RecordedDialog::Save);
    }
    EXPECT_TRUE(fileDialogs().openFileName({}).isEmpty());
}

TEST(QtServices, InstallReplacesTheDefaults) {
    installQtServices();
    EXPECT_NE(dynamic_cast<QtMessageService *>(&messages()), nullptr);
    EXPECT_NE(dynamic_cast<QtShellService *>(&shell()), nullptr);
    EXPECT_NE(dynamic_cast<QtFileDialogService *>(&fileDialogs()), nullptr);
    setMessageService(nullptr);
    setShellService(nullptr);
    setFileDialogService(nullptr);
}

// A message arriving while no window is active (a document finished in the background)
// belongs to the shown main window, so it opens in front of what it blocks.
TEST(QtMessages, MeldungOhneAktivesFensterGehoertZumHauptfenster) {
    QMainWindow haupt;
    haupt.setAttribute(Qt::WA_ShowWithoutActivating);
    haupt.show();
    QApplication::processEvents();
    QApplication::setActiveWindow(nullptr); // the guardian works in another program
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(createNoticeBox({}, "Der Bericht wurde erstellt.", MsgIcon::Information)->parentWidget(), &haupt);
    EXPECT_EQ(createQuestionBox({}, "Frist erledigt?", MsgIcon::Question)->parentWidget(), &haupt);
    haupt.hide();
    EXPECT_EQ(meldungsEltern(), nullptr);
}
