// The tab of the ward's payers and their decisions.
#include "leistungentab.h"

#include "beschriftungen.h"
#include "leistungsbriefe.h"
#include "akte/kategorien.h"
#include "platform/clock.h"
#include "basis/apperror.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"
#include "store/datamodule.h"
#include "store/datafiles.h"
#include "store/leistungen.h"
#include "store/posteingang.h"
#include "store/spalten.h"
#include "store/verguetungsdaten.h"
#include "tabseite.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Finds a DataSource by object name among DataModule3's direct children only. It returns nullptr
// when there is no module or no such child, and the widgets are then built without a source.
DataSource *quelle(const char *name) {
    return DataModule3 ? DataModule3->findChild<DataSource *>(QLatin1String(name), Qt::FindDirectChildrenOnly)
                       : nullptr;
}

// Creates a field-bound edit and places it with FeldInRaster under the name "DBEditBescheid" plus
// the field name, so "Datum" becomes DBEditBescheidDatum.
DBEdit *datumsfeld(QGridLayout *g, int zeile, int spalte, DataSource *q, const char *feldname, const QString &text) {
    auto *e = FeldInRaster(g, zeile, spalte, new DBEdit(q, QLatin1String(feldname)),
                   QStringLiteral("DBEditBescheid") + QLatin1String(feldname), text);
    e->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    return e;
}

// No margins, and columns 1, 3 and 5 take the spare width while columns 0, 2 and 4 keep their
// natural size.
QGridLayout *felderRaster(QWidget *felder) {
    auto *g = new QGridLayout(felder);
    g->setContentsMargins(0, 0, 0, 0);
    for (int s : {1, 3, 5})
        g->setColumnStretch(s, 1);
    return g;
}

// The navigator sits in its own row with trailing stretch, so it stays left-aligned at its natural
// width. Without a source it is created unbound.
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
    // Blocks the combo's signals during clear, addItem and setCurrentIndex, so the refill fires no
    // index-change notifications.
    const QSignalBlocker still(wahl);
    wahl->clear();
    // Item 0 carries the key 0 for "no payer". It is also the fallback when the decision's payer
    // is not in the list.
    wahl->addItem(QStringLiteral("(kein Leistungsträger gewählt)"), 0);
    if (!DataModule3)
        return;
    // Each payer of the current ward appears as "name (kind)", with the kind text taken from
    // traegerArten() at the enum's index; an empty name is shown as "ohne Namen".
    for (const akte::Leistungstraeger &t : LeistungstraegerLesen(*DataModule3, AktuelleBetreuteIdImFenster()))
        wahl->addItem(QStringLiteral("%1 (%2)").arg(t.name.isEmpty() ? QStringLiteral("ohne Namen") : t.name,
                                                    akte::traegerArten().at(int(t.art))),
                      t.id);
    const Dataset *ds = bescheide ? bescheide->dataSet() : nullptr;
    // TraegerID is read only from an active, non-empty decisions dataset.
    const Field *id = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("TraegerID")) : nullptr;
    // findData gives -1 for a key that is not among this ward's payers. For example, a TraegerID 7
    // that belongs to no listed payer gives -1, and max(0, -1) selects the "no payer" entry.
    const int i = id && !id->isNull() ? wahl->findData(id->asInteger()) : 0;
    wahl->setCurrentIndex(std::max(0, i));
}

// "Widerspruch bis 20.02.2026 (...)" and "Folgeantrag ab ..." of the ward's decisions.
void fristenZeigen(QLabel *label) {
    // With no module or no current ward (id <= 0) the label is emptied.
    const int id = AktuelleBetreuteIdImFenster();
    if (!DataModule3 || id <= 0) {
        label->clear();
        return;
    }
    QStringList zeilen;
    // One line per deadline: kind, due date, period and legal basis. The state for the fees and
    // the number of weeks for a follow-up application decide which deadlines are computed.
    for (const FristTermin &t : LeistungsFristen(*DataModule3, id, VerguetungsBundesland(*DataModule3),
                                                 FolgeantragWochen()))
        zeilen << QStringLiteral("%1 bis %2 – %3 – %4")
                      .arg(FristArtText(t.art), t.faellig.toString(QStringLiteral("dd.MM.yyyy")), t.zeitraum,
                           t.rechtsgrundlage);
    // An empty result shows an explicit sentence instead of a blank label.
    label->setText(zeilen.isEmpty() ? QStringLiteral("Keine offene Frist aus Bescheiden.") : zeilen.join('\n'));
}

