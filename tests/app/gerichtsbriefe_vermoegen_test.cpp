// The asset statement: the asset table, totals, assessment, files and messages.
#include "../documents/antraegetest.h"
#include "app/gerichtsbriefe.h"
#include "xmlpruefung.h"

#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"

#include "documents/vermoegensaufstellung.h"

namespace {

// Tests the command that writes the current ward's asset statement as an ODT package in the ward's
// folder. The Vermoegen fixture builds on AntragTest: after beispielDaten seeds the sample ward,
// erstelle runs the command. It then reads content.xml of the expected file and splits the
// paragraphs into the full list, the asset table's body rows, the total and the texts under
// "Erläuterungen" and "Abschließende Bewertung". The cases cover file and folder modes, package
// entries, rounding of balances, keeping out other wards' records, restoring filters and
// positions, file names, refusals, cancelling, open and write failures, escaping, and protected
// IBANs. The two constants hold the default assessment and the filler for an empty table.
const QString kLeerBewertung = "Die Vermögenswerte wurden anhand der vorliegenden gespeicherten Angaben zusammengestellt. "
                               "Eine weitergehende Bewertung ist anhand der derzeit gespeicherten Angaben nicht möglich.";
// Filler placed in each of the three cells when no asset row or account sum is listed.
const QString kKeine = "Keine gespeicherten Angaben";

class Vermoegen : public AntragTest {
protected:
    // The current ward's folder, named from its record as it is now.
    QString ordner() {
        // The folder name is built with BetreutenOrdnerName from the ward's current fields. Tests
        // that change the name therefore look in the matching folder.
        const QString b = "cdsBetreute";
        return basis + "/Dokumente/Kuravio/" +
               BetreutenOrdnerName(AP_FeldCDS(b, "Nachname"), AP_FeldCDS(b, "Vorname"), AP_FeldCDS(b, "BetreuteID").toInt());
    }
    // The name ends in a fixed time stamp, so it only matches the file if the fixture's clock
    // yields that moment. teil is last name, then first name.
    QString ziel(const QString &teil = "Müller_Anna") {
        return ordner() + "/Vermoegensaufstellung_" + teil + "_20260305_142501.odt";
    }

    // Runs the command; the paragraphs of the document and those of its table.
    void erstelle(const QString &teil = "Müller_Anna") {
        VermoegensaufstellungErstellen();
        absaetze.clear();
        tabelle.clear();
        // When the command writes no file (refused, cancelled or failed), both lists stay empty
        // and the accessors below return empty strings.
        if (!QFile::exists(ziel(teil)))
            return;
        absaetze = absatzTexte(paketTeil(ziel(teil), "content.xml"));
        // The body rows lie between the header cell "Art" and the total label; +3 skips the three
        // header cells. In the sample, "Art" is at index 26 and "Gesamtvermögen" at 38, so mid(29,
        // 9) yields three rows of three cells.
        const qsizetype von = absaetze.indexOf("Art"), bis = absaetze.indexOf("Gesamtvermögen");
        if (von >= 0 && bis > von)
            tabelle = absaetze.mid(von + 3, bis - von - 3);
    }
    QString gesamt() const {
        const qsizetype i = absaetze.indexOf("Gesamtvermögen");
        // The total sits two cells after its label, because the middle cell is empty. value
        // returns an empty string past the end.
        return i >= 0 ? absaetze.value(i + 2) : QString();
    }
    QString bewertung() const {
        const qsizetype i = absaetze.indexOf("Abschließende Bewertung");
        // The assessment is the first paragraph after its heading.
        return i >= 0 ? absaetze.value(i + 1) : QString();
    }
    QString erlaeuterungen() const {
        const qsizetype i = absaetze.indexOf("Erläuterungen");
        return i >= 0 ? absaetze.value(i + 1) : QString();
    }

    // The flattened paragraphs of content.xml. Every call to erstelle clears and refills them.
    QStringList absaetze;
    QStringList tabelle; // body rows, three cells each
};

} // namespace

