// The initial and the yearly report written from the case file and read back from the
// PDF a real LibreOffice made: the contacts of the period with both boundary days, the
// counts per kind, the gaps for what the file cannot know, the asset inventory; and
// the refusals naming what is missing.
#include "../documents/antraegetest.h"

#include "app/gerichtsbriefe.h"
#include "documents/aufwandspauschale.h"

#include <QProcess>

namespace {

// Runs pdftotext writing UTF-8 text to standard output and allows up to 60 s. On timeout it kills
// the process, waits for it to end, records a failure and returns an empty text, so every
// following contains check fails as well.
QString pdfText(const QString &pdf) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
    if (!p.waitForStarted() || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "pdftotext wurde nicht fertig";
        return {};
    }
    // Lines break where the page does; compare with single blanks.
    return QString::fromUtf8(p.readAllStandardOutput()).replace('\n', ' ').simplified();
}

using Zeilen = QList<QVariantMap>;

// Builds a contact row for the ward with ID 7, the ID the sample folder name ends in. Place, 30
// minutes and 4 km are the same for every row; ID, time, kind and person vary.
QVariantMap kontakt(int id, const QDateTime &zeit, const QString &art, const QString &mit = {}) {
    return {{"KontaktID", id}, {"BetreuteID", 7}, {"Zeitpunkt", zeit}, {"Art", art}, {"MitWem", mit}, {"Ort", "Heim"},
            {"Dauer", 30}, {"Kilometer", 4.0}};
}

// Local date and time, with the hour defaulting to 10:00.
QDateTime am(int j, int m, int t, int h = 10, int min = 0) { return QDateTime(QDate(j, m, t), QTime(h, min)); }

// One contact of each kind, the first with what must be escaped or dropped.
Zeilen jedeArt(const QDate &ab) {
    // One contact per kind from akte::kontaktArten(), each on the day after ab plus its ID minus
    // one. For example, ab 01.03.2025 puts contact 1 on 02.03.2025 and contact 6 on 07.03.2025.
    Zeilen z;
    int id = 1;
    for (const QString &art : akte::kontaktArten()) {
        z << kontakt(id, QDateTime(ab.addDays(id), QTime(9, 0)), art,
                     id == 1 ? QString("Tochter <Eva> & Sohn") + QChar(0x01) : QString("Person %1").arg(id));
        ++id;
    }
    return z;
}

// A case sets the contacts and lists the texts the PDF must contain and those it must not contain.
struct Fall {
    const char *name;
    Zeilen kontakte;
    QStringList enthalten, nicht;
};

class Gerichtsberichte : public AntragTest {
protected:
    // Every test starts from the sample data plus the report data.
    void SetUp() override {
        AntragTest::SetUp();
        beispielDaten();
        berichtsDaten();
    }
    // Clears the search-place override so the real installation is looked for, and turns on saving
    // a PDF beside each ODT. It returns false when either program is missing, so the caller can
    // skip.
    bool mitLibreOffice() {
        setOfficeSuchorteForTesting(std::nullopt);
        if (BA_FindLibreOfficeExe().isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
            return false;
        SetzePdfMitspeichern(true);
        return true;
    }
    using Befehl = void (*)(TDataModule3 &, const std::function<void()> &);
    struct Bericht {
        bool erstellt = false; // the command called back after its message
        QString odtPfad, meldung;
    };
    // Runs the command and waits for its one message; the report is the line of the
    // message that names an ODT file.
    Bericht erstelle(Befehl befehl) {
        // The log is cleared first, so the count of one below refers to this command alone.
        meldungen.log.clear();
        Bericht b;
        befehl(m(), [&] { b.erstellt = true; });
        // The message is read only after pending PDF conversions end, waiting up to 300 s.
        EXPECT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
        EXPECT_EQ(meldungen.log.size(), 1) << meldungen.texts().join('|').toStdString();
        if (!meldungen.log.isEmpty())
            b.meldung = meldungen.log.constLast().text;
        // The report path is the last message line ending in .odt; when no line ends in .odt,
        // odtPfad stays empty.
        for (const QString &zeile : b.meldung.split('\n'))
            if (zeile.endsWith(".odt"))
                b.odtPfad = zeile;
        return b;
    }
    // Writes the document for each case and reads its PDF back.
    void pruefe(Befehl befehl, const QList<Fall> &faelle) {
        for (const Fall &f : faelle) {
            SCOPED_TRACE(f.name);
            setzeSaetze(KontakteDataset(m()), f.kontakte);
            const Bericht e = erstelle(befehl);
            ASSERT_TRUE(e.erstellt) << e.meldung.toStdString();
            EXPECT_EQ(dateiModus(e.odtPfad), 0600);
            // chopped(4) drops ".odt", so ".../Jahresbericht_..._2.odt" becomes
            // ".../Jahresbericht_..._2.pdf".
            const QString pdf = e.odtPfad.chopped(4) + ".pdf";
            ASSERT_TRUE(QFile::exists(pdf)) << e.meldung.toStdString();
            EXPECT_TRUE(e.meldung.contains(pdf)) << e.meldung.toStdString();
            const QString text = pdfText(pdf);
            for (const QString &t : f.enthalten)
                EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
            for (const QString &t : f.nicht)
                EXPECT_FALSE(text.contains(t)) << t.toStdString();
        }
    }
};

} // namespace

