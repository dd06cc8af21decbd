// Two data modules in one process, each kept by the office database under its own
// person: a data folder's records moved in, loaded by both, a change of one refused
// to the other, and the data folder as the default keeping.
#include "buero/bueroschluessel.h"
#include "buero/buerodatenhaltung.h"
#include "buerotest.h"

#include "datensaetze.h"
#include "fakeservices.h"
#include "platform/protection.h"
#include "store/aktenlesen.h"
#include "store/store.h"
#include "suche/suchindex.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <thread>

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
        ohneGrundbuero();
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
    // A new record's key from the server is none of the ones moved in.
    EXPECT_GT(buero::buche(*anna, betreuteTabelle(), {QVariant(), QStringLiteral("Neu"), QStringLiteral("Neu")}, std::nullopt).schluessel, 0);
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT count(*) FROM cdsbetreute")), QStringLiteral("3"));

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

// An office of an older version lacks a new dataset's table: the program says what to
// do and loads the rest; set up again, the office has it and the program loads it.
TEST_F(DatenhaltungTest, EinerAelterenBuerodatenbankFehlendeTabellenWerdenGenanntUndNachgeholt) {
    verwalter->skript(QStringLiteral("DROP TABLE cdskontobank"));
    buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*ordner), schluessel);
    auto modul = std::make_unique<TDataModule3>();
    buero::BueroDatenhaltung haltung(als(QStringLiteral("anna")), *modul, schluessel);
    const QStringList gemeldet = haltung.ladeAlles();
    EXPECT_TRUE(meldungen.log.isEmpty()) << "the keeping shows nothing itself";
    ASSERT_EQ(gemeldet.size(), 1) << gemeldet.join('\n').toStdString();
    EXPECT_TRUE(gemeldet[0].startsWith(QStringLiteral("Die Bürodatenbank ist älter als dieses Programm: ihr fehlen die Tabellen für ")))
        << gemeldet[0].toStdString();
    EXPECT_TRUE(gemeldet[0].contains(QStringLiteral("kuravio-buero einrichten")));
    EXPECT_EQ(modul->cdsKonten->recordCount(), 1);

    QList<buero::Tabelle> tabellen;
    for (const auto &[ds, t] : buero::tabellenDesModuls(*modul))
        tabellen << t;
    EXPECT_EQ(buero::richteEin(*verwalter, tabellen), buero::Einrichtung::Aktualisiert);
    EXPECT_EQ(haltung.ladeAlles(), QStringList());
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
    QList<buero::Konflikt> clarasKonflikte;
    claras.setzeKonfliktMelder([&](const buero::Konflikt &k) { clarasKonflikte.append(k); });
    EXPECT_EQ(annas->ladeAlles() + claras.ladeAlles(), QStringList());
    for (TDataModule3 *m : {modulAnna.get(), modulClara.get()}) {
        EXPECT_EQ(m->cdsBetreute->recordCount(), 2);
        EXPECT_EQ(wert(m->cdsKonten, "KontoID", 5, "IBAN").toString(), QStringLiteral("DE02120300000000202051"));
    }

    // Both change the account; Anna posts first, Clara's change is refused at once with Anna's values.
    aendere(modulAnna->cdsKonten, "KontoID", 5, "KontoStand", 99.0);
    aendere(modulClara->cdsKonten, "KontoID", 5, "Kreditinstitut", QStringLiteral("Volksbank"));
    QStringList fehler;
    EXPECT_TRUE(AktiveDatenhaltung().speichereAlles(fehler)) << fehler.join('\n').toStdString();
    ASSERT_EQ(clarasKonflikte.size(), 1);
    EXPECT_EQ(clarasKonflikte[0].buchung.meldung, QStringLiteral("Dieser Eintrag wurde inzwischen von Anna Albers geändert."));
    const int stand = buero::tabelleFuer(QStringLiteral("cdsKonten"), std::as_const(*modulClara->cdsKonten).fieldDefs()).feldIndex("KontoStand");
    EXPECT_EQ(clarasKonflikte[0].buchung.aktuell->werte[stand].toDouble(), 99.0);
    EXPECT_EQ(wert(modulClara->cdsKonten, "KontoID", 5, "Kreditinstitut").toString(), QStringLiteral("Sparkasse"));

    // Clara's new ward and Anna's deletion of an account reach the other after loading.
    modulClara->cdsBetreute->append();
    modulClara->cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Neumann"));
    modulClara->cdsBetreute->post();
    const qint64 neu = modulClara->cdsBetreute->fieldByName("BetreuteID")->asLargeInt();
    ASSERT_TRUE(modulAnna->cdsKonten->locate("KontoID", 5));
    modulAnna->cdsKonten->remove();
    fehler.clear();
    EXPECT_TRUE(claras.speichereAlles(fehler)) << fehler.join('\n').toStdString(); // posted already
    EXPECT_TRUE(annas->speichereAlles(fehler)) << fehler.join('\n').toStdString();
    annas->ladeAlles();
    EXPECT_EQ(wert(modulAnna->cdsBetreute, "BetreuteID", neu, "Nachname").toString(), QStringLiteral("Neumann"));
    claras.ladeAlles();
    EXPECT_FALSE(modulClara->cdsKonten->locate("KontoID", 5));
    EXPECT_TRUE(claras.speichereAlles(fehler));
}

