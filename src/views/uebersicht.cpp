#include "uebersicht.h"

#include "uebersicht_quellen.h"

#include "dataset/dataset.h"
#include "store/cdshelfer.h"

#include <functional>
#include <utility>

using namespace views_intern;

bool gBaueUebersichtAktiv = false;

namespace {

QStringList namen(std::initializer_list<const char *> l) {
    QStringList r;
    for (const char *n : l)
        r << QString::fromUtf8(n);
    return r;
}

bool offen(const Dataset *ds) { return ds && ds->isActive(); }

// Sets the re-entry flag for the time of one rebuild, also when it fails.
class RebuildLaeuft {
public:
    RebuildLaeuft() { gBaueUebersichtAktiv = true; }
    ~RebuildLaeuft() { gBaueUebersichtAktiv = false; }
    RebuildLaeuft(const RebuildLaeuft &) = delete;
    RebuildLaeuft &operator=(const RebuildLaeuft &) = delete;
};

// Frees wards, courts and residences of their view settings so that every record is
// seen in stored order, with the wards' after-scroll handler detached; on leaving,
// whatever way, the settings, the current records and the handler come back.
class QuellenFreigabe {
public:
    explicit QuellenFreigabe(Dataset *betreute) : m_betreute(betreute) {}
    // Done after construction, so that a failure half-way is put back by the destructor.
    // The handler goes first: clearing the wards' filter moves them.
    void freigeben(Dataset *gerichte, Dataset *einrichtungen) {
        if (m_betreute) {
            m_afterScroll = std::move(m_betreute->afterScroll);
            m_betreute->afterScroll = nullptr;
            m_abgehaengt = true;
        }
        for (Dataset *ds : {m_betreute, gerichte, einrichtungen})
            m_positionen << merkePosition(ds);
        m_betreuteId = offen(m_betreute) && !m_betreute->isEmpty()
                           ? FeldInteger(m_betreute, namen({"BetreuteID", "cdsBetreuteBetreuteID"}))
                           : 0;
        for (Dataset *ds : {m_betreute, gerichte, einrichtungen})
            m_merker << FilterMerkenUndAusschalten(ds);
    }
    ~QuellenFreigabe() {
        for (auto it = m_merker.crbegin(); it != m_merker.crend(); ++it) {
            try {
                FilterWiederherstellen(*it);
            } catch (const std::exception &) {
                // the other datasets are still put back
            }
        }
        for (const Position &p : m_positionen)
            stellePositionWiederHer(p);
        zurueckZumBetreuten();
        if (m_abgehaengt)
            m_betreute->afterScroll = std::move(m_afterScroll);
    }
    QuellenFreigabe(const QuellenFreigabe &) = delete;
    QuellenFreigabe &operator=(const QuellenFreigabe &) = delete;

private:
    // The ward is found again by its key when its record could not be found by position.
    void zurueckZumBetreuten() {
        if (!m_betreute || !m_betreute->isActive() || m_betreuteId <= 0)
            return;
        try {
            if (FeldInteger(m_betreute, namen({"BetreuteID", "cdsBetreuteBetreuteID"})) == m_betreuteId)
                return;
            if (const Field *f = ErstesFeld(m_betreute, namen({"BetreuteID", "cdsBetreuteBetreuteID"})))
                m_betreute->locate(f->fieldName(), m_betreuteId);
        } catch (const std::exception &) {
        }
    }

    Dataset *m_betreute;
    int m_betreuteId = 0;
    QList<Position> m_positionen;
    QList<TCDSFilterMerker> m_merker;
    std::function<void(Dataset &)> m_afterScroll;
    bool m_abgehaengt = false;
};

// A source value: the first field a list of names finds, read at a row.
struct Quelle {
    Dataset *ds = nullptr;
    const Field *feld = nullptr;
    Quelle(Dataset *d, const QStringList &n) : ds(d), feld(offen(d) ? ErstesFeld(d, n) : nullptr) {}
    QString text(int row) const { return row >= 0 ? textAn(ds, row, feld) : QString(); }
    QVariant wert(int row) const { return row >= 0 && ds && feld ? ds->valueAt(row, feld) : QVariant(); }
};

} // namespace

void CdsUebersichtSchemaSicherstellen(Dataset *uebersicht) {
    if (!uebersicht)
        return;
    if (uebersicht->isActive() && !uebersicht->fields().isEmpty())
        return;
    if (!std::as_const(*uebersicht).fieldDefs().isEmpty())
        return;
    uebersicht->close();
    // Field objects of their own (the layout's eleven) define the table; the larger
    // schema is for an overview that has none.
    bool hatFeldobjekte = false;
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
    uebersicht->createDataSet();
}

