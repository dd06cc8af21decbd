// The profile window: its bound fields, the profile file kept across hide and show,
// and "Weiter..." writing the login file in protected form.
#include "appwintest.h"

#include "documents/pdfexport.h"
#include "login/login.h"
#include "ui/dbcontrols.h"
#include "store/fristenliste.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

class Form2Test : public AppWinTest {
protected:
    void starte(bool laden = true) {
        modul = std::make_unique<TDataModule3>();
        if (laden)
            LoadAllData();
        form2 = new TForm2();
    }
    void TearDown() override {
        delete form2;
        modul.reset();
        AppWinTest::TearDown();
    }
    DBEdit *feld(const char *name) { return kind<DBEdit>(form2, name); }
    static void tippe(QLineEdit *e, const QString &text) {
        e->selectAll();
        tippeZeichen(e, text);
    }

    std::unique_ptr<TDataModule3> modul;
    TForm2 *form2 = nullptr;
};

TEST_F(Form2Test, LabelsReadAsWordsWithOneColon) {
    starte();
    const QList<QPair<const char *, QString>> labels{
        {"LabelVorname", "Vorname:"},          {"LabelStrasse", "Strasse:"},       {"LabelEMail", "EMail:"},
        {"LabelMobil", "Mobil:"},              {"LabelKI_Url", "Genutzter AI Pfad:"},
        {"LabelBenutzer", "Benutzername:"},
        {"LabelSteuerNR", "Steuernummer:"},    {"LabelSteuerID", "Steuer-ID:"},    {"LabelIBAN", "IBAN:"},
    };
    for (const auto &[name, text] : labels) {
        auto *l = kind<QLabel>(form2, name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), text) << name;
        EXPECT_NE(l->buddy(), nullptr) << name;
    }
}

TEST_F(Form2Test, BoundFieldsAndTheirSources) {
    starte();
    EXPECT_EQ(form2->objectName(), "Form2");
    EXPECT_EQ(form2->windowTitle(), "Profil");
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(kind<QPushButton>(form2, "Button1")->text(), "Weiter...");
    auto *quelle = form2->findChild<DataSource *>("DataSource1");
    ASSERT_NE(quelle, nullptr);
    EXPECT_EQ(quelle->dataSet(), modul->cdsLogin);

    for (const char *f : {"Vorname", "Nachname", "Strasse", "PLZ", "Ort", "EMail", "Telefon", "Mobil", "KI_Url"}) {
        DBEdit *e = feld(qPrintable(QStringLiteral("DBEdit") + f));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dataSource(), modul->dsUserDat) << f;
        EXPECT_EQ(e->dataField(), QString::fromLatin1(f));
    }
    auto *gruppe = kind<QGroupBox>(form2, "GroupBoxLogin");
    ASSERT_NE(gruppe, nullptr);
    EXPECT_EQ(gruppe->title(), "Login");
    for (const char *f : {"Benutzer", "SteuerNR", "SteuerID", "Bank", "BIC", "IBAN"}) {
        auto *e = gruppe->findChild<DBEdit *>(QStringLiteral("DBEdit") + f);
        ASSERT_NE(e, nullptr) << f;
        EXPECT_EQ(e->dataSource(), quelle) << f;
    }
    // The stored password form is shown nowhere; the password has a button of its own.
    for (DBEdit *e : form2->findChildren<DBEdit *>())
        EXPECT_NE(e->dataField(), "PasswortHash") << e->objectName().toStdString();
    auto *aendern = gruppe->findChild<QPushButton *>("ButtonPasswortAendern");
    ASSERT_NE(aendern, nullptr);
    EXPECT_EQ(aendern->text(), "Passwort ändern...");
}

TEST_F(Form2Test, EmptyProfileGetsOneRecordWhenShown) {
    starte(false); // the profile dataset is still closed
    ASSERT_FALSE(modul->cdsUserDat->isActive());
    form2->show();
    EXPECT_TRUE(modul->cdsUserDat->isActive());
    EXPECT_EQ(modul->cdsUserDat->recordCount(), 1);
    form2->hide();
    form2->show(); // a second show adds nothing
    EXPECT_EQ(modul->cdsUserDat->recordCount(), 1);
}

