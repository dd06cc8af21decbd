#pragma once
// The office mode in the windows: the start with the office database, its name and
// the loss of the server in the main window's status bar, refused postings shown to
// the user, the end that keeps what could not be posted, the move of the data folder
// into the office database and the audit trail of a ward.
#include <QString>
#include <QStringList>

class TForm4;

namespace buero {
class BueroDatenhaltung;
struct Konflikt;
} // namespace buero

// The running office keeping, or null while the data folder is used.
buero::BueroDatenhaltung *AktiveBueroDatenhaltung();

// After the login, before the main window is shown: with the office mode switched on
// in the profile, connects, makes the office database the keeping and loads from it.
// When that fails the user is told why and chooses between the data folder (the data
// loaded at start, nothing of the office mixed in) and the end. False: end the program.
bool BuerobetriebStarten(TForm4 *form);

// Why a command on the local data folder's files does nothing while the office
// database keeps the data.
QString BueroNurImDatenordnerText();

// The message of a refused posting: "Dieser Eintrag wurde inzwischen von … geändert."
// with the values the server holds now (sealed ones only named).
QString KonfliktText(const buero::Konflikt &k);

// At the end, when something could not be posted (`gespeichert` false, or postings
// waiting for the server): the program ends only once it is saved somewhere. Offers
// the local recovery folder and names it; true when the end may go on.
bool BueroEndeSichern(bool gespeichert, const QStringList &fehler);
// The end the desktop asks for: nobody answers, so what is not posted goes into the
// recovery folder without a question.
void BueroEndeOhneFrageSichern(bool gespeichert);

// "XML-Backup erstellen" in the office mode: the office's data as they are loaded,
// in the same files as the data folder's backup.
void BueroXmlBackupErstellen();
// "XML-Backup wiederherstellen" in the office mode: a backup (of an office or of a data
// folder) moved into the office database, which must be empty; then shown.
void BueroXmlBackupWiederherstellen();
// "In die Bürodatenbank übertragen" (menu "Backup").
void InBuerodatenbankUebertragenClick();
// "Änderungsprotokoll..." (beside the ward selector in the office mode): the audit
// trail of the ward shown, with its export.
void AenderungsprotokollClick(TForm4 *form);
// "Büroschlüssel weitergeben..." (menu "Backup"): gives this person's office key to
// each person waiting for it, after the fingerprint of their key was compared.
void BueroschluesselWeitergebenClick();
// The transfer's and the key's entries, appended to the menu "Backup".
void BueroMenueEinrichten(TForm4 *form);
