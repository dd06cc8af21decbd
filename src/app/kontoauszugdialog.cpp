#include "kontoauszugdialog.h"
#include "beschriftungen.h"

#include "kontoauszug/kontoauszugmodell.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

} // namespace

KontoauszugDialog::KontoauszugDialog(KontoauszugVorschau vorschau, const QString &betreuter, const QString &andererName,
                                     QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("KontoauszugDialog"));
    setWindowTitle(QStringLiteral("Kontoauszug importieren"));
    m_modell = new KontoauszugModell(std::move(vorschau), this);
    const KontoauszugVorschau &v = m_modell->vorschau();

    auto *layout = new QVBoxLayout(this);

    QStringList ibans;
    for (const Kontoauszug &a : v.auszuege)
        if (!a.iban.isEmpty() && !ibans.contains(a.iban))
            ibans.append(a.iban);
    LabelKontoauszug = new QLabel;
    LabelKontoauszug->setObjectName(QStringLiteral("LabelKontoauszug"));
    LabelKontoauszug->setWordWrap(true);
    LabelKontoauszug->setText(
        QStringLiteral("Konto: %1\n%2, davon %3 bereits vorhanden und %4 vorgemerkt (werden nicht importiert).\n"
                       "Die ausgewählten Umsätze werden in das Buchungsprotokoll von %5 übernommen.")
            .arg(ibans.isEmpty() ? QStringLiteral("in der Datei nicht angegeben") : ibans.join(QStringLiteral(", ")))
            .arg(v.posten.size() == 1 ? QStringLiteral("1 Umsatz") : QStringLiteral("%1 Umsätze").arg(v.posten.size()))
            .arg(v.vorhandenAnzahl())
            .arg(v.vorgemerktAnzahl())
            .arg(betreuter));
    layout->addWidget(LabelKontoauszug);

    // Whose account this is: another ward's (offer to switch), nobody's, or unknown.
    LabelKontoHinweis = new QLabel;
    LabelKontoHinweis->setObjectName(QStringLiteral("LabelKontoHinweis"));
    LabelKontoHinweis->setWordWrap(true);
    LabelKontoHinweis->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    ButtonBetreutenWechseln = KnopfOhneEnter("ButtonBetreutenWechseln", QStringLiteral("Zu %1 wechseln").arg(andererName));
    QString hinweis;
    if (v.andererBetreuter() > 0) {
        hinweis = QStringLiteral("Achtung: Das Konto gehört zu %1, nicht zu %2.").arg(andererName, betreuter);
    } else if (v.kontoOhneBetreuten()) {
        hinweis = QStringLiteral("Achtung: Das Konto ist bei keinem Betreuten erfasst. Bitte prüfen Sie, ob der "
                                 "Kontoauszug zu %1 gehört.")
                      .arg(betreuter);
    } else if (ibans.isEmpty()) {
        hinweis = QStringLiteral("Die Datei nennt kein Konto. Bitte prüfen Sie, ob der Kontoauszug zu %1 gehört.")
                      .arg(betreuter);
    } else if (std::any_of(v.konten.begin(), v.konten.end(),
                           [&](const KontoauszugKonto &k) { return !k.betreute.contains(v.betreuteId); })) {
        hinweis = QStringLiteral("Achtung: Die Datei enthält Konten mehrerer Betreuter. Bitte prüfen Sie, ob der "
                                 "Kontoauszug zu %1 gehört.")
                      .arg(betreuter);
    }
    LabelKontoHinweis->setText(hinweis);
    LabelKontoHinweis->setVisible(!hinweis.isEmpty());
    ButtonBetreutenWechseln->setVisible(v.andererBetreuter() > 0);
    auto *hinweisZeile = new QHBoxLayout;
    hinweisZeile->addWidget(LabelKontoHinweis, 1);
    hinweisZeile->addWidget(ButtonBetreutenWechseln);
    layout->addLayout(hinweisZeile);
    connect(ButtonBetreutenWechseln, &QPushButton::clicked, this, [this] { done(Wechseln); });

    TabelleKontoauszug = new QTableView;
    TabelleKontoauszug->setObjectName(QStringLiteral("TabelleKontoauszug"));
    TabelleKontoauszug->setModel(m_modell);
    TabelleKontoauszug->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabelleKontoauszug->setWordWrap(false);
    TabelleKontoauszug->verticalHeader()->setVisible(false);
    // Fixed widths: measuring thousands of rows would make a large statement slow to open.
    TabelleKontoauszug->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TabelleKontoauszug->horizontalHeader()->setStretchLastSection(false);
    const int breiten[] = {60, 90, 110, 220, 360, 130, 200};
    for (int i = 0; i < KontoauszugModell::SpaltenAnzahl; ++i)
        TabelleKontoauszug->setColumnWidth(i, breiten[i]);
    TabelleKontoauszug->horizontalHeader()->setSectionResizeMode(KontoauszugModell::SpalteText, QHeaderView::Stretch);
    layout->addWidget(TabelleKontoauszug, 1);

    LabelAuswahl = new QLabel;
    LabelAuswahl->setObjectName(QStringLiteral("LabelAuswahl"));
    ButtonAlleAuswaehlen = KnopfOhneEnter("ButtonAlleAuswaehlen", QStringLiteral("Alle auswählen"));
    ButtonKeineAuswaehlen = KnopfOhneEnter("ButtonKeineAuswaehlen", QStringLiteral("Keine auswählen"));
    ButtonImportieren = KnopfOhneEnter("ButtonImportieren", QStringLiteral("Importieren"));
    ButtonAbbrechen = KnopfOhneEnter("ButtonAbbrechen", QStringLiteral("Abbrechen"));
    auto *unten = new QHBoxLayout;
    unten->addWidget(ButtonAlleAuswaehlen);
    unten->addWidget(ButtonKeineAuswaehlen);
    unten->addWidget(LabelAuswahl, 1);
    unten->addWidget(ButtonImportieren);
    unten->addWidget(ButtonAbbrechen);
    layout->addLayout(unten);

    // "All" means all new ones: entries already in the protocol stay unticked.
    connect(ButtonAlleAuswaehlen, &QPushButton::clicked, this, [this] { m_modell->alleAuswaehlen(true); });
    connect(ButtonKeineAuswaehlen, &QPushButton::clicked, this, [this] { m_modell->alleAuswaehlen(false); });
    connect(ButtonImportieren, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_modell, &KontoauszugModell::auswahlGeaendert, this, &KontoauszugDialog::auswahlZeigen);
    auswahlZeigen();
    resize(1000, 600);
}

KontoauszugDialog::~KontoauszugDialog() = default;

const KontoauszugVorschau &KontoauszugDialog::vorschau() const { return m_modell->vorschau(); }

int KontoauszugDialog::andererBetreuter() const { return m_modell->vorschau().andererBetreuter(); }

void KontoauszugDialog::auswahlZeigen() {
    const int n = m_modell->vorschau().ausgewaehltAnzahl();
    LabelAuswahl->setText(n == 1 ? QStringLiteral("1 Umsatz ausgewählt") : QStringLiteral("%1 Umsätze ausgewählt").arg(n));
    ButtonImportieren->setEnabled(n > 0);
}
