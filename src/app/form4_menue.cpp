// The main window's menu, the entries added at run time and the values of the
// data-aware check boxes.
#include "form4.h"
#include "amtsendedialog.h"
#include "buerobetrieb.h"
#include "form4_schluessel.h"
#include "gerichtspostdialog.h"
#include "gerichtspostempfang.h"
#include "posteingangdialog.h"
#include "kontaktetab.h"
#include "verguetungsfenster.h"
#include "vonwindows.h"

#include "store/datamodule.h"
#include "ui/dbcontrols.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace {

// Adds an action with an object name, so that later findChild lookups by that name can find it.
QAction *neuerEintrag(QMenu *menue, const char *name, const QString &text) {
    QAction *a = menue->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Prefers the form's member; otherwise looks the menu up by name. It gives nullptr when neither
// exists.
QMenu *menueVon(TForm4 *form, QMenu *mitglied, const char *name) {
    return mitglied ? mitglied : form->findChild<QMenu *>(QLatin1String(name));
}

// The click handler is replaced, not added to: the entry runs exactly one command.
void setzeHandler(QAction *eintrag, TForm4 *form, void (TForm4::*handler)()) {
    // disconnect(form) drops every connection from this action to the form, including lambdas with
    // the form as context, so repeated calls leave exactly one handler. Connections to other
    // receivers stay.
    eintrag->disconnect(form);
    QObject::connect(eintrag, &QAction::triggered, form, handler);
}

// The form's entry of that name, or a new one owned by the form appended to `menue`
// (or to the menu bar when there is no menu).
QAction *eintragSicher(TForm4 *form, QAction *mitglied, const char *name, QMenu *menue) {
    // Lookup order: the member pointer, then an action of that name, and only then a new one.
    QAction *eintrag = mitglied ? mitglied : form->findChild<QAction *>(QLatin1String(name));
    if (eintrag)
        return eintrag;
    // Parented to the form, so the next lookup by name finds it. With neither a menu nor a menu
    // bar, it is added to nothing.
    eintrag = new QAction(form);
    eintrag->setObjectName(QLatin1String(name));
    if (menue)
        menue->addAction(eintrag);
    else if (form->MainMenu1)
        form->MainMenu1->addAction(eintrag);
    return eintrag;
}

} // namespace