namespace {
bool hat(const Dataset *ds, const QString &schluesselFeld, qint64 id) {
    for (const QVariant &v : ds->storedColumn(ds->findFieldDef(schluesselFeld)))
        if (v.toLongLong() == id)
            return true;
    return false;
}
// A new record posted to the dataset; returns its key as the dataset holds it after the post.
qint64 neu(Dataset *ds, const QString &schluesselFeld, const QList<QPair<QString, QVariant>> &werte) {
    ds->append();
    for (const auto &[feld, w] : werte)
        ds->fieldByName(feld)->setValue(w);
    ds->post();
    return ds->fieldByName(schluesselFeld)->asLargeInt();
}
} // namespace

// The accounts are shown per ward: the ward first, then the account.
void aendereKonto(TDataModule3 &m, qint64 betreute, qint64 konto, const QString &feld, const QVariant &neu) {
    ASSERT_TRUE(m.cdsBetreute->locate("BetreuteID", betreute));
    aendere(m.cdsKonten, "KontoID", konto, feld, neu);
}
QVariant kontoWert(TDataModule3 &m, qint64 betreute, qint64 konto, const QString &feld) {
    if (!m.cdsBetreute->locate("BetreuteID", betreute))
        return QStringLiteral("<fehlt>");
    return wert(m.cdsKonten, "KontoID", konto, feld);
}

// Two programs of one office, each a data module kept by the office database.
class ZweiProgrammeTest : public DatenhaltungTest {
protected:
    void SetUp() override {
        DatenhaltungTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*ordner), schluessel);
        anna = std::make_unique<TDataModule3>();
        clara = std::make_unique<TDataModule3>();
        haltungAnna = std::make_unique<buero::BueroDatenhaltung>(als(QStringLiteral("anna")), *anna, schluessel);
        haltungClara = std::make_unique<buero::BueroDatenhaltung>(als(QStringLiteral("clara")), *clara, schluessel);
        haltungAnna->ladeAlles();
        haltungClara->ladeAlles();
        haltungClara->setzeKonfliktMelder([this](const buero::Konflikt &k) { gemeldet.append(k); });
    }
    void TearDown() override {
        haltungAnna.reset();
        haltungClara.reset();
        anna.reset();
        clara.reset();
        DatenhaltungTest::TearDown();
    }
    QString server(const QString &sql) { return cluster()->psql(QStringLiteral("anna"), db, sql); }
    // Bernd, another guardian of the office, makes a ward of his own; returns its key.
    qint64 betreuterVonBernd(const QString &nachname) {
        buero::legePersonAn(*verwalter, QStringLiteral("bernd"), buero::PersonArt::Betreuer, QStringLiteral("Bernd Brandt"));
        return cluster()
            ->psql(QStringLiteral("bernd"), db,
                   QStringLiteral("INSERT INTO cdsbetreute (\"Nachname\") VALUES ('%1') RETURNING \"BetreuteID\"").arg(nachname))
            .section('\n', 0, 0)
            .toLongLong();
    }

    std::unique_ptr<TDataModule3> anna, clara;
    std::unique_ptr<buero::BueroDatenhaltung> haltungAnna, haltungClara;
    QList<buero::Konflikt> gemeldet;
};

