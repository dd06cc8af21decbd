#pragma once
// The ward's payers and their decisions, in files of their own so that the case files
// stay as older versions read them.
//
// "cdsLeistungstraeger" (cdsLeistungstraeger.xml), one row per payer: TraegerID,
// BetreuteID, Art (akte::traegerArten()), Name, Anschrift, Aktenzeichen, Kontakt.
// "cdsBescheide" (cdsBescheide.xml), one row per decision: BescheidID, BetreuteID,
// TraegerID, Datum, AufgabeZurPost, Zugang, Gegenstand, BetragMonat, ZeitraumVon,
// ZeitraumBis, OhneRechtsbehelfsbelehrung (empty: with), Status (akte::bescheidStatusTexte()).
// Both follow the current ward: a row typed for it gets the ward's key. No field is
// sensitive.
#include "akte/leistungen.h"
#include "akte/fristen.h"

#include <QHash>
#include <QList>
#include <QVector>

class TDataModule3;
class Dataset;

void ErzeugeLeistungenDatasets(TDataModule3 &modul);
Dataset *LeistungstraegerDataset(const TDataModule3 &modul);
Dataset *BescheideDataset(const TDataModule3 &modul);

// The stored payers and decisions of ward `betreuteId` (every ward for 0 or less), in
// stored order; cursor and view stay.
QVector<akte::Leistungstraeger> LeistungstraegerLesen(const TDataModule3 &modul, int betreuteId);
QVector<akte::Bescheid> BescheideLesen(const TDataModule3 &modul, int betreuteId);

// How many weeks before a benefit period ends the application for the next one is due
// (settings file, key "FolgeantragWochen"; default 8, 1 to 52).
int FolgeantragWochen();
void FolgeantragWochenSetzen(int wochen);

// The deadlines of the ward's decisions: for every open decision the last day for an
// objection, for every benefit period the reminder to apply for the next one. `land`
// is the state whose holidays move an objection's end; without it the end is not moved
// (never later than the moved one) and the legal basis says so.
QList<FristTermin> LeistungsFristen(const TDataModule3 &modul, int betreuteId, const QString &land,
                                    int wochenVorher);
// The same for every ward at once, by ward key: the files are read once.
QHash<int, QList<FristTermin>> LeistungsFristenAllerBetreuten(const TDataModule3 &modul, const QString &land,
                                                              int wochenVorher);
