#include "amtsendelesen.h"

#include "akte/fristen.h"
#include "akte/verguetung.h"
#include "dataset/dataset.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/cdshelfer.h"
#include "store/datamodule.h"
#include "store/fristenliste.h"
#include "store/kontaktdaten.h"
#include "store/verguetungsdaten.h"

using akte::datumText;

namespace {

struct Bezug {
    int betreuteId = 0;
    QDate bestellt;     // the court record's "BetreuungSEIT"
    QDate berichtVon, berichtBis;
};

// The last report filed (yearly or initial, marked done in the deadlines); invalid when none.
QDate letzterBerichtVon(const QList<FristEintrag> &fristen, int betreuteId) {
    QDate letzter;
    for (const FristEintrag &e : fristen)
        if (e.betreuteId == betreuteId && e.erledigt.isValid() &&
            (e.art == FristArt::Jahresbericht || e.art == FristArt::Anfangsbericht) &&
            (!letzter.isValid() || e.erledigt > letzter))
            letzter = e.erledigt;
    return letzter;
}

// The closing accounts start after the period of the last accounting filed: when the
// court record's accounting is marked done, the day after its end; else its start;
// without a period, the appointment.
QDate rechnungsBeginn(const QList<FristEintrag> &fristen, const Bezug &b) {
    if (b.berichtBis.isValid()) {
        const QDate faellig = FristRechnungslegung(b.berichtBis).faellig;
        for (const FristEintrag &e : fristen)
            if (e.betreuteId == b.betreuteId && e.art == FristArt::Rechnungslegung && e.bezug == faellig &&
                e.erledigt.isValid())
                return b.berichtBis.addDays(1);
    }
    return b.berichtVon.isValid() ? b.berichtVon : b.bestellt;
}

int aktuellerBetreuter(const TDataModule3 &modul) {
    const Dataset *betreute = modul.cdsBetreute;
    return betreute && betreute->isActive() && !betreute->isEmpty() && modul.cdsBetreuteBetreuteID
               ? modul.cdsBetreuteBetreuteID->asInteger()
               : 0;
}

bool istBeendet(const TDataModule3 &modul) {
    const Field *aktiv = modul.cdsBetreute ? modul.cdsBetreute->findField(QStringLiteral("Aktiv")) : nullptr;
    return aktiv && !aktiv->isNull() && !aktiv->asBoolean();
}

} // namespace

QList<KontaktEintrag> KontakteImZeitraum(const TDataModule3 &modul, int betreuteId, QDate von, QDate bis) {
    QList<KontaktEintrag> liste;
    if (betreuteId <= 0)
        return liste;
    for (const akte::Kontakt &k : akte::kontakteImZeitraum(KontakteLesen(modul, betreuteId), betreuteId, von, bis))
        liste << KontaktEintrag{k.zeitpunkt, k.art, k.mit.trimmed()};
    return liste;
}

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
    Bezug b;
    b.betreuteId = id;
    for (const akte::Gerichtsakte &g : akte.gerichtsakten)
        if (g.betreuteId == id) {
            b.bestellt = g.betreuungSeit;
            b.berichtVon = g.berichtVon;
            b.berichtBis = g.berichtBis;
            break;
        }
    ergebnis.hindernis = AmtsendeDatumHindernis(ende, heute, b.bestellt);
    if (!ergebnis.hindernis.isEmpty())
        return ergebnis;

    AmtsendeWerte &w = ergebnis.werte;
    w.grund = grund;
    w.ende = ende;
    w.heute = heute;
    for (const akte::Betreuter &p : akte.betreute)
        if (p.id == id) {
            w.betreuteName = (p.vorname.trimmed() + QLatin1Char(' ') + p.nachname.trimmed()).trimmed();
            w.geburtstag = p.geburtstag.isValid() ? datumText(p.geburtstag) : QString();
        }
    const QList<FristEintrag> fristen = AlleFristen(heute);
    w.letzterBericht = letzterBerichtVon(fristen, id);
    w.letzterBerichtArt = QStringLiteral("dem letzten Bericht");
    if (!w.letzterBericht.isValid()) {
        w.letzterBericht = b.bestellt;
        w.letzterBerichtArt = QStringLiteral("der Bestellung");
    }
    for (const akte::Wohnort &o : akte.wohnorte)
        if (o.betreuteId == id && o.wohntSeit.isValid() &&
            (!w.letzterBericht.isValid() || o.wohntSeit > w.letzterBericht))
        {
            QStringList teile;
            for (const QString &teil : {o.name, o.typ, o.ort})
                if (!teil.trimmed().isEmpty())
                    teile << teil.trimmed();
            w.veraenderungen << QStringLiteral("Wohnort seit %1: %2").arg(datumText(o.wohntSeit), teile.join(QStringLiteral(", ")));
        }
    w.kontakte = KontakteImZeitraum(modul, id, w.letzterBericht.isValid() ? w.letzterBericht : QDate(1900, 1, 1), ende);
    for (const akte::Berichtsnotiz &n : akte.berichte) {
        if (n.betreuteId != id)
            continue;
        const QPair<const char *, QString> teile[] = {{"Persönliche Situation", n.situation},
                                                      {"Gesundheit", n.gesundheit},
                                                      {"Finanzen", n.finanzen},
                                                      {"Sonstiges", n.sonstiges}};
        for (const auto &[was, text] : teile)
            if (!text.trimmed().isEmpty())
                w.ziele << QString::fromUtf8(was) + QStringLiteral(": ") + text.trimmed();
    }
    w.vermoegen = akte::vermoegenBerechnen(akte.vermoegen, akte.konten, akte.wohnorte, id);
    w.kontenAmEnde = akte::kontostaendeAmTag(akte, id, ende);
    const QDate rechnungVon = rechnungsBeginn(fristen, b);
    w.rechnung = SchlussrechnungsZahlenErmitteln(akte, AbrechnungAusBuchungen(modul, id, rechnungVon, ende, BelegGrenze()),
                                                 id, rechnungVon, ende);
    return ergebnis;
}

void AmtsendeEintragen(TDataModule3 &modul, int id, AmtsendeGrund grund, QDate ende) {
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
    CheckBrowseModeWennAktiv(betreute);
    betreute->edit();
    betreute->fieldByName(QStringLiteral("Aktiv"))->setValue(false);
    betreute->post();
}