void BaueCdsUebersichtAusDaten() {
    if (gBaueUebersichtAktiv)
        return;
    const RebuildLaeuft laeuft;

    Dataset *uebersicht = FindeCDS(QStringLiteral("cdsUebersicht"));
    Dataset *betreute = FindeCDS(QStringLiteral("cdsBetreute"));
    Dataset *gerichte = FindeCDS(QStringLiteral("cdsAmtsgericht"));
    Dataset *einrichtungen = FindeCDS(QStringLiteral("cdsEinrichtung"));
    if (!uebersicht || !betreute)
        return;
    CdsUebersichtSchemaSicherstellen(uebersicht);
    if (!offen(uebersicht) || !offen(betreute))
        return;

    for (Dataset *ds : {betreute, gerichte, einrichtungen, uebersicht})
        CheckBrowseModeWennAktiv(ds);

    // Display updates stay suspended until the sources have their settings back.
    const AnzeigeAngehalten anzeigeUebersicht(uebersicht);
    const AnzeigeAngehalten anzeigeBetreute(betreute);
    const AnzeigeAngehalten anzeigeGerichte(offen(gerichte) ? gerichte : nullptr);
    const AnzeigeAngehalten anzeigeEinrichtungen(offen(einrichtungen) ? einrichtungen : nullptr);
    QuellenFreigabe freigabe(betreute);
    freigabe.freigeben(gerichte, einrichtungen);

    // Fields are found once; the records are read by row, so no cursor moves and no
    // detail dataset follows the wards while the table is built.
    const Quelle bId(betreute, namen({"BetreuteID", "cdsBetreuteBetreuteID"}));
    const Quelle bVorname(betreute, namen({"Vorname", "cdsBetreuteVorname"}));
    const Quelle bNachname(betreute, namen({"Nachname", "cdsBetreuteNachname"}));
    const Quelle bGeburtstag(betreute, namen({"Geburtstag", "Geburtsdatum", "cdsBetreuteGeburtstag",
                                              "cdsBetreuteGeburtsdatum"}));
    const Quelle bStatus(betreute, namen({"Status", "cdsBetreuteStatus"}));
    const Quelle bHinweis(betreute, namen({"Hinweis", "Bemerkung", "Notiz", "cdsBetreuteHinweis"}));

    const Quelle gNzs(gerichte, namen({"NZS", "cdsAmtsgerichtNZS", "Geschaeftszeichen", "Geschäftszeichen"}));
    const Quelle gName(gerichte, namen({"Name", "Amtsgericht", "cdsAmtsgerichtName"}));
    const Quelle gPlz(gerichte, namen({"Plz", "PLZ", "AmtsgerichtPLZ", "cdsAmtsgerichtPlz"}));
    const Quelle gOrt(gerichte, namen({"Ort", "AmtsgerichtOrt", "cdsAmtsgerichtOrt"}));
    const Quelle gTelefon(gerichte, namen({"Telefon", "AgTelefon", "cdsAmtsgerichtTelefon"}));
    const Quelle gStichtag(gerichte, namen({"Stichtag", "cdsAmtsgerichtStichtag"}));
    const Quelle gBerichtVon(gerichte, namen({"BerichtVon", "Bericht_von", "cdsAmtsgerichtBerichtVon"}));
    const Quelle gBerichtBis(gerichte, namen({"BerichtBis", "Bericht_bis", "cdsAmtsgerichtBerichtBis"}));

    const Quelle eName(einrichtungen, namen({"Name", "Einrichtung", "EinrichtungName", "cdsEinrichtungName"}));
    const Quelle eTyp(einrichtungen, namen({"Typ", "EinrichtungTyp", "cdsEinrichtungTyp"}));
    const Quelle eTelefon(einrichtungen, namen({"Telefon", "HeimTelefon", "cdsEinrichtungTelefon"}));

    const QHash<int, int> gerichtZeile =
        offen(gerichte) ? ersteZeileJeBetreuter(gerichte, namen({"BetreuteID"})) : QHash<int, int>();
    const QHash<int, int> einrichtungZeile =
        offen(einrichtungen) ? ersteZeileJeBetreuter(einrichtungen, namen({"BetreuteID"})) : QHash<int, int>();

    TabellenInhalt inhalt(uebersicht);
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

    const int anzahl = betreute->shownCount();
    for (int row = 0; row < anzahl; ++row) {
        const int id = ganzzahlAn(betreute, row, bId.feld);
        const int g = id > 0 ? gerichtZeile.value(id, -1) : -1;
        const int e = id > 0 ? einrichtungZeile.value(id, -1) : -1;
        const QString vorname = bVorname.text(row);
        const QString nachname = bNachname.text(row);

        inhalt.neueZeile();
        inhalt.setze(zId, inhalt.zeilen());
        inhalt.setze(zBetreuteId, id);
        inhalt.setze(zVorname, vorname);
        inhalt.setze(zNachname, nachname);
        inhalt.setze(zBetreuter, (vorname + QLatin1Char(' ') + nachname).trimmed());
        inhalt.setze(zGeburtstag, bGeburtstag.wert(row));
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
    if (inhalt.zeilen() == 0) {
        inhalt.neueZeile();
        inhalt.setze(zId, 1);
        inhalt.setze(zNachname, QStringLiteral("Hinweis"));
        inhalt.setze(zAmtsgericht, QStringLiteral("Keine Betreuten-Datensätze gefunden."));
    }
    inhalt.uebernehmen();
}

QList<UebersichtGridSpalte> UebersichtGridSpalten(Dataset *uebersicht) {
    QList<UebersichtGridSpalte> r;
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
    for (const auto &t : tabelle)
        if (const Field *f = FeldAusDatasetOderKomponente(uebersicht, QString::fromLatin1(t.name)))
            r.append({f->fieldName(), QString::fromUtf8(t.titel), t.breite});
    return r;
}
