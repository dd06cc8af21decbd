// Key backup and restore from the "Backup" menu.
#include "form4_schluessel.h"

#include "speicherort.h"
#include "basis/apperror.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

// The first title is shared by the save dialog and both passphrase prompts of the backup.
const QString kTitelSichern = QStringLiteral("Schlüssel sichern");
const QString kTitelWiederherstellen = QStringLiteral("Schlüssel wiederherstellen");
// The first filter entry limits the dialog to the backup extension; the second, after ";;", shows
// every file.
const QString kFilter = QStringLiteral("Kuravio-Schlüsselsicherung (*.kuravioschluessel);;Alle Dateien (*)");

// A function-local static, built on first call and shared by fragePassphrase and
// setPassphraseAbfrageForTesting; it starts as an empty function, so by default the masked input
// dialog is used.
PassphraseAbfrage &abfrageFuerTests() {
    static PassphraseAbfrage abfrage;
    return abfrage;
}

std::optional<QString> fragePassphrase(QWidget *parent, const QString &titel, const QString &text) {
    // A non-empty std::function converts to true and replaces the dialog completely, including
    // what counts as cancel.
    if (const auto &abfrage = abfrageFuerTests())
        return abfrage(parent, titel, text);
    bool ok = false;
    const QString eingabe = QInputDialog::getText(parent, titel, text, QLineEdit::Password, QString(), &ok);
    // Cancel yields an empty optional. An accepted empty text comes back as an empty string, and
    // the callers treat the two cases differently.
    if (!ok)
        return std::nullopt;
    return eingabe;
}

QList<Dataset *> bankdatenDatasets() {
    // Without the data module there is nothing to decrypt or count. The four pointers returned
    // otherwise may still be null, so every caller checks each one.
    if (!DataModule3)
        return {};
    return {DataModule3->cdsFinanzen, DataModule3->cdsKonten, DataModule3->cdsLogin, DataModule3->cdsEinrichtung};
}

} // namespace

// Assigning an empty function makes the test in fragePassphrase false again, so the real dialog
// returns.
void setPassphraseAbfrageForTesting(PassphraseAbfrage abfrage) { abfrageFuerTests() = std::move(abfrage); }

void SchluesselSichernClick(QWidget *parent) {
    FileDialogRequest anfrage;
    anfrage.title = kTitelSichern;
    anfrage.filter = kFilter;
    anfrage.defaultExtension = QStringLiteral("kuravioschluessel");
    anfrage.proposedName = QStringLiteral("Kuravio-Schluessel.kuravioschluessel");
    anfrage.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString pfad;
    // Asking for the location can throw; the error is shown and nothing is written.
    try {
        pfad = SpeicherortErfragen(anfrage);
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Der Schlüssel wurde nicht gesichert:\n\n") + failureText(e));
        return;
    }
    // An empty path means the dialog was cancelled, so it returns without a message.
    if (pfad.isEmpty())
        return;

    const std::optional<QString> erste = fragePassphrase(
        parent, kTitelSichern,
        QStringLiteral("Passphrase für die Schlüsselsicherung (bitte gut merken, ohne sie ist die Sicherung wertlos):"));
    if (!erste)
        return;
    // Only the backup refuses an empty passphrase; a cancel at any prompt ends silently.
    if (erste->isEmpty()) {
        messages().showMessage(QStringLiteral("Bitte eine Passphrase eingeben. Der Schlüssel wurde nicht gesichert."));
        return;
    }
    const std::optional<QString> zweite =
        fragePassphrase(parent, kTitelSichern, QStringLiteral("Bitte die Passphrase noch einmal eingeben:"));
    if (!zweite)
        return;
    // The comparison is exact, with case and spaces included; on a mismatch no file is written.
    if (*zweite != *erste) {
        messages().showMessage(
            QStringLiteral("Die beiden Passphrasen stimmen nicht überein. Der Schlüssel wurde nicht gesichert."));
        return;
    }

    QString fehler;
    // The export reports failure through its return value and explains it through the
    // out-parameter.
    if (!SchluesselExportieren(pfad, *erste, &fehler)) {
        messages().showMessage(QStringLiteral("Der Schlüssel konnte nicht gesichert werden:\n\n") + fehler);
        return;
    }
    messages().showMessage(
        QStringLiteral("Der Schlüssel wurde gesichert:\n") + pfad +
        QStringLiteral("\n\nBitte die Datei und die Passphrase getrennt und sicher aufbewahren, zum Beispiel die "
                       "Datei auf einem USB-Stick. Auf einem neuen Computer werden Bankdaten und Zugangsdaten erst "
                       "lesbar, wenn dort \"Schlüssel wiederherstellen...\" mit dieser Datei ausgeführt wurde."));
}

void SchluesselWiederherstellenClick(QWidget *parent) {
    FileDialogRequest anfrage;
    anfrage.title = kTitelWiederherstellen;
    anfrage.filter = kFilter;
    anfrage.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Restore picks an existing file with the open dialog rather than through SpeicherortErfragen.
    const QString pfad = fileDialogs().openFileName(anfrage);
    if (pfad.isEmpty())
        return;
    const std::optional<QString> passphrase = fragePassphrase(
        parent, kTitelWiederherstellen, QStringLiteral("Passphrase der Schlüsselsicherung:"));
    // An accepted empty passphrase is passed on to the import unchanged.
    if (!passphrase)
        return;

    QString fehler;
    if (!SchluesselImportieren(pfad, *passphrase, &fehler)) {
        messages().showMessage(QStringLiteral("Der Schlüssel konnte nicht wiederhergestellt werden:\n\n") + fehler +
                               QStringLiteral("\n\nEs wurde nichts verändert."));
        return;
    }

    // What the restored key opens becomes readable now, without a new start.
    try {
        // Only active datasets are touched. For each one, pending edits are posted before its
        // sensitive fields are decrypted.
        for (Dataset *ds : bankdatenDatasets()) {
            if (!ds || !ds->isActive())
                continue;
            PostIfNeeded(ds);
            EntschluessleSensibleFelder(ds);
        }
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
    // The count of unopened values gets every dataset in the list, inactive and null ones
    // included. Its text is appended only when it is not empty.
    QList<const Dataset *> datasets;
    for (Dataset *ds : bankdatenDatasets())
        datasets.append(ds);
    const QString rest = MeldungUngeoeffneteWerte(datasets);
    messages().showMessage(QStringLiteral("Der Schlüssel wurde wiederhergestellt. Die damit geschützten Daten sind "
                                          "jetzt lesbar; neue Daten werden weiter mit dem Schlüssel dieses Computers "
                                          "geschützt.") +
                           (rest.isEmpty() ? QString() : QStringLiteral("\n\n") + rest));
}

// The same check as at the end of a restore, but silent when every value is open.
void ZeigeWarnungUngeoeffneteWerte() {
    QList<const Dataset *> datasets;
    for (Dataset *ds : bankdatenDatasets())
        datasets.append(ds);
    const QString meldung = MeldungUngeoeffneteWerte(datasets);
    if (!meldung.isEmpty())
        messages().showMessage(meldung);
}
