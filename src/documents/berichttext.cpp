// The report builder's text helpers (no dataset involved).
#include "berichtbauer.h"

#include "briefsatz.h"
#include "textrand.h"

// If first and last name are both empty, only the blank is left and trims to "", so name is used:
// ("", "Meier", "X") gives "Meier".
QString BA_NameZusammen(const QString &vorname, const QString &nachname, const QString &name) {
    const QString s = trimmeRand(vorname + QLatin1Char(' ') + nachname);
    return s.isEmpty() ? trimmeRand(name) : s;
}

QString BA_ZeilePLZOrt(const QString &plz, const QString &ort) { return trimmeRand(plz + QLatin1Char(' ') + ort); }

QString BA_OdtText(const QString &text) {
    QString s = brief::xmlText(text);
    // CR LF is replaced first so the pair becomes one break, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String("<text:line-break/>"));
    s.replace(QLatin1Char('\n'), QLatin1String("<text:line-break/>"));
    s.replace(QLatin1Char('\r'), QLatin1String("<text:line-break/>"));
    s.replace(QLatin1Char('\t'), QLatin1String("<text:tab/>"));
    // The office program collapses blanks in a row into one: a run is written as
    // the count it has.
    QString out;
    out.reserve(s.size());
    // A single blank stays as it is; a longer run becomes one element with its count: "a   b"
    // gives "a<text:s text:c="3"/>b".
    for (qsizetype i = 0; i < s.size();) {
        if (s.at(i) != QLatin1Char(' ')) {
            out.append(s.at(i++));
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && s.at(j) == QLatin1Char(' '))
            ++j;
        if (j - i == 1)
            out.append(QLatin1Char(' '));
        else
            out.append(QStringLiteral("<text:s text:c=\"%1\"/>").arg(j - i));
        i = j;
    }
    return out;
}

// Empty text skips BA_OdtText and gives an open and close tag with nothing between.
QString BA_OdtAbsatz(const QString &text, const QString &stil) {
    return QStringLiteral("<text:p text:style-name=\"") + stil + QStringLiteral("\">")
           + (text.isEmpty() ? QString() : BA_OdtText(text)) + QStringLiteral("</text:p>\n");
}

QString BA_PrefixEntfernen(const QString &text, const QString &prefix) {
    // The text must be strictly longer than the prefix, so text equal to the prefix is returned
    // whole, never emptied.
    if (text.size() > prefix.size() && text.startsWith(prefix, Qt::CaseInsensitive))
        return text.mid(prefix.size());
    return text;
}
