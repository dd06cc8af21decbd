// "Rechnungslegung erstellen": the document for the court, its figures, its file.
#include "../documents/finanzbrieftest.h"

#include "app/gerichtsbriefe.h"
#include "documents/rechnungslegung.h"
#include "documents/odtpaket.h"
#include "xmlpruefung.h"
#include "platform/protection.h"
#include "protect/protect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The fixture builds on FinanzBriefTest and adds one ward whose records fill every section of the
// report.
class Rechnungslegung : public FinanzBriefTest {
protected:
    // Erika Mustermann with court, bank data, two accounts and the years 2023 and 2024.
    int erika() {
        const int id = betreuter("Erika", "Mustermann", {{"Strasse", "Domstraße 12"}, {"PLZ", "50667"}, {"Ort", "Köln"}});
        // The ward is selected once before its records are added and once more after them, so it
        // is current when the report reads those records.
        aufBetreuten(id);
        // The report period 2024 becomes "Zeitraum: 01.01.2024 bis 31.12.2024" and the proposed
        // file name's "01_01_2024_bis_31_12_2024", and the Stichtag is printed as 30.04.2025.
        gericht(id, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 123/24"}, {"Stichtag", QDate(2025, 4, 30)},
                     {"BerichtVon", QDate(2024, 1, 1)}, {"BerichtBis", QDate(2024, 12, 31)}});
        // EinwVorbehalt true is printed as "Einwilligungsvorbehalt: ja", and the text for the
        // account management is printed as it stands.
        satz(m().cdsFinanzen, {{"BetreuteID", id}, {"BankName", "Sparkasse KölnBonn"},
                               {"KtoVerwaltung", "Der Betreuer verwaltet das Konto."}, {"EinwVorbehalt", true},
                               {"GiroIBAN", "DE89370400440532013000"}});
        // With an IBAN and a date, this account's line names both the IBAN and "Kontostand vom
        // 31.12.2024".
        konto(id, 1523.17, {{"KontoArt", "Girokonto"}, {"Kreditinstitut", "Sparkasse KölnBonn"},
                            {"IBAN", "DE89370400440532013000"}, {"Stichtag", QDate(2024, 12, 31)}});
        // Without IBAN or date, this account's line shows only its kind, its institution and the
        // amount.
        konto(id, 4801.0, {{"KontoArt", "Sparkonto"}, {"Kreditinstitut", "Volksbank"}});
        jahr(id, 2023, 4000, 14000, 12800, {{"Konten", 5000.0}});
        // The report covers 2024 only: 5200 + 14850.35 − 13990.10 = 6060.25, the computed closing
        // balance, while the 2023 year stays out.
        jahr(id, 2024, 5200, 14850.35, 13990.10, {{"Konten", 6000.0}, {"Bargeld", 85.5}});
        aufBetreuten(id);
        return id;
    }
};

// Every successful run ends its message with this reminder.
const QString kAbgleichHinweis = "\n\nHinweis: Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den "
                                 "Kontoauszügen abgeglichen werden.";

