#pragma once
// The login window: user name and password, the history of user names entered
// before, the version line, and the hand-over to the main window after a successful
// login. It is the first window of a run and ends the program when it is closed.
#include <QStringList>
#include <QWidget>

#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
struct KuravioFenster;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the controls and runs FormCreate. `fenster` is the set of windows of the
    // run: the login hands over to its main window (made into it when there is none yet).
    explicit TForm1(KuravioFenster &fenster, QWidget *parent = nullptr);
    // Runs FormDestroy (writes the input history) and leaves the set.
    ~TForm1() override;

    void FormCreate();
    void FormDestroy();

    // "Weiter...": checks the input, runs the login attempt and hands over on success;
    // the user name goes into the history only then.
    void Button1Click();
    // "Programm beenden.": ends at once, nothing but the input history is saved.
    void Button2Click();

    // Input-history handlers of both edit boxes.
    void Edit1KeyDown(QLineEdit *sender, QKeyEvent *event);
    void Edit1MouseEnter(QLineEdit *sender); // mouse enters the box or the box gets the focus
    // The history of the user name box; nullptr for any other control.
    QStringList *HoleHistorieFuerEdit(QObject *sender);
    // Adds a text as the most recent entry of a history list.
    void SpeichereText(QStringList *list, const QString &text);
    // The window's edit box of that name, or nullptr.
    QLineEdit *HoleEdit(const QString &name) const;

    // The reminders after the hand-over.
    void PruefeGeburtstag();
    void PruefeStichtag();

    std::unique_ptr<QStringList> Edit1Historie;

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LabelErsterStart = nullptr; // the one-line hint of the first start

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UebergabeAnHauptfenster();
    void ErsterStartHinweisAktualisieren();
    KuravioFenster &m_fenster;
    bool m_zentriert = false;
};
