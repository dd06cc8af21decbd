#pragma once
// Bank statements into the booking protocol of a ward: which entries are new, which
// ward the statement's account belongs to, and the insertion itself, all or nothing.
#include "akte/fall.h"
#include "akte/geld.h"
#include "kontoauszug/kontoauszug.h"

#include <QHash>
#include <QList>
#include <QString>

class TDataModule3;

// One line of the preview: an entry of a statement and what it becomes.
struct KontoauszugPosten {
    int auszug = 0; // index into KontoauszugVorschau::auszuege
    Kontoumsatz umsatz;
    QString text;    // booking text (counterparty and remittance), cut to the field size
    QString belegNr; // from the reference, cut to the field size
    QString art;     // cut to the field size
    bool vorhanden = false;   // already in the ward's booking protocol
    int kontoId = 0;          // the ward's account of the statement's IBAN; 0: none
    QString kategorie;        // suggested from earlier bookings; empty: none
    bool ausgewaehlt = false; // ticked: becomes a booking on confirmation
    bool importierbar() const { return umsatz.gebucht; }
};

// Where a statement's account belongs.
struct KontoauszugKonto {
    QString iban;
    QList<int> betreute; // wards with an account of this IBAN (ascending, no repeats)
};

struct KontoauszugVorschau {
    int betreuteId = 0; // the ward the duplicates were looked up for
    // Valid: the entries before this day are left out on purpose (before the guardian's
    // appointment); the balance at its beginning is kept from the statement instead.
    QDate abDatum;
    QList<Kontoauszug> auszuege;
    QList<KontoauszugPosten> posten;
    QList<KontoauszugKonto> konten; // one per distinct IBAN of the statements
    int vorhandenAnzahl() const;
    int vorgemerktAnzahl() const;
    int ausgewaehltAnzahl() const;
    // The ward every statement's account belongs to when that is one ward other than
    // betreuteId; 0 otherwise.
    int andererBetreuter() const;
    // True when some statement names an IBAN that belongs to no ward.
    bool kontoOhneBetreuten() const;
};

// A closing balance that the recorded balance and the imported bookings do not give:
// it is not set until the guardian has seen the reconciliation and agreed.
struct KontoauszugAbgleich {
    QString iban;
    int kontoId = 0;
    akte::Geld bisher;      // the account's recorded balance
    QDate bisherDatum;      // its day; invalid when none is recorded
    akte::Geld buchungen;   // the bookings of this import into the account after that day
    int buchungenAnzahl = 0;
    akte::Geld schluss;     // the statement's closing balance
    QDate schlussDatum;
    akte::Geld erwartet() const { return bisher + buchungen; }
    akte::Geld differenz() const { return schluss - erwartet(); }
};

struct KontoauszugErgebnis {
    int importiert = 0;
    int doppelt = 0;     // skipped as already present
    int vorgemerkt = 0;  // pending entries, never imported
    int abgewaehlt = 0;  // other entries left unticked
    bool saldoGesetzt = false;
    akte::Geld saldo;
    QDate saldoDatum;
    QString iban;
    QList<KontoauszugAbgleich> abgleiche; // closing balances not set, to be confirmed
};

// The category an entry gets from the ward's earlier bookings: that of the latest
// earlier booking in the same direction (income or expense) with the same counterparty
// IBAN, else with the same counterparty (the name that begins an imported booking's
// text), letter case and blanks ignored. Transfers and bookings without category teach
// nothing; where nothing matches, nothing is suggested.
class KategorieVorschlaege {
public:
    // `gegenIban`: the counterparty IBAN of earlier bookings by their ID.
    KategorieVorschlaege(const QVector<akte::Buchung> &frueher, const QHash<int, QString> &gegenIban);
    QString vorschlag(const Kontoumsatz &umsatz) const;

private:
    QHash<QString, QString> m_nachIban, m_nachName;
};

// The preview for ward `betreuteId`: entries already in that ward's booking protocol
// (same day and amount, and the same bank reference, or the same end-to-end reference,
// or the same text; the references of earlier imports are kept beside the protocol)
// are marked and unticked, pending ones unticked; all others ticked. Each entry names
// the ward's account of the statement's IBAN and the category suggested for it. Reads
// the stored records, whatever filter is in force, without moving any cursor.
KontoauszugVorschau KontoauszugVorbereiten(TDataModule3 &modul, QList<Kontoauszug> auszuege, int betreuteId);

// Adds the ticked entries to the booking protocol of vorschau.betreuteId, each placed
// on its account with the suggested category and its counterparty IBAN kept beside
// it, and sets the
// ward's matching account balance from the newest closing balance when it is newer
// than the one recorded and the recorded balance plus the bookings imported after its
// day give it (or no balance with a day was recorded); otherwise the reconciliation is returned in
// `abgleiche` and the balance stays. All or nothing: on failure the protocol and the
// accounts are as before and the AppError passes on.
// `fortschritt` hears of every hundredth booking written.
KontoauszugErgebnis KontoauszugUebernehmen(TDataModule3 &modul, const KontoauszugVorschau &vorschau,
                                           const KontoauszugFortschritt &fortschritt = {});

// Every statement's opening and closing balance is kept as a dated balance of the
// account of its IBAN; with `abDatum`, also the balance at that day's beginning (the
// opening balance and the statement's entries before it).
//
// Sets the account's balance from a reconciliation the guardian agreed to and notes
// it in `ergebnis`. False when the account is gone meanwhile.
bool KontoauszugSaldoUebernehmen(TDataModule3 &modul, const KontoauszugAbgleich &abgleich, KontoauszugErgebnis &ergebnis);
// The reconciliation in words, ending in the question whether to set the balance.
QString KontoauszugAbgleichText(const KontoauszugAbgleich &abgleich);

// "3 Buchungen importiert, 2 als bereits vorhanden übersprungen. ..." for the summary message.
QString KontoauszugZusammenfassung(const KontoauszugErgebnis &ergebnis);
