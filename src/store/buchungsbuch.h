#pragma once
// The ledger beside the booking protocol: which of the ward's accounts a booking
// belongs to, its category, the transfer mark and the other side of a transfer, kept
// in cdsBuchgZuordnung keyed by the booking's ID; the guardian's own categories; the
// cash book's rule that it never falls below zero; the cash-book entry of a withdrawal.
// Commands check on plain values and return what went wrong in German; nothing here
// asks or shows anything.
#include "akte/fall.h"
#include "akte/kategorien.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class TDataModule3;
class Dataset;

// What a command did: ok, or the German reason it changed nothing.
struct BuchungsErgebnis {
    bool ok = true;
    QString fehler;
    static BuchungsErgebnis Fehler(const QString &text) { return {false, text}; }
};

// What the ledger keeps for one booking.
struct Zuordnung {
    int kontoId = 0;     // the ward's account record; 0: none
    QString kategorie;   // empty: "ohne Kategorie"
    bool umbuchung = false;
    int gegenbuchungId = 0;
    QString gegenIban;   // the counterparty's IBAN of an imported booking (normalised)
};

// The booking of that ID as the protocol stores it, with what the ledger keeps.
std::optional<akte::Buchung> BuchungLesen(const TDataModule3 &modul, int buchungId);
// The ledger's row of the booking; an empty one when there is none.
Zuordnung ZuordnungLesen(const TDataModule3 &modul, int buchungId);

// Sets what the ledger keeps for the booking, creating its row on the first
// assignment. Refused (and nothing changed): a booking that does not exist, an
// account that is not one of the booking's ward, a category that is neither a
// standard nor an own one, a transfer to the booking itself, and an assignment to the
// cash book that would make its balance fall below zero on some day.
BuchungsErgebnis ZuordnungSetzen(TDataModule3 &modul, int buchungId, const Zuordnung &zuordnung);
// The ledger's row of a booking just added (that has none yet), without the checks of
// ZuordnungSetzen: for the import, which places its bookings itself.
void NeueBuchungZuordnen(TDataModule3 &modul, int buchungId, const Zuordnung &zuordnung);
// The counterparty IBANs the ledger keeps, by booking ID.
QHash<int, QString> GegenIbanDerBuchungen(const TDataModule3 &modul);
// Removes the ledger's row of the booking (when the booking is deleted); the other
// side of a transfer forgets its link. AppError while a file of the ledger did not
// load (see BuchungsbuchLadeFehler).
void ZuordnungEntfernen(TDataModule3 &modul, int buchungId);
// Why the ledger's files beside the bookings (assignments, receipts) cannot be changed:
// the load error of one of them; empty when they loaded. A booking is not deleted
// meanwhile, its rows there would stay behind.
QString BuchungsbuchLadeFehler(const TDataModule3 &modul);

// The standard categories followed by the guardian's own ones.
QVector<akte::Kategorie> KategorienLesen(const TDataModule3 &modul);
// Adds an own category. Refused: an empty name, one longer than the field holds, and
// one that exists already (letter case ignored).
BuchungsErgebnis KategorieHinzufuegen(TDataModule3 &modul, const QString &name, akte::Richtung richtung);
// The known category of that name (letter case and surrounding blanks ignored).
std::optional<akte::Kategorie> KategorieFinden(const TDataModule3 &modul, const QString &name);

// The cash-book rule for `buchung` with the values it is about to have (or, with
// `entfernt`, without it): the message naming the day and the balance when its
// account is a cash book whose balance would fall below zero on some day, or lower
// than it stands already (a cash book stored below zero can be mended by any change
// that makes no day worse). `nurZuordnung`: only the booking's account was to change.
std::optional<QString> HandkassePruefen(const TDataModule3 &modul, const akte::Buchung &buchung, bool entfernt = false,
                                       bool nurZuordnung = false);

// The same for bookings about to be added to account `kontoId` of the ward (an
// import): the message when it is a cash book they would take below zero.
std::optional<QString> HandkasseNeueBuchungenPruefen(const TDataModule3 &modul, int betreuteId, int kontoId,
                                                    const QVector<akte::Buchung> &neue);

// Every cash book whose stored bookings take it below zero (an older file, a backup
// from elsewhere): per cash book the text naming the ward, the first such day and the
// balance, to be shown after loading.
QStringList HandkassenUnterNull(const TDataModule3 &modul);

// The cash-book entry a withdrawal at the bank asks for: a booking marked as transfer
// whose account is not a cash book, an expense, not yet linked to another side, of a
// ward who has a cash book.
struct Gegenbuchung {
    int buchungId = 0;  // the withdrawal
    int betreuteId = 0;
    int kontoId = 0;    // the cash book
    QDateTime datum;
    akte::Geld betrag;  // income of the cash book
    QString text, belegNr;
};
std::optional<Gegenbuchung> BarabhebungGegenbuchung(const TDataModule3 &modul, int buchungId);
// Adds the cash-book entry to the protocol and links both sides as one transfer
// (GegenBuchungID each way). The protocol's cursor comes back to where it was when
// that record is still shown. The new booking's ID, 0 when the withdrawal is gone or
// linked meanwhile. All or nothing.
int GegenbuchungAnlegen(TDataModule3 &modul, const Gegenbuchung &gegenbuchung);

// The booking the protocol's cursor is on as plain values, the typed values of an
// edit included (0 as ID for a record not yet posted, with the account chosen for it).
akte::Buchung AktuelleBuchung(const TDataModule3 &modul);

// What the booking grid shows beside each booking: its account ("Girokonto
// „Rentenkonto“") and its category (or "Umbuchung"), by booking ID; read again only
// when the ledger or the accounts changed.
struct BuchungsAnzeige {
    QString konto, kategorie;
    bool umbuchung = false;
};
const QHash<int, BuchungsAnzeige> &BuchungsAnzeigen(const TDataModule3 &modul);

// Income and expenses of the bookings the protocol shows, transfers between the
// ward's own accounts left out (they are neither).
struct BuchungsSummen {
    akte::Geld einnahmen, ausgaben;
    akte::Geld saldo() const { return einnahmen - ausgaben; }
};
BuchungsSummen SummenDerAngezeigtenBuchungen(const TDataModule3 &modul);
// The account for the booking being entered, chosen before it is stored: refused (and
// nothing noted) when it is not one of the ward's accounts or when the cash book would
// fall below zero with the values typed so far. The check is made again where the
// protocol posts, so that a booking the cash book cannot take is never stored.
BuchungsErgebnis NeueBuchungKontoWaehlen(TDataModule3 &modul, int kontoId);
// The IDs of the stored bookings: a booking posted after this was called is not
// among them (its ID need not be higher: the office's server draws keys at random).
QSet<int> GespeicherteBuchungsIds(const TDataModule3 &modul);
// After the booking being entered was posted with the ID `buchungId`: it gets the
// account chosen for it; the choice is forgotten either way (call with 0 after a cancel).
void NeueBuchungKontoUebernehmen(TDataModule3 &modul, int buchungId);

// Installs the ledger's check where the booking protocol posts: a change of a
// cash-book booking that would make its balance fall below zero is refused with the
// message naming the day and the balance.
void BuchungsbuchPruefungEinrichten(TDataModule3 &modul);
