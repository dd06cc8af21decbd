// The login window's user-name history, its file, and the version line.
#include "logintest.h"

#include "login/loginfenster_logik.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QByteArray dateiMit(const QStringList &zeilen, bool bom = true) {
    QByteArray b = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &z : zeilen)
        b += z.toUtf8() + "\r\n";
    return b;
}

} // namespace

using Historie = LoginTest;

TEST_F(Historie, TwentyOneNamesKeepTheLastTwenty) {
    QStringList liste;
    const QString datei = HoleHistorieDatei("Edit1Historie.txt");
    EXPECT_EQ(datei, daten + "Edit1Historie.txt");
    QStringList erwartet;
    for (int i = 1; i <= 21; ++i) {
        SpeichereText(&liste, QStringLiteral("Nutzer%1").arg(i));
        SpeichereHistorieInDatei(&liste, datei);
        if (i > 1)
            erwartet << QStringLiteral("Nutzer%1").arg(i);
    }
    EXPECT_EQ(liste, erwartet);
    EXPECT_EQ(testsupport::readAll(datei), dateiMit(erwartet)); // BOM, CR LF

    QStringList geladen{"alt"};
    LadeHistorieAusDatei(&geladen, datei);
    EXPECT_EQ(geladen, erwartet);
}

TEST(HistorieListe, SpeichereTextCases) {
    struct Fall {
        QStringList vorher;
        QString text;
        QStringList nachher;
    } faelle[] = {
        {{"anna", "Bert"}, "ANNA", {"Bert", "ANNA"}}, // other case: moved to the end, new spelling
        {{"Anna", "Bert", "anna"}, " Anna ", {"Bert", "Anna"}},
        {{"Anna"}, "   ", {"Anna"}},
        {{"Anna"}, "", {"Anna"}},
        {{"Anna"}, "Ber\r\nt", {"Anna", "Ber  t"}},
        {{" Anna ", "", "  "}, "Bert", {"Anna", "Bert"}},
    };
    for (Fall &f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        SpeichereText(&f.vorher, f.text);
        EXPECT_EQ(f.vorher, f.nachher);
    }
    SpeichereText(nullptr, "x");
    BereinigeHistorieListe(nullptr);
    SpeichereHistorieInDatei(nullptr, "x");
    LadeHistorieAusDatei(nullptr, "x");
}

TEST_F(Historie, LoadingCleansTheFile) {
    const QString datei = HoleHistorieDatei("Edit1Historie.txt");
    QStringList liste;

    testsupport::writeAll(datei, "\xEF\xBB\xBF  Anna  \r\n\r\n   \r\nB\xC3\xA4r\nCarl\r\ncarl\r\n");
    LadeHistorieAusDatei(&liste, datei);
    EXPECT_EQ(liste, (QStringList{"Anna", QStringLiteral("Bär"), "Carl", "carl"})); // duplicates stay until entered again

    QStringList dreissig;
    for (int i = 1; i <= 30; ++i)
        dreissig << QStringLiteral("N%1").arg(i);
    testsupport::writeAll(datei, dateiMit(dreissig, false));
    LadeHistorieAusDatei(&liste, datei);
    EXPECT_EQ(liste, dreissig.mid(10));

    testsupport::writeAll(datei, "Anna\r\nB\xE4r\r\n"); // not UTF-8: unreadable
    LadeHistorieAusDatei(&liste, datei);
    EXPECT_TRUE(liste.isEmpty());

    liste = QStringList{"x"};
    LadeHistorieAusDatei(&liste, daten + "fehlt.txt");
    EXPECT_TRUE(liste.isEmpty());
}

// The history is a file of the data folder: a link at its name is not read through (it
// would show another file's lines under the login), nor is a file far too large for
// twenty names read into memory.
TEST_F(Historie, NeitherThroughALinkNorAnOversizedFile) {
    const QString datei = HoleHistorieDatei("Edit1Historie.txt");
    const QString anderswo = QDir(daten).filePath("../anderswo.txt");
    testsupport::writeAll(anderswo, "geheim\r\n");
    ASSERT_TRUE(QFile::link(anderswo, datei));
    QStringList liste{"x"};
    LadeHistorieAusDatei(&liste, datei);
    EXPECT_TRUE(liste.isEmpty()) << liste.join(',').toStdString();
    ASSERT_TRUE(QFile::remove(datei));

    testsupport::writeAll(datei, "Anna\r\n" + QByteArray(2 * 1024 * 1024, 'x'));
    liste = QStringList{"x"};
    LadeHistorieAusDatei(&liste, datei);
    EXPECT_TRUE(liste.isEmpty()) << liste.size();
}

TEST_F(Historie, UnwritableFileIsIgnoredAndAnExistingFileReplacedWhole) {
    QStringList liste{"Anna"};
    const QString ordner = daten + "Edit1Historie.txt";
    QDir().mkpath(ordner); // a folder where the file should be
    SpeichereHistorieInDatei(&liste, ordner);
    EXPECT_TRUE(QFileInfo(ordner).isDir());

    const QString datei = daten + "h.txt";
    testsupport::writeAll(datei, "ganz alter Inhalt, viel laenger als der neue\r\n");
    SpeichereHistorieInDatei(&liste, datei);
    EXPECT_EQ(testsupport::readAll(datei), dateiMit({"Anna"}));
}

TEST_F(Historie, OldPasswordHistoryIsDeleted) {
    testsupport::writeAll(daten + "Edit2Historie.txt", "geheim\r\n");
    LoescheAltePasswortHistorieDatei();
    EXPECT_FALSE(QFile::exists(daten + "Edit2Historie.txt"));
    LoescheAltePasswortHistorieDatei(); // nothing there: nothing happens
}

// The login names the program's version as the project sets it, not the build's time.
TEST(VersionsText, VersionLine) {
    EXPECT_EQ(ProgrammVersion(), QStringLiteral(KURAVIO_TEST_PROJEKTVERSION));
    EXPECT_FALSE(HoleComputerNameWindows().isEmpty());
    EXPECT_EQ(HoleVersionsText(), "Version " + QStringLiteral(KURAVIO_TEST_PROJEKTVERSION) + " / " + HoleComputerNameWindows());
    EXPECT_FALSE(QRegularExpression("\\d\\d:\\d\\d").match(HoleVersionsText()).hasMatch());
}
