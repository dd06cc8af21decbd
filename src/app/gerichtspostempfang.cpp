/*
 * Reads a court's message on a thread of its own and then, on the window's thread, proposes the
 * ward from the court's code and file number, has the guardian confirm the ward, the day of
 * receipt and, for a decision, the appeal deadline, files the documents and enters the deadlines.
 * It also builds the tab "Schriftverkehr": one table that merges the received court post, the sent
 * messages and the incoming post, newest first, and a second table of the ward's PDFs, each with a
 * send button. The flag liestGerade keeps a second read from starting until the background job's
 * last step clears it, and leserFuerTests can replace the reader. After something is filed or a
 * confirmation is recorded, alleSchriftverkehrTabellenZeigen finds every open tab by object name
 * and lists it anew.
 */
#include "gerichtspostempfang.h"
#include "gerichtspostdialog.h"
#include "postfolgen.h"

#include "akte/feiertage.h"
#include "akte/fristberechnung.h"
#include "basis/apperror.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"
#include "documents/eingangsbestaetigung.h"
#include "documents/gerichtspostlesen.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/fristenliste.h"
#include "store/gerichtspost.h"
#include "store/posteingang.h"
#include "store/verguetungsdaten.h"

#include "dataset/dataset.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The day as dd.MM.yyyy, used for the labels, the deadline texts and the table's date column.
QString tag(QDate d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// What the dialog returns about a decision; while eintragen is false no appeal deadline is entered
// and the other fields keep their defaults.
struct Entscheidung {
    bool eintragen = false;
    akte::Entscheidungsart art = akte::Entscheidungsart::Endentscheidung;
    QDate bekanntgabe;
    QString land;
    QDate ende;
};

// The result of bestaetigen; it is only filled when the dialog was accepted, and then betreuteId
// is above zero.
struct Wahl {
    int betreuteId = 0;
    QDate eingang;
    Entscheidung entscheidung;
};

// The dialog: the message's content, the ward (proposed or to be chosen), the day of
// receipt and, for a decision, the appeal deadline to confirm. False when cancelled.
bool bestaetigen(QWidget *eltern, const GerichtspostNachricht &n, const akte::Bestand &bestand,
                 const QVector<int> &vorschlag, Wahl &w) {
    // The dialog lives on the stack and every widget below is its child, so the widgets stay
    // readable after exec returns and go with the dialog at the end of the function.
    QDialog d(eltern);
    d.setObjectName(QStringLiteral("GerichtspostEinlesenDialog"));
    d.setWindowTitle(QStringLiteral("Gerichtspost einlesen"));
    auto *layout = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    // With a name the court reads "name (code)"; without one only the code is shown.
    const QString gericht = n.gerichtName.isEmpty() ? n.gerichtCode : n.gerichtName + " (" + n.gerichtCode + ")";
    form->addRow(QStringLiteral("Gericht:"), new QLabel(gericht, &d));
    form->addRow(QStringLiteral("Aktenzeichen:"), new QLabel(n.aktenzeichen, &d));
    QStringList dokumente;
    for (const GerichtspostDokument &dok : n.dokumente)
        dokumente << (dok.anzeigename.isEmpty() ? dok.dateiname : dok.anzeigename + " (" + dok.dateiname + ")");
    auto *liste = new QLabel(dokumente.join(QLatin1Char('\n')), &d);
    liste->setObjectName(QStringLiteral("LabelDokumente"));
    form->addRow(QStringLiteral("Dokumente:"), liste);

    auto *betreute = new QComboBox(&d);
    betreute->setObjectName(QStringLiteral("ComboBetreute"));
    // The placeholder carries id 0, which the OK handler refuses, so the guardian has to choose a
    // ward.
    betreute->addItem(QStringLiteral("– bitte wählen –"), 0);
    for (const akte::Betreuter &b : bestand.betreute)
        betreute->addItem((b.vorname + QLatin1Char(' ') + b.nachname).trimmed()
                              + (b.aktenzeichen.isEmpty() ? QString() : " (" + b.aktenzeichen + ")"),
                          b.id);
    // Only a single proposal is preselected; with none or several the placeholder stays. If the
    // proposed id is not among the wards, findData gives -1, nothing is selected, currentData
    // reads as 0 and OK is refused.
    if (vorschlag.size() == 1)
        betreute->setCurrentIndex(betreute->findData(vorschlag.first()));
    form->addRow(QStringLiteral("Betreute Person:"), betreute);
    auto *hinweis = new QLabel(&d);
    hinweis->setObjectName(QStringLiteral("LabelVorschlag"));
    hinweis->setWordWrap(true);
    hinweis->setText(vorschlag.size() == 1
                         ? QStringLiteral("Vorgeschlagen nach Gericht und Aktenzeichen.")
                         : QStringLiteral("Das Aktenzeichen %1 ist bei keiner betreuten Person (oder bei mehreren) "
                                          "eingetragen. Bitte wählen Sie die betreute Person.")
                               .arg(n.aktenzeichen));
    form->addRow(QString(), hinweis);

    // The day of receipt defaults to today by the program's clock.
    auto *eingang = new QDateEdit(clockNow().date(), &d);
    eingang->setObjectName(QStringLiteral("EditEingang"));
    eingang->setCalendarPopup(true);
    eingang->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addRow(QStringLiteral("Eingang am:"), eingang);
    if (n.eebErforderlich())
        form->addRow(QString(), new QLabel(QStringLiteral("Das Gericht verlangt ein elektronisches Empfangsbekenntnis: "
                                                          "Die Aufgabe „Empfangsbekenntnis abgeben“ kommt in die "
                                                          "Fristenliste."),
                                           &d));
    layout->addLayout(form);

    // A decision: the appeal deadline from the day it was made known, to confirm.
    QCheckBox *frist = nullptr;
    QComboBox *art = nullptr;
    QDateEdit *bekanntgabe = nullptr;
    QLabel *ende = nullptr;
    // The holidays are those of the court's state: the court record names none, so the
    // profile's "Bundesland der Gerichte" says which.
    const QString land = DataModule3 ? VerguetungsBundesland(*DataModule3) : QString();
    // Recomputes the deadline from the widgets' current values. It captures them by reference, so
    // it may only run once the decision widgets exist, which holds because every call sits behind
    // frist or inside that block.
    const auto rechnen = [&]() -> akte::Fristende {
        akte::Fristende f = akte::Beschwerdefrist(bekanntgabe->date(), akte::Entscheidungsart(art->currentData().toInt()),
                                                  land);
        // A failed calculation with a state that has no known abbreviation gets the hint to fill
        // in the profile.
        if (!f.ok() && akte::landKuerzel(land).isEmpty())
            f.fehler += QStringLiteral(" Bitte im Profil das „Bundesland der Gerichte“ eintragen.");
        return f;
    };
    // The decision part is only built when the message names a valid decision date.
    if (n.entscheidungsDatum().isValid()) {
        frist = new QCheckBox(QStringLiteral("Beschwerdefrist in die Fristenliste eintragen"), &d);
        frist->setObjectName(QStringLiteral("CheckBeschwerdefrist"));
        frist->setChecked(true);
        art = new QComboBox(&d);
        art->setObjectName(QStringLiteral("ComboEntscheidungsart"));
        art->addItem(QStringLiteral("Endentscheidung (ein Monat, § 63 Abs. 1 FamFG)"),
                     int(akte::Entscheidungsart::Endentscheidung));
        art->addItem(QStringLiteral("Einstweilige Anordnung (zwei Wochen, § 63 Abs. 2 Nr. 1 FamFG)"),
                     int(akte::Entscheidungsart::EinstweiligeAnordnung));
        art->addItem(QStringLiteral("Genehmigung eines Rechtsgeschäfts (zwei Wochen, § 63 Abs. 2 Nr. 2 FamFG)"),
                     int(akte::Entscheidungsart::GenehmigungRechtsgeschaeft));
        auto *landText = new QLabel(land.isEmpty() ? QStringLiteral("nicht angegeben (Profil: „Bundesland der Gerichte“)")
                                                    : land + QStringLiteral(" (Profil: „Bundesland der Gerichte“)"),
                                    &d);
        landText->setObjectName(QStringLiteral("LabelLand"));
        // The day of notice starts as the day of receipt.
        bekanntgabe = new QDateEdit(eingang->date(), &d);
        bekanntgabe->setObjectName(QStringLiteral("EditBekanntgabe"));
        bekanntgabe->setCalendarPopup(true);
        bekanntgabe->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        ende = new QLabel(&d);
        ende->setObjectName(QStringLiteral("LabelFristende"));
        ende->setWordWrap(true);
        auto *f2 = new QFormLayout;
        f2->addRow(frist);
        f2->addRow(QStringLiteral("Beschluss vom:"), new QLabel(tag(n.entscheidungsDatum()), &d));
        f2->addRow(QStringLiteral("Art der Entscheidung:"), art);
        f2->addRow(QStringLiteral("Bekannt gegeben am:"), bekanntgabe);
        f2->addRow(QStringLiteral("Land des Gerichts (Feiertage):"), landText);
        f2->addRow(QStringLiteral("Fristende:"), ende);
        layout->addLayout(f2);
        // Shows the end date, followed by the holidays that moved it, or the calculation's error
        // text instead.
        const auto zeigen = [&, ende] {
            const akte::Fristende f = rechnen();
            ende->setText(f.ok() ? tag(f.ende) + (f.verschobenWegen.isEmpty()
                                                      ? QString()
                                                      : " (verschoben: " + f.verschobenWegen.join(", ") + ")")
                                 : f.fehler);
        };
        QObject::connect(art, &QComboBox::currentIndexChanged, &d, zeigen);
        QObject::connect(bekanntgabe, &QDateEdit::dateChanged, &d, zeigen);
        // Made known electronically on the day it arrived, unless the guardian says otherwise.
        QObject::connect(eingang, &QDateEdit::dateChanged, bekanntgabe, &QDateEdit::setDate);
        // Fills the end label once before any change arrives.
        zeigen();
    }

    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // The dialog only closes when a ward is chosen and, with the deadline ticked, the calculation
    // succeeds; otherwise a message is shown and the dialog stays open.
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, [&] {
        if (betreute->currentData().toInt() <= 0) {
            messages().showMessage(QStringLiteral("Bitte wählen Sie die betreute Person, zu der die Gerichtspost "
                                                  "gehört."));
            return;
        }
        if (frist && frist->isChecked() && !rechnen().ok()) {
            messages().showError(rechnen().fehler);
            return;
        }
        d.accept();
    });
    layout->addWidget(knoepfe);
    if (d.exec() != QDialog::Accepted)
        return false;
    w.betreuteId = betreute->currentData().toInt();
    w.eingang = eingang->date();
    if (frist && frist->isChecked()) {
        w.entscheidung.eintragen = true;
        w.entscheidung.art = akte::Entscheidungsart(art->currentData().toInt());
        w.entscheidung.bekanntgabe = bekanntgabe->date();
        w.entscheidung.land = land;
        // Computed again from the final values; the OK handler has already checked that this
        // calculation succeeds.
        w.entscheidung.ende = rechnen().ende;
    }
    return true;
}

