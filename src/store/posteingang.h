#pragma once
// The ward's incoming post: each letter's original file (PDF, JPEG or PNG) and its
// searchable PDF/A with the recognised text, filed owner-only with the ward like its
// receipts ("Betreute/<ID>/Post/<Jahr of receipt>/"), recorded in a file of its own so
// that older versions read the other lists as before:
//
// "cdsPosteingang" (cdsPosteingang.xml). Rows: PostID, BetreuteID, Eingang (the day of
// receipt: it starts deadlines), Absender, TraegerID (the payer that sent it, 0 for
// another sender), Betreff, Original and Durchsuchbar (files relative to the data
// folder; Durchsuchbar empty until the text is recognised), Text (the recognised
// text, for the search), BescheidID (the decision recorded from the letter, else empty).
//
// Nothing here asks or shows anything.
#include "akte/leistungen.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

class TDataModule3;

void ErzeugePosteingangDataset(TDataModule3 &modul);

struct PostEintrag {
    int id = 0, betreuteId = 0, traegerId = 0;
    int bescheidId = 0; // the decision recorded from it
    QDate eingang;
    QString absender, betreff;
    QString original, durchsuchbar; // relative to the data folder
    QString text;
};

// Files `inhalt` (a PDF, JPEG or PNG file by its content, named `name`) with the ward
// given in `angaben` and records the letter; returns it with its key and file. AppError
// (German) without a ward, a day of receipt or a subject, for another kind of file,
// or when the file cannot be written; then nothing is recorded and no file is left.
PostEintrag PostAblegen(TDataModule3 &modul, const QString &datenOrdner, PostEintrag angaben, const QString &name,
                        const QByteArray &inhalt);
// Files the searchable PDF/A made from letter `postId` beside its original
// ("<Name> (Text).pdf") and records it with the recognised text. AppError (German)
// when the letter is not there or the file cannot be written.
PostEintrag PostTextAblegen(TDataModule3 &modul, const QString &datenOrdner, int postId, const QByteArray &pdfA,
                            const QString &text);
// Records letter `postId` as a decision of the ward's payer `bescheid.traegerId`:
// the ward and the day it was received are the letter's, and the letter is linked to
// the decision. Returns the decision with its key. AppError (German) when the letter is
// gone, already recorded as a decision, or without a payer.
akte::Bescheid PostAlsBescheid(TDataModule3 &modul, int postId, akte::Bescheid bescheid);
// The letter recorded as decision `bescheidId`; none (id 0) when there is none.
PostEintrag PostZumBescheid(const TDataModule3 &modul, int bescheidId);
// The letter's file to show and to file elsewhere: the searchable PDF/A once its text
// is recognised, else the original.
inline QString PostDatei(const PostEintrag &p) { return p.durchsuchbar.isEmpty() ? p.original : p.durchsuchbar; }
// The ward's letters in the order they were filed; with `betreuteId` 0 every ward's.
QVector<PostEintrag> PostDesBetreuten(const TDataModule3 &modul, int betreuteId);
