#pragma once
// The letter commands of the "Leistungen" tab: a letter from a template to the current
// payer, and the notice of appointment to everybody at once. They read the case, write
// into the ward's folder, put a PDF beside each letter when the profile asks for it
// and tell what happened. Never raise.
#include <QString>
#include <QStringList>

// The templates to choose from: the program's own (key "0" … "4") and the ODT files of
// the guardian's template folder (key: the path). Pairs of title and key.
QList<QPair<QString, QString>> BriefvorlagenZurWahl();

// Writes the letter of template `schluessel` to the payer the tab shows.
void LeistungsbriefSchreiben(const QString &schluessel);

// The notice of appointment to every payer, bank and home of the current ward: one
// letter each, each entered in the contact log.
void BestellungsanzeigeAnAlle();
