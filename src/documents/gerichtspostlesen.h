#pragma once
// A message of a court as exported from the guardian's electronic mailbox (a folder
// or a ZIP archive holding "xjustiz_nachricht.xml" and the PDF files it names), read
// for filing with the ward: the sending court, its file number, the documents with
// their bytes, whether the court asks for an electronic acknowledgement of receipt, and
// the date of a decision. Values in, result out; it asks and tells nobody.
//
// Read as a file from outside: no document type or entity declaration, the sizes
// checked before anything is read (the XML, every PDF and all together), a ZIP archive
// through the one archive check, and the files only as plain names inside the message
// (no path, no "..", no link).
#include "akte/fall.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct GerichtspostDokument {
    QString dateiname;      // as the message names it, a plain name
    QString dokumentklasse; // code of GDS.Dokumentklasse, "015"
    QString anzeigename;    // the court's name for the document, may be empty
    QDate datumDesSchreibens;
    bool eebErforderlich = false; // ruecksendungEEB.erforderlich
    QByteArray inhalt;
};

struct GerichtspostNachricht {
    QString gerichtCode;  // GDS.Gerichte, "R3306"
    QString gerichtName;  // as the message shows the sender, may be empty
    QString aktenzeichen; // the court's file number
    QString nachrichtenId;
    QString xjustizVersion; // as its head names it, "3.6.2"
    QDateTime erstellt;
    QList<GerichtspostDokument> dokumente; // in the message's order
    bool eebErforderlich() const;
    // The date of the first document whose class (GDS.Dokumentklasse) marks a decision,
    // by the codes the XJustiz table gives for the message's version (the newest for a
    // version it does not know); invalid when there is none. The documents' names do
    // not count: a cover letter may well speak of a decision.
    QDate entscheidungsDatum() const;
};

// The limit of the XML of a message read back. Its number of files and their bytes
// together are bounded as a message to the courts is, by the newest version of the
// XJustiz table (the announced limits of electronic legal communication, with their
// source there).
constexpr qint64 kGerichtspostMaxXmlBytes = 16 * 1000 * 1000;

// Reads the message at `pfad` (a folder or a ZIP archive). AppError with a German text
// naming what is refused.
GerichtspostNachricht GerichtspostLesen(const QString &pfad);

// Whether two file numbers are the same, regardless of blanks, "_", letter case and
// "/" written as "-" ("XVII 123/26" and "xvii_123-26").
bool AktenzeichenGleich(const QString &a, const QString &b);

// The wards with a court record of the court with code `gerichtCode` (the codes by
// court name in `kennungen`, names compared without blanks and case; a court without
// code entered passes) and the file number `aktenzeichen` (the record's "NZS", else the
// ward's own file number). Empty when the file number is unknown: then the guardian
// chooses the ward.
QVector<int> GerichtspostBetreute(const akte::Bestand &bestand, const QHash<QString, QString> &kennungen,
                                  const QString &gerichtCode, const QString &aktenzeichen);
