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
#include <QList>

#include <optional>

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

// Which pending edits a letter posts before it reads: those of `datensaetze`; with
// `ganzeAkte` those of every report dataset, and the detail datasets follow the ward (a
// pending record that cannot be posted then raises, and the letter is not made).
struct Eingaben {
    QList<Dataset *TDataModule3::*> datensaetze;
    bool ganzeAkte = false;
};

struct Briefanfang {
    TDataModule3 &modul;
    int betreuteId = 0; // the window's current ward (0 without one)
    akte::Briefkopf kopf;
};

// The opening every court letter shares: the data module (without one: nothing), what
// is being typed posted as `eingaben` says (the letter reads what the datasets store),
// then the window's current ward and its letterhead.
std::optional<Briefanfang> briefBeginnen(TDataModule3 *m, const Eingaben &eingaben) {
    if (!m)
        return std::nullopt;
    for (Dataset *TDataModule3::*ds : eingaben.datensaetze)
        PostIfNeeded(m->*ds);
    if (eingaben.ganzeAkte) {
        BA_Vorbereiten();
        SyncAllDetailsToCurrentBetreute();
    }
    const int id = AktuelleBetreuteIdImFenster();
    return Briefanfang{*m, id, BriefkopfLesen(*m, id)};
}

} // namespace

void AnfangsberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben) {
    berichtErstellen(
        QStringLiteral("Der Anfangsbericht"),
        [&modul] {
            const Briefanfang b = *briefBeginnen(&modul, {});
            const QDate heute = clockToday();
            const akte::Anfangsbericht a = AnfangsberichtLesen(modul, b.betreuteId, heute);
            // The ward's folder is made for a report written only.
            if (!a.fehlt.isEmpty())
                return GerichtsberichtErgebnis{a.fehlt, {}};
            return AnfangsberichtSchreiben(b.kopf, a, BetreutenAblage(), heute);
        },
        geschrieben);
}

void JahresberichtErstellen(TDataModule3 &modul, const std::function<void()> &geschrieben) {
    berichtErstellen(
        QStringLiteral("Der Jahresbericht"),
        [&modul] {
            const Briefanfang b = *briefBeginnen(&modul, {});
            const akte::Jahresbericht j = JahresberichtLesen(modul, b.betreuteId);
            if (!j.fehlt.isEmpty())
                return GerichtsberichtErgebnis{j.fehlt, {}};
            return JahresberichtSchreiben(b.kopf, j, BetreutenAblage(), clockToday());
        },
        geschrieben);
}

void AufwandspauschaleErstellen(const std::function<void()> &geschrieben) {
    try {
        if (!AP_LibreOfficeInstalliert()) {
            messages().showMessage(AP_MeldungOfficeFehlt());
            return;
        }
        // Without a data module the letterhead is empty, and the check below names what is missing.
        const std::optional<Briefanfang> b =
            briefBeginnen(DataModule3, {{&TDataModule3::cdsUserDat, &TDataModule3::cdsLogin, &TDataModule3::cdsBetreute,
                                         &TDataModule3::cdsAmtsgericht}});
        const akte::Briefkopf kopf = b ? b->kopf : akte::Briefkopf();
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
        const Briefanfang b = *briefBeginnen(
            &m, {{&TDataModule3::cdsUserDat, &TDataModule3::cdsBetreute, &TDataModule3::cdsEinrichtung,
                  &TDataModule3::cdsAmtsgericht, &TDataModule3::cdsFinanzen, &TDataModule3::cdsKonten,
                  &TDataModule3::cdsRechLegung, &TDataModule3::cdsVermoegen}});
        const int betreuteId = b.betreuteId;
        const akte::Briefkopf &kopf = b.kopf;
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
    try {
        const std::optional<Briefanfang> b = briefBeginnen(DataModule3, {{}, true});
        if (!b) {
            messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
            return;
        }
        const int betreuteId = b->betreuteId;
        const akte::Briefkopf &kopf = b->kopf;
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
    try {
        const std::optional<Briefanfang> b = briefBeginnen(DataModule3, {{}, true});
        if (!b) {
            messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
            return;
        }
        TDataModule3 &m = b->modul;
        const int betreuteId = b->betreuteId;
        RechnungslegungDaten d;
        if (betreuteId > 0) {
            d.kopf = b->kopf;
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