TEST_F(ZweiProgrammeTest, JederEintragGehtSofortZumServerUndEinKonfliktZeigtDenStandDesServers) {
    aendereKonto(*anna, 3, 5, "KontoStand", 99.0);
    EXPECT_EQ(server(QStringLiteral("SELECT \"KontoStand\" FROM cdskonten WHERE \"KontoID\" = 5")), QStringLiteral("99"));

    // Clara had not seen Anna's change: hers is refused, her dataset shows the server's values.
    aendereKonto(*clara, 3, 5, "Kreditinstitut", QStringLiteral("Volksbank"));
    ASSERT_EQ(gemeldet.size(), 1);
    EXPECT_EQ(gemeldet[0].dataset, QStringLiteral("cdsKonten"));
    EXPECT_EQ(gemeldet[0].buchung.meldung, QStringLiteral("Dieser Eintrag wurde inzwischen von Anna Albers geändert."));
    EXPECT_EQ(clara->cdsKonten->state(), DatasetState::Browse);
    EXPECT_EQ(kontoWert(*clara, 3, 5, "KontoStand").toDouble(), 99.0);
    EXPECT_EQ(kontoWert(*clara, 3, 5, "Kreditinstitut").toString(), QStringLiteral("Sparkasse"));
    EXPECT_EQ(server(QStringLiteral("SELECT \"Kreditinstitut\" FROM cdskonten WHERE \"KontoID\" = 5")), QStringLiteral("Sparkasse"));
    // With the current values her change goes through.
    aendereKonto(*clara, 3, 5, "Kreditinstitut", QStringLiteral("Volksbank"));
    EXPECT_EQ(gemeldet.size(), 1);
    EXPECT_EQ(server(QStringLiteral("SELECT \"Kreditinstitut\" || ' ' || \"KontoStand\" FROM cdskonten WHERE \"KontoID\" = 5")),
              QStringLiteral("Volksbank 99"));

    // New records get their keys from the server, never the same twice; a new ward's key
    // is in the dataset at once, so an account posted after it refers to it.
    const qint64 a = neu(anna->cdsBetreute, "BetreuteID", {{"Nachname", "Arndt"}});
    const qint64 c = neu(clara->cdsBetreute, "BetreuteID", {{"Nachname", "Christ"}});
    EXPECT_GT(a, 17);
    EXPECT_GT(c, 17);
    EXPECT_NE(a, c);
    const qint64 konto = neu(clara->cdsKonten, "KontoID", {{"BetreuteID", c}, {"Kreditinstitut", "Postbank"}});
    EXPECT_GT(konto, 5);
    EXPECT_EQ(server(QStringLiteral("SELECT \"BetreuteID\" FROM cdskonten WHERE \"KontoID\" = %1").arg(konto)), QString::number(c));
    EXPECT_EQ(server(QStringLiteral("SELECT \"Nachname\" FROM cdsbetreute WHERE \"BetreuteID\" = %1").arg(c)), QStringLiteral("Christ"));
    EXPECT_FALSE(haltungAnna->hatUngesendetes());
    EXPECT_FALSE(haltungClara->hatUngesendetes());

    // A deletion goes at once too; deleting what was changed meanwhile is refused and the record stays.
    ASSERT_TRUE(warteBis([&] { return hat(anna->cdsKonten, "KontoID", konto); }, 1000));
    aendereKonto(*anna, c, konto, "KontoStand", 1.0);
    ASSERT_TRUE(clara->cdsBetreute->locate("BetreuteID", c));
    ASSERT_TRUE(clara->cdsKonten->locate("KontoID", konto));
    clara->cdsKonten->remove();
    ASSERT_EQ(gemeldet.size(), 2);
    EXPECT_EQ(gemeldet[1].buchung.meldung, QStringLiteral("Dieser Eintrag wurde inzwischen von Anna Albers geändert."));
    EXPECT_EQ(kontoWert(*clara, c, konto, "KontoStand").toDouble(), 1.0);
    ASSERT_TRUE(clara->cdsKonten->locate("KontoID", konto));
    clara->cdsKonten->remove();
    EXPECT_EQ(server(QStringLiteral("SELECT count(*) FROM cdskonten WHERE \"KontoID\" = %1").arg(konto)), QStringLiteral("0"));
}

