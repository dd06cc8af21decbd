// Court letters: expense allowance application and asset statement.
#include "form4.h"

#include "gerichtsbriefe.h"
#include "dienste/services.h"
#include "fristentabelle.h"

// Hands the expense-allowance letter builder what FristErledigtSpaeterAnbieten returns for that
// deadline; nothing is shown here.
void TForm4::Aufwandspauschale1Click() {
    AufwandspauschaleErstellen(FristErledigtSpaeterAnbieten(this, FristDokument::Aufwandspauschale));
}

void TForm4::Button1Click() {
    const QString hindernis =
        VermoegensaufstellungErstellen(FristErledigtSpaeterAnbieten(this, FristDokument::Vermoegensaufstellung));
    // A non-empty result names what kept the asset statement from being made and is shown; an
    // empty one ends silently.
    if (!hindernis.isEmpty())
        messages().showMessage(hindernis);
}
