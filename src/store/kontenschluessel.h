#pragma once
// The keys of the ward's accounts in the data folder. Bookings, dated balances and the
// import refer to an account by its key, so every account needs one, and a key once
// given is never given to another account (a deleted account's references must not
// pass to a new one). In the office the server gives the keys.
class TDataModule3;

// The next free account key: above every key an account or a record referring to an
// account (any dataset of the module with a "KontoID" column) holds.
int NaechsterKontoSchluessel(const TDataModule3 &modul);

// A new account of the data folder gets the next free key when it is posted without
// one; while someone else keeps the records (the office's server) it is left to them.
void KontoSchluesselEinrichten(TDataModule3 &modul);

// Gives every stored account without key the next free one (posted, so the next save
// writes it). Returns how many got one.
int KontenOhneSchluesselNummerieren(TDataModule3 &modul);

// How many accounts the last load of the data folder gave a key (for the window's note).
int KontenBeimLadenNummeriert();
void setzeKontenBeimLadenNummeriert(int anzahl);
