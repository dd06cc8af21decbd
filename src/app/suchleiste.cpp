#include "suchleiste.h"

#include "basis/apperror.h"
#include "dienste/services.h"
#include "store/aktenlesen.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "documents/dokumentablage.h"
#include "suche/suchabgleich.h"
#include "suche/suchindex.h"

#include "dataset/dataset.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

class Suchleiste : public QObject {
public:
    Suchleiste(QWidget *fenster, QVBoxLayout *layout) : QObject(fenster) {
        m_feld = new QLineEdit(fenster);
        m_feld->setObjectName(QStringLiteral("EditSuche"));
        m_feld->setPlaceholderText(QStringLiteral("Name, Aktenzeichen, Gericht, Anschrift, IBAN oder ein Wort aus der Post"));
        m_feld->setClearButtonEnabled(true);
        auto *label = new QLabel(QStringLiteral("Suchen:"), fenster);
        label->setObjectName(QStringLiteral("LabelSuche"));
        label->setBuddy(m_feld);
        m_hinweis = new QLabel(QStringLiteral("Suchindex wird aktualisiert …"), fenster);
        m_hinweis->setObjectName(QStringLiteral("LabelSuchindexAktualisierung"));
        m_hinweis->hide();
        auto *zeile = new QHBoxLayout;
        zeile->addWidget(label);
        zeile->addWidget(m_feld, 1);
        zeile->addWidget(m_hinweis);
        layout->addLayout(zeile);

        m_liste = new QTreeWidget(fenster);
        m_liste->setObjectName(QStringLiteral("TreeSuchergebnisse"));
        m_liste->setHeaderLabels({QStringLiteral("Gefunden in"), QStringLiteral("Stelle")});
        m_liste->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_liste->setMaximumHeight(220);
        m_liste->hide();
        layout->addWidget(m_liste);

        m_feld->installEventFilter(this);
        connect(m_feld, &QLineEdit::textChanged, this, [this] { suchen(); });
        connect(m_liste, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { zeigen(item); });
        connect(m_liste, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { zeigen(item); });
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        // Entering the field brings the index up to what the program holds now.
        if (o == m_feld && e->type() == QEvent::FocusIn)
            m_abgeglichen = false;
        return QObject::eventFilter(o, e);
    }

private:
    // Brings the index up to the data held, beside the window: only the records in
    // memory are read here, on their thread, and only when they changed; a search
    // meanwhile uses the index as it is.
    void abgleichen() {
        if (m_abgeglichen || !DataModule3)
            return;
        if (m_abgleich.laeuft()) {
            m_nochmal = true; // entered again meanwhile: looked at again when it ends
            return;
        }
        try {
            const QString pfad = SuchindexPfad(DataDir());
            if (!m_index || m_pfad != pfad) {
                m_index = std::make_unique<Suchindex>(pfad);
                m_pfad = pfad;
                m_datenStand.clear();
            }
            SuchabgleichAuftrag a;
            a.pfad = pfad;
            a.ordner = SuchDokumentOrdner(*DataModule3, DokumentAblage());
            const QByteArray datenStand = SuchDatenStand(*DataModule3); // the records alone: quickly told
            a.ohneDaten = !m_datenStand.isEmpty() && datenStand == m_datenStand;
            a.bekannterDokumentStand = m_dokumentStand;
            if (!a.ohneDaten)
                a.daten = SuchbareStellen(*DataModule3);
            m_abgeglichen = true;
            // Looking only at the documents' mark is quick: no word of it in the window.
            m_aktualisiert = !a.ohneDaten;
            m_abgleich.starte(std::move(a), [this, pfad, datenStand](const SuchabgleichErgebnis &e) {
                abgeglichen(pfad, datenStand, e);
            });
            m_hinweis->setVisible(m_aktualisiert);
        } catch (const std::exception &x) {
            m_abgeglichen = true; // said once, not at every letter typed
            messages().showError(QStringLiteral("Die Suche ist nicht verfügbar: ") + failureText(x));
        }
    }

    void abgeglichen(const QString &pfad, const QByteArray &datenStand, const SuchabgleichErgebnis &e) {
        m_aktualisiert = false;
        m_hinweis->hide();
        if (!e.fehler.isEmpty()) {
            messages().showError(QStringLiteral("Die Suche ist nicht verfügbar: ") + e.fehler);
            return;
        }
        if (pfad == m_pfad) {
            if (e.datenNoetig) {
                m_datenStand.clear(); // a document changed: compared again with the records
                m_abgeglichen = false;
            } else {
                m_datenStand = datenStand;
                m_dokumentStand = e.dokumentStand;
                if (e.neuAufgebaut)
                    m_index = std::make_unique<Suchindex>(pfad); // the file as it is now
            }
        }
        if (std::exchange(m_nochmal, false))
            m_abgeglichen = false;
        suchen();
    }

    void suchen() {
        m_liste->clear();
        const QString anfrage = m_feld->text().trimmed();
        if (anfrage.isEmpty() || !DataModule3) {
            m_liste->hide();
            return;
        }
        abgleichen();
        if (!m_index)
            return;
        // Only the wards the program holds: in the office mode those the person sees.
        QHash<int, QString> namen;
        QSet<int> betreute;
        for (const akte::Betreuter &b : StammdatenLesen(*DataModule3, 0).betreute) {
            namen.insert(b.id, (b.nachname + QStringLiteral(", ") + b.vorname).trimmed());
            betreute.insert(b.id);
        }
        QTreeWidgetItem *gruppe = nullptr;
        for (const SuchTreffer &t : Suchen(*m_index, *DataModule3, anfrage, betreute)) {
            if (!gruppe || gruppe->data(0, Qt::UserRole).toInt() != t.betreuteId) {
                gruppe = new QTreeWidgetItem(m_liste, {namen.value(t.betreuteId)});
                gruppe->setData(0, Qt::UserRole, t.betreuteId);
                gruppe->setExpanded(true);
            }
            auto *stelle = new QTreeWidgetItem(gruppe, {t.ort, t.auszug});
            stelle->setData(0, Qt::UserRole, t.betreuteId);
        }
        if (m_liste->topLevelItemCount() == 0)
            new QTreeWidgetItem(m_liste, {m_aktualisiert ? QStringLiteral("Noch nichts gefunden.")
                                                              : QStringLiteral("Nichts gefunden.")});
        m_liste->show();
    }

    void zeigen(QTreeWidgetItem *item) {
        const int id = item ? item->data(0, Qt::UserRole).toInt() : 0;
        if (id > 0 && DataModule3 && DataModule3->cdsBetreute && DataModule3->cdsBetreute->isActive())
            DataModule3->cdsBetreute->locate(QStringLiteral("BetreuteID"), id);
    }

    QLineEdit *m_feld = nullptr;
    QTreeWidget *m_liste = nullptr;
    QLabel *m_hinweis = nullptr;
    std::unique_ptr<Suchindex> m_index;
    QString m_pfad;
    QByteArray m_datenStand, m_dokumentStand; // what the index was last brought to
    bool m_abgeglichen = false, m_nochmal = false, m_aktualisiert = false;
    // Last member: gone first, stopping a comparison still running before the rest goes.
    SuchindexAbgleich m_abgleich;
};

} // namespace

void SuchleisteEinrichten(QWidget *fenster, QVBoxLayout *layout) {
    if (fenster && layout)
        new Suchleiste(fenster, layout);
}