TEST_F(Gerichtsberichte, JahresberichtFromTheLogOfThePeriod) {
    if (!mitLibreOffice())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";
    // Texts every yearly report must contain, whatever the contacts are, including the gaps it
    // cannot fill from the file.
    const QStringList immer{"Jahresbericht", "Geschäftsnummer: 52 XVII 123/24", "für: Anna Müller",
                            "Berichtszeitraum: 01.01.2025 bis 31.12.2025",
                            "1. Art, Umfang und Anlass der persönlichen Kontakte und persönlicher Eindruck",
                            "Persönlicher Eindruck: Lebt gern im Heim & malt.", "Gesundheit: Stabil",
                            "Wohnsituation: Haus Rheinblick (Alten- und Pflegeheim)",
                            "Finanzen: [bitte ergänzen: Maßnahmen der Vermögenssorge]",
                            "3. Weitere Erforderlichkeit der Betreuung und eines Einwilligungsvorbehalts",
                            "4. Ehrenamtliche Führung der Betreuung", "[bitte ergänzen: ob die Betreuung ehrenamtlich",
                            "5. Sichtweise der betreuten Person", "Köln, den 05.03.2026"};
    // The Grenzen case puts contacts one minute before the period start and at 00:00 after its
    // end. Only 01.01.2025 00:00 and 31.12.2025 23:59 are listed, so both boundary days count
    // whole and nothing outside does.
    const QList<Fall> faelle{
        {"leer", {}, immer + QStringList{"Kontakte im Berichtszeitraum: keine erfasst. [bitte ergänzen: Art, Umfang"},
         {"Anzahl nach Art"}},
        {"jede Art", jedeArt(QDate(2025, 3, 1)),
         immer + QStringList{"Kontakte im Berichtszeitraum (6):",
                             "02.03.2025 09:00 – persönlicher Besuch – mit Tochter <Eva> & Sohn – Heim (30 Min.)",
                             "07.03.2025 09:00 – Termin bei Gericht/Behörde – mit Person 6", "persönlicher Besuch: 1",
                             "Hausbesuch: 1", "Telefonat: 1", "Brief/E-Mail: 1", "Gespräch mit Dritten: 1",
                             "Termin bei Gericht/Behörde: 1"},
         {}},
        {"Grenzen",
         {kontakt(1, am(2024, 12, 31, 23, 59), "Telefonat", "Vorher"), kontakt(2, am(2025, 1, 1, 0, 0), "Hausbesuch", "Erster"),
          kontakt(3, am(2025, 12, 31, 23, 59), "Telefonat", "Letzter"), kontakt(4, am(2026, 1, 1, 0, 0), "Telefonat", "Danach")},
         immer + QStringList{"Kontakte im Berichtszeitraum (2):", "01.01.2025 00:00 – Hausbesuch – mit Erster",
                             "31.12.2025 23:59 – Telefonat – mit Letzter", "Hausbesuch: 1", "Telefonat: 1"},
         // Kinds without a contact are not printed with 0.
         {"Vorher", "Danach", "persönlicher Besuch: 0", "Brief/E-Mail: 0"}},
    };
    // Three cases give three runs and three files, with _2 and _3 appended to the first name. This
    // shows an earlier file is never overwritten.
    pruefe(JahresberichtErstellen, faelle);
    // Written again: a new file, the earlier one (maybe completed by hand) stays.
    EXPECT_EQ(dateienIn(basis + "/Dokumente/Kuravio/Müller_Anna_7").filter(".odt"),
              QStringList({"Jahresbericht_Müller_Anna_20250101-20251231.odt",
                           "Jahresbericht_Müller_Anna_20250101-20251231_2.odt",
                           "Jahresbericht_Müller_Anna_20250101-20251231_3.odt"}));
}

