// Gathering the accounting figures of a ward from either layout.
#include "rechlegung.h"

#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "documents/textrand.h"
#include "store/cdshelfer.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <vector>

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

// The figures of the column layout in the order they are read.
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
    // Rows repeat their words and years: each is looked at once per walk.
    mutable QHash<QString, QString> klein;
    mutable QSet<QString> jahreGesehen;

    const QString &kleinVon(const QString &text) const {
        auto it = klein.constFind(text);
        if (it == klein.constEnd())
            it = klein.insert(text, text.toLower());
        return *it;
    }
    void jahrMerken(TRLZahlen &z, const QString &jahr) const {
        if (!jahreGesehen.contains(jahr)) {
            jahreGesehen.insert(jahr);
            RL_JahrMerken(z, jahr);
        }
    }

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

void breitLesen(const Felder &f, TRLZahlen &z, bool &gefunden) {
    const QString jahr = feldText(f.jahr, f.zeile);
    RL_JahrMerken(z, jahr);
    akte::Geld *ziel[SpaltenAnzahl] = {&z.Anfangsbestand, &z.Einnahmen, &z.Ausgaben,          &z.Konten,
                                   &z.Bargeld,        &z.Grundstuecke, &z.Wertpapiere,     &z.Vermoegensbestand,
                                   &z.EingetragenerEndbestand,        &z.Differenz};
    for (int s = 0; s < SpaltenAnzahl; ++s) {
        akte::Geld wert;
        if (!zahlAusFeld(f.spalte[s], wert, f.zeile))
            continue;
        *ziel[s] += wert;
        gefunden = true;
        if (s == Ende)
            z.HatEndbestand = true;
        else if (s == Diff)
            z.HatDifferenz = true;
        else if (s == Vermoegen)
            z.VermoegenGelesen = true;
    }
    const QString zeile = (jahr.isEmpty() ? QStringLiteral("Datensatz: ") : QStringLiteral("Jahr ") + jahr + QStringLiteral(": "))
                          + QStringLiteral("Anfangsbestand ") + z.Anfangsbestand.textMitEuro()
                          + QStringLiteral(", Einnahmen ") + z.Einnahmen.textMitEuro()
                          + QStringLiteral(", Ausgaben ") + z.Ausgaben.textMitEuro()
                          + QStringLiteral(", Konten ") + z.Konten.textMitEuro()
                          + QStringLiteral(", Bargeld ") + z.Bargeld.textMitEuro()
                          + QStringLiteral(", Wertpapiere ") + z.Wertpapiere.textMitEuro()
                          + QStringLiteral(", Vermögensbestand ") + z.Vermoegensbestand.textMitEuro()
                          + QStringLiteral(", Endbestand ") + z.EingetragenerEndbestand.textMitEuro() + QLatin1Char('.');
    z.Einzelzeilen.append(zeile);
}

// Where an amount of the row layout goes, by its lower-case category and area; the
// first matching word of the table wins.
enum Ziel { ZielKeins, ZielAnfang, ZielEinnahmen, ZielAusgaben, ZielEnde, ZielBargeld, ZielKonten, ZielWertpapiere,
            ZielGrundstuecke, ZielVermoegen };

Ziel zeilenKategorie(const QString &kategorie, const QString &bereich) {
    static const QHash<QString, Ziel> woerter = [] {
        QHash<QString, Ziel> h;
        const auto setze = [&](Ziel z, std::initializer_list<const char *> liste) {
            for (const char *w : liste)
                h.insert(QString::fromUtf8(w), z);
        };
        setze(ZielAnfang, {"anfangsbestand"});
        setze(ZielEinnahmen, {"einnahmen", "einnahme"});
        setze(ZielAusgaben, {"ausgaben", "ausgabe"});
        setze(ZielEnde, {"endbestand", "schlussbestand"});
        setze(ZielBargeld, {"bargeld"});
        setze(ZielKonten, {"konto", "konten", "bankkonto", "girokonto"});
        setze(ZielWertpapiere, {"wertpapiere", "wertpapier"});
        setze(ZielGrundstuecke, {"grundstück", "grundstueck", "grundstücke", "grundstuecke"});
        setze(ZielVermoegen, {"sonstiges vermögen", "sonstiges vermoegen"});
        return h;
    }();
    static const QString uebersicht = QStringLiteral("vermögensübersicht");
    static const QString uebersichtUe = QStringLiteral("vermoegensuebersicht");
    const Ziel z = woerter.value(kategorie, ZielKeins);
    if (z != ZielKeins)
        return z;
    return bereich == uebersicht || bereich == uebersichtUe ? ZielVermoegen : ZielKeins;
}

