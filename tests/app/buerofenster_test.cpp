// The office mode in the windows, against a private PostgreSQL cluster and a keyring
// of its own: the profile's group, the start with the office database (and without
// it), the server's loss in the status bar, the end that keeps what was not posted,
// the move of the data folder in, and a ward's audit trail with its export.
#include "appwintest.h"

#include "app/aenderungsprotokolldialog.h"
#include "app/buerobetrieb.h"
#include "app/buerogruppe.h"
#include "buero/bueroanmeldung.h"
#include "buero/buerodatenhaltung.h"
#include "buero/buerosicherung.h"
#include "buero/schema.h"
#include "buero/verbindung.h"
#include "buero/waechter.h"
#include "datensaetze.h"
#include "basis/zipfile.h"
#include "fakefiledialogs.h"
#include "pgcluster.h"
#include "protect/protect.h"
#include "store/datenhaltung.h"
#include "login/login.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// Pumps the event loop in 20 ms slices until the condition holds or `ms` runs out. It then returns
// the condition once more, so a success that comes just at the deadline still counts.
bool warteBis(const std::function<bool()> &bedingung, int ms) {
    QDeadlineTimer frist(ms);
    while (!bedingung() && !frist.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return bedingung();
}

// Every test of this suite uses one PostgreSQL cluster. Each test gets a fresh database holding
// the schema of the data module's tables and the two persons anna and bernd, and starts with
// settings for the office mode as anna on that database.
class BueroFensterTest : public AppWinTest {
protected:
    // Function-local statics hold the suite's cluster and the reason it failed to start, so both
    // outlive the single tests and are shared by them.
    static std::unique_ptr<testsupport::PgCluster> &cluster() {
        static std::unique_ptr<testsupport::PgCluster> c;
        return c;
    }
    static QString &grund() {
        static QString g;
        return g;
    }
    static void SetUpTestSuite() {
        // Only one start attempt per suite: after a failure the reason is non-empty, so no further
        // start is tried.
        if (!cluster() && grund().isEmpty())
            cluster() = testsupport::PgCluster::starten(&grund());
    }
    static void TearDownTestSuite() { cluster().reset(); }

    void SetUp() override {
        AppWinTest::SetUp();
        // Without a cluster the test is skipped when no PostgreSQL programs are found. GTEST_SKIP
        // returns from SetUp, so FAIL is reached only when the programs exist but the cluster
        // still did not start.
        if (!cluster()) {
            if (testsupport::pgProgrammOrdner().isEmpty())
                GTEST_SKIP() << grund().toStdString();
            FAIL() << grund().toStdString();
        }
        cluster()->leeren();
        // A database of its own per test, so rows, persons and office keys of earlier tests cannot
        // leak in.
        db = cluster()->neueDatenbank();
        buero::PgVerbindung verwalter(cluster()->verbindung(testsupport::PgCluster::verwalter(), db));
        QList<buero::Tabelle> tabellen;
        {
            TDataModule3 modul;
            for (const auto &[ds, t] : buero::tabellenDesModuls(modul))
                tabellen << t;
        }
        buero::legeSchemaAn(verwalter, tabellen);
        buero::legePersonAn(verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
        buero::legePersonAn(verwalter, QStringLiteral("bernd"), buero::PersonArt::Betreuer, QStringLiteral("Bernd Brandt"));
        // These are the settings the profile test expects to read back unchanged after saving; the
        // other tests store them to start in office mode.
        einstellungen = {true, cluster()->ordner(), 5432, db, QStringLiteral("anna")};
        QFile::remove(buero::einstellungsDatei()); // each test starts with the data folder
    }
    void TearDown() override {
        // The storage is cleared before the base TearDown destroys the windows.
        SetzeDatenhaltung(nullptr);
        AppWinTest::TearDown();
        // A cluster the test stopped and did not bring back is started again, so the next test of
        // the suite finds it running.
        if (cluster() && gestoppt) {
            EXPECT_TRUE(cluster()->startenErneut());
        }
    }

    // Two wards and an account of the first, moved into the office database as Anna.
    void bueroMitDaten() {
        // Opens the office as anna. The office key of this access is the one the rows are moved in
        // with, so later starts as anna can read them, bank data included.
        const buero::BueroZugang zugang = buero::oeffneBuero(einstellungen);
        // A separate data module holds the data folder's rows that are moved in: two wards and one
        // account of ward 3.
        TDataModule3 ordner;
        setzeSaetze(ordner.cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}},
                                         {{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}}});
        setzeSaetze(ordner.cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"Kreditinstitut", "Sparkasse"},
                                        {"IBAN", "DE02120300000000202051"}}});
        buero::uebertrageInBuerodatenbank(*zugang.verbindung, buero::tabellenDesModuls(ordner), zugang.bueroSchluessel);
    }

    // The windows made and the login passed (the first start's login stored and confirmed).
    KuravioFenster starten() {
        const KuravioFenster f = ErzeugeFenster();
        f.form1->show();
        // The queued yes answers the question of the first login, which stores and confirms it.
        // Its messages are cleared, and the second login is the start the test then checks.
        meldungen.answers.enqueue(true);
        anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
        meldungen.log.clear();
        anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
        return f;
    }

    // Looks for a named label in the status bar of the current main window; kind records a failure
    // when it is missing.
    QLabel *statusText(const char *name) const { return kind<QLabel>(hauptfenster()->statusBar(), name); }

    RecordingFileDialogs dateidialoge;
    QString db;
    buero::BueroEinstellungen einstellungen;
    // Set while the test has stopped the server, so TearDown restarts it even when an assertion
    // ended the test early.
    bool gestoppt = false;
};

