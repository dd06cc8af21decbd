/*
 * Adds follow-up commands for a selected letter of the incoming-post table: a deadline in the
 * deadline list, recording it as a payer's notice, or filing its file as a booking's receipt.
 * PostFolgenEinrichten builds a button row and a context menu from the same table kBefehle, so
 * both offer the same three commands in the same order. Both go through aufBrief, which waits for
 * the event loop, looks the letter up again by the id stored in column 0 under kPostIdRolle and
 * calls the command with the table's window. Each command shows a form checked by
 * FormularDialogZeigen and reports the outcome through messages().
 */
#include "postfolgen.h"

#include "app/tabseite.h"
#include "basis/apperror.h"
#include "dienste/services.h"
#include "store/aktenlesen.h"
#include "store/belege.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/fristenliste.h"
#include "store/leistungen.h"
#include "store/posteingang.h"
#include "ui/datumseingabe.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// An invalid date gives an empty string, as QDate::toString does for it.
QString tag(QDate d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

QDate datumAus(const QLineEdit *e) {
    return QDate::fromString(DatumMitVollemJahr(e->text().trimmed()), QStringLiteral("d.M.yyyy"));
}

// The letter of the table's current row; none (id 0) on another row.
PostEintrag gewaehlterBrief(const QTableWidget *t) {
    // Only the item in column 0 carries the letter's id; rows without an id above 0 there, and a
    // null data module, give none. The letter is then read fresh from the store, so commands work
    // on the stored entry, not on what the table shows.
    const QTableWidgetItem *item = t->currentRow() >= 0 ? t->item(t->currentRow(), 0) : nullptr;
    const int id = item ? item->data(kPostIdRolle).toInt() : 0;
    if (id > 0 && DataModule3)
        for (const PostEintrag &p : PostDesBetreuten(*DataModule3, 0))
            if (p.id == id)
                return p;
    return {};
}

QLineEdit *datumsfeld(QWidget *d, const char *name) {
    auto *e = new QLineEdit(d);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    return e;
}

// The dialog `name` of a letter, headed by what letter it is.
QFormLayout *briefDialog(QDialog &d, const char *name, const QString &titel, const PostEintrag &p) {
    // The layout is not yet set on the dialog; callers add their rows and pass it to
    // FormularDialogZeigen.
    d.setObjectName(QLatin1String(name));
    d.setWindowTitle(titel);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Brief:"),
                 new QLabel(QStringLiteral("„%1“ von %2, Eingang %3")
                                .arg(p.betreff, p.absender.isEmpty() ? QStringLiteral("unbekannt") : p.absender,
                                     tag(p.eingang)),
                            &d));
    return form;
}

// "Frist anlegen...": the note says which letter, the guardian sets the date.
void fristAnlegen(QWidget *eltern, const PostEintrag &p) {
    QDialog d(eltern);
    QFormLayout *form = briefDialog(d, "PostFristDialog", QStringLiteral("Frist anlegen"), p);
    // Prefilled with subject and day of receipt and editable; its text is what goes into the
    // deadline list.
    auto *notiz = new QLineEdit(QStringLiteral("%1, Eingang %2").arg(p.betreff, tag(p.eingang)), &d);
    notiz->setObjectName(QStringLiteral("EditFristNotiz"));
    form->addRow(QStringLiteral("Worum es geht:"), notiz);
    QLineEdit *faellig = datumsfeld(&d, "EditFristFaellig");
    form->addRow(QStringLiteral("Fällig am:"), faellig);
    if (!FormularDialogZeigen(d, form, QStringLiteral("Eintragen"), [&] {
            if (!datumAus(faellig).isValid())
                return QStringLiteral("Bitte den Tag eingeben, an dem die Frist abläuft (TT.MM.JJJJ).");
            if (notiz->text().trimmed().isEmpty())
                return QStringLiteral("Bitte eingeben, worum es geht.");
            return QString();
        }))
        return;
    try {
        // A false return is turned into an exception, so it reaches the same error message as one
        // thrown by FristEintragen.
        if (!FristEintragen(p.betreuteId, FristArt::Post, datumAus(faellig), notiz->text()))
            throw AppError(QStringLiteral("Die Fristenliste ist nicht geladen."));
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("Die Frist wurde nicht eingetragen: ") + failureText(x));
        return;
    }
    // simplified() tidies the whitespace only in this message; the note was entered as typed.
    messages().showMessage(QStringLiteral("Frist „%1“ bis %2 in die Fristenliste eingetragen.")
                               .arg(notiz->text().simplified(), tag(datumAus(faellig))));
}

