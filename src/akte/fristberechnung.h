#pragma once
// Periods of the law counted the way the civil code counts them: a period that begins
// with an event does not count the event's day (§ 187 Abs. 1 BGB); a period of weeks,
// months or years ends on the day of the last week or month that bears the event day's
// name or number (§ 188 Abs. 2 BGB), or on the last day of a shorter month (§ 188 Abs. 3
// BGB). Procedural law moves an end on a Saturday, Sunday or public holiday of the
// relevant state to the next working day; which law does so is the caller's to say.
#include "akte/feiertage.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace akte {

enum class FristEinheit { Tage, Wochen, Monate, Jahre };

struct FristRegel {
    int anzahl = 0;
    FristEinheit einheit = FristEinheit::Monate;
    QString grundlage; // the period's own source, "§ 63 Abs. 1 FamFG"
    // The rule that moves an end off a Saturday, Sunday or holiday,
    // "§ 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO"; empty: the end is not moved.
    QString verlegung;
};

struct Fristende {
    QDate ereignis;
    QDate rechnerisch;           // the end by §§ 187, 188 BGB
    QDate ende;                  // the last day to act; invalid when `fehler` is set
    QStringList verschobenWegen; // each day passed over: "31.10.2026: Feiertag „Reformationstag“"
    QString rechtsgrundlage;     // for documents: the period, the counting, and the moving if it moved
    QString fehler;              // German; empty: computed

    bool ok() const { return fehler.isEmpty(); }
    bool verschoben() const { return ok() && ende != rechnerisch; }
};

// The end of a period that begins with the event on `ereignis`. `land` (code or name)
// is the state whose holidays move the end; it is needed only where the rule moves it.
Fristende FristBerechnen(QDate ereignis, const FristRegel &regel, const QString &land,
                         const FeiertagsTabelle &feiertage = FeiertagsTabelle::mitgeliefert());

// The court's decisions in guardianship matters and their appeal periods.
enum class Entscheidungsart {
    Endentscheidung,            // one month, § 63 Abs. 1 FamFG
    EinstweiligeAnordnung,      // two weeks, § 63 Abs. 2 Nr. 1 FamFG
    GenehmigungRechtsgeschaeft, // two weeks, § 63 Abs. 2 Nr. 2 FamFG
};

// The last day for an appeal against a decision made known in writing on
// `bekanntgabe`, moved by the holidays of the court's state.
Fristende Beschwerdefrist(QDate bekanntgabe, Entscheidungsart art, const QString &gerichtsLand,
                          const FeiertagsTabelle &feiertage = FeiertagsTabelle::mitgeliefert());

} // namespace akte
