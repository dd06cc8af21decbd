// The main window driven through its object names: menus, tabs, check-box values,
// the ward selector, adding records with the navigators and the end of the program.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form2.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "documents/vermoegensaufstellung.h"
#include "basis/zipfile.h"
#include "dataset/datapacket.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"
#include "views/stichtagliste.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Types the text as key presses (umlauts included), as a user does.
void tasten(QWidget *w, const QString &text) {
    // Each character is sent as its own key event with Key_unknown and the character as text. The
    // widget therefore receives characters that have no key code of their own, such as umlauts.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types the text and confirms it with Return, which writes it into the record.
void eingeben(QWidget *w, const QString &text) {
    tasten(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// Fixture for the main window. SetUp only makes a fresh data module; each test opens the window
// through fenster(), so it can first prepare data or handlers.
class MainWindowTest : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        modul = new TDataModule3;
    }

    TForm4 *fenster() { return oeffnen(); }

    // Looks up the named child of the window. A missing one is reported with its name but still
    // returned as null, so callers assert before using it.
    template <typename T> T *control(const char *name) const {
        T *c = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // A ward added directly to the dataset; returns its key.
    int neuerBetreuter(const QString &vorname, const QString &nachname) {
        Dataset *b = modul->cdsBetreute;
        b->append();
        b->fieldByName("Vorname")->setValue(vorname);
        b->fieldByName("Nachname")->setValue(nachname);
        b->post();
        // The key is read after the post, once the dataset has assigned it.
        return b->fieldByName("BetreuteID")->asInteger();
    }

    // The court record takes the current ward's key, so it belongs to the ward of the
    // neuerBetreuter call just before it.
    void neuesGericht(const QString &name) {
        Dataset *g = modul->cdsAmtsgericht;
        g->append(); // the ward's key comes from the new-record defaults
        g->fieldByName("Name")->setValue(name);
        g->post();
    }

};

// The window is only made, not shown, so the check covers its state before the first show.
TEST_F(MainWindowTest, WindowAndMenusCarryTheirNamesCaptionsAndOrder) {
    fenster();
    EXPECT_EQ(form->objectName(), "Form4");
    EXPECT_EQ(form->windowTitle(), "Kuravio 2026");
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(form->menuBar(), control<QMenuBar>("MainMenu1"));

    struct Menue {
        const char *name;
        QString titel;
        QList<QPair<QString, QString>> eintraege; // component, caption
    };
    const QList<Menue> menues{
        {"Program1",
         "Programm",
         {{"Beenden1", "Beenden"},
          {"Profil1", "Profil"},
          {"BankdatenVerschluesseln1", "Bankdaten jetzt verschlüsseln"},
          {"Downloads1", "Downloads"}}},
        {"Bericht1",
         "Bericht",
         {{"AIPromterstellen1", "AI Prompt erstellen"},
          {"AIVerbinden1", "AI Verbinden"},
          {"ePorto1", "e-Porto"},
          {"Aufwandspauschale1", "Aufwandspauschale"},
          {"Verguetung1", "Vergütung"},
          {"KontoSelbstverwaltung1", "Konto Selbstverwaltung"},
          {"Anfangsbericht1", "Anfangsbericht mit Vermögensverzeichnis..."},
          {"Jahresbericht1", "Jahresbericht..."},
          {"AnDasGerichtSenden1", "An das Gericht senden..."},
          {"GerichtspostEinlesen1", "Gerichtspost einlesen..."},
          {"Posteingang1", "Posteingang..."},
          {"PosteingangScannen1", "Posteingang scannen..."}}},
        {"Backup1",
         "Backup",
         {{"XMLBackup1", "XML-Backup erstellen"},
          {"XMLRestore1", "XML-Backup wiederherstellen"},
          {"SchluesselSichern1", "Schlüssel sichern..."},
          {"SchluesselWiederherstellen1", "Schlüssel wiederherstellen..."},
          {"VonWindowsUebernehmen1", "Von Windows übernehmen..."},
          {"InBuerodatenbankUebertragen1", "In die Bürodatenbank übertragen"},
          {"BueroschluesselWeitergeben1", "Büroschlüssel weitergeben..."}}},
        {"Betreuung1", "Betreuung", {{"BetreuungBeenden1", "Betreuung beenden..."}}},
    };
    // Menus are compared by position against the menu bar's actions, so their order and number are
    // checked as well as their titles.
    const QList<QAction *> leiste = form->menuBar()->actions();
    ASSERT_EQ(leiste.size(), menues.size());
    for (qsizetype i = 0; i < menues.size(); ++i) {
        auto *menue = control<QMenu>(menues[i].name);
        ASSERT_NE(menue, nullptr);
        EXPECT_EQ(leiste[i]->menu(), menue);
        EXPECT_EQ(menue->title(), menues[i].titel);
        const QList<QAction *> eintraege = menue->actions();
        ASSERT_EQ(eintraege.size(), menues[i].eintraege.size()) << menues[i].name;
        // Entries are matched by index as well, so each menu's order of entries is part of the
        // expectation.
        for (qsizetype j = 0; j < eintraege.size(); ++j) {
            EXPECT_EQ(eintraege[j]->objectName(), menues[i].eintraege[j].first);
            EXPECT_EQ(eintraege[j]->text(), menues[i].eintraege[j].second);
        }
    }
    // The end entry carries Ctrl+Q.
    EXPECT_EQ(form->Beenden1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// The dialog says where each thing is on the old computer, hides the password and
// takes the SID from the folder's name unless told otherwise; cancelled, it does nothing.
TEST_F(MainWindowTest, VonWindowsUebernehmenAsksInOneDialog) {
    fenster();
    QString erklaerung;
    bool verdeckt = false, sidAusOrdner = false, sidFeldGesperrt = false;
    // The zero-time timer runs inside the dialog's modal loop. It gathers what the dialog shows
    // into the locals and then rejects it, so trigger() returns and the checks can follow.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Von Windows übernehmen");
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            erklaerung += l->text();
        // The password field is looked up by object name and counts as hidden when its echo mode
        // is Password.
        verdeckt = dialog->findChild<QLineEdit *>("Passwort")->echoMode() == QLineEdit::Password;
        for (const QRadioButton *r : dialog->findChildren<QRadioButton *>())
            if (r->text() == "SID aus dem Namen des Ordners übernehmen")
                sidAusOrdner = r->isChecked();
        // The SID entry is found by the start of its placeholder and counts as locked when
        // disabled. With the folder option checked it is expected to be locked.
        for (const QLineEdit *e : dialog->findChildren<QLineEdit *>())
            if (e->placeholderText().startsWith("S-1-5-21"))
                sidFeldGesperrt = !e->isEnabled();
        dialog->reject();
    });
    control<QAction>("VonWindowsUebernehmen1")->trigger();
    EXPECT_TRUE(erklaerung.contains("AppData\\Roaming\\Microsoft\\Protect\\<SID>")) << erklaerung.toStdString();
    EXPECT_TRUE(erklaerung.contains("Windows-Passwort"));
    EXPECT_TRUE(verdeckt);
    EXPECT_TRUE(sidAusOrdner);
    EXPECT_TRUE(sidFeldGesperrt);
    // Cancelled, the command shows no message at all.
    EXPECT_TRUE(msgs.log.isEmpty());
}

TEST_F(MainWindowTest, ShowingAgainAddsNoMenuEntry) {
    fenster();
    form->show();
    // FormShow is called directly besides the show events, so the window's setup runs more than
    // once; the menus must not gain a second copy of any entry.
    form->FormShow();
    form->hide();
    form->show();
    // One entry for the prompt, also after the setup sequence has run twice.
    ASSERT_EQ(form->Bericht1->actions().size(), 12); // with "Vergütung", the two reports, the court post both ways and the post both ways
    EXPECT_EQ(form->Bericht1->actions().first()->text(), "AI Prompt erstellen");
    // The older member name refers to the same action as the prompt entry, and no action carries
    // the old object name.
    EXPECT_EQ(form->ChatGPTPrompt1, form->AIPromterstellen1);
    EXPECT_EQ(form->Program1->actions().size(), 4);
    EXPECT_TRUE(form->findChildren<QAction *>("ChatGPTPrompt1").isEmpty());
}

TEST_F(MainWindowTest, AWindowThatCannotBeMadeLeavesNothingPointingAtIt) {
    // A ward being entered that cannot be posted (here: a check refuses it without a
    // surname): the window's setup posts it for the overview, and that fails.
    Dataset *b = modul->cdsBetreute;
    // The dataset may not be open before the window is made, so it is created here for the handler
    // and the append.
    if (!b->isActive())
        b->createDataSet();
    // The handler refuses any post without a surname by throwing, which is what makes the window's
    // construction fail below.
    b->beforePost = [](Dataset &d) {
        if (d.fieldByName("Nachname")->isNull())
            throw AppError("Der Nachname fehlt.");
    };
    b->append();
    b->fieldByName("Vorname")->setValue("Ohne");
    // The constructor posts the pending ward, the handler throws, and the exception leaves the
    // constructor.
    EXPECT_THROW(new TForm4(&satz), AppError);
    EXPECT_EQ(satz.form4, nullptr);
    EXPECT_FALSE(b->afterScroll) << "the handler would call into a freed window";
    EXPECT_EQ(hauptfenster(), nullptr) << "a main window was left";
    QCoreApplication::processEvents(); // no event filter of the freed window is called

    // Once the ward is complete, the window is made, with its menu entries.
    b->fieldByName("Nachname")->setValue("Albers");
    b->post();
    // Once the post succeeds, the same setup builds the window, records it in satz and installs
    // the after-scroll handler again.
    fenster();
    EXPECT_EQ(satz.form4, form);
    EXPECT_TRUE(b->afterScroll);
    EXPECT_EQ(form->BankdatenVerschluesseln1->text(), "Bankdaten jetzt verschlüsseln");
}

TEST_F(MainWindowTest, BankdatenEntryGetsItsCaptionAndOneHandler) {
    fenster();
    form->BankdatenVerschluesseln1->setText("Alter Text");
    // Clearing the flag lets BankdatenMenuSicherEinrichten run again on a window that already has
    // the entry.
    form->menueEingerichtet.bankdaten = false;
    BankdatenMenuSicherEinrichten(form);
    EXPECT_EQ(form->BankdatenVerschluesseln1->text(), "Bankdaten jetzt verschlüsseln");
    EXPECT_EQ(form->Program1->actions().size(), 4); // the existing entry, not a second one

    form->BankdatenVerschluesseln1->trigger(); // answered No: nothing is written
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].caption, "Bankdaten verschlüsseln");
    // Answered No, the command writes no Konten.xml.
    EXPECT_FALSE(QFile::exists(datei("Konten.xml")));
}

