/*
 * Money values cross between float fields and whole-cent akte::Geld here, and account totals and
 * the booking protocol's filter and totals are computed through the global data module. The live
 * account total reads rows as shown, so an unposted edit counts. SummeKontenDesBetreuten takes
 * that path only when cdsKonten has no master source and is filtered exactly on the given ward;
 * otherwise it uses KontenLesen. IstJuengstesRechnungsjahr compares the current record's year with
 * every stored year of the same ward.
 */
#include "berechnung.h"

#include "akte/konten.h"

#include "dataset/datapacket.h"
#include "dataset/fieldvalue.h"

#include "aktenlesen.h"
#include "cdshelfer.h"
#include "datamodule.h"

std::optional<akte::Geld> GeldAusFeld(const Field *feld) {
    double wert = 0;
    // A field that throws while being read counts as no value, like a null. ausFliesskommaFeld
    // lies outside the try and can still throw.
    try {
        if (!feld || feld->isNull())
            return std::nullopt;
        wert = feld->asFloat();
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return akte::Geld::ausFliesskommaFeld(wert);
}

// Every kind of absence ends in a zero amount, so callers cannot tell null from zero.
akte::Geld FeldAlsGeld(Dataset *dataSet, const QString &fieldName) {
    if (!dataSet)
        return {};
    return GeldAusFeld(dataSet->findField(fieldName)).value_or(akte::Geld());
}

bool SetzeGeldfeld(Dataset *dataSet, const QString &fieldName, akte::Geld value) {
    if (!dataSet)
        return false;
    Field *f = dataSet->findField(fieldName);
    if (!f)
        return false;
    f->setValue(value.alsFliesskomma());
    return true;
}

namespace {

// The accounts cdsKonten shows, read where the records are shown: a record being edited
// counts as it stands, and the cursor, which the windows follow, does not move.
QVector<akte::Konto> gezeigteKonten(const Dataset &konten) {
    QVector<akte::Konto> liste;
    const Field *stand = konten.findField(QStringLiteral("KontoStand"));
    const Field *ward = konten.findField(QStringLiteral("BetreuteID"));
    if (!stand)
        return liste;
    // Rows are read by shown index through valueAt, which leaves the cursor in place. Without a
    // BetreuteID field, each account keeps the default ward key.
    const int anzahl = konten.shownCount();
    for (int zeile = 0; zeile < anzahl; ++zeile) {
        akte::Konto k;
        if (const QVariant wert = konten.valueAt(zeile, stand); !dsvalue::isNull(wert))
            k.stand = akte::Geld::ausFliesskommaFeld(dsvalue::asFloat(wert));
        if (const QVariant id = ward ? konten.valueAt(zeile, ward) : QVariant(); !dsvalue::isNull(id))
            k.betreuteId = id.toInt();
        liste.append(k);
    }
    return liste;
}

} // namespace

akte::Geld SummeKontenAusCdsKonten() {
    const Dataset *konten = DataModule3 ? DataModule3->cdsKonten : nullptr;
    if (!konten || !konten->isActive())
        return {};
    return akte::kontenSumme(gezeigteKonten(*konten), 0).summe;
}

void BuchgProtokAggregateUndFilterEinschalten() {
    if (!DataModule3)
        return;
    Dataset *buchungen = FindeCDS(QStringLiteral("cdsBuchgProtok"));
    if (!buchungen || !buchungen->isActive())
        return;
    // Filtering is switched off, the aggregates are activated and filtering is switched on again,
    // all inside one display pause. The filter expression itself is kept.
    AnzeigeAngehalten pause(buchungen);
    buchungen->setFiltered(false);
    for (const char *name : {"TotalEinnahme", "TotalAusgabe", "TotalSaldo"}) {
        Field *f = buchungen->findField(QLatin1String(name));
        // Only fields of aggregate kind are activated; a missing field or one of another kind is
        // skipped.
        if (f && f->kind() == FieldKind::Aggregate)
            f->setActive(true);
    }
    buchungen->setAggregatesActive(true);
    buchungen->setFiltered(true);
    if (!buchungen->isEmpty())
        buchungen->first();
}

akte::Geld SummeKontenDesBetreuten(int betreuteId) {
    Dataset *konten = DataModule3 ? DataModule3->cdsKonten : nullptr;
    if (!konten || !konten->isActive())
        return {};
    // The accounts on screen are this ward's: the live total, pending edits included.
    if (konten->isFiltered() && !konten->masterSource() &&
        konten->filter() == QStringLiteral("BetreuteID = ") + QString::number(betreuteId))
        return akte::kontenSumme(gezeigteKonten(*konten), betreuteId).summe;
    // Otherwise the ward's accounts come from KontenLesen, whatever cdsKonten shows.
    return akte::kontenSumme(KontenLesen(*DataModule3, betreuteId), betreuteId).summe;
}

bool IstJuengstesRechnungsjahr(Dataset *rechLegung, int betreuteId) {
    if (!rechLegung)
        return false;
    const Field *jahrFeld = rechLegung->findField(QStringLiteral("Jahr"));
    if (!jahrFeld)
        return true; // no years to tell them apart
    const QVector<QVariant> ids = rechLegung->storedColumn(rechLegung->findFieldDef(QStringLiteral("BetreuteID")));
    const QVector<QVariant> jahre = rechLegung->storedColumn(rechLegung->findFieldDef(QStringLiteral("Jahr")));
    // Columns that cannot be paired row by row count as having no years to compare.
    if (ids.isEmpty() || jahre.size() != ids.size())
        return true;
    bool gefunden = false;
    int juengstes = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        // Rows of other wards, rows with a non-numeric key and rows without a year are skipped.
        // For example, stored years 7 and 9 give juengstes 9, so a current year of 9 or more is
        // youngest and 8 is not.
        if (ids.at(i).toInt(&ok) != betreuteId || !ok || jahre.at(i).isNull())
            continue;
        const int j = jahre.at(i).toInt();
        if (!gefunden || j > juengstes)
            juengstes = j;
        gefunden = true;
    }
    // A current record without a year counts as youngest only when the ward has no dated record.
    if (jahrFeld->isNull())
        return !gefunden;
    return !gefunden || jahrFeld->asInteger() >= juengstes;
}