TEST_F(Form2Test, ProfileEditSurvivesCloseAndShowFromAnyCurrentFolder) {
    // The files belong to the program's data folder, whatever folder it was started from.
    const QString anderer = testsupport::freshDir("anderer_ordner");
    const QString vorher = QDir::currentPath();
    QDir::setCurrent(anderer);
    starte();
    form2->show();
    tippe(feld("DBEditVorname"), "Anna");
    form2->close(); // the title-bar close saves the profile
    EXPECT_FALSE(form2->isVisible());
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    ASSERT_TRUE(QFile::exists(daten + "UserDat.xml"));
    EXPECT_FALSE(QDir(anderer).exists("DATA"));
    EXPECT_FALSE(QFile::exists(daten + "Login.xml")); // the close does not write the login

    // What the user saw last is what the window shows next time (it used to reload
    // the older file and drop the change), and what the end of the program stores.
    modul->cdsUserDat->edit();
    modul->cdsUserDat->fieldByName("Vorname")->setValue("Bertha");
    modul->cdsUserDat->post();
    form2->show();
    EXPECT_EQ(modul->cdsUserDat->fieldByName("Vorname")->asString(), "Bertha");
    EXPECT_EQ(feld("DBEditVorname")->text(), "Bertha");
    tippe(feld("DBEditNachname"), "Brandt"); // the program ends with the window open
    ASSERT_TRUE(commitPendingEdits()); // as the end of the program does first
    ASSERT_TRUE(SaveAllData());
    for (const char *datei : {"UserDat.xml", "cdsUserDat.xml"}) {
        const QByteArray inhalt = testsupport::readAll(daten + datei);
        EXPECT_TRUE(inhalt.contains("Bertha")) << datei;
        EXPECT_TRUE(inhalt.contains("Brandt")) << datei;
    }
    QDir::setCurrent(vorher);
}

TEST_F(Form2Test, WeiterWritesProfileAndLoginProtected) {
    starte();
    QString info;
    ASSERT_TRUE(LegeLokalenLoginNeuAn("Petra", "alt", info)) << qPrintable(info);
    form2->show();
    tippe(feld("DBEditIBAN"), "DE89370400440532013000");
    tippe(feld("DBEditOrt"), "Köln");
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_FALSE(form2->isVisible());

    const QByteArray login = testsupport::readAll(daten + "Login.xml");
    EXPECT_TRUE(login.contains("ENC:v1:"));
    EXPECT_FALSE(login.contains("DE89370400440532013000"));
    EXPECT_FALSE(login.contains("Petra"));
    EXPECT_TRUE(testsupport::readAll(daten + "UserDat.xml").contains("K\xC3\xB6ln"));
    // In memory the values stay plain for the user to work with.
    EXPECT_EQ(modul->cdsLogin->fieldByName("IBAN")->asString(), "DE89370400440532013000");

    // The next start reads the new login.
    delete form2;
    form2 = nullptr;
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(modul->cdsLogin->fieldByName("IBAN")->asString(), "DE89370400440532013000");
    EXPECT_TRUE(PruefeLoginAusCdsLogin("petra", "alt"));
}

// "Passwort ändern...": the current password and the new one twice, each mistake
// named; the change is written protected at once and the next start logs in with it.
TEST_F(Form2Test, PasswordIsChangedThroughItsOwnDialog) {
    starte();
    QString info;
    ASSERT_TRUE(LegeLokalenLoginNeuAn("Petra", "alt", info)) << qPrintable(info);
    meldungen.log.clear();
    form2->show();
    struct Versuch {
        const char *aktuell, *neu, *wiederholung, *meldung;
        bool offen; // the dialog stays open
    };
    const Versuch versuche[] = {
        {"falsch", "neu-2026", "neu-2026", "Das aktuelle Passwort ist falsch.", true},
        {"alt", "  ", "", "Bitte ein neues Passwort eingeben.", true},
        {"alt", "neu-2026", "neu-2062", "Die beiden Eingaben des neuen Passworts stimmen nicht überein.", true},
        {"alt", "neu-2026", "neu-2026", "Das Passwort wurde geändert. Es gilt ab der nächsten Anmeldung.", false},
    };
    int schritt = 0;
    std::function<void()> imDialog = [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "PasswortAendernDialog");
        for (const Versuch &v : versuche) {
            SCOPED_TRACE(v.meldung);
            meldungen.log.clear();
            for (auto [name, text] : {std::pair{"EditAktuellesPasswort", v.aktuell}, std::pair{"EditNeuesPasswort", v.neu},
                                      std::pair{"EditNeuesPasswortWiederholung", v.wiederholung}}) {
                auto *e = d->findChild<QLineEdit *>(name);
                ASSERT_NE(e, nullptr) << name;
                EXPECT_EQ(e->echoMode(), QLineEdit::Password);
                e->setText(QString::fromUtf8(text));
            }
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            EXPECT_EQ(meldungen.texts(), QStringList{QString::fromUtf8(v.meldung)});
            EXPECT_EQ(d->isVisible(), v.offen);
            ++schritt;
        }
    };
    QTimer::singleShot(0, imDialog);
    kind<QPushButton>(form2, "ButtonPasswortAendern")->click();
    EXPECT_EQ(schritt, 4);

    const QByteArray login = testsupport::readAll(daten + "Login.xml");
    EXPECT_TRUE(login.contains("ENC:v1:"));
    EXPECT_FALSE(login.contains("neu-2026"));
    EXPECT_FALSE(login.contains(kArgon2idPrefix.toUtf8())) << "the hash is protected on disk too";
    delete form2;
    form2 = nullptr;
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_FALSE(PruefeLoginAusCdsLogin("petra", "alt"));
    EXPECT_TRUE(PruefeLoginAusCdsLogin("petra", "neu-2026"));
}

