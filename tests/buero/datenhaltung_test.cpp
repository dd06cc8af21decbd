// Two data modules in one process, each kept by the office database under its own
// person: a data folder's records moved in, loaded by both, a change of one refused
// to the other, and the data folder as the default keeping.
#include "buero/bueroschluessel.h"
#include "buero/buerodatenhaltung.h"
#include "buerotest.h"

#include "datensaetze.h"
#include "fakeservices.h"
#include "platform/protection.h"
#include "store/store.h"
#include "testsupport.h"

namespace {
QVariant wert(Dataset *ds, const QString &schluesselFeld, qint64 id, const QString &feld) {
    if (!ds->locate(schluesselFeld, id))
        return QStringLiteral("<fehlt>");
    return ds->fieldByName(feld)->value();
}
void aendere(Dataset *ds, const QString &schluesselFeld, qint64 id, const QString &feld, const QVariant &neu) {
    ASSERT_TRUE(ds->locate(schluesselFeld, id));
    ds->edit();
    ds->fieldByName(feld)->setValue(neu);
    ds->post();
}
} // namespace

class DatenhaltungTest : public BueroTest {
protected:
    void SetUp() override {
        BueroTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setProgrammOrdnerForTesting(testsupport::freshDir(QStringLiteral("programm")));
        ordner = std::make_unique<TDataModule3>();
        setzeSaetze(ordner->cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}},
                                          {{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}}});
        setzeSaetze(ordner->cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"Kreditinstitut", "Sparkasse"},
                                         {"IBAN", "DE02120300000000202051"}, {"KontoStand", 120.5}}});
        // A fresh office database made for the program's own datasets.
        db = cluster()->neueDatenbank();
        verwalter = std::make_unique<buero::PgVerbindung>(cluster()->verbindung(testsupport::PgCluster::verwalter(), db));
        QList<buero::Tabelle> tabellen;
        for (const auto &[ds, t] : buero::tabellenDesModuls(*ordner))
            tabellen << t;
        buero::legeSchemaAn(*verwalter, tabellen);
        buero::legePersonAn(*verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
        buero::legePersonAn(*verwalter, QStringLiteral("clara"), buero::PersonArt::Assistenz, QStringLiteral("Clara Conrad"));
        buero::setzeAssistenz(*verwalter, QStringLiteral("clara"), QStringLiteral("anna"));
        schluessel = protection::newKey();
    }
    void TearDown() override {
        SetzeDatenhaltung(nullptr);
        ordner.reset();
        setProgrammOrdnerForTesting({});
    }

    std::unique_ptr<TDataModule3> ordner;
    QByteArray schluessel;
    RecordingMessages meldungen;
};

TEST_F(DatenhaltungTest, DatenordnerWirdGanzOderGarNichtUebertragen) {
    auto anna = als(QStringLiteral("anna"));
    const auto anzahl = buero::uebertrageInBuerodatenbank(*anna, buero::tabellenDesModuls(*ordner), schluessel);
    ASSERT_FALSE(anzahl.isEmpty());
    EXPECT_EQ(anzahl.first(), qMakePair(QStringLiteral("cdsBetreute"), 2));
    EXPECT_TRUE(anzahl.contains(qMakePair(QStringLiteral("cdsKonten"), 1)));
    EXPECT_TRUE(buero::uebertragungsBericht(anzahl).startsWith(QStringLiteral("In die Bürodatenbank übertragen:\n")));
    EXPECT_TRUE(buero::uebertragungsBericht(anzahl).contains(QStringLiteral("\nKonten: 1")));
    // The server holds the bank data sealed only.
    const QString iban = cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT \"IBAN\" FROM cdskonten"));
    EXPECT_TRUE(iban.startsWith(buero::BUERO_PREFIX)) << iban.toStdString();
    EXPECT_FALSE(iban.contains(QStringLiteral("DE02")));
    // New keys from the server come after the ones moved in.
    EXPECT_EQ(buero::buche(*anna, betreuteTabelle(), {QVariant(), QStringLiteral("Neu"), QStringLiteral("Neu")}, std::nullopt).schluessel, 18);

    // A second transfer into the now filled database is refused whole.
    try {
        buero::uebertrageInBuerodatenbank(*anna, buero::tabellenDesModuls(*ordner), schluessel);
        ADD_FAILURE() << "keine Ablehnung";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Die Bürodatenbank ist nicht leer (cdsbetreute enthält schon Einträge). Es wurde nichts übertragen."));
    }
}

