// "An das Gericht senden...": the guardian picks documents and the court in the
// dialog, enters the court's code once, and gets a message folder that validates,
// recorded with the ward and opened; without a code the command names the court.
#include "appwintest.h"

#include "app/form2.h"
#include "app/gerichtspostempfang.h"
#include "app/kuravioapp.h"
#include "basis/hintergrundende.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "platform/clock.h"
#include "store/datafiles.h"
#include "store/fristenliste.h"
#include "store/gerichtspost.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QDialog>
#include <QTableWidget>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

class GerichtspostFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        ohneOffice();
        setClockForTesting(QDateTime(QDate(2026, 5, 4), QTime(10, 15)));
        oeffnen();
        // The guardian's name as the profile window keeps it.
        setze(modul->cdsUserDat, {{"Vorname", "Jana"}, {"Nachname", "Beispiel"}});
        // The ward and her court, entered through the window.
        form->show();
        neuerSatz(form, 0, "DBNavigator1", modul->dsBetreute,
                  {{"Vorname", "Erika"}, {"Nachname", "Mustermann"}});
        neuerSatz(form, 1, "DBNavigator2", modul->dsAmtsgericht, {{"Name", "Amtsgericht Köln"}, {"NZS", "XVII 123/26"}, {"BetreuungSEIT", "04.05.2025"}});
        ordner = BetreutenAblage();
        for (const char *name : {"Jahresbericht 2026.pdf", "Anlage.pdf"})
            QFile::copy(testsupport::testDataDir() + "/xjustiz/pdfa_mit_schrift.pdf", ordner + "/" + name);
    }
    static void setze(Dataset *ds, const QList<QPair<const char *, QString>> &werte) {
        if (!ds->isActive())
            ds->createDataSet();
        ds->append();
        for (const auto &[feld, wert] : werte)
            ds->fieldByName(QLatin1String(feld))->setValue(wert);
        ds->post();
    }
    // Triggers the command and fills the dialog as the guardian does.
    void sende(const std::function<void(QDialog *)> &ausfuellen) {
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ausfuellen(d);
            d->accept();
        });
        form->findChild<QAction *>("AnDasGerichtSenden1")->trigger();
        for (int i = 0; i < 600 && msgs.log.isEmpty(); ++i)
            QTest::qWait(50);
    }
    // "Gerichtspost einlesen..." with `datei`: the message is read on a thread of its own,
    // the dialog comes once it is read and is filled by `ausfuellen` (which closes it).
    // Returns when the command is through.
    void einlesen(const QString &datei, const std::function<void(QDialog *)> &ausfuellen) {
        dialoge.answers.enqueue(datei);
        QTimer warten;
        bool gezeigt = false;
        imDialog(warten, gezeigt, ausfuellen);
        const qsizetype vorher = msgs.log.size();
        form->findChild<QAction *>("GerichtspostEinlesen1")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return (gezeigt && !QApplication::activeModalWidget()) || msgs.log.size() > vorher; },
                        60000));
    }
    // The dialog runs its own loop: `warten` looks for it and hands it once to
    // `ausfuellen`, then closes it if still open; `gezeigt` tells that it came.
    static void imDialog(QTimer &warten, bool &gezeigt, const std::function<void(QDialog *)> &ausfuellen) {
        warten.setInterval(10);
        QObject::connect(&warten, &QTimer::timeout, [&warten, &gezeigt, ausfuellen] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || gezeigt)
                return;
            gezeigt = true;
            warten.stop();
            ausfuellen(d);
            if (d->isVisible())
                d->reject();
        });
        warten.start();
    }
    static void waehle(QDialog *d, const QStringList &namen) {
        auto *liste = d->findChild<QListWidget *>("ListeDokumente");
        // The order chosen: the annex after the report.
        for (int i = 0; i < namen.size(); ++i) {
            auto items = liste->findItems(namen[i], Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            liste->insertItem(i, liste->takeItem(liste->row(items[0])));
            liste->item(i)->setCheckState(Qt::Checked);
        }
    }

    RecordingShell shell;
    RecordingFileDialogs dialoge;
    QString ordner;
};

