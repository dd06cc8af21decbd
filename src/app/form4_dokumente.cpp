// Court letters: expense allowance application and asset statement.
#include "form4.h"

#include "gerichtsbriefe.h"
#include "dienste/services.h"

void TForm4::Aufwandspauschale1Click() { AufwandspauschaleErstellen(); }

void TForm4::Button1Click() {
    if (const QString hindernis = VermoegensaufstellungErstellen(); !hindernis.isEmpty())
        messages().showMessage(hindernis);
}
