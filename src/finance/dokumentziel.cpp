/*
 * Sets up finance documents and writes them: the report builder prepared and the ward's details
 * synchronised first, the package written readable by its owner only, field texts read with
 * protected values blanked out.
 */
#include "dokumentziel.h"

#include "dataset/dataset.h"
#include "documents/berichtbauer.h"
#include "documents/odtpaket.h"
#include "protect/protect.h"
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

QString FinanzFeldText(const Dataset *ds, std::initializer_list<const char *> kandidaten) {
    QStringList namen;
    for (const char *k : kandidaten)
        namen << QString::fromUtf8(k);
    const QString t = BA_FeldText(ds, namen);
    // A value still in protected form becomes empty, so the document shows a gap instead of that
    // text.
    return IstVerschluesseltText(t) ? QString() : t;
}

bool FinanzLeerOderZu(const Dataset *ds) { return !ds || !ds->isActive() || ds->isEmpty(); }
