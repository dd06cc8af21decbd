// Backup and restore of the whole data folder.
#include "form4.h"
#include "buerobetrieb.h"
#include "speicherort.h"

#include "basis/apperror.h"
#include "store/datafiles.h"
#include "ui/dbcontrols.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "views/xmlbackup.h"

void TForm4::XMLBackup1Click() {
    // In the office mode the data folder holds no current data: the office's are backed up.
    if (AktiveBueroDatenhaltung()) {
        BueroXmlBackupErstellen();
        return;
    }
    try {
        if (const QString text = XMLBackupErstellen(XmlBackupZielErfragen); !text.isEmpty())
            messages().showMessage(text);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm4::XMLRestore1Click() {
    // In the office mode a backup goes into the (empty) office database.
    if (AktiveBueroDatenhaltung()) {
        BueroXmlBackupWiederherstellen();
        return;
    }
    // What is typed into a control belongs to the data saved before the swap.
    if (!commitPendingEdits())
        return;
    const QString archiv = fileDialogs().openFileName(RestoreArchivAnfrage());
    if (archiv.isEmpty())
        return;
    RestoreSchritte schritte = StandardRestoreSchritte();
    // The window's loading tells what it found itself.
    schritte.laden = [this] {
        gLoadAllDataAttempted = false;
        LoadAllData();
        return QStringList();
    };
    // The same set-up as after loading at start, so that every view follows the
    // restored data (and the rolled-back data after a failure).
    schritte.einrichten = [this] { setupSequenz(false); };
    try {
        const QStringList meldungen = XMLBackupWiederherstellen(schritte, archiv, [](const QString &frage) {
            return messages().askYesNo(kRestoreTitel, frage, MsgIcon::Warning);
        });
        for (const QString &text : meldungen)
            messages().showMessage(text);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}
