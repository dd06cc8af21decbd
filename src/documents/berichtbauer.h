#pragma once
// The report builder: prepares the data module's datasets, reads field values as
// display texts, composes names and address lines, turns texts into paragraphs in
// the ten fixed styles, and renders a record as one line of running text (used by
// the AI prompt). The package itself is written by BA_CreateOdtA4 (odtpaket.h).
//
// The readers never raise: a missing dataset, field or value reads as "".
#include <QString>
#include <QStringList>

#include <functional>

class Dataset;
class Field;

// ---- datasets of the data module

// How BA_FindeCDS reaches the datasets: by default the data module's FindeCDS;
// tests may install their own lookup.
using CdsResolver = std::function<Dataset *(const QString &componentName)>;
void BA_SetCdsResolverForTesting(CdsResolver resolver); // an empty function restores the default

// The names of the datasets BA_Vorbereiten prepares, in their order.
const QStringList &BA_VorbereitungsDatasets();

Dataset *BA_FindeCDS(const QString &componentName);
// Opens each of the ten datasets if it is closed and posts its pending edit. An edit
// that cannot be posted stays pending, silently.
void BA_Vorbereiten();
void BA_DatasetOeffnenWennMoeglich(Dataset *dataset);
void BA_CheckBrowseMode(Dataset *dataset);

// ---- field values as text

// Boolean "ja"/"nein"; Float, Currency, BCD "#.##0,00" (in whole cents, rounded half
// away from zero; "-0,00" never);
// Date, DateTime "dd.MM.yyyy"; every other type its text, trimmed. "" for a missing
// field, a missing, closed or empty dataset, or a null value.
QString BA_FeldTextDirekt(const Field *field);
// The first candidate (field name or component name) that yields a non-empty text.
QString BA_FeldText(const Dataset *dataset, const QStringList &kandidaten);

QString BA_NameZusammen(const QString &vorname, const QString &nachname, const QString &name);
QString BA_ZeilePLZOrt(const QString &plz, const QString &ort);

// ---- paragraphs

// Escaped (brief::xmlText), every line break (CR LF, LF, CR) as <text:line-break/>, a tab as
// <text:tab/>, a run of N blanks as <text:s text:c="N"/>.
QString BA_OdtText(const QString &text);
// <text:p text:style-name="STYLE">TEXT</text:p> and a line feed.
QString BA_OdtAbsatz(const QString &text, const QString &stil);

// ---- a record as running text

// "Label: value; Label: value" of the current record, at most `maxAnzahl` items
// (at least one), values longer than 700 characters cut with "...".
QString BA_DatensatzAlsFliesstext(const Dataset *dataset, int maxAnzahl);
// The same for the record at `zeile` (0-based) of the records the dataset shows, read
// in place: the cursor does not move and a record being edited stays in edit (it is
// read as it stands, as BA_DatensatzAlsFliesstext reads the current one).
QString BA_ZeileAlsFliesstext(const Dataset *dataset, int zeile, int maxAnzahl);
// Keys, passwords, login names, web addresses, file references, raw data and every
// field the sensitive-field catalogue protects are never part of the running text.
bool BA_FeldAuslassen(const Field *field);
QString BA_FeldAnzeigeName(const Field *field);
QString BA_PrefixEntfernen(const QString &text, const QString &prefix);
