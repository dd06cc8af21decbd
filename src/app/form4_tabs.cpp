// The main window's surface: the ward selector above the tabs and the ten tab pages
// with their groups, bound fields, grids and buttons.
#include "form4.h"
#include "buchungszuordnungleiste.h"
#include "fristentabelle.h"
#include "gerichtspostdialog.h"
#include "gerichtspostempfang.h"
#include "kontaktetab.h"
#include "leistungentab.h"

#include "beschriftungen.h"
#include "store/aktenlesen.h"
#include "store/berechnung.h"
#include "store/buchungsbuch.h"
#include "store/datamodule.h"
#include "app/betreutenfilterleiste.h"
#include "app/suchleiste.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A component-name part from a caption or field name: umlauts spelled out, words
// joined with capitals, everything but letters and digits dropped.
QString bezeichner(const QString &text) {
    // Umlauts are spelled out first, because the loop below keeps only ASCII characters and would
    // otherwise drop them. For example, "Persönliche Daten" becomes "PersoenlicheDaten",
    // "Telefon/Berichtzeitraum" becomes "TelefonBerichtzeitraum" and "Letzter Besuch:" becomes
    // "LetzterBesuch".
    QString s = text;
    s.replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("ö"), QStringLiteral("oe"));
    s.replace(QStringLiteral("ü"), QStringLiteral("ue")).replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    s.replace(QStringLiteral("Ö"), QStringLiteral("Oe")).replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    s.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    QString r;
    bool wortAnfang = true;
    // std::as_const keeps the range-for from detaching the implicitly shared QString.
    for (const QChar c : std::as_const(s)) {
        // Only the first character of a word is raised to upper case and the rest stay as written,
        // so "NZS" stays "NZS" and "Konto 2" becomes "Konto2".
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            r += wortAnfang ? c.toUpper() : c;
            wortAnfang = false;
        } else {
            // Any dropped character, such as a space, colon, slash or non-ASCII letter, starts a
            // new word.
            wortAnfang = true;
        }
    }
    return r;
}

// What the guardian reads for a field: its display label, else its name.
QString feldBeschriftung(DataSource *quelle, const QString &feld) {
    // A null source, a source without dataset or an unknown field falls back to the trimmed field
    // name itself.
    Dataset *ds = quelle ? quelle->dataSet() : nullptr;
    if (const Field *f = ds ? ds->findField(feld.trimmed()) : nullptr)
        return f->displayLabel();
    return feld.trimmed();
}

QString quellenKurz(const DataSource *quelle) {
    if (!quelle)
        return {};
    const QString n = quelle->objectName();
    // The "ds" prefix is cut off, so "dsBetreute" gives "Betreute". Other names are kept whole,
    // and a null source gives an empty string.
    return n.startsWith(QLatin1String("ds")) ? n.mid(2) : n;
}

// Label/control pairs, `paare` pairs per row; the control columns take the width.
class Raster {
public:
    // Pair p uses grid column 2p for its label and 2p+1 for its control. With three pairs the
    // controls sit in columns 1, 3 and 5, and only those columns stretch.
    Raster(QGridLayout *gitter, int paare) : m_gitter(gitter), m_paare(paare) {
        for (int p = 0; p < paare; ++p)
            m_gitter->setColumnStretch(2 * p + 1, 1);
    }
    // A pair; `breite` pairs wide. Without label the label cell stays empty.
    void paar(QLabel *label, QWidget *control, int breite = 1) {
        // A width below 1 or above the pair count is clamped, so an oversized request takes the
        // whole row.
        breite = std::clamp(breite, 1, m_paare);
        // A pair that does not fit in the rest of the row starts a new row and leaves the
        // remaining cells empty.
        if (m_spalte + breite > m_paare)
            neueZeile();
        if (label)
            m_gitter->addWidget(label, m_zeile, 2 * m_spalte);
        // The control spans 2·breite−1 columns, which covers the label columns of the pairs it
        // swallows. Two pairs wide from column 0 gives columns 1 to 3.
        m_gitter->addWidget(control, m_zeile, 2 * m_spalte + 1, 1, 2 * breite - 1);
        m_spalte += breite;
        // A full row wraps at once, so after the last pair of a row m_spalte is 0 and m_zeile
        // already points at the next, still empty, row.
        if (m_spalte >= m_paare)
            neueZeile();
    }
    // A control across the whole row.
    void zeile(QWidget *control) {
        // A half-filled row is closed first, so the full-width control always starts at column 0
        // of a fresh row.
        if (m_spalte > 0)
            neueZeile();
        m_gitter->addWidget(control, m_zeile, 0, 1, 2 * m_paare);
        neueZeile();
    }
    void neueZeile() {
        ++m_zeile;
        m_spalte = 0;
    }
    // Free space below the last row, so that the rows keep their height.
    void letzteZeileDehnen() {
        // After an automatic wrap the current row is already empty, so the stretch goes to the
        // empty row below the last one and not to a row with controls.
        if (m_spalte > 0)
            neueZeile();
        m_gitter->setRowStretch(m_zeile, 1);
    }

private:
    QGridLayout *m_gitter;
    int m_paare;
    int m_zeile = 0;
    int m_spalte = 0;
};

// Options for Seite::edit. Only the helper functions below fill them, so each call sets just one
// or two of them.
struct Angaben {
    QString label;        // empty: the field name
    bool readOnly = false;
    QString hinweis;      // tooltip and placeholder
    // A fixed name replaces only the control's generated name; its label keeps the generated
    // "Label…" name.
    const char *name = nullptr; // component name when it is a fixed one
};

Angaben mitLabel(const QString &label) {
    Angaben a;
    a.label = label;
    return a;
}
// The label is optional here; empty keeps the field's display label.
Angaben nurLesen(const QString &label = {}) {
    Angaben a = mitLabel(label);
    a.readOnly = true;
    return a;
}
Angaben mitHinweis(const QString &hinweis) {
    Angaben a;
    a.hinweis = hinweis;
    return a;
}
Angaben mitName(const char *name, const QString &label = {}) {
    Angaben a = mitLabel(label);
    a.name = name;
    return a;
}

// Builds and names the controls of one tab page. Controls bound to the page's own
// data source are named after it ("DBEditBetreuteVorname"); others carry the page
// in front ("DBEditEinrichtungAmtsgerichtNZS").
class Seite {
public:
    // m_kurz prefixes every group and control name of the page; m_haupt decides which controls
    // need the page name in front.
    Seite(QString kurz, DataSource *haupt) : m_kurz(std::move(kurz)), m_haupt(haupt) {}

    QString name(const char *art, DataSource *quelle, const QString &feld) const {
        const QString q = quellenKurz(quelle);
        // On the page "Betreute" with source dsBetreute and field "Vorname" this gives
        // "DBEditBetreuteVorname". dsAmtsgericht's "NZS" on "Einrichtung" gives
        // "DBEditEinrichtungAmtsgerichtNZS". Without a data module every source and m_haupt are
        // null, so the prefix is empty and the name shrinks to "DBEditVorname".
        const QString vorn = (quelle == m_haupt || q == m_kurz) ? q : m_kurz + q;
        return QLatin1String(art) + vorn + bezeichner(feld);
    }

    // Form labels end in a colon, whether the text brings one or not.
    QLabel *label(const QString &text, QWidget *buddy, const QString &name) const {
        auto *l = new QLabel(MitDoppelpunkt(text));
        l->setObjectName(name);
        // The buddy lets the label's mnemonic move focus to the control.
        l->setBuddy(buddy);
        return l;
    }

