#pragma once
// The application for the yearly flat-rate expense allowance: a one-page letter to the
// supervising court with the guardian's tax and bank data, written as an OpenDocument
// file into the ward's folder, with an XML data file of the same values beside it. The
// sender and court blocks and the paragraphs of the court letters live here too.
#include "akte/briefkopf.h"

#include <QDate>
#include <QString>
#include <QStringList>

class Dataset;
class Field;

// The letterhead as the court letters print it: texts trimmed, dates "dd.MM.yyyy".
struct AP_Werte {
    QString betreuteVorname, betreuteNachname, betreuteGeburtstag;
    QString geschaeftsnummer, berichtVon, berichtBis;
    QString gerichtName, gerichtStrasse, gerichtPlz, gerichtOrt;
    QString absenderVorname, absenderNachname, absenderStrasse, absenderPlz, absenderOrt;
    QString absenderTelefon, absenderFax;
    QString bank, iban, bic;
    QString steuerNummer, steuerId; // from the login dataset (the profile edits them)
    QDate bestellt; // the appointment: the allowance falls due on its anniversaries

    // First and last name, trimmed.
    QString absenderName() const;
    QString betreuteName() const;
};

// Shown in place of a missing sender name or street, so a missing profile shows on paper.
inline const QString kApPlatzhalterVorname = QStringLiteral("[Vorname]");
inline const QString kApPlatzhalterNachname = QStringLiteral("[Nachname]");
inline const QString kApPlatzhalterStrasse = QStringLiteral("[Straße]");

// ---- reading
Dataset *AP_FindeCDS(const QString &componentName);
// The first of up to three names (empty ones passed over) that is a field of the
// dataset decides, even when its value is empty. A closed dataset is opened first.
// A value still in protected form reads as "".
QString AP_FeldCDS(const QString &datasetName, const QString &name1, const QString &name2 = {},
                   const QString &name3 = {});
// Dates "dd.MM.yyyy", everything else its text without surrounding blanks and control
// characters; "" for a missing field, a closed or empty dataset, or null.
QString AP_FeldText(const Field *field);
// The letterhead's values as the letters print them, the sender's placeholders in place.
AP_Werte BriefWerte(const akte::Briefkopf &kopf);

// ---- the data file
// "  <name>escaped value</name>"
void AP_XmlAdd(QStringList &zeilen, const QString &element, const QString &wert);
// The data file's lines (declaration, root, the 24 elements), dated `datum`.
QStringList AP_DatenZeilen(const AP_Werte &w, const QDate &datum);

// ---- the letter
QString AP_OdtTextStyle(bool fett, int groesse);
// A paragraph; `ausrichtung` "center" or "right", anything else left.
QString AP_OdtAbsatz(const QString &text, bool fett, int groesse, const QString &ausrichtung);
// The sender block ("Absender:", name, street, place) and the court's address ("An das",
// court, "- Betreuungsgericht -", street, place), lines without a value left out.
QString AP_AbsenderAbsaetze(const AP_Werte &w);
QString AP_GerichtAbsaetze(const AP_Werte &w);
// The allowance due last on or before the letter's `datum` (or first due, within the
// first year after `bestellt`), with its amount in force on that day and its source;
// without `bestellt` the amount in force on `datum`.
QString AP_PauschaleText(const QDate &datum, const QDate &bestellt);
// The letter's body paragraphs.
QString AP_BriefKoerper(const AP_Werte &w, const QDate &datum, const QString &datenDateiName);
// content.xml: the three paragraph and three character styles and the body.
QString AP_ContentXml(const QString &body);

// ---- files
// "Aufwandspauschale_" + safe "Nachname_Vorname" + "_" + yyyyMMdd_HHmmss.
QString AP_BasisName(const AP_Werte &w, const QDateTime &zeit);

// The message when no office program was found: the places searched on this system.
QString AP_MeldungOfficeFehlt();

struct AufwandspauschaleErgebnis {
    QString hindernis; // German: why nothing was written (ward's name or file number missing)
    QString briefPfad, datenPfad; // both written when there is no obstacle
};

// Why no application can be written for this letterhead; "" when it can.
QString AufwandspauschaleHindernis(const akte::Briefkopf &kopf);
// Writes letter and data file for the letterhead into `ordner`, named after the ward
// and `zeit` and dated its day. Shows nothing; AppError when a file cannot be written.
AufwandspauschaleErgebnis AufwandspauschaleSchreiben(const akte::Briefkopf &kopf, const QString &ordner,
                                                     const QDateTime &zeit);
