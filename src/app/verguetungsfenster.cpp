#include "verguetungsfenster.h"

#include "basis/apperror.h"
#include "documents/verguetungsantrag.h"
#include "platform/clock.h"
#include "store/datamodule.h"
#include "dienste/services.h"

#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Ward names by key from the stored columns: the main window's cursor stays put.
QHash<int, QString> betreutenNamen(const TDataModule3 &m) {
    QHash<int, QString> namen;
    const Dataset *ds = m.cdsBetreute;
    if (!ds || !ds->isActive())
        return namen;
    int id = -1, vor = -1, nach = -1;
    for (int i = 0; i < ds->fieldDefs().size(); ++i) {
        const QString n = ds->fieldDefs().at(i).name;
        if (n == QLatin1String("BetreuteID"))
            id = i;
        else if (n == QLatin1String("Vorname"))
            vor = i;
        else if (n == QLatin1String("Nachname"))
            nach = i;
    }
    if (id < 0)
        return namen;
    const QVector<QVariant> ids = ds->storedColumn(id);
    const QVector<QVariant> vornamen = vor >= 0 ? ds->storedColumn(vor) : QVector<QVariant>();
    const QVector<QVariant> nachnamen = nach >= 0 ? ds->storedColumn(nach) : QVector<QVariant>();
    for (int r = 0; r < ids.size(); ++r)
        namen.insert(ids.at(r).toInt(),
                     (vornamen.value(r).toString().trimmed() + QLatin1Char(' ') + nachnamen.value(r).toString().trimmed()).trimmed());
    return namen;
}

int aktuelleBetreuteId(const TDataModule3 &m) {
    const Dataset *b = m.cdsBetreute;
    return b && b->isActive() && !b->isEmpty() && m.cdsBetreuteBetreuteID ? m.cdsBetreuteBetreuteID->asInteger() : 0;
}

} // namespace

