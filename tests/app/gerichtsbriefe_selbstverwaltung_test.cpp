// "Konto Selbstverwaltung": the ward's declaration for the court.
#include "../documents/finanzbrieftest.h"

#include "app/gerichtsbriefe.h"
#include "documents/kontoselbstverwaltung.h"
#include "documents/rechnungslegung.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// Tests the command that writes the ward's account self-management declaration as an ODT file. The
// fixture's betreuter, aufBetreuten and gericht calls seed a ward and its court record. A queued
// answer in dialoge stands for the file chosen in the save dialog. Each test then checks the
// dialog request, the messages in meldungen, the open requests in shell and the styled paragraphs
// that absaetze reads back. Setup must run in this order: ward, court record, dialog answer, then
// the command.
class KontoSelbstverwaltung : public FinanzBriefTest {};

TEST_F(KontoSelbstverwaltung, DeclarationOfTheCurrentWard) {
    // The birthday feeds the "geb. am" part of the person text, which appears both in the info
    // block and in the first sentence.
    const int id = betreuter("Jürgen", "Özdemir", {{"Geburtstag", QDate(1958, 11, 2)}});
    aufBetreuten(id);
    // With both BerichtVon and BerichtBis set, the period reads "vom ... bis ...". The sparse test
    // sets only BerichtBis and gets "bis zum ...".
    gericht(id, {{"Name", "Amtsgericht Siegburg"}, {"Strasse", "Neue Poststraße 16"}, {"PLZ", "53721"},
                 {"Ort", "Siegburg"}, {"NZS", "31 XVII 5/25"}, {"BerichtVon", QDate(2024, 1, 1)},
                 {"BerichtBis", QDate(2024, 12, 31)}});
    const QString datei = ausgabe + "/Erklaerung.odt";
    // The fake dialog returns queued answers in order. With nothing queued, the command behaves as
    // if the dialog was cancelled, as the third call in PreconditionsAndCancel shows.
    dialoge.answers.enqueue(datei);
    KontoSelbstverwaltungErstellen();

    ASSERT_EQ(dialoge.log.size(), 1);
    const FileDialogRequest &r = dialoge.log[0].request;
    EXPECT_EQ(r.title, "Erklärung zur Konto-Selbstverwaltung speichern");
    EXPECT_EQ(r.filter, "LibreOffice Writer Dokument (*.odt)|*.odt");
    EXPECT_EQ(r.defaultExtension, "odt");
    EXPECT_EQ(r.proposedName,
              "Konto_Selbstverwaltung_Jürgen_Özdemir_im_Berichtszeitraum_vom_01_2024_bis_31_12_2024.odt");
    // The initial folder lies under the user's documents location and joins last name, first name
    // and the ward id with underscores.
    EXPECT_EQ(r.initialFolder,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Kuravio/Özdemir_Jürgen_" + QString::number(id));
    EXPECT_EQ(meldungen.texts(),
              QStringList("Die Erklärung zur Konto-Selbstverwaltung wurde als LibreOffice-ODT erstellt und geöffnet:\n\n"
                          + datei));
    // Exactly one open request is made, and its target is the saved file itself.
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].target, datei);

    // A run of 46 underscores forms each blank line for place, date and signatures.
    const QString linie(46, '_');
    const QString person = "Jürgen Özdemir, geb. am 02.11.1958";
    // Each entry is "style|text" as absaetze returns it. The date line is compared as fixed text,
    // so it depends on the date the fixture supplies.
    const QStringList erwartet = {
        "BA_Small|An das",
        "BA_Small|Amtsgericht Siegburg",
        "BA_Small|Neue Poststraße 16",
        "BA_Small|53721 Siegburg",
        "BA_Normal|",
        "BA_Right|Datum: 10.03.2025",
        "BA_Title|Eigenerklärung zur Selbstverwaltung des Kontos",
        "BA_Info|Betreuungssache: " + person + "\nGeschäftszeichen: 31 XVII 5/25\n"
        "Zeitraum: im Berichtszeitraum vom 01.01.2024 bis 31.12.2024",
        "BA_Heading|Erklärung der betreuten Person",
        "BA_Normal|Sehr geehrte Damen und Herren,",
        "BA_Normal|ich, " + person + ", erkläre hiermit gegenüber dem Betreuungsgericht, dass ich im "
        "Berichtszeitraum vom 01.01.2024 bis 31.12.2024 mein Konto teilweise selbst genutzt habe.",
        "BA_Normal|Ich konnte im genannten Zeitraum mit meinem Geld im Alltag umgehen. Ich habe selbst Bargeld "
        "abgehoben, zum Beispiel am Geldautomaten oder auf andere übliche Weise. Außerdem habe ich selbst mit meiner "
        "Bankkarte bezahlt.",
        "BA_Normal|Die Bargeldabhebungen und Kartenzahlungen wurden von mir selbst vorgenommen. Ich habe das Geld "
        "für meine persönlichen Angelegenheiten und meinen täglichen Bedarf verwendet.",
        "BA_Normal|Mein Betreuer hat die übrigen Bankangelegenheiten geregelt. Dazu gehören insbesondere "
        "Überweisungen, Lastschriften und das Bezahlen von Rechnungen. Diese Zahlungen habe nicht ich selbst "
        "erledigt, sondern mein Betreuer im Rahmen der Betreuung.",
        "BA_Warn|Diese Erklärung soll dem Betreuungsgericht einfach zeigen: Bargeldabhebungen und Kartenzahlungen "
        "habe ich selbst gemacht. Überweisungen, Lastschriften und Rechnungen hat mein Betreuer für mich geregelt.",
        "BA_Heading|Meine Erklärung",
        "BA_Positive|Ich bestätige mit meiner Unterschrift, dass ich die Bargeldabhebungen und Kartenzahlungen im "
        "Berichtszeitraum selbst vorgenommen habe. Ich habe diesen Text gelesen beziehungsweise er wurde mir "
        "erklärt. Ich habe den Inhalt verstanden.",
        "BA_Normal|",
        "BA_Normal|Ort, Datum: " + linie,
        "BA_Normal|",
        "BA_Normal|" + linie,
        "BA_Normal|Unterschrift der betreuten Person",
        "BA_Normal|",
        "BA_Small|Optional zur Kenntnis genommen / beigefügt durch den Betreuer:",
        "BA_Small|" + linie,
        "BA_Small|Unterschrift Betreuer",
    };
    EXPECT_EQ(absaetze(datei), erwartet);
}

