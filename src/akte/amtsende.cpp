/*
 * Builds what the closing documents at the end of office need: the display text and stored key of
 * each reason, a check of the end date, where the closing report and closing accounts start, and
 * the collected values themselves. AmtsendeBeginnErmitteln runs first; its letzterBericht and
 * rechnungVon feed AmtsendeWerteSammeln, which passes rechnungVon to ende on to
 * SchlussrechnungsZahlenErmitteln. The closing accounts prefer the ledger's accounting and fall
 * back to the figures entered for an accounting year.
 */
#include "amtsende.h"

#include "akte/verguetung.h"

#include <QPair>

using akte::datumText;

QString AmtsendeGrundText(AmtsendeGrund grund) {
    switch (grund) {
    case AmtsendeGrund::Betreuerwechsel: return QStringLiteral("Betreuerwechsel");
    case AmtsendeGrund::Aufhebung: return QStringLiteral("Aufhebung der Betreuung");
    case AmtsendeGrund::Tod: return QStringLiteral("Tod der betreuten Person");
    case AmtsendeGrund::Ablauf: return QStringLiteral("Ablauf der Betreuung");
    }
    // Reached only for a value outside the four enumerators, which then yields an empty text.
    return {};
}

// The keys are the short forms of the texts; only Betreuerwechsel is the same in both.
QString AmtsendeGrundSchluessel(AmtsendeGrund grund) {
    switch (grund) {
    case AmtsendeGrund::Betreuerwechsel: return QStringLiteral("Betreuerwechsel");
    case AmtsendeGrund::Aufhebung: return QStringLiteral("Aufhebung");
    case AmtsendeGrund::Tod: return QStringLiteral("Tod");
    case AmtsendeGrund::Ablauf: return QStringLiteral("Ablauf");
    }
    return {};
}

// The four reasons in declaration order.
QList<AmtsendeGrund> AmtsendeGruende() {
    return {AmtsendeGrund::Betreuerwechsel, AmtsendeGrund::Aufhebung, AmtsendeGrund::Tod, AmtsendeGrund::Ablauf};
}

SchlussrechnungsZahlen SchlussrechnungsZahlenErmitteln(const akte::Bestand &akte, const akte::Abrechnung &a,
                                                       int betreuteId, QDate von, QDate bis) {
    SchlussrechnungsZahlen z;
    z.von = von;
    z.bis = bis;
    // The ledger is used when there is any booking in the period, any booking left without an
    // account, or accounts and a known opening balance. Example: accounts but an unknown opening
    // balance and no bookings fall through to the entered figures.
    if (a.buchungenImZeitraum > 0 || !a.ohneKonto.isEmpty() || (!a.konten.isEmpty() && a.anfangBekannt)) {
        z.hatZahlen = true;
        z.ausBuchungen = true;
        z.quelle = QStringLiteral("Buchungsjournal und Kontostände mit Datum");
        z.einnahmen = a.einnahmen;
        z.ausgaben = a.ausgaben;
        // With an unknown opening balance, income and expenses are still taken, but opening and
        // closing balance stay empty.
        if (a.anfangBekannt) {
            z.anfangsbestand = a.anfangsbestand;
            z.endbestand = a.endbestand;
        }
        z.umbuchungenSaldo = a.umbuchungenSaldo;
        z.ohneKonto = int(a.ohneKonto.size());
        // One line per account: its opening balance and its source, or akte::kAnfangUnbekannt.
        for (const akte::KontoAbrechnung &k : a.konten)
            z.herkunft << k.anzeigename() + QStringLiteral(": Anfangsbestand ") +
                              (k.anfangBekannt ? k.anfangsbestand.textMitEuro() + QStringLiteral(" aus ") +
                                                     k.anfangHerkunft
                                               : akte::kAnfangUnbekannt);
        // In this branch eingetragenerEndbestand stays empty and rechnerischerEndbestand stays
        // default.
        return z;
    }
    // The latest accounting year recorded within the period; figures of a year already
    // accounted for would be counted twice.
    const akte::Rechnungsjahr *gewaehlt = nullptr;
    // Compared by calendar year only: von 01.07.2023 and bis 31.03.2025 admit 2023 to 2025, and
    // 2025 wins over 2024. Years without a value are skipped; among equal years the first is kept.
    for (const akte::Rechnungsjahr &r : akte.rechnungsjahre)
        if (r.betreuteId == betreuteId && r.jahr && *r.jahr >= von.year() && *r.jahr <= bis.year() &&
            (!gewaehlt || *r.jahr > *gewaehlt->jahr))
            gewaehlt = &r;
    // Nothing found: hatZahlen stays false and only von and bis are set.
    if (!gewaehlt)
        return z;
    z.hatZahlen = true;
    z.quelle = QStringLiteral("eingetragene Zahlen der Rechnungslegung %1").arg(*gewaehlt->jahr);
    z.anfangsbestand = gewaehlt->anfangsbestand;
    z.einnahmen = gewaehlt->einnahmen;
    z.ausgaben = gewaehlt->ausgaben;
    z.eingetragenerEndbestand = gewaehlt->endbestand;
    // Missing parts count as zero: opening 1000, income 500, no expenses give 1500.
    z.rechnerischerEndbestand = z.anfangsbestand.value_or(akte::Geld()) + z.einnahmen.value_or(akte::Geld()) -
                                z.ausgaben.value_or(akte::Geld());
    return z;
}