TEST_F(BueroFensterTest, ProfilgruppeSpeichertEinstellungenUndPasswortNurImSchluesselbund) {
    const KuravioFenster f = ErzeugeFenster();
    f.form2->show();
    auto *gruppe = kind<BuerobetriebGruppe>(f.form2, "GroupBoxBuerobetrieb");
    ASSERT_NE(gruppe, nullptr);
    EXPECT_EQ(gruppe->title(), "Bürobetrieb");
    EXPECT_FALSE(gruppe->CheckBoxBuerobetrieb->isChecked());

    // Switched on without a database: refused, nothing stored.
    gruppe->CheckBoxBuerobetrieb->setChecked(true);
    // Saving the profile with the office mode on but no database is refused: the window stays
    // open, one message is shown and no active setting is stored.
    f.form2->Button1->click();
    EXPECT_TRUE(f.form2->isVisible());
    EXPECT_EQ(meldungen.texts(), QStringList{"Für den Bürobetrieb bitte Datenbank und Benutzer angeben."});
    EXPECT_FALSE(buero::ladeBueroEinstellungen().aktiv);

    gruppe->EditBueroHost->setText(einstellungen.host);
    gruppe->EditBueroDatenbank->setText(QStringLiteral("gibt_es_nicht"));
    gruppe->EditBueroBenutzer->setText(QStringLiteral("anna"));
    // A database that does not exist: the label starts with "Keine Verbindung: " and names the
    // database.
    gruppe->ButtonVerbindungTesten->click();
    EXPECT_TRUE(gruppe->LabelVerbindungTest->text().startsWith("Keine Verbindung: ")) << gruppe->LabelVerbindungTest->text().toStdString();
    EXPECT_TRUE(gruppe->LabelVerbindungTest->text().contains("gibt_es_nicht"));

    gruppe->EditBueroDatenbank->setText(db);
    gruppe->EditBueroPasswort->setText(QStringLiteral("Buero-Geheim-77"));
    gruppe->ButtonVerbindungTesten->click();
    // With the right database and password the label names the person made by legePersonAn for
    // anna.
    EXPECT_EQ(gruppe->LabelVerbindungTest->text(), "Verbindung hergestellt: angemeldet als Anna Albers (anna).");

    meldungen.log.clear();
    // Saving now closes the profile with exactly one message and stores the settings equal to
    // einstellungen.
    f.form2->Button1->click();
    EXPECT_FALSE(f.form2->isVisible()) << meldungen.texts().join('\n').toStdString();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Der Bürobetrieb gilt ab dem nächsten Start."));
    EXPECT_EQ(buero::ladeBueroEinstellungen(), einstellungen);
    // The password is read back only through ladePasswort. The box is emptied, and neither the
    // settings file nor any file below the data folder holds it.
    EXPECT_EQ(buero::ladePasswort(einstellungen), QStringLiteral("Buero-Geheim-77"));
    EXPECT_TRUE(gruppe->EditBueroPasswort->text().isEmpty());
    EXPECT_FALSE(testsupport::readAll(buero::einstellungsDatei()).contains("Buero-Geheim"));
    EXPECT_TRUE(dateienMit("Buero-Geheim").isEmpty());

    // Shown again: the settings, the password only as a hint.
    f.form2->show();
    EXPECT_TRUE(gruppe->CheckBoxBuerobetrieb->isChecked());
    EXPECT_EQ(gruppe->EditBueroDatenbank->text(), db);
    EXPECT_EQ(gruppe->SpinBueroPort->value(), 5432);
    EXPECT_TRUE(gruppe->EditBueroPasswort->text().isEmpty());
    EXPECT_EQ(gruppe->EditBueroPasswort->placeholderText(), "im Schlüsselbund gespeichert");

    // A server on another computer: without the office's CA certificate the test says
    // what to ask for; the certificate chosen is kept with the settings.
    gruppe->EditBueroHost->setText(QStringLiteral("127.irgendwas.example"));
    gruppe->ButtonVerbindungTesten->click();
    EXPECT_TRUE(gruppe->LabelVerbindungTest->text().contains("CA-Zertifikat des Büros")) << gruppe->LabelVerbindungTest->text().toStdString();
    const QString ca = testsupport::freshDir("ca") + "/buero-ca.crt";
    // The next file dialog returns this path, which the button puts into the certificate box;
    // saving keeps it and the new host in the settings.
    dateidialoge.answers.enqueue(ca);
    gruppe->ButtonBueroCaZertifikat->click();
    EXPECT_EQ(gruppe->EditBueroCaZertifikat->text(), ca);
    f.form2->Button1->click();
    EXPECT_EQ(buero::ladeBueroEinstellungen().caZertifikat, ca);
    EXPECT_EQ(buero::ladeBueroEinstellungen().host, "127.irgendwas.example");
}

