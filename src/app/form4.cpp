#include "form4.h"

#include "app/betreutenfilterleiste.h"
#include "app/buerobetrieb.h"
#include "app/form2.h"
#include "app/kuravioapp.h"
#include "app/form4_schluessel.h"
#include "app/jetztverschluesseln.h"
#include "app/leistungentab.h"
#include "app/uebersicht_gitter.h"
#include "store/kontenschluessel.h"
#include "store/buchungsbuch.h"
#include "store/store.h"
#include "ui/dbcontrols.h"
#include "dienste/services.h"
#include "views/uebersicht.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

#include <memory>

TForm4::TForm4(KuravioFenster *fenster, QWidget *parent) : QMainWindow(parent), m_fenster(fenster) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Kuravio 2026"));
    const QString segoe = QStringLiteral("Segoe UI");
    if (QFontDatabase::families().contains(segoe, Qt::CaseInsensitive)) {
        QFont schrift = font();
        schrift.setFamily(segoe);
        setFont(schrift);
    }
    try {
        baue();
    } catch (...) {
        // A window that could not be made leaves nothing pointing at it.
        abmelden();
        throw;
    }
}

void TForm4::baue() {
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

    // The autosave waits until the user has paused; every key press and click
    // starts the pause anew.
    m_ruheTimer = new QTimer(this);
    m_ruheTimer->setSingleShot(true);
    connect(m_ruheTimer, &QTimer::timeout, this, &TForm4::autoSpeichernNachRuhe);
    m_seitAutoSpeichern.start();
    if (qApp)
        qApp->installEventFilter(this);

    FormCreate();
}

TForm4::~TForm4() { abmelden(); }

void TForm4::abmelden() noexcept {
    if (qApp)
        qApp->removeEventFilter(this);
    // The wards' after-scroll handler calls into this window.
    if (DataModule3 && DataModule3->cdsBetreute)
        DataModule3->cdsBetreute->afterScroll = nullptr;
    if (m_fenster && m_fenster->form4 == this)
        m_fenster->form4 = nullptr;
}

// ---- setup sequence

void TForm4::FormCreate() { setupSequenz(true); }

void TForm4::FormShow() { setupSequenz(!gLoadAllDataAttempted); }

namespace {
void leistungsfristenImUeberblick(TForm4 *form) {
    LeistungsfristenImUeberblickZeigen(form->findChild<QLabel *>(QStringLiteral("LabelUebersichtLeistungsfristen")));
}
} // namespace

void TForm4::setupSequenz(bool laden) {
    if (laden)
        LoadAllData();
    BetreuteAfterScrollVerbinden([this](Dataset &d) { BetreuteAfterScroll(d); });
    if (DataModule3 && DataModule3->dsBetreute)
        connect(DataModule3->dsBetreute, &DataSource::stateChanged, this, &TForm4::betreuteZustandGeaendert,
                Qt::UniqueConnection);
    if (DataModule3 && DataModule3->dsBuchgProtok) {
        connect(DataModule3->dsBuchgProtok, &DataSource::stateChanged, this, &TForm4::buchungZustandGeaendert,
                Qt::UniqueConnection);
        connect(DataModule3->dsBuchgProtok, &DataSource::recordChanged, this, &TForm4::buchungGeaendert,
                Qt::UniqueConnection);
    }
    DetailNewRecordEventsVerbinden();
    AlleDBCheckBoxenLogischSetzen(this);
    SyncAllDetailsToCurrentBetreute();

    // ---- overview and deadline list
    BaueCdsUebersichtAusDaten();
    UebersichtGridEinrichten(DBGrid5);
    BetreutenFilterAnwenden(DBGrid5);
    StichtagListeAktualisierenSicher(this);
    leistungsfristenImUeberblick(this);
    stammdatenBeobachten();

    BuchgProtokAggregateUndFilterEinschalten();

    // ---- list export
    if (Button2)
        connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click, Qt::UniqueConnection);

    BankdatenMenuSicherEinrichten(this);
    ChatGPTPromptMenuSicherEinrichten(this);
    DownloadsMenuSicherEinrichten(this);
}

