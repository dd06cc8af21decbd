// The printable list of the overview: package layout, XML parts, columns, escaping,
// the command with its messages and opening, and a real conversion by LibreOffice.
#include "uebersicht_testbasis.h"

#include "documents/dokumentablage.h"
#include "documents/odtpaket.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "basis/zipfile.h"
#include "views/listenexport.h"
#include "views/uebersicht.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Collects the text of each header cell. For every occurrence of the header paragraph's start tag,
// it takes the text up to the next closing paragraph tag. The search resumes one character after
// each match, so titles come back in document order.
QStringList kopfTitel(const QString &content) {
    QStringList r;
    const QString start = "<text:p text:style-name=\"TabellenKopfText\">";
    for (qsizetype i = content.indexOf(start); i >= 0; i = content.indexOf(start, i + 1)) {
        const qsizetype a = i + start.size();
        r << content.mid(a, content.indexOf("</text:p>", a) - a);
    }
    return r;
}

// Runs the same scan as kopfTitel, but for the body cells' paragraph style, so one call yields all
// data cells row after row. With nine columns, the first nine cells belong to the first row.
QStringList zellen(const QString &content) {
    QStringList r;
    const QString start = "<text:p text:style-name=\"TabellenText\">";
    for (qsizetype i = content.indexOf(start); i >= 0; i = content.indexOf(start, i + 1)) {
        const qsizetype a = i + start.size();
        r << content.mid(a, content.indexOf("</text:p>", a) - a);
    }
    return r;
}

// Temporary entry files of the export left in the temporary folder.
QStringList tempReste() {
    // Only plain files matching the entry file name pattern count, so an empty result means no
    // temporary entry file was left.
    return QDir(QDir::tempPath()).entryList({"DBGrid5_ODT_*"}, QDir::Files);
}

class Listenexport : public UebersichtTestBasis {
protected:
    void SetUp() override {
        UebersichtTestBasis::SetUp();
        // No LibreOffice at the places searched: opening goes to the desktop handler.
        setOfficeSuchorteForTesting(OfficeSuchorte{{}, testsupport::freshDir("keinOffice")});
        // The PDF beside the list is switched on by the test about it.
        SetzePdfMitspeichern(false);
    }
    void TearDown() override {
        // Waits up to 60000 ms for PDF conversions still running, so none of them reports after
        // the fixture is gone.
        WarteAufPdfUmwandlungenForTesting(60000);
        EXPECT_TRUE(meldungen.log.isEmpty()) << "the window tells, not the command";
        UebersichtTestBasis::TearDown();
    }

    // The command as the window runs it: a list written waits for its PDF before the
    // message is told.
    void drucken(const ListenGrid *grid) {
        // An empty path marks a failure, and then the returned text is the complete message.
        // Otherwise PdfBeilegen appends its own part, which the tests show as empty while the PDF
        // is switched off.
        const ListenErgebnis e = ListeAusdrucken(grid);
        if (e.pfad.isEmpty())
            gemeldet << e.meldung;
        else
            PdfBeilegen(e.pfad, [this, text = e.meldung](const QString &zusatz) { gemeldet << text + zusatz; });
    }
    // Every message the window would show, in the order it was told.
    QStringList gemeldet;

    // The overview grid as the main window sets it up: the nine columns.
    ListenGrid uebersichtsGrid() {
        ListenGrid g;
        g.quelle = m().dsUebersicht;
        // Each column is marked visible, so all nine overview fields reach the list.
        for (const UebersichtGridSpalte &s : UebersichtGridSpalten(m().cdsUebersicht))
            g.spalten.append({s.feldName, s.titel, true});
        return g;
    }

    QString export_(const ListenGrid &g) {
        // The list always gets the base name liste, which the conversion test relies on when it
        // expects liste.pdf.
        const QString pfad = programm + "/liste.odt";
        ErstelleDBGridAlsODT(&g, pfad, "Übersicht der Betreuten");
        return pfad;
    }
};

} // namespace

