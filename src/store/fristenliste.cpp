#include "fristenliste.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "store/cdshelfer.h"
#include "store/datamodule.h"
#include "store/leistungen.h"
#include "store/verguetungsdaten.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

const QString kOhneVerguetung = QStringLiteral("OhneVerguetung");

// Read access to a stored packet by column name (blanks around names and letter case ignored).
class Tabelle {
public:
    explicit Tabelle(const Dataset *ds) {
        if (ds && ds->isActive())
            m_paket = ds->toPacket();
    }
    int zeilen() const { return m_paket.rows.size(); }
    QVariant wert(int zeile, const QString &spalte) const {
        for (int i = 0; i < m_paket.fields.size(); ++i)
            if (m_paket.fields.at(i).name.trimmed().compare(spalte, Qt::CaseInsensitive) == 0)
                return m_paket.rows.at(zeile).value(i);
        return {};
    }
    QDate datum(int zeile, const QString &spalte) const {
        const QVariant v = wert(zeile, spalte);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
    }
    int zahl(int zeile, const QString &spalte) const { return wert(zeile, spalte).toInt(); }
    QString text(int zeile, const QString &spalte) const { return wert(zeile, spalte).toString().trimmed(); }

private:
    DataPacket m_paket;
};

Dataset *fristenDataset() { return DataModule3 ? DataModule3->cdsFristen : nullptr; }

struct GespeicherteFrist {
    int fristId = 0;
    int betreuteId = 0;
    QString art;
    QDate bezug, faellig, erledigt;
    QString notiz;
    bool benutzt = false;
};

QList<GespeicherteFrist> gespeicherteFristen() {
    QList<GespeicherteFrist> liste;
    const Tabelle t(fristenDataset());
    for (int i = 0; i < t.zeilen(); ++i)
        liste.append({t.zahl(i, QStringLiteral("FristID")), t.zahl(i, QStringLiteral("BetreuteID")),
                      t.text(i, QStringLiteral("Art")), t.datum(i, QStringLiteral("Bezug")),
                      t.datum(i, QStringLiteral("Faellig")), t.datum(i, QStringLiteral("Erledigt")),
                      t.text(i, QStringLiteral("Notiz"))});
    return liste;
}

// The latest done date stored for a ward's kind.
QDate letzteErledigung(const QList<GespeicherteFrist> &gespeichert, int betreuteId, FristArt art) {
    QDate letzte;
    for (const GespeicherteFrist &g : gespeichert)
        if (g.betreuteId == betreuteId && FristArtAusSchluessel(g.art) == art && g.erledigt.isValid() &&
            (!letzte.isValid() || g.erledigt > letzte))
            letzte = g.erledigt;
    return letzte;
}

struct Betreuung {
    QDate seit;
    QDate berichtBis;
};

// Per ward key: the first appointment date and the first accounting end its court records carry.
QMap<int, Betreuung> betreuungen() {
    QMap<int, Betreuung> m;
    const Tabelle t(DataModule3 ? DataModule3->cdsAmtsgericht : nullptr);
    for (int i = 0; i < t.zeilen(); ++i) {
        const int id = t.zahl(i, QStringLiteral("BetreuteID"));
        if (id <= 0)
            continue; // key 0 stands for the guardian's own entries
        Betreuung &b = m[id];
        if (!b.seit.isValid())
            b.seit = t.datum(i, QStringLiteral("BetreuungSEIT"));
        if (!b.berichtBis.isValid())
            b.berichtBis = t.datum(i, QStringLiteral("BerichtBis"));
    }
    return m;
}

QHash<int, QString> betreutenNamen() {
    QHash<int, QString> namen;
    const Tabelle t(DataModule3 ? DataModule3->cdsBetreute : nullptr);
    for (int i = 0; i < t.zeilen(); ++i) {
        const QString name =
            (t.text(i, QStringLiteral("Vorname")) + QLatin1Char(' ') + t.text(i, QStringLiteral("Nachname"))).trimmed();
        namen.insert(t.zahl(i, QStringLiteral("BetreuteID")), name);
    }
    return namen;
}

// Wards marked as no longer active ("Aktiv" set to false; an empty field counts as active).
QSet<int> beendeteBetreuungen() {
    QSet<int> ids;
    const Tabelle t(DataModule3 ? DataModule3->cdsBetreute : nullptr);
    for (int i = 0; i < t.zeilen(); ++i) {
        const QVariant aktiv = t.wert(i, QStringLiteral("Aktiv"));
        if (!aktiv.isNull() && aktiv.isValid() && !aktiv.toBool())
            ids.insert(t.zahl(i, QStringLiteral("BetreuteID")));
    }
    return ids;
}

