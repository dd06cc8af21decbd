// The overview tab's commands: the printable list.
#include "form4.h"

#include "app/uebersicht_gitter.h"
#include "dienste/services.h"
#include "documents/pdfexport.h"
#include "ui/dbgrid.h"
#include "views/listenexport.h"

namespace {

void listeAusdrucken(const ListenGrid *grid) {
    const ListenErgebnis e = ListeAusdrucken(grid);
    if (e.pfad.isEmpty()) {
        messages().showMessage(e.meldung);
        return;
    }
    // The final message waits for the PDF; the window stays usable meanwhile.
    PdfBeilegen(e.pfad, [text = e.meldung](const QString &zusatz) { messages().showMessage(text + zusatz); });
}

} // namespace

void TForm4::Button2Click() {
    if (!DBGrid5) {
        listeAusdrucken(nullptr);
        return;
    }
    // A value being typed into the overview belongs to what is printed.
    if (!DBGrid5->commitPendingEdit())
        return;
    const ListenGrid grid = ListenGridVon(*DBGrid5);
    listeAusdrucken(&grid);
}