TEST(ListenXmlText, EntitiesAndLineBreaks) {
    const struct {
        const char *ein, *aus;
    } faelle[] = {{"Müller & Söhne", "Müller &amp; Söhne"},
                  {"<b>\"x\" 'y'", "&lt;b&gt;&quot;x&quot; &apos;y&apos;"},
                  {"&lt;", "&amp;lt;"},
                  {"a\r\nb\nc\rd", "a b c d"},
                  {"x\x01y\tz\x1f", "xy\tz"},
                  {"", ""}};
    // Characters & < > " and ' become entities, and an existing entity is escaped again. Each line
    // break, with CR LF counted as one, turns into a single space. Control characters other than
    // tab are dropped, and an empty text stays empty.
    for (const auto &f : faelle)
        EXPECT_EQ(ListenXmlText(QString::fromUtf8(f.ein)), QString::fromUtf8(f.aus)) << f.ein;
}

TEST_F(Listenexport, TemporaryEntryFilesAreForTheOwnerOnly) {
    const QString pfad = programm + "/eintrag.xml";
    ODT_SaveUtf8OhneBOM(pfad, "<x>Müller</x>");
    // The ü must appear as its two UTF-8 bytes, with nothing before the opening tag.
    EXPECT_EQ(testsupport::readAll(pfad), QByteArray("<x>M\xc3\xbcller</x>"));
    // The mask 0x0077 covers every group and other permission bit, so the result is zero only if
    // the owner alone has access.
    EXPECT_EQ(QFileInfo(pfad).permissions() & 0x0077, 0);
}

TEST_F(Listenexport, PackageLayoutAndXmlParts) {
    dreiBetreute();
    BaueCdsUebersichtAusDaten();
    const QString pfad = export_(uebersichtsGrid());

    ZipReader zip(pfad);
    const QList<ZipEntryInfo> eintraege = zip.entries();
    // In an ODF package, the mimetype entry must come first and be stored uncompressed (method 0).
    // The three XML parts follow deflated (method 8).
    ASSERT_EQ(eintraege.size(), 4);
    EXPECT_EQ(eintraege[0].name, "mimetype");
    EXPECT_EQ(eintraege[0].rawMethod, 0);
    EXPECT_EQ(zip.read("mimetype"), QByteArray("application/vnd.oasis.opendocument.text"));
    EXPECT_EQ(eintraege[1].name, "content.xml");
    EXPECT_EQ(eintraege[2].name, "styles.xml");
    EXPECT_EQ(eintraege[3].name, "META-INF/manifest.xml");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(eintraege[i].rawMethod, 8) << eintraege[i].name.toStdString();
        const QByteArray xml = zip.read(i);
        // Each XML part is written as a single line and starts directly with the XML declaration,
        // with no byte-order mark before it.
        EXPECT_FALSE(xml.contains('\n') || xml.contains('\r')) << "one line: " << eintraege[i].name.toStdString();
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><")) << "no byte-order mark";
    }
    // The manifest declares the package root with the text type plus the two XML parts, and
    // nothing else.
    EXPECT_EQ(zip.read("META-INF/manifest.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
              "opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\""
              " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry"
              " manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/><manifest:file-entry"
              " manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>");
    const QString styles = QString::fromUtf8(zip.read("styles.xml"));
    // A4 in landscape is 29.7 by 21 cm, with 1 cm margins on every side.
    EXPECT_TRUE(styles.contains("<style:page-layout style:name=\"Querformat\"><style:page-layout-properties"
                                " fo:page-width=\"29.7cm\" fo:page-height=\"21cm\" style:print-orientation=\"landscape\""
                                " fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" fo:margin-left=\"1cm\""
                                " fo:margin-right=\"1cm\"/>"));
    EXPECT_TRUE(styles.contains("<style:master-page style:name=\"Standard\" style:page-layout-name=\"Querformat\"/>"));
    EXPECT_TRUE(styles.contains("fo:font-family=\"Arial\" fo:font-size=\"8pt\""));

    const QString content = QString::fromUtf8(zip.read("content.xml"));
    // Nine columns share 27 cm, so each gets 27 / 9 = 3.00 cm, and one column element is written
    // per grid column.
    EXPECT_TRUE(content.contains("<style:table-column-properties style:column-width=\"3.00cm\"/>"));
    EXPECT_EQ(content.count("<table:table-column table:style-name=\"Spalte\"/>"), 9);
    EXPECT_TRUE(content.contains("<text:h text:style-name=\"Ueberschrift\" text:outline-level=\"1\">Übersicht der Betreuten</text:h>"));
    // The creation line gives the day and minute in dd.MM.yyyy hh:mm form.
    EXPECT_TRUE(content.contains("<text:p text:style-name=\"Info\">Erstellt am 10.03.2026 09:30</text:p>"));
    // The table is named DBGrid5, the same name the writer's error messages use.
    EXPECT_TRUE(content.contains("<table:table table:name=\"DBGrid5\" table:style-name=\"Tabelle1\">"));
    // The header row carries the grid columns' titles, not the field names.
    EXPECT_EQ(kopfTitel(content), (QStringList{"Geschäftszeichen", "Vorname", "Nachname", "Amtsgericht", "AG PLZ",
                                               "AG Ort", "AG Telefon", "Einrichtung", "Heim Telefon"}));
    // These cells are the first ward's row, in the grid's column order.
    EXPECT_EQ(zellen(content).mid(0, 9), (QStringList{"52 XVII 1/24", "Zora", "Zander", "Amtsgericht Köln", "50939",
                                                      "Köln", "0221 4770", "Wohnpark Venusberg", "0228 999"}));
    // Three wards times nine columns give 27 data cells.
    EXPECT_EQ(zellen(content).size(), 27);
    EXPECT_EQ(QFileInfo(pfad).permissions() & 0x0077, 0) << "the list is for the owner only";
    EXPECT_TRUE(tempReste().isEmpty());
}

