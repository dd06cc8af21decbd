/*
 * Sends documents from the current ward's folder to a court. The menu command reads the ward's
 * case file for its courts and the folder for its PDFs, and lets the guardian choose in a dialog.
 * The choices come back in an Auswahl, from which AnDasGerichtSenden builds the message input; a
 * court code that differs from the stored one is saved before anything is written. The message is
 * written on a background thread, and when that thread has ended, fertigstellen records it with
 * the ward, has the dispatch list made as PDF, opens the folder and tells the user.
 * GerichtsKennungZeile is a separate row that edits the same stored court code beside a court
 * dataset.
 */
#include "gerichtspostdialog.h"
#include "gerichtspostempfang.h"

#include "basis/apperror.h"
#include "basis/hintergrundende.h"
#include "dienste/services.h"
#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"
#include "documents/gerichtsnachricht.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/gerichtspost.h"

#include "dataset/dataset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace {

// What the dialog hands back; dateien holds full paths in the order the list shows at acceptance,
// and verfasser starts true like its check box.
struct Auswahl {
    QString gericht, code, aktenzeichen, art;
    GerichtspostBezug bezug = GerichtspostBezug::Keiner;
    QStringList dateien;
    bool verfasser = true;
};

// The dialog; false when the guardian cancels.
bool auswaehlen(QWidget *eltern, const QVector<akte::Gerichtsakte> &gerichte, const QString &aktenzeichen,
                const QStringList &pdfs, const QStringList &vorauswahl, const QString &ordner, Auswahl &a) {
    // The dialog lives on the stack and owns every widget made below, so all of them go when this
    // function returns.
    QDialog d(eltern);
    d.setObjectName(QStringLiteral("GerichtspostDialog"));
    d.setWindowTitle(QStringLiteral("An das Gericht senden"));
    auto *form = new QFormLayout;
    auto *gericht = new QComboBox(&d);
    gericht->setObjectName(QStringLiteral("ComboGericht"));
    // Rows are added in the order of `gerichte`, so the combo's current index also indexes
    // `gerichte`.
    for (const akte::Gerichtsakte &g : gerichte)
        gericht->addItem(g.name.simplified());
    auto *code = new QLineEdit(&d);
    code->setObjectName(QStringLiteral("EditGerichtsKennung"));
    code->setToolTip(GerichtsKennungHilfe());
    auto *hilfe = new QLabel(GerichtsKennungHilfe(), &d);
    hilfe->setWordWrap(true);
    auto *az = new QLineEdit(&d);
    az->setObjectName(QStringLiteral("EditAktenzeichen"));
    // The court's code and its file number for the ward follow the court chosen.
    const auto gerichtZeigen = [&] {
        // The stored code is looked up by the simplified name the combo shows; without a data
        // module the box starts empty.
        code->setText(DataModule3 ? GerichtsKennung(*DataModule3, gericht->currentText()) : QString());
        const int i = gericht->currentIndex();
        // Index -1 (empty combo) is guarded. A court's own file number wins over the ward's: " 12
        // XVII 34 " shows as "12 XVII 34", and a blank one falls back to `aktenzeichen`.
        const QString nzs = i >= 0 && i < gerichte.size() ? gerichte.at(i).nzs.trimmed() : QString();
        az->setText(nzs.isEmpty() ? aktenzeichen : nzs);
    };
    // Called once before connecting, so the first court's code and file number are shown on
    // opening.
    gerichtZeigen();
    QObject::connect(gericht, &QComboBox::currentIndexChanged, &d, gerichtZeigen);
    auto *art = new QLineEdit(QStringLiteral("Schreiben"), &d);
    art->setObjectName(QStringLiteral("EditArt"));
    // What the message answers is recorded with it: the court's receipt meets that deadline.
    auto *bezug = new QComboBox(&d);
    bezug->setObjectName(QStringLiteral("ComboBeantwortet"));
    // Each entry carries the enum as an int, read back when the choice changes and when the dialog
    // is accepted.
    for (const GerichtspostBezug b : GerichtspostBezuege())
        bezug->addItem(GerichtspostBezugText(b), int(b));
    // The kind follows the choice until the guardian writes one of her own.
    QObject::connect(bezug, &QComboBox::currentIndexChanged, art, [art, bezug, vorher = QString()]() mutable {
        const auto b = GerichtspostBezug(bezug->currentData().toInt());
        if (art->text() == QLatin1String("Schreiben") || art->text() == vorher)
            art->setText(b == GerichtspostBezug::Keiner ? QStringLiteral("Schreiben") : GerichtspostBezugText(b));
        vorher = art->text();
    });
    form->addRow(QStringLiteral("Gericht:"), gericht);
    form->addRow(QStringLiteral("Gerichtskennung:"), code);
    form->addRow(QString(), hilfe);
    form->addRow(QStringLiteral("Aktenzeichen:"), az);
    form->addRow(QStringLiteral("Beantwortet:"), bezug);
    form->addRow(QStringLiteral("Art der Nachricht:"), art);

    auto *liste = new QListWidget(&d);
    liste->setObjectName(QStringLiteral("ListeDokumente"));
    // Rows can be dragged within the list; that order becomes the order of the files sent.
    liste->setDragDropMode(QAbstractItemView::InternalMove);
    // The documents sent from their list come first, ticked.
    QStringList reihe;
    // Preselected names that are not among the folder's PDFs are dropped, and duplicates are kept
    // once. With vorauswahl {b.pdf, x.pdf} and pdfs {a.pdf, b.pdf}, the list reads b.pdf (ticked),
    // then a.pdf.
    for (const QString &p : vorauswahl)
        if (pdfs.contains(p) && !reihe.contains(p))
            reihe << p;
    for (const QString &p : pdfs)
        if (!reihe.contains(p))
            reihe << p;
    for (const QString &p : std::as_const(reihe)) {
        auto *item = new QListWidgetItem(p, liste);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(vorauswahl.contains(p) ? Qt::Checked : Qt::Unchecked);
    }
    auto *verfasser = new QCheckBox(
        QStringLiteral("Ich habe die Dokumente selbst verfasst und verantworte sie (sonst ist eine qualifizierte "
                       "elektronische Signatur nötig)."),
        &d);
    verfasser->setObjectName(QStringLiteral("CheckVerfasser"));
    verfasser->setChecked(true);
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Nachricht erstellen"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);

    auto *layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("PDF-Dokumente aus %1 (ankreuzen; die Reihenfolge durch Ziehen ändern):")
                                     .arg(QDir::toNativeSeparators(ordner)),
                                 &d));
    layout->addWidget(liste);
    layout->addWidget(verfasser);
    layout->addWidget(knoepfe);
    // Cancel or closing the window leaves `a` untouched.
    if (d.exec() != QDialog::Accepted)
        return false;
    a.gericht = gericht->currentText();
    a.code = code->text().trimmed();
    a.aktenzeichen = az->text().trimmed();
    a.art = art->text().trimmed();
    a.bezug = GerichtspostBezug(bezug->currentData().toInt());
    a.verfasser = verfasser->isChecked();
    // Only ticked rows are taken, in their current row order, each joined to the folder into a
    // full path.
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->checkState() == Qt::Checked)
            a.dateien << QDir(ordner).filePath(liste->item(i)->text());
    return true;
}

