#pragma once
// The German labels the guardian reads for fields whose names are made for the
// program ("TotalKontoStand", "BelegNr"): kept once, as the field objects' display
// labels, so that form labels, grid column titles and the engine's messages agree.
#include <QString>

class Field;
class QPushButton;
class TDataModule3;

// Gives the field objects of the data module their display labels. Running it again
// changes nothing; a missing module or field object is passed over.
void FeldBeschriftungenSetzen(TDataModule3 *modul);

// The label of a form control: the text with one colon at its end ("Kontoart:").
QString MitDoppelpunkt(const QString &text);

// A push button with its object name that never takes Enter for itself, so that the
// window's default button (or the field being typed in) keeps it.
QPushButton *KnopfOhneEnter(const char *name, const QString &text);
