#include "dokumentziel.h"

#include "documents/berichtbauer.h"
#include "documents/odtpaket.h"
#include "store/betreutesync.h"

#include <QFile>

void FinanzDokumentBeginnen() {
    BA_Vorbereiten();
    SyncAllDetailsToCurrentBetreute();
}

void OdtDokumentSchreiben(const QString &path, const QString &body) {
    BA_CreateOdtA4(path, body);
    // The document holds a ward's personal and financial data.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