TEST_F(MainWindowTest, BankdatenCommandWritesProtectedFiles) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    // The finance record stays in insert state with the BIC set. The bank name exists only as text
    // in the edit.
    modul->cdsFinanzen->append();
    modul->cdsFinanzen->fieldByName("BIC")->setValue("DEUTDEFFXXX");
    // Typed but not yet written into the record: the command takes it along.
    auto *bank = control<DBEdit>("DBEditFinanzenBankName");
    tasten(bank, "Sparkasse");

    msgs.answers.enqueue(true);
    form->BankdatenVerschluesseln1->trigger();
    // The first message is the question answered Yes; the second is the completion report.
    ASSERT_EQ(msgs.log.size(), 2) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(msgs.log[1].text.startsWith("Bankdaten-Verschlüsselung abgeschlossen."));
    const QByteArray inhalt = testsupport::readAll(datei("cdsFinanzen.xml"));
    // The finance file holds encrypted values with the "ENC:v1:" prefix and no plain BIC, while
    // the bank name typed into the edit is stored as typed.
    EXPECT_TRUE(inhalt.contains("ENC:v1:"));
    EXPECT_FALSE(inhalt.contains("DEUTDEFFXXX"));
    EXPECT_TRUE(inhalt.contains("Sparkasse"));
    // Only the file is encrypted; the record in memory keeps the plain BIC.
    EXPECT_EQ(modul->cdsFinanzen->fieldByName("BIC")->asString(), "DEUTDEFFXXX");
}

