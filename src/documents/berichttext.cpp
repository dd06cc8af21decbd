// The report builder's text helpers (no dataset involved).
#include "berichtbauer.h"

#include "textrand.h"

QString BA_NameZusammen(const QString &vorname, const QString &nachname, const QString &name) {
    const QString s = trimmeRand(vorname + QLatin1Char(' ') + nachname);
    return s.isEmpty() ? trimmeRand(name) : s;
}

QString BA_ZeilePLZOrt(const QString &plz, const QString &ort) { return trimmeRand(plz + QLatin1Char(' ') + ort); }

QString BA_XmlEscape(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return s;
}

QString BA_OdtText(const QString &text) {
    QString s = BA_XmlEscape(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("<text:line-break/>"));
    s.replace(QLatin1Char('\n'), QLatin1String("<text:line-break/>"));
    s.replace(QLatin1Char('\r'), QLatin1String("<text:line-break/>"));
    return s;
}

QString BA_OdtAbsatz(const QString &text, const QString &stil) {
    return QStringLiteral("<text:p text:style-name=\"") + stil + QStringLiteral("\">")
           + (text.isEmpty() ? QString() : BA_OdtText(text)) + QStringLiteral("</text:p>\n");
}

QString BA_PrefixEntfernen(const QString &text, const QString &prefix) {
    if (text.size() > prefix.size() && text.startsWith(prefix, Qt::CaseInsensitive))
        return text.mid(prefix.size());
    return text;
}
