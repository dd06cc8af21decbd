/*
 * A row under the bookings grid in which the current booking's account, category, transfer flag
 * and receipts are assigned. zeigen rebuilds every control from AktuelleBuchung whenever the
 * booking data source reports a change. It also notices when a new booking is inserted and then
 * posted or cancelled, so the account picked for it can be carried over. Changes to a stored
 * booking go through zuordnen, which reads the stored assignment, changes its parts, writes it
 * with ZuordnungSetzen and refreshes the grid. A beforeDelete hook on the booking dataset checks
 * the cash book and removes receipts and assignment first; the destructor takes the hook away
 * again.
 */
#include "buchungszuordnungleiste.h"
#include "beschriftungen.h"

#include "akte/kategorien.h"
#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "store/aktenlesen.h"
#include "store/belege.h"
#include "store/buchungsbuch.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Builds the account's display text: its type (or "Konto" when empty), then " – " and the
// institute, then the IBAN in brackets. Type "Giro", institute "Stadtbank" and no IBAN give "Giro
// – Stadtbank".
QString kontoText(const akte::Konto &k) {
    QString t = k.art.trimmed().isEmpty() ? QStringLiteral("Konto") : k.art.trimmed();
    if (!k.kreditinstitut.trimmed().isEmpty())
        t += QStringLiteral(" – ") + k.kreditinstitut.trimmed();
    if (!k.iban.trimmed().isEmpty())
        t += QStringLiteral(" (%1)").arg(k.iban.trimmed());
    return t;
}

} // namespace

