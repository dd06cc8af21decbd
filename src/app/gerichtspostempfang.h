#pragma once
// "Gerichtspost einlesen...": a court's message exported from the mailbox (a folder
// with "xjustiz_nachricht.xml" or a ZIP archive) is read, the ward is proposed by court
// and file number (or chosen by the guardian), the documents are filed with the ward,
// an acknowledgement the court asks for becomes a task, and for a decision the appeal
// deadline the guardian confirms goes into the deadline list. The tab "Schriftverkehr"
// lists what was received and sent for the current ward.
#include "documents/gerichtspostlesen.h"

#include <functional>

class DataSource;
class QMenu;
class QWidget;

// Appends "Gerichtspost einlesen..." to `bericht`.
void GerichtspostEinlesenMenueEinrichten(QMenu *bericht);
// The command itself. The message is read on a thread of its own; what follows (the
// dialog, the filing) comes on the window's thread once it is read.
void GerichtspostEinlesen(QWidget *eltern);
// Tests: reads the message instead of GerichtspostLesen (on the reading thread); empty:
// GerichtspostLesen again.
void setGerichtspostLeserForTesting(std::function<GerichtspostNachricht(const QString &)> leser);

// The tab "Schriftverkehr" for the ward of `betreute`: the court post both ways and
// the incoming post, and the documents written for the ward, each with "An das
// Gericht senden...".
QWidget *SchriftverkehrTab(DataSource *betreute);
// Lists anew what every such tab shows (after something was filed).
void alleSchriftverkehrTabellenZeigen();
