#pragma once
// What a dataset shows (filter, master link, order, current record, display updates),
// set aside while a routine must walk every stored record and change it, and put
// back afterwards. Routines that only read use Dataset::forEachStored instead and
// move nothing.
#include "dataset.h"

#include <QString>

// Suspends the display updates of a dataset's controls for its lifetime (null-safe).
class AnzeigeAngehalten {
public:
    explicit AnzeigeAngehalten(Dataset *dataset) : m_dataset(dataset) {
        if (m_dataset)
            m_dataset->disableControls();
    }
    ~AnzeigeAngehalten() {
        if (m_dataset)
            m_dataset->enableControls();
    }
    AnzeigeAngehalten(const AnzeigeAngehalten &) = delete;
    AnzeigeAngehalten &operator=(const AnzeigeAngehalten &) = delete;

private:
    Dataset *m_dataset;
};

// The saved view settings of one dataset (not owning the dataset or the source).
struct TCDSFilterMerker {
    Dataset *CDS = nullptr;
    bool Filtered = false;
    QString Filter;
    ::FilterOptions FilterOptions;
    DataSource *MasterSource = nullptr;
    QString MasterFields;
    QString IndexFieldNames;
};

// The scope guard for "set the view aside, walk every record, put it back": for its
// lifetime the dataset shows every stored record in stored order with its display
// updates suspended (a pending edit is posted first); on leaving, whatever way,
// filter, link and order come back (each step tried, also after one failed), then the
// current record (when it is still shown), then the display updates. Left
// by an exception, a record still being edited is cancelled first (no half-changed
// record stays). Null-safe; a closed dataset is left alone.
class AlleSaetzeFreigestellt {
public:
    explicit AlleSaetzeFreigestellt(Dataset *dataset);
    ~AlleSaetzeFreigestellt();
    AlleSaetzeFreigestellt(const AlleSaetzeFreigestellt &) = delete;
    AlleSaetzeFreigestellt &operator=(const AlleSaetzeFreigestellt &) = delete;

private:
    void zurueck(bool abgebrochen) noexcept;

    Dataset *m_ds = nullptr;
    int m_ausnahmen = 0;
    TCDSFilterMerker m_merker;
    Bookmark m_position;
};