// The co-payments of the current year against the limit, and what to do when it is reached.
void zuzahlungenZeigen(QLabel *label) {
    const int id = AktuelleBetreuteIdImFenster();
    if (!DataModule3 || id <= 0) {
        label->clear();
        return;
    }
    // The year comes from the program's clock service, not from the system date directly.
    const int jahr = clockNow().date().year();
    const akte::Zuzahlungsstand z = ZuzahlungsstandLesen(*DataModule3, id, jahr);
    const QString bisher = QStringLiteral("Zuzahlungen %1 laut Kassenbuch (Kategorie „%2“): %3.")
                               .arg(jahr)
                               .arg(akte::kKategorieZuzahlungen, z.zuzahlungen.textMitEuro());
    // When the limit cannot be computed, its error text follows the sum instead of a limit line.
    if (!z.grenze.ok()) {
        label->setText(bisher + QLatin1Char(' ') + z.grenze.fehler);
        return;
    }
    const QString grenze = QStringLiteral("Belastungsgrenze %1 (%2 % von %3; %4).")
                               .arg(z.grenze.grenze.textMitEuro())
                               .arg(z.grenze.prozent)
                               .arg(z.grenze.einkommen.textMitEuro(), z.grenze.rechtsgrundlage);
    // Once the limit is reached, advice replaces the remainder.
    if (z.erreicht()) {
        label->setText(bisher + QLatin1Char(' ') + grenze +
                       QStringLiteral("\nDie Belastungsgrenze ist erreicht: Bitte bei der Krankenkasse die Befreiung von "
                                      "den Zuzahlungen für den Rest des Jahres beantragen (Vorlage „Antrag auf "
                                      "Zuzahlungsbefreiung“)."));
        return;
    }
    // Remainder = limit minus co-payments paid; for example, a limit of 120 and payments of 45
    // give 75.
    akte::Geld rest = z.grenze.grenze;
    rest -= z.zuzahlungen;
    label->setText(bisher + QLatin1Char(' ') + grenze +
                   QStringLiteral(" Bis zur Befreiung fehlen noch %1.").arg(rest.textMitEuro()));
}

// Chronically ill and the gross income for the limit, and where the co-payments stand.
QGroupBox *zuzahlungsGruppe(DataSource *angaben, QLabel *&stand) {
    auto *gruppe = new QGroupBox(QStringLiteral("Zuzahlungen zur Krankenversicherung"));
    gruppe->setObjectName(QStringLiteral("GroupBoxZuzahlungen"));
    auto *v = new QVBoxLayout(gruppe);
    auto *felder = new QWidget;
    QGridLayout *g = felderRaster(felder);
    FeldInRaster(g, 0, 0, new DBEdit(angaben, QStringLiteral("Bruttoeinnahmen")), QStringLiteral("DBEditBruttoeinnahmen"),
                 QStringLiteral("Bruttoeinnahmen im Jahr (ohne Sozialhilfe/Bürgergeld)"));
    auto *chronisch = new DBCheckBox(QStringLiteral("chronisch krank (Belastungsgrenze 1 %)"), angaben,
                                     QStringLiteral("ChronischKrank"));
    chronisch->setObjectName(QStringLiteral("DBCheckBoxChronischKrank"));
    g->addWidget(chronisch, 0, 2, 1, 2);
    v->addWidget(felder);
    // The label is handed back through the reference so the tab's refresh can fill it; the group's
    // layout owns it.
    stand = new QLabel;
    stand->setObjectName(QStringLiteral("LabelZuzahlungen"));
    stand->setWordWrap(true);
    stand->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(stand);
    return gruppe;
}

