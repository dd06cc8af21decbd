#pragma once
// The Qt Widgets implementations of the message, shell and file-dialog seams.
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

class QtMessageService final : public MessageService {
public:
    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    void showBox(const QString &caption, const QString &text, MsgIcon icon, bool topMost = false) override;
    bool askYesNo(const QString &caption, const QString &text, MsgIcon icon = MsgIcon::Question) override;
};

class QtShellService final : public ShellService {
public:
    bool openFile(const QString &path) override;
    bool openUrl(const QString &url) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
    void setClipboardText(const QString &text) override;
};

class QtFileDialogService final : public FileDialogService {
public:
    QString saveFileName(const FileDialogRequest &request) override;
    QString openFileName(const FileDialogRequest &request) override;
    QString folderName(const FileDialogRequest &request) override;
};

// Installs one process-wide instance of each Qt implementation (needs a QApplication).
void installQtServices();

// The window a message or dialog belongs to: the active one, else the program's main
// window when it is shown; none before any window is shown.
QWidget *meldungsEltern();

// The boxes and dialogs the services run, built but not yet shown (tests inspect them).
// An empty caption becomes the application title.
std::unique_ptr<QMessageBox> createNoticeBox(const QString &caption, const QString &text, MsgIcon icon,
                                             bool topMost = false);
// Yes and No, No being the default and the Escape answer.
std::unique_ptr<QMessageBox> createQuestionBox(const QString &caption, const QString &text, MsgIcon icon);
void configureFileDialog(QFileDialog &dialog, const FileDialogRequest &request, bool save);
