// The "Leistungen" tab from an empty data folder: a new ward, a payer and its decision
// entered through the window, and the objection deadline and the reminder for the next
// period (weeks set in the profile) in the deadline list with the dates counted by hand.
#include "appwintest.h"

#include "app/fristentabelle.h"
#include "app/uebersicht_gitter.h"
#include "basis/zipfile.h"
#include "documents/briefsatz.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "fakefiledialogs.h"
#include "platform/clock.h"
#include "store/kontaktdaten.h"
#include "akte/kategorien.h"
#include "app/buchungszuordnungleiste.h"
#include "store/datafiles.h"
#include "store/aktenlesen.h"
#include "store/leistungen.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"

#include <QComboBox>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class LeistungenFenster : public AppWinTest {
protected:
    void SetUp() override {
        AppWinTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
    static void waehle(QComboBox *c, int i) {
        c->setCurrentIndex(i);
        emit c->activated(i); // as the guardian's choice does
    }
    // A payer of the kind at `art` typed in on the tab.
    void traeger(QWidget *seite, int art, const QString &name, const QString &az, const QString &anschrift) {
        kind<DBNavigator>(seite, "DBNavigatorLeistungstraeger")->trigger(DBNavigator::Insert);
        waehle(kind<QComboBox>(seite, "DBComboBoxLeistungstraegerArt"), art);
        tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerName"), name);
        tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerAktenzeichen"), az);
        tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerAnschrift"), anschrift);
        kind<DBNavigator>(seite, "DBNavigatorLeistungstraeger")->trigger(DBNavigator::Post);
    }
};

} // namespace

TEST_F(LeistungenFenster, PayerAndDecisionEnteredGiveTheObjectionDeadline) {
    const KuravioFenster f = ErzeugeFenster();
    ersterStartMitBetreuter(f, "Erika", "Mustermann");
    if (HasFatalFailure())
        return;
    TDataModule3 *m = f.dataModule;
    meldungen.log.clear();
    // The profile: the courts' state and the next application four weeks before the end.
    f.form4->Profil1Click();
    auto *wochen = kind<QSpinBox>(f.form2, "SpinFolgeantragWochen");
    EXPECT_EQ(wochen->value(), 8);
    wochen->setValue(4);
    auto *land = kind<QComboBox>(f.form2, "ComboBundesland");
    land->setCurrentIndex(land->findText("Nordrhein-Westfalen"));
    kind<QPushButton>(f.form2, "Button1")->click();
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(FolgeantragWochen(), 4);

    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    QWidget *seite = kind<QWidget>(f.form4, "TabSheetLeistungen");
    ASSERT_GE(tabs->indexOf(seite), 0);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(seite)), "Leistungen");
    tabs->setCurrentWidget(seite);

    // The payer: kind chosen, name and file number typed.
    auto *tnav = kind<DBNavigator>(seite, "DBNavigatorLeistungstraeger");
    tnav->trigger(DBNavigator::Insert);
    auto *art = kind<QComboBox>(seite, "DBComboBoxLeistungstraegerArt");
    ASSERT_EQ(art->findText("Jobcenter"), 1);
    waehle(art, 1);
    tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerName"), "Jobcenter Köln");
    tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerAktenzeichen"), "962D123456");
    tnav->trigger(DBNavigator::Post);
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    // The decision: posted Fri 20.02.2026, made known Tue 24.02.2026 (fourth day),
    // objection until Tue 24.03.2026; the period ends Thu 30.04.2026.
    auto *bnav = kind<DBNavigator>(seite, "DBNavigatorBescheide");
    bnav->trigger(DBNavigator::Insert);
    auto *wahl = kind<QComboBox>(seite, "ComboBoxBescheidTraeger");
    ASSERT_EQ(wahl->count(), 2);
    EXPECT_EQ(wahl->itemText(1), "Jobcenter Köln (Jobcenter)");
    waehle(wahl, 1);
    tippe(kind<DBEdit>(seite, "DBEditBescheidGegenstand"), "Bürgergeld");
    tippe(kind<DBEdit>(seite, "DBEditBescheidAufgabeZurPost"), "20.02.26");
    tippe(kind<DBEdit>(seite, "DBEditBescheidZeitraumBis"), "30.04.2026");
    waehle(kind<QComboBox>(seite, "DBComboBoxBescheidStatus"), 0);
    bnav->trigger(DBNavigator::Post);
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    const QVector<akte::Bescheid> bescheide = BescheideLesen(*m, 0);
    ASSERT_EQ(bescheide.size(), 1);
    EXPECT_GT(bescheide[0].betreuteId, 0);
    EXPECT_EQ(bescheide[0].traegerId, LeistungstraegerLesen(*m, 0).value(0).id);
    EXPECT_TRUE(kind<QLabel>(seite, "LabelBescheidFristen")->text().contains("Widerspruchsfrist bis 24.03.2026"))
        << qPrintable(kind<QLabel>(seite, "LabelBescheidFristen")->text());

    // The overview names the ward's next deadline from its decisions.
    EXPECT_EQ(kind<QLabel>(f.form4, "LabelUebersichtLeistungsfristen")->text(),
              "Nächste Fristen aus Bescheiden:\nErika Mustermann: Widerspruchsfrist bis 24.03.2026 – Jobcenter Köln: "
              "Bürgergeld");

    StichtagListeAktualisierenSicher(f.form4);
    const FristenTabelle *liste = f.form4->TableFristen;
    ASSERT_NE(liste, nullptr);
    QStringList gefunden;
    for (const FristEintrag &e : liste->eintraege())
        gefunden << e.faellig.toString("dd.MM.yyyy") + " " + e.name + " " + e.artText;
    EXPECT_TRUE(gefunden.contains("24.03.2026 Erika Mustermann Widerspruchsfrist")) << qPrintable(gefunden.join('|'));
    // 4 weeks before 30.04.2026 is Thu 02.04.2026.
    EXPECT_TRUE(gefunden.contains("02.04.2026 Erika Mustermann Folgeantrag für den nächsten Bewilligungszeitraum"))
        << qPrintable(gefunden.join('|'));
}

