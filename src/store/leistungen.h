#pragma once
// The ward's payers and their decisions, in files of their own so that the case files
// stay as older versions read them.
//
// "cdsLeistungstraeger" (cdsLeistungstraeger.xml), one row per payer: TraegerID,
// BetreuteID, Art (akte::traegerArten()), Name, Anschrift, Aktenzeichen, Kontakt.
// "cdsBescheide" (cdsBescheide.xml), one row per decision: BescheidID, BetreuteID,
// TraegerID, Datum, AufgabeZurPost, Zugang, Gegenstand, BetragMonat, ZeitraumVon,
// ZeitraumBis, OhneRechtsbehelfsbelehrung (empty: with), Status (akte::bescheidStatusTexte()).
// "cdsLeistungsangaben" (cdsLeistungsangaben.xml), one row per ward: AngabeID,
// BetreuteID, Bestellungsurkunde (the file of the guardian's certificate, as chosen),
// ChronischKrank, Bruttoeinnahmen (of the current year, for the co-payment limit).
// All follow the current ward: a row typed for it gets the ward's key. No field is
// sensitive.
#include "akte/leistungen.h"
#include "akte/fristen.h"
#include "akte/leistungsrecht.h"

#include <QHash>
#include <QList>
#include <QVector>

class TDataModule3;
class Dataset;

void ErzeugeLeistungenDatasets(TDataModule3 &modul);
Dataset *LeistungstraegerDataset(const TDataModule3 &modul);
Dataset *BescheideDataset(const TDataModule3 &modul);
Dataset *LeistungsangabenDataset(const TDataModule3 &modul);

// The stored payers and decisions of ward `betreuteId` (every ward for 0 or less), in
// stored order; cursor and view stay.
QVector<akte::Leistungstraeger> LeistungstraegerLesen(const TDataModule3 &modul, int betreuteId);
QVector<akte::Bescheid> BescheideLesen(const TDataModule3 &modul, int betreuteId);
// Records decision `b` (for a letter of the post taken as a decision) and returns its
// key. AppError (German) without ward or payer, or when the list is not available.
int BescheidAnlegen(TDataModule3 &modul, const akte::Bescheid &b);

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
// For the overview: per ward key the deadline of its decisions due first among those
// that still matter on `heute` (an objection not yet past, a next application whose
// benefit period has not ended). Wards without one are left out.
QHash<int, FristTermin> NaechsteLeistungsfristen(const TDataModule3 &modul, const QString &land, int wochenVorher,
                                                 QDate heute);

// The file of the ward's certificate of appointment as recorded; empty: none.
QString BestellungsurkundeLesen(const TDataModule3 &modul, int betreuteId);

// The folder of the guardian's own letter templates (settings file, key
// "Briefvorlagen"); empty: none chosen.
QString BriefvorlagenOrdner();
void BriefvorlagenOrdnerSetzen(const QString &ordner);

// The payer as the addressee of a letter.
akte::Briefempfaenger AlsEmpfaenger(const akte::Leistungstraeger &traeger);
// Everybody the notice of appointment goes to at the start of an office: the ward's
// payers, the banks of its accounts (each bank once, the cash book left out) and the
// homes it lives in, in that order. Cursor and view stay.
QVector<akte::Briefempfaenger> BestellungsanzeigeEmpfaenger(const TDataModule3 &modul, int betreuteId);

// The ward's co-payments of `jahr` from the ledger against the yearly limit: chronically
// ill and the gross income as recorded for the ward, the standard rate of level 1 where
// a decision of the social welfare office or the job centre grants benefits that year.
akte::Zuzahlungsstand ZuzahlungsstandLesen(const TDataModule3 &modul, int betreuteId, int jahr);

// For the yearly report: the benefits ward `betreuteId` received and the objections of
// the report period `von`–`bis` (see akte::LeistungenImZeitraum), read from the stored
// payers and decisions.
akte::LeistungenImBericht LeistungenFuerBerichtLesen(const TDataModule3 &modul, int betreuteId, QDate von, QDate bis);
