// Accounting commands: end balance, accounting report, self-management declaration.
#include "form4.h"

void TForm4::Button7Click() {}

void TForm4::ButtonRechLegungBerechnenClick() {}

void TForm4::KontoSelbstverwaltung1Click() {}
