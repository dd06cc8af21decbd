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
        const QString trimmed = name.trimmed();
        for (Field *f : dataset->fields())
            if (passtGetrimmt(f, trimmed))
                return f;
        for (Field *f : feldKomponenten(dataset))
            if (f->dataset() == dataset && gleichOhneGross(f->objectName(), name))
                return f;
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

QString FeldText(Dataset *dataset, const QStringList &names) {
    try {
        const Field *f = ErstesFeld(dataset, names);
        if (!f || f->isNull())
            return {};
        return f->asString().trimmed();
    } catch (const std::exception &) {
        return {};
    }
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

bool FeldZahl(Dataset *dataset, const QStringList &names, double &value) {
    value = 0;
    try {
        const Field *f = ErstesFeld(dataset, names);
        if (!f || f->isNull())
            return false;
        value = f->asFloat();
        return true;
    } catch (const std::exception &) {
        value = 0;
        return false;
    }
}

Field *FindFieldAny(Dataset *dataset, const QStringList &names) {
    if (!dataset || !dataset->isActive())
        return nullptr;
    for (const QString &n : names)
        if (Field *f = dataset->findField(n))
            return f;
    return nullptr;
}

namespace {

Field *beschreibbaresFeld(Dataset *dataset, const QString &name) {
    if (!dataset || !dataset->isActive())
        return nullptr;
    Field *f = FeldAusDatasetOderKomponente(dataset, name);
    return f && !f->isReadOnly() ? f : nullptr;
}

} // namespace

void UInt(Dataset *dataset, const QString &name, int value) {
    if (Field *f = beschreibbaresFeld(dataset, name))
        f->setValue(value);
}

void UText(Dataset *dataset, const QString &name, const QString &value) {
    if (Field *f = beschreibbaresFeld(dataset, name))
        f->setValue(value);
}

void UTextMehrere(Dataset *dataset, const QStringList &names, const QString &value) {
    for (const QString &n : names)
        UText(dataset, n, value);
}

void UDatum(Dataset *target, const QString &targetName, Dataset *source, const QStringList &sourceNames) {
    Field *ziel = beschreibbaresFeld(target, targetName);
    if (!ziel)
        return;
    try {
        const Field *quelle = ErstesFeld(source, sourceNames);
        if (quelle && !quelle->isNull()) {
            ziel->setValue(quelle->asDateTime());
            return;
        }
    } catch (const std::exception &) {
        // falls through: a date that cannot be copied leaves the target empty
    }
    ziel->clear();
}

void CheckBrowseModeWennAktiv(Dataset *dataset) {
    if (dataset && dataset->isActive())
        dataset->checkBrowseMode();
}

void CdsAlleSaetzeLoeschen(Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return;
    dataset->setFiltered(false);
    dataset->first();
    while (!dataset->isEmpty())
        dataset->remove();
}

bool FieldDefVorhanden(const Dataset *dataset, const QString &name) {
    return dataset && dataset->findFieldDef(name) >= 0;
}

void FieldDefAddWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size) {
    if (dataset && !FieldDefVorhanden(dataset, name))
        dataset->addFieldDef(name, type, size);
}

