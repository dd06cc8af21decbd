#include "verguetungsfenster.h"

#include "basis/apperror.h"
#include "documents/verguetungsantrag.h"
#include "platform/clock.h"
#include "akte/kategorien.h"
#include "store/aktenlesen.h"
#include "store/datamodule.h"
#include "dienste/services.h"

#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QRegularExpression>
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

// A date field takes a whole date typed in one go, also where no part of it is selected:
// a field showing a complete date ignores a digit typed into it, so such keys are
// gathered here until they form a date ("31.03.2026", "1.3.2026" or "31032026").
class GetipptesDatum : public QObject {
public:
    explicit GetipptesDatum(QDateEdit *feld) : QObject(feld), m_feld(feld) {
        feld->installEventFilter(this);
        if (QLineEdit *e = feld->findChild<QLineEdit *>())
            e->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *ereignis) override {
        if (ereignis->type() == QEvent::FocusOut) {
            m_getippt.clear();
            return false;
        }
        if (ereignis->type() != QEvent::KeyPress)
            return false;
        const auto *taste = static_cast<QKeyEvent *>(ereignis);
        const QString zeichen = taste->text();
        const QLineEdit *e = m_feld->findChild<QLineEdit *>();
        const bool ziffer = zeichen.size() == 1 && (zeichen.at(0).isDigit() || zeichen.at(0) == QLatin1Char('.'));
        if (!m_getippt.isEmpty() && taste->key() == Qt::Key_Backspace) {
            m_getippt.chop(1);
            return true;
        }
        // Only keys the field would ignore: nothing selected and a complete date shown.
        const bool voll = e && !e->hasSelectedText() &&
                          QDate::fromString(e->text(), m_feld->displayFormat()).isValid();
        if (!ziffer || (m_getippt.isEmpty() && !voll)) {
            m_getippt.clear();
            return false;
        }
        m_getippt += zeichen;
        static const QRegularExpression muster(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$|^(\\d{2})(\\d{2})(\\d{4})$"));
        const QRegularExpressionMatch m = muster.match(m_getippt);
        if (m.hasMatch()) {
            const int g = m.captured(1).isEmpty() ? 4 : 1;
            const QDate datum(m.captured(g + 2).toInt(), m.captured(g + 1).toInt(), m.captured(g).toInt());
            if (datum.isValid()) {
                m_feld->setDate(datum);
                m_getippt.clear();
            }
        }
        return true;
    }

private:
    QDateEdit *m_feld;
    QString m_getippt;
};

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
    ComboZahlung = new QComboBox(this);
    ComboZahlung->setObjectName(QStringLiteral("ComboZahlung"));
    ComboZahlung->setMinimumContentsLength(30);
    ComboZahlung->setToolTip(QStringLiteral("Buchungen der Kategorie „%1“ über den beantragten Betrag")
                                 .arg(akte::kKategorieVerguetung));
    ButtonZahlung = new QPushButton(QStringLiteral("Zahlung übernehmen"), this);
    ButtonZahlung->setObjectName(QStringLiteral("ButtonZahlung"));
    knoepfe->addWidget(ComboZahlung);
    knoepfe->addWidget(ButtonZahlung);
    connect(TabelleVerguetung, &QTableWidget::itemSelectionChanged, this, &VerguetungsFenster::zahlungenAnbieten);
    connect(ButtonZahlung, &QPushButton::clicked, this, &VerguetungsFenster::zahlungUebernehmen);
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
                             VerguetungsArt::Sonderfall, VerguetungsArt::Stundensatz, VerguetungsArt::Stunden})
        ComboArt->addItem(VerguetungsArtText(a), int(a));
    EditAb = new QDateEdit(clockToday(), gruppe);
    EditAb->setObjectName(QStringLiteral("EditAb"));
    EditAb->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EditAb->setCalendarPopup(true);
    new GetipptesDatum(EditAb);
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
            // A claim made keeps the total it was written with.
            !mitQuartal ? QString() : (z.antragNummer.isEmpty() ? z.quartal.summe : z.antragBetrag).textMitEuro(),
            z.status,
            antrag,
            mitQuartal ? akte::datumText(z.quartal.erlischtMitAblauf) : QString(),
            z.fehler.join(QLatin1Char('\n')),
        };
        for (int c = 0; c < werte.size(); ++c)
            TabelleVerguetung->setItem(r, c, new QTableWidgetItem(werte.at(c)));
    }
    TabelleVerguetung->resizeColumnsToContents();
    zahlungenAnbieten();
}