TEST_F(Vermoegen, WritesTheStatementOwnerOnlyAndOpensIt) {
    beispielDaten();
    erstelle();

    ASSERT_EQ(meldungen.texts(), QStringList{"Vermögensaufstellung wurde erstellt:\n\n" + ziel()});
    ASSERT_EQ(shellStarts.starts.size(), 1);
    EXPECT_EQ(shellStarts.starts[0].target, office);
    EXPECT_EQ(shellStarts.starts[0].arguments, QStringList{ziel()});
    // Only the owner may read and write the file, and only the owner may enter the folder.
    EXPECT_EQ(dateiModus(ziel()), 0600);
    EXPECT_EQ(dateiModus(ordner()), 0700);
    // Saved through the save dialog, as the other documents.
    ASSERT_EQ(dateiDialoge.log.size(), 1);
    EXPECT_EQ(dateiDialoge.log[0].title, "Vermögensaufstellung als ODT speichern");
    EXPECT_EQ(dateiDialoge.log[0].initialFolder, ordner());
    EXPECT_TRUE(dateiDialoge.log[0].confirmOverwrite);

    // Entry names are collected in package order. An ODF package lists mimetype first.
    QStringList eintraege;
    for (const ZipEntryInfo &e : ZipReader(ziel()).entries())
        eintraege << e.name;
    EXPECT_EQ(eintraege, (QStringList{"mimetype", "content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}));
    // odtXmlFehler returns an empty string when the package's XML passes its checks.
    EXPECT_EQ(testsupport::odtXmlFehler(ziel()), "");

    // Empty strings are gap paragraphs. The account row sums the two accounts, 1.523,17 + 4.800,00
    // = 6.323,17. The total adds 85,50 + 7.500,00 + 6.323,17 = 13.908,67.
    const QStringList erwartet = {
        "Petra Sommer, Hohe Straße 5, 50667 Köln", "Telefon: 0221 555123    Mobil: 0171 5551234",
        "Steuernummer: 214/5678/9012", "",
        "Amtsgericht Köln", "- Betreuungsgericht -", "Luxemburger Straße 101", "50939 Köln", "",
        "Datum: 05.03.2026", "Geschäftszeichen: 52 XVII 123/24", "", "Vermögensaufstellung",
        "in der Betreuungssache für Anna Müller", "Stichtag: 05.03.2026", "Geburtsdatum: 14.03.1941", "", "Betreute Person",
        "Name: Anna Müller", "Geburtsdatum: 14.03.1941", "", "Einrichtung", "Name: Haus Rheinblick",
        "Typ: Alten- und Pflegeheim", "", "Vermögensübersicht",
        "Art", "Bezeichnung", "Betrag",
        "Bargeld", "Barkasse", "85,50 €",
        "Lebensversicherung", "Allianz Police 4711", "7.500,00 €",
        "Konten", "Summe der gespeicherten Finanzkonten", "6.323,17 €",
        "Gesamtvermögen", "", "13.908,67 €",
        "", "Erläuterungen",
        "Im Heim verwahrt; Konto Giro „Sparkasse KölnBonn“, IBAN DE89370400440532013000, Stichtag 31.12.2025: "
        "1.523,17 €; Konto Spar: 4.800,00 €.",
        "", "Abschließende Bewertung", kLeerBewertung,
        "", "Hochachtungsvoll", "", "Petra Sommer"};
    EXPECT_EQ(absaetze, erwartet);

    const QString content = paketTeil(ziel(), "content.xml");
    EXPECT_TRUE(content.contains("<table:table table:name=\"Vermoegensuebersicht\">\n"
                                 "<table:table-column table:style-name=\"ColArt\"/>\n"
                                 "<table:table-column table:style-name=\"ColBez\"/>\n"
                                 "<table:table-column table:style-name=\"ColBetrag\"/>\n<table:table-row>\n"));
    EXPECT_TRUE(content.contains("<table:table-cell table:style-name=\"CellHead\" office:value-type=\"string\">"
                                 "<text:p text:style-name=\"TableHead\">Gesamtvermögen</text:p></table:table-cell>\n"));
    // Gap paragraphs are written as self-closing PGap elements.
    EXPECT_TRUE(content.contains("<text:p text:style-name=\"PGap\"/>\n"));
    // No value with the protected marker reaches the document.
    EXPECT_FALSE(content.contains("ENC:v1:"));
}

// The edge cases of the table, the totals and the assessment.
TEST_F(Vermoegen, TableTotalsAndAssessment) {
    struct Fall {
        const char *name;
        // Runs after beispielDaten and overwrites its records. The sample ward has BetreuteID 7.
        std::function<void(TDataModule3 &)> vorbereiten;
        QStringList zeilen;
        QString gesamt;
        QString erlaeuterung; // the notes below the table; the assessment is the notes field's
    };
    const Fall faelle[] = {
        {"nichts gespeichert",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {});
             setzeSaetze(m.cdsKonten, {});
         },
         {kKeine, kKeine, kKeine}, "0,00 €", ""},
        {"Betrag fehlt",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 7}, {"Art", "Schmuck"}}});
             setzeSaetze(m.cdsKonten, {});
         },
         {"Schmuck", "Keine Angabe", "Keine Angabe"}, "0,00 €", ""},
        // Balances count in whole cents, rounded half away from zero where they are read.
        {"Kontensumme unter einem halben Cent",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {});
             // 0.0049 rounds to zero cents, so the account row is left out and the table shows
             // only the filler.
             setzeSaetze(m.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 7}, {"KontoStand", 0.0049}}});
         },
         {kKeine, kKeine, kKeine}, "0,00 €", ""},
        {"Kontensumme von einem halben Cent",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {});
             // 0.005 rounds up to one cent, which is enough for the account row and its note to
             // appear.
             setzeSaetze(m.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 7}, {"KontoStand", 0.005}}});
         },
         {"Konten", "Summe der gespeicherten Finanzkonten", "0,01 €"}, "0,01 €",
         "Konto: 0,01 €."},
        {"Kontensumme minus ein Cent",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {});
             // A negative sum is listed as well, so it is a nonzero sum, not a positive one, that
             // brings in the row.
             setzeSaetze(m.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 7}, {"KontoStand", -0.01}}});
         },
         {"Konten", "Summe der gespeicherten Finanzkonten", "-0,01 €"}, "-0,01 €",
         "Konto: -0,01 €."},
        {"Bemerkungen ohne Doppel",
         [](TDataModule3 &m) {
             // The notes drop descriptions that repeat while ignoring case, keeping the first
             // spelling. They collapse line breaks and runs of blanks into one blank and join the
             // parts with "; " and a final period. The total is 1,00 + 2,00 + 1.234.567,89 =
             // 1.234.570,89.
             setzeSaetze(m.cdsVermoegen,
                         {{{"ID", 1}, {"BetreuteID", 7}, {"Art", "A"}, {"Betrag", 1.0}, {"Beschreibung", "Im Heim verwahrt"}},
                          {{"ID", 2}, {"BetreuteID", 7}, {"Art", "B"}, {"Betrag", 2.0}, {"Beschreibung", "im heim VERWAHRT"}},
                          {{"ID", 3}, {"BetreuteID", 7}, {"Art", "C"}, {"Betrag", 1234567.891},
                           {"Beschreibung", "Zeile 1\r\nZeile  2\n  Ende"}}});
             setzeSaetze(m.cdsKonten, {});
         },
         {"A", "Keine Angabe", "1,00 €", "B", "Keine Angabe", "2,00 €", "C", "Keine Angabe", "1.234.567,89 €"},
         "1.234.570,89 €",
         "Im Heim verwahrt; Zeile 1 Zeile 2 Ende."},
        {"Datensatz ohne Betreuten-Schlüssel gehört nicht dazu",
         [](TDataModule3 &m) {
             // The record without a BetreuteID is not counted, even though it has an amount.
             setzeSaetze(m.cdsVermoegen, {{{"ID", 1}, {"Art", "Ohne"}, {"Betrag", 5.0}},
                                          {{"ID", 2}, {"BetreuteID", 7}, {"Art", "Mit"}, {"Betrag", 6.0}}});
             setzeSaetze(m.cdsKonten, {});
         },
         {"Mit", "Keine Angabe", "6,00 €"}, "6,00 €", ""},
        // The screenshot tool's sample ward: the giro account is an asset row and an
        // account; it counts once, and the statement says so.
        {"Girokonto als Vermögenswert und als Konto",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 7}, {"Art", "Girokonto"},
                                           {"Bezeichnung", "Sparkasse KölnBonn"}, {"Betrag", 3046.34}},
                                          {{"ID", 2}, {"BetreuteID", 7}, {"Art", "Lebensversicherung"},
                                           {"Bezeichnung", "Allianz Police 4711"}, {"Betrag", 7500.0}}});
             // The giro asset row is shown but not added on its own: 7.500,00 + 3.046,34 +
             // 4.802,00 = 15.348,34, where the accounts alone give 7.848,34.
             setzeSaetze(m.cdsKonten, {{{"KontoID", 3}, {"BetreuteID", 7}, {"KontoArt", "Girokonto"}, {"KontoStand", 3046.34}},
                                       {{"KontoID", 4}, {"BetreuteID", 7}, {"KontoArt", "Sparkonto"}, {"KontoStand", 4802.0}}});
         },
         {"Girokonto", "Sparkasse KölnBonn", "als Konto gezählt (3.046,34 €)", "Lebensversicherung", "Allianz Police 4711",
          "7.500,00 €", "Konten", "Summe der gespeicherten Finanzkonten", "7.848,34 €"},
         "15.348,34 €", "Konto Girokonto: 3.046,34 €; Konto Sparkonto: 4.802,00 €."},
        // The residence's trust account is part of the assets.
        {"Verwahrkonto der Einrichtung",
         [](TDataModule3 &m) {
             setzeSaetze(m.cdsVermoegen, {});
             setzeSaetze(m.cdsKonten, {});
             // The residence record's trust balance forms its own row and counts in the total, but
             // it adds no note.
             setzeSaetze(m.cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 7}, {"Name", "Haus Rheinblick"},
                                             {"VerwahrIBAN", "DE02120300000000202051"}, {"VerwahrKntStand", 250.0}}});
         },
         {"Verwahrkonto", "Verwahrkonto der Einrichtung, IBAN DE02120300000000202051", "250,00 €"}, "250,00 €", ""},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // Restarting the fixture for each case keeps data, files and logs from carrying over.
        TearDown();
        SetUp();
        beispielDaten();
        f.vorbereiten(m());
        erstelle();
        ASSERT_EQ(meldungen.log.size(), 1);
        EXPECT_TRUE(meldungen.texts()[0].startsWith("Vermögensaufstellung wurde erstellt")) << meldungen.texts()[0].toStdString();
        EXPECT_EQ(tabelle, f.zeilen);
        EXPECT_EQ(gesamt(), f.gesamt);
        EXPECT_EQ(erlaeuterungen(), f.erlaeuterung);
        // No case sets report notes, so the default assessment is expected every time.
        EXPECT_EQ(bewertung(), kLeerBewertung);
    }
}

