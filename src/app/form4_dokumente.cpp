// Court letters: expense allowance application and asset statement.
#include "form4.h"

void TForm4::Aufwandspauschale1Click() {}

void TForm4::Button1Click() {}
