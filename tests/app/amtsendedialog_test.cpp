// The end of the office for each reason: the documents of the reason, converted by a
// real LibreOffice and read back from the PDF; the ward no longer active, the
// deadlines stopped at the end, the end of office in the fee facts, nothing deleted;
// an ended ward, a date in the future or before the appointment refused.
#include "../documents/amtsendetest.h"
#include "xmlpruefung.h"

#include "documents/amtsende.h"
#include "documents/aufwandspauschale.h"
#include "documents/dokumentablage.h"
#include "app/amtsendedialog.h"
#include "store/amtsendelesen.h"
#include "store/buchungszuordnung.h"
#include "store/fristenliste.h"
#include "store/kontaktdaten.h"
#include "store/kontobank.h"
#include "store/kontostaende.h"
#include "store/verguetungsdaten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Reads a PDF's text with pdftotext, in UTF-8, to standard output. A run longer than 60 seconds is
// recorded as a failure, but whatever output arrived is still returned.
QString pdfText(const QString &pdf) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000))
        ADD_FAILURE() << "pdftotext wurde nicht fertig";
    // pdftotext breaks lines where the page does; compare with single blanks.
    return QString::fromUtf8(p.readAllStandardOutput()).replace('\n', ' ').simplified();
}

class Amtsende : public AmtsendeTest {
protected:
    // Selects the ward, ends the office and waits up to 300 seconds for the PDF conversions. If
    // the callback has not run by then, both checks fail and a default result comes back.
    AmtsendeErgebnis beenden(int id, AmtsendeGrund grund, QDate ende) {
        aufBetreuten(id);
        AmtsendeErgebnis ergebnis;
        bool fertig = false;
        BetreuungBeenden(m(), grund, ende, [&](const AmtsendeErgebnis &e) {
            ergebnis = e;
            fertig = true;
        });
        EXPECT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
        EXPECT_TRUE(fertig);
        return ergebnis;
    }
};

