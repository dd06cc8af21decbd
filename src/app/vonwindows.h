#pragma once
// "Von Windows übernehmen..." in the "Backup" menu: one dialog asks where the old
// Windows account's protection keys are, its Windows password and where the SID
// comes from; then the values the Windows version sealed are opened and written
// again under this program's protection, and the outcome is shown.
#include "store/windowsuebernahme.h"

#include <functional>
#include <optional>

class QWidget;

void VonWindowsUebernehmenClick(QWidget *parent);

// The dialog's answer; empty optional when cancelled. Tests install their own.
using WindowsAbfrage = std::function<std::optional<WindowsUebernahmeAngaben>(QWidget *parent)>;
void setWindowsAbfrageForTesting(WindowsAbfrage abfrage); // an empty function restores the dialog