// A ward without a readable key has no records of its own; the statement never lists
// those of other wards.
TEST_F(Vermoegen, WithoutWardKeyNoOtherWardsRecordsAreListed) {
    beispielDaten();
    // The ward record has no BetreuteID, which leaves the key null.
    setzeSaetze(m().cdsBetreute, {{{"Vorname", "Anna"}, {"Nachname", "Müller"}, {"Geburtstag", QDate(1941, 3, 14)}}});
    ASSERT_TRUE(m().cdsBetreuteBetreuteID->isNull());
    // Records with key 0 stay visible under the ward filter a missing key gives.
    setzeSaetze(m().cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 0}, {"Art", "Null"}, {"Betrag", 1.0}},
                                   {{"ID", 2}, {"BetreuteID", 9}, {"Art", "Fremd"}, {"Betrag", 1000.0}}});
    // Neither the key-0 account nor the other ward's account may be added: the expected total is
    // 0,00 €.
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 0}, {"KontoStand", 2.0}},
                                {{"KontoID", 2}, {"BetreuteID", 9}, {"KontoStand", 50.0}}});
    erstelle();
    ASSERT_EQ(meldungen.log.size(), 1) << meldungen.texts().join('|').toStdString();
    EXPECT_EQ(tabelle, (QStringList{kKeine, kKeine, kKeine}));
    EXPECT_EQ(gesamt(), "0,00 €");
    EXPECT_EQ(erlaeuterungen(), "");
}