TEST_F(Amtsende, EachReasonWritesItsDocumentsMarksTheCaseAndStopsTheDeadlines) {
    setOfficeSuchorteForTesting(std::nullopt);
    // Without both tools the conversion cannot be checked, so the test is skipped rather than
    // failed.
    if (BA_FindLibreOfficeExe().isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";
    // With PDFs saved alongside, each written ODT must have a PDF next to it.
    SetzePdfMitspeichern(true);

    // Only the change of carer writes a closing report, a closing account and a handover record.
    // The other reasons write the inventory and the closing notice, which differ in whom the
    // assets go to: the heirs on death, the person otherwise.
    const struct {
        AmtsendeGrund grund;
        const char *vorname;
        QStringList dokumente; // base names before "_<Nachname>_<Vorname>_20260215"
        QStringList texte;     // in the PDFs, in this order of documents
        QStringList nie;       // in none of them
    } faelle[] = {
        {AmtsendeGrund::Betreuerwechsel,
         "Wechsel",
         {"Schlussbericht", "Schlussrechnung", "Uebergabeprotokoll"},
         {"Geschäftszeichen: 52 XVII 123/24", "Schlussbericht", "Wechsel Mustermann, geboren am 14.03.1941",
          "Berichtszeitraum: seit dem letzten Bericht am 15.02.2025 bis zum 15.02.2026 (§ 1863 Abs. 4 BGB)",
          "Wohnort seit 01.10.2025: Haus Rheinblick, Köln", "Im Zeitraum 1 Kontakt(e):",
          "05.01.2026 – Hausbesuch – betroffene Person",
          "Persönliche Situation: Umzug ins Heim <Rheinblick> & Pflege geregelt",
          "[bitte ergänzen: Sichtweise der betreuten Person", "Vermögen übergeben: [bitte ergänzen:",
          "Schlussrechnung", "Zeitraum: 01.01.2026 bis 15.02.2026 (seit der letzten Rechnungslegung)",
          "Anfangsbestand: 6.060,25 €", "Einnahmen: 1.200,00 €", "Ausgaben: 799,50 €",
          "Rechnerischer Endbestand: 6.460,75 €", "Quelle der Zahlen: eingetragene Zahlen der Rechnungslegung 2026",
          // The balance typed without its day is no balance of the end day.
          "Giro „Sparkasse KölnBonn“: unbekannt – kein Kontostand mit Datum bis zum 15.02.2026 erfasst (erfasster "
          "Kontostand ohne Datum: 1.523,17 €) [bitte ergänzen: Kontostand am 15.02.2026]",
          "Summe des erfassten Vermögens: 85,50 € (ohne die Konten mit unbekanntem Stand)",
          "Übergabeprotokoll", "Bisherige Betreuerin / bisheriger Betreuer: Petra Sommer",
          "[ ] Bargeld: Barkasse – 85,50 €", "[bitte ergänzen: weitere Unterlagen]"},
         {"vor dem letzten Bericht", "nach dem Ende", "Vermögensverzeichnis zum Ende", "§ 1872"}},
        {AmtsendeGrund::Aufhebung,
         "Aufhebung",
         {"Vermoegensverzeichnis_Ende", "Schlussmitteilung_Herausgabe"},
         {"Vermögensverzeichnis zum Ende der Betreuung", "Stand: 15.02.2026", "Bargeld: Barkasse – 85,50 €",
          "Summe des erfassten Vermögens: 85,50 € (ohne die Konten mit unbekanntem Stand)",
          "Ich versichere die Richtigkeit und Vollständigkeit dieses Vermögensverzeichnisses (§ 1872 Abs. 2 BGB).",
          "Schlussmitteilung über die Herausgabe",
          "Die Betreuung ist am 15.02.2026 beendet (Aufhebung der Betreuung). Ich teile mit (§ 1873 Abs. 1 BGB)",
          "an die betroffene Person Aufhebung Mustermann herausgegeben"},
         {"Schlussbericht", "Übergabeprotokoll", "an die Erben"}},
        {AmtsendeGrund::Tod,
         "Tod",
         {"Vermoegensverzeichnis_Ende", "Schlussmitteilung_Herausgabe"},
         {"Vermögensverzeichnis zum Ende der Betreuung", "(§ 1872 Abs. 2 BGB)", "(Tod der betreuten Person)",
          "an die Erben [bitte ergänzen: Namen und Anschriften der Erben oder das Nachlassgericht] herausgegeben"},
         {"Schlussbericht", "an die betroffene Person"}},
        {AmtsendeGrund::Ablauf,
         "Ablauf",
         {"Vermoegensverzeichnis_Ende", "Schlussmitteilung_Herausgabe"},
         {"Vermögensverzeichnis zum Ende der Betreuung", "(Ablauf der Betreuung)",
          "an die betroffene Person Ablauf Mustermann herausgegeben"},
         {"Schlussbericht"}},
    };
    // The end date 15.02.2026 gives every file name its _20260215 suffix.
    const QDate ende = d("15.02.2026");
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.vorname);
        // Each reason gets a fresh ward, so ending one cannot affect the next. kontaktLog gives it
        // the one contact that the closing report counts.
        const int id = ward(f.vorname, "Mustermann");
        kontaktLog(id);
        // These counts are taken before ending, to show afterwards that no ward and no account was
        // deleted.
        const int betreute = m().cdsBetreute->recordCount(), konten = m().cdsKonten->recordCount();
        const AmtsendeErgebnis e = beenden(id, f.grund, ende);
        ASSERT_TRUE(e.beendet) << e.meldung.toStdString();

        QStringList erwartet;
        for (const QString &basis : f.dokumente)
            erwartet << basis + "_Mustermann_" + f.vorname + "_20260215.odt";
        QStringList geschrieben;
        QString text;
        for (const QString &odt : e.dokumente) {
            geschrieben << QFileInfo(odt).fileName();
            // chopped(4) drops ".odt", so the PDF must lie next to the ODT under the same base
            // name.
            const QString pdf = odt.chopped(4) + ".pdf";
            ASSERT_TRUE(QFile::exists(pdf)) << e.meldung.toStdString();
            // This is the PDF/A part 2 marker in the file's metadata.
            EXPECT_TRUE(testsupport::readAll(pdf).contains("<pdfaid:part>2</pdfaid:part>"));
            // The ODT may only be read and written by its owner.
            EXPECT_EQ(QFile::permissions(odt), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser);
            // The text of all PDFs is joined with blanks, so the phrases can be searched across
            // the documents in their written order.
            text += pdfText(pdf) + " ";
            EXPECT_EQ(testsupport::odtXmlFehler(odt), "");
            // The outcome message names every PDF written.
            EXPECT_TRUE(e.meldung.contains(pdf)) << e.meldung.toStdString();
        }
        EXPECT_EQ(geschrieben, erwartet);
        // Each phrase is searched from where the previous one was found. A missing phrase fails
        // without moving ab, so the later phrases are still checked. Because ab is set to the
        // found position itself, two phrases may match at the same place.
        qsizetype ab = 0;
        for (const QString &t : f.texte) {
            const qsizetype wo = text.indexOf(t, ab);
            EXPECT_GE(wo, 0) << t.toStdString() << "\n" << text.toStdString();
            ab = wo < 0 ? ab : wo;
        }
        for (const QString &t : f.nie)
            EXPECT_FALSE(text.contains(t)) << t.toStdString();

        // The case: no longer active, the end of office with its reason, nothing deleted.
        ASSERT_TRUE(m().cdsBetreute->locate("BetreuteID", id));
        EXPECT_FALSE(m().cdsBetreute->fieldByName("Aktiv")->asBoolean());
        EXPECT_EQ(m().cdsBetreute->recordCount(), betreute);
        EXPECT_EQ(m().cdsKonten->recordCount(), konten);
        // The fee facts get the end date. Exactly one Amtsende entry must exist for the ward,
        // holding the reason's key.
        EXPECT_EQ(VerguetungsFallLesen(m(), id).amtsende, ende);
        int endeZeilen = 0;
        for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m()))
            if (a.betreuteId == id && a.art == VerguetungsArt::Amtsende) {
                ++endeZeilen;
                EXPECT_EQ(a.wert, AmtsendeGrundSchluessel(f.grund));
            }
        EXPECT_EQ(endeZeilen, 1);

        // The deadlines stop at the end; the last fee part runs to it.
        bool letzterTeil = false;
        QStringList zeitraeume;
        // No deadline of the ward may fall after the end, except the last fee claim, which may
        // fall one day later. No review deadline may remain.
        for (const FristEintrag &fr : AlleFristen(clockToday())) {
            if (fr.betreuteId != id)
                continue;
            // The claim for the last part can be made the day after the end (16.02.2026).
            EXPECT_LE(fr.faellig, fr.art == FristArt::Verguetung ? ende.addDays(1) : ende)
                << fr.artText.toStdString() << " " << fr.faellig.toString().toStdString();
            EXPECT_NE(fr.art, FristArt::Ueberpruefung);
            if (fr.art == FristArt::Verguetung)
                zeitraeume << fr.zeitraum;
            // The billing months count from the day after the appointment (01.02.2024).
            letzterTeil |= fr.art == FristArt::Verguetung && fr.zeitraum == "02.02.2026 bis 15.02.2026";
        }
        EXPECT_TRUE(letzterTeil) << zeitraeume.join(" | ").toStdString();

        // Once ended, it says so and writes nothing.
        const AmtsendeErgebnis nochmal = beenden(id, f.grund, ende);
        EXPECT_FALSE(nochmal.beendet);
        EXPECT_EQ(nochmal.meldung, "Die Betreuung wurde nicht beendet.\n\nDie Betreuung dieser Person ist bereits beendet.");
        EXPECT_TRUE(nochmal.dokumente.isEmpty());
    }
}

