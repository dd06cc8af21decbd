/*
 * Files and records the ward's incoming letters. `PostAblegen` checks the input, writes the
 * original into the ward's folder and then appends a row. `PostTextAblegen` writes the searchable
 * PDF beside that original and stores its text in the row. `PostAlsBescheid` records a decision
 * through `BescheidAnlegen` and links the letter to it. Writes open the dataset through `offen`.
 * Reads go through `PostDesBetreuten`, which reads the stored rows. `mitDatei` deletes a file that
 * was just written when its row cannot be posted, so no file is left without a record.
 */
#include "posteingang.h"

#include "basis/apperror.h"
#include "belege.h"
#include "betreutenablage.h"
#include "cdshelfer.h"
#include "fristendaten.h"
#include "leistungen.h"
#include "datamodule.h"
#include "spalten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kPost = QStringLiteral("cdsPosteingang");

// Only a direct child named kPost counts; null until ErzeugePosteingangDataset has created it.
Dataset *finde(const TDataModule3 &modul) { return modul.findChild<Dataset *>(kPost, Qt::FindDirectChildrenOnly); }

Dataset *offen(TDataModule3 &modul) {
    Dataset *ds = finde(modul);
    if (!ds)
        throw AppError(QStringLiteral("Die Liste des Posteingangs ist nicht verfügbar."));
    // The dataset is opened on the first write.
    if (!ds->isActive())
        ds->createDataSet();
    return ds;
}

// Lays down the written file again when the record cannot take it.
template <typename F>
void mitDatei(Dataset *ds, const QString &datei, F eintragen) {
    try {
        eintragen();
    } catch (...) {
        // A row being appended or edited is dropped before the file goes, so neither is left
        // alone; the original exception is passed on.
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        QFile::remove(datei);
        throw;
    }
}
// Stands on letter `postId` and returns it; AppError when it is not there.
PostEintrag aufBrief(const TDataModule3 &modul, Dataset *ds, int postId) {
    // Any pending edit is settled first. The letter must be among all wards' stored letters, and
    // `locate` must move the cursor onto its row, because the callers' `edit()` acts on the
    // current row.
    CheckBrowseModeWennAktiv(ds);
    for (const PostEintrag &p : PostDesBetreuten(modul, 0))
        if (p.id == postId && ds->locate(QStringLiteral("PostID"), postId))
            return p;
    throw AppError(QStringLiteral("Der Brief ist nicht (mehr) im Posteingang."));
}
} // namespace

