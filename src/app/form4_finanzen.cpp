// Accounting commands: end balance, accounting report, self-management declaration.
#include "form4.h"

#include "basis/apperror.h"
#include "gerichtsbriefe.h"
#include "store/abrechnungsdaten.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "fristentabelle.h"
#include "tabseite.h"
#include "zeitraumabfrage.h"
#include "ui/dbcontrols.h"
#include "dienste/services.h"

#include <QLineEdit>

// If committing the typed edits fails, no report is made.
void TForm4::Button7Click() {
    // What is typed but not yet written belongs to the document.
    if (!commitPendingEdits())
        return;
    RechnungslegungErstellen(FristErledigtSpaeterAnbieten(this, FristDokument::Rechnungslegung));
}

// Commits pending edits, computes the end balance of the ward in the window, saves every dataset,
// shows each save failure, and only then shows the balance and its summary.
void TForm4::ButtonRechLegungBerechnenClick() {
    if (!commitPendingEdits())
        return;
    try {
        // The result is empty when there is no data module or when EndbestandBerechnen returns
        // none; saving below still runs in that case.
        const std::optional<akte::EndbestandErgebnis> e =
            DataModule3 ? EndbestandBerechnen(*DataModule3, AktuelleBetreuteIdImFenster()) : std::nullopt;
        // Every dataset is saved after the computation; each failure is told.
        QStringList fehler;
        // The inner try puts a save exception into the same list as the reported failures, so the
        // computed balance is still shown afterwards.
        try {
            ::SaveAllData(&fehler);
        } catch (const std::exception &ex) {
            fehler << failureText(ex);
        }
        for (const QString &text : std::as_const(fehler))
            messages().showMessage(text);
        // The field and the summary box are only updated for a present result; EditEndbestand may
        // be null and is then skipped.
        if (e) {
            if (EditEndbestand)
                EditEndbestand->setText(e->Endbestand.textMitEuro());
            messages().showMessage(e->Zusammenfassung);
        }
    } catch (const std::exception &e) {
        // Reached when the computation itself throws; then nothing was saved.
        messages().showError(failureText(e));
    }
}

namespace {

// Gives an invalid date when the dataset is null, inactive or empty, or the field is missing or
// null; callers test isValid().
QDate datumAus(Dataset *ds, const char *feld) {
    const Field *f = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QLatin1String(feld)) : nullptr;
    return f && !f->isNull() ? f->asDate() : QDate();
}

} // namespace

