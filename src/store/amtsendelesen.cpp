/*
 * Backs the end-of-office command: finds the current ward, says why its office cannot end, gathers
 * from case, deadlines, contacts and bookings what the closing documents show, and records the
 * end. AmtsendeLesen only reads; AmtsendeEintragen writes the fee fact and clears the ward's Aktiv
 * flag.
 */
#include "amtsendelesen.h"

#include "dataset/dataset.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/cdshelfer.h"
#include "store/datamodule.h"
#include "store/fristenliste.h"
#include "store/kontaktdaten.h"
#include "store/verguetungsdaten.h"


namespace {

int aktuellerBetreuter(const TDataModule3 &modul) {
    const Dataset *betreute = modul.cdsBetreute;
    // Gives 0 when the ward dataset is missing, closed or empty, or has no key field.
    return betreute && betreute->isActive() && !betreute->isEmpty() && modul.cdsBetreuteBetreuteID
               ? modul.cdsBetreuteBetreuteID->asInteger()
               : 0;
}

bool istBeendet(const TDataModule3 &modul) {
    const Field *aktiv = modul.cdsBetreute ? modul.cdsBetreute->findField(QStringLiteral("Aktiv")) : nullptr;
    // Counts as ended only when Aktiv exists, holds a value and is false; a null Aktiv is treated
    // as still active.
    return aktiv && !aktiv->isNull() && !aktiv->asBoolean();
}

} // namespace

int AmtsendeBetreuter(const TDataModule3 &modul) { return aktuellerBetreuter(modul); }

QString BetreuungBeendenHindernis(const TDataModule3 &modul) {
    const int id = aktuellerBetreuter(modul);
    if (id <= 0)
        return QStringLiteral("Es ist keine betreute Person ausgewählt.");
    if (istBeendet(modul))
        return QStringLiteral("Die Betreuung dieser Person ist bereits beendet.");
    return {};
}

AmtsendeAkte AmtsendeLesen(const TDataModule3 &modul, int id, AmtsendeGrund grund, QDate ende, QDate heute) {
    AmtsendeAkte ergebnis;
    const akte::Bestand akte = AkteLesen(modul, id);
    akte::Gerichtsakte gericht;
    for (const akte::Gerichtsakte &g : akte.gerichtsakten)
        if (g.betreuteId == id) {
            gericht = g;
            break;
        }
    // The date check comes first and returns without gathering anything; with no court record for
    // the ward, the default record's appointment date is used.
    ergebnis.hindernis = AmtsendeDatumHindernis(ende, heute, gericht.betreuungSeit);
    if (!ergebnis.hindernis.isEmpty())
        return ergebnis;
    QList<ErledigteFrist> erledigt;
    // Only this ward's deadlines with a valid completion date feed the beginning of the closing
    // period.
    for (const FristEintrag &e : AlleFristen(heute))
        if (e.betreuteId == id && e.erledigt.isValid())
            erledigt << ErledigteFrist{e.art, e.bezug, e.erledigt};
    const AmtsendeBeginn beginn = AmtsendeBeginnErmitteln(erledigt, gericht);
    // The closing accounts run from the beginning's rechnungVon to the end date, with the receipt
    // threshold set in the profile.
    ergebnis.werte = AmtsendeWerteSammeln(akte, KontakteLesen(modul, id), beginn,
                                          AbrechnungAusBuchungen(modul, id, beginn.rechnungVon, ende, BelegGrenze()),
                                          id, grund, ende, heute);
    return ergebnis;
}

void AmtsendeEintragen(TDataModule3 &modul, int id, AmtsendeGrund grund, QDate ende) {
    // Every earlier end-of-office fact of the ward is removed first, so this call leaves exactly
    // one.
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
        if (a.betreuteId == id && a.art == VerguetungsArt::Amtsende)
            VerguetungsAngabeEntfernen(modul, a.id);
    VerguetungsAngabe amtsende;
    amtsende.betreuteId = id;
    amtsende.art = VerguetungsArt::Amtsende;
    amtsende.ab = ende;
    amtsende.wert = AmtsendeGrundSchluessel(grund);
    VerguetungsAngabeEintragen(modul, amtsende);
    Dataset *betreute = modul.cdsBetreute;
    // Aktiv is written on the ward dataset's current record, so the cursor must stand on ward
    // `id`.
    CheckBrowseModeWennAktiv(betreute);
    betreute->edit();
    betreute->fieldByName(QStringLiteral("Aktiv"))->setValue(false);
    betreute->post();
}
