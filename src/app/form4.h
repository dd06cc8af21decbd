#pragma once
// The main window: one tab per area of a ward's case, the ward selector, the main
// menu and the buttons of the commands.
//
// Every control carries its component name as objectName(); the controls that other
// parts of the program reach are public members under the same name.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>

#include <optional>

class Dataset;
class DataSource;
class DBCheckBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBNavigator;
class BuchungsZuordnungLeiste;
class FristenTabelle;
class QTabWidget;
class QTimer;
class QMenu;
class QMenuBar;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct KuravioFenster;
enum class DatasetState;
enum class FieldType;

class TForm4 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window hidden and runs FormCreate (the setup sequence with loading).
    // Needs the data module. `fenster`, the set of windows of the run, gives the profile
    // window; a main window made alone has none.
    explicit TForm4(KuravioFenster *fenster = nullptr, QWidget *parent = nullptr);
    // Detaches the wards' after-scroll handler and leaves the set.
    ~TForm4() override;

    // Setup sequence: FormCreate runs every step; FormShow loads only when no load
    // was attempted yet. Running it twice gives the same result as once.
    void FormCreate();
    void FormShow();

    // The one way to end the program from this window: asks, saves all data, quits.
    // When a dataset cannot be written the window stays open, names what failed and
    // asks whether to end all the same (No is the default).
    void ProgrammBeenden();
    // The end the desktop asks for (logout, SIGTERM): saves all data without a
    // question and quits. Before the login nothing was changed, so nothing is saved.
    void EndeOhneFrage();

    // ---- autosave
    // Writes the datasets with posted changes, unless the user is amid something (a
    // record being typed, a dialog open, a command at work). A failure is reported
    // once per dataset and reason, and tried again later.
    void AutoSpeichern();
    // How long the user must be idle before the autosave, and the least time between
    // two idle saves; tests set them so that they need not wait minutes.
    void setAutoSpeichernZeitenForTesting(int ruheMs, int abstandMs);

    // Loading, saving and the current ward's details, reached through the window; they call the store.
    static QString DataDir();
    void LoadAllData();
    bool SaveAllData();
    void PostIfNeeded(Dataset *dataset);
    void SyncAllDetailsToCurrentBetreute();
    void BetreuteAfterScroll(Dataset &dataSet);

    // Menu and button handlers of this window.
    void Beenden1Click();
    void Profil1Click();
    void Button6Click();
    void BankdatenJetztVerschluesselnClick();

    // Menu commands and buttons of the contact, letter and backup functions; each shows
    // what its function returns.
    void Downloads1Click();
    void ChatGPTPrompt1Click();
    void AIPromterstellen1Click(); // runs ChatGPTPrompt1Click
    void AIVerbinden1Click();
    void ePorto1Click();
    void Aufwandspauschale1Click();
    void KontoSelbstverwaltung1Click();
    void XMLBackup1Click();
    void XMLRestore1Click();
    void Button1Click(); // asset statement ("Vermögen")
    void Button2Click(); // list export of the overview
    // Rebuilds "Auf einen Blick!", the key dates and the statutory deadlines from the
    // case data: after a ward, court or residence record is posted (on the next turn of
    // the event loop), an import, a restore and on their ↻ buttons.
    void UebersichtNeuAufbauen();
    void Button3Click(); // web address of the residence
    void Button4Click(); // online-banking address
    void Button5Click(); // mail to the residence
    void Button7Click(); // accounting report
    void ButtonRechLegungBerechnenClick();
    void ButtonAusBuchungenClick(); // the accounting year's figures from the booking ledger
    void ButtonKontoauszugImportClick(); // bank statement into the booking protocol

    QTabWidget *PageControl1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;

    // ---- menu
    QMenu *Program1 = nullptr;
    QMenu *Bericht1 = nullptr;
    QMenu *Backup1 = nullptr;
    QAction *Beenden1 = nullptr;
    QAction *Profil1 = nullptr;
    QAction *BankdatenVerschluesseln1 = nullptr;
    QAction *Downloads1 = nullptr;
    QAction *AIPromterstellen1 = nullptr;
    QAction *AIVerbinden1 = nullptr;
    QAction *ePorto1 = nullptr;
    QAction *Aufwandspauschale1 = nullptr;
    QAction *KontoSelbstverwaltung1 = nullptr;
    QAction *ChatGPTPrompt1 = nullptr; // the prompt entry once the setup sequence has run (AIPromterstellen1)
    QAction *XMLBackup1 = nullptr;
    QAction *XMLRestore1 = nullptr;

    // ---- ward selector above the tabs
    DBLookupComboBox *DBLookupComboBox1 = nullptr; // hidden twin of the selector
    DBLookupComboBox *DBLookupComboBox2 = nullptr;

    // ---- tab pages, in order
    QWidget *TabSheetBetreute = nullptr;
    QWidget *TabSheetAmtsgericht = nullptr;
    QWidget *TabSheetEinrichtung = nullptr;
    QWidget *TabSheetFinanzen = nullptr;
    QWidget *TabSheetRechnungslegung = nullptr;
    QWidget *TabSheetBuchungsprotokoll = nullptr;
    QWidget *TabSheetVermoegen = nullptr;
    QWidget *TabSheetAufEinenBlick = nullptr;
    QWidget *TabSheetStichtage = nullptr;
    QWidget *TabSheetPatientenverfuegung = nullptr;

    // ---- controls the commands use
    DBEdit *DBEdit33 = nullptr; // residence mail address
    DBEdit *DBEdit34 = nullptr; // residence web address
    DBEdit *DBEdit44 = nullptr; // online-banking address
    DBGrid *DBGridKonten = nullptr;
    DBGrid *DBGridRechLegung = nullptr;
    DBGrid *DBGridBuchgProtok = nullptr;
    DBGrid *DBGridVermoegen = nullptr;
    DBGrid *DBGrid5 = nullptr; // overview
    DBGrid *DBGridStichtage = nullptr;
    DBNavigator *DBNavigatorStichtage = nullptr;
    FristenTabelle *TableFristen = nullptr; // statutory deadlines below the key dates
    QLineEdit *EditEndbestand = nullptr; // unbound, shows the computed end balance
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *ButtonRechLegungBerechnen = nullptr;
    QPushButton *ButtonAusBuchungen = nullptr;
    QPushButton *ButtonKontoauszugImport = nullptr;
    BuchungsZuordnungLeiste *LeisteBuchungZuordnung = nullptr; // account, category, receipts of a booking

    // The run-time menu entries this window has got; each is set up once.
    struct MenueEingerichtet {
        bool bankdaten = false;
        bool chatGPTPrompt = false;
        bool downloads = false;
    } menueEingerichtet;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Everything the constructor builds.
    void baue();
    // Undoes what the window set up outside itself (its entry in the set, the event
    // filter, the wards' handler): on destruction, and when the constructor fails.
    void abmelden() noexcept;
    void bauMenue();
    void bauFenster();
    QWidget *bauTabBetreute();
    QWidget *bauTabAmtsgericht();
    QWidget *bauTabEinrichtung();
    QWidget *bauTabFinanzen();
    QWidget *bauTabRechnungslegung();
    QWidget *bauTabBuchungsprotokoll();
    QWidget *bauTabVermoegen();
    QWidget *bauTabAufEinenBlick();
    QWidget *bauTabStichtage();
    QWidget *bauTabPatientenverfuegung();
    void setupSequenz(bool laden);
    void betreuteZustandGeaendert();
    void stammdatenBeobachten();
    void uebersichtBaldNeuAufbauen();
    void buchungZustandGeaendert();
    void buchungGeaendert();
    void autoSpeichernNachRuhe();
    void autoSpeichernBald();
    DatasetState m_betreuteZustand{}; // last seen state of cdsBetreute
    QList<QMetaObject::Connection> m_stammdatenVerbindungen;
    bool m_uebersichtGeplant = false;
    // Booking protocol: the state last seen, the change count when editing began and
    // whether the record being edited lies in the shown reporting period.
    DatasetState m_buchungZustand{};
    int m_buchungAenderungen = 0;
    bool m_buchungImZeitraum = true;
    KuravioFenster *m_fenster = nullptr;
    bool m_endeFreigegeben = false;
    bool m_beendenLaeuft = false; // asked and saving: no second end, no autosave
    bool m_autoSpeichernLaeuft = false;
    QTimer *m_ruheTimer = nullptr;
    int m_ruheMs = 5000;
    int m_abstandMs = 60000;
    QElapsedTimer m_seitAutoSpeichern;
    QStringList m_gemeldeteFehler; // autosave failures already shown
};

// ---- run-time menu entries; each acts only once per window (menueEingerichtet)
// "Bankdaten jetzt verschlüsseln" in "Programm", connected to the protect-now command.
void BankdatenMenuSicherEinrichten(TForm4 *form);
// "AI Prompt erstellen" in "Bericht": the menu's own entry (appended when missing) runs the prompt command.
void ChatGPTPromptMenuSicherEinrichten(TForm4 *form);
// "Downloads" in "Programm" (or on the menu bar when that menu is missing).
void DownloadsMenuSicherEinrichten(TForm4 *form);

// "Nachname, Vorname (Geburtsdatum)" of the ward at `row`: an entry of the ward selector.
QString BetreuteAuswahlText(const Dataset &betreute, int row);

// ---- checked and unchecked values of the data-aware check boxes
// Every DBCheckBox below `form`: integer fields "1"/"0", everything else "True"/"False".
void AlleDBCheckBoxenLogischSetzen(QObject *form);
void DBCheckBoxLogischeWerteSetzen(DBCheckBox *checkBox);
// The type of the box's field (field object, else stored definition, letter case
// ignored); no value when neither is found. `found` tells the same.
std::optional<FieldType> DBCheckBoxFeldTyp(const DBCheckBox *checkBox, bool &found);