// The table is cleared first, so it stays empty when there is no data module or no current ward.
void schriftverkehrZeigen(QTableWidget *t) {
    t->setRowCount(0);
    if (!DataModule3)
        return;
    const int id = AP_FeldCDS(QStringLiteral("cdsBetreute"), QStringLiteral("BetreuteID")).toInt();
    if (id <= 0)
        return;
    // Each cell carries the row's file (UserRole), the sent message's record (UserRole + 1) and
    // the post record (kPostIdRolle); a zero means the row has none.
    struct Zeile {
        QDate tag;
        QString richtung, gericht, aktenzeichen, dokument, datei;
        int gesendetId = 0; // a message sent: its record
        int postId = 0;     // a letter of the post: its record
    };
    QList<Zeile> zeilen;
    // Received court post: no sent record and no post record.
    for (const GerichtspostEmpfang &e : GerichtspostEmpfangDesBetreuten(*DataModule3, id))
        zeilen.append({e.eingang, QStringLiteral("Eingang"), e.gericht, e.aktenzeichen, e.dokument, e.datei});
    // Sent messages show the court's time of receipt when one is recorded, else its day, else
    // plain "Gesendet"; the row's file is the message's folder.
    for (const GerichtspostEintrag &e : GerichtspostDesBetreuten(*DataModule3, id))
        zeilen.append({e.gesendet,
                       e.eingang.isValid()
                           ? QStringLiteral("Gesendet, Eingang %1").arg(e.eingangZeit.isValid()
                                                                            ? e.eingangZeit.toString("dd.MM.yyyy HH:mm")
                                                                            : tag(e.eingang))
                           : QStringLiteral("Gesendet"),
                       e.gericht, e.aktenzeichen, e.dokumente.join(QStringLiteral(", ")), e.ordner, e.id});
    // The incoming post: the searchable PDF/A once its text is recognised, else the scan.
    for (const PostEintrag &p : PostDesBetreuten(*DataModule3, id)) {
        const QString datei = PostDatei(p);
        zeilen.append({p.eingang, QStringLiteral("Posteingang"), p.absender, p.betreff, QFileInfo(datei).fileName(),
                       datei, 0, p.id});
    }
    // Newest day first; stable_sort keeps rows of the same day in the order they were added:
    // received, then sent, then the incoming post.
    std::stable_sort(zeilen.begin(), zeilen.end(), [](const Zeile &a, const Zeile &b) { return a.tag > b.tag; });
    t->setRowCount(int(zeilen.size()));
    for (int r = 0; r < zeilen.size(); ++r) {
        const Zeile &z = zeilen[r];
        const QStringList werte{tag(z.tag), z.richtung, z.gericht, z.aktenzeichen, z.dokument};
        // Every cell gets the same data, so any cell of a row identifies it; the confirmation
        // button reads column 0.
        for (int c = 0; c < werte.size(); ++c) {
            auto *item = new QTableWidgetItem(werte[c]);
            item->setData(Qt::UserRole, z.datei);
            item->setData(Qt::UserRole + 1, z.gesendetId);
            item->setData(kPostIdRolle, z.postId);
            t->setItem(r, c, item);
        }
    }
}

