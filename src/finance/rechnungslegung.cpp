#include "rechnungslegung.h"

#include "dokumentziel.h"

#include "dataset/dataset.h"
#include "documents/berichtbauer.h"
#include "documents/dateiname.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "protect/protect.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/datamodule.h"
#include "dienste/services.h"

namespace {

QString absatz(const QString &text, const char *stil) { return BA_OdtAbsatz(text, QLatin1String(stil)); }

// A value for the document; a protected value (one that could not be unprotected)
// never reaches a document.
QString wert(const Dataset *ds, std::initializer_list<const char *> kandidaten) {
    QStringList namen;
    for (const char *k : kandidaten)
        namen << QString::fromUtf8(k);
    const QString t = BA_FeldText(ds, namen);
    return IstVerschluesseltText(t) ? QString() : t;
}

bool leerOderZu(const Dataset *ds) { return !ds || !ds->isActive() || ds->isEmpty(); }

} // namespace

QString RechnungslegungZeitraum(const QString &von, const QString &bis, const QString &jahre, const QDate &heute) {
    if (!von.trimmed().isEmpty() || !bis.trimmed().isEmpty())
        return RL_WertOderStrich(von) + QStringLiteral(" bis ") + RL_WertOderStrich(bis);
    if (!jahre.trimmed().isEmpty())
        return jahre.trimmed();
    return heute.toString(QStringLiteral("yyyy"));
}

Bewertung RechnungslegungBewertung(const TRLZahlen &z) {
    if (!z.HatDaten)
        return {QStringLiteral("Eine abschließende Bewertung ist nur eingeschränkt möglich, weil keine verwertbaren "
                               "Zahlen vorliegen. Vor Einreichung beim Amtsgericht sollten die Buchungsdaten geprüft "
                               "und ergänzt werden."),
                QStringLiteral("BA_Warn")};
    if (z.EingetragenerEndbestand < -0.009)
        return {QStringLiteral("Der ausgewiesene Endbestand ist negativ. Dies ist vor der Vorlage beim Amtsgericht "
                               "besonders zu prüfen und gegebenenfalls nachvollziehbar zu erläutern."),
                QStringLiteral("BA_Danger")};
    if (RL_Abweichend(z.Differenz))
        return {(RL_DifferenzZumVermoegen(z)
                     ? QStringLiteral("Zwischen dem Vermögensbestand und dem Endbestand besteht eine Abweichung. ")
                     : QStringLiteral("Zwischen dem rechnerischen Endbestand und dem eingetragenen Endbestand besteht "
                                      "eine Abweichung. "))
                    + QStringLiteral("Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den Kontoauszügen "
                                     "abgeglichen werden."),
                QStringLiteral("BA_Warn")};
    if (z.Ausgaben > z.Einnahmen && z.Anfangsbestand > z.EingetragenerEndbestand)
        return {QStringLiteral("Die Ausgaben übersteigen die Einnahmen; der Vermögensbestand hat sich vermindert. "
                               "Soweit dies auf laufende Lebenshaltung, Heimkosten, Pflege, Gesundheit oder notwendige "
                               "Anschaffungen zurückzuführen ist, erscheint dies dem Grunde nach nachvollziehbar."),
                QStringLiteral("BA_Warn")};
    return {QStringLiteral("Die Rechnungslegung ist rechnerisch schlüssig. Einnahmen, Ausgaben und Endbestand stehen "
                           "nach der vorliegenden Auswertung in einem nachvollziehbaren Verhältnis. Ein unmittelbarer "
                           "Hinweis auf eine ungeklärte Vermögensminderung ergibt sich aus den erfassten Zahlen nicht."),
            QStringLiteral("BA_Positive")};
}

