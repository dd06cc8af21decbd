#pragma once
// The profile window: the guardian's own data (cdsUserDat) and the login record with
// tax and bank data (cdsLogin). Not modal; created hidden at start and shown by the
// main window's menu entry "Profil". The profile is also kept in a file of its own,
// "UserDat.xml" in the data folder.
#include <QWidget>

class BuerobetriebGruppe;
class DataSource;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QPushButton;
struct KuravioFenster;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Builds the window hidden. Needs the data module. `fenster`, the set of windows of
    // the run, gives the main window that "Weiter..." brings forward; a profile window
    // made alone has none.
    explicit TForm2(KuravioFenster *fenster = nullptr, QWidget *parent = nullptr);
    ~TForm2() override;

    // Loads the profile from "UserDat.xml"; an empty profile gets one record.
    void FormShow();
    // Saves the profile to "UserDat.xml" (title-bar close).
    void FormClose();
    // "Weiter...": saves profile and login (the login protected), hides the window and
    // brings the main window forward.
    void Button1Click();
    // "Passwort ändern...": current password and the new one twice; the hash is
    // written to the login file at once.
    void ButtonPasswortAendernClick();

    // The files of this window, in the data folder of the program's base folder.
    static QString UserDatDatei();
    static QString LoginDatei();

    DataSource *DataSource1 = nullptr; // the window's own source on cdsLogin
    QPushButton *Button1 = nullptr;
    QPushButton *ButtonPasswortAendern = nullptr;
    // The guardian's own filings with the registering authority and the kind of pay;
    // kept with the deadlines, not in the profile file.
    QLineEdit *EditLetzteMeldung = nullptr;
    QLineEdit *EditLetzteNachweise = nullptr;
    QCheckBox *CheckBoxOhneVerguetung = nullptr;
    // The weeks before a benefit period ends that the next application is reminded;
    // kept in the data folder's settings file.
    QSpinBox *SpinFolgeantragWochen = nullptr;
    // "PDF für die elektronische Einreichung mitspeichern"; kept in the data folder's
    // settings file, read on show and written with the profile.
    QCheckBox *CheckBoxPdf = nullptr;
    // The fees: the state of the guardian's courts (for a state's mandatory claim form),
    // kept with the fee facts; and the fee tables with the source of every amount.
    QComboBox *ComboBundesland = nullptr;
    // The guardian's Stufe (§ 8 VBVG) and the day the court's decision takes effect;
    // kept with the fee facts, a new decision beside the earlier ones.
    QComboBox *ComboStufe = nullptr;
    QLineEdit *EditStufeAb = nullptr;
    QPushButton *ButtonVerguetungstabellen = nullptr;
    // The deadlines as a calendar file rewritten at each save: where (empty: none) and
    // whether wards are named in it; kept in the data folder's settings file.
    QLineEdit *EditKalenderDatei = nullptr;
    // The accounting: the amount above which a booking wants a receipt.
    QLineEdit *EditBelegGrenze = nullptr;
    QPushButton *ButtonKalenderDatei = nullptr;
    QCheckBox *CheckBoxKalenderNamen = nullptr;
    // The one folder every document goes to (a folder per ward in it); kept in the data
    // folder's settings file. Shows the default when none was chosen.
    QLineEdit *EditDokumentOrdner = nullptr;
    QPushButton *ButtonDokumentOrdner = nullptr;
    // The office mode: server, database, user; the password in the keyring.
    BuerobetriebGruppe *GroupBoxBuerobetrieb = nullptr;

protected:
    // Writes the check box to the settings file when it differs from it.
    void SpeicherePdfEinstellung();
    // Shows the stored filing dates and the kind of pay.
    void EigeneFristenAnzeigen();
    // Takes the typed dates over; false (with a message) when one is no date.
    bool EigeneFristenUebernehmen();
    // Asks where the calendar file goes.
    void KalenderDateiWaehlen();
    // Stores the calendar choice; false (with a message) when it cannot be kept.
    bool KalenderUebernehmen();
    // Asks for the documents folder.
    void DokumentOrdnerWaehlen();
    // Stores the documents folder; false (with a message) when it cannot take documents.
    bool DokumentOrdnerUebernehmen();
    // Keeps the receipt limit typed; false with a message when it is no amount.
    bool BelegGrenzeUebernehmen();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    KuravioFenster *m_fenster = nullptr;
};