    DBEdit *edit(Raster &r, DataSource *quelle, const QString &feld, const Angaben &a = {}, int breite = 1,
                 QWidget *daneben = nullptr) const {
        // The edit is bound to the source and field at construction; a null source is passed on as
        // it is.
        auto *e = new DBEdit(quelle, feld);
        e->setObjectName(a.name ? QString::fromLatin1(a.name) : name("DBEdit", quelle, feld));
        if (a.readOnly)
            e->setReadOnly(true);
        if (!a.hinweis.isEmpty()) {
            e->setToolTip(a.hinweis);
            e->setPlaceholderText(a.hinweis);
        }
        QWidget *control = e;
        // With a companion widget, such as a button or a checkbox, the edit and the widget share a
        // margin-free container in which the edit takes the spare width. The raster places the
        // container, but the label's buddy and the returned pointer remain the edit.
        if (daneben) {
            control = new QWidget;
            auto *h = new QHBoxLayout(control);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e, 1);
            h->addWidget(daneben);
        }
        // An explicit label wins; otherwise the dataset's display label is used, or the field
        // name.
        r.paar(label(a.label.isEmpty() ? feldBeschriftung(quelle, feld) : a.label, e, name("Label", quelle, feld)), control,
               breite);
        return e;
    }

    // Unlike edit, the label text is required here and has no fallback to the field's display
    // label.
    DBComboBox *combo(Raster &r, DataSource *quelle, const QString &feld, const QStringList &werte,
                      const QString &labelText, int breite = 1) const {
        auto *c = new DBComboBox(quelle, feld, werte);
        c->setObjectName(name("DBComboBox", quelle, feld));
        r.paar(label(labelText, c, name("Label", quelle, feld)), c, breite);
        return c;
    }

    // The box is only built and named; the caller places it, with or without a raster.
    DBCheckBox *check(const QString &caption, DataSource *quelle, const QString &feld) const {
        auto *c = new DBCheckBox(caption, quelle, feld);
        c->setObjectName(name("DBCheckBox", quelle, feld));
        return c;
    }

    DBMemo *memo(DataSource *quelle, const QString &feld) const {
        auto *m = new DBMemo(quelle, feld);
        m->setObjectName(name("DBMemo", quelle, feld));
        m->setMinimumHeight(80);
        return m;
    }

    // The Raster holds only the grid pointer and two counters, so the copy returned here still
    // places into this group's grid. Names follow the title, for example
    // "GroupBoxEinrichtungKontakt".
    std::pair<QGroupBox *, Raster> gruppe(const QString &titel, int paare) const {
        auto *g = new QGroupBox(titel);
        g->setObjectName(QStringLiteral("GroupBox") + m_kurz + bezeichner(titel));
        auto *gitter = new QGridLayout(g);
        return {g, Raster(gitter, paare)};
    }

    // A group holding only a memo (the "Bemerkungen" groups).
    QGroupBox *memoGruppe(const QString &titel, DataSource *quelle, const QString &feld, DBMemo **memoOut = nullptr) const {
        auto *g = new QGroupBox(titel);
        g->setObjectName(QStringLiteral("GroupBox") + m_kurz + bezeichner(titel));
        auto *v = new QVBoxLayout(g);
        DBMemo *m = memo(quelle, feld);
        v->addWidget(m);
        // The out-parameter lets a caller adjust the memo afterwards, as the "Aufgabenkreise"
        // tooltip and the unwrapped memo of "Einrichtung" do.
        if (memoOut)
            *memoOut = m;
        return g;
    }

    // The page's short name, as used in every generated name.
    const QString &kurz() const { return m_kurz; }

private:
    QString m_kurz;
    DataSource *m_haupt;
};

// "Keine Organspende" and "Ja, ..." exclude each other: ticking one clears the other.
// A stored record that holds both is shown as it is, with a warning beneath, until the
// guardian decides.
void organspendeAusschliesslich(QWidget *seite, QVBoxLayout *v) {
    // The boxes are found by the names Seite generates on the page "PAVerfuegung". Without a data
    // module those names lack the page part, nothing is found and the function returns with
    // neither warning nor link.
    auto *nein = seite->findChild<DBCheckBox *>(QStringLiteral("DBCheckBoxPAVerfuegungKeineOrganspende"));
    auto *ja = seite->findChild<DBCheckBox *>(QStringLiteral("DBCheckBoxPAVerfuegungOrganspendeJa"));
    if (!nein || !ja)
        return;
    auto *warnung = new QLabel(QStringLiteral("Widersprüchliche Angabe: „Keine Organspende“ und „Ja, ich möchte "
                                              "meine Organe spenden!“ sind beide angekreuzt. Bitte eine Angabe wählen."));
    warnung->setObjectName(QStringLiteral("LabelOrganspendeWiderspruch"));
    warnung->setWordWrap(true);
    QFont fett = warnung->font();
    fett.setBold(true);
    warnung->setFont(fett);
    // The warning starts hidden and is switched only by the toggled connections below.
    warnung->setVisible(false);
    v->addWidget(warnung);
    const auto pruefen = [nein, ja, warnung] { warnung->setVisible(nein->isChecked() && ja->isChecked()); };
    // Each direction gets its own connection: the clicked box is first and the other second.
    for (auto [box, andere] : {std::pair{nein, ja}, std::pair{ja, nein}}) {
        QObject::connect(box, &QAbstractButton::clicked, andere, [box, andere](bool an) {
            // clicked fires only for user clicks and click(). Ticking "nein" while "ja" is set
            // calls ja->click(), which unticks "ja"; that emits ja's clicked with an == false, so
            // the handler on "ja" stops and no loop follows.
            if (an && box->isChecked() && andere->isChecked())
                andere->click(); // through the box, so that the field is written like any click
        });
        // toggled also fires when a stored record changes the checked state, so the warning
        // follows record changes as well as clicks.
        QObject::connect(box, &QAbstractButton::toggled, warnung, pruefen);
    }
}

DBNavigator *navigator(const char *name, DataSource *quelle) {
    // Without a source the navigator is built unbound and gets its source elsewhere.
    auto *n = quelle ? new DBNavigator(quelle) : new DBNavigator;
    n->setObjectName(QLatin1String(name));
    return n;
}

// A row with the widgets on the left and free space on the right.
QHBoxLayout *linksZeile(std::initializer_list<QWidget *> widgets) {
    auto *h = new QHBoxLayout;
    for (QWidget *w : widgets)
        h->addWidget(w);
    h->addStretch(1);
    return h;
}

QPushButton *knopf(const char *name, const QString &text) {
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    return b;
}

DBGrid *gitter(const char *name, DataSource *quelle, const QList<DatasetModel::Column> &spalten) {
    auto *g = new DBGrid;
    g->setObjectName(QLatin1String(name));
    // An empty column list leaves the grid's own columns, and a null source leaves it unbound;
    // both are used on "Auf einen Blick!" and "Stichtage".
    if (!spalten.isEmpty())
        g->setColumns(spalten);
    if (quelle)
        g->setDataSource(quelle);
    g->setMinimumHeight(160);
    return g;
}

// A read-only edit for a total with its label, added to a row; `gross` for the
// account total shown large and bold.
DBEdit *summe(const Seite &s, QHBoxLayout *zeile, DataSource *quelle, const QString &feld, bool gross = false) {
    auto *e = new DBEdit(quelle, feld);
    e->setObjectName(s.name("DBEdit", quelle, feld));
    e->setReadOnly(true);
    // The null text is what a read-only total shows while its field holds no value.
    e->setNullText(QStringLiteral("0,00 €")); // nothing summed yet is a total of zero
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMinimumWidth(gross ? 240 : 160);
    e->setMaximumWidth(gross ? 320 : 220);
    if (gross) {
        QFont f = e->font();
        f.setBold(true);
        // pointSizeF() is −1 when the font is sized in pixels, so 14 points are used instead of a
        // negative size.
        f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.5 : 14);
        e->setFont(f);
    }
    // Label and edit go into the caller's row in that order; where the row sits is up to the
    // caller.
    zeile->addWidget(s.label(feldBeschriftung(quelle, feld), e, s.name("Label", quelle, feld)));
    zeile->addWidget(e);
    return e;
}

