#include "stichtagliste.h"

#include "uebersicht_quellen.h"

#include "dataset/fieldvalue.h"
#include "platform/clock.h"
#include "store/cdshelfer.h"

using namespace views_intern;

Dataset *gCdsStichtage = nullptr;
DataSource *gDsStichtage = nullptr;

namespace {

bool offen(const Dataset *ds) { return ds && ds->isActive(); }

// Ignores the failure of one step of putting a dataset back, so that the next runs.
template <class F>
void versuche(F &&f) {
    try {
        f();
    } catch (const std::exception &) {
    }
}

// Steps of putting the settings back, without handler and display updates: the
// caller decides when those follow.
bool einstellungenZurueck(const TStichtagCdsMerker &m) {
    Dataset *ds = m.CDS;
    if (!ds)
        return false;
    versuche([&] { ds->setFiltered(false); });
    bool masterOk = true;
    try {
        ds->setMasterSource(m.MasterSource);
    } catch (const std::exception &) {
        masterOk = false;
    }
    if (masterOk)
        versuche([&] { ds->setMasterFields(m.MasterFields); });
    versuche([&] { ds->setIndexFieldNames(m.IndexFieldNames); });
    bool filterOk = true;
    try {
        ds->setFilter(m.Filter);
        ds->setFilterOptions(m.FilterOptions);
    } catch (const std::exception &) {
        filterOk = false;
    }
    if (filterOk)
        versuche([&] { ds->setFiltered(m.Filtered); });
    return true;
}

void handlerUndAnzeigeZurueck(const TStichtagCdsMerker &m) {
    if (!m.CDS)
        return;
    m.CDS->afterScroll = m.AfterScroll;
    if (m.Freigestellt && m.CDS->controlsDisabled())
        m.CDS->enableControls();
}

// Wards, courts and residences freed for the time of one rebuild; on leaving, whatever
// way, their settings come back first, then their current records (with the handlers
// still detached, so that putting the ward back runs no synchronisation), then the
// handlers and the display updates.
class StichtagQuellen {
public:
    StichtagQuellen() = default;
    void freistellen(Dataset *betreute, Dataset *gerichte, Dataset *einrichtungen) {
        m_betreute = betreute;
        m_betreuteId = offen(betreute) && !betreute->isEmpty()
                           ? FeldInteger(betreute, {QStringLiteral("BetreuteID"), QStringLiteral("cdsBetreuteBetreuteID")})
                           : 0;
        for (Dataset *ds : {betreute, gerichte, einrichtungen})
            m_positionen << merkePosition(ds);
        for (Dataset *ds : {betreute, gerichte, einrichtungen})
            m_merker << StichtagCdsMerkenUndFreistellen(ds);
    }
    ~StichtagQuellen() {
        for (auto it = m_merker.crbegin(); it != m_merker.crend(); ++it)
            einstellungenZurueck(*it);
        for (const Position &p : m_positionen)
            stellePositionWiederHer(p);
        if (offen(m_betreute) && m_betreuteId > 0 &&
            FeldInteger(m_betreute, {QStringLiteral("BetreuteID"), QStringLiteral("cdsBetreuteBetreuteID")}) != m_betreuteId)
            versuche([&] { StichtagFindeBetreuteID(m_betreute, m_betreuteId); });
        for (auto it = m_merker.crbegin(); it != m_merker.crend(); ++it)
            handlerUndAnzeigeZurueck(*it);
    }
    StichtagQuellen(const StichtagQuellen &) = delete;
    StichtagQuellen &operator=(const StichtagQuellen &) = delete;

private:
    Dataset *m_betreute = nullptr;
    int m_betreuteId = 0;
    QList<Position> m_positionen;
    QList<TStichtagCdsMerker> m_merker;
};

QDate datumVon(const QVariant &v) {
    qint64 jd;
    return dsvalue::readJulianDay(v, jd) ? QDate::fromJulianDay(jd) : QDate();
}

} // namespace

