#include "kontenschluessel.h"

#include "datamodule.h"
#include "einstellungen.h"
#include "dataset/ansicht.h"
#include "dataset/dataset.h"

#include <algorithm>

namespace {
int gBeimLaden = 0;

// The highest key ever given here, so that a deleted account's key is not given again.
const QString kHoechsterSchluessel = QStringLiteral("HoechsteKontoID");

int gemerkterHoechster() {
    bool ok = false;
    const int n = EinstellungLesen(kHoechsterSchluessel).value_or(QString()).toInt(&ok);
    return ok ? n : 0;
}

const QString &kontoIdFeld() {
    static const QString name = QStringLiteral("KontoID");
    return name;
}
} // namespace

int NaechsterKontoSchluessel(const TDataModule3 &modul) {
    int hoechster = 0;
    for (QObject *c : modul.children()) {
        const auto *ds = qobject_cast<const Dataset *>(c);
        if (!ds || !ds->isActive())
            continue;
        const int spalte = ds->findFieldDef(kontoIdFeld());
        if (spalte < 0)
            continue;
        for (const QVariant &v : ds->storedColumn(spalte))
            if (!v.isNull())
                hoechster = std::max(hoechster, v.toInt());
    }
    hoechster = std::max(hoechster, gemerkterHoechster());
    // A record being entered holds its key only in its fields.
    if (modul.cdsKonten && modul.cdsKonten->isActive())
        if (const Field *f = modul.cdsKonten->findField(kontoIdFeld()); f && !f->isNull())
            hoechster = std::max(hoechster, f->asInteger());
    return hoechster + 1;
}

void KontoSchluesselEinrichten(TDataModule3 &modul) {
    if (!modul.cdsKonten)
        return;
    modul.cdsKonten->beforePost = [m = &modul](Dataset &ds) {
        if (ds.beforeStore)
            return; // the office's server gives the key
        Field *id = ds.findField(kontoIdFeld());
        if (!id || (!id->isNull() && id->asInteger() > 0))
            return;
        id->setValue(QVariant()); // a key of 0 is no key either
        const int neu = NaechsterKontoSchluessel(*m);
        id->setValue(neu);
        try {
            EinstellungSetzen(kHoechsterSchluessel, QString::number(neu));
        } catch (const std::exception &) {
            // Without the note the keys of the stored records still keep it from coming back.
        }
    };
}

int KontenOhneSchluesselNummerieren(TDataModule3 &modul) {
    Dataset *konten = modul.cdsKonten;
    if (!konten || !konten->isActive() || konten->beforeStore)
        return 0;
    const int spalte = konten->findFieldDef(kontoIdFeld());
    if (spalte < 0)
        return 0;
    const QVector<QVariant> ids = konten->storedColumn(spalte);
    if (std::none_of(ids.begin(), ids.end(), [](const QVariant &v) { return v.isNull() || v.toInt() <= 0; }))
        return 0;
    int anzahl = 0;
    const AlleSaetzeFreigestellt alle(konten);
    for (konten->first(); !konten->eof(); konten->next()) {
        Field *id = konten->fieldByName(kontoIdFeld());
        if (!id->isNull() && id->asInteger() > 0)
            continue;
        konten->edit();
        const int neu = NaechsterKontoSchluessel(modul);
        id->setValue(neu);
        konten->post();
        ++anzahl;
        try {
            EinstellungSetzen(kHoechsterSchluessel, QString::number(neu));
        } catch (const std::exception &) {
        }
    }
    return anzahl;
}

int KontenBeimLadenNummeriert() { return gBeimLaden; }
void setzeKontenBeimLadenNummeriert(int anzahl) { gBeimLaden = anzahl; }
