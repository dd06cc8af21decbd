#pragma once
// Where a finance document goes: the save dialog that starts in the user's documents
// folder, the ".odt" ending, and writing the package readable by its owner only.
#include "documents/dokumentablage.h" // DokumenteOrdner, OdtZielErfragen, MitOdtEndung

#include <QString>

#include <initializer_list>

class Dataset;

// The start of a finance document: the report builder's datasets prepared and the
// detail datasets put on the current ward. A failed synchronisation passes on: the
// document would otherwise show another ward's records.
void FinanzDokumentBeginnen();
// A field's text for the document (BA_FeldText of the first candidate that has one); a
// protected value (one that could not be unprotected) never reaches a document.
QString FinanzFeldText(const Dataset *ds, std::initializer_list<const char *> kandidaten);
// No dataset, closed, or without records.
bool FinanzLeerOderZu(const Dataset *ds);
// Writes the report builder's package to `path`, readable and writable by the owner only.
void OdtDokumentSchreiben(const QString &path, const QString &body);
