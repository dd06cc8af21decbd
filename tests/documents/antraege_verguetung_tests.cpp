// The fee claim for a quarter: its lines worked out by hand, its number, and the
// refusals (quarter not ended, period claimed before, facts missing).
#include "antraegetest.h"
#include "libreofficeantrag.h"

#include "dienste/services.h"
#include "documents/verguetungsantrag.h"

namespace {

// Runs the fee claim command and names the folder where a claim for the sample ward Müller Anna,
// id 7, is written.
class Verguetungsantrag : public AntragTest {
protected:
    // Runs the command for the given quarter and returns what it passed to its callback. The count
    // checks that the command reports exactly once, whether it writes the claim or refuses it.
    VerguetungsantragErgebnis erstelle(int quartal) {
        VerguetungsantragErgebnis ergebnis;
        int aufrufe = 0;
        VerguetungsantragErstellen(m(), quartal, [&](const VerguetungsantragErgebnis &e) {
            ergebnis = e;
            ++aufrufe;
        });
        EXPECT_EQ(aufrufe, 1);
        return ergebnis;
    }
    QString ordner() const { return basis + "/Dokumente/Kuravio/Müller_Anna_7"; }
};

} // namespace

// Quarter 1 runs from 15.11.2025 to 14.02.2026, three months counted from the appointment on
// 14.11.2025. The expected sum is 324,50 + 324,50 + 275,00 = 924,00 €: each 2025 month is 317,00 €
// plus 7,50 € inflation allowance, and the 2026 month is 275,00 € under Stufe 2.
TEST_F(Verguetungsantrag, QuartalMitAltemRechtZuschlagUndStaatskasse) {
    beispielDaten();
    verguetungsFakten();
    const VerguetungsantragErgebnis e = erstelle(1);
    ASSERT_TRUE(e.erstellt) << e.meldung.toStdString();
    // The first claim of 2026 gets the number V-2026-0001, which also names the file.
    EXPECT_EQ(e.nummer, "V-2026-0001");
    EXPECT_EQ(e.odtPfad, ordner() + "/Verguetungsantrag_V-2026-0001_Müller_Anna.odt");
    EXPECT_TRUE(e.meldung.startsWith("Der Vergütungsantrag V-2026-0001 über 924,00 € wurde erstellt:\n\n" + e.odtPfad));
    EXPECT_TRUE(e.meldung.contains("§ 292 Abs. 6 FamFG")); // the state form, said on screen
    // 0600: only the owner may read and write the claim file.
    EXPECT_EQ(dateiModus(e.odtPfad), 0600);

    // The paragraphs are compared whole, so each expected text must be one full paragraph, leading
    // blanks included.
    const QStringList absaetze = absatzTexte(paketTeil(e.odtPfad, "content.xml"));
    for (const char *t : {"Amtsgericht Köln", "Geschäftsnummer: 52 XVII 123/24", "Antragsnummer: V-2026-0001",
                          "für: Anna Müller", "Betreuer/in: Petra Sommer",
                          "Vergütungsstufe/Tabelle C ab 01.01.2020",
                          "Vergütungsstufe/Tabelle 2 ab 01.01.2026, festgestellt durch Amtsgericht Köln, Az. 1 AR 7/25",
                          "Monat 1: 15.11.2025 bis 14.12.2025: 324,50 €",
                          "    bis 2025 / Tabelle C / Monat 1–3 / stationär / mittellos: 317,00 €",
                          "    Inflationsausgleich: 7,50 €",
                          "Monat 2: 15.12.2025 bis 14.01.2026: 324,50 €",
                          "Monat 3: 15.01.2026 bis 14.02.2026: 275,00 €",
                          "    2026 / Stufe 2 / Monat 1–12 / stationär / mittellos: 275,00 €",
                          "Summe: 924,00 €", "IBAN: DE12370501980012345678", "Köln, den 05.03.2026"})
        EXPECT_TRUE(absaetze.contains(QString::fromUtf8(t))) << t << "\n" << absaetze.join('\n').toStdString();
    // The joined text is searched for parts of paragraphs, unlike the whole-paragraph list above.
    const QString alles = absaetze.join('\n');
    EXPECT_TRUE(alles.contains("Ich beantrage die Festsetzung gegen die Staatskasse."));
    EXPECT_TRUE(alles.contains("(§ 292 Abs. 2 FamFG)"));
    EXPECT_TRUE(alles.contains("Quelle der Beträge: VBVG § 8 mit Anlage, BGBl. 2025 I Nr. 109"));
    // The law cited for each amount, never a calculator; the appointment the months count from.
    EXPECT_FALSE(alles.contains("Vergütungsrechner"));
    EXPECT_FALSE(alles.contains("nicht mit dem Bundesgesetzblatt abgeglichen"));
    for (const char *t : {"Die Abrechnungsmonate und die Dauer der Betreuung zählen ab meiner Bestellung am 14.11.2025 "
                          "(§ 9 VBVG).",
                          "Rechtsgrundlage: Vergütungstabelle C, Nr. C1.1.1, Anlage zu § 8 Absatz 1 VBVG in der bis "
                          "31.12.2025 geltenden Fassung",
                          "Rechtsgrundlage: Fallpauschale nach §§ 8, 9 VBVG i. V. m. der Anlage (zu § 8 Absatz 1) VBVG, "
                          "Stufe 2, Nr. 2.2.1.1 — VBVG vom 4. Mai 2021 (BGBl. I S. 882, 925), zuletzt geändert durch "
                          "Artikel 1 des Gesetzes vom 7. April 2025 (BGBl. 2025 I Nr. 109); gültig ab 1. Januar 2026."})
        EXPECT_TRUE(absaetze.contains(QString::fromUtf8(t))) << t << "\n" << alles.toStdString();
    // No end of office is recorded here, so the closing sentence of a last claim must be absent.
    EXPECT_FALSE(alles.contains("Mein Amt endete"));

    // Recorded: the same quarter again is refused with the number, the next is not over yet.
    const VerguetungsantragErgebnis nochmal = erstelle(1);
    // The first claim is now recorded, so asking for quarter 1 again is refused with that claim's
    // number, period and filing date.
    EXPECT_FALSE(nochmal.erstellt);
    EXPECT_TRUE(nochmal.meldung.contains("überschneidet sich mit dem Vergütungsantrag V-2026-0001 (15.11.2025 bis "
                                         "14.02.2026, gestellt am 05.03.2026)"))
        << nochmal.meldung.toStdString();
    // Quarter 2, 15.02.2026 to 14.05.2026, has not ended on 05.03.2026. The message names
    // 15.05.2026, the day after it ends, as the first day to file.
    const VerguetungsantragErgebnis spaeter = erstelle(2);
    EXPECT_FALSE(spaeter.erstellt);
    EXPECT_TRUE(spaeter.meldung.contains("Der Abrechnungszeitraum 15.02.2026 bis 14.05.2026 ist noch nicht abgelaufen; "
                                         "der Antrag kann ab dem 15.05.2026 gestellt werden."))
        << spaeter.meldung.toStdString();
    // Neither refusal wrote a file: the folder holds only the first claim.
    EXPECT_EQ(dateienIn(ordner()), QStringList{"Verguetungsantrag_V-2026-0001_Müller_Anna.odt"});
}

