// The scanned letter made for the tests goes through ocrmypdf: a PDF/A whose text
// holds the letter's words; a recognition ended by the user or the time limit says so;
// it runs one page at a time with Tesseract on one thread.
#include "basis/hintergrundende.h"
#include "documents/scannen.h"
#include "documents/texterkennung.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs one recognition to its end and returns the result: it starts the job, optionally cancels at
// once, then waits in a local event loop for the callback or for 180 seconds.
TexterkennungErgebnis erkenne(const QByteArray &inhalt, bool sofortAbbrechen = false) {
    std::optional<TexterkennungErgebnis> ergebnis;
    QEventLoop schleife;
    Texterkennung *t = Texterkennung::starte(inhalt, [&](const TexterkennungErgebnis &e) {
        ergebnis = e;
        schleife.quit();
    });
    if (t && sofortAbbrechen)
        t->abbrechen();
    // The callback may already have fired inside starte or abbrechen, for example on an immediate
    // refusal, and then waiting would only run into the timeout.
    if (!ergebnis) {
        QTimer::singleShot(180000, &schleife, &QEventLoop::quit);
        schleife.exec();
    }
    // Deletions queued with deleteLater during the run are carried out, so the job object is gone
    // before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // If no callback came, a failure with a reason is returned instead of an empty optional.
    return ergebnis.value_or(TexterkennungErgebnis{false, {}, {}, "kein Ergebnis"});
}

QByteArray scan() { return testsupport::readAll(testsupport::testDataDir() + "/post/rentenbescheid_scan.png"); }

TEST(Texterkennung, ScannedLetterBecomesSearchablePdfA) {
    // Without ocrmypdf installed the real recognition cannot run.
    if (TexterkennungProgramm().isEmpty())
        GTEST_SKIP() << "ocrmypdf fehlt";
    const QByteArray png = scan();
    ASSERT_FALSE(png.isEmpty());
    const TexterkennungErgebnis e = erkenne(png);
    ASSERT_TRUE(e.ok) << e.grund.toStdString();
    EXPECT_TRUE(e.pdfA.startsWith("%PDF"));
    // The pdfaid:part entry in the metadata marks the output as PDF/A.
    EXPECT_TRUE(e.pdfA.contains("pdfaid:part")) << "kein PDF/A";
    EXPECT_TRUE(e.text.contains("Rentenbescheid")) << e.text.toStdString();
    EXPECT_TRUE(e.text.contains("Widerspruch")) << e.text.toStdString();
}

TEST(Texterkennung, EndedByUserOrTimeLimitOrRefused) {
    if (TexterkennungProgramm().isEmpty())
        GTEST_SKIP() << "ocrmypdf fehlt";
    // Cancelling right after the start must report the cancellation text.
    TexterkennungErgebnis e = erkenne(scan(), true);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.grund, "Die Texterkennung wurde abgebrochen.");
    // A tiny limit the real scan cannot meet forces the time-limit path.
    setTexterkennungZeitlimitForTesting(1);
    e = erkenne(scan());
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.grund.contains("länger als")) << e.grund.toStdString();
    // Input that is not an image must fail with some reason.
    e = erkenne("<html>kein Brief</html>");
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.grund.isEmpty());
}

// A stand-in for ocrmypdf on the PATH records how it was called: on a busy machine
// Tesseract's threads, one per core for every page, competed for over a minute.
TEST(Texterkennung, OnePageAtATimeAndTesseractOnOneThread) {
    const QString bin = testsupport::freshDir("texterkennung_attrappe");
    const QString aufruf = bin + "/aufruf.txt";
    testsupport::writeAll(bin + "/ocrmypdf", "#!/bin/sh\n"
                                             "echo \"OMP_THREAD_LIMIT=$OMP_THREAD_LIMIT $*\" > '" + aufruf.toUtf8() + "'\n"
                                             "for a; do letztes=$a; done\n"
                                             "printf '%%PDF-1.7' > \"$letztes\"\n");
    QFile::setPermissions(bin + "/ocrmypdf", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH and any existing thread limit are saved so they can be restored after the run.
    const QByteArray pfad = qgetenv("PATH"), grenze = qgetenv("OMP_THREAD_LIMIT");
    qputenv("PATH", bin.toUtf8() + ":" + pfad);
    // A limit of 8 in the parent shows that the child is given 1 regardless.
    qputenv("OMP_THREAD_LIMIT", "8");
    const TexterkennungErgebnis e = erkenne(scan());
    qputenv("PATH", pfad);
    // An unset variable must be unset again, not restored as empty.
    if (grenze.isNull())
        qunsetenv("OMP_THREAD_LIMIT");
    else
        qputenv("OMP_THREAD_LIMIT", grenze);
    EXPECT_TRUE(e.ok) << e.grund.toStdString();
    const QString zeile = QString::fromUtf8(testsupport::readAll(aufruf)).trimmed();
    // The child must see a thread limit of 1 and get --jobs 1 as its first arguments.
    EXPECT_TRUE(zeile.startsWith("OMP_THREAD_LIMIT=1 --jobs 1 ")) << zeile.toStdString();
}

// Ending the program ends a recognition still running, with no report and no working
// folder left behind.
TEST(Texterkennung, EndedUnreportedWhenTheProgramEnds) {
    const QString bin = testsupport::freshDir("texterkennung_haengt");
    testsupport::writeAll(bin + "/ocrmypdf", "#!/bin/sh\ntouch '" + bin.toUtf8() + "/laeuft'\nsleep 300\n");
    QFile::setPermissions(bin + "/ocrmypdf", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray pfad = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + pfad);
    bool gemeldet = false;
    // QPointer becomes null when the job object is deleted, which the test checks after shutdown.
    QPointer<Texterkennung> t = Texterkennung::starte(scan(), [&](const TexterkennungErgebnis &) { gemeldet = true; });
    qputenv("PATH", pfad);
    ASSERT_TRUE(t);
    // Waits up to 400 × 50 ms, about 20 seconds, for the marker, processing events meanwhile.
    for (int i = 0; i < 400 && !QFile::exists(bin + "/laeuft"); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(bin + "/laeuft"));

    // Shutting down must delete the job, leave no background work counted, never call the
    // callback, even after pending events run, and leave no matching temp folder.
    HintergrundarbeitBeenden();
    EXPECT_TRUE(t.isNull());
    EXPECT_EQ(LaufendeHintergrundarbeitenForTesting(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(gemeldet);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({"Kuravio_ocr_*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
}

TEST(Scannen, FirstDeviceOfTheListing) {
    // The device name is read from between the backtick and the closing quote of the first line
    // only.
    EXPECT_EQ(ErsterScanner("device `genesys:libusb:001:004' is a Canon LiDE 220 flatbed scanner\n"
                            "device `v4l:/dev/video0' is a Noname camera virtual device\n"),
              "genesys:libusb:001:004");
    // A listing without a device line gives an empty name.
    EXPECT_EQ(ErsterScanner("No scanners were identified. If you were expecting something different,\n"), "");
}

} // namespace