// Keeps the choice by template key across a refill. A key that is no longer offered gives -1, and
// the first template is selected. A null combo is ignored, because the tab-change handler finds
// its combo by name.
void vorlagenFuellen(QComboBox *wahl) {
    if (!wahl)
        return;
    const QString vorher = wahl->currentData().toString();
    wahl->clear();
    for (const auto &[titel, schluessel] : BriefvorlagenZurWahl())
        wahl->addItem(titel, schluessel);
    wahl->setCurrentIndex(std::max(0, wahl->findData(vorher)));
}

// Creates a named push button appended to the given row.
QPushButton *knopf(QHBoxLayout *zeile, const char *name, const QString &text) {
    auto *k = new QPushButton(text);
    k->setObjectName(QLatin1String(name));
    zeile->addWidget(k);
    return k;
}

// Letters from the case file: a template to the current payer, the notice of
// appointment to everybody, the guardian's template folder and certificate.
QGroupBox *briefGruppe(DataSource *angaben) {
    // Builds three rows: template choice with write and folder buttons, the notice to all
    // recipients, and the certificate field with its file chooser.
    auto *gruppe = new QGroupBox(QStringLiteral("Briefe"));
    gruppe->setObjectName(QStringLiteral("GroupBoxLeistungsbriefe"));
    auto *v = new QVBoxLayout(gruppe);
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(new QLabel(QStringLiteral("Vorlage:")));
    auto *wahl = new QComboBox;
    wahl->setObjectName(QStringLiteral("ComboBoxBriefvorlage"));
    vorlagenFuellen(wahl);
    zeile->addWidget(wahl, 1);
    QPushButton *schreiben = knopf(zeile, "ButtonBriefSchreiben", QStringLiteral("Brief an den gewählten Leistungsträger"));
    QPushButton *ordner = knopf(zeile, "ButtonBriefvorlagenOrdner", QStringLiteral("Ordner eigener Vorlagen …"));
    v->addLayout(zeile);

    auto *zeile2 = new QHBoxLayout;
    QPushButton *alle = knopf(zeile2, "ButtonBestellungsanzeigeAnAlle",
                              QStringLiteral("Bestellungsanzeige an alle Leistungsträger, Banken und die Einrichtung"));
    zeile2->addStretch(1);
    v->addLayout(zeile2);

    auto *felder = new QWidget;
    QGridLayout *g = felderRaster(felder);
    auto *urkunde = FeldInRaster(g, 0, 0, new DBEdit(angaben, QStringLiteral("Bestellungsurkunde")),
                                 QStringLiteral("DBEditBestellungsurkunde"), QStringLiteral("Bestellungsurkunde (Datei)"));
    auto *urkundeWaehlen = new QPushButton(QStringLiteral("Datei wählen …"));
    urkundeWaehlen->setObjectName(QStringLiteral("ButtonBestellungsurkundeWaehlen"));
    g->addWidget(urkundeWaehlen, 0, 2);
    v->addWidget(felder);

    // Each connection uses a widget of the group as context, so it ends when that widget is
    // destroyed.
    QObject::connect(schreiben, &QPushButton::clicked, wahl,
                     [wahl] { LeistungsbriefSchreiben(wahl->currentData().toString()); });
    QObject::connect(alle, &QPushButton::clicked, alle, [] { BestellungsanzeigeAnAlle(); });
    QObject::connect(ordner, &QPushButton::clicked, wahl, [wahl] {
        // Asks for the folder starting from the current template folder. A cancelled dialog
        // changes nothing.
        const QString gewaehlt = fileDialogs().folderName(
            {QStringLiteral("Ordner der eigenen Briefvorlagen wählen"), {}, {}, {}, BriefvorlagenOrdner()});
        if (gewaehlt.isEmpty())
            return;
        try {
            // If setting the folder fails, the message is shown and the list is still refilled, so
            // it reflects whatever folder is now in effect.
            BriefvorlagenOrdnerSetzen(gewaehlt);
        } catch (const std::exception &e) {
            messages().showMessage(failureText(e));
        }
        vorlagenFuellen(wahl);
    });
    QObject::connect(urkundeWaehlen, &QPushButton::clicked, urkunde, [urkunde, angaben] {
        Dataset *ds = angaben ? angaben->dataSet() : nullptr;
        // Nothing happens without an active dataset or without a current ward.
        if (!ds || !ds->isActive() || AktuelleBetreuteIdImFenster() <= 0)
            return;
        const QString datei = fileDialogs().openFileName(
            {QStringLiteral("Bestellungsurkunde wählen"),
             QStringLiteral("PDF oder Bild (*.pdf *.PDF *.jpg *.jpeg *.png *.tif *.tiff);;Alle Dateien (*)"), {}, {}, {}});
        if (datei.isEmpty())
            return;
        try {
            // A ward without a record gets one inserted, a browsed record is switched to edit, and
            // a record already being edited is written as it is. post() then stores the path at
            // once.
            if (ds->isEmpty())
                ds->insert();
            else if (ds->state() == DatasetState::Browse)
                ds->edit();
            ds->fieldByName(QStringLiteral("Bestellungsurkunde"))->setValue(datei);
            ds->post();
        } catch (const std::exception &e) {
            messages().showMessage(failureText(e));
        }
    });
    return gruppe;
}

} // namespace

