// The contact log's tab and the commands for the initial and the yearly report.
#include "kontaktetab.h"

#include "beschriftungen.h"
#include "fristentabelle.h"
#include "dienste/services.h"
#include "gerichtsbriefe.h"
#include "store/datamodule.h"
#include "store/kontaktdaten.h"
#include "tabseite.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both the plain tab caption and the base of the counted caption "Kontakte (n)".
const QString kTitel = QStringLiteral("Kontakte");

// "3 Kontakte seit dem letzten Bericht (15.01.2026)"; the caption gets the number.
void anzahlZeigen(QLabel *label, QWidget *seite) {
    // An id of zero or below is treated as no ward selected.
    const int id = AktuelleBetreuteIdImFenster();
    // Walks up from the page to the nearest tab widget and renames the tab containing it; it stops
    // at that first tab widget even when no tab matched.
    const auto titel = [&](const QString &text) {
        // The page sits in a scroll area inside the tab widget.
        for (QWidget *w = seite->parentWidget(); w; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(seite))
                        tabs->setTabText(i, text);
                return;
            }
    };
    // Without data module or ward the label is emptied and the caption falls back to "Kontakte".
    if (!DataModule3 || id <= 0) {
        label->clear();
        titel(kTitel);
        return;
    }
    // With n = 1 the text reads "1 Kontakt …"; with n = 3 it reads "3 Kontakte …" and the caption
    // "Kontakte (3)".
    const int n = int(KontakteSeitLetztemBericht(*DataModule3, id).size());
    // An invalid date selects the "noch kein Bericht als erledigt vermerkt" wording.
    const QDate letzter = LetzterBerichtAm(*DataModule3, id);
    titel(QStringLiteral("%1 (%2)").arg(kTitel).arg(n));
    label->setText(QStringLiteral("%1 Kontakt%2 seit dem letzten Bericht%3")
                       .arg(n)
                       .arg(n == 1 ? QString() : QStringLiteral("e"))
                       .arg(letzter.isValid() ? QStringLiteral(" (") + letzter.toString(QStringLiteral("dd.MM.yyyy"))
                                                    + QLatin1Char(')')
                                              : QStringLiteral(" (noch kein Bericht als erledigt vermerkt)")));
}

} // namespace

