#pragma once
// Where a finance document goes: the save dialog that starts in the user's documents
// folder, the ".odt" ending, and writing the package readable by its owner only.
#include "documents/dokumentablage.h" // DokumenteOrdner, OdtZielErfragen, MitOdtEndung

#include <QString>

// The start of a finance document: the report builder's datasets prepared and the
// detail datasets put on the current ward. A failed synchronisation passes on: the
// document would otherwise show another ward's records.
void FinanzDokumentBeginnen();
// Writes the report builder's package to `path`, readable and writable by the owner only.
void OdtDokumentSchreiben(const QString &path, const QString &body);