QString nameFuer(const QHash<int, QString> &namen, int id) {
    if (id == 0)
        return FristEigeneBezeichnung();
    const QString name = namen.value(id);
    return name.isEmpty() ? QStringLiteral("BetreuteID %1").arg(id) : name;
}

FristEintrag ausTermin(int betreuteId, const FristTermin &t) {
    FristEintrag e;
    e.betreuteId = betreuteId;
    e.art = t.art;
    e.bezug = t.bezug.isValid() ? t.bezug : t.faellig;
    e.faellig = t.faellig;
    e.ablauf = t.ablauf;
    e.warnungAb = t.warnungAb;
    e.zeitraum = t.zeitraum;
    e.rechtsgrundlage = t.rechtsgrundlage;
    return e;
}

// The stored rows by ward, kind and date they belong to, in stored order: so that
// thousands of stored rows are matched in linear time.
using FristSchluessel = std::pair<qint64, qint64>; // (ward and kind, day)
FristSchluessel fristSchluessel(int betreuteId, FristArt art, const QDate &bezug) {
    return {(qint64(betreuteId) << 8) | static_cast<int>(art), bezug.isValid() ? bezug.toJulianDay() : qint64(-1)};
}
QMultiHash<FristSchluessel, GespeicherteFrist *> gespeichertNachBezug(QList<GespeicherteFrist> &gespeichert) {
    QMultiHash<FristSchluessel, GespeicherteFrist *> index;
    index.reserve(gespeichert.size());
    for (qsizetype i = gespeichert.size() - 1; i >= 0; --i) { // values() of a key come latest-inserted first
        GespeicherteFrist &g = gespeichert[i];
        if (const std::optional<FristArt> art = FristArtAusSchluessel(g.art))
            index.insert(fristSchluessel(g.betreuteId, *art, g.bezug), &g);
    }
    return index;
}

// Puts what the guardian stored for a computed entry over it.
void ueberlagern(FristEintrag &e, const QMultiHash<FristSchluessel, GespeicherteFrist *> &gespeichert) {
    const auto [von, bis] = gespeichert.equal_range(fristSchluessel(e.betreuteId, e.art, e.bezug));
    for (auto it = von; it != bis; ++it) {
        GespeicherteFrist &g = **it;
        if (g.benutzt)
            continue;
        g.benutzt = true;
        e.fristId = g.fristId;
        // A row keeps its key as its date unless the guardian moved it; a fee quarter is
        // due the day after its key, so only a real move replaces the computed day.
        if (g.faellig.isValid() && g.faellig != g.bezug)
            e.faellig = g.faellig;
        e.erledigt = g.erledigt;
        e.notiz = g.notiz;
        return;
    }
}

bool imZeitraum(const FristEintrag &e, const QDate &heute) {
    const qint64 tage = heute.daysTo(e.faellig);
    if (tage >= -kFristRueckblickTage && tage <= kFristVorschauTage)
        return true;
    // A filing still owed stays until it is marked done or moved, however old: a report
    // due two years ago is more urgent than one due next week.
    const bool anspruch = e.warnungAb.isValid() && e.ablauf.isValid();
    if (tage < 0 && !e.erledigt.isValid() && !anspruch)
        return true;
    if (!anspruch || e.erledigt.isValid() || heute > e.ablauf.addDays(kFristRueckblickTage))
        return false;
    // An open fee quarter stays from its due day until it is claimed: money not claimed is
    // money lost. Any open claim warns until a week after it lapsed.
    return (e.art == FristArt::Verguetung && tage < 0) || heute >= e.warnungAb;
}