void VerguetungsFenster::zahlungenAnbieten() {
    ComboZahlung->clear();
    m_zahlungen.clear();
    const int zeile = TabelleVerguetung->currentRow();
    const bool offen = zeile >= 0 && zeile < m_zeilen.size() && !m_zeilen.at(zeile).antragNummer.isEmpty() &&
                       !m_zeilen.at(zeile).bezahlt.isValid();
    if (offen) {
        const VerguetungsQuartalZeile &z = m_zeilen.at(zeile);
        m_zahlungen = VerguetungsZahlungen(AkteLesen(m_modul, z.betreuteId).buchungen, z.betreuteId, z.antragBetrag);
        for (const akte::Buchung &b : std::as_const(m_zahlungen)) {
            const akte::Geld betrag = b.einnahme.istNull() ? b.ausgabe : b.einnahme;
            ComboZahlung->addItem(QStringLiteral("%1 – %2 – %3").arg(akte::datumText(b.datum.date()), b.text,
                                                                     betrag.textMitEuro()));
        }
        if (m_zahlungen.isEmpty())
            ComboZahlung->addItem(QStringLiteral("keine passende Buchung"));
    }
    ComboZahlung->setEnabled(!m_zahlungen.isEmpty());
    ButtonZahlung->setEnabled(!m_zahlungen.isEmpty());
}

void VerguetungsFenster::zahlungUebernehmen() {
    const int zeile = TabelleVerguetung->currentRow();
    const int wahl = ComboZahlung->currentIndex();
    if (zeile < 0 || zeile >= m_zeilen.size() || m_zeilen.at(zeile).antragId <= 0 || wahl < 0 ||
        wahl >= m_zahlungen.size()) {
        messages().showMessage(QStringLiteral("Bitte wählen Sie ein beantragtes Quartal und eine passende Buchung aus."));
        return;
    }
    const akte::Buchung b = m_zahlungen.at(wahl);
    const int antragId = m_zeilen.at(zeile).antragId;
    VerguetungsAntragBezahlt(m_modul, antragId, b.datum.date(), b.einnahme.istNull() ? b.ausgabe : b.einnahme);
    aktualisieren();
    for (int r = 0; r < m_zeilen.size(); ++r)
        if (m_zeilen.at(r).antragId == antragId)
            TabelleVerguetung->selectRow(r);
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
    case VerguetungsArt::Stundensatz:
        for (const akte::StundenSaetze &st : akte::VerguetungsTabellen::mitgeliefert().stundensaetze)
            for (const akte::StundenSatz &satz : st.saetze)
                if (ComboWert->findData(satz.schluessel) < 0)
                    ComboWert->addItem(satz.bezeichnung, satz.schluessel);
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
        const bool satz = e && e->isActive() && !e->isEmpty();
        const std::optional<akte::Aufenthalt> art =
            satz && m_modul.cdsEinrichtungTyp && m_modul.cdsEinrichtungName
                ? akte::aufenthaltNachWohnart(m_modul.cdsEinrichtungTyp->asString(), m_modul.cdsEinrichtungName->asString())
                : std::nullopt;
        const bool einrichtung = art == akte::Aufenthalt::Stationaer;
        ComboWert->setCurrentIndex(einrichtung ? 0 : 1);
        const QDate seit = feldDatum(e, m_modul.cdsEinrichtungWohntSeit);
        if (einrichtung && seit.isValid())
            EditAb->setDate(seit);
    }
    // The hours of a day are typed ("2,5" or "2:30").
    ComboWert->setEditable(art == VerguetungsArt::Stunden);
    if (art == VerguetungsArt::Stunden)
        ComboWert->lineEdit()->setPlaceholderText(QStringLiteral("Stunden, z. B. 2,5"));
    ComboWert->setEnabled(ComboWert->count() > 0 || art == VerguetungsArt::Stunden);
    EditGericht->setEnabled(art == VerguetungsArt::Stufe);
    EditAktenzeichen->setEnabled(art == VerguetungsArt::Stufe);
}