void TForm4::bauMenue() {
    // Every entry is stored in a member or named, so the setup functions below can find it again
    // instead of adding a duplicate.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    Program1 = MainMenu1->addMenu(QStringLiteral("Programm"));
    Program1->setObjectName(QStringLiteral("Program1"));
    Beenden1 = neuerEintrag(Program1, "Beenden1", QStringLiteral("Beenden"));
    // Ctrl+Q as everywhere on the desktop; Shift+Del is "cut" in every text field.
    Beenden1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Beenden1, &QAction::triggered, this, &TForm4::Beenden1Click);
    Profil1 = neuerEintrag(Program1, "Profil1", QStringLiteral("Profil"));
    connect(Profil1, &QAction::triggered, this, &TForm4::Profil1Click);
    // These two get their handlers from the setup sequence.
    BankdatenVerschluesseln1 =
        neuerEintrag(Program1, "BankdatenVerschluesseln1", QStringLiteral("Bankdaten jetzt verschlüsseln"));
    Downloads1 = neuerEintrag(Program1, "Downloads1", QStringLiteral("Downloads"));

    Bericht1 = MainMenu1->addMenu(QStringLiteral("Bericht"));
    Bericht1->setObjectName(QStringLiteral("Bericht1"));
    AIPromterstellen1 = neuerEintrag(Bericht1, "AIPromterstellen1", QStringLiteral("AI Prompt erstellen"));
    connect(AIPromterstellen1, &QAction::triggered, this, &TForm4::AIPromterstellen1Click);
    AIVerbinden1 = neuerEintrag(Bericht1, "AIVerbinden1", QStringLiteral("AI Verbinden"));
    connect(AIVerbinden1, &QAction::triggered, this, &TForm4::AIVerbinden1Click);
    ePorto1 = neuerEintrag(Bericht1, "ePorto1", QStringLiteral("e-Porto"));
    connect(ePorto1, &QAction::triggered, this, &TForm4::ePorto1Click);
    Aufwandspauschale1 = neuerEintrag(Bericht1, "Aufwandspauschale1", QStringLiteral("Aufwandspauschale"));
    connect(Aufwandspauschale1, &QAction::triggered, this, &TForm4::Aufwandspauschale1Click);
    QAction *verguetung = neuerEintrag(Bericht1, "Verguetung1", QStringLiteral("Vergütung"));
    connect(verguetung, &QAction::triggered, this, [this] {
        // Without a data module the entry does nothing.
        if (DataModule3)
            VerguetungsFensterZeigen(*DataModule3, this);
    });
    KontoSelbstverwaltung1 =
        neuerEintrag(Bericht1, "KontoSelbstverwaltung1", QStringLiteral("Konto Selbstverwaltung"));
    connect(KontoSelbstverwaltung1, &QAction::triggered, this, &TForm4::KontoSelbstverwaltung1Click);
    BerichtMenueKontakteEinrichten(this, Bericht1);
    GerichtspostMenueEinrichten(Bericht1);
    GerichtspostEinlesenMenueEinrichten(Bericht1);
    PosteingangMenueEinrichten(Bericht1);
    // A scan dropped anywhere on the window is post for the ward it shows.
    PosteingangAblageEinrichten(this);

    Backup1 = MainMenu1->addMenu(QStringLiteral("Backup"));
    Backup1->setObjectName(QStringLiteral("Backup1"));
    XMLBackup1 = neuerEintrag(Backup1, "XMLBackup1", QStringLiteral("XML-Backup erstellen"));
    connect(XMLBackup1, &QAction::triggered, this, &TForm4::XMLBackup1Click);
    XMLRestore1 = neuerEintrag(Backup1, "XMLRestore1", QStringLiteral("XML-Backup wiederherstellen"));
    connect(XMLRestore1, &QAction::triggered, this, &TForm4::XMLRestore1Click);
    // The protection key travels separately from the data, under a passphrase.
    QAction *schluesselSichern = neuerEintrag(Backup1, "SchluesselSichern1", QStringLiteral("Schlüssel sichern..."));
    connect(schluesselSichern, &QAction::triggered, this, [this] { SchluesselSichernClick(this); });
    QAction *schluesselWiederherstellen =
        neuerEintrag(Backup1, "SchluesselWiederherstellen1", QStringLiteral("Schlüssel wiederherstellen..."));
    connect(schluesselWiederherstellen, &QAction::triggered, this, [this] { SchluesselWiederherstellenClick(this); });
    // Bank and login data sealed by the program's Windows version, opened with the old account's keys.
    QAction *vonWindows =
        neuerEintrag(Backup1, "VonWindowsUebernehmen1", QStringLiteral("Von Windows übernehmen..."));
    connect(vonWindows, &QAction::triggered, this, [this] { VonWindowsUebernehmenClick(this); });
    // These functions add their own entries to the menus built above, so they must run after them.
    BetreuungBeendenEintragEinrichten(this);
    BueroMenueEinrichten(this);
}

// ---- run-time menu entries

void BankdatenMenuSicherEinrichten(TForm4 *form) {
    // The flag makes each setup run once per form. When the menu is missing, the function returns
    // without setting the flag, so a later call can try again.
    if (!form || form->menueEingerichtet.bankdaten)
        return;
    QMenu *program = menueVon(form, form->Program1, "Program1");
    if (!program)
        return;
    // Reuses the entry built by bauMenue when it exists, then resets its text and replaces its
    // handler.
    QAction *eintrag = eintragSicher(form, form->BankdatenVerschluesseln1, "BankdatenVerschluesseln1", program);
    form->BankdatenVerschluesseln1 = eintrag;
    eintrag->setText(QStringLiteral("Bankdaten jetzt verschlüsseln"));
    setzeHandler(eintrag, form, &TForm4::BankdatenJetztVerschluesselnClick);
    form->menueEingerichtet.bankdaten = true;
}

