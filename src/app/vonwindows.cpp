#include "vonwindows.h"

#include "buerobetrieb.h"

#include "store/datafiles.h"
#include "store/datamodule.h"
#include "dienste/services.h"
#include "windowsschutz/windowsschutz.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <memory>

namespace {

const QString kTitel = QStringLiteral("Von Windows übernehmen");

WindowsAbfrage &abfrageFuerTests() {
    static WindowsAbfrage abfrage;
    return abfrage;
}

std::optional<WindowsUebernahmeAngaben> frageAngaben(QWidget *parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(kTitel);
    auto *layout = new QVBoxLayout(&dialog);
    auto *erklaerung = new QLabel(
        QStringLiteral(
            "Die Windows-Version des Programms hat Bankdaten und Zugangsdaten mit dem Datenschutz des "
            "Windows-Benutzerkontos geschützt. Um sie hier zu öffnen, braucht es zwei Dinge vom bisherigen "
            "Computer:\n\n"
            "1. Den Ordner mit den Schutzschlüsseln dieses Windows-Kontos. Er liegt dort unter "
            "C:\\Users\\<Name>\\AppData\\Roaming\\Microsoft\\Protect\\<SID>; sein Name beginnt mit \"S-1-5-21-\" "
            "(der Ordner AppData ist in Windows versteckt). Kopieren Sie ihn vom bisherigen Computer, oder wählen "
            "Sie ihn auf dessen hier eingebundener Festplatte.\n\n"
            "2. Das Windows-Passwort, mit dem Sie sich auf dem bisherigen Computer an diesem Konto angemeldet "
            "haben. Es wird nur für diesen Vorgang gebraucht und nirgends gespeichert."),
        &dialog);
    erklaerung->setWordWrap(true);
    layout->addWidget(erklaerung);

    auto *formular = new QFormLayout;
    auto *ordner = new QLineEdit(&dialog);
    ordner->setObjectName(QStringLiteral("Ordner"));
    auto *waehlen = new QPushButton(QStringLiteral("Durchsuchen..."), &dialog);
    auto *ordnerZeile = new QHBoxLayout;
    ordnerZeile->addWidget(ordner, 1);
    ordnerZeile->addWidget(waehlen);
    formular->addRow(QStringLiteral("Ordner der Schutzschlüssel:"), ordnerZeile);
    QObject::connect(waehlen, &QPushButton::clicked, &dialog, [&dialog, ordner] {
        const QString gewaehlt = QFileDialog::getExistingDirectory(
            &dialog, QStringLiteral("Ordner der Windows-Schutzschlüssel (Protect\\<SID>)"), ordner->text());
        if (!gewaehlt.isEmpty())
            ordner->setText(QDir::toNativeSeparators(gewaehlt));
    });

    auto *passwort = new QLineEdit(&dialog);
    passwort->setObjectName(QStringLiteral("Passwort"));
    passwort->setEchoMode(QLineEdit::Password);
    formular->addRow(QStringLiteral("Windows-Passwort des Kontos:"), passwort);

    auto *sidAusOrdner = new QRadioButton(QStringLiteral("SID aus dem Namen des Ordners übernehmen"), &dialog);
    auto *sidEingeben = new QRadioButton(QStringLiteral("SID eingeben:"), &dialog);
    auto *sid = new QLineEdit(&dialog);
    sid->setPlaceholderText(QStringLiteral("S-1-5-21-..."));
    sidAusOrdner->setChecked(true);
    sid->setEnabled(false);
    QObject::connect(sidEingeben, &QRadioButton::toggled, sid, &QLineEdit::setEnabled);
    auto *sidZeile = new QHBoxLayout;
    sidZeile->addWidget(sidEingeben);
    sidZeile->addWidget(sid, 1);
    formular->addRow(sidAusOrdner);
    formular->addRow(sidZeile);
    layout->addLayout(formular);

    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Übernehmen"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(knoepfe);

    const bool ok = dialog.exec() == QDialog::Accepted;
    WindowsUebernahmeAngaben angaben;
    if (ok) {
        angaben.protectOrdner = QDir::fromNativeSeparators(ordner->text().trimmed());
        angaben.sid = sidEingeben->isChecked() ? sid->text().trimmed() : QString();
        angaben.passwort = passwort->text();
    }
    // The field lets its copy go before the dialog ends.
    passwort->clear();
    if (!ok)
        return std::nullopt;
    return angaben;
}

// Runs the key stretching on a thread of its own and waits with a progress bar whose
// "Abbrechen" sets the stop flag; the window keeps drawing meanwhile. The dialog is
// modal for the whole program and open from the start, so no other command can change
// the data while the values are opened.
class Fortschritt {
public:
    explicit Fortschritt(QWidget *parent) : m_parent(parent) {}

