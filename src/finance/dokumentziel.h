#pragma once
// Where a finance document goes: the save dialog that starts in the user's documents
// folder, the ".odt" ending, and writing the package readable by its owner only.
#include <QString>

// The documents folder as the desktop reports it.
QString DokumenteOrdner();
// Asks for the target file with the given title and proposed file name ("" when the
// user cancels). The answer ends in ".odt" (letter case kept; appended when missing).
// Replacing an existing file is asked for: a document may have been completed by hand.
QString OdtZielErfragen(const QString &titel, const QString &dateiName);
// The start of a finance document: the report builder's datasets prepared and the
// detail datasets put on the current ward. A failed synchronisation passes on: the
// document would otherwise show another ward's records.
void FinanzDokumentBeginnen();
// `path` with ".odt" appended unless it already ends so (letter case ignored).
QString MitOdtEndung(const QString &path);
// Writes the report builder's package to `path`, readable and writable by the owner only.
void OdtDokumentSchreiben(const QString &path, const QString &body);
