#pragma once
// The bank's references of imported bookings, kept beside the booking protocol: the
// bank's own reference and the end-to-end reference of the payment, so that the same
// booking from another export of the account (a CSV after a camt.053, or the reverse)
// is recognised. The dataset has a file of its own ("cdsBuchgReferenz.xml"), so that
// the booking file stays as older versions read it. No field of it is sensitive.
#include <QHash>
#include <QStringList>

class TDataModule3;

class Dataset;

// Creates "dsBuchgReferenz" and "cdsBuchgReferenz" as components of the module with
// their definitions and field objects (BuchungID: the booking's ID; BankReferenz;
// EndToEndReferenz), and gives the dataset its file in the data folder. The load and
// save of all data then include it like the others.
void ErzeugeBuchungsReferenzDataset(TDataModule3 &modul);

// The module's "cdsBuchgReferenz"; null before it is created.
Dataset *BuchungsReferenzDataset(TDataModule3 &modul);

// The references kept per booking ID (empty ones left out).
QHash<int, QStringList> BuchungsReferenzen(TDataModule3 &modul);
