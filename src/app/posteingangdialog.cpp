/*
 * Files incoming letters: a file chosen in a file dialog, dropped on a window or scanned becomes
 * bytes that ablegen passes through the receipt dialog, stores with PostAblegen and then hands to
 * background text recognition. Drops and scan results are re-posted through a queued call, so the
 * modal dialog opens only after the drag or the scanner's report has returned. Both background
 * jobs share one pattern: a window-modal busy bar whose "Abbrechen" calls the job's abbrechen, and
 * which the job's result callback disconnects and closes. The public commands return early when
 * DataModule3 is null, and failures are shown through messages() rather than thrown.
 */
#include "posteingangdialog.h"

#include "app/gerichtspostempfang.h"
#include "app/tabseite.h"
#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "documents/scannen.h"
#include "documents/texterkennung.h"
#include "platform/clock.h"
#include "akte/kontakte.h"
#include "akte/leistungen.h"
#include "store/aktenlesen.h"
#include "store/belege.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/kontaktdaten.h"
#include "store/leistungen.h"
#include "store/posteingang.h"
#include "ui/datumseingabe.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Decides by the suffix alone, ignoring case, so "Brief.PDF" passes while "scan.tiff" or a file
// without a suffix fails; the content is not looked at here.
bool istPostdatei(const QString &pfad) {
    static const QStringList endungen{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("png")};
    return endungen.contains(QFileInfo(pfad).suffix().toLower());
}

// The one local PDF, JPEG or PNG file a drag carries; empty otherwise.
QString gezogeneDatei(const QMimeData *daten) {
    // No data, no URLs, more than one URL or a non-local URL all give empty, so dragging two files
    // or a web link is ignored as a whole rather than taking the first.
    if (!daten || !daten->hasUrls() || daten->urls().size() != 1 || !daten->urls().first().isLocalFile())
        return {};
    const QString pfad = daten->urls().first().toLocalFile();
    return istPostdatei(pfad) ? pfad : QString();
}

// Event filter for a window: it accepts drag-enter and drag-move only when a single postable local
// file is carried, so the cursor shows the drop as allowed just then, and on drop it starts
// Posteingang with that file.
class Ablage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *ziel, QEvent *e) override {
        // Accepting the drag-enter is what lets Qt deliver the later move and drop; returning true
        // consumes the event so the window itself does not handle it.
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto *d = static_cast<QDropEvent *>(e);
            if (!gezogeneDatei(d->mimeData()).isEmpty()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto *d = static_cast<QDropEvent *>(e);
            const QString datei = gezogeneDatei(d->mimeData());
            if (!datei.isEmpty()) {
                d->acceptProposedAction();
                // After the drop has ended: the dialog must not run inside the drag.
                QPointer<QWidget> fenster = qobject_cast<QWidget *>(ziel);
                // Through the QPointer, a window closed before the queued call runs gives a null
                // parent instead of a dangling one; with `this` as context the call is dropped if
                // the filter is gone by then.
                QMetaObject::invokeMethod(
                    this, [fenster, datei] { Posteingang(fenster, datei); }, Qt::QueuedConnection);
                return true;
            }
        }
        // Other events, and drags that carry no single postable file, go to the base filter, which
        // lets them through.
        return QObject::eventFilter(ziel, e);
    }
};

// Result of the receipt dialog; `eintrag` is filled only when `ok` is true.
struct Angaben {
    PostEintrag eintrag;
    bool ok = false;
};