// The walk leaves the asset and account datasets as the user had them.
TEST_F(Vermoegen, FilterAndPositionAreRestored) {
    beispielDaten();
    // Moves both datasets to their last records so the test can check that the position is
    // restored.
    m().cdsVermoegen->last();
    m().cdsKonten->last();
    const QString filterV = m().cdsVermoegen->filter(), filterK = m().cdsKonten->filter();
    ASSERT_TRUE(m().cdsVermoegen->isFiltered());
    ASSERT_EQ(m().cdsVermoegen->fieldByName("ID")->asInteger(), 3);
    ASSERT_EQ(m().cdsKonten->fieldByName("KontoID")->asInteger(), 3);
    erstelle();
    // Nine cells mean three rows, so the walk did read the ward's records.
    ASSERT_EQ(tabelle.size(), 9);
    EXPECT_TRUE(m().cdsVermoegen->isFiltered());
    EXPECT_EQ(m().cdsVermoegen->filter(), filterV);
    EXPECT_EQ(m().cdsVermoegen->recordCount(), 2);
    EXPECT_EQ(m().cdsVermoegen->fieldByName("ID")->asInteger(), 3);
    // Controls must be enabled again after the walk.
    EXPECT_FALSE(m().cdsVermoegen->controlsDisabled());
    EXPECT_TRUE(m().cdsKonten->isFiltered());
    EXPECT_EQ(m().cdsKonten->filter(), filterK);
    EXPECT_EQ(m().cdsKonten->fieldByName("KontoID")->asInteger(), 3);
    EXPECT_FALSE(m().cdsKonten->controlsDisabled());
}