void TForm4::UebersichtNeuAufbauen() {
    m_uebersichtGeplant = false;
    try {
        // Built from every ward; the filter then applies to the new rows.
        BetreutenFilterAufheben(DBGrid5);
        BaueCdsUebersichtAusDaten();
        UebersichtGridEinrichten(DBGrid5);
        BetreutenFilterAnwenden(DBGrid5);
        StichtagListeAktualisierenSicher(this);
        leistungsfristenImUeberblick(this);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm4::uebersichtBaldNeuAufbauen() {
    if (m_uebersichtGeplant)
        return;
    m_uebersichtGeplant = true;
    // Not inside the post that reports it: the rebuild moves through the same datasets.
    QTimer::singleShot(0, this, [this] {
        if (m_uebersichtGeplant)
            UebersichtNeuAufbauen();
    });
}

// The overview and both deadline lists are built from the wards, courts and residences:
// a record of them that is posted (or its edit given up) brings a rebuild.
void TForm4::stammdatenBeobachten() {
    for (const QMetaObject::Connection &c : std::as_const(m_stammdatenVerbindungen))
        disconnect(c);
    m_stammdatenVerbindungen.clear();
    TDataModule3 *m = DataModule3;
    if (!m)
        return;
    for (DataSource *quelle : {m->dsBetreute, m->dsAmtsgericht, m->dsEinrichtung}) {
        if (!quelle)
            continue;
        auto zustand = std::make_shared<DatasetState>(quelle->dataSet() ? quelle->dataSet()->state() : DatasetState{});
        m_stammdatenVerbindungen << connect(quelle, &DataSource::stateChanged, this, [this, quelle, zustand] {
            const DatasetState vorher = *zustand;
            *zustand = quelle->dataSet() ? quelle->dataSet()->state() : DatasetState{};
            if ((vorher == DatasetState::Insert || vorher == DatasetState::Edit) && *zustand == DatasetState::Browse)
                uebersichtBaldNeuAufbauen();
        });
    }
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

// A booking outside the reporting period of the court record is saved but not shown
// in the booking list; the user is told so, instead of entering it a second time.
void TForm4::buchungGeaendert() {
    Dataset *buchungen = DataModule3 ? DataModule3->cdsBuchgProtok : nullptr;
    if (!buchungen || (buchungen->state() != DatasetState::Edit && buchungen->state() != DatasetState::Insert))
        return;
    bool imZeitraum = true;
    try {
        DataModule3->cdsBuchgProtokFilterRecord(*buchungen, imZeitraum);
    } catch (const std::exception &) {
        imZeitraum = true; // no notice on a guess
    }
    m_buchungImZeitraum = imZeitraum;
}

void TForm4::buchungZustandGeaendert() {
    Dataset *buchungen = DataModule3 ? DataModule3->cdsBuchgProtok : nullptr;
    if (!buchungen)
        return;
    const DatasetState vorher = m_buchungZustand;
    m_buchungZustand = buchungen->state();
    const auto editiert = [](DatasetState z) { return z == DatasetState::Edit || z == DatasetState::Insert; };
    if (editiert(m_buchungZustand) && !editiert(vorher)) {
        m_buchungAenderungen = buchungen->changeCount();
        buchungGeaendert();
        return;
    }
    if (!editiert(vorher) || m_buchungZustand != DatasetState::Browse)
        return;
    // Posted (the change log grew), not given up, and filtered out of the list.
    if (buchungen->changeCount() == m_buchungAenderungen || m_buchungImZeitraum || !buchungen->isFiltered())
        return;
    m_buchungImZeitraum = true;
    QTimer::singleShot(0, this, [] {
        messages().showMessage(QStringLiteral("Die Buchung wurde gespeichert.\n\nSie liegt außerhalb des angezeigten "
                                              "Berichtszeitraums und wird darum in dieser Liste nicht angezeigt."));
    });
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
    // Once the end is decided and the data saved, the window lets the quit through.
    if (m_endeFreigegeben) {
        event->accept();
        return;
    }
    // Otherwise a close request ends only through the question.
    event->ignore();
    ProgrammBeenden();
}

void TForm4::Beenden1Click() { ProgrammBeenden(); }

void TForm4::ProgrammBeenden() {
    if (m_beendenLaeuft || m_endeFreigegeben)
        return;
    if (!messages().askYesNo(QStringLiteral("Programm beenden"),
                             QStringLiteral("Möchten Sie das Programm wirklich beenden?"), MsgIcon::Question))
        return;
    // A typed value the engine refuses would be lost by ending now: the message about
    // it is shown and the program stays open so that it can be corrected.
    if (!commitPendingEdits())
        return;
    m_beendenLaeuft = true;
    m_ruheTimer->stop();
    QStringList fehler;
    const bool gespeichert = AktiveDatenhaltung().speichereAlles(fehler);
    // In the office mode nothing unposted is given up: it is saved somewhere first.
    if (AktiveBueroDatenhaltung() && !BueroEndeSichern(gespeichert, fehler)) {
        m_beendenLaeuft = false;
        return;
    }
    if (!gespeichert && !AktiveBueroDatenhaltung()) {
        const bool trotzdem = messages().askYesNo(
            QStringLiteral("Programm beenden"),
            QStringLiteral("Nicht alle Daten konnten gespeichert werden:\n\n") + fehler.join(QStringLiteral("\n")) +
                QStringLiteral("\n\nTrotzdem beenden? Nicht gespeicherte Änderungen gehen verloren."),
            MsgIcon::Warning);
        if (!trotzdem) {
            // The program stays open; the data are still in memory.
            m_beendenLaeuft = false;
            return;
        }
    }
    m_endeFreigegeben = true;
    AnwendungBeenden();
}

void TForm4::EndeOhneFrage() {
    if (m_endeFreigegeben)
        return;
    m_beendenLaeuft = true;
    m_ruheTimer->stop();
    // Before the login nothing was changed; afterwards everything is written.
    if (isVisible()) {
        commitPendingEdits();
        QStringList fehler; // no one is there to answer; the end goes on
        BueroEndeOhneFrageSichern(AktiveDatenhaltung().speichereAlles(fehler));
    }
    m_endeFreigegeben = true;
    AnwendungBeenden();
}

// ---- autosave

bool TForm4::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (isVisible() && !m_endeFreigegeben)
            m_ruheTimer->start(m_ruheMs);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm4::setAutoSpeichernZeitenForTesting(int ruheMs, int abstandMs) {
    m_ruheMs = ruheMs;
    m_abstandMs = abstandMs;
}

void TForm4::autoSpeichernNachRuhe() {
    const qint64 rest = m_abstandMs - m_seitAutoSpeichern.elapsed();
    if (rest > 0) {
        m_ruheTimer->start(int(rest));
        return;
    }
    AutoSpeichern();
}

void TForm4::autoSpeichernBald() {
    if (isVisible() && !m_endeFreigegeben)
        QTimer::singleShot(0, this, &TForm4::AutoSpeichern);
}

void TForm4::AutoSpeichern() {
    if (!DataModule3 || !isVisible() || m_endeFreigegeben || m_beendenLaeuft || m_autoSpeichernLaeuft)
        return;
    // A dialog or a command at work has datasets in a state of its own: later.
    bool beschaeftigt = QApplication::activeModalWidget() || QApplication::activePopupWidget();
    for (QObject *c : DataModule3->children())
        if (auto *ds = qobject_cast<Dataset *>(c); ds && ds->controlsDisabled())
            beschaeftigt = true;
    if (beschaeftigt) {
        m_ruheTimer->start(m_ruheMs);
        return;
    }
    m_autoSpeichernLaeuft = true;
    QStringList fehler;
    // The office's rows never go into the local data folder.
    if (AktiveBueroDatenhaltung())
        AktiveDatenhaltung().speichereAlles(fehler);
    else
        fehler = SpeichereGeaenderteDaten();
    m_autoSpeichernLaeuft = false;
    m_seitAutoSpeichern.restart();

    QStringList neu;
    for (const QString &f : fehler)
        if (!m_gemeldeteFehler.contains(f))
            neu << f;
    m_gemeldeteFehler = fehler; // a failure that went away may be told again if it comes back
    if (!fehler.isEmpty())
        m_ruheTimer->start(m_abstandMs); // tried again, also when the user does nothing
    if (!neu.isEmpty())
        messages().showMessage(QStringLiteral("Automatisches Speichern fehlgeschlagen:\n\n") +
                               neu.join(QStringLiteral("\n")) +
                               QStringLiteral("\n\nDie Änderungen bleiben erhalten; das Speichern wird wiederholt."));
}

// ---- members that call the store

QString TForm4::DataDir() { return ::DataDir(); }

void TForm4::LoadAllData() {
    setzeKontenBeimLadenNummeriert(0);
    for (const QString &text : AktiveDatenhaltung().ladeAlles())
        messages().showMessage(text);
    // Accounts of older versions had no key; bookings can be put on them only with one.
    if (const int n = KontenBeimLadenNummeriert(); n > 0)
        messages().showMessage(
            (n == 1 ? QStringLiteral("Ein gespeichertes Konto hatte noch keine interne Nummer und hat jetzt eine erhalten.")
                    : QStringLiteral("%1 gespeicherte Konten hatten noch keine interne Nummer und haben jetzt eine "
                                     "erhalten.")
                          .arg(n)) +
            QStringLiteral(" Sie wird beim nächsten Speichern geschrieben; danach können Buchungen diesen Konten "
                           "zugeordnet werden."));
    // Values protected on another computer stay unreadable until its key is restored.
    ZeigeWarnungUngeoeffneteWerte();
    // A cash book stored below zero is told with its day; it can be mended by any edit
    // that does not make it worse.
    if (DataModule3)
        if (const QStringList kassen = HandkassenUnterNull(*DataModule3); !kassen.isEmpty())
            messages().showMessage(kassen.join(QStringLiteral("\n\n")));
}

bool TForm4::SaveAllData() {
    QStringList fehler;
    const bool gespeichert = AktiveDatenhaltung().speichereAlles(fehler);
    for (const QString &text : std::as_const(fehler))
        messages().showMessage(text);
    return gespeichert;
}

void TForm4::PostIfNeeded(Dataset *dataset) { ::PostIfNeeded(dataset); }

void TForm4::SyncAllDetailsToCurrentBetreute() { ::SyncAllDetailsToCurrentBetreute(); }

void TForm4::BetreuteAfterScroll(Dataset &dataSet) {
    ::BetreuteAfterScroll(dataSet);
    // What was entered for the ward just left reaches the disk now.
    autoSpeichernBald();
}

// ---- handlers of this window

void TForm4::Profil1Click() {
    TForm2 *profil = m_fenster ? m_fenster->form2 : nullptr;
    if (!profil)
        return;
    profil->show();
    profil->raise();
    profil->activateWindow();
}

void TForm4::Button6Click() { messages().showMessage(QStringLiteral("Button6Click ist jetzt korrekt eingebunden.")); }

void TForm4::BankdatenJetztVerschluesselnClick() {
    // The office database gets sealed values only; its rows never go into the data folder.
    if (AktiveBueroDatenhaltung()) {
        messages().showMessage(BueroNurImDatenordnerText());
        return;
    }
    // The values typed into the controls belong to what is written.
    if (!commitPendingEdits())
        return;
    try {
        BankdatenJetztVerschluesseln();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}