void StichtagCDSFeldWennFehlt(Dataset *dataset, const QString &name, FieldType type, int size) {
    FieldDefAddWennFehlt(dataset, name, type, size);
}

void StichtagListeDatasetSicherstellen(QObject *owner) {
    if (gCdsStichtage && gDsStichtage)
        return;
    if (!gCdsStichtage) {
        auto *ds = new Dataset(owner, QStringLiteral("cdsStichtageRuntime"));
        const struct {
            const char *name;
            FieldType typ;
            int groesse;
        } felder[] = {
            {"LfdNr", FieldType::Integer, 0},       {"BetreuteID", FieldType::Integer, 0},
            {"NZS", FieldType::String, 80},         {"Vorname", FieldType::String, 80},
            {"Nachname", FieldType::String, 80},    {"Amtsgericht", FieldType::String, 120},
            {"Stichtag", FieldType::Date, 0},       {"Tage", FieldType::Integer, 0},
            {"Status", FieldType::String, 120},     {"Einrichtung", FieldType::String, 120},
            {"Hinweis", FieldType::String, 180},
        };
        for (const auto &f : felder)
            StichtagCDSFeldWennFehlt(ds, QString::fromLatin1(f.name), f.typ, f.groesse);
        ds->createDataSet();
        ds->setLogChanges(false); // never saved: a change log would only grow
        gCdsStichtage = ds;
        QObject::connect(ds, &QObject::destroyed, [ds] {
            if (gCdsStichtage == ds)
                gCdsStichtage = nullptr;
        });
    }
    if (!gDsStichtage) {
        auto *src = new DataSource(owner, QStringLiteral("dsStichtageRuntime"));
        gDsStichtage = src;
        QObject::connect(src, &QObject::destroyed, [src] {
            if (gDsStichtage == src)
                gDsStichtage = nullptr;
        });
    }
    gDsStichtage->setDataSet(gCdsStichtage);
}

void StichtagNeueHinweisZeile(const QString &text) {
    Dataset *ds = gCdsStichtage;
    if (!offen(ds))
        return;
    ds->append();
    UInt(ds, QStringLiteral("LfdNr"), 1);
    UText(ds, QStringLiteral("Nachname"), QStringLiteral("Hinweis"));
    UText(ds, QStringLiteral("Status"), text);
    ds->post();
}

TStichtagCdsMerker StichtagCdsMerkenUndFreistellen(Dataset *dataset) {
    TStichtagCdsMerker m;
    m.CDS = dataset;
    if (!dataset)
        return m;
    m.Active = dataset->isActive();
    m.Filtered = dataset->isFiltered();
    m.Filter = dataset->filter();
    m.FilterOptions = dataset->filterOptions();
    m.MasterSource = dataset->masterSource();
    m.MasterFields = dataset->masterFields();
    m.IndexFieldNames = dataset->indexFieldNames();
    m.AfterScroll = dataset->afterScroll;
    if (!dataset->isActive())
        return m;
    dataset->disableControls();
    m.Freigestellt = true;
    // The handler goes before anything moves the dataset.
    dataset->afterScroll = nullptr;
    versuche([&] { dataset->setFiltered(false); });
    versuche([&] { dataset->setMasterSource(nullptr); });
    versuche([&] { dataset->setMasterFields(QString()); });
    versuche([&] { dataset->setIndexFieldNames(QString()); });
    return m;
}

void StichtagCdsWiederherstellen(const TStichtagCdsMerker &merker) {
    if (einstellungenZurueck(merker))
        handlerUndAnzeigeZurueck(merker);
}

int TageDifferenz(const QDateTime &from, const QDateTime &to) { return int(from.date().daysTo(to.date())); }

bool StichtagFindeBetreuteID(Dataset *dataset, int betreuteId) {
    if (!offen(dataset) || betreuteId <= 0)
        return false;
    const Field *key = FeldAusDatasetOderKomponente(dataset, QStringLiteral("BetreuteID"));
    if (!key)
        key = FeldAusDatasetOderKomponente(dataset, QStringLiteral("cdsBetreuteBetreuteID"));
    if (!key)
        return false;
    for (dataset->first(); !dataset->eof(); dataset->next())
        if (!key->isNull() && key->asInteger() == betreuteId)
            return true;
    return false;
}