TEST_F(GerichtspostFenster, WithoutCodeTheCommandNamesTheCourt) {
    sende([](QDialog *d) { waehle(d, {"Anlage.pdf"}); });
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith(
        "Für das Gericht „Amtsgericht Köln“ ist keine Gerichtskennung (Codeliste GDS.Gerichte) eingetragen."))
        << msgs.texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(DataDir() + "Gerichtspost/2026-05-04_XVII_123-26_Schreiben"));

    // Entered once on the court tab, the code is the court's: the dialog shows it.
    auto *kennung = form->findChild<QLineEdit *>("EditGerichtKennung");
    ASSERT_NE(kennung, nullptr);
    form->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    tippe(kennung, "r3306");
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_EQ(msgs.texts()[1], "„r3306“ ist keine Gerichtskennung der Codeliste GDS.Gerichte (z. B. „R3306“).");
    EXPECT_EQ(kennung->text(), "");
    tippe(kennung, "R3306");
    kennung->clearFocus();
    EXPECT_EQ(GerichtsKennung(*modul, "Amtsgericht Köln"), "R3306");
    QString gezeigt;
    msgs.log.clear();
    sende([&](QDialog *d) {
        gezeigt = d->findChild<QLineEdit *>("EditGerichtsKennung")->text();
        waehle(d, {"Anlage.pdf"});
    });
    EXPECT_EQ(gezeigt, "R3306");
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Die Nachricht an das Amtsgericht Köln")) << msgs.texts()[0].toStdString();
}

TEST_F(GerichtspostFenster, WritesRecordsAndOpensTheMessage) {
    sende([](QDialog *d) {
        d->findChild<QLineEdit *>("EditGerichtsKennung")->setText("R3306");
        d->findChild<QLineEdit *>("EditArt")->setText("Jahresbericht");
        waehle(d, {"Jahresbericht 2026.pdf", "Anlage.pdf"});
    });
    const QString nachricht = QDir(DataDir()).filePath("Gerichtspost/2026-05-04_XVII_123-26_Jahresbericht");
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Die Nachricht an das Amtsgericht Köln (Aktenzeichen XVII 123/26) liegt bereit"))
        << msgs.texts()[0].toStdString();
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(QDir::cleanPath(shell.starts[0].target), QDir::cleanPath(nachricht));
    EXPECT_TRUE(QFileInfo::exists(nachricht + "/01_Jahresbericht_2026.pdf"));
    EXPECT_TRUE(QFileInfo::exists(nachricht + "/02_Anlage.pdf"));

    QProcess p;
    p.start("xmllint", {"--noout", "--nonet", "--schema",
                        testsupport::testDataDir() + "/xjustiz/3.6.2/xjustiz_0005_nachrichten_3_2.xsd",
                        nachricht + "/xjustiz_nachricht.xml"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The code is the court's from now on, and the message is recorded with the ward.
    EXPECT_EQ(GerichtsKennung(*modul, "Amtsgericht Köln"), "R3306");
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QVector<GerichtspostEintrag> post = GerichtspostDesBetreuten(*modul, id);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].dokumente, (QStringList{"01_Jahresbericht_2026.pdf", "02_Anlage.pdf"}));
    EXPECT_EQ(post[0].gesendet, QDate(2026, 5, 4));
    EXPECT_EQ(post[0].ordner, "Gerichtspost/2026-05-04_XVII_123-26_Jahresbericht");
}

// A document written for the ward is sent right from its list on the tab "Schriftverkehr":
// the dialog comes with it ticked and first, and the message sent shows in the list above.
TEST_F(GerichtspostFenster, SendsAWrittenDocumentFromItsList) {
    auto *reiter = form->findChild<QTabWidget *>("PageControl1");
    for (int i = 0; i < reiter->count(); ++i)
        if (reiter->tabText(i).remove('&') == "Schriftverkehr")
            reiter->setCurrentIndex(i);
    auto *dokumente = form->findChild<QTableWidget *>("TabelleDokumente");
    ASSERT_NE(dokumente, nullptr);
    QStringList namen;
    int anlage = -1;
    for (int r = 0; r < dokumente->rowCount(); ++r) {
        namen << dokumente->item(r, 0)->text();
        if (namen.last() == "Anlage.pdf")
            anlage = r;
    }
    EXPECT_EQ(namen.size(), 2) << namen.join(", ").toStdString();
    ASSERT_GE(anlage, 0);
    auto *senden = qobject_cast<QPushButton *>(dokumente->cellWidget(anlage, 2));
    ASSERT_NE(senden, nullptr);
    EXPECT_EQ(senden->text(), "An das Gericht senden...");

    QStringList liste;
    QTimer warten;
    bool gezeigt = false;
    imDialog(warten, gezeigt, [&](QDialog *d) {
        auto *l = d->findChild<QListWidget *>("ListeDokumente");
        for (int i = 0; i < l->count(); ++i)
            liste << l->item(i)->text() + (l->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]");
        d->findChild<QLineEdit *>("EditGerichtsKennung")->setText("R3306");
        d->accept();
    });
    senden->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !msgs.log.isEmpty(); }, 60000));
    EXPECT_EQ(liste, (QStringList{"Anlage.pdf [x]", "Jahresbericht 2026.pdf [ ]"}));
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Die Nachricht an das Amtsgericht Köln")) << msgs.texts()[0].toStdString();
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QVector<GerichtspostEintrag> post = GerichtspostDesBetreuten(*modul, id);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].dokumente, QStringList{"01_Anlage.pdf"});
    auto *tabelle = form->findChild<QTableWidget *>("TabelleSchriftverkehr");
    ASSERT_EQ(tabelle->rowCount(), 1);
    EXPECT_EQ(tabelle->item(0, 1)->text(), "Gesendet");
}

