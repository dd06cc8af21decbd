#pragma once
// Field and view helpers over the datasets of the data module. Fields are found by
// lists of candidate names (current name, older names, component name), so that the
// callers work with the persistent fields, with fields made at run time and with
// files of older program versions. Readers never fail: a missing dataset, field or
// value gives null, "", 0 or false. Writers skip a missing or read-only field.
// The view guards (AnzeigeAngehalten, TCDSFilterMerker, AlleSaetzeFreigestellt) come
// from the engine, so that the layers below the store share them.
#include "dataset/ansicht.h"
#include "dataset/dataset.h"

#include <QString>
#include <QStringList>

// The client dataset of that component name in the data module (letter case ignored).
Dataset *FindeCDS(const QString &name);

// A field of `dataset` by field name or component name, letter case and surrounding
// blanks ignored ("NZS" finds "NZS" followed by blanks). Null for a closed dataset.
Field *FeldAusDatasetOderKomponente(Dataset *dataset, const QString &name);
// The field of the first candidate name that finds one.
Field *ErstesFeld(Dataset *dataset, const QStringList &names);
int FeldInteger(Dataset *dataset, const QStringList &names); // 0 for null

// Posts a pending change (or cancels an unchanged edit) of an open dataset.
void CheckBrowseModeWennAktiv(Dataset *dataset);

bool FieldDefVorhanden(const Dataset *dataset, const QString &name);
void FieldDefAddWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size);

