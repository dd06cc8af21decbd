#pragma once
// The fee tables of the guardians' fee law as data: every table and supplement carries
// its validity and its source, because the law changes the amounts and the guardian must
// be able to see and correct them. The program ships one set (a resource); a guardian's
// own table file replaces it.
#include "akte/geld.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace akte {

enum class Aufenthalt { Stationaer, AndereWohnform };
enum class Mittel { Mittellos, NichtMittellos };

QString text(Aufenthalt a); // "stationär", "andere Wohnform"
QString text(Mittel m);     // "mittellos", "nicht mittellos"

// The fee's residence for a kind of residence as the ward's record names it: a care home
// is a stationary facility, the own flat another form of living. Kinds that may be
// either (assisted living, "Besondere Wohnform", a residence for the elderly, free text)
// decide nothing: the guardian is asked. A record without a kind that names a facility
// (`name`) is taken as a facility.
std::optional<Aufenthalt> aufenthaltNachWohnart(const QString &typ, const QString &name);

// The sixteen states, as the profile offers them for the court's state.
const QStringList &bundeslaender();

// How the source of an amount the guardian changed begins ("Eigene Änderung vom …").
inline const QString kEigeneAenderung = QStringLiteral("Eigene Änderung");

struct PauschalZeile {
    QString stufe;    // key of the table's Stufe ("1", "C")
    int monatVon = 1; // months of the guardianship, counted from the first appointment
    int monatBis = 0; // 0: without end
    // stationär/mittellos, stationär/nicht mittellos, andere Wohnform/mittellos,
    // andere Wohnform/nicht mittellos
    std::array<Geld, 4> betrag;
    QString quelle;   // empty: the table's; set where the guardian changed an amount
    // The statute's number of each amount ("1.1.1.1", "B2.1.2"), in the order of `betrag`;
    // empty where the table names none.
    std::array<QString, 4> nr;

    Geld fuer(Aufenthalt a, Mittel m) const { return betrag[size_t(a) * 2 + size_t(m)]; }
    QString nummer(Aufenthalt a, Mittel m) const { return nr[size_t(a) * 2 + size_t(m)]; }
    QString monate() const; // "Monat 1–12", "Monat ab 13"
};

struct PauschalStufe {
    QString schluessel;
    QString bezeichnung; // "Stufe 2", "Tabelle C"
};

struct PauschalTabelle {
    QString name;                 // "2026"
    QDate gueltigAb, gueltigBis;  // invalid: open
    QString quelle;
    // How a claim cites an amount of this table: "{stufe}" and "{nr}" stand for the
    // Stufe's key and the amount's number. Empty: the table cites its source.
    QString zitat;
    std::vector<PauschalStufe> stufen;
    std::vector<PauschalZeile> zeilen;

    bool giltAm(QDate tag) const;
    bool kennt(const QString &stufe) const;
    QString bezeichnung(const QString &stufe) const;
    const PauschalZeile *zeile(const QString &stufe, int monat) const;
    // The citation of one amount; without a citation or number, the table's source.
    QString zitatFuer(const QString &stufe, const QString &nr) const;
};

// A monthly amount beside the flat fee, e.g. the inflation supplement of 2024/2025.
struct Zuschlag {
    QString name;
    QDate gueltigAb, gueltigBis;
    Geld jeMonat;
    QString quelle;

    bool giltAm(QDate tag) const;
};

// The hourly rates of the cases paid by the hour (§ 11 VBVG), one set per period; the
// guardian's rate is chosen by its key.
struct StundenSatz {
    QString schluessel, bezeichnung;
    Geld jeStunde;
    QString quelle;   // empty: the set's; set where the guardian changed the amount
};

struct StundenSaetze {
    QString name;
    QDate gueltigAb, gueltigBis;
    QString quelle;
    std::vector<StundenSatz> saetze;

    bool giltAm(QDate tag) const;
    const StundenSatz *satz(const QString &schluessel) const;
};

// A state that prescribes its own claim form (§ 292 Abs. 6 FamFG) from a date; only a
// claim on that form counts as made there.
struct Formularpflicht {
    QString land;      // "Nordrhein-Westfalen"
    QDate ab;
    QString hinweis;   // what the guardian must do, German
    QString quelle;
};

// The volunteers' yearly flat allowance (§ 1878 BGB) for a period, with a supplement
// paid beside it in some years.
struct Aufwandspauschale {
    QDate gueltigAb, gueltigBis;
    Geld jeJahr, zuschlag;
    QString quelle;

    bool giltAm(QDate tag) const;
    Geld summe() const { return jeJahr + zuschlag; }
};

// The allowance is paid yearly, first one year after the appointment (§ 1878 Abs. 3
// BGB); its amount is the one in force on the day it falls due. The latest such day on
// or before `am`; invalid when `bestellt` is unknown or the first year has not passed.
QDate aufwandspauschaleFaellig(QDate bestellt, QDate am);

struct VerguetungsTabellen {
    std::vector<PauschalTabelle> tabellen;
    std::vector<Zuschlag> zuschlaege;
    std::vector<StundenSaetze> stundensaetze;
    std::vector<Formularpflicht> formularpflichten;
    std::vector<Aufwandspauschale> aufwandspauschalen;

    // The allowance in force on `tag`; none: nullptr.
    const Aufwandspauschale *aufwandspauschaleAm(QDate tag) const;

    // The hourly rates in force on `tag`; none: nullptr.
    const StundenSaetze *stundenSaetzeAm(QDate tag) const;
    // The latest duty of `land` in force on `tag`; none: nullptr.
    const Formularpflicht *formularpflicht(const QString &land, QDate tag) const;

    // The table for a billing month that begins on `tag`; none: nullptr.
    const PauschalTabelle *tabelleAm(QDate tag) const;

    // Reads the JSON form; faults throw AppError with a German text naming the place.
    // A file written before the hourly rates or the state forms were kept (no such key
    // at all) takes those of `ergaenzung`.
    static VerguetungsTabellen lesen(const QByteArray &json, const VerguetungsTabellen *ergaenzung = nullptr);
    QByteArray schreiben() const;
    // Brings what the guardian did not change up to `mitgeliefert`: a flat-fee row without
    // a change of its own written before rows carried the statute's numbers, a supplement or hourly rate whose source is not an own change,
    // the tables' sources and citations, and tables, allowances and state forms this file
    // lacks. Returns what was updated, German, one line each; empty: nothing.
    QStringList nichtGeaendertesAktualisieren(const VerguetungsTabellen &mitgeliefert);
    // The set shipped with the program.
    static const VerguetungsTabellen &mitgeliefert();
};

} // namespace akte