TEST_F(Listenexport, ColumnsTitlesWidthsEscapingAndCurrentRecord) {
    Dataset ds(nullptr, "cdsListe");
    ds.addFieldDef("A", FieldType::String, 60);
    ds.addFieldDef("B", FieldType::Date);
    ds.addFieldDef("C", FieldType::Integer);
    ds.addFieldDef("D", FieldType::String, 20);
    // The second record sets only A, so its B and C cells stay empty.
    setzeSaetze(&ds, {{{"A", "Müller & <Söhne> \"GmbH\" 'x'\r\nzweite Zeile"}, {"B", QDate(2026, 1, 31)}, {"C", 7}},
                      {{"A", "zwei"}}});
    // The display label is the fallback title for A. D is hidden, so it must not appear when no
    // column list is given.
    ds.fieldByName("A")->setDisplayLabel("Anzeige A");
    ds.fieldByName("D")->setVisible(false);
    // The cursor is placed on the last record so the test can check that the export leaves it
    // there.
    ds.last();
    DataSource quelle;
    quelle.setDataSet(&ds);

    // A blank title gives the display label; a hidden column and an unknown field are left out.
    ListenGrid g{&quelle, {{"A", "   ", true}, {"B", " Datum ", true}, {"C", "Zahl", false}, {"X", "fehlt", true}}};
    // Only A and B remain, because C is marked not visible and X names no field.
    const QList<TODTSpalte> spalten = HoleDBGridSpalten(g);
    ASSERT_EQ(spalten.size(), 2);
    EXPECT_EQ(spalten[0].Titel, "Anzeige A");
    EXPECT_EQ(spalten[1].Titel, " Datum ") << "the caption is taken untrimmed";

    // Without defined columns: every visible field.
    ListenGrid ohne{&quelle, {}};
    QStringList titel;
    for (const TODTSpalte &s : HoleDBGridSpalten(ohne))
        titel << s.Titel;
    // With no column list, every visible field becomes a column, titled by its display label or
    // else by its field name. D is skipped because it is hidden.
    EXPECT_EQ(titel, (QStringList{"Anzeige A", "B", "C"}));

    const QString content = ListeContentXml(&ds, HoleDBGridSpalten(ohne), "T", QDateTime(heute, QTime(8, 5)));
    // Three columns share 27 cm, so each gets 9.00 cm.
    EXPECT_TRUE(content.contains("style:column-width=\"9.00cm\""));
    // Two records times three columns give six cells. Markup and quotes in A are escaped and its
    // line break becomes a space. The date comes out as dd.MM.yyyy, and the unset cells of the
    // second record are empty.
    EXPECT_EQ(zellen(content), (QStringList{"Müller &amp; &lt;Söhne&gt; &quot;GmbH&quot; &apos;x&apos; zweite Zeile",
                                            "31.01.2026", "7", "zwei", "", ""}));
    EXPECT_EQ(ds.recNo(), 2) << "the export does not move the dataset";

    // Seven columns share 27 cm: 3.86 cm each.
    QList<TODTSpalte> sieben(7, spalten[0]);
    // 27 / 7 = 3.857..., written with two decimals.
    EXPECT_TRUE(ListeContentXml(&ds, sieben, "T", QDateTime()).contains("style:column-width=\"3.86cm\""));

    // An empty dataset: the header row only.
    ds.first();
    while (!ds.isEmpty())
        ds.remove();
    const QString leer = ListeContentXml(&ds, spalten, "T", QDateTime());
    // Only the header row is written, and it still carries the titles.
    EXPECT_EQ(leer.count("<table:table-row>"), 1);
    EXPECT_EQ(kopfTitel(leer), (QStringList{"Anzeige A", " Datum "}));
}

