#pragma once
// The letterhead of the court letters as plain values: who writes (the guardian signed
// in), to which court under which file number and report period, about which ward.
// Texts as stored; how a letter trims and lays them out is the letter's business.
#include "akte/fall.h"

#include <QString>

namespace akte {

// The guardian's own data: the profile (address, phone) and the login (bank, tax).
struct Betreuerangaben {
    QString vorname, nachname, strasse, plz, ort, telefon, mobil, fax;
    QString bank, iban, bic, steuerNummer, steuerId;
};

struct Briefkopf {
    Betreuerangaben betreuer;
    Gerichtsakte gericht; // the court of the ward with file number (nzs) and report period
    Betreuter betreute;
};

} // namespace akte
