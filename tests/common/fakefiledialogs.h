#pragma once
// Recording stand-in for the file dialogs, for tests. Installing it (constructor)
// and removing it (destructor) is scoped.
#include "dienste/filedialogs.h"

#include <QList>
#include <QQueue>

struct RecordedDialog {
    enum Kind { Save, Open, Folder } kind;
    FileDialogRequest request;
};

class RecordingFileDialogs final : public FileDialogService {
public:
    RecordingFileDialogs() { setFileDialogService(this); }
    ~RecordingFileDialogs() override { setFileDialogService(nullptr); }

    // Answers from `answers` in order; cancelled (empty) when none are queued.
    QString saveFileName(const FileDialogRequest &request) override { return answer(RecordedDialog::Save, request); }
    QString openFileName(const FileDialogRequest &request) override { return answer(RecordedDialog::Open, request); }
    QString folderName(const FileDialogRequest &request) override { return answer(RecordedDialog::Folder, request); }

    QList<RecordedDialog> log;
    QQueue<QString> answers;

private:
    QString answer(RecordedDialog::Kind kind, const FileDialogRequest &request) {
        log.append({kind, request});
        return answers.isEmpty() ? QString() : answers.dequeue();
    }
};
