#pragma once
// The audit trail of the office database as a file for an audit: one line per change
// (UTF-8, semicolon-separated, German headers). Sensitive values appear as the server
// recorded them, only as "geändert".
#include <QString>
#include <QtGlobal>

#include <optional>

namespace buero {

class PgVerbindung;

// The kind of a change as the guardian reads it ("angelegt", "geändert", "gelöscht")
// for the server's "INSERT", "UPDATE", "DELETE".
QString protokollArtText(const QString &art);

// Writes the audit rows of one ward (`betreuteId`), or every row this person may see
// (nullopt), oldest first, into `datei` through the checked atomic write. Returns the
// number of rows written (0 writes a file with the header line only). AppError with a
// German text when the rows cannot be read or the file cannot be written.
int schreibeProtokollExport(PgVerbindung &v, std::optional<qint64> betreuteId, const QString &datei);

} // namespace buero
