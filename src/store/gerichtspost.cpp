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
#include <QRegularExpression>

namespace {
const QString kKennung = QStringLiteral("cdsGerichtKennung");
const QString kPost = QStringLiteral("cdsGerichtspost");
const QString kEingang = QStringLiteral("cdsGerichtspostEingang");

Dataset *finde(const TDataModule3 &modul, const QString &name) {
    return modul.findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
}

Dataset *offen(TDataModule3 &modul, const QString &name) {
    Dataset *ds = finde(modul, name);
    if (!ds)
        throw AppError(QStringLiteral("Die Liste „%1“ ist nicht verfügbar.").arg(name));
    if (!ds->isActive())
        ds->createDataSet();
    return ds;
}

QString schluessel(const QString &gericht) { return gericht.simplified().toCaseFolded(); }

constexpr auto text = &Spalten::text;
constexpr auto datum = &Spalten::datum;

// Calls `zeile(spalte, t, r, schluessel)` for every stored row of list `name` that
// belongs to the ward; `spalte` gives a field's column, `schluessel` is the row's key.
template <typename F>
void zeilenDesBetreuten(const TDataModule3 &modul, const QString &name, const char *schluesselFeld, int betreuteId,
                        F zeile) {
    const Dataset *ds = finde(modul, name);
    const auto spalte = [ds](const char *feld) { return ds->findFieldDef(QLatin1String(feld)); };
    ZeilenDesBetreuten(ds, schluesselFeld, betreuteId,
                       [&](const RowTable &t, size_t r, int schluessel) { zeile(spalte, t, r, schluessel); });
}
} // namespace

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
    static const QRegularExpression form(QStringLiteral("^[A-Z][A-Z0-9]{1,9}$"));
    if (form.match(code.trimmed()).hasMatch())
        return {};
    return QStringLiteral("„%1“ ist keine Gerichtskennung der Codeliste GDS.Gerichte (z. B. „R3306“).").arg(code.trimmed());
}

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

int GerichtspostEintragen(TDataModule3 &modul, const GerichtspostEintrag &e) {
    Dataset *ds = offen(modul, kPost);
    try {
        ds->append();
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(e.betreuteId);
        ds->fieldByName(QStringLiteral("Gericht"))->setValue(e.gericht.left(100));
        ds->fieldByName(QStringLiteral("Aktenzeichen"))->setValue(e.aktenzeichen.left(50));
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
    return ds->fieldByName(QStringLiteral("GerichtspostID"))->asInteger();
}

QVector<GerichtspostEintrag> GerichtspostDesBetreuten(const TDataModule3 &modul, int betreuteId) {
    QVector<GerichtspostEintrag> liste;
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
        liste.append(e);
    });
    return liste;
}

QVector<GerichtspostEmpfang> GerichtspostAblegen(TDataModule3 &modul, const QString &datenOrdner, int betreuteId,
                                                 QDate eingang, const QString &gericht, const QString &aktenzeichen,
                                                 const QVector<GerichtspostDatei> &dateien) {
    if (betreuteId <= 0)
        throw AppError(QStringLiteral("Bitte zuerst die betreute Person wählen, zu der die Gerichtspost gehört."));
    if (!eingang.isValid())
        throw AppError(QStringLiteral("Der Tag des Eingangs fehlt."));
    for (const GerichtspostDatei &d : dateien)
        if (!IstEinfacherDateiname(d.name))
            throw AppError(QStringLiteral("„%1“ ist kein einfacher Dateiname; die Gerichtspost wird nicht abgelegt.")
                               .arg(d.name));
    Dataset *ds = offen(modul, kEingang);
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

namespace {
// What a message answers, by the words of its kind (the folder's last part) and its
// files' names: the first that names one.
std::optional<FristDokument> beantworteteFrist(const QString &woerter) {
    const struct {
        const char *wort;
        FristDokument dokument;
    } liste[] = {{"Anfangsbericht", FristDokument::Anfangsbericht},
                 {"Jahresbericht", FristDokument::Jahresbericht},
                 {"Rechnungslegung", FristDokument::Rechnungslegung},
                 {"Vermögen", FristDokument::Vermoegensaufstellung},
                 {"Vermoegen", FristDokument::Vermoegensaufstellung},
                 {"Aufwandspauschale", FristDokument::Aufwandspauschale}};
    for (const auto &e : liste)
        if (woerter.contains(QString::fromUtf8(e.wort), Qt::CaseInsensitive))
            return e.dokument;
    return std::nullopt;
}
} // namespace

GerichtspostEingangFolgen GerichtspostEingangEintragen(TDataModule3 &modul, int gerichtspostId, QDate eingang) {
    if (!eingang.isValid())
        throw AppError(QStringLiteral("Bitte den Tag der Eingangsbestätigung eingeben."));
    Dataset *ds = offen(modul, kPost);
    CheckBrowseModeWennAktiv(ds);
    if (!ds->locate(QStringLiteral("GerichtspostID"), gerichtspostId))
        throw AppError(QStringLiteral("Die gesendete Nachricht ist nicht (mehr) vermerkt."));
    const int betreuteId = ds->fieldByName(QStringLiteral("BetreuteID"))->asInteger();
    const QDate gesendet = ds->fieldByName(QStringLiteral("Gesendet"))->asDate();
    const QString woerter = ds->fieldByName(QStringLiteral("Ordner"))->asString().section(QLatin1Char('/'), -1)
                            + QLatin1Char('\n') + ds->fieldByName(QStringLiteral("Dokumente"))->asString();
    try {
        ds->edit();
        ds->fieldByName(QStringLiteral("Eingang"))->setValue(eingang);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    GerichtspostEingangFolgen folgen;
    if (const std::optional<FristDokument> dokument = beantworteteFrist(woerter))
        if (const std::optional<FristEintrag> frist = FristFuerDokument(betreuteId, *dokument, eingang))
            if (FristErledigt(*frist, eingang))
                folgen.frist = FristBezeichnung(*frist);
    if (woerter.contains(QStringLiteral("Vergütung"), Qt::CaseInsensitive)
        || woerter.contains(QLatin1String("Verguetung"), Qt::CaseInsensitive)) {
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
