#include "kuravioapp.h"

#include "form1.h"
#include "form2.h"
#include "form4.h"

#include "basis/apperror.h"
#include "basis/hintergrundende.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/datenhaltung.h"
#include "store/geschuetztspeichern.h"
#include "ui/qtservices.h"
#include "dienste/services.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTranslator>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::function<void()> &beendenHook() {
    static std::function<void()> hook;
    return hook;
}

// An exception that escapes an event handler is shown like any failure, and the
// program keeps running.
class KuravioApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            messages().showError(failureText(e));
        } catch (...) {
            messages().showError(QString());
        }
        return false;
    }
};

void zeigeFehler(const QString &text) {
    try {
        messages().showError(text);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

// The application's windows. The one process-wide home of them: the desktop's logout
// and SIGTERM arrive without a window to ask and must find the main window of the run.
// The windows themselves are handed the set and never look here.
KuravioFenster &anwendungsFenster() {
    static KuravioFenster fenster;
    return fenster;
}

// SIGTERM reaches the event loop through a socket pair: the handler only writes a
// byte, the loop reads it and ends the program as the desktop's logout does.
int gSignalPaar[2] = {-1, -1};

extern "C" void beiSigterm(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPaar[0], &byte, 1);
}

void endeVomDesktop() {
    if (TForm4 *haupt = anwendungsFenster().form4)
        haupt->EndeOhneFrage();
    else
        AnwendungBeenden();
}

} // namespace

// ---- single instance

namespace {

// QLockFile creates its file with the rights the umask leaves: the lock tells who
// runs the program on which computer, for the owner only.
bool sperreNurFuerBesitzer(QLockFile &lock) {
    const mode_t vorher = ::umask(S_IRWXG | S_IRWXO);
    const auto zurueck = qScopeGuard([vorher] { ::umask(vorher); });
    return lock.tryLock(0);
}

} // namespace

QString EinzelInstanzSperrDatei() {
    const QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (ordner.isEmpty())
        return {};
    return QDir(ordner).filePath(QStringLiteral("Kuravio26_SingleInstance.lock"));
}

EinzelInstanzErgebnis ErwirbEinzelInstanz(std::unique_ptr<QLockFile> &sperre) {
    sperre.reset();
    const QString pfad = EinzelInstanzSperrDatei();
    auto lock = pfad.isEmpty() ? nullptr : std::make_unique<QLockFile>(pfad);
    if (lock) {
        // Only a lock whose process has died counts as stale, however old it is.
        lock->setStaleLockTime(0);
        if (sperreNurFuerBesitzer(*lock)) {
            sperre = std::move(lock);
            return EinzelInstanzErgebnis::Erworben;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            messages().showBox(QStringLiteral("Anwendung bereits geöffnet"),
                               QStringLiteral("Die Anwendung läuft bereits und kann nicht ein zweites Mal gestartet werden."),
                               MsgIcon::Information, true);
            return EinzelInstanzErgebnis::LaeuftBereits;
        }
    }
    messages().showBox(QStringLiteral("Start abgebrochen"),
                       QStringLiteral("Die Anwendungssperre konnte nicht erstellt werden."), MsgIcon::Error, true);
    return EinzelInstanzErgebnis::Fehler;
}

// ---- the data folder

QString DatenOrdnerSperrDatei() { return PortableDataDir() + QStringLiteral("Kuravio.lock"); }

bool ErwirbDatenOrdner(std::unique_ptr<QLockFile> &sperre) {
    sperre.reset();
    const DatenOrdnerStatus status = DatenOrdnerPruefen();
    if (!status.fehler.isEmpty()) {
        messages().showBox(QStringLiteral("Start abgebrochen"), status.fehler, MsgIcon::Error, true);
        return false;
    }
    // Folders from earlier versions may be readable by others; from now on they are not.
    for (const char *ordner : {"DATA", "ODT", "ANTRAEGE"})
        RechteUnterOrdnerEinschraenken(QDir(status.basis).filePath(QString::fromLatin1(ordner)));
    auto lock = std::make_unique<QLockFile>(DatenOrdnerSperrDatei());
    lock->setStaleLockTime(0); // only a lock whose program has died is stale
    if (sperreNurFuerBesitzer(*lock)) {
        sperre = std::move(lock);
        return true;
    }
    QString wer;
    if (qint64 pid = 0; lock->getLockInfo(&pid, &wer, nullptr) && !wer.isEmpty())
        wer = QStringLiteral(" (Rechner \"%1\")").arg(wer);
    else
        wer.clear();
    messages().showBox(QStringLiteral("Daten bereits geöffnet"),
                       QStringLiteral("Der Datenordner \"%1\" wird bereits von einem anderen Kuravio-Programm "
                                      "benutzt%2.\n\nDieses Programm wird beendet, ohne etwas zu speichern.")
                           .arg(QDir::toNativeSeparators(PortableDataDir()), wer),
                       MsgIcon::Information, true);
    return false;
}

