#include "filedialogs.h"

#include <QStringList>

namespace {

class CancellingDialogs final : public FileDialogService {
public:
    QString saveFileName(const FileDialogRequest &) override { return {}; }
    QString openFileName(const FileDialogRequest &) override { return {}; }
};

CancellingDialogs g_cancelling;
FileDialogService *g_dialogs = nullptr;

} // namespace

FileDialogService &fileDialogs() { return g_dialogs ? *g_dialogs : g_cancelling; }
void setFileDialogService(FileDialogService *service) { g_dialogs = service; }

QString qtFileFilter(const QString &filter) {
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // "ZIP-Datei (*.zip)": the patterns shown in the description are replaced by
        // the entry's own, which Qt reads from the last parentheses.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        QString patterns = i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QString();
        // "*.*" means every file; Qt's "*" also matches names without a dot.
        QStringList list;
        for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            list << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
        patterns = list.join(QLatin1Char(' '));
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        if (description.isEmpty())
            description = patterns;
        entries << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}