TEST_F(BueroFensterTest, StartImBuerobetriebLaedtDieZeilenVomServer) {
    // The office database is filled and the settings saved before the windows are made, so this
    // start goes into office mode.
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_TRUE(f.form4->isVisible()) << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(beendet, 0);
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr);
    EXPECT_EQ(f.dataModule->cdsBetreute->recordCount(), 2);
    EXPECT_TRUE(f.dataModule->cdsBetreute->locate("BetreuteID", 17));
    EXPECT_EQ(f.dataModule->cdsBetreute->fieldByName("Nachname")->asString(), "Zander");
    // The accounts follow the ward shown, so ward 3 must be current before account 5 can be found.
    ASSERT_TRUE(f.dataModule->cdsBetreute->locate("BetreuteID", 3)); // the accounts follow the ward shown
    ASSERT_TRUE(f.dataModule->cdsKonten->locate("KontoID", 5));
    EXPECT_EQ(f.dataModule->cdsKonten->fieldByName("IBAN")->asString(), "DE02120300000000202051");
    const QString name = QStringLiteral("Bürodatenbank \"%1\" auf %2").arg(db, einstellungen.host);
    // The window title and the status label name the database and the host; the connection label
    // stays empty while the server answers.
    EXPECT_EQ(f.form4->windowTitle(), "Kuravio 2026 – " + name);
    EXPECT_EQ(statusText("LabelBuerodatenbank")->text(), name);
    EXPECT_TRUE(statusText("LabelBueroVerbindung")->text().isEmpty());

    // This computer's login and the profile stay the data folder's: the profile saved
    // again keeps the login.
    EXPECT_EQ(f.dataModule->cdsLogin->recordCount(), 1);
    f.form4->Profil1Click();
    f.form2->Button1->click();
    EXPECT_FALSE(KeinLoginGespeichert());
    EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), db,
                              QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name = 'cdslogin'")),
              "0");

    // The autosave posts to the office; nothing of it goes into the data folder.
    Dataset *betreute = f.dataModule->cdsBetreute;
    betreute->edit();
    betreute->fieldByName("Nachname")->setValue(QStringLiteral("Albers-Neu"));
    betreute->post();
    // AutoSpeichern posts the edited surname to the server, where psql as anna reads it back. No
    // file below the data folder holds the new name or the IBAN.
    f.form4->AutoSpeichern();
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT \"Nachname\" FROM cdsbetreute WHERE \"BetreuteID\" = 3")),
              "Albers-Neu");
    EXPECT_TRUE(dateienMit("Albers-Neu").isEmpty());
    EXPECT_TRUE(dateienMit("DE02120300000000202051").isEmpty());

    // The commands on the data folder's files refuse: nothing of the office goes there.
    // ("XML-Backup wiederherstellen" goes into the office database here: a test of its own.)
    for (const char *eintrag : {"BankdatenVerschluesseln1", "VonWindowsUebernehmen1", "InBuerodatenbankUebertragen1"}) {
        meldungen.log.clear();
        kind<QAction>(f.form4, eintrag)->trigger();
        EXPECT_EQ(meldungen.texts(), QStringList{BueroNurImDatenordnerText()}) << eintrag;
    }
    EXPECT_TRUE(dateienMit("DE02120300000000202051").isEmpty());

    // All posted: the end asks once and writes no recovery folder.
    meldungen.log.clear();
    // One yes for the end question: with everything posted, the program ends once after exactly
    // one message and makes no recovery folder.
    meldungen.answers.enqueue(true);
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 1);
    EXPECT_EQ(meldungen.log.size(), 1) << meldungen.texts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(BasisOrdner() + "/Wiederherstellung"));
}