void ChatGPTPromptMenuSicherEinrichten(TForm4 *form) {
    if (!form || form->menueEingerichtet.chatGPTPrompt)
        return;
    QMenu *bericht = menueVon(form, form->Bericht1, "Bericht1");
    if (!bericht)
        return;
    // One entry writes the prompt: the menu's own, not a second one beside it.
    QAction *eintrag = eintragSicher(form, form->AIPromterstellen1, "AIPromterstellen1", bericht);
    form->AIPromterstellen1 = eintrag;
    form->ChatGPTPrompt1 = eintrag;
    eintrag->setText(QStringLiteral("AI Prompt erstellen"));
    setzeHandler(eintrag, form, &TForm4::ChatGPTPrompt1Click);
    form->menueEingerichtet.chatGPTPrompt = true;
}

void DownloadsMenuSicherEinrichten(TForm4 *form) {
    if (!form || form->menueEingerichtet.downloads)
        return;
    QAction *eintrag =
        eintragSicher(form, nullptr, "Downloads1", menueVon(form, form->Program1, "Program1"));
    form->Downloads1 = eintrag;
    eintrag->setText(QStringLiteral("Downloads"));
    setzeHandler(eintrag, form, &TForm4::Downloads1Click);
    form->menueEingerichtet.downloads = true;
}

// ---- check-box values

void AlleDBCheckBoxenLogischSetzen(QObject *form) {
    if (!form)
        return;
    // Covers every DBCheckBox below the form at any depth.
    for (DBCheckBox *box : form->findChildren<DBCheckBox *>())
        DBCheckBoxLogischeWerteSetzen(box);
}

// Makes the box two-state and picks the stored values from the field type: "1"/"0" for any integer
// type, "True"/"False" otherwise. A field whose type cannot be found also gets "True"/"False".
void DBCheckBoxLogischeWerteSetzen(DBCheckBox *checkBox) {
    if (!checkBox)
        return;
    checkBox->setTristate(false);
    bool gefunden = false;
    const std::optional<FieldType> typ = DBCheckBoxFeldTyp(checkBox, gefunden);
    // Every integer type counts, also the narrower ones of older files (i1, ui1, ui4).
    const bool ganzzahl = gefunden && typ && isIntegerType(*typ);
    checkBox->setValueChecked(ganzzahl ? QStringLiteral("1") : QStringLiteral("True"));
    checkBox->setValueUnchecked(ganzzahl ? QStringLiteral("0") : QStringLiteral("False"));
}

// Tries the live field of an active dataset first, then the field definitions. `found` becomes
// true only when one of them succeeds.
std::optional<FieldType> DBCheckBoxFeldTyp(const DBCheckBox *checkBox, bool &found) {
    found = false;
    if (!checkBox || !checkBox->dataSource() || !checkBox->dataSource()->dataSet())
        return std::nullopt;
    const Dataset &ds = *checkBox->dataSource()->dataSet();
    // Trimmed, so spaces around the bound name do not break the lookup.
    const QString name = checkBox->dataField().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    if (ds.isActive()) {
        if (const Field *f = ds.findField(name)) {
            found = true;
            return f->dataType();
        }
    }
    // A definition lookup that throws counts the same as a missing field.
    try {
        const int i = ds.findFieldDef(name);
        if (i >= 0) {
            found = true;
            return std::as_const(ds).fieldDefs().at(i).type;
        }
    } catch (const std::exception &) {
    }
    return std::nullopt;
}