// After the message is written: record it, make the dispatch list's PDF, open the folder.
void fertigstellen(const GerichtsNachrichtEingabe &e, const GerichtsNachrichtErgebnis &r, int betreuteId,
                   GerichtspostBezug bezug) {
    // A message that was not written is only reported: nothing is recorded and no dispatch list is
    // made.
    if (!r.geschrieben) {
        messages().showError(r.fehler);
        return;
    }
    try {
        // The folder is stored relative to the data folder: with datenOrdner /d and r.ordner
        // /d/post/1 the record holds "post/1".
        if (DataModule3) {
            GerichtspostEintrag eintrag;
            eintrag.betreuteId = betreuteId;
            eintrag.gericht = e.gerichtName;
            eintrag.aktenzeichen = e.aktenzeichen;
            eintrag.dokumente = r.dateien;
            eintrag.ordner = QDir(e.datenOrdner).relativeFilePath(r.ordner);
            eintrag.gesendet = e.versandZeit.date();
            eintrag.bezug = bezug;
            GerichtspostEintragen(*DataModule3, eintrag);
        }
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("Die Nachricht liegt bereit, wurde aber nicht bei der betreuten Person "
                                            "vermerkt: ")
                             + failureText(x));
    }
    // The callback runs when the PDF attempt has ended; an empty `grund` means the PDF was made,
    // otherwise the text adds that the list stays as ODT.
    VersandlisteAlsPdf(r, [e, r](const QString &grund) {
        QString text = QStringLiteral("Die Nachricht an das %1 (Aktenzeichen %2) liegt bereit:\n\n%3\n\n"
                                      "Bitte die nummerierten PDF-Dateien und „xjustiz_nachricht.xml“ mit Ihrem "
                                      "Postfachprogramm an das Gericht senden; die Versandliste ist Ihr Beleg.")
                           .arg(e.gerichtName, e.aktenzeichen, QDir::toNativeSeparators(r.ordner));
        if (!grund.isEmpty())
            text += QStringLiteral("\n\nDie Versandliste konnte nicht als PDF erstellt werden: %1 Sie liegt als ODT "
                                   "im Ordner.")
                        .arg(grund);
        // The folder is opened and the correspondence tables are refreshed before the message is
        // shown.
        shell().openFile(r.ordner);
        alleSchriftverkehrTabellenZeigen();
        messages().showMessage(text);
    });
}

} // namespace

