/*
 * Builds the overview table in cdsUebersicht from the wards, courts and residences, and lists the
 * columns its grid shows. A rebuild first makes sure the overview has a schema. It then reads the
 * three sources as stored records, picking for each value the first field name that matches, and
 * maps each ward ID to its first court and residence row. One row per ward goes into a
 * TabellenInhalt, which is handed to the dataset as a whole at the end. gBaueUebersichtAktiv stops
 * a second rebuild from starting while one runs.
 */
#include "uebersicht.h"

#include "uebersicht_quellen.h"

#include "dataset/dataset.h"
#include "store/cdshelfer.h"

#include <utility>

using namespace views_intern;

bool gBaueUebersichtAktiv = false;

namespace {

// UTF-8 decoding keeps umlauts intact, as in "Geschäftszeichen".
QStringList namen(std::initializer_list<const char *> l) {
    QStringList r;
    for (const char *n : l)
        r << QString::fromUtf8(n);
    return r;
}

// Null counts as not open, so callers need no separate null check.
bool offen(const Dataset *ds) { return ds && ds->isActive(); }

// Sets the re-entry flag for the time of one rebuild, also when it fails.
class RebuildLaeuft {
public:
    RebuildLaeuft() { gBaueUebersichtAktiv = true; }
    ~RebuildLaeuft() { gBaueUebersichtAktiv = false; }
    RebuildLaeuft(const RebuildLaeuft &) = delete;
    RebuildLaeuft &operator=(const RebuildLaeuft &) = delete;
};

// A source value: the stored column of the first field a list of names finds.
struct Quelle {
    // Points into the GespeicherteSaetze it was built from, so it must not outlive it; in the
    // rebuild the sources are declared first and are therefore destroyed last.
    const GespeicherteSaetze *saetze;
    GespeicherteSaetze::Spalte spalte;
    Quelle(const GespeicherteSaetze &s, const QStringList &n) : saetze(&s), spalte(s.spalte(n)) {}
    QString text(int row) const { return saetze->text(row, spalte); }
    QVariant wert(int row) const { return saetze->wert(row, spalte); }
};

} // namespace

void CdsUebersichtSchemaSicherstellen(Dataset *uebersicht) {
    if (!uebersicht)
        return;
    // An open overview with field objects is taken as already set up.
    if (uebersicht->isActive() && !uebersicht->fields().isEmpty())
        return;
    // Existing field definitions are kept as they are, even on a closed dataset, which then
    // returns here without being created.
    if (!std::as_const(*uebersicht).fieldDefs().isEmpty())
        return;
    uebersicht->close();
    // Field objects of their own (the layout's eleven) define the table; the larger
    // schema is for an overview that has none.
    bool hatFeldobjekte = false;
    // Only data field objects count; fields of any other kind alone do not stop the full schema
    // from being added.
    for (const Field *f : uebersicht->fields())
        hatFeldobjekte |= f->kind() == FieldKind::Data;
    if (!hatFeldobjekte) {
        const struct {
            const char *name;
            FieldType typ;
            int groesse;
        } schema[] = {
            {"UebersichtID", FieldType::Integer, 0}, {"BetreuteID", FieldType::Integer, 0},
            {"Vorname", FieldType::String, 60},      {"Nachname", FieldType::String, 60},
            {"Betreuter", FieldType::String, 120},   {"Geburtstag", FieldType::Date, 0},
            {"Amtsgericht", FieldType::String, 120}, {"NZS", FieldType::String, 60},
            {"AmtsgerichtPLZ", FieldType::String, 10}, {"AmtsgerichtOrt", FieldType::String, 80},
            {"Plz", FieldType::String, 10},          {"Ort", FieldType::String, 80},
            {"AgTelefon", FieldType::String, 40},    {"Stichtag", FieldType::Date, 0},
            {"BerichtVon", FieldType::Date, 0},      {"BerichtBis", FieldType::Date, 0},
            {"Einrichtung", FieldType::String, 120}, {"EinrichtungTyp", FieldType::String, 80},
            {"HeimTelefon", FieldType::String, 40},  {"Status", FieldType::String, 100},
            {"Hinweis", FieldType::String, 255},
        };
        for (const auto &s : schema)
            FieldDefAddWennFehlt(uebersicht, QString::fromLatin1(s.name), s.typ, s.groesse);
    }
    // Creates the dataset, empty, from whatever definitions are present now.
    uebersicht->createDataSet();
}