// Puts the amount of each open fee quarter, as the fee rules compute it, after its
// period. A quarter the facts do not yet give an amount for (no Stufe, a month missing)
// keeps its period alone; so does every quarter when the fee tables cannot be read.
void quartalsBetraege(QList<FristEintrag> &liste, const std::map<int, akte::VerguetungsFall> &faelle) {
    QHash<int, std::pair<QDate, QDate>> bereich; // per ward: the first and last quarter's end
    for (const FristEintrag &e : liste)
        if (e.art == FristArt::Verguetung && faelle.count(e.betreuteId)) {
            auto it = bereich.find(e.betreuteId);
            if (it == bereich.end())
                bereich.insert(e.betreuteId, {e.bezug, e.bezug});
            else
                *it = {std::min(it->first, e.bezug), std::max(it->second, e.bezug)};
        }
    if (bereich.isEmpty())
        return;
    akte::VerguetungsTabellen tabellen;
    try {
        tabellen = VerguetungsTabellenLaden();
    } catch (const std::exception &) {
        return; // the fee window names the damaged file
    }
    QHash<std::pair<int, qint64>, akte::Geld> betraege; // (ward, day the claim arises)
    for (auto it = bereich.cbegin(); it != bereich.cend(); ++it) {
        // A quarter is at most three months and a few days long.
        const akte::Verguetung v =
            akte::VerguetungBerechnen(faelle.at(it.key()), it->first.addMonths(-4), it->second, tabellen);
        for (const akte::Abrechnungsquartal &q : v.quartale)
            if (q.vollstaendig)
                betraege.insert({it.key(), q.entstehtMitAblauf.toJulianDay()}, q.summe);
    }
    for (FristEintrag &e : liste) {
        const auto b = betraege.constFind({e.betreuteId, e.bezug.toJulianDay()});
        if (e.art == FristArt::Verguetung && b != betraege.cend())
            e.zeitraum += (e.zeitraum.isEmpty() ? QString() : QStringLiteral(", ")) + b->textMitEuro();
    }
}

