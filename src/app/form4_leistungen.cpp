// The tab of the ward's payers and their decisions.
#include "leistungentab.h"

#include "beschriftungen.h"
#include "store/datamodule.h"
#include "store/leistungen.h"
#include "store/verguetungsdaten.h"
#include "tabseite.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

DataSource *quelle(const char *name) {
    return DataModule3 ? DataModule3->findChild<DataSource *>(QLatin1String(name), Qt::FindDirectChildrenOnly)
                       : nullptr;
}

DBEdit *datumsfeld(QGridLayout *g, int zeile, int spalte, DataSource *q, const char *feldname, const QString &text) {
    auto *e = FeldInRaster(g, zeile, spalte, new DBEdit(q, QLatin1String(feldname)),
                   QStringLiteral("DBEditBescheid") + QLatin1String(feldname), text);
    e->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    return e;
}

QGridLayout *felderRaster(QWidget *felder) {
    auto *g = new QGridLayout(felder);
    g->setContentsMargins(0, 0, 0, 0);
    for (int s : {1, 3, 5})
        g->setColumnStretch(s, 1);
    return g;
}

DBNavigator *navigatorZeile(QVBoxLayout *v, DataSource *q, const char *name) {
    auto *nav = q ? new DBNavigator(q) : new DBNavigator;
    nav->setObjectName(QLatin1String(name));
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(nav);
    zeile->addStretch(1);
    v->addLayout(zeile);
    return nav;
}

// The payers of the current ward in the choice, the current decision's one chosen.
void traegerWahlFuellen(QComboBox *wahl, DataSource *bescheide) {
    const QSignalBlocker still(wahl);
    wahl->clear();
    wahl->addItem(QStringLiteral("(kein Leistungsträger gewählt)"), 0);
    if (!DataModule3)
        return;
    for (const akte::Leistungstraeger &t : LeistungstraegerLesen(*DataModule3, AktuelleBetreuteIdImFenster()))
        wahl->addItem(QStringLiteral("%1 (%2)").arg(t.name.isEmpty() ? QStringLiteral("ohne Namen") : t.name,
                                                    akte::traegerArten().at(int(t.art))),
                      t.id);
    const Dataset *ds = bescheide ? bescheide->dataSet() : nullptr;
    const Field *id = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("TraegerID")) : nullptr;
    const int i = id && !id->isNull() ? wahl->findData(id->asInteger()) : 0;
    wahl->setCurrentIndex(std::max(0, i));
}

// "Widerspruch bis 20.02.2026 (...)" and "Folgeantrag ab ..." of the ward's decisions.
void fristenZeigen(QLabel *label) {
    const int id = AktuelleBetreuteIdImFenster();
    if (!DataModule3 || id <= 0) {
        label->clear();
        return;
    }
    QStringList zeilen;
    for (const FristTermin &t : LeistungsFristen(*DataModule3, id, VerguetungsBundesland(*DataModule3),
                                                 FolgeantragWochen()))
        zeilen << QStringLiteral("%1 bis %2 – %3 – %4")
                      .arg(FristArtText(t.art), t.faellig.toString(QStringLiteral("dd.MM.yyyy")), t.zeitraum,
                           t.rechtsgrundlage);
    label->setText(zeilen.isEmpty() ? QStringLiteral("Keine offene Frist aus Bescheiden.") : zeilen.join('\n'));
}

} // namespace

