#pragma once
// Seams through which the program talks to the user and to the desktop. The
// subsystems use only these interfaces (QtCore only); the windows install the Qt
// Widgets implementations at start, tests install the recording fakes.
#include <QString>
#include <QStringList>

inline const QString kAppTitle = QStringLiteral("Kuravio 2026");

enum class MsgIcon { None, Information, Warning, Error, Question };

class MessageService {
public:
    virtual ~MessageService() = default;
    // One-button notice with the application title as caption.
    virtual void showMessage(const QString &text) = 0;
    // The application's error display for a failure text.
    virtual void showError(const QString &text) = 0;
    // One-button box with own caption and icon (start-up refusals are shown on top).
    virtual void showBox(const QString &caption, const QString &text, MsgIcon icon, bool topMost = false) = 0;
    // Yes/No box; true only for Yes.
    virtual bool askYesNo(const QString &caption, const QString &text, MsgIcon icon = MsgIcon::Question) = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Opens a file with the desktop's default handler; false when that failed.
    virtual bool openFile(const QString &path) = 0;
    // Opens an address (http, mailto, ...) with the desktop's default handler.
    virtual bool openUrl(const QString &url) = 0;
    // Starts a program detached, never waited for; no shell is involved.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    virtual void setClipboardText(const QString &text) = 0;
};

// The installed services. Before anything is installed, a silent default is used
// that answers every question with No and starts nothing.
MessageService &messages();
void setMessageService(MessageService *service); // not owned; nullptr restores the default
ShellService &shell();
void setShellService(ShellService *service);
