// The login check, the password hash, the upgrade of plain passwords and the repair
// of the login file.
#include "logintest.h"

#include "login/login.h"
#include "platform/protection.h"
#include "protect/protect.h"

#include <QDir>
#include <QFile>

namespace {

// A salt as the older program versions made them: a GUID in upper case with braces.
const QString kGuidSalz = QStringLiteral("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}");

// Exact error text raised when a found user's stored value is longer than 120 characters. Several
// tests compare against it verbatim, so it must match the login code's wording character for
// character.
const QString kZuLangFehler = QStringLiteral(
    "Der Benutzer wurde gefunden, aber der gespeicherte Passwortwert wirkt nicht wie ein normales "
    "Login-Passwort.\n\nWahrscheinlich wurde die Login-Datei von einem anderen Rechner kopiert oder "
    "verschluesselt uebertragen.");

// Builds the full repair question that LoginVersuch passes to the window's yes/no function: a
// fixed lead line, then the reason from the failed check, then the fixed question. The argument
// must be the exact failure text, for example kZuLangFehler or the wrong user/password line.
QString reparaturFrage(const QString &grund) {
    return QStringLiteral("Login war nicht erfolgreich.\n\n") + grund +
           QStringLiteral("\n\nWenn diese Meldung direkt nach dem Kopieren per Data Link auf den Laptop kommt, "
                          "ist sehr wahrscheinlich nur die lokale Login-Datei nicht passend lesbar.\n\n"
                          "Soll jetzt NUR die lokale DATA\\Login.xml gesichert und mit dem gerade eingegebenen "
                          "Benutzer/Passwort neu angelegt werden?\n\n"
                          "Wichtig: Das repariert nur den Login. Andere verschluesselte Bankdaten bleiben "
                          "unveraendert.");
}

// The records of cdsLogin as (Benutzer, PasswortHash) pairs, in stored order.
QList<QPair<QString, QString>> loginSaetze(Dataset *ds) {
    QList<QPair<QString, QString>> r;
    const DataPacket p = ds->toPacket();
    // Both column indices are looked up by field name once and then reused for every packet row.
    const int b = ds->findFieldDef(QStringLiteral("Benutzer"));
    const int h = ds->findFieldDef(QStringLiteral("PasswortHash"));
    for (const auto &row : p.rows)
        r.append({row[b].toString(), row[h].toString()});
    return r;
}

// A login file as the program reads it at start: loaded, then unprotected.
QList<QPair<QString, QString>> liesLoginDatei(const QString &path) {
    // Loading alone leaves protected values in their ENC:v1: form. Unprotecting after the load
    // turns them back into values that can be compared with plain names and hashes.
    Dataset ds(nullptr, QStringLiteral("cdsLogin"));
    ds.loadFromFile(path);
    EntschluessleSensibleFelder(&ds);
    return loginSaetze(&ds);
}

// Points the protection service at an account folder it cannot use, for the scope.
class SchutzdienstFehlt {
public:
    // Saves the current XDG_CONFIG_HOME and points it at a path that writeAll has made a regular
    // file, so no account folder can exist under it. resetForTesting makes the protection layer
    // pick up the changed environment. The destructor restores the saved value and resets again,
    // so tests after the scope get a working service.
    SchutzdienstFehlt() : m_alt(qgetenv("XDG_CONFIG_HOME")) {
        const QString keinOrdner = testsupport::freshDir(QStringLiteral("kein-konto")) + QStringLiteral("/datei");
        testsupport::writeAll(keinOrdner, "x");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(keinOrdner));
        protection::resetForTesting();
    }
    ~SchutzdienstFehlt() {
        qputenv("XDG_CONFIG_HOME", m_alt);
        protection::resetForTesting();
    }

private:
    QByteArray m_alt;
};

// Lists only files, sorted by name, so expected lists with a backup come in a fixed order. A
// directory, such as the one that blocks the backup name, is not listed.
QStringList dateienIn(const QString &dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

} // namespace

// ---- the stored password form