// The dialog: ward, day of receipt (required), sender (a payer, someone of the
// contact log, or typed) and subject.
Angaben abfragen(QWidget *eltern, const QString &datei) {
    QDialog d(eltern);
    d.setObjectName(QStringLiteral("PosteingangDialog"));
    d.setWindowTitle(QStringLiteral("Posteingang"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Datei:"), new QLabel(QFileInfo(datei).fileName(), &d));

    auto *betreute = new QComboBox(&d);
    betreute->setObjectName(QStringLiteral("ComboBetreute"));
    betreute->addItem(QStringLiteral("– bitte wählen –"), 0);
    for (const akte::Betreuter &b : AkteLesen(*DataModule3, 0).betreute)
        betreute->addItem((b.vorname + QLatin1Char(' ') + b.nachname).trimmed(), b.id);
    // Preselects the ward the window shows; findData gives -1 when it is not in the list, and qMax
    // turns that into index 0, the "bitte wählen" entry the check below refuses.
    betreute->setCurrentIndex(qMax(0, betreute->findData(AktuelleBetreuteIdImFenster())));
    form->addRow(QStringLiteral("Betreute Person:"), betreute);

    auto *eingang = new QLineEdit(&d);
    eingang->setObjectName(QStringLiteral("EditEingang"));
    eingang->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    form->addRow(QStringLiteral("Eingang am:"), eingang);

    auto *absender = new QComboBox(&d);
    absender->setObjectName(QStringLiteral("ComboAbsender"));
    absender->setEditable(true);
    // Rebuilds the sender list for the chosen ward: its payers carry their id, names from the
    // contact log carry 0 and are added only when not yet listed, so a contact named like a payer
    // keeps the payer's id. The typed text is put back after clear(), so changing the ward keeps
    // it; with no ward chosen the list stays empty.
    const auto absenderFuellen = [&] {
        const QString getippt = absender->currentText();
        absender->clear();
        const int id = betreute->currentData().toInt();
        if (id > 0) {
            for (const akte::Leistungstraeger &t : LeistungstraegerLesen(*DataModule3, id))
                absender->addItem(t.name, t.id);
            QStringList schon;
            for (const akte::Kontakt &k : KontakteLesen(*DataModule3, id))
                if (!k.mit.trimmed().isEmpty() && absender->findText(k.mit.trimmed()) < 0)
                    absender->addItem(k.mit.trimmed(), 0);
        }
        absender->setEditText(getippt);
    };
    absenderFuellen();
    // The dialog is the context, so the connection ends with it; the lambda's references to locals
    // hold because the dialog ends inside this function.
    QObject::connect(betreute, &QComboBox::currentIndexChanged, &d, absenderFuellen);
    form->addRow(QStringLiteral("Absender:"), absender);

    auto *betreff = new QLineEdit(&d);
    betreff->setObjectName(QStringLiteral("EditBetreff"));
    betreff->setMaxLength(250);
    form->addRow(QStringLiteral("Betreff:"), betreff);
    // The text goes through DatumMitVollemJahr and is then parsed as "d.M.yyyy", which takes
    // one-digit as well as two-digit day and month; anything else gives an invalid date, refused
    // by the check below.
    const auto tagEingang = [&] {
        return QDate::fromString(DatumMitVollemJahr(eingang->text().trimmed()), QStringLiteral("d.M.yyyy"));
    };
    Angaben a;
    // The check returns an empty string when the input is complete, otherwise the message for the
    // first gap in the order ward, day, subject; the sender is optional.
    a.ok = FormularDialogZeigen(d, form, QStringLiteral("Ablegen"), [&] {
        if (betreute->currentData().toInt() <= 0)
            return QStringLiteral("Bitte die betreute Person wählen.");
        if (!tagEingang().isValid())
            return QStringLiteral("Bitte den Tag des Eingangs eingeben (TT.MM.JJJJ): von ihm hängen die Fristen ab.");
        if (betreff->text().trimmed().isEmpty())
            return QStringLiteral("Bitte einen Betreff eingeben.");
        return QString();
    });
    if (!a.ok)
        return a;
    a.eintrag.betreuteId = betreute->currentData().toInt();
    a.eintrag.eingang = tagEingang();
    a.eintrag.absender = absender->currentText().trimmed();
    // The sender's id comes from matching the final text against the list: a payer's name, picked
    // or typed exactly including case, gives its id; a contact name or free text gives 0.
    const int i = absender->findText(a.eintrag.absender);
    a.eintrag.traegerId = i >= 0 ? absender->itemData(i).toInt() : 0;
    a.eintrag.betreff = betreff->text().trimmed();
    return a;
}

// The running bar of a program at work in the background, with "Abbrechen"; it goes
// when closed.
QProgressDialog *fortschrittsanzeige(QWidget *eltern, const char *name, const QString &titel, const QString &text) {
    // Minimum and maximum 0 turn the bar into a busy indicator without percentage, minimum
    // duration 0 removes the usual delay before it shows, and WA_DeleteOnClose frees it on close,
    // which is why callers hold it only through QPointer.
    auto *fortschritt = new QProgressDialog(text, QStringLiteral("Abbrechen"), 0, 0, eltern);
    fortschritt->setObjectName(QLatin1String(name));
    fortschritt->setWindowTitle(titel);
    fortschritt->setWindowModality(Qt::WindowModal);
    fortschritt->setMinimumDuration(0);
    fortschritt->setAttribute(Qt::WA_DeleteOnClose);
    return fortschritt;
}

// Recognises the letter's text in the background and files the PDF/A with it.
// Shows the progress of a process started in the background, its "Abbrechen" stopping
// it; a process that did not start closes the display (unless its report already did).
template <class Lauf>
void abbrechbarZeigen(const QPointer<QProgressDialog> &anzeige, const QPointer<Lauf> &laeuft) {
    if (!laeuft) {
        if (anzeige)
            anzeige->close();
        return;
    }
    // A display already closed, and so deleted, is neither connected nor shown again.
    if (!anzeige)
        return;
    // The job is the connection's context, so the connection ends with the job; the inner check
    // covers a job gone by the time the signal is handled.
    QObject::connect(anzeige.data(), &QProgressDialog::canceled, laeuft.data(), [laeuft] {
        if (laeuft)
            laeuft->abbrechen();
    });
    anzeige->show();
}

void texterkennen(QWidget *eltern, const PostEintrag &brief, const QByteArray &inhalt) {
    QProgressDialog *fortschritt =
        fortschrittsanzeige(eltern, "PosteingangTexterkennung", QStringLiteral("Texterkennung"),
                            QStringLiteral("Der Text von „%1“ wird erkannt …").arg(brief.betreff));
    QPointer<QProgressDialog> anzeige(fortschritt);
    // The data folder is read now and captured, so the callback does not read it later.
    const QString datenOrdner = DataDir();
    QPointer<Texterkennung> laeuft = Texterkennung::starte(inhalt, [anzeige, brief, datenOrdner](
                                                                       const TexterkennungErgebnis &e) {
        // Closing a QProgressDialog emits canceled, so the display is disconnected first;
        // otherwise closing it here would call abbrechen on the job that just reported.
        if (anzeige) {
            anzeige->disconnect();
            anzeige->close();
        }
        const QString abgelegt = QStringLiteral("Der Brief „%1“ ist abgelegt.").arg(brief.betreff);
        // Failed recognition still leaves the letter filed; only a message with the reason
        // follows.
        if (!e.ok) {
            messages().showMessage(abgelegt + QStringLiteral(" Ohne erkannten Text: ") + e.grund);
            return;
        }
        // If the data module is gone by the time the result arrives, the result is dropped without
        // a message.
        if (!DataModule3)
            return;
        try {
            PostTextAblegen(*DataModule3, datenOrdner, brief.id, e.pdfA, e.text);
            alleSchriftverkehrTabellenZeigen();
            messages().showMessage(abgelegt + QStringLiteral(" Sein Text ist erkannt und durchsuchbar."));
        } catch (const std::exception &x) {
            messages().showError(abgelegt + QStringLiteral(" Die durchsuchbare Fassung wurde nicht abgelegt: ")
                                 + failureText(x));
        }
    });
    abbrechbarZeigen(anzeige, laeuft);
}

} // namespace

void PosteingangMenueEinrichten(QMenu *menue) {
    if (!menue)
        return;
    QAction *a = menue->addAction(QStringLiteral("Posteingang..."));
    a->setObjectName(QStringLiteral("Posteingang1"));
    QObject::connect(a, &QAction::triggered, menue, [menue] { Posteingang(menue->window()); });
    QAction *s = menue->addAction(QStringLiteral("Posteingang scannen..."));
    s->setObjectName(QStringLiteral("PosteingangScannen1"));
    QObject::connect(s, &QAction::triggered, menue, [menue] { PosteingangScannen(menue->window()); });
}

void PosteingangAblageEinrichten(QWidget *fenster) {
    if (!fenster)
        return;
    fenster->setAcceptDrops(true);
    fenster->installEventFilter(new Ablage(fenster));
}

namespace {
// Files a letter's bytes under `name` after the dialog, then recognises its text.
void ablegen(QWidget *eltern, const QString &name, const QByteArray &inhalt) {
    const Angaben a = abfragen(eltern, name);
    if (!a.ok || !DataModule3)
        return;
    PostEintrag brief;
    try {
        // The returned entry carries the stored id, which texterkennen needs to file the
        // recognised text to the right letter.
        brief = PostAblegen(*DataModule3, DataDir(), a.eintrag, name, inhalt);
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("Der Brief wurde nicht abgelegt: ") + failureText(x));
        return;
    }
    // The tables are refreshed before recognition starts, so the letter shows even if recognition
    // fails or is cancelled.
    alleSchriftverkehrTabellenZeigen();
    texterkennen(eltern, brief, inhalt);
}
} // namespace