TEST_F(Amtsende, BadDatesAreRefusedAndChangeNothing) {
    const int id = ward("Erika", "Mustermann");
    // The cases are an empty date, a day after the fixed today of 10.03.2026, and a day before the
    // appointment on 01.02.2024.
    const struct {
        QDate ende;
        const char *grund;
    } faelle[] = {
        {QDate(), "Bitte das Datum des Endes der Betreuung angeben."},
        {d("11.03.2026"), "Das Ende der Betreuung (11.03.2026) liegt in der Zukunft. Die Schlussunterlagen werden nach "
                          "dem Ende erstellt."},
        {d("31.01.2024"), "Das Ende der Betreuung (31.01.2024) liegt vor ihrem Beginn (01.02.2024)."},
    };
    for (const auto &f : faelle) {
        const AmtsendeErgebnis e = beenden(id, AmtsendeGrund::Tod, f.ende);
        EXPECT_FALSE(e.beendet);
        EXPECT_EQ(e.meldung, "Die Betreuung wurde nicht beendet.\n\n" + QString::fromUtf8(f.grund));
    }
    // After all three refusals the ward is still active and has no end date, and the document
    // store is missing or empty.
    EXPECT_TRUE(m().cdsBetreute->fieldByName("Aktiv")->asBoolean());
    EXPECT_FALSE(VerguetungsFallLesen(m(), id).amtsende.isValid());
    EXPECT_FALSE(QDir(DokumentAblage()).exists() && !QDir(DokumentAblage()).isEmpty());
    // Without contacts in the log the closing report lists none and says so.
    const AmtsendeAkte akte = AmtsendeLesen(m(), id, AmtsendeGrund::Betreuerwechsel, d("15.02.2026"), d("10.03.2026"));
    ASSERT_EQ(akte.hindernis, QString());
    EXPECT_TRUE(akte.werte.kontakte.isEmpty());
    EXPECT_TRUE(SchlussberichtInhalt(akte.werte).contains("keine Kontakte erfasst"));
}

