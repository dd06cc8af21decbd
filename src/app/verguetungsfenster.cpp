#include "verguetungsfenster.h"

#include "basis/apperror.h"
#include "documents/verguetungsantrag.h"
#include "platform/clock.h"
#include "store/datamodule.h"
#include "ui/services.h"

#include <QHBoxLayout>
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
    knoepfe->addWidget(ButtonAntrag);
    knoepfe->addStretch(1);
    knoepfe->addWidget(ButtonSchliessen);
    v->addLayout(knoepfe);
    connect(ButtonAntrag, &QPushButton::clicked, this, &VerguetungsFenster::antragErstellen);
    connect(ButtonSchliessen, &QPushButton::clicked, this, &QDialog::close);
    resize(980, 520);
    aktualisieren();
}

void VerguetungsFenster::aktualisieren() {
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
