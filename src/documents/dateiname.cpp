#include "dateiname.h"

#include "textrand.h"

namespace {

QString ersetzeVerboteneZeichen(QString s) {
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        s.replace(c, QLatin1Char('_'));
    // A control character (tab, escape, NUL, ...) has no place in a file name.
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return s;
}

QString dateiNameSicher(const QString &text, const QString &ersatz) {
    QString s = trimmeRand(text);
    if (s.isEmpty())
        s = ersatz;
    return ersetzeVerboteneZeichen(s);
}

} // namespace

QString BA_DateiNameSicher(const QString &text) { return dateiNameSicher(text, QStringLiteral("Bericht")); }
QString AP_DateiNameSicher(const QString &text) { return dateiNameSicher(text, QStringLiteral("Antrag")); }

QString CleanText(const QString &text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return trimmeRand(s);
}

QString SafeFilePart(const QString &text) {
    const QString s = trimmeRand(ersetzeVerboteneZeichen(CleanText(text)));
    return s.isEmpty() ? QStringLiteral("Vermoegensaufstellung") : s;
}