// Builds the contact page and appends it as the last tab; without dsKontakte the controls are
// built with a null source.
void KontakteTabAnhaengen(QTabWidget *tabs) {
    DataSource *quelle = DataModule3 ? DataModule3->findChild<DataSource *>(QStringLiteral("dsKontakte")) : nullptr;
    auto *inhalt = new QWidget;
    inhalt->setObjectName(QStringLiteral("TabSheetKontakteInhalt"));
    auto *v = new QVBoxLayout(inhalt);

    // The navigator is bound only when the source exists.
    auto *nav = quelle ? new DBNavigator(quelle) : new DBNavigator;
    nav->setObjectName(QStringLiteral("DBNavigatorKontakte"));
    auto *anzahl = new QLabel;
    anzahl->setObjectName(QStringLiteral("LabelKontakteSeitBericht"));
    auto *oben = new QHBoxLayout;
    oben->addWidget(nav);
    oben->addSpacing(16);
    oben->addWidget(anzahl);
    oben->addStretch(1);
    v->addLayout(oben);

    auto *felder = new QWidget;
    felder->setObjectName(QStringLiteral("PanelKontakteFelder"));
    auto *g = new QGridLayout(felder);
    g->setContentsMargins(0, 0, 0, 0);
    // Odd columns take the spare width; the note's label sits in column 0 and its memo spans
    // columns 1 to 5.
    for (int s : {1, 3, 5})
        g->setColumnStretch(s, 1);
    auto *zeitpunkt = FeldInRaster(g, 0, 0, new DBEdit(quelle, QStringLiteral("Zeitpunkt")), "DBEditKontakteZeitpunkt",
                           QStringLiteral("Datum und Uhrzeit"));
    zeitpunkt->setPlaceholderText(QStringLiteral("TT.MM.JJJJ hh:mm"));
    auto *art = FeldInRaster(g, 0, 1, new DBComboBox(quelle, QStringLiteral("Art"), akte::kontaktArten()), "DBComboBoxKontakteArt",
                     QStringLiteral("Art"));
    // All contact kinds fit in the drop-down without scrolling.
    art->setMaxVisibleItems(int(akte::kontaktArten().size()));
    FeldInRaster(g, 0, 2, new DBEdit(quelle, QStringLiteral("MitWem")), "DBEditKontakteMitWem", QStringLiteral("Mit wem"));
    FeldInRaster(g, 1, 0, new DBEdit(quelle, QStringLiteral("Ort")), "DBEditKontakteOrt", QStringLiteral("Ort"));
    FeldInRaster(g, 1, 1, new DBEdit(quelle, QStringLiteral("Dauer")), "DBEditKontakteDauer", QStringLiteral("Dauer (Minuten)"));
    FeldInRaster(g, 1, 2, new DBEdit(quelle, QStringLiteral("Kilometer")), "DBEditKontakteKilometer",
         QStringLiteral("Gefahrene Kilometer"));
    auto *notiz = new DBMemo(quelle, QStringLiteral("Notiz"));
    notiz->setObjectName(QStringLiteral("DBMemoKontakteNotiz"));
    notiz->setMaximumHeight(100);
    auto *notizLabel = new QLabel(MitDoppelpunkt(QStringLiteral("Notiz")));
    notizLabel->setBuddy(notiz);
    notizLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    g->addWidget(notizLabel, 2, 0);
    g->addWidget(notiz, 2, 1, 1, 5);
    v->addWidget(felder);
    // After a new record is inserted, typing starts in the time field.
    nav->setFocusAfterInsert(zeitpunkt);

    // Stretch factor 1 lets the grid take the page's spare height.
    v->addWidget(GitterMitSpalten(QStringLiteral("DBGridKontakte"), quelle,
                                  {{QStringLiteral("Zeitpunkt"), QStringLiteral("Datum und Uhrzeit"), 18, false},
                                   {QStringLiteral("Art"), QStringLiteral("Art"), 24, false},
                                   {QStringLiteral("MitWem"), QStringLiteral("Mit wem"), 24, false},
                                   {QStringLiteral("Ort"), QStringLiteral("Ort"), 20, false},
                                   {QStringLiteral("Dauer"), QStringLiteral("Dauer (Min.)"), 10, false},
                                   {QStringLiteral("Kilometer"), QStringLiteral("km"), 8, false}},
                                  160),
                 1);

    // The tab holds this scroll area, not the page itself, which is why the caption lookup tests
    // isAncestorOf.
    QScrollArea *scroll = RollbareSeite(QStringLiteral("TabSheetKontakte"), inhalt);

    // The connections below use the label as context, so they end when the label is destroyed.
    const auto aktualisieren = [anzahl, inhalt] { anzahlZeigen(anzahl, inhalt); };
    DataSource *betreute = DataModule3 ? DataModule3->dsBetreute : nullptr;
    DataSource *fristen = DataModule3 ? DataModule3->dsFristen : nullptr;
    // Data or state changes in contacts, wards or deadlines recount; absent sources are skipped.
    for (DataSource *ds : {quelle, betreute, fristen}) {
        if (!ds)
            continue;
        QObject::connect(ds, &DataSource::dataChanged, anzahl, aktualisieren);
        QObject::connect(ds, &DataSource::stateChanged, anzahl, aktualisieren);
    }
    tabs->addTab(scroll, kTitel);
    // Called only after addTab, because before it the page has no tab widget above it and the
    // caption could not be set.
    aktualisieren();
}

// Does nothing for a null menu; each call appends two more entries, whose commands do nothing
// while there is no data module.
void BerichtMenueKontakteEinrichten(TForm4 *form, QMenu *bericht) {
    if (!bericht)
        return;
    QAction *anfang = bericht->addAction(QStringLiteral("Anfangsbericht mit Vermögensverzeichnis..."));
    anfang->setObjectName(QStringLiteral("Anfangsbericht1"));
    QObject::connect(anfang, &QAction::triggered, bericht, [form] {
        if (DataModule3)
            AnfangsberichtErstellen(*DataModule3, FristErledigtSpaeterAnbieten(form, FristDokument::Anfangsbericht));
    });
    QAction *jahr = bericht->addAction(QStringLiteral("Jahresbericht..."));
    jahr->setObjectName(QStringLiteral("Jahresbericht1"));
    QObject::connect(jahr, &QAction::triggered, bericht, [form] {
        if (DataModule3)
            JahresberichtErstellen(*DataModule3, FristErledigtSpaeterAnbieten(form, FristDokument::Jahresbericht));
    });
}
