#pragma once
// "Konto Selbstverwaltung": the ward's own declaration for the court that he or she
// withdrew cash and paid by card alone, while the guardian handled transfers, direct
// debits and bills.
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

// "im Berichtszeitraum vom … bis …", "… ab dem …", "… bis zum …" or
// "im maßgeblichen Berichtszeitraum".
QString SelbstverwaltungZeitraum(const QString &von, const QString &bis);
// Name, with ", geb. am " and the birth date when there is one.
QString SelbstverwaltungPerson(const SelbstverwaltungAngaben &angaben);
QString SelbstverwaltungInhalt(const SelbstverwaltungAngaben &angaben, const QDate &heute);
// "Konto_Selbstverwaltung_" + name + "_" + period phrase, made safe, ".odt".
QString SelbstverwaltungDateiName(const SelbstverwaltungAngaben &angaben);

// The command; every outcome is a message, nothing is raised.
void KontoSelbstverwaltungErstellen();
