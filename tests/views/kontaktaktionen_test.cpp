// Contact and web commands through the recording shell, message and dialog seams.
#include "views/kontaktaktionen.h"

#include "dataset/dataset.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "testsupport.h"
#include "qstringprint.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

// Prefix of every refusal message; the refused address follows the two line breaks, as the
// expected messages below show.
const QString kNurWebUndMail =
    QStringLiteral("Diese Adresse wird nicht geöffnet, weil nur Web- und Mailadressen erlaubt sind:\n\n");

// Sets PATH for the lifetime of the object.
class PfadSetzen {
public:
    // Keeps the old value before replacing it; QFile::encodeName turns the path into the local
    // 8-bit file name encoding the environment expects.
    explicit PfadSetzen(const QString &pfad) : m_alt(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(pfad)); }
    // Restores the saved value at scope end, so later tests search with the original PATH again.
    ~PfadSetzen() { qputenv("PATH", m_alt); }

private:
    QByteArray m_alt;
};

// Creates missing parent folders, writes the content and then sets the permissions outright, so
// group and other bits end up cleared and only the owner may read and write, plus execute when
// ausfuehrbar is set.
void datei(const QString &pfad, const QByteArray &inhalt, bool ausfuehrbar) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    testsupport::writeAll(pfad, inhalt);
    QFileDevice::Permissions rechte = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (ausfuehrbar)
        rechte |= QFileDevice::ExeOwner;
    QFile::setPermissions(pfad, rechte);
}

// A minimal executable shell script; the tests only need a file that counts as a program, never
// one that does anything.
void programm(const QString &pfad) { datei(pfad, "#!/bin/sh\nexit 0\n", true); }

class Kontakt : public ::testing::Test {
protected:
    // Each test gets its own fresh folder, and both the program folder and the root under which
    // fixed Thunderbird locations are looked up point into it, so searches never see programs
    // installed on the machine.
    void SetUp() override {
        ordner = testsupport::freshDir("kontakt");
        setProgrammOrdnerForTesting(ordner + "/programm");
        QDir().mkpath(ordner + "/programm");
        wurzel = ordner + "/wurzel";
        QDir().mkpath(wurzel);
        // With this root, a location such as usr/bin/thunderbird is checked as wurzel +
        // "/usr/bin/thunderbird", which is what ThunderbirdSearchOrder expects.
        setThunderbirdWurzelForTesting(wurzel);
    }
    void TearDown() override {
        // Commands return their messages as a list for the caller to show, so the recording
        // message sink must stay empty in every test.
        EXPECT_TRUE(msgs.log.isEmpty()) << "the window tells, not the command";
    }

    // The mail command as the window runs it: the program asked for through the dialog.
    QStringList mail(const QString &adresse) {
        // The lambda runs only when no program is found; it opens the recorded dialog with the
        // request from Mail_ThunderbirdAnfrage and returns the next queued answer, and with no
        // answer queued the choice counts as cancelled.
        return SchreibeMailAnEinrichtung(adresse, [this] { return dialogs.openFileName(Mail_ThunderbirdAnfrage()); });
    }

    QStringList urls() const {
        QStringList r;
        for (const RecordedStart &s : shell.starts)
            r << QString("%1 %2").arg(s.kind == RecordedStart::Url ? "url" : s.kind == RecordedStart::File ? "file" : "prog",
                                      s.target);
        return r;
    }

    RecordingMessages msgs;
    RecordingShell shell;
    RecordingFileDialogs dialogs;
    QString ordner;
    QString wurzel;
};

