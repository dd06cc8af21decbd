// The AI prompt on the data module's datasets, through the recording seams.
#include "views/kiprompt.h"

#include "qstringprint.h"
#include "datensaetze.h"
#include "documents/berichtbauer.h"
#include "platform/clock.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Bank and access data of the first ward; none of them may reach the prompt.
const QStringList kGeheim = {
    "DE02120300000000202051", // GiroIBAN
    "DE12500105170648489890", // SparIBAN
    "DE44500105175407324931", // TGIBAN
    "GENODEF1XYZ",            // BIC
    "anna.onlinebank",        // LoginName
    "Sehr!Geheim#2026",       // LoginPasswort
    "DE75512108001245126199", // VerwahrIBAN of the residence
    "https://banking.beispielbank.de",
};
QString kontoIban(int i) { return QString("DE8937040044053201%1").arg(i, 4, 10, QLatin1Char('0')); }

constexpr QFileDevice::Permissions kNurBesitzerDatei =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

class KiPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        setProgrammOrdnerForTesting(testsupport::freshDir("programm"));
        setClockForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30, 5)));
        modul = std::make_unique<TDataModule3>();
        for (Dataset *ds : modul->findChildren<Dataset *>())
            if (!ds->isActive())
                ds->createDataSet();
        fuelle();
    }
    void TearDown() override {
        modul.reset();
    }

    // Two wards: the first with every kind of record and 25 accounts, the second
    // with nothing but a name.
    void fuelle() {
        TDataModule3 &m = *modul;
        setzeSaetze(m.cdsUserDat, {{{"ID", 1},
                                    {"Vorname", "Clara"},
                                    {"Nachname", "Sorgfalt"},
                                    {"Strasse", "Hauptstraße 1"},
                                    {"PLZ", "10115"},
                                    {"Ort", "Berlin"},
                                    {"EMail", "clara@kanzlei.de"},
                                    {"Benutzername", "clara.login"},
                                    {"PasswortHash", "Klartext!Passwort"},
                                    {"KI_Url", "https://ki.example/"}}});
        setzeSaetze(m.cdsBetreute, {{{"BetreuteID", 1},
                                     {"Vorname", "Anna"},
                                     {"Nachname", "Mü/ller"},
                                     {"Geburtstag", QDate(1940, 5, 3)},
                                     {"Telefon", "   "},
                                     {"NameArzt", "Dr. Hausarzt"}},
                                    {{"BetreuteID", 2}}});
        setzeSaetze(m.cdsAmtsgericht, {{{"AmtsgerichtID", 1},
                                        {"BetreuteID", 1},
                                        {"Name", "Amtsgericht Mitte"},
                                        {"NZS", "XVII 123/24"},
                                        {"BerichtVon", QDate(2025, 1, 1)},
                                        {"BerichtBis", QDate(2025, 12, 31)}}});
        setzeSaetze(m.cdsEinrichtung, {{{"EinrichtungsID", 1},
                                        {"BetreuteID", 1},
                                        {"Name", "Haus Sonnenschein"},
                                        {"Email", "info@sonnenschein.de"},
                                        {"VerwahrIBAN", kGeheim[6]}}});
        setzeSaetze(m.cdsFinanzen, {{{"FinanzenID", 1},
                                     {"BetreuteID", 1},
                                     {"BankName", "Beispielbank"},
                                     {"GiroIBAN", kGeheim[0]},
                                     {"SparIBAN", kGeheim[1]},
                                     {"TGIBAN", kGeheim[2]},
                                     {"BIC", kGeheim[3]},
                                     {"LoginName", kGeheim[4]},
                                     {"LoginPasswort", kGeheim[5]},
                                     {"OnlinebankingURL", kGeheim[7]},
                                     {"Bemerkungen", "Rente kommt zum Monatsende"}}});
        setzeSaetze(m.cdsBericht, {{{"BetrichtID", 1}, {"BetreuteID", 1}, {"Gesundheit", "Diabetes, gut eingestellt"}}});
        QList<QVariantMap> konten;
        for (int i = 1; i <= 25; ++i)
            konten.append({{"KontoID", i}, {"BetreuteID", 1}, {"KontoArt", "Girokonto"},
                           {"Kreditinstitut", QString("Konto %1").arg(i)}, {"IBAN", kontoIban(i)}, {"KontoStand", 100.0 * i}});
        setzeSaetze(m.cdsKonten, konten);
        zuBetreute(1);
    }

    void zuBetreute(int id) {
        ASSERT_TRUE(modul->cdsBetreute->locate("BetreuteID", id));
        SyncAllDetailsToCurrentBetreute();
    }

    // The lines of the block under a heading, up to the next heading.
    static QStringList block(const QString &prompt, const QString &titel) {
        const QString kopf = "\r\n=== " + titel + " ===\r\n";
        const qsizetype start = prompt.indexOf(kopf);
        if (start < 0)
            return {"<fehlt>"};
        QString rest = prompt.mid(start + kopf.size());
        const qsizetype ende = rest.indexOf("\r\n=== ");
        if (ende >= 0)
            rest = rest.left(ende);
        return rest.split("\r\n", Qt::SkipEmptyParts);
    }

    RecordingMessages msgs;
    RecordingShell shell;
    std::unique_ptr<TDataModule3> modul;
};

