/*
 * Tests the text layer over the protection service. DPAPIEncryptString turns a text into the
 * marker ENC:v1: followed by Base64 in lines of 76 characters, and DPAPIDecryptString reverses it.
 * Encryption leaves empty and already marked texts as they are. Decryption hands back unchanged
 * any text it cannot open, such as plain values, bad Base64, damaged blobs or another account's
 * values. Protection without a usable key raises AppError, while unprotection then passes values
 * through. The Catalogue tests cover name normalisation and which pairs of dataset and field count
 * as sensitive.
 */
#include "protect/protect.h"

#include "basis/apperror.h"
#include "protecttestsupport.h"

#include <QRegularExpression>

namespace {

using ValueTest = ProtectFixture;

TEST(Catalogue, NormalisedNames) {
    // Normalisation removes underscores and leading, inner and trailing blanks and upper-cases the
    // rest, so the BIC column with its 14 trailing blanks becomes BIC.
    EXPECT_EQ(FeldNameNormalisiert("Giro_IBAN"), "GIROIBAN");
    EXPECT_EQ(FeldNameNormalisiert("  giroiban "), "GIROIBAN");
    EXPECT_EQ(FeldNameNormalisiert("GIRO IBAN"), "GIROIBAN");
    EXPECT_EQ(FeldNameNormalisiert("BIC" + QString(14, ' ')), "BIC");
}

TEST(Catalogue, SensitivePairs) {
    struct Case {
        const char *dataset;
        QString field;
        bool sensitive;
    };
    // A field name counts only within its own dataset: IBAN is sensitive in cdsKonten but not in
    // cdsUserDat or cdsFinanzen. Dataset names are matched after trimming and ignoring case, but
    // an inner blank or an extra character prevents a match.
    const Case cases[] = {
        {"cdsKonten", "BIC" + QString(14, ' '), true},
        {"cdsKonten", "IBAN", true},
        {"cdsKonten", "Kreditinstitut", false},
        {"cdsUserDat", "IBAN", false},
        {"cdsUserDat", "PasswortHash", false},
        {"cdsFinanzen", "Giro_IBAN", true},
        {"cdsFinanzen", "LoginPasswort", true},
        {"cdsFinanzen", "IBAN", false},
        {"cdsLogin", "PasswortHash", true},
        {"cdsLogin", "Benutzer", true},
        {"cdsEinrichtung", "VerwahrIBAN", true},
        {"cdsBuchgZuordnung", "GegenIBAN", true},
        {"cdsBuchgZuordnung", "Kategorie", false},
        {" CDSKONTEN ", "iban", true},
        {"cdsKonten2", "IBAN", false},
        {"cds Konten", "IBAN", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IstSensiblesFeldName(c.dataset, c.field), c.sensitive) << c.dataset << " / " << c.field.toStdString();
}

TEST(Catalogue, ProtectedTextIsTheExactPrefix) {
    // The marker must stand at the very start, in exactly this case and version; text before it is
    // not skipped.
    EXPECT_TRUE(IstVerschluesseltText("ENC:v1:abc"));
    EXPECT_TRUE(IstVerschluesseltText("ENC:v1:"));
    EXPECT_FALSE(IstVerschluesseltText(" ENC:v1:abc"));
    EXPECT_FALSE(IstVerschluesseltText("enc:v1:abc"));
    EXPECT_FALSE(IstVerschluesseltText("ENC:v2:abc"));
    EXPECT_FALSE(IstVerschluesseltText(""));
}

TEST_F(ValueTest, RoundTripKeepsEveryLetter) {
    const QString values[] = {
        "Jürgen Müßig-Äöü ÄÖÜ ß",
        "DE89 3704 0044 0532 0130 00",
        "x",
        "Passwort mit € und 漢字 und 🙂",
        QString(600, QChar(u'ä')),
    };
    for (const QString &plain : values) {
        const QString enc = DPAPIEncryptString(plain);
        ASSERT_TRUE(enc.startsWith("ENC:v1:"));
        // A very short text may appear in the Base64 by chance, so the check starts above three
        // characters.
        if (plain.size() > 3) {
            EXPECT_FALSE(enc.contains(plain));
        }
        EXPECT_EQ(DPAPIDecryptString(enc), plain);
    }
}

TEST_F(ValueTest, StoredFormIsBase64InLinesOf76) {
    const QString enc = DPAPIEncryptString(QString(400, 'a'));
    // mid(7) skips the seven characters of the ENC:v1: marker.
    const QStringList lines = enc.mid(7).split("\r\n");
    ASSERT_GT(lines.size(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every line except the last is exactly 76 characters long; the last may be shorter.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(lines[i].size(), 76);
        }
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/=]+$").match(lines[i]).hasMatch());
    }
    EXPECT_FALSE(enc.mid(7).remove("\r\n").contains('\r'));
    EXPECT_FALSE(enc.mid(7).remove("\r\n").contains('\n'));

    // Readers ignore CR and LF wherever they stand.
    QString joined = enc;
    joined.remove('\r').remove('\n');
    EXPECT_EQ(DPAPIDecryptString(joined), QString(400, 'a'));
    // Breaks the text after the fifth Base64 character and adds a trailing CR, so the reader must
    // skip line ends wherever they stand.
    QString scattered = "ENC:v1:" + joined.mid(7, 5) + "\n\r\n" + joined.mid(12) + "\r";
    EXPECT_EQ(DPAPIDecryptString(scattered), QString(400, 'a'));
}

TEST_F(ValueTest, EmptyAndProtectedValuesAreLeftAlone) {
    EXPECT_EQ(DPAPIEncryptString(""), "");
    EXPECT_EQ(DPAPIDecryptString(""), "");
    // A text that already starts with the marker is not sealed again, even when it is no blob. So
    // encrypting twice gives the same result as once.
    EXPECT_EQ(DPAPIEncryptString("ENC:v1:vom Benutzer getippt"), "ENC:v1:vom Benutzer getippt");
    const QString enc = DPAPIEncryptString("geheim");
    EXPECT_EQ(DPAPIEncryptString(enc), enc);
    // A plain value is returned as it is by unprotection.
    EXPECT_EQ(DPAPIDecryptString("DE02120300000000202051"), "DE02120300000000202051");
}

TEST_F(ValueTest, ValuesThatCannotBeOpenedStayAsTheyAre) {
    const QString enc = DPAPIEncryptString("geheim");
    QString flipped = enc;
    // Changes index 20, which lies past the seven-character marker inside the Base64, to another
    // letter, so the blob's authentication fails.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    const QString cases[] = {
        "ENC:v1:",            // empty Base64 part
        "ENC:v1:vom Benutzer getippt",
        "ENC:v1:@@@@",
        "ENC:v1:AAAA",       // Base64, but no blob of ours
        "ENC:v1:äöü",
        flipped,             // damaged
        enc.left(enc.size() - 8),
    };
    // Each case comes back unchanged instead of throwing or returning an empty text.
    for (const QString &v : cases)
        EXPECT_EQ(DPAPIDecryptString(v), v) << v.toStdString();
}

