// The accounting commands reached through the main window's button and menu entry.
#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "documents/office.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class FinanzenFenster : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        setProgrammOrdnerForTesting(programm);
        setOfficeSuchorteForTesting(OfficeSuchorte{{}, testsupport::freshDir("ohne_office")});
        gLoadAllDataAttempted = false;
        setAnwendungBeendenForTesting([] {});
        modul = new TDataModule3;
        form = new TForm4;
        Dataset *b = modul->cdsBetreute;
        b->append();
        b->fieldByName("Vorname")->setValue(QString("Erika"));
        b->fieldByName("Nachname")->setValue(QString("Mustermann"));
        b->post(); // the after-scroll handler puts the details on her
        id = b->fieldByName("BetreuteID")->asInteger();
        modul->cdsAmtsgericht->append();
        modul->cdsAmtsgericht->fieldByName("NZS")->setValue(QString("52 XVII 123/24"));
        modul->cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDate(2024, 12, 31));
        modul->cdsAmtsgericht->post();
        for (int jahr : {2023, 2024}) {
            modul->cdsRechLegung->append(); // the ward's key comes from the new-record defaults
            modul->cdsRechLegung->fieldByName("Jahr")->setValue(jahr);
            modul->cdsRechLegung->fieldByName("Anfangsbestand")->setValue(jahr == 2024 ? 1000.0 : 1.0);
            modul->cdsRechLegung->fieldByName("Einnahmen")->setValue(500.0);
            modul->cdsRechLegung->fieldByName("Ausgaben")->setValue(200.0);
            modul->cdsRechLegung->post();
        }
    }
    void TearDown() override {
        delete form;
        delete modul;
        setAnwendungBeendenForTesting({});
        setOfficeSuchorteForTesting(std::nullopt);
        setProgrammOrdnerForTesting({});
    }

    RecordingMessages msgs;
    RecordingShell shell;
    RecordingFileDialogs dialoge;
    QString programm;
    TDataModule3 *modul = nullptr;
    TForm4 *form = nullptr;
    int id = 0;
};

TEST_F(FinanzenFenster, EndbestandButtonShowsTheYearAndSaves) {
    ASSERT_EQ(modul->cdsRechLegung->recordCount(), 2);
    form->findChild<QPushButton *>("ButtonRechLegungBerechnen")->click();
    EXPECT_EQ(form->findChild<QLineEdit *>("EditEndbestand")->text(), "1.300,00 €");
    ASSERT_FALSE(msgs.log.isEmpty());
    EXPECT_TRUE(msgs.log[0].text.startsWith("Abrechnung:\nRechnungsjahr: 2024\nAnfangsbestand: 1.000,00 €\n"))
        << msgs.log[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(DataDir() + "cdsRechLegung.xml"));
}

TEST_F(FinanzenFenster, ReportButtonAndDeclarationEntryWriteTheirDocuments) {
    const QString ordner = testsupport::freshDir("dokumente");
    dialoge.answers.enqueue(ordner + "/bericht");
    form->findChild<QPushButton *>("Button7")->click();
    EXPECT_TRUE(QFile::exists(ordner + "/bericht.odt")) << msgs.texts().join('\n').toStdString();
    ASSERT_EQ(dialoge.log.size(), 1);
    EXPECT_EQ(dialoge.log[0].request.title, "Rechnungslegung als ODT speichern");

    dialoge.answers.enqueue(ordner + "/erklaerung.odt");
    form->findChild<QAction *>("KontoSelbstverwaltung1")->trigger();
    EXPECT_TRUE(QFile::exists(ordner + "/erklaerung.odt")) << msgs.texts().join('\n').toStdString();
    ASSERT_EQ(dialoge.log.size(), 2);
    EXPECT_EQ(dialoge.log[1].request.title, "Erklärung zur Konto-Selbstverwaltung speichern");
    EXPECT_EQ(shell.starts.size(), 2);
}

} // namespace