void VerguetungsFenster::angabeHinzufuegen() {
    VerguetungsAngabe a;
    a.art = VerguetungsArt(ComboArt->currentData().toInt());
    const bool eigene = a.art == VerguetungsArt::Stufe || a.art == VerguetungsArt::Stundensatz;
    a.betreuteId = eigene ? 0 : aktuelleBetreuteId(m_modul);
    if (!eigene && a.betreuteId <= 0) {
        messages().showMessage(QStringLiteral("Es ist keine betreute Person ausgewählt."));
        return;
    }
    a.ab = EditAb->date();
    a.wert = ComboWert->currentData().toString();
    if (a.art == VerguetungsArt::Stunden) {
        const std::optional<int> minuten = akte::minutenAusText(ComboWert->currentText());
        if (!minuten) {
            messages().showMessage(QStringLiteral("„%1“ ist keine Stundenzahl (z. B. 2,5 oder 2:30).")
                                       .arg(ComboWert->currentText().trimmed()));
            return;
        }
        a.wert = ComboWert->currentText().trimmed();
    }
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
    const auto gueltigText = [](QDate ab, QDate bis) {
        return ((ab.isValid() ? QStringLiteral("ab ") + akte::datumText(ab) : QString()) +
                (bis.isValid() ? QStringLiteral(" bis ") + akte::datumText(bis) : QString()))
            .trimmed();
    };
    const auto fest = [this](int r, int c, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setToolTip(text);
        TabelleBetraege->setItem(r, c, item);
    };
    for (size_t i = 0; i < m_tabellen.tabellen.size(); ++i)
        for (size_t j = 0; j < m_tabellen.tabellen[i].zeilen.size(); ++j)
            m_zeilen.push_back({Zeile::Pauschale, i, j});
    for (size_t i = 0; i < m_tabellen.zuschlaege.size(); ++i)
        m_zeilen.push_back({Zeile::Zuschlag, i, 0});
    for (size_t i = 0; i < m_tabellen.stundensaetze.size(); ++i)
        for (size_t j = 0; j < m_tabellen.stundensaetze[i].saetze.size(); ++j)
            m_zeilen.push_back({Zeile::Stundensatz, i, j});
    TabelleBetraege->setRowCount(int(m_zeilen.size()));
    for (int r = 0; r < int(m_zeilen.size()); ++r) {
        const Zeile &z = m_zeilen[size_t(r)];
        QStringList kopf;
        std::vector<akte::Geld> betraege;
        QString quelle;
        if (z.art == Zeile::Pauschale) {
            const akte::PauschalTabelle &t = m_tabellen.tabellen[z.i];
            const akte::PauschalZeile &pz = t.zeilen[z.j];
            kopf = {t.name, gueltigText(t.gueltigAb, t.gueltigBis), t.bezeichnung(pz.stufe), pz.monate()};
            betraege.assign(pz.betrag.begin(), pz.betrag.end());
            quelle = pz.quelle.isEmpty() ? t.quelle : pz.quelle;
        } else if (z.art == Zeile::Zuschlag) {
            const akte::Zuschlag &zu = m_tabellen.zuschlaege[z.i];
            kopf = {zu.name, gueltigText(zu.gueltigAb, zu.gueltigBis), QString(), QStringLiteral("je Monat und Fall")};
            betraege = {zu.jeMonat};
            quelle = zu.quelle;
        } else {
            const akte::StundenSaetze &st = m_tabellen.stundensaetze[z.i];
            const akte::StundenSatz &satz = st.saetze[z.j];
            kopf = {st.name, gueltigText(st.gueltigAb, st.gueltigBis), satz.bezeichnung, QStringLiteral("je Stunde")};
            betraege = {satz.jeStunde};
            quelle = satz.quelle.isEmpty() ? st.quelle : satz.quelle;
        }
        for (int c = 0; c < kopf.size(); ++c)
            fest(r, c, kopf.at(c));
        for (int k = 0; k < 4; ++k) {
            if (k < int(betraege.size()))
                TabelleBetraege->setItem(r, 4 + k, new QTableWidgetItem(betraege[size_t(k)].text()));
            else
                fest(r, 4 + k, QString());
        }
        fest(r, 8, quelle);
    }
}