QString StichtagStatusText(int tage) {
    if (tage < 0)
        return QStringLiteral("überfällig seit %1 Tag(en)").arg(-qint64(tage));
    if (tage == 0)
        return QStringLiteral("heute fällig");
    return QStringLiteral("fällig in %1 Tag(en)").arg(tage);
}

void StichtagListeNeuAufbauen() {
    Dataset *liste = gCdsStichtage;
    if (!offen(liste))
        return;
    const AnzeigeAngehalten anzeige(liste);
    TabellenInhalt inhalt(liste);
    const QList<int> zLfdNr = inhalt.spalten({QStringLiteral("LfdNr")});
    const QList<int> zBetreuteId = inhalt.spalten({QStringLiteral("BetreuteID")});
    const QList<int> zNzs = inhalt.spalten({QStringLiteral("NZS")});
    const QList<int> zVorname = inhalt.spalten({QStringLiteral("Vorname")});
    const QList<int> zNachname = inhalt.spalten({QStringLiteral("Nachname")});
    const QList<int> zAmtsgericht = inhalt.spalten({QStringLiteral("Amtsgericht")});
    const QList<int> zStichtag = inhalt.spalten({QStringLiteral("Stichtag")});
    const QList<int> zTage = inhalt.spalten({QStringLiteral("Tage")});
    const QList<int> zStatus = inhalt.spalten({QStringLiteral("Status")});
    const QList<int> zEinrichtung = inhalt.spalten({QStringLiteral("Einrichtung")});
    const QList<int> zHinweis = inhalt.spalten({QStringLiteral("Hinweis")});
    const auto hinweisZeile = [&](const QString &text) {
        inhalt.neueZeile();
        inhalt.setze(zLfdNr, 1);
        inhalt.setze(zNachname, QStringLiteral("Hinweis"));
        inhalt.setze(zStatus, text);
    };

    Dataset *gerichte = FindeCDS(QStringLiteral("cdsAmtsgericht"));
    if (!gerichte) {
        hinweisZeile(QStringLiteral("cdsAmtsgericht wurde nicht gefunden."));
        inhalt.uebernehmen();
        return;
    }
    Dataset *betreute = FindeCDS(QStringLiteral("cdsBetreute"));
    Dataset *einrichtungen = FindeCDS(QStringLiteral("cdsEinrichtung"));
    {
        StichtagQuellen quellen;
        quellen.freistellen(betreute, gerichte, einrichtungen);

        const Field *stichtag = FeldAusDatasetOderKomponente(gerichte, QStringLiteral("Stichtag"));
        if (!stichtag)
            stichtag = FeldAusDatasetOderKomponente(gerichte, QStringLiteral("cdsAmtsgerichtStichtag"));
        if (!offen(gerichte)) {
            hinweisZeile(QStringLiteral("cdsAmtsgericht ist nicht geöffnet."));
        } else if (!stichtag) {
            hinweisZeile(QStringLiteral("Feld Stichtag in cdsAmtsgericht wurde nicht gefunden."));
        } else {
            const Field *gId = FeldAusDatasetOderKomponente(gerichte, QStringLiteral("BetreuteID"));
            if (!gId)
                gId = FeldAusDatasetOderKomponente(gerichte, QStringLiteral("cdsAmtsgerichtBetreuteID"));
            const Field *gNzs = ErstesFeld(gerichte, {QStringLiteral("NZS"), QStringLiteral("cdsAmtsgerichtNZS"),
                                                      QStringLiteral("Geschaeftszeichen"), QStringLiteral("Geschäftszeichen")});
            const Field *gName = ErstesFeld(gerichte, {QStringLiteral("Name"), QStringLiteral("cdsAmtsgerichtName"),
                                                       QStringLiteral("Amtsgericht")});
            const Field *bVorname = ErstesFeld(betreute, {QStringLiteral("Vorname"), QStringLiteral("cdsBetreuteVorname")});
            const Field *bNachname =
                ErstesFeld(betreute, {QStringLiteral("Nachname"), QStringLiteral("cdsBetreuteNachname")});
            const Field *eName = ErstesFeld(einrichtungen, {QStringLiteral("Name"), QStringLiteral("Einrichtung"),
                                                            QStringLiteral("cdsEinrichtungName")});
            // The first record of each ward, found once instead of a search per deadline.
            const QStringList schluessel = {QStringLiteral("BetreuteID"), QStringLiteral("cdsBetreuteBetreuteID")};
            const QHash<int, int> betreuteZeile =
                offen(betreute) ? ersteZeileJeBetreuter(betreute, schluessel) : QHash<int, int>();
            const QHash<int, int> einrichtungZeile =
                offen(einrichtungen) ? ersteZeileJeBetreuter(einrichtungen, schluessel) : QHash<int, int>();

            // Days are counted on plain dates: the same as TageDifferenz, without a
            // time-zone lookup per record.
            const QDate heute = clockToday();
            const int anzahl = gerichte->shownCount();
            for (int row = 0; row < anzahl; ++row) {
                const QDate frist = datumVon(gerichte->valueAt(row, stichtag));
                if (!frist.isValid())
                    continue;
                const int tage = int(heute.daysTo(frist));
                // A key date that passed stays until the court record gets the next one.
                if (tage > 30)
                    continue;
                const int id = ganzzahlAn(gerichte, row, gId);
                const int b = id > 0 ? betreuteZeile.value(id, -1) : -1;
                const int e = id > 0 ? einrichtungZeile.value(id, -1) : -1;

                inhalt.neueZeile();
                inhalt.setze(zLfdNr, inhalt.zeilen());
                inhalt.setze(zBetreuteId, id);
                inhalt.setze(zNzs, textAn(gerichte, row, gNzs));
                inhalt.setze(zAmtsgericht, textAn(gerichte, row, gName));
                inhalt.setze(zStichtag, frist);
                inhalt.setze(zTage, tage);
                inhalt.setze(zStatus, StichtagStatusText(tage));
                if (b >= 0) {
                    inhalt.setze(zVorname, textAn(betreute, b, bVorname));
                    inhalt.setze(zNachname, textAn(betreute, b, bNachname));
                } else {
                    inhalt.setze(zNachname, QStringLiteral("BetreuteID ") + QString::number(id));
                }
                if (e >= 0)
                    inhalt.setze(zEinrichtung, textAn(einrichtungen, e, eName));
                inhalt.setze(zHinweis, tage < 0    ? QStringLiteral("bitte prüfen")
                                       : tage == 0 ? QStringLiteral("heute erledigen")
                                                   : QStringLiteral("vormerken"));
            }
            if (inhalt.zeilen() == 0)
                hinweisZeile(QStringLiteral("Keine überfälligen und keine Stichtage in den nächsten 30 Tagen gefunden."));
        }
    }
    inhalt.uebernehmen();
}

QList<StichtagGridSpalte> StichtagGridSpalten() {
    return {
        {QStringLiteral("NZS"), QStringLiteral("Geschäftszeichen"), 155},
        {QStringLiteral("Vorname"), QStringLiteral("Vorname"), 110},
        {QStringLiteral("Nachname"), QStringLiteral("Nachname"), 145},
        {QStringLiteral("Amtsgericht"), QStringLiteral("Amtsgericht"), 190},
        {QStringLiteral("Stichtag"), QStringLiteral("Stichtag"), 100},
        {QStringLiteral("Tage"), QStringLiteral("Tage"), 60},
        {QStringLiteral("Status"), QStringLiteral("Status"), 165},
        {QStringLiteral("Einrichtung"), QStringLiteral("Einrichtung"), 160},
        {QStringLiteral("Hinweis"), QStringLiteral("Hinweis"), 150},
    };
}