QList<FristEintrag> alleFristen(const QDate &heute) {
    QList<FristEintrag> liste;
    QList<GespeicherteFrist> gespeichert = gespeicherteFristen();
    const QDate bis = heute.addDays(kFristVorschauTage);
    bool ohneVerguetung = false;
    for (const GespeicherteFrist &g : gespeichert)
        if (g.betreuteId == 0 && g.art == kOhneVerguetung)
            ohneVerguetung = true;

    QMap<int, Betreuung> alle = betreuungen();
    // A ward without a court record yet still has its payers' deadlines.
    for (const int id : betreutenNamen().keys())
        if (id > 0)
            alle.insert(id, alle.value(id));
    const QSet<int> beendet = beendeteBetreuungen();
    const QHash<int, QDate> enden = BetreuungsEnden();
    // The payers' decisions: the objection moves off the holidays of the courts' state.
    const QHash<int, QList<FristTermin>> leistungen =
        DataModule3 ? LeistungsFristenAllerBetreuten(*DataModule3, VerguetungsBundesland(*DataModule3),
                                                     FolgeantragWochen())
                    : QHash<int, QList<FristTermin>>();
    for (auto it = alle.cbegin(); it != alle.cend(); ++it) {
        const int id = it.key();
        // An ended guardianship owes nothing after its end; without a known end date,
        // nothing new at all. What was stored still shows.
        const QDate ende = enden.value(id);
        if (beendet.contains(id) && !ende.isValid())
            continue;
        const QDate seit = it.value().seit;
        QList<FristTermin> termine;
        if (seit.isValid()) {
            termine << FristAnfangsbericht(seit)
                    << FristJahresbericht(seit, letzteErledigung(gespeichert, id, FristArt::Jahresbericht));
            if (ohneVerguetung)
                termine << FristenAufwandspauschale(seit, bis);
            const QDate anordnung = letzteErledigung(gespeichert, id, FristArt::Ueberpruefung);
            termine << FristUeberpruefung(anordnung.isValid() ? anordnung : seit, QDate());
        }
        if (it.value().berichtBis.isValid())
            termine << FristRechnungslegung(it.value().berichtBis);
        termine << leistungen.value(id);
        for (const FristTermin &t : termine) {
            // The claim for the last part of the office arises the day after it ended.
            const QDate letzter = t.art == FristArt::Verguetung ? ende.addDays(1) : ende;
            if (beendet.contains(id) && t.faellig > letzter)
                continue;
            liste << ausTermin(id, t);
        }
    }
    // The fee claims come from the ward's own fee facts (the guardian's own appointment,
    // the end of the office), one entry per billing quarter. The fees of an ended office
    // are still owed up to its end; without an end entered, an ended ward owes nothing new.
    const std::map<int, akte::VerguetungsFall> faelle =
        !ohneVerguetung && DataModule3 ? VerguetungsFaelleLesen(*DataModule3) : std::map<int, akte::VerguetungsFall>();
    for (const auto &[id, fall] : faelle)
        if (!beendet.contains(id) || fall.amtsende.isValid())
            for (const FristTermin &t : FristenVerguetung(fall, bis))
                liste << ausTermin(id, t);
    for (FristArt art : {FristArt::Fallzahlmeldung, FristArt::Nachweise}) {
        const QDate letzte = letzteErledigung(gespeichert, 0, art);
        const std::optional<FristTermin> t =
            art == FristArt::Fallzahlmeldung ? FristFallzahlmeldung(letzte) : FristNachweise(letzte);
        if (t)
            liste << ausTermin(0, *t);
    }
    {
        const auto index = gespeichertNachBezug(gespeichert);
        for (FristEintrag &e : liste)
            ueberlagern(e, index);
    }
    // A fee quarter whose claim is made (recorded with the fee facts, or marked done here)
    // leaves the list: nothing is owed for it any more.
    const QList<VerguetungsAngabe> antraege = DataModule3 ? VerguetungsAngabenLesen(*DataModule3) : QList<VerguetungsAngabe>();
    const auto beantragt = [&](const FristEintrag &e) {
        if (e.art != FristArt::Verguetung)
            return false;
        if (e.erledigt.isValid())
            return true;
        // The claim of a quarter ends with the day its claim arises (the entry's date).
        for (const VerguetungsAngabe &a : antraege)
            if (a.art == VerguetungsArt::Antrag && a.betreuteId == e.betreuteId && a.datum.isValid() &&
                a.ab <= e.bezug && a.bis >= e.bezug)
                return true;
        return false;
    };
    liste.erase(std::remove_if(liste.begin(), liste.end(), beantragt), liste.end());
    quartalsBetraege(liste, faelle);

    // What the guardian stored and no computed entry claims any more (an earlier report
    // marked done, an accounting year the court record has moved past) still counts.
    for (const GespeicherteFrist &g : gespeichert) {
        const std::optional<FristArt> art = FristArtAusSchluessel(g.art);
        if (g.benutzt || !art || !(g.faellig.isValid() || g.bezug.isValid()))
            continue;
        // A fee quarter exists only as computed from the fee facts: a row left from other
        // dates (an appointment corrected since) would show a quarter twice.
        if (*art == FristArt::Verguetung)
            continue;
        FristEintrag e;
        e.betreuteId = g.betreuteId;
        e.art = *art;
        e.fristId = g.fristId;
        e.bezug = g.bezug;
        e.faellig = g.faellig.isValid() ? g.faellig : g.bezug;
        e.erledigt = g.erledigt;
        e.notiz = g.notiz;
        liste << e;
    }
    // An ended office owes nothing after its end: neither a row moved past it nor one
    // stored for a date after it. What was done stays as a record.
    const auto nachDemEnde = [&](const FristEintrag &e) {
        return e.betreuteId > 0 && beendet.contains(e.betreuteId) && enden.contains(e.betreuteId) &&
               !e.erledigt.isValid() && e.art != FristArt::Verguetung && e.faellig > enden.value(e.betreuteId);
    };
    liste.erase(std::remove_if(liste.begin(), liste.end(), nachDemEnde), liste.end());
    const QHash<int, QString> namen = betreutenNamen();
    for (FristEintrag &e : liste) {
        e.name = nameFuer(namen, e.betreuteId);
        e.artText = FristArtText(e.art);
        if (e.rechtsgrundlage.isEmpty())
            e.rechtsgrundlage = FristRechtsgrundlage(e.art);
        e.tage = static_cast<int>(heute.daysTo(e.faellig));
        e.status = FristStatusText(e.faellig, e.erledigt, e.ablauf, e.warnungAb, heute);
    }
    return liste;
}

// Finishes a pending edit and stands on the stored row of the entry (or appends one
// that belongs to it). False when the deadlines are not loaded.
bool aufZeileStellen(Dataset *ds, const FristEintrag &e) {
    if (!ds || !ds->isActive())
        return false;
    CheckBrowseModeWennAktiv(ds);
    if (ds->isFiltered())
        ds->setFiltered(false);
    int fristId = e.fristId;
    // An entry taken from the list before it was stored may have its row by now.
    if (fristId <= 0 && e.bezug.isValid())
        for (const GespeicherteFrist &g : gespeicherteFristen())
            if (g.betreuteId == e.betreuteId && FristArtAusSchluessel(g.art) == e.art && g.bezug == e.bezug)
                fristId = g.fristId;
    if (fristId > 0 && ds->locate(QStringLiteral("FristID"), fristId)) {
        ds->edit();
        return true;
    }
    ds->append();
    ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(e.betreuteId);
    ds->fieldByName(QStringLiteral("Art"))->setValue(FristArtSchluessel(e.art));
    if (e.bezug.isValid()) {
        ds->fieldByName(QStringLiteral("Bezug"))->setValue(e.bezug);
        ds->fieldByName(QStringLiteral("Faellig"))->setValue(e.bezug);
    }
    return true;
}

