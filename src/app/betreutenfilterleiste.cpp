/*
 * Adds a row of filter controls above the ward grid and turns the chosen criteria into a filter
 * expression on the grid's dataset. The Leiste object is a child of the grid and holds the current
 * BetreutenFilter. Each control change or header click copies the controls into it, stores it with
 * BetreutenFilterMerken and calls anwenden. anwenden loads the stored filter the first time, reads
 * each ward's features, refills the combo choices, and sets either no filter or an OR list of key
 * matches, plus the sort field. The free functions find this child by object name to apply it
 * again, or clear filter and order.
 */
#include "betreutenfilterleiste.h"

#include "basis/apperror.h"
#include "dataset/datasetmodel.h"
#include "dienste/services.h"
#include "platform/clock.h"
#include "store/datamodule.h"
#include "ui/dbgrid.h"
#include "views/betreutenfilter.h"

#include "dataset/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

class Leiste : public QObject {
public:
    // The grid is the parent, so the row's logic is deleted with the grid, and
    // BetreutenFilterAnwenden finds it as a direct child by its object name.
    Leiste(QWidget *seite, QVBoxLayout *layout, DBGrid *grid) : QObject(grid), m_grid(grid) {
        setObjectName(QStringLiteral("BetreutenFilterLeiste"));
        auto *zeile = new QHBoxLayout;
        // Builds one labelled combo box, with the label as its buddy, and appends both to the row.
        const auto combo = [&](const char *name, const QString &titel, bool editierbar) {
            auto *c = new QComboBox(seite);
            c->setObjectName(QLatin1String(name));
            c->setEditable(editierbar);
            c->setMinimumWidth(120);
            auto *l = new QLabel(titel, seite);
            l->setBuddy(c);
            zeile->addWidget(l);
            zeile->addWidget(c);
            return c;
        };
        m_stand = combo("ComboFilterStand", QStringLiteral("Betreuung:"), false);
        // The item order is used as the Stand value: zeigen sets the index from it and geaendert
        // casts the index back.
        m_stand->addItems({QStringLiteral("alle"), QStringLiteral("aktiv"), QStringLiteral("beendet")});
        m_gericht = combo("ComboFilterGericht", QStringLiteral("Gericht:"), true);
        m_aufgabe = combo("ComboFilterAufgabenkreis", QStringLiteral("Aufgabenkreis:"), true);
        m_wohnform = combo("ComboFilterWohnform", QStringLiteral("Wohnform:"), true);
        m_ohneMittel = new QCheckBox(QStringLiteral("ohne Mittel"), seite);
        m_ohneMittel->setObjectName(QStringLiteral("CheckFilterOhneMittel"));
        zeile->addWidget(m_ohneMittel);
        m_tage = new QSpinBox(seite);
        m_tage->setObjectName(QStringLiteral("SpinFilterFristTage"));
        // -1 means "no deadline filter" and is shown as a dash, because the special value text
        // replaces the minimum value.
        m_tage->setRange(-1, 3650);
        m_tage->setSpecialValueText(QStringLiteral("–"));
        m_tage->setValue(-1);
        auto *l = new QLabel(QStringLiteral("Frist in Tagen:"), seite);
        l->setBuddy(m_tage);
        zeile->addWidget(l);
        zeile->addWidget(m_tage);
        m_ueberfaellig = new QCheckBox(QStringLiteral("überfällig"), seite);
        m_ueberfaellig->setObjectName(QStringLiteral("CheckFilterUeberfaellig"));
        zeile->addWidget(m_ueberfaellig);
        zeile->addStretch(1);
        layout->addLayout(zeile);

        // Editable combos react to every text change, so typing a name filters right away.
        for (QComboBox *c : {m_gericht, m_aufgabe, m_wohnform})
            connect(c, &QComboBox::currentTextChanged, this, &Leiste::geaendert);
        connect(m_stand, &QComboBox::currentIndexChanged, this, &Leiste::geaendert);
        connect(m_ohneMittel, &QCheckBox::toggled, this, &Leiste::geaendert);
        connect(m_ueberfaellig, &QCheckBox::toggled, this, &Leiste::geaendert);
        connect(m_tage, &QSpinBox::valueChanged, this, &Leiste::geaendert);
        grid->horizontalHeader()->setSectionsClickable(true);
        // A header click stores the clicked column's index as the sort column, then stores the
        // filter and applies it.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int spalte) {
            m_filter.sortierSpalte = spalte;
            merkenUndAnwenden();
        });
    }

    void anwenden() {
        // On the first call the stored filter is loaded and put into the controls. zeigen raises
        // m_zeigen so that the signals this causes do not write back.
        if (!m_geladen) {
            m_filter = GemerkterBetreutenFilter();
            m_geladen = true;
            zeigen();
        }
        Dataset *ds = m_grid->dataSource() ? m_grid->dataSource()->dataSet() : nullptr;
        if (!ds || !ds->isActive())
            return;
        // The list's key column (its name may carry trailing blanks).
        QString schluessel;
        // Finds the key column by comparing case-insensitively, ignoring trailing blanks, but
        // keeps the column's real name for the expression. If several names match, the last one
        // wins.
        for (const FieldDef &d : std::as_const(*ds).fieldDefs())
            if (d.name.trimmed().compare(QLatin1String("BetreuteID"), Qt::CaseInsensitive) == 0)
                schluessel = d.name;
        if (schluessel.isEmpty())
            return;
        const QDate heute = clockNow().date();
        QStringList gerichte, aufgaben, wohnformen, passend;
        bool alle = true;
        // Every ward adds its values to the choice lists. A ward that passes adds a condition such
        // as "[BetreuteID] = 42". alle stays true only if every ward passes.
        for (const BetreutenMerkmale &m : BetreutenMerkmaleLesen(*DataModule3, heute)) {
            gerichte += m.gerichte;
            aufgaben += m.aufgabenkreise;
            wohnformen += m.wohnortArten;
            if (PasstZumFilter(m, m_filter, heute))
                passend << QStringLiteral("[%1] = %2").arg(schluessel).arg(m.betreuteId);
            else
                alle = false;
        }
        auswahl(m_gericht, gerichte);
        auswahl(m_aufgabe, aufgaben);
        auswahl(m_wohnform, wohnformen);
        try {
            // When every ward passes, filtering is switched off instead of setting a long OR
            // expression.
            if (alle) {
                ds->setFiltered(false);
            } else {
                // When no ward passes, a single condition on -1 is set instead of an empty filter.
                // With wards 3 and 7 passing, the filter is "[BetreuteID] = 3 OR [BetreuteID] =
                // 7".
                ds->setFilter(passend.isEmpty() ? QStringLiteral("[%1] = -1").arg(schluessel) : passend.join(QStringLiteral(" OR ")));
                ds->setFiltered(true);
            }
            const QList<DatasetModel::Column> &spalten = m_grid->columns();
            // A sort column that is negative or past the grid's columns leaves the index field
            // names as they are.
            if (m_filter.sortierSpalte >= 0 && m_filter.sortierSpalte < spalten.size())
                ds->setIndexFieldNames(spalten.at(m_filter.sortierSpalte).fieldName);
        } catch (const std::exception &x) {
            messages().showError(QStringLiteral("Der Filter der Liste konnte nicht angewandt werden: ") + failureText(x));
        }
    }