// The PDF documents written for the current ward, newest first, each with the command
// to send it to the court right away.
void dokumenteZeigen(QTableWidget *t) {
    // Cleared first: without a data module or a current ward the table stays empty.
    t->setRowCount(0);
    if (!DataModule3 || AP_FeldCDS(QStringLiteral("cdsBetreute"), QStringLiteral("BetreuteID")).toInt() <= 0)
        return;
    // Only looked at: the command checks the folder when a document is sent.
    const QString ordner = BetreutenAblageOhneAnlegen();
    // An empty folder path leaves the table empty.
    if (ordner.isEmpty())
        return;
    const QFileInfoList pdfs =
        QDir(ordner).entryInfoList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Time);
    t->setRowCount(int(pdfs.size()));
    for (int r = 0; r < pdfs.size(); ++r) {
        const QString name = pdfs.at(r).fileName();
        t->setItem(r, 0, new QTableWidgetItem(name));
        t->setItem(r, 1, new QTableWidgetItem(pdfs.at(r).lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        // The button has no parent until setCellWidget takes it into the table.
        auto *senden = new QPushButton(QStringLiteral("An das Gericht senden..."));
        senden->setObjectName(QStringLiteral("ButtonDokumentSenden"));
        // After the click: the list may be shown anew meanwhile, and with it this button.
        QObject::connect(senden, &QPushButton::clicked, t, [t, name] {
            QTimer::singleShot(0, t, [t, name] { AnDasGerichtSenden(t->window(), {name}); });
        });
        t->setCellWidget(r, 2, senden);
    }
}

} // namespace

