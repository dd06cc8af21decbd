#include "buerogruppe.h"

#include "basis/apperror.h"
#include "buero/bueroanmeldung.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

BuerobetriebGruppe::BuerobetriebGruppe(QWidget *parent) : QGroupBox(QStringLiteral("Bürobetrieb"), parent) {
    setObjectName(QStringLiteral("GroupBoxBuerobetrieb"));
    auto *layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CheckBoxBuerobetrieb =
        new QCheckBox(QStringLiteral("Daten in der Bürodatenbank führen (sonst im lokalen Datenordner)"), this);
    CheckBoxBuerobetrieb->setObjectName(QStringLiteral("CheckBoxBuerobetrieb"));
    layout->addRow(CheckBoxBuerobetrieb);
    const auto zeile = [&](const char *name, const QString &beschriftung) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        layout->addRow(beschriftung, e);
        return e;
    };
    // Server and port, password and its test share a row: the profile stays low enough
    // for a small screen.
    EditBueroHost = new QLineEdit(this);
    EditBueroHost->setObjectName(QStringLiteral("EditBueroHost"));
    EditBueroHost->setPlaceholderText(QStringLiteral("dieser Computer"));
    SpinBueroPort = new QSpinBox(this);
    SpinBueroPort->setObjectName(QStringLiteral("SpinBueroPort"));
    SpinBueroPort->setRange(1, 65535);
    SpinBueroPort->setValue(5432);
    auto *server = new QHBoxLayout;
    server->addWidget(EditBueroHost, 1);
    server->addWidget(new QLabel(QStringLiteral("Port:"), this));
    server->addWidget(SpinBueroPort);
    layout->addRow(QStringLiteral("Server:"), server);
    EditBueroDatenbank = zeile("EditBueroDatenbank", QStringLiteral("Datenbank:"));
    EditBueroBenutzer = zeile("EditBueroBenutzer", QStringLiteral("Benutzer:"));
    EditBueroPasswort = new QLineEdit(this);
    EditBueroPasswort->setObjectName(QStringLiteral("EditBueroPasswort"));
    EditBueroPasswort->setEchoMode(QLineEdit::Password);
    ButtonVerbindungTesten = new QPushButton(QStringLiteral("Verbindung testen"), this);
    ButtonVerbindungTesten->setObjectName(QStringLiteral("ButtonVerbindungTesten"));
    ButtonVerbindungTesten->setAutoDefault(false);
    connect(ButtonVerbindungTesten, &QPushButton::clicked, this, &BuerobetriebGruppe::VerbindungTestenClick);
    auto *passwort = new QHBoxLayout;
    passwort->addWidget(EditBueroPasswort, 1);
    passwort->addWidget(ButtonVerbindungTesten);
    layout->addRow(QStringLiteral("Passwort:"), passwort);
    // A server elsewhere is reached only with its certificate checked against the office's CA.
    EditBueroCaZertifikat = new QLineEdit(this);
    EditBueroCaZertifikat->setObjectName(QStringLiteral("EditBueroCaZertifikat"));
    EditBueroCaZertifikat->setPlaceholderText(QStringLiteral("nur für einen Server auf einem anderen Computer, von der Verwaltung des Büros"));
    ButtonBueroCaZertifikat = new QPushButton(QStringLiteral("Wählen..."), this);
    ButtonBueroCaZertifikat->setObjectName(QStringLiteral("ButtonBueroCaZertifikat"));
    ButtonBueroCaZertifikat->setAutoDefault(false);
    connect(ButtonBueroCaZertifikat, &QPushButton::clicked, this, &BuerobetriebGruppe::CaZertifikatWaehlenClick);
    auto *ca = new QHBoxLayout;
    ca->addWidget(EditBueroCaZertifikat, 1);
    ca->addWidget(ButtonBueroCaZertifikat);
    layout->addRow(QStringLiteral("CA-Zertifikat:"), ca);
    LabelVerbindungTest = new QLabel(this);
    LabelVerbindungTest->setObjectName(QStringLiteral("LabelVerbindungTest"));
    LabelVerbindungTest->setWordWrap(true);
    LabelVerbindungTest->hide(); // until a test was made
    layout->addRow(LabelVerbindungTest);
    // The keyring entry belongs to server, database and user: its hint follows them.
    for (QLineEdit *e : {EditBueroHost, EditBueroDatenbank, EditBueroBenutzer})
        connect(e, &QLineEdit::editingFinished, this, &BuerobetriebGruppe::passwortHinweis);
}