void Posteingang(QWidget *eltern, const QString &vorgegeben) {
    if (!DataModule3)
        return;
    QString datei = vorgegeben;
    if (datei.isEmpty()) {
        FileDialogRequest anfrage;
        anfrage.title = QStringLiteral("Posteingang: Scan wählen (oder die Datei auf das Fenster ziehen)");
        anfrage.filter = QStringLiteral("Scan oder Foto (*.pdf *.jpg *.jpeg *.png)");
        datei = fileDialogs().openFileName(anfrage);
        if (datei.isEmpty())
            return;
    }
    QByteArray inhalt;
    try {
        // The suffix check holds for dropped and chosen files alike; the file dialog's filter
        // alone does not bind.
        if (!istPostdatei(datei))
            throw AppError(QStringLiteral("Nur PDF-, JPEG- und PNG-Dateien können abgelegt werden."));
        inhalt = LeseGewoehnlicheDatei(datei, kBelegMaxBytes, Verknuepfungen::Ablehnen);
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("„%1“ wurde nicht abgelegt: ").arg(QFileInfo(datei).fileName())
                             + failureText(x));
        return;
    }
    // Only the file name is passed on, not the path; the bytes already read are what gets filed.
    ablegen(eltern, QFileInfo(datei).fileName(), inhalt);
}

void PosteingangScannen(QWidget *eltern) {
    if (!DataModule3)
        return;
    QProgressDialog *fortschritt = fortschrittsanzeige(eltern, "PosteingangScan", QStringLiteral("Scannen"),
                                                       QStringLiteral("Der Scanner wird gesucht und die Seite gescannt …"));
    QPointer<QProgressDialog> anzeige(fortschritt);
    // The window may close while the scanner works; the QPointer then gives ablegen a null parent.
    QPointer<QWidget> fenster(eltern);
    QPointer<Scan> laeuft = Scan::starte([anzeige, fenster](const ScanErgebnis &e) {
        if (anzeige) {
            anzeige->disconnect();
            anzeige->close();
        }
        if (!e.ok) {
            messages().showMessage(e.grund);
            return;
        }
        // A scan has no file name of its own, so one is made from the current time as
        // yyyyMMdd_HHmmss.
        const QString name = QStringLiteral("Scan_%1.png").arg(clockNow().toString(QStringLiteral("yyyyMMdd_HHmmss")));
        // After the scan has gone: the dialog does not run inside its report.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [fenster, name, png = e.png] { ablegen(fenster, name, png); },
            Qt::QueuedConnection);
    });
    abbrechbarZeigen(anzeige, laeuft);
}