BuchungsZuordnungLeiste::BuchungsZuordnungLeiste(TDataModule3 *modul, QWidget *parent)
    : QWidget(parent), m_modul(modul) {
    setObjectName(QStringLiteral("PanelBuchungZuordnung"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);

    auto *kontoLabel = new QLabel(QStringLiteral("Konto:"));
    ComboBuchungKonto = new QComboBox;
    ComboBuchungKonto->setObjectName(QStringLiteral("ComboBuchungKonto"));
    ComboBuchungKonto->setMinimumWidth(220);
    kontoLabel->setBuddy(ComboBuchungKonto);

    auto *kategorieLabel = new QLabel(QStringLiteral("Kategorie:"));
    ComboBuchungKategorie = new QComboBox;
    ComboBuchungKategorie->setObjectName(QStringLiteral("ComboBuchungKategorie"));
    // Editable: a name not in the list becomes an own category after a question.
    ComboBuchungKategorie->setEditable(true);
    // NoInsert keeps typed names out of the list; a new name is added only through
    // kategorieWaehlen after the question.
    ComboBuchungKategorie->setInsertPolicy(QComboBox::NoInsert);
    ComboBuchungKategorie->setMinimumWidth(240);
    ComboBuchungKategorie->setToolTip(QStringLiteral("Kategorie wählen oder eine neue eingeben und mit der "
                                                     "Eingabetaste anlegen"));
    kategorieLabel->setBuddy(ComboBuchungKategorie);

    CheckBuchungUmbuchung = new QCheckBox(QStringLiteral("Umbuchung"));
    CheckBuchungUmbuchung->setObjectName(QStringLiteral("CheckBuchungUmbuchung"));
    CheckBuchungUmbuchung->setToolTip(QStringLiteral("Geld zwischen zwei Konten des Betreuten (z. B. Barabhebung in "
                                                     "die Handkasse): weder Einnahme noch Ausgabe"));

    auto *belegLabel = new QLabel(QStringLiteral("Belege:"));
    ComboBuchungBelege = new QComboBox;
    ComboBuchungBelege->setObjectName(QStringLiteral("ComboBuchungBelege"));
    ComboBuchungBelege->setMinimumWidth(160);
    belegLabel->setBuddy(ComboBuchungBelege);
    ButtonBelegHinzufuegen = KnopfOhneEnter("ButtonBelegHinzufuegen", QStringLiteral("Beleg hinzufügen..."));
    ButtonBelegOeffnen = KnopfOhneEnter("ButtonBelegOeffnen", QStringLiteral("Beleg öffnen"));
    ButtonBelegEntfernen = KnopfOhneEnter("ButtonBelegEntfernen", QStringLiteral("Beleg entfernen"));

    LabelBuchungHinweis = new QLabel;
    LabelBuchungHinweis->setObjectName(QStringLiteral("LabelBuchungHinweis"));
    // The hint takes the room left in the row and never widens the page (a new booking
    // would otherwise push the totals out of sight).
    LabelBuchungHinweis->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The widgets are created without a parent and become children of this row through its layout.
    for (QWidget *w : std::initializer_list<QWidget *>{kontoLabel, ComboBuchungKonto, kategorieLabel,
                                                       ComboBuchungKategorie, CheckBuchungUmbuchung, belegLabel,
                                                       ComboBuchungBelege, ButtonBelegHinzufuegen, ButtonBelegOeffnen,
                                                       ButtonBelegEntfernen})
        h->addWidget(w);
    h->addWidget(LabelBuchungHinweis, 1);

    // activated fires only on a choice by the user, so zeigen's refills never write back. The item
    // data is the account id, and 0 stands for "(kein Konto)".
    connect(ComboBuchungKonto, &QComboBox::activated, this,
            [this](int i) { kontoWaehlen(ComboBuchungKonto->itemData(i).toInt()); });
    // The item data is the category name, with an empty string for the "no category" entry.
    connect(ComboBuchungKategorie, &QComboBox::activated, this,
            [this](int i) { kategorieWaehlen(ComboBuchungKategorie->itemData(i).toString()); });
    // A typed name the list does not hold (those it holds come through `activated`).
    connect(ComboBuchungKategorie->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The text is simplified, then looked up with MatchFixedString, which ignores case, so
        // "lebensmittel" counts as the listed "Lebensmittel" and is not passed on from here.
        const QString text = ComboBuchungKategorie->currentText().simplified();
        if (ComboBuchungKategorie->findText(text, Qt::MatchFixedString) < 0)
            kategorieWaehlen(text);
    });
    connect(CheckBuchungUmbuchung, &QCheckBox::clicked, this, &BuchungsZuordnungLeiste::umbuchungSetzen);
    connect(ButtonBelegHinzufuegen, &QPushButton::clicked, this, &BuchungsZuordnungLeiste::belegHinzufuegen);
    connect(ButtonBelegOeffnen, &QPushButton::clicked, this, &BuchungsZuordnungLeiste::belegOeffnen);
    connect(ButtonBelegEntfernen, &QPushButton::clicked, this, &BuchungsZuordnungLeiste::belegEntfernen);

    if (m_modul && m_modul->dsBuchgProtok) {
        connect(m_modul->dsBuchgProtok, &DataSource::dataChanged, this, &BuchungsZuordnungLeiste::zeigen);
        connect(m_modul->dsBuchgProtok, &DataSource::stateChanged, this, &BuchungsZuordnungLeiste::zeigen);
        // A change with a field means one field was edited. Only a change of the whole record
        // (null field) rebuilds the row, so editing a cell does not refill the combos.
        connect(m_modul->dsBuchgProtok, &DataSource::recordChanged, this, [this](Field *f) {
            if (!f)
                zeigen();
        });
    }
    if (m_modul && m_modul->cdsBuchgProtok)
        m_modul->cdsBuchgProtok->beforeDelete = [this](Dataset &) { buchungWirdGeloescht(); };
    zeigen();
}

BuchungsZuordnungLeiste::~BuchungsZuordnungLeiste() {
    // The hook is removed so the dataset never calls into a destroyed row.
    if (m_modul && m_modul->cdsBuchgProtok)
        m_modul->cdsBuchgProtok->beforeDelete = nullptr;
}