// Numbers run per year: the next one is one above the highest of that year that has the prefix V.
TEST_F(Verguetungsantrag, NummerLaeuftJeJahr) {
    QList<VerguetungsAngabe> angaben;
    // With no claims recorded, any year starts at 0001.
    EXPECT_EQ(VA_NaechsteNummer(angaben, 2026), "V-2026-0001");
    for (const char *n : {"V-2025-0007", "V-2026-0002", "V-2026-0011", "X-2026-0099"}) {
        VerguetungsAngabe a;
        a.art = VerguetungsArt::Antrag;
        a.wert = n;
        angaben << a;
    }
    // In 2026 the highest V number is 0011, so the next is 0012. The X-2026-0099 entry does not
    // count; otherwise the result would be 0100.
    EXPECT_EQ(VA_NaechsteNummer(angaben, 2026), "V-2026-0012");
    // 2025 has only 0007, which gives 0008.
    EXPECT_EQ(VA_NaechsteNummer(angaben, 2025), "V-2025-0008");
    // 2027 has no claims, so it starts at 0001.
    EXPECT_EQ(VA_NaechsteNummer(angaben, 2027), "V-2027-0001");
}

// Only table C from 01.01.2020 is recorded. Month 3 begins on 15.01.2026, under the law from 2026,
// so no Stufe applies to it.
TEST_F(Verguetungsantrag, FehlendeStufeNenntDenMonatUndSchreibtNichts) {
    beispielDaten();
    // Table C only: the first month under the new law has no Stufe.
    setzeSaetze(VerguetungDataset(m()),
                {{{"VerguetungID", 1}, {"BetreuteID", 0}, {"Art", "Stufe"}, {"Ab", QDate(2020, 1, 1)}, {"Wert", "C"}},
                 {{"VerguetungID", 2}, {"BetreuteID", 7}, {"Art", "Erstbestellung"}, {"Ab", QDate(2025, 11, 14)}},
                 {{"VerguetungID", 3}, {"BetreuteID", 7}, {"Art", "Aufenthalt"}, {"Ab", QDate(2025, 1, 1)},
                  {"Wert", "stationär"}},
                 {{"VerguetungID", 4}, {"BetreuteID", 7}, {"Art", "Mittel"}, {"Ab", QDate(2025, 1, 1)},
                  {"Wert", "mittellos"}}});
    // Sets the court's start date to the same day as the first appointment.
    setze(m().cdsAmtsgericht, "BetreuungSEIT", QDate(2025, 11, 14)); // the own appointment by default
    const VerguetungsantragErgebnis e = erstelle(1);
    EXPECT_FALSE(e.erstellt);
    EXPECT_TRUE(e.meldung.contains("Abrechnungsmonat 3 (15.01.2026–14.02.2026): die Vergütungsstufe des Betreuers am "
                                   "15.01.2026 fehlt"))
        << e.meldung.toStdString();
    // A refusal writes no file and records no claim, so the number V-2026-0001 stays free.
    EXPECT_TRUE(dateienIn(ordner()).isEmpty());
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m()))
        EXPECT_NE(a.art, VerguetungsArt::Antrag);
}

