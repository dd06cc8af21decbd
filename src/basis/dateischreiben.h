#pragma once
// The one way the program puts a file on disk: written whole or not at all. Every
// byte is written and checked, synced, its size on disk compared with what was
// written, and only then does the new file take the target's place; on any failure
// the previous file stays as it was and the failure names the system's reason in
// German. A symbolic link at the target's name is refused, never written through.
#include "basis/apperror.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

enum class Dateirechte {
    NurBesitzer, // 0600 from the first byte on, whatever the umask
    WieVorher,   // the replaced file's rights; a new file gets the umask's
};

enum class Vorhandene {
    Ersetzen, // an existing file is replaced
    Behalten, // an existing file is never replaced: the write fails instead (EEXIST)
};

// A failed write: the whole text names the file; the bare reason serves callers that
// name the file their own way ("Das ZIP-Archiv … konnte nicht geschrieben werden: …").
class SchreibFehler : public AppError {
public:
    SchreibFehler(const QString &text, const QString &grund) : AppError(text), m_grund(grund) {}
    const QString &grund() const noexcept { return m_grund; }

private:
    QString m_grund;
};

// Writes `bytes` to `path` through a temporary file beside it ("<name>.<6 letters and
// digits>", which the data folder's clean-up at start knows), then renames it over the
// target and syncs the folder. Raises SchreibFehler "Die Datei … kann nicht
// geschrieben werden: <Grund>" on failure, or names the link in the way.
void SchreibeDateiGanz(const QString &path, QByteArrayView bytes, Dateirechte rechte = Dateirechte::NurBesitzer,
                       Vorhandene vorhandene = Vorhandene::Ersetzen);

// The system's reason for an errno value, in German ("Kein Speicherplatz auf dem
// Datenträger" for ENOSPC).
QString SystemGrund(int fehlernummer);

// The German text that refuses a symbolic link at a data file's name; empty when
// `path` is no link.
QString VerknuepfungAbgelehnt(const QString &path);

// Creates the folder (and missing parents) and restricts the folder itself to the
// owner. A symbolic link at the folder's name is refused, never followed: the rights
// of a folder elsewhere stay as they are. Raises AppError with a German text when it
// cannot.
void ErstellePrivatenOrdner(const QString &dir);

// Opens the folder `basis`/`schritte`[0]/`schritte`[1]/… one step at a time below the
// one before (openat with O_NOFOLLOW), so that no symbolic link on the way leads
// outside `basis`. With `anlegen` a missing step is created and every step is made
// owner-only. Returns the open folder, which the caller closes; raises AppError with a
// German text naming the step otherwise.
int OeffneOrdnerOhneVerknuepfung(const QString &basis, const QStringList &schritte, bool anlegen);