void BuchungsZuordnungLeiste::zeigen() {
    const bool neu = m_modul && m_modul->cdsBuchgProtok && m_modul->cdsBuchgProtok->isActive() &&
                     m_modul->cdsBuchgProtok->state() == DatasetState::Insert;
    // Entering insert mode: the ids already stored are remembered, and the account carried over is
    // reset with 0.
    if (neu && !m_neueBuchung) {
        m_neueBuchung = true;
        m_idsVorher = GespeicherteBuchungsIds(*m_modul);
        NeueBuchungKontoUebernehmen(*m_modul, 0); // nothing left from an earlier one
    } else if (!neu && m_neueBuchung) {
        // Posted (the cursor is on a booking stored since) or cancelled.
        m_neueBuchung = false;
        // Leaving insert mode: if the cursor is on a booking whose id was not stored before, that
        // booking was just posted and its id is passed on; otherwise 0 is passed. With ids {4, 5}
        // before, a cursor on 6 passes 6 and a cursor on 5 passes 0.
        const akte::Buchung gebucht = AktuelleBuchung(*m_modul);
        NeueBuchungKontoUebernehmen(*m_modul, gebucht.id > 0 && !m_idsVorher.contains(gebucht.id) ? gebucht.id : 0);
        m_idsVorher.clear();
    }
    const akte::Buchung b = m_modul ? AktuelleBuchung(*m_modul) : akte::Buchung();
    m_buchungId = b.id;
    const bool da = b.id > 0;
    // The blockers silence the four controls while they are refilled, and they release when this
    // function returns.
    const QSignalBlocker s1(ComboBuchungKonto), s2(ComboBuchungKategorie), s3(CheckBuchungUmbuchung),
        s4(ComboBuchungBelege);

    ComboBuchungKonto->clear();
    ComboBuchungKonto->addItem(QStringLiteral("(kein Konto)"), 0);
    // Accounts are listed only for a stored or new booking. A booking with no ward (betreuteId <=
    // 0) lists every account read; otherwise only that ward's accounts are listed.
    if (da || neu)
        for (const akte::Konto &k : KontenLesen(*m_modul, b.betreuteId))
            if (b.betreuteId <= 0 || k.betreuteId == b.betreuteId)
                ComboBuchungKonto->addItem(kontoText(k), k.id);
    // findData returns -1 for an account not in the list, and std::max turns that into index 0,
    // "(kein Konto)".
    ComboBuchungKonto->setCurrentIndex(std::max(0, ComboBuchungKonto->findData(b.kontoId)));

    ComboBuchungKategorie->clear();
    ComboBuchungKategorie->addItem(akte::kOhneKategorie, QString());
    if (m_modul)
        for (const akte::Kategorie &k : KategorienLesen(*m_modul))
            ComboBuchungKategorie->addItem(k.name, k.name);
    // The stored category is matched against the item data without regard to case; an unknown name
    // falls back to the "no category" entry.
    ComboBuchungKategorie->setCurrentIndex(
        std::max(0, ComboBuchungKategorie->findData(b.kategorie, Qt::UserRole, Qt::MatchFixedString)));

    CheckBuchungUmbuchung->setChecked(b.umbuchung);

    ComboBuchungBelege->clear();
    // Receipts are listed only for a stored booking, named by their file name when they have no
    // name of their own.
    if (da)
        for (const BelegEintrag &e : BelegeDerBuchung(*m_modul, b.id))
            ComboBuchungBelege->addItem(e.name.isEmpty() ? QFileInfo(e.datei).fileName() : e.name, e.id);

    for (QWidget *w : std::initializer_list<QWidget *>{ComboBuchungKonto, ComboBuchungKategorie,
                                                       CheckBuchungUmbuchung, ButtonBelegHinzufuegen})
        w->setEnabled(da);
    // The account is chosen before the booking is stored, so that the cash book's
    // check can refuse it before anything is kept.
    ComboBuchungKonto->setEnabled(da || neu);
    // Open and remove need at least one receipt in the list.
    ComboBuchungBelege->setEnabled(da && ComboBuchungBelege->count() > 0);
    ButtonBelegOeffnen->setEnabled(ComboBuchungBelege->isEnabled());
    ButtonBelegEntfernen->setEnabled(ComboBuchungBelege->isEnabled());
    // The hint shows only while a new booking has not yet been stored.
    LabelBuchungHinweis->setText(
        !da && neu ? QStringLiteral("Kategorie und Belege nach dem Speichern der Buchung")
            : QString());
    LabelBuchungHinweis->setToolTip(LabelBuchungHinweis->text());
}