// The tab page: its content in a scroll area, so that a small window can still
// reach every control.
QWidget *seitenRahmen(const char *name, QWidget *inhalt) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QLatin1String(name));
    // widgetResizable lets the content grow with the tab; the scroll bars appear only when the
    // window is smaller than the content.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget gets the page name plus "Inhalt", for example "TabSheetBetreuteInhalt".
    inhalt->setObjectName(QLatin1String(name) + QStringLiteral("Inhalt"));
    scroll->setWidget(inhalt);
    return scroll;
}

// A pointer-to-member picks the source, so each page can be built with null sources when no data
// module exists.
DataSource *quelle(DataSource *TDataModule3::*mitglied) { return DataModule3 ? DataModule3->*mitglied : nullptr; }

} // namespace

QString BetreuteAuswahlText(const Dataset &betreute, int row) {
    // A field missing from the dataset gives an empty part instead of failing.
    const auto text = [&](const char *name) {
        const Field *f = betreute.findField(QLatin1String(name));
        return f ? f->formatValue(betreute.valueAt(row, f)).trimmed() : QString();
    };
    QString t = text("Nachname");
    const QString vorname = text("Vorname");
    // The comma is used only when a surname precedes: "Muster" and "Eva" give "Muster, Eva", while
    // a ward with only a first name shows "Eva".
    if (!vorname.isEmpty())
        t += (t.isEmpty() ? QString() : QStringLiteral(", ")) + vorname;
    const QString geburt = text("Geburtstag");
    // The birthday is appended in the field's own formatting, in parentheses after a space.
    if (!geburt.isEmpty())
        t += QStringLiteral(" (") + geburt + QLatin1Char(')');
    return t;
}

// ---- the frame

void TForm4::bauFenster() {
    FeldBeschriftungenSetzen(DataModule3); // before the first control reads a label
    auto *zentral = new QWidget;
    zentral->setObjectName(QStringLiteral("Form4Inhalt"));
    auto *v = new QVBoxLayout(zentral);

    // Both selectors list the same ward source; only the second is shown and identifies a ward by
    // its key.
    DataSource *betreute = quelle(&TDataModule3::dsBetreute);
    auto *auswahlLabel = new QLabel(QStringLiteral("Betreute:"));
    auswahlLabel->setObjectName(QStringLiteral("LabelBetreuteAuswahl"));
    // Each ward by the key: wards of the same surname are told apart by first name
    // and date of birth, and choosing one moves to exactly that ward.
    DBLookupComboBox2 = new DBLookupComboBox;
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setKeyField(QStringLiteral("BetreuteID"));
    DBLookupComboBox2->setListField(QStringLiteral("Nachname"));
    // The list text function replaces the bare surname in the list with surname, first name and
    // birthday.
    DBLookupComboBox2->setListText(BetreuteAuswahlText);
    DBLookupComboBox2->setDropDownRows(20);
    DBLookupComboBox2->setDropDownWidth(360);
    DBLookupComboBox2->setMinimumWidth(320);
    DBLookupComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    DBLookupComboBox2->setListSource(betreute);
    auswahlLabel->setBuddy(DBLookupComboBox2);

    // The layout's second selector and its label lie hidden behind the tabs.
    DBLookupComboBox1 = new DBLookupComboBox;
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setKeyField(QStringLiteral("Nachname"));
    DBLookupComboBox1->setListField(QStringLiteral("Nachname"));
    DBLookupComboBox1->setDropDownRows(20);
    DBLookupComboBox1->setListSource(betreute);
    // Hidden at once; it stays in the row only as a named component.
    DBLookupComboBox1->hide();
    auto *zimmer = new QLabel(QStringLiteral("Zimmer"));
    zimmer->setObjectName(QStringLiteral("LabelZimmer"));
    zimmer->hide();

    // The search above the ward selector.
    SuchleisteEinrichten(this, v);
    // linksZeile ends with a stretch, so the hidden selector and label added after it sit to its
    // right.
    auto *oben = linksZeile({auswahlLabel, DBLookupComboBox2});
    oben->addWidget(DBLookupComboBox1);
    oben->addWidget(zimmer);
    v->addLayout(oben);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of addTab fixes the tab indices. Each TabSheet member points at the page's scroll
    // area, not at its inner content widget.
    PageControl1->addTab(TabSheetBetreute = bauTabBetreute(), QStringLiteral("Betreute"));
    PageControl1->addTab(TabSheetAmtsgericht = bauTabAmtsgericht(), QStringLiteral("Amtsgericht"));
    PageControl1->addTab(TabSheetEinrichtung = bauTabEinrichtung(), QStringLiteral("Einrichtung"));
    PageControl1->addTab(TabSheetFinanzen = bauTabFinanzen(), QStringLiteral("Finanzen"));
    PageControl1->addTab(TabSheetRechnungslegung = bauTabRechnungslegung(), QStringLiteral("Rechnungslegung"));
    PageControl1->addTab(TabSheetBuchungsprotokoll = bauTabBuchungsprotokoll(), QStringLiteral("Buchungsprotokoll"));
    PageControl1->addTab(TabSheetVermoegen = bauTabVermoegen(), QStringLiteral("Vermögen"));
    PageControl1->addTab(TabSheetAufEinenBlick = bauTabAufEinenBlick(), QStringLiteral("Auf einen Blick!"));
    PageControl1->addTab(TabSheetStichtage = bauTabStichtage(), QStringLiteral("Stichtage"));
    PageControl1->addTab(TabSheetPatientenverfuegung = bauTabPatientenverfuegung(), QStringLiteral("Patientenverfügung"));
    // Contacts and services are appended after "Patientenverfügung"; "Schriftverkehr" comes last.
    KontakteTabAnhaengen(PageControl1);
    LeistungenTabAnhaengen(PageControl1);
    PageControl1->addTab(SchriftverkehrTab(quelle(&TDataModule3::dsBetreute)), QStringLiteral("Schriftverkehr"));
    // Index 0, the "Betreute" page, is shown first.
    PageControl1->setCurrentIndex(0);
    v->addWidget(PageControl1, 1);

    // After "+" the guardian types into the new record's first field at once.
    const std::pair<const char *, const char *> ersteFelder[] = {
        {"DBNavigator1", "DBEditBetreuteVorname"},     {"DBNavigator2", "DBEditAmtsgerichtName"},
        {"DBNavigator3", "DBEditEinrichtungName"},     {"DBNavigator4", "DBEditFinanzenBankName"},
        {"DBNavigator5", "DBGridKonten"},              {"DBNavigator6", "DBGridRechLegung"},
        {"DBNavigator7", "DBEditBuchgProtokDatum"},    {"DBNavigator8", "DBComboBoxVermoegenArt"},
        {"DBNavigator10", "DBEditPAVerfuegungArztName"},
    };
    // findChild searches all descendants of the tab widget, so the pages must be built before this
    // point. A navigator that is not found is skipped; an unknown field name hands the navigator a
    // null focus widget.
    for (const auto &[nav, feld] : ersteFelder)
        if (auto *n = PageControl1->findChild<DBNavigator *>(QLatin1String(nav)))
            n->setFocusAfterInsert(PageControl1->findChild<QWidget *>(QLatin1String(feld)));

    setCentralWidget(zentral);
}

// ---- "Betreute"

