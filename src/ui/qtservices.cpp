#include "qtservices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOrTitle(const QString &caption) { return caption.isEmpty() ? kAppTitle : caption; }

} // namespace

QWidget *meldungsEltern() {
    // A message that arrives while no window of ours is active (a document finished in
    // the background) still belongs to the program's main window: without a parent it
    // would open behind the window it blocks.
    if (QWidget *aktiv = QApplication::activeModalWidget())
        return aktiv;
    if (QWidget *aktiv = QApplication::activeWindow())
        return aktiv;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->windowFlags().testFlag(Qt::Popup) && !w->windowFlags().testFlag(Qt::ToolTip))
            return w;
    return nullptr;
}

namespace {

} // namespace

std::unique_ptr<QMessageBox> createNoticeBox(const QString &caption, const QString &text, MsgIcon icon, bool topMost) {
    auto box = std::make_unique<QMessageBox>(qtIcon(icon), captionOrTitle(caption), text, QMessageBox::Ok,
                                             meldungsEltern());
    box->setTextFormat(Qt::PlainText); // failure texts may quote XML or paths with "<"
    if (topMost)
        box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    return box;
}

std::unique_ptr<QMessageBox> createQuestionBox(const QString &caption, const QString &text, MsgIcon icon) {
    auto box = std::make_unique<QMessageBox>(qtIcon(icon), captionOrTitle(caption), text,
                                             QMessageBox::Yes | QMessageBox::No, meldungsEltern());
    box->setTextFormat(Qt::PlainText);
    // A stray Enter or Escape must not confirm anything.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

void QtMessageService::showMessage(const QString &text) { createNoticeBox(kAppTitle, text, MsgIcon::None)->exec(); }

void QtMessageService::showError(const QString &text) { createNoticeBox(kAppTitle, text, MsgIcon::Error)->exec(); }

void QtMessageService::showBox(const QString &caption, const QString &text, MsgIcon icon, bool topMost) {
    createNoticeBox(caption, text, icon, topMost)->exec();
}

bool QtMessageService::askYesNo(const QString &caption, const QString &text, MsgIcon icon) {
    return createQuestionBox(caption, text, icon)->exec() == QMessageBox::Yes;
}

bool QtShellService::openFile(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(path))));
}

bool QtShellService::openUrl(const QString &url) {
    // "www.example.de" without a scheme is meant as a web address.
    const QUrl u = QUrl::fromUserInput(url.trimmed());
    return u.isValid() && QDesktopServices::openUrl(u);
}

bool QtShellService::startDetached(const QString &program, const QStringList &arguments) {
    return QProcess::startDetached(program, arguments);
}

void QtShellService::setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

void configureFileDialog(QFileDialog &dialog, const FileDialogRequest &request, bool save) {
    // Qt's own dialog: the same German texts, filters and default extension on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtFileFilter(request.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = request.defaultExtension.trimmed();
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!request.initialFolder.isEmpty() && QDir(request.initialFolder).exists())
        dialog.setDirectory(request.initialFolder);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
}

namespace {

QString runFileDialog(const FileDialogRequest &request, bool save) {
    QFileDialog dialog(meldungsEltern());
    configureFileDialog(dialog, request, save);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString QtFileDialogService::saveFileName(const FileDialogRequest &request) { return runFileDialog(request, true); }

QString QtFileDialogService::openFileName(const FileDialogRequest &request) { return runFileDialog(request, false); }

QString QtFileDialogService::folderName(const FileDialogRequest &request) {
    QFileDialog dialog(meldungsEltern());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.initialFolder.isEmpty() && QDir(request.initialFolder).exists())
        dialog.setDirectory(request.initialFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void installQtServices() {
    static QtMessageService messageService;
    static QtShellService shellService;
    static QtFileDialogService dialogService;
    setMessageService(&messageService);
    setShellService(&shellService);
    setFileDialogService(&dialogService);
}
