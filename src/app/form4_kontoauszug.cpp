// Bank statement import on the "Buchungsprotokoll" tab: choose a file, preview its
// entries, add the ticked ones to the current ward's booking protocol.
#include "form4.h"

#include "app/kontoauszugdialog.h"
#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "kontoauszug/kontoauszugimport.h"
#include "store/store.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

namespace {

// Above this many entries (or bytes of file, roughly a few hundred entries) the
// guardian sees a progress bar.
constexpr qint64 kFortschrittAbEintraegen = 300;
constexpr qint64 kFortschrittAbBytes = 100 * 1024;

// Looks the ward up by scanning the rows of the dataset's packet for the one whose BetreuteID
// equals `id`, and joins first and last name with a space, trimmed. An id that matches no row,
// such as one that is not in the dataset, yields an empty string, as does an inactive or missing
// dataset.
QString betreutenName(Dataset *betreute, int id) {
    if (!betreute || !betreute->isActive())
        return {};
    const DataPacket p = betreute->toPacket();
    // -1 marks a column that was not found; without a BetreuteID column no row can match and the
    // result is empty.
    int cId = -1, cVor = -1, cNach = -1;
    for (int i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i].name == QLatin1String("BetreuteID"))
            cId = i;
        else if (p.fields[i].name == QLatin1String("Vorname"))
            cVor = i;
        else if (p.fields[i].name == QLatin1String("Nachname"))
            cNach = i;
    }
    // The first matching row wins; later rows with the same id are not looked at.
    for (const auto &row : p.rows)
        if (cId >= 0 && row.value(cId).toInt() == id)
            return (row.value(cVor).toString() + QLatin1Char(' ') + row.value(cNach).toString()).trimmed();
    return {};
}

// A progress bar that appears only for large work and goes with its scope.
class Fortschritt {
public:
    // When `zeigen` is false no dialog is created, and rueckmeldung() then hands out an empty
    // callback. Otherwise the bar runs from 0 to 100 as a percentage.
    Fortschritt(QWidget *parent, const QString &text, bool zeigen) {
        if (!zeigen)
            return;
        m_dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 100, parent);
        m_dialog->setObjectName(QStringLiteral("KontoauszugFortschritt"));
        m_dialog->setWindowTitle(kAppTitle);
        m_dialog->setWindowModality(Qt::WindowModal);
        // Without a cancel button the guardian cannot interrupt the work once it has started.
        m_dialog->setCancelButton(nullptr);
        // Shows the bar at once instead of after QProgressDialog's default delay.
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
    }
    // The returned callback captures `this`, so it must not run after the Fortschritt is gone; in
    // the click handler each call finishes inside the object's scope.
    KontoauszugFortschritt rueckmeldung() {
        if (!m_dialog)
            return {};
        return [this](qint64 erledigt, qint64 gesamt) {
            // Percentage is erledigt * 100 / gesamt, capped at 100: 150 of 400 gives 37. A total
            // of 0 leaves the bar as it is, which avoids dividing by zero.
            if (gesamt > 0)
                m_dialog->setValue(int(std::min<qint64>(100, erledigt * 100 / gesamt)));
        };
    }

private:
    // Owned here, so the bar closes when the object leaves scope, also when an exception leaves
    // the block.
    std::unique_ptr<QProgressDialog> m_dialog;
};

// The day the current ward's guardianship began, as the court record names it.
QDate bestellungDesBetreuten(const TDataModule3 &m) {
    // Reads the current record of cdsAmtsgericht. A missing, inactive or empty dataset, or an
    // absent or null field, gives an invalid date, and the pre-appointment check below needs a
    // valid one.
    const Dataset *g = m.cdsAmtsgericht;
    if (!g || !g->isActive() || g->isEmpty())
        return {};
    const Field *f = g->findField(QStringLiteral("BetreuungSEIT"));
    return f && !f->isNull() ? f->asDate() : QDate();
}

} // namespace

