// Commands of the main window that are built later; their entries and buttons are
// connected already, so each command only needs its body here.
#include "form4.h"

void TForm4::Downloads1Click() {}

void TForm4::ChatGPTPrompt1Click() {}

void TForm4::AIPromterstellen1Click() { ChatGPTPrompt1Click(); }

void TForm4::AIVerbinden1Click() {}

void TForm4::ePorto1Click() {}

void TForm4::Aufwandspauschale1Click() {}

void TForm4::KontoSelbstverwaltung1Click() {}

void TForm4::XMLBackup1Click() {}

void TForm4::XMLRestore1Click() {}

void TForm4::Button1Click() {}

void TForm4::Button2Click() {}

void TForm4::Button3Click() {}

void TForm4::Button4Click() {}

void TForm4::Button5Click() {}

void TForm4::Button7Click() {}

void TForm4::ButtonRechLegungBerechnenClick() {}
