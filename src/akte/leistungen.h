#pragma once
// The ward's payers (the authorities and insurers it lives from) and their decisions,
// as plain values. The deadlines of a decision are computed by akte/leistungsrecht.h.
#include "akte/geld.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace akte {

enum class TraegerArt {
    Sozialamt,
    Jobcenter,
    Rentenversicherung,
    Krankenkasse,
    Pflegekasse,
    Wohngeldstelle,
    Versorgungsamt,
    Sonstige,
};

// The German names as stored and shown, in the order of the enum.
inline const QStringList &traegerArten() {
    static const QStringList arten{QStringLiteral("Sozialamt"),      QStringLiteral("Jobcenter"),
                                   QStringLiteral("Rentenversicherung"), QStringLiteral("Krankenkasse"),
                                   QStringLiteral("Pflegekasse"),    QStringLiteral("Wohngeldstelle"),
                                   QStringLiteral("Versorgungsamt"), QStringLiteral("Sonstige")};
    return arten;
}

enum class BescheidStatus { Offen, Angenommen, WiderspruchEingelegt, WiderspruchEntschieden };

inline const QStringList &bescheidStatusTexte() {
    static const QStringList texte{QStringLiteral("offen"), QStringLiteral("angenommen"),
                                   QStringLiteral("Widerspruch eingelegt"), QStringLiteral("Widerspruch entschieden")};
    return texte;
}

struct Leistungstraeger {
    int id = 0, betreuteId = 0;
    TraegerArt art = TraegerArt::Sonstige;
    QString name, anschrift, aktenzeichen, kontakt;
};

struct Bescheid {
    int id = 0, betreuteId = 0, traegerId = 0;
    QDate datum;
    QDate aufgabeZurPost; // invalid: not known
    QDate zugang;         // invalid: not recorded
    QString gegenstand;
    Geld betragJeMonat;
    QDate zeitraumVon, zeitraumBis; // the benefit period; invalid: none
    bool mitRechtsbehelfsbelehrung = true;
    BescheidStatus status = BescheidStatus::Offen;
};

// Who a letter from the case file goes to: a payer, the ward's bank or home.
struct Briefempfaenger {
    QString name;
    QString anschrift;    // lines separated by "\n"
    QString aktenzeichen; // their file number (a bank: the account's IBAN)
};

} // namespace akte