// The first failing check wins. An end on today or on the day of appointment passes.
QString AmtsendeDatumHindernis(QDate ende, QDate heute, QDate bestellt) {
    if (!ende.isValid())
        return QStringLiteral("Bitte das Datum des Endes der Betreuung angeben.");
    if (ende > heute)
        return QStringLiteral("Das Ende der Betreuung (%1) liegt in der Zukunft. Die "
                              "Schlussunterlagen werden nach dem Ende erstellt.")
            .arg(datumText(ende));
    if (bestellt.isValid() && ende < bestellt)
        return QStringLiteral("Das Ende der Betreuung (%1) liegt vor ihrem Beginn (%2).")
            .arg(datumText(ende), datumText(bestellt));
    return {};
}

AmtsendeBeginn AmtsendeBeginnErmitteln(const QList<ErledigteFrist> &erledigt, const akte::Gerichtsakte &gericht) {
    AmtsendeBeginn b;
    // Only done yearly or initial reports count; the latest done day wins.
    for (const ErledigteFrist &e : erledigt)
        if (e.erledigt.isValid() && (e.art == FristArt::Jahresbericht || e.art == FristArt::Anfangsbericht) &&
            (!b.letzterBericht.isValid() || e.erledigt > b.letzterBericht))
            b.letzterBericht = e.erledigt;
    b.letzterBerichtArt = QStringLiteral("dem letzten Bericht");
    if (!b.letzterBericht.isValid()) {
        // betreuungSeit may itself be invalid, which leaves letzterBericht invalid.
        b.letzterBericht = gericht.betreuungSeit;
        b.letzterBerichtArt = QStringLiteral("der Bestellung");
    }
    b.rechnungVon = gericht.berichtVon.isValid() ? gericht.berichtVon : gericht.betreuungSeit;
    if (gericht.berichtBis.isValid()) {
        // The start moves to the day after berichtBis only when an accounting mark refers to
        // exactly the due date computed from berichtBis. Example: berichtBis 31.12.2024 gives
        // 01.01.2025.
        const QDate faellig = FristRechnungslegung(gericht.berichtBis).faellig;
        for (const ErledigteFrist &e : erledigt)
            if (e.art == FristArt::Rechnungslegung && e.bezug == faellig && e.erledigt.isValid())
                b.rechnungVon = gericht.berichtBis.addDays(1);
    }
    return b;
}

AmtsendeWerte AmtsendeWerteSammeln(const akte::Bestand &akte, const QVector<akte::Kontakt> &kontakte,
                                   const AmtsendeBeginn &beginn, const akte::Abrechnung &buchungen, int id,
                                   AmtsendeGrund grund, QDate ende, QDate heute) {
    AmtsendeWerte w;
    w.grund = grund;
    w.ende = ende;
    w.heute = heute;
    // With duplicate ids the last match wins. The outer trim drops the space when one name part is
    // empty.
    for (const akte::Betreuter &p : akte.betreute)
        if (p.id == id) {
            w.betreuteName = (p.vorname.trimmed() + QLatin1Char(' ') + p.nachname.trimmed()).trimmed();
            w.geburtstag = p.geburtstag.isValid() ? datumText(p.geburtstag) : QString();
        }
    w.letzterBericht = beginn.letzterBericht;
    w.letzterBerichtArt = beginn.letzterBerichtArt;
    // Dated residences strictly after the last report; with no valid letzterBericht, every dated
    // residence. Empty parts are left out of the joined text.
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
    // Without a valid start the log is read from 01.01.1900, so up to ende.
    if (id > 0)
        w.kontakte = akte::kontakteImZeitraum(kontakte, id,
                                              w.letzterBericht.isValid() ? w.letzterBericht : QDate(1900, 1, 1), ende);
    // Every note of the ward adds one line per non-empty section, e.g. "Gesundheit: …".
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
    // The assets are not tied to a day, unlike kontenAmEnde, which is computed for ende.
    w.vermoegen = akte::vermoegenBerechnen(akte.vermoegen, akte.konten, akte.wohnorte, id);
    w.kontenAmEnde = akte::kontostaendeAmTag(akte, id, ende);
    // The closing accounts run from rechnungVon to the end of office.
    w.rechnung = SchlussrechnungsZahlenErmitteln(akte, buchungen, id, beginn.rechnungVon, ende);
    return w;
}