void GerichtspostMenueEinrichten(QMenu *bericht) {
    if (!bericht)
        return;
    QAction *a = bericht->addAction(QStringLiteral("An das Gericht senden..."));
    a->setObjectName(QStringLiteral("AnDasGerichtSenden1"));
    // The dialog's parent is the menu's window as it is when the command is triggered.
    QObject::connect(a, &QAction::triggered, bericht, [bericht] { AnDasGerichtSenden(bericht->window()); });
}

void AnDasGerichtSenden(QWidget *eltern, const QStringList &vorauswahl) {
    if (!DataModule3)
        return;
    // The ward is the current record of cdsBetreute; an id of zero or below counts as none chosen.
    const int id = AP_FeldCDS(QStringLiteral("cdsBetreute"), QStringLiteral("BetreuteID")).toInt();
    if (id <= 0) {
        messages().showMessage(QStringLiteral("Bitte zuerst eine betreute Person wählen."));
        return;
    }
    const akte::Bestand bestand = AkteLesen(*DataModule3, id);
    akte::Betreuter betreuter;
    // When several entries carry the id, the last one wins; with none, the name stays empty.
    for (const akte::Betreuter &b : bestand.betreute)
        if (b.id == id)
            betreuter = b;
    QVector<akte::Gerichtsakte> gerichte;
    // Only this ward's courts with a non-blank name are offered; with none there is nothing to
    // send to.
    for (const akte::Gerichtsakte &g : bestand.gerichtsakten)
        if (akte::gehoertZu(g.betreuteId, id) && !g.name.trimmed().isEmpty())
            gerichte.append(g);
    const QString name = (betreuter.vorname + QLatin1Char(' ') + betreuter.nachname).trimmed();
    if (gerichte.isEmpty()) {
        messages().showMessage(QStringLiteral("Für %1 ist kein Gericht eingetragen.").arg(name));
        return;
    }
    QString ordner;
    try {
        // Finding or making the ward's folder can raise; that ends the command with the error
        // shown.
        ordner = BetreutenAblage();
    } catch (const std::exception &x) {
        messages().showError(failureText(x));
        return;
    }
    // Both spellings of the extension are listed, sorted by name; only files are taken.
    const QStringList pdfs = QDir(ordner).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files,
                                                    QDir::Name);
    if (pdfs.isEmpty()) {
        messages().showMessage(QStringLiteral("Im Dokumentenordner von %1 liegt kein PDF-Dokument:\n\n%2")
                                   .arg(name, QDir::toNativeSeparators(ordner)));
        return;
    }
    Auswahl a;
    if (!auswaehlen(eltern, gerichte, betreuter.aktenzeichen, pdfs, vorauswahl, ordner, a))
        return;
    // The code entered here is the court's, for every ward before this court.
    if (!a.code.isEmpty() && a.code != GerichtsKennung(*DataModule3, a.gericht)) {
        try {
            GerichtsKennungSetzen(*DataModule3, a.gericht, a.code);
        } catch (const std::exception &x) {
            messages().showError(failureText(x));
            return;
        }
    }
    // The guardian's name comes from the letterhead values: a placeholder surname leaves the
    // guardian unnamed, and a placeholder first name alone is blanked.
    const AP_Werte w = BriefWerte(BriefkopfLesen(*DataModule3, id));
    GerichtsNachrichtEingabe e;
    e.datenOrdner = DataDir();
    e.gerichtName = a.gericht;
    e.gerichtCode = a.code;
    e.aktenzeichen = a.aktenzeichen;
    e.art = a.art;
    e.betreuter = {betreuter.vorname, betreuter.nachname};
    if (w.absenderNachname != kApPlatzhalterNachname)
        e.betreuer = {w.absenderVorname == kApPlatzhalterVorname ? QString() : w.absenderVorname, w.absenderNachname};
    e.absender = (e.betreuer.vorname + QLatin1Char(' ') + e.betreuer.nachname).trimmed()
                 + QStringLiteral(", Betreuer/in");
    e.absenderIstVerfasser = a.verfasser;
    e.pdfDateien = a.dateien;
    // The dispatch time is taken once; its date becomes the sent date in the record.
    e.versandZeit = clockNow();
    e.programmVersion = QStringLiteral(KURAVIO_VERSION);

    // The PDF checks run outside programs: not on the window's thread.
    auto ergebnis = std::make_shared<GerichtsNachrichtErgebnis>();
    GerichtspostImHintergrund([e, ergebnis] { *ergebnis = GerichtsNachrichtSchreiben(e); },
                              [e, ergebnis, id, bezug = a.bezug] { fertigstellen(e, *ergebnis, id, bezug); });
}