// The court's confirmation of receipt, entered on the tab "Schriftverkehr": its day is the
// filing day, the yearly report the message carried is done on it.
TEST_F(GerichtspostFenster, TheCourtsReceiptMarksTheReportDone) {
    QString art;
    sende([&](QDialog *d) {
        d->findChild<QLineEdit *>("EditGerichtsKennung")->setText("R3306");
        auto *bezug = d->findChild<QComboBox *>("ComboBeantwortet");
        bezug->setCurrentIndex(bezug->findText("Jahresbericht"));
        art = d->findChild<QLineEdit *>("EditArt")->text();
        waehle(d, {"Jahresbericht 2026.pdf"});
    });
    EXPECT_EQ(art, "Jahresbericht");
    msgs.log.clear();
    auto *reiter = form->findChild<QTabWidget *>("PageControl1");
    for (int i = 0; i < reiter->count(); ++i)
        if (reiter->tabText(i).remove('&') == "Schriftverkehr")
            reiter->setCurrentIndex(i);
    auto *tabelle = form->findChild<QTableWidget *>("TabelleSchriftverkehr");
    ASSERT_EQ(tabelle->rowCount(), 1);
    tabelle->setCurrentCell(0, 0);
    // The confirmation exported from the mailbox gives date and time.
    const QString bestaetigung = testsupport::freshDir("eingangsbestaetigung") + "/Eingangsbestaetigung.xml";
    testsupport::writeAll(bestaetigung, "<?xml version=\"1.0\"?><protokoll><zeile>Eingang auf dem Server: 05.05.2026 "
                                        "09:12:34</zeile></protokoll>");
    dialoge.answers.enqueue(bestaetigung);
    QDateTime gelesen;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton *>("ButtonEingangsbestaetigungDatei")->click();
        gelesen = d->findChild<QDateTimeEdit *>("EditEingangsbestaetigung")->dateTime();
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    form->findChild<QPushButton *>("ButtonEingangsbestaetigung")->click();
    EXPECT_EQ(gelesen, QDateTime(QDate(2026, 5, 5), QTime(9, 12, 34)));
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_EQ(msgs.texts()[0],
              "Eingang beim Gericht am 05.05.2026 um 09:12 Uhr vermerkt.\nDie Frist „Jahresbericht“ ist damit erledigt.");
    EXPECT_EQ(tabelle->item(0, 1)->text(), "Gesendet, Eingang 05.05.2026 09:12");
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    EXPECT_EQ(GerichtspostDesBetreuten(*modul, id)[0].eingangZeit, QDateTime(QDate(2026, 5, 5), QTime(9, 12, 34)));
    QStringList berichte;
    for (const FristEintrag &f : AlleFristen(QDate(2026, 5, 5)))
        if (f.art == FristArt::Jahresbericht)
            berichte << f.faellig.toString("dd.MM.yyyy") + " " + f.erledigt.toString("dd.MM.yyyy");
    EXPECT_TRUE(berichte.contains("04.05.2026 05.05.2026")) << berichte.join(" | ").toStdString();
}

