#include "form2.h"

#include "speicherort.h"
#include "beschriftungen.h"
#include "buerogruppe.h"
#include "form4.h"
#include "kuravioapp.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "documents/dokumentablage.h"
#include "documents/pdfexport.h"
#include "login/login.h"
#include "store/abrechnungsdaten.h"
#include "store/geschuetztspeichern.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "ui/dbcontrols.h"
#include "dienste/services.h"
#include "store/fristenliste.h"
#include "store/leistungen.h"
#include "store/verguetungsdaten.h"
#include "verguetungsfenster.h"
#include <QComboBox>
#include <QSpinBox>
#include <algorithm>
#include "store/fristenkalender.h"
#include "dienste/filedialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>


namespace {

bool istEditiert(const Dataset *ds) {
    return ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
}

// Writes what the window's controls still hold and finishes a pending edit.
void postWennNoetig(Dataset *ds) {
    commitPendingEdits(ds);
    if (istEditiert(ds))
        ds->post();
}

struct FeldZeile {
    const char *feld;
    const char *beschriftung = nullptr; // nullptr: the field's display label
};

void fuegeFelderHinzu(QWidget *form, QFormLayout *layout, DataSource *quelle, std::initializer_list<FeldZeile> felder) {
    Dataset *ds = quelle ? quelle->dataSet() : nullptr;
    for (const FeldZeile &z : felder) {
        const QString feld = QString::fromUtf8(z.feld);
        auto *edit = new DBEdit(quelle, feld, form);
        edit->setObjectName(QStringLiteral("DBEdit") + feld);
        edit->setMinimumWidth(220);
        const Field *f = ds ? ds->findField(feld) : nullptr;
        QString text = z.beschriftung ? QString::fromUtf8(z.beschriftung) : (f ? f->displayLabel() : feld);
        auto *label = new QLabel(MitDoppelpunkt(text), form);
        label->setObjectName(QStringLiteral("Label") + feld);
        label->setBuddy(edit);
        layout->addRow(label, edit);
    }
}

} // namespace