TEST_F(Rechnungslegung, DocumentOfOneAccountingYear) {
    erika();
    // The user record fills the signer's name and address at the end of the document.
    setzeSaetze(m().cdsUserDat, {{{"ID", 1}, {"Vorname", "Bernd"}, {"Nachname", "Berater"}, {"Strasse", "Ringstraße 1"},
                                  {"PLZ", "50667"}, {"Ort", "Köln"}}});
    // The answer has no extension, so the report is written to ziel + ".odt".
    const QString ziel = ausgabe + "/Bericht";
    dialoge.answers.enqueue(ziel);
    RechnungslegungErstellen();

    ASSERT_EQ(dialoge.log.size(), 1);
    const FileDialogRequest &r = dialoge.log[0].request;
    EXPECT_EQ(dialoge.log[0].kind, RecordedDialog::Save);
    EXPECT_EQ(r.title, "Rechnungslegung als ODT speichern");
    EXPECT_EQ(r.filter, "LibreOffice Writer Dokument (*.odt)|*.odt");
    EXPECT_EQ(r.defaultExtension, "odt");
    EXPECT_EQ(r.proposedName, "Rechnungslegung_Erika_Mustermann_01_01_2024_bis_31_12_2024.odt");
    // The dialog starts in the ward's folder of the documents folder.
    EXPECT_EQ(r.initialFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                   "/Kuravio/Mustermann_Erika_" +
                                   QString::number(m().cdsBetreute->fieldByName("BetreuteID")->asInteger()));
    // The dialog must ask before it replaces an existing file.
    EXPECT_TRUE(r.confirmOverwrite);

    const QString datei = ziel + ".odt";
    EXPECT_EQ(meldungen.texts(), QStringList("Die Rechnungslegung wurde erstellt:\n" + datei + kAbgleichHinweis));
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::File);
    EXPECT_EQ(shell.starts[0].target, datei);
    // Neither group nor others may read the written file.
    EXPECT_EQ(QFileInfo(datei).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    const QString strich = QString(46, '_');
    // The accounts 1523.17 + 4801.0 = 6324.17, plus 85.5 cash, give an assets total of 6409.67 and
    // a difference from 6060.25 of 349.42.
    const double konten = 1523.17 + 4801.0;
    const QStringList erwartet = {
        "BA_Title|Rechnungslegung für das Amtsgericht",
        "BA_Info|Betroffene Person: Erika Mustermann    Zeitraum: 01.01.2024 bis 31.12.2024    Erstellt am: 10.03.2025",
        "BA_Heading|Stammdaten",
        "BA_Normal|Betreute Person: Erika Mustermann",
        "BA_Normal|Anschrift: Domstraße 12, 50667 Köln",
        "BA_Normal|Zuständiges Amtsgericht: Amtsgericht Köln",
        "BA_Normal|Geschäftszeichen: 52 XVII 123/24",
        "BA_Normal|Stichtag: 30.04.2025",
        "BA_Heading|Finanzielle Rahmendaten",
        "BA_Normal|Kreditinstitut: Sparkasse KölnBonn",
        "BA_Normal|Kontoverwaltung: Der Betreuer verwaltet das Konto.",
        "BA_Normal|Einwilligungsvorbehalt: ja",
        "BA_Heading|Rechnerische Zusammenfassung",
        "BA_Sum|Anfangsbestand: 5.200,00 €",
        "BA_Positive|Einnahmen: 14.850,35 €",
        "BA_Danger|Ausgaben: 13.990,10 €",
        "BA_Sum|Rechnerischer Endbestand: 6.060,25 €",
        "BA_Sum|Eingetragener Endbestand: 6.060,25 €",
        "BA_Warn|Differenz (Vermögensbestand − Endbestand): " + euro(konten + 85.5 - 6060.25).textMitEuro(),
        "BA_Heading|Vermögensübersicht",
        "BA_Normal|Konten: 6.324,17 €",
        "BA_Normal|Bargeld: 85,50 €",
        "BA_Normal|Grundstücke: 0,00 €",
        "BA_Normal|Wertpapiere: 0,00 €",
        "BA_Sum|Gesamter Vermögensbestand: 6.409,67 €",
        "BA_Heading|Analyse",
        "BA_Normal|Aus den erfassten Daten ergibt sich im angegebenen Zeitraum ein Anfangsbestand von 5.200,00 €. Dem "
        "stehen Einnahmen in Höhe von 14.850,35 € und Ausgaben in Höhe von 13.990,10 € gegenüber. Daraus errechnet "
        "sich ein Endbestand von 6.060,25 €.",
        "BA_Warn|Der im Datensatz eingetragene Endbestand beträgt 6.060,25 €. Die Differenz zwischen "
        "Vermögensbestand und Endbestand beträgt 349,42 €.",
        "BA_Heading|Bewertung",
        "BA_Warn|Zwischen dem Vermögensbestand und dem Endbestand besteht eine Abweichung.",
        "BA_Heading|Einzelangaben aus der Rechnungslegung",
        // The year's own figures are the summary above: no second line with other account figures.
        "BA_Normal|Konten wurden automatisch aus den gespeicherten Finanz-Konten übernommen: 6.324,17 €",
        "BA_Normal|Girokonto „Sparkasse KölnBonn“, IBAN DE89370400440532013000: 1.523,17 € (Kontostand vom 31.12.2024)",
        "BA_Normal|Sparkonto „Volksbank“: 4.801,00 €",
        "BA_Heading|Abschließende Erklärung",
        "BA_Normal|Diese Rechnungslegung wurde auf Grundlage der in der Anwendung gespeicherten Datensätze erstellt. "
        "Nicht vorhandene oder leere Felder wurden nicht ergänzt. Die rechnerische Darstellung dient der geordneten "
        "Vorlage beim Amtsgericht und ersetzt nicht die Prüfung anhand der Originalbelege.",
        "BA_Normal|",
        "BA_Normal|Ort, Datum: " + strich,
        "BA_Normal|",
        "BA_Normal|Unterschrift: " + strich,
        "BA_Normal|Betreuerin / Betreuer: Bernd Berater",
        "BA_Normal|Anschrift: Ringstraße 1, 50667 Köln",
    };
    // Paragraphs are compared as style-name|text pairs, in document order.
    EXPECT_EQ(absaetze(datei), erwartet);
    // No protected form of a stored value may end up in the document.
    EXPECT_FALSE(inhalt(datei).contains("ENC:v1:"));
    // ODF collapses runs of blanks, so the four blanks must be stored as a <text:s text:c="4"/>
    // element to survive.
    EXPECT_TRUE(inhalt(datei).contains("Erika Mustermann<text:s text:c=\"4\"/>Zeitraum: ")) << "the blanks stay";
}

