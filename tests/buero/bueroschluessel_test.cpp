// The office key: sealed per person, given on only by someone who has it; the values
// sealed under it open only in their own column.
#include "buero/bueroschluessel.h"
#include "buerotest.h"

#include "platform/protection.h"

TEST_F(BueroTest, BueroschluesselNurVersiegeltAufDemServerUndNurVonEinemInhaberWeitergegeben) {
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    auto clara = als(QStringLiteral("clara"));
    const auto annasPaar = buero::neuesSchluesselpaar(), berndsPaar = buero::neuesSchluesselpaar(),
               clarasPaar = buero::neuesSchluesselpaar();
    buero::hinterlegeOeffentlichenSchluessel(*anna, annasPaar.oeffentlich);
    buero::hinterlegeOeffentlichenSchluessel(*bernd, berndsPaar.oeffentlich);
    buero::hinterlegeOeffentlichenSchluessel(*clara, clarasPaar.oeffentlich);

    // The office's first copy may come from anyone: Anna founds the office.
    const QByteArray schluessel = protection::newKey();
    buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("anna"));
    EXPECT_EQ(buero::holeBueroSchluessel(*anna, annasPaar), schluessel);
    EXPECT_FALSE(buero::holeBueroSchluessel(*anna, clarasPaar)) << "nur Annas Paar öffnet Annas Kopie";

    // Bernd has no copy and can give none; Anna gives Clara one.
    EXPECT_THROW(buero::gibBueroSchluesselWeiter(*bernd, protection::newKey(), QStringLiteral("clara")), AppError);
    EXPECT_FALSE(buero::holeBueroSchluessel(*clara, clarasPaar));
    buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("clara"));
    EXPECT_EQ(buero::holeBueroSchluessel(*clara, clarasPaar), schluessel);
    EXPECT_FALSE(buero::holeBueroSchluessel(*bernd, berndsPaar));

    // What the server holds never contains the key itself.
    const auto r = verwalter->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_schluesselkopien WHERE position($1::bytea in kopie) > 0"),
                                         {schluessel});
    EXPECT_EQ(r.zahl(0, 0), 0);
}

TEST(Bueroschluessel, WertOeffnetNurMitSeinemSchluesselInSeinerSpalte) {
    const QByteArray schluessel = protection::newKey();
    const QString versiegelt = buero::versiegleWert(schluessel, QStringLiteral("cdsKonten.IBAN"), QStringLiteral("DE02 1203 0000"));
    EXPECT_TRUE(versiegelt.startsWith(buero::BUERO_PREFIX));
    EXPECT_FALSE(versiegelt.contains(QStringLiteral("DE02")));
    EXPECT_EQ(buero::oeffneWert(schluessel, QStringLiteral("cdsKonten.IBAN"), versiegelt), QStringLiteral("DE02 1203 0000"));
    EXPECT_FALSE(buero::oeffneWert(schluessel, QStringLiteral("cdsKonten.BIC"), versiegelt));
    EXPECT_FALSE(buero::oeffneWert(protection::newKey(), QStringLiteral("cdsKonten.IBAN"), versiegelt));
    EXPECT_EQ(buero::oeffneWert(schluessel, QStringLiteral("cdsKonten.IBAN"), QStringLiteral("klar")), QStringLiteral("klar"));
    EXPECT_TRUE(buero::versiegleWert(schluessel, QStringLiteral("x"), QString()).isNull());
    // Two sealings of one value differ (fresh nonce): the server cannot see equal values.
    EXPECT_NE(buero::versiegleWert(schluessel, QStringLiteral("x"), QStringLiteral("a")),
              buero::versiegleWert(schluessel, QStringLiteral("x"), QStringLiteral("a")));
}
