#pragma once
// The statutory deadlines of all wards and of the guardian, as one list: derived from
// the court records ("BetreuungSEIT", "BerichtBis") and overlaid by what the guardian
// stored in cdsFristen (done, moved, own filings). Works on the data module's
// datasets in memory; only the writers below change cdsFristen, nothing else.
#include "akte/fristen.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct FristEintrag {
    int betreuteId = 0; // 0: the guardian's own deadline
    QString name;       // the ward's "Vorname Nachname", or the guardian's caption
    FristArt art = FristArt::Anfangsbericht;
    QString artText;
    QString rechtsgrundlage;
    QString zeitraum;   // the period a claim covers; may be empty
    QString notiz;
    QDate bezug;        // the computed due date the entry belongs to (empty for own filings)
    QDate faellig;      // the due date shown (the moved one, if moved)
    QDate erledigt;
    QDate ablauf;
    QDate warnungAb;
    int fristId = 0;    // the stored row, 0 while the entry is only computed
    int tage = 0;       // days from today to `faellig`
    QString status;
};

// The days before today that the list and the reminders cover (ahead: kFristVorschauTage).
constexpr int kFristRueckblickTage = 7;

// Caption of the guardian's own entries in place of a ward's name.
QString FristEigeneBezeichnung();

// Every entry of all wards and of the guardian that falls in the window (due date from
// 7 days back to 30 days ahead), every overdue filing not marked done whatever its age,
// every fee quarter due and not claimed and every open claim that warns, each until a
// week after it lapsed; sorted by due date, then name, then kind.
QList<FristEintrag> FristenImZeitraum(const QDate &heute);

// Every entry of all wards and of the guardian, done or not, whatever its date; in no
// particular order. For an ended guardianship (ward not active) with its end of office
// in the fee facts: what fell due up to the end (the claim for the last part of the
// office the day after it); without an end date: only what was stored.
QList<FristEintrag> AlleFristen(const QDate &heute);
// The last day of office per ward, as the fee facts hold it (the latest, when several).
QHash<int, QDate> BetreuungsEnden();
// The wards marked no longer active ("Aktiv" false; an empty field counts as active).
QSet<int> BeendeteBetreuungen();

// Marks the entry done on `erledigt`; an invalid date takes the mark back (a row that
// then holds nothing the guardian entered is removed). False when the deadlines are not
// loaded.
bool FristErledigt(const FristEintrag &eintrag, const QDate &erledigt);
// Enters a deadline nothing computes, from a court's message (Empfangsbekenntnis,
// Beschwerdefrist) or a letter of the post for the ward, due on `faellig`; `notiz` says what it belongs to
// (court, file number, document). An entry of that kind and day is given the note;
// a deadline of a letter (FristArt::Post) is always one of its own.
// False when the list is not available.
bool FristEintragen(int betreuteId, FristArt art, const QDate &faellig, const QString &notiz);
// The ward's open deadline a document of `dokument` written on `heute` answers: of its
// kinds, the entry not marked done that fell due first (an overdue one before the next);
// none when nothing is open. The caption names the kind and the period it covers.
std::optional<FristEintrag> FristFuerDokument(int betreuteId, FristDokument dokument, const QDate &heute);
QString FristBezeichnung(const FristEintrag &eintrag);

// Moves the entry to `neu` (for the accounting: the court's own date). A review may not
// lie after its latest date. False with a German text in `fehler` when refused.
bool FristVerschieben(const FristEintrag &eintrag, const QDate &neu, QString *fehler = nullptr);

// The guardian's last filing of an own kind (caseload report, certificates): the
// latest done date stored; invalid when none.
QDate LetzteEigeneFrist(FristArt art);
// Enters (or corrects) the date of the last filing of an own kind, as in the profile.
bool SetzeLetzteEigeneFrist(FristArt art, const QDate &datum);
// A guardian without a fee claims the flat allowance instead of quarterly fees.
bool FristenOhneVerguetung();
bool SetzeFristenOhneVerguetung(bool ohne);

// One reminder line per entry of the window: name, kind, date, legal basis, state.
QStringList FristHinweisZeilen(const QDate &heute);
