/*
 * Tests for finding the LibreOffice program and opening ODT files with it. FakeSystem makes a
 * fresh folder tree and points the search at it, with two PATH folders and a root below which the
 * fixed install places are looked up. Its program() places small scripts there. RecordingShell
 * records each start instead of running it, and its succeed flag makes starts fail. Each check
 * runs the BA_ and AP_ entry points side by side so they are held to the same answer.
 */
#include "documents/office.h"

#include "testsupport.h"
#include "fakeservices.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A folder tree standing in for the system: PATH folders and the fixed places.
class FakeSystem {
public:
    // Each FakeSystem gets its own folder, so one case's programs cannot leak into the next.
    FakeSystem() : m_root(testsupport::freshDir("system")) {
        // The first list is the PATH folders in search order. The second value is the root under
        // which the fixed places (usr/lib, opt, snap) are sought.
        setOfficeSuchorteForTesting(OfficeSuchorte{{m_root + "/bin1", m_root + "/bin2"}, m_root});
    }

    // With executable false only the owner execute bit is dropped, so the file exists but must not
    // be picked.
    QString program(const QString &relative, bool executable = true) {
        const QString path = m_root + "/" + relative;
        // Nested paths such as opt/libreoffice7.6/program need their folders created first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::writeAll(path, "#!/bin/sh\n");
        QFile::setPermissions(path, executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The full path is returned because the finders report full paths.
        return path;
    }

private:
    QString m_root;
};

} // namespace

TEST(Office, SearchOrder) {
    struct Case {
        const char *name;
        QStringList present;
        const char *expected; // relative to the fake root, "" for none
    };
    // The cases spell out the priority. In PATH, the name comes first (soffice, then libreoffice,
    // then swriter), then folder order, which is why bin2/soffice beats bin1/libreoffice. After
    // PATH come usr/lib, then opt, then snap. Among opt folders the highest version wins by
    // number, not by text: 24.8 beats 24.2 and 7.6 even though "7" sorts after "2".
    const Case cases[] = {
        {"nothing", {}, ""},
        {"snap only", {"snap/bin/libreoffice"}, "snap/bin/libreoffice"},
        {"opt before snap", {"snap/bin/libreoffice", "opt/libreoffice7.6/program/soffice"}, "opt/libreoffice7.6/program/soffice"},
        {"newest opt first",
         {"opt/libreoffice7.6/program/soffice", "opt/libreoffice24.8/program/soffice", "opt/libreoffice24.2/program/soffice"},
         "opt/libreoffice24.8/program/soffice"},
        {"usr/lib before opt", {"opt/libreoffice24.8/program/soffice", "usr/lib/libreoffice/program/soffice"},
         "usr/lib/libreoffice/program/soffice"},
        {"PATH before fixed places", {"usr/lib/libreoffice/program/soffice", "bin2/swriter"}, "bin2/swriter"},
        {"soffice before libreoffice in any PATH folder", {"bin1/libreoffice", "bin2/soffice"}, "bin2/soffice"},
        {"libreoffice before swriter", {"bin1/swriter", "bin2/libreoffice"}, "bin2/libreoffice"},
        {"first PATH folder wins", {"bin1/soffice", "bin2/soffice"}, "bin1/soffice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem sys;
        QString expected;
        // Only the path matching the expected relative name is remembered. For "nothing" no path
        // matches, so expected stays empty.
        for (const QString &p : c.present) {
            const QString full = sys.program(p);
            if (p == c.expected)
                expected = full;
        }
        EXPECT_EQ(BA_FindLibreOfficeExe(), expected);
        EXPECT_EQ(AP_FindLibreOfficeExe(), expected);
        // Installed must be true exactly when a path was found.
        EXPECT_EQ(AP_LibreOfficeInstalliert(), !expected.isEmpty());
    }
}

TEST(Office, NonExecutableFilesDoNotCount) {
    FakeSystem sys;
    // This file would win under PATH priority if it counted, so getting the snap path proves the
    // non-executable file is skipped.
    sys.program("bin1/soffice", false);
    const QString snap = sys.program("snap/bin/libreoffice");
    EXPECT_EQ(BA_FindLibreOfficeExe(), snap);
}

TEST(Office, OpeningStartsTheOfficeProgramWithThePathAsOneArgument) {
    FakeSystem sys;
    const QString office = sys.program("bin1/soffice");
    RecordingShell shell;
    // The space and quotes check that the path reaches the program as one argument, unsplit and
    // unquoted.
    const QString doc = "/tmp/Mein Bericht \"1\".odt";
    EXPECT_TRUE(BA_OpenOdt(doc));
    EXPECT_TRUE(AP_OpenOdtMitLibreOffice(doc));
    // One start per call, both direct program starts of the same binary.
    ASSERT_EQ(shell.starts.size(), 2);
    for (const auto &s : shell.starts) {
        EXPECT_EQ(s.kind, RecordedStart::Program);
        EXPECT_EQ(s.target, office);
        EXPECT_EQ(s.arguments, QStringList{doc});
    }
    // A failed start must be reported as failure.
    shell.succeed = false;
    EXPECT_FALSE(BA_OpenOdt(doc));
}

// No program is created here, so nothing can be found.
TEST(Office, WithoutOfficeProgram) {
    FakeSystem sys;
    RecordingShell shell;
    // BA_OpenOdt falls back to opening the file itself, recorded as a File start.
    EXPECT_TRUE(BA_OpenOdt("/tmp/a.odt")) << "the desktop's default handler";
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].kind, RecordedStart::File);
    EXPECT_EQ(shell.starts[0].target, "/tmp/a.odt");

    // AP_OpenOdtMitLibreOffice has no fallback and refuses without starting anything.
    EXPECT_FALSE(AP_OpenOdtMitLibreOffice("/tmp/a.odt"));
    EXPECT_EQ(shell.starts.size(), 1) << "nothing started";

    shell.succeed = false;
    EXPECT_FALSE(BA_OpenOdt("/tmp/a.odt"));
}