// Posts the row, or removes it when it no longer holds anything the guardian entered.
void speichernOderEntfernen(Dataset *ds) {
    const Field *bezug = ds->fieldByName(QStringLiteral("Bezug"));
    const Field *faellig = ds->fieldByName(QStringLiteral("Faellig"));
    const bool verschoben = !faellig->isNull() && (bezug->isNull() || faellig->asDate() != bezug->asDate());
    const bool leer = ds->fieldByName(QStringLiteral("Erledigt"))->isNull() && !verschoben &&
                      ds->fieldByName(QStringLiteral("Notiz"))->asString().trimmed().isEmpty();
    if (leer)
        ds->remove();
    else
        ds->post();
}

} // namespace

QString FristEigeneBezeichnung() { return QStringLiteral("Eigene Meldepflicht"); }

QHash<int, QDate> BetreuungsEnden() {
    QHash<int, QDate> enden;
    if (!DataModule3)
        return enden;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(*DataModule3))
        if (a.art == VerguetungsArt::Amtsende && a.betreuteId > 0 && a.ab.isValid() &&
            (!enden.contains(a.betreuteId) || a.ab > enden.value(a.betreuteId)))
            enden.insert(a.betreuteId, a.ab);
    return enden;
}

QSet<int> BeendeteBetreuungen() { return beendeteBetreuungen(); }

QList<FristEintrag> AlleFristen(const QDate &heute) { return alleFristen(heute); }

QList<FristEintrag> FristenImZeitraum(const QDate &heute) {
    QList<FristEintrag> liste;
    for (const FristEintrag &e : alleFristen(heute))
        if (imZeitraum(e, heute))
            liste << e;
    std::stable_sort(liste.begin(), liste.end(), [](const FristEintrag &a, const FristEintrag &b) {
        if (a.faellig != b.faellig)
            return a.faellig < b.faellig;
        if (a.name != b.name)
            return a.name.localeAwareCompare(b.name) < 0;
        return static_cast<int>(a.art) < static_cast<int>(b.art);
    });
    return liste;
}

bool FristErledigt(const FristEintrag &eintrag, const QDate &erledigt) {
    Dataset *ds = fristenDataset();
    if (!aufZeileStellen(ds, eintrag))
        return false;
    try {
        Field *f = ds->fieldByName(QStringLiteral("Erledigt"));
        if (erledigt.isValid())
            f->setValue(erledigt);
        else
            f->clear();
        speichernOderEntfernen(ds);
    } catch (...) {
        ds->cancel();
        throw;
    }
    return true;
}

