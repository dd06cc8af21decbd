#pragma once
// The flat monthly fees of a professional guardian for one ward: billing months,
// the table and key of each, splits by days, and the quarterly claims with the day
// each arises and lapses. Plain values in, plain values out.
#include "akte/geld.h"
#include "akte/verguetungstabellen.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace akte {

enum class Sonderfall {
    Keiner,
    Sterilisation,           // paid by the hour, no flat fee
    Ergaenzungsbetreuung,    // paid by the hour, no flat fee
    Verhinderungsbetreuung,  // the flat fee split by days for every month
};

template <typename T>
struct AbDatum {
    QDate ab;
    T wert;
};

// The guardian's Stufe (or table of the former law) from a date, with the court's decision.
struct StufeAb {
    QDate ab;
    QString stufe; // key as in the tables: "1", "2"; former law "A", "B", "C"
    QString gericht;
    QString aktenzeichen;
};

// Time spent on a case paid by the hour (§ 11 VBVG).
struct StundenEintrag {
    QDate tag;
    int minuten = 0;
};

struct VerguetungsFall {
    QDate erstbestellung;   // first appointment in the case, whoever was appointed
    QDate eigeneBestellung; // the guardian's own appointment
    QDate amtsende;         // invalid: office not ended
    std::vector<AbDatum<Aufenthalt>> aufenthalt;
    std::vector<AbDatum<Mittel>> mittel;
    std::vector<StufeAb> stufen;
    Sonderfall sonderfall = Sonderfall::Keiner;
    // Cases paid by the hour: the time spent, and the guardian's hourly rate (its key in
    // the table of hourly rates) from a date.
    std::vector<StundenEintrag> stunden;
    std::vector<AbDatum<QString>> stundensatz;

    bool nachStunden() const {
        return sonderfall == Sonderfall::Sterilisation || sonderfall == Sonderfall::Ergaenzungsbetreuung;
    }
};

// One part of a billing month with one key; a month not split has exactly one.
struct MonatsTeil {
    QDate von, bis;
    int tage = 0;
    QString schluessel;   // "2026 / Stufe 2 / Monat 1–12 / stationär / mittellos"
    QString quelle;       // of the amount: the table's, or the guardian's change
    QString zitat;        // the law the amount stands in, as a claim cites it
    Geld monatsbetrag;    // the table's amount for a whole month
    Geld betrag;          // what this part is worth
};

struct Abrechnungsmonat {
    int nummer = 0;       // counted from the guardian's own appointment
    QDate von, bis;       // bis: the month's end, or the end of the office before it
    bool geteilt = false; // amounts by days / 30
    Aufenthalt aufenthalt = Aufenthalt::Stationaer; // at `bis`, for the whole month
    Mittel mittel = Mittel::Mittellos;              // at `bis`, for the whole month
    QString tabelle, quelle;
    std::vector<MonatsTeil> teile;
    Geld zuschlag;        // e.g. the inflation supplement, beside the flat fee
    QString zuschlagName, zuschlagQuelle;
    Geld betrag;          // parts plus supplement
};

// One day's time on a case paid by the hour, with the rate used.
struct StundenPosten {
    QDate tag;
    int minuten = 0;
    QString satz;         // the rate's caption
    Geld jeStunde, betrag;
    QString quelle;
};

struct Abrechnungsquartal {
    int nummer = 0;                // 1: billing months 1–3
    QDate von, bis;                // bis: the period's last day (or the end of the office)
    Geld summe;                    // of the months in the result
    bool vollstaendig = false;     // all its months lie in the result
    QDate entstehtMitAblauf;       // the claim arises with the end of this day
    QDate erlischtMitAblauf;       // and lapses with the end of this day unless claimed
    Mittel mittelAmEnde = Mittel::Mittellos;
    QStringList fehler;            // of its months, each naming the month
};

struct Verguetung {
    std::vector<Abrechnungsmonat> monate;
    std::vector<Abrechnungsquartal> quartale;
    std::vector<StundenPosten> stunden; // cases paid by the hour instead of months
    Geld summe;
    QStringList fehler;   // German, each naming what is missing and the month
    QString hinweis;      // e.g. fee by the hour instead of flat fees
    bool ok() const { return fehler.isEmpty(); }
};

// The billing months that overlap [von, bis], and their quarters.
Verguetung VerguetungBerechnen(const VerguetungsFall &fall, QDate von, QDate bis,
                               const VerguetungsTabellen &tabellen = VerguetungsTabellen::mitgeliefert());

// Billing quarter k (from 1) counted from the guardian's own appointment on `bestellt`:
// from the day after bestellt + 3(k−1) months to bestellt + 3k months (§§ 187, 188 BGB),
// the last day of a shorter month standing in for a missing day. The end of the office
// is left to the caller (Abrechnungsquartale applies it).
struct Quartalsgrenzen {
    QDate von, bis;
};
Quartalsgrenzen quartalsGrenzen(QDate bestellt, int k);

// The billing quarters (dates only: the day each claim arises and lapses) that overlap
// [von, bis], counted from the guardian's own appointment and ending with the office.
// None without an own appointment. Amounts and missing facts play no part.
std::vector<Abrechnungsquartal> Abrechnungsquartale(const VerguetungsFall &fall, QDate von, QDate bis);

// Dates in German notation as claims show them: "31.01.2026".
QString datumText(QDate d);
// Hours as typed ("2,5", "2.5", "2:30"), in whole minutes; none for anything else or
// for no time at all.
std::optional<int> minutenAusText(const QString &text);
// "2:30 Std."
QString stundenText(int minuten);

} // namespace akte
