#include "speicherort.h"

#include "documents/dokumentablage.h"
#include "store/nutzerziel.h"
#include "views/xmlbackup.h"

namespace {

// The answer with its ending, checked again: the ending makes another name.
QString mitEndungErfragen(const FileDialogRequest &anfrage, QString (*endung)(const QString &)) {
    const QString gewaehlt = SpeicherortErfragen(anfrage);
    if (gewaehlt.isEmpty())
        return {};
    const QString ziel = endung(gewaehlt);
    NutzerZielPruefen(ziel);
    return ziel;
}

} // namespace

QString SpeicherortErfragen(FileDialogRequest anfrage) {
    anfrage.confirmOverwrite = true;
    const QString gewaehlt = fileDialogs().saveFileName(anfrage);
    if (!gewaehlt.isEmpty())
        NutzerZielPruefen(gewaehlt);
    return gewaehlt;
}

QString XmlBackupZielErfragen() { return mitEndungErfragen(XmlBackupZielAnfrage(), XmlBackupMitZipEndung); }

QString OdtZielErfragen(const QString &titel, const QString &dateiName, const QString &ordner) {
    return mitEndungErfragen(OdtZielAnfrage(titel, dateiName, ordner), MitOdtEndung);
}
