// Reading the accounting figures of a ward from either layout as plain values.
#include "rechlegung.h"

#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "documents/textrand.h"
#include "store/cdshelfer.h"

#include <QLocale>

namespace {

QStringList namen(std::initializer_list<const char *> liste) {
    QStringList r;
    for (const char *n : liste)
        r << QString::fromUtf8(n);
    return r;
}

const QStringList &wardNamen() {
    static const QStringList n = namen({"BetreuteID", "cdsRechLegungBetreuteID"});
    return n;
}

// The figures of the column layout in the order they are read (as akte::RechnungsjahrSatz holds them).
enum Spalte { Anfang, Einnahme, Ausgabe, Konto, Bar, Grund, Papier, Vermoegen, Ende, Diff, SpaltenAnzahl };

const QStringList &spaltenNamen(int s) {
    static const QStringList n[SpaltenAnzahl] = {
        namen({"Anfangsbestand", "Anfang", "Startbestand"}),
        namen({"Einnahmen", "Einnahme"}),
        namen({"Ausgaben", "Ausgabe"}),
        namen({"Konten", "Konto", "Bankkonto", "Girokonto"}),
        namen({"Bargeld", "Barbestand"}),
        namen({"Grundstücke", "Grundstuecke", "Grundstueck", "Grundstück"}),
        namen({"Wertpapiere", "Wertpapier"}),
        namen({"Vermoegensbestand", "Vermögensbestand", "Vermoegen", "Vermögen"}),
        namen({"EndBestand", "Endbestand", "Schlussbestand"}),
        namen({"Differenz", "Abweichung"}),
    };
    return n[s];
}

const QStringList &betragNamen() {
    static const QStringList n = namen({"Betrag", "Wert", "Summe"});
    return n;
}
const QStringList &bereichNamen() {
    static const QStringList n = namen({"Bereich"});
    return n;
}
const QStringList &kategorieNamen() {
    static const QStringList n = namen({"Status", "Art", "Kategorie"});
    return n;
}
const QStringList &textNamen() {
    static const QStringList n = namen({"Bezeichnung", "Text", "Bemerkung", "Zweck"});
    return n;
}

// The value of `f` in the current record, or, for a `zeile` of 0 or more, in that
// row of the records the dataset shows (read without moving its cursor).
QVariant wertVon(const Field *f, int zeile) {
    if (zeile < 0)
        return f->value();
    const Dataset *ds = f->dataset();
    return ds ? ds->valueAt(zeile, f) : QVariant();
}

// A field's value as a number: numbers as they are, texts in the user's notation
// (then in C notation); false only for a missing or null field.
bool fliesskommaAusFeld(const Field *f, double &wert, int zeile) {
    wert = 0;
    if (!f)
        return false;
    try {
        const QVariant v = wertVon(f, zeile);
        if (v.isNull())
            return false;
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            bool ok = false;
            double d = QLocale().toDouble(text, &ok);
            if (!ok)
                d = QLocale::c().toDouble(text, &ok);
            wert = ok ? d : 0;
            return true;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            wert = d;
        else if (double gelesen = 0; dsvalue::readDouble(v, gelesen))
            wert = gelesen;
        return true;
    } catch (...) {
        wert = 0;
        return false;
    }
}

// The amount of a field in whole cents: the figures are exact from here on. A value
// no cents can hold (not finite, out of range) counts as nothing, as an unreadable text does.
bool zahlAusFeld(const Field *f, akte::Geld &wert, int zeile = -1) {
    double d = 0;
    const bool da = fliesskommaAusFeld(f, d, zeile);
    wert = akte::Geld::ausFliesskomma(d).value_or(akte::Geld());
    return da;
}

int integerAusFeld(const Field *f) {
    if (!f)
        return 0;
    try {
        if (f->isNull())
            return 0;
        return f->asInteger();
    } catch (...) {
        return 0;
    }
}

bool passtZu(const Field *ward, int betreuteId, int zeile = -1) {
    if (betreuteId <= 0 || !ward)
        return true;
    try {
        const QVariant v = wertVon(ward, zeile);
        if (v.isNull())
            return true;
        bool ok = false;
        const qlonglong key = v.toLongLong(&ok);
        if (ok)
            return key == betreuteId;
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return true; // an empty key belongs to every ward
        const int parsed = text.toInt(&ok);
        return ok && parsed == betreuteId;
    } catch (...) {
        return false;
    }
}

// A field's text as the report builder reads it; texts directly (the common case of
// a walk over thousands of rows).
QString feldText(const Field *f, int zeile = -1) {
    if (!f)
        return {};
    const FieldType typ = f->dataType();
    const bool ganzzahl = typ == FieldType::Integer || typ == FieldType::SmallInt || typ == FieldType::Word
                          || typ == FieldType::AutoInc || typ == FieldType::LargeInt;
    try {
        const QVariant v = wertVon(f, zeile);
        if (!isTextType(typ) && !ganzzahl)
            return dsvalue::isNull(v) ? QString() : dsvalue::toText(v, typ).trimmed();
        if (v.isNull())
            return {};
        return ganzzahl ? QString::number(v.toLongLong()) : trimmeRand(v.toString());
    } catch (...) {
        return {};
    }
}

// The fields of a dataset, looked up once for a whole walk (the field list does not
// change while records are read).
struct Felder {
    Field *ward = nullptr;
    Field *jahr = nullptr;
    Field *spalte[SpaltenAnzahl] = {};
    Field *betrag = nullptr, *bereich = nullptr, *kategorie = nullptr, *text = nullptr;
    // The row of the shown records that is read; -1: the current record.
    int zeile = -1;
    explicit Felder(Dataset *ds) {
        ward = RL_Feld(ds, wardNamen());
        jahr = RL_Feld(ds, RL_JahrNamen());
        for (int s = 0; s < SpaltenAnzahl; ++s)
            spalte[s] = RL_Feld(ds, spaltenNamen(s));
        betrag = RL_Feld(ds, betragNamen());
        bereich = RL_Feld(ds, bereichNamen());
        kategorie = RL_Feld(ds, kategorieNamen());
        text = RL_Feld(ds, textNamen());
    }
};

// The figures of the record `f` reads, as plain values of the case.
akte::RechnungsjahrSatz jahrLesen(const Felder &f) {
    static constexpr std::optional<akte::Geld> akte::RechnungsjahrSatz::*ziel[SpaltenAnzahl] = {
        &akte::RechnungsjahrSatz::anfangsbestand, &akte::RechnungsjahrSatz::einnahmen,
        &akte::RechnungsjahrSatz::ausgaben,       &akte::RechnungsjahrSatz::konten,
        &akte::RechnungsjahrSatz::bargeld,        &akte::RechnungsjahrSatz::grundstuecke,
        &akte::RechnungsjahrSatz::wertpapiere,    &akte::RechnungsjahrSatz::vermoegensbestand,
        &akte::RechnungsjahrSatz::endbestand,     &akte::RechnungsjahrSatz::differenz};
    akte::RechnungsjahrSatz s;
    s.jahr = feldText(f.jahr, f.zeile);
    for (int sp = 0; sp < SpaltenAnzahl; ++sp)
        if (akte::Geld wert; zahlAusFeld(f.spalte[sp], wert, f.zeile))
            s.*ziel[sp] = wert;
    return s;
}

akte::RechnungsZeile zeileLesen(const Felder &f) {
    akte::RechnungsZeile z;
    if (akte::Geld betrag; zahlAusFeld(f.betrag, betrag, f.zeile))
        z.betrag = betrag;
    else
        return z; // a row without amount counts for nothing: its texts are not read
    z.bereich = feldText(f.bereich, f.zeile);
    z.kategorie = feldText(f.kategorie, f.zeile);
    z.text = feldText(f.text, f.zeile);
    z.jahr = feldText(f.jahr, f.zeile);
    return z;
}

} // namespace