// "Als Bescheid erfassen...": of which payer; received on the letter's day.
void alsBescheid(QWidget *eltern, const PostEintrag &p) {
    // A letter is only found while DataModule3 is set, so it is not null here; without any payer
    // there is nothing to choose, so a hint replaces the dialog.
    const QVector<akte::Leistungstraeger> traeger = LeistungstraegerLesen(*DataModule3, p.betreuteId);
    if (traeger.isEmpty()) {
        messages().showMessage(QStringLiteral("Bitte zuerst auf der Seite „Leistungen“ den Leistungsträger anlegen, "
                                              "von dem der Bescheid ist."));
        return;
    }
    QDialog d(eltern);
    QFormLayout *form = briefDialog(d, "PostBescheidDialog", QStringLiteral("Als Bescheid erfassen"), p);
    auto *wahl = new QComboBox(&d);
    wahl->setObjectName(QStringLiteral("ComboTraeger"));
    wahl->addItem(QStringLiteral("– bitte wählen –"), 0);
    for (const akte::Leistungstraeger &t : traeger)
        wahl->addItem(QStringLiteral("%1 (%2)").arg(t.name.isEmpty() ? QStringLiteral("ohne Namen") : t.name,
                                                    akte::traegerArten().at(int(t.art))),
                      t.id);
    // The sender chosen from the payers when the letter was filed.
    wahl->setCurrentIndex(std::max(0, wahl->findData(p.traegerId)));
    form->addRow(QStringLiteral("Leistungsträger:"), wahl);
    QLineEdit *datum = datumsfeld(&d, "EditBescheidDatum");
    form->addRow(QStringLiteral("Bescheid vom:"), datum);
    form->addRow(QStringLiteral("Zugegangen am:"), new QLabel(tag(p.eingang) + QStringLiteral(" (Eingang des Briefs)"), &d));
    auto *gegenstand = new QLineEdit(p.betreff, &d);
    gegenstand->setObjectName(QStringLiteral("EditBescheidGegenstand"));
    gegenstand->setMaxLength(200);
    form->addRow(QStringLiteral("Gegenstand:"), gegenstand);
    if (!FormularDialogZeigen(d, form, QStringLiteral("Erfassen"), [&] {
            if (wahl->currentData().toInt() <= 0)
                return QStringLiteral("Bitte den Leistungsträger wählen, von dem der Bescheid ist.");
            // The date is optional: empty passes, only a filled field that does not parse is
            // refused.
            if (!datum->text().trimmed().isEmpty() && !datumAus(datum).isValid())
                return QStringLiteral("Bitte das Datum des Bescheids als TT.MM.JJJJ eingeben (oder leer lassen).");
            return QString();
        }))
        return;
    akte::Bescheid b;
    b.traegerId = wahl->currentData().toInt();
    // An empty field leaves b.datum invalid.
    b.datum = datumAus(datum);
    b.gegenstand = gegenstand->text().trimmed();
    try {
        PostAlsBescheid(*DataModule3, p.id, b);
    } catch (const std::exception &x) {
        messages().showError(QStringLiteral("Der Bescheid wurde nicht erfasst: ") + failureText(x));
        return;
    }
    messages().showMessage(QStringLiteral("Der Brief „%1“ ist als Bescheid von %2 erfasst (zugegangen am %3); seine "
                                          "Fristen zeigt die Seite „Leistungen“.")
                               .arg(p.betreff, wahl->currentText(), tag(p.eingang)));
}

