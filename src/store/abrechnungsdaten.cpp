#include "abrechnungsdaten.h"

#include "aktenlesen.h"
#include "berechnung.h"
#include "buchungszuordnung.h"
#include "datamodule.h"
#include "kontostaende.h"
#include "einstellungen.h"

#include "basis/apperror.h"

namespace {

QVector<akte::Kategorie> eigeneKategorien(const TDataModule3 &modul) {
    QVector<akte::Kategorie> k;
    const Dataset *ds = KategorienDataset(modul);
    if (!ds)
        return k;
    const QVector<QVariant> namen = ds->storedColumn(ds->findFieldDef(QStringLiteral("Name")));
    const QVector<QVariant> richtungen = ds->storedColumn(ds->findFieldDef(QStringLiteral("Richtung")));
    for (qsizetype i = 0; i < namen.size(); ++i) {
        const QString name = namen.at(i).toString().trimmed();
        if (name.isEmpty())
            continue;
        const bool einnahme = i < richtungen.size()
                              && richtungen.at(i).toString().trimmed().compare(QStringLiteral("Einnahme"),
                                                                               Qt::CaseInsensitive) == 0;
        k.append({name, einnahme ? akte::Richtung::Einnahme : akte::Richtung::Ausgabe});
    }
    return k;
}

} // namespace

akte::Abrechnung AbrechnungAusBuchungen(const TDataModule3 &modul, int betreuteId, const QDate &von, const QDate &bis,
                                        akte::Geld belegGrenze) {
    akte::Bestand b;
    b.konten = KontenLesen(modul, betreuteId);
    b.salden = KontoSaldenLesen(modul, betreuteId);
    b.buchungen = BuchungenLesen(modul, betreuteId);
    akte::AbrechnungsOptionen o;
    o.belegGrenze = belegGrenze;
    o.eigeneKategorien = eigeneKategorien(modul);
    return akte::abrechnungBerechnen(b, betreuteId, von, bis, o);
}

std::optional<akte::EndbestandErgebnis> EndbestandBerechnen(const TDataModule3 &modul, int betreuteId) {
    if (!modul.cdsRechLegung || !modul.cdsRechLegung->isActive())
        return std::nullopt;
    const QDate bis = BriefkopfLesen(modul, betreuteId).gericht.berichtBis;
    akte::Rechnungszahlen z;
    akte::rechnungszahlenAusJahren(z, RechnungsjahreLesen(modul, betreuteId), bis.isValid() ? bis.year() : 0);
    return akte::endbestandAusJahr(std::move(z), KontenSummeFuerBetreute(betreuteId).summe);
}

QStringList Uebernahme::ersetzteAngaben() const {
    QStringList l;
    for (const UebernahmeFeld &f : felder)
        if (f.ersetztEingetragenes())
            l << f.feld + QStringLiteral(": ") + f.bisher->textMitEuro() + QStringLiteral(" → ") + f.neu.textMitEuro();
    return l;
}

Uebernahme UebernahmePlanen(const TDataModule3 &modul, int betreuteId, const akte::Abrechnung &a) {
    Uebernahme u;
    u.jahr = a.bis.year();
    u.bezeichnung = akte::rechnungsjahrBezeichnung(a.von, a.bis);
    const akte::Rechnungsjahr *satz = nullptr;
    const QVector<akte::Rechnungsjahr> jahre = AkteLesen(modul, betreuteId).rechnungsjahre;
    for (const akte::Rechnungsjahr &j : jahre)
        if (j.betreuteId == betreuteId && j.jahr == u.jahr)
            satz = &j;
    u.neuerSatz = satz == nullptr;
    const auto feld = [&](const char *name, std::optional<akte::Geld> akte::Rechnungsjahr::*wert, akte::Geld neu) {
        u.felder.append({QString::fromUtf8(name), satz ? satz->*wert : std::nullopt, neu});
    };
    feld("Anfangsbestand", &akte::Rechnungsjahr::anfangsbestand, a.anfangsbestand);
    feld("Einnahmen", &akte::Rechnungsjahr::einnahmen, a.einnahmen);
    feld("Ausgaben", &akte::Rechnungsjahr::ausgaben, a.ausgaben);
    feld("Konten", &akte::Rechnungsjahr::konten, a.kontenEnde);
    feld("Bargeld", &akte::Rechnungsjahr::bargeld, a.bargeldEnde);
    return u;
}

void UebernahmeAusfuehren(TDataModule3 &modul, int betreuteId, const Uebernahme &u) {
    Dataset *ds = modul.cdsRechLegung;
    if (!ds || !ds->isActive())
        throw AppError(QStringLiteral("Die Rechnungslegung ist nicht geöffnet."));
    if (ds->state() != DatasetState::Browse)
        ds->post();
    const bool gefunden =
        ds->locate(QStringLiteral("BetreuteID;Jahr"), QVariant(QVariantList{betreuteId, u.jahr}));
    if (!gefunden && !u.neuerSatz)
        throw AppError(QStringLiteral("Der Datensatz des Jahres %1 wird gerade nicht angezeigt.").arg(u.jahr));
    if (gefunden) {
        ds->edit();
    } else {
        ds->append();
        ds->findField(QStringLiteral("BetreuteID"))->setValue(betreuteId);
        ds->findField(QStringLiteral("Jahr"))->setValue(u.jahr);
    }
    try {
        for (const UebernahmeFeld &f : u.felder)
            SetzeGeldfeld(ds, f.feld, f.neu);
        ds->post();
    } catch (...) {
        ds->cancel();
        throw;
    }
}

namespace {
// Whole cents, so that the file never depends on how amounts are written.
const QString kBelegGrenzeSchluessel = QStringLiteral("BelegPflichtAbCent");
} // namespace

akte::Geld BelegGrenze() {
    bool ok = false;
    const qint64 cent = EinstellungLesen(kBelegGrenzeSchluessel).value_or(QString()).toLongLong(&ok);
    return ok && cent > 0 ? akte::Geld::ausCent(cent) : akte::Geld();
}

void BelegGrenzeSetzen(akte::Geld grenze) {
    if (grenze < akte::Geld())
        throw AppError(QStringLiteral("Der Betrag, ab dem ein Beleg nötig ist, darf nicht negativ sein."));
    EinstellungSetzen(kBelegGrenzeSchluessel, QString::number(grenze.cent()));
}