TEST_F(BueroFensterTest, OhneBuerodatenbankDatenordnerOderEnde) {
    struct Fall {
        bool datenordner;
        int beendet;
    };
    // The first case answers yes to carrying on with the data folder, so the window is shown and
    // nothing ends. The second answers no, so the program is asked to end once and the window
    // stays hidden. Each pass resets the windows, the storage, the load flag, the end counter and
    // the program folder, so the passes share no state.
    for (const Fall fall : {Fall{true, 0}, Fall{false, 1}}) {
        SCOPED_TRACE(fall.datenordner);
        ZerstoereFenster();
        SetzeDatenhaltung(nullptr);
        gLoadAllDataAttempted = false;
        beendet = 0;
        programm = testsupport::freshDir(QStringLiteral("ohne_%1").arg(fall.datenordner));
        setProgrammOrdnerForTesting(programm);
        buero::BueroEinstellungen falsch = einstellungen;
        falsch.datenbank = QStringLiteral("gibt_es_nicht");
        // Settings that point at a database that does not exist, stored before the windows are
        // made.
        buero::speichereBueroEinstellungen(falsch);
        const KuravioFenster f = ErzeugeFenster();
        f.form1->show();
        meldungen.answers.enqueue(true);
        anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
        meldungen.log.clear();
        // The first queued yes stores the first login. This second answer decides the question
        // about the missing office database, which has to be the first message of the real start.
        meldungen.answers.enqueue(fall.datenordner);
        anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
        ASSERT_FALSE(meldungen.log.isEmpty());
        EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
        EXPECT_TRUE(meldungen.log[0].text.startsWith("Die Bürodatenbank \"gibt_es_nicht\" auf ")) << meldungen.log[0].text.toStdString();
        EXPECT_TRUE(meldungen.log[0].text.contains("Mit den Daten des lokalen Datenordners weiterarbeiten?"));
        EXPECT_EQ(beendet, fall.beendet);
        EXPECT_EQ(f.form4->isVisible(), fall.datenordner);
        // In both cases the storage left active is the data folder's.
        EXPECT_EQ(AktiveDatenhaltung().bezeichnung(), "Datenordner");
        if (fall.datenordner) {
            EXPECT_EQ(f.form4->windowTitle(), "Kuravio 2026 – lokaler Datenordner");
        }
    }
}

TEST_F(BueroFensterTest, EineNichtGeladeneTabelleMischtNichts) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    // Dropping one table makes the office database look older than the program. The start asks,
    // and with yes it goes on with the data folder, where none of the office's rows are kept: zero
    // wards.
    buero::PgVerbindung(cluster()->verbindung(testsupport::PgCluster::verwalter(), db)).ausfuehren(QStringLiteral("DROP TABLE cdskontakte"));
    const KuravioFenster f = ErzeugeFenster();
    f.form1->show();
    meldungen.answers.enqueue(true);
    anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
    meldungen.log.clear();
    meldungen.answers.enqueue(true); // the data folder
    anmelden(f.form1, QStringLiteral("betreuerin"), QStringLiteral("Geheim-2026"));
    ASSERT_FALSE(meldungen.log.isEmpty());
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
    EXPECT_TRUE(meldungen.log[0].text.contains("Die Bürodatenbank ist älter als dieses Programm: ihr fehlen die Tabellen für "))
        << meldungen.log[0].text.toStdString();
    EXPECT_TRUE(meldungen.log[0].text.contains("kuravio-buero einrichten"));
    EXPECT_TRUE(f.form4->isVisible());
    EXPECT_EQ(AktiveDatenhaltung().bezeichnung(), "Datenordner");
    EXPECT_EQ(f.dataModule->cdsBetreute->recordCount(), 0) << "die Zeilen der Bürodatenbank sind wieder fort";
}

TEST_F(BueroFensterTest, KonfliktNenntWerUndDieJetzigenWerte) {
    // KonfliktText is checked without a server; the windows are made only so that DataModule3
    // exists.
    ErzeugeFenster();
    buero::Konflikt k;
    k.dataset = QStringLiteral("cdsKonten");
    // The table made from the field definitions of cdsKonten gives each field's position in the
    // server's value list.
    const buero::Tabelle t = buero::tabelleFuer(k.dataset, std::as_const(*DataModule3->cdsKonten).fieldDefs());
    buero::ServerSatz jetzt;
    jetzt.werte.resize(t.felder.size());
    jetzt.werte[t.feldIndex("Kreditinstitut")] = QStringLiteral("Volksbank");
    // A value that carries BUERO_PREFIX is shown as "(geschützt)", and its content never appears
    // in the text.
    jetzt.werte[t.feldIndex("IBAN")] = buero::BUERO_PREFIX + QStringLiteral("AAAA");
    jetzt.geaendertVon = QStringLiteral("Bernd Brandt");
    k.buchung.art = buero::Buchung::Art::Konflikt;
    k.buchung.aktuell = jetzt;
    k.buchung.meldung = QStringLiteral("Dieser Eintrag wurde inzwischen von Bernd Brandt geändert.");
    const QString text = KonfliktText(k);
    EXPECT_TRUE(text.startsWith("Dieser Eintrag wurde inzwischen von Bernd Brandt geändert.\n\nJetzt gespeichert:\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nKreditinstitut: Volksbank\n"));
    EXPECT_TRUE(text.contains("\nIBAN: (geschützt)\n"));
    EXPECT_FALSE(text.contains("AAAA"));
}