TEST_F(KiPrompt, SectionsInOrderWithTheWardsData) {
    const QString p = CGPT_ErzeugePromptText();
    EXPECT_TRUE(p.startsWith("Du bist Assistent fuer einen rechtlichen Betreuer.\r\n\r\nBitte erstelle"));
    EXPECT_TRUE(p.endsWith("dass sie aus den Unterlagen hervorgehen.\r\n"));
    qsizetype zuletzt = -1;
    for (const char *titel : {"GEWUENSCHTES ERGEBNIS", "ABSENDER / BETREUER", "BETREUTE PERSON",
                              "AMTSGERICHT / BERICHTSZEITRAUM", "EINRICHTUNG / AUFENTHALT", "BERICHTSFELDER / VERLAUF",
                              "FINANZEN", "KONTEN", "ZUSAETZLICHE ANWEISUNG"}) {
        SCOPED_TRACE(titel);
        const qsizetype pos = p.indexOf(QString("\r\n=== %1 ===\r\n").arg(titel));
        EXPECT_GT(pos, zuletzt);
        zuletzt = pos;
    }
    EXPECT_EQ(block(p, "ABSENDER / BETREUER"), (QStringList{"Vorname: Clara", "Nachname: Sorgfalt",
                                                            "Strasse: Hauptstraße 1", "PLZ: 10115", "Ort: Berlin",
                                                            "E-Mail: clara@kanzlei.de"}));
    // The blank telephone number gives no line.
    EXPECT_EQ(block(p, "BETREUTE PERSON"), (QStringList{"Vorname: Anna", "Nachname: Mü/ller",
                                                        "Geburtsdatum: 03.05.1940", "Hausarzt: Dr. Hausarzt"}));
    EXPECT_EQ(block(p, "AMTSGERICHT / BERICHTSZEITRAUM"),
              (QStringList{"Amtsgericht: Amtsgericht Mitte", "Geschäftszeichen: XVII 123/24",
                           "Bericht von: 01.01.2025", "Bericht bis: 31.12.2025"}));
    EXPECT_EQ(block(p, "EINRICHTUNG / AUFENTHALT"), QStringList{"EinrichtungsID: 1; Name: Haus Sonnenschein; Email: info@sonnenschein.de"});
    EXPECT_EQ(block(p, "FINANZEN"), QStringList{"FinanzenID: 1; BankName: Beispielbank; Bemerkungen: Rente kommt zum Monatsende"});
    EXPECT_EQ(block(p, "BERICHTSFELDER / VERLAUF"), QStringList{"BetrichtID: 1; Gesundheit: Diabetes, gut eingestellt"});
    // Nothing recorded: no block at all.
    EXPECT_FALSE(p.contains("=== VERMOEGEN ==="));
    EXPECT_FALSE(p.contains("=== RECHNUNGSLEGUNG ==="));
}