TEST_F(MainWindowTest, TabsInOrderWithTheirCaptions) {
    fenster();
    const QStringList erwartet{"Betreute",  "Amtsgericht",       "Einrichtung",      "Finanzen",
                               "Rechnungslegung", "Buchungsprotokoll", "Vermögen", "Auf einen Blick!",
                               "Stichtage", "Patientenverfügung", "Kontakte", "Leistungen", "Schriftverkehr"};
    auto *tabs = control<QTabWidget>("PageControl1");
    // Thirteen tabs, compared one by one with their captions; the first is current after opening.
    ASSERT_EQ(tabs->count(), erwartet.size());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i), erwartet[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Index 8 is the deadline tab, which is also reachable through its member.
    EXPECT_EQ(tabs->widget(8), form->TabSheetStichtage);
    EXPECT_EQ(form->TabSheetStichtage->objectName(), "TabSheetStichtage");
}

TEST_F(MainWindowTest, NamedControlsAreBoundAsTheCommandsExpect) {
    fenster();
    struct Bindung {
        const char *control;
        DataSource *quelle;
        QString feld;
    };
    const QList<Bindung> bindungen{
        {"DBEdit33", modul->dsEinrichtung, "Email"},
        {"DBEdit34", modul->dsEinrichtung, "Internet"},
        {"DBEdit44", modul->dsFinanzen, "OnlinebankingURL"},
        {"DBEditBetreuteAmtsgerichtNZS", modul->dsAmtsgericht, "NZS"},
        {"DBEditFinanzenKontenTotalKontoStand", modul->dsKonten, "TotalKontoStand"},
        {"DBEditVermoegenTotalBetrag", modul->dsVermoegen, "TotalBetrag"},
    };
    // Each named edit must be bound to exactly the data source and field that the commands read
    // from.
    for (const Bindung &b : bindungen) {
        auto *e = control<DBEdit>(b.control);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dataSource(), b.quelle) << b.control;
        EXPECT_EQ(e->dataField(), b.feld) << b.control;
    }
    EXPECT_EQ(control<DBGrid>("DBGrid5")->dataSource(), modul->dsUebersicht);
    // The deadline list connects its grid and navigator to the list made at run time.
    ASSERT_NE(gDsStichtage, nullptr);
    EXPECT_EQ(control<DBGrid>("DBGridStichtage")->dataSource(), gDsStichtage);
    EXPECT_EQ(control<DBNavigator>("DBNavigatorStichtage")->dataSource(), gDsStichtage);

    const QList<QPair<const char *, QString>> knoepfe{
        {"Button1", "Vermögensaufstellung erstellen"},
        {"Button2", "Liste ausdrucken"},
        {"Button3", "Verbinden"},
        {"Button4", "Verbinden"},
        {"Button5", "E-Mail schreiben"},
        {"Button6", "Patientenverfügung erstellen"},
        {"Button7", "Rechnungslegung erstellen"},
        {"ButtonRechLegungBerechnen", "Endbestand berechnen"},
    };
    // Each button is looked up by name and must carry its caption.
    for (const auto &[name, text] : knoepfe) {
        auto *b = control<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), text);
    }
    auto *selector = control<DBLookupComboBox>("DBLookupComboBox2");
    // Which wards it lists and where a choice leads: SelectorMovesToExactlyTheChosenWard…
    EXPECT_EQ(selector->keyField(), "BetreuteID");
    EXPECT_EQ(selector->maxVisibleItems(), 20);
    EXPECT_GE(selector->view()->minimumWidth(), 200);
    EXPECT_NE(control<DBLookupComboBox>("DBLookupComboBox1"), nullptr);
}

TEST_F(MainWindowTest, CheckBoxesGetTheirValuesByFieldType) {
    fenster();
    // The window holds 28 data-aware check boxes in all.
    const QList<DBCheckBox *> boxen = form->findChildren<DBCheckBox *>();
    EXPECT_EQ(boxen.size(), 3 + 23 + 1 + 1); // wards, finance, advance directive, decisions, co-payments
    for (DBCheckBox *box : boxen) {
        bool gefunden = false;
        // DBCheckBoxFeldTyp reports through gefunden whether the bound field was found, and
        // returns its type when known.
        const std::optional<FieldType> typ = DBCheckBoxFeldTyp(box, gefunden);
        // None of the window's boxes is bound to an integer field, and none is left tristate.
        EXPECT_FALSE(typ && isIntegerType(*typ)) << box->objectName().toStdString(); // "True"/"False"
        EXPECT_FALSE(box->isTristate());
    }

    // What a click writes: "1"/"0" into an integer field, "True"/"False" into any other.
    Dataset offen(nullptr, "cdsOffen");
    offen.addFieldDef("Zahl", FieldType::Integer);
    offen.addFieldDef("Text", FieldType::String, 10);
    offen.createDataSet();
    offen.append();
    offen.post();
    DataSource offenQuelle(nullptr, "dsOffen");
    offenQuelle.setDataSet(&offen);
    {
        DBCheckBox zahl("Zahl", &offenQuelle, "Zahl", form->centralWidget());
        DBCheckBox text("Text", &offenQuelle, "Text", form->centralWidget());
        zahl.setValueChecked("Ja"); // what the window set before is replaced
        // AlleDBCheckBoxenLogischSetzen walks every check box of the window, including the two
        // made just now, and sets their checked and unchecked values by field type, replacing the
        // "Ja".
        AlleDBCheckBoxenLogischSetzen(form);
        // The first clicks tick both boxes and write "1" and "True"; the second clicks clear them
        // and write "0" and "False".
        zahl.click();
        text.click();
        EXPECT_EQ(offen.fieldByName("Zahl")->asString(), "1");
        EXPECT_EQ(offen.fieldByName("Text")->asString(), "True");
        zahl.click();
        text.click();
        EXPECT_EQ(offen.fieldByName("Zahl")->asString(), "0");
        EXPECT_EQ(offen.fieldByName("Text")->asString(), "False");
        offen.post();
        offen.edit();
        offen.fieldByName("Zahl")->setValue(1);
        // The integer 1 and a lowercase "true" written directly both show as ticked.
        offen.fieldByName("Text")->setValue("true");
        offen.post();
        EXPECT_TRUE(zahl.isChecked());
        EXPECT_TRUE(text.isChecked());
    }

    // Never opened with createDataSet, so only the field definitions exist to decide the type.
    Dataset geschlossen(nullptr, "cdsNurDefinitionen");
    geschlossen.addFieldDef("Zahl", FieldType::Integer);
    geschlossen.addFieldDef("Schalter", FieldType::Boolean);
    DataSource geschlossenQuelle(nullptr, "dsNurDefinitionen");
    geschlossenQuelle.setDataSet(&geschlossen);
    // The narrower integer types of older files count as integers.
    Dataset alt(nullptr, "cdsAlt");
    // The packet declares fields of types i1, ui1, ui4 and r4 and no rows. The cases below expect
    // the first three to count as integers and r4 not.
    alt.loadFromPacket(parseDataPacket(
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Klein\" fieldtype=\"i1\"/><FIELD attrname=\"Byte\" fieldtype=\"ui1\"/>"
        "<FIELD attrname=\"Gross\" fieldtype=\"ui4\"/><FIELD attrname=\"Wert\" fieldtype=\"r4\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>",
        "alt.xml"));
    DataSource altQuelle(nullptr, "dsAlt");
    altQuelle.setDataSet(&alt);

    struct Fall {
        DataSource *quelle;
        QString feld;
        bool gefunden;
        bool ganzzahl;
    };
    // Each case gives a source and field name, whether the lookup should find the field, and
    // whether it should count as an integer.
    const QList<Fall> faelle{
        {modul->dsBetreute, "Pflegegrad", true, true},      // integer field object
        {modul->dsBetreute, " aktiv ", true, false},        // blanks and letter case
        {modul->dsFinanzen, "GiroKontostand", true, false}, // definition without object
        {&geschlossenQuelle, "zahl", true, true},           // closed: the definitions decide
        {&geschlossenQuelle, "Schalter", true, false},
        {&altQuelle, "Klein", true, true},
        {&altQuelle, "Byte", true, true},
        {&altQuelle, "Gross", true, true},
        {&altQuelle, "Wert", true, false},
        {modul->dsBetreute, "GibtEsNicht", false, false},
        {nullptr, "Aktiv", false, false},
    };
    for (const Fall &f : faelle) {
        // Each probe box starts with "Ja" and tristate, so the checks show both were overwritten.
        // It is deleted before the next case, so later calls do not see it.
        auto *box = new DBCheckBox("Probe", f.quelle, f.feld, form->centralWidget());
        box->setValueChecked("Ja");
        box->setTristate(true);
        AlleDBCheckBoxenLogischSetzen(form);
        // gefunden starts true, so a case expecting false proves the function cleared it.
        bool gefunden = true;
        const std::optional<FieldType> typ = DBCheckBoxFeldTyp(box, gefunden);
        EXPECT_EQ(gefunden, f.gefunden) << f.feld.toStdString();
        EXPECT_EQ(typ && isIntegerType(*typ), f.ganzzahl) << f.feld.toStdString();
        EXPECT_FALSE(box->isTristate());
        delete box;
    }
}

