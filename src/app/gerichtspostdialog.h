#pragma once
// "An das Gericht senden...": the guardian picks PDF documents of the current ward
// (from the ward's documents folder) for one of the ward's courts; the message is
// written in the background, recorded with the ward, and its folder opened.
class QMenu;
class QWidget;

// Appends "An das Gericht senden..." to `bericht`.
void GerichtspostMenueEinrichten(QMenu *bericht);
// The command itself.
void AnDasGerichtSenden(QWidget *eltern);