// Walks every widget of the application, so each tab built by SchriftverkehrTab is found by its
// tables' object names, wherever it is placed.
void alleSchriftverkehrTabellenZeigen() {
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<QTableWidget *>(w); t && t->objectName() == QLatin1String("TabelleSchriftverkehr"))
            schriftverkehrZeigen(t);
        else if (t && t->objectName() == QLatin1String("TabelleDokumente"))
            dokumenteZeigen(t);
}

namespace {

// The tab's page: shown, it lists what is recorded now (a message sent since, say).
class SchriftverkehrSeite : public QWidget {
public:
    // Set by SchriftverkehrTab; while null, showEvent skips that table.
    QTableWidget *tabelle = nullptr, *dokumente = nullptr;

protected:
    // Each time the page is shown both tables are listed anew from the stored data.
    void showEvent(QShowEvent *e) override {
        QWidget::showEvent(e);
        if (tabelle)
            schriftverkehrZeigen(tabelle);
        if (dokumente)
            dokumenteZeigen(dokumente);
    }
};

} // namespace

void GerichtspostEinlesenMenueEinrichten(QMenu *bericht) {
    // A null menu gets nothing.
    if (!bericht)
        return;
    QAction *a = bericht->addAction(QStringLiteral("Gerichtspost einlesen..."));
    a->setObjectName(QStringLiteral("GerichtspostEinlesen1"));
    // The menu is the connection's context, and its window becomes the dialog's parent.
    QObject::connect(a, &QAction::triggered, bericht, [bericht] { GerichtspostEinlesen(bericht->window()); });
}