const QStringList &RL_SpaltenTest() {
    static const QStringList n =
        namen({"Anfangsbestand", "Einnahmen", "Ausgaben", "Konten", "Bargeld", "EndBestand", "Endbestand"});
    return n;
}

const QStringList &RL_JahrNamen() {
    static const QStringList n = namen({"Jahr", "Rechnungsjahr"});
    return n;
}

Field *RL_Feld(Dataset *dataSet, const QStringList &names) {
    if (!dataSet || !dataSet->isActive())
        return nullptr;
    return ErstesFeld(dataSet, names);
}

bool RL_PasstZuBetreute(Dataset *dataSet, int betreuteId) {
    if (!dataSet || !dataSet->isActive())
        return false;
    return passtZu(RL_Feld(dataSet, wardNamen()), betreuteId);
}

QString RL_Text(Dataset *dataSet, const QStringList &names) { return feldText(RL_Feld(dataSet, names)); }

bool RL_Zahl(Dataset *dataSet, const QStringList &names, akte::Geld &wert) {
    return zahlAusFeld(RL_Feld(dataSet, names), wert);
}

int RL_Integer(Dataset *dataSet, const QStringList &names) { return integerAusFeld(RL_Feld(dataSet, names)); }

QString RL_WertOderStrich(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QString(QChar(0x2014)) : t;
}