// Checks preconditions, lets the guardian pick a file, reads it, shows the preview (again for
// another ward on request), filters bookings before the appointment, imports, settles closing
// balances one by one, and only after that refreshes the grid and the overview.
void TForm4::ButtonKontoauszugImportClick() {
    TDataModule3 *m = DataModule3;
    // A ward with a positive id must be current, otherwise nothing is read at all.
    if (!m || !m->cdsBetreute || !m->cdsBetreute->isActive() || m->cdsBetreute->isEmpty() ||
        FeldInteger(m->cdsBetreute, {QStringLiteral("BetreuteID")}) <= 0) {
        messages().showMessage(QStringLiteral("Bitte wählen Sie zuerst den Betreuten aus, in dessen Buchungsprotokoll "
                                              "der Kontoauszug übernommen werden soll."));
        return;
    }
    // The import writes into the booking protocol, so it has to be open before a file is even
    // chosen.
    if (!m->cdsBuchgProtok || !m->cdsBuchgProtok->isActive()) {
        messages().showMessage(QStringLiteral("Das Buchungsprotokoll ist nicht geöffnet."));
        return;
    }
    FileDialogRequest anfrage;
    anfrage.title = QStringLiteral("Kontoauszug importieren");
    anfrage.filter = QStringLiteral("Kontoauszüge (*.xml *.zip *.csv);;CAMT-Dateien (*.xml);;ZIP-Archive (*.zip);;"
                                    "CSV-Dateien (*.csv);;Alle Dateien (*)");
    // An empty path means the dialog was cancelled.
    const QString pfad = fileDialogs().openFileName(anfrage);
    if (pfad.isEmpty())
        return;

    QList<Kontoauszug> auszuege;
    try {
        // The entry count is unknown before reading, so the file size decides whether the bar is
        // shown. The bar lives only inside the try, so it is gone before an error message appears.
        Fortschritt fortschritt(this, QStringLiteral("Der Kontoauszug wird gelesen..."),
                                QFileInfo(pfad).size() > kFortschrittAbBytes);
        auszuege = KontoauszugLesen(pfad, fortschritt.rueckmeldung());
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Lesen des Kontoauszugs:\n\n") + failureText(e));
        return;
    }
    // Transactions are summed over all statements; a file with statements but no transactions
    // stops here.
    qsizetype anzahl = 0;
    for (const Kontoauszug &a : auszuege)
        anzahl += a.umsaetze.size();
    if (anzahl == 0) {
        messages().showMessage(QStringLiteral("Der Kontoauszug enthält keine Umsätze."));
        return;
    }

    try {
        // Runs inside the try, so a failure here is reported with the same import error message as
        // the steps after it.
        PostIfNeeded(m->cdsBuchgProtok);
        // The preview is built again after a switch to the ward that owns the account.
        for (;;) {
            const int ward = FeldInteger(m->cdsBetreute, {QStringLiteral("BetreuteID")});
            KontoauszugVorschau vorschau = KontoauszugVorbereiten(*m, auszuege, ward);
            const int anderer = vorschau.andererBetreuter();
            KontoauszugDialog dialog(std::move(vorschau), betreutenName(m->cdsBetreute, ward),
                                     betreutenName(m->cdsBetreute, anderer), this);
            const int antwort = dialog.exec();
            if (antwort == KontoauszugDialog::Wechseln) {
                // If the other ward cannot be located, the handler ends without importing and
                // without refreshing.
                if (!m->cdsBetreute->locate(QStringLiteral("BetreuteID"), anderer))
                    return;
                continue;
            }
            if (antwort != QDialog::Accepted)
                return;
            // The dialog's copy of the preview carries the guardian's ticks.
            KontoauszugVorschau auswahl = dialog.vorschau();
            // Bookings from before the appointment are no part of the guardian's accounting
            // unless the guardian says so.
            const QDate bestellt = bestellungDesBetreuten(*m);
            // Counts only ticked, importable entries dated before the appointment. For example,
            // with an appointment on 01.03. and ticked entries of 27.02. and 05.03., vorher is 1
            // and the singular wording is used.
            int vorher = 0;
            for (const KontoauszugPosten &p : std::as_const(auswahl.posten))
                if (p.ausgewaehlt && p.importierbar() && bestellt.isValid() && p.umsatz.buchungstag < bestellt)
                    ++vorher;
            if (vorher > 0 &&
                !messages().askYesNo(
                    kAppTitle,
                    (vorher == 1 ? QStringLiteral("1 ausgewählte Buchung liegt")
                                 : QStringLiteral("%1 ausgewählte Buchungen liegen").arg(vorher)) +
                        QStringLiteral(" vor der Bestellung am %1.").arg(bestellt.toString(QStringLiteral("dd.MM.yyyy"))) +
                        (vorher == 1 ? QStringLiteral("\n\nSoll sie") : QStringLiteral("\n\nSollen sie")) +
                        QStringLiteral(" trotzdem importiert werden? Bei „Nein“ werden nur die Buchungen "
                                       "ab der Bestellung übernommen."),
                    MsgIcon::Question)) {
                // On "Nein" every entry before the appointment is unticked, importable or not, and
                // abDatum records the cut-off that goes to the import with the selection.
                for (KontoauszugPosten &p : auswahl.posten)
                    if (p.umsatz.buchungstag < bestellt)
                        p.ausgewaehlt = false;
                auswahl.abDatum = bestellt;
            }
            KontoauszugErgebnis ergebnis;
            {
                // The inner block closes the bar before the reconciliation questions are asked;
                // the threshold here counts ticked entries.
                Fortschritt fortschritt(this, QStringLiteral("Die Buchungen werden übernommen..."),
                                        auswahl.ausgewaehltAnzahl() > kFortschrittAbEintraegen);
                ergebnis = KontoauszugUebernehmen(*m, auswahl, fortschritt.rueckmeldung());
            }
            // A closing balance the bookings do not explain is set only when the
            // guardian has seen the reconciliation and agrees.
            QList<KontoauszugAbgleich> offen;
            // Each reconciliation is asked about separately. Because of short-circuiting,
            // KontoauszugSaldoUebernehmen runs only after "Ja". The reconciliation stays open if
            // the answer is no or that call returns false.
            for (const KontoauszugAbgleich &a : std::as_const(ergebnis.abgleiche))
                if (!messages().askYesNo(kAppTitle, KontoauszugAbgleichText(a), MsgIcon::Question) ||
                    !KontoauszugSaldoUebernehmen(*m, a, ergebnis))
                    offen.append(a);
            // The summary then lists only the reconciliations that are still open.
            ergebnis.abgleiche = offen;
            messages().showMessage(KontoauszugZusammenfassung(ergebnis));
            break;
        }
    } catch (const std::exception &e) {
        // Any exception from the preview, the dialog, the import or the balance step lands here,
        // and the handler returns before the refresh.
        messages().showMessage(QStringLiteral("Fehler beim Importieren des Kontoauszugs:\n\n") + failureText(e) +
                               QStringLiteral("\n\nEs wurde keine Buchung übernommen."));
        return;
    }
    // The new bookings in the grid and in the totals; overview and deadlines anew.
    BuchgProtokAggregateUndFilterEinschalten();
    UebersichtNeuAufbauen();
}