TEST_F(Rechnungslegung, BookingsWithoutLedgerFilesKeepTheTypedFigures) {
    // Data of an older version: bookings in the period, but no account, category or
    // receipt file beside them. The report shows the typed figures, as before.
    const int id = erika();
    // One booking with an income of 99.0 falls in the 2024 period, but no ledger files lie beside
    // it.
    setzeSaetze(m().cdsBuchgProtok,
                {{{"ID", 1}, {"RechnungID", id}, {"Datum", QDateTime(QDate(2024, 5, 1), {})}, {"Einnahme", 99.0}}});
    const QString datei = ausgabe + "/alt.odt";
    dialoge.answers.enqueue(datei);
    RechnungslegungErstellen();
    const QStringList p = absaetze(datei);
    // The income stays at the typed 14850.35 rather than 14850.35 + 99.0.
    EXPECT_TRUE(p.contains("BA_Positive|Einnahmen: 14.850,35 €")) << p.join('\n').toStdString();
    EXPECT_TRUE(p.contains("BA_Sum|Eingetragener Endbestand: 6.060,25 €"));
    // No paragraph mentions attachments when no receipt file exists.
    EXPECT_TRUE(p.filter("Anlage").isEmpty());
}

TEST_F(Rechnungslegung, Preconditions) {
    dialoge.answers.enqueue(ausgabe + "/x.odt");
    // With no ward selected, the command stops with this message, and the queued dialog answer is
    // never used.
    RechnungslegungErstellen();
    EXPECT_EQ(meldungen.texts(), QStringList("Kein aktueller Datensatz in cdsBetreute vorhanden."));

    meldungen.log.clear();
    const int id = betreuter("Hans", "Becker");
    aufBetreuten(id);
    // The ward has an account but no accounting year, which is the second precondition that fails.
    konto(id, 250.0);
    RechnungslegungErstellen();
    EXPECT_EQ(meldungen.texts(), QStringList("cdsRechLegung ist leer oder nicht geöffnet."));
    // Neither failed call opened a dialog or started a program.
    EXPECT_TRUE(dialoge.log.isEmpty());
    EXPECT_TRUE(shell.starts.isEmpty());
}

TEST_F(Rechnungslegung, ChosenFileNames) {
    erika();
    struct Fall {
        QString antwort, datei;
    };
    // An empty answer stands for cancelling, an upper-case .ODT is kept as it was given, and any
    // other ending gets .odt appended.
    const Fall faelle[] = {
        {"", ""}, // cancelled: nothing written, nothing said
        {ausgabe + "/Groß.ODT", ausgabe + "/Groß.ODT"},
        {ausgabe + "/bericht.txt", ausgabe + "/bericht.txt.odt"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.antwort.toStdString());
        meldungen.log.clear();
        shell.starts.clear();
        dialoge.answers.enqueue(f.antwort);
        RechnungslegungErstellen();
        if (f.datei.isEmpty()) {
            EXPECT_TRUE(meldungen.log.isEmpty());
            EXPECT_TRUE(shell.starts.isEmpty());
            continue;
        }
        EXPECT_EQ(meldungen.texts(), QStringList("Die Rechnungslegung wurde erstellt:\n" + f.datei + kAbgleichHinweis));
        EXPECT_TRUE(QFile::exists(f.datei));
    }
    // The cancelled case writes nothing, so two files remain.
    EXPECT_EQ(QDir(ausgabe).entryList(QDir::Files).size(), 2);
}

TEST_F(Rechnungslegung, WriteFailureIsReportedAndNothingOpened) {
    erika();
    // The folder "fehlt" does not exist, so writing the file fails.
    dialoge.answers.enqueue(ausgabe + "/fehlt/bericht.odt");
    RechnungslegungErstellen();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Fehler beim Erstellen der Rechnungslegung:\n"));
    // The message must carry a reason after its fixed opening.
    EXPECT_GT(meldungen.log[0].text.size(), QString("Fehler beim Erstellen der Rechnungslegung:\n").size());
    EXPECT_TRUE(shell.starts.isEmpty());
}