TEST(PasswortHash, HashIsSaltPipePasswordInUpperCaseHex) {
    // Stored form is SHA256$<salt>$<64 upper-case hex digits>. The salt goes into the value as
    // typed.
    EXPECT_EQ(HashPasswortMitSalt("Geheim1", "salz"),
              "SHA256$salz$771F94AB6AA9F25E14AF69178278E85931505CB1A8325FDA9BD022FDD0A92FF1");
    // UTF-8 bytes of salt and password
    EXPECT_EQ(HashPasswortMitSalt(QStringLiteral("Grüße"), QStringLiteral("Ä-Salz")),
              QStringLiteral("SHA256$Ä-Salz$01DD211982976B5AD1054C1183270B4F9404F6EA7E3A45011EA7178178A5AEF6"));
}

TEST(PasswortHash, TheOlderValueWithAGuidSaltHas110Characters) {
    // Worked length: 6 for SHA256, 1 for '$', 38 for the braced GUID (32 hex digits, 4 dashes, 2
    // braces), 1 for '$' and 64 hex digits make 110. This stays below the 120-character limit
    // checked later.
    EXPECT_EQ(HashPasswortMitSalt("x", kGuidSalz).size(), 110);
}

TEST(PasswortHash, StoredFormsAgainstTypedPasswords) {
    const QString gehasht = HashPasswortMitSalt("Geheim1", "{SALZ}");
    const QString kleineHex = QStringLiteral("SHA256$salz$771f94ab6aa9f25e14af69178278e85931505cb1a8325fda9bd022fdd0a92ff1");
    // Both the stored and the typed value are trimmed before comparing. Only an upper-case
    // "SHA256$" prefix selects the hashed path, and such a value needs a second '$' to ever match,
    // even when the same text is typed. Any other value, including a lower-case prefix, is
    // compared as plain text, exactly and case-sensitively.
    struct Fall {
        QString gespeichert;
        QString eingegeben;
        bool passt;
    } faelle[] = {
        {gehasht, "Geheim1", true},
        {gehasht, "  Geheim1 ", true}, // typed with surrounding blanks
        {" " + gehasht + " ", "Geheim1", true},
        {gehasht, "geheim1", false},
        {gehasht, "Geheim2", false},
        {kleineHex, "Geheim1", true}, // lower-case hex still matches
        {"SHA256$Geheim1", "Geheim1", false}, // no second "$": never matches
        {"SHA256$Geheim1", "SHA256$Geheim1", false},
        {"SHA256$", "", false},
        {"Geheim1", "Geheim1", true}, // plain form: exact
        {"Geheim1", " Geheim1 ", true},
        {"Geheim1", "geheim1", false},
        {"Geheim1", "GEHEIM1", false},
        {"sha256$salz$771F94AB6AA9F25E14AF69178278E85931505CB1A8325FDA9BD022FDD0A92FF1", "Geheim1", false},
    };
    // The failure message carries both values, so the failing row of the table can be identified.
    for (const Fall &f : faelle)
        EXPECT_EQ(PruefePasswortHash(f.gespeichert, f.eingegeben), f.passt)
            << f.gespeichert.toStdString() << " / " << f.eingegeben.toStdString();
}

// ---- the check against cdsLogin

class LoginPruefung : public LoginTest {
protected:
    // Replaces every cdsLogin row with the given pairs, numbering ID from 1 in the given order.
    void logins(const QList<QPair<QString, QString>> &saetze) {
        QList<QVariantMap> rows;
        int id = 1;
        for (const auto &s : saetze)
            rows.append({{"ID", id++}, {"Benutzer", s.first}, {"PasswortHash", s.second}});
        setzeSaetze(m().cdsLogin, rows);
    }
    // The file the upgrade writes to. One test checks that it equals HoleLoginDatei before relying
    // on it.
    QString loginDatei() const { return daten + "Login.xml"; }

    // The window's part: it asks the questions and then tells what the attempt returned.
    JaNeinFrage fragen() {
        // Answers come from the meldungen.answers queue. Tests that enqueue nothing rely on a No
        // answer, as the declined-welcome test shows.
        return [this](const QString &frage, MsgIcon icon) { return meldungen.askYesNo(kAppTitle, frage, icon); };
    }
    // Mirrors the window: LoginVersuch shows nothing itself, and its returned texts are shown
    // afterwards in order. Questions therefore appear in meldungen.log before the messages of the
    // same attempt.
    LoginErgebnis versuch(const QString &user, const QString &password) {
        const LoginAntwort antwort = LoginVersuch(user, password, fragen());
        for (const QString &text : antwort.meldungen)
            meldungen.showMessage(text);
        return antwort.ergebnis;
    }
};