TEST_F(BueroFensterTest, OhneKopieDesBueroschluesselsEineKlareMeldung) {
    bueroMitDaten(); // Anna made the office key
    buero::BueroEinstellungen bernd = einstellungen;
    bernd.benutzer = QStringLiteral("bernd");
    try {
        // Bernd has no copy of the office key yet, so opening the office as bernd must throw
        // AppError. Reaching the next line means no refusal was made.
        buero::oeffneBuero(bernd);
        ADD_FAILURE() << "keine Ablehnung";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith("Sie haben noch keine Kopie des Büroschlüssels. Bitte eine Person des Büros")) << e.text().toStdString();
    }
    // His public key was left with the office: Anna can pass the key on, and he gets in.
    const buero::BueroZugang anna = buero::oeffneBuero(einstellungen);
    // After anna passes her key on to bernd, his opening yields the same key as hers.
    buero::gibBueroSchluesselWeiter(*anna.verbindung, anna.bueroSchluessel, QStringLiteral("bernd"));
    EXPECT_EQ(buero::oeffneBuero(bernd).bueroSchluessel, anna.bueroSchluessel);
}

TEST_F(BueroFensterTest, StatusleisteZeigtVerlustUndRueckkehrDesServers) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    // Skipped when the office storage has no watcher to report the server's state.
    if (!AktiveBueroDatenhaltung()->waechter())
        GTEST_SKIP() << "die Bürodatenhaltung hat noch keinen Wächter";
    QLabel *zustand = statusText("LabelBueroVerbindung");
    // gestoppt is set right after the stop, so TearDown brings the server back even if a wait
    // below fails.
    cluster()->stoppeSofort();
    gestoppt = true;
    // The label must show the lost text within 10 s of the stop and be empty again within 15 s of
    // the restart.
    EXPECT_TRUE(warteBis([&] { return zustand->text() == buero::BueroWaechter::verlorenText(); }, 10000)) << zustand->text().toStdString();
    ASSERT_TRUE(cluster()->startenErneut());
    gestoppt = false;
    EXPECT_TRUE(warteBis([&] { return zustand->text().isEmpty(); }, 15000)) << zustand->text().toStdString();
}

TEST_F(BueroFensterTest, EndeOhneServerNurMitWiederherstellungsordner) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    cluster()->stoppeSofort();
    gestoppt = true;
    Dataset *betreute = f.dataModule->cdsBetreute;
    ASSERT_TRUE(betreute->locate("BetreuteID", 17));
    betreute->edit();
    betreute->fieldByName("Nachname")->setValue(QStringLiteral("Zander-Umbenannt"));
    // The change is posted to the dataset while the server is down, so it cannot reach the office
    // database.
    betreute->post();

    // No: the program stays open, the change in memory.
    meldungen.log.clear();
    // The first yes answers the end question. The no refuses the recovery folder, which keeps the
    // program open (beendet stays 0) after exactly two messages.
    meldungen.answers.enqueue(true);
    meldungen.answers.enqueue(false);
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 0);
    ASSERT_EQ(meldungen.log.size(), 2) << meldungen.texts().join('\n').toStdString();
    EXPECT_TRUE(meldungen.log[1].text.startsWith("Nicht alle Änderungen konnten in die Bürodatenbank gebucht werden"));
    EXPECT_TRUE(meldungen.log[1].text.contains("Wiederherstellungsordner"));

    // Yes: written into the recovery folder, named, then the end.
    meldungen.log.clear();
    // Both answers yes: the program ends once, and exactly one folder appears below
    // Wiederherstellung. The last message names that folder's path with native separators.
    meldungen.answers.enqueue(true);
    meldungen.answers.enqueue(true);
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 1);
    const QStringList ordner = QDir(BasisOrdner() + "/Wiederherstellung").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(ordner.size(), 1);
    const QString pfad = BasisOrdner() + "/Wiederherstellung/" + ordner[0];
    EXPECT_TRUE(meldungen.log.last().text.contains(QDir::toNativeSeparators(pfad))) << meldungen.log.last().text.toStdString();
    bool gefunden = false;
    // Any file of the folder may hold the change, so the search does not depend on file names; the
    // data folder itself must hold none of it.
    for (const QString &datei : QDir(pfad).entryList(QDir::Files))
        gefunden = gefunden || testsupport::readAll(pfad + "/" + datei).contains("Zander-Umbenannt");
    EXPECT_TRUE(gefunden);
    EXPECT_TRUE(dateienMit("Zander-Umbenannt").isEmpty()) << "nichts davon im Datenordner";
}