TEST_F(Vermoegen, FileNamesFromTheWardsName) {
    struct Fall {
        QVariant vorname, nachname;
        const char *datei;  // as the courts accept it: no blank, no run of "_"
        const char *ordner; // the ward's folder, named from the same fields
    };
    const Fall faelle[] = {
        {"A:B", "C/D", "Vermoegensaufstellung_C_D_A_B_20260305_142501.odt", "C_D_A_B_7"},
        {QVariant(), QVariant(), "Vermoegensaufstellung_20260305_142501.odt", "7"},
        {"Anna\nMaria", "Müller", "Vermoegensaufstellung_Müller_Anna_Maria_20260305_142501.odt", "Müller_Anna Maria_7"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.datei);
        TearDown();
        SetUp();
        beispielDaten();
        setze(m().cdsBetreute, "Vorname", f.vorname);
        setze(m().cdsBetreute, "Nachname", f.nachname);
        VermoegensaufstellungErstellen();
        // Exactly one file is expected in the folder built from the same fields.
        EXPECT_EQ(dateienIn(basis + "/Dokumente/Kuravio/" + QString::fromUtf8(f.ordner)),
                  QStringList{QString::fromUtf8(f.datei)});
    }
}

TEST_F(Vermoegen, RefusesWhenNothingCanBeDone) {
    beispielDaten();
    // Without the guardian's profile the letter would have no sender and no signature.
    setzeSaetze(m().cdsUserDat, {{{"ID", 1}, {"Strasse", "Hohe Straße 5"}}});
    // The command returns the refusal text instead of showing it, as the empty message log at the
    // end confirms.
    EXPECT_EQ(VermoegensaufstellungErstellen(), kVermoegenOhneProfil);
    EXPECT_TRUE(kVermoegenOhneProfil.contains("Profil"));
    setzeSaetze(m().cdsUserDat, {});
    EXPECT_EQ(VermoegensaufstellungErstellen(), kVermoegenOhneProfil);
    setzeSaetze(m().cdsBetreute, {});
    EXPECT_EQ(VermoegensaufstellungErstellen(), "Es ist kein aktueller Betreuter ausgewählt.");
    // Without the data module the command stops with its own text before any other check.
    modul.reset();
    EXPECT_EQ(VermoegensaufstellungErstellen(), "DataModule3 ist nicht verfügbar.");
    EXPECT_TRUE(meldungen.texts().isEmpty());
    EXPECT_TRUE(dateiDialoge.log.isEmpty());
    // A refusal does not create the ward folder.
    EXPECT_FALSE(QFileInfo::exists(ordner()));
}

TEST_F(Vermoegen, CancelledDialogWritesNothing) {
    beispielDaten();
    dateiDialoge.abbrechen = true;
    // A cancel returns an empty string and leaves the folder empty.
    EXPECT_EQ(VermoegensaufstellungErstellen(), "");
    EXPECT_EQ(dateiDialoge.log.size(), 1);
    EXPECT_TRUE(dateienIn(ordner()).isEmpty());
    EXPECT_TRUE(meldungen.texts().isEmpty());
    EXPECT_TRUE(shellStarts.starts.isEmpty());
}

// The closing assessment is the guardian's own, from the finance notes of the report.
TEST_F(Vermoegen, AssessmentFromTheFinanceNotes) {
    beispielDaten();
    // Only notes with the current ward's key 7 are used. Their line break becomes a blank.
    setzeSaetze(m().cdsBericht, {{{"BetreuteID", 9}, {"Finanzen", "Fremde Einschätzung."}},
                                 {{"BetreuteID", 7}, {"Finanzen", "Das Vermögen ist\r\ngesichert."}}});
    erstelle();
    EXPECT_EQ(bewertung(), "Das Vermögen ist gesichert.");
    EXPECT_FALSE(absaetze.join('|').contains("Fremde"));
}

