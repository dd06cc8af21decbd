#include "kiprompt.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "documents/berichtbauer.h"
#include "documents/dateiname.h"
#include "platform/clock.h"
#include "basis/dateischreiben.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "dienste/services.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct FeldZeile {
    const char *label;
    QStringList kandidaten;
};

void felderAnhaengen(QString &prompt, const Dataset *dataset, std::initializer_list<FeldZeile> zeilen) {
    for (const FeldZeile &z : zeilen)
        CGPT_AddField(prompt, dataset, QString::fromUtf8(z.label), z.kandidaten);
}

void blockAnhaengen(QString &prompt, const QString &titel, const QString &inhalt) {
    prompt += kCrLf + QStringLiteral("=== ") + titel + QStringLiteral(" ===") + kCrLf + inhalt;
}

} // namespace

void CGPT_AddLine(QString &prompt, const QString &label, const QString &value) {
    const QString wert = value.trimmed();
    if (!wert.isEmpty())
        prompt += label + QStringLiteral(": ") + wert + kCrLf;
}

void CGPT_AddField(QString &prompt, const Dataset *dataset, const QString &label, const QStringList &kandidaten) {
    CGPT_AddLine(prompt, label, BA_FeldText(dataset, kandidaten));
}

void CGPT_AddDatensatz(QString &prompt, const QString &titel, const Dataset *dataset, int maxFelder) {
    const QString text = BA_DatensatzAlsFliesstext(dataset, maxFelder).trimmed();
    if (!text.isEmpty())
        blockAnhaengen(prompt, titel, text + kCrLf);
}

void CGPT_AddDatensaetze(QString &prompt, const QString &titel, const Dataset *dataset, int maxSaetze, int maxFelder) {
    if (!dataset || !dataset->isActive() || dataset->isEmpty())
        return;
    // The records are read where they are shown: the cursor, and with it the windows
    // and any record linked to it, stays where it is.
    QString zeilen;
    const int gezeigt = dataset->shownCount();
    int zeile = 0;
    for (int anzahl = 0; zeile < gezeigt && anzahl < maxSaetze; ++zeile) {
        const QString text = BA_ZeileAlsFliesstext(dataset, zeile, maxFelder).trimmed();
        if (!text.isEmpty()) {
            ++anzahl;
            zeilen += QStringLiteral("- ") + text + kCrLf;
        }
    }
    if (zeile < gezeigt)
        zeilen += QStringLiteral("- Hinweis: Weitere Datensaetze sind vorhanden, wurden aber im Prompt gekuerzt.") + kCrLf;
    if (!zeilen.isEmpty())
        blockAnhaengen(prompt, titel, zeilen);
}

namespace {

// The ward's total as the "Vermögen" tab and the asset statement count it: an asset
// row that is an account counts once.
void gesamtvermoegenAnhaengen(QString &prompt, const Dataset *betreute) {
    const Field *schluessel = betreute && betreute->isActive() && !betreute->isEmpty()
                                  ? betreute->findField(QStringLiteral("BetreuteID"))
                                  : nullptr;
    if (!schluessel || schluessel->isNull())
        return;
    const akte::Vermoegen v = VermoegenFuerBetreute(schluessel->asInteger());
    if (v.posten.isEmpty() && v.konten.anzahl == 0 && !v.verwahrkonto)
        return;
    QString text = QStringLiteral("Gesamtvermoegen (jeder Betrag einmal gezaehlt): ") + v.summe.textMitEuro() + kCrLf;
    text += QStringLiteral("- Vermoegenswerte: ") + v.postenSumme.textMitEuro() + kCrLf;
    text += QStringLiteral("- Konten: ") + v.konten.summe.textMitEuro() + kCrLf;
    if (v.verwahrkonto)
        text += QStringLiteral("- Verwahrkonto der Einrichtung: ") + v.verwahrkonto->textMitEuro() + kCrLf;
    if (const QString alsKonto = v.alsKontoGezaehlt(); !alsKonto.isEmpty())
        text += QStringLiteral("- Als Konto gezaehlt (nicht doppelt): ") + alsKonto + kCrLf;
    blockAnhaengen(prompt, QStringLiteral("GESAMTVERMOEGEN"), text);
}

} // namespace