QWidget *TForm4::bauTabBetreute() {
    // The court source feeds the read-only case number in the page header.
    DataSource *ward = quelle(&TDataModule3::dsBetreute);
    DataSource *court = quelle(&TDataModule3::dsAmtsgericht);
    const Seite s(QStringLiteral("Betreute"), ward);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator1", ward)}));

    // Three pairs: case number, last visit and the unlabelled "aktiv" box fill exactly one row.
    auto [kopf, rk] = s.gruppe(QStringLiteral("Kopfbereich"), 3);
    s.edit(rk, court, QStringLiteral("NZS"), nurLesen());
    s.edit(rk, ward, QStringLiteral("LetzterBesuch"), mitLabel(QStringLiteral("Letzter Besuch:")));
    // Passing no label leaves the label cell empty, so the checkbox lines up with the other
    // controls.
    rk.paar(nullptr, s.check(QStringLiteral("Betreuung aktiv"), ward, QStringLiteral("Aktiv")));
    v->addWidget(kopf);

    auto [person, rp] = s.gruppe(QStringLiteral("Personendaten"), 1);
    // One pair per row, so each personal field gets its own line.
    for (const char *feld : {"Vorname", "Nachname", "Geburtsname", "Geburtstag", "Geburtsort", "Alter"})
        s.edit(rp, ward, QLatin1String(feld));
    rp.letzteZeileDehnen();

    auto [anschrift, ra] = s.gruppe(QStringLiteral("Anschrift und Kontakt"), 2);
    // Two pairs per row. The street takes both pairs of row 0, PLZ and Ort share row 1, and the
    // phone takes row 2.
    s.edit(ra, ward, QStringLiteral("Strasse"), {}, 2);
    s.edit(ra, ward, QStringLiteral("PLZ"));
    s.edit(ra, ward, QStringLiteral("Ort"));
    s.edit(ra, ward, QStringLiteral("Telefon"), {}, 2);
    s.edit(ra, ward, QStringLiteral("NameArzt"), mitLabel(QStringLiteral("Name Hausarzt")), 2);
    s.edit(ra, ward, QStringLiteral("OrtArzt"), mitLabel(QStringLiteral("Anschrift Hausarzt")), 2);
    s.edit(ra, ward, QStringLiteral("TelefonArzt"), mitLabel(QStringLiteral("Telefon Hausarzt")));
    s.edit(ra, ward, QStringLiteral("VorsorgeLast"), mitLabel(QStringLiteral("Letzte Vorsorge oder geplant")));
    ra.letzteZeileDehnen();

    auto *mitte = new QHBoxLayout;
    // The stretch factors 2 and 3 give the address group the wider share of the row.
    mitte->addWidget(person, 2);
    mitte->addWidget(anschrift, 3);
    v->addLayout(mitte);

    auto *bemerkungen = s.memoGruppe(QStringLiteral("Bemerkungen"), ward, QStringLiteral("Bemerkung"));
    DBCheckBox *nein =
        s.check(QStringLiteral("Vorsorgeuntersuchung ausdrücklich nicht erwünscht !"), ward, QStringLiteral("VorsorgeNein"));
    QFont fett = nein->font();
    fett.setBold(true);
    nein->setFont(fett);
    // The bold "no check-up" box is added below the memo inside the same group.
    bemerkungen->layout()->addWidget(nein);
    // Stretch 1 gives this group the page's spare height.
    v->addWidget(bemerkungen, 1);
    return seitenRahmen("TabSheetBetreute", inhalt);
}

// ---- "Amtsgericht"

QWidget *TForm4::bauTabAmtsgericht() {
    DataSource *court = quelle(&TDataModule3::dsAmtsgericht);
    const Seite s(QStringLiteral("Amtsgericht"), court);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator2", court)}));

    auto [kopf, rk] = s.gruppe(QStringLiteral("Kopfbereich"), 2);
    // Two pairs, so the key date and the case number share the header's single row.
    s.edit(rk, court, QStringLiteral("Stichtag"));
    s.edit(rk, court, QStringLiteral("NZS"), mitLabel(QStringLiteral("Geschäftszeichen:")));
    v->addWidget(kopf);

    auto [gericht, rg] = s.gruppe(QStringLiteral("Gericht"), 1);
    s.edit(rg, court, QStringLiteral("Name"), mitLabel(QStringLiteral("Bezeichnung des Gerichts")));
    s.edit(rg, court, QStringLiteral("Strasse"), mitLabel(QStringLiteral("Straße:")));
    s.edit(rg, court, QStringLiteral("PLZ"));
    s.edit(rg, court, QStringLiteral("Ort"));
    rg.letzteZeileDehnen();

    auto [telefon, rt] = s.gruppe(QStringLiteral("Telefon/Berichtzeitraum"), 2);
    s.edit(rt, court, QStringLiteral("Telefon"));
    // Three rows of two pairs: phone and extension, fax and start of care, then the report
    // period's start and end.
    s.edit(rt, court, QStringLiteral("TelefDurchwahl"), mitLabel(QStringLiteral("Durchwahl")));
    s.edit(rt, court, QStringLiteral("Fax"));
    s.edit(rt, court, QStringLiteral("BetreuungSEIT"), mitLabel(QStringLiteral("Betreuung seit:")));
    s.edit(rt, court, QStringLiteral("BerichtVon"), mitLabel(QStringLiteral("Berichtszeitraum vom:")));
    s.edit(rt, court, QStringLiteral("BerichtBis"), mitLabel(QStringLiteral("bis:")));
    rt.letzteZeileDehnen();

    auto *mitte = new QHBoxLayout;
    mitte->addWidget(gericht, 1);
    mitte->addWidget(telefon, 1);
    v->addLayout(mitte);
    // The court identifier row sits between the two groups and the memos.
    v->addWidget(GerichtsKennungZeile(court));
    auto *unten = new QHBoxLayout;
    // The tasks the order gives the guardian, one a line; they belong to the ward.
    if (auto *kreise = DataModule3 ? DataModule3->findChild<DataSource *>(QStringLiteral("dsAufgabenkreise"),
                                                                         Qt::FindDirectChildrenOnly)
                                   : nullptr) {
        DBMemo *memo = nullptr;
        // A data source from outside the page adds the page name: this memo becomes
        // "DBMemoAmtsgerichtAufgabenkreiseAufgabenkreise". memoOut is set, so the memo is not null
        // in the next line.
        QGroupBox *g = s.memoGruppe(QStringLiteral("Aufgabenkreise"), kreise, QStringLiteral("Aufgabenkreise"), &memo);
        memo->setToolTip(QStringLiteral("Die Aufgabenkreise laut Beschluss, je Zeile einer"));
        // Without a direct child "dsAufgabenkreise" the bottom row holds only the remarks.
        unten->addWidget(g, 1);
    }
    unten->addWidget(s.memoGruppe(QStringLiteral("Bemerkungen"), court, QStringLiteral("Bemerkung")), 1);
    v->addLayout(unten, 1);
    return seitenRahmen("TabSheetAmtsgericht", inhalt);
}

// ---- "Einrichtung"

