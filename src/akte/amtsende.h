#pragma once
// The end of the office ("Betreuung beenden") as the case model sees it: the reasons,
// the figures of the closing accounts and everything the closing documents show, as
// plain values. On a change of guardian the court expects the closing report, the
// closing accounts since the last accounting filed and a handover record; on the end
// of the guardianship (lifted, the ward's death, expiry) the statement of the assets
// and the closing notice about the handover.
#include "akte/abrechnung.h"
#include "akte/fall.h"
#include "akte/fristen.h"
#include "akte/geld.h"
#include "akte/kontakte.h"
#include "akte/vermoegen.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class AmtsendeGrund {
    Betreuerwechsel, // the office ends, the guardianship goes on with another guardian
    Aufhebung,       // the court lifted the guardianship
    Tod,             // the ward died
    Ablauf,          // the guardianship expired
};
// "Betreuerwechsel", "Aufhebung der Betreuung", "Tod der betreuten Person", "Ablauf der Betreuung".
QString AmtsendeGrundText(AmtsendeGrund grund);
// The stored key (in the fee facts' end-of-office row).
QString AmtsendeGrundSchluessel(AmtsendeGrund grund);
QList<AmtsendeGrund> AmtsendeGruende();

// Why the office cannot end on `ende` when the documents are written on `heute`, with
// the appointment on `bestellt` (invalid: not recorded): no date, a day in the future
// (the documents are made after the end), a day before the appointment. Empty when it can.
QString AmtsendeDatumHindernis(QDate ende, QDate heute, QDate bestellt);

// The figures of the closing accounts: the ledger's (`buchungen`, the accounting of
// the period from the bookings and dated balances) when it has bookings in the period
// or a known opening balance; else the entered figures of the latest accounting year
// within the period; else none.
struct SchlussrechnungsZahlen {
    QDate von, bis;
    bool hatZahlen = false; // false: no accounting figures recorded
    bool ausBuchungen = false;
    QString quelle;         // where the figures come from, as the document names it
    // From the ledger, an unknown opening balance leaves opening and closing balance empty.
    std::optional<akte::Geld> anfangsbestand, einnahmen, ausgaben, eingetragenerEndbestand;
    akte::Geld rechnerischerEndbestand;
    std::optional<akte::Geld> endbestand; // the ledger's closing balance, when known
    akte::Geld umbuchungenSaldo;          // transfers whose other side is missing
    int ohneKonto = 0;                    // bookings of the period left out for want of an account
    QStringList herkunft;                 // per account: what its opening balance rests on
};
SchlussrechnungsZahlen SchlussrechnungsZahlenErmitteln(const akte::Bestand &akte, const akte::Abrechnung &buchungen,
                                                       int betreuteId, QDate von, QDate bis);

// A deadline of the ward the deadline list marks done: its kind, the due date the mark
// belongs to, the day it was done.
struct ErledigteFrist {
    FristArt art = FristArt::Anfangsbericht;
    QDate bezug, erledigt;
};

// Where the closing documents start. The closing report covers the time since the last
// report filed (yearly or initial), or since the appointment while none was filed. The
// closing accounts start after the period of the last accounting filed: when the
// accounting of the court record's period is marked done, the day after its end; else
// its start; without a period, the appointment.
struct AmtsendeBeginn {
    QDate letzterBericht;      // invalid: neither a report filed nor an appointment recorded
    QString letzterBerichtArt; // "dem letzten Bericht" or "der Bestellung"
    QDate rechnungVon;
};
AmtsendeBeginn AmtsendeBeginnErmitteln(const QList<ErledigteFrist> &erledigt, const akte::Gerichtsakte &gericht);

// Everything the documents show, as plain values.
struct AmtsendeWerte {
    AmtsendeGrund grund = AmtsendeGrund::Betreuerwechsel;
    QDate ende, heute;
    QString betreuteName, geburtstag;
    QString gericht, geschaeftszeichen;
    QString absenderName, absenderStrasse, absenderPlzOrt, absenderOrt;
    QDate letzterBericht;     // the last report filed, or the appointment
    QString letzterBerichtArt; // "dem letzten Bericht" or "der Bestellung"
    QStringList veraenderungen; // what the case file knows changed since then
    QVector<akte::Kontakt> kontakte; // of the period, by time
    QStringList ziele;        // the report notes
    akte::Vermoegen vermoegen;
    // Every account's balance at the end of the last day of office (its accounts
    // stand here, not as the asset rows and accounts list last typed them).
    QVector<akte::KontoStandAmTag> kontenAmEnde;
    SchlussrechnungsZahlen rechnung;
};

// Everything but the letterhead of ward `betreuteId`'s closing documents, from the case
// file `akte`, the contact log `kontakte`, the start `beginn` and the ledger's
// accounting `buchungen` from `beginn.rechnungVon` to `ende`: the changes of residence
// since the last report, the contacts and report notes, the assets and accounts on the
// last day of office and the closing accounts.
AmtsendeWerte AmtsendeWerteSammeln(const akte::Bestand &akte, const QVector<akte::Kontakt> &kontakte,
                                   const AmtsendeBeginn &beginn, const akte::Abrechnung &buchungen, int betreuteId,
                                   AmtsendeGrund grund, QDate ende, QDate heute);