VerguetungsFenster::VerguetungsFenster(TDataModule3 &modul, QWidget *parent) : QDialog(parent), m_modul(modul) {
    setObjectName(QStringLiteral("VerguetungsFenster"));
    setWindowTitle(QStringLiteral("Vergütung"));
    auto *v = new QVBoxLayout(this);
    LabelVerguetung = new QLabel(this);
    LabelVerguetung->setObjectName(QStringLiteral("LabelVerguetung"));
    LabelVerguetung->setWordWrap(true);
    v->addWidget(LabelVerguetung);
    TabelleVerguetung = new QTableWidget(this);
    TabelleVerguetung->setObjectName(QStringLiteral("TabelleVerguetung"));
    TabelleVerguetung->setColumnCount(8);
    TabelleVerguetung->setHorizontalHeaderLabels({QStringLiteral("Betreute Person"), QStringLiteral("Quartal"),
                                                  QStringLiteral("Zeitraum"), QStringLiteral("Betrag"),
                                                  QStringLiteral("Stand"), QStringLiteral("Antrag"),
                                                  QStringLiteral("Erlischt mit Ablauf"), QStringLiteral("Fehlende Angaben")});
    TabelleVerguetung->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabelleVerguetung->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabelleVerguetung->setSelectionMode(QAbstractItemView::SingleSelection);
    TabelleVerguetung->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(TabelleVerguetung, 1);
    auto *knoepfe = new QHBoxLayout;
    ButtonAntrag = new QPushButton(QStringLiteral("Vergütungsantrag erstellen"), this);
    ButtonAntrag->setObjectName(QStringLiteral("ButtonAntrag"));
    ButtonSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    ButtonSchliessen->setObjectName(QStringLiteral("ButtonSchliessen"));
    ButtonBezahlt = new QPushButton(QStringLiteral("Als bezahlt markieren"), this);
    ButtonBezahlt->setObjectName(QStringLiteral("ButtonBezahlt"));
    knoepfe->addWidget(ButtonAntrag);
    knoepfe->addWidget(ButtonBezahlt);
    ButtonTabellen = new QPushButton(QStringLiteral("Vergütungstabellen..."), this);
    ButtonTabellen->setObjectName(QStringLiteral("ButtonTabellen"));
    knoepfe->addWidget(ButtonTabellen);
    connect(ButtonTabellen, &QPushButton::clicked, this, [this] {
        VerguetungsTabellenDialog d(this);
        if (d.exec() == QDialog::Accepted)
            aktualisieren();
    });
    knoepfe->addStretch(1);
    knoepfe->addWidget(ButtonSchliessen);
    v->addLayout(knoepfe);

    auto *gruppe = new QGroupBox(QStringLiteral("Angaben zur Vergütung (gewählte betreute Person; Stufe des Betreuers)"), this);
    auto *g = new QVBoxLayout(gruppe);
    TabelleAngaben = new QTableWidget(gruppe);
    TabelleAngaben->setObjectName(QStringLiteral("TabelleAngaben"));
    TabelleAngaben->setColumnCount(5);
    TabelleAngaben->setHorizontalHeaderLabels({QStringLiteral("Angabe"), QStringLiteral("Ab"), QStringLiteral("Wert"),
                                               QStringLiteral("Gericht"), QStringLiteral("Aktenzeichen")});
    TabelleAngaben->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabelleAngaben->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabelleAngaben->setSelectionMode(QAbstractItemView::SingleSelection);
    TabelleAngaben->horizontalHeader()->setStretchLastSection(true);
    g->addWidget(TabelleAngaben, 1);
    auto *eingabe = new QHBoxLayout;
    ComboArt = new QComboBox(gruppe);
    ComboArt->setObjectName(QStringLiteral("ComboArt"));
    for (VerguetungsArt a : {VerguetungsArt::Stufe, VerguetungsArt::Erstbestellung, VerguetungsArt::Bestellung,
                             VerguetungsArt::Amtsende, VerguetungsArt::Aufenthalt, VerguetungsArt::Mittel,
                             VerguetungsArt::Sonderfall})
        ComboArt->addItem(VerguetungsArtText(a), int(a));
    EditAb = new QDateEdit(clockToday(), gruppe);
    EditAb->setObjectName(QStringLiteral("EditAb"));
    EditAb->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EditAb->setCalendarPopup(true);
    ComboWert = new QComboBox(gruppe);
    ComboWert->setObjectName(QStringLiteral("ComboWert"));
    EditGericht = new QLineEdit(gruppe);
    EditGericht->setObjectName(QStringLiteral("EditGericht"));
    EditGericht->setPlaceholderText(QStringLiteral("Gericht der Feststellung"));
    EditAktenzeichen = new QLineEdit(gruppe);
    EditAktenzeichen->setObjectName(QStringLiteral("EditAktenzeichen"));
    EditAktenzeichen->setPlaceholderText(QStringLiteral("Aktenzeichen"));
    ButtonHinzufuegen = new QPushButton(QStringLiteral("Hinzufügen"), gruppe);
    ButtonHinzufuegen->setObjectName(QStringLiteral("ButtonHinzufuegen"));
    ButtonEntfernen = new QPushButton(QStringLiteral("Entfernen"), gruppe);
    ButtonEntfernen->setObjectName(QStringLiteral("ButtonEntfernen"));
    for (QWidget *w : std::initializer_list<QWidget *>{ComboArt, EditAb, ComboWert, EditGericht, EditAktenzeichen,
                                                       ButtonHinzufuegen, ButtonEntfernen})
        eingabe->addWidget(w);
    g->addLayout(eingabe);
    v->addWidget(gruppe, 1);
    connect(ComboArt, &QComboBox::currentIndexChanged, this, &VerguetungsFenster::werteFuerArt);
    connect(ButtonHinzufuegen, &QPushButton::clicked, this, &VerguetungsFenster::angabeHinzufuegen);
    connect(ButtonEntfernen, &QPushButton::clicked, this, &VerguetungsFenster::angabeEntfernen);
    connect(ButtonBezahlt, &QPushButton::clicked, this, &VerguetungsFenster::bezahltMarkieren);
    werteFuerArt();
    connect(ButtonAntrag, &QPushButton::clicked, this, &VerguetungsFenster::antragErstellen);
    connect(ButtonSchliessen, &QPushButton::clicked, this, &QDialog::close);
    resize(980, 720);
    aktualisieren();
}

