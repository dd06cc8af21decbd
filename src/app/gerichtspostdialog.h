#pragma once
// "An das Gericht senden...": the guardian picks PDF documents of the current ward
// (from the ward's documents folder) for one of the ward's courts; the message is
// written in the background, recorded with the ward, and its folder opened.
#include <QStringList>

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
