#pragma once
// The plain values of a guardian's cases: what the case datasets hold, read once,
// with money in whole cents. Computations take these instead of a dataset's cursor.
//
// A record's `betreuteId` is the ward it belongs to; 0 when it names none (such a
// record counts for every ward, as the windows show it). A money field that holds
// nothing is an empty optional.
#include "geld.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace akte {

struct Betreuter {
    int id = 0;
    QString vorname, nachname, geburtsname;
    QDate geburtstag;
    QString geburtsort, strasse, plz, ort, telefon, aktenzeichen;
    bool aktiv = false;
    QDate letzterBesuch;
};

// The court record: court, file number (NZS) and the reporting dates.
struct Gerichtsakte {
    int id = 0, betreuteId = 0;
    QString name, nzs, strasse, plz, ort, telefon;
    QDate stichtag, berichtVon, berichtBis, betreuungSeit;
};

// Where the ward lives (a home or other residence) and the money the home keeps.
struct Wohnort {
    int id = 0, betreuteId = 0;
    QString name, typ, strasse, plz, ort, telefon;
    QDate wohntSeit;
    QString verwahrIban;
    std::optional<Geld> verwahrKontostand;
};

// The account kind of the cash book the guardian keeps for the ward.
inline const QString kKontoArtHandkasse = QStringLiteral("Handkasse");
// The kinds an account is chosen from; the cash book is the account of its kind,
// whatever it is called.
inline QStringList kontoArten() {
    return {QStringLiteral("Girokonto"), QStringLiteral("Sparkonto"), QStringLiteral("Tagesgeld"), kKontoArtHandkasse,
            QStringLiteral("Depot"), QStringLiteral("Sonstiges")};
}

struct Konto {
    int id = 0, betreuteId = 0;
    // kreditinstitut: the account's own name (the window's "Kontobezeichnung"); bank: the
    // bank that keeps it, when the guardian named it.
    QString art, kreditinstitut, iban, bank;
    std::optional<Geld> stand;
    QDate stichtag;

    bool istHandkasse() const { return art.trimmed().compare(kKontoArtHandkasse, Qt::CaseInsensitive) == 0; }
};

// A balance of an account on a day, with where it comes from: at the end of the day,
// or at its beginning (before the day's bookings: a statement's opening balance).
struct KontoSaldo {
    int id = 0, betreuteId = 0, kontoId = 0;
    QDate datum;
    bool tagesbeginn = false;
    Geld betrag;
    QString quelle; // kSaldoQuelle…
};

inline const QString kSaldoQuelleAnfang = QStringLiteral("Anfangssaldo Kontoauszug");
inline const QString kSaldoQuelleSchluss = QStringLiteral("Schlusssaldo Kontoauszug");
inline const QString kSaldoQuelleEingegeben = QStringLiteral("eingegeben");
inline const QString kSaldoQuelleBestellung = QStringLiteral("bei der Bestellung");

struct Buchung {
    int id = 0, betreuteId = 0;
    QDateTime datum;
    QString art, belegNr, text;
    Geld einnahme, ausgabe; // nothing held: 0

    // What the ledger keeps beside the booking (its own file): the ward's account it
    // belongs to (the account record's ID, 0 when none is assigned), its category
    // (empty: "ohne Kategorie"), whether it moves money between the ward's own
    // accounts (counted neither as income nor as expense), the booking of the other
    // side of such a transfer (0 when none), and how many receipt files it has.
    int kontoId = 0;
    QString kategorie;
    bool umbuchung = false;
    int gegenbuchungId = 0;
    int belege = 0;
    // Imported from a bank statement (the bank's reference is kept beside it).
    bool ausKontoauszug = false;

    // A credit or a direct debit the bank's statement shows is evidenced by the
    // statement itself; a payment the guardian made still wants its receipt.
    bool belegtDurchKontoauszug() const {
        return ausKontoauszug && (ausgabe.istNull() || art.contains(QLatin1String("Lastschrift"), Qt::CaseInsensitive));
    }
};

// How the ward's money is kept: the bank, who manages the account, and whether the
// court ordered its consent for the ward's own dealings (nothing held: unknown).
struct Finanzangaben {
    int id = 0, betreuteId = 0;
    QString bank, kontoverwaltung;
    std::optional<bool> einwilligungsvorbehalt;
};

// One accounting year's figures as entered, with the calculated ones (end balance,
// asset total, difference: jahrBerechnen in rechnungszahlen.h).
struct Rechnungsjahr {
    int id = 0, betreuteId = 0;
    std::optional<int> jahr;
    std::optional<Geld> einnahmen, ausgaben, anfangsbestand, konten, bargeld, wertpapiere, grundstuecke,
        endbestand, vermoegensbestand, differenz;
};

struct Vermoegenswert {
    int id = 0, betreuteId = 0;
    QString art, bezeichnung, beschreibung;
    std::optional<Geld> betrag;
};

// The guardian's notes for the report to the court.
struct Berichtsnotiz {
    int id = 0, betreuteId = 0;
    QString finanzen, sonstiges, gesundheit, situation;
};

// The records of one ward's case or of all cases, each list in stored order.
struct Bestand {
    QVector<Betreuter> betreute;
    QVector<Gerichtsakte> gerichtsakten;
    QVector<Wohnort> wohnorte;
    QVector<Finanzangaben> finanzen;
    QVector<Konto> konten;
    QVector<KontoSaldo> salden; // dated balances beside the accounts' own
    QVector<Buchung> buchungen;
    QVector<Rechnungsjahr> rechnungsjahre;
    QVector<Vermoegenswert> vermoegen;
    QVector<Berichtsnotiz> berichte;
};

// Whether a record with the ward key `satzBetreuteId` belongs to ward `betreuteId`:
// always for a ward key of 0 or less on either side.
constexpr bool gehoertZu(int satzBetreuteId, int betreuteId) {
    return betreuteId <= 0 || satzBetreuteId <= 0 || satzBetreuteId == betreuteId;
}

} // namespace akte
