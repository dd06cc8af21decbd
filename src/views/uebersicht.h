#pragma once
// The overview "Auf einen Blick!": one row per ward with court file number, court
// (postcode, town, telephone) and residence, rebuilt from the wards, courts and
// residences. A snapshot of the moment of the rebuild; every rebuild replaces it.
#include <QList>
#include <QString>

class Dataset;

// True while a rebuild runs: events fired by moving the datasets must not start another.
extern bool gBaueUebersichtAktiv;

// Gives a closed (or fieldless) overview without any definitions the larger schema
// and creates it empty. A dataset that is open with fields, or null, is left alone.
void CdsUebersichtSchemaSicherstellen(Dataset *uebersicht);

// Rebuilds cdsUebersicht: one row per ward in the stored order of the wards, numbered
// from 1, with the first court and residence record of the ward; a hint row when there
// is no ward. Wards, courts and residences are read from their stored records (a
// pending edit is posted first): none of them moves, changes its filter or order, or
// runs its after-scroll handler (the detail synchronisation). A failure is passed on.
void BaueCdsUebersichtAusDaten();

// One column of the overview grid.
struct UebersichtGridSpalte {
    QString feldName; // the field's actual name (trailing blanks included)
    QString titel;
    int breitePx = 0;
};
// The columns of the overview grid, in fixed order, for the fields the dataset has.
// Empty for a null or closed dataset.
QList<UebersichtGridSpalte> UebersichtGridSpalten(Dataset *uebersicht);