// A case paid by the hour (§ 11 VBVG): the days with their time at the guardian's rate
// from the tables; a day without a rate in the tables refuses the claim, never guessed.
TEST_F(Verguetungsantrag, NachStundenMitSatzUndQuelle) {
    beispielDaten();
    // Enters one fee record and returns its id, which is kept below to remove one entry again.
    const auto angabe = [this](int id, VerguetungsArt art, QDate ab, const QString &wert) {
        VerguetungsAngabe a;
        a.betreuteId = id;
        a.art = art;
        a.ab = ab;
        a.wert = wert;
        return VerguetungsAngabeEintragen(m(), a);
    };
    // The hourly rate is recorded only from 01.01.2026, so a day in 2025 has none.
    angabe(0, VerguetungsArt::Stundensatz, QDate(2026, 1, 1), "3");
    angabe(7, VerguetungsArt::Erstbestellung, QDate(2025, 11, 14), {});
    angabe(7, VerguetungsArt::Bestellung, QDate(2025, 11, 14), {});
    angabe(7, VerguetungsArt::Sonderfall, QDate(2025, 11, 14), "Ergänzungsbetreuung");
    // Time is entered either as a decimal with a comma or as hours and minutes: 2,5 is 2:30, and
    // 1:15 is one hour and fifteen minutes.
    angabe(7, VerguetungsArt::Stunden, QDate(2026, 1, 20), "2,5");
    angabe(7, VerguetungsArt::Stunden, QDate(2026, 2, 10), "1:15");
    // 20.12.2025 lies inside the period but before the rate starts, so this entry alone blocks the
    // claim.
    const int alt = angabe(7, VerguetungsArt::Stunden, QDate(2025, 12, 20), "1");

    const VerguetungsantragErgebnis ohneSatz = erstelle(1);
    EXPECT_FALSE(ohneSatz.erstellt);
    EXPECT_TRUE(ohneSatz.meldung.contains("Zeitaufwand am 20.12.2025: die Vergütungstabellen enthalten für diesen Tag "
                                          "keinen Stundensatz nach § 11 VBVG"))
        << ohneSatz.meldung.toStdString();
    EXPECT_TRUE(dateienIn(ordner()).isEmpty());

    // With that day removed, the same quarter can be claimed and is written.
    ASSERT_TRUE(VerguetungsAngabeEntfernen(m(), alt));
    const VerguetungsantragErgebnis e = erstelle(1);
    ASSERT_TRUE(e.erstellt) << e.meldung.toStdString();
    // 2:30 × 44,00 € = 110,00 € and 1:15 × 44,00 € = 55,00 €, together 165,00 €.
    EXPECT_TRUE(e.meldung.startsWith("Der Vergütungsantrag V-2026-0001 über 165,00 € wurde erstellt")) << e.meldung.toStdString();
    const QString alles = absatzTexte(paketTeil(e.odtPfad, "content.xml")).join('\n');
    for (const char *t : {"Vergütung nach Zeitaufwand für den Abrechnungszeitraum 15.11.2025 bis 14.02.2026",
                          "20.01.2026: 2:30 Std. × 44,00 € je Stunde", "= 110,00 €",
                          "10.02.2026: 1:15 Std. × 44,00 € je Stunde", "= 55,00 €", "Summe: 165,00 €",
                          "Quelle der Beträge: VBVG § 11"})
        EXPECT_TRUE(alles.contains(QString::fromUtf8(t))) << t << "\n" << alles.toStdString();
    // The recorded claim carries its sum in cents: 165,00 € is 16500.
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m())) {
        if (a.art == VerguetungsArt::Antrag) {
            EXPECT_EQ(a.betrag.cent(), 16500);
        }
    }
}