// Builds the year's figures from the ledger, refuses while they are incomplete or lack an opening
// balance, shows what would be written and replaced, and writes and saves only after Yes.
void TForm4::ButtonAusBuchungenClick() {
    static const QString titel = QStringLiteral("Aus Buchungen übernehmen");
    if (!commitPendingEdits() || !DataModule3)
        return;
    try {
        // Runs before the ward and court records are read below.
        SyncAllDetailsToCurrentBetreute();
        Dataset *betreute = DataModule3->cdsBetreute;
        const Field *idFeld = betreute && betreute->isActive() && !betreute->isEmpty()
                                  ? betreute->findField(QStringLiteral("BetreuteID"))
                                  : nullptr;
        // Without a selected ward nothing is computed or asked.
        if (!idFeld || idFeld->isNull()) {
            messages().showMessage(QStringLiteral("Bitte zuerst eine betreute Person auswählen."));
            return;
        }
        const int betreuteId = idFeld->asInteger();
        // The court's accounting period of the current court record; without it, asked for.
        QDate von = datumAus(DataModule3->cdsAmtsgericht, "BerichtVon");
        QDate bis = datumAus(DataModule3->cdsAmtsgericht, "BerichtBis");
        // The period is asked for when either date is missing or reversed, e.g. BerichtVon
        // 01.07.2024 with BerichtBis 30.06.2024; cancelling ends the command.
        if (!von.isValid() || !bis.isValid() || bis < von) {
            if (!ZeitraumErfragen(this, titel, von, bis))
                return;
        }
        const akte::Abrechnung a = AbrechnungAusBuchungen(*DataModule3, betreuteId, von, bis, BelegGrenze());
        QString text = akte::abrechnungZusammenfassung(a);
        // Three texts: no accounts or dates missing means only the cash book is wrong; missing
        // ones plus an account below zero name both; otherwise only accounts and dates. Nothing is
        // written in any case.
        if (!a.vollstaendig()) {
            const bool kasse = std::any_of(a.konten.begin(), a.konten.end(),
                                           [](const akte::KontoAbrechnung &k) { return bool(k.unterNull); });
            messages().showMessage(text + (a.ohneKonto.isEmpty() && a.ohneDatum.isEmpty()
                                               ? QStringLiteral("\nEs wurde nichts übernommen: Bitte zuerst die "
                                                                "Buchungen der Handkasse berichtigen.")
                                           : kasse ? QStringLiteral("\nEs wurde nichts übernommen: Bitte zuerst jeder "
                                                                    "Buchung ein Konto und ein gültiges Datum geben und "
                                                                    "die Buchungen der Handkasse berichtigen.")
                                                   : QStringLiteral("\nEs wurde nichts übernommen: Bitte zuerst jeder "
                                                                    "Buchung ein Konto und ein gültiges Datum geben.")));
            return;
        }
        // An opening balance no dated balance gives would be an invention in the court's figures.
        if (!a.anfangBekannt) {
            // The cut-off date is the period start, e.g. von 01.01.2024 asks for a dated balance
            // before 01.01.2024.
            messages().showMessage(text + QStringLiteral("\nEs wurde nichts übernommen: Der Anfangsbestand ist "
                                                         "unbekannt. Bitte für jedes Konto einen Kontostand mit Datum "
                                                         "vor dem ") + a.von.toString(QStringLiteral("dd.MM.yyyy"))
                                   + QStringLiteral(" erfassen (z. B. durch den Import eines Kontoauszugs)."));
            return;
        }
        const Uebernahme u = UebernahmePlanen(*DataModule3, betreuteId, a);
        // A period across the turn of the year bears both years; its record is the year of its end.
        const bool beideJahre = u.bezeichnung != QString::number(u.jahr);
        text += QStringLiteral("\nÜbernehmen in die Rechnungslegung ") + u.bezeichnung
                + (beideJahre ? QStringLiteral(" (Datensatz des Jahres %1%2)")
                                    .arg(u.jahr)
                                    .arg(u.neuerSatz ? QStringLiteral(", neu") : QString())
                   : u.neuerSatz ? QStringLiteral(" (neuer Datensatz)")
                                 : QString())
                + QStringLiteral(": Anfangsbestand, Einnahmen, Ausgaben, Konten und Bargeld.");
        // An unbalanced transfer total only warns; it does not stop the transfer.
        if (!a.umbuchungenSaldo.istNull())
            text += QStringLiteral("\nAchtung: Umbuchungen ohne Gegenbuchung (") + a.umbuchungenSaldo.textMitEuro()
                    + QStringLiteral(") sind im Endbestand der Rechnungslegung nicht enthalten.");
        // The values about to be overwritten are listed so the question shows them before Yes.
        if (const QStringList ersetzt = u.ersetzteAngaben(); !ersetzt.isEmpty())
            text += QStringLiteral("\n\nDiese bereits eingetragenen Werte werden ersetzt:\n")
                    + ersetzt.join(QLatin1Char('\n'));
        // No leaves every record unchanged.
        if (!messages().askYesNo(titel, text))
            return;
        UebernahmeAusfuehren(*DataModule3, betreuteId, u);
        QStringList fehler;
        ::SaveAllData(&fehler);
        // Unlike the balance command, an exception from this save is not added to the list; it
        // reaches the outer catch.
        for (const QString &text : std::as_const(fehler))
            messages().showMessage(text);
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

// Pending edits are committed first; if that fails the declaration is not made.
void TForm4::KontoSelbstverwaltung1Click() {
    if (!commitPendingEdits())
        return;
    KontoSelbstverwaltungErstellen();
}