void VerguetungsFenster::aktualisieren() {
    angabenZeigen();
    m_zeilen.clear();
    TabelleVerguetung->setRowCount(0);
    akte::VerguetungsTabellen tabellen;
    try {
        tabellen = VerguetungsTabellenLaden();
    } catch (const std::exception &e) {
        LabelVerguetung->setText(failureText(e));
        return;
    }
    const QDate heute = clockToday();
    m_zeilen = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m_modul), VerguetungsAngabenLesen(m_modul), tabellen, heute);
    QStringList quellen;
    for (const akte::PauschalTabelle &t : tabellen.tabellen)
        quellen << QStringLiteral("Tabelle „%1“: %2").arg(t.name, t.quelle);
    LabelVerguetung->setText(QStringLiteral("Abrechnungsquartale der letzten 18 Monate, Stand %1.\n").arg(akte::datumText(heute)) +
                             quellen.join(QLatin1Char('\n')));
    const QHash<int, QString> namen = betreutenNamen(m_modul);
    TabelleVerguetung->setRowCount(int(m_zeilen.size()));
    for (int r = 0; r < m_zeilen.size(); ++r) {
        const VerguetungsQuartalZeile &z = m_zeilen.at(r);
        const bool mitQuartal = z.quartal.nummer > 0;
        QString antrag = z.antragNummer;
        if (z.beantragt.isValid())
            antrag += QStringLiteral(" vom ") + akte::datumText(z.beantragt);
        if (z.bezahlt.isValid())
            antrag += QStringLiteral(", bezahlt am %1: %2").arg(akte::datumText(z.bezahlt), z.bezahltBetrag.textMitEuro());
        const QStringList werte = {
            namen.value(z.betreuteId, QStringLiteral("BetreuteID %1").arg(z.betreuteId)),
            mitQuartal ? QString::number(z.quartal.nummer) : QString(),
            mitQuartal ? akte::datumText(z.quartal.von) + QStringLiteral(" – ") + akte::datumText(z.quartal.bis) : QString(),
            mitQuartal ? z.quartal.summe.textMitEuro() : QString(),
            z.status,
            antrag,
            mitQuartal ? akte::datumText(z.quartal.erlischtMitAblauf) : QString(),
            z.fehler.join(QLatin1Char('\n')),
        };
        for (int c = 0; c < werte.size(); ++c)
            TabelleVerguetung->setItem(r, c, new QTableWidgetItem(werte.at(c)));
    }
    TabelleVerguetung->resizeColumnsToContents();
}

void VerguetungsFenster::antragErstellen() {
    const int zeile = TabelleVerguetung->currentRow();
    if (zeile < 0 || zeile >= m_zeilen.size() || m_zeilen.at(zeile).quartal.nummer <= 0) {
        messages().showMessage(QStringLiteral("Bitte wählen Sie ein Abrechnungsquartal aus."));
        return;
    }
    const VerguetungsQuartalZeile z = m_zeilen.at(zeile);
    if (z.betreuteId != aktuelleBetreuteId(m_modul)) {
        messages().showMessage(QStringLiteral("Der Vergütungsantrag wird für die im Hauptfenster gewählte betreute Person "
                                              "erstellt. Bitte wählen Sie dort zuerst die betreute Person dieses Quartals."));
        return;
    }
    QPointer<VerguetungsFenster> fenster(this);
    VerguetungsantragErstellen(m_modul, z.quartal.nummer, [fenster](const VerguetungsantragErgebnis &e) {
        if (fenster)
            fenster->aktualisieren();
        messages().showMessage(e.meldung);
    });
}

