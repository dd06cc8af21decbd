#pragma once
// The public holidays of the sixteen states as data: which feast holds in which state,
// and since when, changes with the states' holiday laws, so every row carries its
// validity and source. Movable feasts are computed from Easter Sunday. The program ships
// one table (a resource).
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace akte {

// The sixteen states' codes: "BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV", "NI", "NW",
// "RP", "SL", "SN", "ST", "SH", "TH".
const QStringList &laenderKuerzel();
// The code of a state given by code or by its name as the profile offers it
// ("Nordrhein-Westfalen" → "NW"); unknown: empty.
QString landKuerzel(const QString &landOderKuerzel);

// Easter Sunday of a year of the Gregorian calendar.
QDate ostersonntag(int jahr);

struct FeiertagsRegel {
    enum class Art { Datum, Ostern, BussUndBettag, Einmalig };
    QString name;
    Art art = Art::Datum;
    int monat = 0, tag = 0;   // Datum
    int osterAbstand = 0;     // Ostern: days from Easter Sunday
    QDate einmalig;           // Einmalig
    QStringList laender;      // codes
    QDate gueltigAb, gueltigBis; // invalid: open
    QString quelle;

    // The day of this feast in `jahr` where it holds then; else invalid.
    QDate am(int jahr) const;
};

struct Feiertag {
    QDate tag;
    QString name;
    QString quelle;
};

struct FeiertagsTabelle {
    QString hinweis;
    QDate stand;        // the law as known on this day
    QDate abgedecktAb;  // days before are not known
    std::vector<FeiertagsRegel> regeln;

    // The holidays of `land` (code) in `jahr`, by date; a day two rules give once.
    std::vector<Feiertag> feiertage(int jahr, const QString &land) const;
    std::optional<Feiertag> feiertag(QDate tag, const QString &land) const;
    // Neither Saturday nor Sunday nor a holiday of `land`.
    bool istWerktag(QDate tag, const QString &land) const;

    // Reads the JSON form; faults throw AppError with a German text naming the place.
    static FeiertagsTabelle lesen(const QByteArray &json);
    static const FeiertagsTabelle &mitgeliefert();
};

} // namespace akte
