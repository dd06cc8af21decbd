#pragma once
// "Rechnungslegung erstellen": the yearly accounting report of the current ward for
// the guardianship court, as an OpenDocument text.
#include "rechlegung.h"

#include <QDate>
#include <QString>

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
};

// "01.01.2024 bis 31.12.2024" (an empty side as an em dash); without period the
// collected years; without those the year of `heute`.
QString RechnungslegungZeitraum(const QString &von, const QString &bis, const QString &jahre, const QDate &heute);

struct Bewertung {
    QString Text;
    QString Stil;
};
// The one closing assessment that applies first.
Bewertung RechnungslegungBewertung(const TRLZahlen &zahlen);

// The document body (paragraphs in the report builder's styles).
QString RechnungslegungInhalt(const RechnungslegungAngaben &angaben, const TRLZahlen &zahlen,
                              const QString &zeitraum, const QDate &heute);

// The default file name: "Rechnungslegung_" + name + "_" + period, made safe, ".odt".
QString RechnungslegungDateiName(const QString &name, const QString &zeitraum);

// The command: checks, collects, asks for the file, writes, tells the path and opens
// the document. Every outcome is a message; nothing is raised.
void RechnungslegungErstellen();
