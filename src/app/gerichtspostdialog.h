#pragma once
// "An das Gericht senden...": the guardian picks PDF documents of the current ward
// (from the ward's documents folder) for one of the ward's courts; the message is
// written in the background, recorded with the ward, and its folder opened.
#include <QStringList>

#include <functional>

class DataSource;
class QMenu;
class QWidget;

// Appends "An das Gericht senden..." to `bericht`.
void GerichtspostMenueEinrichten(QMenu *bericht);
// The command itself; the documents named in `vorauswahl` (file names in the ward's
// documents folder) come first and are ticked.
void AnDasGerichtSenden(QWidget *eltern, const QStringList &vorauswahl = {});

// The court tab's line "Gerichtskennung (GDS.Gerichte)": shows the code entered for the
// court of the current record and keeps a code typed there for that court (and so for
// every ward before it), with the help where the official list is published.
QWidget *GerichtsKennungZeile(DataSource *gericht);

// Runs `arbeit` on a thread of its own with the busy cursor, then `zuletzt` and
// `danach` on the window's thread. Ending the program waits for `arbeit` (bounded by
// the time limits of what it runs), calls `zuletzt` and drops `danach`: the windows
// and data are going.
void GerichtspostImHintergrund(std::function<void()> arbeit, std::function<void()> danach,
                               std::function<void()> zuletzt = {});
