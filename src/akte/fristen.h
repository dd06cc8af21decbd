#pragma once
// The statutory deadlines a guardian owes the court and the registering authority,
// derived from the appointment and from the last filings. One small rule per kind;
// the periods and legal bases live in one table (fristen.cpp). QtCore only; reading the
// dates they start from is the store's (store/fristenliste.h).
//
// Months are added the way the civil code counts them: the same day number in the
// later month, or its last day when that month is shorter (31 January + 3 months is
// 30 April; 29 February + 1 year is 28 February).
#include "akte/verguetung.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

enum class FristArt {
    Anfangsbericht,
    Jahresbericht,
    Rechnungslegung,
    Verguetung,
    Aufwandspauschale,
    Ueberpruefung,
    Fallzahlmeldung, // the guardian's own, ward key 0
    Nachweise,       // the guardian's own, ward key 0
    Widerspruch,     // the last day to object to a decision of a payer
    Folgeantrag,     // the application for a payer's next benefit period
    // From a court's message, entered, never computed:
    Empfangsbekenntnis, // the electronic acknowledgement of receipt the court asks for
    Beschwerdefrist,    // the appeal deadline of a decision, as the guardian confirmed it
    Post,               // a deadline a letter of the post sets, its date as the guardian read it
};

// One derived deadline.
struct FristTermin {
    FristArt art = FristArt::Anfangsbericht;
    QDate faellig;   // due (for a fee quarter: the day after its claim arose, the first day it can be made)
    QDate bezug;     // the day a stored mark belongs to; invalid: `faellig`
    QDate ablauf;    // last day before a claim lapses, or the latest allowed date; else invalid
    QDate warnungAb; // from this day an open claim is listed whatever its due date; else invalid
    QString zeitraum; // the period a claim covers, as text; may be empty
    QString rechtsgrundlage; // this entry's own legal basis; empty: the kind's
};

// The stored key of a kind ("Anfangsbericht", ...), its German caption and its legal basis.
QString FristArtSchluessel(FristArt art);
QString FristArtText(FristArt art);
QString FristRechtsgrundlage(FristArt art);
std::optional<FristArt> FristArtAusSchluessel(const QString &schluessel);
// True for the guardian's own deadlines (not tied to a ward).
bool IstEigeneFrist(FristArt art);

// How many days ahead the deadline list, the court's key dates and the reminders look.
constexpr int kFristVorschauTage = 30;

// ---- the rules
// Initial report with the asset inventory: three months after the appointment.
FristTermin FristAnfangsbericht(const QDate &bestellt);
// Yearly report: one year after the last report filed, or after the appointment
// while none has been filed.
FristTermin FristJahresbericht(const QDate &bestellt, const QDate &letzterBericht);
// Accounting: one month after the end of the accounting year the court fixed.
FristTermin FristRechnungslegung(const QDate &berichtBis);
// Fee claims of a professional guardian: one per billing quarter of the ward's fee
// facts (counted from the guardian's own appointment, ending with the office), for
// every quarter that is due by `bis`, each once. A claim arises with the end of the
// quarter's last day and can only be made after it: due the day after. Stored marks
// belong to the quarter's last day (`bezug`), as they always have. Warning twelve
// months after, lapse fifteen months after the claim arose.
QList<FristTermin> FristenVerguetung(const akte::VerguetungsFall &fall, const QDate &bis);
// The same for an appointment on `bestellt` and nothing else known.
QList<FristTermin> FristenVerguetung(const QDate &bestellt, const QDate &bis);
// Flat expense allowance of a guardian without a fee: one year after the appointment
// and yearly after (up to `bis`); to be claimed by 30 June of the following year.
QList<FristTermin> FristenAufwandspauschale(const QDate &bestellt, const QDate &bis);
// Review of the guardianship: the date the guardian entered from the court order, at
// the latest seven years after the order; without an entered date, that latest date.
FristTermin FristUeberpruefung(const QDate &anordnung, const QDate &eingetragen);
// The guardian's report of the caseload to the registering authority: six months
// after the last one; none while no last report is known.
std::optional<FristTermin> FristFallzahlmeldung(const QDate &letzte);
// The guardian's certificates for the registering authority: three years after the last.
std::optional<FristTermin> FristNachweise(const QDate &letzte);

// ---- documents that answer a deadline
enum class FristDokument {
    Anfangsbericht,
    Jahresbericht,
    Rechnungslegung,
    Vermoegensaufstellung,
    Aufwandspauschale,
};
// The kinds of deadline a written document answers: each report its own kind, the
// accounting the accounting, the asset statement the initial report's asset inventory,
// the allowance application the allowance. A fee claim answers its quarter through the
// claim recorded with the fee facts, not through a mark.
QList<FristArt> FristArtenFuerDokument(FristDokument dokument);

// ---- state of an entry on a day
// "erledigt am 03.02.2026", "Anspruch erloschen seit ...", "Anspruch erlischt nach
// dem ...", "überfällig seit 3 Tag(en)", "heute fällig", "fällig in 5 Tag(en)".
QString FristStatusText(const QDate &faellig, const QDate &erledigt, const QDate &ablauf, const QDate &warnungAb,
                        const QDate &heute);
