#pragma once
// A PDF/A-2b of the same base name beside a written OpenDocument file: courts take
// electronic submissions as PDF, not ODT. LibreOffice converts in the background with
// a user profile folder of its own (so it works while the guardian has LibreOffice
// open), the window never waits, and a converter that hangs is ended after a time
// limit. When no PDF can be made, the ODT stands alone and the command says so.
#include "store/einstellungen.h"

#include <QString>

#include <functional>
#include <optional>

// ---- the profile setting "PDF für die elektronische Einreichung mitspeichern"
// Kept in the data folder's settings file (store/einstellungen.h).
// On unless the file says otherwise (a missing or unreadable file reads as on).
bool PdfMitspeichern();
// Writes the setting, keeping the file's other lines. AppError with a German text.
void SetzePdfMitspeichern(bool an);

// ---- the conversion
struct PdfErgebnis {
    bool erstellt = false;
    QString pdfPfad; // beside the ODT, when made
    QString grund;   // why none was made (German, one sentence)
};
using PdfFertig = std::function<void(const PdfErgebnis &)>;

// The export filter LibreOffice is asked for: PDF with version PDF/A-2b.
QString PdfExportFilter();
// Converts `odtPfad` and calls `fertig` once, on the user-interface thread, when the
// PDF lies beside the ODT (0600, same base name, an older one replaced) or when none
// could be made. Returns at once; without office program or event loop `fertig` is
// called before it returns. Ending the program cancels a running conversion (then
// `fertig` is not called).
void PdfAusOdtErstellen(const QString &odtPfad, PdfFertig fertig);

// The part of a command's final message about the PDF: two line breaks and either
// the PDF's path or why no PDF could be made.
QString PdfMeldungsZusatz(const PdfErgebnis &ergebnis);
// For the document commands: with the setting on, converts and hands the message part
// (PdfMeldungsZusatz) to `fertig`; with the setting off, calls `fertig` at once with "".
void PdfBeilegen(const QString &odtPfad, std::function<void(const QString &zusatz)> fertig);

// The time after which a running converter is ended.
int PdfZeitlimitMs();
// Tests: another limit (std::nullopt returns to the normal one).
void setPdfZeitlimitForTesting(std::optional<int> ms);
// Tests: conversions still running.
int LaufendePdfUmwandlungenForTesting();
// Tests: processes events until no conversion runs or `maxMs` passed; true when none runs.
bool WarteAufPdfUmwandlungenForTesting(int maxMs);
