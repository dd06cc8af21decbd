#pragma once
// The data folder's settings file "Einstellungen.ini": one "Schlüssel=Wert" a line,
// owner-only, written in one step. Settings of this machine (where a file goes, what
// a document includes) live here, not in a dataset: the dataset files older versions
// wrote must keep loading.
#include <QString>

#include <optional>

QString EinstellungenDatei();
// The value stored for the key, without surrounding blanks; std::nullopt when the key,
// the file or a readable file is missing.
std::optional<QString> EinstellungLesen(const QString &schluessel);
// Writes the key's value, keeping the file's other lines (the key's line goes last).
// Line breaks in the value are refused. AppError with a German text.
void EinstellungSetzen(const QString &schluessel, const QString &wert);