void LeistungenTabAnhaengen(QTabWidget *tabs) {
    DataSource *traeger = quelle("dsLeistungstraeger");
    DataSource *bescheide = quelle("dsBescheide");
    auto *inhalt = new QWidget;
    inhalt->setObjectName(QStringLiteral("TabSheetLeistungenInhalt"));
    auto *v = new QVBoxLayout(inhalt);

    // ---- payers
    auto *tg = new QGroupBox(QStringLiteral("Leistungsträger"));
    tg->setObjectName(QStringLiteral("GroupBoxLeistungstraeger"));
    auto *tv = new QVBoxLayout(tg);
    DBNavigator *tnav = navigatorZeile(tv, traeger, "DBNavigatorLeistungstraeger");
    auto *tfelder = new QWidget;
    QGridLayout *g = felderRaster(tfelder);
    auto *art = FeldInRaster(g, 0, 0, new DBComboBox(traeger, QStringLiteral("Art"), akte::traegerArten()),
                     QStringLiteral("DBComboBoxLeistungstraegerArt"), QStringLiteral("Art"));
    art->setMaxVisibleItems(int(akte::traegerArten().size()));
    FeldInRaster(g, 0, 1, new DBEdit(traeger, QStringLiteral("Name")), QStringLiteral("DBEditLeistungstraegerName"),
         QStringLiteral("Name"));
    FeldInRaster(g, 0, 2, new DBEdit(traeger, QStringLiteral("Aktenzeichen")),
         QStringLiteral("DBEditLeistungstraegerAktenzeichen"), QStringLiteral("Aktenzeichen des Trägers"));
    FeldInRaster(g, 1, 0, new DBEdit(traeger, QStringLiteral("Anschrift")), QStringLiteral("DBEditLeistungstraegerAnschrift"),
         QStringLiteral("Anschrift"));
    FeldInRaster(g, 1, 1, new DBEdit(traeger, QStringLiteral("Kontakt")), QStringLiteral("DBEditLeistungstraegerKontakt"),
         QStringLiteral("Ansprechpartner, Telefon, E-Mail"));
    tv->addWidget(tfelder);
    tnav->setFocusAfterInsert(art);
    tv->addWidget(GitterMitSpalten(QStringLiteral("DBGridLeistungstraeger"), traeger, {{QStringLiteral("Art"), QStringLiteral("Art"), 18, false, akte::traegerArten()},
                         {QStringLiteral("Name"), QStringLiteral("Name"), 28, false},
                         {QStringLiteral("Aktenzeichen"), QStringLiteral("Aktenzeichen"), 16, false},
                         {QStringLiteral("Anschrift"), QStringLiteral("Anschrift"), 30, false},
                         {QStringLiteral("Kontakt"), QStringLiteral("Kontakt"), 24, false}}, 120), 1);
    v->addWidget(tg, 1);

    // ---- decisions
    auto *bg = new QGroupBox(QStringLiteral("Bescheide"));
    bg->setObjectName(QStringLiteral("GroupBoxBescheide"));
    auto *bv = new QVBoxLayout(bg);
    DBNavigator *bnav = navigatorZeile(bv, bescheide, "DBNavigatorBescheide");
    auto *bfelder = new QWidget;
    g = felderRaster(bfelder);
    auto *wahl = FeldInRaster(g, 0, 0, new QComboBox, QStringLiteral("ComboBoxBescheidTraeger"),
                      QStringLiteral("Leistungsträger"));
    FeldInRaster(g, 0, 1, new DBEdit(bescheide, QStringLiteral("Gegenstand")), QStringLiteral("DBEditBescheidGegenstand"),
         QStringLiteral("Gegenstand"));
    FeldInRaster(g, 0, 2, new DBEdit(bescheide, QStringLiteral("BetragMonat")), QStringLiteral("DBEditBescheidBetragMonat"),
         QStringLiteral("Betrag je Monat"));
    datumsfeld(g, 1, 0, bescheide, "Datum", QStringLiteral("Datum des Bescheids"));
    datumsfeld(g, 1, 1, bescheide, "AufgabeZurPost", QStringLiteral("Zur Post gegeben am"));
    datumsfeld(g, 1, 2, bescheide, "Zugang", QStringLiteral("Zugegangen am (falls später)"));
    datumsfeld(g, 2, 0, bescheide, "ZeitraumVon", QStringLiteral("Bewilligt vom"));
    datumsfeld(g, 2, 1, bescheide, "ZeitraumBis", QStringLiteral("Bewilligt bis"));
    FeldInRaster(g, 2, 2, new DBComboBox(bescheide, QStringLiteral("Status"), akte::bescheidStatusTexte()),
         QStringLiteral("DBComboBoxBescheidStatus"), QStringLiteral("Stand"));
    auto *ohne = new DBCheckBox(QStringLiteral("ohne Rechtsbehelfsbelehrung (Widerspruch ein Jahr lang möglich)"),
                                bescheide, QStringLiteral("OhneRechtsbehelfsbelehrung"));
    ohne->setObjectName(QStringLiteral("DBCheckBoxBescheidOhneBelehrung"));
    g->addWidget(ohne, 3, 1, 1, 5);
    bv->addWidget(bfelder);
    bnav->setFocusAfterInsert(wahl);
    bv->addWidget(GitterMitSpalten(QStringLiteral("DBGridBescheide"), bescheide, {{QStringLiteral("Datum"), QStringLiteral("Datum"), 11, false},
                         {QStringLiteral("Gegenstand"), QStringLiteral("Gegenstand"), 26, false},
                         {QStringLiteral("BetragMonat"), QStringLiteral("Betrag je Monat"), 14, false},
                         {QStringLiteral("ZeitraumVon"), QStringLiteral("Bewilligt vom"), 11, false},
                         {QStringLiteral("ZeitraumBis"), QStringLiteral("Bewilligt bis"), 11, false},
                         {QStringLiteral("Status"), QStringLiteral("Stand"), 22, false, akte::bescheidStatusTexte()}}, 120), 1);
    auto *fristen = new QLabel;
    fristen->setObjectName(QStringLiteral("LabelBescheidFristen"));
    fristen->setWordWrap(true);
    fristen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bv->addWidget(fristen);
    v->addWidget(bg, 1);

    // The choice writes the payer's key into the current decision, as typing would.
    QObject::connect(wahl, &QComboBox::activated, wahl, [wahl, bescheide](int i) {
        Dataset *ds = bescheide ? bescheide->dataSet() : nullptr;
        if (!ds || !ds->isActive())
            return;
        if (ds->state() == DatasetState::Browse) {
            if (ds->isEmpty())
                return;
            ds->edit();
        }
        ds->fieldByName(QStringLiteral("TraegerID"))->setValue(wahl->itemData(i).toInt());
    });
    const auto aktualisieren = [wahl, bescheide, fristen] {
        traegerWahlFuellen(wahl, bescheide);
        if (bescheide && bescheide->dataSet() && bescheide->dataSet()->state() == DatasetState::Browse)
            fristenZeigen(fristen);
    };
    for (DataSource *q : {traeger, bescheide})
        if (q)
            QObject::connect(q, &DataSource::dataChanged, wahl, aktualisieren);
    if (DataModule3 && DataModule3->dsBetreute)
        QObject::connect(DataModule3->dsBetreute, &DataSource::dataChanged, wahl, aktualisieren);
    aktualisieren();

    QScrollArea *scroll = RollbareSeite(QStringLiteral("TabSheetLeistungen"), inhalt);
    tabs->addTab(scroll, QStringLiteral("Leistungen"));
}