TEST_F(Listenexport, FailuresOfTheWriterAreNamed) {
    // Runs the writer and returns the text of the AppError it throws, or "kein Fehler" if it
    // throws none.
    const auto fehler = [&](const ListenGrid *g) {
        try {
            ErstelleDBGridAlsODT(g, programm + "/x.odt", "T");
        } catch (const AppError &e) {
            return e.text();
        }
        return QString("kein Fehler");
    };
    EXPECT_EQ(fehler(nullptr), "DBGrid wurde nicht gefunden.");
    ListenGrid ohneQuelle;
    EXPECT_EQ(fehler(&ohneQuelle), "DBGrid hat keine DataSource oder kein DataSet.");
    DataSource leereQuelle;
    ListenGrid ohneDaten{&leereQuelle, {}};
    // A source without a dataset gives the same text as a grid without a source.
    EXPECT_EQ(fehler(&ohneDaten), "DBGrid hat keine DataSource oder kein DataSet.");
    Dataset ds(nullptr, "cdsListe");
    ds.addFieldDef("A", FieldType::String, 10);
    DataSource quelle;
    quelle.setDataSet(&ds);
    ListenGrid geschlossen{&quelle, {}};
    // The fields are defined but the dataset was never created, so it is not open.
    EXPECT_EQ(fehler(&geschlossen), "Das DataSet von DBGrid5 ist nicht geöffnet.");
    ds.createDataSet();
    ds.fieldByName("A")->setVisible(false);
    // The dataset is now open, but its only field is hidden, leaving no column to write.
    EXPECT_EQ(fehler(&geschlossen), "DBGrid5 enthält keine sichtbaren Spalten.");
    // None of these failures leaves a file at the target.
    EXPECT_FALSE(QFile::exists(programm + "/x.odt"));
}