QString RechnungslegungInhalt(const RechnungslegungAngaben &a, const TRLZahlen &z, const QString &zeitraum,
                              const QDate &heute) {
    const QString datum = heute.toString(QStringLiteral("dd.MM.yyyy"));
    const char *diffStil = RL_Abweichend(z.Differenz) ? "BA_Warn" : "BA_Positive";
    QString b;
    b += absatz(QStringLiteral("Rechnungslegung für das Amtsgericht"), "BA_Title");
    // The four blanks before each label stay four: the paragraph writer keeps runs of blanks.
    b += absatz(QStringLiteral("Betroffene Person: ") + a.Name + QStringLiteral("    Zeitraum: ") + zeitraum
                    + QStringLiteral("    Erstellt am: ") + datum,
                "BA_Info");

    b += absatz(QStringLiteral("Stammdaten"), "BA_Heading");
    b += absatz(QStringLiteral("Betreute Person: ") + a.Name, "BA_Normal");
    if (!a.Strasse.isEmpty() || !a.PlzOrt.isEmpty())
        b += absatz(QStringLiteral("Anschrift: ") + (a.Strasse + QStringLiteral(", ") + a.PlzOrt).trimmed(), "BA_Normal");
    if (!a.Amtsgericht.isEmpty())
        b += absatz(QStringLiteral("Zuständiges Amtsgericht: ") + a.Amtsgericht, "BA_Normal");
    if (!a.Aktenzeichen.isEmpty())
        b += absatz(QStringLiteral("Geschäftszeichen: ") + a.Aktenzeichen, "BA_Normal");
    if (!a.Stichtag.isEmpty())
        b += absatz(QStringLiteral("Stichtag: ") + a.Stichtag, "BA_Normal");

    if (!a.Kreditinstitut.isEmpty() || !a.Iban.isEmpty() || !a.Kontoverwaltung.isEmpty()
        || !a.Einwilligungsvorbehalt.isEmpty()) {
        b += absatz(QStringLiteral("Finanzielle Rahmendaten"), "BA_Heading");
        if (!a.Kreditinstitut.isEmpty())
            b += absatz(QStringLiteral("Kreditinstitut: ") + a.Kreditinstitut, "BA_Normal");
        if (!a.Iban.isEmpty())
            b += absatz(QStringLiteral("IBAN: ") + a.Iban, "BA_Normal");
        if (!a.Kontoverwaltung.isEmpty())
            b += absatz(QStringLiteral("Kontoverwaltung: ") + a.Kontoverwaltung, "BA_Normal");
        if (!a.Einwilligungsvorbehalt.isEmpty())
            b += absatz(QStringLiteral("Einwilligungsvorbehalt: ") + a.Einwilligungsvorbehalt, "BA_Normal");
    }

    b += absatz(QStringLiteral("Rechnerische Zusammenfassung"), "BA_Heading");
    b += absatz(QStringLiteral("Anfangsbestand: ") + RL_Geld(z.Anfangsbestand), "BA_Sum");
    b += absatz(QStringLiteral("Einnahmen: ") + RL_Geld(z.Einnahmen), "BA_Positive");
    b += absatz(QStringLiteral("Ausgaben: ") + RL_Geld(z.Ausgaben), "BA_Danger");
    b += absatz(QStringLiteral("Rechnerischer Endbestand: ") + RL_Geld(z.RechnerischerEndbestand), "BA_Sum");
    b += absatz(QStringLiteral("Eingetragener Endbestand: ") + RL_Geld(z.EingetragenerEndbestand), "BA_Sum");
    b += absatz(RL_DifferenzBeschriftung(z) + RL_Geld(z.Differenz), diffStil);

    b += absatz(QStringLiteral("Vermögensübersicht"), "BA_Heading");
    b += absatz(QStringLiteral("Konten: ") + RL_Geld(z.Konten), "BA_Normal");
    b += absatz(QStringLiteral("Bargeld: ") + RL_Geld(z.Bargeld), "BA_Normal");
    b += absatz(QStringLiteral("Grundstücke: ") + RL_Geld(z.Grundstuecke), "BA_Normal");
    b += absatz(QStringLiteral("Wertpapiere: ") + RL_Geld(z.Wertpapiere), "BA_Normal");
    b += absatz(QStringLiteral("Gesamter Vermögensbestand: ") + RL_Geld(z.Vermoegensbestand), "BA_Sum");

    b += absatz(QStringLiteral("Analyse"), "BA_Heading");
    if (!z.HatDaten) {
        b += absatz(QStringLiteral("Für die aktuell ausgewählte betreute Person wurden keine verwertbaren Werte in der "
                                   "Rechnungslegung gefunden."),
                    "BA_Warn");
    } else {
        b += absatz(QStringLiteral("Aus den erfassten Daten ergibt sich im angegebenen Zeitraum ein Anfangsbestand von ")
                        + RL_Geld(z.Anfangsbestand) + QStringLiteral(". Dem stehen Einnahmen in Höhe von ")
                        + RL_Geld(z.Einnahmen) + QStringLiteral(" und Ausgaben in Höhe von ") + RL_Geld(z.Ausgaben)
                        + QStringLiteral(" gegenüber. Daraus errechnet sich ein Endbestand von ")
                        + RL_Geld(z.RechnerischerEndbestand) + QStringLiteral("."),
                    "BA_Normal");
        if (!z.HatEndbestand)
            b += absatz(QStringLiteral("Ein gesondert eingetragener Endbestand wurde nicht gefunden. Für die Bewertung "
                                       "wurde daher der rechnerische Endbestand verwendet."),
                        "BA_Warn");
        else
            b += absatz(QStringLiteral("Der im Datensatz eingetragene Endbestand beträgt ")
                            + RL_Geld(z.EingetragenerEndbestand)
                            + (RL_DifferenzZumVermoegen(z)
                                   ? QStringLiteral(". Die Differenz zwischen Vermögensbestand und Endbestand beträgt ")
                                   : QStringLiteral(". Die Differenz zum rechnerischen Endbestand beträgt "))
                            + RL_Geld(z.Differenz) + QStringLiteral("."),
                        diffStil);
    }

    b += absatz(QStringLiteral("Bewertung"), "BA_Heading");
    const Bewertung bewertung = RechnungslegungBewertung(z);
    b += BA_OdtAbsatz(bewertung.Text, bewertung.Stil);

    b += absatz(QStringLiteral("Einzelangaben aus der Rechnungslegung"), "BA_Heading");
    if (z.Einzeltext.isEmpty())
        b += absatz(QStringLiteral("Keine Einzelangaben vorhanden."), "BA_Warn");
    else
        b += z.Einzeltext;

    b += absatz(QStringLiteral("Abschließende Erklärung"), "BA_Heading");
    b += absatz(QStringLiteral("Diese Rechnungslegung wurde auf Grundlage der in der Anwendung gespeicherten "
                               "Datensätze erstellt. Nicht vorhandene oder leere Felder wurden nicht ergänzt. Die "
                               "rechnerische Darstellung dient der geordneten Vorlage beim Amtsgericht und ersetzt "
                               "nicht die Prüfung anhand der Originalbelege."),
                "BA_Normal");
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Ort, Datum: ") + QString(46, QLatin1Char('_')), "BA_Normal");
    b += absatz(QStringLiteral("Unterschrift Betreuer: ") + QString(36, QLatin1Char('_')), "BA_Normal");
    return b;
}

