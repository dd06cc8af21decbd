#pragma once
// Reading bank statements as German banks deliver them: ISO 20022 CAMT files
// (camt.053 day-end statements, camt.052 account reports), ZIP archives of them,
// and the CSV exports of online banking. QtCore only; nothing here touches a
// dataset, so the readers can be tested and measured on their own.
//
// Amounts are Geld, read from the decimal text, never through a floating-point number. Every failure is an AppError with a German text that
// names the file and, where it helps, the line.
#include "akte/geld.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// One entry of a statement as the bank books it.
struct Kontoumsatz {
    QDate buchungstag;
    QDate valuta;
    akte::Geld betrag;     // negative for debits
    QString gegenName;     // counterparty
    QString gegenIban;
    QString verwendungszweck;
    QString referenz;     // the bank's reference, else the end-to-end reference
    QString endeZuEnde;   // the payment's end-to-end reference, when the file names it apart
    QString buchungscode; // bank transaction code as delivered ("PMNT/RCDT/ESCT", "NTRF+166", "LASTSCHRIFT")
    QString art;          // the kind of booking in German words ("Gutschrift", "Lastschrift", ...)
    bool gebucht = true;  // false: pending ("vorgemerkt"), never becomes a booking
    bool storno = false;  // a reversal, booked by the bank with the sign given
};

// One statement (or account report) of one account.
struct Kontoauszug {
    QString quelle; // file name, "archive.zip: entry.xml" for entries of an archive
    QString format; // "camt.053.001.02", "CSV-CAMT", "CSV-MT940", "CSV"
    QString iban;   // without blanks, upper case; empty when the file does not say
    bool hatSchlusssaldo = false;
    akte::Geld schlusssaldo;
    QDate schlusssaldoDatum;
    // The balance the statement starts from: the opening balance of a day (before that
    // day's entries) or the previous closing balance (at the end of its day).
    bool hatAnfangssaldo = false;
    akte::Geld anfangssaldo;
    QDate anfangssaldoDatum;
    bool anfangssaldoTagesbeginn = false;
    QList<Kontoumsatz> umsaetze;
};

// Progress of a long read: done and total in any unit (bytes or entries).
using KontoauszugFortschritt = std::function<void(qint64 erledigt, qint64 gesamt)>;

// Reads an .xml (CAMT), .zip (CAMT files) or .csv file. The kind is recognised from
// the content, not from the file name alone. Refused before anything is parsed: a
// file or archive entry larger than kKontoauszugMaxBytes, and a CAMT file with a
// document type or entity declaration (banks never send one; its entities could
// expand without bound). Reading takes at most about three times the file's size in
// memory: a file with more entries than its size allows (see kKontoauszugBytesJeUmsatz)
// is refused with a German text. An amount above kKontoauszugMaxBetrag is refused.
QList<Kontoauszug> KontoauszugLesen(const QString &path);
QList<Kontoauszug> KontoauszugLesen(const QString &path, const KontoauszugFortschritt &fortschritt);

// Limits for archives of statements, the same as for the program's backups.
constexpr int kKontoauszugZipMaxEintraege = 10000;
constexpr qint64 kKontoauszugZipMaxBytes = qint64(1) << 30;
// The largest statement file or archive entry (unpacked) that is read: far above any
// bank's statement, far below what would exhaust the memory.
constexpr qint64 kKontoauszugMaxBytes = 200'000'000;
// The most entries read from a file: one per this many bytes of the file (an archive's
// packed size), but at least kKontoauszugMindestUmsaetze. A ward's statements hold
// thousands of entries, not millions; the limit keeps the memory of any content near
// three times the file's size.
constexpr qint64 kKontoauszugBytesJeUmsatz = 200;
constexpr qint64 kKontoauszugMindestUmsaetze = 10'000;
// The largest amount taken over, either sign.
constexpr akte::Geld kKontoauszugMaxBetrag = akte::Geld::ausCent(100'000'000'000); // 1.000.000.000,00 €

// An IBAN without blanks in upper case.
QString KontoauszugIbanNormal(const QString &iban);