TEST_F(Listenexport, CommandWritesIntoOdtOpensAndReports) {
    dreiBetreute();
    BaueCdsUebersichtAusDaten();
    const ListenGrid g = uebersichtsGrid();

    // Without LibreOffice the desktop's handler opens the list.
    drucken(&g);
    const QString ordner = DokumentAblage();
    // The file name carries the export's date and time down to the second.
    const QString pfad = ordner + "/Uebersicht_Betreute_20260310_093000.odt";
    ASSERT_TRUE(QFile::exists(pfad));
    EXPECT_EQ(QFileInfo(ordner).permissions() & 0x0077, 0) << "the folder is for the owner only";
    // With no LibreOffice found, the list is handed once to the desktop as a file to open.
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::File);
    EXPECT_EQ(shell.starts[0].target, pfad);
    EXPECT_EQ(gemeldet,
              QStringList{"Die Übersicht der Betreuten wurde als LibreOffice-Dokument im Querformat erstellt und geöffnet:\n\n" + pfad});

    // A second list of the same second does not replace the first; nothing could open it.
    shell.succeed = false;
    drucken(&g);
    const QString zweiter = ordner + "/Uebersicht_Betreute_20260310_093000_2.odt";
    EXPECT_TRUE(QFile::exists(zweiter));
    EXPECT_EQ(gemeldet.value(1),
              "Die Übersicht der Betreuten wurde im Querformat erstellt, konnte aber nicht automatisch geöffnet werden:\n\n" +
                  zweiter + "\n\nBitte prüfen, ob LibreOffice installiert oder mit .odt verknüpft ist.");

    // With LibreOffice found, it is started with the list and the handler is not asked.
    const QString office = testsupport::freshDir("office") + "/soffice";
    // An executable script named soffice in a searched folder is enough to count as LibreOffice.
    testsupport::writeAll(office, "#!/bin/sh\n");
    QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setOfficeSuchorteForTesting(OfficeSuchorte{{QFileInfo(office).absolutePath()}, programm});
    shell.succeed = true;
    // The recorded starts are cleared, so only the third export's start is counted.
    shell.starts.clear();
    drucken(&g);
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::Program);
    EXPECT_EQ(shell.starts[0].target, office);
    // The list path is the only argument. As the third file of the same second, it gets the suffix
    // _3.
    EXPECT_EQ(shell.starts[0].arguments, QStringList{ordner + "/Uebersicht_Betreute_20260310_093000_3.odt"});
    EXPECT_TRUE(tempReste().isEmpty());
}

TEST_F(Listenexport, CommandFailuresAreShownAndLeaveNothingBehind) {
    // The command shows nothing itself: the text comes back with no list.
    const ListenErgebnis ohneGitter = ListeAusdrucken(nullptr);
    EXPECT_TRUE(ohneGitter.pfad.isEmpty());
    EXPECT_EQ(ohneGitter.meldung, "Die Übersicht der Betreuten wurde nicht gefunden.");
    EXPECT_TRUE(meldungen.log.isEmpty());

    drucken(nullptr);
    EXPECT_EQ(gemeldet, QStringList{"Die Übersicht der Betreuten wurde nicht gefunden."});

    ListenGrid ohneQuelle;
    // A writer failure reaches the window with the heading prefix followed by the writer's own
    // text.
    drucken(&ohneQuelle);
    EXPECT_EQ(gemeldet.value(1),
              "Fehler beim Erstellen der Übersicht der Betreuten:\n\nDBGrid hat keine DataSource oder kein DataSet.");

    // The folder "ODT" cannot be made: the failure is shown, nothing is opened.
    QDir(DokumentAblage()).removeRecursively();
    // A plain file now stands where the documents folder belongs, so the folder cannot be created.
    testsupport::writeAll(DokumentAblage(), "kein Ordner");
    dreiBetreute();
    BaueCdsUebersichtAusDaten();
    const ListenGrid g = uebersichtsGrid();
    drucken(&g);
    ASSERT_EQ(gemeldet.size(), 3);
    EXPECT_TRUE(gemeldet[2].startsWith("Fehler beim Erstellen der Übersicht der Betreuten:\n\n"));
    // Nothing is opened after a failed export.
    EXPECT_TRUE(shell.starts.isEmpty());

    // The archive cannot be written after its entries went through temporary files:
    // none of them stays, and no file is left at the target.
    const QString ziel = programm + "/fehlt/x.odt";
    EXPECT_THROW(ErstelleDBGridAlsODT(&g, ziel, "T"), AppError);
    EXPECT_FALSE(QFileInfo::exists(ziel));
    EXPECT_TRUE(tempReste().isEmpty());
    // The documents folder lies in the home of the whole test run: the next test gets it back.
    QFile::remove(DokumentAblage());
}