QString CGPT_ErzeugePromptText() {
    BA_Vorbereiten();
    const auto cds = [](const char *name) { return BA_FindeCDS(QLatin1String(name)); };
    QString p;
    p += QStringLiteral("Du bist Assistent fuer einen rechtlichen Betreuer.\r\n\r\n");
    p += QStringLiteral("Bitte erstelle aus den folgenden Programmdaten und aus den zusaetzlich hochgeladenen PDF-Unterlagen "
                        "einen sachlichen Betreuungsbericht fuer das Amtsgericht.\r\n\r\n");
    p += QStringLiteral("Wichtige Regeln:\r\n");
    p += QStringLiteral("- Keine Tatsachen erfinden.\r\n");
    p += QStringLiteral("- Nur Angaben verwenden, die aus den Programmdaten oder aus den hochgeladenen PDFs hervorgehen.\r\n");
    p += QStringLiteral("- Medizinische Angaben vorsichtig, sachlich und ohne eigene Diagnose formulieren.\r\n");
    p += QStringLiteral("- Kontoauszuege und Verwahrgeldkontoauszuege nur zusammenfassend auswerten.\r\n");
    p += QStringLiteral("- Bitte keine unnoetigen Details aus Kontoauszuegen wiedergeben.\r\n");
    p += QStringLiteral("- Fehlende Angaben neutral formulieren oder weglassen.\r\n");
    p += QStringLiteral("- Der Text soll druckreif, klar und gerichtstauglich sein.\r\n");
    p += QStringLiteral("- Am Ende bitte eine kurze Anlagen-/Quellenliste aufnehmen.\r\n");
    p += QStringLiteral("- Schlussformel: Hochachtungsvoll.\r\n\r\n");
    p += QStringLiteral("Hinweis zu PDFs:\r\n");
    p += QStringLiteral("Ich lade die PDF-Unterlagen in diesem Chat zusaetzlich hoch, zum Beispiel Gutachten, Arztbriefe, "
                        "Kontoauszuege oder Verwahrgeldkontoauszuege. Bitte werte diese Unterlagen inhaltlich mit aus. "
                        "Falls keine PDFs sichtbar sind, weise kurz darauf hin und erstelle nur aus den Programmdaten eine "
                        "Rohfassung.\r\n");
    p += QStringLiteral("\r\n=== GEWUENSCHTES ERGEBNIS ===\r\n");
    p += QStringLiteral("Bitte liefere einen fertigen Berichtstext fuer das Amtsgericht mit sinnvoller Gliederung, "
                        "insbesondere: persoenliche Daten, Berichtszeitraum, Wohn-/Einrichtungssituation, Gesundheit, "
                        "Finanzen/Vermoegen, Betreuungsverlauf/Einschaetzung, Antrag/Schlussformulierung und "
                        "Anlagen/Quellen.\r\n");
    p += QStringLiteral("\r\n=== ABSENDER / BETREUER ===\r\n");
    felderAnhaengen(p, cds("cdsUserDat"),
                    {{"Vorname", {"Vorname", "cdsUserDatVorname"}},
                     {"Nachname", {"Nachname", "cdsUserDatNachname"}},
                     {"Strasse", {"Strasse", QStringLiteral("Straße"), "cdsUserDatStrasse"}},
                     {"PLZ", {"PLZ", "cdsUserDatPLZ"}},
                     {"Ort", {"Ort", "cdsUserDatOrt"}},
                     {"Telefon", {"Telefon", "cdsUserDatTelefon"}},
                     {"Mobil", {"Mobil", "Handy", "cdsUserDatMobil"}},
                     {"E-Mail", {"EMail", "E-Mail", "Mail", "Email"}}});

    p += QStringLiteral("\r\n=== BETREUTE PERSON ===\r\n");
    felderAnhaengen(p, cds("cdsBetreute"),
                    {{"Vorname", {"Vorname", "cdsBetreuteVorname"}},
                     {"Nachname", {"Nachname", "cdsBetreuteNachname"}},
                     {"Geburtsdatum", {"Geburtstag", "Geburtsdatum", "cdsBetreuteGeburtstag"}},
                     {"Geburtsort", {"Geburtsort", "cdsBetreuteGeburtsort"}},
                     {"Strasse", {"Strasse", QStringLiteral("Straße"), "Adresse", "Wohnanschrift"}},
                     {"PLZ", {"PLZ"}},
                     {"Ort", {"Ort", "Wohnort"}},
                     {"Telefon", {"Telefon", "Rufnummer"}},
                     {"Hausarzt", {"NameArzt", "Arzt", "Hausarzt", "cdsBetreuteNameArzt"}},
                     {"Ort Arzt", {"OrtArzt", "cdsBetreuteOrtArzt"}},
                     {"Telefon Arzt", {"TelefonArzt", "cdsBetreuteTelefonArzt"}}});

    p += QStringLiteral("\r\n=== AMTSGERICHT / BERICHTSZEITRAUM ===\r\n");
    felderAnhaengen(p, cds("cdsAmtsgericht"),
                    {{"Amtsgericht", {"Name", "Amtsgericht", "cdsAmtsgerichtName"}},
                     {"Strasse", {"Strasse", QStringLiteral("Straße"), "cdsAmtsgerichtStrasse"}},
                     {"PLZ", {"PLZ", "cdsAmtsgerichtPLZ"}},
                     {"Ort", {"Ort", "cdsAmtsgerichtOrt"}},
                     {"Geschäftszeichen",
                      {"NZS", "Geschaeftszeichen", QStringLiteral("Geschäftszeichen"), "cdsAmtsgerichtNZS"}},
                     {"Betreuung seit", {"BetreuungSEIT", "BetreuungSeit", "cdsAmtsgerichtBetreuungSEIT"}},
                     {"Bericht von", {"BerichtVon", "cdsAmtsgerichtBerichtVon"}},
                     {"Bericht bis", {"BerichtBis", "cdsAmtsgerichtBerichtBis"}},
                     {"Stichtag", {"Stichtag", "cdsAmtsgerichtStichtag"}},
                     {"Bemerkung", {"Bemerkung", "cdsAmtsgerichtBemerkung"}}});

    CGPT_AddDatensatz(p, QStringLiteral("EINRICHTUNG / AUFENTHALT"), cds("cdsEinrichtung"), 25);
    CGPT_AddDatensatz(p, QStringLiteral("BERICHTSFELDER / VERLAUF"), cds("cdsBericht"), 30);
    CGPT_AddDatensatz(p, QStringLiteral("FINANZEN"), cds("cdsFinanzen"), 25);
    CGPT_AddDatensaetze(p, QStringLiteral("KONTEN"), cds("cdsKonten"), 20, 12);
    CGPT_AddDatensaetze(p, QStringLiteral("VERMOEGEN"), cds("cdsVermoegen"), 20, 12);
    gesamtvermoegenAnhaengen(p, cds("cdsBetreute"));
    CGPT_AddDatensatz(p, QStringLiteral("RECHNUNGSLEGUNG"), cds("cdsRechLegung"), 25);
    CGPT_AddDatensaetze(p, QStringLiteral("BUCHUNGSPROTOKOLL"), cds("cdsBuchgProtok"), 25, 10);

    p += QStringLiteral("\r\n=== ZUSAETZLICHE ANWEISUNG ===\r\n");
    p += QStringLiteral("Wenn hochgeladene PDFs widerspruechliche oder ergaenzende Angaben enthalten, bitte die aktuelleren "
                        "und besser belegten Angaben vorsichtig einarbeiten und kenntlich machen, dass sie aus den "
                        "Unterlagen hervorgehen.\r\n");
    return p;
}

