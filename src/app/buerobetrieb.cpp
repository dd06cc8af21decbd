/*
 * Runs the program on an office database on a server in place of the local data folder, and brings
 * the guardian through its start, its end and its commands. BuerobetriebStarten opens the office,
 * makes a BueroDatenhaltung the active data holder, loads every table and sets the main window up
 * again; on failure it drops the office and goes on with the data folder, or ends when the
 * guardian says no. BueroEndeSichern and BueroEndeOhneFrageSichern keep unsent changes by writing
 * them to a recovery folder. The menu commands move the folder's data to the office, back up and
 * restore it, show a ward's change trail and pass on the office key. Each command checks
 * AktiveBueroDatenhaltung first and reads the global DataModule3 that every window shares.
 */
#include "buerobetrieb.h"

#include "aenderungsprotokolldialog.h"
#include "speicherort.h"
#include "form4.h"

#include "basis/apperror.h"
#include "buero/bueroanmeldung.h"
#include "buero/buerodatenhaltung.h"
#include "buero/bueroschluessel.h"
#include "buero/protokollexport.h"
#include "buero/buerosicherung.h"
#include "buero/verbindung.h"
#include "buero/waechter.h"
#include "dataset/dataset.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "protect/protect.h"
#include "store/datamodule.h"
#include "store/datenhaltung.h"
#include "store/store.h"
#include "ui/dbcontrols.h"
#include "views/xmlbackup.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <optional>

