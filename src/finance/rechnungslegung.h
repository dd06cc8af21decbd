#pragma once
// "Rechnungslegung erstellen": the yearly accounting report of the current ward for
// the guardianship court, as an OpenDocument text.
#include "rechlegung.h"

#include "akte/abrechnung.h"

#include <QDate>
#include <QString>
#include <functional>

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
    QString Iban;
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
Bewertung RechnungslegungBewertung(const TRLZahlen &zahlen, const akte::Abrechnung *buchungen = nullptr);

// The document body (paragraphs in the report builder's styles). With `buchungen`, the
// figures are those of the ledger's accounting (see RechnungslegungAusBuchungen) and
// its appendix comes before the closing declaration.
QString RechnungslegungInhalt(const RechnungslegungAngaben &angaben, const TRLZahlen &zahlen,
                              const QString &zeitraum, const QDate &heute,
                              const akte::Abrechnung *buchungen = nullptr);

// The figures of the summary from the ledger's accounting: opening balance, income,
// expenses, end balance, accounts and cash at the period's end; securities and real
// estate stay as typed for the year.
void RechnungslegungAusBuchungen(TRLZahlen &zahlen, const akte::Abrechnung &buchungen);

// The appendix: per account the bookings of the period in date order with running
// balance, the totals, the reconciliation; then the categories, pocket money and the
// bookings without receipt.
QString RechnungslegungAnhang(const akte::Abrechnung &buchungen);

// One line per stored account for the document: its kind, its own name, IBAN and the
// balance with the day it is from (said when that day lies after the period's end `bis`).
QStringList RechnungslegungKontenzeilen(const QVector<akte::Konto> &konten, int betreuteId, const QDate &bis);

// The default file name: "Rechnungslegung_" + name + "_" + period, made safe, ".odt".
QString RechnungslegungDateiName(const QString &name, const QString &zeitraum);

// The command: checks, collects, asks for the file, writes, tells the path and opens
// the document. Every outcome is a message; nothing is raised. `geschrieben` is called
// after the final message of a document written.
void RechnungslegungErstellen(const std::function<void()> &geschrieben = {});
