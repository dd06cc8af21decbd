// The login window on its own: controls, input history, the checks of the login
// click, the wrong-password path and the end button.
#include "appwintest.h"

#include "login/login.h"
#include "login/loginfenster_logik.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

class Form1Test : public AppWinTest {
protected:
    void SetUp() override {
        AppWinTest::SetUp();
        historie = daten + "Edit1Historie.txt";
    }
    void starte() {
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        form1 = new TForm1(satz);
        satz.form1 = form1;
        edit1 = kind<QLineEdit>(form1, "Edit1");
        edit2 = kind<QLineEdit>(form1, "Edit2");
    }
    void TearDown() override {
        ZerstoereFenster(satz); // the login window and the main window it handed over to
        modul.reset();
        AppWinTest::TearDown();
    }

    static void mausHinein(QWidget *w) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &e);
    }
    static void fokusHinein(QWidget *w) {
        QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &e);
    }
    QStringList historieDatei() const {
        QStringList l;
        LadeHistorieAusDatei(&l, historie);
        return l;
    }

    std::unique_ptr<TDataModule3> modul;
    KuravioFenster satz; // the windows the login window reaches
    TForm1 *form1 = nullptr;
    QLineEdit *edit1 = nullptr;
    QLineEdit *edit2 = nullptr;
    QString historie;
};

TEST_F(Form1Test, ControlsCaptionsFocusOrderAndEmptyPasswordBox) {
    testsupport::writeAll(daten + "Edit2Historie.txt", "alt\r\n");
    starte();

    EXPECT_EQ(form1->objectName(), "Form1");
    EXPECT_EQ(form1->windowTitle(), "Kuravio 2026");
    EXPECT_EQ(kind<QLabel>(form1, "Label1")->text(), "Kuravio 2026");
    EXPECT_TRUE(kind<QLabel>(form1, "Label1")->font().bold());
    EXPECT_EQ(kind<QPushButton>(form1, "Button1")->text(), "Weiter...");
    EXPECT_EQ(kind<QPushButton>(form1, "Button2")->text(), "Programm beenden.");
    EXPECT_EQ(edit1->text(), "");
    // No design-time password that an untouched click would submit.
    EXPECT_EQ(edit2->text(), "");
    EXPECT_EQ(edit2->echoMode(), QLineEdit::Password);

    const QString version = kind<QLabel>(form1, "Label2")->text();
    EXPECT_EQ(version, HoleVersionsText());
    EXPECT_TRUE(version.startsWith("Version ")) << qPrintable(version);

    // Focus order Button1, Button2, Edit1, Edit2; "Weiter..." has the focus at start.
    QWidget *b1 = kind(form1, "Button1");
    EXPECT_EQ(b1->nextInFocusChain(), kind(form1, "Button2"));
    EXPECT_EQ(kind(form1, "Button2")->nextInFocusChain(), edit1);
    EXPECT_EQ(edit1->nextInFocusChain(), edit2);
    EXPECT_EQ(form1->focusWidget(), b1);

    EXPECT_FALSE(QFile::exists(daten + "Edit2Historie.txt"));
}

TEST_F(Form1Test, EnterStoresNothingAndMouseOrFocusFillsTheEmptyBoxOnly) {
    starte();
    mausHinein(edit1); // no history yet: nothing to fill in
    EXPECT_EQ(edit1->text(), "");
    delete form1;
    testsupport::writeAll(historie, "\xEF\xBB\xBF" "Bernd\r\nanna\r\n");
    form1 = new TForm1(satz);
    satz.form1 = form1;
    edit1 = kind<QLineEdit>(form1, "Edit1");
    edit2 = kind<QLineEdit>(form1, "Edit2");

    // Enter remembers nothing: a name is remembered only after it has logged in.
    for (const char *name : {"Mallory", "Passwort-im-falschen-Feld"}) {
        edit1->setText(QString::fromLatin1(name));
        QTest::keyClick(edit1, Qt::Key_Return);
    }
    EXPECT_EQ(historieDatei(), QStringList({"Bernd", "anna"}));
    EXPECT_EQ(*form1->Edit1Historie, QStringList({"Bernd", "anna"}));
    EXPECT_EQ(edit1->text(), "Passwort-im-falschen-Feld"); // Enter neither logs in nor changes the box
    EXPECT_TRUE(meldungen.log.isEmpty());

    edit1->clear();
    mausHinein(edit1);
    EXPECT_EQ(edit1->text(), "anna");
    EXPECT_EQ(edit1->cursorPosition(), 4);

    edit1->setText("  ");
    fokusHinein(edit1);
    EXPECT_EQ(edit1->text(), "anna");

    edit1->setText("Carla");
    mausHinein(edit1);
    EXPECT_EQ(edit1->text(), "Carla"); // a box with text is left alone

    // The password box has no history: never filled. Enter there tries to log in like
    // a click; a failed login remembers no name.
    mausHinein(edit2);
    fokusHinein(edit2);
    EXPECT_EQ(edit2->text(), "");
    EXPECT_EQ(form1->HoleHistorieFuerEdit(edit2), nullptr);
    edit2->setText("geheim");
    QTest::keyClick(edit2, Qt::Key_Return);
    EXPECT_EQ(historieDatei(), QStringList({"Bernd", "anna"}));
    EXPECT_FALSE(meldungen.log.isEmpty()); // the login attempt ran and reported
}

