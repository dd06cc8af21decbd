/*
 * Keeps an in-memory list of court key dates and rebuilds it from the court, ward and residence
 * datasets. StichtagListeDatasetSicherstellen creates the list's dataset and data source under an
 * owner; global pointers share them and are reset when either object is destroyed.
 * StichtagListeNeuAufbauen must follow it, as it does nothing while the list is missing or closed.
 * It reads the stored court records, keeps key dates that are overdue or due within
 * kFristVorschauTage days, adds names and residences by BetreuteID and replaces the list's rows in
 * one step. StichtagGridSpalten describes how a grid shows the list.
 */
#include "stichtagliste.h"

#include "uebersicht_quellen.h"

#include "akte/fristen.h"
#include "dataset/fieldvalue.h"
#include "platform/clock.h"
#include "store/cdshelfer.h"

using namespace views_intern;

// Shared by the functions below; null until StichtagListeDatasetSicherstellen runs and again after
// the object is destroyed.
Dataset *gCdsStichtage = nullptr;
DataSource *gDsStichtage = nullptr;

namespace {

bool offen(const Dataset *ds) { return ds && ds->isActive(); }

// Gives an invalid date when the value cannot be read as a Julian day number; callers skip such
// records.
QDate datumVon(const QVariant &v) {
    qint64 jd;
    return dsvalue::readJulianDay(v, jd) ? QDate::fromJulianDay(jd) : QDate();
}

} // namespace

void StichtagCDSFeldWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size) {
    FieldDefAddWennFehlt(dataset, name, type, size);
}

// Can be called repeatedly: each object is made only when its pointer is null, so a destroyed
// dataset or source is rebuilt alone, and the source is then bound to the current dataset again.
void StichtagListeDatasetSicherstellen(QObject *owner) {
    if (gCdsStichtage && gDsStichtage)
        return;
    if (!gCdsStichtage) {
        auto *ds = new Dataset(owner, QStringLiteral("cdsStichtageRuntime"));
        const struct {
            const char *name;
            FieldType typ;
            int groesse;
        } felder[] = {
            {"LfdNr", FieldType::Integer, 0},       {"BetreuteID", FieldType::Integer, 0},
            {"NZS", FieldType::String, 80},         {"Vorname", FieldType::String, 80},
            {"Nachname", FieldType::String, 80},    {"Amtsgericht", FieldType::String, 120},
            {"Stichtag", FieldType::Date, 0},       {"Tage", FieldType::Integer, 0},
            {"Status", FieldType::String, 120},     {"Einrichtung", FieldType::String, 120},
            {"Hinweis", FieldType::String, 180},
        };
        // Every field is defined before createDataSet, which fixes the structure of the in-memory
        // table.
        for (const auto &f : felder)
            StichtagCDSFeldWennFehlt(ds, QString::fromLatin1(f.name), f.typ, f.groesse);
        ds->createDataSet();
        ds->setLogChanges(false); // never saved: a change log would only grow
        gCdsStichtage = ds;
        // The pointer is cleared only if it still names this dataset, so a newer dataset created
        // meanwhile is not forgotten.
        QObject::connect(ds, &QObject::destroyed, [ds] {
            if (gCdsStichtage == ds)
                gCdsStichtage = nullptr;
        });
    }
    if (!gDsStichtage) {
        auto *src = new DataSource(owner, QStringLiteral("dsStichtageRuntime"));
        gDsStichtage = src;
        QObject::connect(src, &QObject::destroyed, [src] {
            if (gDsStichtage == src)
                gDsStichtage = nullptr;
        });
    }
    gDsStichtage->setDataSet(gCdsStichtage);
}

// For example, -3 gives "überfällig seit 3 Tag(en)", 0 gives "heute fällig" and 5 gives "fällig in
// 5 Tag(en)". Negating as qint64 keeps the most negative int from overflowing.
QString StichtagStatusText(int tage) {
    if (tage < 0)
        return QStringLiteral("überfällig seit %1 Tag(en)").arg(-qint64(tage));
    if (tage == 0)
        return QStringLiteral("heute fällig");
    return QStringLiteral("fällig in %1 Tag(en)").arg(tage);
}

