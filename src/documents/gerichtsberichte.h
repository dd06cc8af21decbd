#pragma once
// The reports to the court written from the case file: the initial report with the
// asset inventory ("Anfangsbericht", "Vermögensverzeichnis") and the yearly report
// ("Jahresbericht", § 1863 Abs. 3 BGB). Each is an OpenDocument text on the letter kit;
// what the case file cannot know stands in it as a marked gap "[bitte ergänzen: …]" for
// the guardian to fill in. The commands (app/gerichtsbriefe.h) choose the folder, put
// the PDF beside the report and tell what happened.
#include "akte/berichte.h"
#include "akte/briefkopf.h"

#include <QDate>
#include <QString>
#include <QStringList>

// content.xml of the reports for the letterhead, dated `datum`.
QString AnfangsberichtInhalt(const akte::Briefkopf &kopf, const akte::Anfangsbericht &a, const QDate &datum);
QString JahresberichtInhalt(const akte::Briefkopf &kopf, const akte::Jahresbericht &j, const QDate &datum);

struct GerichtsberichtErgebnis {
    QStringList fehlt; // German: what the case file lacks (the report's own list); nothing was written
    QString pfad;      // the report written
};

// Write the report into `ordner` (owner-only), named after the ward ("Anfangsbericht_
// Nachname_Vorname", "Jahresbericht_Nachname_Vorname_yyyyMMdd-yyyyMMdd" of the period)
// and dated `datum`. An earlier file of the same name is never replaced: the guardian
// may have completed it; the new one gets the next free number. A report whose case
// lacks something is not written. Shows nothing; AppError when the file cannot be written.
GerichtsberichtErgebnis AnfangsberichtSchreiben(const akte::Briefkopf &kopf, const akte::Anfangsbericht &a,
                                                const QString &ordner, const QDate &datum);
GerichtsberichtErgebnis JahresberichtSchreiben(const akte::Briefkopf &kopf, const akte::Jahresbericht &j,
                                               const QString &ordner, const QDate &datum);