TEST_F(Form1Test, HistoryFileIsCleanedOnLoadAndWrittenAtTheEnd) {
    QByteArray datei;
    for (int i = 1; i <= 30; ++i)
        datei += "  Name" + QByteArray::number(i) + "  \r\n\r\n";
    testsupport::writeAll(historie, datei);
    starte();
    ASSERT_EQ(form1->Edit1Historie->size(), 20);
    EXPECT_EQ(form1->Edit1Historie->first(), "Name11");
    mausHinein(edit1);
    EXPECT_EQ(edit1->text(), "Name30");

    form1->SpeichereText(form1->Edit1Historie.get(), "Zuletzt");
    delete form1; // the destroy handler writes the history
    form1 = nullptr;
    const QStringList l = historieDatei();
    ASSERT_EQ(l.size(), 20);
    EXPECT_EQ(l.first(), "Name12");
    EXPECT_EQ(l.last(), "Zuletzt");
    EXPECT_TRUE(testsupport::readAll(historie).startsWith("\xEF\xBB\xBF"));
}

TEST_F(Form1Test, LoginClickChecksTheInputInOrder) {
    starte();
    struct Fall {
        const char *benutzer, *passwort, *meldung;
        QStringList historie;
        const char *fokus;
    };
    const Fall faelle[] = {
        {"", "geheim", "Bitte Benutzername eingeben.", {}, "Edit1"},
        {"   ", "", "Bitte Benutzername eingeben.", {}, "Edit1"},
        {" Dora ", "  ", "Bitte Passwort eingeben.", {}, "Edit2"},
    };
    for (const Fall &f : faelle) {
        meldungen.log.clear();
        anmelden(form1, QString::fromLatin1(f.benutzer), QString::fromLatin1(f.passwort));
        ASSERT_EQ(meldungen.log.size(), 1) << f.meldung;
        EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Message);
        EXPECT_EQ(meldungen.log[0].text, QString::fromLatin1(f.meldung));
        EXPECT_EQ(*form1->Edit1Historie, f.historie) << f.meldung;
        EXPECT_EQ(form1->focusWidget(), kind(form1, f.fokus)) << f.meldung;
    }
    EXPECT_EQ(historieDatei(), QStringList()); // nothing has logged in
}

TEST_F(Form1Test, WrongPasswordSelectsThePasswordBoxAndOnlyALoginIsRemembered) {
    starte();
    QString info;
    ASSERT_TRUE(LegeLokalenLoginNeuAn("Emil", "richtig", info)) << qPrintable(info);
    form1->show();

    meldungen.answers.enqueue(true); // a repair would be accepted, but none is offered
    anmelden(form1, "Emil", "falsch");
    // One message, the same for a wrong password and an unknown name; no question.
    const QStringList falsch{"Benutzername oder Passwort ist falsch."};
    EXPECT_EQ(meldungen.texts(), falsch);
    EXPECT_EQ(meldungen.log.value(0).kind, RecordedMessage::Message);
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->focusWidget(), edit2);
    EXPECT_EQ(edit2->selectedText(), "falsch");
    meldungen.log.clear();
    anmelden(form1, "richtig", "richtig"); // the password typed into the name box
    EXPECT_EQ(meldungen.texts(), falsch);
    EXPECT_TRUE(form1->Edit1Historie->isEmpty());
    EXPECT_FALSE(QFile::exists(historie));

    meldungen.answers.clear();
    anmelden(form1, " emil ", "richtig");
    EXPECT_FALSE(form1->isVisible());
    EXPECT_EQ(historieDatei(), QStringList({"emil"}));
    EXPECT_EQ(QFile::permissions(historie) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(Form1Test, EndButtonEndsAtOnceWithoutSavingData) {
    starte();
    ASSERT_TRUE(QDir(daten).entryList(QDir::Files).isEmpty());
    edit1->setText("Fritz");
    QTest::keyClick(edit1, Qt::Key_Return);
    kind<QPushButton>(form1, "Button2")->click();
    EXPECT_EQ(beendet, 1);
    EXPECT_TRUE(meldungen.log.isEmpty()); // no question
    EXPECT_TRUE(QDir(daten).entryList(QDir::Files).isEmpty()); // not even the typed name
}

} // namespace
