#pragma once
// The total balance of one ward's bank accounts (cdsKonten), over the accounts of all
// wards whatever the filter in force, optionally with one text line per account.
#include <QString>

// With a ward key of 0 or less every account counts; an account without ward key
// counts for every ward. `details`, when given, receives one line per account
// ("Konto Giro bei Hausbank, IBAN …, Stichtag …: 1.234,50 €"), lines separated by
// "\n". A protected IBAN (one that could not be unprotected) is left out of its line.
// The accounts' filter, position and display are restored on every path.
double SummeKontenFuerBetreute(int betreuteId, QString *details = nullptr);
