// The expense allowance application: values, fallbacks, escaping, files and messages.
#include "../documents/antraegetest.h"
#include "app/gerichtsbriefe.h"

#include "documents/dokumentablage.h"

#include "documents/aufwandspauschale.h"

namespace {

// Fixture for the expense allowance command. Each test loads the sample data, runs
// AufwandspauschaleErstellen, and then reads back the letter and the data file the command leaves
// in the ward's folder.
class Aufwandspauschale : public AntragTest {
protected:
    // The current ward's folder, named from its record as it is now.
    QString ordner() {
        // The folder name is recomputed from the current cdsBetreute record on every call. A test
        // that changes the ward's name or ID therefore looks in the folder derived from the
        // changed values.
        const QString b = "cdsBetreute";
        return basis + "/Dokumente/Kuravio/" +
               BetreutenOrdnerName(AP_FeldCDS(b, "Nachname"), AP_FeldCDS(b, "Vorname"), AP_FeldCDS(b, "BetreuteID").toInt());
    }
    // This base name is hard-wired to the sample ward's name and to the timestamp the tests
    // expect, so it is only valid while the name fields are untouched. The file-name test and the
    // hostile-text test list the folder instead.
    QString basisName() { return ordner() + "/Aufwandspauschale_Müller_Anna_20260305_142501"; }

    // Runs the command; the letter's paragraphs and the data file's elements.
    void erstelle() {
        // The command runs first and the old results are cleared afterwards. A refused or failed
        // run therefore leaves both lists empty instead of keeping a previous run's parse.
        AufwandspauschaleErstellen();
        absaetze.clear();
        elemente.clear();
        // Each file is parsed only if it exists. When the command stops, nothing is written, both
        // lists stay empty, and the stop cases check the message alone.
        if (QFile::exists(basisName() + ".odt"))
            absaetze = absatzTexte(paketTeil(basisName() + ".odt", "content.xml"));
        if (QFile::exists(basisName() + ".xml"))
            elemente = elementeLesen(testsupport::readAll(basisName() + ".xml"));
    }
    // Returns the text of the first element with that name. A missing name records a non-fatal
    // failure and returns an empty string, so the calling EXPECT_EQ still runs and reports the
    // difference too.
    QString element(const QString &name) const {
        for (const auto &[n, t] : elemente)
            if (n == name)
                return t;
        ADD_FAILURE() << "kein Element " << name.toStdString();
        return {};
    }

    // Paragraph texts of content.xml in document order.
    QStringList absaetze;
    // Name and text pairs in file order. A list is used rather than a map so that order and
    // duplicates stay checkable.
    QList<QPair<QString, QString>> elemente;
};

} // namespace