TEST_F(BueroFensterTest, EndeVomDesktopSchreibtUngebuchtesOhneFrageInDenWiederherstellungsordner) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    cluster()->stoppeSofort();
    gestoppt = true;
    Dataset *betreute = f.dataModule->cdsBetreute;
    ASSERT_TRUE(betreute->locate("BetreuteID", 3));
    betreute->edit();
    betreute->fieldByName("Vorname")->setValue(QStringLiteral("Antonius"));
    betreute->post();
    meldungen.log.clear();
    // EndeOhneFrage asks nothing even with an unposted change: it ends once and writes the
    // recovery folder directly.
    f.form4->EndeOhneFrage();
    EXPECT_EQ(beendet, 1);
    EXPECT_FALSE(std::any_of(meldungen.log.begin(), meldungen.log.end(),
                             [](const RecordedMessage &m) { return m.kind == RecordedMessage::Question; }));
    EXPECT_EQ(QDir(BasisOrdner() + "/Wiederherstellung").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(BueroFensterTest, UebertragungAusDemMenueMitBericht) {
    const KuravioFenster f = starten(); // the data folder: the office mode is not set up
    ASSERT_TRUE(f.form4->isVisible());
    // The start stays on the data folder because no office settings are stored; these rows are
    // what the menu command moves.
    setzeSaetze(f.dataModule->cdsBetreute, {{{"BetreuteID", 4}, {"Vorname", "Berta"}, {"Nachname", "Berger"}}});
    setzeSaetze(f.dataModule->cdsKonten, {{{"KontoID", 8}, {"BetreuteID", 4}, {"Kreditinstitut", "Volksbank"}}});
    QAction *eintrag = kind<QAction>(f.form4, "InBuerodatenbankUebertragen1");
    ASSERT_NE(eintrag, nullptr);
    EXPECT_EQ(eintrag->text(), "In die Bürodatenbank übertragen");

    meldungen.log.clear();
    eintrag->trigger();
    // Without stored settings the command only tells how to set up the office mode.
    EXPECT_EQ(meldungen.texts(), QStringList{"Der Bürobetrieb ist nicht eingerichtet. Bitte zuerst im Profil unter "
                                             "\"Bürobetrieb\" die Bürodatenbank angeben und einschalten."});

    buero::speichereBueroEinstellungen(einstellungen);
    meldungen.log.clear();
    // With settings the command asks once (answered yes) and then reports a count per table; the
    // server then holds the ward.
    meldungen.answers.enqueue(true);
    eintrag->trigger();
    ASSERT_EQ(meldungen.log.size(), 2) << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
    EXPECT_TRUE(meldungen.log[1].text.startsWith("In die Bürodatenbank übertragen:\n")) << meldungen.log[1].text.toStdString();
    EXPECT_TRUE(meldungen.log[1].text.contains("\ncdsBetreute: 1\n"));
    EXPECT_TRUE(meldungen.log[1].text.contains("\nKonten: 1\n"));
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT \"Nachname\" FROM cdsbetreute")), "Berger");

    // A second time into the now filled database: refused, nothing written.
    meldungen.log.clear();
    // A second transfer into the now filled database ends in an error message, and the server
    // still holds a single ward.
    meldungen.answers.enqueue(true);
    eintrag->trigger();
    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_EQ(meldungen.log[1].kind, RecordedMessage::Error);
    EXPECT_TRUE(meldungen.log[1].text.contains("Die Bürodatenbank ist nicht leer")) << meldungen.log[1].text.toStdString();
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT count(*) FROM cdsbetreute")), "1");
}

TEST_F(BueroFensterTest, AenderungsprotokollDesBetreutenMitExport) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    ASSERT_TRUE(f.dataModule->cdsBetreute->locate("BetreuteID", 3));
    auto *knopf = kind<QPushButton>(f.form4, "ButtonAenderungsprotokoll");
    ASSERT_NE(knopf, nullptr);

    const QString datei = testsupport::freshDir("export") + "/protokoll.csv";
    dateidialoge.answers.enqueue(datei);
    QStringList zeilen;
    QString titel;
    // The dialog is modal, so the click blocks until it closes. A zero-delay timer runs inside the
    // dialog's event loop: it reads columns 1 to 3 of each row, clicks export and rejects the
    // dialog, which lets the click return.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<AenderungsProtokollDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        titel = d->windowTitle();
        QTableWidget *t = d->TabelleProtokoll;
        for (int z = 0; z < t->rowCount(); ++z) {
            QStringList zellen;
            for (int s = 1; s < 4; ++s)
                zellen << t->item(z, s)->text();
            zeilen << zellen.join('|');
        }
        d->ButtonExportieren->click();
        d->reject();
    });
    knopf->click();
    EXPECT_EQ(titel, "Änderungsprotokoll – Albers, Anton");
    EXPECT_EQ(zeilen, QStringList({"Anna Albers|cdsBetreute|angelegt", "Anna Albers|Konten|angelegt"}));
    ASSERT_FALSE(dateidialoge.log.isEmpty());
    // The save dialog was asked for the csv extension.
    EXPECT_EQ(dateidialoge.log[0].request.defaultExtension, "csv");
    const QByteArray inhalt = testsupport::readAll(datei);
    // Three line breaks mean the header plus one line per row; the IBAN of the account is not in
    // the export.
    EXPECT_EQ(inhalt.count('\n'), 3) << inhalt.toStdString(); // the header and two rows
    EXPECT_FALSE(inhalt.contains("DE02120300000000202051"));
    EXPECT_TRUE(meldungen.log.last().text.startsWith("Das Änderungsprotokoll (2 Einträge) wurde gespeichert:"))
        << meldungen.log.last().text.toStdString();
}