buero::BueroEinstellungen BuerobetriebGruppe::eingaben() const {
    buero::BueroEinstellungen e;
    e.aktiv = CheckBoxBuerobetrieb->isChecked();
    e.host = EditBueroHost->text().trimmed();
    e.port = SpinBueroPort->value();
    e.datenbank = EditBueroDatenbank->text().trimmed();
    e.benutzer = EditBueroBenutzer->text().trimmed();
    e.caZertifikat = EditBueroCaZertifikat->text().trimmed();
    return e;
}

void BuerobetriebGruppe::passwortHinweis() {
    const buero::BueroEinstellungen e = eingaben();
    const bool gespeichert = !e.datenbank.isEmpty() && !e.benutzer.isEmpty() && buero::ladePasswort(e).has_value();
    EditBueroPasswort->setPlaceholderText(gespeichert ? QStringLiteral("im Schlüsselbund gespeichert") : QString());
}

void BuerobetriebGruppe::anzeigen() {
    const buero::BueroEinstellungen e = buero::ladeBueroEinstellungen();
    CheckBoxBuerobetrieb->setChecked(e.aktiv);
    EditBueroHost->setText(e.host);
    SpinBueroPort->setValue(e.port);
    EditBueroDatenbank->setText(e.datenbank);
    EditBueroBenutzer->setText(e.benutzer);
    EditBueroCaZertifikat->setText(e.caZertifikat);
    EditBueroPasswort->clear();
    LabelVerbindungTest->clear();
    LabelVerbindungTest->hide();
    passwortHinweis();
}

bool BuerobetriebGruppe::uebernehmen() {
    const buero::BueroEinstellungen e = eingaben();
    try {
        if (e.aktiv && (e.datenbank.isEmpty() || e.benutzer.isEmpty()))
            throw AppError(QStringLiteral("Für den Bürobetrieb bitte Datenbank und Benutzer angeben."));
        if (!EditBueroPasswort->text().isEmpty()) {
            if (e.datenbank.isEmpty() || e.benutzer.isEmpty())
                throw AppError(QStringLiteral("Das Passwort gehört zu Datenbank und Benutzer: bitte beide angeben."));
            if (!buero::speicherePasswort(e, EditBueroPasswort->text()))
                throw AppError(QStringLiteral("Das Passwort der Bürodatenbank kann nicht im Schlüsselbund gespeichert "
                                              "werden (kein Schlüsselbund erreichbar). In einer Datei wird es nicht abgelegt."));
            EditBueroPasswort->clear();
        }
        const buero::BueroEinstellungen vorher = buero::ladeBueroEinstellungen();
        if (e != vorher)
            buero::speichereBueroEinstellungen(e);
        // The keeping of a run is chosen at its start.
        if (e.aktiv != vorher.aktiv)
            messages().showMessage(
                e.aktiv ? QStringLiteral("Der Bürobetrieb gilt ab dem nächsten Start. Die Daten dieses Datenordners "
                                         "kommen mit \"Backup\" → \"In die Bürodatenbank übertragen\" in die leere "
                                         "Bürodatenbank.")
                        : QStringLiteral("Ab dem nächsten Start arbeitet das Programm wieder mit dem lokalen Datenordner."));
    } catch (const std::exception &ex) {
        messages().showMessage(failureText(ex));
        (e.aktiv && e.datenbank.isEmpty() ? EditBueroDatenbank : EditBueroPasswort)->setFocus();
        return false;
    }
    passwortHinweis();
    return true;
}

void BuerobetriebGruppe::VerbindungTestenClick() {
    const QString passwort = EditBueroPasswort->text();
    LabelVerbindungTest->show();
    try {
        LabelVerbindungTest->setText(
            buero::pruefeBueroVerbindung(eingaben(), passwort.isEmpty() ? std::nullopt : std::optional(passwort)));
    } catch (const std::exception &ex) {
        LabelVerbindungTest->setText(QStringLiteral("Keine Verbindung: ") + failureText(ex));
    }
}

void BuerobetriebGruppe::CaZertifikatWaehlenClick() {
    FileDialogRequest anfrage;
    anfrage.title = QStringLiteral("CA-Zertifikat des Büros");
    anfrage.filter = QStringLiteral("Zertifikate (*.crt *.pem *.cer);;Alle Dateien (*)");
    anfrage.proposedName = EditBueroCaZertifikat->text();
    const QString pfad = fileDialogs().openFileName(anfrage);
    if (!pfad.isEmpty())
        EditBueroCaZertifikat->setText(pfad);
}