// Two wards of the same surname: each entry names one ward and leads to exactly it.
TEST_F(MainWindowTest, SelectorMovesToExactlyTheChosenWardAndFiltersTheDetails) {
    fenster();
    // Each court record follows its ward, so Albers gets Bonn, Bernd Köln and Anna Aachen.
    const int albers = neuerBetreuter("Paul", "Albers");
    neuesGericht("Amtsgericht Bonn");
    const int bernd = neuerBetreuter("Bernd", "Meier");
    neuesGericht("Amtsgericht Köln");
    const int anna = neuerBetreuter("Anna", "Meier");
    neuesGericht("Amtsgericht Aachen");
    // Only Anna, the current ward after the last append, gets a birthday. Her entry then carries
    // it in brackets, which tells the two Meier entries apart.
    modul->cdsBetreute->edit();
    modul->cdsBetreute->fieldByName("Geburtstag")->setValue(QDate(1941, 3, 7));
    modul->cdsBetreute->post();
    // Albers is made current, so the selector starts on the first entry.
    ASSERT_TRUE(modul->cdsBetreute->locate("BetreuteID", albers));

    auto *selector = control<DBLookupComboBox>("DBLookupComboBox2");
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->currentText(), "Albers, Paul");
    ASSERT_EQ(selector->itemText(1), "Meier, Bernd");
    ASSERT_EQ(selector->itemText(2), "Meier, Anna (07.03.1941)");

    struct Fall {
        int eintrag;
        int betreuteID;
        QString gericht;
    };
    // The sequence 2, 1, 2 returns to Anna after moving to Bernd, so a choice is also checked
    // after moving away and back.
    for (const Fall &f : {Fall{2, anna, "Amtsgericht Aachen"}, Fall{1, bernd, "Amtsgericht Köln"},
                          Fall{2, anna, "Amtsgericht Aachen"}}) {
        selector->choose(f.eintrag);
        EXPECT_EQ(modul->cdsBetreute->fieldByName("BetreuteID")->asInteger(), f.betreuteID);
        EXPECT_EQ(selector->currentIndex(), f.eintrag);
        // All seven detail datasets must carry the filter on the chosen key; a key of 3 gives
        // "BetreuteID = 3".
        for (Dataset *ds : {modul->cdsAmtsgericht, modul->cdsEinrichtung, modul->cdsFinanzen, modul->cdsKonten,
                            modul->cdsBericht, modul->cdsRechLegung, modul->cdsVermoegen}) {
            EXPECT_TRUE(ds->isFiltered()) << ds->name().toStdString();
            EXPECT_EQ(ds->filter(), QString("BetreuteID = %1").arg(f.betreuteID)) << ds->name().toStdString();
        }
        // With the filter in place exactly one court record is visible: the one added right after
        // that ward.
        ASSERT_EQ(modul->cdsAmtsgericht->recordCount(), 1);
        EXPECT_EQ(modul->cdsAmtsgericht->fieldByName("Name")->asString(), f.gericht);
    }

    // By keyboard as well: the arrow key goes from one Meier to the other.
    form->show();
    selector->setFocus();
    selector->choose(1);
    // From entry 1, Bernd, the Down key moves to entry 2, Anna, and that choice reaches the
    // dataset as choose() does.
    QTest::keyClick(selector, Qt::Key_Down);
    EXPECT_EQ(modul->cdsBetreute->fieldByName("BetreuteID")->asInteger(), anna);
}

