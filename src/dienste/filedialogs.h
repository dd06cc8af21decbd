#pragma once
// Seam for the open and save dialogs (QtCore only). The windows install the Qt
// Widgets implementation at start; tests install the recording fake.
#include <QString>

struct FileDialogRequest {
    QString title;
    // Either Qt's form "ZIP-Datei (*.zip);;Alle Dateien (*)" or the pipe form
    // "ZIP-Datei (*.zip)|*.zip|Alle Dateien (*.*)|*.*" (description|patterns pairs).
    QString filter;
    QString defaultExtension; // without dot, e.g. "zip"; appended when the name has none
    QString proposedName;     // file name or whole path shown at start
    QString initialFolder;    // empty: the dialog's own default
    bool confirmOverwrite = false; // save dialog: ask before replacing an existing file
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or empty when the user cancelled.
    virtual QString saveFileName(const FileDialogRequest &request) = 0;
    // The chosen existing file, or empty when the user cancelled.
    virtual QString openFileName(const FileDialogRequest &request) = 0;
    // The chosen existing folder, or empty when the user cancelled (title and
    // initialFolder are used).
    virtual QString folderName(const FileDialogRequest &request) {
        (void)request;
        return {};
    }
};

// The installed service. Before anything is installed a default answers every
// dialog as cancelled.
FileDialogService &fileDialogs();
void setFileDialogService(FileDialogService *service); // not owned; nullptr restores the default

// Converts a filter of the pipe form into Qt's form; a filter without "|" is
// returned unchanged.
QString qtFileFilter(const QString &filter);