void VerguetungsFenster::angabenZeigen() {
    const int aktuell = aktuelleBetreuteId(m_modul);
    m_angaben.clear();
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m_modul))
        if (a.art != VerguetungsArt::Antrag && (a.betreuteId == 0 || (aktuell > 0 && a.betreuteId == aktuell)))
            m_angaben << a;
    std::stable_sort(m_angaben.begin(), m_angaben.end(), [](const VerguetungsAngabe &x, const VerguetungsAngabe &y) {
        return std::pair(int(x.art), x.ab) < std::pair(int(y.art), y.ab);
    });
    TabelleAngaben->setRowCount(int(m_angaben.size()));
    for (int r = 0; r < m_angaben.size(); ++r) {
        const VerguetungsAngabe &a = m_angaben.at(r);
        const QStringList werte = {VerguetungsArtText(a.art), akte::datumText(a.ab), a.wert, a.gericht, a.aktenzeichen};
        for (int c = 0; c < werte.size(); ++c)
            TabelleAngaben->setItem(r, c, new QTableWidgetItem(werte.at(c)));
    }
}

void VerguetungsFenster::werteFuerArt() {
    const auto art = VerguetungsArt(ComboArt->currentData().toInt());
    ComboWert->clear();
    switch (art) {
    case VerguetungsArt::Stufe:
        for (const akte::PauschalTabelle &t : akte::VerguetungsTabellen::mitgeliefert().tabellen)
            for (const akte::PauschalStufe &st : t.stufen)
                ComboWert->addItem(st.bezeichnung, st.schluessel);
        break;
    case VerguetungsArt::Aufenthalt:
        for (akte::Aufenthalt a : {akte::Aufenthalt::Stationaer, akte::Aufenthalt::AndereWohnform})
            ComboWert->addItem(VerguetungsWert(a), VerguetungsWert(a));
        break;
    case VerguetungsArt::Mittel:
        for (akte::Mittel mi : {akte::Mittel::Mittellos, akte::Mittel::NichtMittellos})
            ComboWert->addItem(VerguetungsWert(mi), VerguetungsWert(mi));
        break;
    case VerguetungsArt::Sonderfall:
        for (akte::Sonderfall sf : {akte::Sonderfall::Keiner, akte::Sonderfall::Sterilisation,
                                    akte::Sonderfall::Ergaenzungsbetreuung, akte::Sonderfall::Verhinderungsbetreuung})
            ComboWert->addItem(VerguetungsWert(sf), VerguetungsWert(sf));
        break;
    default:
        break; // a date alone
    }
    // The current ward's records offer their dates and the facility as defaults.
    const auto feldDatum = [](const Dataset *ds, const Field *f) {
        return ds && f && ds->isActive() && !ds->isEmpty() && !f->isNull() ? f->asDate() : QDate();
    };
    if (art == VerguetungsArt::Bestellung) {
        const QDate seit = feldDatum(m_modul.cdsAmtsgericht, m_modul.cdsAmtsgerichtBetreuungSEIT);
        if (seit.isValid())
            EditAb->setDate(seit);
    } else if (art == VerguetungsArt::Aufenthalt) {
        const Dataset *e = m_modul.cdsEinrichtung;
        const bool einrichtung = e && e->isActive() && !e->isEmpty() && m_modul.cdsEinrichtungName &&
                                 !m_modul.cdsEinrichtungName->asString().trimmed().isEmpty();
        ComboWert->setCurrentIndex(einrichtung ? 0 : 1);
        const QDate seit = feldDatum(e, m_modul.cdsEinrichtungWohntSeit);
        if (einrichtung && seit.isValid())
            EditAb->setDate(seit);
    }
    ComboWert->setEnabled(ComboWert->count() > 0);
    EditGericht->setEnabled(art == VerguetungsArt::Stufe);
    EditAktenzeichen->setEnabled(art == VerguetungsArt::Stufe);
}