TEST_F(BueroFensterTest, XmlBackupImBuerobetriebSichertDieDatenDesBueros) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    Dataset *betreute = f.dataModule->cdsBetreute;
    ASSERT_TRUE(betreute->locate("BetreuteID", 3));
    // The change is posted before the backup, so the archive must show the rows as they are now.
    betreute->edit();
    betreute->fieldByName("Nachname")->setValue(QStringLiteral("Albers-Gesichert"));
    betreute->post();

    const QString archiv = testsupport::freshDir("backup") + "/Buero.zip";
    dateidialoge.answers.enqueue(archiv);
    meldungen.log.clear();
    kind<QAction>(f.form4, "XMLBackup1")->trigger();
    ASSERT_FALSE(meldungen.log.isEmpty());
    EXPECT_TRUE(meldungen.log.last().text.startsWith("XML-Backup der Bürodatenbank wurde erfolgreich erstellt:"))
        << meldungen.log.last().text.toStdString();
    // The office's rows as they are now, this computer's login beside them, the bank
    // data protected; nothing of it in the data folder.
    const ZipReader zip(archiv);
    QStringList namen;
    QByteArray alles;
    for (const ZipEntryInfo &e : zip.entries()) {
        namen << e.name;
        alles += zip.read(e.name);
    }
    EXPECT_TRUE(namen.contains("Login.xml")) << namen.join(',').toStdString();
    EXPECT_TRUE(alles.contains("Albers-Gesichert"));
    EXPECT_FALSE(alles.contains("DE02120300000000202051"));
    EXPECT_TRUE(dateienMit("Albers-Gesichert").isEmpty());
}

TEST_F(BueroFensterTest, EineGesperrteBuerodatenbankWirdGemeldetUndDieEingabeBleibt) {
    bueroMitDaten();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    // Another member holds the ward table.
    buero::PgVerbindung bernd(cluster()->verbindung(QStringLiteral("bernd"), db));
    // Bernd's open transaction holds an ACCESS EXCLUSIVE lock on the ward table until the ROLLBACK
    // below.
    bernd.ausfuehren(QStringLiteral("BEGIN"));
    bernd.ausfuehren(QStringLiteral("LOCK TABLE cdsbetreute IN ACCESS EXCLUSIVE MODE"));
    Dataset *betreute = f.dataModule->cdsBetreute;
    ASSERT_TRUE(betreute->locate("BetreuteID", 3));
    // The edit is left unposted, so AutoSpeichern has to post it against the lock. It must return
    // within 15 s, report the lock held by bernd and leave the typed value in the field.
    betreute->edit();
    betreute->fieldByName("Nachname")->setValue(QStringLiteral("Albers-Gesperrt"));
    meldungen.log.clear();
    QElapsedTimer uhr;
    uhr.start();
    f.form4->AutoSpeichern();
    EXPECT_LT(uhr.elapsed(), 15000);
    EXPECT_TRUE(meldungen.texts().join('\n').contains("Die Bürodatenbank ist gerade gesperrt (von bernd).")) << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(betreute->fieldByName("Nachname")->asString(), "Albers-Gesperrt");

    // Once the lock is gone, the next save posts what was typed.
    bernd.ausfuehren(QStringLiteral("ROLLBACK"));
    meldungen.log.clear();
    f.form4->AutoSpeichern();
    EXPECT_EQ(cluster()->psql(QStringLiteral("anna"), db, QStringLiteral("SELECT \"Nachname\" FROM cdsbetreute WHERE \"BetreuteID\" = 3")),
              "Albers-Gesperrt")
        << meldungen.texts().join('\n').toStdString();
}