TEST_F(ZweiProgrammeTest, AenderungenErscheinenBeimAnderenOhneSeineEingabeZuStoeren) {
    // Clara looks at a filtered list of wards and types into an account of one.
    clara->cdsBetreute->setFilter(QStringLiteral("BetreuteID > 10"));
    clara->cdsBetreute->setFiltered(true);
    ASSERT_TRUE(clara->cdsBetreute->locate("BetreuteID", 17));
    const qint64 konto = neu(clara->cdsKonten, "KontoID", {{"BetreuteID", 17}, {"Kreditinstitut", "Sparkasse"}});
    ASSERT_TRUE(warteBis([&] { return hat(anna->cdsKonten, "KontoID", konto); }, 1000));
    clara->cdsKonten->edit();
    clara->cdsKonten->fieldByName("Kreditinstitut")->setValue(QStringLiteral("Getippt"));

    QElapsedTimer uhr;
    uhr.start();
    const qint64 a = neu(anna->cdsBetreute, "BetreuteID", {{"Nachname", "Arndt"}});
    aendere(anna->cdsBetreute, "BetreuteID", 3, "Nachname", QStringLiteral("Anders")); // hidden by Clara's filter
    aendereKonto(*anna, 17, konto, "KontoStand", 50.0);
    EXPECT_TRUE(warteBis([&] { return hat(clara->cdsBetreute, "BetreuteID", a); }, 1000));
    EXPECT_LT(uhr.elapsed(), 1000);
    EXPECT_TRUE(warteBis([&] {
        return clara->cdsBetreute->storedColumn(clara->cdsBetreute->findFieldDef("Nachname")).contains(QStringLiteral("Anders"));
    }, 1000));
    // What Clara sees and types stays.
    EXPECT_TRUE(clara->cdsBetreute->isFiltered());
    EXPECT_EQ(clara->cdsBetreute->fieldByName("BetreuteID")->asLargeInt(), 17);
    EXPECT_EQ(clara->cdsBetreute->recordCount(), 2);
    EXPECT_EQ(clara->cdsKonten->state(), DatasetState::Edit);
    EXPECT_EQ(clara->cdsKonten->fieldByName("Kreditinstitut")->asString(), QStringLiteral("Getippt"));
    EXPECT_TRUE(gemeldet.isEmpty());

    // Her edit meets Anna's change when she posts it.
    clara->cdsKonten->post();
    ASSERT_EQ(gemeldet.size(), 1);
    EXPECT_EQ(wert(clara->cdsKonten, "KontoID", konto, "KontoStand").toDouble(), 50.0);
    EXPECT_EQ(wert(clara->cdsKonten, "KontoID", konto, "Kreditinstitut").toString(), QStringLiteral("Sparkasse"));

    // A deletion reaches her as well, also of a record her link does not show.
    ASSERT_TRUE(anna->cdsBetreute->locate("BetreuteID", 3));
    ASSERT_TRUE(anna->cdsKonten->locate("KontoID", 5));
    anna->cdsKonten->remove();
    EXPECT_TRUE(warteBis([&] { return !hat(clara->cdsKonten, "KontoID", 5); }, 1000));
    EXPECT_EQ(clara->cdsBetreute->fieldByName("BetreuteID")->asLargeInt(), 17);
}