// "Als Beleg zu einer Buchung...": the letter's file is filed as the booking's receipt
// the way every receipt is.
void alsBeleg(QWidget *eltern, const PostEintrag &p) {
    QVector<akte::Buchung> buchungen = BuchungenLesen(*DataModule3, p.betreuteId);
    // Keeps only this ward's bookings that have a stored id, checking the ward again on each row
    // returned.
    buchungen.erase(std::remove_if(buchungen.begin(), buchungen.end(),
                                   [&](const akte::Buchung &b) { return b.betreuteId != p.betreuteId || b.id <= 0; }),
                    buchungen.end());
    if (buchungen.isEmpty()) {
        messages().showMessage(QStringLiteral("Für diese betreute Person ist noch keine Buchung erfasst."));
        return;
    }
    // Newest first; stable_sort keeps the read order among bookings with the same date.
    std::stable_sort(buchungen.begin(), buchungen.end(),
                     [](const akte::Buchung &a, const akte::Buchung &b) { return a.datum > b.datum; });
    QDialog d(eltern);
    QFormLayout *form = briefDialog(d, "PostBelegDialog", QStringLiteral("Als Beleg zu einer Buchung"), p);
    auto *wahl = new QComboBox(&d);
    wahl->setObjectName(QStringLiteral("ComboBuchung"));
    wahl->addItem(QStringLiteral("– bitte wählen –"), 0);
    for (const akte::Buchung &b : std::as_const(buchungen)) {
        // Shows the income when the expense is null, otherwise the expense with a minus sign.
        const QString betrag = b.ausgabe.istNull() ? b.einnahme.textMitEuro() : QStringLiteral("−") + b.ausgabe.textMitEuro();
        wahl->addItem(QStringLiteral("%1  %2  %3").arg(tag(b.datum.date()), b.text, betrag), b.id);
    }
    form->addRow(QStringLiteral("Buchung:"), wahl);
    if (!FormularDialogZeigen(d, form, QStringLiteral("Als Beleg ablegen"), [&] {
            return wahl->currentData().toInt() > 0 ? QString() : QStringLiteral("Bitte die Buchung wählen.");
        }))
        return;
    // The receipt is made from the letter's file inside the data folder, PostDatei being joined to
    // DataDir; failure comes back in e.fehler.
    const BelegErgebnis e =
        BelegHinzufuegen(*DataModule3, DataDir(), wahl->currentData().toInt(), QDir(DataDir()).filePath(PostDatei(p)));
    if (!e.ok) {
        messages().showError(QStringLiteral("Der Beleg wurde nicht abgelegt: ") + e.fehler);
        return;
    }
    messages().showMessage(
        QStringLiteral("Der Brief „%1“ ist als Beleg der Buchung „%2“ abgelegt.").arg(p.betreff, wahl->currentText()));
}

using Befehl = void (*)(QWidget *, const PostEintrag &);

// Runs `befehl` on the table's current letter, after the click that asked for it.
void aufBrief(QTableWidget *t, Befehl befehl) {
    // Deferred with the table as context: the command runs after the click or menu has finished,
    // and not at all if the table is deleted first; the letter is looked up only then.
    QTimer::singleShot(0, t, [t, befehl] {
        const PostEintrag p = gewaehlterBrief(t);
        // No letter row is current, for example when the selection moved to another row in
        // between.
        if (p.id <= 0) {
            messages().showMessage(QStringLiteral("Bitte zuerst einen Brief des Posteingangs wählen."));
            return;
        }
        befehl(t->window(), p);
    });
}

// One command: the object name of its button, its label, and the function it runs.
struct Eintrag {
    const char *name;
    const char *text;
    Befehl befehl;
};
const Eintrag kBefehle[] = {
    {"ButtonPostFrist", "Frist anlegen...", fristAnlegen},
    {"ButtonPostBescheid", "Als Bescheid erfassen...", alsBescheid},
    {"ButtonPostBeleg", "Als Beleg zu einer Buchung...", alsBeleg},
};

} // namespace

void PostFolgenEinrichten(QTableWidget *t, QBoxLayout *layout) {
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(new QLabel(QStringLiteral("Gewählter Brief:")));
    QList<QPushButton *> knoepfe;
    for (const Eintrag &e : kBefehle) {
        auto *k = new QPushButton(QString::fromUtf8(e.text));
        k->setObjectName(QLatin1String(e.name));
        // Disabled until the current row holds a letter.
        k->setEnabled(false);
        QObject::connect(k, &QPushButton::clicked, t, [t, b = e.befehl] { aufBrief(t, b); });
        zeile->addWidget(k);
        knoepfe << k;
    }
    zeile->addStretch(1);
    layout->addLayout(zeile);
    // Only a letter of the post has them.
    QObject::connect(t, &QTableWidget::currentCellChanged, t, [t, knoepfe](int zeile) {
        const QTableWidgetItem *item = zeile >= 0 ? t->item(zeile, 0) : nullptr;
        const bool brief = item && item->data(kPostIdRolle).toInt() > 0;
        for (QPushButton *k : knoepfe)
            k->setEnabled(brief);
    });
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on empty space or on a row without a letter shows nothing; otherwise the
    // clicked row becomes current first, so aufBrief's later lookup of the current row finds that
    // letter.
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [t](const QPoint &punkt) {
        const QTableWidgetItem *item = t->itemAt(punkt);
        if (!item || t->item(item->row(), 0)->data(kPostIdRolle).toInt() <= 0)
            return;
        t->setCurrentCell(item->row(), 0);
        QMenu menue(t);
        for (const Eintrag &e : kBefehle) {
            QAction *a = menue.addAction(QString::fromUtf8(e.text));
            QObject::connect(a, &QAction::triggered, t, [t, b = e.befehl] { aufBrief(t, b); });
        }
        // exec blocks until the menu closes; a chosen command then runs through aufBrief's
        // deferred call, after the menu is gone.
        menue.exec(t->viewport()->mapToGlobal(punkt));
    });
}