TEST_F(MainWindowTest, WardAndCourtRecordAddedThroughTheNavigators) {
    fenster();
    neuerBetreuter("Paul", "Albers");
    neuesGericht("Amtsgericht Bonn");
    form->show();

    auto *navBetreute = control<DBNavigator>("DBNavigator1");
    navBetreute->trigger(DBNavigator::Insert);
    // Return writes the first name into the record. The surname is only typed, and the navigator's
    // post writes it too.
    eingeben(control<DBEdit>("DBEditBetreuteVorname"), "Erika");
    tasten(control<DBEdit>("DBEditBetreuteNachname"), "Neumann"); // the navigator writes it
    navBetreute->trigger(DBNavigator::Post);
    ASSERT_EQ(modul->cdsBetreute->state(), DatasetState::Browse);
    EXPECT_EQ(modul->cdsBetreute->recordCount(), 2);
    EXPECT_EQ(modul->cdsBetreute->fieldByName("Nachname")->asString(), "Neumann");
    const int neu = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    ASSERT_GT(neu, 0);
    // The selector shows the new ward as surname, first name.
    EXPECT_EQ(control<DBLookupComboBox>("DBLookupComboBox2")->currentText(), "Neumann, Erika");

    // The detail tabs follow the new ward as soon as it has its key.
    EXPECT_EQ(modul->cdsAmtsgericht->filter(), QString("BetreuteID = %1").arg(neu));
    // The new ward has no court record yet, so the filtered court dataset is empty.
    EXPECT_TRUE(modul->cdsAmtsgericht->isEmpty());

    auto *navGericht = control<DBNavigator>("DBNavigator2");
    navGericht->trigger(DBNavigator::Insert);
    eingeben(control<DBEdit>("DBEditAmtsgerichtName"), "Amtsgericht Köln");
    tasten(control<DBEdit>("DBEditAmtsgerichtNZS"), "XVII 12/26");
    // The navigator's post takes over the typed NZS and fills in the ward's key from the current
    // ward.
    navGericht->trigger(DBNavigator::Post);
    ASSERT_EQ(modul->cdsAmtsgericht->recordCount(), 1);
    EXPECT_EQ(modul->cdsAmtsgericht->fieldByName("BetreuteID")->asInteger(), neu);
    EXPECT_EQ(modul->cdsAmtsgericht->fieldByName("Name")->asString(), "Amtsgericht Köln");
    // The ward tab's read-only NZS edit shows the court record just posted.
    EXPECT_EQ(control<DBEdit>("DBEditBetreuteAmtsgerichtNZS")->text(), "XVII 12/26");
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("|").toStdString();
}

TEST_F(MainWindowTest, ShowingDoesNotLoadAgain) {
    fenster();
    // Showing must not reload the data files; a reload would drop this unsaved record.
    neuerBetreuter("Anna", "Meier"); // in memory only; a second load would drop it
    form->show();
    EXPECT_EQ(modul->cdsBetreute->recordCount(), 1);
}

TEST_F(MainWindowTest, EndAnsweredNoSavesNothingAndAsksAgain) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    form->show();
    // close() asks the question. With no answer queued it is answered No, and the window stays
    // open.
    EXPECT_FALSE(form->close()); // a close request only asks
    // The menu command asks the same question a second time, and both entries are checked below.
    form->Beenden1->trigger();
    ASSERT_EQ(msgs.log.size(), 2);
    for (const RecordedMessage &m : msgs.log) {
        EXPECT_EQ(m.kind, RecordedMessage::Question);
        EXPECT_EQ(m.caption, "Programm beenden");
        EXPECT_EQ(m.text, "Möchten Sie das Programm wirklich beenden?");
        EXPECT_EQ(m.icon, MsgIcon::Question);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(beendet, 0);
    // Answered No, nothing is saved, so the ward added in memory has not reached the file.
    EXPECT_FALSE(QFile::exists(datei("cdsBetreute.xml")));
    // The work goes on as before: the autosave writes again.
    form->AutoSpeichern();
    EXPECT_TRUE(testsupport::readAll(datei("cdsBetreute.xml")).contains("Meier"));
}

TEST_F(MainWindowTest, EndAnsweredYesSavesEverythingOnceProtected) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    modul->cdsFinanzen->append();
    modul->cdsFinanzen->fieldByName("GiroIBAN")->setValue("DE02120300000000202051");
    modul->cdsFinanzen->post();
    form->show();
    tasten(control<DBEdit>("DBEditBetreuteGeburtsort"), "Köln"); // not yet written

    msgs.answers.enqueue(true);
    // With Yes, the birthplace typed but not yet committed is written into the record before
    // saving, and the finance file is written encrypted.
    form->ProgrammBeenden();
    EXPECT_EQ(beendet, 1);
    const QString betreute = QString::fromUtf8(testsupport::readAll(datei("cdsBetreute.xml")));
    EXPECT_TRUE(betreute.contains("Meier"));
    EXPECT_TRUE(betreute.contains("Köln"));
    const QByteArray finanzen = testsupport::readAll(datei("cdsFinanzen.xml"));
    EXPECT_TRUE(finanzen.contains("ENC:v1:"));
    EXPECT_FALSE(finanzen.contains("DE02120300000000202051"));

    // After the first end, a surname change must not reach the file: a second ProgrammBeenden, a
    // close and an autosave neither ask nor write.
    modul->cdsBetreute->edit();
    modul->cdsBetreute->fieldByName("Nachname")->setValue("Später");
    modul->cdsBetreute->post();
    form->ProgrammBeenden();
    form->close();
    form->AutoSpeichern();
    EXPECT_EQ(msgs.log.size(), 1); // later requests neither ask nor save
    EXPECT_EQ(beendet, 1);
    EXPECT_FALSE(QString::fromUtf8(testsupport::readAll(datei("cdsBetreute.xml"))).contains("Später"));
}