QWidget *TForm4::bauTabEinrichtung() {
    DataSource *heim = quelle(&TDataModule3::dsEinrichtung);
    DataSource *court = quelle(&TDataModule3::dsAmtsgericht);
    const Seite s(QStringLiteral("Einrichtung"), heim);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator3", heim)}));

    auto [kopf, rk] = s.gruppe(QStringLiteral("Kopfbereich"), 3);
    // A read-only copy of the court's case number in the residence's header.
    s.edit(rk, court, QStringLiteral("NZS"), nurLesen());
    s.edit(rk, heim, QStringLiteral("VerwahrIBAN"), mitLabel(QStringLiteral("Verwahrkonto IBAN")));
    s.edit(rk, heim, QStringLiteral("VerwahrKntStand"), mitLabel(QStringLiteral("Kontostand")));
    v->addWidget(kopf);

    auto [daten, rd] = s.gruppe(QStringLiteral("Einrichtungsdaten"), 2);
    // Wide fields take both pairs of a row. Name, type, operator and street fill one row each,
    // then the short fields go two to a row.
    s.edit(rd, heim, QStringLiteral("Name"), mitHinweis(QStringLiteral("Name der Einrichtung")), 2);
    s.combo(rd, heim, QStringLiteral("Typ"),
            {QStringLiteral("Eigene Wohnung"), QStringLiteral("Betreutes Wohnen"), QStringLiteral("Besondere Wohnform"),
             QStringLiteral("Alten- und Pflegeheim"), QStringLiteral("Altersresidenz")},
            QStringLiteral("Art der Einrichtung:"), 2);
    s.edit(rd, heim, QStringLiteral("Traeger"), mitLabel(QStringLiteral("Träger der Einrichtung:")), 2);
    s.edit(rd, heim, QStringLiteral("Strasse"), mitLabel(QStringLiteral("Anschrift")), 2);
    s.edit(rd, heim, QStringLiteral("PLZ"), mitLabel(QStringLiteral("Plz")));
    s.edit(rd, heim, QStringLiteral("Ort"));
    s.edit(rd, heim, QStringLiteral("Leitung"));
    s.edit(rd, heim, QStringLiteral("Ansprechpartner"));
    s.edit(rd, heim, QStringLiteral("Wohnbereich"));
    s.edit(rd, heim, QStringLiteral("Zimmer"));
    rd.letzteZeileDehnen();

    auto [kontakt, rkt] = s.gruppe(QStringLiteral("Kontakt"), 2);
    s.edit(rkt, heim, QStringLiteral("Telefon"));
    s.edit(rkt, heim, QStringLiteral("Durchwahl"));
    s.edit(rkt, heim, QStringLiteral("Station"));
    s.edit(rkt, heim, QStringLiteral("Fax"));
    Button5 = knopf("Button5", QStringLiteral("E-Mail schreiben"));
    // The button sits beside the edit. The fixed name "DBEdit33" replaces the generated name,
    // which the label still uses.
    DBEdit33 = s.edit(rkt, heim, QStringLiteral("Email"), mitName("DBEdit33"), 2, Button5);
    Button3 = knopf("Button3", QStringLiteral("Verbinden"));
    DBEdit34 = s.edit(rkt, heim, QStringLiteral("Internet"), mitName("DBEdit34"), 2, Button3);
    s.edit(rkt, heim, QStringLiteral("WohntSeit"), mitLabel(QStringLiteral("Bewohner seit")));
    rkt.letzteZeileDehnen();
    // The buttons are connected only after both exist, once the group is complete.
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm4::Button5Click);

    auto *mitte = new QHBoxLayout;
    mitte->addWidget(daten, 1);
    mitte->addWidget(kontakt, 1);
    v->addLayout(mitte);

    DBMemo *memo = nullptr;
    // memoOut is given, so memo is set before the wrap and scroll settings below.
    v->addWidget(s.memoGruppe(QStringLiteral("Bemerkungen"), heim, QStringLiteral("Bemerkung"), &memo), 1);
    // Without wrapping, long lines stay whole and are reached through the horizontal scroll bar,
    // which always shows.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return seitenRahmen("TabSheetEinrichtung", inhalt);
}

// ---- "Finanzen"

QWidget *TForm4::bauTabFinanzen() {
    DataSource *fin = quelle(&TDataModule3::dsFinanzen);
    DataSource *konten = quelle(&TDataModule3::dsKonten);
    DataSource *court = quelle(&TDataModule3::dsAmtsgericht);
    const Seite s(QStringLiteral("Finanzen"), fin);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator4", fin)}));

    auto [kopf, rk] = s.gruppe(QStringLiteral("Kopfbereich"), 3);
    // Read-only and labelled as the case number, unlike the unlabelled copies on the other pages.
    s.edit(rk, court, QStringLiteral("NZS"), nurLesen(QStringLiteral("Geschäftszeichen:")));
    s.combo(rk, fin, QStringLiteral("KtoVerwaltung"),
            {QStringLiteral("Das Konto wird selbst verwaltet."), QStringLiteral("Der Betreuer verwaltet das Konto."),
             QStringLiteral("Das Konto ist ein Sparkonto mit Sperrvermerk.")},
            QStringLiteral("Kontoverwaltung"));
    // The box takes the third pair, so the header fits one row.
    rk.paar(nullptr, s.check(QStringLiteral("Mit Einwilligungsvorbehalt."), fin, QStringLiteral("EinwVorbehalt")));
    v->addWidget(kopf);

    auto [zugang, rz] = s.gruppe(QStringLiteral("Zugangsdaten"), 1);
    s.edit(rz, fin, QStringLiteral("BankName"), mitLabel(QStringLiteral("Name der Bank")));
    s.edit(rz, fin, QStringLiteral("BIC"));
    s.edit(rz, fin, QStringLiteral("LoginName"), mitHinweis(QStringLiteral("Benutzername")));
    // The online-banking password is shown only on request: others may look at the screen.
    auto *anzeigen = new QCheckBox(QStringLiteral("anzeigen"));
    anzeigen->setObjectName(QStringLiteral("CheckBoxLoginPasswortAnzeigen"));
    DBEdit *passwort =
        s.edit(rz, fin, QStringLiteral("LoginPasswort"), mitHinweis(QStringLiteral("Passwort")), 1, anzeigen);
    // Masked by default. The toggle below switches between masked and plain text and changes only
    // the display, not the stored value.
    passwort->setEchoMode(QLineEdit::Password);
    connect(anzeigen, &QCheckBox::toggled, passwort, [passwort](bool an) {
        passwort->setEchoMode(an ? QLineEdit::Normal : QLineEdit::Password);
    });
    Button4 = knopf("Button4", QStringLiteral("Verbinden"));
    // The fixed name "DBEdit44" and the explicit label "URL" both come from mitName.
    DBEdit44 = s.edit(rz, fin, QStringLiteral("OnlinebankingURL"), mitName("DBEdit44", QStringLiteral("URL")), 1,
                      Button4);
    rz.letzteZeileDehnen();
    connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);

    auto *mitte = new QHBoxLayout;
    mitte->addWidget(zugang, 1);
    // Here the memo field is "Bemerkungen", not "Bemerkung" as on the other pages.
    mitte->addWidget(s.memoGruppe(QStringLiteral("Bemerkungen"), fin, QStringLiteral("Bemerkungen")), 1);
    v->addLayout(mitte);

    auto *kontenGruppe = new QGroupBox(QStringLiteral("Konten"));
    kontenGruppe->setObjectName(QStringLiteral("GroupBoxFinanzenKonten"));
    auto *kv = new QVBoxLayout(kontenGruppe);
    // The accounts have a navigator of their own, separate from DBNavigator4, which moves through
    // the bank access records.
    kv->addLayout(linksZeile({navigator("DBNavigator5", konten)}));
    DBGridKonten = gitter("DBGridKonten", konten,
                          {{QStringLiteral("KontoArt"), {}, 18, false, akte::kontoArten()},
                           {QStringLiteral("Kreditinstitut"), QStringLiteral("Kontobezeichnung"), 30, false},
                           {QStringLiteral("IBAN"), {}, 30, false},
                           {QStringLiteral("BIC") + QString(14, QLatin1Char(' ')), QStringLiteral("BIC"), 14, false},
                           {QStringLiteral("KontoStand"), QStringLiteral("Kontostand"), 14, false}});
    kv->addWidget(DBGridKonten, 1);
    auto *summenZeile = new QHBoxLayout;
    // The bank of the account the grid stands on, apart from the account's own name.
    if (auto *bank = DataModule3 ? DataModule3->findChild<DataSource *>(QStringLiteral("dsKontoBank"),
                                                                       Qt::FindDirectChildrenOnly)
                                 : nullptr) {
        auto *bankEdit = new DBEdit(bank, QStringLiteral("Bank"));
        bankEdit->setObjectName(QStringLiteral("DBEditKontoBank"));
        bankEdit->setMinimumWidth(260);
        auto *bankLabel = new QLabel(QStringLiteral("Kreditinstitut des Kontos:"));
        bankLabel->setObjectName(QStringLiteral("LabelKontoBank"));
        bankLabel->setBuddy(bankEdit);
        summenZeile->addWidget(bankLabel);
        summenZeile->addWidget(bankEdit);
    }
    summenZeile->addStretch(1); // the total stands on the right, under the balances
    // The grand total is bound to the accounts source and shown large.
    summe(s, summenZeile, konten, QStringLiteral("TotalKontoStand"), true);
    kv->addLayout(summenZeile);
    v->addWidget(kontenGruppe, 1);
    return seitenRahmen("TabSheetFinanzen", inhalt);
}

