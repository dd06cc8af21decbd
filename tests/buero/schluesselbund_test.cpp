// The office password and the person's key pair in a real Secret Service (run in a
// private D-Bus session with its own keyring by mit_schluesselbund.sh).
#include "buero/bueroeinstellungen.h"

#include <gtest/gtest.h>

TEST(BueroSchluesselbund, PasswortUndSchluesselpaarJeServerUndPerson) {
    ASSERT_EQ(qgetenv("KURAVIO_SCHLUESSELBUND_TEST"), "1") << "nur im privaten Schlüsselbund ausführen";
    const buero::BueroEinstellungen anna{true, QStringLiteral("db.buero"), 5432, QStringLiteral("kanzlei"), QStringLiteral("anna")};
    buero::BueroEinstellungen bernd = anna;
    bernd.benutzer = QStringLiteral("bernd");
    EXPECT_FALSE(buero::ladePasswort(anna));
    ASSERT_TRUE(buero::speicherePasswort(anna, QStringLiteral("gehe:im 1")));
    EXPECT_EQ(buero::ladePasswort(anna), QStringLiteral("gehe:im 1"));
    EXPECT_FALSE(buero::ladePasswort(bernd));

    const buero::Schluesselpaar paar = buero::neuesSchluesselpaar();
    ASSERT_TRUE(buero::speichereSchluesselpaar(anna, paar));
    const auto gelesen = buero::ladeSchluesselpaar(anna);
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->oeffentlich, paar.oeffentlich);
    EXPECT_EQ(gelesen->geheim, paar.geheim);
    EXPECT_FALSE(buero::ladeSchluesselpaar(bernd));
    EXPECT_EQ(buero::ladePasswort(anna), QStringLiteral("gehe:im 1")) << "das Schlüsselpaar ersetzt das Passwort nicht";
}
