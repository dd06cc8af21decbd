// The profile's office settings: TLS required for every server elsewhere, values
// quoted for libpq, the settings kept owner-only.
#include "buero/bueroeinstellungen.h"

#include "basis/apperror.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

TEST(BueroEinstellungen, TlsMitGeprueftemZertifikatFuerJedenServerAusserDiesemComputer) {
    struct Fall {
        const char *host;
        bool lokal;
    };
    const Fall faelle[] = {{"", true},
                           {"localhost", true},
                           {"127.0.0.1", true},
                           {"::1", true},
                           {"/run/postgresql", true},
                           {"localhost,127.0.0.1", true},
                           {"buero.example", false},
                           {"192.0.2.7", false},
                           {"localhost.evil", false},
                           {"127.irgendwas.example", false},
                           {"127.0.0.1.example", false},
                           {"localhost,buero.example", false},
                           {"127.0.0.1,192.0.2.7", false}};
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.host);
        buero::BueroEinstellungen e;
        e.host = QString::fromLatin1(f.host);
        e.datenbank = QStringLiteral("kanzlei");
        e.benutzer = QStringLiteral("anna");
        EXPECT_EQ(buero::istLokal(e.host), f.lokal);
        if (f.lokal) {
            EXPECT_TRUE(buero::verbindungsText(e).contains(QStringLiteral("sslmode=prefer")));
            continue;
        }
        // Without the office's CA certificate: refused, saying what to ask for.
        try {
            buero::verbindungsText(e);
            ADD_FAILURE() << "ohne CA-Zertifikat";
        } catch (const AppError &fehler) {
            EXPECT_TRUE(fehler.text().contains(QStringLiteral("CA-Zertifikat des Büros"))) << fehler.text().toStdString();
        }
        e.caZertifikat = QStringLiteral("/etc/kanzlei/ca.crt");
        const QString text = buero::verbindungsText(e);
        EXPECT_TRUE(text.contains(QStringLiteral("sslmode=verify-full sslrootcert='/etc/kanzlei/ca.crt'"))) << text.toStdString();
        // The connection itself applies the rule to any text (the administration's).
        EXPECT_EQ(buero::gesicherteVerbindungsangabe(QStringLiteral("host='%1' dbname=kanzlei sslmode=require sslrootcert=/ca.crt").arg(e.host)),
                  QStringLiteral("dbname='kanzlei' host='%1' sslrootcert='/ca.crt' sslmode=verify-full").arg(e.host));
        EXPECT_THROW(buero::gesicherteVerbindungsangabe(QStringLiteral("host='%1' dbname=kanzlei sslmode=require").arg(e.host)), AppError);
    }
    EXPECT_EQ(buero::gesicherteVerbindungsangabe(QStringLiteral("host=/run/postgresql dbname=kanzlei")),
              QStringLiteral("host=/run/postgresql dbname=kanzlei"));
    EXPECT_EQ(buero::gesicherteVerbindungsangabe(QStringLiteral("postgresql://verwaltung@buero.example/kanzlei?sslrootcert=/ca.crt")),
              QStringLiteral("user='verwaltung' dbname='kanzlei' host='buero.example' sslrootcert='/ca.crt' sslmode=verify-full"));
}

TEST(BueroEinstellungen, WerteWerdenFuerLibpqGeschuetzt) {
    buero::BueroEinstellungen e;
    e.host = QStringLiteral("db.buero");
    e.port = 6543;
    e.datenbank = QStringLiteral("kanzlei x");
    e.benutzer = QStringLiteral("o'neil");
    e.caZertifikat = QStringLiteral("/home/o'neil/CA des Büros.crt");
    EXPECT_EQ(buero::verbindungsText(e, QStringLiteral("a b\\c")),
              QStringLiteral("host='db.buero' port=6543 dbname='kanzlei x' user='o\\'neil' password='a b\\\\c' "
                             "sslmode=verify-full sslrootcert='/home/o\\'neil/CA des Büros.crt' connect_timeout=5 "
                             "application_name=Kuravio"));
}

TEST(BueroEinstellungen, WerdenNurFuerDenBesitzerGespeichertUndWiederGelesen) {
    EXPECT_EQ(buero::ladeBueroEinstellungen(), buero::BueroEinstellungen{});
    buero::BueroEinstellungen e{true, QStringLiteral("db.buero"), 6543, QStringLiteral("kanzlei"), QStringLiteral("anna"),
                                QStringLiteral("/etc/kanzlei/ca.crt")};
    buero::speichereBueroEinstellungen(e);
    EXPECT_EQ(buero::ladeBueroEinstellungen(), e);
    EXPECT_EQ(QFileInfo(buero::einstellungsDatei()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(testsupport::readAll(buero::einstellungsDatei()).contains("passw"));
}

TEST(BueroEinstellungen, EinUnerreichbarerSchluesselbundIstKeinFehlendesSchluesselpaar) {
    // A new pair would drop the person's copy of the office key: only a pair truly not
    // stored may be replaced. (Each test runs in a process of its own, so no keyring
    // connection was made before.)
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kuravio-kein-bus");
    const buero::BueroEinstellungen e{true, QStringLiteral("db.buero"), 5432, QStringLiteral("kanzlei"), QStringLiteral("anna")};
    EXPECT_THROW(buero::ladeSchluesselpaar(e), AppError);
}