TEST_F(Gerichtsberichte, AnfangsberichtWithTheInventoryOnTheDayOfAppointment) {
    if (!mitLibreOffice())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";
    // Adds the bookings the inventory and the monthly figures are computed from.
    berichtsBuchungen();
    // The balance of 1.523,17 € on 31.12.2025, taken back over 2 bookings, gives 1.273,17 € on
    // 14.11.2025. Accounts total 1.273,17 + 4.800,00 = 6.073,17 €, and adding cash 85,50 and
    // insurance 7.500,00 gives 13.658,67 €.
    const QStringList immer{
        "Anfangsbericht mit Vermögensverzeichnis", "Betreuung seit: 14.11.2025",
        "Persönliche Situation: Lebt gern im Heim & malt.", "Geplant: [bitte ergänzen: Ziele der Betreuung",
        "3. Wünsche der betreuten Person", "4. Vermögensverzeichnis zum 14.11.2025",
        "Giro „Rente“ bei Sparkasse KölnBonn, IBAN DE89370400440532013000: 1.273,17 €",
        "Quelle: Buchungsjournal: erfasster Kontostand 1.523,17 € vom 31.12.2025, zurückgerechnet mit 2 Buchungen",
        "Spar: 4.800,00 €", "Quelle: erfasster Kontostand ohne Datum [bitte ergänzen: Kontostand am 14.11.2025]",
        "Summe der Konten: 6.073,17 €", "Bargeld: Barkasse (Im Heim verwahrt): 85,50 €",
        "Lebensversicherung: Allianz Police 4711: 7.500,00 €", "Reinvermögen: 13.658,67 €",
        "5. Regelmäßige monatliche Einnahmen und Ausgaben",
        "Aus den kategorisierten Buchungen vom 14.11.2025 bis 13.02.2026 (3 Monate); regelmäßig ist, was in "
        "mindestens zwei Monaten gebucht ist, mit seinem Durchschnitt je Monat:",
        "Rente: 1.200,00 €", "Einmalige Einnahmen und Ausgaben",
        "Vom 14.11.2025 bis 13.02.2026 nur in einem Monat gebucht, daher nicht als monatlich gerechnet:",
        "• 20.11.2025 Heimkosten – Heim: 950,00 € (Ausgabe)",
        "• 05.01.2026 Erstattungen – Rückzahlung AOK: 45,00 € (Einnahme)",
        "Ich versichere, dass ich dieses Vermögensverzeichnis nach bestem Wissen richtig und vollständig erstellt habe."};
    // Counting runs from 00:00 on the appointment day 14.11.2025 up to the document date, so
    // 05.03.2026 08:00 is included and 13.11.2025 23:59 is not.
    const QList<Fall> faelle{
        {"leer", {}, immer + QStringList{"Kontakte seit der Bestellung: keine erfasst."}, {}},
        {"jede Art", jedeArt(QDate(2025, 12, 1)),
         immer + QStringList{"Kontakte seit der Bestellung (6):", "Gespräch mit Dritten: 1", "Brief/E-Mail: 1"},
         {}},
        {"Grenzen",
         {kontakt(1, am(2025, 11, 13, 23, 59), "Telefonat", "Vorher"),
          kontakt(2, am(2025, 11, 14, 0, 0), "persönlicher Besuch", "Erster"),
          kontakt(3, am(2026, 3, 5, 8, 0), "Telefonat", "Heute")},
         immer + QStringList{"Kontakte seit der Bestellung (2):", "14.11.2025 00:00 – persönlicher Besuch – mit Erster",
                             "05.03.2026 08:00 – Telefonat – mit Heute"},
         {"Vorher"}},
    };
    pruefe(AnfangsberichtErstellen, faelle);
}

// Refusals happen before anything is written, so this test needs no office program.
TEST_F(Gerichtsberichte, RefusalsNameWhatIsMissing) {
    setze(m().cdsAmtsgericht, "BetreuungSEIT", QVariant());
    const Bericht anfang = erstelle(AnfangsberichtErstellen);
    EXPECT_FALSE(anfang.erstellt);
    EXPECT_EQ(anfang.meldung, "Der Anfangsbericht wurde nicht erstellt.\n\nIn der Gerichtsakte von Anna Müller fehlt "
                              "das Datum „Betreuung seit“, der Stichtag des Vermögensverzeichnisses.");
    // Moves to the last ward, whose court record has no reporting period, and syncs the detail
    // datasets to it.
    m().cdsBetreute->last(); // Zora Zander: court record without reporting period
    SyncAllDetailsToCurrentBetreute();
    EXPECT_EQ(erstelle(JahresberichtErstellen).meldung,
              "Der Jahresbericht wurde nicht erstellt.\n\nIn der Gerichtsakte von Zora Zander fehlt der Berichtszeitraum "
              "(„Bericht von“ und „Bericht bis“).");
    // With the court record deleted, the refusal changes to naming the missing record itself.
    m().cdsAmtsgericht->remove();
    EXPECT_EQ(erstelle(JahresberichtErstellen).meldung,
              "Der Jahresbericht wurde nicht erstellt.\n\nFür Zora Zander ist keine Gerichtsakte erfasst (Reiter "
              "„Amtsgericht“).");
    // A refusal makes no folder for the ward either.
    EXPECT_FALSE(QFileInfo::exists(basis + "/Dokumente/Kuravio/Müller_Anna_7"));
}
