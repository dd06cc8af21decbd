#pragma once
// A message for the court's electronic mailbox, ready to be sent through the
// guardian's mailbox client: a folder below the data folder with the PDF/A files
// numbered in the order chosen, the XJustiz message ("xjustiz_nachricht.xml", the
// structured data set of § 2 Abs. 3 ERVV) and a dispatch list ("Versandliste.pdf").
// Values in, result out; it asks and tells nobody. The XJustiz version is chosen by
// the day of sending from the shipped table (daten/xjustiz.json).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// ---- the dated table of XJustiz versions
struct XJustizVersion {
    QString version;   // "3.6.2"
    QDate gueltigAb;   // courts accept it from this day on
    QString nachricht; // root element
    QString codelisteGerichte, codelisteRollenbezeichnung, codelisteDokumentklasse;
    // The codes of GDS.Dokumentklasse that mark a court's decision open to appeal
    // ("007" Beschluss), with where they were read.
    QStringList dokumentklassenEntscheidung;
    QString quelleDokumentklassen;
    int maxDateien = 0;   // files in one message, either way
    qint64 maxBytes = 0;  // their bytes together
    QString quelleGrenzen; // where those two limits are announced
    QString quelle;
};

struct XJustizTabelle {
    std::vector<XJustizVersion> versionen;
    // The newest version valid on `tag`; none before the first.
    std::optional<XJustizVersion> am(QDate tag) const;
    // The entry of version `version` ("3.6.2"); the newest when the table has none.
    const XJustizVersion &version(const QString &version) const;
    // Reads the JSON form; faults throw AppError with a German text naming the place.
    static XJustizTabelle lesen(const QByteArray &json);
    static const XJustizTabelle &mitgeliefert();
};

// ---- the message
struct NachrichtPerson {
    QString vorname, nachname;
};

struct GerichtsNachrichtEingabe {
    QString datenOrdner;  // the folder goes to <datenOrdner>/Gerichtspost/
    QString gerichtName;  // "Amtsgericht Köln"
    QString gerichtCode;  // GDS.Gerichte, "R3306"
    QString aktenzeichen; // "XVII 123/26"
    QString art;          // what is sent, part of the folder's name: "Jahresbericht"
    NachrichtPerson betreuter, betreuer;
    QString absender;     // as the court reads it: "Jana Beispiel, Berufsbetreuerin"
    // The documents are the sender's own: only then may they go from the sender's own
    // mailbox without a qualified electronic signature (§ 130a Abs. 3 ZPO).
    bool absenderIstVerfasser = true;
    QStringList pdfDateien; // in the order chosen
    QDateTime versandZeit;  // its day chooses the XJustiz version
    QString programmVersion;
};

struct GerichtsNachrichtErgebnis {
    bool geschrieben = false;
    QString fehler;            // why nothing was written (German), else empty
    bool aufteilenHilft = false; // refused for its number or size of files
    QString ordner;            // the message folder
    QStringList dateien;       // the numbered PDFs' names, in order
    QList<qint64> groessen;    // their sizes in bytes
    QString xmlPfad;
    QString versandlisteOdt;   // the dispatch list before its conversion
    QString nachrichtenId;     // UUID
    QStringList dokumentIds;   // UUID per document, in order
    QString xjustizVersion;
};

// Checks and writes the message (folder owner-only, every file through the one
// checked write). Refuses, writing nothing: a court without code, no file number, no
// documents, a sender who is not the author, more files or bytes than the version
// allows, a file that is no PDF/A or lacks embedded fonts (PdfFuerGerichtPruefen), a
// day before the first version. Runs outside programs and waits for them: call it
// off the user-interface thread.
GerichtsNachrichtErgebnis GerichtsNachrichtSchreiben(const GerichtsNachrichtEingabe &eingabe);

// "" when the PDF is PDF/A and embeds every font it uses; else why not (German).
// Asks pdfinfo and pdffonts (separate processes, each ended after `zeitlimitMs`).
QString PdfFuerGerichtPruefen(const QString &pfad, int zeitlimitMs = 30000);

// The XJustiz message itself, for the ids and names given.
QByteArray XJustizNachrichtXml(const GerichtsNachrichtEingabe &eingabe, const XJustizVersion &version,
                               const QString &nachrichtenId, const QStringList &dateien,
                               const QStringList &dokumentIds);

// Turns the written Versandliste.odt into Versandliste.pdf (LibreOffice, in the
// background, pdfexport.h) and removes the ODT once the PDF is there; `fertig` gets
// "" or why no PDF could be made (then the ODT stays).
void VersandlisteAlsPdf(const GerichtsNachrichtErgebnis &ergebnis, std::function<void(const QString &grund)> fertig);