TEST_F(KontoSelbstverwaltung, SparseCourtRecordAndFallbacks) {
    // Empty names make the output fall back to "betreute Person" in both the proposed file name
    // and the info block.
    const int id = betreuter("", "");
    aufBetreuten(id);
    gericht(id, {{"BerichtBis", QDate(2024, 12, 31)}});
    // With succeed false the open fails, and the message switches to the created-but-not-opened
    // text.
    shell.succeed = false;
    // The answer has no extension, so the command appends ".odt". Both the message and the
    // read-back therefore use datei + ".odt".
    const QString datei = ausgabe + "/e";
    dialoge.answers.enqueue(datei);
    KontoSelbstverwaltungErstellen();
    EXPECT_EQ(dialoge.log[0].request.proposedName,
              "Konto_Selbstverwaltung_betreute_Person_im_Berichtszeitraum_bis_zum_31_12_2024.odt");
    EXPECT_EQ(meldungen.texts(), QStringList("Die ODT-Datei wurde erstellt, konnte aber nicht automatisch geöffnet "
                                             "werden:\n\n" + datei + ".odt"));
    const QStringList p = absaetze(datei + ".odt");
    // Without a court name the first address line is just "Amtsgericht". Without street, postcode
    // and town, the blank spacer follows directly.
    EXPECT_EQ(p.mid(0, 3), QStringList({"BA_Small|An das", "BA_Small|Amtsgericht", "BA_Normal|"}));
    // Without an NZS value the info block has no Geschäftszeichen line.
    EXPECT_TRUE(p.contains("BA_Info|Betreuungssache: betreute Person\nZeitraum: im Berichtszeitraum bis zum 31.12.2024"));
}

