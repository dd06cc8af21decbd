#pragma once
// Shared set-up for the window tests: the run of the program (AppWinTest) and the main
// window alone (HauptfensterTest), each on a program folder of its own per test, with
// recorded messages and the end of the program counted instead of performed. The
// process-wide state is reset before and after every test by the test main
// (prozesszustand.h).
#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/form2.h"
#include "app/form4.h"
#include "app/form4_schluessel.h"
#include "app/gerichtspostempfang.h"
#include "app/kuravioapp.h"
#include "app/vonwindows.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "documents/texterkennung.h"
#include "platform/clock.h"
#include "store/store.h"
#include "views/kontaktaktionen.h"
#include "testsupport.h"
#include "dokumentewievorgefunden.h"
#include "fakeservices.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// Types text key by key, also letters beyond ASCII.
inline void tippeZeichen(QWidget *w, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The writable edit box of the main window bound to `feld` of `quelle`, on the tab shown.
inline DBEdit *feldIn(QWidget *fenster, DataSource *quelle, const char *feld) {
    for (DBEdit *e : fenster->findChildren<DBEdit *>())
        if (e->dataSource() == quelle && e->dataField() == QLatin1String(feld) && !e->link().controlReadOnly() &&
            e->isVisible())
            return e;
    ADD_FAILURE() << "kein Eingabefeld für " << feld;
    return nullptr;
}

// Types into a box and finishes with Return, which writes the value as leaving the box does.
inline void tippe(QLineEdit *e, const QString &text) {
    if (!e)
        return;
    e->selectAll();
    tippeZeichen(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// A new record on the tab `seite`: inserted through the navigator, typed into the
// boxes, posted through the navigator.
inline void neuerSatz(QWidget *fenster, int seite, const char *navigator, DataSource *quelle,
               const QList<std::pair<const char *, QString>> &werte) {
    fenster->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(seite);
    auto *nav = fenster->findChild<DBNavigator *>(QString::fromLatin1(navigator));
    ASSERT_NE(nav, nullptr) << navigator;
    nav->trigger(DBNavigator::Insert);
    for (const auto &[feld, wert] : werte)
        tippe(feldIn(fenster, quelle, feld), wert);
    nav->trigger(DBNavigator::Post);
    ASSERT_EQ(quelle->dataSet()->state(), DatasetState::Browse);
}

// The owner, group and other rights of a file or folder.
inline QFileDevice::Permissions modusVon(const QString &pfad) {
    const QFileDevice::Permissions alle = QFile::permissions(pfad);
    return alle & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A folder of its own for the running test, named after it.
inline QString ordnerDesTests() {
    return testsupport::freshDir(
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
}

// The program's windows still open (login, main, profile window), by name.
inline QStringList offeneFenster() {
    QStringList namen;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TForm1 *>(w) || qobject_cast<TForm2 *>(w) || qobject_cast<TForm4 *>(w))
            namen << w->objectName();
    return namen;
}
// The main window of the run, or nullptr.
inline TForm4 *hauptfenster() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *haupt = qobject_cast<TForm4 *>(w))
            return haupt;
    return nullptr;
}

// The child `name` of a window; a failure when it is missing.
template <typename T = QWidget>
T *kind(QWidget *fenster, const char *name) {
    T *w = fenster ? fenster->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// LibreOffice is not found: the search places lie in an empty folder.
inline void ohneOffice() { setOfficeSuchorteForTesting(OfficeSuchorte{{}, testsupport::freshDir("ohne_office")}); }

class AppWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = ordnerDesTests();
        setProgrammOrdnerForTesting(programm);
        daten = PortableDataDir();
        setAnwendungBeendenForTesting([this] { ++beendet; });
    }
    void TearDown() override { ZerstoereFenster(); }

    static void anmelden(TForm1 *form1, const QString &benutzer, const QString &passwort) {
        kind<QLineEdit>(form1, "Edit1")->setText(benutzer);
        kind<QLineEdit>(form1, "Edit2")->setText(passwort);
        kind<QPushButton>(form1, "Button1")->click();
    }

    // The first start on an empty data folder: the login made and used, then the profile
    // with the guardian's name. The messages of the way are cleared.
    void ersterStartMitProfil(const KuravioFenster &f) {
        f.form1->show();
        meldungen.answers.enqueue(true);
        anmelden(f.form1, "betreuerin", "Geheim-2026");
        anmelden(f.form1, "betreuerin", "Geheim-2026");
        ASSERT_TRUE(f.form4->isVisible()) << qPrintable(meldungen.texts().join('|'));
        meldungen.log.clear();
        f.form4->Profil1Click();
        tippe(kind<DBEdit>(f.form2, "DBEditVorname"), "Berta");
        tippe(kind<DBEdit>(f.form2, "DBEditNachname"), "Betreuer");
        kind<QPushButton>(f.form2, "Button1")->click();
    }

    // The first start with the profile, then a new ward typed in on the first tab.
    void ersterStartMitBetreuter(const KuravioFenster &f, const QString &vorname, const QString &nachname) {
        ersterStartMitProfil(f);
        if (HasFatalFailure())
            return;
        neuerSatz(f.form4, 0, "DBNavigator1", f.dataModule->dsBetreute, {{"Vorname", vorname}, {"Nachname", nachname}});
    }

    // Every file below the data folder whose content holds `text`.
    QStringList dateienMit(const QByteArray &text) const {
        QStringList treffer;
        QDirIterator it(daten, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString pfad = it.next();
            if (testsupport::readAll(pfad).contains(text))
                treffer << QDir(daten).relativeFilePath(pfad);
        }
        return treffer;
    }

    RecordingMessages meldungen;
    RecordingShell shell;
    StandardDokumenteWieVorgefunden dokumente;
    QString programm;
    QString daten; // the data folder, with a trailing "/"
    int beendet = 0; // how often the program was asked to end
};

// The main window alone, as the program's start makes it, on an empty data folder of
// its own per test, with recorded messages. A test's fixture makes the data module and
// the window with oeffnen() once its stand-ins are in place (a fixed "now", no office, …).
class HauptfensterTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = ordnerDesTests();
        setProgrammOrdnerForTesting(programm);
        setAnwendungBeendenForTesting([this] { ++beendet; });
    }
    void TearDown() override { schliessen(); }

    // Makes the main window (and the data module, unless the test made it): it loads
    // the data folder, as at the program's start.
    TForm4 *oeffnen() {
        gLoadAllDataAttempted = false;
        if (!modul)
            modul = new TDataModule3;
        form = new TForm4(&satz);
        satz.form4 = form;
        return form;
    }
    // Frees the window and the data module, as the end of a run does (nothing is saved).
    void schliessen() {
        delete form;
        delete modul;
        form = nullptr;
        modul = nullptr;
    }
    // The next start on the same data folder.
    TForm4 *neuStarten() {
        schliessen();
        return oeffnen();
    }
    // The file `name` in the data folder.
    QString datei(const QString &name) const { return programm + "/DATA/" + name; }

    RecordingMessages msgs;
    QString programm;
    TDataModule3 *modul = nullptr;
    TForm4 *form = nullptr;
    KuravioFenster satz; // the windows the main window reaches
    int beendet = 0; // how often the program was asked to end
};
