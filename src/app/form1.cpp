#include "form1.h"

#include "buerobetrieb.h"
#include "form4.h"
#include "kuravioapp.h"

#include "basis/apperror.h"
#include "login/erinnerungen.h"
#include "login/login.h"
#include "login/loginfenster_logik.h"
#include "dienste/services.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kHistorieDatei = QStringLiteral("Edit1Historie.txt");

// An edit box that reports Enter, the mouse pointer entering and the focus arriving
// to the login window's history handlers.
class LoginEdit final : public QLineEdit {
public:
    LoginEdit(TForm1 *form, const QString &name) : QLineEdit(form), m_form(form) { setObjectName(name); }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        m_form->Edit1KeyDown(this, e);
        QLineEdit::keyPressEvent(e); // the key goes on unchanged
    }
    void enterEvent(QEnterEvent *e) override {
        QLineEdit::enterEvent(e);
        m_form->Edit1MouseEnter(this);
    }
    void focusInEvent(QFocusEvent *e) override {
        QLineEdit::focusInEvent(e);
        m_form->Edit1MouseEnter(this);
    }

private:
    TForm1 *m_form;
};

} // namespace

TForm1::TForm1(KuravioFenster &fenster, QWidget *parent) : QWidget(parent), m_fenster(fenster) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kAppTitle);

    Label1 = new QLabel(QStringLiteral("Kuravio 2026"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titel = Label1->font();
    titel.setBold(true);
    titel.setPointSizeF(titel.pointSizeF() * 2.2);
    Label1->setFont(titel);

    Edit1 = new LoginEdit(this, QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Benutzer"));
    // The password box starts empty: a click on "Weiter..." submits only what was typed.
    Edit2 = new LoginEdit(this, QStringLiteral("Edit2"));
    Edit2->setPlaceholderText(QStringLiteral("Passwort"));
    Edit2->setEchoMode(QLineEdit::Password);

    Button1 = new QPushButton(QStringLiteral("Weiter..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Programm beenden."), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    // Return in the password box logs in, as in every login dialog.
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm1::Button1Click);

    // Shown while no login is stored: what to do on the first start.
    LabelErsterStart = new QLabel(
        QStringLiteral("Erster Start: Benutzername und Passwort wählen und „Weiter...“ klicken."), this);
    LabelErsterStart->setObjectName(QStringLiteral("LabelErsterStart"));
    LabelErsterStart->setAlignment(Qt::AlignCenter);
    LabelErsterStart->hide();

    Label2 = new QLabel(QStringLiteral("Version wird beim Start gesetzt"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 10);
    layout->setSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(LabelErsterStart);
    layout->addSpacing(6);
    layout->addWidget(Edit1);
    layout->addWidget(Edit2);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addWidget(Button1);
    knoepfe->addWidget(Button2);
    layout->addLayout(knoepfe);
    layout->addSpacing(6);
    layout->addWidget(Label2);
    setMinimumWidth(360);
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Edit2);
    Button1->setFocus();

    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
    if (m_fenster.form1 == this)
        m_fenster.form1 = nullptr;
}

void TForm1::FormCreate() {
    Edit1Historie = std::make_unique<QStringList>();
    LadeHistorieAusDatei(Edit1Historie.get(), HoleHistorieDatei(kHistorieDatei));
    LoescheAltePasswortHistorieDatei();
    if (Label2)
        Label2->setText(HoleVersionsText());
}

void TForm1::FormDestroy() {
    if (!Edit1Historie)
        return;
    SpeichereHistorieInDatei(Edit1Historie.get(), HoleHistorieDatei(kHistorieDatei));
    Edit1Historie.reset();
}

void TForm1::ErsterStartHinweisAktualisieren() {
    const bool zeigen = KeinLoginGespeichert();
    if (LabelErsterStart->isVisibleTo(this) == zeigen)
        return;
    LabelErsterStart->setVisible(zeigen);
    setFixedSize(layout()->totalSizeHint().expandedTo(QSize(380, 0)));
}

void TForm1::showEvent(QShowEvent *event) {
    ErsterStartHinweisAktualisieren();
    QWidget::showEvent(event);
    if (m_zentriert)
        return;
    m_zentriert = true;
    if (const QScreen *bildschirm = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(bildschirm->availableGeometry().center());
        move(r.topLeft());
    }
}

QLineEdit *TForm1::HoleEdit(const QString &name) const { return findChild<QLineEdit *>(name); }

QStringList *TForm1::HoleHistorieFuerEdit(QObject *sender) {
    return sender && sender == Edit1 ? Edit1Historie.get() : nullptr;
}

void TForm1::Edit1KeyDown(QLineEdit *sender, QKeyEvent *event) {
    // Enter stores nothing: a name is remembered only after it has logged in.
    (void)sender;
    (void)event;
}

void TForm1::Edit1MouseEnter(QLineEdit *sender) {
    if (!sender)
        return;
    const QStringList *liste = HoleHistorieFuerEdit(sender);
    if (!liste || liste->isEmpty() || !sender->text().trimmed().isEmpty())
        return;
    sender->setText(liste->last());
    sender->setCursorPosition(int(sender->text().size()));
}

void TForm1::Button1Click() {
    QLineEdit *benutzerEdit = HoleEdit(QStringLiteral("Edit1"));
    QLineEdit *passwortEdit = HoleEdit(QStringLiteral("Edit2"));
    if (!benutzerEdit || !passwortEdit) {
        messages().showMessage(QStringLiteral(
            "Login-Felder nicht gefunden. Bitte pruefe die Namen: Edit1 = Benutzer, Edit2 = Passwort."));
        return;
    }
    const QString benutzer = benutzerEdit->text().trimmed();
    const QString passwort = passwortEdit->text().trimmed();

    if (benutzer.isEmpty()) {
        messages().showMessage(QStringLiteral("Bitte Benutzername eingeben."));
        benutzerEdit->setFocus();
        return;
    }
    if (passwort.isEmpty()) {
        messages().showMessage(QStringLiteral("Bitte Passwort eingeben."));
        passwortEdit->setFocus();
        return;
    }

    const bool ersterStart = KeinLoginGespeichert();
    const LoginAntwort antwort = LoginVersuch(benutzer, passwort, [](const QString &frage, MsgIcon icon) {
        return messages().askYesNo(kAppTitle, frage, icon);
    });
    for (const QString &text : antwort.meldungen)
        messages().showMessage(text);
    const LoginErgebnis ergebnis = antwort.ergebnis;
    if (ersterStart && !KeinLoginGespeichert()) {
        // The first login was just stored: the password typed once more confirms it.
        ErsterStartHinweisAktualisieren();
        passwortEdit->clear();
        passwortEdit->setFocus();
        return;
    }
    switch (ergebnis) {
    case LoginErgebnis::Erfolg:
        // Only a name that has logged in is remembered: whatever else was typed (a
        // password in the wrong box, a mistyped name) never reaches the file.
        SpeichereText(Edit1Historie.get(), benutzer);
        SpeichereHistorieInDatei(Edit1Historie.get(), HoleHistorieDatei(kHistorieDatei));
        UebergabeAnHauptfenster();
        break;
    case LoginErgebnis::FehlgeschlagenPasswortFalsch:
        // Which of the two was wrong stays unsaid: a guessed name must not be confirmed.
        messages().showMessage(QStringLiteral("Benutzername oder Passwort ist falsch."));
        passwortEdit->setFocus();
        passwortEdit->selectAll();
        break;
    case LoginErgebnis::Fehlgeschlagen:
        break;
    }
}

void TForm1::UebergabeAnHauptfenster() {
    if (!m_fenster.form4)
        m_fenster.form4 = new TForm4(&m_fenster); // freed with the other windows at the end of the run
    TForm4 *haupt = m_fenster.form4;
    // With the office mode on, the office database is opened and loaded first; the
    // user may refuse the data folder instead, which ends the program.
    if (!BuerobetriebStarten(haupt)) {
        AnwendungBeenden();
        return;
    }
    haupt->show();
    haupt->raise();
    haupt->activateWindow();
    hide();
    // The main window is painted before the reminders' messages appear over it.
    QCoreApplication::processEvents();
    try {
        PruefeGeburtstag();
        PruefeStichtag();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm1::SpeichereText(QStringList *list, const QString &text) { ::SpeichereText(list, text); }

void TForm1::Button2Click() { AnwendungBeenden(); }

void TForm1::PruefeGeburtstag() {
    if (const QString text = ::PruefeGeburtstag(); !text.isEmpty())
        messages().showMessage(text);
}

void TForm1::PruefeStichtag() {
    for (const QString &text : ::PruefeStichtag())
        messages().showMessage(text);
}
