#include "berechnung.h"

#include "dataset/datapacket.h"

#include "cdshelfer.h"
#include "datamodule.h"

std::optional<akte::Geld> GeldAusFeld(const Field *feld) {
    try {
        if (!feld || feld->isNull())
            return std::nullopt;
        return akte::Geld::ausFliesskomma(feld->asFloat());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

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

akte::Geld SummeKontenAusCdsKonten() {
    Dataset *konten = DataModule3 ? DataModule3->cdsKonten : nullptr;
    if (!konten || !konten->isActive())
        return {};
    // Added up record by record in cents: the float aggregate is for display only.
    akte::Geld summe;
    Bookmark position;
    if (!konten->isEmpty()) {
        try {
            position = konten->getBookmark();
        } catch (const std::exception &) {
        }
    }
    auto zurueck = [&] {
        try {
            if (!position.isNull() && konten->bookmarkValid(position))
                konten->gotoBookmark(position);
        } catch (const std::exception &) {
        }
        konten->freeBookmark(position);
    };
    AnzeigeAngehalten pause(konten);
    try {
        if (const Field *stand = konten->findField(QStringLiteral("KontoStand"))) {
            for (konten->first(); !konten->eof(); konten->next())
                summe += GeldAusFeld(stand).value_or(akte::Geld());
        }
    } catch (...) {
        zurueck();
        throw;
    }
    zurueck();
    return summe;
}

void BuchgProtokAggregateUndFilterEinschalten() {
    if (!DataModule3)
        return;
    Dataset *buchungen = FindeCDS(QStringLiteral("cdsBuchgProtok"));
    if (!buchungen || !buchungen->isActive())
        return;
    AnzeigeAngehalten pause(buchungen);
    buchungen->setFiltered(false);
    for (const char *name : {"TotalEinnahme", "TotalAusgabe", "TotalSaldo"}) {
        Field *f = buchungen->findField(QLatin1String(name));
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
        return SummeKontenAusCdsKonten();
    const QVector<QVariant> ids = konten->storedColumn(konten->findFieldDef(QStringLiteral("BetreuteID")));
    const QVector<QVariant> staende = konten->storedColumn(konten->findFieldDef(QStringLiteral("KontoStand")));
    if (ids.isEmpty() || staende.size() != ids.size())
        return {};
    akte::Geld summe;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        if (ids.at(i).toInt(&ok) == betreuteId && ok && !staende.at(i).isNull())
            summe += akte::Geld::ausFliesskomma(staende.at(i).toDouble()).value_or(akte::Geld());
    }
    return summe;
}

bool IstJuengstesRechnungsjahr(Dataset *rechLegung, int betreuteId) {
    if (!rechLegung)
        return false;
    const Field *jahrFeld = rechLegung->findField(QStringLiteral("Jahr"));
    if (!jahrFeld)
        return true; // no years to tell them apart
    const QVector<QVariant> ids = rechLegung->storedColumn(rechLegung->findFieldDef(QStringLiteral("BetreuteID")));
    const QVector<QVariant> jahre = rechLegung->storedColumn(rechLegung->findFieldDef(QStringLiteral("Jahr")));
    if (ids.isEmpty() || jahre.size() != ids.size())
        return true;
    bool gefunden = false;
    int juengstes = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        if (ids.at(i).toInt(&ok) != betreuteId || !ok || jahre.at(i).isNull())
            continue;
        const int j = jahre.at(i).toInt();
        if (!gefunden || j > juengstes)
            juengstes = j;
        gefunden = true;
    }
    if (jahrFeld->isNull())
        return !gefunden;
    return !gefunden || jahrFeld->asInteger() >= juengstes;
}