// "Gerichtspost einlesen...": a message of the court the ward's record names, exported
// as a folder, is proposed for her, filed with her and listed in "Schriftverkehr"; the
// acknowledgement and the appeal deadline the guardian confirms go into the deadline list.
TEST_F(GerichtspostFenster, ReadsTheCourtsMessageFilesItAndListsTheDeadlines) {
    auto *kennung = form->findChild<QLineEdit *>("EditGerichtKennung");
    form->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    tippe(kennung, "R3306");
    kennung->clearFocus();
    const QString export_ = testsupport::freshDir("gerichtspost_export");
    QFile::copy(testsupport::testDataDir() + "/xjustiz/nachricht_vom_gericht.xml", export_ + "/xjustiz_nachricht.xml");
    QFile::copy(testsupport::testDataDir() + "/xjustiz/pdfa_mit_schrift.pdf", export_ + "/Beschluss_XVII_123-26.pdf");
    testsupport::writeAll(export_ + "/Anschreiben.pdf", "%PDF-1.7 Anschreiben");

    // The holidays are the court's state's, as the profile names it; without it no end is
    // proposed.
    QString vorgeschlagen, fristende;
    const auto lesen = [&](bool annehmen) {
        einlesen(export_ + "/xjustiz_nachricht.xml", [&, annehmen](QDialog *d) {
            EXPECT_EQ(d->findChild<QComboBox *>("ComboLand"), nullptr); // not chosen here
            vorgeschlagen = d->findChild<QComboBox *>("ComboBetreute")->currentText();
            d->findChild<QDateEdit *>("EditEingang")->setDate(QDate(2026, 4, 2));
            fristende = d->findChild<QLabel *>("LabelFristende")->text();
            if (annehmen)
                d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
    };
    lesen(false);
    EXPECT_TRUE(fristende.endsWith("Bitte im Profil das „Bundesland der Gerichte“ eintragen.")) << fristende.toStdString();
    {
        TForm2 profil;
        profil.show();
        profil.ComboBundesland->setCurrentIndex(profil.ComboBundesland->findText("Nordrhein-Westfalen"));
        profil.close();
    }
    lesen(true);
    EXPECT_EQ(vorgeschlagen, "Erika Mustermann");
    // Made known on 02.04.2026: one month, 02.05.2026 is a Saturday, so Monday.
    EXPECT_EQ(fristende.left(10), "04.05.2026") << fristende.toStdString();
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("2 Dokument(e) von Amtsgericht Köln, XVII 123/26 abgelegt (Eingang 02.04.2026)."))
        << msgs.texts()[0].toStdString();

    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QString ablage = DataDir() + "Betreute/" + QString::number(id) + "/Gerichtspost/2026/";
    EXPECT_EQ(testsupport::readAll(ablage + "Anschreiben.pdf"), "%PDF-1.7 Anschreiben");
    EXPECT_EQ(QFile::permissions(ablage + "Beschluss_XVII_123-26.pdf") & (QFile::ReadGroup | QFile::ReadOther), 0);
    auto *tabelle = form->findChild<QTableWidget *>("TabelleSchriftverkehr");
    ASSERT_NE(tabelle, nullptr);
    ASSERT_EQ(tabelle->rowCount(), 2);
    EXPECT_EQ(tabelle->item(0, 0)->text(), "02.04.2026");
    EXPECT_EQ(tabelle->item(0, 4)->text(), "Beschluss_XVII_123-26.pdf");

    const QList<FristEintrag> fristen = AlleFristen(QDate(2026, 4, 2));
    QStringList zeilen;
    for (const FristEintrag &f : fristen)
        if (f.art == FristArt::Empfangsbekenntnis || f.art == FristArt::Beschwerdefrist)
            zeilen << f.faellig.toString("dd.MM.yyyy") + " " + f.artText + " " + f.notiz;
    EXPECT_EQ(zeilen, (QStringList{"02.04.2026 Empfangsbekenntnis abgeben Amtsgericht Köln, XVII 123/26: "
                                   "Beschluss_XVII_123-26.pdf",
                                   "04.05.2026 Beschwerdefrist Amtsgericht Köln, XVII 123/26: Beschluss vom "
                                   "31.03.2026, bekannt gegeben am 02.04.2026"}));
}

// A file number no ward has: nothing is proposed, and the guardian's choice counts.
TEST_F(GerichtspostFenster, UnknownFileNumberTheGuardianChoosesTheWard) {
    const QString export_ = testsupport::freshDir("gerichtspost_unbekannt_export");
    QByteArray xml = testsupport::readAll(testsupport::testDataDir() + "/xjustiz/nachricht_vom_gericht.xml");
    testsupport::writeAll(export_ + "/xjustiz_nachricht.xml", xml.replace("XVII 123/26", "XVII 777/26"));
    QFile::copy(testsupport::testDataDir() + "/xjustiz/pdfa_mit_schrift.pdf", export_ + "/Beschluss_XVII_123-26.pdf");
    testsupport::writeAll(export_ + "/Anschreiben.pdf", "%PDF-1.7 Anschreiben");
    QString vorher;
    einlesen(export_ + "/xjustiz_nachricht.xml", [&](QDialog *d) {
        auto *wahl = d->findChild<QComboBox *>("ComboBetreute");
        vorher = wahl->currentText();
        wahl->setCurrentIndex(wahl->findText("Erika Mustermann", Qt::MatchStartsWith));
        d->findChild<QCheckBox *>("CheckBeschwerdefrist")->setChecked(false);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(vorher, "– bitte wählen –");
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QVector<GerichtspostEmpfang> empfang = GerichtspostEmpfangDesBetreuten(*modul, id);
    ASSERT_EQ(empfang.size(), 2);
    EXPECT_EQ(empfang[0].aktenzeichen, "XVII 777/26");
}

// The message is read on a thread of its own: the command returns at once, the window's
// events go on while it is read, a second start meanwhile is turned away, and the dialog
// comes once it is read.
TEST_F(GerichtspostFenster, ReadsTheMessageOffTheWindowsThread) {
    const QString export_ = testsupport::freshDir("gerichtspost_faden_export");
    QFile::copy(testsupport::testDataDir() + "/xjustiz/nachricht_vom_gericht.xml", export_ + "/xjustiz_nachricht.xml");
    QFile::copy(testsupport::testDataDir() + "/xjustiz/pdfa_mit_schrift.pdf", export_ + "/Beschluss_XVII_123-26.pdf");
    testsupport::writeAll(export_ + "/Anschreiben.pdf", "%PDF-1.7 Anschreiben");
    QSemaphore weiter;
    std::atomic<QThread *> leser{nullptr};
    setGerichtspostLeserForTesting([&](const QString &pfad) {
        leser = QThread::currentThread();
        weiter.tryAcquire(1, 60000); // held until the test has looked at the window
        return GerichtspostLesen(pfad);
    });
    dialoge.answers.enqueue(export_ + "/xjustiz_nachricht.xml");
    form->findChild<QAction *>("GerichtspostEinlesen1")->trigger();
    bool ereignis = false;
    QTimer::singleShot(0, [&] { ereignis = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ereignis && leser.load(); }, 60000));
    EXPECT_TRUE(ereignis);
    ASSERT_NE(leser.load(), nullptr);
    EXPECT_NE(leser.load(), QThread::currentThread());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(msgs.log.isEmpty());

    dialoge.answers.enqueue(export_ + "/xjustiz_nachricht.xml");
    form->findChild<QAction *>("GerichtspostEinlesen1")->trigger();
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Es wird gerade eine Nachricht des Gerichts eingelesen"));
    EXPECT_EQ(dialoge.answers.size(), 1); // not even asked for a file
    dialoge.answers.clear();

    QString aktenzeichen;
    bool gezeigt = false;
    QTimer warten;
    imDialog(warten, gezeigt, [&](QDialog *d) {
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->text() == "XVII 123/26")
                aktenzeichen = l->text();
    });
    weiter.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gezeigt && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_TRUE(gezeigt);
    EXPECT_EQ(aktenzeichen, "XVII 123/26");
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    EXPECT_TRUE(GerichtspostEmpfangDesBetreuten(*modul, id).isEmpty()); // cancelled: nothing filed
}

// Ending the program while the message is read waits for the reader: no thread
// outlives the end, and nothing it read reaches the windows that are going.
TEST_F(GerichtspostFenster, EndingTheProgramWaitsForTheReader) {
    QSemaphore begonnen, weiter;
    std::atomic_bool gelesen{false};
    setGerichtspostLeserForTesting([&](const QString &) -> GerichtspostNachricht {
        begonnen.release();
        weiter.tryAcquire(1, 60000);
        QThread::msleep(200); // still reading when the end comes
        gelesen = true;
        throw AppError("gelesen");
    });
    dialoge.answers.enqueue(testsupport::testDataDir() + "/xjustiz/nachricht_vom_gericht.xml");
    form->findChild<QAction *>("GerichtspostEinlesen1")->trigger();
    ASSERT_TRUE(begonnen.tryAcquire(1, 60000));
    weiter.release();

    KuravioFenster keine;
    ZerstoereFenster(keine);
    EXPECT_TRUE(gelesen) << "the end waited for the reader";
    EXPECT_EQ(LaufendeHintergrundarbeitenForTesting(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join('|').toStdString();
    setGerichtspostLeserForTesting({});
}

} // namespace