void ErzeugePosteingangDataset(TDataModule3 &modul) {
    Dataset *p = EigenesDataset(modul, kPost);
    FeldMitDefinition(p, QStringLiteral("PostID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(p, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(p, QStringLiteral("Eingang"), FieldType::Date);
    FeldMitDefinition(p, QStringLiteral("Absender"), FieldType::String, 200);
    FeldMitDefinition(p, QStringLiteral("TraegerID"), FieldType::Integer);
    FeldMitDefinition(p, QStringLiteral("Betreff"), FieldType::String, 250);
    FeldMitDefinition(p, QStringLiteral("Original"), FieldType::String, 250);
    FeldMitDefinition(p, QStringLiteral("Durchsuchbar"), FieldType::String, 250);
    FeldMitDefinition(p, QStringLiteral("Text"), FieldType::Memo);
    FeldMitDefinition(p, QStringLiteral("BescheidID"), FieldType::Integer);
    EigeneDateiImDatenordner(p);
}

PostEintrag PostAblegen(TDataModule3 &modul, const QString &datenOrdner, PostEintrag e, const QString &name,
                        const QByteArray &inhalt) {
    if (e.betreuteId <= 0)
        throw AppError(QStringLiteral("Bitte zuerst die betreute Person wählen, zu der die Post gehört."));
    if (!e.eingang.isValid())
        throw AppError(QStringLiteral("Bitte den Tag des Eingangs eingeben: von ihm hängen die Fristen ab."));
    if (e.betreff.trimmed().isEmpty())
        throw AppError(QStringLiteral("Bitte einen Betreff eingeben."));
    // The kind is judged from the bytes, not from the name; the size limit is checked after the
    // kind.
    const BelegTyp typ = BelegTypErkennen(inhalt);
    if (typ == BelegTyp::Unbekannt)
        throw AppError(QStringLiteral("„%1“ ist keine PDF-, JPEG- oder PNG-Datei.").arg(name));
    if (inhalt.size() > kBelegMaxBytes)
        throw AppError(QStringLiteral("„%1“ ist größer als %2 MB.").arg(name).arg(kBelegMaxBytes / (1024 * 1024)));
    // The ending follows the content, so the file opens with the right program.
    QString datei = QFileInfo(name).completeBaseName().simplified().left(100);
    if (datei.isEmpty() || !IstEinfacherDateiname(datei + BelegEndung(typ)))
        datei = QStringLiteral("Post");
    Dataset *ds = offen(modul);
    // The file is written before the row. If writing fails, nothing is recorded; the folder is
    // Betreute/<ID>/Post/<year of receipt>.
    const QString ziel = BeimBetreutenAblegen(
        datenOrdner,
        {QStringLiteral("Betreute"), QString::number(e.betreuteId), QStringLiteral("Post"),
         QString::number(e.eingang.year())},
        datei + BelegEndung(typ), inhalt);
    // Stored relative to the data folder, so a moved data folder still finds it.
    e.original = QDir(datenOrdner).relativeFilePath(ziel);
    // Cut to the field widths the dataset declares (200 and 250).
    e.absender = e.absender.simplified().left(200);
    e.betreff = e.betreff.simplified().left(250);
    // Any searchable file or text passed in is dropped: only `PostTextAblegen` sets them.
    e.durchsuchbar.clear();
    e.text.clear();
    mitDatei(ds, ziel, [&] {
        ds->append();
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(e.betreuteId);
        ds->fieldByName(QStringLiteral("Eingang"))->setValue(e.eingang);
        ds->fieldByName(QStringLiteral("Absender"))->setValue(e.absender);
        ds->fieldByName(QStringLiteral("TraegerID"))->setValue(e.traegerId);
        ds->fieldByName(QStringLiteral("Betreff"))->setValue(e.betreff);
        ds->fieldByName(QStringLiteral("Original"))->setValue(e.original);
        ds->post();
    });
    // The key is read from the current row after `post`, which is the one just appended.
    e.id = ds->fieldByName(QStringLiteral("PostID"))->asInteger();
    return e;
}

PostEintrag PostTextAblegen(TDataModule3 &modul, const QString &datenOrdner, int postId, const QByteArray &pdfA,
                            const QString &text) {
    Dataset *ds = offen(modul);
    PostEintrag e = aufBrief(modul, ds, postId);
    // The letter is located before the PDF is checked, so a missing letter is reported first.
    if (BelegTypErkennen(pdfA) != BelegTyp::Pdf)
        throw AppError(QStringLiteral("Die Texterkennung hat kein PDF geliefert."));
    const QFileInfo original(e.original);
    // The original's relative folder is reused, so "Betreute/7/Post/<Jahr>/Brief.pdf" gives
    // "Betreute/7/Post/<Jahr>/Brief (Text).pdf" beside it.
    const QStringList schritte = original.path().split(QLatin1Char('/'));
    const QString ziel = BeimBetreutenAblegen(
        datenOrdner, schritte, original.completeBaseName() + QStringLiteral(" (Text).pdf"), pdfA);
    e.durchsuchbar = QDir(datenOrdner).relativeFilePath(ziel);
    e.text = text;
    mitDatei(ds, ziel, [&] {
        ds->edit();
        ds->fieldByName(QStringLiteral("Durchsuchbar"))->setValue(e.durchsuchbar);
        ds->fieldByName(QStringLiteral("Text"))->setValue(text);
        ds->post();
    });
    return e;
}

akte::Bescheid PostAlsBescheid(TDataModule3 &modul, int postId, akte::Bescheid b) {
    Dataset *ds = offen(modul);
    PostEintrag brief = aufBrief(modul, ds, postId);
    // A letter is linked to at most one decision.
    if (brief.bescheidId > 0)
        throw AppError(QStringLiteral("Der Brief „%1“ ist schon als Bescheid erfasst.").arg(brief.betreff));
    // Ward and day of receipt always come from the letter, overriding whatever `b` held; the day
    // of receipt starts the objection deadline.
    b.betreuteId = brief.betreuteId;
    b.zugang = brief.eingang;
    // `BescheidAnlegen` throws without a payer. The decision is recorded before the letter's row
    // is edited; a failing edit is cancelled and the error passed on.
    b.id = BescheidAnlegen(modul, b);
    try {
        ds->edit();
        ds->fieldByName(QStringLiteral("BescheidID"))->setValue(b.id);
        ds->post();
    } catch (...) {
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        throw;
    }
    return b;
}

// Searches every ward's letters in filed order and returns the first link found; a key of 0 or
// less returns none without reading.
PostEintrag PostZumBescheid(const TDataModule3 &modul, int bescheidId) {
    if (bescheidId > 0)
        for (const PostEintrag &p : PostDesBetreuten(modul, 0))
            if (p.bescheidId == bescheidId)
                return p;
    return {};
}

QVector<PostEintrag> PostDesBetreuten(const TDataModule3 &modul, int betreuteId) {
    QVector<PostEintrag> liste;
    const Dataset *ds = finde(modul);
    const Spalten c(ds);
    // `ZeilenDesBetreuten` calls back once per stored row of the ward. A column the file lacks
    // reads as 0, an empty text or an invalid day.
    ZeilenDesBetreuten(ds, "PostID", betreuteId, [&](const RowTable &t, size_t r, int id) {
        PostEintrag e;
        e.id = id;
        e.betreuteId = Spalten::zahl(t, r, c("BetreuteID"));
        e.traegerId = Spalten::zahl(t, r, c("TraegerID"));
        e.eingang = Spalten::datum(t, r, c("Eingang"));
        e.absender = Spalten::text(t, r, c("Absender"));
        e.betreff = Spalten::text(t, r, c("Betreff"));
        e.original = Spalten::text(t, r, c("Original"));
        e.durchsuchbar = Spalten::text(t, r, c("Durchsuchbar"));
        e.text = Spalten::text(t, r, c("Text"));
        e.bescheidId = Spalten::zahl(t, r, c("BescheidID"));
        liste.append(e);
    });
    return liste;
}