// Table-driven check of both address buttons: which target is handed to the shell and which
// message comes back.
TEST_F(Kontakt, ResidenceAndBankingAddresses) {
    const QString heimOrdner = ordner + "/Heim Unterlagen";
    QDir().mkpath(heimOrdner);
    const QString textDatei = ordner + "/Hausordnung.txt";
    datei(textDatei, "Hausordnung\n", false);
    const QString skript = ordner + "/start.sh";
    programm(skript);
    const QString starter = ordner + "/heim.desktop";
    datei(starter, "[Desktop Entry]\nType=Application\nExec=/bin/true\n", false);

    enum Knopf { Heim, Bank };
    struct Fall {
        const char *name;
        Knopf knopf;
        QString eingabe;
        QString start;   // "" when nothing may start
        QString meldung; // "" when no message is expected
    };
    const Fall faelle[] = {
        {"host and path get https", Heim, "www.heim-sonnenschein.de/kontakt", "url https://www.heim-sonnenschein.de/kontakt", ""},
        {"umlaut host", Heim, "www.müller-heim.de/über uns", "url https://www.müller-heim.de/über uns", ""},
        {"http stays", Heim, "  http://heim.de  ", "url http://heim.de", ""},
        {"empty", Heim, "", "", "Es ist keine URL eingetragen."},
        {"blank", Heim, "   \t", "", "Es ist keine URL eingetragen."},
        {"local folder", Heim, heimOrdner, "file " + heimOrdner, ""},
        {"local file", Heim, textDatei, "file " + textDatei, ""},
        {"program never started", Heim, skript, "",
         "Die Datei ist ein Programm und wird aus Sicherheitsgründen nicht geöffnet:\n\n" + skript},
        {"launcher never started", Heim, starter, "",
         "Die Datei ist ein Programm und wird aus Sicherheitsgründen nicht geöffnet:\n\n" + starter},
        {"missing path", Heim, ordner + "/fehlt", "", "Der Ordner oder die Datei wurde nicht gefunden:\n\n" + ordner + "/fehlt"},
        {"file scheme refused", Heim, "file:///etc/passwd", "", kNurWebUndMail + "file:///etc/passwd"},
        {"smb refused", Heim, "smb://server/freigabe", "", kNurWebUndMail + "smb://server/freigabe"},
        {"script refused", Heim, "javascript:alert(1)", "", kNurWebUndMail + "https://javascript:alert(1)"},
        {"bank without scheme", Bank, "banking.sparkasse.de/login", "url https://banking.sparkasse.de/login", ""},
        {"bank https stays", Bank, "https://bank.de", "url https://bank.de", ""},
        {"bank path gets https and is refused", Bank, heimOrdner, "", kNurWebUndMail + "https://" + heimOrdner},
        {"bank ftp refused", Bank, "ftp://bank.de", "", kNurWebUndMail + "ftp://bank.de"},
        {"bank empty", Bank, " ", "", "Es ist keine URL eingetragen."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // Clearing between cases makes each expectation cover only the starts of its own case.
        shell.starts.clear();
        // The same table drives both commands; knopf picks which one gets the input.
        const QStringList gemeldet = f.knopf == Heim ? OeffneEinrichtungsAdresse(f.eingabe) : OeffneOnlineBanking(f.eingabe);
        EXPECT_EQ(urls(), f.start.isEmpty() ? QStringList() : QStringList{f.start});
        EXPECT_EQ(gemeldet, f.meldung.isEmpty() ? QStringList() : QStringList{f.meldung});
    }
}

TEST_F(Kontakt, OpenUrlOrFileResults) {
    // Blank input is reported as Leer before any scheme check.
    EXPECT_EQ(OpenUrlOrFile("  ").ergebnis, OeffnenErgebnis::Leer);
    EXPECT_EQ(OpenUrlOrFile("https://a.de").ergebnis, OeffnenErgebnis::Uebergeben);
    EXPECT_EQ(OpenUrlOrFile("mailto:info@heim.de").meldung, QString());
    // Without permission for local targets a folder is refused like any other scheme.
    const OeffnenAntwort abgelehnt = OpenUrlOrFile(ordner);
    EXPECT_EQ(abgelehnt.ergebnis, OeffnenErgebnis::Abgelehnt);
    EXPECT_EQ(abgelehnt.meldung, kNurWebUndMail + ordner);
    // The second argument allows local targets, so the same folder is now handed over as a file
    // start.
    EXPECT_EQ(OpenUrlOrFile(ordner, true).ergebnis, OeffnenErgebnis::Uebergeben);
    // Starts accumulate in call order; the blank call and the refused folder add nothing, leaving
    // exactly the three handed-over targets.
    EXPECT_EQ(urls(), (QStringList{"url https://a.de", "url mailto:info@heim.de", "file " + ordner}));
}

TEST_F(Kontakt, PostageAndAiChat) {
    EXPECT_EQ(OeffnePortoSeite(), QStringList());
    // The postage page is a fixed address and is always opened as a URL.
    EXPECT_EQ(urls(), QStringList{"url " + kPortoUrl});
    EXPECT_TRUE(kPortoUrl.startsWith("https://"));

    // Without data module, with the profile closed, empty, blank, and with an own address.
    shell.starts.clear();
    // Without a data module the default chat address is used.
    OeffneKiChat();
    auto modul = std::make_unique<TDataModule3>();
    Dataset *profil = modul->cdsUserDat;
    // A module exists but the profile dataset is not yet created: still the default.
    OeffneKiChat();
    profil->createDataSet();
    // Open but without a record: still the default.
    OeffneKiChat();
    profil->append();
    profil->fieldByName("KI_Url")->setValue(QString("   "));
    profil->post();
    // A blank KI_Url counts as not set, which gives the fourth default start.
    OeffneKiChat();
    profil->edit();
    profil->fieldByName("KI_Url")->setValue(QString(" chat.kanzlei-beispiel.de "));
    profil->post();
    OeffneKiChat();
    profil->edit();
    profil->fieldByName("KI_Url")->setValue(QString("http://intern/ki"));
    profil->post();
    EXPECT_EQ(OeffneKiChat(), QStringList());
    EXPECT_EQ(urls(), (QStringList{"url " + kKiChatUrl, "url " + kKiChatUrl, "url " + kKiChatUrl, "url " + kKiChatUrl,
                                   "url https://chat.kanzlei-beispiel.de", "url http://intern/ki"}));
}

TEST_F(Kontakt, DownloadsFolder) {
    const QString downloads = DownloadsOrdner();
    ASSERT_FALSE(downloads.isEmpty());
    // Removing the folder makes the next call find it missing, report the failure and start
    // nothing.
    QDir(downloads).removeRecursively();
    EXPECT_EQ(OeffneDownloadsOrdner(), QStringList{"Der Downloads-Ordner konnte nicht geoeffnet werden."});
    EXPECT_TRUE(shell.starts.isEmpty());

    QDir().mkpath(downloads);
    EXPECT_EQ(OeffneDownloadsOrdner(), QStringList());
    EXPECT_EQ(urls(), QStringList{"file " + downloads});

    // With the recording shell set to fail, a folder that exists still yields the same failure
    // message.
    shell.succeed = false;
    EXPECT_EQ(OeffneDownloadsOrdner(), QStringList{"Der Downloads-Ordner konnte nicht geoeffnet werden."});
}

TEST_F(Kontakt, ComposeArgumentsDropQuotes) {
    EXPECT_EQ(Mail_ComposeParameter("info@heim.de"), (QStringList{"-compose", "to='info@heim.de'"}));
    EXPECT_EQ(Mail_ComposeParameter("\"Heim\" <info@heim.de>',subject='x"),
              (QStringList{"-compose", "to='Heim <info@heim.de>,subject=x'"}));
}

TEST_F(Kontakt, MailAddressChecks) {
    EXPECT_EQ(mail("   ") + mail(" heim-sonnenschein.de "),
              (QStringList{"Keine Mailadresse vorhanden.", "Die eingetragene Mailadresse ist ungültig:\n\nheim-sonnenschein.de"}));
    // Address checks come before any program search, so no dialog opens and nothing starts.
    EXPECT_TRUE(dialogs.log.isEmpty());
    EXPECT_TRUE(shell.starts.isEmpty());
}

TEST_F(Kontakt, ThunderbirdSearchOrder) {
    const QString pfadOrdner = ordner + "/bin";
    // PATH mixes a relative entry, the test bin folder, an empty entry and an absolute folder that
    // does not exist. The expected list keeps only the two absolute entries in PATH order,
    // followed by the fixed locations under wurzel and the flatpak export below XDG_DATA_HOME.
    PfadSetzen pfad("relativ:" + pfadOrdner + "::/gibt/es/nicht");
    const QString datenHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QStringList orte = {
        pfadOrdner + "/thunderbird",
        wurzel + "/usr/bin/thunderbird",
        wurzel + "/usr/lib/thunderbird/thunderbird",
        wurzel + "/snap/bin/thunderbird",
        wurzel + "/var/lib/flatpak/exports/bin/org.mozilla.Thunderbird",
        datenHome + "/flatpak/exports/bin/org.mozilla.Thunderbird",
    };
    EXPECT_EQ(Mail_ThunderbirdOrte(), orte.mid(0, 1) + QStringList{"/gibt/es/nicht/thunderbird"} + orte.mid(1));

    // None of the locations exists yet, so nothing is found.
    EXPECT_EQ(Mail_FindeThunderbirdAutomatisch(), QString());
    for (const QString &ort : orte)
        programm(ort);
    // A stored choice comes first.
    const QString gewaehlt = ordner + "/eigen/thunderbird-esr";
    programm(gewaehlt);
    Mail_SpeichereThunderbirdPfad(gewaehlt);
    EXPECT_EQ(Mail_FindeThunderbirdAutomatisch(), gewaehlt);
    // Its file gone, the search goes on.
    QFile::remove(gewaehlt);
    // Removing each hit in turn lets the next location win, which proves the order of the list
    // above.
    for (const QString &ort : orte) {
        SCOPED_TRACE(ort.toStdString());
        EXPECT_EQ(Mail_FindeThunderbirdAutomatisch(), ort);
        QFile::remove(ort);
    }
    EXPECT_EQ(Mail_FindeThunderbirdAutomatisch(), QString());

    // A file that is not executable does not count.
    datei(wurzel + "/usr/bin/thunderbird", "kein Programm", false);
    EXPECT_EQ(Mail_FindeThunderbirdAutomatisch(), QString());
}

TEST_F(Kontakt, StoredPathFile) {
    const QString tb = ordner + "/tb/thunderbird";
    programm(tb);
    // The stored path is trimmed before writing.
    Mail_SpeichereThunderbirdPfad(" " + tb + " ");
    const QString pfadDatei = Mail_ThunderbirdPfadDatei();
    EXPECT_EQ(pfadDatei, DataDir() + "ThunderbirdPfad.txt");
    // The file holds UTF-8 with a byte order mark and no line break.
    EXPECT_EQ(testsupport::readAll(pfadDatei), QByteArray("\xEF\xBB\xBF") + tb.toUtf8());
    // Masking with 0x7777 keeps Qt's owner, user, group and other bits; only owner and user
    // read/write may remain, and Qt reports the user bits for the current user's own file.
    EXPECT_EQ(QFileInfo(pfadDatei).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Read with blanks and line breaks around it.
    testsupport::writeAll(pfadDatei, QByteArray("\xEF\xBB\xBF  ") + tb.toUtf8() + "\r\n");
    EXPECT_EQ(Mail_LeseGespeichertenThunderbirdPfad(), tb);
    // Something other than Thunderbird is neither stored nor taken from the file.
    const QString anderes = ordner + "/tb/evolution";
    programm(anderes);
    // A program with another name is not stored, so reading still gives the earlier Thunderbird
    // path.
    Mail_SpeichereThunderbirdPfad(anderes);
    EXPECT_EQ(Mail_LeseGespeichertenThunderbirdPfad(), tb);
    // A hand-written file naming another program is rejected on reading as well.
    testsupport::writeAll(pfadDatei, anderes.toUtf8());
    EXPECT_EQ(Mail_LeseGespeichertenThunderbirdPfad(), QString());
    QFile::remove(pfadDatei);
    // A missing file reads as empty.
    EXPECT_EQ(Mail_LeseGespeichertenThunderbirdPfad(), QString());
}

TEST_F(Kontakt, MailNotFoundAndCancelledGoesToClipboard) {
    // PATH points at a folder that does not exist, and wurzel holds no programs, so the dialog is
    // the only way to a program.
    PfadSetzen pfad(ordner + "/leer");
    const QStringList gemeldet = mail("  info@heim.de ");
    ASSERT_EQ(dialogs.log.size(), 1);
    EXPECT_EQ(dialogs.log[0].kind, RecordedDialog::Open);
    EXPECT_EQ(dialogs.log[0].request.title, "Bitte thunderbird auswählen");
    EXPECT_EQ(dialogs.log[0].request.initialFolder, QString()); // no usr/bin below the test root
    EXPECT_TRUE(shell.starts.isEmpty());
    // The trimmed address is put on the clipboard as the fallback when no program is chosen.
    EXPECT_EQ(shell.clipboard, "info@heim.de");
    EXPECT_EQ(gemeldet, QStringList{"Thunderbird wurde nicht ausgewählt.\n\nDie Mailadresse wurde in die "
                                    "Zwischenablage kopiert:\n\ninfo@heim.de"});
}

TEST_F(Kontakt, PickingTheWrongProgramIsRefused) {
    PfadSetzen pfad(ordner + "/leer");
    // Once wurzel/usr/bin exists, the dialog starts there.
    QDir().mkpath(wurzel + "/usr/bin");
    const QString evolution = wurzel + "/usr/bin/evolution";
    programm(evolution);
    const QString keinProgramm = ordner + "/thunderbird";
    datei(keinProgramm, "Text", false);
    // A program with another name and a non-executable file named thunderbird both get the extra
    // refusal and then count as cancelled.
    for (const QString &falsch : {evolution, keinProgramm}) {
        SCOPED_TRACE(falsch.toStdString());
        dialogs.answers.enqueue(falsch);
        const QStringList gemeldet = mail("info@heim.de");
        EXPECT_EQ(dialogs.log.last().request.initialFolder, wurzel + "/usr/bin");
        EXPECT_EQ(gemeldet, (QStringList{"Bitte wirklich die Datei thunderbird auswählen.",
                                             "Thunderbird wurde nicht ausgewählt.\n\nDie Mailadresse wurde in die "
                                             "Zwischenablage kopiert:\n\ninfo@heim.de"}));
        EXPECT_TRUE(shell.starts.isEmpty());
        // A refused pick never creates the stored path file.
        EXPECT_FALSE(QFile::exists(Mail_ThunderbirdPfadDatei()));
    }
    // A path that does not exist is taken as cancelled, without the refusal.
    dialogs.answers.enqueue(ordner + "/fehlt/thunderbird");
    // Only the cancellation message comes back.
    EXPECT_EQ(mail("info@heim.de").size(), 1);
}

TEST_F(Kontakt, PickedThunderbirdIsStoredAndStartedDetached) {
    PfadSetzen pfad(ordner + "/leer");
    const QString tb = ordner + "/Programme/thunderbird";
    programm(tb);
    // The padded answer is trimmed before it is checked, stored and started.
    dialogs.answers.enqueue(" " + tb + " ");
    EXPECT_EQ(mail("\"Heim\" info@heim.de"), QStringList());
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::Program);
    EXPECT_EQ(shell.starts[0].target, tb);
    // The quotes around the display name are dropped from the compose argument.
    EXPECT_EQ(shell.starts[0].arguments, (QStringList{"-compose", "to='Heim info@heim.de'"}));
    EXPECT_EQ(Mail_LeseGespeichertenThunderbirdPfad(), tb);

    // Next time it is found without asking; a malformed address with "@" is passed on.
    mail("a@@b");
    // The stored path is found, so the dialog log still holds only the first request.
    EXPECT_EQ(dialogs.log.size(), 1);
    ASSERT_EQ(shell.starts.size(), 2);
    EXPECT_EQ(shell.starts[1].arguments, (QStringList{"-compose", "to='a@@b'"}));
}

TEST_F(Kontakt, StartFailureFallsBackToClipboard) {
    const QString bin = ordner + "/bin";
    programm(bin + "/thunderbird");
    // Thunderbird lies on PATH, so it is found without a dialog; the failing shell then drives the
    // fallback, whose message names the path and the clipboard copy.
    PfadSetzen pfad(bin);
    shell.succeed = false;
    const QStringList gemeldet = mail("info@heim.de");
    EXPECT_TRUE(dialogs.log.isEmpty());
    EXPECT_EQ(shell.clipboard, "info@heim.de");
    EXPECT_EQ(gemeldet, QStringList{"Thunderbird konnte nicht gestartet werden.\n\nPfad:\n" + bin +
                                        "/thunderbird\n\nDie Mailadresse wurde in die Zwischenablage kopiert:\n\n"
                                        "info@heim.de"});
}

} // namespace
