#include "loginfenster_logik.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "store/datafiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

namespace {

QString ohneZeilenumbrueche(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

void SpeichereText(QStringList *list, const QString &text) {
    if (!list)
        return;
    QString t = text.trimmed();
    if (t.isEmpty())
        return;
    t = ohneZeilenumbrueche(t);
    for (qsizetype i = list->size() - 1; i >= 0; --i)
        if (list->at(i).compare(t, Qt::CaseInsensitive) == 0)
            list->removeAt(i);
    list->append(t);
    BereinigeHistorieListe(list);
}

void BereinigeHistorieListe(QStringList *list) {
    if (!list)
        return;
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        const QString e = list->at(i).trimmed();
        if (e.isEmpty())
            list->removeAt(i);
        else
            (*list)[i] = ohneZeilenumbrueche(e);
    }
    while (list->size() > HISTORIE_MAX_EINTRAEGE)
        list->removeFirst();
}

void SpeichereHistorieInDatei(QStringList *list, const QString &path) {
    if (!list)
        return;
    BereinigeHistorieListe(list);
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &e : std::as_const(*list))
        bytes += e.toUtf8() + "\r\n";
    // Owner-only, whatever the umask says. The input history is a convenience: a
    // failed write keeps the previous list and is not worth a message.
    try {
        SchreibeDateiGanz(path, bytes);
    } catch (const AppError &) {
    }
}

void LadeHistorieAusDatei(QStringList *list, const QString &path) {
    if (!list)
        return;
    list->clear();
    // A file of the data folder: a link at its name is not followed, and twenty
    // names never need more than this. Anything else starts the history empty.
    constexpr qint64 kMaxBytes = 64 * 1024;
    QByteArray bytes;
    try {
        bytes = LeseGewoehnlicheDatei(path, kMaxBytes, Verknuepfungen::Ablehnen);
    } catch (const AppError &) {
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Text that is not UTF-8 counts as unreadable: the history starts empty.
    if (!utf8.hasError()) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        *list = text.split(QLatin1Char('\n'));
    }
    BereinigeHistorieListe(list);
}

QString HoleHistorieDatei(const QString &fileName) { return PortableDataDir() + fileName; }

void LoescheAltePasswortHistorieDatei() {
    const QString alt = PortableDataDir() + QStringLiteral("Edit2Historie.txt");
    if (QFileInfo::exists(alt))
        QFile::remove(alt);
}

QString HoleVersionsText() { return QStringLiteral("Version ") + ProgrammVersion() + QStringLiteral(" / ") + HoleComputerNameWindows(); }

QString ProgrammVersion() { return QStringLiteral(KURAVIO_VERSION); }

QString HoleComputerNameWindows() {
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Unbekannter-PC") : name;
}