TEST_F(LoginPruefung, PlainPasswordMatchesExactlyAndIsUpgradedToAProtectedHashInTheFile) {
    logins({{"Anna", "Geheim1"}});
    ASSERT_EQ(HoleLoginDatei(), loginDatei());

    // A wrong-case password fails, leaves the plain value in place and writes no file.
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Anna", "geheim1"));
    EXPECT_EQ(loginSaetze(m().cdsLogin)[0].second, "Geheim1");
    EXPECT_FALSE(QFile::exists(loginDatei()));

    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "Geheim1"));
    // After a match, the plain value is replaced by the Argon2id form. The record is posted back
    // to Browse, and the value is at most 120 characters, so it stays readable under the length
    // check.
    const QString neu = m().cdsLogin->findField("PasswortHash")->asString();
    EXPECT_TRUE(neu.startsWith("ARGON2ID$$argon2id$"));
    EXPECT_LE(neu.size(), 120);
    EXPECT_TRUE(PruefePasswortHash(neu, "Geheim1"));
    EXPECT_EQ(m().cdsLogin->state(), DatasetState::Browse);

    // On disk: protected values only.
    const QByteArray bytes = testsupport::readAll(loginDatei());
    ASSERT_FALSE(bytes.isEmpty());
    // The name, the hash prefix and the password never appear as plain bytes in the file. Reading
    // the file back and unprotecting it yields the new pair.
    EXPECT_FALSE(bytes.contains("Anna"));
    EXPECT_FALSE(bytes.contains("ARGON2ID$"));
    EXPECT_FALSE(bytes.contains("Geheim1"));
    EXPECT_TRUE(bytes.contains("ENC:v1:"));
    EXPECT_EQ(liesLoginDatei(loginDatei()), (QList<QPair<QString, QString>>{{"Anna", neu}}));

    // The hashed value goes on working and is not rewritten.
    QFile::remove(loginDatei());
    // With the file removed, a second login must not recreate it. This shows that a current hash
    // triggers no write.
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "Geheim1"));
    EXPECT_EQ(m().cdsLogin->findField("PasswortHash")->asString(), neu);
    EXPECT_FALSE(QFile::exists(loginDatei()));
}

TEST_F(LoginPruefung, UserNameInOtherCaseWithATrailingBlankMatches) {
    logins({{"Anna Muster", HashPasswortMitSalt("pw", kGuidSalz)}});
    // The user name is compared case-insensitively after trimming. A shorter name such as "Anna"
    // does not match "Anna Muster", so there is no prefix match.
    EXPECT_TRUE(PruefeLoginAusCdsLogin("anna MUSTER ", "pw"));
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Anna", "pw"));
}

TEST_F(LoginPruefung, TwoRecordsOfOneUserEitherPasswordOnlyTheMatchingRecordUpgraded) {
    // The setup is rebuilt on each pass. Both "Bob" and "bob " match "BOB", so only the password
    // decides which record wins.
    for (int welcher : {0, 1}) {
        SCOPED_TRACE(welcher);
        logins({{"Bob", "eins"}, {"bob ", "zwei"}});
        const QString pw = welcher == 0 ? "eins" : "zwei";
        EXPECT_TRUE(PruefeLoginAusCdsLogin("BOB", pw));
        // recNo counts from 1, so record index 0 is recNo 1. Only the matching record gets the new
        // hash; the other keeps its plain value.
        EXPECT_EQ(m().cdsLogin->recNo(), welcher + 1); // stays on the matching record
        const auto saetze = loginSaetze(m().cdsLogin);
        EXPECT_TRUE(PruefePasswortHash(saetze[welcher].second, pw));
        EXPECT_TRUE(saetze[welcher].second.startsWith(kArgon2idPrefix));
        EXPECT_EQ(saetze[1 - welcher].second, welcher == 0 ? "zwei" : "eins");
    }
}

TEST_F(LoginPruefung, TooLongStoredValueOfAFoundUserIsAnError) {
    // 7 characters of "ENC:v1:" plus 114 make 121, one over the limit, so the found user raises
    // kZuLangFehler.
    const QString unlesbar = "ENC:v1:" + QString(114, 'A'); // 121 characters
    logins({{"Anna", unlesbar}});
    try {
        PruefeLoginAusCdsLogin("Anna", "pw");
        FAIL() << "kein Fehler";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), kZuLangFehler);
    }
    // The length check applies only to the found user. Another name simply finds no match.
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Berta", "pw")); // another user: just no match

    // At exactly 120 characters the value is accepted and merely fails to match "pw". The limit is
    // therefore 120 allowed and 121 an error.
    logins({{"Anna", unlesbar.left(120)}}); // 120 characters are still readable
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Anna", "pw"));
}

