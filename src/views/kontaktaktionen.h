#pragma once
// Contact and web commands of the main window: addresses, the downloads folder and
// mail addresses from the records are handed to the programs of the desktop. Every
// start goes through the shell seam (dienste/services.h); nothing is waited for.
// The commands show nothing themselves: they return what the window tells, in order.
//
// Only web addresses (http, https) and mail addresses (mailto) reach the desktop's
// handler; the residence's address may also name an existing local folder or file,
// but never a program.
#include "dienste/filedialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The online postage page of the postal service and the start page of the AI chat.
inline const QString kPortoUrl = QStringLiteral("https://www.deutschepost.de/de/i/internetmarke-porto-drucken.html");
inline const QString kKiChatUrl = QStringLiteral("https://chatgpt.com/");

// ---- opening addresses

// What OpenUrlOrFile did.
enum class OeffnenErgebnis {
    Leer,        // nothing but blanks: nothing done
    Uebergeben,  // handed to the desktop (whether that worked is not examined)
    Abgelehnt,   // refused, with a message naming the address
};
struct OeffnenAntwort {
    OeffnenErgebnis ergebnis;
    QString meldung; // German, for Abgelehnt: why, naming the address
};

// Opens the trimmed target with the desktop's default handler: http, https and mailto
// addresses; with `lokalErlaubt` also an existing local folder or file given by a path
// starting with "/". Programs and every other scheme are refused with a message.
OeffnenAntwort OpenUrlOrFile(const QString &target, bool lokalErlaubt = false);

// "https://" in front of a text without "://"; with `pfadBleibt` a text starting with
// "/" stays a local path.
QString AdresseMitSchema(const QString &text, bool pfadBleibt);

// Whether a local file is a program or launcher that opening would run.
bool IstProgrammDatei(const QString &path);

// ---- the commands (each returns the texts the window shows, in order; none: silence)

// Button "Verbinden" of the residence: its web address, or a local folder or file.
QStringList OeffneEinrichtungsAdresse(const QString &editText);
// Button "Verbinden" of the online banking.
QStringList OeffneOnlineBanking(const QString &editText);
// Menu "e-Porto".
QStringList OeffnePortoSeite();
// The address "AI Verbinden" opens: the profile's KI_Url when set, else kKiChatUrl.
QString KiChatAdresse();
// Menu "AI Verbinden".
QStringList OeffneKiChat();
// The downloads folder as the desktop reports it.
QString DownloadsOrdner();
// Menu "Downloads".
QStringList OeffneDownloadsOrdner();
// Button "E-Mail schreiben": a new Thunderbird message to the residence. When no
// Thunderbird is found, `thunderbirdErfragen` asks the user for the program (the
// window shows the open dialog of Mail_ThunderbirdAnfrage) and returns the path
// picked, empty when cancelled.
QStringList SchreibeMailAnEinrichtung(const QString &editText, const std::function<QString()> &thunderbirdErfragen);

// ---- Thunderbird

// Where Thunderbird is looked for besides the stored path: the PATH folders (from the
// environment at each search), the root below which the fixed places lie, and the
// user's data folder holding the per-user Flatpak installation.
struct ThunderbirdSuchorte {
    QStringList pfadOrdner;
    QString wurzel;    // "/" normally
    QString datenHome; // XDG_DATA_HOME, else ~/.local/share
};
ThunderbirdSuchorte thunderbirdSuchorte();
// Tests: put the fixed places below another root (std::nullopt: the real "/").
void setThunderbirdWurzelForTesting(std::optional<QString> wurzel);

// The candidate places in search order, the stored path not included.
QStringList Mail_ThunderbirdOrte();
// False for an empty path.
bool Mail_DateiExistiert(const QString &path);
// An existing executable file whose name is "thunderbird" or begins with it.
bool Mail_IstThunderbirdProgramm(const QString &path);
// "ThunderbirdPfad.txt" in the data folder.
QString Mail_ThunderbirdPfadDatei();
// The stored path when the path file exists and names a Thunderbird program; else "".
QString Mail_LeseGespeichertenThunderbirdPfad();
// Stores an existing Thunderbird program (one line, UTF-8 with byte-order mark);
// anything else, and a failure to write, is ignored.
void Mail_SpeichereThunderbirdPfad(const QString &path);
// The stored path, then thunderbird on the PATH, then the fixed places; "" if none.
QString Mail_FindeThunderbirdAutomatisch();
// The open dialog in which the user picks the program.
FileDialogRequest Mail_ThunderbirdAnfrage();
// The program the user picked, stored for next time; "" when cancelled or another
// file was picked (then `meldungen` gets the refusal).
QString Mail_ThunderbirdUebernehmen(const QString &antwort, QStringList &meldungen);
// The arguments for a new message: "-compose" and "to='ADDRESS'", quotes removed
// from the address so that it cannot leave its quoting.
QStringList Mail_ComposeParameter(const QString &address);