// With the PDF switched on, the list's final message names the PDF beside it, or says
// that none could be made (here: no LibreOffice, then a stand-in converter).
TEST_F(Listenexport, CommandPutsAPdfBesideTheList) {
    SetzePdfMitspeichern(true);
    dreiBetreute();
    BaueCdsUebersichtAusDaten();
    const ListenGrid g = uebersichtsGrid();
    const QString ordner = DokumentAblage();
    const QString kopf = "Die Übersicht der Betreuten wurde als LibreOffice-Dokument im Querformat erstellt und geöffnet:\n\n";

    // SetUp left no LibreOffice to find, so the PDF part says so and the list is kept without a
    // PDF. The list itself still opened through the desktop handler, hence the "geöffnet" heading.
    drucken(&g);
    const QString erster = ordner + "/Uebersicht_Betreute_20260310_093000.odt";
    EXPECT_EQ(gemeldet, QStringList{kopf + erster +
                                             "\n\nEs konnte kein PDF für die elektronische Einreichung erstellt werden: "
                                             "LibreOffice wurde nicht gefunden.\nDie ODT-Datei wurde ohne PDF gespeichert."});

    const QString office = testsupport::freshDir("konverter") + "/soffice";
    // The script treats the argument after --outdir as the output folder and the last argument as
    // the list. It writes one PDF header line to a file with the list's base name and the .pdf
    // extension.
    testsupport::writeAll(office, "#!/bin/sh\nout=''; prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; "
                                  "prev=\"$a\"; done\nprintf '%%PDF-1.7\\n' > \"$out/$(basename \"$prev\" .odt).pdf\"\n");
    QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setOfficeSuchorteForTesting(OfficeSuchorte{{QFileInfo(office).absolutePath()}, programm});
    drucken(&g);
    // The conversion runs in the background and its message is told only when it ends, so the test
    // waits before counting messages.
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(60000));
    const QString zweiter = ordner + "/Uebersicht_Betreute_20260310_093000_2";
    ASSERT_EQ(gemeldet.size(), 2);
    EXPECT_EQ(gemeldet[1], kopf + zweiter + ".odt\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n" +
                                        zweiter + ".pdf");
    // The PDF may be read and written by its owner only.
    EXPECT_EQ(QFile::permissions(zweiter + ".pdf"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(testsupport::readAll(zweiter + ".pdf"), "%PDF-1.7\n");
}

// A real office program reads the list: LibreOffice converts it to PDF in a private
// profile, and the PDF holds a ward's and a court's name on a landscape page.
TEST_F(Listenexport, LibreOfficeConvertsTheList) {
    // Passing nullopt drops the test's restricted search places, so the usual places are searched.
    setOfficeSuchorteForTesting(std::nullopt);
    const QString office = BA_FindLibreOfficeExe();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    // pdftotext and pdfinfo read the PDF back; if either is missing, the test fails rather than
    // skips.
    ASSERT_FALSE(pdftotext.isEmpty() || pdfinfo.isEmpty()) << "poppler-utils fehlt";

    dreiBetreute();
    BaueCdsUebersichtAusDaten();
    const QString pfad = export_(uebersichtsGrid());
    const QString dir = testsupport::freshDir("lo");
    // Runs a program to its end, allowing up to five minutes. It expects exit code 0 and returns
    // the program's standard output.
    const auto lauf = [](const QString &programm, const QStringList &args) {
        QProcess p;
        p.start(programm, args);
        EXPECT_TRUE(p.waitForStarted() && p.waitForFinished(300000)) << programm.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // A profile inside the fresh folder, given as a file URL, keeps the conversion apart from any
    // user profile. The PDF lands in the same folder under the list's base name.
    lauf(office, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir + "/profil").toString(), "--headless",
                  "--norestore", "--nolockcheck", "--convert-to", "pdf", "--outdir", dir, pfad});
    const QString pdf = dir + "/liste.pdf";
    ASSERT_TRUE(QFile::exists(pdf));
    // With -layout, the cells of a row stay on one text line, and "-" sends the text to standard
    // output.
    const QString text = lauf(pdftotext, {"-enc", "UTF-8", "-layout", pdf, "-"});
    for (const char *t : {"Übersicht der Betreuten", "Geschäftszeichen", "Heim Telefon", "Zander", "Amtsgericht Köln", "Amtsgericht Bonn",
                          "Haus Rheinblick"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    const QString info = lauf(pdfinfo, {pdf});
    // Landscape A4: the page is wider than high.
    const QRegularExpressionMatch seite = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)").match(info);
    ASSERT_TRUE(seite.hasMatch()) << info.toStdString();
    EXPECT_GT(seite.captured(1).toDouble(), seite.captured(2).toDouble()) << info.toStdString();
}