namespace {

// A function-local static: empty unless a test sets it, and then used instead of
// GerichtspostLesen.
std::function<GerichtspostNachricht(const QString &)> &leserFuerTests() {
    static std::function<GerichtspostNachricht(const QString &)> leser;
    return leser;
}
// True from the start of a read until the background job's last step; while it is set a new read
// is refused with a message.
bool liestGerade = false;

// The message read: the ward, the filing and the deadlines, on the window's thread.
void gelesenAblegen(QWidget *eltern, const GerichtspostNachricht &n);

} // namespace

void setGerichtspostLeserForTesting(std::function<GerichtspostNachricht(const QString &)> leser) {
    // An empty function makes leserFuerTests() false again, so GerichtspostLesen is used.
    leserFuerTests() = std::move(leser);
}

void GerichtspostEinlesen(QWidget *eltern) {
    // Without the data module nothing happens.
    if (!DataModule3)
        return;
    if (liestGerade) {
        messages().showMessage(QStringLiteral("Es wird gerade eine Nachricht des Gerichts eingelesen; bitte warten Sie, "
                                              "bis sie gelesen ist."));
        return;
    }
    FileDialogRequest anfrage;
    anfrage.title = QStringLiteral("Gerichtspost einlesen: ZIP-Archiv oder „xjustiz_nachricht.xml“ wählen");
    anfrage.filter = QStringLiteral("Nachricht des Gerichts (*.zip xjustiz_nachricht.xml);;Alle Dateien (*)");
    const QString gewaehlt = fileDialogs().openFileName(anfrage);
    if (gewaehlt.isEmpty())
        return;
    // The message's own XML stands for its folder.
    const QString pfad = QFileInfo(gewaehlt).fileName().compare(QLatin1String("xjustiz_nachricht.xml"),
                                                                 Qt::CaseInsensitive) == 0
                             ? QFileInfo(gewaehlt).absolutePath()
                             : gewaehlt;
    // Up to 200 MB are checked and read: not on the window's thread, which stays free.
    struct Ergebnis {
        GerichtspostNachricht nachricht;
        QString fehler;
    };
    // Shared, so the worker and the following step on the window's thread use the same result,
    // whichever is let go last.
    auto ergebnis = std::make_shared<Ergebnis>();
    // The reader is chosen here on the window's thread and copied into the worker, so a later test
    // change does not affect a read already running.
    const auto lesen = leserFuerTests() ? leserFuerTests() : std::function(GerichtspostLesen);
    // Cleared again in the `zuletzt` step.
    liestGerade = true;
    GerichtspostImHintergrund(
        [pfad, ergebnis, lesen] {
            // Only exceptions derived from std::exception are caught here; they are turned into
            // text on the worker thread and shown on the window's thread.
            try {
                ergebnis->nachricht = lesen(pfad);
            } catch (const std::exception &x) {
                ergebnis->fehler = failureText(x);
            }
        },
        [ergebnis, fenster = QPointer<QWidget>(eltern)] {
            if (!ergebnis->fehler.isEmpty()) {
                messages().showError(QStringLiteral("Die Gerichtspost wurde nicht eingelesen: ") + ergebnis->fehler);
                return;
            }
            // The data module is checked again, because it may be gone by the time the read ends.
            if (DataModule3)
                gelesenAblegen(fenster, ergebnis->nachricht);
        },
        [] { liestGerade = false; });
}

