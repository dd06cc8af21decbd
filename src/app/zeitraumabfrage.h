#pragma once
// Asks for a period (first and last day) when the court record names none.
#include <QDate>
#include <QString>

class QWidget;

// A dialog with two date fields, preset with `von` and `bis` where valid; false when
// the guardian cancels. The last day is never before the first.
bool ZeitraumErfragen(QWidget *parent, const QString &titel, QDate &von, QDate &bis);
