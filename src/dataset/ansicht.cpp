#include "ansicht.h"

#include <exception>

namespace {

bool istEditiert(const Dataset *ds) {
    return ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
}

TCDSFilterMerker merken(Dataset *dataset) {
    TCDSFilterMerker m;
    m.CDS = dataset;
    if (!dataset || !dataset->isActive())
        return m;
    m.Filtered = dataset->isFiltered();
    m.Filter = dataset->filter();
    m.FilterOptions = dataset->filterOptions();
    m.MasterSource = dataset->masterSource();
    m.MasterFields = dataset->masterFields();
    m.IndexFieldNames = dataset->indexFieldNames();
    return m;
}

void ausschalten(Dataset *dataset) {
    if (istEditiert(dataset))
        dataset->post();
    dataset->setFiltered(false);
    dataset->setFilter(QString());
    dataset->setFilterOptions({});
    dataset->setMasterSource(nullptr);
    dataset->setMasterFields(QString());
    dataset->setIndexFieldNames(QString());
}

// Puts filter, master link and order back. Every step is tried, also after one
// failed; the first failure is passed on at the end.
void wiederherstellen(const TCDSFilterMerker &merker) {
    Dataset *ds = merker.CDS;
    if (!ds || !ds->isActive())
        return;
    AnzeigeAngehalten pause(ds);
    std::exception_ptr fehler;
    const auto schritt = [&](auto &&f) {
        try {
            f();
        } catch (...) {
            if (!fehler)
                fehler = std::current_exception();
        }
    };
    schritt([&] { ds->setFiltered(false); });
    schritt([&] { ds->setIndexFieldNames(merker.IndexFieldNames); });
    schritt([&] { ds->setMasterSource(merker.MasterSource); });
    schritt([&] { ds->setMasterFields(merker.MasterFields); });
    bool filterDa = true;
    schritt([&] {
        filterDa = false;
        ds->setFilter(merker.Filter);
        ds->setFilterOptions(merker.FilterOptions);
        filterDa = true;
    });
    // A filter text that no longer parses is not switched on in place of the old one.
    if (filterDa)
        schritt([&] { ds->setFiltered(merker.Filtered); });
    if (fehler)
        std::rethrow_exception(fehler);
}

} // namespace

AlleSaetzeFreigestellt::AlleSaetzeFreigestellt(Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return;
    m_ds = dataset;
    m_merker = merken(dataset);
    m_ds->disableControls();
    try {
        if (!m_ds->isEmpty())
            m_position = m_ds->getBookmark();
        ausschalten(m_ds);
    } catch (...) {
        // An edit of the user's that could not be posted stays as it is.
        zurueck(false);
        throw;
    }
    m_ausnahmen = std::uncaught_exceptions();
}

AlleSaetzeFreigestellt::~AlleSaetzeFreigestellt() { zurueck(std::uncaught_exceptions() > m_ausnahmen); }

void AlleSaetzeFreigestellt::zurueck(bool abgebrochen) noexcept {
    if (!m_ds)
        return;
    Dataset *ds = m_ds;
    m_ds = nullptr;
    try {
        // Left by a failure: a record half changed goes back to its values before the
        // edit. Otherwise putting the view back posts it, as any move does.
        if (abgebrochen && istEditiert(ds))
            ds->cancel();
    } catch (...) {
    }
    try {
        wiederherstellen(m_merker);
    } catch (...) {
        // what could be put back is back
    }
    try {
        if (!m_position.isNull() && ds->isActive() && ds->bookmarkValid(m_position))
            ds->gotoBookmark(m_position);
    } catch (...) {
    }
    ds->freeBookmark(m_position);
    ds->enableControls();
}