TEST_F(LoginPruefung, EmptyOrMissingLoginDatasetIsAnError) {
    m().cdsLogin->createDataSet();
    // The rethrow inside EXPECT_THROW lets the test check both the error text and the exception
    // type.
    EXPECT_THROW(
        {
            try {
                PruefeLoginAusCdsLogin("Anna", "pw");
            } catch (const AppError &e) {
                EXPECT_EQ(e.text(), "In cdsLogin ist kein Benutzer gespeichert.");
                throw;
            }
        },
        AppError);

    // Without the data module, the check reports that cdsLogin is missing rather than that it is
    // empty.
    modul.reset();
    try {
        PruefeLoginAusCdsLogin("Anna", "pw");
        FAIL() << "kein Fehler";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "cdsLogin wurde nicht gefunden.");
    }
}

TEST_F(LoginPruefung, ClosedLoginDatasetIsReadFromItsProtectedFile) {
    logins({{"Anna", HashPasswortMitSalt("pw", "s")}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    // Closing is what makes the check reopen cdsLogin from the protected file at HoleLoginDatei.
    m().cdsLogin->close();
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "pw"));
}

TEST_F(LoginPruefung, FailedUpgradeWriteDoesNotStopTheLogin) {
    logins({{"Anna", "Geheim1"}});
    // While the guard is alive, writing the upgraded value fails. The login still succeeds, the
    // dataset is not left in edit state and no file appears.
    SchutzdienstFehlt fehlt;
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "Geheim1"));
    EXPECT_EQ(m().cdsLogin->state(), DatasetState::Browse);
    EXPECT_FALSE(QFile::exists(loginDatei()));
}

TEST_F(LoginPruefung, LoginFileNameIsTrimmedOrDefaultsToTheDataFolder) {
    // The stored file name is trimmed. A blank name, or no data module at all, falls back to
    // Login.xml in the data folder.
    m().cdsLogin->setFileName("  " + programm + "/anders/Login.xml ");
    EXPECT_EQ(HoleLoginDatei(), programm + "/anders/Login.xml");
    m().cdsLogin->setFileName("  ");
    EXPECT_EQ(HoleLoginDatei(), daten + "Login.xml");
    modul.reset();
    EXPECT_EQ(HoleLoginDatei(), daten + "Login.xml");
}

TEST_F(LoginPruefung, SetzeFeldTextSkipsMissingAndReadOnlyFields) {
    logins({{"Anna", "pw"}});
    m().cdsLogin->edit();
    // Missing fields, the read-only ID field and a null dataset are skipped without an error. Only
    // Bank changes, and ID keeps the 1 set by logins.
    SetzeFeldText(m().cdsLogin, "Bank", "Sparkasse");
    SetzeFeldText(m().cdsLogin, "ID", "77");
    SetzeFeldText(m().cdsLogin, "GibtEsNicht", "x");
    SetzeFeldText(nullptr, "Bank", "x");
    m().cdsLogin->post();
    EXPECT_EQ(m().cdsLogin->findField("Bank")->asString(), "Sparkasse");
    EXPECT_EQ(m().cdsLogin->findField("ID")->asInteger(), 1);
}

// ---- the login attempt and the repair

