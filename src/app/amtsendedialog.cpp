/*
 * Ends the office for the ward selected in the data module, offered as a menu command of the main
 * window. The menu action calls BetreuungBeendenClick, which checks for an obstacle, asks for
 * reason and end date in BetreuungBeendenDialog, then runs BetreuungBeenden with a callback that
 * shows the resulting message. BetreuungBeenden checks again, reads the case, writes the documents
 * and records the end. It then calls the callback once, after PdfBeilegen has answered for every
 * document.
 */
#include "amtsendedialog.h"

#include "form4.h"

#include "akte/verguetung.h"
#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "dienste/services.h"
#include "documents/amtsende.h"
#include "documents/dokumentablage.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/amtsendelesen.h"
#include "store/datamodule.h"

#include <QAction>
#include <QDir>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <memory>

using akte::datumText;

namespace {

// A refusal result: beendet stays false, no documents are listed, and the message is the fixed
// prefix followed by the reason.
AmtsendeErgebnis abgelehnt(const QString &grund) {
    AmtsendeErgebnis e;
    e.meldung = QStringLiteral("Die Betreuung wurde nicht beendet.\n\n") + grund;
    return e;
}

} // namespace

void BetreuungBeenden(TDataModule3 &modul, AmtsendeGrund grund, QDate ende,
                      const std::function<void(const AmtsendeErgebnis &)> &fertig) {
    try {
        // The obstacle check is repeated here so that a caller of BetreuungBeenden other than the
        // menu command is refused too. `return fertig(...)` calls the callback and leaves at once.
        if (const QString hindernis = BetreuungBeendenHindernis(modul); !hindernis.isEmpty())
            return fertig(abgelehnt(hindernis));
        const int id = AmtsendeBetreuter(modul);
        // Reading takes today's date from clockToday. A non-empty hindernis refuses before any
        // document is written.
        AmtsendeAkte gelesen = AmtsendeLesen(modul, id, grund, ende, clockToday());
        if (!gelesen.hindernis.isEmpty())
            return fertig(abgelehnt(gelesen.hindernis));
        const AmtsendeWerte &w = gelesen.werte;
        AmtsendeErgebnis e;
        // Documents are written before the end is entered. If writing throws, AmtsendeEintragen is
        // never reached and the handler below reports the failure.
        e.dokumente = AmtsendeDokumenteSchreiben(BriefkopfLesen(modul, id), w, BetreutenAblage());
        AmtsendeEintragen(modul, id, grund, ende);

        e.beendet = true;
        QStringList namen;
        for (const QString &p : e.dokumente)
            namen << QDir::toNativeSeparators(p);
        e.meldung = QStringLiteral("Die Betreuung von %1 ist zum %2 beendet (%3). Die Person ist als nicht mehr "
                                   "aktiv markiert; Fristen nach dem Ende entfallen.\n\nErstellt:\n%4")
                        .arg(w.betreuteName, datumText(ende), AmtsendeGrundText(grund), namen.join(QLatin1Char('\n')));
        // The final message waits for every PDF.
        auto offen = std::make_shared<int>(int(e.dokumente.size()));
        auto ergebnis = std::make_shared<AmtsendeErgebnis>(e);
        for (const QString &pfad : e.dokumente)
            PdfBeilegen(pfad, [offen, ergebnis, fertig](const QString &zusatz) {
                ergebnis->meldung += zusatz;
                if (--*offen == 0)
                    fertig(*ergebnis);
            });
    } catch (const std::exception &ex) {
        // Any std::exception raised while checking, reading, writing or entering ends as a refusal
        // carrying its failure text.
        fertig(abgelehnt(failureText(ex)));
    }
}

