#pragma once
// The commands of the court letters made on the letter kit: they read the current
// ward's letterhead, ask where to save, open the document, put a PDF beside it when
// the profile asks for it and tell what happened.
#include <QString>

#include <functional>

class TDataModule3;

// The menu command "Aufwandspauschale": checks, writes letter and data file into the
// ward's folder, opens the letter, and then tells the user where the files are (that
// message comes when the PDF is done). Never raises. `geschrieben` is called after
// that message.
void AufwandspauschaleErstellen(const std::function<void()> &geschrieben = {});

// The command of the "Vermögen" tab: asks for the target file, writes and opens the
// statement; the final message comes when the PDF is done. Returns what stops it
// before that (no data module, no ward, no profile), for the window to show; empty
// when it went ahead or the user cancelled. Never raises. `geschrieben` is called
// after the final message of a statement written.
QString VermoegensaufstellungErstellen(const std::function<void()> &geschrieben = {});

// The commands "Anfangsbericht mit Vermögensverzeichnis..." and "Jahresbericht..." for
// the current ward: write the report into the ward's folder (an earlier one stays), put
// the PDF beside it and then tell where it is; or tell what the case file lacks. Never
// raises. `geschrieben` is called after the message of a report written.
void AnfangsberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben = {});
void JahresberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben = {});

// The menu command "Konto Selbstverwaltung": the current ward's declaration, asked
// where to save, written, opened; every outcome is a message, nothing is raised.
void KontoSelbstverwaltungErstellen();

// The command "Rechnungslegung erstellen": the current ward's accounting report, asked
// where to save, written, opened; the final message names the file and what to check.
// Every outcome is a message; nothing is raised. `geschrieben` is called after the
// final message of a report written.
void RechnungslegungErstellen(const std::function<void()> &geschrieben = {});
