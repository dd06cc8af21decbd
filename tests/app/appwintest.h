#pragma once
// Shared set-up for the tests of the start, the login window and the profile window:
// a program folder of its own per test, recorded messages and shell, the end of the
// program recorded instead of performed, and fresh program-wide flags.
#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/form2.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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

// The owner, group and other rights of a file or folder.
inline QFileDevice::Permissions modusVon(const QString &pfad) {
    const QFileDevice::Permissions alle = QFile::permissions(pfad);
    return alle & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther | QFileDevice::ExeOther);
}

class AppWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
        setProgrammOrdnerForTesting(programm);
        daten = PortableDataDir();
        gLoadAllDataAttempted = false;
        gProgrammBeendenLaeuft = false;
        setAnwendungBeendenForTesting([this] { ++beendet; });
    }
    void TearDown() override {
        ZerstoereFenster();
        setAnwendungBeendenForTesting({});
        setProgrammOrdnerForTesting({});
        gLoadAllDataAttempted = false;
        gProgrammBeendenLaeuft = false;
    }

    template <typename T = QWidget>
    static T *kind(QWidget *fenster, const char *name) {
        T *w = fenster ? fenster->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static void anmelden(TForm1 *form1, const QString &benutzer, const QString &passwort) {
        kind<QLineEdit>(form1, "Edit1")->setText(benutzer);
        kind<QLineEdit>(form1, "Edit2")->setText(passwort);
        kind<QPushButton>(form1, "Button1")->click();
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
    QString programm;
    QString daten; // the data folder, with a trailing "/"
    int beendet = 0; // how often the program was asked to end
};