void VerguetungsFenster::angabeHinzufuegen() {
    VerguetungsAngabe a;
    a.art = VerguetungsArt(ComboArt->currentData().toInt());
    a.betreuteId = a.art == VerguetungsArt::Stufe ? 0 : aktuelleBetreuteId(m_modul);
    if (a.art != VerguetungsArt::Stufe && a.betreuteId <= 0) {
        messages().showMessage(QStringLiteral("Es ist keine betreute Person ausgewählt."));
        return;
    }
    a.ab = EditAb->date();
    a.wert = ComboWert->currentData().toString();
    if (a.art == VerguetungsArt::Stufe) {
        a.gericht = EditGericht->text().trimmed();
        a.aktenzeichen = EditAktenzeichen->text().trimmed();
    }
    try {
        VerguetungsAngabeEintragen(m_modul, a);
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
    }
    aktualisieren();
}

void VerguetungsFenster::angabeEntfernen() {
    const int zeile = TabelleAngaben->currentRow();
    if (zeile < 0 || zeile >= m_angaben.size())
        return;
    VerguetungsAngabeEntfernen(m_modul, m_angaben.at(zeile).id);
    aktualisieren();
}

void VerguetungsFenster::bezahltMarkieren() {
    const int zeile = TabelleVerguetung->currentRow();
    if (zeile < 0 || zeile >= m_zeilen.size() || m_zeilen.at(zeile).antragNummer.isEmpty()) {
        messages().showMessage(QStringLiteral("Bitte wählen Sie ein beantragtes Quartal aus."));
        return;
    }
    const VerguetungsQuartalZeile z = m_zeilen.at(zeile);
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Zahlung"),
                                               QStringLiteral("Gezahlter Betrag für %1:").arg(z.antragNummer),
                                               QLineEdit::Normal, z.quartal.summe.text(), &ok);
    if (!ok)
        return;
    const std::optional<akte::Geld> betrag = akte::Geld::lesen(text);
    if (!betrag) {
        messages().showMessage(QStringLiteral("„%1“ ist kein Betrag.").arg(text));
        return;
    }
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m_modul))
        if (a.art == VerguetungsArt::Antrag && a.wert == z.antragNummer && a.betreuteId == z.betreuteId)
            VerguetungsAntragBezahlt(m_modul, a.id, clockToday(), *betrag);
    aktualisieren();
}

void VerguetungsFensterZeigen(TDataModule3 &modul, QWidget *parent) {
    if (parent)
        if (auto *offen = parent->findChild<VerguetungsFenster *>(QString(), Qt::FindDirectChildrenOnly)) {
            offen->aktualisieren();
            offen->raise();
            offen->activateWindow();
            return;
        }
    auto *fenster = new VerguetungsFenster(modul, parent);
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->setWindowFlag(Qt::Window);
    fenster->show();
}

