#pragma once
// The save dialog for a file the user names (the deadline calendar, documents, lists,
// backups, the key backup). Only the windows ask; the libraries below take the chosen
// path, and what they propose comes as a request (XmlBackupZielAnfrage, OdtZielAnfrage).
#include "dienste/filedialogs.h"

#include <QString>

// Always with the question before an existing file is replaced; the chosen path is
// checked like every path the user chooses (NutzerZielPruefen: AppError with the
// reason). Empty when the user cancelled.
QString SpeicherortErfragen(FileDialogRequest anfrage);
// The archive a backup is written to: the chosen name with ".zip", checked; empty when
// the user cancelled.
QString XmlBackupZielErfragen();
// A document's file (OdtZielAnfrage): the answer ends in ".odt" (letter case kept;
// appended when missing), checked; empty when the user cancelled. Replacing is asked
// for here too: a document may have been completed by hand.
QString OdtZielErfragen(const QString &titel, const QString &dateiName, const QString &ordner = {});