TEST_F(LoginPruefung, EmptyLoginDatasetWelcomesAndStoresTheFirstLoginThenTheSameDataLogIn) {
    m().cdsLogin->createDataSet();
    EXPECT_TRUE(KeinLoginGespeichert());
    // One Yes for the welcome question. The attempt still reports failure, so the user must type
    // the password again to confirm it.
    meldungen.answers.enqueue(true);

    // The password is trimmed to "Geheim 1", and its inner blank is kept.
    EXPECT_EQ(versuch("Anna", " Geheim 1 "), LoginErgebnis::Fehlgeschlagen);
    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
    EXPECT_EQ(meldungen.log[0].icon, MsgIcon::Question);
    EXPECT_EQ(meldungen.log[0].caption, kAppTitle);
    EXPECT_EQ(meldungen.log[0].text,
              "Willkommen bei Kuravio!\n\nEs ist noch keine Anmeldung gespeichert. Soll „Anna“ mit dem eingegebenen "
              "Passwort als Ihre Anmeldung angelegt werden?\n\nMit diesem Benutzernamen und Passwort melden Sie "
              "sich künftig an.");
    EXPECT_FALSE(meldungen.log[0].text.contains("Reparatur"));
    EXPECT_EQ(meldungen.log[1].kind, RecordedMessage::Message);
    EXPECT_EQ(meldungen.log[1].text,
              "Ihre Anmeldung wurde angelegt.\n\nBitte geben Sie zur Bestätigung das Passwort noch einmal ein.");
    EXPECT_FALSE(KeinLoginGespeichert());

    // The same data (the password trimmed either way) log in now.
    EXPECT_EQ(versuch("anna", "Geheim 1"), LoginErgebnis::Erfolg);
    EXPECT_EQ(meldungen.log.size(), 2);

    const QByteArray bytes = testsupport::readAll(loginDatei());
    EXPECT_FALSE(bytes.contains("Anna"));
    EXPECT_FALSE(bytes.contains("ARGON2ID$"));
    // Nothing existed before, so no backup is made and only the new Login.xml is present.
    EXPECT_EQ(dateienIn(daten), QStringList{"Login.xml"}); // nothing to back up, no leftovers
}

// The attempt shows nothing itself: the question goes to the window's function and
// the outcome comes back as text.
TEST_F(LoginPruefung, AttemptAsksThroughTheWindowAndReturnsWhatItTells) {
    m().cdsLogin->createDataSet();
    QStringList gefragt;
    // A lambda replaces fragen() to count the questions. The recorder's log stays empty, which
    // shows the attempt itself displays nothing.
    const LoginAntwort antwort = LoginVersuch("Anna", "pw", [&](const QString &frage, MsgIcon) {
        gefragt << frage;
        return true;
    });
    EXPECT_EQ(antwort.ergebnis, LoginErgebnis::Fehlgeschlagen);
    ASSERT_EQ(gefragt.size(), 1);
    EXPECT_TRUE(gefragt[0].startsWith("Willkommen bei Kuravio!"));
    EXPECT_EQ(antwort.meldungen,
              QStringList{"Ihre Anmeldung wurde angelegt.\n\nBitte geben Sie zur Bestätigung das Passwort noch einmal ein."});
    EXPECT_TRUE(meldungen.log.isEmpty());
}

TEST_F(LoginPruefung, DeclinedWelcomeStoresNothingAndAsksAgainNextTime) {
    m().cdsLogin->createDataSet();
    // No answer is enqueued, so the welcome is declined. The log holds only the question, with no
    // error message on top, and nothing is stored.
    EXPECT_EQ(versuch("Anna", "pw"), LoginErgebnis::Fehlgeschlagen);
    ASSERT_EQ(meldungen.log.size(), 1); // the guardian said no: no error on top
    EXPECT_FALSE(QFile::exists(loginDatei()));
    EXPECT_TRUE(KeinLoginGespeichert());
    EXPECT_EQ(versuch("Anna", "pw"), LoginErgebnis::Fehlgeschlagen);
    EXPECT_EQ(meldungen.log.size(), 2);
    EXPECT_TRUE(meldungen.log[1].text.startsWith("Willkommen bei Kuravio!"));
}

TEST_F(LoginPruefung, DeclinedRepairAfterAnErrorShowsTheError) {
    // A stored value past the length limit raises the error that leads to the repair question.
    logins({{"Anna", "ENC:v1:" + QString(114, 'A')}}); // unreadable: copied from another computer
    // The repair question is declined by the empty answer queue. The error is then shown with the
    // "Fehler beim Login:" lead.
    EXPECT_EQ(versuch("Anna", "pw"), LoginErgebnis::Fehlgeschlagen);
    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_EQ(meldungen.log[0].text, reparaturFrage(kZuLangFehler));
    EXPECT_EQ(meldungen.log[1].kind, RecordedMessage::Message);
    EXPECT_EQ(meldungen.log[1].text, "Fehler beim Login:\n\n" + kZuLangFehler);
}