QString RechnungslegungDateiName(const QString &name, const QString &zeitraum) {
    return BA_DateiNameSicher(QStringLiteral("Rechnungslegung_") + name + QStringLiteral("_") + zeitraum)
           + QStringLiteral(".odt");
}

void RechnungslegungErstellen() {
    if (!DataModule3) {
        messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
        return;
    }
    try {
        FinanzDokumentBeginnen();
        Dataset *betreute = BA_FindeCDS(QStringLiteral("cdsBetreute"));
        Dataset *gericht = BA_FindeCDS(QStringLiteral("cdsAmtsgericht"));
        Dataset *finanzen = BA_FindeCDS(QStringLiteral("cdsFinanzen"));
        Dataset *rechLegung = BA_FindeCDS(QStringLiteral("cdsRechLegung"));
        if (leerOderZu(betreute)) {
            messages().showMessage(QStringLiteral("Kein aktueller Datensatz in cdsBetreute vorhanden."));
            return;
        }
        if (leerOderZu(rechLegung)) {
            messages().showMessage(QStringLiteral("cdsRechLegung ist leer oder nicht geöffnet."));
            return;
        }
        for (Dataset *ds : {betreute, gericht, finanzen, rechLegung})
            BA_CheckBrowseMode(ds);

        const int betreuteId = RL_Integer(betreute, {QStringLiteral("BetreuteID"), QStringLiteral("ID")});
        RechnungslegungAngaben a;
        a.Name = BA_NameZusammen(wert(betreute, {"Vorname", "cdsBetreuteVorname"}),
                                 wert(betreute, {"Nachname", "cdsBetreuteNachname"}),
                                 wert(betreute, {"Name", "Betreuter"}));
        if (a.Name.isEmpty())
            a.Name = QStringLiteral("Betreute Person");
        a.Strasse = wert(betreute, {"Strasse", "Straße", "Adresse", "cdsBetreuteStrasse"}).trimmed();
        a.PlzOrt = BA_ZeilePLZOrt(wert(betreute, {"PLZ", "cdsBetreutePLZ"}), wert(betreute, {"Ort", "cdsBetreuteOrt"}));
        a.Amtsgericht = wert(gericht, {"Name", "Amtsgericht", "cdsAmtsgerichtName"});
        a.Aktenzeichen =
            wert(gericht, {"NZS", "Aktenzeichen", "Geschaeftszeichen", "Geschäftszeichen", "cdsAmtsgerichtNZS"});
        a.Stichtag = wert(gericht, {"Stichtag", "cdsAmtsgerichtStichtag"});
        a.BerichtVon = wert(gericht, {"BerichtVon", "Von"});
        a.BerichtBis = wert(gericht, {"BerichtBis", "Bis"});
        a.Kreditinstitut = wert(finanzen, {"Kreditinstitut", "Bank", "Bankname"});
        a.Iban = wert(finanzen, {"IBAN"});
        a.Kontoverwaltung = wert(finanzen, {"KontoVerwaltung", "KtoVerwaltung", "Kontoverwaltung"});
        // Records chosen from the old drop-down hold its misspelt wording; the court reads it mended.
        if (a.Kontoverwaltung == QStringLiteral("Der Konto ist ein Sparkonto mit Speervermerk."))
            a.Kontoverwaltung = QStringLiteral("Das Konto ist ein Sparkonto mit Sperrvermerk.");
        a.Einwilligungsvorbehalt = wert(finanzen, {"EinwilligungsVorbehalt", "EinwVorbehalt", "Einwilligungsvorbehalt"});

        TRLZahlen zahlen;
        RL_SammleRechLegung(rechLegung, betreuteId, zahlen, leerOderZu(gericht) ? 0 : RL_Berichtsjahr(gericht));
        const akte::KontenSumme konten = KontenSummeFuerBetreute(betreuteId);
        RL_KontenUebernehmen(zahlen, konten.summe.alsFliesskomma(), konten.zeilen.join(QLatin1Char('\n')));

        const QDate heute = clockToday();
        const QString zeitraum = RechnungslegungZeitraum(a.BerichtVon, a.BerichtBis, zahlen.Jahre, heute);
        const QString body = RechnungslegungInhalt(a, zahlen, zeitraum, heute);

        const QString pfad = OdtZielErfragen(QStringLiteral("Rechnungslegung als ODT speichern"),
                                             RechnungslegungDateiName(a.Name, zeitraum));
        if (pfad.isEmpty())
            return;
        OdtDokumentSchreiben(pfad, body);
        BA_OpenOdt(pfad);
        // The final message waits for the PDF; the window stays usable meanwhile.
        const QString text = QStringLiteral("Die Rechnungslegung wurde erstellt:\n") + pfad;
        PdfBeilegen(pfad, [text](const QString &zusatz) { messages().showMessage(text + zusatz); });
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Rechnungslegung:\n") + failureText(e));
    }
}
