#pragma once
// The reminders right after login: wards with a birthday within three days, and
// court key dates from seven days back to thirty days ahead. Both read the wards as
// stored, in a copy: the wards dataset neither moves nor changes its filter or
// display; neither writes anything.
//
// "Today" is clockToday().
#include "dataset/dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The field of the first name that matches a field name or a field's component name
// (letter case ignored); null for a null or closed dataset or when none matches.
Field *FeldAny(Dataset *dataset, const QStringList &names);
// True with the date when the field exists, is not null and reads as a date.
bool FeldDatumAny(Dataset *dataset, const QStringList &names, QDate &date);
int FeldIntAny(Dataset *dataset, const QStringList &names);     // 0 when missing, null or not a number
QString FeldTextAny(Dataset *dataset, const QStringList &names); // trimmed; "" when missing or null

// Whole calendar days from `von` to `bis`; negative when `bis` lies before `von`.
int TagesDifferenz(const QDate &von, const QDate &bis);

// "Vorname Nachname" of the current ward, else its fallback name, else "Betreute Person".
QString NameAusBetreuteDataset(Dataset *dataset);
// The name of the ward with that key; moves the dataset's cursor (the caller restores it).
QString NameFuerBetreuteID(Dataset *dataset, int betreuteId);

// The birthday reminder (login window, after the hand-over to the main window): the
// text the window shows, empty when no birthday is near.
QString PruefeGeburtstag();
// The key-date reminder; reads the court data as last saved from the data folder.
// The texts the window shows in turn (a missing court file, then the key dates and
// deadlines); none when there is nothing to remind of.
QStringList PruefeStichtag();