TEST_F(KiPrompt, NoBankOrAccessDataInPromptOrFile) {
    ChatGPTPromptErstellen();
    ASSERT_EQ(shell.starts.size(), 1);
    const QByteArray datei = testsupport::readAll(shell.starts[0].target);
    const QString p = shell.clipboard;
    ASSERT_FALSE(p.isEmpty());
    QStringList geheim = kGeheim + QStringList{"clara.login", "Klartext!Passwort", "https://ki.example/"};
    for (int i = 1; i <= 25; ++i)
        geheim << kontoIban(i);
    for (const QString &g : geheim) {
        SCOPED_TRACE(g.toStdString());
        EXPECT_FALSE(p.contains(g));
        EXPECT_FALSE(datei.contains(g.toUtf8()));
    }
    for (const char *label : {"IBAN", "BIC", "Login", "Passwort", "Benutzer"})
        EXPECT_FALSE(p.contains(QString(label) + ":", Qt::CaseInsensitive)) << label;
}

TEST_F(KiPrompt, AccountsCutAtTwentyAndPositionKept) {
    modul->cdsKonten->first();
    for (int i = 0; i < 6; ++i)
        modul->cdsKonten->next();
    const int vorher = modul->cdsKonten->fieldByName("KontoID")->asInteger();

    const QString p = CGPT_ErzeugePromptText();
    const QStringList konten = block(p, "KONTEN");
    ASSERT_EQ(konten.size(), 21);
    EXPECT_EQ(konten.first(), "- KontoID: 1; KontoArt: Girokonto; Kreditinstitut: Konto 1; KontoStand: 100,00; TotalKontoStand: 32.500,00");
    EXPECT_EQ(konten[19], "- KontoID: 20; KontoArt: Girokonto; Kreditinstitut: Konto 20; KontoStand: 2.000,00; TotalKontoStand: 32.500,00");
    EXPECT_EQ(konten.last(), "- Hinweis: Weitere Datensaetze sind vorhanden, wurden aber im Prompt gekuerzt.");
    EXPECT_EQ(modul->cdsKonten->fieldByName("KontoID")->asInteger(), vorher);

    // Exactly twenty: all of them, no note.
    QString genau;
    for (int i = 0; i < 5; ++i) {
        modul->cdsKonten->last();
        modul->cdsKonten->remove();
    }
    CGPT_AddDatensaetze(genau, "KONTEN", modul->cdsKonten, 20, 12);
    EXPECT_EQ(block(genau, "KONTEN").size(), 20);
    EXPECT_FALSE(genau.contains("Hinweis"));

    // Missing, closed or empty: nothing.
    QString leer;
    CGPT_AddDatensaetze(leer, "X", nullptr, 20, 12);
    CGPT_AddDatensaetze(leer, "X", modul->cdsVermoegen, 20, 12);
    EXPECT_EQ(leer, QString());
}

