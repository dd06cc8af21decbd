#include "endbestand.h"

#include "rechlegung.h"

#include "dataset/ansicht.h"
#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "store/aktenlesen.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

namespace {

// The value of `f` in row `zeile` of the records its dataset shows, read in place.
QVariant wertIn(const Field *f, int zeile) { return f ? f->dataset()->valueAt(zeile, f) : QVariant(); }

QString textVon(const Field *f, int zeile) {
    const QVariant v = wertIn(f, zeile);
    return dsvalue::isNull(v) ? QString() : dsvalue::toText(v, f->dataType()).trimmed();
}

void zeileAnwenden(EndbestandZeilen &s, const Field *bereich, const Field *status, const Field *betrag, int zeile) {
    const QVariant b = wertIn(betrag, zeile);
    if (dsvalue::isNull(b))
        return;
    // Whole cents from here on: the rows add up exactly.
    const akte::Geld wert = akte::Geld::ausFliesskomma(dsvalue::asFloat(b)).value_or(akte::Geld());
    const QString st = textVon(status, zeile);
    const QString be = textVon(bereich, zeile);
    const auto eines = [&](std::initializer_list<const char *> woerter) {
        for (const char *w : woerter)
            if (st == QString::fromUtf8(w))
                return true;
        return false;
    };
    if (st == QStringLiteral("Anfangsbestand"))
        s.anfang += wert;
    else if (st == QStringLiteral("Einnahmen"))
        s.einnahmen += wert;
    else if (st == QStringLiteral("Ausgaben"))
        s.ausgaben += wert;
    else if (st == QStringLiteral("Endbestand")) {
        s.ende += wert;
        s.endeGesehen = true;
    } else if (eines({"Bargeld", "Wertpapiere", "Grundstück", "Sonstiges Vermögen"}))
        s.vermoegen += wert;
    else if (eines({"Konto", "Konten", "Bankkonto", "Girokonto"})) {
        s.vermoegen += wert;
        s.kontoGesehen = true;
    } else if (be == QStringLiteral("Vermögensübersicht"))
        s.vermoegen += wert;
}

// The end balance into the field "Endbestand" of the stored records `passt` selects,
// where that field takes values (a calculated field holds its own). What the dataset
// shows is set aside for the walk and put back, also after a failure.
template <class P>
void endbestandSchreiben(Dataset *ds, akte::Geld endbestand, P &&passt) {
    Field *feld = ds->findField(QStringLiteral("Endbestand"));
    if (!feld || ds->isEmpty() || feld->kind() != FieldKind::Data || feld->isReadOnly())
        return;
    AlleSaetzeFreigestellt alle(ds);
    for (ds->first(); !ds->eof(); ds->next()) {
        if (!passt())
            continue;
        if (ds->state() == DatasetState::Browse)
            ds->edit();
        feld->setValue(endbestand.alsFliesskomma());
        ds->post();
    }
}

QString zusammenfassung(const EndbestandErgebnis &e) {
    QString t = QStringLiteral("Abrechnung:\n");
    if (!e.Rechnungsjahr.isEmpty())
        t += QStringLiteral("Rechnungsjahr: ") + e.Rechnungsjahr + QLatin1Char('\n');
    t += QStringLiteral("Anfangsbestand: ") + e.Anfangsbestand.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Einnahmen: ") + e.Einnahmen.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Ausgaben: ") + e.Ausgaben.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Rechnerischer Endbestand: ") + e.RechnerischerEndbestand.textMitEuro() + QLatin1Char('\n');
    if (e.HatEndbestand) {
        t += QStringLiteral("Eingetragener Endbestand: ") + e.EingetragenerEndbestand.textMitEuro() + QLatin1Char('\n');
        t += e.DifferenzText + e.Differenz.textMitEuro() + QStringLiteral("\n\n");
    } else {
        t += QStringLiteral("Endbestand wurde automatisch aus Anfangsbestand + Einnahmen - Ausgaben berechnet.\n\n");
    }
    t += QStringLiteral("Vermögensübersicht:\n");
    t += QStringLiteral("Gesamtwert des Vermögens: ") + e.Vermoegen.textMitEuro();
    return t;
}

} // namespace