// Nobody takes over a working login from the login window: whatever is typed and
// however often Yes is answered, the login file stays as it is.
TEST_F(LoginPruefung, WrongUserOrMistypedNameWithEveryAnswerYesLeavesTheLoginFileAsItWas) {
    // A working login with extra tax and bank fields is saved protected, and its bytes are kept
    // for the final comparison.
    setzeSaetze(m().cdsLogin, {{{"ID", 1}, {"Benutzer", "Anna Muster"}, {"PasswortHash", HashPasswort("Geheim1")},
                                {"SteuerNR", "12/345"}, {"IBAN", "DE02120300000000202051"}}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    const QByteArray vorher = testsupport::readAll(loginDatei());

    const QPair<QString, QString> versuche[] = {
        {"Mallory", "boese"}, {"Ana Muster", "Geheim1"}, {"Anna Muster", "geheim1"}};
    // Covered cases are a foreign user, a misspelled name and a wrong-case password. Four Yes
    // answers are offered each time and cleared afterwards, so no leftover answer reaches the next
    // attempt.
    for (const auto &[benutzer, passwort] : versuche) {
        for (int i = 0; i < 4; ++i)
            meldungen.answers.enqueue(true);
        EXPECT_EQ(versuch(benutzer, passwort), LoginErgebnis::FehlgeschlagenPasswortFalsch)
            << benutzer.toStdString();
        meldungen.answers.clear();
    }
    // A readable login that simply does not match produces neither a question nor a message.
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    EXPECT_FALSE(LoginReparaturMoeglich());
    meldungen.answers.enqueue(true);
    QStringList gemeldet;
    // A direct call to FrageLoginReparatur also refuses without asking and without reporting, even
    // with Yes queued.
    EXPECT_FALSE(FrageLoginReparatur("Mallory", "boese", "Benutzername oder Passwort ist falsch.", fragen(), gemeldet));
    EXPECT_TRUE(meldungen.log.isEmpty());
    EXPECT_TRUE(gemeldet.isEmpty());

    // The file bytes are unchanged, no backup exists, and the real login still works.
    EXPECT_EQ(testsupport::readAll(loginDatei()), vorher);
    EXPECT_EQ(dateienIn(daten), QStringList{"Login.xml"});
    EXPECT_EQ(versuch("anna muster", "Geheim1"), LoginErgebnis::Erfolg);
}

// A login file from another computer cannot be opened here: the repair is offered,
// and the new login keeps the tax and bank fields of the old one.
TEST_F(LoginPruefung, UnreadableLoginIsRepairedAndKeepsTaxAndBankFields) {
    // A fixed clock makes the backup's time-stamp suffix predictable.
    setClockForTesting(naiveDateTime(QDate(2026, 6, 24), QTime(14, 13, 5)));
    setzeSaetze(m().cdsLogin, {{{"ID", 1}, {"Benutzer", "Anna"}, {"PasswortHash", HashPasswort("Geheim1")},
                                {"SteuerNR", "12/345"}, {"SteuerID", "98765432101"}, {"Bank", "Volksbank"},
                                {"BIC", "GENODEF1XYZ"}, {"IBAN", "DE02120300000000202051"}}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    const QByteArray vorher = testsupport::readAll(loginDatei());
    const DataPacket gespeichert = readDataPacketFile(loginDatei());
    const QString alteIban = gespeichert.rows[0][m().cdsLogin->findFieldDef("IBAN")].toString();
    ASSERT_TRUE(alteIban.startsWith("ENC:v1:"));

    const QByteArray altesKonto = qgetenv("XDG_CONFIG_HOME");
    // A fresh account folder gives the protection service other keys, so the saved file can no
    // longer be unprotected, as on another computer.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testsupport::freshDir("anderer-rechner")));
    protection::resetForTesting();
    m().cdsLogin->close(); // the start on the other computer reads the file again

    meldungen.answers.enqueue(true);
    // The failed read shows up as wrong user or password, which leads to the repair question. Yes
    // repairs the login, yet this attempt still fails and the next one succeeds.
    EXPECT_EQ(versuch("Anna", "Geheim1"), LoginErgebnis::Fehlgeschlagen);
    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_EQ(meldungen.log[0].text, reparaturFrage("Benutzername oder Passwort ist falsch."));
    EXPECT_EQ(versuch("Anna", "Geheim1"), LoginErgebnis::Erfolg);

    Dataset *login = m().cdsLogin;
    ASSERT_EQ(login->recordCount(), 1);
    EXPECT_EQ(login->findField("SteuerNR")->asString(), "12/345");
    EXPECT_EQ(login->findField("SteuerID")->asString(), "98765432101");
    EXPECT_EQ(login->findField("Bank")->asString(), "Volksbank");
    // Plain fields are carried over readable. BIC and IBAN stay in their old protected form, and
    // the IBAN is byte-identical to the stored value.
    EXPECT_TRUE(login->findField("BIC")->asString().startsWith("ENC:v1:"));
    EXPECT_EQ(login->findField("IBAN")->asString(), alteIban); // kept for the key backup
    // The backup holds the exact old bytes under the time-stamped name.
    EXPECT_EQ(testsupport::readAll(daten + "Login.xml.backup_20260624_141305"), vorher);

    // The account folder is restored by hand here because no guard object covers this change.
    qputenv("XDG_CONFIG_HOME", altesKonto);
    protection::resetForTesting();
}

TEST(PasswortHash, OlderFormsAreAcceptedAndTheNewFormIsArgon2id) {
    const QString neu = HashPasswort("Geheim1");
    EXPECT_TRUE(neu.startsWith("ARGON2ID$$argon2id$")) << neu.toStdString();
    EXPECT_LE(neu.size(), 120);
    // Each call draws its own salt, so two hashes of one password differ. Only the Argon2id form
    // counts as current.
    EXPECT_NE(neu, HashPasswort("Geheim1")); // salted
    EXPECT_TRUE(IstAktuellerPasswortHash(neu));
    EXPECT_FALSE(IstAktuellerPasswortHash(HashPasswortMitSalt("Geheim1", "s")));
    EXPECT_FALSE(IstAktuellerPasswortHash("Geheim1"));
    struct Fall {
        QString gespeichert;
        QString eingegeben;
        bool passt;
    } faelle[] = {
        {neu, "Geheim1", true},    {neu, " Geheim1 ", true}, {neu, "geheim1", false},
        {" " + neu + " ", "Geheim1", true},
        {neu.left(neu.size() - 2), "Geheim1", false}, // damaged
        {"ARGON2ID$", "", false},  {"ARGON2ID$Geheim1", "Geheim1", false},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(PruefePasswortHash(f.gespeichert, f.eingegeben), f.passt) << f.gespeichert.toStdString();
}

TEST_F(LoginPruefung, Sha256ValueIsUpgradedToArgon2idAtTheNextLogin) {
    const QString alt = HashPasswortMitSalt("Geheim1", kGuidSalz);
    logins({{"Anna", alt}});
    // A failed login leaves the SHA-256 value untouched.
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Anna", "falsch"));
    EXPECT_EQ(loginSaetze(m().cdsLogin)[0].second, alt); // a failed login upgrades nothing
    // The correct password upgrades the value to Argon2id and writes it protected to the login
    // file.
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "Geheim1"));
    const QString neu = loginSaetze(m().cdsLogin)[0].second;
    EXPECT_TRUE(neu.startsWith(kArgon2idPrefix));
    EXPECT_EQ(liesLoginDatei(loginDatei()), (QList<QPair<QString, QString>>{{"Anna", neu}}));
    // A further login keeps the new value unchanged.
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Anna", "Geheim1"));
    EXPECT_EQ(loginSaetze(m().cdsLogin)[0].second, neu); // not rewritten again
}

TEST_F(LoginPruefung, RepairKeepsTheOldFileAsTimeStampedBackupAndWritesOneLogin) {
    setClockForTesting(naiveDateTime(QDate(2026, 6, 24), QTime(14, 13, 5)));
    logins({{"Alt", "altesPasswort"}, {"Zweiter", "x"}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    const QByteArray alt = testsupport::readAll(loginDatei());

    QString info;
    // Name and password are trimmed before storing, so the user "Neu" logs in with "pw".
    ASSERT_TRUE(LegeLokalenLoginNeuAn(" Neu ", " pw ", info)) << info.toStdString();
    EXPECT_EQ(info, "Die lokale Login-Datei wurde neu angelegt:\n" + loginDatei() +
                        "\n\nDie alte Datei wurde als .backup_... gesichert.");

    // The old file is renamed to the time-stamped backup, and the new file holds exactly one
    // login.
    EXPECT_EQ(dateienIn(daten), (QStringList{"Login.xml", "Login.xml.backup_20260624_141305"}));
    EXPECT_EQ(testsupport::readAll(daten + "Login.xml.backup_20260624_141305"), alt);

    const auto inDatei = liesLoginDatei(loginDatei());
    ASSERT_EQ(inDatei.size(), 1);
    EXPECT_EQ(inDatei[0].first, "Neu");
    EXPECT_TRUE(PruefePasswortHash(inDatei[0].second, "pw"));
    EXPECT_TRUE(inDatei[0].second.startsWith(kArgon2idPrefix));

    // cdsLogin holds the new login, readable.
    EXPECT_TRUE(m().cdsLogin->isActive());
    EXPECT_EQ(loginSaetze(m().cdsLogin), inDatei);
    EXPECT_TRUE(PruefeLoginAusCdsLogin("neu", "pw"));
    EXPECT_FALSE(PruefeLoginAusCdsLogin("Alt", "altesPasswort"));
}

TEST_F(LoginPruefung, BackupNameTakenLeavesTheOldFileWholeAndTheLoginsInMemory) {
    setClockForTesting(naiveDateTime(QDate(2026, 6, 24), QTime(14, 13, 5)));
    logins({{"Alt", "altesPasswort"}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    const QByteArray alt = testsupport::readAll(loginDatei());
    // A directory at the backup name makes the rename fail.
    ASSERT_TRUE(QDir().mkpath(daten + "Login.xml.backup_20260624_141305"));

    QString info;
    EXPECT_FALSE(LegeLokalenLoginNeuAn("Neu", "pw", info));
    EXPECT_EQ(info, "Die alte Login.xml konnte nicht gesichert/umbenannt werden.");
    EXPECT_EQ(testsupport::readAll(loginDatei()), alt);
    // The new file is removed again and the old one is untouched. The blocking directory is not
    // listed by dateienIn.
    EXPECT_EQ(dateienIn(daten), QStringList{"Login.xml"}); // the new file is gone again
    // The logins in memory are kept, so the old login still works.
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Alt", "altesPasswort"));
}

TEST_F(LoginPruefung, BackupOfAPlainLoginFileHoldsItsValuesProtected) {
    setClockForTesting(naiveDateTime(QDate(2026, 6, 24), QTime(14, 13, 5)));
    logins({{"Alt", "altesPasswort"}});
    // Saved without protection, as earlier program versions did.
    m().cdsLogin->saveToFile(loginDatei(), XmlFormat::Utf8); // as earlier versions left it
    QString info;
    ASSERT_TRUE(LegeLokalenLoginNeuAn("Neu", "pw", info)) << info.toStdString();
    const QString backup = daten + "Login.xml.backup_20260624_141305";
    // The backup is written protected, yet unprotecting it gives back the old pair.
    EXPECT_FALSE(testsupport::readAll(backup).contains("altesPasswort"));
    EXPECT_EQ(liesLoginDatei(backup), (QList<QPair<QString, QString>>{{"Alt", "altesPasswort"}}));
}

TEST_F(LoginPruefung, NewFileThatCannotBeWrittenLeavesTheOldFileWholeWithoutBackup) {
    logins({{"Alt", "altesPasswort"}});
    SpeichereDatasetGeschuetzt(m().cdsLogin, loginDatei());
    const QByteArray alt = testsupport::readAll(loginDatei());

    QString info;
    {
        // Inside this block the protection service is unusable, so the new file cannot be written.
        SchutzdienstFehlt fehlt;
        EXPECT_FALSE(LegeLokalenLoginNeuAn("Neu", "pw", info));
    }
    EXPECT_FALSE(info.isEmpty());
    // The old file is untouched and no backup exists. Once the guard ends, the old login still
    // works.
    EXPECT_EQ(testsupport::readAll(loginDatei()), alt);
    EXPECT_EQ(dateienIn(daten), QStringList{"Login.xml"});
    EXPECT_TRUE(PruefeLoginAusCdsLogin("Alt", "altesPasswort"));
}

TEST_F(LoginPruefung, RepairWithoutDataModuleFails) {
    // Without the data module the repair stops at once and reports that cdsLogin is missing.
    modul.reset();
    QString info;
    EXPECT_FALSE(LegeLokalenLoginNeuAn("Neu", "pw", info));
    EXPECT_EQ(info, "cdsLogin wurde nicht gefunden.");
}
