#include "jetztverschluesseln.h"

#include "protect/protect.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/geschuetztspeichern.h"
#include "dienste/services.h"

#include <QFile>

namespace {

struct Zaehler {
    int tabellen = 0;
    int dateien = 0;
    int mitKennzeichen = 0;
};

bool DateiHatKennzeichen(const QString &pfad) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return false;
    return datei.readAll().contains(ENC_PREFIX.toLatin1());
}

// Writes one dataset in protected form to all its files (through the one protected
// write of the store) and counts what it wrote. A failure goes on to the caller.
void DatasetVerschluesseltSchreiben(Dataset *ds, const QString &dataDir, Zaehler &zaehler) {
    if (!ds->isActive()) {
        try {
            ds->open();
        } catch (...) {
        }
    }
    if (!ds->isActive() || !CdsHatSensibleFelder(ds))
        return;

    ++zaehler.tabellen;
    PostIfNeeded(ds);
    try {
        ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
    } catch (...) {
    }
    const QStringList ziele = BuildCDSDateiKandidaten(ds, dataDir);
    SpeichereDatasetGeschuetzt(ds, ziele);
    for (const QString &eintrag : ziele) {
        const QString ziel = eintrag.trimmed();
        if (ziel.isEmpty())
            continue;
        ++zaehler.dateien;
        if (DateiHatKennzeichen(ziel))
            ++zaehler.mitKennzeichen;
    }
}

} // namespace

void BankdatenJetztVerschluesseln() {
    if (!DataModule3)
        return;
    if (!messages().askYesNo(QStringLiteral("Bankdaten verschlüsseln"),
                             QStringLiteral("Die vorhandenen Bankdaten-XML-Dateien werden jetzt verschlüsselt "
                                            "gespeichert.\n\nVorher werden automatisch Klartext-Backups angelegt."
                                            "\n\nFortfahren?"),
                             MsgIcon::Question))
        return;

    const QString dataDir = DataDir();
    Zaehler zaehler;
    try {
        for (Dataset *ds : {DataModule3->cdsFinanzen, DataModule3->cdsKonten, DataModule3->cdsLogin,
                            DataModule3->cdsEinrichtung})
            if (ds)
                DatasetVerschluesseltSchreiben(ds, dataDir, zaehler);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
        return;
    }

    messages().showMessage(QStringLiteral("Bankdaten-Verschlüsselung abgeschlossen.\n\n") +
                           QStringLiteral("Tabellen geprüft: ") + QString::number(zaehler.tabellen) +
                           QStringLiteral("\n") + QStringLiteral("XML-Dateien gespeichert: ") +
                           QString::number(zaehler.dateien) + QStringLiteral("\n") +
                           QStringLiteral("Dateien mit ENC:v1:-Kennzeichen: ") +
                           QString::number(zaehler.mitKennzeichen) + QStringLiteral("\n\n") +
                           QStringLiteral("Bitte jetzt im DATA-Ordner prüfen: IBAN/Login/BIC sollten dort mit "
                                          "ENC:v1: beginnen."));
}
