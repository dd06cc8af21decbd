// `kuravio-buero` as the administrator runs it: a process of its own, on the computer
// of a person of the office, reading the program's settings and keyring entries (run in
// a private D-Bus session with its own keyring by mit_schluesselbund.sh).
#include "buero/bueroanmeldung.h"
#include "buero/buerodatenhaltung.h"
#include "buero/buerosicherung.h"
#include "buero/verbindung.h"

#include "datensaetze.h"
#include "pgcluster.h"
#include "protect/protect.h"
#include "store/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Lauf {
    int rc = -1;
    QString aus, fehler;
};

// Runs the built kuravio-buero with the environment of this process (its HOME and
// configuration folders), changed by `umgebung`.
Lauf kuravioBuero(const QStringList &argumente, const QByteArray &eingabe = {}, const QMap<QString, QString> &umgebung = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = umgebung.begin(); it != umgebung.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KURAVIO_BUERO), argumente);
    Lauf l;
    if (!p.waitForStarted(10000))
        return l;
    if (!eingabe.isEmpty())
        p.write(eingabe);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return l;
    }
    l.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    l.aus = QString::fromUtf8(p.readAllStandardOutput());
    l.fehler = QString::fromUtf8(p.readAllStandardError());
    return l;
}

class KuravioBueroTest : public ::testing::Test {
protected:
    static std::unique_ptr<testsupport::PgCluster> &cluster() {
        static std::unique_ptr<testsupport::PgCluster> c;
        return c;
    }
    static QString &grund() {
        static QString g;
        return g;
    }
    static void SetUpTestSuite() {
        if (!cluster() && grund().isEmpty())
            cluster() = testsupport::PgCluster::starten(&grund());
    }
    static void TearDownTestSuite() { cluster().reset(); }

    void SetUp() override {
        ASSERT_EQ(qgetenv("KURAVIO_SCHLUESSELBUND_TEST"), "1") << "nur im privaten Schlüsselbund ausführen";
        if (!cluster()) {
            if (testsupport::pgProgrammOrdner().isEmpty())
                GTEST_SKIP() << grund().toStdString();
            FAIL() << grund().toStdString();
        }
        cluster()->leeren(); // a login belongs to one office of a server
    }

    // An office set up and a guardian taken in, both by the command; the guardian's
    // program started once on it (her key pair and the office key made).
    QString bueroMit(const QString &rolle, buero::BueroEinstellungen *einstellungen) {
        const QString db = cluster()->neueDatenbank();
        const QString verbindung = cluster()->verbindung(testsupport::PgCluster::verwalter(), db);
        Lauf l = kuravioBuero({"einrichten", verbindung});
        EXPECT_EQ(l.rc, 0) << l.fehler.toStdString();
        EXPECT_EQ(l.aus, "Die Bürodatenbank ist eingerichtet.\n");
        l = kuravioBuero({"person", verbindung, rolle, "betreuer", "Kerstin Kraus", "--passwort-aus-eingabe"}, "geheim 1\n");
        EXPECT_EQ(l.rc, 0) << l.fehler.toStdString();
        EXPECT_TRUE(l.aus.startsWith("Kerstin Kraus (" + rolle + ") ist aufgenommen.")) << l.aus.toStdString();
        *einstellungen = {true, cluster()->ordner(), 5432, db, rolle};
        buero::speichereBueroEinstellungen(*einstellungen);
        buero::oeffneBuero(*einstellungen);
        return verbindung;
    }
};

} // namespace