TEST_F(ValueTest, ValueOfAnotherAccountSurvivesUnchanged) {
    const QString foreign = DPAPIEncryptString("fremdes Konto");
    useAccount(testsupport::freshDir("other-account"));
    // Another account's value is returned unopened and, since it carries the marker, is not sealed
    // a second time.
    EXPECT_EQ(DPAPIDecryptString(foreign), foreign);
    EXPECT_EQ(DPAPIEncryptString(foreign), foreign);
}

TEST_F(ValueTest, UnavailableServiceFailsProtectionAndPassesUnprotection) {
    const QString enc = DPAPIEncryptString("geheim");
    const QString blocked = testsupport::freshDir("blocked") + "/file";
    testsupport::writeAll(blocked, "x");
    // As in the protection tests, both folders lie below a regular file, so no key can be found or
    // made.
    useAccount(blocked + "/data");
    try {
        DPAPIEncryptString("geheim");
        FAIL() << "no failure";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "Der Schutzdienst für Bankdaten konnte nicht geladen werden. Bankdaten wurden nicht "
                            "verschluesselt.");
    }
    EXPECT_EQ(DPAPIDecryptString(enc), enc);
    // Empty and protected values never need the service.
    EXPECT_EQ(DPAPIEncryptString(""), "");
    EXPECT_EQ(DPAPIEncryptString(enc), enc);
}

} // namespace