TEST_F(Rechnungslegung, NamelessWardWithoutPeriodOrYear) {
    // The ward has no first name, no surname and no street.
    const int id = betreuter("", "", {{"Ort", "Bonn"}});
    aufBetreuten(id);
    // There is no year, and 100.0 − 100.004 = −0.004, which would round to "-0,00" if the sign
    // were kept.
    satz(m().cdsRechLegung, {{"BetreuteID", id}, {"Jahr", QVariant()}, {"Anfangsbestand", 100.0}, {"Ausgaben", 100.004}});
    dialoge.answers.enqueue(ausgabe + "/x.odt");
    RechnungslegungErstellen();
    ASSERT_EQ(dialoge.log.size(), 1);
    // Without a name or period, the proposal falls back to "Betreute_Person" and 2025, the same
    // year as the creation date the first test expects.
    EXPECT_EQ(dialoge.log[0].request.proposedName, "Rechnungslegung_Betreute_Person_2025.odt");
    const QStringList p = absaetze(ausgabe + "/x.odt");
    // The empty street still leaves its comma in front of the town.
    EXPECT_TRUE(p.contains("BA_Normal|Anschrift: , Bonn"));
    EXPECT_TRUE(p.contains("BA_Sum|Rechnerischer Endbestand: 0,00 €")) << "never -0,00";
    EXPECT_FALSE(p.join('\n').contains("-0,00"));
    // Without a court record or a finance record, their sections are left out entirely.
    EXPECT_FALSE(p.join('\n').contains("Zuständiges Amtsgericht"));
    EXPECT_FALSE(p.join('\n').contains("Finanzielle Rahmendaten"));
}

// A record chosen from the old drop-down keeps its misspelt wording; the court reads it mended.
TEST_F(Rechnungslegung, OldSperrvermerkWordingIsPrintedMended) {
    const int id = betreuter("Erika", "Mustermann", {});
    aufBetreuten(id);
    // The stored wording is printed with "Der" turned into "Das" and "Speervermerk" into
    // "Sperrvermerk".
    satz(m().cdsFinanzen, {{"BetreuteID", id}, {"KtoVerwaltung", "Der Konto ist ein Sparkonto mit Speervermerk."}});
    satz(m().cdsRechLegung, {{"BetreuteID", id}, {"Jahr", 2024}, {"Anfangsbestand", 100.0}});
    dialoge.answers.enqueue(ausgabe + "/x.odt");
    RechnungslegungErstellen();
    const QStringList p = absaetze(ausgabe + "/x.odt");
    EXPECT_TRUE(p.contains("BA_Normal|Kontoverwaltung: Das Konto ist ein Sparkonto mit Sperrvermerk.")) << p.join('\n').toStdString();
    EXPECT_FALSE(p.join('\n').contains("Speervermerk"));
}

// Bank data lie protected in the files; the report prints the IBAN as it is in memory
// after loading, and never a protected form.
TEST_F(Rechnungslegung, ProtectedAccountFromTheFiles) {
    const int id = erika();
    // Saving writes the accounts in protected form, so the plain IBAN must not appear in
    // Konten.xml.
    SaveAllData();
    ASSERT_TRUE(testsupport::readAll(DataDir() + "Konten.xml").contains("ENC:v1:"));
    ASSERT_FALSE(testsupport::readAll(DataDir() + "Konten.xml").contains("DE89370400440532013000"));

    // The data and config homes are saved here so they can be put back after the loop.
    const QByteArray konto = qgetenv("XDG_DATA_HOME");
    const QByteArray einstellungen = qgetenv("XDG_CONFIG_HOME");
    for (const bool andererBenutzer : {false, true}) {
        SCOPED_TRACE(andererBenutzer);
        if (andererBenutzer) {
            // Another user: neither the data nor the key of this one.
            qputenv("XDG_DATA_HOME", QFile::encodeName(testsupport::freshDir(name + "_anderes_konto")));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(testsupport::freshDir(name + "_andere_einstellungen")));
            protection::resetForTesting();
        }
        // A new data module reloads everything from the files, as a fresh start of the program
        // would.
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        aufBetreuten(id);
        ASSERT_EQ(IstVerschluesseltText(m().cdsKonten->fieldByName("IBAN")->asString()), andererBenutzer);

        // Each pass writes its own file, so the two reports do not overwrite each other.
        const QString datei = ausgabe + QString("/bericht_%1.odt").arg(andererBenutzer);
        dialoge.answers.enqueue(datei);
        RechnungslegungErstellen();
        const QString text = absaetze(datei).join('\n');
        EXPECT_FALSE(text.contains("ENC:v1:"));
        EXPECT_FALSE(inhalt(datei).contains("ENC:"));
        // When the IBAN cannot be read, the account line leaves it out entirely instead of
        // printing the protected text.
        if (andererBenutzer)
            EXPECT_TRUE(text.contains("Girokonto „Sparkasse KölnBonn“: 1.523,17 € (Kontostand vom 31.12.2024)"));
        else
            EXPECT_TRUE(text.contains("Girokonto „Sparkasse KölnBonn“, IBAN DE89370400440532013000: 1.523,17 € "
                                      "(Kontostand vom 31.12.2024)"));
    }
    // The environment and the protection state are restored so that later tests use the original
    // user's key.
    qputenv("XDG_DATA_HOME", konto);
    qputenv("XDG_CONFIG_HOME", einstellungen);
    protection::resetForTesting();
}

} // namespace
