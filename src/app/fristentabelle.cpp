/*
 * Offers to mark a document's deadline as done, and shows the current period's deadlines in an
 * editable table. FristErledigtSpaeterAnbieten reads the selected person's id now and returns a
 * callback that later asks through FristErledigtAnbieten, saves, and refreshes the window.
 * FristenTabelle keeps its rows in m_eintraege. aktualisieren reloads that list and builds each
 * row through zeileSetzen. geaendert writes a ticked box or an edited due date back through
 * FristErledigt or FristVerschieben, then recomputes that entry's days and status and redraws the
 * row. m_fuellt keeps geaendert from reacting while the table is being filled.
 */
#include "fristentabelle.h"

#include "form4.h"
#include "uebersicht_gitter.h"
#include "dataset/fieldvalue.h"
#include "platform/clock.h"
#include "store/datamodule.h"
#include "dienste/services.h"

#include <QHeaderView>
#include <QPointer>
#include <QSignalBlocker>

namespace {

QString datum(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Cells made here can be selected but not edited or checked, so in each row only the Erledigt and
// Faellig cells accept user input.
QTableWidgetItem *nurLesen(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Returns silently when no deadline matches the document or the user says no. A false result from
// FristErledigt means the deadlines are not loaded. Saving and refreshing happen only after a
// successful mark.
void FristErledigtAnbieten(TForm4 *fenster, int betreuteId, FristDokument dokument) {
    const QDate heute = clockToday();
    try {
        const std::optional<FristEintrag> frist = FristFuerDokument(betreuteId, dokument, heute);
        if (!frist)
            return;
        const QString frage = QStringLiteral("Die Frist „%1“ (fällig am %2) als erledigt am %3 markieren?")
                                  .arg(FristBezeichnung(*frist), datum(frist->faellig), datum(heute));
        if (!messages().askYesNo(QStringLiteral("Frist erledigt"), frage))
            return;
        if (!FristErledigt(*frist, heute)) {
            messages().showMessage(QStringLiteral("Die Fristen sind noch nicht geladen."));
            return;
        }
    } catch (const std::exception &ex) {
        messages().showMessage(QStringLiteral("Fehler beim Speichern der Frist:\n") + failureText(ex));
        return;
    }
    if (fenster) {
        fenster->AutoSpeichern();
        StichtagListeAktualisierenSicher(fenster);
    }
}

std::function<void()> FristErledigtSpaeterAnbieten(TForm4 *fenster, FristDokument dokument) {
    const TDataModule3 *m = DataModule3;
    // Falls back to 0 when the data module, the dataset or the id field is missing, inactive,
    // empty or null.
    const int betreuteId = m && m->cdsBetreute && m->cdsBetreute->isActive() && !m->cdsBetreute->isEmpty() &&
                                   m->cdsBetreuteBetreuteID && !m->cdsBetreuteBetreuteID->isNull()
                               ? m->cdsBetreuteBetreuteID->asInteger()
                               : 0;
    // The window may be gone when the document is finished.
    return [fenster = QPointer<TForm4>(fenster), betreuteId, dokument] {
        // The QPointer reads as null once the window is destroyed, so the save and refresh are
        // then skipped.
        FristErledigtAnbieten(fenster, betreuteId, dokument);
    };
}

FristenTabelle::FristenTabelle(QWidget *parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("TableFristen"));
    setColumnCount(SpaltenAnzahl);
    setHorizontalHeaderLabels({QStringLiteral("Erledigt"), QStringLiteral("Name"), QStringLiteral("Frist"),
                               QStringLiteral("Fällig am"), QStringLiteral("Tage"), QStringLiteral("Status"),
                               QStringLiteral("Rechtsgrundlage"), QStringLiteral("Zeitraum / Notiz")});
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setColumnWidth(Erledigt, 70);
    setColumnWidth(Name, 150);
    setColumnWidth(Frist, 260);
    setColumnWidth(Faellig, 90);
    setColumnWidth(Tage, 50);
    setColumnWidth(Status, 250);
    setColumnWidth(Rechtsgrundlage, 170);
    connect(this, &QTableWidget::itemChanged, this, &FristenTabelle::geaendert);
}

void FristenTabelle::aktualisieren() {
    // Blocking signals and setting m_fuellt both keep itemChanged from reaching geaendert while
    // the rows are rebuilt.
    const QSignalBlocker sperre(this);
    m_fuellt = true;
    m_eintraege = FristenImZeitraum(clockToday());
    // Clearing to zero rows first drops the old items, so zeileSetzen creates fresh ones for every
    // row.
    setRowCount(0);
    setRowCount(int(m_eintraege.size()));
    for (int row = 0; row < m_eintraege.size(); ++row)
        zeileSetzen(row);
    m_fuellt = false;
}

void FristenTabelle::zeileSetzen(int row) {
    // geaendert also calls this, so the block stops these setText calls from triggering geaendert
    // again.
    const QSignalBlocker sperre(this);
    const FristEintrag &e = m_eintraege.at(row);
    QString zeitraum = e.zeitraum;
    // Example: zeitraum "Q1" with notiz "Antrag" gives "Q1 - Antrag". An empty zeitraum shows only
    // the note.
    if (!e.notiz.isEmpty())
        zeitraum += (zeitraum.isEmpty() ? QString() : QStringLiteral(" - ")) + e.notiz;
    if (!item(row, Erledigt)) {
        // Made once per row; later changes only set the values, so that the item whose
        // change is being handled stays alive.
        auto *haken = new QTableWidgetItem;
        haken->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setItem(row, Erledigt, haken);
        for (int spalte : {Name, Frist, Tage, Status, Rechtsgrundlage, Zeitraum})
            setItem(row, spalte, nurLesen(QString()));
        auto *faellig = new QTableWidgetItem;
        faellig->setToolTip(QStringLiteral("Doppelklick: anderes Datum eintragen, etwa das vom Gericht genannte"));
        setItem(row, Faellig, faellig);
    }
    // The box is ticked exactly when a done date is stored.
    item(row, Erledigt)->setCheckState(e.erledigt.isValid() ? Qt::Checked : Qt::Unchecked);
    item(row, Name)->setText(e.name);
    item(row, Frist)->setText(e.artText);
    item(row, Faellig)->setText(datum(e.faellig));
    item(row, Tage)->setText(QString::number(e.tage));
    item(row, Status)->setText(e.status);
    item(row, Rechtsgrundlage)->setText(e.rechtsgrundlage);
    item(row, Zeitraum)->setText(zeitraum);
}

void FristenTabelle::geaendert(QTableWidgetItem *item) {
    if (m_fuellt || !item || item->row() < 0 || item->row() >= m_eintraege.size())
        return;
    const int row = item->row();
    FristEintrag &e = m_eintraege[row];
    const QDate heute = clockToday();
    try {
        if (item->column() == Erledigt) {
            // Unticking passes an invalid date, which clears the done mark. The entry changes only
            // if storing succeeds.
            const QDate erledigt = item->checkState() == Qt::Checked ? heute : QDate();
            if (FristErledigt(e, erledigt))
                e.erledigt = erledigt;
        } else if (item->column() == Faellig) {
            QDate neu;
            QString fehler;
            // An unparsable text or a rejected move leaves e.faellig unchanged and shows the
            // message.
            if (!dsvalue::parseDate(item->text().trimmed(), neu))
                fehler = QStringLiteral("Bitte ein Datum in der Form TT.MM.JJJJ eingeben.");
            else if (FristVerschieben(e, neu, &fehler))
                e.faellig = neu;
            if (!fehler.isEmpty())
                messages().showMessage(fehler);
        } else {
            // Changes in other columns are not stored, and the row is left as it is.
            return;
        }
    } catch (const std::exception &ex) {
        messages().showMessage(QStringLiteral("Fehler beim Speichern der Frist:\n") + failureText(ex));
    }
    // The row shows what is stored now; the order follows at the next rebuild.
    e.tage = int(heute.daysTo(e.faellig));
    // These values are recomputed even after an error, so the redraw puts the stored values back
    // into an edited cell. Example: a due date three days ahead gives tage 3, and one two days
    // past gives -2.
    e.status = FristStatusText(e.faellig, e.erledigt, e.ablauf, e.warnungAb, heute);
    zeileSetzen(row);
}
