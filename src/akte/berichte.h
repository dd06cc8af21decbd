#pragma once
// What the reports to the court are made of, gathered from a ward's case and contact
// log as plain values: the initial report with the asset inventory as of the day of
// appointment, and the yearly report for the court's reporting period. The closing
// report takes the same pieces (berichtsGrundlage, kontakteImZeitraum).
#include "kontakte.h"
#include "leistungsrecht.h"
#include "vermoegen.h"

#include <QDate>
#include <QStringList>
#include <QVector>

#include <optional>

namespace akte {

// The ward, the court record, the first residence and the report notes of the ward.
struct BerichtsGrundlage {
    Betreuter betreuter;
    std::optional<Gerichtsakte> gericht;
    std::optional<Wohnort> wohnort;
    Berichtsnotiz notiz;

    QString name() const; // "Anna Müller"
};
BerichtsGrundlage berichtsGrundlage(const Bestand &b, int betreuteId);

// An account with its balance on the inventory's day and where that balance comes from.
struct KontoAmStichtag {
    QString bezeichnung;         // "Girokonto „Rente“ bei Sparkasse KölnBonn, IBAN DE89…"
    std::optional<Geld> stand;   // none: not known from the case file
    QString quelle;              // German, e.g. "erfasster Kontostand vom 31.12.2025"
};

// The balance of `konto` at the end of day `tag`: the recorded balance when its date is
// that day; else, when bookings are assigned to the account, the recorded balance
// carried back or forward over the bookings between the two days; else the recorded
// balance with its own date. No recorded balance: none.
KontoAmStichtag kontoAmStichtag(const Konto &konto, const QVector<Buchung> &buchungen, const QDate &tag);

struct VermoegensGruppe {
    QString titel; // "Wertpapiere", "Bargeld", …
    QVector<Vermoegenswert> werte;
    Geld summe;
};

// Income or expense of one category, as a monthly amount.
struct MonatsPosten {
    QString kategorie;
    Geld monatlich;
};

// A booking that is not (yet) seen to recur: a refund, a purchase, the first pension.
struct EinzelPosten {
    QDate datum;
    QString kategorie, text;
    Geld einnahme, ausgabe;
};

struct Vermoegensverzeichnis {
    QDate stichtag;
    QVector<KontoAmStichtag> konten; // the accounts, then the residence's trust account
    QVector<VermoegensGruppe> gruppen; // securities, cash, real estate, claims, debts, insurances, other
    // Regular income and expenses from the categorised bookings of the first months
    // (from `stichtag` for `monate` months, at most three, as far as they have begun).
    // Regular is a category booked in at least two of these months, as its average over
    // the months it was booked in; every other booking stands apart in `einzeln`.
    int monate = 0;
    QDate monateBis;
    QVector<MonatsPosten> einnahmen, ausgaben;
    QVector<EinzelPosten> einzeln; // by date
    Geld summeKonten, summeWerte, verbindlichkeiten;
    Geld reinvermoegen() const { return summeKonten + summeWerte - verbindlichkeiten; }
};
Vermoegensverzeichnis vermoegensverzeichnis(const Bestand &b, int betreuteId, const QDate &stichtag, const QDate &heute);

struct Anfangsbericht {
    QStringList fehlt; // what the case lacks for the report; non-empty: no report
    BerichtsGrundlage grundlage;
    QVector<Kontakt> kontakte; // from the appointment to `heute`
    Vermoegensverzeichnis verzeichnis;
};
Anfangsbericht anfangsberichtSammeln(const Bestand &b, const QVector<Kontakt> &kontakte, int betreuteId,
                                     const QDate &heute);

struct Jahresbericht {
    QStringList fehlt;
    BerichtsGrundlage grundlage;
    QDate von, bis;
    QVector<Kontakt> kontakte; // of the period, by time
    QVector<KontaktAnzahl> jeArt;
    LeistungenImBericht leistungen; // the benefits of the period and the objections
};
Jahresbericht jahresberichtSammeln(const Bestand &b, const QVector<Kontakt> &kontakte, int betreuteId);

} // namespace akte