namespace {

void gelesenAblegen(QWidget *eltern, const GerichtspostNachricht &n) {
    // The holdings with their wards and court records, from which the courts' codes are collected.
    const akte::Bestand bestand = AkteLesen(*DataModule3, 0);
    // Maps each court name to the code entered for it, so a message's court code can be matched
    // against courts recorded by name; blank names are skipped.
    QHash<QString, QString> kennungen;
    for (const akte::Gerichtsakte &g : bestand.gerichtsakten)
        if (!g.name.trimmed().isEmpty())
            kennungen.insert(g.name, GerichtsKennung(*DataModule3, g.name));
    // The ids of the wards whose court and file number match; exactly one id is preselected in the
    // dialog.
    const QVector<int> vorschlag = GerichtspostBetreute(bestand, kennungen, n.gerichtCode, n.aktenzeichen);
    Wahl w;
    // Cancelling files nothing and enters no deadline.
    if (!bestaetigen(eltern, n, bestand, vorschlag, w))
        return;

    const QString gericht = n.gerichtName.isEmpty() ? n.gerichtCode : n.gerichtName;
    QVector<GerichtspostDatei> dateien;
    for (const GerichtspostDokument &d : std::as_const(n.dokumente))
        dateien.append({d.dateiname, d.inhalt});
    QVector<GerichtspostEmpfang> abgelegt;
    try {
        // If filing fails, the error is shown and no deadline is entered.
        abgelegt = GerichtspostAblegen(*DataModule3, DataDir(), w.betreuteId, w.eingang, gericht, n.aktenzeichen,
                                       dateien);
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("Die Gerichtspost wurde nicht abgelegt: ") + failureText(x));
        return;
    }
    const QString bezug = gericht + QStringLiteral(", ") + n.aktenzeichen;
    // The first arg fills %1 with the number filed, the second fills %2 and %3 with the reference
    // and the day of receipt.
    QStringList getan{QStringLiteral("%1 Dokument(e) von %2 abgelegt (Eingang %3).")
                          .arg(abgelegt.size())
                          .arg(bezug, tag(w.eingang))};
    // A failure here does not undo the filing: it becomes the last line of the summary. A task
    // entered before the failure stays entered.
    try {
        if (n.eebErforderlich()) {
            QStringList welche;
            // The task's text names only the documents that themselves ask for the
            // acknowledgement.
            for (const GerichtspostDokument &d : std::as_const(n.dokumente))
                if (d.eebErforderlich)
                    welche << d.dateiname;
            // The acknowledgement task is dated on the day of receipt; the appeal deadline below
            // is dated on its computed end.
            FristEintragen(w.betreuteId, FristArt::Empfangsbekenntnis, w.eingang,
                           bezug + QStringLiteral(": ") + welche.join(QStringLiteral(", ")));
            getan << QStringLiteral("Aufgabe „Empfangsbekenntnis abgeben“ in die Fristenliste eingetragen.");
        }
        if (w.entscheidung.eintragen) {
            FristEintragen(w.betreuteId, FristArt::Beschwerdefrist, w.entscheidung.ende,
                           bezug + QStringLiteral(": Beschluss vom ") + tag(n.entscheidungsDatum())
                               + QStringLiteral(", bekannt gegeben am ") + tag(w.entscheidung.bekanntgabe));
            getan << QStringLiteral("Beschwerdefrist bis %1 in die Fristenliste eingetragen.")
                         .arg(tag(w.entscheidung.ende));
        }
    } catch (const std::exception &x) {
        getan << QStringLiteral("Die Fristenliste konnte nicht ergänzt werden: ") + failureText(x);
    }
    // The tables are listed anew before the summary appears, so the filed documents show right
    // away.
    alleSchriftverkehrTabellenZeigen();
    messages().showMessage(getan.join(QLatin1Char('\n')));
}

} // namespace

