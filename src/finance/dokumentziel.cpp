#include "dokumentziel.h"

#include "documents/berichtbauer.h"
#include "documents/odtpaket.h"
#include "store/betreutesync.h"
#include "dienste/filedialogs.h"

#include <QFile>
#include <QStandardPaths>

QString DokumenteOrdner() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

void FinanzDokumentBeginnen() {
    BA_Vorbereiten();
    SyncAllDetailsToCurrentBetreute();
}

QString MitOdtEndung(const QString &path) {
    if (path.endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".odt");
}

QString OdtZielErfragen(const QString &titel, const QString &dateiName) {
    FileDialogRequest anfrage;
    anfrage.title = titel;
    anfrage.filter = QStringLiteral("LibreOffice Writer Dokument (*.odt)|*.odt");
    anfrage.defaultExtension = QStringLiteral("odt");
    anfrage.proposedName = dateiName;
    anfrage.initialFolder = DokumenteOrdner();
    anfrage.confirmOverwrite = true;
    const QString gewaehlt = fileDialogs().saveFileName(anfrage);
    return gewaehlt.isEmpty() ? QString() : MitOdtEndung(gewaehlt);
}

void OdtDokumentSchreiben(const QString &path, const QString &body) {
    BA_CreateOdtA4(path, body);
    // The document holds a ward's personal and financial data.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
