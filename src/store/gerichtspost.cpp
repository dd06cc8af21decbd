/*
 * Keeps, per ward, the guardian's messages to the court and the court's incoming post, in four
 * datasets of the data module: court codes, sent messages, additions to sent messages (what the
 * message answers and the exact moment of receipt), and received files. Writers open their dataset
 * when it is not active and undo their own changes when a step throws, so a sent message with its
 * additions, or a batch of received files with their copies on disk, is stored whole or not at
 * all. Entering the receipt of a sent message then marks the deadline it answers done through the
 * deadline list, or, for a fee claim, hands the matching claim on to the fee data.
 */
#include "gerichtspost.h"

#include "basis/apperror.h"
#include "betreutenablage.h"
#include "cdshelfer.h"
#include "datamodule.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"
#include "fristendaten.h"
#include "fristenliste.h"
#include "spalten.h"
#include "verguetungsdaten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {
// Names of the four datasets: ErzeugeGerichtspostDatasets creates them under these names, and
// finde looks them up by the same names among the module's direct children.
const QString kKennung = QStringLiteral("cdsGerichtKennung");
const QString kPost = QStringLiteral("cdsGerichtspost");
const QString kEingang = QStringLiteral("cdsGerichtspostEingang");
const QString kZusatz = QStringLiteral("cdsGerichtspostZusatz");

// What a message answers: its key in the file, its name, and the deadline it meets
// (none for a fee claim: that is met through the claim's day).
struct BezugsArt {
    GerichtspostBezug bezug;
    // `schluessel` is what the Beantwortet field stores and is matched when reading back; `text`
    // is the caption shown, with umlauts, which is why GerichtspostBezugText reads it as UTF-8.
    const char *schluessel, *text;
    std::optional<FristDokument> frist;
};
// The first row is the fallback of bezugsArt and bezugAusSchluessel, so an unknown value or stored
// key reads as Keiner; the order here is also the order GerichtspostBezuege returns. The longest
// key, "Vermoegensaufstellung", has 21 characters and fits the 30 of Beantwortet.
const BezugsArt kBezuege[] = {
    {GerichtspostBezug::Keiner, "", "Keine Frist", std::nullopt},
    {GerichtspostBezug::Anfangsbericht, "Anfangsbericht", "Anfangsbericht", FristDokument::Anfangsbericht},
    {GerichtspostBezug::Jahresbericht, "Jahresbericht", "Jahresbericht", FristDokument::Jahresbericht},
    {GerichtspostBezug::Rechnungslegung, "Rechnungslegung", "Rechnungslegung", FristDokument::Rechnungslegung},
    {GerichtspostBezug::Vermoegensaufstellung, "Vermoegensaufstellung", "Vermögensverzeichnis",
     FristDokument::Vermoegensaufstellung},
    {GerichtspostBezug::Aufwandspauschale, "Aufwandspauschale", "Aufwandspauschale", FristDokument::Aufwandspauschale},
    {GerichtspostBezug::Verguetungsantrag, "Verguetungsantrag", "Vergütungsantrag", std::nullopt},
};

// Linear search over the table; a value without a row gets the first row, so callers always
// receive an entry.
const BezugsArt &bezugsArt(GerichtspostBezug b) {
    for (const BezugsArt &a : kBezuege)
        if (a.bezug == b)
            return a;
    return kBezuege[0];
}

// The stored text is trimmed, then compared case-sensitively with each key; a stored key that no
// row carries reads as Keiner, so renaming a key makes older rows lose their reference.
GerichtspostBezug bezugAusSchluessel(const QString &schluessel) {
    for (const BezugsArt &a : kBezuege)
        if (schluessel.trimmed() == QLatin1String(a.schluessel))
            return a.bezug;
    return GerichtspostBezug::Keiner;
}

// Returns null when no direct child of the module has this name.
Dataset *finde(const TDataModule3 &modul, const QString &name) {
    return modul.findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
}