// The last claim after the end of office asks for nothing future; a guardian who took
// over names both appointments.
TEST_F(Verguetungsantrag, LetzterAntragNachAmtsendeOhneKuenftigeZeitraeume) {
    // An end of office on 20.01.2026, inside quarter 1, is recorded before the claim is made. The
    // letter then asks for no future periods and says it is the last claim.
    beispielDaten();
    verguetungsFakten();
    VerguetungsAngabe ende;
    ende.betreuteId = 7;
    ende.art = VerguetungsArt::Amtsende;
    ende.ab = QDate(2026, 1, 20);
    VerguetungsAngabeEintragen(m(), ende);
    const VerguetungsantragErgebnis e = erstelle(1);
    ASSERT_TRUE(e.erstellt) << e.meldung.toStdString();
    const QString alles = absatzTexte(paketTeil(e.odtPfad, "content.xml")).join('\n');
    EXPECT_FALSE(alles.contains("künftige Zeiträume")) << alles.toStdString();
    EXPECT_TRUE(alles.contains("Mein Amt endete am 20.01.2026. Dies ist der letzte Vergütungsantrag in dieser "
                               "Betreuungssache."));
}

// Builds the letter body straight from values, without the store. The own appointment on
// 31.01.2026 differs from the first one in the case on 01.06.2024, so the months count from the
// former and the duration from the latter.
TEST(VerguetungsantragText, UebernahmeNenntBeideBestellungen) {
    AP_Werte w;
    VA_Antrag a;
    a.nummer = "V-2026-0003";
    a.datum = QDate(2026, 5, 2);
    a.erstbestellung = QDate(2024, 6, 1);
    a.eigeneBestellung = QDate(2026, 1, 31);
    akte::Abrechnungsmonat m;
    m.nummer = 1;
    a.monate.push_back(m);
    EXPECT_TRUE(VA_BriefKoerper(w, a).contains("Die Abrechnungsmonate zählen ab meiner Bestellung am 31.01.2026, die "
                                               "Dauer der Betreuung ab der ersten Bestellung im Verfahren am 01.06.2024 "
                                               "(§ 9 VBVG)."));
}

// The claim as the installed office program converts it.
TEST_F(LibreOfficeAntrag, FeeClaim) {
    // Skipped without LibreOffice and failed without pdftotext, as in the other conversion tests.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    verguetungsFakten();
    // The command shows nothing itself; its final text goes where the window would show it.
    VerguetungsantragErstellen(m(), 1, [](const VerguetungsantragErgebnis &e) { messages().showMessage(e.meldung); });
    // The claim goes into the ward's own folder, named with its number V-2026-0001.
    const QString ziel = basis + "/Dokumente/Kuravio/Müller_Anna_7/Verguetungsantrag_V-2026-0001_Müller_Anna.odt";
    ASSERT_TRUE(QFile::exists(ziel)) << meldungen.texts().join('|').toStdString();

    // Long paragraphs wrap where the page ends: compared with single blanks.
    const QString text = pdfText(ziel).simplified();
    for (const char *t : {"Vergütungsantrag", "Anna Müller", "52 XVII 123/24", "Antragsnummer: V-2026-0001",
                          "Abrechnungszeitraum 15.11.2025 bis 14.02.2026", "Monat 1: 15.11.2025 bis 14.12.2025: 324,50 €", "Tabelle C / Monat 1–3 / stationär / mittellos",
                          "Inflationsausgleich: 7,50 €", "2026 / Stufe 2 / Monat 1–12 / stationär / mittellos: 275,00 €",
                          "Summe: 924,00 €", "Staatskasse", "IBAN: DE12370501980012345678", "§ 292 Abs. 2 FamFG",
                          "Köln, den 05.03.2026"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}
