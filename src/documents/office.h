#pragma once
// Finding LibreOffice and handing a finished document to it. Every start goes through
// the shell service (dienste/services.h); the program never waits for the office program.
#include <QString>
#include <QStringList>

#include <optional>

// Where the office program is looked for: the PATH folders and the root below which
// the fixed places lie (/usr/lib/libreoffice, /opt/libreoffice*, /snap/bin).
struct OfficeSuchorte {
    QStringList pfadOrdner; // in PATH order
    QString wurzel;         // "/" normally
};
// The search places of this system: PATH from the environment, root "/".
OfficeSuchorte officeSuchorteDesSystems();
// Tests: search elsewhere (std::nullopt returns to the system's places).
void setOfficeSuchorteForTesting(std::optional<OfficeSuchorte> orte);

// The first of: soffice, libreoffice, swriter on the PATH (each name through all PATH
// folders before the next name); <root>/usr/lib/libreoffice/program/soffice;
// <root>/opt/libreoffice*/program/soffice, newest version first;
// <root>/snap/bin/libreoffice. Empty when none is an executable file.
QString BA_FindLibreOfficeExe();
// The places above as lines for a message to the user, one place a line.
QStringList OfficeSuchorteBeschreibung();
QString AP_FindLibreOfficeExe();
bool AP_LibreOfficeInstalliert();

// Opens the document in the office program (started detached, the document path as
// its one argument); without office program through the desktop's default handler.
// False when the start was refused. Never raises.
bool BA_OpenOdt(const QString &path);
// As BA_OpenOdt, but without office program it returns false and starts nothing.
bool AP_OpenOdtMitLibreOffice(const QString &path);