// The PDF setting: on by default, written to the data folder's owner-only settings
// file by "Weiter..." and by the title-bar close, read back when the window is shown,
// and the dataset files stay as older versions wrote them.
TEST_F(Form2Test, PdfSettingIsKeptWithTheProfile) {
    starte();
    form2->show();
    auto *box = kind<QCheckBox>(form2, "CheckBoxPdf");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "PDF für die elektronische Einreichung mitspeichern");
    EXPECT_TRUE(box->isChecked());
    form2->close();
    EXPECT_FALSE(QFile::exists(daten + "Einstellungen.ini")) << "an untouched box writes nothing";

    form2->show();
    box->click();
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_FALSE(PdfMitspeichern());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(daten + "Einstellungen.ini").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const QString &datei : QDir(daten).entryList({"*.xml"}, QDir::Files))
        EXPECT_FALSE(testsupport::readAll(daten + datei).contains("Pdf")) << datei.toStdString();

    box->setChecked(true); // changed while hidden: the file decides at the next show
    form2->show();
    EXPECT_FALSE(box->isChecked());
    box->click();
    form2->close();
    EXPECT_TRUE(PdfMitspeichern());

    // The data files written meanwhile still load without complaint.
    delete form2;
    form2 = nullptr;
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
}

} // namespace

TEST_F(Form2Test, OwnFilingDatesAndKindOfPayKeptWithTheDeadlines) {
    starte();
    form2->show();
    auto *meldung = kind<QLineEdit>(form2, "EditLetzteMeldung");
    auto *nachweise = kind<QLineEdit>(form2, "EditLetzteNachweise");
    auto *ehrenamt = kind<QCheckBox>(form2, "CheckBoxOhneVerguetung");
    ASSERT_TRUE(meldung && nachweise && ehrenamt);
    EXPECT_EQ(meldung->text(), "");

    // A typo keeps the window open with a message; nothing is taken over.
    tippe(meldung, "31.02.2026");
    form2->close();
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(meldungen.texts(),
              QStringList{"Bitte das Datum der letzten Meldung der Betreuungen in der Form TT.MM.JJJJ eingeben."});
    EXPECT_FALSE(LetzteEigeneFrist(FristArt::Fallzahlmeldung).isValid());

    tippe(meldung, "05.09.2025");
    tippe(nachweise, "31.03.2023");
    ehrenamt->setChecked(true);
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(LetzteEigeneFrist(FristArt::Fallzahlmeldung), QDate(2025, 9, 5));
    EXPECT_EQ(LetzteEigeneFrist(FristArt::Nachweise), QDate(2023, 3, 31));
    EXPECT_TRUE(FristenOhneVerguetung());
    // The profile file does not carry them.
    EXPECT_FALSE(testsupport::readAll(daten + "UserDat.xml").contains("2025-09-05"));

    SaveAllData();
    delete form2;
    form2 = nullptr;
    starte();
    form2->show();
    EXPECT_EQ(kind<QLineEdit>(form2, "EditLetzteMeldung")->text(), "05.09.2025");
    EXPECT_EQ(kind<QLineEdit>(form2, "EditLetzteNachweise")->text(), "31.03.2023");
    EXPECT_TRUE(kind<QCheckBox>(form2, "CheckBoxOhneVerguetung")->isChecked());
}
