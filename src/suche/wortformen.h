#pragma once
// German word forms for the search: a word is reduced to a stem, so that
// "Rentenbescheide", "Rentenbescheiden" and "Rentenbescheid" meet, and a query's
// stem matches every indexed stem that begins with it. Small on purpose: letter case,
// umlauts and ß are evened out and the common endings of inflection (-e, -en, -er,
// -ern, -em, -es, -s, -n, -nd) taken off; compounds are found by their beginning.
#include <QString>
#include <QStringList>

// The stem of one word (letters and digits only).
QString Wortstamm(const QString &wort);
// The stems of the words of `text`, in order (words are runs of letters and digits).
QStringList Wortstaemme(const QString &text);
