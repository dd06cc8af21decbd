#pragma once
// The facts a guardian's fees depend on, kept in a dataset of their own
// ("cdsVerguetung.xml" in the data folder) so that the case files and older versions
// reading them stay as they are. One row per fact with its from-date:
//   ward key 0: the guardian's Stufe (value "1", "2"; former law "A", "B", "C") with the
//               deciding court and reference;
//   per ward:   first appointment in the case, own appointment, end of office, usual
//               residence ("stationär" / "andere Wohnform"), means ("mittellos" /
//               "nicht mittellos"), special case, and the claims made ("Antrag").
// No field of it is sensitive.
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
};
QString VerguetungsArtSchluessel(VerguetungsArt art);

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
};

// Values as stored for the enums of the case model ("stationär", "mittellos",
// "Verhinderungsbetreuung"); unknown texts give no value.
QString VerguetungsWert(akte::Aufenthalt a);
QString VerguetungsWert(akte::Mittel m);
QString VerguetungsWert(akte::Sonderfall s);

// Appends a row and posts it. AppError when the dataset refuses.
int VerguetungsAngabeEintragen(TDataModule3 &modul, const VerguetungsAngabe &angabe);

// Every stored row, read from a copy of the stored columns: no dataset's cursor,
// filter or pending edit is touched.
QList<VerguetungsAngabe> VerguetungsAngabenLesen(const TDataModule3 &modul);

// The plain case of every ward with facts or a court record, by ward key. Defaults:
// the own appointment is the court record's "BetreuungSEIT", and a ward without a
// residence history whose residence record names a facility lives "stationär" from
// the day named there (else from the own appointment). The first appointment in the
// case has no default: a guardian who took over must name it.
std::map<int, akte::VerguetungsFall> VerguetungsFaelleLesen(const TDataModule3 &modul);
akte::VerguetungsFall VerguetungsFallLesen(const TDataModule3 &modul, int betreuteId);