QWidget *SchriftverkehrTab(DataSource *betreute) {
    // The page has no parent; whoever places it in the tabs takes it over.
    auto *seite = new SchriftverkehrSeite;
    seite->setObjectName(QStringLiteral("TabSchriftverkehr"));
    auto *v = new QVBoxLayout(seite);
    // Five columns, matching the five values each row of schriftverkehrZeigen fills in.
    auto *t = new QTableWidget(0, 5, seite);
    t->setObjectName(QStringLiteral("TabelleSchriftverkehr"));
    seite->tabelle = t;
    t->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Richtung"),
                                  QStringLiteral("Gericht / Absender"), QStringLiteral("Aktenzeichen / Betreff"),
                                  QStringLiteral("Dokument")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The court's name and the file number are read whole, headers included.
    for (int spalte = 0; spalte < 4; ++spalte)
        t->horizontalHeader()->setSectionResizeMode(spalte, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(new QLabel(QStringLiteral("Eingegangene und gesendete Gerichtspost und der Posteingang (Doppelklick "
                                           "öffnet die Datei oder den Ordner):"),
                            seite));
    v->addWidget(t, 1);
    PostFolgenEinrichten(t, v);
    // Opens the row's stored path relative to the data folder: a received file, a sent message's
    // folder or the incoming post's file. Rows without a path do nothing.
    QObject::connect(t, &QTableWidget::itemDoubleClicked, t, [](QTableWidgetItem *item) {
        const QString datei = item->data(Qt::UserRole).toString();
        if (!datei.isEmpty())
            shell().openFile(QDir(DataDir()).filePath(datei));
    });
    // The court's automatic confirmation of receipt of a message sent: its day is the
    // filing day.
    auto *eingang = new QPushButton(QStringLiteral("Eingangsbestätigung eintragen..."), seite);
    eingang->setObjectName(QStringLiteral("ButtonEingangsbestaetigung"));
    v->addWidget(eingang, 0, Qt::AlignLeft);
    // Only rows of sent messages carry a record id above zero; any other row, or no current row,
    // gets the hint instead.
    QObject::connect(eingang, &QPushButton::clicked, t, [t] {
        QTableWidgetItem *item = t->currentRow() >= 0 ? t->item(t->currentRow(), 0) : nullptr;
        const int id = item ? item->data(Qt::UserRole + 1).toInt() : 0;
        if (id <= 0 || !DataModule3) {
            messages().showMessage(QStringLiteral("Bitte zuerst eine gesendete Nachricht wählen."));
            return;
        }
        QDialog d(t->window());
        d.setObjectName(QStringLiteral("EingangsbestaetigungDialog"));
        d.setWindowTitle(QStringLiteral("Eingangsbestätigung eintragen"));
        auto *form = new QFormLayout(&d);
        // The time defaults to now by the program's clock.
        auto *zeit = new QDateTimeEdit(clockNow(), &d);
        zeit->setObjectName(QStringLiteral("EditEingangsbestaetigung"));
        zeit->setCalendarPopup(true);
        zeit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        form->addRow(new QLabel(QStringLiteral("Datum und Uhrzeit aus der Eingangsbestätigung des Gerichts:"), &d));
        form->addRow(QStringLiteral("Eingegangen am:"), zeit);
        // Or read from the confirmation exported from the mailbox.
        auto *datei = new QPushButton(QStringLiteral("Aus Datei lesen..."), &d);
        datei->setObjectName(QStringLiteral("ButtonEingangsbestaetigungDatei"));
        form->addRow(QString(), datei);
        // A file that cannot be read shows its error and leaves the time as it was.
        QObject::connect(datei, &QPushButton::clicked, zeit, [zeit] {
            FileDialogRequest anfrage;
            anfrage.title = QStringLiteral("Eingangsbestätigung des Gerichts wählen");
            anfrage.filter = QStringLiteral("Eingangsbestätigung (*.xml);;Alle Dateien (*)");
            const QString pfad = fileDialogs().openFileName(anfrage);
            if (pfad.isEmpty())
                return;
            try {
                zeit->setDateTime(EingangsbestaetigungLesen(pfad));
            } catch (const std::exception &x) {
                messages().showError(failureText(x));
            }
        });
        auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        form->addRow(knoepfe);
        if (d.exec() != QDialog::Accepted)
            return;
        GerichtspostEingangFolgen folgen;
        try {
            // Records the court's receipt for the sent message; if this fails, only the error is
            // shown and the tables are left as they are.
            folgen = GerichtspostEingangEintragen(*DataModule3, id, zeit->dateTime());
        } catch (const std::exception &x) {
            messages().showError(failureText(x));
            return;
        }
        QStringList text{QStringLiteral("Eingang beim Gericht am %1 um %2 Uhr vermerkt.")
                             .arg(tag(zeit->date()), zeit->time().toString(QStringLiteral("HH:mm")))};
        // Reports the follow-ups that recording the receipt had: a deadline done, or the fee
        // application counted as made on that day.
        if (!folgen.frist.isEmpty())
            text << QStringLiteral("Die Frist „%1“ ist damit erledigt.").arg(folgen.frist);
        if (folgen.antragGestellt)
            text << QStringLiteral("Der Vergütungsantrag gilt als am %1 gestellt.").arg(tag(zeit->date()));
        alleSchriftverkehrTabellenZeigen();
        messages().showMessage(text.join(QLatin1Char('\n')));
    });

    // Three columns: the file name, its modification time and the send button.
    auto *dokumente = new QTableWidget(0, 3, seite);
    dokumente->setObjectName(QStringLiteral("TabelleDokumente"));
    seite->dokumente = dokumente;
    dokumente->setHorizontalHeaderLabels({QStringLiteral("Dokument"), QStringLiteral("Geschrieben"), QString()});
    dokumente->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dokumente->setSelectionBehavior(QAbstractItemView::SelectRows);
    dokumente->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(new QLabel(QStringLiteral("Geschriebene Dokumente (PDF) der betreuten Person:"), seite));
    v->addWidget(dokumente, 1);
    // Lists both tables anew; connected with t as context, it stops being called once the table is
    // destroyed.
    const auto zeigen = [t, dokumente] {
        schriftverkehrZeigen(t);
        dokumenteZeigen(dokumente);
    };
    // Without a data source the tables are only listed anew when the page is shown or when
    // alleSchriftverkehrTabellenZeigen runs.
    if (betreute) {
        QObject::connect(betreute, &DataSource::recordChanged, t, zeigen);
        QObject::connect(betreute, &DataSource::dataChanged, t, zeigen);
    }
    // Fills both tables once at creation, before any record change arrives.
    zeigen();
    return seite;
}