// The records are read where they are shown, in the order shown: the windows see no
// move, and a record being edited stays in edit and is read as it stands. The text is
// the one a walk of the cursor over the same records gives.
TEST_F(KiPrompt, RecordsReadInShownOrderWithoutMovingTheCursor) {
    Dataset *k = modul->cdsKonten;
    k->setFilter("BetreuteID = 1 AND KontoID <= 12");
    k->setIndexFieldNames("Kreditinstitut"); // "Konto 1", "Konto 10", ..., "Konto 2", ...
    ASSERT_TRUE(k->locate("KontoID", 2));
    const int zeile = k->recNo();
    k->edit();
    k->fieldByName("KontoStand")->setValue(-1234.5);
    int bewegt = 0, signale = 0;
    k->afterScroll = [&](Dataset &) { ++bewegt; };
    DataSource beobachter;
    beobachter.setDataSet(k);
    QObject::connect(&beobachter, &DataSource::dataChanged, [&] { ++signale; });

    QString p;
    CGPT_AddDatensaetze(p, "KONTEN", k, 5, 4);
    EXPECT_EQ(block(p, "KONTEN"),
              (QStringList{"- KontoID: 1; KontoArt: Girokonto; Kreditinstitut: Konto 1; KontoStand: 100,00",
                           "- KontoID: 10; KontoArt: Girokonto; Kreditinstitut: Konto 10; KontoStand: 1.000,00",
                           "- KontoID: 11; KontoArt: Girokonto; Kreditinstitut: Konto 11; KontoStand: 1.100,00",
                           "- KontoID: 12; KontoArt: Girokonto; Kreditinstitut: Konto 12; KontoStand: 1.200,00",
                           "- KontoID: 2; KontoArt: Girokonto; Kreditinstitut: Konto 2; KontoStand: -1.234,50",
                           "- Hinweis: Weitere Datensaetze sind vorhanden, wurden aber im Prompt gekuerzt."}));
    EXPECT_EQ(bewegt, 0);
    EXPECT_EQ(signale, 0);
    EXPECT_EQ(k->state(), DatasetState::Edit);
    EXPECT_EQ(k->fieldByName("KontoStand")->asFloat(), -1234.5);
    EXPECT_EQ(k->recNo(), zeile);
    EXPECT_TRUE(k->isFiltered());
    EXPECT_EQ(k->filter(), "BetreuteID = 1 AND KontoID <= 12");
    EXPECT_EQ(k->indexFieldNames(), "Kreditinstitut");
    k->afterScroll = nullptr;

    // The same text as the cursor walk over the records, the edit posted.
    k->post();
    QString gewandert;
    for (k->first(); !k->eof(); k->next())
        gewandert += "- " + BA_DatensatzAlsFliesstext(k, 12) + "\r\n";
    QString alle;
    CGPT_AddDatensaetze(alle, "KONTEN", k, 20, 12);
    EXPECT_EQ(alle, "\r\n=== KONTEN ===\r\n" + gewandert);
}

// The total the AI reads is the one of the "Vermögen" tab and the asset statement.
TEST_F(KiPrompt, TotalAssetsCountEachMoneyOnce) {
    setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 1}, {"KontoArt", "Girokonto"}, {"KontoStand", 3046.34}},
                                   {{"KontoID", 2}, {"BetreuteID", 1}, {"KontoArt", "Sparkonto"}, {"KontoStand", 4802.0}}});
    setzeSaetze(modul->cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 1}, {"Art", "Girokonto"}, {"Betrag", 3046.34}},
                                      {{"ID", 2}, {"BetreuteID", 1}, {"Art", "Lebensversicherung"}, {"Betrag", 7500.0}}});
    setzeSaetze(modul->cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 1}, {"VerwahrKntStand", 250.0}}});
    zuBetreute(1);
    EXPECT_EQ(block(CGPT_ErzeugePromptText(), "GESAMTVERMOEGEN"),
              (QStringList{"Gesamtvermoegen (jeder Betrag einmal gezaehlt): 15.598,34 €", "- Vermoegenswerte: 7.500,00 €",
                           "- Konten: 7.848,34 €", "- Verwahrkonto der Einrichtung: 250,00 €",
                           "- Als Konto gezaehlt (nicht doppelt): Girokonto"}));
}

TEST_F(KiPrompt, WardWithoutRecordsKeepsFixedHeadings) {
    zuBetreute(2);
    const QString p = CGPT_ErzeugePromptText();
    EXPECT_EQ(block(p, "AMTSGERICHT / BERICHTSZEITRAUM"), QStringList());
    EXPECT_EQ(block(p, "BETREUTE PERSON"), QStringList());
    for (const char *titel : {"EINRICHTUNG / AUFENTHALT", "FINANZEN", "KONTEN", "BERICHTSFELDER / VERLAUF"})
        EXPECT_FALSE(p.contains(QString("=== %1 ===").arg(titel))) << titel;
}

TEST_F(KiPrompt, LinesAndFieldCandidates) {
    QString p;
    CGPT_AddLine(p, "Ort", "   ");
    CGPT_AddLine(p, "Ort", "\t Berlin  ");
    EXPECT_EQ(p, "Ort: Berlin\r\n");

    // An older profile whose address field is called "Straße".
    Dataset alt(nullptr, "cdsUserDat");
    new Field(&alt, "Straße", FieldType::String, 50);
    alt.createDataSet();
    alt.append();
    alt.fieldByName("Straße")->setValue(QString("Lindenweg 4"));
    alt.post();
    QString q;
    CGPT_AddField(q, &alt, "Strasse", {"Strasse", "Straße", "cdsUserDatStrasse"});
    CGPT_AddField(q, nullptr, "PLZ", {"PLZ"});
    EXPECT_EQ(q, "Strasse: Lindenweg 4\r\n");
}