// Unlike finde, a missing dataset throws an AppError naming the list; an inactive one is made
// active with createDataSet before it is handed out.
Dataset *offen(TDataModule3 &modul, const QString &name) {
    Dataset *ds = finde(modul, name);
    if (!ds)
        throw AppError(QStringLiteral("Die Liste „%1“ ist nicht verfügbar.").arg(name));
    if (!ds->isActive())
        ds->createDataSet();
    return ds;
}

// Court names are compared after collapsing whitespace and case folding, so " Amtsgericht  Köln"
// and "amtsgericht köln" give the same key.
QString schluessel(const QString &gericht) { return gericht.simplified().toCaseFolded(); }

// Shorthands for the Spalten readers, called as text(t, r, column).
constexpr auto text = &Spalten::text;
constexpr auto datum = &Spalten::datum;
constexpr auto zeitpunkt = &Spalten::zeitpunkt;

// Calls `zeile(spalte, t, r, schluessel)` for every stored row of list `name` that
// belongs to the ward; `spalte` gives a field's column, `schluessel` is the row's key.
template <typename F>
void zeilenDesBetreuten(const TDataModule3 &modul, const QString &name, const char *schluesselFeld, int betreuteId,
                        F zeile) {
    // Each callback gets a lookup from field name to column, so the readers below name fields as
    // in the schema; the lookup runs again for every field of every row.
    const Dataset *ds = finde(modul, name);
    const auto spalte = [ds](const char *feld) { return ds->findFieldDef(QLatin1String(feld)); };
    ZeilenDesBetreuten(ds, schluesselFeld, betreuteId,
                       [&](const RowTable &t, size_t r, int schluessel) { zeile(spalte, t, r, schluessel); });
}
// Records what message `id` answers (when `bezug` is given) and the moment of its
// receipt (when valid) in its row of the additions, made when missing.
void zusatzSetzen(TDataModule3 &modul, int id, const GerichtspostBezug *bezug, const QDateTime &eingangZeit) {
    // At most one additions row is made per message here: an existing row for the id is edited,
    // otherwise a row is appended with the id.
    Dataset *ds = offen(modul, kZusatz);
    CheckBrowseModeWennAktiv(ds);
    try {
        if (ds->locate(QStringLiteral("GerichtspostID"), id)) {
            ds->edit();
        } else {
            ds->append();
            ds->fieldByName(QStringLiteral("GerichtspostID"))->setValue(id);
        }
        // A null `bezug` leaves Beantwortet as stored, as when only the receipt is entered later;
        // an invalid time likewise leaves EingangZeit alone.
        if (bezug)
            ds->fieldByName(QStringLiteral("Beantwortet"))->setValue(QString::fromLatin1(bezugsArt(*bezug).schluessel));
        if (eingangZeit.isValid())
            ds->fieldByName(QStringLiteral("EingangZeit"))->setValue(eingangZeit);
        ds->post();
    } catch (...) {
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        throw;
    }
}

// The defaults are what QHash::value yields for a message with no additions row: no reference and
// an invalid time.
struct Zusatz {
    GerichtspostBezug bezug = GerichtspostBezug::Keiner;
    QDateTime eingangZeit;
};

// The additions of every message, by its key.
QHash<int, Zusatz> zusaetze(const TDataModule3 &modul) {
    QHash<int, Zusatz> liste;
    const Dataset *ds = finde(modul, kZusatz);
    if (!ds || !ds->isActive())
        return liste;
    const int id = ds->findFieldDef(QStringLiteral("GerichtspostID")),
              bezug = ds->findFieldDef(QStringLiteral("Beantwortet")),
              zeit = ds->findFieldDef(QStringLiteral("EingangZeit"));
    // Should two rows share a message id, the later stored one wins, since insert replaces the
    // earlier value.
    ds->forEachStored([&](const RowTable &t, size_t r) {
        liste.insert(Spalten::zahl(t, r, id), {bezugAusSchluessel(text(t, r, bezug)), zeitpunkt(t, r, zeit)});
    });
    return liste;
}
} // namespace

// In table order, Keiner first.
QList<GerichtspostBezug> GerichtspostBezuege() {
    QList<GerichtspostBezug> liste;
    for (const BezugsArt &a : kBezuege)
        liste.append(a.bezug);
    return liste;
}

