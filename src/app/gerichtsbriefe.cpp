#include "gerichtsbriefe.h"

#include "speicherort.h"
#include "tabseite.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "documents/aufwandspauschale.h"
#include "documents/berichtbauer.h"
#include "documents/dokumentablage.h"
#include "documents/gerichtsberichte.h"
#include "documents/kontoselbstverwaltung.h"
#include "documents/rechnungslegung.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "documents/vermoegensaufstellung.h"
#include "platform/clock.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/kontaktdaten.h"
#include "dienste/services.h"

#include <QDir>

namespace {

bool offenMitSaetzen(const Dataset *ds) { return ds && ds->isActive() && !ds->isEmpty(); }

// The final message, and then what follows a document written (the offer to mark its
// deadline done).
std::function<void(const QString &)> meldenUndDann(const QString &text, const std::function<void()> &geschrieben) {
    return [text, geschrieben](const QString &zusatz) {
        messages().showMessage(text + zusatz);
        if (geschrieben)
            geschrieben();
    };
}

// A report written by `schreiben`, its PDF beside it, and the message; or the refusal
// naming what is missing.
void berichtErstellen(const QString &was, const std::function<GerichtsberichtErgebnis()> &schreiben,
                      const std::function<void()> &geschrieben) {
    const auto abgelehnt = [&was](const QStringList &gruende) {
        messages().showMessage(QStringLiteral("%1 wurde nicht erstellt.\n\n").arg(was) + gruende.join(QLatin1Char('\n')));
    };
    try {
        const GerichtsberichtErgebnis e = schreiben();
        if (!e.fehlt.isEmpty())
            return abgelehnt(e.fehlt);
        const QString text = QStringLiteral("%1 wurde erstellt:\n\n%2\n\nLücken sind mit „[bitte ergänzen: …]“ markiert.")
                                 .arg(was, QDir::toNativeSeparators(e.pfad));
        // The final message waits for the PDF; the window stays usable meanwhile.
        PdfBeilegen(e.pfad, meldenUndDann(text, geschrieben));
    } catch (const std::exception &ex) {
        abgelehnt({failureText(ex)});
    }
}

// The start of a document of the current ward: what is being typed is posted and the
// detail datasets follow the ward. A pending record that cannot be posted raises, and
// the document is not made. Returns the ward's key (0 without one).
int aktenDokumentBeginnen() {
    BA_Vorbereiten();
    SyncAllDetailsToCurrentBetreute();
    return AktuelleBetreuteIdImFenster();
}

} // namespace

void AnfangsberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben) {
    berichtErstellen(
        QStringLiteral("Der Anfangsbericht"),
        [&modul] {
            const int id = AktuelleBetreuteIdImFenster();
            const QDate heute = clockToday();
            const akte::Anfangsbericht a = AnfangsberichtLesen(modul, id, heute);
            // The ward's folder is made for a report written only.
            if (!a.fehlt.isEmpty())
                return GerichtsberichtErgebnis{a.fehlt, {}};
            return AnfangsberichtSchreiben(BriefkopfLesen(modul, id), a, BetreutenAblage(), heute);
        },
        geschrieben);
}

void JahresberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben) {
    berichtErstellen(
        QStringLiteral("Der Jahresbericht"),
        [&modul] {
            const int id = AktuelleBetreuteIdImFenster();
            const akte::Jahresbericht j = JahresberichtLesen(modul, id);
            if (!j.fehlt.isEmpty())
                return GerichtsberichtErgebnis{j.fehlt, {}};
            return JahresberichtSchreiben(BriefkopfLesen(modul, id), j, BetreutenAblage(), clockToday());
        },
        geschrieben);
}

void AufwandspauschaleErstellen(const std::function<void()> &geschrieben) {
    try {
        if (!AP_LibreOfficeInstalliert()) {
            messages().showMessage(AP_MeldungOfficeFehlt());
            return;
        }
        akte::Briefkopf kopf;
        if (TDataModule3 *m = DataModule3) {
            // What is being typed counts: the letter reads what the datasets store.
            for (Dataset *ds : {m->cdsUserDat, m->cdsLogin, m->cdsBetreute, m->cdsAmtsgericht})
                PostIfNeeded(ds);
            kopf = BriefkopfLesen(*m, AktuelleBetreuteIdImFenster());
        }
        if (const QString hindernis = AufwandspauschaleHindernis(kopf); !hindernis.isEmpty()) {
            messages().showMessage(hindernis);
            return;
        }
        const AufwandspauschaleErgebnis e = AufwandspauschaleSchreiben(kopf, BetreutenAblage(), clockNow());
        const bool geoeffnet = DokumentOeffnen(e.briefPfad);
        const QString kopfzeile =
            geoeffnet ? QStringLiteral("Der Antrag auf Aufwandspauschale wurde als LibreOffice-ODT erstellt und geöffnet.\n\n")
                      : QStringLiteral("Der ODT-Antrag wurde erstellt, konnte aber nicht automatisch mit LibreOffice "
                                       "geöffnet werden.\n\n");
        const QString text = kopfzeile + QDir::toNativeSeparators(e.briefPfad) + QStringLiteral("\n\nXML-Datei:\n")
                             + QDir::toNativeSeparators(e.datenPfad);
        // The final message waits for the PDF; the window stays usable meanwhile.
        PdfBeilegen(e.briefPfad, meldenUndDann(text, geschrieben));
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen des Antrags auf Aufwandspauschale:\n\n") + failureText(e));
    }
}