void zeileLesen(const Felder &f, TRLZahlen &z, bool &gefunden) {
    akte::Geld betrag;
    if (!zahlAusFeld(f.betrag, betrag, f.zeile))
        return;
    const QString bereich = feldText(f.bereich, f.zeile);
    const QString kategorie = feldText(f.kategorie, f.zeile);
    const QString text = feldText(f.text, f.zeile);
    const QString jahr = feldText(f.jahr, f.zeile);
    f.jahrMerken(z, jahr);

    switch (zeilenKategorie(f.kleinVon(kategorie), f.kleinVon(bereich))) {
    case ZielAnfang: z.Anfangsbestand += betrag; break;
    case ZielEinnahmen: z.Einnahmen += betrag.betrag(); break;
    case ZielAusgaben: z.Ausgaben += betrag.betrag(); break;
    case ZielEnde:
        z.EingetragenerEndbestand += betrag;
        z.HatEndbestand = true;
        break;
    case ZielBargeld: z.Bargeld += betrag; break;
    case ZielKonten: z.Konten += betrag; break;
    case ZielWertpapiere: z.Wertpapiere += betrag; break;
    case ZielGrundstuecke: z.Grundstuecke += betrag; break;
    case ZielVermoegen: z.Vermoegensbestand += betrag; break;
    case ZielKeins: break;
    }
    gefunden = true;

    QString zeile;
    zeile.reserve(jahr.size() + bereich.size() + kategorie.size() + text.size() + 32);
    if (!jahr.isEmpty())
        zeile += QStringLiteral("Jahr ") + jahr + QStringLiteral(", ");
    if (!bereich.isEmpty())
        zeile += bereich + QStringLiteral(", ");
    if (!kategorie.isEmpty())
        zeile += kategorie + QStringLiteral(": ");
    if (!text.isEmpty())
        zeile += text + QStringLiteral(", ");
    zeile += betrag.textMitEuro() + QLatin1Char('.');
    z.Einzelzeilen.append(zeile);
}

// One year's record of the column layout, read on its own.
struct JahresSatz {
    QString jahrText;
    int jahr = 0; // 0: no year
    TRLZahlen zahlen;
    bool gefunden = false;
};

void addiere(TRLZahlen &summe, const JahresSatz &s) {
    const TRLZahlen &z = s.zahlen;
    summe.Anfangsbestand += z.Anfangsbestand;
    summe.Einnahmen += z.Einnahmen;
    summe.Ausgaben += z.Ausgaben;
    summe.Konten += z.Konten;
    summe.Bargeld += z.Bargeld;
    summe.Grundstuecke += z.Grundstuecke;
    summe.Wertpapiere += z.Wertpapiere;
    summe.Vermoegensbestand += z.Vermoegensbestand;
    summe.EingetragenerEndbestand += z.EingetragenerEndbestand;
    summe.Differenz += z.Differenz;
    summe.HatEndbestand |= z.HatEndbestand;
    summe.HatDifferenz |= z.HatDifferenz;
    summe.VermoegenGelesen |= z.VermoegenGelesen;
    RL_JahrMerken(summe, s.jahrText);
    if (s.gefunden) {
        summe.HatDaten = true;
        ++summe.AnzahlSaetze;
    }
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

bool RL_DifferenzZumVermoegen(const TRLZahlen &zahlen) { return zahlen.Spaltenform && zahlen.HatDifferenz; }

QString RL_DifferenzBeschriftung(const TRLZahlen &zahlen) {
    return RL_DifferenzZumVermoegen(zahlen) ? QStringLiteral("Differenz (Vermögensbestand − Endbestand): ")
                                            : QStringLiteral("Differenz: ");
}

void RL_JahrMerken(TRLZahlen &zahlen, const QString &jahr) {
    const QString j = jahr.trimmed();
    if (j.isEmpty())
        return;
    if (zahlen.Jahre.isEmpty())
        zahlen.Jahre = j;
    else if (!zahlen.Jahre.contains(j))
        zahlen.Jahre += QStringLiteral(", ") + j;
}

void RL_SammleAusBreiterStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden) {
    gefunden = false;
    breitLesen(Felder(dataSet), zahlen, gefunden);
}

void RL_SammleAusZeilenStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden) {
    gefunden = false;
    zeileLesen(Felder(dataSet), zahlen, gefunden);
}