bool BuchungsZuordnungLeiste::zuordnen(int kontoId, const QString &kategorie, bool umbuchung) {
    // Works only on a stored booking, whose id is the one the last zeigen read.
    if (!m_modul || m_buchungId <= 0)
        return false;
    // Read, change, write: fields of the assignment not passed in keep their stored values.
    Zuordnung z = ZuordnungLesen(*m_modul, m_buchungId);
    z.kontoId = kontoId;
    z.kategorie = kategorie;
    z.umbuchung = umbuchung;
    const BuchungsErgebnis e = ZuordnungSetzen(*m_modul, m_buchungId, z);
    if (!e.ok)
        messages().showMessage(e.fehler);
    // The grid's account and category columns are worked out anew.
    else if (Dataset *bp = m_modul->cdsBuchgProtok; bp && bp->isActive() && bp->state() == DatasetState::Browse)
        bp->refresh();
    // Always rebuilt, so after a refused change the controls show the stored values again.
    zeigen();
    return e.ok;
}

void BuchungsZuordnungLeiste::kontoWaehlen(int kontoId) {
    if (!m_modul)
        return;
    // A new booking has no id yet, so its account goes to NeueBuchungKontoWaehlen instead of a
    // stored assignment.
    if (m_neueBuchung) {
        const BuchungsErgebnis e = NeueBuchungKontoWaehlen(*m_modul, kontoId);
        if (!e.ok)
            messages().showMessage(e.fehler);
        zeigen();
        return;
    }
    const akte::Buchung b = AktuelleBuchung(*m_modul);
    zuordnen(kontoId, b.kategorie, b.umbuchung);
}

void BuchungsZuordnungLeiste::kategorieWaehlen(const QString &name) {
    const akte::Buchung b = AktuelleBuchung(*m_modul);
    if (b.id <= 0)
        return;
    QString kategorie = name.simplified();
    // Choosing the "no category" entry by its text clears the category.
    if (kategorie.compare(akte::kOhneKategorie, Qt::CaseInsensitive) == 0)
        kategorie.clear();
    if (!kategorie.isEmpty() && !KategorieFinden(*m_modul, kategorie)) {
        // The direction of a new category follows the amounts: an income of 50 and an expense of 0
        // give "Einnahmen". Equal amounts give "Ausgaben".
        const bool einnahme = b.einnahme > b.ausgabe;
        if (!messages().askYesNo(kAppTitle,
                                 QStringLiteral("Die Kategorie „%1“ gibt es noch nicht.\n\nSoll sie als neue Kategorie "
                                                "für %2 angelegt werden?")
                                     .arg(kategorie, einnahme ? QStringLiteral("Einnahmen") : QStringLiteral("Ausgaben")),
                                 MsgIcon::Question)) {
            // When the question is declined, zeigen puts the combo back to the stored category.
            zeigen();
            return;
        }
        const BuchungsErgebnis neu = KategorieHinzufuegen(
            *m_modul, kategorie, einnahme ? akte::Richtung::Einnahme : akte::Richtung::Ausgabe);
        if (!neu.ok) {
            messages().showMessage(neu.fehler);
            zeigen();
            return;
        }
    }
    zuordnen(b.kontoId, kategorie, b.umbuchung);
}

void BuchungsZuordnungLeiste::umbuchungSetzen(bool an) {
    const akte::Buchung b = AktuelleBuchung(*m_modul);
    // Stops when the assignment failed or the flag was turned off; only turning it on leads to the
    // cash-book question.
    if (!zuordnen(b.kontoId, b.kategorie, an) || !an)
        return;
    // A withdrawal at the bank: the cash book's entry, when the guardian agrees.
    const std::optional<Gegenbuchung> g = BarabhebungGegenbuchung(*m_modul, b.id);
    // No counter booking is offered when BarabhebungGegenbuchung returns none.
    if (!g)
        return;
    if (!messages().askYesNo(kAppTitle,
                             QStringLiteral("Soll für die Barabhebung von %1 am %2 der Eingang in der Handkasse "
                                            "gebucht werden?")
                                 .arg(g->betrag.textMitEuro(), g->datum.date().toString(QStringLiteral("dd.MM.yyyy"))),
                             MsgIcon::Question))
        return;
    try {
        // A result of zero or less is read as an existing link to a cash-book entry.
        if (GegenbuchungAnlegen(*m_modul, *g) <= 0)
            messages().showMessage(QStringLiteral("Die Barabhebung ist bereits mit einem Eintrag der Handkasse verbunden."));
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Der Eintrag in der Handkasse wurde nicht angelegt:\n\n") + failureText(e));
    }
    zeigen();
}

