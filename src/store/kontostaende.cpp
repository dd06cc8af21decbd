#include "kontostaende.h"

#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/ansicht.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

namespace {
const QString kName = QStringLiteral("cdsKontostaende");
} // namespace

void ErzeugeKontostaendeDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, kName);
    FeldMitDefinition(ds, QStringLiteral("SaldoID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("KontoID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Datum"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Tagesbeginn"), FieldType::Boolean);
    FeldMitDefinition(ds, QStringLiteral("Betrag"), FieldType::Currency);
    FeldMitDefinition(ds, QStringLiteral("Quelle"), FieldType::String, 40);
    EigeneDateiImDatenordner(ds);
}

Dataset *KontostaendeDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kName, Qt::FindDirectChildrenOnly);
}

QVector<akte::KontoSaldo> KontoSaldenLesen(const TDataModule3 &modul, int betreuteId) {
    QVector<akte::KontoSaldo> salden;
    const Dataset *ds = KontostaendeDataset(modul);
    if (!ds || !ds->isActive())
        return salden;
    const int id = ds->findFieldDef(QStringLiteral("SaldoID")), bid = ds->findFieldDef(QStringLiteral("BetreuteID")),
              kid = ds->findFieldDef(QStringLiteral("KontoID")), dat = ds->findFieldDef(QStringLiteral("Datum")),
              beg = ds->findFieldDef(QStringLiteral("Tagesbeginn")), bet = ds->findFieldDef(QStringLiteral("Betrag")),
              que = ds->findFieldDef(QStringLiteral("Quelle"));
    if (kid < 0 || dat < 0 || bet < 0)
        return salden;
    ds->forEachStored([&](const RowTable &t, size_t r) {
        qint64 ganz = 0, tag = 0;
        double betrag = 0;
        bool beginn = false;
        akte::KontoSaldo s;
        s.betreuteId = bid >= 0 && t.readInt(r, bid, ganz) ? int(ganz) : 0;
        if (!akte::gehoertZu(s.betreuteId, betreuteId))
            return;
        s.id = id >= 0 && t.readInt(r, id, ganz) ? int(ganz) : 0;
        s.kontoId = t.readInt(r, kid, ganz) ? int(ganz) : 0;
        if (s.kontoId <= 0 || !t.readJulianDay(r, dat, tag) || !t.readDouble(r, bet, betrag))
            return;
        s.datum = QDate::fromJulianDay(tag);
        s.tagesbeginn = beg >= 0 && t.readBool(r, beg, beginn) && beginn;
        s.betrag = akte::Geld::ausFliesskommaFeld(betrag);
        if (que >= 0)
            s.quelle = t.value(r, que).toString();
        salden.append(s);
    });
    return salden;
}

bool KontoSaldoEintragen(TDataModule3 &modul, const akte::KontoSaldo &s) {
    Dataset *ds = KontostaendeDataset(modul);
    if (!ds || s.kontoId <= 0 || !s.datum.isValid())
        return false;
    if (!ds->isActive())
        ds->createDataSet();
    const AlleSaetzeFreigestellt alle(ds);
    bool da = false;
    for (ds->first(); !ds->eof(); ds->next()) {
        da = ds->fieldByName(QStringLiteral("KontoID"))->asInteger() == s.kontoId &&
             ds->fieldByName(QStringLiteral("Datum"))->asDate() == s.datum &&
             ds->fieldByName(QStringLiteral("Tagesbeginn"))->asBoolean() == s.tagesbeginn &&
             ds->fieldByName(QStringLiteral("Quelle"))->asString() == s.quelle;
        if (da)
            break;
    }
    if (da)
        ds->edit();
    else
        ds->append();
    try {
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(s.betreuteId);
        ds->fieldByName(QStringLiteral("KontoID"))->setValue(s.kontoId);
        ds->fieldByName(QStringLiteral("Datum"))->setValue(s.datum);
        ds->fieldByName(QStringLiteral("Tagesbeginn"))->setValue(s.tagesbeginn);
        ds->fieldByName(QStringLiteral("Betrag"))->setValue(s.betrag.alsFliesskomma());
        ds->fieldByName(QStringLiteral("Quelle"))->setValue(s.quelle);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
    return true;
}