void RL_SammleRechLegung(Dataset *dataSet, int betreuteId, TRLZahlen &zahlen, int berichtsjahr) {
    if (!dataSet || !dataSet->isActive() || dataSet->isEmpty())
        return;
    // A pending edit counts as posted, as it would for any walk over the records.
    dataSet->checkBrowseMode();
    Felder felder(dataSet);
    const bool breit = RL_Feld(dataSet, RL_SpaltenTest()) != nullptr;
    zahlen.Spaltenform = breit;
    if (!breit)
        zahlen.Einzelzeilen.reserve(zahlen.Einzelzeilen.size() + qsizetype(dataSet->recordCount()));
    std::vector<JahresSatz> jahre;

    // The records shown are read row by row in place: the cursor, and with it what
    // the windows show and any record linked to it, stays where it is.
    const int anzahl = dataSet->recordCount();
    for (felder.zeile = 0; felder.zeile < anzahl; ++felder.zeile) {
        if (!passtZu(felder.ward, betreuteId, felder.zeile))
            continue;
        if (breit) {
            // Each year is read on its own, so that its line shows its own figures.
            JahresSatz s;
            breitLesen(felder, s.zahlen, s.gefunden);
            s.jahrText = feldText(felder.jahr, felder.zeile);
            bool ok = false;
            s.jahr = s.jahrText.toInt(&ok);
            if (!ok)
                s.jahr = 0;
            zahlen.Einzelzeilen += s.zahlen.Einzelzeilen;
            jahre.push_back(std::move(s));
        } else {
            bool gefunden = false;
            zeileLesen(felder, zahlen, gefunden);
            if (gefunden) {
                zahlen.HatDaten = true;
                ++zahlen.AnzahlSaetze;
            }
        }
    }

    if (breit) {
        // A report to the court covers one accounting year: the year of the reporting
        // period's end, or else the most recent one. Without any year, every record counts.
        int jahr = 0;
        for (const JahresSatz &s : jahre)
            if (s.jahr != 0 && s.jahr == berichtsjahr)
                jahr = berichtsjahr;
        if (jahr == 0)
            for (const JahresSatz &s : jahre)
                jahr = std::max(jahr, s.jahr);
        for (const JahresSatz &s : jahre)
            if (jahr == 0 || s.jahr == jahr)
                addiere(zahlen, s);
        if (jahr != 0)
            zahlen.Rechnungsjahr = QString::number(jahr);
    }

    zahlen.RechnerischerEndbestand = (zahlen.Anfangsbestand + zahlen.Einnahmen) - zahlen.Ausgaben;
    if (!zahlen.HatEndbestand)
        zahlen.EingetragenerEndbestand = zahlen.RechnerischerEndbestand;
    if (!zahlen.HatDifferenz)
        zahlen.Differenz = zahlen.EingetragenerEndbestand - zahlen.RechnerischerEndbestand;
    const akte::Geld kategorien = zahlen.Konten + zahlen.Bargeld + zahlen.Grundstuecke + zahlen.Wertpapiere;
    if (breit) {
        if (zahlen.Vermoegensbestand.istNull())
            zahlen.Vermoegensbestand = kategorien;
    } else {
        // In rows the asset area holds the other assets: the total adds the categories.
        zahlen.Vermoegensbestand += kategorien;
    }
}

bool RL_KontenUebernehmen(TRLZahlen &zahlen, akte::Geld summe, const QString &details) {
    if (summe.istNull())
        return false;
    if (zahlen.Spaltenform) {
        // The calculated asset total of a year already counts the stored accounts instead
        // of the year's account figure; the account line must show the same amount.
        const akte::Geld vorher = zahlen.Konten;
        zahlen.Konten = summe;
        if (!zahlen.VermoegenGelesen)
            zahlen.Vermoegensbestand += summe - vorher;
        else if (zahlen.Vermoegensbestand.istNull())
            zahlen.Vermoegensbestand = summe + zahlen.Bargeld + zahlen.Grundstuecke + zahlen.Wertpapiere;
    } else {
        if (!zahlen.Konten.istNull())
            return false; // account rows of the accounting take precedence
        const akte::Geld vorher = zahlen.Konten;
        zahlen.Konten = summe;
        zahlen.Vermoegensbestand += summe - vorher; // the total of rows counts the accounts
    }
    zahlen.HatDaten = true;
    zahlen.Kontenzeilen.append(QStringLiteral("Konten wurden automatisch aus den gespeicherten Finanz-Konten übernommen: ")
                               + summe.textMitEuro());
    // One line per account: a manual line break in a justified paragraph would
    // stretch the line before it across the page.
    zahlen.Kontenzeilen += details.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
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
