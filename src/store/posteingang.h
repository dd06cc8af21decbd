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
// text, for the search).
//
// Nothing here asks or shows anything.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

class TDataModule3;

void ErzeugePosteingangDataset(TDataModule3 &modul);

struct PostEintrag {
    int id = 0, betreuteId = 0, traegerId = 0;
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
// The ward's letters in the order they were filed; with `betreuteId` 0 every ward's.
QVector<PostEintrag> PostDesBetreuten(const TDataModule3 &modul, int betreuteId);
