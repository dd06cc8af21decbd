#pragma once
// The start of the program: one instance per user session, the German Qt texts, the
// services of the windows, the four long-lived objects in their order, the event loop
// and the end.
#include <QString>

#include <functional>
#include <memory>

class QApplication;
class QGuiApplication;
class QLockFile;
class QTranslator;
class TDataModule3;
class TForm1;
class TForm2;
class TForm4;

// ---- single instance
// The lock file in the user's runtime folder that marks a running instance.
QString EinzelInstanzSperrDatei();

enum class EinzelInstanzErgebnis {
    Erworben,     // this process is the one instance
    LaeuftBereits,
    Fehler,       // the lock could not be created at all
};
// Tries to take the lock (a lock left by a dead process does not count) and shows
// the refusal box when it cannot. The lock stays held while `sperre` lives.
EinzelInstanzErgebnis ErwirbEinzelInstanz(std::unique_ptr<QLockFile> &sperre);

// ---- the data folder
// The lock file inside the data folder that marks the program working on it (also
// a program of another user account on a shared folder).
QString DatenOrdnerSperrDatei();
// Checks the data folder (a "DATA" that cannot be written is refused), makes the
// data and document folders owner-only and takes the data folder's lock. Shows why
// when it refuses; the lock stays held while `sperre` lives.
bool ErwirbDatenOrdner(std::unique_ptr<QLockFile> &sperre);

// ---- application set-up
// The program is German: figures are shown and read the German way, whatever the
// system's locale.
void SetzeDeutscheSprache();
// A desktop logout and SIGTERM end the program as a confirmed end does, without a
// question: all data are saved first.
void EndeDurchDesktopVerbinden(QGuiApplication &app);
// Loads Qt's own German texts, so that standard buttons read "Ja", "Nein", "Abbrechen".
// Returns the installed translator (owned by `app`), or nullptr when the translation
// files are not installed (the standard buttons then stay English).
QTranslator *InstalliereQtUebersetzungen(QApplication &app);
// "Segoe UI" where it is installed, otherwise the desktop's font stays.
void SetzeProgrammSchrift();

// ---- the long-lived objects
// The windows of a run and the data module. The application owns them (ErzeugeFenster
// and ZerstoereFenster); each window is handed this set to reach the others, and a
// window that is freed clears its own entry.
struct KuravioFenster {
    TForm1 *form1 = nullptr;
    TDataModule3 *dataModule = nullptr;
    TForm4 *form4 = nullptr; // hidden; creating it loads all data
    TForm2 *form2 = nullptr;
};
// Creates the login window, the data module, the main window and the profile window
// in this order into the application's set and returns it. Only the login window is
// then shown (by the caller, when the loop starts).
const KuravioFenster &ErzeugeFenster();
// Frees the application's set in reverse order (the login window writes its input
// history on the way).
void ZerstoereFenster();
// Frees what `fenster` holds in reverse order and empties it.
void ZerstoereFenster(KuravioFenster &fenster);

// ---- the run
// The event loop of a run; the program passes QApplication::exec, tests their own steps.
using Nachrichtenschleife = std::function<void(const KuravioFenster &)>;
// The whole run inside an existing application object: single-instance lock, the
// four objects, the login window shown, the loop, the end. Failures that escape are
// shown by the error display. Returns the exit code, 0 on every path.
int KuravioLauf(const Nachrichtenschleife &schleife);
// The entry point of the program.
int KuravioMain(int argc, char **argv);

// ---- ending
// Asks the application to terminate (ends the event loop). Tests replace it.
void AnwendungBeenden();
void setAnwendungBeendenForTesting(std::function<void()> hook); // empty: the real one
