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

// A row of the row layout as plain values: its amount in whole cents, its status word
// and its area, as written.
akte::RechnungsZeile zeileLesen(const Field *bereich, const Field *status, const Field *betrag, int zeile) {
    akte::RechnungsZeile z;
    const QVariant b = wertIn(betrag, zeile);
    if (dsvalue::isNull(b))
        return z;
    z.betrag = akte::Geld::ausFliesskomma(dsvalue::asFloat(b)).value_or(akte::Geld());
    z.kategorie = textVon(status, zeile);
    z.bereich = textVon(bereich, zeile);
    return z;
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
        // The rows shown are read in place; the end balance goes into the ward's rows.
        QVector<akte::RechnungsZeile> zeilen;
        const int anzahl = rechLegung->recordCount();
        zeilen.reserve(anzahl);
        for (int zeile = 0; zeile < anzahl; ++zeile)
            zeilen.append(zeileLesen(bereich, status, betrag, zeile));
        e = EndbestandAusZeilen(akte::endbestandZeilenSummen(zeilen), konten);
        endbestandSchreiben(rechLegung, e.Endbestand, [&] { return RL_PasstZuBetreute(rechLegung, betreuteId); });
    }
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