private:
    // The choices of a filter: the values the wards have, the one typed kept.
    void auswahl(QComboBox *c, QStringList werte) {
        // Duplicates are removed and the values sorted case-insensitively, and an empty first
        // entry stands for "no restriction".
        werte.removeDuplicates();
        werte.sort(Qt::CaseInsensitive);
        werte.prepend(QString());
        QStringList jetzt;
        for (int i = 0; i < c->count(); ++i)
            jetzt << c->itemText(i);
        // An unchanged list is left alone, so the text being typed is not disturbed.
        if (jetzt == werte)
            return;
        const QString text = c->currentText();
        // clear() and addItems() change the current text. m_zeigen keeps geaendert from treating
        // that as a user change, and the text typed before is put back even if it is not in the
        // list.
        m_zeigen = true;
        c->clear();
        c->addItems(werte);
        c->setCurrentText(text);
        m_zeigen = false;
    }

    void zeigen() {
        m_zeigen = true;
        m_stand->setCurrentIndex(int(m_filter.stand));
        m_gericht->setCurrentText(m_filter.gericht);
        m_aufgabe->setCurrentText(m_filter.aufgabenkreis);
        m_wohnform->setCurrentText(m_filter.wohnortArt);
        m_ohneMittel->setChecked(m_filter.ohneMittel);
        // Any negative stored deadline is shown as -1, the dash.
        m_tage->setValue(m_filter.fristInTagen < 0 ? -1 : m_filter.fristInTagen);
        m_ueberfaellig->setChecked(m_filter.ueberfaellig);
        m_zeigen = false;
    }

    void geaendert() {
        // Changes made by zeigen or auswahl are ignored here, so applying the filter never feeds
        // back into itself.
        if (m_zeigen)
            return;
        m_filter.stand = BetreutenFilter::Stand(m_stand->currentIndex());
        m_filter.gericht = m_gericht->currentText().trimmed();
        m_filter.aufgabenkreis = m_aufgabe->currentText().trimmed();
        m_filter.wohnortArt = m_wohnform->currentText().trimmed();
        m_filter.ohneMittel = m_ohneMittel->isChecked();
        m_filter.fristInTagen = m_tage->value();
        m_filter.ueberfaellig = m_ueberfaellig->isChecked();
        merkenUndAnwenden();
    }

    void merkenUndAnwenden() {
        try {
            // If storing fails, the error is shown and the filter is still applied.
            BetreutenFilterMerken(m_filter);
        } catch (const std::exception &x) {
            messages().showError(QStringLiteral("Der Filter der Liste wurde nicht gemerkt: ") + failureText(x));
        }
        anwenden();
    }

    DBGrid *m_grid;
    QComboBox *m_stand, *m_gericht, *m_aufgabe, *m_wohnform;
    QCheckBox *m_ohneMittel, *m_ueberfaellig;
    QSpinBox *m_tage;
    BetreutenFilter m_filter;
    bool m_geladen = false, m_zeigen = false;
};

} // namespace

void BetreutenFilterLeisteEinrichten(QWidget *seite, QVBoxLayout *layout, DBGrid *grid) {
    // Nothing happens unless page, layout and grid are all given. The row's object is owned by the
    // grid, so its pointer is not kept here.
    if (seite && layout && grid)
        new Leiste(seite, layout, grid);
}

void BetreutenFilterAnwenden(DBGrid *grid) {

    if (!grid || !DataModule3)
        return;
    // The lookup searches only the grid's direct children, by the object name set in the Leiste
    // constructor.
    if (auto *l = grid->findChild<Leiste *>(QStringLiteral("BetreutenFilterLeiste"), Qt::FindDirectChildrenOnly))
        l->anwenden();
}

void BetreutenFilterAufheben(DBGrid *grid) {
    Dataset *ds = grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    if (!ds || !ds->isActive())
        return;
    // Clears the dataset's filter and sort order only. The Leiste keeps its BetreutenFilter, so
    // the next BetreutenFilterAnwenden restores both.
    ds->setFiltered(false);
    ds->setIndexFieldNames(QString());
}