bool VerguetungsTabellenDialog::speichern() {
    akte::VerguetungsTabellen neu = m_tabellen;
    const QString heute = akte::datumText(clockToday());
    // A changed amount names the change as its source, and what it replaced.
    const auto geaendert = [&](const QStringList &aenderungen, const QString &bisher) {
        return QStringLiteral("%1 vom %2: %3; zuvor: %4").arg(akte::kEigeneAenderung, heute, aenderungen.join(QStringLiteral(", ")), bisher);
    };
    static const QStringList spalten = {QStringLiteral("stationär, mittellos"), QStringLiteral("stationär, nicht mittellos"),
                                        QStringLiteral("andere Wohnform, mittellos"),
                                        QStringLiteral("andere Wohnform, nicht mittellos")};
    for (int r = 0; r < int(m_zeilen.size()); ++r) {
        const Zeile &z = m_zeilen[size_t(r)];
        const int anzahl = z.art == Zeile::Pauschale ? 4 : 1;
        QStringList aenderungen;
        for (int k = 0; k < anzahl; ++k) {
            const QString text = TabelleBetraege->item(r, 4 + k)->text();
            const std::optional<akte::Geld> g = akte::Geld::lesen(text);
            if (!g || g->cent() < 0) {
                QString wo = QStringLiteral("Tabelle „%1“").arg(TabelleBetraege->item(r, 0)->text());
                for (int c : {2, 3})
                    if (!TabelleBetraege->item(r, c)->text().isEmpty())
                        wo += QStringLiteral(", ") + TabelleBetraege->item(r, c)->text();
                messages().showMessage(QStringLiteral("%1: „%2“ ist kein Betrag.").arg(wo, text));
                return false;
            }
            akte::Geld *ziel = nullptr;
            if (z.art == Zeile::Pauschale)
                ziel = &neu.tabellen[z.i].zeilen[z.j].betrag[size_t(k)];
            else if (z.art == Zeile::Zuschlag)
                ziel = &neu.zuschlaege[z.i].jeMonat;
            else
                ziel = &neu.stundensaetze[z.i].saetze[z.j].jeStunde;
            if (*ziel != *g) {
                aenderungen << (anzahl == 4 ? spalten.at(k) + QLatin1Char(' ') : QString()) +
                                   QStringLiteral("%1 statt %2").arg(g->textMitEuro(), ziel->textMitEuro());
                *ziel = *g;
            }
        }
        if (aenderungen.isEmpty())
            continue;
        if (z.art == Zeile::Pauschale) {
            akte::PauschalZeile &pz = neu.tabellen[z.i].zeilen[z.j];
            pz.quelle = geaendert(aenderungen, pz.quelle.isEmpty() ? neu.tabellen[z.i].quelle : pz.quelle);
        } else if (z.art == Zeile::Zuschlag) {
            neu.zuschlaege[z.i].quelle = geaendert(aenderungen, neu.zuschlaege[z.i].quelle);
        } else {
            akte::StundenSatz &satz = neu.stundensaetze[z.i].saetze[z.j];
            satz.quelle = geaendert(aenderungen, satz.quelle.isEmpty() ? neu.stundensaetze[z.i].quelle : satz.quelle);
        }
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