namespace {

// The letters below the documents folder whose name starts with `anfang`.
QStringList briefe(const QString &anfang) {
    QStringList liste;
    QDirIterator it(DokumentAblage(), {anfang + "*.odt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        liste << it.next();
    liste.sort();
    return liste;
}

// A letter's text as the content part holds it, markup left out.
QString brieftext(const QString &pfad) {
    QString t = QString::fromUtf8(ZipReader(pfad).read("content.xml"));
    t.replace("<text:line-break/>", "\n");
    t.remove(QRegularExpression("<[^>]*>"));
    return t;
}

class LeistungsbriefeFenster : public LeistungenFenster {
protected:
    void SetUp() override {
        LeistungenFenster::SetUp();
        // No office program: the letters stand without a PDF and the test never waits.
        ohneOffice();
    }
    RecordingFileDialogs dialoge;
};

} // namespace

TEST_F(LeistungsbriefeFenster, NoticeOfAppointmentToThreePayersLoggedAndUnknownPlaceholderNamed) {
    const KuravioFenster f = ErzeugeFenster();
    ersterStartMitBetreuter(f, "Erika", "Mustermann");
    if (HasFatalFailure())
        return;
    TDataModule3 *m = f.dataModule;
    // The letters go to a documents folder of the test's own, chosen in the profile.
    f.form4->Profil1Click();
    dialoge.answers.enqueue(testsupport::freshDir("leistungsbriefe_akten"));
    kind<QPushButton>(f.form2, "ButtonDokumentOrdner")->click();
    kind<QPushButton>(f.form2, "Button1")->click();
    // The court's file number, the day of appointment and the tasks.
    neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht,
              {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 7/26"}, {"BetreuungSEIT", "02.02.2026"}});
    DBMemo *kreise = nullptr;
    for (DBMemo *w : f.form4->findChildren<DBMemo *>())
        if (w->dataSource() == m->findChild<DataSource *>("dsAufgabenkreise") && w->isVisible())
            kreise = w;
    ASSERT_NE(kreise, nullptr);
    kreise->setFocus();
    tippeZeichen(kreise, "Vermögenssorge");
    QTest::keyClick(kreise, Qt::Key_Return);
    tippeZeichen(kreise, "Behördenangelegenheiten");

    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    QWidget *seite = kind<QWidget>(f.form4, "TabSheetLeistungen");
    tabs->setCurrentWidget(seite);
    // The certificate as the guardian scanned it.
    const QString urkunde = programm + "/Urkunde.pdf";
    {
        QFile u(urkunde);
        ASSERT_TRUE(u.open(QIODevice::WriteOnly));
        u.write("%PDF-1.4 Bestellungsurkunde");
    }
    dialoge.answers.enqueue(urkunde);
    kind<QPushButton>(seite, "ButtonBestellungsurkundeWaehlen")->click();
    EXPECT_EQ(kind<DBEdit>(seite, "DBEditBestellungsurkunde")->text(), urkunde);
    traeger(seite, 0, "Stadt Köln – Sozialamt", "50-111/26", "Willy-Brandt-Platz 2, 50679 Köln");
    traeger(seite, 2, "Deutsche Rentenversicherung Rheinland", "12 150450 M 003", "Königsallee 71, 40215 Düsseldorf");
    traeger(seite, 3, "AOK Rheinland/Hamburg", "A123456789", "Kasernenstraße 61, 40213 Düsseldorf");
    meldungen.log.clear();

    kind<QPushButton>(seite, "ButtonBestellungsanzeigeAnAlle")->click();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.texts()[0].startsWith("Bestellungsanzeige: 3 von 3 Briefen erstellt")) << qPrintable(meldungen.texts()[0]);
    const QStringList liste = briefe("Bestellungsanzeige");
    ASSERT_EQ(liste.size(), 3) << qPrintable(liste.join('|'));
    const QStringList az{"50-111/26", "12 150450 M 003", "A123456789"};
    const QStringList ort{"50679 Köln", "Königsallee 71", "Kasernenstraße 61"};
    for (const QString &pfad : liste) {
        const QString text = brieftext(pfad);
        EXPECT_TRUE(text.contains("Erika Mustermann")) << qPrintable(text);
        EXPECT_TRUE(text.contains("mit Beschluss vom 02.02.2026 (Amtsgericht Köln, Aktenzeichen 52 XVII 7/26)"))
            << qPrintable(text);
        EXPECT_TRUE(text.contains("Vermögenssorge\nBehördenangelegenheiten")) << qPrintable(text);
        EXPECT_TRUE(text.contains("– Kopie der Bestellungsurkunde")) << qPrintable(text);
        QFile anlage(QFileInfo(pfad).path() + "/" + QFileInfo(pfad).completeBaseName() + "_Anlage_Bestellungsurkunde.pdf");
        ASSERT_TRUE(anlage.open(QIODevice::ReadOnly)) << qPrintable(anlage.fileName());
        EXPECT_EQ(anlage.readAll(), "%PDF-1.4 Bestellungsurkunde");
        int eigene = 0;
        for (int i = 0; i < 3; ++i)
            if (text.contains("Ihr Zeichen: " + az[i])) {
                ++eigene;
                EXPECT_TRUE(text.contains(ort[i])) << qPrintable(text);
                for (int j = 0; j < 3; ++j) {
                    if (j != i) {
                        EXPECT_FALSE(text.contains(az[j]) || text.contains(ort[j])) << qPrintable(text);
                    }
                }
            }
        EXPECT_EQ(eigene, 1) << qPrintable(text);
    }
    const QVector<akte::Kontakt> kontakte = KontakteLesen(*m, 0);
    ASSERT_EQ(kontakte.size(), 3);
    QStringList mit;
    for (const akte::Kontakt &k : kontakte) {
        mit << k.mit;
        EXPECT_EQ(k.art, "Brief/E-Mail");
        EXPECT_GT(k.betreuteId, 0);
        EXPECT_TRUE(k.notiz.startsWith("Bestellungsanzeige (Serienbrief): ")) << qPrintable(k.notiz);
    }
    EXPECT_EQ(mit, QStringList({"Stadt Köln – Sozialamt", "Deutsche Rentenversicherung Rheinland", "AOK Rheinland/Hamburg"}));

    // A template of the guardian's own with a placeholder the program does not know.
    const QString ordner = programm + "/Vorlagen";
    QDir().mkpath(ordner);
    brief::schreiben(brief::Form::Brief, ordner + "/Anfrage.odt",
                     brief::inhalt(brief::Form::Brief, {"office", "text"}, "",
                                   "<text:p>{{Betreuter}}, Kundennummer {{Kundennummer}}</text:p>"));
    dialoge.answers.enqueue(ordner);
    kind<QPushButton>(seite, "ButtonBriefvorlagenOrdner")->click();
    auto *wahl = kind<QComboBox>(seite, "ComboBoxBriefvorlage");
    const int eigene = wahl->findText("Eigene Vorlage: Anfrage");
    ASSERT_GE(eigene, 0);
    wahl->setCurrentIndex(eigene);
    meldungen.log.clear();
    kind<QPushButton>(seite, "ButtonBriefSchreiben")->click();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.texts()[0].contains("Die Vorlage „Anfrage“ enthält den unbekannten Platzhalter {{Kundennummer}}"))
        << qPrintable(meldungen.texts()[0]);
    EXPECT_TRUE(briefe("Anfrage").isEmpty());
    // A template put into the folder meanwhile is offered when the tab is shown again.
    QFile::copy(ordner + "/Anfrage.odt", ordner + "/Zweite.odt");
    tabs->setCurrentIndex(0);
    tabs->setCurrentWidget(seite);
    EXPECT_GE(wahl->findText("Eigene Vorlage: Zweite"), 0);

    // The program's own objection template goes to the payer the tab shows.
    wahl->setCurrentIndex(wahl->findText("Widerspruch"));
    meldungen.log.clear();
    kind<QPushButton>(seite, "ButtonBriefSchreiben")->click();
    const QStringList widerspruch = briefe("Widerspruch");
    ASSERT_EQ(widerspruch.size(), 1) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(brieftext(widerspruch[0]).contains("Ihr Zeichen: A123456789")) << qPrintable(brieftext(widerspruch[0]));
}

TEST_F(LeistungenFenster, CoPaymentsFromTheLedgerReachTheLimitOfAWardOnSocialAssistance) {
    const KuravioFenster f = ErzeugeFenster();
    ersterStartMitBetreuter(f, "Erika", "Mustermann");
    if (HasFatalFailure())
        return;
    TDataModule3 *m = f.dataModule;
    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    QWidget *seite = kind<QWidget>(f.form4, "TabSheetLeistungen");
    neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht,
              {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 7/26"}, {"BetreuungSEIT", "01.01.2026"},
               {"BerichtVon", "01.01.2026"}, {"BerichtBis", "31.12.2026"}});

