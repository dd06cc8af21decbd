// Accounting commands: end balance, accounting report, self-management declaration.
#include "form4.h"

#include "basis/apperror.h"
#include "finance/endbestand.h"
#include "finance/kontoselbstverwaltung.h"
#include "finance/rechnungslegung.h"
#include "ui/dbcontrols.h"
#include "dienste/services.h"

#include <QLineEdit>

void TForm4::Button7Click() {
    // What is typed but not yet written belongs to the document.
    if (!commitPendingEdits())
        return;
    RechnungslegungErstellen();
}

void TForm4::ButtonRechLegungBerechnenClick() {
    if (!commitPendingEdits())
        return;
    try {
        EndbestandBerechnenUndSpeichern([this](const QString &endbestand) {
            if (EditEndbestand)
                EditEndbestand->setText(endbestand);
        });
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm4::KontoSelbstverwaltung1Click() {
    if (!commitPendingEdits())
        return;
    KontoSelbstverwaltungErstellen();
}