EndbestandErgebnis RechLegungBerechnen(Dataset *rechLegung, int betreuteId, int berichtsjahr) {
    EndbestandErgebnis e;
    if (!rechLegung || !rechLegung->isActive())
        return e;
    if (rechLegung->state() == DatasetState::Edit || rechLegung->state() == DatasetState::Insert)
        rechLegung->post();

    const akte::Geld konten = KontenSummeFuerBetreute(betreuteId).summe;
    const Field *bereich = rechLegung->findField(QStringLiteral("Bereich"));
    const Field *status = rechLegung->findField(QStringLiteral("Status"));
    const Field *betrag = rechLegung->findField(QStringLiteral("Betrag"));
    if (!(status && betrag)) {
        // The program's own layout: the figures of the accounting year, as in the report.
        TRLZahlen z;
        RL_SammleRechLegung(rechLegung, betreuteId, z, berichtsjahr);
        e = EndbestandAusJahr(std::move(z), konten);
        Field *jahr = RL_Feld(rechLegung, RL_JahrNamen());
        const QString rechnungsjahr = e.Rechnungsjahr;
        endbestandSchreiben(rechLegung, e.Endbestand, [&] {
            return RL_PasstZuBetreute(rechLegung, betreuteId)
                   && (rechnungsjahr.isEmpty() || (jahr && jahr->asString().trimmed() == rechnungsjahr));
        });
    } else {
        EndbestandZeilen s;
        // The rows shown are read in place; the end balance goes into the ward's rows.
        const int anzahl = rechLegung->recordCount();
        for (int zeile = 0; zeile < anzahl; ++zeile)
            zeileAnwenden(s, bereich, status, betrag, zeile);
        e = EndbestandAusZeilen(s, konten);
        endbestandSchreiben(rechLegung, e.Endbestand, [&] { return RL_PasstZuBetreute(rechLegung, betreuteId); });
    }
    return e;
}

EndbestandErgebnis EndbestandAusJahr(TRLZahlen z, akte::Geld kontenSumme) {
    EndbestandErgebnis e;
    RL_KontenUebernehmen(z, kontenSumme, {});
    e.Anfangsbestand = z.Anfangsbestand;
    e.Einnahmen = z.Einnahmen;
    e.Ausgaben = z.Ausgaben;
    e.RechnerischerEndbestand = z.RechnerischerEndbestand;
    e.HatEndbestand = z.HatEndbestand;
    e.EingetragenerEndbestand = z.HatEndbestand ? z.EingetragenerEndbestand : akte::Geld();
    e.Differenz = z.HatEndbestand ? z.Differenz : akte::Geld();
    e.Vermoegen = z.Vermoegensbestand;
    e.Endbestand = z.EingetragenerEndbestand;
    e.Rechnungsjahr = z.Rechnungsjahr;
    e.DifferenzText = RL_DifferenzBeschriftung(z);
    e.Zusammenfassung = zusammenfassung(e);
    return e;
}

EndbestandErgebnis EndbestandAusZeilen(EndbestandZeilen s, akte::Geld kontenSumme) {
    EndbestandErgebnis e;
    // An account row of the accounting takes precedence over the stored accounts.
    if (!s.kontoGesehen && !kontenSumme.istNull())
        s.vermoegen += kontenSumme;
    e.Anfangsbestand = s.anfang;
    e.Einnahmen = s.einnahmen;
    e.Ausgaben = s.ausgaben;
    e.RechnerischerEndbestand = (s.anfang + s.einnahmen) - s.ausgaben;
    e.HatEndbestand = s.endeGesehen;
    e.EingetragenerEndbestand = s.ende;
    e.Differenz = s.endeGesehen ? s.ende - e.RechnerischerEndbestand : akte::Geld();
    e.Vermoegen = s.vermoegen;
    e.Endbestand = s.endeGesehen ? s.ende : e.RechnerischerEndbestand;
    e.Zusammenfassung = zusammenfassung(e);
    return e;
}

std::optional<EndbestandErgebnis> BerechneRechLegung() {
    if (!DataModule3)
        return std::nullopt;
    Dataset *rechLegung = DataModule3->cdsRechLegung;
    if (!rechLegung || !rechLegung->isActive())
        return std::nullopt;
    Dataset *betreute = DataModule3->cdsBetreute;
    int betreuteId = 0;
    if (betreute && betreute->isActive() && !betreute->isEmpty()) {
        const Field *id = betreute->findField(QStringLiteral("BetreuteID"));
        if (id && !id->isNull())
            betreuteId = id->asInteger();
    }
    return RechLegungBerechnen(rechLegung, betreuteId, RL_Berichtsjahr(DataModule3->cdsAmtsgericht));
}

std::optional<EndbestandErgebnis> EndbestandBerechnenUndSpeichern() {
    std::optional<EndbestandErgebnis> e = BerechneRechLegung();
    try {
        SaveAllData(); // reports its own failures per dataset
    } catch (...) {
    }
    return e;
}