// The happy path with complete sample data checks four things: one success message naming both
// paths, one program start, owner-only permissions, and the exact content of both files.
TEST_F(Aufwandspauschale, WritesLetterAndDataFileOwnerOnlyAndOpensTheLetter) {
    beispielDaten();
    erstelle();

    const QString brief = basisName() + ".odt", daten = basisName() + ".xml";
    // The whole message list is compared, so an extra warning or a second message also fails the
    // test.
    ASSERT_EQ(meldungen.texts(),
              QStringList{"Der Antrag auf Aufwandspauschale wurde als LibreOffice-ODT erstellt und geöffnet.\n\n" + brief
                          + "\n\nXML-Datei:\n" + daten});
    // The letter is opened by starting the office executable directly with the letter as its only
    // argument; no desktop file association is used.
    ASSERT_EQ(shellStarts.starts.size(), 1);
    EXPECT_EQ(shellStarts.starts[0].kind, RecordedStart::Program);
    EXPECT_EQ(shellStarts.starts[0].target, office);
    EXPECT_EQ(shellStarts.starts[0].arguments, QStringList{brief});

    // Both files are 0600 and the folder is 0700, because they carry tax, bank and health-related
    // personal data.
    EXPECT_EQ(dateiModus(brief), 0600);
    EXPECT_EQ(dateiModus(daten), 0600);
    EXPECT_EQ(dateiModus(ordner()), 0700);
    // Exactly two entries means no temporary file from writing is left beside the letter and the
    // data file.
    EXPECT_EQ(dateienIn(ordner()).size(), 2) << "nothing else is left in the folder";

    // Data file: BOM, CR LF, the 24 elements in their order.
    const QByteArray bytes = testsupport::readAll(daten);
    // The file starts with the UTF-8 byte order mark, then the declaration and the root element,
    // each line ended by CR LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Aufwandspauschale>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</Aufwandspauschale>\r\n"));
    // No blank line anywhere. Equal counts of LF and CR LF prove that no bare LF occurs, including
    // inside values.
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    QStringList namen;
    for (const auto &e : elemente)
        namen << e.first;
    // Names and order are compared as a whole, so an added, dropped, renamed or moved element
    // fails here.
    EXPECT_EQ(namen, (QStringList{"DokumentTyp", "DokumentDatum", "SteuerNummer", "SteuerID", "AbsenderVorname",
                                  "AbsenderNachname", "AbsenderStrasse", "AbsenderPLZ", "AbsenderOrt", "AbsenderTelefon",
                                  "AbsenderFax", "AmtsgerichtName", "AmtsgerichtStrasse", "AmtsgerichtPLZ",
                                  "AmtsgerichtOrt", "Geschaeftsnummer", "BetreuteVorname", "BetreuteNachname",
                                  "BetreuteGeburtstag", "BerichtVon", "BerichtBis", "Kreditinstitut", "IBAN", "BIC"}));
    EXPECT_EQ(element("DokumentTyp"), "Antrag auf Aufwandspauschale");
    // Dates in the data file are written as dd.MM.yyyy, the same form the letter prints.
    EXPECT_EQ(element("DokumentDatum"), "05.03.2026");
    EXPECT_EQ(element("BetreuteGeburtstag"), "14.03.1941");
    EXPECT_EQ(element("BerichtBis"), "31.12.2025");
    // Each element line is indented by two spaces and framed by CR LF.
    EXPECT_TRUE(bytes.contains("\r\n  <AbsenderFax>0221 555124</AbsenderFax>\r\n"));

    // Letter: the package of the expense-allowance writer and the paragraphs in order.
    ZipReader zip(brief);
    QStringList eintraege;
    for (const ZipEntryInfo &e : zip.entries())
        eintraege << e.name;
    // Exactly these four package entries, in this order, with mimetype first.
    EXPECT_EQ(eintraege, (QStringList{"mimetype", "META-INF/manifest.xml", "styles.xml", "content.xml"}));
    EXPECT_TRUE(paketTeil(brief, "styles.xml").contains("fo:page-width=\"21cm\" fo:page-height=\"29.7cm\""))
        << "an A4 page whatever the desktop's locale";
    const QString content = paketTeil(brief, "content.xml");
    // The trailing CR LF shows that the paragraphs inside content.xml are separated by CR LF as
    // well.
    EXPECT_TRUE(content.contains("<text:p text:style-name=\"AP_Normal\"><text:span text:style-name=\"AP_Bold\">"
                                 "Steuernummer: 214/5678/9012</text:span></text:p>\r\n"));
    EXPECT_TRUE(content.contains("<text:p text:style-name=\"AP_Center\"><text:span text:style-name=\"AP_BoldTitle\">"
                                 "Antrag auf Aufwandsentschädigung</text:span></text:p>"));
    // The small footer names only the data file's file name, not its full path.
    EXPECT_TRUE(content.contains("<text:span text:style-name=\"AP_Small\">XML-Datendatei: "
                                 "Aufwandspauschale_Müller_Anna_20260305_142501.xml</text:span>"));
    // The first 27 paragraphs. Each empty string is an empty paragraph used as a spacer line.
    const QStringList erwartet = {
        "Steuernummer: 214/5678/9012", "Steuer-ID: 12 345 678 901", "", "Absender:", "Petra Sommer", "Hohe Straße 5",
        "50667 Köln", "", "Telefon: 0221 555123", "Telefax: 0221 555124", "Datum: 05.03.2026", "", "An das",
        "Amtsgericht Köln", "- Betreuungsgericht -", "Luxemburger Straße 101", "50939 Köln", "",
        "Geschäftszeichen bitte stets angeben:", "52 XVII 123/24", "", "Antrag auf Aufwandsentschädigung", "",
        "In der Betreuungssache", "für: Anna Müller", "geboren am: 14.03.1941",
        "Berichtszeitraum: 01.01.2025 bis 31.12.2025"};
    // This ASSERT guards the mid() and index reads below with a minimum length; the exact count of
    // 54 is checked afterwards.
    ASSERT_GE(absaetze.size(), 54);
    EXPECT_EQ(absaetze.mid(0, erwartet.size()), erwartet);
    // Paragraphs 40 to 43 hold the bank block. The indices only hold while the letter has all 54
    // paragraphs.
    EXPECT_EQ(absaetze.mid(40, 4), (QStringList{"Ich bitte um Überweisung auf folgendes Konto:",
                                                 "Kreditinstitut: Sparkasse KölnBonn", "IBAN: DE12370501980012345678",
                                                 "BIC: COLSDE33XXX"}));
    // 54 is the count when every optional line is present. ValuesMissingOneByOne subtracts the
    // lines that each missing value drops.
    EXPECT_EQ(absaetze.size(), 54);
    EXPECT_EQ(absaetze.last(), "XML-Datendatei: Aufwandspauschale_Müller_Anna_20260305_142501.xml");
    // The law in force since 2023: expenses § 1877, the flat allowance § 1878, the
    // state treasury § 1879, without means § 1880 BGB; § 1808 is the guardianship of minors.
    EXPECT_TRUE(absaetze.contains("Hiermit beantrage ich die Festsetzung und Anweisung meiner Aufwendungen gemäß "
                                  "§§ 1877, 1878 BGB wie folgt:"));
    // The flat allowance option is pre-ticked with [X], while the itemised option further down is
    // printed unticked with [ ].
    EXPECT_TRUE(absaetze.contains("[X] Ich wähle und beantrage die Aufwandspauschale nach § 1878 BGB ohne Einzelnachweis."));
    // The year's amount from the dated data, with its source (450 € from 2026).
    const int pauschale = absaetze.indexOf("[X] Ich wähle und beantrage die Aufwandspauschale nach § 1878 BGB ohne Einzelnachweis.");
    ASSERT_GE(pauschale, 0);
    // The document date is in 2026, so the amount printed is 450,00 €. Only the start of the
    // sentence is fixed, because the text goes on with its source after "Abs. 1 BGB".
    EXPECT_TRUE(absaetze.value(pauschale + 1).startsWith("Die Aufwandspauschale beträgt im Jahr 2026 450,00 € (§ 1878 Abs. 1 BGB"))
        << absaetze.value(pauschale + 1).toStdString();
    EXPECT_TRUE(absaetze.contains("[ ] Ich wähle und beantrage Aufwendungsersatz nach § 1877 BGB gemäß anliegender "
                                  "Aufstellung und Begründung."));
    // Checks that neither file contains the outdated paragraph number, a stored value with the
    // ENC:v1: prefix, or the login's password hash.
    EXPECT_FALSE(content.contains("1808"));
    EXPECT_FALSE(content.contains("ENC:v1:"));
    EXPECT_FALSE(content.contains("SHA256$")) << "the login's password form never reaches the letter";
    EXPECT_FALSE(bytes.contains("SHA256$"));
}

