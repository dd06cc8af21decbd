// The profile's office settings: TLS required for every server elsewhere, values
// quoted for libpq, the settings kept owner-only.
#include "buero/bueroeinstellungen.h"

#include "basis/apperror.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

TEST(BueroEinstellungen, TlsPflichtFuerJedenEntferntenServer) {
    struct Fall {
        const char *host;
        bool lokal;
    };
    const Fall faelle[] = {{"", true},           {"localhost", true},        {"127.0.0.1", true}, {"::1", true},
                           {"/run/postgresql", true}, {"buero.example", false}, {"192.0.2.7", false}, {"localhost.evil", false}};
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.host);
        buero::BueroEinstellungen e;
        e.host = QString::fromLatin1(f.host);
        e.datenbank = QStringLiteral("kanzlei");
        e.benutzer = QStringLiteral("anna");
        EXPECT_EQ(buero::istLokal(e.host), f.lokal);
        const QString text = buero::verbindungsText(e);
        EXPECT_EQ(text.contains(QStringLiteral("sslmode=require")), !f.lokal) << text.toStdString();
    }
}

TEST(BueroEinstellungen, WerteWerdenFuerLibpqGeschuetzt) {
    buero::BueroEinstellungen e;
    e.host = QStringLiteral("db.buero");
    e.port = 6543;
    e.datenbank = QStringLiteral("kanzlei x");
    e.benutzer = QStringLiteral("o'neil");
    EXPECT_EQ(buero::verbindungsText(e, QStringLiteral("a b\\c")),
              QStringLiteral("host='db.buero' port=6543 dbname='kanzlei x' user='o\\'neil' password='a b\\\\c' "
                             "sslmode=require connect_timeout=5 application_name=Kuravio"));
}

TEST(BueroEinstellungen, WerdenNurFuerDenBesitzerGespeichertUndWiederGelesen) {
    EXPECT_EQ(buero::ladeBueroEinstellungen(), buero::BueroEinstellungen{});
    buero::BueroEinstellungen e{true, QStringLiteral("db.buero"), 6543, QStringLiteral("kanzlei"), QStringLiteral("anna")};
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
