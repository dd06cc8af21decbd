/*
 * Makes free text usable as part of a file name in two strengths. The lenient one only replaces
 * the nine characters file systems refuse and falls back to a fixed word. The strict court form
 * keeps ASCII letters, digits, "_", "-" and the German umlauts and ß, and turns everything else
 * into "-", a base letter or "_". GerichtsDateiName splits a name at its last dot, cleans base and
 * extension separately, caps the extension at 10 characters, and lets gekuerzt fit the base into
 * the 90-character limit by cutting out its middle.
 */
#include "dateiname.h"

#include "textrand.h"


#include <algorithm>

namespace {

QString ersetzeVerboteneZeichen(QString s) {
    // Each of the nine characters in the literal is replaced in turn across the whole string.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        s.replace(c, QLatin1Char('_'));
    // A control character (tab, escape, NUL, ...) has no place in a file name.
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return s;
}

// The fallback is chosen before replacement, so text of blanks only becomes "Bericht" or "Antrag".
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
    // One pass halves a run ("    " becomes "  "), so the loop repeats until no pair is left: "a
    // b" takes two passes to reach "a b".
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return trimmeRand(s);
}

QString SafeFilePart(const QString &text) {
    const QString s = trimmeRand(ersetzeVerboteneZeichen(CleanText(text)));
    return s.isEmpty() ? QStringLiteral("Vermoegensaufstellung") : s;
}

namespace {

bool erlaubtImGerichtsNamen(QChar c) {
    // The comparison is on the UTF-16 unit, so only ASCII letters pass the ranges; other letters
    // pass only through the seven listed characters.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
           || QStringView(u"ÄÖÜäöüß").contains(c);
}

// "_" runs as one, none at the ends.
QString ohneDoppelteStriche(QString s) {
    // Same halving as in CleanText: a run of four "_" needs two passes.
    while (s.contains(QLatin1String("__")))
        s.replace(QLatin1String("__"), QLatin1String("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

// The base shortened so that base + extension keeps to the limit.
QString gekuerzt(const QString &basis, const QString &endung) {
    // Room for the base: the limit minus the extension minus one for the dot. With "odt" that is
    // 90 - 3 - 1 = 86.
    const int platz = kGerichtsDateiNameMax - int(endung.size()) - 1;
    if (basis.size() <= platz)
        return basis;
    // The last 20 characters, back to the start of the word they cut into.
    const int halb = platz / 2;
    qsizetype start = basis.size() - std::min(20, halb);
    while (start > 0 && basis.size() - start < halb && basis.at(start - 1) != QLatin1Char('_')
           && basis.at(start - 1) != QLatin1Char('-'))
        --start;
    QString ende = basis.mid(start);
    // A leading "_" of the tail is dropped so the join below does not produce "__".
    while (ende.startsWith(QLatin1Char('_')))
        ende.remove(0, 1);
    // One place is left for the joining "_": a 100-character base with a 20-character tail keeps
    // 65 characters in front, 65 + 1 + 20 = 86.
    QString anfang = basis.left(platz - int(ende.size()) - 1);
    // A word cut in two at the start's end goes whole, unless it is a long one.
    const qsizetype trenner = std::max(anfang.lastIndexOf(QLatin1Char('_')), anfang.lastIndexOf(QLatin1Char('-')));
    // Always inside basis, since the base is longer than platz and anfang is shorter. If the cut
    // splits a word and the partial word after the last separator is at most 12 characters, the
    // start is cut back to that separator.
    const QChar danach = basis.at(anfang.size());
    if (danach != QLatin1Char('_') && danach != QLatin1Char('-') && trenner > 0 && anfang.size() - trenner <= 12)
        anfang.truncate(trenner);
    while (anfang.endsWith(QLatin1Char('_')))
        anfang.chop(1);
    return anfang + QLatin1Char('_') + ende;
}

// No extension means no dot: the name is the base alone.
QString zusammen(const QString &basis, const QString &endung) {
    return endung.isEmpty() ? basis : basis + QLatin1Char('.') + endung;
}

} // namespace

QString GerichtsNamensTeil(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (erlaubtImGerichtsNamen(c)) {
            s += c;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            s += QLatin1Char('-');
        } else {
            // "é" → "e": the base letter of a decomposed letter, when that is allowed.
            const QString zerlegt = c.decomposition();
            // Only a canonical decomposition whose first character is ASCII and allowed is used:
            // "é" splits into "e" and an accent and gives "e". Compatibility forms and anything
            // else become "_".
            if (c.decompositionTag() == QChar::Canonical && !zerlegt.isEmpty() && zerlegt.at(0).unicode() < 128
                && erlaubtImGerichtsNamen(zerlegt.at(0)))
                s += zerlegt.at(0);
            else
                s += QLatin1Char('_');
        }
    }
    return ohneDoppelteStriche(s);
}

QString GerichtsDateiName(const QString &name) {
    const QString getrimmt = trimmeRand(name);
    // Only the last dot separates: for "a.b.pdf" the base "a.b" keeps its inner dot until
    // GerichtsNamensTeil turns it into "_", giving "a_b.pdf".
    const qsizetype punkt = getrimmt.lastIndexOf(QLatin1Char('.'));
    QString basis = GerichtsNamensTeil(punkt < 0 ? getrimmt : getrimmt.left(punkt));
    // The extension is cleaned first, then lowercased. A name like ".odt" leaves an empty base
    // that becomes "Dokument".
    QString endung = punkt < 0 ? QString() : GerichtsNamensTeil(getrimmt.mid(punkt + 1)).toLower();
    if (endung.size() > 10)
        endung.truncate(10);
    if (basis.isEmpty())
        basis = QStringLiteral("Dokument");
    return zusammen(gekuerzt(basis, endung), endung);
}