QString CGPT_PromptOrdner() { return DataDir() + QStringLiteral("ChatGPTPrompt"); }

QString CGPT_SpeicherePromptAlsTxt(const QString &prompt) {
    const Dataset *betreute = BA_FindeCDS(QStringLiteral("cdsBetreute"));
    const QString nachname = BA_FeldText(betreute, {QStringLiteral("Nachname"), QStringLiteral("cdsBetreuteNachname")});
    const QString vorname = BA_FeldText(betreute, {QStringLiteral("Vorname"), QStringLiteral("cdsBetreuteVorname")});
    const QString name = BA_DateiNameSicher(nachname + QLatin1Char('_') + vorname);
    const QString ordner = CGPT_PromptOrdner();
    ErstellePrivatenOrdner(ordner);
    const QString pfad = ordner + QStringLiteral("/Bericht_Prompt_") + name + QLatin1Char('_') +
                         clockNow().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
    SchreibeDateiGanz(pfad, QByteArray("\xEF\xBB\xBF") + prompt.toUtf8());
    return pfad;
}

KiPromptErgebnis ChatGPTPromptErstellen() {
    try {
        // A failed synchronisation is reported: the prompt would otherwise hold another
        // ward's records.
        SyncAllDetailsToCurrentBetreute();
        const QString prompt = CGPT_ErzeugePromptText();
        if (prompt.trimmed().isEmpty())
            throw AppError(QStringLiteral("Es konnten keine Prompt-Daten erzeugt werden."));
        const QString pfad = CGPT_SpeicherePromptAlsTxt(prompt);
        shell().setClipboardText(prompt);
        shell().openFile(pfad);
        return {pfad,
            QStringLiteral("Der ChatGPT-Prompt wurde erstellt, als TXT gespeichert und in die Zwischenablage kopiert.\n\n"
                           "Jetzt kannst du ChatGPT oeffnen, den Prompt einfuegen und die PDF-Unterlagen zusaetzlich "
                           "hochladen.\n\n") +
                    pfad};
    } catch (const std::exception &e) {
        return {{}, QStringLiteral("Fehler beim Erstellen des ChatGPT-Prompts:\n\n") + failureText(e)};
    }
}
