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
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
    const WindowsUebernahmeErgebnis ergebnis = WindowsWerteUebernehmen(
        {DataModule3->cdsFinanzen, DataModule3->cdsKonten, DataModule3->cdsLogin, DataModule3->cdsEinrichtung},
        DataDir(), *angaben);
    if (ergebnis.geschrieben)
        messages().showMessage(ergebnis.meldung);
    else
        messages().showError(ergebnis.meldung);
}