TEST_F(ZweiProgrammeTest, EineHinweisnachrichtVerraetNichtsUndEineGefaelschteSchadetNicht) {
    buero::legePersonAn(*verwalter, QStringLiteral("bernd"), buero::PersonArt::Betreuer, QStringLiteral("Bernd Brandt"));
    auto bernd = als(QStringLiteral("bernd"));
    bernd->ausfuehren(QStringLiteral("LISTEN ") + buero::AENDERUNGSKANAL);
    const qint64 a = neu(anna->cdsBetreute, "BetreuteID", {{"Nachname", "Geheim"}});
    const auto gehoert = bernd->nachrichten(1000);
    ASSERT_FALSE(gehoert.isEmpty());
    for (const buero::PgNachricht &n : gehoert)
        EXPECT_EQ(n.text, QStringLiteral("cdsbetreute")); // no key, no version, no kind

    // Anyone may send on the channel: Clara's program only reads its own rows again.
    const int vorher = clara->cdsBetreute->recordCount();
    for (const QString &falsch : {QStringLiteral("cdsbetreute"), QStringLiteral("{\"tabelle\":\"cdskonten\",\"satz\":5}"),
                                  QStringLiteral("gibtsnicht"), QString()})
        bernd->ausfuehren(QStringLiteral("SELECT pg_notify($1, $2)"), {buero::AENDERUNGSKANAL, falsch});
    EXPECT_TRUE(warteBis([&] { return hat(clara->cdsBetreute, "BetreuteID", a); }, 1000));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(clara->cdsBetreute->recordCount(), vorher + 1);
    EXPECT_TRUE(hat(clara->cdsKonten, "KontoID", 5));
    EXPECT_TRUE(gemeldet.isEmpty());
    EXPECT_TRUE(meldungen.texts().isEmpty()) << meldungen.texts().join('\n').toStdString();
}

TEST_F(ZweiProgrammeTest, ServerMittenImBuchenGestopptNichtsVerlorenNichtsHalbGeschrieben) {
    QList<buero::Konflikt> annasKonflikte;
    haltungAnna->setzeKonfliktMelder([&](const buero::Konflikt &k) { annasKonflikte.append(k); });
    std::atomic<bool> gestoppt = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cluster()->stoppeSofort();
        gestoppt = true;
    });
    int n = 0;
    // Postings run until the server is gone and some more after that.
    for (int nachher = 0; nachher < 5 && n < 5000; ++n) {
        neu(anna->cdsKonten, "KontoID", {{"BetreuteID", 3}, {"Kreditinstitut", QStringLiteral("Bank %1").arg(n)}, {"KontoStand", n}});
        aendereKonto(*anna, 3, 5, "KontoStand", double(n));
        if (gestoppt)
            ++nachher;
    }
    stopper.join();
    EXPECT_TRUE(haltungAnna->hatUngesendetes());
    // A ward made while the server is lost, and an account of it.
    const qint64 w = neu(anna->cdsBetreute, "BetreuteID", {{"Nachname", "Offline"}});
    EXPECT_LT(w, 0);
    neu(anna->cdsKonten, "KontoID", {{"BetreuteID", w}, {"Kreditinstitut", QStringLiteral("Bank offline")}});
    // The booking protocol names its ward "RechnungID".
    neu(anna->cdsBuchgProtok, "ID", {{"RechnungID", w}, {"Art", QStringLiteral("offline")}});

    ASSERT_TRUE(cluster()->startenErneut());
    EXPECT_TRUE(warteBis([&] { return !haltungAnna->hatUngesendetes(); }, 10000));
    EXPECT_TRUE(gemeldet.isEmpty());
    EXPECT_TRUE(annasKonflikte.isEmpty()) << annasKonflikte.value(0).buchung.meldung.toStdString();

    // The server holds exactly what the program holds: every account once, whole.
    const QString aufDemServer = server(QStringLiteral(
        "SELECT string_agg(\"KontoID\" || ':' || \"BetreuteID\" || ':' || coalesce(\"Kreditinstitut\", '-') || ':' || "
        "coalesce(\"KontoStand\"::text, '-'), ',' ORDER BY \"KontoID\") FROM cdskonten"));
    QStringList imProgramm;
    const DataPacket p = anna->cdsKonten->toPacket();
    QList<QVector<QVariant>> zeilen = p.rows;
    const auto spalte = [&](const char *name) { return anna->cdsKonten->findFieldDef(QString::fromLatin1(name)); };
    std::sort(zeilen.begin(), zeilen.end(), [&](const auto &x, const auto &y) { return x[spalte("KontoID")].toLongLong() < y[spalte("KontoID")].toLongLong(); });
    for (const auto &z : zeilen)
        imProgramm << QStringLiteral("%1:%2:%3:%4")
                          .arg(z[spalte("KontoID")].toLongLong())
                          .arg(z[spalte("BetreuteID")].toLongLong())
                          .arg(z[spalte("Kreditinstitut")].isNull() ? QStringLiteral("-") : z[spalte("Kreditinstitut")].toString())
                          .arg(z[spalte("KontoStand")].isNull() ? QStringLiteral("-") : QString::number(z[spalte("KontoStand")].toDouble()));
    EXPECT_EQ(aufDemServer, imProgramm.join(','));
    EXPECT_EQ(server(QStringLiteral("SELECT count(*) FROM cdskonten WHERE \"Kreditinstitut\" LIKE 'Bank %'")), QString::number(n + 1));
    EXPECT_EQ(server(QStringLiteral("SELECT \"KontoStand\" FROM cdskonten WHERE \"KontoID\" = 5")), QString::number(n - 1));
    // The ward made offline has the server's key now, and its account refers to it.
    const QString offline = server(QStringLiteral("SELECT \"BetreuteID\" FROM cdsbetreute WHERE \"Nachname\" = 'Offline'"));
    EXPECT_GT(offline.toLongLong(), 17);
    EXPECT_TRUE(hat(anna->cdsBetreute, "BetreuteID", offline.toLongLong()));
    EXPECT_EQ(server(QStringLiteral("SELECT \"BetreuteID\" FROM cdskonten WHERE \"Kreditinstitut\" = 'Bank offline'")), offline);
    EXPECT_EQ(server(QStringLiteral("SELECT \"RechnungID\" FROM cdsbuchgprotok WHERE \"Art\" = 'offline'")), offline);
}

