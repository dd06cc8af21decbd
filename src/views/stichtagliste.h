#pragma once
// The deadline list "Stichtage": every court deadline from seven days ago to thirty
// days ahead, with the days left, a status text and an instruction. The list lives in
// a dataset made at run time ("cdsStichtageRuntime") that is never written to a file.
#include "dataset/dataset.h"

#include <QList>
#include <QString>


// The deadline dataset and its data source; null until the first rebuild and again
// once their owner (the main window) is gone.
extern Dataset *gCdsStichtage;
extern DataSource *gDsStichtage;

// Creates the deadline dataset and its data source once, owned by `owner`.
void StichtagListeDatasetSicherstellen(QObject *owner);
// Adds a field definition unless one of that name exists (letter case ignored).
void StichtagCDSFeldWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size);
QString StichtagStatusText(int tage);

// Empties the deadline dataset and fills it from the courts (steps after the window's
// part), read from the stored records of wards, courts and residences: none of them
// moves or changes its settings, and no detail synchronisation runs. Nothing happens
// without the dataset.
void StichtagListeNeuAufbauen();

// The columns of the deadline grid, in fixed order.
struct StichtagGridSpalte {
    QString feldName;
    QString titel;
    int breitePx = 0;
};
QList<StichtagGridSpalte> StichtagGridSpalten();
