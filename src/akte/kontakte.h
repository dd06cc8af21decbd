#pragma once
// The guardian's contacts with a ward or about the ward ("Kontakte"): what the yearly
// report lists as the kind, extent and reason of the personal contacts, and what the
// closing report counts since the last report.
#include "fall.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace akte {

struct Kontakt {
    int id = 0, betreuteId = 0;
    QDateTime zeitpunkt;
    QString art, mit, ort, notiz;
    std::optional<int> dauerMinuten;
    std::optional<double> kilometer;
};

// The kinds of contact in the order the reports count them.
const QStringList &kontaktArten();

// Why the contact may not be kept, in German; empty when it may. Refused: no date, a
// date after `heute`, kilometres below zero, a duration below zero.
QString kontaktPruefen(const Kontakt &k, const QDate &heute);

// The contacts of ward `betreuteId` from `von` to `bis` (both days included; an
// invalid bound leaves that side open), ordered by time.
QVector<Kontakt> kontakteImZeitraum(const QVector<Kontakt> &alle, int betreuteId, const QDate &von, const QDate &bis);

// The number of contacts per kind, in the order of kontaktArten(); kinds the list
// does not know are counted after them under their own name.
struct KontaktAnzahl {
    QString art;
    int anzahl = 0;
};
QVector<KontaktAnzahl> kontakteJeArt(const QVector<Kontakt> &kontakte);

} // namespace akte
