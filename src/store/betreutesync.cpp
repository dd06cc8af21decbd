/*
 * Detail datasets are kept on the ward that is current in cdsBetreute. After each scroll, the
 * seven detail datasets are refiltered on the ward's key, and then the booking protocol's filter
 * and totals are switched on again. Refiltering posts any pending record, drops master link and
 * index order, and sets a "BetreuteID = <key>" filter. The dataset that detailImNeuanlegen returns
 * is left out of the sweep. DetailNachziehenWennNoetig refilters one browsing dataset only when
 * its filter names another ward, and it keeps the position.
 */
#include "betreutesync.h"

#include "berechnung.h"
#include "cdshelfer.h"
#include "datamodule.h"

namespace {

QList<Dataset *> synchronisierteDatasets(TDataModule3 *m) {
    return {m->cdsAmtsgericht, m->cdsEinrichtung, m->cdsFinanzen, m->cdsKonten,
            m->cdsBericht,     m->cdsRechLegung,  m->cdsVermoegen};
}

} // namespace

void BetreuteAfterScrollVerbinden(std::function<void(Dataset &)> handler) {
    if (!DataModule3 || !DataModule3->cdsBetreute || !handler)
        return;
    // A single handler slot: each call replaces the earlier handler.
    DataModule3->cdsBetreute->afterScroll = std::move(handler);
}

void BetreuteAfterScroll(Dataset &) {
    SyncAllDetailsToCurrentBetreute();
    BuchgProtokAggregateUndFilterEinschalten();
}

void DetailNewRecordEventsVerbinden() {
    TDataModule3 *m = DataModule3;
    if (!m)
        return;
    for (Dataset *ds : synchronisierteDatasets(m))
        if (ds)
            ds->onNewRecord = [m](Dataset &d) { m->DetailCDSNewRecord(d); };
}

void SyncAllDetailsToCurrentBetreute() {
    TDataModule3 *m = DataModule3;
    if (!m || !m->cdsBetreute || !m->cdsBetreute->isActive() || m->cdsBetreute->isEmpty())
        return;
    const Field *id = m->cdsBetreute->findField(QStringLiteral("BetreuteID"));
    // A ward without a key gives 0, and so the filter "BetreuteID = 0".
    const int betreuteId = id && !id->isNull() ? id->asInteger() : 0;
    for (Dataset *ds : synchronisierteDatasets(m))
        if (ds != m->detailImNeuanlegen())
            DetailCDSAufBetreuteIDFiltern(ds, betreuteId);
}

void DetailNachziehenWennNoetig(Dataset *dataset) {
    TDataModule3 *m = DataModule3;
    if (!m || !dataset || !dataset->isActive() || !m->cdsBetreute || !m->cdsBetreute->isActive() ||
        m->cdsBetreute->isEmpty() || dataset->state() != DatasetState::Browse)
        return;
    const Field *id = m->cdsBetreute->findField(QStringLiteral("BetreuteID"));
    const int betreuteId = id && !id->isNull() ? id->asInteger() : 0;
    // The filter text is compared exactly as DetailCDSAufBetreuteIDFiltern writes it, so an
    // unchanged ward costs nothing.
    if (dataset->isFiltered() && dataset->filter() == QStringLiteral("BetreuteID = ") + QString::number(betreuteId))
        return;
    // The record just added stays the current one.
    const Bookmark position = dataset->isEmpty() ? Bookmark() : dataset->getBookmark();
    DetailCDSAufBetreuteIDFiltern(dataset, betreuteId);
    if (!position.isNull() && dataset->bookmarkValid(position))
        dataset->gotoBookmark(position);
}

void DetailCDSAufBetreuteIDFiltern(Dataset *dataset, int betreuteId) {
    if (!dataset || !dataset->isActive())
        return;
    Field *feld = dataset->findField(QStringLiteral("BetreuteID"));
    if (!feld)
        return;
    AnzeigeAngehalten pause(dataset);
    // A pending edit or insert is posted before the filter changes. It takes the ward's key only
    // when its field is empty, writable and the key is positive.
    if (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert) {
        if (betreuteId > 0 && !feld->isReadOnly() && feld->isNull())
            feld->setValue(betreuteId);
        dataset->post();
    }
    dataset->setFiltered(false);
    try {
        dataset->setMasterSource(nullptr);
        dataset->setMasterFields(QString());
        dataset->setIndexFieldNames(QString());
    } catch (const std::exception &) {
        // A link that cannot be removed leaves at worst the ward's records ordered by key.
    }
    dataset->setFilterOptions({});
    dataset->setFilter(QStringLiteral("BetreuteID = ") + QString::number(betreuteId));
    dataset->setFiltered(true);
    // After filtering, the cursor goes to the first of the ward's records.
    if (!dataset->isEmpty())
        dataset->first();
}