// ---- "Rechnungslegung"

QWidget *TForm4::bauTabRechnungslegung() {
    DataSource *rl = quelle(&TDataModule3::dsRechLegung);
    DataSource *ward = quelle(&TDataModule3::dsBetreute);
    DataSource *court = quelle(&TDataModule3::dsAmtsgericht);
    const Seite s(QStringLiteral("RechLegung"), rl);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator6", rl)}));

    auto *kopf = new QWidget;
    kopf->setObjectName(QStringLiteral("PanelRechLegungKopf"));
    auto *kg = new QGridLayout(kopf);
    kg->setContentsMargins(0, 0, 0, 0);
    // A plain panel without a group box. Its three pairs per row give two rows: first name,
    // surname and case number, then key date and report start and end.
    Raster rk(kg, 3);
    s.edit(rk, ward, QStringLiteral("Vorname"));
    s.edit(rk, ward, QStringLiteral("Nachname"));
    s.edit(rk, court, QStringLiteral("NZS"));
    s.edit(rk, court, QStringLiteral("Stichtag"));
    s.edit(rk, court, QStringLiteral("BerichtVon"));
    s.edit(rk, court, QStringLiteral("BerichtBis"));
    v->addWidget(kopf);

    QList<DatasetModel::Column> spalten{{QStringLiteral("Jahr"), {}, 6, false}};
    // The list holds "Grundstücke", so each name is read with fromUtf8.
    for (const char *feld : {"Anfangsbestand", "Einnahmen", "Ausgaben", "Konten", "Bargeld", "Grundstücke",
                             "Wertpapiere", "Vermoegensbestand", "EndBestand", "Differenz"})
        spalten.append({QString::fromUtf8(feld), {}, qMax(12, int(feldBeschriftung(rl, QString::fromUtf8(feld)).size()) + 1),
                        false}); // wide enough for "10.400,00 €" and the title: all fit at 1280 pixels
    DBGridRechLegung = gitter("DBGridRechLegung", rl, spalten);
    v->addWidget(DBGridRechLegung, 1);

    auto *endLabel = new QLabel(MitDoppelpunkt(QStringLiteral("Endbestand")));
    endLabel->setObjectName(QStringLiteral("LabelEndbestand"));
    // An unbound line edit that is filled only by the lambda below.
    EditEndbestand = new QLineEdit;
    EditEndbestand->setObjectName(QStringLiteral("EditEndbestand"));
    EditEndbestand->setReadOnly(true);
    NurLesenDarstellen(EditEndbestand, true);
    EditEndbestand->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EditEndbestand->setMinimumWidth(160);
    endLabel->setBuddy(EditEndbestand);
    ButtonRechLegungBerechnen = knopf("ButtonRechLegungBerechnen", QStringLiteral("Endbestand berechnen"));
    Button7 = knopf("Button7", QStringLiteral("Rechnungslegung erstellen"));
    ButtonAusBuchungen = knopf("ButtonAusBuchungen", QStringLiteral("Aus Buchungen übernehmen"));
    connect(ButtonRechLegungBerechnen, &QPushButton::clicked, this, &TForm4::ButtonRechLegungBerechnenClick);
    connect(ButtonAusBuchungen, &QPushButton::clicked, this, &TForm4::ButtonAusBuchungenClick);
    connect(Button7, &QPushButton::clicked, this, &TForm4::Button7Click);
    v->addLayout(linksZeile({endLabel, EditEndbestand, ButtonRechLegungBerechnen, ButtonAusBuchungen, Button7}));
    // The box shows the end balance of the year the grid stands on, as the row does.
    if (rl) {
        // No open dataset, an empty one or a missing field leaves the box empty.
        const auto zeigen = [this, rl] {
            Dataset *ds = rl->dataSet();
            const Field *f = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("EndBestand")) : nullptr;
            // A total that could not be calculated stays empty here as in the grid.
            const std::optional<akte::Geld> end = f ? GeldAusFeld(f) : std::nullopt;
            EditEndbestand->setText(end ? end->textMitEuro() : QString());
        };
        // dataChanged covers edits and recalculation, recordChanged covers moving to another year.
        // The edit as context ends the connections when the edit is destroyed.
        connect(rl, &DataSource::dataChanged, EditEndbestand, zeigen);
        connect(rl, &DataSource::recordChanged, EditEndbestand, zeigen);
        // Called once here so the box is right before the first signal.
        zeigen();
    }
    return seitenRahmen("TabSheetRechnungslegung", inhalt);
}

// ---- "Buchungsprotokoll"

QWidget *TForm4::bauTabBuchungsprotokoll() {
    DataSource *bp = quelle(&TDataModule3::dsBuchgProtok);
    const Seite s(QStringLiteral("BuchgProtok"), bp);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    ButtonKontoauszugImport = knopf("ButtonKontoauszugImport", QStringLiteral("Kontoauszug importieren..."));
    connect(ButtonKontoauszugImport, &QPushButton::clicked, this, &TForm4::ButtonKontoauszugImportClick);
    v->addLayout(linksZeile({navigator("DBNavigator7", bp), ButtonKontoauszugImport}));

    auto *felder = new QWidget;
    felder->setObjectName(QStringLiteral("PanelBuchgProtokFelder"));
    auto *fg = new QGridLayout(felder);
    fg->setContentsMargins(0, 0, 0, 0);
    Raster rf(fg, 3);
    // Five short fields fill the three-pair grid in two rows, and the text takes a full third row.
    for (const char *feld : {"Datum", "Art", "BelegNr", "Einnahme", "Ausgabe"})
        s.edit(rf, bp, QLatin1String(feld));
    // Counterparty and purpose of an imported booking, or what the guardian typed.
    s.edit(rf, bp, QStringLiteral("Text"), {}, 3);
    v->addWidget(felder);
    // Account, category, transfer and receipts of the booking, kept beside the protocol.
    v->addWidget(LeisteBuchungZuordnung = new BuchungsZuordnungLeiste(DataModule3, inhalt));

    DBGridBuchgProtok = gitter("DBGridBuchgProtok", bp,
                               {{QStringLiteral("Datum"), {}, 18, false},
                                {QStringLiteral("Art"), {}, 16, false},
                                {QStringLiteral("BelegNr"), {}, 14, false},
                                {QStringLiteral("Einnahme"), {}, 14, false},
                                {QStringLiteral("Ausgabe"), {}, 14, false},
                                {QStringLiteral("KontoAnzeige"), QStringLiteral("Konto"), 24, true},
                                {QStringLiteral("KategorieAnzeige"), QStringLiteral("Kategorie"), 22, true},
                                {QStringLiteral("Text"), {}, 50, false}});
    v->addWidget(DBGridBuchgProtok, 1);

    // The totals leave out transfers between the ward's own accounts: a withdrawal into
    // the cash book is neither income nor expense.
    auto *summen = new QHBoxLayout;
    summen->addStretch(1);
    QList<DBEdit *> felder3;
    // The loop order fixes the indices that summenZeigen uses: 0 income, 1 expenses, 2 balance.
    for (const char *feld : {"TotalEinnahme", "TotalAusgabe", "TotalSaldo"}) {
        DBEdit *e = summe(s, summen, bp, QLatin1String(feld));
        e->setDataSource(nullptr); // filled below, not from the aggregate
        // The edit is switched on explicitly after unbinding, so its text shows normally.
        e->setEnabled(true);
        felder3.append(e);
    }
    v->addLayout(summen);
    // felder3 is captured by value, so the lambda keeps working after this function returns.
    // Without a data module the totals come from a default-constructed BuchungsSummen.
    const auto summenZeigen = [felder3] {
        const BuchungsSummen z = DataModule3 ? SummenDerAngezeigtenBuchungen(*DataModule3) : BuchungsSummen();
        felder3[0]->setText(z.einnahmen.textMitEuro());
        felder3[1]->setText(z.ausgaben.textMitEuro());
        felder3[2]->setText(z.saldo().textMitEuro());
    };
    if (bp) {
        // The first total edit is the context for every connection, so all of them end when it is
        // destroyed.
        connect(bp, &DataSource::dataChanged, felder3[0], summenZeigen);
        connect(bp, &DataSource::stateChanged, felder3[0], summenZeigen);
    }
    if (auto *zuordnung = DataModule3 ? DataModule3->findChild<DataSource *>(QStringLiteral("dsBuchgZuordnung"),
                                                                            Qt::FindDirectChildrenOnly)
                                      : nullptr)
        connect(zuordnung, &DataSource::dataChanged, felder3[0], summenZeigen);
    summenZeigen();
    return seitenRahmen("TabSheetBuchungsprotokoll", inhalt);
}

