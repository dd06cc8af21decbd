// The overview tab's commands: the printable list.
#include "form4.h"

void TForm4::Button2Click() {}
