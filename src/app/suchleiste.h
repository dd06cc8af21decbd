#pragma once
// The search field above the ward selector: typing shows at once the wards that match
// (name, file number, court, address, IBAN, notes, contact log, post), grouped by
// ward with the place found; choosing a result shows that ward.
class QVBoxLayout;
class QWidget;

// Puts the search field and its result list into `layout` of `fenster`.
void SuchleisteEinrichten(QWidget *fenster, QVBoxLayout *layout);
