#pragma once
// The facts a guardian's fees depend on, kept in a dataset of their own
// ("cdsVerguetung.xml" in the data folder) so that the case files and older versions
// reading them stay as they are. One row per fact with its from-date:
//   ward key 0: the guardian's Stufe (value "1", "2"; former law "A", "B", "C") with the
//               deciding court and reference; the hourly rate of § 11 cases (value: the
//               rate's key); the state of the courts ("Bundesland", for the state forms);
//   per ward:   first appointment in the case, own appointment, end of office, usual
//               residence ("stationär" / "andere Wohnform"), means ("mittellos" /
//               "nicht mittellos"), special case, time spent on a case paid by the hour
//               ("Stunden": day and hours), and the claims made ("Antrag").
// No field of it is sensitive.
#include "akte/fall.h"
#include "akte/verguetung.h"

#include <QDate>
#include <QList>
#include <QString>
#include <map>

class TDataModule3;
class Dataset;

// Creates "dsVerguetung" and "cdsVerguetung" as the module's last components with
// their definitions and field objects and the file "cdsVerguetung.xml".
void ErzeugeVerguetungDataset(TDataModule3 &modul);
Dataset *VerguetungDataset(const TDataModule3 &modul);

enum class VerguetungsArt {
    Stufe,
    Erstbestellung,
    Bestellung,
    Amtsende,
    Aufenthalt,
    Mittel,
    Sonderfall,
    Antrag,
    Stunden,
    Stundensatz,
    Bundesland,
};
QString VerguetungsArtSchluessel(VerguetungsArt art);
// The caption a guardian reads: "Vergütungsstufe", "Erste Bestellung im Verfahren", ...
QString VerguetungsArtText(VerguetungsArt art);

struct VerguetungsAngabe {
    int id = 0;            // 0: not stored yet
    int betreuteId = 0;    // 0: the guardian
    VerguetungsArt art = VerguetungsArt::Stufe;
    QDate ab;              // from-date, the appointment's date, the claim's first day
    QDate bis;             // claims: the last day of the period
    QString wert;
    QString gericht, aktenzeichen;
    QDate datum;           // claims: the day made
    akte::Geld betrag;     // claims: the amount claimed
    QDate bezahlt;         // claims: the day paid
    akte::Geld bezahltBetrag; // claims: the amount paid
};

// Values as stored for the enums of the case model ("stationär", "mittellos",
// "Verhinderungsbetreuung"); unknown texts give no value.
QString VerguetungsWert(akte::Aufenthalt a);
QString VerguetungsWert(akte::Mittel m);
QString VerguetungsWert(akte::Sonderfall s);

// Appends a row and posts it. AppError when the dataset refuses.
int VerguetungsAngabeEintragen(TDataModule3 &modul, const VerguetungsAngabe &angabe);

// Marks the claim row `id` paid on `datum` with `betrag`; false when there is no such
// claim. The dataset's filter and current row come back afterwards.
bool VerguetungsAntragBezahlt(TDataModule3 &modul, int id, QDate datum, akte::Geld betrag);
// Sets the day the claim row `id` counts as made ("gestellt am"): the day the court's
// system received it. False when there is no such claim or the day is invalid.
bool VerguetungsAntragGestelltAm(TDataModule3 &modul, int id, QDate datum);

// Removes the fact row `id`; false when there is none or it is a claim (claims made stay).
bool VerguetungsAngabeEntfernen(TDataModule3 &modul, int id);

// Every stored row, read from a copy of the stored columns: no dataset's cursor,
// filter or pending edit is touched.
QList<VerguetungsAngabe> VerguetungsAngabenLesen(const TDataModule3 &modul);

// The plain case of every ward with facts or a court record, by ward key. Defaults:
// the own appointment is the court record's "BetreuungSEIT", and a ward without a
// residence history takes the residence record's kind ("Typ": a care home stationär, an
// own flat another form; without a kind a named facility is stationär) from the day
// named there (else from the own appointment); a kind that decides nothing is asked.
// The guardian's Stufe comes from the profile; a Stufe kept with the ward by older
// files is read only where the profile has none. The first appointment in the
// case not entered is the court record's "BetreuungSEIT" (no later than the own
// appointment): a guardian who took over names the earlier one.
std::map<int, akte::VerguetungsFall> VerguetungsFaelleLesen(const TDataModule3 &modul);
akte::VerguetungsFall VerguetungsFallLesen(const TDataModule3 &modul, int betreuteId);

// The guardian's Stufe as the profile shows it: the one with the latest from-date; empty
// stufe: none entered.
akte::StufeAb VerguetungsStufe(const TDataModule3 &modul);
// Adds the Stufe `stufe` ("1", "2") from `ab` unless it is the latest already; an empty
// stufe or no date changes nothing (earlier decisions stay for the months they cover).
void VerguetungsStufeSetzen(TDataModule3 &modul, const QString &stufe, QDate ab);

// The state of the guardian's courts as entered in the profile; empty: none entered.
QString VerguetungsBundesland(const TDataModule3 &modul);
// Keeps `land` (empty: none) in place of the one entered before.
void VerguetungsBundeslandSetzen(TDataModule3 &modul, const QString &land);

// The notice a claim made on `tag` must carry where the state of the courts prescribes
// a form (with its source); without a state entered, the request to enter it with every
// known duty; empty where no form is known to be prescribed.
QString VerguetungsFormularHinweis(const akte::VerguetungsTabellen &tabellen, const QString &land, QDate tag);

// Payments that may settle a claim: the ward's bookings of the fee category whose
// amount (in or out) equals `betrag`, latest first.
QList<akte::Buchung> VerguetungsZahlungen(const QVector<akte::Buchung> &buchungen, int betreuteId, akte::Geld betrag);

// ---- the fee tables in use
// The guardian's own table file in the data folder ("Verguetungstabellen.json").
QString EigeneVerguetungsTabellenDatei();
// The guardian's own tables when that file is there, else those shipped with the
// program; in the own tables what the guardian did not change follows the shipped ones.
// A damaged own file: AppError naming it (never silently the shipped amounts).
akte::VerguetungsTabellen VerguetungsTabellenLaden();
// Keeps changed tables in the guardian's own file (owner-only, replaced in one step).
// Claims already written keep their amounts: they are documents and recorded totals.
void EigeneVerguetungsTabellenSpeichern(const akte::VerguetungsTabellen &tabellen);

// ---- the fee overview
struct VerguetungsQuartalZeile {
    int betreuteId = 0;
    akte::Abrechnungsquartal quartal;
    QString status;        // "läuft", "fällig", "erlischt bald", "erloschen", "beantragt", "bezahlt", "Angaben fehlen",
                           // "kein Zeitaufwand" (paid by the hour, nothing to claim)
    QString antragNummer;  // when claimed
    int antragId = 0;
    akte::Geld antragBetrag; // the total claimed, as written (tables changed later leave it)
    QDate beantragt, bezahlt;
    akte::Geld bezahltBetrag;
    QStringList fehler;    // what is missing, with the month
};
// Every ward's billing quarters that ended within the last 18 months or are running
// on `heute`, each once, by ward and date. "erlischt bald": unclaimed and lapsing
// within `warnTage` days. A ward whose appointment dates are missing gets one row
// (quarter number 0) with status "Angaben fehlen" and what is missing.
QList<VerguetungsQuartalZeile> VerguetungsUebersichtBerechnen(const std::map<int, akte::VerguetungsFall> &faelle,
                                                             const QList<VerguetungsAngabe> &angaben,
                                                             const akte::VerguetungsTabellen &tabellen, QDate heute,
                                                             int warnTage = 60);