QString GerichtspostBezugText(GerichtspostBezug bezug) { return QString::fromUtf8(bezugsArt(bezug).text); }

// Field sizes here are what the writers cut to: Gericht 100, Aktenzeichen 50, Dokument and Datei
// 250; Code takes 10, the longest code GerichtsKennungFehler accepts.
void ErzeugeGerichtspostDatasets(TDataModule3 &modul) {
    Dataset *k = EigenesDataset(modul, kKennung);
    FeldMitDefinition(k, QStringLiteral("GerichtKennungID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(k, QStringLiteral("Gericht"), FieldType::String, 100);
    FeldMitDefinition(k, QStringLiteral("Code"), FieldType::String, 10);
    EigeneDateiImDatenordner(k);

    Dataset *p = EigenesDataset(modul, kPost);
    FeldMitDefinition(p, QStringLiteral("GerichtspostID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(p, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(p, QStringLiteral("Gericht"), FieldType::String, 100);
    FeldMitDefinition(p, QStringLiteral("Aktenzeichen"), FieldType::String, 50);
    FeldMitDefinition(p, QStringLiteral("Dokumente"), FieldType::Memo);
    FeldMitDefinition(p, QStringLiteral("Ordner"), FieldType::String, 250);
    FeldMitDefinition(p, QStringLiteral("Gesendet"), FieldType::Date);
    FeldMitDefinition(p, QStringLiteral("Eingang"), FieldType::Date);
    EigeneDateiImDatenordner(p);

    Dataset *z = EigenesDataset(modul, kZusatz);
    FeldMitDefinition(z, QStringLiteral("ZusatzID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(z, QStringLiteral("GerichtspostID"), FieldType::Integer);
    FeldMitDefinition(z, QStringLiteral("Beantwortet"), FieldType::String, 30);
    FeldMitDefinition(z, QStringLiteral("EingangZeit"), FieldType::DateTime);
    EigeneDateiImDatenordner(z);

    Dataset *e = EigenesDataset(modul, kEingang);
    FeldMitDefinition(e, QStringLiteral("EingangID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(e, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(e, QStringLiteral("Eingang"), FieldType::Date);
    FeldMitDefinition(e, QStringLiteral("Gericht"), FieldType::String, 100);
    FeldMitDefinition(e, QStringLiteral("Aktenzeichen"), FieldType::String, 50);
    FeldMitDefinition(e, QStringLiteral("Dokument"), FieldType::String, 250);
    FeldMitDefinition(e, QStringLiteral("Datei"), FieldType::String, 250);
    EigeneDateiImDatenordner(e);
}

QString GerichtsKennungHilfe() {
    return QStringLiteral("Die Gerichtskennung steht in der amtlichen Codeliste „GDS.Gerichte“ (XJustiz), "
                          "veröffentlicht im XRepository (www.xrepository.de, Kennung "
                          "urn:xoev-de:xjustiz:codeliste:gds.gerichte), z. B. „R3306“ für das Amtsgericht Köln.");
}

QString GerichtsKennungFehler(const QString &code) {
    // A capital letter followed by 1 to 9 capitals or digits, so 2 to 10 characters: "R3306"
    // passes, "r3306" and "R" do not. An empty code also fails, which is why GerichtsKennungSetzen
    // checks only a non-empty one.
    static const QRegularExpression form(QStringLiteral("^[A-Z][A-Z0-9]{1,9}$"));
    if (form.match(code.trimmed()).hasMatch())
        return {};
    return QStringLiteral("„%1“ ist keine Gerichtskennung der Codeliste GDS.Gerichte (z. B. „R3306“).").arg(code.trimmed());
}

// Empty when the list is missing or inactive, the court name is blank after simplifying, or no row
// matches; the first matching row gives the code.
QString GerichtsKennung(const TDataModule3 &modul, const QString &gericht) {
    const Dataset *ds = finde(modul, kKennung);
    if (!ds || !ds->isActive() || schluessel(gericht).isEmpty())
        return {};
    const int g = ds->findFieldDef(QStringLiteral("Gericht")), c = ds->findFieldDef(QStringLiteral("Code"));
    QString code;
    ds->forEachStored([&](const RowTable &t, size_t r) {
        if (code.isEmpty() && schluessel(text(t, r, g)) == schluessel(gericht))
            code = text(t, r, c).trimmed();
    });
    return code;
}

// An empty code removes the court's row instead of storing it; a non-empty one must pass
// GerichtsKennungFehler before anything is touched.
void GerichtsKennungSetzen(TDataModule3 &modul, const QString &gericht, const QString &code) {
    if (!code.trimmed().isEmpty())
        if (const QString f = GerichtsKennungFehler(code); !f.isEmpty())
            throw AppError(f);
    if (schluessel(gericht).isEmpty())
        throw AppError(QStringLiteral("Das Gericht hat keinen Namen; bitte zuerst den Namen eintragen."));
    Dataset *ds = offen(modul, kKennung);
    Field *fGericht = ds->fieldByName(QStringLiteral("Gericht"));
    Field *fCode = ds->fieldByName(QStringLiteral("Code"));
    try {
        // Only the first row whose name matches is edited or removed; the loop moves the dataset's
        // cursor.
        for (ds->first(); !ds->eof(); ds->next()) {
            if (schluessel(fGericht->asString()) != schluessel(gericht))
                continue;
            if (code.trimmed().isEmpty()) {
                ds->remove();
                return;
            }
            ds->edit();
            fCode->setValue(code.trimmed());
            ds->post();
            return;
        }
        if (code.trimmed().isEmpty())
            return;
        // No row matched: a new one is appended with the court name simplified, so later lookups
        // compare the same key.
        ds->append();
        fGericht->setValue(gericht.simplified());
        fCode->setValue(code.trimmed());
        ds->post();
    } catch (...) {
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        throw;
    }
}

// Appends the message first and its additions after it; court and file number are cut to their
// field sizes, and an invalid receipt day leaves Eingang empty.
int GerichtspostEintragen(TDataModule3 &modul, const GerichtspostEintrag &e) {
    Dataset *ds = offen(modul, kPost);
    try {
        ds->append();
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(e.betreuteId);
        ds->fieldByName(QStringLiteral("Gericht"))->setValue(e.gericht.left(100));
        ds->fieldByName(QStringLiteral("Aktenzeichen"))->setValue(e.aktenzeichen.left(50));
        // Document names are stored one per line; reading back splits on newlines and skips empty
        // parts, so empty names are lost and a name containing a newline comes back as two.
        ds->fieldByName(QStringLiteral("Dokumente"))->setValue(e.dokumente.join(QLatin1Char('\n')));
        ds->fieldByName(QStringLiteral("Ordner"))->setValue(e.ordner);
        ds->fieldByName(QStringLiteral("Gesendet"))->setValue(e.gesendet);
        if (e.eingang.isValid())
            ds->fieldByName(QStringLiteral("Eingang"))->setValue(e.eingang);
        ds->post();
    } catch (...) {
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        throw;
    }
    // The new key is read from the current row right after post, before anything moves the cursor.
    const int id = ds->fieldByName(QStringLiteral("GerichtspostID"))->asInteger();
    try {
        zusatzSetzen(modul, id, &e.bezug, e.eingangZeit);
    } catch (...) {
        // The message is recorded whole or not at all.
        if (ds->locate(QStringLiteral("GerichtspostID"), id))
            ds->remove();
        throw;
    }
    return id;
}

// The additions are read once into a hash; a message without an additions row gets Keiner and an
// invalid receipt time.
QVector<GerichtspostEintrag> GerichtspostDesBetreuten(const TDataModule3 &modul, int betreuteId) {
    QVector<GerichtspostEintrag> liste;
    const QHash<int, Zusatz> mehr = zusaetze(modul);
    zeilenDesBetreuten(modul, kPost, "GerichtspostID", betreuteId, [&](const auto &c, const RowTable &t, size_t r, int id) {
        GerichtspostEintrag e;
        e.id = id;
        e.betreuteId = betreuteId;
        e.gericht = text(t, r, c("Gericht"));
        e.aktenzeichen = text(t, r, c("Aktenzeichen"));
        e.dokumente = text(t, r, c("Dokumente")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        e.ordner = text(t, r, c("Ordner"));
        e.gesendet = datum(t, r, c("Gesendet"));
        e.eingang = datum(t, r, c("Eingang"));
        e.bezug = mehr.value(id).bezug;
        e.eingangZeit = mehr.value(id).eingangZeit;
        liste.append(e);
    });
    return liste;
}

QVector<GerichtspostEmpfang> GerichtspostAblegen(TDataModule3 &modul, const QString &datenOrdner, int betreuteId,
                                                 QDate eingang, const QString &gericht, const QString &aktenzeichen,
                                                 const QVector<GerichtspostDatei> &dateien) {
    // All checks run before any file or row is written, so one file name that is not simple stops
    // the whole batch.
    if (betreuteId <= 0)
        throw AppError(QStringLiteral("Bitte zuerst die betreute Person wählen, zu der die Gerichtspost gehört."));
    if (!eingang.isValid())
        throw AppError(QStringLiteral("Der Tag des Eingangs fehlt."));
    for (const GerichtspostDatei &d : dateien)
        if (!IstEinfacherDateiname(d.name))
            throw AppError(QStringLiteral("„%1“ ist kein einfacher Dateiname; die Gerichtspost wird nicht abgelegt.")
                               .arg(d.name));
    Dataset *ds = offen(modul, kEingang);
    // Files go under Betreute/<ward>/Gerichtspost/<year of receipt>, e.g. ward 12 gives
    // Betreute/12/Gerichtspost/ and the year's number.
    const QStringList schritte{QStringLiteral("Betreute"), QString::number(betreuteId), QStringLiteral("Gerichtspost"),
                               QString::number(eingang.year())};
    QStringList geschrieben;
    QVector<GerichtspostEmpfang> liste;
    try {
        for (const GerichtspostDatei &d : dateien) {
            const QString ziel = BeimBetreutenAblegen(datenOrdner, schritte, d.name, d.inhalt);
            geschrieben.append(ziel);
            GerichtspostEmpfang e;
            e.betreuteId = betreuteId;
            e.eingang = eingang;
            e.gericht = gericht.simplified().left(100);
            e.aktenzeichen = aktenzeichen.simplified().left(50);
            e.dokument = d.name.left(250);
            // The row keeps the path the file was written to relative to the data folder, not the
            // bare file name.
            e.datei = QDir(datenOrdner).relativeFilePath(ziel);
            ds->append();
            ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(betreuteId);
            ds->fieldByName(QStringLiteral("Eingang"))->setValue(eingang);
            ds->fieldByName(QStringLiteral("Gericht"))->setValue(e.gericht);
            ds->fieldByName(QStringLiteral("Aktenzeichen"))->setValue(e.aktenzeichen);
            ds->fieldByName(QStringLiteral("Dokument"))->setValue(e.dokument);
            ds->fieldByName(QStringLiteral("Datei"))->setValue(e.datei);
            ds->post();
            e.id = ds->fieldByName(QStringLiteral("EingangID"))->asInteger();
            liste.append(e);
        }
    } catch (...) {
        // The row being appended is cancelled first; then each row posted in this call is found by
        // its key and removed, and every file written, including one whose row failed, is deleted.
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        // All or nothing: the rows of this message go again, and its files.
        for (const GerichtspostEmpfang &e : std::as_const(liste))
            for (ds->first(); !ds->eof(); ds->next())
                if (ds->fieldByName(QStringLiteral("EingangID"))->asInteger() == e.id) {
                    ds->remove();
                    break;
                }
        for (const QString &f : std::as_const(geschrieben))
            QFile::remove(f);
        throw;
    }
    return liste;
}

QVector<GerichtspostEmpfang> GerichtspostEmpfangDesBetreuten(const TDataModule3 &modul, int betreuteId) {
    QVector<GerichtspostEmpfang> liste;
    zeilenDesBetreuten(modul, kEingang, "EingangID", betreuteId, [&](const auto &c, const RowTable &t, size_t r, int id) {
        GerichtspostEmpfang e;
        e.id = id;
        e.betreuteId = betreuteId;
        e.eingang = datum(t, r, c("Eingang"));
        e.gericht = text(t, r, c("Gericht"));
        e.aktenzeichen = text(t, r, c("Aktenzeichen"));
        e.dokument = text(t, r, c("Dokument"));
        e.datei = text(t, r, c("Datei"));
        liste.append(e);
    });
    return liste;
}

// The time must be valid; its date part becomes the message's Eingang day and the deadline's done
// day, while the full moment goes to the additions.
GerichtspostEingangFolgen GerichtspostEingangEintragen(TDataModule3 &modul, int gerichtspostId,
                                                      const QDateTime &zeit) {
    if (!zeit.isValid())
        throw AppError(QStringLiteral("Bitte Datum und Uhrzeit der Eingangsbestätigung eingeben."));
    const QDate eingang = zeit.date();
    Dataset *ds = offen(modul, kPost);
    CheckBrowseModeWennAktiv(ds);
    if (!ds->locate(QStringLiteral("GerichtspostID"), gerichtspostId))
        throw AppError(QStringLiteral("Die gesendete Nachricht ist nicht (mehr) vermerkt."));
    const int betreuteId = ds->fieldByName(QStringLiteral("BetreuteID"))->asInteger();
    // Read before editing: the send day limits which fee claim matches, and the old receipt day is
    // what a failed second step restores.
    const QDate gesendet = ds->fieldByName(QStringLiteral("Gesendet"))->asDate();
    const QDate vorher = ds->fieldByName(QStringLiteral("Eingang"))->asDate();
    try {
        ds->edit();
        ds->fieldByName(QStringLiteral("Eingang"))->setValue(eingang);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    try {
        // A null reference keeps what the message was recorded as answering; only the receipt
        // moment is set.
        zusatzSetzen(modul, gerichtspostId, nullptr, zeit);
    } catch (...) {
        // Nothing half: the day goes back as it was.
        if (ds->locate(QStringLiteral("GerichtspostID"), gerichtspostId)) {
            ds->edit();
            if (vorher.isValid())
                ds->fieldByName(QStringLiteral("Eingang"))->setValue(vorher);
            else
                ds->fieldByName(QStringLiteral("Eingang"))->clear();
            ds->post();
        }
        throw;
    }
    // The reference is read back from the stored additions, as GerichtspostEintragen recorded it.
    const GerichtspostBezug bezug = zusaetze(modul).value(gerichtspostId).bezug;
    GerichtspostEingangFolgen folgen;
    // Only references with a deadline document lead here: the ward's open deadline as of the
    // receipt day is marked done on that day, and its caption is reported only when marking
    // succeeded.
    if (const std::optional<FristDokument> dokument = bezugsArt(bezug).frist)
        if (const std::optional<FristEintrag> frist = FristFuerDokument(betreuteId, *dokument, eingang))
            if (FristErledigt(*frist, eingang))
                folgen.frist = FristBezeichnung(*frist);
    // Of the ward's claims with a valid date, not paid and dated no later than the send day (any
    // day when none was stored), the latest date wins and a tie goes to the higher id. Example:
    // sent on day 12, claims on day 12 with id 3 and id 7 and one on day 14; id 7 is taken, and
    // its id with the receipt day goes to VerguetungsAntragGestelltAm.
    if (bezug == GerichtspostBezug::Verguetungsantrag) {
        std::optional<VerguetungsAngabe> antrag;
        for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
            if (a.art == VerguetungsArt::Antrag && a.betreuteId == betreuteId && a.datum.isValid()
                && (!gesendet.isValid() || a.datum <= gesendet) && !a.bezahlt.isValid()
                && (!antrag || a.datum > antrag->datum || (a.datum == antrag->datum && a.id > antrag->id)))
                antrag = a;
        if (antrag)
            folgen.antragGestellt = VerguetungsAntragGestelltAm(modul, antrag->id, eingang);
    }
    return folgen;
}