bool FristEintragen(int betreuteId, FristArt art, const QDate &faellig, const QString &notiz) {
    Dataset *ds = fristenDataset();
    FristEintrag e;
    e.betreuteId = betreuteId;
    e.art = art;
    // Each letter's deadline is its own, even on the same day as another's.
    e.bezug = art == FristArt::Post ? QDate() : faellig;
    if (!faellig.isValid() || !aufZeileStellen(ds, e))
        return false;
    try {
        ds->fieldByName(QStringLiteral("Bezug"))->setValue(faellig);
        ds->fieldByName(QStringLiteral("Faellig"))->setValue(faellig);
        Field *f = ds->fieldByName(QStringLiteral("Notiz"));
        f->setValue(notiz.simplified().left(f->size() > 0 ? f->size() : 250));
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    return true;
}

std::optional<FristEintrag> FristFuerDokument(int betreuteId, FristDokument dokument, const QDate &heute) {
    if (betreuteId <= 0)
        return std::nullopt;
    const QList<FristArt> arten = FristArtenFuerDokument(dokument);
    std::optional<FristEintrag> erste;
    for (const FristEintrag &e : alleFristen(heute))
        if (e.betreuteId == betreuteId && arten.contains(e.art) && !e.erledigt.isValid() &&
            (!erste || e.faellig < erste->faellig))
            erste = e;
    return erste;
}

QString FristBezeichnung(const FristEintrag &eintrag) {
    const QString art = eintrag.artText.isEmpty() ? FristArtText(eintrag.art) : eintrag.artText;
    return eintrag.zeitraum.isEmpty() ? art : art + QLatin1Char(' ') + eintrag.zeitraum;
}

bool FristVerschieben(const FristEintrag &eintrag, const QDate &neu, QString *fehler) {
    auto ablehnen = [fehler](const QString &text) {
        if (fehler)
            *fehler = text;
        return false;
    };
    if (!neu.isValid())
        return ablehnen(QStringLiteral("Bitte ein gültiges Datum eingeben."));
    if (eintrag.art == FristArt::Ueberpruefung && eintrag.ablauf.isValid() && neu > eintrag.ablauf)
        return ablehnen(QStringLiteral("Die Überprüfung der Betreuung ist spätestens sieben Jahre nach der "
                                       "Anordnung fällig, also am ") +
                        eintrag.ablauf.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("."));
    Dataset *ds = fristenDataset();
    if (!aufZeileStellen(ds, eintrag))
        return ablehnen(QStringLiteral("Die Fristen sind noch nicht geladen."));
    try {
        ds->fieldByName(QStringLiteral("Faellig"))->setValue(neu);
        speichernOderEntfernen(ds);
    } catch (...) {
        ds->cancel();
        throw;
    }
    return true;
}

QDate LetzteEigeneFrist(FristArt art) { return letzteErledigung(gespeicherteFristen(), 0, art); }

bool SetzeLetzteEigeneFrist(FristArt art, const QDate &datum) {
    if (!IstEigeneFrist(art))
        return false;
    // The profile's date is the row of that kind without a computed date.
    FristEintrag e;
    e.art = art;
    for (const GespeicherteFrist &g : gespeicherteFristen())
        if (g.betreuteId == 0 && FristArtAusSchluessel(g.art) == art && !g.bezug.isValid())
            e.fristId = g.fristId;
    Dataset *ds = fristenDataset();
    if (!aufZeileStellen(ds, e))
        return false;
    try {
        Field *faellig = ds->fieldByName(QStringLiteral("Faellig"));
        Field *erledigt = ds->fieldByName(QStringLiteral("Erledigt"));
        if (datum.isValid()) {
            faellig->setValue(datum);
            erledigt->setValue(datum);
        } else {
            faellig->clear();
            erledigt->clear();
        }
        speichernOderEntfernen(ds);
    } catch (...) {
        ds->cancel();
        throw;
    }
    return true;
}

bool FristenOhneVerguetung() {
    for (const GespeicherteFrist &g : gespeicherteFristen())
        if (g.betreuteId == 0 && g.art == kOhneVerguetung)
            return true;
    return false;
}

bool SetzeFristenOhneVerguetung(bool ohne) {
    Dataset *ds = fristenDataset();
    if (!ds || !ds->isActive())
        return false;
    CheckBrowseModeWennAktiv(ds);
    if (ds->isFiltered())
        ds->setFiltered(false);
    for (const GespeicherteFrist &g : gespeicherteFristen()) {
        if (g.betreuteId != 0 || g.art != kOhneVerguetung)
            continue;
        if (ohne)
            return true;
        if (ds->locate(QStringLiteral("FristID"), g.fristId))
            ds->remove();
    }
    if (ohne) {
        ds->append();
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(0);
        ds->fieldByName(QStringLiteral("Art"))->setValue(kOhneVerguetung);
        ds->post();
    }
    return true;
}

QStringList FristHinweisZeilen(const QDate &heute) {
    QStringList zeilen;
    for (const FristEintrag &e : FristenImZeitraum(heute)) {
        if (e.erledigt.isValid())
            continue; // nothing left to remind of
        QString zeile = e.name + QStringLiteral(" - ") + e.artText + QLatin1Char(' ') +
                        e.faellig.toString(QStringLiteral("dd.MM.yyyy"));
        if (!e.zeitraum.isEmpty())
            zeile += QStringLiteral(" (") + e.zeitraum + QLatin1Char(')');
        zeile += QStringLiteral(" - ") + e.rechtsgrundlage + QStringLiteral(" - ") + e.status;
        zeilen << zeile;
    }
    return zeilen;
}