TEST_F(BueroFensterTest, XmlBackupWirdInDieLeereBuerodatenbankWiederhergestellt) {
    const QString archiv = testsupport::freshDir("backup") + "/Buero.zip";
    {
        TDataModule3 gesichert;
        setzeSaetze(gesichert.cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers-Gesichert"}}});
        gesichert.cdsKonten->close(); // widened as the data folder's loading does
        ErweitereCdsFeldgroessenFuerVerschluesselung(gesichert.cdsKonten);
        setzeSaetze(gesichert.cdsKonten, {{{"KontoID", 5}, {"BetreuteID", 3}, {"IBAN", "DE02120300000000202051"}}});
        // A count above zero from the backup writer is taken as success.
        ASSERT_GT(buero::schreibeBueroXmlBackup(gesichert, archiv), 0);
    }
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten(); // the new, empty office database
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    QAction *eintrag = kind<QAction>(f.form4, "XMLRestore1");

    dateidialoge.answers.enqueue(archiv);
    // The next file dialog returns the archive, and the yes confirms the restore.
    meldungen.answers.enqueue(true);
    meldungen.log.clear();
    eintrag->trigger();
    ASSERT_FALSE(meldungen.log.isEmpty());
    EXPECT_TRUE(meldungen.log.last().text.startsWith("In die Bürodatenbank übertragen:\n")) << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(cluster()->psql("anna", db, "SELECT \"Nachname\" FROM cdsbetreute"), "Albers-Gesichert");
    // The server holds the IBAN in a form that does not contain its plain start. The window still
    // shows the plain value, read with the office key.
    EXPECT_FALSE(cluster()->psql("anna", db, "SELECT \"IBAN\" FROM cdskonten").contains("DE0212"));
    // The window shows it at once, the bank data opened with the office key.
    EXPECT_TRUE(f.dataModule->cdsBetreute->locate("BetreuteID", 3));
    ASSERT_TRUE(f.dataModule->cdsKonten->locate("KontoID", 5));
    EXPECT_EQ(f.dataModule->cdsKonten->fieldByName("IBAN")->asString(), "DE02120300000000202051");

    // Not into an office database that holds data: nothing more moved in.
    dateidialoge.answers.enqueue(archiv);
    // A second restore into the filled database is refused: still one ward, and the data module is
    // the window's own.
    meldungen.answers.enqueue(true);
    meldungen.log.clear();
    eintrag->trigger();
    ASSERT_FALSE(meldungen.log.isEmpty());
    EXPECT_TRUE(meldungen.log.last().text.startsWith("Das Backup wurde nicht in die Bürodatenbank übertragen:"))
        << meldungen.texts().join('\n').toStdString();
    EXPECT_EQ(cluster()->psql("anna", db, "SELECT count(*) FROM cdsbetreute"), "1");
    EXPECT_EQ(DataModule3, f.dataModule);
}

TEST_F(BueroFensterTest, BueroschluesselNurNachVergleichDesFingerabdrucksWeitergegeben) {
    bueroMitDaten(); // Anna made the office key
    buero::BueroEinstellungen bernd = einstellungen;
    bernd.benutzer = QStringLiteral("bernd");
    QString fingerabdruck;
    try {
        buero::oeffneBuero(bernd);
        ADD_FAILURE() << "keine Ablehnung";
    } catch (const AppError &e) {
        // Bernd's program names his key's fingerprint for the comparison.
        fingerabdruck = e.text().section(QStringLiteral("vergleicht: "), 1);
    }
    // The fingerprint is the text after "vergleicht: " in bernd's refusal, and it must have 39
    // characters.
    ASSERT_EQ(fingerabdruck.size(), 39) << fingerabdruck.toStdString();
    buero::speichereBueroEinstellungen(einstellungen);
    const KuravioFenster f = starten();
    ASSERT_NE(AktiveBueroDatenhaltung(), nullptr) << meldungen.texts().join('\n').toStdString();
    QAction *eintrag = kind<QAction>(f.form4, "BueroschluesselWeitergeben1");

    // Not confirmed: nothing given.
    meldungen.log.clear();
    // Declined: the question shows bernd's fingerprint, and bernd is still refused.
    meldungen.answers.enqueue(false);
    eintrag->trigger();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.contains(fingerabdruck)) << meldungen.log[0].text.toStdString();
    EXPECT_THROW(buero::oeffneBuero(bernd), AppError);

    // Confirmed: Bernd gets in with the same key; nobody waits any more.
    meldungen.log.clear();
    meldungen.answers.enqueue(true);
    // Confirmed: the second message names Bernd Brandt, and bernd now opens the office with the
    // key of the active storage.
    eintrag->trigger();
    ASSERT_EQ(meldungen.log.size(), 2) << meldungen.texts().join('\n').toStdString();
    EXPECT_TRUE(meldungen.log[1].text.startsWith("Der Büroschlüssel wurde weitergegeben an: Bernd Brandt."))
        << meldungen.log[1].text.toStdString();
    EXPECT_EQ(buero::oeffneBuero(bernd).bueroSchluessel, AktiveBueroDatenhaltung()->bueroSchluessel());
    meldungen.log.clear();
    // With nobody left waiting, the command only says so.
    eintrag->trigger();
    EXPECT_EQ(meldungen.texts(), QStringList{"Niemand im Büro wartet auf den Büroschlüssel."});
}

} // namespace