void BuchungsZuordnungLeiste::belegHinzufuegen() {
    if (!m_modul || m_buchungId <= 0)
        return;
    FileDialogRequest anfrage;
    anfrage.title = QStringLiteral("Beleg hinzufügen");
    anfrage.filter = QStringLiteral("Belege (*.pdf *.jpg *.jpeg *.png);;Alle Dateien (*)");
    const QString pfad = fileDialogs().openFileName(anfrage);
    // An empty path means the file dialog was cancelled.
    if (pfad.isEmpty())
        return;
    const BelegErgebnis e = BelegHinzufuegen(*m_modul, ::DataDir(), m_buchungId, pfad);
    if (!e.ok)
        messages().showMessage(e.fehler);
    zeigen();
}

void BuchungsZuordnungLeiste::belegOeffnen() {
    // The chosen receipt is looked up among the current booking's receipts; if none has that id,
    // nothing happens.
    const int id = ComboBuchungBelege->currentData().toInt();
    for (const BelegEintrag &e : BelegeDerBuchung(*m_modul, m_buchungId)) {
        if (e.id != id)
            continue;
        const QString pfad = BelegPfad(::DataDir(), e);
        // A missing path or file is reported with the receipt's stored file name; an open failure
        // is reported with the full path.
        if (pfad.isEmpty() || !QFileInfo::exists(pfad))
            messages().showMessage(QStringLiteral("Die Belegdatei „%1“ ist nicht vorhanden.").arg(e.datei));
        else if (!shell().openFile(pfad))
            messages().showMessage(QStringLiteral("Die Belegdatei „%1“ konnte nicht geöffnet werden.").arg(pfad));
        return;
    }
}

void BuchungsZuordnungLeiste::belegEntfernen() {
    const int id = ComboBuchungBelege->currentData().toInt();
    // An empty list gives id 0, so nothing is asked and nothing is removed.
    if (id <= 0 || !messages().askYesNo(kAppTitle,
                                        QStringLiteral("Soll der Beleg „%1“ entfernt und seine Datei gelöscht werden?")
                                            .arg(ComboBuchungBelege->currentText()),
                                        MsgIcon::Question))
        return;
    QString fehler;
    if (!BelegEntfernen(*m_modul, ::DataDir(), id, &fehler))
        messages().showMessage(fehler);
    zeigen();
}

void BuchungsZuordnungLeiste::buchungWirdGeloescht() {
    const akte::Buchung b = AktuelleBuchung(*m_modul);
    if (b.id <= 0)
        return;
    // The deletion is refused before anything is removed when the cash book could not be loaded.
    if (const QString grund = BuchungsbuchLadeFehler(*m_modul); !grund.isEmpty())
        throw AppError(grund);
    // Taking an income out of the cash book may leave later payments uncovered.
    if (const std::optional<QString> fehler = HandkassePruefen(*m_modul, b, true))
        throw AppError(*fehler);
    const QVector<BelegEintrag> belege = BelegeDerBuchung(*m_modul, b.id);
    bool dateienLoeschen = false;
    // The question comes only when receipts exist. "Nein" keeps the files, but their entries are
    // still removed below.
    if (!belege.isEmpty())
        dateienLoeschen = messages().askYesNo(
            kAppTitle,
            (belege.size() == 1 ? QStringLiteral("Zu dieser Buchung gehört ein Beleg.")
                                : QStringLiteral("Zu dieser Buchung gehören %1 Belege.").arg(belege.size())) +
                QStringLiteral("\n\nSollen die Belegdateien mit der Buchung gelöscht werden?\n\nBei „Nein“ bleiben "
                               "die Dateien im Belegordner erhalten."),
            MsgIcon::Question);
    QStringList fehler;
    // A failed receipt does not stop the loop; its error is collected and the rest are still
    // removed.
    for (const BelegEintrag &e : belege) {
        QString f;
        if (!BelegEntfernen(*m_modul, ::DataDir(), e.id, &f, dateienLoeschen))
            fehler << f;
    }
    // The assignment is removed even when some receipts failed.
    ZuordnungEntfernen(*m_modul, b.id);
    if (!fehler.isEmpty())
        QTimer::singleShot(0, this, [fehler] { messages().showMessage(fehler.join(QLatin1Char('\n'))); });
}