    // Social assistance granted for 2026.
    tabs->setCurrentWidget(seite);
    traeger(seite, 0, "Stadt Köln", "50-111/26", "Willy-Brandt-Platz 2, 50679 Köln");
    kind<DBNavigator>(seite, "DBNavigatorBescheide")->trigger(DBNavigator::Insert);
    waehle(kind<QComboBox>(seite, "ComboBoxBescheidTraeger"), 1);
    tippe(kind<DBEdit>(seite, "DBEditBescheidGegenstand"), "Grundsicherung");
    tippe(kind<DBEdit>(seite, "DBEditBescheidZeitraumVon"), "01.01.2026");
    tippe(kind<DBEdit>(seite, "DBEditBescheidZeitraumBis"), "31.12.2026");
    waehle(kind<QComboBox>(seite, "DBComboBoxBescheidStatus"), 1);
    kind<DBNavigator>(seite, "DBNavigatorBescheide")->trigger(DBNavigator::Post);
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    // Two co-payments of 50,00 and 40,00 booked in their category.
    for (const auto &[tag, betrag] : {std::pair{"05.02.2026", "50,00"}, std::pair{"02.03.2026", "40,00"}}) {
        neuerSatz(f.form4, 5, "DBNavigator7", m->dsBuchgProtok, {{"Datum", tag}, {"Ausgabe", betrag}, {"Text", "Apotheke"}});
        QCoreApplication::processEvents(); // the bar follows the booking just posted
        QComboBox *wahl = f.form4->LeisteBuchungZuordnung->ComboBuchungKategorie;
        wahl->setCurrentIndex(wahl->findData(akte::kKategorieZuzahlungen));
        ASSERT_GE(wahl->currentIndex(), 0);
        emit wahl->activated(wahl->currentIndex());
    }
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    // 2 % of 12 × 563,00 = 135,12: 45,12 still to go.
    tabs->setCurrentWidget(seite);
    auto *stand = kind<QLabel>(seite, "LabelZuzahlungen");
    EXPECT_TRUE(stand->text().contains("Zuzahlungen 2026 laut Kassenbuch (Kategorie „Zuzahlungen Krankenversicherung“): 90,00 €"))
        << qPrintable(stand->text());
    EXPECT_TRUE(stand->text().contains("Belastungsgrenze 135,12 € (2 % von 6.756,00 €;")) << qPrintable(stand->text());
    EXPECT_TRUE(stand->text().contains("Bis zur Befreiung fehlen noch 45,12 €.")) << qPrintable(stand->text());

    // Chronically ill: 1 % = 67,56, reached.
    kind<DBCheckBox>(seite, "DBCheckBoxChronischKrank")->click();
    PostIfNeeded(LeistungsangabenDataset(*m));
    EXPECT_TRUE(stand->text().contains("Belastungsgrenze 67,56 € (1 % von 6.756,00 €;")) << qPrintable(stand->text());
    EXPECT_TRUE(stand->text().contains("Die Belastungsgrenze ist erreicht")) << qPrintable(stand->text());
    EXPECT_TRUE(ZuzahlungsstandLesen(*m, LeistungstraegerLesen(*m, 0).value(0).betreuteId, 2026).erreicht());
}