TForm2::TForm2(KuravioFenster *fenster, QWidget *parent) : QWidget(parent, Qt::Window), m_fenster(fenster) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Profil"));

    TDataModule3 *m = DataModule3;
    FeldBeschriftungenSetzen(m);
    DataSource1 = new DataSource(this, QStringLiteral("DataSource1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    if (m)
        DataSource1->setDataSet(m->cdsLogin);

    auto *profilSpalte = new QWidget(this);
    profilSpalte->setObjectName(QStringLiteral("PanelProfil"));
    auto *profil = new QFormLayout(profilSpalte);
    profil->setContentsMargins(0, 0, 0, 0);
    profil->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fuegeFelderHinzu(profilSpalte, profil, m ? m->dsUserDat : nullptr,
                     {{"Vorname"},
                      {"Nachname"},
                      {"Strasse", "Strasse"},
                      {"PLZ"},
                      {"Ort"},
                      {"EMail", "EMail"},
                      {"Telefon"},
                      {"Mobil", "Mobil"},
                      {"KI_Url", "Genutzter AI Pfad:"}});

    CheckBoxPdf = new QCheckBox(QStringLiteral("PDF für die elektronische Einreichung mitspeichern"), profilSpalte);
    CheckBoxPdf->setObjectName(QStringLiteral("CheckBoxPdf"));
    CheckBoxPdf->setChecked(true);
    profil->addRow(QString(), CheckBoxPdf);

    auto *login = new QGroupBox(QStringLiteral("Login"), this);
    login->setObjectName(QStringLiteral("GroupBoxLogin"));
    auto *loginLayout = new QFormLayout(login);
    loginLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stored password form is nobody's business, not even the guardian's: the
    // password is changed through its own dialog.
    fuegeFelderHinzu(login, loginLayout, DataSource1, {{"Benutzer"}});
    ButtonPasswortAendern = new QPushButton(QStringLiteral("Passwort ändern..."), login);
    ButtonPasswortAendern->setObjectName(QStringLiteral("ButtonPasswortAendern"));
    connect(ButtonPasswortAendern, &QPushButton::clicked, this, &TForm2::ButtonPasswortAendernClick);
    loginLayout->addRow(MitDoppelpunkt(QStringLiteral("Passwort")), ButtonPasswortAendern);
    fuegeFelderHinzu(login, loginLayout, DataSource1, {{"SteuerNR"}, {"SteuerID"}, {"Bank"}, {"BIC"}, {"IBAN"}});

    auto *fristen = new QGroupBox(QStringLiteral("Eigene Fristen (Stammbehörde)"), this);
    fristen->setObjectName(QStringLiteral("GroupBoxFristen"));
    auto *fristenLayout = new QFormLayout(fristen);
    fristenLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditLetzteMeldung = new QLineEdit(fristen);
    EditLetzteMeldung->setObjectName(QStringLiteral("EditLetzteMeldung"));
    EditLetzteMeldung->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    fristenLayout->addRow(QStringLiteral("Letzte Meldung der Betreuungen:"), EditLetzteMeldung);
    EditLetzteNachweise = new QLineEdit(fristen);
    EditLetzteNachweise->setObjectName(QStringLiteral("EditLetzteNachweise"));
    EditLetzteNachweise->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    fristenLayout->addRow(QStringLiteral("Letzte Nachweise (Führungszeugnis, Schuldnerverzeichnis):"),
                          EditLetzteNachweise);
    CheckBoxOhneVerguetung =
        new QCheckBox(QStringLiteral("Ehrenamtlich tätig (Aufwandspauschale statt Vergütung)"), fristen);
    CheckBoxOhneVerguetung->setObjectName(QStringLiteral("CheckBoxOhneVerguetung"));
    fristenLayout->addRow(CheckBoxOhneVerguetung);
    SpinFolgeantragWochen = new QSpinBox(fristen);
    SpinFolgeantragWochen->setObjectName(QStringLiteral("SpinFolgeantragWochen"));
    SpinFolgeantragWochen->setRange(1, 52);
    SpinFolgeantragWochen->setSuffix(QStringLiteral(" Wochen"));
    fristenLayout->addRow(QStringLiteral("Folgeantrag erinnern vor Ende des Bewilligungszeitraums:"),
                          SpinFolgeantragWochen);
    auto *kalenderZeile = new QHBoxLayout;
    EditKalenderDatei = new QLineEdit(fristen);
    EditKalenderDatei->setObjectName(QStringLiteral("EditKalenderDatei"));
    EditKalenderDatei->setPlaceholderText(QStringLiteral("kein Kalender"));
    ButtonKalenderDatei = new QPushButton(QStringLiteral("Wählen..."), fristen);
    ButtonKalenderDatei->setObjectName(QStringLiteral("ButtonKalenderDatei"));
    connect(ButtonKalenderDatei, &QPushButton::clicked, this, &TForm2::KalenderDateiWaehlen);
    kalenderZeile->addWidget(EditKalenderDatei, 1);
    kalenderZeile->addWidget(ButtonKalenderDatei);
    fristenLayout->addRow(QStringLiteral("Fristen als Kalenderdatei (iCalendar):"), kalenderZeile);
    CheckBoxKalenderNamen =
        new QCheckBox(QStringLiteral("Namen der Betreuten im Kalender zeigen (sonst Initialen und Aktenzeichen)"), fristen);
    CheckBoxKalenderNamen->setObjectName(QStringLiteral("CheckBoxKalenderNamen"));
    fristenLayout->addRow(CheckBoxKalenderNamen);

    auto *verguetung = new QGroupBox(QStringLiteral("Vergütung"), this);
    verguetung->setObjectName(QStringLiteral("GroupBoxVerguetung"));
    auto *verguetungLayout = new QFormLayout(verguetung);
    verguetungLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ComboBundesland = new QComboBox(verguetung);
    ComboBundesland->setObjectName(QStringLiteral("ComboBundesland"));
    ComboBundesland->addItem(QStringLiteral("(nicht angegeben)"), QString());
    for (const QString &land : akte::bundeslaender())
        ComboBundesland->addItem(land, land);
    verguetungLayout->addRow(QStringLiteral("Bundesland der Gerichte:"), ComboBundesland);
    auto *stufeZeile = new QHBoxLayout;
    ComboStufe = new QComboBox(verguetung);
    ComboStufe->setObjectName(QStringLiteral("ComboStufe"));
    ComboStufe->addItem(QStringLiteral("(nicht angegeben)"), QString());
    for (const akte::PauschalTabelle &t : akte::VerguetungsTabellen::mitgeliefert().tabellen)
        for (const akte::PauschalStufe &st : t.stufen)
            if (ComboStufe->findData(st.schluessel) < 0)
                ComboStufe->addItem(st.bezeichnung, st.schluessel);
    EditStufeAb = new QLineEdit(verguetung);
    EditStufeAb->setObjectName(QStringLiteral("EditStufeAb"));
    EditStufeAb->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    stufeZeile->addWidget(ComboStufe, 1);
    stufeZeile->addWidget(new QLabel(QStringLiteral("ab"), verguetung));
    stufeZeile->addWidget(EditStufeAb);
    verguetungLayout->addRow(QStringLiteral("Vergütungsstufe (§ 8 VBVG):"), stufeZeile);
    ButtonVerguetungstabellen = new QPushButton(QStringLiteral("Vergütungstabellen..."), verguetung);
    ButtonVerguetungstabellen->setObjectName(QStringLiteral("ButtonVerguetungstabellen"));
    connect(ButtonVerguetungstabellen, &QPushButton::clicked, this, [this] {
        VerguetungsTabellenDialog dialog(this);
        dialog.exec();
    });
    verguetungLayout->addRow(QStringLiteral("Beträge und Quellen:"), ButtonVerguetungstabellen);

    auto *abrechnung = new QGroupBox(QStringLiteral("Rechnungslegung"), this);
    abrechnung->setObjectName(QStringLiteral("GroupBoxRechnungslegung"));
    auto *abrechnungLayout = new QFormLayout(abrechnung);
    abrechnungLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditBelegGrenze = new QLineEdit(abrechnung);
    EditBelegGrenze->setObjectName(QStringLiteral("EditBelegGrenze"));
    EditBelegGrenze->setPlaceholderText(QStringLiteral("0,00"));
    abrechnungLayout->addRow(QStringLiteral("Beleg nötig für Buchungen über (€):"), EditBelegGrenze);

    auto *dokumente = new QGroupBox(QStringLiteral("Dokumente"), this);
    dokumente->setObjectName(QStringLiteral("GroupBoxDokumente"));
    auto *dokumenteLayout = new QFormLayout(dokumente);
    dokumenteLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *ordnerZeile = new QHBoxLayout;
    EditDokumentOrdner = new QLineEdit(dokumente);
    EditDokumentOrdner->setObjectName(QStringLiteral("EditDokumentOrdner"));
    ButtonDokumentOrdner = new QPushButton(QStringLiteral("Wählen..."), dokumente);
    ButtonDokumentOrdner->setObjectName(QStringLiteral("ButtonDokumentOrdner"));
    connect(ButtonDokumentOrdner, &QPushButton::clicked, this, &TForm2::DokumentOrdnerWaehlen);
    ordnerZeile->addWidget(EditDokumentOrdner, 1);
    ordnerZeile->addWidget(ButtonDokumentOrdner);
    dokumenteLayout->addRow(QStringLiteral("Ordner für Dokumente (je Betreute ein Unterordner):"), ordnerZeile);

    GroupBoxBuerobetrieb = new BuerobetriebGruppe(this);

    Button1 = new QPushButton(QStringLiteral("Weiter..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    auto *spalten = new QHBoxLayout;
    spalten->setSpacing(18);
    spalten->addWidget(profilSpalte, 1, Qt::AlignTop);
    auto *rechts = new QVBoxLayout;
    rechts->addWidget(login);
    rechts->addWidget(GroupBoxBuerobetrieb);
    rechts->addStretch(1);
    spalten->addLayout(rechts, 1);
    auto *unten = new QHBoxLayout;
    unten->addStretch(1);
    unten->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(spalten);
    layout->addWidget(fristen);
    layout->addWidget(verguetung);
    layout->addWidget(abrechnung);
    layout->addWidget(dokumente);
    layout->addStretch(1);
    layout->addLayout(unten);
    resize(QSize(820, sizeHint().height()));
}

TForm2::~TForm2() {
    if (m_fenster && m_fenster->form2 == this)
        m_fenster->form2 = nullptr;
}

QString TForm2::UserDatDatei() { return PortableDataDir() + QStringLiteral("UserDat.xml"); }

QString TForm2::LoginDatei() { return PortableDataDir() + QStringLiteral("Login.xml"); }

void TForm2::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A window coming back from the task bar is no new show of the profile.
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void TForm2::closeEvent(QCloseEvent *event) {
    // A date that is no date keeps the window open, so that nothing typed is lost.
    if (!EigeneFristenUebernehmen() || !KalenderUebernehmen() || !BelegGrenzeUebernehmen() ||
        !DokumentOrdnerUebernehmen() || !GroupBoxBuerobetrieb->uebernehmen()) {
        event->ignore();
        return;
    }
    try {
        FormClose();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
        event->ignore(); // the window stays as it is
        return;
    }
    QWidget::closeEvent(event);
}

void TForm2::SpeicherePdfEinstellung() {
    // The file is written only when the choice differs: an untouched box leaves the
    // data folder as it was.
    if (CheckBoxPdf->isChecked() != PdfMitspeichern())
        SetzePdfMitspeichern(CheckBoxPdf->isChecked());
}

void TForm2::FormShow() {
    CheckBoxPdf->setChecked(PdfMitspeichern());
    if (!DataModule3 || !DataModule3->cdsUserDat)
        return;
    Dataset *ds = DataModule3->cdsUserDat;
    // The profile in memory is what the user saw last (loaded at start from the
    // newest of its files); it is read from the file only when nothing is loaded yet.
    if (!ds->isActive()) {
        const QString datei = UserDatDatei();
        if (QFileInfo::exists(datei))
            ds->loadFromFile(datei);
        else
            ds->createDataSet();
    }
    if (ds->isEmpty()) {
        ds->append();
        ds->post();
    }
    ds->first();
    // Long values (the stored password form, addresses) are read from their start.
    for (DBEdit *e : findChildren<DBEdit *>())
        if (!e->hasFocus())
            e->setCursorPosition(0);
    EigeneFristenAnzeigen();
}

void TForm2::EigeneFristenAnzeigen() {
    EditLetzteMeldung->setText(LetzteEigeneFrist(FristArt::Fallzahlmeldung).toString(QStringLiteral("dd.MM.yyyy")));
    EditLetzteNachweise->setText(LetzteEigeneFrist(FristArt::Nachweise).toString(QStringLiteral("dd.MM.yyyy")));
    CheckBoxOhneVerguetung->setChecked(FristenOhneVerguetung());
    SpinFolgeantragWochen->setValue(FolgeantragWochen());
    const int land = DataModule3 ? ComboBundesland->findData(VerguetungsBundesland(*DataModule3)) : 0;
    ComboBundesland->setCurrentIndex(std::max(0, land));
    const akte::StufeAb stufe = DataModule3 ? VerguetungsStufe(*DataModule3) : akte::StufeAb();
    ComboStufe->setCurrentIndex(std::max(0, ComboStufe->findData(stufe.stufe)));
    EditStufeAb->setText(stufe.ab.toString(QStringLiteral("dd.MM.yyyy")));
    const KalenderEinstellung kalender = KalenderEinstellungLesen();
    EditKalenderDatei->setText(kalender.datei);
    CheckBoxKalenderNamen->setChecked(kalender.mitNamen);
    EditBelegGrenze->setText(BelegGrenze().text());
    EditDokumentOrdner->setText(QDir::toNativeSeparators(DokumentAblage()));
    GroupBoxBuerobetrieb->anzeigen();
}

bool TForm2::BelegGrenzeUebernehmen() {
    const QString eingabe = EditBelegGrenze->text().trimmed();
    const std::optional<akte::Geld> grenze = eingabe.isEmpty() ? akte::Geld() : akte::Geld::lesen(eingabe);
    try {
        if (!grenze)
            throw AppError(QStringLiteral("\"%1\" ist kein Betrag. Bitte z. B. 50,00 eingeben.").arg(eingabe));
        if (*grenze != BelegGrenze())
            BelegGrenzeSetzen(*grenze);
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
        EditBelegGrenze->setFocus();
        return false;
    }
    return true;
}

void TForm2::KalenderDateiWaehlen() {
    FileDialogRequest r;
    r.title = QStringLiteral("Fristenkalender speichern unter");
    r.filter = QStringLiteral("iCalendar-Datei (*.ics);;Alle Dateien (*)");
    r.defaultExtension = QStringLiteral("ics");
    r.proposedName = EditKalenderDatei->text().trimmed().isEmpty() ? QStringLiteral("Fristen.ics")
                                                                   : EditKalenderDatei->text().trimmed();
    try {
        // Asked like every other save: an existing file only after the overwrite question.
        const QString datei = SpeicherortErfragen(r);
        if (!datei.isEmpty())
            EditKalenderDatei->setText(datei);
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
    }
}

bool TForm2::KalenderUebernehmen() {
    try {
        KalenderEinstellungSpeichern({EditKalenderDatei->text().trimmed(), CheckBoxKalenderNamen->isChecked()});
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
        EditKalenderDatei->setFocus();
        return false;
    }
    return true;
}

void TForm2::DokumentOrdnerWaehlen() {
    FileDialogRequest r;
    r.title = QStringLiteral("Ordner für die Dokumente wählen");
    const QString bisher = QDir::fromNativeSeparators(EditDokumentOrdner->text().trimmed());
    r.initialFolder = QFileInfo(bisher).isDir() ? bisher : DokumenteOrdner();
    const QString ordner = fileDialogs().folderName(r);
    if (ordner.isEmpty())
        return;
    // Said at once, not only when the window is left.
    try {
        DokumentAblageSetzen(ordner);
        EditDokumentOrdner->setText(QDir::toNativeSeparators(DokumentAblage()));
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
    }
}

bool TForm2::DokumentOrdnerUebernehmen() {
    try {
        DokumentAblageSetzen(QDir::fromNativeSeparators(EditDokumentOrdner->text().trimmed()));
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
        EditDokumentOrdner->setFocus();
        return false;
    }
    return true;
}

bool TForm2::EigeneFristenUebernehmen() {
    struct Eingabe {
        QLineEdit *edit;
        FristArt art;
        const char *was;
    };
    const Eingabe eingaben[] = {{EditLetzteMeldung, FristArt::Fallzahlmeldung, "der letzten Meldung der Betreuungen"},
                                {EditLetzteNachweise, FristArt::Nachweise, "der letzten Nachweise"}};
    QDate daten[2];
    for (int i = 0; i < 2; ++i) {
        const QString text = eingaben[i].edit->text().trimmed();
        if (!text.isEmpty() && !dsvalue::parseDate(text, daten[i])) {
            messages().showMessage(QStringLiteral("Bitte das Datum ") + QString::fromUtf8(eingaben[i].was) +
                                   QStringLiteral(" in der Form TT.MM.JJJJ eingeben."));
            eingaben[i].edit->setFocus();
            return false;
        }
    }
    // Only what the guardian changed is stored; an untouched empty box stores nothing.
    for (int i = 0; i < 2; ++i)
        if (daten[i] != LetzteEigeneFrist(eingaben[i].art))
            SetzeLetzteEigeneFrist(eingaben[i].art, daten[i]);
    if (CheckBoxOhneVerguetung->isChecked() != FristenOhneVerguetung())
        SetzeFristenOhneVerguetung(CheckBoxOhneVerguetung->isChecked());
    const QString stufe = ComboStufe->currentData().toString();
    QDate stufeAb;
    if (!stufe.isEmpty() && !dsvalue::parseDate(EditStufeAb->text().trimmed(), stufeAb)) {
        messages().showMessage(QStringLiteral("Bitte das Datum, ab dem die Vergütungsstufe gilt, in der Form TT.MM.JJJJ eingeben."));
        EditStufeAb->setFocus();
        return false;
    }
    try {
        if (SpinFolgeantragWochen->value() != FolgeantragWochen())
            FolgeantragWochenSetzen(SpinFolgeantragWochen->value());
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
        return false;
    }
    if (DataModule3) {
        try {
            VerguetungsStufeSetzen(*DataModule3, stufe, stufeAb);
            VerguetungsBundeslandSetzen(*DataModule3, ComboBundesland->currentData().toString());
        } catch (const std::exception &e) {
            messages().showMessage(failureText(e));
            return false;
        }
    }
    return true;
}

void TForm2::FormClose() {
    // The profile first: a settings file that cannot be written must not cost it.
    if (DataModule3 && DataModule3->cdsUserDat && DataModule3->cdsUserDat->isActive()) {
        Dataset *ds = DataModule3->cdsUserDat;
        postWennNoetig(ds);
        SpeichereDatasetGeschuetzt(ds, DateienDesDatasets(ds, DataDir()));
    }
    SpeicherePdfEinstellung();
}

void TForm2::ButtonPasswortAendernClick() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PasswortAendernDialog"));
    dialog.setWindowTitle(QStringLiteral("Passwort ändern"));
    auto *layout = new QFormLayout(&dialog);
    const auto passwortFeld = [&](const char *name, const QString &beschriftung) {
        auto *e = new QLineEdit(&dialog);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(220);
        layout->addRow(beschriftung, e);
        return e;
    };
    QLineEdit *aktuell = passwortFeld("EditAktuellesPasswort", QStringLiteral("Aktuelles Passwort:"));
    QLineEdit *neu = passwortFeld("EditNeuesPasswort", QStringLiteral("Neues Passwort:"));
    QLineEdit *wiederholung = passwortFeld("EditNeuesPasswortWiederholung", QStringLiteral("Neues Passwort wiederholen:"));
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    knoepfe->setObjectName(QStringLiteral("ButtonBoxPasswort"));
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Passwort ändern"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addRow(knoepfe);
    connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(knoepfe, &QDialogButtonBox::accepted, &dialog, [&] {
        PasswortAenderung ergebnis;
        try {
            ergebnis = AenderePasswort(aktuell->text(), neu->text(), wiederholung->text());
        } catch (const std::exception &e) {
            messages().showError(QStringLiteral("Das Passwort konnte nicht geändert werden:\n\n") + failureText(e));
            return;
        }
        switch (ergebnis) {
        case PasswortAenderung::Geaendert:
            messages().showMessage(QStringLiteral("Das Passwort wurde geändert. Es gilt ab der nächsten Anmeldung."));
            dialog.accept();
            return;
        case PasswortAenderung::KeinLogin:
            messages().showMessage(QStringLiteral("Es ist keine Anmeldung gespeichert."));
            dialog.reject();
            return;
        case PasswortAenderung::AktuellesFalsch:
            messages().showMessage(QStringLiteral("Das aktuelle Passwort ist falsch."));
            aktuell->setFocus();
            aktuell->selectAll();
            return;
        case PasswortAenderung::NeuesLeer:
            messages().showMessage(QStringLiteral("Bitte ein neues Passwort eingeben."));
            neu->setFocus();
            return;
        case PasswortAenderung::NichtGleich:
            messages().showMessage(QStringLiteral("Die beiden Eingaben des neuen Passworts stimmen nicht überein."));
            wiederholung->setFocus();
            wiederholung->selectAll();
            return;
        }
    });
    dialog.exec();
}

void TForm2::Button1Click() {
    if (!EigeneFristenUebernehmen() || !KalenderUebernehmen() || !BelegGrenzeUebernehmen() ||
        !DokumentOrdnerUebernehmen() || !GroupBoxBuerobetrieb->uebernehmen())
        return;
    try {
        TDataModule3 *m = DataModule3;
        if (m && m->cdsUserDat && m->cdsUserDat->isActive()) {
            postWennNoetig(m->cdsUserDat);
            SpeichereDatasetGeschuetzt(m->cdsUserDat, DateienDesDatasets(m->cdsUserDat, DataDir()));
        }
        if (m && m->cdsLogin && m->cdsLogin->isActive()) {
            postWennNoetig(m->cdsLogin);
            // User name, password and bank data never lie on disk in plain text.
            SpeichereDatasetGeschuetzt(m->cdsLogin, LoginDatei());
        }
        SpeicherePdfEinstellung();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
        return;
    }
    hide();
    if (TForm4 *haupt = m_fenster ? m_fenster->form4 : nullptr) {
        haupt->show();
        haupt->raise();
        haupt->activateWindow();
    }
}
