#include "kontaktdaten.h"
#include "leistungen.h"

#include "aktenlesen.h"
#include "datafiles.h"
#include "datamodule.h"
#include "fristendaten.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "platform/clock.h"

namespace {

const QString kName = QStringLiteral("cdsKontakte");

} // namespace

void ErzeugeKontakteDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, kName);
    FeldMitDefinition(ds, QStringLiteral("KontaktID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Zeitpunkt"), FieldType::DateTime);
    FeldMitDefinition(ds, QStringLiteral("Art"), FieldType::WideString, 40);
    FeldMitDefinition(ds, QStringLiteral("MitWem"), FieldType::WideString, 100);
    FeldMitDefinition(ds, QStringLiteral("Ort"), FieldType::WideString, 100);
    FeldMitDefinition(ds, QStringLiteral("Dauer"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Kilometer"), FieldType::Float);
    FeldMitDefinition(ds, QStringLiteral("Notiz"), FieldType::WideMemo);
    // The tab shows the current ward's contacts in time order; a new one takes the ward's key.
    if (modul.dsBetreute) {
        // The link takes its detail key from the index's first field.
        ds->setIndexFieldNames(QStringLiteral("BetreuteID;Zeitpunkt"));
        ds->setMasterFields(QStringLiteral("BetreuteID"));
        ds->setMasterSource(modul.dsBetreute);
    }
    ds->beforePost = [](Dataset &d) {
        if (const QString fehler = akte::kontaktPruefen(KontaktAusSatz(d), clockToday()); !fehler.isEmpty())
            throw AppError(fehler);
    };
    // A visit logged here is the ward's last visit when it is later than the one in the
    // record: the record's field follows the log instead of being typed twice.
    ds->afterPost = [&modul](Dataset &d) {
        const akte::Kontakt k = KontaktAusSatz(d);
        Dataset *betreute = modul.cdsBetreute;
        Field *feld = modul.cdsBetreuteLetzterBesuch;
        // A visit in person: the first two kinds ("persönlicher Besuch", "Hausbesuch").
        const QString art = k.art.trimmed();
        const bool besuch = art.compare(akte::kontaktArten().at(0), Qt::CaseInsensitive) == 0 ||
                            art.compare(akte::kontaktArten().at(1), Qt::CaseInsensitive) == 0;
        if (!besuch || !k.zeitpunkt.isValid() || !betreute || !feld || !betreute->isActive() ||
            betreute->isEmpty() || !modul.cdsBetreuteBetreuteID || modul.cdsBetreuteBetreuteID->asInteger() != k.betreuteId)
            return;
        const QDate tag = k.zeitpunkt.date();
        if (!feld->isNull() && feld->asDate() >= tag)
            return;
        const bool warImEdit = betreute->state() != DatasetState::Browse;
        if (!warImEdit)
            betreute->edit();
        feld->setValue(tag);
        if (!warImEdit)
            betreute->post();
    };
    EigeneDateiImDatenordner(ds);
}

Dataset *KontakteDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kName, Qt::FindDirectChildrenOnly);
}

void KontaktEintragen(TDataModule3 &modul, const akte::Kontakt &k) {
    Dataset *ds = KontakteDataset(modul);
    if (!ds || !ds->isActive())
        throw AppError(QStringLiteral("Das Kontaktprotokoll ist nicht geöffnet."));
    PostIfNeeded(ds);
    ds->append();
    try {
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(k.betreuteId);
        ds->fieldByName(QStringLiteral("Zeitpunkt"))->setValue(k.zeitpunkt);
        ds->fieldByName(QStringLiteral("Art"))->setValue(k.art);
        ds->fieldByName(QStringLiteral("MitWem"))->setValue(k.mit);
        ds->fieldByName(QStringLiteral("Ort"))->setValue(k.ort);
        ds->fieldByName(QStringLiteral("Notiz"))->setValue(k.notiz);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
}

akte::Kontakt KontaktAusSatz(const Dataset &ds) {
    akte::Kontakt k;
    if (!ds.isActive())
        return k;
    const auto feld = [&](const char *name) { return ds.findField(QLatin1String(name)); };
    if (const Field *f = feld("KontaktID"); f && !f->isNull())
        k.id = f->asInteger();
    if (const Field *f = feld("BetreuteID"); f && !f->isNull())
        k.betreuteId = f->asInteger();
    if (const Field *f = feld("Zeitpunkt"); f && !f->isNull())
        k.zeitpunkt = f->asDateTime();
    if (const Field *f = feld("Art"))
        k.art = f->asString();
    if (const Field *f = feld("MitWem"))
        k.mit = f->asString();
    if (const Field *f = feld("Ort"))
        k.ort = f->asString();
    if (const Field *f = feld("Notiz"))
        k.notiz = f->asString();
    if (const Field *f = feld("Dauer"); f && !f->isNull())
        k.dauerMinuten = f->asInteger();
    if (const Field *f = feld("Kilometer"); f && !f->isNull())
        k.kilometer = f->asFloat();
    return k;
}

QVector<akte::Kontakt> KontakteSeitLetztemBericht(const TDataModule3 &modul, int betreuteId) {
    const QDate letzter = LetzterBerichtAm(modul, betreuteId);
    return akte::kontakteImZeitraum(KontakteLesen(modul, betreuteId), betreuteId,
                                    letzter.isValid() ? letzter.addDays(1) : QDate(), QDate());
}

akte::Anfangsbericht AnfangsberichtLesen(const TDataModule3 &modul, int betreuteId, const QDate &heute) {
    return akte::anfangsberichtSammeln(AkteLesen(modul, betreuteId), KontakteLesen(modul, betreuteId), betreuteId, heute);
}

akte::Jahresbericht JahresberichtLesen(const TDataModule3 &modul, int betreuteId) {
    akte::Jahresbericht j =
        akte::jahresberichtSammeln(AkteLesen(modul, betreuteId), KontakteLesen(modul, betreuteId), betreuteId);
    if (j.fehlt.isEmpty())
        j.leistungen = LeistungenFuerBerichtLesen(modul, betreuteId, j.von, j.bis);
    return j;
}
