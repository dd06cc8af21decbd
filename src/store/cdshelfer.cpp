/*
 * Finds the module's datasets and their fields by name, ignoring letter case and surrounding
 * blanks. FindeCDS scans the module's children. FeldAusDatasetOderKomponente tries ever wider
 * matches, ending with field components anywhere in the module, and ErstesFeld and FeldInteger
 * apply it to lists of candidate names. Lookups catch exceptions and return null or 0, and the
 * last three functions act only on an open or existing dataset.
 */
#include "cdshelfer.h"

#include "datamodule.h"

namespace {

bool gleichOhneGross(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool passtGetrimmt(const Field *f, const QString &trimmedName) {
    return gleichOhneGross(f->fieldName().trimmed(), trimmedName) ||
           gleichOhneGross(f->objectName().trimmed(), trimmedName);
}

// Field components below `owner` (datasets own their fields; the module owns datasets).
QList<Field *> feldKomponenten(const QObject *owner) {
    return owner ? owner->findChildren<Field *>() : QList<Field *>();
}

} // namespace

Dataset *FindeCDS(const QString &name) {
    if (!DataModule3 || name.isEmpty())
        return nullptr;
    for (QObject *c : DataModule3->children())
        if (gleichOhneGross(c->objectName(), name))
            return qobject_cast<Dataset *>(c);
    return nullptr;
}

Field *FeldAusDatasetOderKomponente(Dataset *dataset, const QString &name) {
    if (!dataset || !dataset->isActive() || name.isEmpty())
        return nullptr;
    try {
        if (Field *f = dataset->findField(name))
            return f;
        // Example: the request " NZS " against a field named "NZS" followed by blanks fails in
        // findField, but both sides trim to "NZS" and match here.
        const QString trimmed = name.trimmed();
        for (Field *f : dataset->fields())
            if (passtGetrimmt(f, trimmed))
                return f;
        for (Field *f : feldKomponenten(dataset))
            if (f->dataset() == dataset && gleichOhneGross(f->objectName(), name))
                return f;
        // The module-wide list is built once and serves both passes: an exact component name
        // first, then trimmed field or component names.
        const QList<Field *> imModul = feldKomponenten(DataModule3);
        for (Field *f : imModul)
            if (f->dataset() == dataset && gleichOhneGross(f->objectName(), name))
                return f;
        for (Field *f : imModul)
            if (f->dataset() == dataset && passtGetrimmt(f, trimmed))
                return f;
    } catch (const std::exception &) {
    }
    return nullptr;
}

Field *ErstesFeld(Dataset *dataset, const QStringList &names) {
    if (!dataset || !dataset->isActive())
        return nullptr;
    for (const QString &n : names)
        if (Field *f = FeldAusDatasetOderKomponente(dataset, n))
            return f;
    return nullptr;
}

int FeldInteger(Dataset *dataset, const QStringList &names) {
    try {
        const Field *f = ErstesFeld(dataset, names);
        if (!f || f->isNull())
            return 0;
        return f->asInteger();
    } catch (const std::exception &) {
        return 0;
    }
}

void CheckBrowseModeWennAktiv(Dataset *dataset) {
    if (dataset && dataset->isActive())
        dataset->checkBrowseMode();
}

bool FieldDefVorhanden(const Dataset *dataset, const QString &name) {
    return dataset && dataset->findFieldDef(name) >= 0;
}

void FieldDefAddWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size) {
    // An existing definition of that name is kept even when its type or size differ from the ones
    // given.
    if (dataset && !FieldDefVorhanden(dataset, name))
        dataset->addFieldDef(name, type, size);
}