BetreuungBeendenDialog::BetreuungBeendenDialog(const QString &name, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BetreuungBeendenDialog"));
    setWindowTitle(QStringLiteral("Betreuung beenden"));
    auto *layout = new QFormLayout(this);
    auto *frage = new QLabel(QStringLiteral("Betreuung von %1 beenden.").arg(name), this);
    frage->setTextFormat(Qt::PlainText); // a name is never markup
    layout->addRow(frage);
    ComboBoxGrund = new QComboBox(this);
    ComboBoxGrund->setObjectName(QStringLiteral("ComboBoxGrund"));
    for (AmtsendeGrund g : AmtsendeGruende())
        ComboBoxGrund->addItem(AmtsendeGrundText(g), static_cast<int>(g));
    layout->addRow(QStringLiteral("Grund:"), ComboBoxGrund);
    // The end-date field starts with today's date as text, in the same form parseDate reads back.
    EditEnde = new QLineEdit(akte::datumText(clockToday()), this);
    EditEnde->setObjectName(QStringLiteral("EditEnde"));
    EditEnde->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    layout->addRow(QStringLiteral("Letzter Tag der Betreuung:"), EditEnde);
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    knoepfe->setObjectName(QStringLiteral("ButtonBoxBeenden"));
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Betreuung beenden"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // The OK button goes to the overridden accept(), so the date is checked before the dialog
    // closes.
    connect(knoepfe, &QDialogButtonBox::accepted, this, &BetreuungBeendenDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(knoepfe);
}

AmtsendeGrund BetreuungBeendenDialog::grund() const {
    return static_cast<AmtsendeGrund>(ComboBoxGrund->currentData().toInt());
}

QDate BetreuungBeendenDialog::ende() const {
    QDate d;
    // The trimmed text is parsed; if parsing fails the result is an invalid QDate, which accept()
    // refuses.
    return dsvalue::parseDate(EditEnde->text().trimmed(), d) ? d : QDate();
}

void BetreuungBeendenDialog::accept() {
    // An unreadable date keeps the dialog open, explains the expected form and puts the focus back
    // into the field.
    if (!ende().isValid()) {
        messages().showMessage(QStringLiteral("Bitte das Ende der Betreuung in der Form TT.MM.JJJJ eingeben."));
        EditEnde->setFocus();
        return;
    }
    QDialog::accept();
}

void BetreuungBeendenClick(TForm4 *form) {
    if (!DataModule3)
        return;
    TDataModule3 &m = *DataModule3;
    // Checked before the dialog opens, so nobody is asked for a reason about a ward that cannot be
    // ended.
    if (const QString hindernis = BetreuungBeendenHindernis(m); !hindernis.isEmpty()) {
        messages().showMessage(hindernis);
        return;
    }
    // First and last name are trimmed and joined with a space, and then the whole is trimmed
    // again. So an empty first name and "Muster" give "Muster", with no leading blank.
    const QString name = (m.cdsBetreute->fieldByName(QStringLiteral("Vorname"))->asString().trimmed() +
                          QLatin1Char(' ') + m.cdsBetreute->fieldByName(QStringLiteral("Nachname"))->asString().trimmed())
                             .trimmed();
    BetreuungBeendenDialog dialog(name, form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The message is shown whether or not the office was ended, because a refusal also carries its
    // text in meldung.
    BetreuungBeenden(m, dialog.grund(), dialog.ende(),
                     [](const AmtsendeErgebnis &e) { messages().showMessage(e.meldung); });
}

void BetreuungBeendenEintragEinrichten(TForm4 *form) {
    if (!form || !form->MainMenu1)
        return;
    // The menu with object name "Betreuung1" is reused when the menu bar already has it; otherwise
    // it is created under that name.
    QMenu *menue = form->MainMenu1->findChild<QMenu *>(QStringLiteral("Betreuung1"));
    if (!menue) {
        menue = form->MainMenu1->addMenu(QStringLiteral("Betreuung"));
        menue->setObjectName(QStringLiteral("Betreuung1"));
    }
    QAction *eintrag = menue->addAction(QStringLiteral("Betreuung beenden..."));
    eintrag->setObjectName(QStringLiteral("BetreuungBeenden1"));
    // The form is the connection's context object, so the connection goes away with the form.
    QObject::connect(eintrag, &QAction::triggered, form, [form] { BetreuungBeendenClick(form); });
}
