#pragma once
// Receipt files of the bookings ("Belege"): copied owner-only into the ward's folder
// below the data folder ("Betreute/<ID>/Belege/<Jahr>/"), named after the receipt
// number, recorded in cdsBelege. Only PDF, JPEG and PNG files are taken, recognised
// by their content. Nothing here asks or shows anything.
#include <QByteArrayView>
#include <QString>
#include <QVector>

class TDataModule3;

enum class BelegTyp { Unbekannt, Pdf, Jpeg, Png };

// The kind of a file by its first bytes; Unbekannt for anything else.
BelegTyp BelegTypErkennen(QByteArrayView kopf);
// ".pdf", ".jpg", ".png"; empty for Unbekannt.
QString BelegEndung(BelegTyp typ);

// The largest receipt file taken (far above a scan, far below what exhausts memory).
constexpr qint64 kBelegMaxBytes = 50LL * 1024 * 1024;

struct BelegEintrag {
    int id = 0, buchungId = 0;
    QString datei; // relative to the data folder
    QString name;  // the original file's name
};

struct BelegErgebnis {
    bool ok = false;
    QString fehler; // why nothing changed
    BelegEintrag beleg;
};

// Copies `quelle` as a receipt of the booking into `datenOrdner` (the data folder)
// and records it. On any failure (no such booking, unreadable, too large, not a
// PDF/JPEG/PNG, the copy fails) nothing is recorded, no file is left behind, and
// `fehler` says why.
BelegErgebnis BelegHinzufuegen(TDataModule3 &modul, const QString &datenOrdner, int buchungId, const QString &quelle);
// The receipts of the booking in the order they were added.
QVector<BelegEintrag> BelegeDerBuchung(const TDataModule3 &modul, int buchungId);
// Every receipt record, in the order they were added.
QVector<BelegEintrag> AlleBelege(const TDataModule3 &modul);
// The receipt's file in the data folder; empty unless its recorded path is a name this
// program gives ("Betreute/<ID>/Belege/<Jahr>/<Name>.pdf|jpg|png").
QString BelegPfad(const QString &datenOrdner, const BelegEintrag &beleg);
// Removes the receipt's record; its file (unless `dateiLoeschen` is false, and only a
// file BelegPfad names) is deleted once the removal is saved, by
// VorgemerkteBelegdateienLoeschen. False with `fehler` when the record cannot be removed.
bool BelegEntfernen(TDataModule3 &modul, const QString &datenOrdner, int belegId, QString *fehler = nullptr,
                    bool dateiLoeschen = true);
// Deletes the files of removed receipts once the list's file holds the removal (no
// unsaved change left in it) and no record names them any more; no link on the way is
// followed. Returns one text per file that could not be deleted (it is tried again).
QStringList VorgemerkteBelegdateienLoeschen(TDataModule3 &modul, const QString &datenOrdner);
// Removes the temporary files a copy killed midway left in the receipt and post folders
// ("<Name>.pdf.<6 letters and digits>"); no link is followed. Returns how many were
// removed. Called at start, before anything is written.
int BelegZwischendateienEntfernen(const QString &datenOrdner);
