// The connection to the office database: every statement with a time limit, a table
// locked by a member refused with a text naming the holder instead of a frozen
// program, and TLS with the server's certificate checked for every server elsewhere.
#include "buero/bueroanmeldung.h"
#include "buerotest.h"

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <future>

TEST_F(BueroTest, JedeAnweisungHatZeitgrenzenAuchNachDemWiederverbinden) {
    auto anna = als(QStringLiteral("anna"));
    const auto einstellungen = [&] {
        return anna->ausfuehren(QStringLiteral("SELECT current_setting('lock_timeout'), current_setting('statement_timeout'), "
                                               "current_setting('DateStyle')"));
    };
    {
        const buero::PgErgebnis r = einstellungen();
        EXPECT_EQ(r.text(0, 0), QStringLiteral("2s"));
        EXPECT_EQ(r.text(0, 1), QStringLiteral("30s"));
    }
    cluster()->stoppeSofort();
    ASSERT_TRUE(cluster()->startenErneut());
    ASSERT_TRUE(anna->pruefen()); // notices the loss and connects again
    const buero::PgErgebnis r = einstellungen();
    EXPECT_EQ(r.text(0, 0), QStringLiteral("2s"));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("30s"));
    EXPECT_EQ(r.text(0, 2), QStringLiteral("ISO, YMD"));
}

TEST_F(BueroTest, EineGesperrteTabelleHaeltDasProgrammNichtAufUndNenntWer) {
    auto anna = als(QStringLiteral("anna"));
    neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    auto bernd = als(QStringLiteral("bernd"));
    bernd->ausfuehren(QStringLiteral("BEGIN"));
    bernd->ausfuehren(QStringLiteral("LOCK TABLE cdsbetreute IN ACCESS EXCLUSIVE MODE"));

    std::future<QString> antwort = std::async(std::launch::async, [&] {
        try {
            anna->ausfuehren(QStringLiteral("SELECT count(*) FROM cdsbetreute"));
            return QStringLiteral("gelesen");
        } catch (const AppError &e) {
            return e.text();
        }
    });
    const bool rechtzeitig = antwort.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    EXPECT_TRUE(rechtzeitig) << "das Programm wartet ohne Ende auf die Sperre";
    const QString text = rechtzeitig ? antwort.get() : QString();
    bernd->ausfuehren(QStringLiteral("ROLLBACK"));
    if (!rechtzeitig)
        antwort.get();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Bürodatenbank ist gerade gesperrt (von bernd)."))) << text.toStdString();
    // Afterwards the connection works as before.
    EXPECT_EQ(anna->ausfuehren(QStringLiteral("SELECT count(*) FROM cdsbetreute")).text(0, 0), QStringLiteral("1"));
}

namespace {

bool openssl(const QStringList &argumente, const QString &ordner) {
    QProcess p;
    p.setWorkingDirectory(ordner);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), argumente);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "openssl " << argumente.join(' ').toStdString() << ": " << p.readAll().toStdString();
    return ok;
}

// A CA of its own in `ordner`: "<name>.crt" and "<name>.key".
bool neueCa(const QString &ordner, const QString &name) {
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", name + ".key",
                    "-out", name + ".crt", "-days", "2", "-subj", "/CN=" + name},
                   ordner);
}

} // namespace

class BueroTlsTest : public BueroTest {};

TEST_F(BueroTlsTest, EntfernterServerNurMitGeprueftemZertifikat) {
    const QString ordner = testsupport::freshDir(QStringLiteral("tls"));
    // A loopback address other than 127.0.0.1: a server "elsewhere" for the program.
    const QString adresse = QStringLiteral("127.%1.%2.%3")
                                .arg(QRandomGenerator::global()->bounded(1, 250))
                                .arg(QRandomGenerator::global()->bounded(1, 250))
                                .arg(QRandomGenerator::global()->bounded(2, 250));
    ASSERT_TRUE(neueCa(ordner, QStringLiteral("buero-ca")));
    ASSERT_TRUE(neueCa(ordner, QStringLiteral("fremde-ca")));
    QFile ext(ordner + "/server.ext");
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:" + adresse.toLatin1() + "\n");
    ext.close();
    ASSERT_TRUE(openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out",
                         "server.csr", "-subj", "/CN=" + adresse},
                        ordner));
    ASSERT_TRUE(openssl({"x509", "-req", "-in", "server.csr", "-CA", "buero-ca.crt", "-CAkey", "buero-ca.key", "-CAcreateserial", "-out",
                         "server.crt", "-days", "2", "-extfile", "server.ext"},
                        ordner));
    QString grund;
    ASSERT_TRUE(cluster()->mitTls(adresse, ordner + "/server.crt", ordner + "/server.key", &grund)) << grund.toStdString();

    // The profile: with the office's CA over TLS; with another CA or none, refused.
    buero::BueroEinstellungen e{true, adresse, 5432, db, QStringLiteral("anna"), ordner + "/buero-ca.crt"};
    const auto verschluesselt = [](buero::PgVerbindung &v) {
        return v.ausfuehren(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).text(0, 0);
    };
    auto v = buero::verbindeMitBuero(e, QString());
    EXPECT_EQ(verschluesselt(*v), QStringLiteral("t"));
    e.caZertifikat = ordner + "/fremde-ca.crt";
    EXPECT_THROW(buero::verbindeMitBuero(e, QString()), AppError);
    e.caZertifikat.clear();
    try {
        buero::verbindeMitBuero(e, QString());
        ADD_FAILURE() << "ohne CA-Zertifikat verbunden";
    } catch (const AppError &fehler) {
        EXPECT_TRUE(fehler.text().contains(QStringLiteral("CA-Zertifikat"))) << fehler.text().toStdString();
    }

    // The administration's connection text follows the same rule, whatever it asks for.
    const QString admin = QStringLiteral("host=%1 dbname=%2 user=%3 connect_timeout=5").arg(adresse, db, testsupport::PgCluster::verwalter());
    buero::PgVerbindung verwaltung(admin + " sslmode=disable sslrootcert=" + ordner + "/buero-ca.crt");
    EXPECT_EQ(verschluesselt(verwaltung), QStringLiteral("t"));
    EXPECT_THROW(buero::PgVerbindung(admin + " sslmode=require sslrootcert=" + ordner + "/fremde-ca.crt"), AppError);
    EXPECT_THROW(buero::PgVerbindung(admin + " sslmode=require"), AppError);
    EXPECT_THROW(buero::PgVerbindung("host=localhost," + adresse + " dbname=" + db + " sslmode=prefer"), AppError);
}