void BaueCdsUebersichtAusDaten() {
    // Handlers fired during a rebuild may call back in here; the flag turns that call into a no-op
    // instead of a nested rebuild.
    if (gBaueUebersichtAktiv)
        return;
    // Resets the flag however the function ends, including the early returns below and an
    // exception.
    const RebuildLaeuft laeuft;

    Dataset *uebersicht = FindeCDS(QStringLiteral("cdsUebersicht"));
    Dataset *betreute = FindeCDS(QStringLiteral("cdsBetreute"));
    Dataset *gerichte = FindeCDS(QStringLiteral("cdsAmtsgericht"));
    Dataset *einrichtungen = FindeCDS(QStringLiteral("cdsEinrichtung"));
    // Courts and residences may be missing: a GespeicherteSaetze of null has no rows, so no ward
    // finds a court or residence match.
    if (!uebersicht || !betreute)
        return;
    // Called before the open check, because it may create the overview and so open it.
    CdsUebersichtSchemaSicherstellen(uebersicht);
    if (!offen(uebersicht) || !offen(betreute))
        return;

    // Pending edits are posted first, because the stored records read below do not include them.
    for (Dataset *ds : {betreute, gerichte, einrichtungen, uebersicht})
        CheckBrowseModeWennAktiv(ds);

    const AnzeigeAngehalten anzeigeUebersicht(uebersicht);
    // The sources are read from their stored records: no cursor moves, no filter or
    // order changes and no detail dataset follows the wards while the table is built.
    const GespeicherteSaetze alleBetreuten(betreute), alleGerichte(gerichte), alleEinrichtungen(einrichtungen);

    // Each value comes from the first name in its list that the dataset has; if none is found,
    // every row gets an empty text or a null value.
    const Quelle bId(alleBetreuten, namen({"BetreuteID", "cdsBetreuteBetreuteID"}));
    const Quelle bVorname(alleBetreuten, namen({"Vorname", "cdsBetreuteVorname"}));
    const Quelle bNachname(alleBetreuten, namen({"Nachname", "cdsBetreuteNachname"}));
    const Quelle bGeburtstag(alleBetreuten, namen({"Geburtstag", "Geburtsdatum", "cdsBetreuteGeburtstag",
                                              "cdsBetreuteGeburtsdatum"}));
    const Quelle bStatus(alleBetreuten, namen({"Status", "cdsBetreuteStatus"}));
    const Quelle bHinweis(alleBetreuten, namen({"Hinweis", "Bemerkung", "Notiz", "cdsBetreuteHinweis"}));

    const Quelle gNzs(alleGerichte, namen({"NZS", "cdsAmtsgerichtNZS", "Geschaeftszeichen", "Geschäftszeichen"}));
    const Quelle gName(alleGerichte, namen({"Name", "Amtsgericht", "cdsAmtsgerichtName"}));
    const Quelle gPlz(alleGerichte, namen({"Plz", "PLZ", "AmtsgerichtPLZ", "cdsAmtsgerichtPlz"}));
    const Quelle gOrt(alleGerichte, namen({"Ort", "AmtsgerichtOrt", "cdsAmtsgerichtOrt"}));
    const Quelle gTelefon(alleGerichte, namen({"Telefon", "AgTelefon", "cdsAmtsgerichtTelefon"}));
    const Quelle gStichtag(alleGerichte, namen({"Stichtag", "cdsAmtsgerichtStichtag"}));
    const Quelle gBerichtVon(alleGerichte, namen({"BerichtVon", "Bericht_von", "cdsAmtsgerichtBerichtVon"}));
    const Quelle gBerichtBis(alleGerichte, namen({"BerichtBis", "Bericht_bis", "cdsAmtsgerichtBerichtBis"}));

    const Quelle eName(alleEinrichtungen, namen({"Name", "Einrichtung", "EinrichtungName", "cdsEinrichtungName"}));
    const Quelle eTyp(alleEinrichtungen, namen({"Typ", "EinrichtungTyp", "cdsEinrichtungTyp"}));
    const Quelle eTelefon(alleEinrichtungen, namen({"Telefon", "HeimTelefon", "cdsEinrichtungTelefon"}));

    // Maps a ward ID to the first court row that carries it; e.g. court rows 2 and 5, both with
    // BetreuteID 7, give 7 → 2, so row 5 is never shown.
    const QHash<int, int> gerichtZeile = alleGerichte.ersteZeileJeBetreuter(namen({"BetreuteID"}));
    const QHash<int, int> einrichtungZeile = alleEinrichtungen.ersteZeileJeBetreuter(namen({"BetreuteID"}));

    TabellenInhalt inhalt(uebersicht);
    // A name list may hit several writable fields, and each gets the same value; an empty list
    // makes setze write nothing.
    const QList<int> zId = inhalt.spalten(namen({"UebersichtID", "cdsUebersichtUebersichtID"}));
    const QList<int> zBetreuteId = inhalt.spalten(namen({"BetreuteID", "cdsUebersichtBetreuteID"}));
    const QList<int> zVorname = inhalt.spalten(namen({"Vorname", "cdsUebersichtVorname", "cdsBetreuteVorname"}));
    const QList<int> zNachname = inhalt.spalten(namen({"Nachname", "cdsUebersichtNachname", "cdsBetreuteNachname"}));
    const QList<int> zBetreuter = inhalt.spalten(namen({"Betreuter", "cdsUebersichtBetreuter"}));
    const QList<int> zGeburtstag = inhalt.spalten(namen({"Geburtstag"}));
    const QList<int> zNzs =
        inhalt.spalten(namen({"NZS", "cdsUebersichtNZS", "Geschaeftszeichen", "Geschäftszeichen"}));
    const QList<int> zAmtsgericht = inhalt.spalten(namen({"Amtsgericht", "cdsUebersichtAmtsgericht"}));
    const QList<int> zPlz = inhalt.spalten(namen({"AmtsgerichtPLZ", "Plz", "PLZ", "cdsUebersichtPlz"}));
    const QList<int> zOrt = inhalt.spalten(namen({"AmtsgerichtOrt", "Ort", "cdsUebersichtOrt"}));
    const QList<int> zAgTelefon = inhalt.spalten(namen({"AgTelefon", "cdsUebersichtAgTelefon"}));
    const QList<int> zStichtag = inhalt.spalten(namen({"Stichtag"}));
    const QList<int> zBerichtVon = inhalt.spalten(namen({"BerichtVon"}));
    const QList<int> zBerichtBis = inhalt.spalten(namen({"BerichtBis"}));
    const QList<int> zEinrichtung = inhalt.spalten(namen({"Einrichtung", "cdsUebersichtEinrichtung"}));
    const QList<int> zEinrichtungTyp = inhalt.spalten(namen({"EinrichtungTyp", "cdsUebersichtEinrichtungTyp"}));
    const QList<int> zHeimTelefon = inhalt.spalten(namen({"HeimTelefon", "cdsUebersichtHeimTelefon"}));
    const QList<int> zStatus = inhalt.spalten(namen({"Status", "cdsUebersichtStatus"}));
    const QList<int> zHinweis = inhalt.spalten(namen({"Hinweis", "cdsUebersichtHinweis"}));

    const int anzahl = alleBetreuten.anzahl();
    for (int row = 0; row < anzahl; ++row) {
        // A missing or unreadable ID reads as 0, and IDs of 0 or below look up no court or
        // residence, which leaves g and e at -1.
        const int id = alleBetreuten.ganzzahl(row, bId.spalte);
        const int g = id > 0 ? gerichtZeile.value(id, -1) : -1;
        const int e = id > 0 ? einrichtungZeile.value(id, -1) : -1;
        const QString vorname = bVorname.text(row);
        const QString nachname = bNachname.text(row);

        inhalt.neueZeile();
        // Numbered from 1: zeilen() already counts the row just added, so the third ward gets 3.
        inhalt.setze(zId, inhalt.zeilen());
        inhalt.setze(zBetreuteId, id);
        inhalt.setze(zVorname, vorname);
        inhalt.setze(zNachname, nachname);
        // Trimmed so that a missing part leaves no stray blank: "" and "Meier" give "Meier".
        inhalt.setze(zBetreuter, (vorname + QLatin1Char(' ') + nachname).trimmed());
        inhalt.setze(zGeburtstag, bGeburtstag.wert(row));
        // Without a court row these columns stay null, the value neueZeile gives every column.
        if (g >= 0) {
            inhalt.setze(zNzs, gNzs.text(g));
            inhalt.setze(zAmtsgericht, gName.text(g));
            inhalt.setze(zPlz, gPlz.text(g));
            inhalt.setze(zOrt, gOrt.text(g));
            inhalt.setze(zAgTelefon, gTelefon.text(g));
            inhalt.setze(zStichtag, gStichtag.wert(g));
            inhalt.setze(zBerichtVon, gBerichtVon.wert(g));
            inhalt.setze(zBerichtBis, gBerichtBis.wert(g));
        }
        if (e >= 0) {
            inhalt.setze(zEinrichtung, eName.text(e));
            inhalt.setze(zEinrichtungTyp, eTyp.text(e));
            inhalt.setze(zHeimTelefon, eTelefon.text(e));
        }
        inhalt.setze(zStatus, bStatus.text(row));
        inhalt.setze(zHinweis, bHinweis.text(row));
    }
    // With no wards the table still gets one row, with the message in the court column so the grid
    // shows it.
    if (inhalt.zeilen() == 0) {
        inhalt.neueZeile();
        inhalt.setze(zId, 1);
        inhalt.setze(zNachname, QStringLiteral("Hinweis"));
        inhalt.setze(zAmtsgericht, QStringLiteral("Keine Betreuten-Datensätze gefunden."));
    }
    // The rows built above reach the dataset only here, in one step.
    inhalt.uebernehmen();
}

QList<UebersichtGridSpalte> UebersichtGridSpalten(Dataset *uebersicht) {
    QList<UebersichtGridSpalte> r;
    // A closed dataset gives no columns, even if its field objects exist.
    if (!offen(uebersicht))
        return r;
    const struct {
        const char *name, *titel;
        int breite;
    } tabelle[] = {
        {"NZS", "Geschäftszeichen", 160}, {"Vorname", "Vorname", 120},
        {"Nachname", "Nachname", 160},          {"Amtsgericht", "Amtsgericht", 220},
        {"Plz", "AG PLZ", 80},                  {"Ort", "AG Ort", 160},
        {"AgTelefon", "AG Telefon", 150},       {"Einrichtung", "Einrichtung", 220},
        {"HeimTelefon", "Heim Telefon", 150},
    };
    // Columns the overview lacks are skipped, so the list can be shorter than the table; the name
    // given is the field's own, which may differ from the table entry.
    for (const auto &t : tabelle)
        if (const Field *f = FeldAusDatasetOderKomponente(uebersicht, QString::fromLatin1(t.name)))
            r.append({f->fieldName(), QString::fromUtf8(t.titel), t.breite});
    return r;
}