TEST_F(ZweiProgrammeTest, EineNachDerRueckkehrAbgelehnteEingabeBleibtImWiederherstellungsordner) {
    cluster()->stoppeSofort();
    // While the server is lost Clara enters an account of a ward nobody of hers sees:
    // the server refuses it once it is back.
    ASSERT_TRUE(clara->cdsBetreute->locate("BetreuteID", 3));
    neu(clara->cdsKonten, "KontoID", {{"BetreuteID", 3}, {"Kreditinstitut", QStringLiteral("Bank ohne Recht")}});
    clara->cdsKonten->edit();
    clara->cdsKonten->fieldByName("BetreuteID")->setValue(987654);
    clara->cdsKonten->post();
    EXPECT_TRUE(haltungClara->hatUngesendetes());
    ASSERT_TRUE(cluster()->startenErneut());
    EXPECT_TRUE(warteBis([&] { return !haltungClara->hatUngesendetes(); }, 10000));
    ASSERT_EQ(gemeldet.size(), 1);
    const QString meldung = gemeldet[0].buchung.meldung;
    const QString ordner = meldung.section(QStringLiteral("gesichert in:\n"), 1);
    ASSERT_FALSE(ordner.isEmpty()) << meldung.toStdString();
    EXPECT_TRUE(testsupport::readAll(ordner + QStringLiteral("/Konten.xml")).contains("Bank ohne Recht"));
}

TEST_F(ZweiProgrammeTest, EinZugeordneterBetreuterErscheintUndEinEntzogenerVerschwindet) {
    const qint64 fremd = betreuterVonBernd(QStringLiteral("Bernds"));
    ASSERT_GT(fremd, 0);
    EXPECT_FALSE(warteBis([] { return false; }, 300)); // the insert's notice comes and goes
    EXPECT_FALSE(hat(anna->cdsBetreute, "BetreuteID", fremd));
    // Assigned to Anna as well: no row changed, yet her program shows the ward within a second.
    buero::ordneBetreutenZu(*verwalter, fremd, QStringLiteral("anna"));
    EXPECT_TRUE(warteBis([&] { return hat(anna->cdsBetreute, "BetreuteID", fremd); }, 1000));
    EXPECT_EQ(wert(anna->cdsBetreute, "BetreuteID", fremd, "Nachname").toString(), QStringLiteral("Bernds"));
    // Taken away again: gone from her program, the others stay.
    verwalter->ausfuehren(QStringLiteral("DELETE FROM buero_betreuung WHERE betreute_id = $1 AND betreuer = 'anna'"), {fremd});
    EXPECT_TRUE(warteBis([&] { return !hat(anna->cdsBetreute, "BetreuteID", fremd); }, 1000));
    EXPECT_EQ(anna->cdsBetreute->recordCount(), 2);
}

