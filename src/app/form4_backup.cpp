// Backup and restore of the whole data folder.
#include "form4.h"

void TForm4::XMLBackup1Click() {}

void TForm4::XMLRestore1Click() {}
