// Losing the server: the watcher says so and connects again; what was typed stays in
// memory, can be written to the recovery folder, and is posted once the server is back.
#include "buero/buerodatenhaltung.h"
#include "buero/waechter.h"
#include "buerotest.h"

#include "datensaetze.h"
#include "dataset/datapacket.h"
#include "fakeservices.h"
#include "platform/protection.h"
#include "store/store.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

TEST_F(BueroTest, WaechterMeldetAenderungenVerlustUndRueckkehr) {
    auto clara = als(QStringLiteral("clara"));
    buero::BueroWaechter waechter(*clara, 200);
    QStringList gehoert;
    int verloren = 0, zurueck = 0;
    QObject::connect(&waechter, &buero::BueroWaechter::geaendert,
                     [&](const QString &t) { gehoert << t; });
    QObject::connect(&waechter, &buero::BueroWaechter::verbindungVerloren, [&] { ++verloren; });
    QObject::connect(&waechter, &buero::BueroWaechter::verbindungZurueck, [&] { ++zurueck; });

    auto anna = als(QStringLiteral("anna"));
    neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    EXPECT_TRUE(warteBis([&] { return !gehoert.isEmpty(); }, 1000));
    EXPECT_EQ(gehoert, QStringList{QStringLiteral("cdsbetreute")}); // the table only: a hint, nothing of the row

    cluster()->stoppeSofort();
    EXPECT_TRUE(warteBis([&] { return verloren == 1; }, 5000));
    EXPECT_FALSE(waechter.erreichbar());
    ASSERT_TRUE(cluster()->startenErneut());
    EXPECT_TRUE(warteBis([&] { return zurueck == 1; }, 10000));
    EXPECT_TRUE(waechter.erreichbar());
    EXPECT_EQ(verloren, 1);

    // It listens again on the new connection.
    gehoert.clear();
    anna = als(QStringLiteral("anna"));
    neuerBetreuter(*anna, betreute, QStringLiteral("Berger"));
    EXPECT_TRUE(warteBis([&] { return !gehoert.isEmpty(); }, 1000));
}

TEST_F(BueroTest, OhneServerBleibtDieEingabeErhaltenUndGehtInDenWiederherstellungsordner) {
    setProgrammOrdnerForTesting(testsupport::freshDir(QStringLiteral("programm")));
    RecordingMessages meldungen;
    auto modul = std::make_unique<TDataModule3>();
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 3}, {"Nachname", "Albers"}}});
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"IBAN", "DE02120300000000202051"}}});
    ohneGrundbuero();
    db = cluster()->neueDatenbank();
    verwalter = std::make_unique<buero::PgVerbindung>(cluster()->verbindung(testsupport::PgCluster::verwalter(), db));
    QList<buero::Tabelle> tabellen;
    for (const auto &[ds, t] : buero::tabellenDesModuls(*modul))
        tabellen << t;
    buero::legeSchemaAn(*verwalter, tabellen);
    buero::legePersonAn(*verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
    const QByteArray schluessel = protection::newKey();
    buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*modul), schluessel);
    buero::BueroDatenhaltung haltung(als(QStringLiteral("anna")), *modul, schluessel);
    haltung.ladeAlles();

    cluster()->stoppeSofort();
    ASSERT_TRUE(modul->cdsKonten->locate("KontoID", 5));
    modul->cdsKonten->edit();
    modul->cdsKonten->fieldByName("Kreditinstitut")->setValue(QStringLiteral("Offline-Bank"));
    modul->cdsKonten->post();
    QStringList fehler;
    EXPECT_FALSE(haltung.speichereAlles(fehler));
    EXPECT_EQ(fehler, QStringList{QStringLiteral("Die Bürodatenbank ist nicht erreichbar. Die Änderungen sind noch nicht gebucht.")});

    // The recovery folder: owner-only, the bank data protected, the typed value there.
    const QString ordner = haltung.sichereInWiederherstellungsordner();
    EXPECT_TRUE(ordner.startsWith(BasisOrdner() + "/Wiederherstellung/"));
    EXPECT_EQ(QFileInfo(ordner).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    const QStringList dateien = QDir(ordner).entryList(QDir::Files);
    EXPECT_TRUE(dateien.contains(QStringLiteral("Konten.xml"))) << dateien.join(',').toStdString();
    const QByteArray konten = testsupport::readAll(ordner + "/Konten.xml");
    EXPECT_TRUE(konten.contains("Offline-Bank"));
    EXPECT_FALSE(konten.contains("DE02120300000000202051"));
    EXPECT_TRUE(konten.contains("ENC:v1:"));

    // Back online, the kept change is posted.
    ASSERT_TRUE(cluster()->startenErneut());
    fehler.clear();
    EXPECT_TRUE(haltung.speichereAlles(fehler)) << fehler.join('\n').toStdString();
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT \"Kreditinstitut\" FROM cdskonten")), QStringLiteral("Offline-Bank"));
    modul.reset();
}

TEST_F(BueroTest, VieleNachrichtenLesenHoechstensAlle200MillisekundenNeu) {
    auto modul = std::make_unique<TDataModule3>();
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 3}, {"Nachname", "Albers"}}});
    ohneGrundbuero();
    db = cluster()->neueDatenbank();
    verwalter = std::make_unique<buero::PgVerbindung>(cluster()->verbindung(testsupport::PgCluster::verwalter(), db));
    QList<buero::Tabelle> tabellen;
    for (const auto &[ds, t] : buero::tabellenDesModuls(*modul))
        tabellen << t;
    buero::legeSchemaAn(*verwalter, tabellen);
    buero::legePersonAn(*verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
    buero::legePersonAn(*verwalter, QStringLiteral("bernd"), buero::PersonArt::Betreuer, QStringLiteral("Bernd Brandt"));
    const QByteArray schluessel = protection::newKey();
    buero::uebertrageInBuerodatenbank(*als(QStringLiteral("anna")), buero::tabellenDesModuls(*modul), schluessel);
    buero::BueroDatenhaltung haltung(als(QStringLiteral("anna")), *modul, schluessel);
    haltung.ladeAlles();

    // Any member may send notices: 300 in 3 seconds, each naming a table of the program.
    auto bernd = als(QStringLiteral("bernd"));
    const int vorher = haltung.nachgeholt();
    QElapsedTimer zeit;
    zeit.start();
    for (int i = 0; i < 300; ++i) {
        bernd->ausfuehren(QStringLiteral("SELECT pg_notify($1, $2)"), {buero::AENDERUNGSKANAL, i % 2 ? QStringLiteral("cdsbetreute") : QStringLiteral("cdskonten")});
        QDeadlineTimer takt(10);
        while (!takt.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    warteBis([] { return false; }, 400);
    const qint64 dauer = zeit.elapsed();
    const int gelesen = haltung.nachgeholt() - vorher;
    EXPECT_GE(gelesen, 1);
    EXPECT_LE(gelesen, dauer / buero::BueroDatenhaltung::kNachholAbstandMs + 1) << "in " << dauer << " ms";
}