TEST_F(MainWindowTest, EndWithARefusedValueStaysOpen) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    form->show();
    auto *geburtstag = control<DBEdit>("DBEditBetreuteGeburtstag");
    // Text that is no date stays in the birthday edit and cannot be committed.
    tasten(geburtstag, "kein Datum");

    msgs.answers.enqueue(true);
    // Answered Yes, the end tries to commit the edit, shows an error and stops before anything is
    // written; the typed text stays for correction.
    form->ProgrammBeenden();
    EXPECT_EQ(beendet, 0);
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_EQ(msgs.log[1].kind, RecordedMessage::Error);
    EXPECT_EQ(geburtstag->text(), "kein Datum");
    EXPECT_FALSE(QFile::exists(datei("cdsBetreute.xml")));

    // Corrected, the next end asks again and ends.
    QTest::keyClick(geburtstag, Qt::Key_A, Qt::ControlModifier);
    tasten(geburtstag, "01.02.1950");
    msgs.log.clear();
    msgs.answers.enqueue(true);
    form->ProgrammBeenden();
    EXPECT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(beendet, 1);
    EXPECT_TRUE(testsupport::readAll(datei("cdsBetreute.xml")).contains("Meier"));
}

TEST_F(MainWindowTest, PatientenverfuegungButtonOnlyShowsItsMessage) {
    fenster();
    control<QPushButton>("Button6")->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Message);
    EXPECT_EQ(msgs.log[0].text, "Button6Click ist jetzt korrekt eingebunden.");
    // The button writes no file into the program's DATA folder.
    EXPECT_TRUE(QDir(programm + "/DATA").entryList(QDir::Files).isEmpty());
}

// The menu command and the button of the "Vermögen" tab reach the two court letters:
// without a ward each stops with its own message and writes nothing.
TEST_F(MainWindowTest, CourtLetterCommandsAreConnected) {
    fenster();
    // Both office search places point at folders that do not exist, so no office suite is found.
    setOfficeSuchorteForTesting(OfficeSuchorte{{programm + "/kein-office"}, programm + "/keine-wurzel"});
    form->Aufwandspauschale1->trigger();
    control<QPushButton>("Button1")->click();
    ASSERT_EQ(msgs.log.size(), 2);
    EXPECT_TRUE(msgs.log[0].text.startsWith("LibreOffice wurde nicht gefunden.\n\n")) << msgs.log[0].text.toStdString();
    // Button1 is the asset statement; with no ward added it stops with the no-current-ward
    // message.
    EXPECT_EQ(msgs.log[1].text, "Es ist kein aktueller Betreuter ausgewählt.");
    // Neither command creates the document folder.
    EXPECT_FALSE(QFileInfo::exists(DokumentAblage()));
}

TEST_F(MainWindowTest, ProfilShowsTheProfileWindowWithoutWaiting) {
    fenster();
    auto *profil = new TForm2(&satz);
    satz.form2 = profil;
    form->show();
    form->Profil1->trigger();
    EXPECT_TRUE(profil->isVisible());
    // Profil1 shows the profile window without making it modal, so the trigger returns at once and
    // the window can be checked.
    EXPECT_FALSE(profil->isModal());
    delete profil;
}

// ---- what the guardian reads

TEST_F(MainWindowTest, FormLabelsReadAsGermanWordsWithOneColon) {
    fenster();
    const QList<QPair<const char *, QString>> labels{
        {"LabelFinanzenLoginName", "Login-Name:"},
        {"LabelFinanzenLoginPasswort", "Passwort:"},
        {"LabelFinanzenKontenTotalKontoStand", "Summe Kontostände:"},
        {"LabelBuchgProtokTotalEinnahme", "Summe Einnahmen:"},
        {"LabelBuchgProtokTotalAusgabe", "Summe Ausgaben:"},
        {"LabelBuchgProtokTotalSaldo", "Saldo:"},
        {"LabelBuchgProtokBelegNr", "Beleg-Nr.:"},
        {"LabelRechLegungAmtsgerichtBerichtVon", "Bericht von:"},
        {"LabelRechLegungAmtsgerichtBerichtBis", "Bericht bis:"},
        {"LabelVermoegenTotalBetrag", "Summe Vermögen:"},
        {"LabelVermoegenBetrag", "Betrag/Wert:"},
        // the labels the window has always had keep their words
        {"LabelBetreuteLetzterBesuch", "Letzter Besuch:"},
        {"LabelBetreuteNameArzt", "Name Hausarzt:"},
        {"LabelAmtsgerichtNZS", "Geschäftszeichen:"},
        {"LabelAmtsgerichtBerichtVon", "Berichtszeitraum vom:"},
        {"LabelAmtsgerichtBerichtBis", "bis:"},
        {"LabelFinanzenAmtsgerichtNZS", "Geschäftszeichen:"},
        {"LabelFinanzenBankName", "Name der Bank:"},
        {"LabelEinrichtungTyp", "Art der Einrichtung:"},
        {"LabelEinrichtungPLZ", "Plz:"},
        {"LabelPAVerfuegungVertrauenspersonName", "Vor- und Nachname der Vertrauensperson:"},
    };
    for (const auto &[name, text] : labels) {
        auto *l = control<QLabel>(name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), text) << name;
    }
    // Every label of a field ends in exactly one colon.
    for (QLabel *l : form->findChildren<QLabel *>()) {
        if (!l->buddy())
            continue;
        EXPECT_TRUE(l->text().endsWith(':')) << l->objectName().toStdString();
        EXPECT_FALSE(l->text().endsWith("::")) << l->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, GridColumnTitlesUseTheSameWords) {
    fenster();
    const QList<QPair<const char *, QStringList>> grids{
        {"DBGridKonten", {"Kontoart", "Kontobezeichnung", "IBAN", "BIC", "Kontostand"}},
        {"DBGridRechLegung",
         {"Jahr", "Anfangsbestand", "Einnahmen", "Ausgaben", "Konten", "Bargeld", "Grundstücke", "Wertpapiere",
          "Vermögensbestand", "Endbestand", "Differenz"}},
        {"DBGridBuchgProtok", {"Datum", "Art", "Beleg-Nr.", "Einnahme", "Ausgabe", "Konto", "Kategorie", "Buchungstext"}}, // no column without a name
        {"DBGridVermoegen", {"Art", "Bezeichnung", "Betrag/Wert"}},
    };
    for (const auto &[name, titel] : grids) {
        auto *g = control<DBGrid>(name);
        ASSERT_NE(g, nullptr);
        QStringList gezeigt;
        // Titles are read from the model's horizontal headers in column order, so each list
        // compares the order as well.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            gezeigt << g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(gezeigt, titel) << name;
    }
}