VerguetungsTabellenDialog::VerguetungsTabellenDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VerguetungsTabellenDialog"));
    setWindowTitle(QStringLiteral("Vergütungstabellen"));
    auto *v = new QVBoxLayout(this);
    auto *hinweis = new QLabel(QStringLiteral("Geänderte Beträge werden in Ihrer eigenen Tabellendatei (%1) gespeichert und "
                                              "ab dann verwendet. Bereits erstellte Anträge bleiben unverändert.")
                                   .arg(QDir::toNativeSeparators(EigeneVerguetungsTabellenDatei())),
                               this);
    hinweis->setWordWrap(true);
    v->addWidget(hinweis);
    TabelleBetraege = new QTableWidget(this);
    TabelleBetraege->setObjectName(QStringLiteral("TabelleBetraege"));
    TabelleBetraege->setColumnCount(9);
    TabelleBetraege->setHorizontalHeaderLabels(
        {QStringLiteral("Tabelle"), QStringLiteral("Gültig"), QStringLiteral("Stufe"), QStringLiteral("Monate"),
         QStringLiteral("stationär, mittellos"), QStringLiteral("stationär, nicht mittellos"),
         QStringLiteral("andere Wohnform, mittellos"), QStringLiteral("andere Wohnform, nicht mittellos"),
         QStringLiteral("Quelle")});
    v->addWidget(TabelleBetraege, 1);
    auto *knoepfe = new QHBoxLayout;
    ButtonSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    ButtonSpeichern->setObjectName(QStringLiteral("ButtonSpeichern"));
    auto *abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    knoepfe->addStretch(1);
    knoepfe->addWidget(ButtonSpeichern);
    knoepfe->addWidget(abbrechen);
    v->addLayout(knoepfe);
    connect(ButtonSpeichern, &QPushButton::clicked, this, [this] {
        if (speichern())
            accept();
    });
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 560);

    try {
        m_tabellen = VerguetungsTabellenLaden();
    } catch (const std::exception &e) {
        // A damaged own file is shown and can be replaced from the shipped amounts.
        hinweis->setText(failureText(e) + QStringLiteral("\n\nAngezeigt werden die mitgelieferten Beträge."));
        m_tabellen = akte::VerguetungsTabellen::mitgeliefert();
    }
    int zeilen = 0;
    for (const akte::PauschalTabelle &t : m_tabellen.tabellen)
        zeilen += int(t.zeilen.size());
    TabelleBetraege->setRowCount(zeilen);
    int r = 0;
    for (const akte::PauschalTabelle &t : m_tabellen.tabellen) {
        const QString gueltig = (t.gueltigAb.isValid() ? QStringLiteral("ab ") + akte::datumText(t.gueltigAb) : QString()) +
                                (t.gueltigBis.isValid() ? QStringLiteral(" bis ") + akte::datumText(t.gueltigBis) : QString());
        for (const akte::PauschalZeile &z : t.zeilen) {
            const QStringList fest = {t.name, gueltig.trimmed(), t.bezeichnung(z.stufe), z.monate()};
            for (int c = 0; c < fest.size(); ++c) {
                auto *item = new QTableWidgetItem(fest.at(c));
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                TabelleBetraege->setItem(r, c, item);
            }
            for (int k = 0; k < 4; ++k)
                TabelleBetraege->setItem(r, 4 + k, new QTableWidgetItem(z.betrag[size_t(k)].text()));
            auto *quelle = new QTableWidgetItem(t.quelle);
            quelle->setFlags(quelle->flags() & ~Qt::ItemIsEditable);
            quelle->setToolTip(t.quelle);
            TabelleBetraege->setItem(r, 8, quelle);
            ++r;
        }
    }
}

bool VerguetungsTabellenDialog::speichern() {
    akte::VerguetungsTabellen neu = m_tabellen;
    int r = 0;
    for (akte::PauschalTabelle &t : neu.tabellen)
        for (akte::PauschalZeile &z : t.zeilen) {
            for (int k = 0; k < 4; ++k) {
                const QString text = TabelleBetraege->item(r, 4 + k)->text();
                const std::optional<akte::Geld> g = akte::Geld::lesen(text);
                if (!g || g->cent() < 0) {
                    messages().showMessage(QStringLiteral("Tabelle „%1“, %2, %3: „%4“ ist kein Betrag.")
                                               .arg(t.name, t.bezeichnung(z.stufe), z.monate(), text));
                    return false;
                }
                z.betrag[size_t(k)] = *g;
            }
            ++r;
        }
    try {
        EigeneVerguetungsTabellenSpeichern(neu);
    } catch (const std::exception &e) {
        messages().showMessage(failureText(e));
        return false;
    }
    m_tabellen = neu;
    return true;
}
