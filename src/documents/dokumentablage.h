#pragma once
// Where the court documents and their data files are put and how they are opened:
// folders and files with personal data readable by the owner only, text files written
// in one step, and the office program first, the desktop's handler second.
#include "dienste/filedialogs.h"

#include <QString>

// Creates the folder with its missing parents; a folder made here is owner-only
// (0700). AppError with a German text when it cannot be created.
void DokumentOrdnerAnlegen(const QString &folder);
// Restricts a written file to its owner (0600). AppError when that fails.
void DateiNurFuerBesitzer(const QString &path);
// UTF-8 with byte-order mark and CR LF line ends, owner-only, written beside the
// target and renamed over it: a failure leaves any earlier file whole.
void TextDateiNurFuerBesitzerSchreiben(const QString &path, const QString &text);
// The office program with the document; when that does not start, the desktop's
// default handler. False when neither started.
bool DokumentOeffnen(const QString &path);
// A value still in its protected form ("ENC:v1:...") never goes into a document: it
// reads as empty. Every other value is returned unchanged.
QString OhneGeschuetztenWert(const QString &value);

// The documents folder as the desktop reports it.
QString DokumenteOrdner();

// The one folder every document goes to: the folder chosen in the profile, by default
// "Kuravio" in the desktop's documents folder. Not created here.
QString DokumentAblage();
// Stores the folder chosen in the profile; "" or the default itself keeps the default.
// AppError (German) for a path that is not complete or a folder a document may not
// be written to (the data folder, the key's folder, a link).
void DokumentAblageSetzen(const QString &ordner);
// A ward's folder name inside the documents folder: "Nachname_Vorname_Nr" with
// characters a file name cannot carry replaced.
QString BetreutenOrdnerName(const QString &nachname, const QString &vorname, int nummer);
// The folder for the current ward's documents (the documents folder itself without a
// current ward), checked and created owner-only. AppError (German) when refused.
QString BetreutenAblage();
// Where that folder is for the current ward, neither checked nor created; "" without a
// current ward. For looking what is there, never for writing.
QString BetreutenAblageOhneAnlegen();
// The documents folder itself, checked and created (for documents of all wards).
QString DokumentAblageAngelegt();
// "<basis>.odt" in the folder, or "<basis>_2.odt", … when that name is taken, each
// named as the courts accept it (GerichtsDateiName, dateiname.h); checked
// like every path the guardian chooses (AppError with the reason).
QString FreierDokumentPfad(const QString &ordner, const QString &basis);
// `path` with ".odt" appended unless it already ends so (letter case ignored).
QString MitOdtEndung(const QString &path);
// The save dialog's request for a document with the given title, the file name proposed
// as the courts accept it (GerichtsDateiName; what the guardian types stays), starting
// in `ordner`, or in the current ward's folder (BetreutenAblage, AppError when refused)
// when that is empty. The window asks; the answer gets ".odt" through MitOdtEndung.
FileDialogRequest OdtZielAnfrage(const QString &titel, const QString &dateiName, const QString &ordner = {});