TEST_F(KuravioBueroTest, EntfernenLiestDieEinstellungenDesProgrammsUndLegtNieEinSchluesselpaarAn) {
    buero::BueroEinstellungen kerstin;
    const QString verbindung = bueroMit(QStringLiteral("kerstin"), &kerstin);
    ASSERT_FALSE(HasFailure());
    {
        const buero::BueroZugang zugang = buero::oeffneBuero(kerstin);
        TDataModule3 ordner;
        setzeSaetze(ordner.cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
        setzeSaetze(ordner.cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"IBAN", "DE02120300000000202051"}}});
        buero::uebertrageInBuerodatenbank(*zugang.verbindung, buero::tabellenDesModuls(ordner), zugang.bueroSchluessel);
    }
    Lauf l = kuravioBuero({"person", verbindung, "ludwig", "betreuer", "Ludwig Lang"});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    l = kuravioBuero({"zuordnen", verbindung, "3", "ludwig"});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_EQ(l.aus, "Betreute(r) 3 ist ludwig zugeordnet.\n");
    const std::optional<buero::Schluesselpaar> paar = buero::ladeSchluesselpaar(kerstin);
    ASSERT_TRUE(paar);

    // The settings copied to a configuration without Kerstin's keyring entries: the
    // command refuses instead of leaving a new key with the office.
    const QString andere = testsupport::freshDir(QStringLiteral("andere-konfiguration"));
    QDir().mkpath(andere + "/Kuravio");
    ASSERT_TRUE(QFile::copy(buero::einstellungsDatei(), andere + "/Kuravio/Buerobetrieb.json"));
    l = kuravioBuero({"entfernen", verbindung, "ludwig"}, {}, {{QStringLiteral("XDG_CONFIG_HOME"), andere}});
    EXPECT_EQ(l.rc, 1);
    EXPECT_TRUE(l.fehler.contains("kein Schlüsselpaar des Büros")) << l.fehler.toStdString();
    const buero::BueroZugang vorher = buero::oeffneBuero(kerstin); // her copy of the office key is still there
    EXPECT_EQ(vorher.bueroSchluessel.neueste(), 1);

    // On Kerstin's computer, with the program's settings: done.
    l = kuravioBuero({"entfernen", verbindung, "ludwig"});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    // Ludwig never started the program, so he never held the office key: nothing to seal anew.
    EXPECT_EQ(l.aus, "ludwig kann sich nicht mehr anmelden; ludwig hatte den Büroschlüssel nicht, neu zu versiegeln war nichts.\n");
    const std::optional<buero::Schluesselpaar> danach = buero::ladeSchluesselpaar(kerstin);
    ASSERT_TRUE(danach);
    EXPECT_EQ(danach->oeffentlich, paar->oeffentlich);
    EXPECT_EQ(buero::oeffneBuero(kerstin).bueroSchluessel.neueste(), 1);
}

TEST_F(KuravioBueroTest, WiederherstellenBringtEinBackupInDieLeereBuerodatenbank) {
    // An office backup with a ward and its account, the bank data protected.
    const QString archiv = testsupport::freshDir(QStringLiteral("sicherung")) + QStringLiteral("/XML_Backup.zip");
    {
        TDataModule3 modul;
        setzeSaetze(modul.cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
        modul.cdsKonten->close(); // widened as the data folder's loading does
        ErweitereCdsFeldgroessenFuerVerschluesselung(modul.cdsKonten);
        setzeSaetze(modul.cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"IBAN", "DE02120300000000202051"}}});
        ASSERT_GT(buero::schreibeBueroXmlBackup(modul, archiv), 0);
    }
    buero::BueroEinstellungen kerstin;
    const QString verbindung = bueroMit(QStringLiteral("kerstin"), &kerstin);
    ASSERT_FALSE(HasFailure());

    // The administration's connection must name the database the program works with.
    const QString andere = cluster()->verbindung(testsupport::PgCluster::verwalter(), cluster()->neueDatenbank());
    Lauf l = kuravioBuero({"wiederherstellen", andere, archiv});
    EXPECT_EQ(l.rc, 1);
    EXPECT_TRUE(l.fehler.contains("Es wurde nichts übertragen.")) << l.fehler.toStdString();

    l = kuravioBuero({"wiederherstellen", verbindung, archiv});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_TRUE(l.aus.startsWith("In die Bürodatenbank übertragen:\n")) << l.aus.toStdString();
    const buero::BueroZugang zugang = buero::oeffneBuero(kerstin);
    TDataModule3 modul;
    for (const auto &[ds, t] : buero::tabellenDesModuls(modul)) {
        if (t.dataset != QLatin1String("cdsKonten"))
            continue;
        const QList<buero::ServerSatz> saetze = buero::leseTabelle(*zugang.verbindung, t);
        ASSERT_EQ(saetze.size(), 1);
        const int iban = int(std::find_if(t.felder.begin(), t.felder.end(), [](const auto &f) { return f.name == "IBAN"; }) -
                             t.felder.begin());
        const QString versiegelt = saetze[0].werte[iban].toString();
        EXPECT_GT(buero::generationDesWerts(versiegelt), 0) << versiegelt.toStdString();
        EXPECT_EQ(buero::oeffneWert(zugang.bueroSchluessel, "cdsKonten.IBAN", versiegelt), QStringLiteral("DE02120300000000202051"));
    }

    // Once more: the office database is not empty any more, nothing is moved in.
    l = kuravioBuero({"wiederherstellen", verbindung, archiv});
    EXPECT_EQ(l.rc, 1);
    EXPECT_EQ(cluster()->psql(QStringLiteral("kerstin"), kerstin.datenbank, QStringLiteral("SELECT count(*) FROM cdsbetreute")), "1");

    // A wrong call shows the usage.
    l = kuravioBuero({"wiederherstellen", verbindung});
    EXPECT_EQ(l.rc, 2);
    EXPECT_TRUE(l.fehler.contains("kuravio-buero wiederherstellen VERBINDUNG ARCHIV")) << l.fehler.toStdString();
}
