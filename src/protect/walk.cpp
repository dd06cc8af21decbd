// The walks that convert every sensitive value of a dataset and the widening of the
// sensitive field sizes in memory.
#include "protect.h"

#include "dataset/ansicht.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <functional>

namespace {

constexpr int kZielBreite = 1024;

bool IstTextfeld(FieldType t) { return t == FieldType::String || t == FieldType::WideString; }

QString ZuKurzText(const Dataset *ds, const Field *f) {
    return QStringLiteral("Das Feld ") + ds->name() + QLatin1Char('.') + f->fieldName() +
           QStringLiteral(" ist fuer die Verschluesselung zu kurz. Bitte Feldbreite pruefen.");
}

// The sensitive fields of a dataset: data fields holding text that may be written.
QList<Field *> SensibleFelder(const Dataset *dataset) {
    const QString name = dataset->name();
    QList<Field *> felder;
    for (Field *f : dataset->fields())
        if (f->kind() == FieldKind::Data && !f->isReadOnly() && IstTextfeld(f->dataType()) &&
            IstSensiblesFeldName(name, f->fieldName()))
            felder.append(f);
    return felder;
}

// What a walk does with one non-empty value of a field.
using Umwandlung = std::function<QString(const QString &alt, const Field *feld)>;

// Converts the sensitive values of the current record; edits and posts it once when
// anything changed.
void BearbeiteDatensatz(Dataset *ds, const QList<Field *> &felder, const Umwandlung &umwandeln) {
    bool imEdit = false;
    for (Field *f : felder) {
        if (f->isNull())
            continue;
        const QString alt = f->asString();
        if (alt.isEmpty())
            continue;
        const QString neu = umwandeln(alt, f);
        if (neu == alt)
            continue;
        if (!imEdit) {
            ds->edit();
            imEdit = true;
        }
        f->setAsString(neu);
    }
    if (imEdit)
        ds->post();
}

// Every record of the dataset, whatever filter or link is in force, each converted
// with `umwandeln`; the view is put back afterwards, also on failure.
void WandleSensibleFelder(Dataset *dataset, const Umwandlung &umwandeln) {
    if (!dataset || !dataset->isActive() || !CdsHatSensibleFelder(dataset))
        return;

    const QList<Field *> felder = SensibleFelder(dataset);
    if (felder.isEmpty())
        return;
    // Every record must be seen: filter, link and order are set aside for the walk
    // and come back afterwards, with the current record, also on failure (a record
    // left half converted then goes back to its values before the edit).
    const AlleSaetzeFreigestellt alle(dataset);
    // The records are visited by bookmark, so that a change of order while converting
    // cannot make the walk skip or repeat a record.
    QList<Bookmark> datensaetze;
    for (dataset->first(); !dataset->eof(); dataset->next())
        datensaetze.append(dataset->getBookmark());
    for (const Bookmark &b : std::as_const(datensaetze)) {
        if (!dataset->bookmarkValid(b))
            continue;
        dataset->gotoBookmark(b);
        BearbeiteDatensatz(dataset, felder, umwandeln);
    }
}

} // namespace

void ErsetzeSensibleWerte(Dataset *dataset, const QHash<QString, QString> &neu) {
    if (neu.isEmpty())
        return;
    WandleSensibleFelder(dataset, [&](const QString &alt, const Field *) { return neu.value(alt, alt); });
}

QList<SchutzSpalte> SensibleSpalten(const DataPacket &paket, const Dataset *dataset) {
    QList<SchutzSpalte> spalten;
    if (!dataset || !CdsHatSensibleFelder(dataset))
        return spalten;
    for (const Field *f : SensibleFelder(dataset)) {
        qsizetype spalte = -1;
        for (qsizetype c = 0; c < paket.fields.size() && spalte < 0; ++c)
            if (paket.fields.at(c).name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                spalte = c;
        if (spalte < 0)
            continue;
        // The narrower of the field and its stored column, as a value set in the
        // dataset would be held to.
        int breite = f->size();
        const int gespeichert = paket.fields.at(spalte).size;
        if (gespeichert > 0 && (breite <= 0 || gespeichert < breite))
            breite = gespeichert;
        spalten.append({spalte, breite, ZuKurzText(dataset, f)});
    }
    return spalten;
}

void VerschluessleSensibleWerte(DataPacket &paket, const QList<SchutzSpalte> &spalten) {
    for (const SchutzSpalte &s : spalten) {
        for (QVector<QVariant> &zeile : paket.rows) {
            if (s.spalte >= zeile.size())
                continue;
            const QString alt = zeile.at(s.spalte).toString();
            if (alt.isEmpty())
                continue;
            const QString neu = DPAPIEncryptString(alt);
            if (neu == alt)
                continue;
            if (s.breite > 0 && neu.size() > s.breite)
                throw AppError(s.zuKurz);
            zeile[s.spalte] = neu;
        }
    }
}

void VerschluessleSensibleWerte(DataPacket &paket, const Dataset *dataset) {
    VerschluessleSensibleWerte(paket, SensibleSpalten(paket, dataset));
}

void EntschluessleSensibleFelder(Dataset *dataset) {
    WandleSensibleFelder(dataset, [](const QString &alt, const Field *) { return DPAPIDecryptString(alt); });
    try {
        if (dataset && dataset->isActive() && dataset->changeCount() > 0)
            dataset->mergeChangeLog();
    } catch (...) {
    }
}

void ErweitereCdsFeldgroessenFuerVerschluesselung(Dataset *dataset) {
    if (!dataset)
        return;
    const QString name = dataset->name();
    for (Field *f : dataset->fields()) {
        try {
            if (IstTextfeld(f->dataType()) && IstSensiblesFeldName(name, f->fieldName()) && f->size() < kZielBreite)
                f->setSize(kZielBreite);
        } catch (...) {
        }
    }
    if (dataset->isActive())
        return; // definitions can change only while the dataset is closed
    try {
        for (FieldDef &def : dataset->fieldDefs())
            if (IstTextfeld(def.type) && IstSensiblesFeldName(name, def.name) && def.size < kZielBreite)
                def.size = kZielBreite;
    } catch (...) {
    }
}
