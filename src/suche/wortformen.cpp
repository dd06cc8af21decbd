/*
 * Reduces German words to search stems. Wortstamm lowercases a word, folds ä, ö, ü and ß, and then
 * strips inflection endings in a loop. Wortstaemme cuts a text into runs of letters and digits and
 * stems each run in order.
 */
#include "wortformen.h"

QString Wortstamm(const QString &wort) {
    QString w;
    w.reserve(wort.size() + 2);
    for (const QChar c : wort.toLower()) {
        switch (c.unicode()) {
        case 0x00E4: w += QLatin1Char('a'); break; // ä
        case 0x00F6: w += QLatin1Char('o'); break; // ö
        case 0x00FC: w += QLatin1Char('u'); break; // ü
        case 0x00DF: w += QLatin1String("ss"); break;
        default: w += c;
        }
    }
    // Endings come off while a stem of five letters or more remains: short words
    // ("Amt", "Bank", "Miete") stay as they are.
    for (;;) {
        // Two-letter endings are tried first and need more than six letters, so at least five
        // always remain. For example, "rentenbescheiden" loses "n" and then "e", which gives
        // "rentenbescheid".
        if (w.size() > 6 && (w.endsWith(QLatin1String("em")) || w.endsWith(QLatin1String("er"))
                             || w.endsWith(QLatin1String("nd")))) {
            w.chop(2);
        } else if (w.size() > 5 && (w.endsWith(QLatin1Char('e')) || w.endsWith(QLatin1Char('s'))
                                    || w.endsWith(QLatin1Char('n')))) {
            w.chop(1);
        } else {
            break;
        }
    }
    return w;
}

QStringList Wortstaemme(const QString &text) {
    QStringList staemme;
    qsizetype anfang = -1;
    // The loop runs one step past the last character, so a word that ends the text is also closed
    // and stemmed.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool teil = i < text.size() && text.at(i).isLetterOrNumber();
        if (teil && anfang < 0)
            anfang = i;
        else if (!teil && anfang >= 0) {
            staemme.append(Wortstamm(text.mid(anfang, i - anfang)));
            anfang = -1;
        }
    }
    return staemme;
}