// ---- application set-up

void SetzeDeutscheSprache() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void EndeDurchDesktopVerbinden(QGuiApplication &app) {
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) { endeVomDesktop(); },
                     Qt::DirectConnection);
    if (gSignalPaar[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPaar) != 0) {
        gSignalPaar[0] = gSignalPaar[1] = -1;
        return;
    }
    auto *melder = new QSocketNotifier(gSignalPaar[1], QSocketNotifier::Read, &app);
    QObject::connect(melder, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPaar[1], &byte, 1);
        endeVomDesktop();
    });
    struct sigaction aktion {};
    aktion.sa_handler = beiSigterm;
    sigemptyset(&aktion.sa_mask);
    aktion.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &aktion, nullptr);
}

QTranslator *InstalliereQtUebersetzungen(QApplication &app) {
    auto *uebersetzung = new QTranslator(&app);
    if (!uebersetzung->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QApplication::installTranslator(uebersetzung)) {
        delete uebersetzung;
        return nullptr;
    }
    return uebersetzung;
}

void SetzeProgrammSchrift() {
    const QString segoe = QStringLiteral("Segoe UI");
    if (!QFontDatabase::families().contains(segoe, Qt::CaseInsensitive))
        return;
    QFont schrift = QApplication::font();
    schrift.setFamily(segoe);
    QApplication::setFont(schrift);
}

// ---- the long-lived objects

const KuravioFenster &ErzeugeFenster() {
    KuravioFenster &f = anwendungsFenster();
    // The login window first: it is the window shown when the loop starts.
    f.form1 = new TForm1(f);
    // Backups that earlier versions left with plain bank data are protected before
    // anything else reads the data folder.
    SchuetzeAlteKlartextSicherungen(DataDir());
    f.dataModule = new TDataModule3();
    f.form4 = new TForm4(&f);
    f.form2 = new TForm2(&f);
    return f;
}

void ZerstoereFenster() {
    HintergrundarbeitBeenden();
    // The office keeping works on the data module and the event loop: it goes first.
    SetzeDatenhaltung(nullptr);
    ZerstoereFenster(anwendungsFenster());
}

void ZerstoereFenster(KuravioFenster &fenster) {
    // Conversions and readers still running end first: they write beside the data and
    // report to the windows.
    HintergrundarbeitBeenden();
    // Each window clears its own entry when it is freed; the set is empty afterwards.
    delete fenster.form2;
    delete fenster.form4;
    delete std::exchange(fenster.dataModule, nullptr);
    delete fenster.form1;
    fenster = {};
}

// ---- the run

int KuravioLauf(const Nachrichtenschleife &schleife) {
    std::unique_ptr<QLockFile> sperre;
    if (ErwirbEinzelInstanz(sperre) != EinzelInstanzErgebnis::Erworben)
        return 0;
    std::unique_ptr<QLockFile> datenSperre;
    if (!ErwirbDatenOrdner(datenSperre))
        return 0;

    try {
        const KuravioFenster &fenster = ErzeugeFenster();
        fenster.form1->show();
        if (schleife)
            schleife(fenster);
    } catch (const std::exception &e) {
        zeigeFehler(failureText(e));
    } catch (...) {
        zeigeFehler(QString());
    }
    try {
        ZerstoereFenster();
    } catch (const std::exception &e) {
        zeigeFehler(failureText(e));
    } catch (...) {
        zeigeFehler(QString());
    }
    datenSperre.reset();
    sperre.reset(); // the next start may run
    return 0;
}

int KuravioMain(int argc, char **argv) {
    KuravioApplication app(argc, argv);
    // Without an organisation name the per-user data folder is ".../Kuravio".
    QApplication::setApplicationName(QStringLiteral("Kuravio"));
    SetzeDeutscheSprache();
    EndeDurchDesktopVerbinden(app);
    InstalliereQtUebersetzungen(app);
    SetzeProgrammSchrift();
    installQtServices();
    return KuravioLauf([](const KuravioFenster &) { QApplication::exec(); });
}

// ---- ending

void AnwendungBeenden() {
    if (const auto &hook = beendenHook())
        hook();
    else
        QCoreApplication::exit(0); // quit() would ask the windows again whether they may close
}

void setAnwendungBeendenForTesting(std::function<void()> hook) { beendenHook() = std::move(hook); }
