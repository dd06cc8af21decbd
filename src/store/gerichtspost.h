#pragma once
// What goes to the courts electronically, kept beside the case files in files of
// their own (so that older versions read the court and ward files as before):
//
// "cdsGerichtKennung" (cdsGerichtKennung.xml): the code of each court in the court
// list GDS.Gerichte ("R3306" for the Amtsgericht Köln), entered once per court and
// found by the court's name as the wards' court records give it. Rows: GerichtKennungID,
// Gericht, Code.
//
// "cdsGerichtspost" (cdsGerichtspost.xml): every message written for a ward. Rows:
// GerichtspostID, BetreuteID, Gericht, Aktenzeichen, Dokumente (the file names, one a
// line), Ordner (relative to the data folder), Gesendet (the day of sending),
// Eingang (the day of the court's receipt, empty until entered).
//
// "cdsGerichtspostZusatz" (cdsGerichtspostZusatz.xml): more of each message sent, in a
// file of its own so that the files above stay as older versions read them. Rows:
// ZusatzID, GerichtspostID, Beantwortet (what the message answers: "Anfangsbericht",
// "Jahresbericht", "Rechnungslegung", "Vermoegensaufstellung", "Aufwandspauschale",
// "Verguetungsantrag" or empty), EingangZeit (the moment of the court's receipt).
//
// "cdsGerichtspostEingang" (cdsGerichtspostEingang.xml): every document a court sent,
// filed with the ward. Rows: EingangID, BetreuteID, Eingang (the day of receipt),
// Gericht, Aktenzeichen, Dokument (its name in the court's message), Datei (relative to
// the data folder, "Betreute/<ID>/Gerichtspost/<Jahr>/<Name>").
//
// No field is sensitive.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class TDataModule3;
class Dataset;

void ErzeugeGerichtspostDatasets(TDataModule3 &modul);

// Where the official list is published, for the field's help.
QString GerichtsKennungHilfe();
// "" when `code` has the form of a code of GDS.Gerichte (a capital letter and one to
// nine capitals or digits, "R3306"); else why not (German).
QString GerichtsKennungFehler(const QString &code);
// The code entered for the court (its name compared without regard to blanks or
// letter case); "" when none.
QString GerichtsKennung(const TDataModule3 &modul, const QString &gericht);
// Enters or replaces the court's code; an empty code removes it. AppError (German)
// for a code of the wrong form or a list that cannot take it.
void GerichtsKennungSetzen(TDataModule3 &modul, const QString &gericht, const QString &code);

// What a message sent answers, as the guardian chose it when it was made.
enum class GerichtspostBezug {
    Keiner,
    Anfangsbericht,
    Jahresbericht,
    Rechnungslegung,
    Vermoegensaufstellung,
    Aufwandspauschale,
    Verguetungsantrag,
};
// All of them, in the order a choice shows them, and each one's German name.
QList<GerichtspostBezug> GerichtspostBezuege();
QString GerichtspostBezugText(GerichtspostBezug bezug);

struct GerichtspostEintrag {
    int id = 0, betreuteId = 0;
    QString gericht, aktenzeichen;
    QStringList dokumente;
    QString ordner; // relative to the data folder
    QDate gesendet, eingang;
    GerichtspostBezug bezug = GerichtspostBezug::Keiner;
    QDateTime eingangZeit; // the court's receipt to the minute; invalid before it is entered
};
// Records a message sent; returns its key. AppError (German) when it cannot.
int GerichtspostEintragen(TDataModule3 &modul, const GerichtspostEintrag &eintrag);
// The court's receipt of message `gerichtspostId` at `eingang` (date and time of its
// automatic confirmation of receipt): recorded with the message, and its day is the
// filing day. The deadline the message answers (as recorded when it was made) is
// marked done on that day, and for a fee claim the ward's newest claim made by the day
// of sending, not yet paid, counts as made on it. AppError (German) when the message
// is not there.
struct GerichtspostEingangFolgen {
    QString frist;               // the deadline marked done, as the list names it; empty: none
    bool antragGestellt = false; // a fee claim's "gestellt am" set
};
GerichtspostEingangFolgen GerichtspostEingangEintragen(TDataModule3 &modul, int gerichtspostId,
                                                      const QDateTime &eingang);

// The messages of a ward, in the order they were recorded.
QVector<GerichtspostEintrag> GerichtspostDesBetreuten(const TDataModule3 &modul, int betreuteId);

// ---- what the courts sent
struct GerichtspostDatei {
    QString name; // a plain file name, as the court's message gives it
    QByteArray inhalt;
};

struct GerichtspostEmpfang {
    int id = 0, betreuteId = 0;
    QDate eingang;
    QString gericht, aktenzeichen, dokument;
    QString datei; // relative to the data folder
};

// Files the documents with the ward, owner-only, below
// `datenOrdner`/Betreute/<ID>/Gerichtspost/<Jahr of eingang>/ (no link on the way is
// followed, no existing file replaced: a name taken gets " (2)", …), and records each.
// All or nothing: on a failure the files written are removed, nothing is recorded, and
// AppError (German) says why.
QVector<GerichtspostEmpfang> GerichtspostAblegen(TDataModule3 &modul, const QString &datenOrdner, int betreuteId,
                                                 QDate eingang, const QString &gericht, const QString &aktenzeichen,
                                                 const QVector<GerichtspostDatei> &dateien);
// The documents received for the ward, in the order they were filed.
QVector<GerichtspostEmpfang> GerichtspostEmpfangDesBetreuten(const TDataModule3 &modul, int betreuteId);
