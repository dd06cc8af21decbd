#pragma once
// The closing documents at the end of an office: values in, paragraph text out (the
// report builder's styles). What the case file cannot know stands as a marked gap
// ("[bitte ergänzen: …]") for the guardian to fill in. The command that writes them
// and marks the case is app/amtsendedialog.h.
#include "akte/amtsende.h"
#include "akte/briefkopf.h"

#include <QString>
#include <QStringList>

// The document bodies (paragraphs of the report builder).
QString SchlussberichtInhalt(const AmtsendeWerte &w);
QString SchlussrechnungInhalt(const AmtsendeWerte &w);
QString UebergabeprotokollInhalt(const AmtsendeWerte &w);
QString SchlussVermoegensverzeichnisInhalt(const AmtsendeWerte &w);
QString HerausgabemitteilungInhalt(const AmtsendeWerte &w);

// Writes the closing documents of the reason into `ordner`, owner-only, with the
// letterhead of `kopf` (court, file number, sender): on a change of guardian the closing
// report, the closing accounts and the handover record, else the statement of the assets
// and the closing notice; named after the ward and the last day of office
// ("Schlussbericht_Nachname_Vorname_yyyyMMdd"). An earlier file of the same name is
// never replaced; the new one gets the next free number. Returns the files written, in
// this order. Shows nothing; AppError when a file cannot be written.
QStringList AmtsendeDokumenteSchreiben(const akte::Briefkopf &kopf, AmtsendeWerte w, const QString &ordner);
