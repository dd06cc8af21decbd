#pragma once
// The fee claim ("Vergütungsantrag") of a professional guardian for one billing
// quarter of the current ward: the months with table key and amount, the days of
// split months, the total, who pays, the bank details, written as an OpenDocument
// letter into the ward's folder with its PDF/A beside it, and recorded with a running number
// per year so that no period is claimed twice.
#include "akte/verguetung.h"
#include "documents/aufwandspauschale.h"
#include "store/verguetungsdaten.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TDataModule3;

// Everything the letter shows besides the court, ward and guardian (AP_Werte).
struct VA_Antrag {
    QString nummer;                  // "V-2026-0001"
    QDate datum;                     // the day written
    akte::Abrechnungsquartal quartal;
    std::vector<akte::Abrechnungsmonat> monate;
    std::vector<akte::StundenPosten> stunden; // cases paid by the hour
    std::vector<akte::StufeAb> stufen; // the decisions in force during the period
    QDate erstbestellung;            // the duration counts from it (§ 9 VBVG)
    QDate eigeneBestellung;          // the billing months count from it
    QDate amtsende;                  // set when the office ended within or before the period: the last claim
};

// "V-<year>-<4 digits>": one more than the highest claim number of that year.
QString VA_NaechsteNummer(const QList<VerguetungsAngabe> &angaben, int jahr);
// The claims of the ward whose period overlaps [von, bis]; none: an empty list.
QList<VerguetungsAngabe> VA_Ueberschneidungen(const QList<VerguetungsAngabe> &angaben, int betreuteId, QDate von,
                                              QDate bis);
// The letter's body paragraphs.
QString VA_BriefKoerper(const AP_Werte &w, const VA_Antrag &a);
// "Verguetungsantrag_V-2026-0001_Müller_Anna"
QString VA_BasisName(const AP_Werte &w, const QString &nummer);

struct VerguetungsantragErgebnis {
    bool erstellt = false;
    QString nummer;
    QString odtPfad;
    QString meldung; // German: where the files are, or why none was written
    QString formularHinweis; // where the state prescribes a form: what to do (also in `meldung`)
};

// The command for the current ward and its billing quarter `quartal` (1: billing
// months 1–3). Refuses a quarter not yet ended, missing facts (named with the month),
// and a period overlapping a claim already made (named with its number). On success
// the claim is recorded in the fee facts (number, period, total, date) and `fertig`
// is called once the PDF is made (or could not be made); a refusal calls it at once.
// Shows nothing itself.
void VerguetungsantragErstellen(TDataModule3 &modul, int quartal,
                                const std::function<void(const VerguetungsantragErgebnis &)> &fertig);
