#pragma once
// The deadlines of a benefit decision and the yearly limit of statutory co-payments.
// What changes with the law (the days until a posted decision counts as made known, the
// standard rate of level 1, the percentages of the limit) is data with validity and
// source; the program ships one set (a resource).
#include "akte/feiertage.h"
#include "akte/fristberechnung.h"
#include "akte/fall.h"
#include "akte/geld.h"
#include "akte/leistungen.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

namespace akte {

struct BekanntgabeRegel {
    int tageNachAufgabe = 0;
    QDate gueltigAb, gueltigBis; // of the day of posting; invalid: open
    QString quelle;
};

struct RegelbedarfStufe1 {
    QDate gueltigAb, gueltigBis;
    Geld jeMonat;
    QString quelle;
};

struct BelastungsgrenzenSatz {
    QDate gueltigAb, gueltigBis;
    int prozent = 0;
    int prozentChronischKrank = 0;
    QString quelle;
};

struct Leistungsrecht {
    std::vector<BekanntgabeRegel> bekanntgabe;
    std::vector<RegelbedarfStufe1> regelbedarf;
    std::vector<BelastungsgrenzenSatz> belastungsgrenzen;

    // The rule or amount in force on `tag`; none: nullptr.
    const BekanntgabeRegel *bekanntgabeAm(QDate aufgabeZurPost) const;
    const RegelbedarfStufe1 *regelbedarfAm(QDate tag) const;
    const BelastungsgrenzenSatz *belastungsgrenzeAm(QDate tag) const;

    // Reads the JSON form; faults throw AppError with a German text naming the place.
    static Leistungsrecht lesen(const QByteArray &json);
    static const Leistungsrecht &mitgeliefert();
};

// Which court hears a dispute about the decision decides which law counts its periods:
// the social courts (SGB II, SGB XII, pensions, health and care insurance) or the
// administrative courts (e.g. housing benefit).
enum class Rechtsweg { Sozialgericht, Verwaltungsgericht };

struct BescheidDaten {
    QDate aufgabeZurPost;         // invalid: not known
    QDate zugang;                 // the recorded day of receipt; invalid: not recorded
    bool mitRechtsbehelfsbelehrung = true;
    Rechtsweg rechtsweg = Rechtsweg::Sozialgericht;
};

struct BescheidFristen {
    QDate bekanntgabe;
    QString bekanntgabeGrundlage;
    Fristende widerspruch;        // its `ende` is the last day for the objection
    QString fehler;               // German; empty: computed

    bool ok() const { return fehler.isEmpty(); }
};

// The day the decision counts as made known (the fourth day after posting since 2025,
// the third before, or the later recorded day of receipt) and the end of the period
// for an objection, moved by the holidays of the ward's state `land`. The presumed day
// itself is not moved off a weekend or holiday: the courts differ on that, and the
// earlier day can only make the guardian act sooner, never too late.
BescheidFristen BescheidFristenBerechnen(const BescheidDaten &bescheid, const QString &land,
                                         const Leistungsrecht &recht = Leistungsrecht::mitgeliefert(),
                                         const FeiertagsTabelle &feiertage = FeiertagsTabelle::mitgeliefert());

struct FolgeantragErinnerung {
    QDate erinnerung;             // remind on this day
    QDate zeitraumEnde;           // the benefit period's last day, never moved
    QString rechtsgrundlage;
    QString fehler;

    bool ok() const { return fehler.isEmpty(); }
};

// The reminder for the application for the next benefit period, `wochenVorher` weeks
// (1 to 52) before the current period ends.
FolgeantragErinnerung FolgeantragErinnern(QDate zeitraumEnde, int wochenVorher = 8);

struct BelastungsgrenzeEingabe {
    int jahr = 0;
    Geld bruttoeinnahmen;         // of the year, to live on; unused where the standard rate counts
    bool chronischKrank = false;
    // Recipients of social assistance or basic income support, and residents of homes
    // paid by social assistance: the standard rate of level 1 counts as the income.
    bool regelbedarfMassgeblich = false;
};

struct Belastungsgrenze {
    Geld einkommen;               // of the year, as counted
    int prozent = 0;
    Geld grenze;                  // rounded half away from zero to the cent
    QString rechtsgrundlage;
    QString fehler;

    bool ok() const { return fehler.isEmpty(); }
    // The co-payments of the year have reached the limit: the health insurance
    // exempts the ward for the rest of the year.
    bool erreicht(Geld zuzahlungen) const { return ok() && zuzahlungen >= grenze; }
};

Belastungsgrenze BelastungsgrenzeBerechnen(const BelastungsgrenzeEingabe &eingabe,
                                           const Leistungsrecht &recht = Leistungsrecht::mitgeliefert());

// Whether the standard rate of level 1 counts as the ward's income in `jahr`: a decision
// of the social welfare office or the job centre grants benefits in that year (its
// benefit period touches the year; without a period, its date lies in it).
bool RegelbedarfMassgeblich(const QVector<Leistungstraeger> &traeger, const QVector<Bescheid> &bescheide, int jahr);

struct Zuzahlungsstand {
    int jahr = 0;
    Geld zuzahlungen;        // of the year in the ledger's category, refunds deducted
    int buchungen = 0;       // how many bookings count
    Belastungsgrenze grenze; // its `fehler` says why no limit is known
    bool erreicht() const { return grenze.erreicht(zuzahlungen); }
};

// The co-payments ward `betreuteId` made in `jahr` (bookings of the category
// kKategorieZuzahlungen, transfers left out, income in it as a refund) against the
// limit. `bruttoeinnahmen` is the recorded gross income of the year; none and no
// standard rate: no limit, and `grenze.fehler` asks for it.
Zuzahlungsstand ZuzahlungenGegenGrenze(const QVector<Buchung> &buchungen, int betreuteId, int jahr,
                                       std::optional<Geld> bruttoeinnahmen, bool chronischKrank,
                                       bool regelbedarfMassgeblich,
                                       const Leistungsrecht &recht = Leistungsrecht::mitgeliefert());

// What the yearly report says of the ward's benefits: the benefits granted for the
// period and the objections against decisions.
struct BezogeneLeistung {
    QString traeger; // the payer's name (its kind when it has none)
    TraegerArt art = TraegerArt::Sonstige;
    QString aktenzeichen, gegenstand;
    Geld jeMonat;
    QDate von, bis;  // the benefit period; invalid: open on that side
    QDate bescheidVom;
};

struct WiderspruchImZeitraum {
    QString traeger, aktenzeichen, gegenstand;
    QDate bescheidVom;
    BescheidStatus status = BescheidStatus::WiderspruchEingelegt; // sent or decided
};

struct LeistungenImBericht {
    QVector<BezogeneLeistung> leistungen;
    QVector<WiderspruchImZeitraum> widersprueche;
};

// The decisions of ward `betreuteId` for the report period `von`–`bis`: as benefits those
// whose benefit period touches it (without a period: a monthly amount and the decision
// dated in it); as objections those sent or decided against a decision dated in the
// period, and those still pending against an earlier one. Ordered by payer and date.
LeistungenImBericht LeistungenImZeitraum(const QVector<Leistungstraeger> &traeger, const QVector<Bescheid> &bescheide,
                                        int betreuteId, QDate von, QDate bis);

} // namespace akte