// ---- "Vermögen"

QWidget *TForm4::bauTabVermoegen() {
    DataSource *verm = quelle(&TDataModule3::dsVermoegen);
    const Seite s(QStringLiteral("Vermoegen"), verm);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator8", verm)}));

    auto *felder = new QWidget;
    felder->setObjectName(QStringLiteral("PanelVermoegenFelder"));
    auto *fg = new QGridLayout(felder);
    fg->setContentsMargins(0, 0, 0, 0);
    Raster rf(fg, 3);
    // Art, Bezeichnung and Betrag fill the three pairs of the first row.
    DBComboBox *art = s.combo(
        rf, verm, QStringLiteral("Art"),
        {QStringLiteral("Bargeld"), QStringLiteral("Girokonto"), QStringLiteral("Barbetragskonto"),
         QStringLiteral("Sparguthaben"), QStringLiteral("Wertpapiere"), QStringLiteral("Aktien"),
         QStringLiteral("Investmentfonds"), QStringLiteral("Depot"), QStringLiteral("Pfandbriefe"),
         QStringLiteral("Lebensversicherung"), QStringLiteral("Sterbegeldversicherung")},
        QStringLiteral("Art"));
    // The eleven entries above all show without scrolling.
    art->setMaxVisibleItems(11);
    s.edit(rf, verm, QStringLiteral("Bezeichnung"));
    s.edit(rf, verm, QStringLiteral("Betrag"), mitLabel(QStringLiteral("Betrag/Wert")));
    DBMemo *beschreibung = s.memo(verm, QStringLiteral("Beschreibung"));
    beschreibung->setMaximumHeight(120);
    // The memo is not placed by edit(), so its label is built and named here by the same scheme.
    QLabel *beschreibungLabel =
        s.label(QStringLiteral("Beschreibung"), beschreibung, s.name("Label", verm, QStringLiteral("Beschreibung")));
    beschreibungLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop); // beside the memo's first line
    beschreibungLabel->setContentsMargins(0, 4, 0, 0);
    // Three pairs wide, the memo takes a full row under the three fields.
    rf.paar(beschreibungLabel, beschreibung, 3);
    v->addWidget(felder);

    DBGridVermoegen = gitter("DBGridVermoegen", verm,
                             {{QStringLiteral("Art"), {}, 22, false},
                              {QStringLiteral("Bezeichnung"), {}, 40, false},
                              {QStringLiteral("Betrag"), {}, 16, true}});
    v->addWidget(DBGridVermoegen, 1);

    Button1 = knopf("Button1", QStringLiteral("Vermögensaufstellung erstellen"));
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    auto *unten = linksZeile({Button1});
    // linksZeile already ends with a stretch, so the total and the whole-assets label land on the
    // right, after the free space.
    summe(s, unten, verm, QStringLiteral("TotalBetrag"));
    // The ward's whole assets as the asset statement counts them: the accounts and the
    // residence's trust account too, an asset row that is an account once.
    auto *gesamt = new QLabel(inhalt);
    gesamt->setObjectName(QStringLiteral("LabelVermoegenGesamt"));
    gesamt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unten->addWidget(gesamt);
    const auto gesamtZeigen = [gesamt] {
        // A ward must be current: an open, non-empty ward dataset and a non-null key. Otherwise
        // the label is cleared.
        const Field *schluessel = DataModule3 && DataModule3->cdsBetreute && DataModule3->cdsBetreute->isActive()
                                          && !DataModule3->cdsBetreute->isEmpty()
                                      ? DataModule3->cdsBetreute->findField(QStringLiteral("BetreuteID"))
                                      : nullptr;
        if (!schluessel || schluessel->isNull()) {
            gesamt->clear();
            return;
        }
        const akte::Vermoegen vermoegen = VermoegenFuerBetreute(schluessel->asInteger());
        QString text = QStringLiteral("Gesamtvermögen mit Konten und Verwahrkonto: ") + vermoegen.summe.textMitEuro();
        // The note appears only when an asset row was counted as an account.
        if (const QString alsKonto = vermoegen.alsKontoGezaehlt(); !alsKonto.isEmpty())
            text += QStringLiteral(" (als Konto gezählt: ") + alsKonto + QLatin1Char(')');
        gesamt->setText(text);
    };
    // A change to assets, accounts, residence or ward can change the whole amount, so each of them
    // triggers a recalculation; null sources are skipped.
    for (DataSource *ds : {verm, quelle(&TDataModule3::dsKonten), quelle(&TDataModule3::dsEinrichtung),
                           quelle(&TDataModule3::dsBetreute)}) {
        if (!ds)
            continue;
        connect(ds, &DataSource::dataChanged, gesamt, gesamtZeigen);
        connect(ds, &DataSource::stateChanged, gesamt, gesamtZeigen);
    }
    // An initial call fills the label for the ward that is current when the page is built.
    gesamtZeigen();
    v->addLayout(unten);
    return seitenRahmen("TabSheetVermoegen", inhalt);
}

// ---- "Auf einen Blick!"

QWidget *TForm4::bauTabAufEinenBlick() {
    DataSource *ueb = quelle(&TDataModule3::dsUebersicht);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    Button2 = knopf("Button2", QStringLiteral("Liste ausdrucken"));
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    DBNavigator *nav = navigator("DBNavigator9", ueb);
    // ↻ builds the overview anew from the case data (its own dataset has no file).
    connect(nav->button(DBNavigator::Refresh), &QToolButton::clicked, this, &TForm4::UebersichtNeuAufbauen);
    v->addLayout(linksZeile({nav, Button2}));
    DBGrid5 = gitter("DBGrid5", ueb, {});
    // The filter bar goes into the layout before the grid and so sits above it.
    BetreutenFilterLeisteEinrichten(inhalt, v, DBGrid5);
    v->addWidget(DBGrid5, 1);
    // What the decisions ask next of each ward: an objection, the next application.
    auto *leistungsfristen = new QLabel;
    leistungsfristen->setObjectName(QStringLiteral("LabelUebersichtLeistungsfristen"));
    leistungsfristen->setWordWrap(true);
    leistungsfristen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(leistungsfristen);
    return seitenRahmen("TabSheetAufEinenBlick", inhalt);
}

