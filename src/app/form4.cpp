#include "form4.h"

#include "app/form2.h"
#include "app/kuravioapp.h"
#include "app/uebersicht_gitter.h"
#include "protect/jetztverschluesseln.h"
#include "store/store.h"
#include "ui/dbcontrols.h"
#include "ui/services.h"
#include "views/uebersicht.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

TForm4 *Form4 = nullptr;
bool gProgrammBeendenLaeuft = false;

TForm4::TForm4(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Kuravio 2026"));
    const QString segoe = QStringLiteral("Segoe UI");
    if (QFontDatabase::families().contains(segoe, Qt::CaseInsensitive)) {
        QFont schrift = font();
        schrift.setFamily(segoe);
        setFont(schrift);
    }
    Form4 = this;

    bauMenue();
    bauFenster();

    // Centred on the screen, as large as a 1280×800 desktop allows.
    QSize groesse(1280, 800);
    if (const QScreen *bildschirm = QGuiApplication::primaryScreen()) {
        const QRect frei = bildschirm->availableGeometry();
        groesse = groesse.boundedTo(frei.size());
        resize(groesse);
        move(frei.center() - QPoint(groesse.width() / 2, groesse.height() / 2));
    } else {
        resize(groesse);
    }

    FormCreate();
}

TForm4::~TForm4() {
    // The wards' after-scroll handler calls into this window.
    if (DataModule3 && DataModule3->cdsBetreute)
        DataModule3->cdsBetreute->afterScroll = nullptr;
    if (Form4 == this)
        Form4 = nullptr;
    gProgrammBeendenLaeuft = false;
    gBankdatenMenuHinzugefuegt = false;
    gChatGPTPromptMenuHinzugefuegt = false;
    gDownloadsMenuHinzugefuegt = false;
}

// ---- setup sequence

void TForm4::FormCreate() { setupSequenz(true); }

void TForm4::FormShow() { setupSequenz(!gLoadAllDataAttempted); }

void TForm4::setupSequenz(bool laden) {
    if (laden)
        LoadAllData();
    BetreuteAfterScrollVerbinden([this](Dataset &d) { BetreuteAfterScroll(d); });
    if (DataModule3 && DataModule3->dsBetreute)
        connect(DataModule3->dsBetreute, &DataSource::stateChanged, this, &TForm4::betreuteZustandGeaendert,
                Qt::UniqueConnection);
    DetailNewRecordEventsVerbinden();
    AlleDBCheckBoxenLogischSetzen(this);
    SyncAllDetailsToCurrentBetreute();

    // ---- overview and deadline list
    BaueCdsUebersichtAusDaten();
    UebersichtGridEinrichten(DBGrid5);
    StichtagListeAktualisierenSicher(this);

    BuchgProtokAggregateUndFilterEinschalten();

    // ---- list export
    if (Button2)
        connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click, Qt::UniqueConnection);

    BankdatenMenuSicherEinrichten(this);
    ChatGPTPromptMenuSicherEinrichten(this);
    DownloadsMenuSicherEinrichten(this);
}

// A new ward gets its key only when it is posted, and posting does not move the
// cursor: the detail tabs, put on the keyless ward by the insert, follow it now, so
// that the records added for the new ward stay in view.
void TForm4::betreuteZustandGeaendert() {
    Dataset *betreute = DataModule3 ? DataModule3->cdsBetreute : nullptr;
    if (!betreute)
        return;
    const DatasetState vorher = m_betreuteZustand;
    m_betreuteZustand = betreute->state();
    if (vorher != DatasetState::Insert || betreute->state() != DatasetState::Browse || !betreute->afterScroll)
        return;
    try {
        BetreuteAfterScroll(*betreute);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm4::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // the window manager restoring a minimised window is no new show
    try {
        FormShow();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

// ---- end of the program

void TForm4::closeEvent(QCloseEvent *event) {
    // The window is never closed by a close request; ending goes through the question.
    event->ignore();
    ProgrammBeenden();
}

void TForm4::Beenden1Click() { ProgrammBeenden(); }

void TForm4::ProgrammBeenden() {
    if (gProgrammBeendenLaeuft)
        return;
    if (!messages().askYesNo(QStringLiteral("Programm beenden"),
                             QStringLiteral("Möchten Sie das Programm wirklich beenden?"), MsgIcon::Question))
        return;
    // A typed value the engine refuses would be lost by ending now: the message about
    // it is shown and the program stays open so that it can be corrected.
    if (!commitPendingEdits())
        return;
    gProgrammBeendenLaeuft = true;
    SaveAllData();
    AnwendungBeenden();
}

// ---- members that call the store

QString TForm4::DataDir() { return ::DataDir(); }

void TForm4::LoadAllData() { ::LoadAllData(); }

void TForm4::SaveAllData() { ::SaveAllData(); }

void TForm4::PostIfNeeded(Dataset *dataset) { ::PostIfNeeded(dataset); }

void TForm4::SyncAllDetailsToCurrentBetreute() { ::SyncAllDetailsToCurrentBetreute(); }

void TForm4::BetreuteAfterScroll(Dataset &dataSet) { ::BetreuteAfterScroll(dataSet); }

// ---- handlers of this window

void TForm4::Profil1Click() {
    if (!Form2)
        return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm4::Button6Click() { messages().showMessage(QStringLiteral("Button6Click ist jetzt korrekt eingebunden.")); }

void TForm4::BankdatenJetztVerschluesselnClick() {
    // The values typed into the controls belong to what is written.
    if (!commitPendingEdits())
        return;
    try {
        BankdatenJetztVerschluesseln();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}
