#pragma once
// Recording stand-ins for the message and shell services, for tests. Installing one
// (constructor) and removing it (destructor) is scoped.
#include "dienste/services.h"

#include <QList>
#include <QQueue>

struct RecordedMessage {
    enum Kind { Message, Error, Box, Question } kind;
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    bool topMost = false;
};

class RecordingMessages final : public MessageService {
public:
    RecordingMessages() { setMessageService(this); }
    ~RecordingMessages() override { setMessageService(nullptr); }

    void showMessage(const QString &text) override { log.append({RecordedMessage::Message, kAppTitle, text}); }
    void showError(const QString &text) override { log.append({RecordedMessage::Error, kAppTitle, text, MsgIcon::Error}); }
    void showBox(const QString &caption, const QString &text, MsgIcon icon, bool topMost) override {
        log.append({RecordedMessage::Box, caption, text, icon, topMost});
    }
    // Answers from `answers` in order; No when none are queued.
    bool askYesNo(const QString &caption, const QString &text, MsgIcon icon) override {
        log.append({RecordedMessage::Question, caption, text, icon});
        return answers.isEmpty() ? false : answers.dequeue();
    }

    QStringList texts() const {
        QStringList r;
        for (const auto &m : log)
            r << m.text;
        return r;
    }

    QList<RecordedMessage> log;
    QQueue<bool> answers;
};

struct RecordedStart {
    enum Kind { File, Url, Program } kind;
    QString target;
    QStringList arguments;
};

class RecordingShell final : public ShellService {
public:
    RecordingShell() { setShellService(this); }
    ~RecordingShell() override { setShellService(nullptr); }

    bool openFile(const QString &path) override { starts.append({RecordedStart::File, path, {}}); return succeed; }
    bool openUrl(const QString &url) override { starts.append({RecordedStart::Url, url, {}}); return succeed; }
    bool startDetached(const QString &program, const QStringList &arguments) override {
        starts.append({RecordedStart::Program, program, arguments});
        return succeed;
    }
    void setClipboardText(const QString &text) override { clipboard = text; }

    QList<RecordedStart> starts;
    QString clipboard;
    bool succeed = true;
};