namespace {

// A blank or whitespace-only host is named "diesem Computer"; any other host is shown trimmed.
QString bueroName(const buero::BueroEinstellungen &e) {
    const QString host = e.host.trimmed().isEmpty() ? QStringLiteral("diesem Computer") : e.host.trimmed();
    return QStringLiteral("Bürodatenbank \"%1\" auf %2").arg(e.datenbank, host);
}

// A null value reads "(leer)", dates read day first, doubles get two decimals in the current
// locale (3.5 reads "3,50" in a German one), bools read "ja" or "nein", and all other types use
// QVariant's own text.
QString alsText(const QVariant &wert) {
    if (wert.isNull())
        return QStringLiteral("(leer)");
    switch (wert.typeId()) {
    case QMetaType::QDate:
        return wert.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return wert.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case QMetaType::Double:
        return QLocale().toString(wert.toDouble(), 'f', 2);
    case QMetaType::Bool:
        return wert.toBool() ? QStringLiteral("ja") : QStringLiteral("nein");
    default:
        return wert.toString();
    }
}

// The table of a dataset (or of its name on the server) among the module's.
std::optional<buero::Tabelle> tabelleVon(const QString &name) {
    // Without a module nothing is found; the first table whose dataset matches ignoring case wins,
    // so a server's lower-case name still finds the module's dataset.
    if (!DataModule3)
        return std::nullopt;
    for (const auto &[ds, t] : buero::tabellenDesModuls(*DataModule3))
        if (t.dataset.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

} // namespace

// The text starts from the conflict's message; the stored values are added only when the booking's
// current row is known and its table is found.
QString KonfliktText(const buero::Konflikt &k) {
    QString text = k.buchung.meldung;
    const std::optional<buero::Tabelle> t = tabelleVon(k.dataset);
    if (k.buchung.aktuell && t) {
        QStringList zeilen;
        // Bounded by both lists, so a row with fewer or more values than the table has fields
        // never indexes past either.
        for (int i = 0; i < t->felder.size() && i < k.buchung.aktuell->werte.size(); ++i) {
            const QVariant &wert = k.buchung.aktuell->werte[i];
            // A value that begins with BUERO_PREFIX is shown as "(geschützt)", never as its text.
            const bool versiegelt = wert.toString().startsWith(buero::BUERO_PREFIX);
            zeilen << QStringLiteral("%1: %2").arg(t->felder[i].name, versiegelt ? QStringLiteral("(geschützt)") : alsText(wert));
        }
        text += QStringLiteral("\n\nJetzt gespeichert:\n") + zeilen.join(QLatin1Char('\n'));
    }
    text += QStringLiteral("\n\nDas Fenster zeigt jetzt diese Werte; Ihre Änderung wurde nicht gebucht.");
    return text;
}

namespace {

// The layout below `wurzel` that holds `w` directly.
QBoxLayout *layoutMit(QLayout *wurzel, QWidget *w) {
    // Depth-first from `wurzel` itself: items that are widgets or spacers give no layout, and a
    // null layout ends that branch.
    if (!wurzel)
        return nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(wurzel); box && box->indexOf(w) >= 0)
        return box;
    for (int i = 0; i < wurzel->count(); ++i)
        if (QBoxLayout *gefunden = layoutMit(wurzel->itemAt(i)->layout(), w))
            return gefunden;
    return nullptr;
}

// "Änderungsprotokoll..." beside the ward selector: the trail of the ward shown.
void aenderungsprotokollKnopf(TForm4 *form) {
    // A button with this object name already present ends the call, so repeated calls from
    // anzeigeEinrichten add no second one; no ward selector means no button.
    if (form->findChild<QPushButton *>(QStringLiteral("ButtonAenderungsprotokoll")) || !form->DBLookupComboBox2)
        return;
    QWidget *zeile = form->DBLookupComboBox2->parentWidget();
    QBoxLayout *layout = zeile ? layoutMit(zeile->layout(), form->DBLookupComboBox2) : nullptr;
    // Only a box layout can take the button beside the selector; without one no button is made.
    if (!layout)
        return;
    auto *knopf = new QPushButton(QStringLiteral("Änderungsprotokoll..."), zeile);
    knopf->setObjectName(QStringLiteral("ButtonAenderungsprotokoll"));
    knopf->setAutoDefault(false);
    // Index + 1 puts the button right after the selector.
    layout->insertWidget(layout->indexOf(form->DBLookupComboBox2) + 1, knopf);
    QObject::connect(knopf, &QPushButton::clicked, form, [form] { AenderungsprotokollClick(form); });
}

// The office's name and the state of the server in the main window's status bar.
void anzeigeEinrichten(TForm4 *form, buero::BueroDatenhaltung &haltung, const buero::BueroEinstellungen &e) {
    // Runs after each successful start; both labels are looked up by object name, so a second call
    // reuses them instead of adding more.
    form->setWindowTitle(kAppTitle + QStringLiteral(" – ") + bueroName(e));
    QStatusBar *leiste = form->statusBar();
    auto *name = leiste->findChild<QLabel *>(QStringLiteral("LabelBuerodatenbank"));
    if (!name) {
        name = new QLabel(leiste);
        name->setObjectName(QStringLiteral("LabelBuerodatenbank"));
        leiste->addPermanentWidget(name);
    }
    name->setText(bueroName(e));
    auto *zustand = leiste->findChild<QLabel *>(QStringLiteral("LabelBueroVerbindung"));
    if (!zustand) {
        zustand = new QLabel(leiste);
        zustand->setObjectName(QStringLiteral("LabelBueroVerbindung"));
        zustand->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        // Stretch 1 gives the state label the free width, while the office's name stays a
        // permanent widget on the right.
        leiste->addWidget(zustand, 1);
    }
    // Cleared so that a lost-connection text from an earlier setup does not stay.
    zustand->clear();
    aenderungsprotokollKnopf(form);
    buero::BueroWaechter *waechter = haltung.waechter();
    // Without a watcher the connection state is never shown.
    if (!waechter)
        return;
    QPointer<QLabel> ziel = zustand;
    // The label is the connections' context, so they end when it is destroyed.
    QObject::connect(waechter, &buero::BueroWaechter::verbindungVerloren, zustand,
                     [ziel] { ziel->setText(buero::BueroWaechter::verlorenText()); });
    QObject::connect(waechter, &buero::BueroWaechter::verbindungZurueck, zustand, [ziel] { ziel->clear(); });
    // The server may already be lost before these connections exist; asking now covers that case.
    if (!waechter->erreichbar())
        zustand->setText(buero::BueroWaechter::verlorenText());
}

} // namespace

QString BueroNurImDatenordnerText() {
    return QStringLiteral("Das Programm arbeitet mit der Bürodatenbank. Dieser Befehl gilt dem lokalen Datenordner: "
                          "bitte im Profil den Bürobetrieb ausschalten und neu starten.");
}

// Null whenever the active holder is not the office's, as in data folder mode.
buero::BueroDatenhaltung *AktiveBueroDatenhaltung() { return dynamic_cast<buero::BueroDatenhaltung *>(&AktiveDatenhaltung()); }

// True means go on, false means end the program; office off, no window or no module keeps the data
// folder and returns true.
bool BuerobetriebStarten(TForm4 *form) {
    const buero::BueroEinstellungen e = buero::ladeBueroEinstellungen();
    if (!e.aktiv || !form || !DataModule3)
        return true;
    bool gewechselt = false;
    QString grund;
    try {
        buero::BueroZugang zugang = buero::oeffneBuero(e);
        // The connection is moved out of `zugang`; the holder works on the module every window
        // shows.
        auto haltung = std::make_unique<buero::BueroDatenhaltung>(std::move(zugang.verbindung), *DataModule3, zugang.bueroSchluessel);
        buero::BueroDatenhaltung &b = *haltung;
        // Told inside a posting: shown once the posting is over.
        b.setzeKonfliktMelder([form = QPointer<TForm4>(form)](const buero::Konflikt &k) {
            // The text is built now, while `k` is still valid, and shown from the event loop once
            // the posting is over; with the window gone the shot is dropped.
            QTimer::singleShot(0, form, [text = KonfliktText(k)] { messages().showMessage(text); });
        });
        b.setzeLesefehlerMelder([form = QPointer<TForm4>(form)](const QString &text) {
            QTimer::singleShot(0, form, [text] { messages().showMessage(text); });
        });
        // The holder passes to SetzeDatenhaltung and `b` refers to it from here; `gewechselt`
        // records that the folder's data may have been replaced.
        SetzeDatenhaltung(std::move(haltung));
        gewechselt = true;
        // A table that does not load would leave the data folder's rows in its place,
        // never posted: the start counts that as failed.
        const QStringList ladeFehler = b.ladeAlles();
        if (!ladeFehler.isEmpty())
            throw AppError(ladeFehler.join(QLatin1Char('\n')));
        // Set only after every table loaded.
        gLoadAllDataAttempted = true;
        form->FormShow(); // every view set up again on the office's data
        anzeigeEinrichten(form, b, e);
        return true;
    } catch (const std::exception &ex) {
        // Any std::exception from opening, loading or setting the window up ends here as text for
        // the question below.
        grund = failureText(ex);
    }
    // Nothing of the office stays: the data folder as loaded at start, or loaded again
    // when the office's loading had begun.
    SetzeDatenhaltung(nullptr);
    // Answering no returns false, which ends the program.
    const bool ordner = messages().askYesNo(
        QStringLiteral("Bürobetrieb"),
        QStringLiteral("Die %1 kann nicht geöffnet werden:\n\n%2\n\nMit den Daten des lokalen Datenordners weiterarbeiten?\n"
                       "(Nein beendet das Programm.)")
            .arg(bueroName(e), grund),
        MsgIcon::Warning);
    if (!ordner)
        return false;
    // Only when the office holder was installed can the module's datasets hold office data;
    // otherwise the start's folder data is still in place.
    if (gewechselt) {
        try {
            // Closed first: the data folder's loading keeps what a dataset holds when
            // the folder has no file for it.
            for (const auto &[ds, t] : buero::tabellenDesModuls(*DataModule3))
                if (ds->isActive())
                    ds->close();
            // A failure here is shown, and the program still goes on under the data folder's
            // title.
            form->FormCreate();
        } catch (const std::exception &ex) {
            messages().showError(failureText(ex));
        }
    }
    form->setWindowTitle(kAppTitle + QStringLiteral(" – lokaler Datenordner"));
    return true;
}

// True lets the program end. Outside office mode, or when saved with nothing unsent, it ends at
// once; an unsaved end always asks, even with nothing unsent.
bool BueroEndeSichern(bool gespeichert, const QStringList &fehler) {
    buero::BueroDatenhaltung *b = AktiveBueroDatenhaltung();
    if (!b || (gespeichert && !b->hatUngesendetes()))
        return true;
    QString text = QStringLiteral("Nicht alle Änderungen konnten in die Bürodatenbank gebucht werden");
    // An empty list ends the sentence with a period; otherwise each error gets its own line after
    // a colon.
    text += fehler.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n\n") + fehler.join(QLatin1Char('\n'));
    text += QStringLiteral("\n\nOhne sie zu sichern wird das Programm nicht beendet. Jetzt in den lokalen "
                           "Wiederherstellungsordner schreiben und beenden?\n\n(Nein: Das Programm bleibt geöffnet, "
                           "die Änderungen bleiben erhalten.)");
    if (!messages().askYesNo(QStringLiteral("Programm beenden"), text, MsgIcon::Warning))
        return false;
    try {
        // The recovery folder's path is shown so the guardian can find it later.
        const QString ordner = b->sichereInWiederherstellungsordner();
        messages().showMessage(QStringLiteral("Die Daten wurden geschützt in den Wiederherstellungsordner geschrieben:\n%1\n\n"
                                              "Die Dateien haben die Form des Datenordners; was nicht gebucht wurde, lässt sich von "
                                              "dort in die Bürodatenbank nachtragen.")
                                   .arg(QDir::toNativeSeparators(ordner)));
        return true;
    } catch (const std::exception &ex) {
        messages().showError(QStringLiteral("Der Wiederherstellungsordner konnte nicht geschrieben werden:\n\n") +
                             failureText(ex) + QStringLiteral("\n\nDas Programm bleibt geöffnet."));
        return false;
    }
}

// The same condition as BueroEndeSichern, but without questions: the recovery folder is written
// and any failure is swallowed.
void BueroEndeOhneFrageSichern(bool gespeichert) {
    buero::BueroDatenhaltung *b = AktiveBueroDatenhaltung();
    if (!b || (gespeichert && !b->hatUngesendetes()))
        return;
    try {
        b->sichereInWiederherstellungsordner();
    } catch (const std::exception &) {
        // Nobody is there to tell; the end goes on.
    }
}

// Works only from data folder mode with the office set up; a blank database or user counts as not
// set up.
void InBuerodatenbankUebertragenClick() {
    const QString titel = QStringLiteral("In die Bürodatenbank übertragen");
    const buero::BueroEinstellungen e = buero::ladeBueroEinstellungen();
    if (!e.aktiv || e.datenbank.trimmed().isEmpty() || e.benutzer.trimmed().isEmpty()) {
        messages().showMessage(QStringLiteral("Der Bürobetrieb ist nicht eingerichtet. Bitte zuerst im Profil unter "
                                              "\"Bürobetrieb\" die Bürodatenbank angeben und einschalten."));
        return;
    }
    // While the office is the active holder there is nothing of the folder to move.
    if (AktiveBueroDatenhaltung()) {
        messages().showMessage(BueroNurImDatenordnerText());
        return;
    }
    // Edits that cannot be committed stop the command without a message here.
    if (!DataModule3 || !commitPendingEdits())
        return;
    if (!messages().askYesNo(titel,
                             QStringLiteral("Alle Daten des Datenordners werden in die %1 übertragen. Die Bürodatenbank "
                                            "muss dafür leer sein; übertragen wird alles oder nichts.\n\nJetzt übertragen?")
                                 .arg(bueroName(e)),
                             MsgIcon::Question))
        return;
    // The folder and the office get the same data: what is in memory is stored first.
    QStringList fehler;
    // A failed store stops the command before the office is opened.
    if (!AktiveDatenhaltung().speichereAlles(fehler)) {
        messages().showMessage(QStringLiteral("Es wurde nichts übertragen: Der Datenordner konnte nicht gespeichert werden:\n\n") +
                               fehler.join(QLatin1Char('\n')));
        return;
    }
    try {
        buero::BueroZugang zugang = buero::oeffneBuero(e);
        // The counts go to uebertragungsBericht for the report.
        const auto anzahl =
            buero::uebertrageInBuerodatenbank(*zugang.verbindung, buero::tabellenDesModuls(*DataModule3), zugang.bueroSchluessel);
        messages().showMessage(buero::uebertragungsBericht(anzahl) +
                               QStringLiteral("\n\nBeim nächsten Start arbeitet das Programm mit der Bürodatenbank."));
    } catch (const std::exception &ex) {
        messages().showError(QStringLiteral("Die Übertragung in die Bürodatenbank ist fehlgeschlagen:\n\n") + failureText(ex));
    }
}

// An empty target means the guardian cancelled the choice.
void BueroXmlBackupErstellen() {
    if (!DataModule3 || !commitPendingEdits())
        return;
    const QString ziel = XmlBackupZielErfragen();
    if (ziel.isEmpty())
        return;
    try {
        buero::schreibeBueroXmlBackup(*DataModule3, ziel);
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen des XML-Backups:\n") + failureText(e));
        return;
    }
    // The success message ends with the hint on keeping the key.
    messages().showMessage(QStringLiteral("XML-Backup der Bürodatenbank wurde erfolgreich erstellt:\n") + QDir::toNativeSeparators(ziel) +
                           QStringLiteral("\n\n") + SchluesselSicherungHinweis());
}

// Restoring needs the office as the active holder and every pending edit committed.
void BueroXmlBackupWiederherstellen() {
    buero::BueroDatenhaltung *b = AktiveBueroDatenhaltung();
    if (!b || !DataModule3 || !commitPendingEdits())
        return;
    const QString titel = QStringLiteral("XML-Backup wiederherstellen");
    FileDialogRequest frage;
    frage.title = titel;
    frage.filter = QStringLiteral("ZIP-Dateien (*.zip);;Alle Dateien (*)");
    const QString archiv = fileDialogs().openFileName(frage);
    if (archiv.isEmpty())
        return;
    const buero::BueroEinstellungen e = buero::ladeBueroEinstellungen();
    if (!messages().askYesNo(titel,
                             QStringLiteral("Das Backup wird in die %1 übertragen. Sie muss dafür leer sein; übertragen "
                                            "wird alles oder nichts.\n\nJetzt übertragen?")
                                 .arg(bueroName(e)),
                             MsgIcon::Question))
        return;
    // Filled by the restore and turned into the report at the end.
    QList<QPair<QString, int>> anzahl;
    {
        // The backup is read into a module of its own; the program's module stays the one
        // every window shows.
        TDataModule3 *programm = DataModule3;
        try {
            // The backup module lives only inside the try block; DataModule3 is set back to the
            // program's module right after it is built, on failure, and once the block ends.
            TDataModule3 backup;
            DataModule3 = programm;
            anzahl = buero::stelleBueroXmlBackupWiederHer(b->verbindung(), backup, b->bueroSchluessel(), archiv);
        } catch (const std::exception &ex) {
            DataModule3 = programm;
            messages().showError(QStringLiteral("Das Backup wurde nicht in die Bürodatenbank übertragen:\n\n") + failureText(ex));
            return;
        }
        DataModule3 = programm;
    }
    // Shown as another program's changes are.
    b->holeAenderungen();
    // Reached only when the restore threw nothing.
    messages().showMessage(buero::uebertragungsBericht(anzahl));
}

// The trail belongs to the ward at cdsBetreute's cursor; an inactive or empty dataset, or a ward
// whose ID is still null, gets a message instead.
void AenderungsprotokollClick(TForm4 *form) {
    buero::BueroDatenhaltung *b = AktiveBueroDatenhaltung();
    if (!b) {
        messages().showMessage(QStringLiteral("Das Änderungsprotokoll führt die Bürodatenbank; im lokalen Datenordner gibt es keines."));
        return;
    }
    Dataset *betreute = DataModule3 ? DataModule3->cdsBetreute : nullptr;
    const Field *id = betreute && betreute->isActive() && !betreute->isEmpty() ? betreute->findField(QStringLiteral("BetreuteID")) : nullptr;
    if (!id || id->isNull()) {
        messages().showMessage(QStringLiteral("Bitte zuerst einen gespeicherten Betreuten wählen."));
        return;
    }
    // The same ID serves for reading the trail, for the export and for the file name: ID 42
    // suggests "Aenderungsprotokoll_42.csv".
    const qint64 betreuteId = id->asLargeInt();
    const QString name = QStringLiteral("%1, %2").arg(betreute->fieldByName(QStringLiteral("Nachname"))->asString(),
                                                       betreute->fieldByName(QStringLiteral("Vorname"))->asString());
    QList<buero::ProtokollEintrag> eintraege;
    try {
        eintraege = buero::leseProtokoll(b->verbindung(), betreuteId);
    } catch (const std::exception &ex) {
        messages().showError(QStringLiteral("Das Änderungsprotokoll kann nicht gelesen werden:\n\n") + failureText(ex));
        return;
    }
    // The server names its tables in small letters; the window in the program's words.
    for (buero::ProtokollEintrag &e : eintraege)
        if (const std::optional<buero::Tabelle> t = tabelleVon(e.tabelle))
            e.tabelle = DatasetAnzeigeName(t->dataset);
    AenderungsProtokollDialog dialog(
        name, eintraege,
        [b, betreuteId](const QString &datei) { return buero::schreibeProtokollExport(b->verbindung(), betreuteId, datei); },
        QStringLiteral("Aenderungsprotokoll_%1.csv").arg(betreuteId), form);
    dialog.exec();
}

void BueroMenueEinrichten(TForm4 *form) {
    // Without the backup menu no entries are added.
    if (!form->Backup1)
        return;
    QAction *a = form->Backup1->addAction(QStringLiteral("In die Bürodatenbank übertragen"));
    a->setObjectName(QStringLiteral("InBuerodatenbankUebertragen1"));
    // Both actions use the form as context, so their connections end with it.
    QObject::connect(a, &QAction::triggered, form, [] { InBuerodatenbankUebertragenClick(); });
    QAction *weitergeben = form->Backup1->addAction(QStringLiteral("Büroschlüssel weitergeben..."));
    weitergeben->setObjectName(QStringLiteral("BueroschluesselWeitergeben1"));
    QObject::connect(weitergeben, &QAction::triggered, form, [] { BueroschluesselWeitergebenClick(); });
}

// Only an office user can pass the key; in data folder mode a message explains this.
void BueroschluesselWeitergebenClick() {
    buero::BueroDatenhaltung *b = AktiveBueroDatenhaltung();
    if (!b) {
        messages().showMessage(QStringLiteral("Den Büroschlüssel gibt weiter, wer mit der Bürodatenbank arbeitet."));
        return;
    }
    const QString titel = QStringLiteral("Büroschlüssel weitergeben");
    try {
        const QList<buero::WartendePerson> wartende = buero::wartendeMitFingerabdruck(b->verbindung());
        // An empty list of waiting persons ends here with a message.
        if (wartende.isEmpty()) {
            messages().showMessage(QStringLiteral("Niemand im Büro wartet auf den Büroschlüssel."));
            return;
        }
        QStringList gegeben;
        // Each waiting person is asked about separately; no skips only that person.
        for (const buero::WartendePerson &w : wartende) {
            // The person reads the fingerprint off their own program: a key put on the
            // server by someone else does not match and gets nothing.
            if (!messages().askYesNo(titel,
                                     QStringLiteral("%1 (%2) wartet auf den Büroschlüssel.\n\nFingerabdruck des Schlüssels auf "
                                                    "dem Server:\n%3\n\nStimmt er mit dem Fingerabdruck überein, den %1 im "
                                                    "eigenen Programm sieht? Nur dann weitergeben.")
                                         .arg(w.anzeigeName, w.rolle, w.fingerabdruck),
                                     MsgIcon::Question))
                continue;
            // The role and fingerprint passed are the ones shown in the question. An exception
            // stops the loop, so the people listed earlier keep the key but the closing message is
            // not shown.
            buero::gibBueroSchluesselWeiter(b->verbindung(), b->bueroSchluessel(), w.rolle, w.fingerabdruck);
            gegeben << w.anzeigeName;
        }
        // No message when nobody got the key.
        if (!gegeben.isEmpty())
            messages().showMessage(QStringLiteral("Der Büroschlüssel wurde weitergegeben an: %1. Beim nächsten Start arbeiten sie "
                                                  "mit der Bürodatenbank.")
                                       .arg(gegeben.join(QStringLiteral(", "))));
    } catch (const std::exception &e) {
        messages().showError(QStringLiteral("Der Büroschlüssel konnte nicht weitergegeben werden:\n\n") + failureText(e));
    }
}