// The closing documents count the accounts on the day the office ended: a giro account
// from the statement's opening balance and the ledger's bookings, the cash book from its
// bookings; a later statement and a booking after the end do not count, an account
// without a dated balance is unknown, not 0,00.
TEST_F(Amtsende, TheClosingDocumentsCountTheAccountsOnTheEndDayFromTheLedger) {
    // The paragraphs are read from the ODT, so PDFs are not saved in this test.
    SetzePdfMitspeichern(false);
    const struct {
        AmtsendeGrund grund;
        const char *vorname;
        bool sparkonto; // with an account that has no dated balance
        // Each entry pairs a paragraph style and its text, separated by "|", as the absaetze
        // helper returns them.
        QStringList absaetze; // of the first document, in this order
    } faelle[] = {
        // By hand: giro 2.340,85 + 1.200,00 − 1.500,00 − 200,00 = 1.840,85; cash 200,00 − 125,35 = 74,65;
        // together 1.915,50 = 2.340,85 + 1.200,00 − 1.625,35.
        {AmtsendeGrund::Betreuerwechsel,
         "Wechsel",
         false,
         {"BA_Normal|Zeitraum: 01.02.2026 bis 28.02.2026 (seit der letzten Rechnungslegung)",
          "BA_Normal|Anfangsbestand zu Beginn des 01.02.2026: 2.340,85 €",
          "BA_Normal|Einnahmen vom 01.02.2026 bis 28.02.2026: 1.200,00 €",
          "BA_Normal|Ausgaben vom 01.02.2026 bis 28.02.2026: 1.625,35 €",
          "BA_Normal|Endbestand am 28.02.2026: 1.915,50 €",
          "BA_Small|Quelle der Zahlen: Buchungsjournal und Kontostände mit Datum",
          "BA_Small|Girokonto „Rente“ bei Sparkasse KölnBonn: Anfangsbestand 2.340,85 € aus Anfangssaldo Kontoauszug "
          "vom 01.02.2026 (Tagesbeginn)",
          "BA_Normal|Girokonto „Rente“ bei Sparkasse KölnBonn: 1.840,85 € am 28.02.2026 (Anfangssaldo Kontoauszug vom "
          "01.02.2026 (Tagesbeginn), dazu die Buchungen bis zum 28.02.2026)",
          "BA_Normal|Handkasse: 74,65 € am 28.02.2026 (alle Buchungen der Handkasse bis zum 28.02.2026)",
          "BA_Normal|Summe des erfassten Vermögens: 1.915,50 €"}},
        // An account without a dated balance: opening and closing balance unknown, not 0,00.
        {AmtsendeGrund::Betreuerwechsel,
         "Unbekannt",
         true,
         {"BA_Normal|Anfangsbestand zu Beginn des 01.02.2026: unbekannt (kein Kontostand mit Datum erfasst) "
          "[bitte ergänzen: Betrag]",
          "BA_Normal|Einnahmen vom 01.02.2026 bis 28.02.2026: 1.200,00 €",
          "BA_Normal|Endbestand am 28.02.2026: unbekannt (kein Kontostand mit Datum erfasst) [bitte ergänzen: Betrag]",
          "BA_Small|Sparkonto: Anfangsbestand unbekannt (kein Kontostand mit Datum erfasst)"}},
        {AmtsendeGrund::Tod,
         "Tod",
         true,
         {"BA_Normal|Stand: 28.02.2026",
          "BA_Normal|Girokonto „Rente“ bei Sparkasse KölnBonn: 1.840,85 € am 28.02.2026 (Anfangssaldo Kontoauszug vom "
          "01.02.2026 (Tagesbeginn), dazu die Buchungen bis zum 28.02.2026)",
          "BA_Normal|Handkasse: 74,65 € am 28.02.2026 (alle Buchungen der Handkasse bis zum 28.02.2026)",
          "BA_Normal|Sparkonto: unbekannt – kein Kontostand mit Datum bis zum 28.02.2026 erfasst (erfasster "
          "Kontostand ohne Datum: 500,00 €) [bitte ergänzen: Kontostand am 28.02.2026]",
          "BA_Normal|Summe des erfassten Vermögens: 1.915,50 € (ohne die Konten mit unbekanntem Stand)"}},
    };
    // The IDs keep counting across the three wards, so every account and booking ID is unique. All
    // rows are collected first, and each dataset is filled once below.
    int konto = 0, buchung = 0;
    QList<QVariantMap> konten, banken, salden, protokoll, zuordnung;
    for (const auto &f : faelle) {
        const int id = betreuter(f.vorname, "Mustermann", {{"Aktiv", true}});
        // The appointment on 01.02.2026 is why every period starts on 01.02.2026.
        gericht(id, {{"Name", "Amtsgericht Köln"}, {"BetreuungSEIT", d("01.02.2026")}});
        const int giro = ++konto, kasse = ++konto;
        konten << QVariantMap{{"KontoID", giro}, {"BetreuteID", id}, {"KontoArt", "Girokonto"}, {"Kreditinstitut", "Rente"}}
               << QVariantMap{{"KontoID", kasse}, {"BetreuteID", id}, {"KontoArt", "Handkasse"}};
        if (f.sparkonto)
            konten << QVariantMap{{"KontoID", ++konto}, {"BetreuteID", id}, {"KontoArt", "Sparkonto"}, {"KontoStand", 500.0}};
        banken << QVariantMap{{"KontoBankID", giro}, {"KontoID", giro}, {"Bank", "Sparkasse KölnBonn"}};
        // The statement's opening balance, and a later statement's closing balance that is no figure of the end day.
        salden << QVariantMap{{"BetreuteID", id}, {"KontoID", giro}, {"Datum", d("01.02.2026")}, {"Tagesbeginn", true},
                              {"Betrag", 2340.85}, {"Quelle", "Anfangssaldo Kontoauszug"}}
               << QVariantMap{{"BetreuteID", id}, {"KontoID", giro}, {"Datum", d("09.03.2026")}, {"Tagesbeginn", false},
                              {"Betrag", 9999.99}, {"Quelle", "Schlusssaldo Kontoauszug"}};
        // The 200,00 transfer is booked on both accounts and flagged Umbuchung. It moves each
        // balance but not the total, so income stays 1.200,00 and expenses are 1.500,00 + 125,35 =
        // 1.625,35.
        const struct {
            int konto;
            const char *tag;
            double ein, aus;
            const char *kategorie;
            bool umbuchung;
        } buchungen[] = {
            {giro, "03.02.2026", 1200, 0, "Rente/Pension", false},
            {giro, "10.02.2026", 0, 1500, "Heim- und Unterkunftskosten", false},
            {giro, "12.02.2026", 0, 200, "", true},
            {kasse, "12.02.2026", 200, 0, "", true},
            {kasse, "20.02.2026", 0, 125.35, "Barbetrag/Taschengeld an den Betreuten", false},
            {giro, "05.03.2026", 0, 50, "Krankheit und Pflege", false}, // after the end
        };
        for (const auto &b : buchungen) {
            ++buchung;
            // Each booking is tied to the ward through RechnungID, with a zero amount stored as
            // null. A matching assignment row gives its account, category and transfer flag.
            protokoll << QVariantMap{{"ID", buchung}, {"RechnungID", id}, {"Datum", QDateTime(d(b.tag), {})},
                                     {"Text", "Vorgang"}, {"Einnahme", b.ein ? QVariant(b.ein) : QVariant()},
                                     {"Ausgabe", b.aus ? QVariant(b.aus) : QVariant()}};
            zuordnung << QVariantMap{{"ZuordnungID", buchung}, {"BuchungID", buchung}, {"KontoID", b.konto},
                                     {"Kategorie", QString::fromUtf8(b.kategorie)}, {"Umbuchung", b.umbuchung}};
        }
    }
    setzeSaetze(m().cdsKonten, konten);
    setzeSaetze(KontoBankDataset(m()), banken);
    setzeSaetze(KontostaendeDataset(m()), salden);
    setzeSaetze(m().cdsBuchgProtok, protokoll);
    setzeSaetze(BuchungsZuordnungDataset(m()), zuordnung);

    for (const auto &f : faelle) {
        SCOPED_TRACE(f.vorname);
        ASSERT_TRUE(m().cdsBetreute->locate("Vorname", QString::fromUtf8(f.vorname)));
        // The end date is 28.02.2026, which lies between the last booking of 20.02.2026 and the
        // later booking and statement in March.
        const AmtsendeErgebnis e = beenden(m().cdsBetreute->fieldByName("BetreuteID")->asInteger(), f.grund, d("28.02.2026"));
        ASSERT_TRUE(e.beendet) << e.meldung.toStdString();
        // For a change of carer the closing account is the second document, after the closing
        // report. For the other reasons it is the inventory, the first document. value() gives an
        // empty path if the document is missing, and the checks then fail.
        const QStringList absaetze = this->absaetze(e.dokumente.value(f.grund == AmtsendeGrund::Betreuerwechsel ? 1 : 0));
        qsizetype ab = 0;
        for (const QString &a : f.absaetze) {
            const qsizetype wo = absaetze.indexOf(a, ab);
            EXPECT_GE(wo, 0) << a.toStdString() << "\n" << absaetze.join("\n").toStdString();
            ab = wo < 0 ? ab : wo;
        }
        // The closing balance of 9.999,99 on 09.03.2026 comes after the end and must not appear
        // anywhere.
        EXPECT_FALSE(absaetze.join("\n").contains("9.999,99")) << "a balance after the end";
        // The period has bookings, so the document must not say that it has no figures.
        EXPECT_FALSE(absaetze.join("\n").contains("Für diesen Zeitraum sind keine Zahlen"));
    }
}

} // namespace
