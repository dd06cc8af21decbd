#pragma once
// "Rechnungslegung erstellen": the yearly accounting report of a ward for the
// guardianship court: the figures of the accounting year (or of the ledger, with its
// appendix), the ward's accounts, the assessment. The command (app/gerichtsbriefe.h)
// reads the values, asks where to save and tells what happened.
#include "akte/abrechnung.h"
#include "akte/briefkopf.h"
#include "akte/fall.h"
#include "akte/rechnungszahlen.h"

#include <QDate>
#include <QString>

#include <optional>

// What the report says about the ward, the court and the bank, as read from the datasets.
struct RechnungslegungAngaben {
    QString Name;          // already with its fallback "Betreute Person"
    QString Strasse;
    QString PlzOrt;
    QString Amtsgericht;
    QString Aktenzeichen;
    QString Stichtag;
    QString BerichtVon;
    QString BerichtBis;
    QString Kreditinstitut;
    QString Kontoverwaltung;
    QString Einwilligungsvorbehalt;
    // The guardian, who signs: name and address close the document.
    QString BetreuerName;
    QString BetreuerStrasse;
    QString BetreuerPlzOrt;
};

// "01.01.2024 bis 31.12.2024" (an empty side as an em dash); without period the
// collected years; without those the year of `heute`.
QString RechnungslegungZeitraum(const QString &von, const QString &bis, const QString &jahre, const QDate &heute);

struct Bewertung {
    QString Text;    // printed: what the figures show
    QString Stil;
    QString Hinweis; // shown to the guardian on screen, never printed
};
// What the ledger's own checks find amiss, one sentence each naming the difference and
// whether it is explained: unknown opening balances, reconciliation differences,
// transfers without their other side.
QStringList RechnungslegungUnstimmigkeiten(const akte::Abrechnung &buchungen);
// The one closing assessment that applies first; with the ledger's accounting, its
// checks come first.
Bewertung RechnungslegungBewertung(const akte::Rechnungszahlen &zahlen, const akte::Abrechnung *buchungen = nullptr);

// The document body (paragraphs in the report builder's styles). With `buchungen`, the
// figures are those of the ledger's accounting (akte::rechnungszahlenAusAbrechnung) and
// its appendix comes before the closing declaration.
QString RechnungslegungInhalt(const RechnungslegungAngaben &angaben, const akte::Rechnungszahlen &zahlen,
                              const QString &zeitraum, const QDate &heute,
                              const akte::Abrechnung *buchungen = nullptr);

// The appendix: per account the bookings of the period in date order with running
// balance, the totals, the reconciliation; then the categories, pocket money and the
// bookings without receipt.
QString RechnungslegungAnhang(const akte::Abrechnung &buchungen);

// One line per stored account for the document: its kind, its own name, IBAN and the
// balance with the day it is from (said when that day lies after the period's end `bis`).
QStringList RechnungslegungKontenzeilen(const QVector<akte::Konto> &konten, int betreuteId, const QDate &bis);

// The default file name: "Rechnungslegung_" + name + "_" + period, made safe, ".odt".
QString RechnungslegungDateiName(const QString &name, const QString &zeitraum);

// The ward, court, finance record and guardian as the report prints them.
RechnungslegungAngaben RechnungslegungWerte(const akte::Briefkopf &kopf, const akte::Bestand &akte, int betreuteId);

// What the report is made of, as the store reads it.
struct RechnungslegungDaten {
    akte::Briefkopf kopf;
    akte::Bestand akte;      // the ward's records: accounting years, accounts, finance record
    akte::Geld kontenSumme;  // the total of the ward's stored accounts
    // The ledger's accounting of the court's reporting period, when it has one; used
    // when it covers the period completely.
    std::optional<akte::Abrechnung> buchungen;
};

struct RechnungslegungErgebnis {
    QString hindernis; // German: why no report can be made; the rest is empty then
    QString inhalt;    // content.xml
    QString dateiName; // the proposed file name
    QString hinweise;  // what the guardian should check, each after "\n\n", for the final message
};
// The report of ward `betreuteId` dated `heute`. Shows nothing.
RechnungslegungErgebnis RechnungslegungAufbereiten(const RechnungslegungDaten &daten, int betreuteId, const QDate &heute);
// Writes the report to `ziel` (owner-only). AppError when it cannot be written.
void RechnungslegungSchreiben(const RechnungslegungErgebnis &ergebnis, const QString &ziel);