// Writes one line for every stored ward that has an upcoming deadline, not only the current ward,
// for the overview page. The label is emptied when there is none.
void LeistungsfristenImUeberblickZeigen(QLabel *label) {
    if (!label)
        return;
    const TDataModule3 *m = DataModule3;
    if (!m || !m->cdsBetreute || !m->cdsBetreute->isActive()) {
        label->clear();
        return;
    }
    // Keyed by ward id, with one next deadline per ward, measured from today's date of the clock
    // service.
    const QHash<int, FristTermin> naechste =
        NaechsteLeistungsfristen(*m, VerguetungsBundesland(*m), FolgeantragWochen(), clockNow().date());
    QStringList zeilen;
    const Spalten s(m->cdsBetreute);
    // Column indexes are resolved once and then used for every row.
    const int id = s.spalte({"BetreuteID"}), vn = s.spalte({"Vorname"}), nn = s.spalte({"Nachname"});
    // Wards without an entry in the hash are skipped.
    m->cdsBetreute->forEachStored([&](const RowTable &t, size_t r) {
        const auto it = naechste.constFind(Spalten::zahl(t, r, id));
        if (it == naechste.cend())
            return;
        // Both parts and the result are trimmed, so a missing first name gives the last name
        // alone, without a leading space.
        const QString name = (Spalten::text(t, r, vn).trimmed() + QLatin1Char(' ') + Spalten::text(t, r, nn).trimmed()).trimmed();
        zeilen << QStringLiteral("%1: %2 bis %3 – %4")
                      .arg(name, FristArtText(it->art), it->faellig.toString(QStringLiteral("dd.MM.yyyy")), it->zeitraum);
    });
    label->setText(zeilen.isEmpty() ? QString()
                                    : QStringLiteral("Nächste Fristen aus Bescheiden:\n") + zeilen.join(QLatin1Char('\n')));
}