// The court's name is printed once, above the fixed "- Betreuungsgericht -" line.
TEST_F(Vermoegen, CourtNameNotDoubled) {
    beispielDaten();
    // The part after the dash is dropped from the name, so "Betreuungsgericht" appears only in the
    // fixed line below it.
    setze(m().cdsAmtsgericht, "Name", "Amtsgericht Köln – Betreuungsgericht");
    erstelle();
    ASSERT_GE(absaetze.size(), 6);
    EXPECT_EQ(absaetze[4], "Amtsgericht Köln");
    EXPECT_EQ(absaetze[5], "- Betreuungsgericht -");
    EXPECT_EQ(absaetze.join('|').count("Betreuungsgericht"), 1);
}

TEST_F(Vermoegen, NotOpenedTriesTheDesktopAndSaysSo) {
    beispielDaten();
    // The first start fails, so a second start of kind File targets the document itself, and the
    // message adds a hint.
    shellStarts.succeed = false;
    erstelle();
    EXPECT_EQ(meldungen.texts(), QStringList{"Die ODT-Datei wurde erstellt, konnte aber nicht automatisch geöffnet werden:\n\n"
                                             + ziel() + "\n\nBitte prüfen, ob LibreOffice installiert oder mit .odt verknüpft ist."});
    ASSERT_EQ(shellStarts.starts.size(), 2);
    EXPECT_EQ(shellStarts.starts[1].kind, RecordedStart::File);
    EXPECT_EQ(shellStarts.starts[1].target, ziel());
}

TEST_F(Vermoegen, WriteFailureIsReportedWithItsReason) {
    beispielDaten();
    QDir().mkpath(QFileInfo(ordner()).path());
    // A plain file where the ward folder should be makes creating the folder fail.
    testsupport::writeAll(ordner(), "kein Ordner");
    VermoegensaufstellungErstellen();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.texts()[0].startsWith("Fehler beim Erstellen der Vermögensaufstellung:\n\n"));
    // The prefix has 49 characters. More than 55 means a reason of at least seven characters
    // follows it.
    EXPECT_GT(meldungen.texts()[0].size(), 55);
    EXPECT_TRUE(shellStarts.starts.isEmpty());
}

// Hostile text in every value comes out escaped and reads back as typed (line breaks
// as blanks).
TEST_F(Vermoegen, HostileTextIsEscapedAndReadable) {
    // A control character pasted in would make the XML unreadable: it is dropped.
    const QString boese = "A&B <C>\x01 \"D\" 'E'\nF";
    // The control character is dropped, and the line break reads back as a blank.
    const QString gelesen = "A&B <C> \"D\" 'E' F";
    struct Fall {
        // A pointer to member lets one table name the module's datasets.
        Dataset *TDataModule3::*dataset;
        const char *feld;
    };
    const Fall faelle[] = {
        {&TDataModule3::cdsBetreute, "Nachname"},   {&TDataModule3::cdsAmtsgericht, "NZS"},
        {&TDataModule3::cdsAmtsgericht, "Name"},    {&TDataModule3::cdsAmtsgericht, "Strasse"},
        {&TDataModule3::cdsEinrichtung, "Name"},    {&TDataModule3::cdsEinrichtung, "Typ"},
        {&TDataModule3::cdsUserDat, "Vorname"},     {&TDataModule3::cdsUserDat, "Mobil"},
        {&TDataModule3::cdsVermoegen, "Art"},       {&TDataModule3::cdsVermoegen, "Bezeichnung"},
        {&TDataModule3::cdsVermoegen, "Beschreibung"}, {&TDataModule3::cdsKonten, "Kreditinstitut"},
    };
    // The lambda runs the command and hands back content.xml of the single file in the ward
    // folder, so the helper can check how each field's text came out.
    boeserTextInJedemFeld(faelle, boese, gelesen, [&](const Fall &, QString &content) {
        VermoegensaufstellungErstellen();
        const QStringList dateien = dateienIn(ordner());
        ASSERT_EQ(dateien.size(), 1) << meldungen.texts().join('|').toStdString();
        content = paketTeil(ordner() + "/" + dateien[0], "content.xml");
    });
}

TEST_F(Vermoegen, ProtectedIbanStaysOut) {
    beispielDaten();
    // The IBAN carries the protected marker. The note must leave the IBAN out but keep the bank,
    // date and balance.
    setze(m().cdsKonten, "IBAN", "ENC:v1:QUJDREVGR0g=");
    erstelle();
    EXPECT_FALSE(paketTeil(ziel(), "content.xml").contains("ENC:v1:"));
    EXPECT_TRUE(erlaeuterungen().contains("Konto Giro „Sparkasse KölnBonn“, Stichtag 31.12.2025: 1.523,17 €"))
        << erlaeuterungen().toStdString();
}
