// The overview tab's commands: the printable list.
#include "form4.h"

#include "app/uebersicht_gitter.h"
#include "ui/dbgrid.h"
#include "views/listenexport.h"

void TForm4::Button2Click() {
    if (!DBGrid5) {
        ListeAusdrucken(nullptr);
        return;
    }
    // A value being typed into the overview belongs to what is printed.
    if (!DBGrid5->commitPendingEdit())
        return;
    const ListenGrid grid = ListenGridVon(*DBGrid5);
    ListeAusdrucken(&grid);
}
