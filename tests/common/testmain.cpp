// Test main: every test process runs in its own temporary folder with HOME and the
// XDG folders pointing into it, the German locale pinned, and a Qt application object;
// every test starts and leaves with the process-wide state reset (prozesszustand.h).
#include <gtest/gtest.h>

#include "prozesszustand.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef KURAVIO_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#include <QDir>
#include <QFile>

namespace {
// Around each test: before the fixture is made and after it is gone.
class ZustandZuruecksetzen : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { testsupport::prozessZustandZuruecksetzen(); }
    void OnTestEnd(const ::testing::TestInfo &) override { testsupport::prozessZustandZuruecksetzen(); }
};
} // namespace

int main(int argc, char **argv) {
    QTemporaryDir sandbox(QDir::tempPath() + "/kuravio-test-XXXXXX");
    if (!sandbox.isValid())
        return 2;
    const QByteArray root = sandbox.path().toLocal8Bit();
    for (const char *sub : {"home", "data", "config", "cache", "runtime", "tmp"})
        QDir().mkpath(sandbox.path() + "/" + sub);
    QFile::setPermissions(sandbox.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("KURAVIO_TEST_SANDBOX", root);
    qputenv("HOME", root + "/home");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    qputenv("TMPDIR", root + "/tmp");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    TestApp app(argc, argv);
    TestApp::setApplicationName("Kuravio");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ZustandZuruecksetzen);
    return RUN_ALL_TESTS();
}