bool RL_DifferenzZumVermoegen(const TRLZahlen &zahlen) { return akte::differenzZumVermoegen(zahlen); }
QString RL_DifferenzBeschriftung(const TRLZahlen &zahlen) { return akte::differenzBeschriftung(zahlen); }
void RL_JahrMerken(TRLZahlen &zahlen, const QString &jahr) { akte::jahrMerken(zahlen, jahr); }

void RL_SammleAusBreiterStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden) {
    gefunden = false;
    akte::jahrAddieren(zahlen, jahrLesen(Felder(dataSet)), gefunden);
}

void RL_SammleAusZeilenStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden) {
    gefunden = false;
    akte::zeileAddieren(zahlen, zeileLesen(Felder(dataSet)), gefunden);
}

void RL_SammleRechLegung(Dataset *dataSet, int betreuteId, TRLZahlen &zahlen, int berichtsjahr) {
    if (!dataSet || !dataSet->isActive() || dataSet->isEmpty())
        return;
    // A pending edit counts as posted, as it would for any walk over the records.
    dataSet->checkBrowseMode();
    Felder felder(dataSet);
    const bool breit = RL_Feld(dataSet, RL_SpaltenTest()) != nullptr;
    // The ward's records shown are read row by row in place into plain values: the
    // cursor, and with it what the windows show and any record linked to it, stays
    // where it is. The figures are computed on the values.
    QVector<akte::RechnungsjahrSatz> jahre;
    QVector<akte::RechnungsZeile> zeilen;
    const int anzahl = dataSet->recordCount();
    if (breit)
        jahre.reserve(anzahl);
    else
        zeilen.reserve(anzahl);
    for (felder.zeile = 0; felder.zeile < anzahl; ++felder.zeile) {
        if (!passtZu(felder.ward, betreuteId, felder.zeile))
            continue;
        if (breit)
            jahre.append(jahrLesen(felder));
        else
            zeilen.append(zeileLesen(felder));
    }
    if (breit)
        akte::rechnungszahlenAusJahren(zahlen, jahre, berichtsjahr);
    else
        akte::rechnungszahlenAusZeilen(zahlen, zeilen);
}

bool RL_KontenUebernehmen(TRLZahlen &zahlen, akte::Geld summe, const QString &details) {
    return akte::kontenUebernehmen(zahlen, summe, details);
}

int RL_Berichtsjahr(Dataset *amtsgericht) {
    try {
        const Field *f = RL_Feld(amtsgericht, namen({"BerichtBis", "Bis", "cdsAmtsgerichtBerichtBis"}));
        if (!f || f->isNull() || amtsgericht->isEmpty())
            return 0;
        const QDate d = f->asDate();
        return d.isValid() ? d.year() : 0;
    } catch (...) {
        return 0;
    }
}