TEST_F(KontoSelbstverwaltung, PreconditionsAndCancel) {
    // With no ward selected, the message names the empty dataset and the command stops before any
    // dialog.
    KontoSelbstverwaltungErstellen();
    EXPECT_EQ(meldungen.texts(), QStringList("Kein aktueller Datensatz in cdsBetreute vorhanden."));
    meldungen.log.clear();
    const int id = betreuter("Hans", "Becker");
    aufBetreuten(id);
    KontoSelbstverwaltungErstellen();
    // A ward without a court record is refused the same way, and again no dialog is shown.
    EXPECT_EQ(meldungen.texts(), QStringList("Kein aktueller Datensatz in cdsAmtsgericht vorhanden."));
    EXPECT_TRUE(dialoge.log.isEmpty());

    meldungen.log.clear();
    gericht(id, {{"Name", "Amtsgericht Bonn"}});
    // Nothing is queued here, so the run writes nothing, reports nothing and starts nothing.
    KontoSelbstverwaltungErstellen(); // the dialog is cancelled
    EXPECT_EQ(dialoge.log.size(), 1);
    EXPECT_TRUE(meldungen.log.isEmpty());
    EXPECT_TRUE(shell.starts.isEmpty());

    // A path inside a folder that does not exist makes the write fail. This yields a single
    // message with the fixed prefix.
    dialoge.answers.enqueue(ausgabe + "/fehlt/e.odt");
    KontoSelbstverwaltungErstellen();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Fehler beim Erstellen der Konto-Selbstverwaltung:\n\n"));
}

// Both finance documents start alike: a ward switch of the details that fails stops
// the document and is reported, since it would otherwise show another ward's records.
TEST_F(KontoSelbstverwaltung, FailedSynchronisationIsReportedAndNoDocumentMade) {
    // Each case pairs a command with the prefix its failure message must start with. The report's
    // prefix ends in one line break, the declaration's in two.
    struct Fall {
        const char *was;
        void (*befehl)();
        QString meldung;
    };
    const Fall faelle[] = {
        {"declaration", KontoSelbstverwaltungErstellen, "Fehler beim Erstellen der Konto-Selbstverwaltung:\n\n"},
        {"accounting report", [] { RechnungslegungErstellen(); }, "Fehler beim Erstellen der Rechnungslegung:\n"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        const int id = betreuter("Hans", "Becker");
        aufBetreuten(id);
        gericht(id, {{"Name", "Amtsgericht Bonn"}});
        // Gives the accounting report a record for its year, so only the failed switch can stop
        // it.
        setzeSaetze(m().cdsRechLegung, {{{"BetreuteID", id}, {"Jahr", 2024}, {"Einnahmen", 1.0}}});
        // A pending account that cannot be posted: its check refuses it.
        const auto pruefung = m().cdsKonten->beforePost;
        m().cdsKonten->beforePost = [](Dataset &) { throw AppError("Die Kontoart fehlt."); };
        // Appending and setting a value leaves an unposted edit. The ward switch tries to post it,
        // and the refusing hook makes that fail.
        m().cdsKonten->append();
        m().cdsKontenKreditinstitut->setValue("Hausbank");
        meldungen.log.clear();
        dialoge.log.clear();

        f.befehl();
        // An empty dialog log shows the failure stopped the command before it asked for a file.
        EXPECT_TRUE(dialoge.log.isEmpty());
        ASSERT_EQ(meldungen.log.size(), 1);
        EXPECT_TRUE(meldungen.log[0].text.startsWith(f.meldung)) << meldungen.log[0].text.toStdString();
        EXPECT_TRUE(meldungen.log[0].text.contains("Die Kontoart fehlt.")) << meldungen.log[0].text.toStdString();
        // The pending record is discarded before the hook is restored, so the next pass starts
        // without an open edit.
        m().cdsKonten->cancel();
        m().cdsKonten->beforePost = pruefung;
    }
}

} // namespace
