#pragma once
// The office's administration from the command line (`kuravio-buero`): setting up an
// empty office database, taking people in, assigning wards, letting a person go. The
// administrator connects with a libpq connection text; letting a person go also needs
// someone who holds the office key and sees that person's wards: the program's own
// office settings of this computer (profile "Bürobetrieb") are that person.
#include <QStringList>

class QTextStream;

namespace buero {

// Runs one command; the answer goes to `aus`, a failure (in German) to `fehler`.
// Returns the exit code: 0 done, 1 refused or failed, 2 wrong call (the usage is shown).
int bueroVerwaltung(const QStringList &argumente, QTextStream &aus, QTextStream &fehler);

} // namespace buero
