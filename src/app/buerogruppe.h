#pragma once
// The profile's group "Bürobetrieb": whether the program keeps its data in an office
// database and how it reaches it. The settings go into their own file, the password
// into the desktop keyring (never into a file); a button tries the connection.
#include <QGroupBox>

namespace buero {
struct BueroEinstellungen;
}

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class BuerobetriebGruppe : public QGroupBox {
    Q_OBJECT
public:
    explicit BuerobetriebGruppe(QWidget *parent = nullptr);

    // Shows the stored settings (a stored password only as a hint).
    void anzeigen();
    // Stores what is shown; false, with a message, when something is missing or the
    // password cannot be kept in the keyring.
    bool uebernehmen();
    // "Verbindung testen": the result in the label beside the button.
    void VerbindungTestenClick();
    // "Wählen..." beside the CA certificate: a file chosen in the open dialog.
    void CaZertifikatWaehlenClick();

    QCheckBox *CheckBoxBuerobetrieb = nullptr;
    QLineEdit *EditBueroHost = nullptr;
    QSpinBox *SpinBueroPort = nullptr;
    QLineEdit *EditBueroDatenbank = nullptr;
    QLineEdit *EditBueroBenutzer = nullptr;
    QLineEdit *EditBueroPasswort = nullptr;
    // The office's CA certificate, needed for a server not on this computer.
    QLineEdit *EditBueroCaZertifikat = nullptr;
    QPushButton *ButtonBueroCaZertifikat = nullptr;
    QPushButton *ButtonVerbindungTesten = nullptr;
    QLabel *LabelVerbindungTest = nullptr;

private:
    buero::BueroEinstellungen eingaben() const;
    void passwortHinweis();
};