TEST_F(DatenhaltungTest, EintragOhneBetreutenVerhindertDieUebertragungGanz) {
    setzeSaetze(ordner->cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"Kreditinstitut", "Sparkasse"}},
                                    {{"KontoID", 6}, {"BetreuteID", 99}, {"Kreditinstitut", "Waise"}}});
    auto anna = als(QStringLiteral("anna"));
    try {
        buero::uebertrageInBuerodatenbank(*anna, buero::tabellenDesModuls(*ordner), schluessel);
        ADD_FAILURE() << "keine Ablehnung";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("cdsKonten: 1 Einträge gehören zu keinem Betreuten des Datenordners. Es wurde nichts übertragen."));
    }
    EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), db, QStringLiteral("SELECT count(*) FROM cdsbetreute")), QStringLiteral("0"));
    EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), db, QStringLiteral("SELECT count(*) FROM buero_betreuung")), QStringLiteral("0"));
}

TEST_F(DatenhaltungTest, ZweiDatenmoduleTeilenEineBuerodatenbank) {
    EXPECT_EQ(AktiveDatenhaltung().bezeichnung(), QStringLiteral("Datenordner"));
    buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*ordner), schluessel);
    ordner.reset();

    // Two programs: Anna's and her assistant's.
    auto modulAnna = std::make_unique<TDataModule3>();
    auto haltungAnna = std::make_unique<buero::BueroDatenhaltung>(als(QStringLiteral("anna")), *modulAnna, schluessel);
    auto *annas = haltungAnna.get();
    SetzeDatenhaltung(std::move(haltungAnna));
    EXPECT_EQ(AktiveDatenhaltung().bezeichnung(), QStringLiteral("Bürodatenbank"));
    auto modulClara = std::make_unique<TDataModule3>();
    buero::BueroDatenhaltung claras(als(QStringLiteral("clara")), *modulClara, schluessel);
    annas->ladeAlles();
    claras.ladeAlles();
    EXPECT_TRUE(meldungen.texts().isEmpty()) << meldungen.texts().join('\n').toStdString();
    for (TDataModule3 *m : {modulAnna.get(), modulClara.get()}) {
        EXPECT_EQ(m->cdsBetreute->recordCount(), 2);
        EXPECT_EQ(wert(m->cdsKonten, "KontoID", 5, "IBAN").toString(), QStringLiteral("DE02120300000000202051"));
    }

    // Both change the account; Anna saves first, Clara's change is refused with Anna's values.
    aendere(modulAnna->cdsKonten, "KontoID", 5, "KontoStand", 99.0);
    aendere(modulClara->cdsKonten, "KontoID", 5, "Kreditinstitut", QStringLiteral("Volksbank"));
    QStringList fehler;
    EXPECT_TRUE(AktiveDatenhaltung().speichereAlles(&fehler)) << fehler.join('\n').toStdString();
    EXPECT_FALSE(claras.speichereAlles(&fehler));
    EXPECT_EQ(fehler, QStringList{QStringLiteral("cdsKonten: Dieser Eintrag wurde inzwischen von Anna Albers geändert.")});
    ASSERT_EQ(claras.konflikte().size(), 1);
    const int stand = buero::tabelleFuer(QStringLiteral("cdsKonten"), std::as_const(*modulClara->cdsKonten).fieldDefs()).feldIndex("KontoStand");
    EXPECT_EQ(claras.konflikte()[0].buchung.aktuell->werte[stand].toDouble(), 99.0);

    // Clara's new ward and Anna's deletion of an account reach the other after loading.
    modulClara->cdsBetreute->append();
    modulClara->cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Neumann"));
    modulClara->cdsBetreute->post();
    const qint64 neu = modulClara->cdsBetreute->fieldByName("BetreuteID")->asLargeInt();
    ASSERT_TRUE(modulAnna->cdsKonten->locate("KontoID", 5));
    modulAnna->cdsKonten->remove();
    fehler.clear();
    EXPECT_FALSE(claras.speichereAlles(&fehler)); // the refused account again; the ward goes through
    EXPECT_TRUE(annas->speichereAlles(&fehler)) << fehler.join('\n').toStdString();
    annas->ladeAlles();
    EXPECT_EQ(wert(modulAnna->cdsBetreute, "BetreuteID", neu, "Nachname").toString(), QStringLiteral("Neumann"));
    claras.ladeAlles();
    EXPECT_FALSE(modulClara->cdsKonten->locate("KontoID", 5));
    EXPECT_TRUE(claras.speichereAlles(&fehler));
}
