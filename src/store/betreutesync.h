#pragma once
// Keeping the detail datasets on the current ward (the current record of cdsBetreute).
// Seven detail datasets are put on a filter "BetreuteID = " + key each time the ward
// changes; the advance directive and the booking protocol keep their master link.
#include <functional>

class Dataset;

// Installs `handler` as the wards' after-scroll handler (replacing any earlier one).
// Nothing happens without data module, wards dataset or handler.
void BetreuteAfterScrollVerbinden(std::function<void(Dataset &)> handler);
// The after-scroll work: the detail datasets follow the ward, then the booking filter
// and totals are applied again.
void BetreuteAfterScroll(Dataset &dataSet);
// Connects the new-record defaults to the seven datasets.
void DetailNewRecordEventsVerbinden();
// Puts the seven datasets on the current ward.
void SyncAllDetailsToCurrentBetreute();
// Puts one dataset on the ward: a pending record is posted (taking the ward's key when
// it has none), the master link and order are removed and the filter set.
void DetailCDSAufBetreuteIDFiltern(Dataset *dataset, int betreuteId);
// Puts a detail dataset in browse state on the current ward when its filter still
// names another one (after a record was added while a new ward got its key); the
// current record stays.
void DetailNachziehenWennNoetig(Dataset *dataset);
