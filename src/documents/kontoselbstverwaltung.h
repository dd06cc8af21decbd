#pragma once
// "Konto Selbstverwaltung": the ward's own declaration for the court that he or she
// withdrew cash and paid by card alone, while the guardian handled transfers, direct
// debits and bills. The command (app/gerichtsbriefe.h) asks where to save it and opens it.
#include "akte/briefkopf.h"

#include <QDate>
#include <QString>

struct SelbstverwaltungAngaben {
    QString Name;        // already with its fallback "betreute Person"
    QString Geburtsdatum;
    QString Amtsgericht; // already with its fallback "Amtsgericht"
    QString Strasse;
    QString Plz;
    QString Ort;
    QString Aktenzeichen;
    QString BerichtVon;
    QString BerichtBis;
};
// The ward and its court record of the letterhead as the declaration prints them.
SelbstverwaltungAngaben SelbstverwaltungWerte(const akte::Briefkopf &kopf);

// "im Berichtszeitraum vom … bis …", "… ab dem …", "… bis zum …" or
// "im maßgeblichen Berichtszeitraum".
QString SelbstverwaltungZeitraum(const QString &von, const QString &bis);
// Name, with ", geb. am " and the birth date when there is one.
QString SelbstverwaltungPerson(const SelbstverwaltungAngaben &angaben);
// The body (paragraphs in the report builder's styles).
QString SelbstverwaltungInhalt(const SelbstverwaltungAngaben &angaben, const QDate &heute);
// "Konto_Selbstverwaltung_" + name + "_" + period phrase, made safe, ".odt".
QString SelbstverwaltungDateiName(const SelbstverwaltungAngaben &angaben);

// Why no declaration can be made for the ward `betreuteId` of this letterhead (none
// chosen, no court record of its own); "" when it can.
QString SelbstverwaltungHindernis(const akte::Briefkopf &kopf, int betreuteId);
// Writes the declaration to `ziel` (owner-only), dated `heute`. Shows nothing;
// AppError when the file cannot be written.
void SelbstverwaltungSchreiben(const akte::Briefkopf &kopf, const QString &ziel, const QDate &heute);