// Another program in another process, connected as Clara, posts a ward.
TEST_F(ZweiProgrammeTest, EinAnderesProgrammBuchtUndSiehtNurSeineBetreuten) {
    const qint64 fremd = betreuterVonBernd(QStringLiteral("Fremd"));
    ASSERT_GT(fremd, 0);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(BUERO_POSTER), {cluster()->verbindung(QStringLiteral("clara"), db), QString::fromLatin1(schluessel.toHex()),
                                           QStringLiteral("Prozess"), QString::number(fremd)});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString aus = QString::fromUtf8(p.readAll()).trimmed();
    ASSERT_EQ(p.exitCode(), 0) << aus.toStdString();
    // It saw Anna's two wards, not Bernd's, and posted its own.
    const QStringList teile = aus.split(' ');
    ASSERT_EQ(teile.size(), 3) << aus.toStdString();
    EXPECT_EQ(teile[0], QStringLiteral("2"));
    EXPECT_EQ(teile[1], QStringLiteral("unsichtbar"));
    const qint64 neuId = teile[2].toLongLong();
    EXPECT_TRUE(warteBis([&] { return hat(anna->cdsBetreute, "BetreuteID", neuId); }, 1000));
    EXPECT_EQ(wert(anna->cdsBetreute, "BetreuteID", neuId, "Nachname").toString(), QStringLiteral("Prozess"));
    EXPECT_FALSE(hat(anna->cdsBetreute, "BetreuteID", fremd));
}

// The search of an office member runs over the wards the office database gives him:
// another guardian's ward is found neither by name, nor by a word of its records, nor
// by its account's IBAN.
TEST_F(DatenhaltungTest, DieSucheFindetNurDieEigenenBetreuten) {
    buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*ordner), schluessel);
    ordner.reset();
    buero::legePersonAn(*verwalter, QStringLiteral("bruno"), buero::PersonArt::Betreuer, QStringLiteral("Bruno Berg"));
    auto modul = std::make_unique<TDataModule3>();
    buero::BueroDatenhaltung bruno(als(QStringLiteral("bruno")), *modul, schluessel);
    bruno.ladeAlles();
    modul->cdsBetreute->append();
    modul->cdsBetreute->fieldByName("Nachname")->setValue(QStringLiteral("Bergmann"));
    modul->cdsBetreute->post();
    const int eigener = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    QStringList fehler;
    ASSERT_TRUE(bruno.speichereAlles(fehler)) << fehler.join('\n').toStdString();
    bruno.ladeAlles();

    QSet<int> sichtbar;
    for (const akte::Betreuter &b : StammdatenLesen(*modul, 0).betreute)
        sichtbar.insert(b.id);
    EXPECT_EQ(sichtbar, QSet<int>{eigener});
    Suchindex index(SuchindexPfad(testsupport::freshDir(QStringLiteral("brunos_daten"))));
    index.abgleichen(SuchbareStellen(*modul));
    for (const char *gesucht : {"Albers", "Zander", "Anton", "DE02120300000000202051"})
        EXPECT_TRUE(Suchen(index, *modul, QString::fromUtf8(gesucht), sichtbar).isEmpty()) << gesucht;
    // Even with another ward's key asked for, nothing of it is in his index.
    EXPECT_TRUE(index.suchen(QStringLiteral("Albers"), {3, 17, eigener}).isEmpty());
    ASSERT_EQ(Suchen(index, *modul, QStringLiteral("Bergmann"), sichtbar).size(), 1);
}
