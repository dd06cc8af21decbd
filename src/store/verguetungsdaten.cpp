/*
 * Keeps the guardian's remuneration facts as typed rows of the dataset "cdsVerguetung". Each row
 * has an Art key, a ward (0 for the guardian's own settings such as Stufe, Stundensatz and
 * Bundesland), days and a value. `VerguetungsAngabenLesen` reads the stored columns.
 * `VerguetungsFaelleLesen` folds the rows per ward into an `akte::VerguetungsFall` and fills gaps
 * from the court and residence records. Changes to existing rows go through `aufZeile`, which
 * restores filter and current row. The guardian's own tables are read merged with the shipped
 * ones, and `VerguetungsUebersichtBerechnen` turns cases and claims into one status row per
 * quarter.
 */
#include "verguetungsdaten.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "datafiles.h"
#include "datamodule.h"
#include "fristendaten.h"
#include "geschuetztspeichern.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include "dataset/dataset.h"

#include "akte/kategorien.h"

#include <algorithm>
#include <optional>

namespace {

const QString kName = QStringLiteral("cdsVerguetung");

// One stored column of a dataset by name, read without moving its cursor; empty when
// the dataset is closed or has no such column.
QVector<QVariant> spalte(const Dataset *ds, const QString &name) {
    if (!ds || !ds->isActive())
        return {};
    const QList<FieldDef> &defs = ds->fieldDefs();
    // The first definition whose trimmed name matches, ignoring case, wins.
    for (int i = 0; i < defs.size(); ++i)
        if (defs.at(i).name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return ds->storedColumn(i);
    return {};
}

// Only a QDate or QDateTime (its date) gives a day; a null or any other value gives an invalid
// date.
QDate alsDatum(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

// The inverse of `VerguetungsArtSchluessel`; an unknown key gives nothing and the reader skips
// that row. A kind missing from this list would therefore be dropped on reading.
std::optional<VerguetungsArt> artAusSchluessel(const QString &s) {
    for (VerguetungsArt a : {VerguetungsArt::Stufe, VerguetungsArt::Erstbestellung, VerguetungsArt::Bestellung,
                             VerguetungsArt::Amtsende, VerguetungsArt::Aufenthalt, VerguetungsArt::Mittel,
                             VerguetungsArt::Sonderfall, VerguetungsArt::Antrag, VerguetungsArt::Stunden,
                             VerguetungsArt::Stundensatz, VerguetungsArt::Bundesland})
        if (VerguetungsArtSchluessel(a) == s)
            return a;
    return std::nullopt;
}

template <typename E>
std::optional<E> ausWert(const QString &s, std::initializer_list<E> werte) {
    for (E e : werte)
        if (VerguetungsWert(e).compare(s.trimmed(), Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

} // namespace

// Art holds the key from `VerguetungsArtSchluessel` and Wert the kind's value as text. Betrag is
// set for claims only, and BezahltBetrag only with a payment day.
void ErzeugeVerguetungDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, kName);
    FeldMitDefinition(ds, QStringLiteral("VerguetungID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Art"), FieldType::String, 20);
    FeldMitDefinition(ds, QStringLiteral("Ab"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Bis"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Wert"), FieldType::String, 40);
    FeldMitDefinition(ds, QStringLiteral("Gericht"), FieldType::String, 100);
    FeldMitDefinition(ds, QStringLiteral("Aktenzeichen"), FieldType::String, 50);
    FeldMitDefinition(ds, QStringLiteral("Datum"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Betrag"), FieldType::Float);
    FeldMitDefinition(ds, QStringLiteral("Bezahlt"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("BezahltBetrag"), FieldType::Float);
    EigeneDateiImDatenordner(ds);
}

Dataset *VerguetungDataset(const TDataModule3 &modul) { return modul.findChild<Dataset *>(kName, Qt::FindDirectChildrenOnly); }

// The stored Art key: stored rows are read back only by this exact text, so a changed key would
// make older rows unreadable.
QString VerguetungsArtSchluessel(VerguetungsArt art) {
    switch (art) {
    case VerguetungsArt::Stufe: return QStringLiteral("Stufe");
    case VerguetungsArt::Erstbestellung: return QStringLiteral("Erstbestellung");
    case VerguetungsArt::Bestellung: return QStringLiteral("Bestellung");
    case VerguetungsArt::Amtsende: return QStringLiteral("Amtsende");
    case VerguetungsArt::Aufenthalt: return QStringLiteral("Aufenthalt");
    case VerguetungsArt::Mittel: return QStringLiteral("Mittel");
    case VerguetungsArt::Sonderfall: return QStringLiteral("Sonderfall");
    case VerguetungsArt::Antrag: return QStringLiteral("Antrag");
    case VerguetungsArt::Stunden: return QStringLiteral("Stunden");
    case VerguetungsArt::Stundensatz: return QStringLiteral("Stundensatz");
    case VerguetungsArt::Bundesland: return QStringLiteral("Bundesland");
    }
    return {};
}

// Texts for display only; they are never stored.
QString VerguetungsArtText(VerguetungsArt art) {
    switch (art) {
    case VerguetungsArt::Stufe: return QStringLiteral("Vergütungsstufe");
    case VerguetungsArt::Erstbestellung: return QStringLiteral("Erste Bestellung im Verfahren");
    case VerguetungsArt::Bestellung: return QStringLiteral("Eigene Bestellung");
    case VerguetungsArt::Amtsende: return QStringLiteral("Ende des Amtes");
    case VerguetungsArt::Aufenthalt: return QStringLiteral("Gewöhnlicher Aufenthalt");
    case VerguetungsArt::Mittel: return QStringLiteral("Vermögenslage");
    case VerguetungsArt::Sonderfall: return QStringLiteral("Sonderfall");
    case VerguetungsArt::Antrag: return QStringLiteral("Vergütungsantrag");
    case VerguetungsArt::Stunden: return QStringLiteral("Zeitaufwand (Stunden)");
    case VerguetungsArt::Stundensatz: return QStringLiteral("Stundensatz (§ 11 VBVG)");
    case VerguetungsArt::Bundesland: return QStringLiteral("Bundesland der Gerichte");
    }
    return {};
}

// Residence and means are stored as these texts and matched back by `ausWert`.
QString VerguetungsWert(akte::Aufenthalt a) { return akte::text(a); }
QString VerguetungsWert(akte::Mittel m) { return akte::text(m); }
// Stored in Wert and matched back by `ausWert`: a changed text leaves older rows without their
// special case.
QString VerguetungsWert(akte::Sonderfall s) {
    switch (s) {
    case akte::Sonderfall::Keiner: return QStringLiteral("keiner");
    case akte::Sonderfall::Sterilisation: return QStringLiteral("Sterilisation");
    case akte::Sonderfall::Ergaenzungsbetreuung: return QStringLiteral("Ergänzungsbetreuung");
    case akte::Sonderfall::Verhinderungsbetreuung: return QStringLiteral("Verhinderungsbetreuung");
    }
    return {};
}

// Appends one row and returns its key. `setze` skips invalid values and invalid dates, and empty
// texts are skipped too, so unset facts stay null. Betrag is written only for a claim, and
// BezahltBetrag only when a payment day is given.
int VerguetungsAngabeEintragen(TDataModule3 &modul, const VerguetungsAngabe &a) {
    Dataset *ds = VerguetungDataset(modul);
    if (!ds)
        throw AppError(QStringLiteral("Die Vergütungsangaben sind nicht verfügbar."));
    if (!ds->isActive())
        ds->createDataSet();
    ds->checkBrowseMode();
    ds->append();
    try {
        const auto setze = [&](const char *feld, const QVariant &v) {
            if (v.isValid() && !(v.typeId() == QMetaType::QDate && !v.toDate().isValid()))
                ds->fieldByName(QLatin1String(feld))->setValue(v);
        };
        setze("BetreuteID", a.betreuteId);
        setze("Art", VerguetungsArtSchluessel(a.art));
        setze("Ab", a.ab);
        setze("Bis", a.bis);
        if (!a.wert.isEmpty())
            setze("Wert", a.wert);
        if (!a.gericht.isEmpty())
            setze("Gericht", a.gericht);
        if (!a.aktenzeichen.isEmpty())
            setze("Aktenzeichen", a.aktenzeichen);
        setze("Datum", a.datum);
        if (a.art == VerguetungsArt::Antrag)
            setze("Betrag", a.betrag.alsFliesskomma());
        setze("Bezahlt", a.bezahlt);
        if (a.bezahlt.isValid())
            setze("BezahltBetrag", a.bezahltBetrag.alsFliesskomma());
        ds->post();
    } catch (...) {
        // A half-filled row is discarded, so a failure leaves no partial row.
        ds->cancel();
        throw;
    }
    return ds->fieldByName(QStringLiteral("VerguetungID"))->asInteger();
}

// Reads every stored row, whatever the filter or the current ward.
QList<VerguetungsAngabe> VerguetungsAngabenLesen(const TDataModule3 &modul) {
    const Dataset *ds = VerguetungDataset(modul);
    const QVector<QVariant> id = spalte(ds, QStringLiteral("VerguetungID")), betreute = spalte(ds, QStringLiteral("BetreuteID")),
                            art = spalte(ds, QStringLiteral("Art")), ab = spalte(ds, QStringLiteral("Ab")),
                            bis = spalte(ds, QStringLiteral("Bis")), wert = spalte(ds, QStringLiteral("Wert")),
                            gericht = spalte(ds, QStringLiteral("Gericht")), az = spalte(ds, QStringLiteral("Aktenzeichen")),
                            datum = spalte(ds, QStringLiteral("Datum")), betrag = spalte(ds, QStringLiteral("Betrag")),
                            bezahlt = spalte(ds, QStringLiteral("Bezahlt")),
                            bezahltBetrag = spalte(ds, QStringLiteral("BezahltBetrag"));
    QList<VerguetungsAngabe> liste;
    // Rows are counted by the Art column. `value(i)` gives a null for a shorter or missing column,
    // which reads as 0, an empty text or an invalid day.
    for (int i = 0; i < art.size(); ++i) {
        const auto a = artAusSchluessel(art.at(i).toString().trimmed());
        // Rows of unknown kind are skipped.
        if (!a)
            continue;
        VerguetungsAngabe e;
        e.id = id.value(i).toInt();
        e.betreuteId = betreute.value(i).toInt();
        e.art = *a;
        e.ab = alsDatum(ab.value(i));
        e.bis = alsDatum(bis.value(i));
        e.wert = wert.value(i).toString().trimmed();
        e.gericht = gericht.value(i).toString().trimmed();
        e.aktenzeichen = az.value(i).toString().trimmed();
        e.datum = alsDatum(datum.value(i));
        e.betrag = akte::Geld::ausFliesskommaFeld(betrag.value(i).toDouble());
        e.bezahlt = alsDatum(bezahlt.value(i));
        e.bezahltBetrag = akte::Geld::ausFliesskommaFeld(bezahltBetrag.value(i).toDouble());
        liste.append(e);
    }
    return liste;
}

// Rows of ward 0 are the guardian's own. Stufe and Stundensatz with a valid start day are
// collected for every case. For a ward, single facts (appointments, end of office, special case)
// are overwritten by later rows, so the last stored row wins. Residence, means and hours build
// histories.
std::map<int, akte::VerguetungsFall> VerguetungsFaelleLesen(const TDataModule3 &modul) {
    using namespace akte;
    std::map<int, VerguetungsFall> faelle;
    std::vector<StufeAb> stufen;
    std::vector<AbDatum<QString>> stundensatz;
    // A Stufe kept with a ward by older files: read where the guardian's own is missing.
    std::map<int, std::vector<StufeAb>> wardStufen;
    const QList<VerguetungsAngabe> angaben = VerguetungsAngabenLesen(modul);
    for (const VerguetungsAngabe &a : angaben) {
        if (a.betreuteId == 0) {
            if (a.art == VerguetungsArt::Stufe && a.ab.isValid())
                stufen.push_back({a.ab, a.wert, a.gericht, a.aktenzeichen});
            if (a.art == VerguetungsArt::Stundensatz && a.ab.isValid())
                stundensatz.push_back({a.ab, a.wert});
            continue;
        }
        // Any row of a ward, even a claim alone, gives it a case.
        VerguetungsFall &f = faelle[a.betreuteId];
        if (a.art == VerguetungsArt::Stufe && a.ab.isValid())
            wardStufen[a.betreuteId].push_back({a.ab, a.wert, a.gericht, a.aktenzeichen});
        switch (a.art) {
        case VerguetungsArt::Erstbestellung: f.erstbestellung = a.ab; break;
        case VerguetungsArt::Bestellung: f.eigeneBestellung = a.ab; break;
        case VerguetungsArt::Amtsende: f.amtsende = a.ab; break;
        case VerguetungsArt::Aufenthalt:
            if (const auto w = ausWert(a.wert, {Aufenthalt::Stationaer, Aufenthalt::AndereWohnform}))
                f.aufenthalt.push_back({a.ab, *w});
            break;
        case VerguetungsArt::Mittel:
            if (const auto w = ausWert(a.wert, {Mittel::Mittellos, Mittel::NichtMittellos}))
                f.mittel.push_back({a.ab, *w});
            break;
        case VerguetungsArt::Sonderfall:
            if (const auto w = ausWert(a.wert, {Sonderfall::Keiner, Sonderfall::Sterilisation,
                                                Sonderfall::Ergaenzungsbetreuung, Sonderfall::Verhinderungsbetreuung}))
                f.sonderfall = *w;
            break;
        case VerguetungsArt::Stunden:
            // Hours need both a readable time and a start day; otherwise the row is ignored.
            if (const auto minuten = akte::minutenAusText(a.wert); minuten && a.ab.isValid())
                f.stunden.push_back({a.ab, *minuten});
            break;
        case VerguetungsArt::Stufe:
        case VerguetungsArt::Antrag:
        case VerguetungsArt::Stundensatz:
        case VerguetungsArt::Bundesland:
            break;
        }
    }

    // The court record's appointment stands in for an own appointment not entered.
    const QVector<QVariant> gBetreute = spalte(modul.cdsAmtsgericht, QStringLiteral("BetreuteID")),
                            gSeit = spalte(modul.cdsAmtsgericht, QStringLiteral("BetreuungSEIT"));
    // Every ward with a positive key in the court record gets a case, even without rows of its
    // own.
    for (int i = 0; i < gBetreute.size(); ++i) {
        const int id = gBetreute.at(i).toInt();
        const QDate seit = alsDatum(gSeit.value(i));
        if (id <= 0)
            continue;
        VerguetungsFall &f = faelle[id];
        // An own appointment entered always wins over the court's date. Without either it stays
        // invalid, and the overview reports the missing date.
        if (!f.eigeneBestellung.isValid())
            f.eigeneBestellung = seit;
        // "Betreuung seit" is the guardianship's start: the first appointment in the case
        // unless the guardian named another (a takeover names the earlier one).
        if (!f.erstbestellung.isValid() && seit.isValid())
            f.erstbestellung = f.eigeneBestellung.isValid() ? std::min(seit, f.eigeneBestellung) : seit;
    }
    // The residence record's kind stands in for a residence history not entered.
    const QVector<QVariant> eBetreute = spalte(modul.cdsEinrichtung, QStringLiteral("BetreuteID")),
                            eName = spalte(modul.cdsEinrichtung, QStringLiteral("Name")),
                            eTyp = spalte(modul.cdsEinrichtung, QStringLiteral("Typ")),
                            eSeit = spalte(modul.cdsEinrichtung, QStringLiteral("WohntSeit"));
    // Collected apart from the cases. Writing into `aufenthalt` at once would make it non-empty,
    // and the check above would then skip a second residence row of the same ward.
    std::map<int, std::vector<AbDatum<Aufenthalt>>> ausAkte;
    for (int i = 0; i < eBetreute.size(); ++i) {
        const auto it = faelle.find(eBetreute.at(i).toInt());
        if (it == faelle.end() || !it->second.aufenthalt.empty())
            continue;
        const std::optional<Aufenthalt> art =
            aufenthaltNachWohnart(eTyp.value(i).toString(), eName.value(i).toString());
        // A kind `aufenthaltNachWohnart` cannot tell from type and name adds nothing.
        if (!art)
            continue;
        const QDate seit = alsDatum(eSeit.value(i));
        // Without a moving-in day, the residence counts from the own appointment.
        ausAkte[it->first].push_back({seit.isValid() ? seit : it->second.eigeneBestellung, *art});
    }
    for (auto &[id, verlauf] : ausAkte)
        faelle[id].aufenthalt = verlauf;
    for (auto &[id, f] : faelle) {
        // Once any guardian-wide Stufe exists, it replaces all Stufen kept with wards; the hourly
        // rates are the same for every case.
        f.stufen = stufen.empty() ? wardStufen[id] : stufen;
        f.stundensatz = stundensatz;
    }
    return faelle;
}

// Reads every ward's case and picks one; an empty case when the ward has none.
akte::VerguetungsFall VerguetungsFallLesen(const TDataModule3 &modul, int betreuteId) {
    const std::map<int, akte::VerguetungsFall> faelle = VerguetungsFaelleLesen(modul);
    const auto it = faelle.find(betreuteId);
    return it == faelle.end() ? akte::VerguetungsFall() : it->second;
}

// ---------------------------------------------------------------- tables

QString EigeneVerguetungsTabellenDatei() { return PortableDataDir() + QStringLiteral("Verguetungstabellen.json"); }

// The guardian's current Stufe: the latest start day, and among rows of the same day the one with
// the higher key. Rows (day D, key 3) and (day D, key 5) give key 5. A default value results when
// none is stored.
akte::StufeAb VerguetungsStufe(const TDataModule3 &modul) {
    akte::StufeAb stufe;
    int neueste = -1;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
        if (a.art == VerguetungsArt::Stufe && a.betreuteId == 0 && a.ab.isValid() &&
            (a.ab > stufe.ab || (a.ab == stufe.ab && a.id > neueste))) {
            neueste = a.id;
            stufe = {a.ab, a.wert, a.gericht, a.aktenzeichen};
        }
    return stufe;
}

void VerguetungsStufeSetzen(TDataModule3 &modul, const QString &stufe, QDate ab) {
    // A Stufe is a decision from a day on: a new one is added, the earlier ones stay for
    // the months before it.
    if (stufe.trimmed().isEmpty() || !ab.isValid())
        return;
    // Only the current Stufe is compared. Entering the same Stufe and day again adds nothing,
    // while an earlier start day adds a row that does not become current.
    const akte::StufeAb bisher = VerguetungsStufe(modul);
    if (bisher.stufe == stufe.trimmed() && bisher.ab == ab)
        return;
    VerguetungsAngabe a;
    a.art = VerguetungsArt::Stufe;
    a.ab = ab;
    a.wert = stufe.trimmed();
    VerguetungsAngabeEintragen(modul, a);
}

// The state with the highest key wins; start days play no part.
QString VerguetungsBundesland(const TDataModule3 &modul) {
    QString land;
    int neueste = -1;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
        if (a.art == VerguetungsArt::Bundesland && a.betreuteId == 0 && a.id > neueste) {
            neueste = a.id;
            land = a.wert;
        }
    return land;
}

// Without a state, every known form duty is listed as "<land> ab <day>", or nothing when the
// tables have none. With a state, only the duty for that state on `tag` is given.
QString VerguetungsFormularHinweis(const akte::VerguetungsTabellen &tabellen, const QString &land, QDate tag) {
    if (land.trimmed().isEmpty()) {
        // Without the state nothing can be ruled out: every known duty is named.
        QStringList pflichten;
        for (const akte::Formularpflicht &f : tabellen.formularpflichten)
            pflichten << QStringLiteral("%1 ab %2").arg(f.land, akte::datumText(f.ab));
        if (pflichten.isEmpty())
            return {};
        return QStringLiteral("Hinweis: Im Profil ist kein Bundesland der Gerichte angegeben. Wo ein Land ein Formular "
                              "vorschreibt, gilt nur ein Antrag auf diesem Formular als gestellt (§ 292 Abs. 6 FamFG; "
                              "bekannt: %1). Bitte tragen Sie das Bundesland im Profil ein.")
            .arg(pflichten.join(QStringLiteral(", ")));
    }
    const akte::Formularpflicht *f = tabellen.formularpflicht(land, tag);
    if (!f)
        return {};
    return QStringLiteral("Achtung, Formularpflicht: ") + f->hinweis + QStringLiteral("\nQuelle: ") + f->quelle;
}

// Matches the ward's bookings in the remuneration category (trimmed, ignoring case) that are not
// transfers and whose income or expense equals `betrag`; a zero amount matches nothing.
QList<akte::Buchung> VerguetungsZahlungen(const QVector<akte::Buchung> &buchungen, int betreuteId, akte::Geld betrag) {
    QList<akte::Buchung> treffer;
    for (const akte::Buchung &b : buchungen)
        if (b.betreuteId == betreuteId && !b.umbuchung &&
            b.kategorie.trimmed().compare(akte::kKategorieVerguetung, Qt::CaseInsensitive) == 0 &&
            (b.einnahme == betrag || b.ausgabe == betrag) && !betrag.istNull())
            treffer << b;
    // Newest first; the stable sort keeps ledger order among bookings of the same day.
    std::stable_sort(treffer.begin(), treffer.end(), [](const akte::Buchung &x, const akte::Buchung &y) {
        return x.datum > y.datum;
    });
    return treffer;
}

akte::VerguetungsTabellen VerguetungsTabellenLaden() {
    const QString pfad = EigeneVerguetungsTabellenDatei();
    // Without an own file the shipped tables are used unchanged.
    if (!EtwasVorhanden(pfad))
        return akte::VerguetungsTabellen::mitgeliefert();
    // A file of the data folder: no link followed, no FIFO waited on; a few tables
    // never need more than this.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    QByteArray bytes;
    try {
        // Read errors and parse errors are both rethrown with the file's path.
        bytes = LeseGewoehnlicheDatei(pfad, kMaxBytes, Verknuepfungen::Ablehnen);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("Die eigenen Vergütungstabellen (%1) können nicht gelesen werden: %2")
                           .arg(QDir::toNativeSeparators(pfad), e.text()));
    }
    try {
        // What the guardian did not change follows the tables shipped now, with their
        // source (a corrected amount reaches the claims; the file itself stays as written).
        akte::VerguetungsTabellen eigene =
            akte::VerguetungsTabellen::lesen(bytes, &akte::VerguetungsTabellen::mitgeliefert());
        eigene.nichtGeaendertesAktualisieren(akte::VerguetungsTabellen::mitgeliefert());
        return eigene;
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("Die eigenen Vergütungstabellen (%1) sind fehlerhaft.\n\n%2")
                           .arg(QDir::toNativeSeparators(pfad), e.text()));
    }
}

void EigeneVerguetungsTabellenSpeichern(const akte::VerguetungsTabellen &tabellen) {
    const QByteArray bytes = tabellen.schreiben();
    // The bytes are parsed first: when they cannot be read back, the exception leaves the file on
    // disk untouched.
    akte::VerguetungsTabellen::lesen(bytes); // what cannot be read back is not written
    SchreibeDateiGanz(EigeneVerguetungsTabellenDatei(), bytes);
}

// ---------------------------------------------------------------- overview

QList<VerguetungsQuartalZeile> VerguetungsUebersichtBerechnen(const std::map<int, akte::VerguetungsFall> &faelle,
                                                             const QList<VerguetungsAngabe> &angaben,
                                                             const akte::VerguetungsTabellen &tabellen, QDate heute,
                                                             int warnTage) {
    QList<VerguetungsQuartalZeile> zeilen;
    // A quarter ended more than 15 months ago has lapsed unless claimed; a little more
    // is shown so that a claim made late still shows with its payment.
    const QDate von = heute.addMonths(-18);
    for (const auto &[id, fall] : faelle) {
        if (!fall.eigeneBestellung.isValid()) {
            VerguetungsQuartalZeile z;
            z.betreuteId = id;
            z.status = QStringLiteral("Angaben fehlen");
            z.fehler << QStringLiteral("Das Datum der eigenen Bestellung fehlt.");
            zeilen << z;
            continue;
        }
        // Quarters are computed from the later of the window start and the own appointment, so no
        // quarter before the appointment appears.
        const akte::Verguetung v = akte::VerguetungBerechnen(fall, std::max(von, fall.eigeneBestellung), heute, tabellen);
        if (v.quartale.empty() && !v.ok()) {
            // Facts of the whole case missing (an appointment date): one row says what.
            VerguetungsQuartalZeile z;
            z.betreuteId = id;
            z.status = QStringLiteral("Angaben fehlen");
            z.fehler = v.fehler;
            zeilen << z;
            continue;
        }
        for (const akte::Abrechnungsquartal &q : v.quartale) {
            VerguetungsQuartalZeile z;
            z.betreuteId = id;
            z.quartal = q;
            z.fehler = q.fehler;
            // Any claim whose period overlaps the quarter is taken. When several overlap, the last
            // in stored order fills the row.
            for (const VerguetungsAngabe &a : angaben)
                if (a.art == VerguetungsArt::Antrag && a.betreuteId == id && a.ab <= q.bis && a.bis >= q.von) {
                    z.antragNummer = a.wert;
                    z.antragId = a.id;
                    z.antragBetrag = a.betrag;
                    z.beantragt = a.datum;
                    z.bezahlt = a.bezahlt;
                    z.bezahltBetrag = a.bezahltBetrag;
                }
            // Checked in this order: paid, claimed, facts missing, no time in an ended quarter of
            // an hourly case, running, lapsed, lapsing soon, due. With `warnTage` 30 and 20 days
            // left, the status is "erlischt bald"; with 40 days left, it is "fällig".
            if (z.bezahlt.isValid())
                z.status = QStringLiteral("bezahlt");
            else if (!z.antragNummer.isEmpty())
                z.status = QStringLiteral("beantragt");
            else if (!z.fehler.isEmpty())
                z.status = QStringLiteral("Angaben fehlen");
            else if (fall.nachStunden() && q.summe.istNull() && heute > q.bis)
                z.status = QStringLiteral("kein Zeitaufwand");
            else if (heute <= q.bis)
                z.status = QStringLiteral("läuft");
            else if (heute > q.erlischtMitAblauf)
                z.status = QStringLiteral("erloschen");
            else if (heute.daysTo(q.erlischtMitAblauf) <= warnTage)
                z.status = QStringLiteral("erlischt bald");
            else
                z.status = QStringLiteral("fällig");
            zeilen << z;
        }
    }
    return zeilen;
}

namespace {

// Runs `aendern` on the stored row `id` (false when there is none or `passt` refuses
// it); the dataset's filter and current row come back afterwards.
template <typename Passt, typename Aendern>
bool aufZeile(TDataModule3 &modul, int id, Passt passt, Aendern aendern) {
    // Without a dataset, a closed dataset or a key of 0 or less, nothing is touched.
    Dataset *ds = VerguetungDataset(modul);
    if (!ds || !ds->isActive() || id <= 0)
        return false;
    ds->checkBrowseMode();
    const bool gefiltert = ds->isFiltered();
    const Bookmark merker = ds->getBookmark();
    // The guard runs on every exit, including an exception from `aendern`. The bookmark is checked
    // because a removed row leaves it invalid.
    const auto zurueck = qScopeGuard([&] {
        if (ds->isFiltered() != gefiltert)
            ds->setFiltered(gefiltert);
        if (ds->bookmarkValid(merker))
            ds->gotoBookmark(merker);
    });
    // The filter is lifted so that `locate` also finds rows it hides.
    if (gefiltert)
        ds->setFiltered(false);
    if (!ds->locate(QStringLiteral("VerguetungID"), id) || !passt(ds))
        return false;
    aendern(ds);
    return true;
}

} // namespace

namespace {
// Edits the claim row `id` with `setzen`; false when there is no such claim.
template <typename F>
bool aufAntrag(TDataModule3 &modul, int id, F setzen) {
    // Only rows of kind Antrag pass. A failing `setzen` or `post` cancels the edit and passes the
    // error on.
    return aufZeile(
        modul, id,
        [](Dataset *ds) {
            return ds->fieldByName(QStringLiteral("Art"))->asString() == VerguetungsArtSchluessel(VerguetungsArt::Antrag);
        },
        [&](Dataset *ds) {
            ds->edit();
            try {
                setzen(ds);
                ds->post();
            } catch (...) {
                ds->cancel();
                throw;
            }
        });
}
} // namespace

// An invalid payment day changes nothing and gives false.
bool VerguetungsAntragBezahlt(TDataModule3 &modul, int id, QDate datum, akte::Geld betrag) {
    if (!datum.isValid())
        return false;
    return aufAntrag(modul, id, [&](Dataset *ds) {
        ds->fieldByName(QStringLiteral("Bezahlt"))->setValue(datum);
        ds->fieldByName(QStringLiteral("BezahltBetrag"))->setValue(betrag.alsFliesskomma());
    });
}

// An invalid day changes nothing and gives false.
bool VerguetungsAntragGestelltAm(TDataModule3 &modul, int id, QDate datum) {
    if (!datum.isValid())
        return false;
    return aufAntrag(modul, id, [&](Dataset *ds) { ds->fieldByName(QStringLiteral("Datum"))->setValue(datum); });
}

// Nothing is done when the state is unchanged. Otherwise every guardian-wide state row is removed
// and one new row is added, so an empty state clears it.
void VerguetungsBundeslandSetzen(TDataModule3 &modul, const QString &land) {
    if (VerguetungsBundesland(modul) == land.trimmed())
        return;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
        if (a.art == VerguetungsArt::Bundesland && a.betreuteId == 0)
            VerguetungsAngabeEntfernen(modul, a.id);
    if (land.trimmed().isEmpty())
        return;
    VerguetungsAngabe a;
    a.art = VerguetungsArt::Bundesland;
    a.wert = land.trimmed();
    VerguetungsAngabeEintragen(modul, a);
}

// Refuses claims (returns false for them); any other row with this key is removed.
bool VerguetungsAngabeEntfernen(TDataModule3 &modul, int id) {
    // A claim made stays: it is the record of a document sent to the court.
    return aufZeile(
        modul, id,
        [](Dataset *ds) {
            return ds->fieldByName(QStringLiteral("Art"))->asString() != VerguetungsArtSchluessel(VerguetungsArt::Antrag);
        },
        [](Dataset *ds) { ds->remove(); });
}