void StichtagListeNeuAufbauen() {
    Dataset *liste = gCdsStichtage;
    // Without a list dataset, or with it closed, the old rows stay as they are.
    if (!offen(liste))
        return;
    const AnzeigeAngehalten anzeige(liste);
    TabellenInhalt inhalt(liste);
    const QList<int> zLfdNr = inhalt.spalten({QStringLiteral("LfdNr")});
    const QList<int> zBetreuteId = inhalt.spalten({QStringLiteral("BetreuteID")});
    const QList<int> zNzs = inhalt.spalten({QStringLiteral("NZS")});
    const QList<int> zVorname = inhalt.spalten({QStringLiteral("Vorname")});
    const QList<int> zNachname = inhalt.spalten({QStringLiteral("Nachname")});
    const QList<int> zAmtsgericht = inhalt.spalten({QStringLiteral("Amtsgericht")});
    const QList<int> zStichtag = inhalt.spalten({QStringLiteral("Stichtag")});
    const QList<int> zTage = inhalt.spalten({QStringLiteral("Tage")});
    const QList<int> zStatus = inhalt.spalten({QStringLiteral("Status")});
    const QList<int> zEinrichtung = inhalt.spalten({QStringLiteral("Einrichtung")});
    const QList<int> zHinweis = inhalt.spalten({QStringLiteral("Hinweis")});
    // Every notice uses the same shape: one row with running number 1, "Hinweis" as last name and
    // the text in the status column, so the grid shows it like a record.
    const auto hinweisZeile = [&](const QString &text) {
        inhalt.neueZeile();
        inhalt.setze(zLfdNr, 1);
        inhalt.setze(zNachname, QStringLiteral("Hinweis"));
        inhalt.setze(zStatus, text);
    };

    // Without the court dataset the list is replaced by this one notice; the ward and residence
    // datasets are not looked up at all.
    Dataset *gerichte = FindeCDS(QStringLiteral("cdsAmtsgericht"));
    if (!gerichte) {
        hinweisZeile(QStringLiteral("cdsAmtsgericht wurde nicht gefunden."));
        inhalt.uebernehmen();
        return;
    }
    Dataset *betreute = FindeCDS(QStringLiteral("cdsBetreute"));
    Dataset *einrichtungen = FindeCDS(QStringLiteral("cdsEinrichtung"));
    // The sources are read from their stored records: no cursor moves, no filter or
    // order changes and no detail dataset follows the wards.
    const GespeicherteSaetze alleGerichte(gerichte), alleBetreuten(betreute), alleEinrichtungen(einrichtungen);
    // Each column is looked up under several alternative names; an index below zero means none of
    // them exists.
    const GespeicherteSaetze::Spalte stichtag = alleGerichte.spalte({QStringLiteral("Stichtag"), QStringLiteral("cdsAmtsgerichtStichtag")});
    // Three outcomes are possible: the court dataset is closed, it lacks a key-date column, or the
    // rows are built.
    if (!offen(gerichte)) {
        hinweisZeile(QStringLiteral("cdsAmtsgericht ist nicht geöffnet."));
    } else if (stichtag.index < 0) {
        hinweisZeile(QStringLiteral("Feld Stichtag in cdsAmtsgericht wurde nicht gefunden."));
    } else {
        const auto gId = alleGerichte.spalte({QStringLiteral("BetreuteID"), QStringLiteral("cdsAmtsgerichtBetreuteID")});
        const auto gNzs = alleGerichte.spalte({QStringLiteral("NZS"), QStringLiteral("cdsAmtsgerichtNZS"),
                                               QStringLiteral("Geschaeftszeichen"), QStringLiteral("Geschäftszeichen")});
        const auto gName = alleGerichte.spalte(
            {QStringLiteral("Name"), QStringLiteral("cdsAmtsgerichtName"), QStringLiteral("Amtsgericht")});
        const auto bVorname = alleBetreuten.spalte({QStringLiteral("Vorname"), QStringLiteral("cdsBetreuteVorname")});
        const auto bNachname = alleBetreuten.spalte({QStringLiteral("Nachname"), QStringLiteral("cdsBetreuteNachname")});
        const auto eName = alleEinrichtungen.spalte(
            {QStringLiteral("Name"), QStringLiteral("Einrichtung"), QStringLiteral("cdsEinrichtungName")});
        // The first record of each ward, found once instead of a search per deadline.
        const QStringList schluessel = {QStringLiteral("BetreuteID"), QStringLiteral("cdsBetreuteBetreuteID")};
        // Each map runs from BetreuteID to the first row with that ID; later rows with the same ID
        // are ignored.
        const QHash<int, int> betreuteZeile = alleBetreuten.ersteZeileJeBetreuter(schluessel);
        const QHash<int, int> einrichtungZeile = alleEinrichtungen.ersteZeileJeBetreuter(schluessel);

        // Days are counted on plain calendar dates, without a time-zone lookup per
        // record.
        const QDate heute = clockToday();
        const int anzahl = alleGerichte.anzahl();
        for (int row = 0; row < anzahl; ++row) {
            const QDate frist = datumVon(alleGerichte.wert(row, stichtag));
            if (!frist.isValid())
                continue;
            // daysTo is positive for a future date: a key date five days ahead gives 5, yesterday
            // gives -1.
            const int tage = int(heute.daysTo(frist));
            // A key date that passed stays until the court record gets the next one.
            if (tage > kFristVorschauTage)
                continue;
            const int id = alleGerichte.ganzzahl(row, gId);
            // An ID of zero or below is never looked up; -1 means no matching row.
            const int b = id > 0 ? betreuteZeile.value(id, -1) : -1;
            const int e = id > 0 ? einrichtungZeile.value(id, -1) : -1;

            inhalt.neueZeile();
            // The running number follows the number of rows already built, so the rows are
            // numbered in court-record order.
            inhalt.setze(zLfdNr, inhalt.zeilen());
            inhalt.setze(zBetreuteId, id);
            inhalt.setze(zNzs, alleGerichte.text(row, gNzs));
            inhalt.setze(zAmtsgericht, alleGerichte.text(row, gName));
            inhalt.setze(zStichtag, frist);
            inhalt.setze(zTage, tage);
            inhalt.setze(zStatus, StichtagStatusText(tage));
            if (b >= 0) {
                inhalt.setze(zVorname, alleBetreuten.text(b, bVorname));
                inhalt.setze(zNachname, alleBetreuten.text(b, bNachname));
            } else {
                // Without a ward record the last-name cell shows the ID, for instance "BetreuteID
                // 7", so the row can still be traced.
                inhalt.setze(zNachname, QStringLiteral("BetreuteID ") + QString::number(id));
            }
            if (e >= 0)
                inhalt.setze(zEinrichtung, alleEinrichtungen.text(e, eName));
            // The hint follows the sign of the day count: overdue, due today or upcoming.
            inhalt.setze(zHinweis, tage < 0    ? QStringLiteral("bitte prüfen")
                                   : tage == 0 ? QStringLiteral("heute erledigen")
                                               : QStringLiteral("vormerken"));
        }
        // When no key date qualified, a single notice naming the preview window in days takes the
        // place of the rows.
        if (inhalt.zeilen() == 0)
            hinweisZeile(QStringLiteral("Keine überfälligen und keine Stichtage in den nächsten %1 Tagen gefunden.")
                             .arg(kFristVorschauTage));
    }
    // Reached on every path except the early return for a missing court dataset, so each rebuild
    // replaces the list exactly once.
    inhalt.uebernehmen();
}

// The grid shows nine of the list's fields, in this order, with a caption and a width each; LfdNr
// and BetreuteID are not shown.
QList<StichtagGridSpalte> StichtagGridSpalten() {
    return {
        {QStringLiteral("NZS"), QStringLiteral("Geschäftszeichen"), 155},
        {QStringLiteral("Vorname"), QStringLiteral("Vorname"), 110},
        {QStringLiteral("Nachname"), QStringLiteral("Nachname"), 145},
        {QStringLiteral("Amtsgericht"), QStringLiteral("Amtsgericht"), 190},
        {QStringLiteral("Stichtag"), QStringLiteral("Stichtag"), 100},
        {QStringLiteral("Tage"), QStringLiteral("Tage"), 60},
        {QStringLiteral("Status"), QStringLiteral("Status"), 165},
        {QStringLiteral("Einrichtung"), QStringLiteral("Einrichtung"), 160},
        {QStringLiteral("Hinweis"), QStringLiteral("Hinweis"), 150},
    };
}