QString VermoegensaufstellungErstellen(const std::function<void()> &geschrieben) {
    if (!DataModule3)
        return QStringLiteral("DataModule3 ist nicht verfügbar.");
    TDataModule3 &m = *DataModule3;
    if (!offenMitSaetzen(m.cdsBetreute))
        return QStringLiteral("Es ist kein aktueller Betreuter ausgewählt.");
    try {
        // What is being typed counts: the statement reads what the datasets store.
        for (Dataset *ds : {m.cdsUserDat, m.cdsBetreute, m.cdsEinrichtung, m.cdsAmtsgericht, m.cdsFinanzen, m.cdsKonten,
                            m.cdsRechLegung, m.cdsVermoegen})
            PostIfNeeded(ds);
        const int betreuteId = AktuelleBetreuteIdImFenster();
        const akte::Briefkopf kopf = BriefkopfLesen(m, betreuteId);
        // Detail records belong to a ward through its key: a ward without one has none, and
        // the statement must never list the assets or accounts of other wards.
        const akte::Bestand akte = betreuteId > 0 ? AkteLesen(m, betreuteId) : akte::Bestand();
        if (const QString hindernis = VermoegensaufstellungHindernis(kopf); !hindernis.isEmpty())
            return hindernis;

        const QDateTime jetzt = clockNow();
        // The dialog starts in the ward's folder of the documents folder.
        const QString ziel = OdtZielErfragen(QStringLiteral("Vermögensaufstellung als ODT speichern"),
                                             VermoegensaufstellungDateiName(kopf, jetzt), BetreutenAblage());
        if (ziel.isEmpty())
            return {};
        const VermoegensaufstellungErgebnis e = VermoegensaufstellungSchreiben(kopf, akte, ziel, jetzt.date());
        if (!e.hindernis.isEmpty())
            return e.hindernis;
        const QString pfad = QDir::toNativeSeparators(e.pfad);
        const QString text =
            DokumentOeffnen(e.pfad)
                ? QStringLiteral("Vermögensaufstellung wurde erstellt:\n\n") + pfad
                : QStringLiteral("Die ODT-Datei wurde erstellt, konnte aber nicht automatisch geöffnet werden:\n\n") + pfad
                      + QStringLiteral("\n\nBitte prüfen, ob LibreOffice installiert oder mit .odt verknüpft ist.");
        // The final message waits for the PDF; the window stays usable meanwhile.
        PdfBeilegen(e.pfad, meldenUndDann(text, geschrieben));
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Vermögensaufstellung:\n\n") + failureText(e));
    }
    return {};
}

void KontoSelbstverwaltungErstellen() {
    if (!DataModule3) {
        messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
        return;
    }
    TDataModule3 &m = *DataModule3;
    try {
        const int betreuteId = aktenDokumentBeginnen();
        const akte::Briefkopf kopf = BriefkopfLesen(m, betreuteId);
        if (const QString hindernis = SelbstverwaltungHindernis(kopf, betreuteId); !hindernis.isEmpty()) {
            messages().showMessage(hindernis);
            return;
        }
        const QString pfad = OdtZielErfragen(QStringLiteral("Erklärung zur Konto-Selbstverwaltung speichern"),
                                             SelbstverwaltungDateiName(SelbstverwaltungWerte(kopf)));
        if (pfad.isEmpty())
            return;
        SelbstverwaltungSchreiben(kopf, pfad, clockToday());
        const QString text =
            BA_OpenOdt(pfad)
                ? QStringLiteral("Die Erklärung zur Konto-Selbstverwaltung wurde als LibreOffice-ODT erstellt und geöffnet:\n\n")
                      + pfad
                : QStringLiteral("Die ODT-Datei wurde erstellt, konnte aber nicht automatisch geöffnet werden:\n\n") + pfad;
        // The final message waits for the PDF; the window stays usable meanwhile.
        PdfBeilegen(pfad, meldenUndDann(text, {}));
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Konto-Selbstverwaltung:\n\n") + failureText(e));
    }
}

void RechnungslegungErstellen(const std::function<void()> &geschrieben) {
    if (!DataModule3) {
        messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
        return;
    }
    TDataModule3 &m = *DataModule3;
    try {
        const int betreuteId = aktenDokumentBeginnen();
        RechnungslegungDaten d;
        if (betreuteId > 0) {
            d.kopf = BriefkopfLesen(m, betreuteId);
            d.akte = AkteLesen(m, betreuteId);
            d.kontenSumme = KontenSummeFuerBetreute(betreuteId).summe;
            const QDate von = d.kopf.gericht.berichtVon, bis = d.kopf.gericht.berichtBis;
            if (von.isValid() && bis.isValid() && von <= bis)
                d.buchungen = AbrechnungAusBuchungen(m, betreuteId, von, bis, BelegGrenze());
        }
        const RechnungslegungErgebnis e = RechnungslegungAufbereiten(d, betreuteId, clockToday());
        if (!e.hindernis.isEmpty()) {
            messages().showMessage(e.hindernis);
            return;
        }
        const QString pfad = OdtZielErfragen(QStringLiteral("Rechnungslegung als ODT speichern"), e.dateiName);
        if (pfad.isEmpty())
            return;
        RechnungslegungSchreiben(e, pfad);
        BA_OpenOdt(pfad);
        // The final message waits for the PDF; the window stays usable meanwhile.
        PdfBeilegen(pfad, meldenUndDann(QStringLiteral("Die Rechnungslegung wurde erstellt:\n") + pfad + e.hinweise,
                                        geschrieben));
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Rechnungslegung:\n") + failureText(e));
    }
}