// ---- "Stichtage": grid and navigator get their data source from the deadline list

QWidget *TForm4::bauTabStichtage() {
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    // Built without a source; the refresh button rebuilds the overview just as on "Auf einen
    // Blick!".
    DBNavigatorStichtage = navigator("DBNavigatorStichtage", nullptr);
    connect(DBNavigatorStichtage->button(DBNavigator::Refresh), &QToolButton::clicked, this,
            &TForm4::UebersichtNeuAufbauen);
    v->addLayout(linksZeile({DBNavigatorStichtage}));
    DBGridStichtage = gitter("DBGridStichtage", nullptr, {});
    v->addWidget(DBGridStichtage, 1);
    // The statutory deadlines beside the court's key dates, in the same window of days.
    auto *fristenTitel = new QLabel(
        QStringLiteral("Gesetzliche Fristen (bis heute + %1 Tage, Überfälliges bis es erledigt ist):").arg(kFristVorschauTage));
    fristenTitel->setObjectName(QStringLiteral("LabelFristen"));
    v->addWidget(fristenTitel);
    TableFristen = new FristenTabelle(inhalt);
    // Grid and deadline table share the page height equally, with stretch 1 each.
    v->addWidget(TableFristen, 1);
    return seitenRahmen("TabSheetStichtage", inhalt);
}

// ---- "Patientenverfügung"

QWidget *TForm4::bauTabPatientenverfuegung() {
    DataSource *pv = quelle(&TDataModule3::dsPAVerfuegung);
    DataSource *ward = quelle(&TDataModule3::dsBetreute);
    const Seite s(QStringLiteral("PAVerfuegung"), pv);
    auto *inhalt = new QWidget;
    auto *v = new QVBoxLayout(inhalt);
    v->addLayout(linksZeile({navigator("DBNavigator10", pv)}));

    // Personal data come from the ward source, so they carry the page name in front, for example
    // "DBEditPAVerfuegungBetreuteVorname".
    auto [person, rp] = s.gruppe(QStringLiteral("Persönliche Daten"), 2);
    s.edit(rp, ward, QStringLiteral("Vorname"));
    s.edit(rp, ward, QStringLiteral("Nachname"));
    s.edit(rp, ward, QStringLiteral("Geburtstag"));
    s.edit(rp, ward, QStringLiteral("Strasse"), mitLabel(QStringLiteral("Anschrift")));
    s.edit(rp, ward, QStringLiteral("PLZ"));
    s.edit(rp, ward, QStringLiteral("Ort"));
    rp.letzteZeileDehnen();

    auto [info, ri] = s.gruppe(QStringLiteral("Info zum Dokument"), 1);
    s.edit(ri, pv, QStringLiteral("ErstelltAm"), mitLabel(QStringLiteral("Erstellt am")));
    s.edit(ri, pv, QStringLiteral("GeaendertAm"), mitLabel(QStringLiteral("Geändert am")));
    Button6 = knopf("Button6", QStringLiteral("Patientenverfügung erstellen"));
    connect(Button6, &QPushButton::clicked, this, &TForm4::Button6Click);
    // The button takes the whole row of the one-pair group.
    ri.zeile(Button6);
    ri.letzteZeileDehnen();

    auto *oben = new QHBoxLayout;
    oben->addWidget(person, 2);
    oben->addWidget(info, 1);
    v->addLayout(oben);

    using Box = std::pair<const char *, const char *>; // caption, field
    // s is captured by reference; each box gets a row of its own, and the final stretch keeps the
    // boxes at the top of the group.
    const auto boxGruppe = [&](const QString &titel, std::initializer_list<Box> boxen) {
        auto [g, r] = s.gruppe(titel, 1);
        for (const Box &b : boxen)
            r.zeile(s.check(QString::fromUtf8(b.first), pv, QString::fromUtf8(b.second)));
        r.letzteZeileDehnen();
        return g;
    };
    auto *mitte = new QHBoxLayout;
    mitte->addWidget(boxGruppe(QStringLiteral("Behandlung"),
                               {{"Keine Organspende", "KeineOrganspende"},
                                {"Ja, ich möchte meine Organe spenden!", "OrganspendeJa"},
                                {"Keine Lebensverlängernden Maßnahmen.", "KeineLebensverlaengerung"},
                                {"Keine Wiederbelebung", "KeineWiederbelebung"},
                                {"Keine künstliche Beatmung", "KeineBeatmung"},
                                {"Keine künstliche Ernährung", "KeineKuenstlicheErnaehrung"},
                                {"Keine künstliche Flüssigkeit", "KeineKuenstlicheFluessigkeit"},
                                {"Keine Dialyse", "KeineDialyse"},
                                {"Keine Intensivstation", "KeineIntensivmedizin"},
                                {"Altersheim bei schwerer Demenz", "BeiSchwererDemenz"},
                                {"Krankenhaus vermeiden", "KrankenhVermeidWenMgh"}}),
                     1);
    mitte->addWidget(boxGruppe(QStringLiteral("Bei unheilbar Krank"),
                               {{"Palliativbehandlung", "PalliativeBehandlung"},
                                {"Schmerzmittel, auch wenn Leben verkürzend", "SchmerzLindgLebensverkuerzend "},
                                {"Hospiz oder Palliativstation", "HospizOderPalliativstation"},
                                {"Bei unheilbarer Krankheit", "BeiUnheilbarerKrankheit"},
                                {"Bei dauerhaftem Koma", "BeiDauerhaftemKoma"},
                                {"Bei schweren Hirnschäden", "BeiSchweremHirnschaden"},
                                {"Zuhause sterben, wenn möglich", "ZuHauseSterbenWennMoeglich"},
                                {"Seelsorge gewünscht", "SeelsorgeGewuenscht"}}),
                     1);
    mitte->addWidget(boxGruppe(QStringLiteral("Bestattung"),
                               {{"Erdbestattung im Sarg", "BestattungErdbestattung"},
                                {"Einäscherung für See oder anonyme Beisetzung", "BestattungFeuerbestattung"},
                                {"Seebestattung(nach Einäscherung)", "BestattungSeebestattung"},
                                {"Seebestattung mit Angehörigen", "BestattungMitAngehoerigen"}}),
                     1);
    v->addLayout(mitte);
    // Must follow addLayout(mitte). Only then does the layout reparent the group boxes to inhalt,
    // so findChild can reach the boxes, and the warning is placed right under the groups.
    organspendeAusschliesslich(inhalt, v);

    auto [vertrauen, rv] = s.gruppe(QStringLiteral("Vertrauenspersonen"), 2);
    s.edit(rv, pv, QStringLiteral("ArztName"), mitLabel(QStringLiteral("Name Hausarzt")));
    s.edit(rv, pv, QStringLiteral("ArztTelefon"), mitLabel(QStringLiteral("Telefon Hausarzt")));
    s.edit(rv, pv, QStringLiteral("VertrauenspersonName"),
           mitLabel(QStringLiteral("Vor- und Nachname der Vertrauensperson")));
    s.edit(rv, pv, QStringLiteral("VertrauenspersonTelefon"), mitLabel(QStringLiteral("Telefon der Vertrauensperson")));
    // Wide enough for both pairs, the address takes a row of its own.
    s.edit(rv, pv, QStringLiteral("VertrauenspersonAdresse"), mitLabel(QStringLiteral("Anschrift der Vertrauensperson")),
           2);
    v->addWidget(vertrauen);
    // The stretch at the end keeps the groups at the top of a tall window.
    v->addStretch(1);
    return seitenRahmen("TabSheetPatientenverfuegung", inhalt);
}
