#pragma once
// The asset statement for the supervising court: sender and court address block, the
// ward and the residence, the reference date, a table of every recorded asset with the
// bank-account total, the residence's trust account and the grand total (the case
// model's one computation, each money counted once), notes, the closing assessment and
// the sender's name. The command (app/gerichtsbriefe.h) asks where to save it and opens it.
#include "akte/briefkopf.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Both trimmed; one of them when the other is empty, else a + separator + b.
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator);

// ---- XML
// A paragraph; one of blanks only is written empty.
QString OdtP(const QString &style, const QString &text);
QString OdtRow3(const QString &first, const QString &second, const QString &third, bool head);

// The values of the document: the letterhead's texts cleaned (CleanText), the rest filled in.
struct VA_Werte {
    QString absenderName, absenderStrasse, absenderPlzOrt, absenderTelefon, absenderMobil;
    QString steuerNummer; // the guardian's, from the login dataset; empty stays empty
    QString gerichtName, gerichtStrasse, gerichtPlzOrt, geschaeftsnummer;
    QString betreuteName, geburtsdatum;
    QString einrichtungName, einrichtungTyp;
    // Each printed only when not empty.
    QString stichtag;       // "dd.MM.yyyy", the day the figures stand for
    QString alsKontoHinweis; // which asset rows were counted as accounts
    QString erlaeuterungen; // the rows' descriptions and the account details
};
QString BuildContentXml(const VA_Werte &w, const QString &tableRows, const QString &grandTotalText,
                        const QString &assessment, const QDate &heute);
// The sender, court and ward of the letterhead as the statement prints them.
VA_Werte VermoegenWerte(const akte::Briefkopf &kopf);

// The remarks as one sentence: each cleaned of line breaks and double blanks, joined
// by "; " (by a blank after a remark that ends a sentence), with a full stop at the end.
QString BemerkungenAlsSatz(const QStringList &bemerkungen);

// The court's name without a trailing "- Betreuungsgericht -" (or "– Betreuungsgericht",
// "(Betreuungsgericht)"): the statement prints that line below the name itself.
QString GerichtOhneBetreuungsgericht(const QString &name);


// The refusal when the guardian's profile holds no name: sender and signature would be empty.
extern const QString kVermoegenOhneProfil;

// "Vermoegensaufstellung_" + safe "Nachname_Vorname" + "_" + yyyyMMdd_HHmmss + ".odt".
QString VermoegensaufstellungDateiName(const akte::Briefkopf &kopf, const QDateTime &zeit);
// content.xml of the statement for the ward of the letterhead from its case records,
// dated `heute`.
QString VermoegensaufstellungInhalt(const akte::Briefkopf &kopf, const akte::Bestand &akte, const QDate &heute);

struct VermoegensaufstellungErgebnis {
    QString hindernis; // German: why nothing was written (kVermoegenOhneProfil)
    QString pfad;      // the statement written
};
// kVermoegenOhneProfil when the letterhead has no guardian's name; "" otherwise.
QString VermoegensaufstellungHindernis(const akte::Briefkopf &kopf);
// Writes the statement to `ziel` (owner-only). Shows nothing; AppError when the file
// cannot be written.
VermoegensaufstellungErgebnis VermoegensaufstellungSchreiben(const akte::Briefkopf &kopf, const akte::Bestand &akte,
                                                             const QString &ziel, const QDate &heute);
