// A document written through the window offers to mark the deadline it answers done
// with that day, and the tasks of the court's order are typed on the court's tab; both
// from an empty data folder, with nothing set but what the windows set.
#include "appwintest.h"

#include "app/fristentabelle.h"
#include "documents/office.h"
#include "fakefiledialogs.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/aufgabenkreise.h"
#include "store/fristenliste.h"
#include "ui/dbcontrols.h"

#include <QAction>
#include <QFileInfo>

namespace {

class FensterFristDokument : public AppWinTest {
protected:
    void SetUp() override {
        AppWinTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        // No office program: the reports are finished without their PDF.
        ohneOffice();
    }

    // Login on the first start, the profile, a ward with court, appointment and period.
    KuravioFenster einrichten() {
        const KuravioFenster f = ErzeugeFenster();
        ersterStartMitProfil(f);
        // The documents go to a folder of this test, chosen in the profile.
        f.form4->Profil1Click();
        {
            RecordingFileDialogs dialoge;
            dialoge.answers.enqueue(testsupport::freshDir("fristdokument_akten"));
            kind<QPushButton>(f.form2, "ButtonDokumentOrdner")->click();
        }
        kind<QPushButton>(f.form2, "Button1")->click();
        TDataModule3 *m = f.dataModule;
        neuerSatz(f.form4, 0, "DBNavigator1", m->dsBetreute, {{"Vorname", "Erika"}, {"Nachname", "Mustermann"}});
        neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht,
                  {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 7/26"}, {"BetreuungSEIT", "31.12.2025"},
                   {"BerichtVon", "01.01.2026"}, {"BerichtBis", "31.12.2026"}});
        meldungen.log.clear();
        return f;
    }

    // The report command of the menu, its messages up to the question after it.
    void bericht(const KuravioFenster &f, const char *aktion, bool antwort) {
        meldungen.log.clear();
        meldungen.answers.enqueue(antwort);
        auto *a = f.form4->findChild<QAction *>(aktion);
        ASSERT_NE(a, nullptr) << aktion;
        a->trigger();
        ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(60000));
    }

    // The ward's entry of that kind as the deadline list holds it now.
    static std::optional<FristEintrag> eintrag(FristArt art) {
        for (const FristEintrag &e : FristenImZeitraum(clockToday()))
            if (e.art == art)
                return e;
        return std::nullopt;
    }
};

} // namespace

TEST_F(FensterFristDokument, BerichtBietetSeineFristAnUndJaMarkiertSieMitDemTag) {
    const KuravioFenster f = einrichten();
    ASSERT_NE(f.form4->TableFristen, nullptr);

    // The initial report, long overdue: asked, "Nein" leaves it open.
    bericht(f, "Anfangsbericht1", false);
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Der Anfangsbericht wurde erstellt")) << qPrintable(meldungen.log[0].text);
    EXPECT_EQ(meldungen.log[1].kind, RecordedMessage::Question);
    EXPECT_EQ(meldungen.log[1].text, QString::fromUtf8("Die Frist „Anfangsbericht mit Vermögensverzeichnis“ (fällig am "
                                                       "31.03.2026) als erledigt am 14.12.2026 markieren?"));
    ASSERT_TRUE(eintrag(FristArt::Anfangsbericht));
    EXPECT_FALSE(eintrag(FristArt::Anfangsbericht)->erledigt.isValid());

    // The yearly report, due on 31.12.2026: "Ja" marks it done today, the list shows it.
    bericht(f, "Jahresbericht1", true);
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(meldungen.log[1].text, QString::fromUtf8("Die Frist „Jahresbericht“ (fällig am 31.12.2026) als erledigt "
                                                       "am 14.12.2026 markieren?"));
    const std::optional<FristEintrag> jahr = eintrag(FristArt::Jahresbericht);
    ASSERT_TRUE(jahr);
    EXPECT_EQ(jahr->status, "erledigt am 14.12.2026");
    EXPECT_EQ(jahr->faellig, QDate(2026, 12, 31));
    // The tab's list shows it so.
    bool gezeigt = false;
    for (const FristEintrag &e : f.form4->TableFristen->eintraege())
        gezeigt = gezeigt || (e.art == FristArt::Jahresbericht && e.erledigt == QDate(2026, 12, 14));
    EXPECT_TRUE(gezeigt);
    // Saved like any change: the deadlines' file holds the mark at once.
    EXPECT_EQ(dateienMit("20261214"), QStringList("cdsFristen.xml"));

    // Written again, the next yearly report (a year after the one filed) is offered.
    bericht(f, "Jahresbericht1", false);
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(meldungen.log[1].text, QString::fromUtf8("Die Frist „Jahresbericht“ (fällig am 14.12.2027) als erledigt "
                                                       "am 14.12.2026 markieren?"));

    // A report refused for what the case lacks asks nothing.
    neuerSatz(f.form4, 0, "DBNavigator1", f.dataModule->dsBetreute, {{"Nachname", "Ohnegericht"}});
    bericht(f, "Jahresbericht1", true);
    ASSERT_EQ(meldungen.log.size(), 1) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Der Jahresbericht wurde nicht erstellt.")) << qPrintable(meldungen.log[0].text);
}

TEST_F(FensterFristDokument, AufgabenkreiseAufDemGerichtsreiterInEigenerDatei) {
    const KuravioFenster f = einrichten();
    TDataModule3 *m = f.dataModule;
    f.form4->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    auto *quelle = m->findChild<DataSource *>("dsAufgabenkreise");
    ASSERT_NE(quelle, nullptr);
    DBMemo *memo = nullptr;
    for (DBMemo *w : f.form4->findChildren<DBMemo *>())
        if (w->dataSource() == quelle && w->isVisible())
            memo = w;
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    tippeZeichen(memo, QString::fromUtf8("Vermögenssorge"));
    QTest::keyClick(memo, Qt::Key_Return);
    tippeZeichen(memo, QString::fromUtf8("Gesundheitssorge"));
    ASSERT_TRUE(commitPendingEdits());
    ASSERT_TRUE(f.form4->SaveAllData());
    const int id = m->cdsBetreuteBetreuteID->asInteger();
    EXPECT_EQ(AufgabenkreiseLesen(*m, id), QStringList({QString::fromUtf8("Vermögenssorge"), "Gesundheitssorge"}));
    // In a file of its own; the wards' file stays as older versions read it.
    EXPECT_EQ(dateienMit("Gesundheitssorge"), QStringList("cdsAufgabenkreise.xml"));

    // Another ward has none of them; back on the first, they show again.
    neuerSatz(f.form4, 0, "DBNavigator1", m->dsBetreute, {{"Vorname", "Max"}, {"Nachname", "Muster"}});
    f.form4->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    EXPECT_EQ(memo->toPlainText(), "");
    ASSERT_TRUE(m->cdsBetreute->locate("BetreuteID", id));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Vermögenssorge\nGesundheitssorge"));
}