TEST_F(MainWindowTest, TotalsShowZeroWithoutRecordsAndFollowEveryPost) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    form->show();
    const QList<const char *> summen{"DBEditFinanzenKontenTotalKontoStand", "DBEditBuchgProtokTotalEinnahme",
                                     "DBEditBuchgProtokTotalAusgabe", "DBEditBuchgProtokTotalSaldo",
                                     "DBEditVermoegenTotalBetrag"};
    // Before any record each total reads 0,00 €.
    for (const char *name : summen)
        EXPECT_EQ(control<DBEdit>(name)->text(), "0,00 €") << name;

    Dataset *konten = modul->cdsKonten;
    konten->append();
    // 1234.5 shows as "1.234,50 €" and, after 10 more, as "1.244,50 €", so the total is
    // recalculated on each post.
    konten->fieldByName("KontoStand")->setValue(1234.5);
    konten->post();
    EXPECT_EQ(control<DBEdit>("DBEditFinanzenKontenTotalKontoStand")->text(), "1.234,50 €");
    konten->append();
    konten->fieldByName("KontoStand")->setValue(10.0);
    konten->post();
    EXPECT_EQ(control<DBEdit>("DBEditFinanzenKontenTotalKontoStand")->text(), "1.244,50 €");

    Dataset *verm = modul->cdsVermoegen;
    verm->append();
    verm->fieldByName("Betrag")->setValue(99.0);
    verm->post();
    // The asset total follows its dataset in the same way: one row of 99 gives "99,00 €".
    EXPECT_EQ(control<DBEdit>("DBEditVermoegenTotalBetrag")->text(), "99,00 €");
}

// The "Vermögen" tab shows the whole assets as the asset statement counts them: the
// giro account that is both an asset row and an account once, the trust account too.
TEST_F(MainWindowTest, AssetTabTotalEqualsTheStatement) {
    // The XDG configuration names programm/Dokumente as the documents folder, so the statement's
    // save goes under the test folder.
    qputenv("XDG_CONFIG_HOME", (programm + "/config").toLocal8Bit());
    QDir().mkpath(programm + "/config");
    QDir().mkpath(programm + "/Dokumente");
    testsupport::writeAll(programm + "/config/user-dirs.dirs",
                          ("XDG_DOCUMENTS_DIR=\"" + programm + "/Dokumente\"\n").toUtf8());
    SetzePdfMitspeichern(false);
    RecordingShell shell;
    RecordingFileDialogs dialoge;
    fenster();
    const int id = neuerBetreuter("Anna", "Meier");
    form->show();
    // Appends a record to the given dataset, fills the listed fields and posts it in one step.
    const auto satz = [](Dataset *ds, const QList<std::pair<const char *, QVariant>> &werte) {
        ds->append();
        for (const auto &[feld, wert] : werte)
            ds->fieldByName(QLatin1String(feld))->setValue(wert);
        ds->post();
    };
    // The guardian's profile record; without it the statement asks for the profile first, as the
    // next test shows.
    satz(modul->cdsUserDat, {{"Vorname", "Petra"}, {"Nachname", "Sommer"}});
    satz(modul->cdsVermoegen, {{"BetreuteID", id}, {"Art", "Girokonto"}, {"Betrag", 3046.34}});
    satz(modul->cdsVermoegen, {{"BetreuteID", id}, {"Art", "Lebensversicherung"}, {"Betrag", 7500.0}});
    satz(modul->cdsKonten, {{"BetreuteID", id}, {"KontoArt", "Girokonto"}, {"KontoStand", 3046.34}});
    satz(modul->cdsKonten, {{"BetreuteID", id}, {"KontoArt", "Sparkonto"}, {"KontoStand", 4802.0}});
    satz(modul->cdsEinrichtung, {{"BetreuteID", id}, {"VerwahrKntStand", 250.0}});
    // Asset rows 3046.34 + 7500, accounts 3046.34 + 4802 and the trust account 250 would give
    // 18644.68. The giro account is both a row and an account and is counted once: 7500 + 3046.34
    // + 4802 + 250 = 15598.34.
    EXPECT_EQ(control<QLabel>("LabelVermoegenGesamt")->text(),
              "Gesamtvermögen mit Konten und Verwahrkonto: 15.598,34 € (als Konto gezählt: Girokonto)");

    const QString ziel = programm + "/Dokumente/Vermoegensaufstellung.odt";
    dialoge.answers.enqueue(ziel);
    control<QPushButton>("Button1")->click();
    ASSERT_TRUE(QFileInfo::exists(ziel)) << msgs.texts().join('|').toStdString();
    // The ODT is a zip archive. Its content.xml holds the statement's text, where the same total
    // must appear in a table-head paragraph.
    const QString content = QString::fromUtf8(ZipReader(ziel).read(QStringLiteral("content.xml")));
    EXPECT_TRUE(content.contains("<text:p text:style-name=\"TableHead\">15.598,34 €</text:p>")) << content.toStdString();
    // The variable is removed again so later tests do not inherit the test folder's configuration.
    qunsetenv("XDG_CONFIG_HOME");
}

// Without the guardian's profile the window asks for it first and writes nothing.
TEST_F(MainWindowTest, AssetStatementAsksForTheProfileFirst) {
    RecordingFileDialogs dialoge;
    fenster();
    neuerBetreuter("Anna", "Meier");
    // The ward exists but cdsUserDat has no profile, so the button shows kVermoegenOhneProfil and
    // opens no file dialog.
    control<QPushButton>("Button1")->click();
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].text, kVermoegenOhneProfil);
    EXPECT_TRUE(dialoge.log.isEmpty());
}

TEST_F(MainWindowTest, CaptionsWithoutPlaceholdersOrTypos) {
    fenster();
    EXPECT_EQ(control<QPushButton>("Button1")->text(), "Vermögensaufstellung erstellen");
    EXPECT_EQ(control<DBCheckBox>("DBCheckBoxPAVerfuegungBestattungFeuerbestattung")->text(),
              "Einäscherung für See oder anonyme Beisetzung");
    auto *typ = control<DBComboBox>("DBComboBoxEinrichtungTyp");
    // The selectable values list the correct spelling and not the misspelled one.
    EXPECT_TRUE(typ->values().contains("Altersresidenz"));
    EXPECT_FALSE(typ->values().contains("Altersresienz"));

    // A record that holds the old spelling keeps it and shows it.
    neuerBetreuter("Anna", "Meier");
    Dataset *heim = modul->cdsEinrichtung;
    heim->append();
    heim->fieldByName("Typ")->setValue("Altersresienz");
    heim->post();
    // A stored value outside the list is still shown as it is and left unchanged in the record.
    EXPECT_EQ(typ->currentText(), "Altersresienz");
    EXPECT_EQ(heim->fieldByName("Typ")->asString(), "Altersresienz");
}