TEST_F(KiPrompt, CommandWritesPrivateFileFillsClipboardAndOpensIt) {
    const KiPromptErgebnis e = ChatGPTPromptErstellen();
    const QString ordner = DataDir() + "ChatGPTPrompt";
    const QString pfad = ordner + "/Bericht_Prompt_Mü_ller_Anna_20260315_143005.txt";
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::File);
    EXPECT_EQ(shell.starts[0].target, pfad);
    EXPECT_EQ(e.pfad, pfad);
    EXPECT_EQ(e.meldung, "Der ChatGPT-Prompt wurde erstellt, als TXT gespeichert und in die Zwischenablage kopiert.\n\n"
                         "Jetzt kannst du ChatGPT oeffnen, den Prompt einfuegen und die PDF-Unterlagen zusaetzlich "
                         "hochladen.\n\n" + pfad);
    EXPECT_TRUE(msgs.log.isEmpty()) << "the window tells, not the command";
    const QByteArray bytes = testsupport::readAll(pfad);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), shell.clipboard);
    EXPECT_TRUE(shell.clipboard.contains("Nachname: Mü/ller\r\n"));
    EXPECT_EQ(QFileInfo(pfad).permissions() & 0x7777, kNurBesitzerDatei);
    EXPECT_EQ(QFileInfo(ordner).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(pfad).fileName()});

    // The same second again: the file is replaced, and a loosened file is private again.
    QFile::setPermissions(pfad, kNurBesitzerDatei | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    QFile::setPermissions(ordner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    testsupport::writeAll(pfad, "alt");
    ChatGPTPromptErstellen();
    EXPECT_EQ(QString::fromUtf8(testsupport::readAll(pfad).mid(3)), shell.clipboard);
    EXPECT_EQ(QFileInfo(pfad).permissions() & 0x7777, kNurBesitzerDatei);
    EXPECT_FALSE(QFileInfo(ordner).permissions() & QFileDevice::ReadOther);
}

TEST_F(KiPrompt, WardWithoutNameGetsUnderscore) {
    zuBetreute(2);
    ChatGPTPromptErstellen();
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(QFileInfo(shell.starts[0].target).fileName(), "Bericht_Prompt___20260315_143005.txt");
}

TEST_F(KiPrompt, WriteFailureIsReportedAndNothingHandedOn) {
    testsupport::writeAll(DataDir() + "ChatGPTPrompt", "ein Datei statt eines Ordners");
    const KiPromptErgebnis e = ChatGPTPromptErstellen();
    EXPECT_TRUE(e.pfad.isEmpty());
    EXPECT_TRUE(e.meldung.startsWith("Fehler beim Erstellen des ChatGPT-Prompts:\n\n")) << e.meldung.toStdString();
    EXPECT_TRUE(shell.starts.isEmpty());
    EXPECT_TRUE(shell.clipboard.isEmpty());
}

// A detail that cannot be put on the ward stops the prompt, and the user is told why.
TEST_F(KiPrompt, FailedSynchronisationIsReported) {
    Dataset *k = modul->cdsKonten;
    k->edit();
    k->fieldByName("KontoStand")->setValue(1.0);
    k->beforePost = [](Dataset &) { throw AppError("Der Kontostand ist gesperrt."); };
    const KiPromptErgebnis e = ChatGPTPromptErstellen();
    k->beforePost = nullptr;
    EXPECT_EQ(e.meldung, "Fehler beim Erstellen des ChatGPT-Prompts:\n\nDer Kontostand ist gesperrt.");
    EXPECT_TRUE(shell.starts.isEmpty());
    EXPECT_TRUE(shell.clipboard.isEmpty());
}

} // namespace