    WindowsUebernahmeAufsicht aufsicht() {
        WindowsUebernahmeAufsicht a;
        a.abbrechen = &m_abbrechen;
        a.fortschritt = [this](quint64 erledigt, quint64 hoechstens) {
            if (hoechstens > 0)
                m_promille = int(std::min<quint64>(kSkala, erledigt * kSkala / hoechstens));
        };
        a.ausfuehren = [this](const std::function<void()> &schritt) { ausfuehren(schritt); };
        return a;
    }

private:
    static constexpr int kSkala = 1000;

    // Made only when the step comes, so that a refusal before it shows no bar.
    void dialogMachen() {
        m_dialog = std::make_unique<QProgressDialog>(
            QStringLiteral("Die Windows-Schutzschlüssel werden geöffnet..."),
            QStringLiteral("Abbrechen"), 0, kSkala, m_parent);
        m_dialog->setObjectName(QStringLiteral("WindowsFortschritt"));
        m_dialog->setWindowTitle(kTitel);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(0);
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), [this] {
            m_abbrechen = true;
            m_dialog->setLabelText(QStringLiteral("Wird abgebrochen..."));
        });
    }

    void ausfuehren(const std::function<void()> &schritt) {
        dialogMachen();
        m_dialog->setValue(0);
        m_dialog->show();
        QEventLoop warten;
        // A failure on the other thread comes back here, as if the step had run here.
        std::exception_ptr fehler;
        std::unique_ptr<QThread> faden(QThread::create([&] {
            try {
                schritt();
            } catch (...) {
                fehler = std::current_exception();
            }
        }));
        QObject::connect(faden.get(), &QThread::finished, &warten, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer anzeigen;
        QObject::connect(&anzeigen, &QTimer::timeout, m_dialog.get(), [this] {
            if (!m_abbrechen)
                m_dialog->setValue(m_promille.load());
        });
        anzeigen.start(100);
        faden->start();
        if (!faden->isFinished())
            warten.exec();
        faden->wait();
        m_dialog->hide();
        if (fehler)
            std::rethrow_exception(fehler);
    }

    QWidget *m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::atomic<bool> m_abbrechen{false};
    std::atomic<int> m_promille{0};
};

} // namespace

void setWindowsAbfrageForTesting(WindowsAbfrage abfrage) { abfrageFuerTests() = std::move(abfrage); }

void VonWindowsUebernehmenClick(QWidget *parent) {
    if (!DataModule3)
        return;
    // It writes the data folder's files; the office's rows never go there.
    if (AktiveBueroDatenhaltung()) {
        messages().showMessage(BueroNurImDatenordnerText());
        return;
    }
    std::optional<WindowsUebernahmeAngaben> angaben =
        abfrageFuerTests() ? abfrageFuerTests()(parent) : frageAngaben(parent);
    if (!angaben)
        return;
    Fortschritt fortschritt(parent);
    const WindowsUebernahmeErgebnis ergebnis = WindowsWerteUebernehmen(
        {DataModule3->cdsFinanzen, DataModule3->cdsKonten, DataModule3->cdsLogin, DataModule3->cdsEinrichtung},
        DataDir(), *angaben, fortschritt.aufsicht());
    if (ergebnis.geschrieben || ergebnis.abgebrochen)
        messages().showMessage(ergebnis.meldung);
    else
        messages().showError(ergebnis.meldung);
}