// Runs `arbeit` on a new thread under a busy cursor; `zuletzt`, then `danach`, run once the thread
// has finished.
void GerichtspostImHintergrund(std::function<void()> arbeit, std::function<void()> danach,
                               std::function<void()> zuletzt) {
    QThread *faden = QThread::create(std::move(arbeit));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // This cleanup disconnects the finished handler before waiting and deleting, so that handler
    // cannot run on a thread object deleted here.
    auto ende = std::make_shared<HintergrundAnmeldung>([faden, zuletzt] {
        QObject::disconnect(faden, &QThread::finished, qApp, nullptr);
        faden->wait();
        delete faden;
        QApplication::restoreOverrideCursor();
        if (zuletzt)
            zuletzt();
    });
    // The connection holds the sign-on: it goes with the thread object.
    QObject::connect(faden, &QThread::finished, qApp, [faden, ende, zuletzt, danach = std::move(danach)] {
        QApplication::restoreOverrideCursor();
        faden->deleteLater();
        if (zuletzt)
            zuletzt();
        danach();
    });
    faden->start();
}

// The row is made without a parent; whoever adds it to a layout takes it over.
QWidget *GerichtsKennungZeile(DataSource *gericht) {
    auto *zeile = new QWidget;
    zeile->setObjectName(QStringLiteral("GerichtsKennungZeile"));
    auto *v = new QVBoxLayout(zeile);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = new QHBoxLayout;
    auto *edit = new QLineEdit(zeile);
    edit->setObjectName(QStringLiteral("EditGerichtKennung"));
    edit->setToolTip(GerichtsKennungHilfe());
    edit->setMaxLength(10);
    h->addWidget(new QLabel(QStringLiteral("Gerichtskennung (GDS.Gerichte):"), zeile));
    h->addWidget(edit, 1);
    v->addLayout(h);
    auto *hilfe = new QLabel(GerichtsKennungHilfe(), zeile);
    hilfe->setWordWrap(true);
    v->addWidget(hilfe);

    // The name is simplified just as the dialog's court combo is, so both look up the same stored
    // code.
    const auto name = [gericht]() -> QString {
        Dataset *ds = gericht ? gericht->dataSet() : nullptr;
        Field *f = ds && ds->isActive() ? ds->findField(QStringLiteral("Name")) : nullptr;
        return f ? f->asString().simplified() : QString();
    };
    // The box is disabled while the dataset gives no court name, so no code can be entered without
    // a court to store it for.
    const auto zeigen = [edit, name] {
        const QString n = name();
        edit->setEnabled(!n.isEmpty());
        edit->setText(DataModule3 && !n.isEmpty() ? GerichtsKennung(*DataModule3, n) : QString());
    };
    if (gericht) {
        // The code is shown anew whenever the court's data or current record changes.
        QObject::connect(gericht, &DataSource::dataChanged, edit, zeigen);
        QObject::connect(gericht, &DataSource::recordChanged, edit, zeigen);
    }
    // Shared between the lambdas, so the focus returning after the error box can recognise a
    // report already under way.
    auto meldet = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, name, zeigen, meldet] {
        const QString n = name();
        // Nothing is saved while an error is being reported, without a data module or court, or
        // when the trimmed text equals the stored code.
        if (*meldet || !DataModule3 || n.isEmpty() || edit->text().trimmed() == GerichtsKennung(*DataModule3, n))
            return;
        try {
            GerichtsKennungSetzen(*DataModule3, n, edit->text().trimmed());
        } catch (const std::exception &x) {
            // The box takes the focus: that must not report the same again.
            *meldet = true;
            messages().showError(failureText(x));
            *meldet = false;
            // After a failed save the box shows the stored code again.
            zeigen();
        }
    });
    zeigen();
    return zeile;
}