// Builds the "Leistungen" tab from four groups (payers, decisions, co-payments, letters) and ties
// one refresh to data changes and to showing the page. The sources are found by name and may be
// null.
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
    // Enough visible items to show every kind without scrolling.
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
    // After an insert the cursor goes to the kind of the new payer.
    tnav->setFocusAfterInsert(art);
    // Each column gives field, title, width and a flag. The Art and Status columns also get the
    // same text lists as their combo boxes.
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
    // The payer choice is a plain combo bound to no field: traegerWahlFuellen fills it, and the
    // activated handler below writes the key.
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
    // The check box spans columns 1 to 5 of row 3.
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
    // A decision recorded from a letter of the post: the letter itself.
    auto *brief = new QPushButton(QStringLiteral("Brief des Bescheids öffnen"));
    brief->setObjectName(QStringLiteral("ButtonBescheidBrief"));
    bv->addWidget(brief, 0, Qt::AlignLeft);
    // Finds the post entry of the current decision by BescheidID. Without a module or with an
    // inactive or empty dataset it returns an empty entry.
    const auto briefDesBescheids = [bescheide]() -> PostEintrag {
        const Dataset *ds = bescheide ? bescheide->dataSet() : nullptr;
        if (!DataModule3 || !ds || !ds->isActive() || ds->isEmpty())
            return {};
        return PostZumBescheid(*DataModule3, ds->fieldByName(QStringLiteral("BescheidID"))->asInteger());
    };
    QObject::connect(brief, &QPushButton::clicked, brief, [briefDesBescheids] {
        const PostEintrag p = briefDesBescheids();
        // The file is resolved against the data directory. An entry without a positive id does
        // nothing; a message appears only when opening fails.
        if (p.id > 0 && !shell().openFile(QDir(DataDir()).filePath(PostDatei(p))))
            messages().showMessage(QStringLiteral("Der Brief „%1“ konnte nicht geöffnet werden.").arg(p.betreff));
    });
    v->addWidget(bg, 1);
    DataSource *angaben = quelle("dsLeistungsangaben");
    QLabel *zuzahlungen = nullptr;
    v->addWidget(zuzahlungsGruppe(angaben, zuzahlungen));
    v->addWidget(briefGruppe(angaben));

    // The choice writes the payer's key into the current decision, as typing would.
    QObject::connect(wahl, &QComboBox::activated, wahl, [wahl, bescheide](int i) {
        // Writes only into an active dataset. In Browse an empty dataset ignores the choice,
        // otherwise the record goes into edit. The value is not posted here, and item 0 writes the
        // key 0.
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
    // Deadlines are refreshed only in Browse, not while a decision is being edited or inserted;
    // the same holds for the co-payments of the details, which are also shown when there is no
    // dataset.
    const auto aktualisieren = [tabs, wahl, bescheide, fristen, angaben, zuzahlungen, brief, briefDesBescheids] {
        traegerWahlFuellen(wahl, bescheide);
        brief->setEnabled(briefDesBescheids().id > 0);
        if (bescheide && bescheide->dataSet() && bescheide->dataSet()->state() == DatasetState::Browse) {
            fristenZeigen(fristen);
            LeistungsfristenImUeberblickZeigen(
                tabs->window()->findChild<QLabel *>(QStringLiteral("LabelUebersichtLeistungsfristen")));
        }
        if (!angaben || !angaben->dataSet() || angaben->dataSet()->state() == DatasetState::Browse)
            zuzahlungenZeigen(zuzahlungen);
    };
    // Booking-protocol changes are included because the co-payments are read from the ledger. The
    // context `wahl` ends these connections with the tab.
    for (DataSource *q : {traeger, bescheide, angaben, DataModule3 ? DataModule3->dsBuchgProtok : nullptr})
        if (q)
            QObject::connect(q, &DataSource::dataChanged, wahl, aktualisieren);
    if (DataModule3 && DataModule3->dsBetreute)
        QObject::connect(DataModule3->dsBetreute, &DataSource::dataChanged, wahl, aktualisieren);
    // Fills the page once before it is first shown.
    aktualisieren();

    QScrollArea *scroll = RollbareSeite(QStringLiteral("TabSheetLeistungen"), inhalt);
    tabs->addTab(scroll, QStringLiteral("Leistungen"));
    // Categories are assigned in the ledger's own file: the page reads the sums when shown.
    // The guardian may have put new templates into his folder meanwhile.
    QObject::connect(tabs, &QTabWidget::currentChanged, scroll, [tabs, scroll, aktualisieren](int i) {
        if (tabs->widget(i) != scroll)
            return;
        aktualisieren();
        // The template combo is found by its object name inside the page.
        vorlagenFuellen(scroll->findChild<QComboBox *>(QStringLiteral("ComboBoxBriefvorlage")));
    });
}