// One value missing at a time: its line is left out, a placeholder shows, or the
// command stops without writing anything.
TEST_F(Aufwandspauschale, ValuesMissingOneByOne) {
    // Each case nulls the listed fields of one dataset and checks the outcome. The outcome is
    // either the paragraph count, the absent and present paragraphs and one data file element, or,
    // for a stop case, the single message.
    struct Fall {
        const char *name;
        // A pointer to member, applied as m().*f.dataset, so the table can name which dataset of
        // the module to edit.
        Dataset *TDataModule3::*dataset;
        QStringList felder;
        // For example, Geburtstag has weg 1: the "geboren am" line disappears, leaving 53
        // paragraphs.
        int weg;              // paragraphs left out
        QStringList fehlt;    // paragraphs that must not be there
        QStringList da;       // paragraphs that must be there
        const char *element;  // data file element and its value
        const char *elementWert;
        const char *stopp;    // message when the command stops
    };
    // Clearing only the court's PLZ keeps the address line as "Köln" (weg 0), while clearing PLZ
    // and Ort drops the line (weg 1). Likewise, a missing BerichtVon keeps "Berichtszeitraum:  bis
    // 31.12.2025" with two blanks, and missing sender names and street become bracketed
    // placeholders even in the data file.
    const Fall faelle[] = {
        {"Geburtstag", &TDataModule3::cdsBetreute, {"Geburtstag"}, 1, {"geboren am: 14.03.1941"}, {}, "BetreuteGeburtstag", "", nullptr},
        {"Gerichtsname", &TDataModule3::cdsAmtsgericht, {"Name"}, 0, {"Amtsgericht Köln"}, {"Amtsgericht"}, "AmtsgerichtName", "", nullptr},
        {"Gerichtsstraße", &TDataModule3::cdsAmtsgericht, {"Strasse"}, 1, {"Luxemburger Straße 101"}, {}, "AmtsgerichtStrasse", "", nullptr},
        {"Gerichts-PLZ", &TDataModule3::cdsAmtsgericht, {"PLZ"}, 0, {"50939 Köln"}, {"Köln"}, "AmtsgerichtPLZ", "", nullptr},
        {"Gerichtsort und PLZ", &TDataModule3::cdsAmtsgericht, {"PLZ", "Ort"}, 1, {"50939 Köln"}, {}, "AmtsgerichtOrt", "", nullptr},
        {"Berichtsbeginn", &TDataModule3::cdsAmtsgericht, {"BerichtVon"}, 0, {}, {"Berichtszeitraum:  bis 31.12.2025"}, "BerichtVon", "", nullptr},
        {"Berichtszeitraum", &TDataModule3::cdsAmtsgericht, {"BerichtVon", "BerichtBis"}, 1, {}, {}, "BerichtBis", "", nullptr},
        {"Absendervorname", &TDataModule3::cdsUserDat, {"Vorname"}, 0, {"Petra Sommer"}, {"[Vorname] Sommer"}, "AbsenderVorname", "[Vorname]", nullptr},
        {"Absendernachname", &TDataModule3::cdsUserDat, {"Nachname"}, 0, {"Petra Sommer"}, {"Petra [Nachname]"}, "AbsenderNachname", "[Nachname]", nullptr},
        {"Absenderstraße", &TDataModule3::cdsUserDat, {"Strasse"}, 0, {"Hohe Straße 5"}, {"[Straße]"}, "AbsenderStrasse", "[Straße]", nullptr},
        {"Absenderort", &TDataModule3::cdsUserDat, {"Ort"}, 0, {"50667 Köln"}, {"50667"}, "AbsenderOrt", "", nullptr},
        {"Telefon", &TDataModule3::cdsUserDat, {"Telefon"}, 1, {"Telefon: 0221 555123"}, {}, "AbsenderTelefon", "", nullptr},
        {"Fax", &TDataModule3::cdsUserDat, {"Fax"}, 1, {"Telefax: 0221 555124"}, {}, "AbsenderFax", "", nullptr},
        {"Steuernummer", &TDataModule3::cdsLogin, {"SteuerNR"}, 0, {"Steuernummer: 214/5678/9012"}, {"Steuernummer: "}, "SteuerNummer", "", nullptr},
        {"Steuer-ID", &TDataModule3::cdsLogin, {"SteuerID"}, 0, {"Steuer-ID: 12 345 678 901"}, {"Steuer-ID: "}, "SteuerID", "", nullptr},
        {"Bank", &TDataModule3::cdsLogin, {"Bank"}, 0, {}, {"Kreditinstitut: "}, "Kreditinstitut", "", nullptr},
        {"IBAN", &TDataModule3::cdsLogin, {"IBAN"}, 0, {}, {"IBAN: "}, "IBAN", "", nullptr},
        {"BIC", &TDataModule3::cdsLogin, {"BIC"}, 0, {}, {"BIC: "}, "BIC", "", nullptr},
        {"Geschäftsnummer", &TDataModule3::cdsAmtsgericht, {"NZS"}, 0, {}, {}, nullptr, nullptr,
         "Es fehlt das Geschäftszeichen des Amtsgerichts."},
        {"Name der betreuten Person", &TDataModule3::cdsBetreute, {"Vorname", "Nachname"}, 0, {}, {}, nullptr, nullptr,
         "Es fehlt der Name der betreuten Person aus cdsBetreute."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // TearDown then SetUp gives each case a clean folder, message log and start record, so no
        // case sees files or messages of the one before.
        TearDown();
        SetUp();
        beispielDaten();
        for (const QString &feld : f.felder)
            setze(m().*f.dataset, feld, QVariant());
        erstelle();
        // A stop case must end with that one message, an empty folder and no program start.
        if (f.stopp) {
            EXPECT_EQ(meldungen.texts(), QStringList{f.stopp});
            EXPECT_TRUE(dateienIn(ordner()).isEmpty());
            EXPECT_TRUE(shellStarts.starts.isEmpty());
            continue;
        }
        // Counts the log instead of comparing texts, so any single success message passes; on
        // failure the join prints every message.
        ASSERT_EQ(meldungen.log.size(), 1) << meldungen.texts().join('|').toStdString();
        EXPECT_TRUE(meldungen.texts()[0].startsWith("Der Antrag auf Aufwandspauschale wurde"));
        EXPECT_EQ(absaetze.size(), 54 - f.weg);
        for (const QString &t : f.fehlt)
            EXPECT_FALSE(absaetze.contains(t)) << t.toStdString();
        for (const QString &t : f.da)
            EXPECT_TRUE(absaetze.contains(t)) << t.toStdString();
        // For an emptied value, the data file keeps the element with an empty text instead of
        // leaving it out; only the sender's names and street carry a placeholder.
        EXPECT_EQ(element(f.element), QString::fromUtf8(f.elementWert));
    }
}

// Without any profile the letter shows the placeholders, never an invented person.
TEST_F(Aufwandspauschale, EmptyProfileShowsPlaceholders) {
    beispielDaten();
    // Both profile datasets lose all their rows, not just single fields.
    setzeSaetze(m().cdsUserDat, {});
    setzeSaetze(m().cdsLogin, {});
    erstelle();
    // 54 − 3: the postcode and town line, the telephone line and the fax line disappear, while the
    // street line turns into "[Straße]".
    ASSERT_EQ(absaetze.size(), 54 - 3); // postcode and town, telephone, fax
    EXPECT_EQ(absaetze.mid(0, 7), (QStringList{"Steuernummer: ", "Steuer-ID: ", "", "Absender:", "[Vorname] [Nachname]",
                                               "[Straße]", ""}));
    // The sender's name repeated near the end of the letter also shows both placeholders.
    EXPECT_EQ(absaetze.at(absaetze.size() - 4), "[Vorname] [Nachname]");
    EXPECT_EQ(element("AbsenderVorname"), "[Vorname]");
    EXPECT_EQ(element("AbsenderStrasse"), "[Straße]");
    // The tax number element is empty, while the letter still prints the label "Steuernummer: ".
    EXPECT_EQ(element("SteuerNummer"), "");
}

// Hostile text in every value comes out escaped in both files and reads back unchanged.
TEST_F(Aufwandspauschale, HostileTextIsEscapedAndReadable) {
    // A control character typed or pasted in would make the XML unreadable: it is dropped.
    const QString boese = "A&B <C>\x07 \"D\" 'E'\nF &amp;";
    // Names one field in one dataset and the data file element it ends up in.
    struct Fall {
        Dataset *TDataModule3::*dataset;
        const char *feld;
        const char *element;
    };
    // Ten fields spread over all four datasets, each taking the hostile text in turn.
    const Fall faelle[] = {
        {&TDataModule3::cdsBetreute, "Nachname", "BetreuteNachname"},
        {&TDataModule3::cdsAmtsgericht, "NZS", "Geschaeftsnummer"},
        {&TDataModule3::cdsAmtsgericht, "Name", "AmtsgerichtName"},
        {&TDataModule3::cdsAmtsgericht, "Strasse", "AmtsgerichtStrasse"},
        {&TDataModule3::cdsUserDat, "Vorname", "AbsenderVorname"},
        {&TDataModule3::cdsUserDat, "Strasse", "AbsenderStrasse"},
        {&TDataModule3::cdsUserDat, "Fax", "AbsenderFax"},
        {&TDataModule3::cdsLogin, "SteuerNR", "SteuerNummer"},
        {&TDataModule3::cdsLogin, "Bank", "Kreditinstitut"},
        {&TDataModule3::cdsLogin, "BIC", "BIC"},
    };
    // In the letter the line break stays one.
    boeserTextInJedemFeld(faelle, boese, "A&B <C> \"D\" 'E'\nF &amp;", [&](const Fall &f, QString &content) {
        AufwandspauschaleErstellen();
        // The folder is listed instead of using basisName, because a hostile surname changes the
        // file names.
        const QStringList dateien = dateienIn(ordner());
        // Inside the lambda, an ASSERT failure ends only the current call.
        ASSERT_EQ(dateien.size(), 2) << meldungen.texts().join('|').toStdString();
        const QString odt = ordner() + "/" + dateien.filter(".odt").value(0);
        const QString xml = ordner() + "/" + dateien.filter(".xml").value(0);
        content = paketTeil(odt, "content.xml");
        // The input's literal "&amp;" only becomes "&amp;amp;" if the & was escaped once more, so
        // this shows the text was escaped exactly once as text.
        EXPECT_TRUE(content.contains("&amp;amp;"));
        elemente = elementeLesen(testsupport::readAll(xml));
        // The data file parsed back returns the input unchanged except for the BEL character (code
        // 7). Quotes, angle brackets and the line break all survive.
        EXPECT_EQ(element(f.element), QString(boese).remove(QChar(7)));
    });
}

// A value with the ENC:v1: prefix is left blank in both files. The letter keeps its label with an
// empty value, and the element is written empty.
TEST_F(Aufwandspauschale, ProtectedValuesNeverReachTheFiles) {
    beispielDaten();
    setze(m().cdsLogin, "IBAN", "ENC:v1:QUJDREVGR0g=");
    setze(m().cdsLogin, "BIC", "ENC:v1:SUpLTA==");
    erstelle();
    EXPECT_TRUE(absaetze.contains("IBAN: "));
    EXPECT_TRUE(absaetze.contains("BIC: "));
    EXPECT_EQ(element("IBAN"), "");
    EXPECT_FALSE(paketTeil(basisName() + ".odt", "content.xml").contains("ENC:v1:"));
    EXPECT_FALSE(testsupport::readAll(basisName() + ".xml").contains("ENC:v1:"));
}

// The search places point at an empty folder and a missing root, so no office program is found.
// The command must stop with the message before it creates the ward's folder.
TEST_F(Aufwandspauschale, WithoutOfficeProgramNothingIsWritten) {
    beispielDaten();
    setOfficeSuchorteForTesting(OfficeSuchorte{{basis + "/leer"}, basis + "/keine-wurzel"});
    AufwandspauschaleErstellen();
    EXPECT_EQ(meldungen.texts(),
              QStringList{"LibreOffice wurde nicht gefunden.\n\nBitte installieren Sie LibreOffice oder prüfen Sie den "
                          "Installationspfad:\n\nsoffice, libreoffice oder swriter im Suchpfad (PATH)\n"
                          "/usr/lib/libreoffice/program/soffice\n/opt/libreoffice*/program/soffice\n/snap/bin/libreoffice"});
    EXPECT_FALSE(QFileInfo::exists(ordner()));
    EXPECT_TRUE(shellStarts.starts.isEmpty());
}

// With succeed false, every recorded start fails. The direct program start is tried first, then
// opening the letter via the desktop; both files stay and the message says the letter was not
// opened.
TEST_F(Aufwandspauschale, NotOpenedTriesTheDesktopAndSaysSo) {
    beispielDaten();
    shellStarts.succeed = false;
    erstelle();
    const QString brief = basisName() + ".odt", daten = basisName() + ".xml";
    EXPECT_EQ(meldungen.texts(), QStringList{"Der ODT-Antrag wurde erstellt, konnte aber nicht automatisch mit LibreOffice "
                                             "geöffnet werden.\n\n" + brief + "\n\nXML-Datei:\n" + daten});
    ASSERT_EQ(shellStarts.starts.size(), 2);
    EXPECT_EQ(shellStarts.starts[0].kind, RecordedStart::Program);
    EXPECT_EQ(shellStarts.starts[1].kind, RecordedStart::File);
    EXPECT_EQ(shellStarts.starts[1].target, brief);
    EXPECT_TRUE(QFile::exists(brief));
    EXPECT_TRUE(QFile::exists(daten));
}

// The surname comes before the first name. A missing name leaves an empty part between
// underscores, and ":", "/" and "*" become "_"; for example, surname "C/D*E" with first name "A:B"
// gives "C_D_E_A_B".
TEST_F(Aufwandspauschale, FileNamesFromTheWardsName) {
    struct Fall {
        QVariant vorname, nachname;
        const char *basis;
    };
    const Fall faelle[] = {
        {"Anna", QVariant(), "Aufwandspauschale__Anna_20260305_142501"},
        {"A:B", "C/D*E", "Aufwandspauschale_C_D_E_A_B_20260305_142501"},
        {QVariant(), "Müller", "Aufwandspauschale_Müller__20260305_142501"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.basis);
        TearDown();
        SetUp();
        beispielDaten();
        setze(m().cdsBetreute, "Vorname", f.vorname);
        setze(m().cdsBetreute, "Nachname", f.nachname);
        AufwandspauschaleErstellen();
        // Exactly these two files, with no other file in the folder.
        EXPECT_EQ(dateienIn(ordner()), (QStringList{QString::fromUtf8(f.basis) + ".odt", QString::fromUtf8(f.basis) + ".xml"}));
    }
}

// A plain file occupies the path of the ward's folder, so creating the folder and writing into it
// must fail.
TEST_F(Aufwandspauschale, WriteFailureIsReportedWithItsReason) {
    beispielDaten();
    // Only the parent folder is created, leaving the folder's own path free for the blocking file.
    QDir().mkpath(QFileInfo(ordner()).path());
    testsupport::writeAll(ordner(), "kein Ordner");
    AufwandspauschaleErstellen();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.texts()[0].startsWith("Fehler beim Erstellen des Antrags auf Aufwandspauschale:\n\n"))
        << meldungen.texts()[0].toStdString();
    // The fixed prefix is 58 characters, so more than 60 means at least three characters of reason
    // follow it.
    EXPECT_GT(meldungen.texts()[0].size(), 60);
    EXPECT_TRUE(shellStarts.starts.isEmpty());
}

// A second application in the same second replaces the first one.
TEST_F(Aufwandspauschale, SameSecondReplacesTheFiles) {
    beispielDaten();
    // The first run is in the same second and so writes under the same base name as the second
    // run.
    AufwandspauschaleErstellen();
    setze(m().cdsLogin, "SteuerNR", "999/999/999");
    erstelle();
    EXPECT_EQ(dateienIn(ordner()).size(), 2);
    EXPECT_EQ(element("SteuerNummer"), "999/999/999");
    // The replacing write still leaves just two files, carries the new tax number and keeps mode
    // 0600.
    EXPECT_EQ(dateiModus(basisName() + ".xml"), 0600);
}