TEST_F(MainWindowTest, OnlineBankingPasswordIsMaskedUntilShownOnRequest) {
    fenster();
    auto *passwort = control<DBEdit>("DBEditFinanzenLoginPasswort");
    auto *anzeigen = control<QCheckBox>("CheckBoxLoginPasswortAnzeigen");
    ASSERT_TRUE(passwort && anzeigen);
    EXPECT_EQ(anzeigen->text(), "anzeigen");
    EXPECT_FALSE(anzeigen->isChecked());
    EXPECT_EQ(passwort->echoMode(), QLineEdit::Password);
    // Each click on the box switches the password edit between masked and plain.
    anzeigen->click();
    EXPECT_EQ(passwort->echoMode(), QLineEdit::Normal);
    anzeigen->click();
    EXPECT_EQ(passwort->echoMode(), QLineEdit::Password);
}

TEST_F(MainWindowTest, AfterPlusTheFirstFieldOfTheNewRecordHasTheFocus) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    form->show();
    struct Fall {
        int tab;
        const char *navigator;
        const char *fokus;
    };
    // Each case sets the tab first, so the navigator and its target are on the visible page. For
    // the account and accounting-year navigators the grid itself takes the focus.
    const QList<Fall> faelle{
        {0, "DBNavigator1", "DBEditBetreuteVorname"},  {1, "DBNavigator2", "DBEditAmtsgerichtName"},
        {2, "DBNavigator3", "DBEditEinrichtungName"},  {3, "DBNavigator4", "DBEditFinanzenBankName"},
        {3, "DBNavigator5", "DBGridKonten"},           {4, "DBNavigator6", "DBGridRechLegung"},
        {5, "DBNavigator7", "DBEditBuchgProtokDatum"}, {6, "DBNavigator8", "DBComboBoxVermoegenArt"},
        {9, "DBNavigator10", "DBEditPAVerfuegungArztName"},
    };
    for (const Fall &f : faelle) {
        form->PageControl1->setCurrentIndex(f.tab);
        auto *nav = control<DBNavigator>(f.navigator);
        ASSERT_NE(nav, nullptr);
        nav->trigger(DBNavigator::Insert);
        ASSERT_NE(form->focusWidget(), nullptr) << f.navigator;
        EXPECT_EQ(form->focusWidget()->objectName(), f.fokus) << f.navigator;
        // Cancel drops each new record, so the next Insert starts from browse state and no message
        // is shown.
        nav->trigger(DBNavigator::Cancel);
    }
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("|").toStdString();
}

} // namespace

// "Keine Organspende" and "Ja, ..." exclude each other when ticked; a stored record
// holding both is shown as it is, with the contradiction named beneath.
TEST_F(MainWindowTest, OrganDonationBoxesExcludeEachOtherAndAStoredContradictionIsFlagged) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    form->show();
    Dataset *pv = modul->cdsPAVerfuegung;
    // An empty advance-directive record for Anna is posted, so the boxes edit a stored record.
    pv->append();
    pv->post();
    auto *nein = control<DBCheckBox>("DBCheckBoxPAVerfuegungKeineOrganspende");
    auto *ja = control<DBCheckBox>("DBCheckBoxPAVerfuegungOrganspendeJa");
    auto *warnung = control<QLabel>("LabelOrganspendeWiderspruch");
    ASSERT_TRUE(nein && ja && warnung);

    nein->click();
    EXPECT_TRUE(nein->isChecked());
    // Ticking "Ja" clears "Keine Organspende".
    ja->click();
    EXPECT_TRUE(ja->isChecked());
    EXPECT_FALSE(nein->isChecked());
    // Pending edits are committed and the record posted if still in edit state, so the stored
    // fields are checked and not only the boxes.
    ASSERT_TRUE(commitPendingEdits());
    PostIfNeeded(pv);
    EXPECT_FALSE(pv->fieldByName("KeineOrganspende")->asBoolean());
    EXPECT_TRUE(pv->fieldByName("OrganspendeJa")->asBoolean());
    EXPECT_TRUE(warnung->isHidden());

    // Both flags are written directly into the record, past the boxes. The boxes then show both
    // ticked, and the warning label appears.
    pv->edit();
    pv->fieldByName("KeineOrganspende")->setValue(true);
    pv->post();
    EXPECT_TRUE(nein->isChecked() && ja->isChecked()) << "shown as stored";
    EXPECT_FALSE(warnung->isHidden());
    EXPECT_TRUE(warnung->text().startsWith("Widersprüchliche Angabe"));
}

// A field that cannot be changed has the window's background, one that can the input background.
TEST_F(MainWindowTest, ReadOnlyFieldsLookReadOnly) {
    fenster();
    neuerBetreuter("Anna", "Meier");
    neuesGericht("Amtsgericht Köln");
    modul->cdsFinanzen->append();
    modul->cdsFinanzen->post();
    form->show();
    // A widget looks read-only when its palette's input background equals its window background.
    const auto nurLesenOptik = [](QWidget *w) { return w->palette().color(QPalette::Base) == w->palette().color(QPalette::Window); };
    auto *nzs = control<DBEdit>("DBEditFinanzenAmtsgerichtNZS");
    auto *bank = control<DBEdit>("DBEditFinanzenBankName");
    ASSERT_TRUE(nzs && bank);
    EXPECT_TRUE(nzs->isReadOnly());
    EXPECT_TRUE(nurLesenOptik(nzs));
    EXPECT_FALSE(bank->isReadOnly());
    EXPECT_FALSE(nurLesenOptik(bank));
    // The computed end-balance box also has the read-only look.
    EXPECT_TRUE(nurLesenOptik(control<QLineEdit>("EditEndbestand")));
}
