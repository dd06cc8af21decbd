#pragma once
// Files a ward keeps in its own folder below the data folder
// ("Betreute/<ID>/<Art>/<Jahr>/"): written owner-only, whole or not at all, never
// through a link on the way and never over a file already there.
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Writes `inhalt` as `name` (a plain file name) into `datenOrdner`/`schritte`…; a name
// taken gets " (2)", " (3)", …. Returns the path written. AppError (German) when the
// name is no plain file name, a link is in the way or the write fails.
QString BeimBetreutenAblegen(const QString &datenOrdner, const QStringList &schritte, const QString &name,
                             QByteArrayView inhalt);

// True when `name` is a plain file name: no folder, no "..", no backslash.
bool IstEinfacherDateiname(const QString &name);

// Calls `zeile(t, r, schluessel)` for every stored row of `ds` whose "BetreuteID" is
// `betreuteId`; `schluessel` is the row's key in field `schluesselFeld`.
template <typename F>
void ZeilenDesBetreuten(const Dataset *ds, const char *schluesselFeld, int betreuteId, F zeile) {
    if (!ds || !ds->isActive())
        return;
    const int id = ds->findFieldDef(QLatin1String(schluesselFeld)),
              bid = ds->findFieldDef(QLatin1String("BetreuteID"));
    ds->forEachStored([&](const RowTable &t, size_t r) {
        qint64 w = 0, schluessel = 0;
        if (!t.readInt(r, bid, w) || (betreuteId > 0 && w != betreuteId))
            return;
        t.readInt(r, id, schluessel);
        zeile(t, r, int(schluessel));
    });
}
