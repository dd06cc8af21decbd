// A full medium under every kind of file the guardian keeps: the data files, the
// backup and its restore, a document and the key backup. The previous file stays as it
// was, the failure is reported with the system's reason, nothing claims success.
#include "views/xmlbackup.h"

#include "basis/apperror.h"
#include "datensaetze.h"
#include "documents/odtpaket.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "platform/protection.h"
#include "protect/protect.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace {

using testsupport::Voll;

// Parameterised by the kind of full medium; one test walks all file kinds, so each case rebuilds
// its state through frisch() rather than through SetUp.
class VollerDatentraegerTest : public ::testing::TestWithParam<Voll> {
protected:
    // Gives a case a new program folder and a new data module with its data loaded, so one case's
    // files and records cannot reach the next.
    void frisch() {
        modul.reset();
        programm = testsupport::freshDir("voll");
        setProgrammOrdnerForTesting(programm);
        // Cleared so that a flag left by an earlier case does not carry over to this module's
        // load.
        gLoadAllDataAttempted = false;
        modul = std::make_unique<TDataModule3>();
        ::LoadAllData();
        // The folder lies below the program folder, which is the folder handed to
        // aufVollemDatentraeger, so documents and the key backup sit on the same medium as the
        // data files.
        ablage = programm + "/ablage/";
        QDir().mkpath(ablage);
        // What a child consumed is still queued here.
        meldungen.log.clear();
        meldungen.answers.clear();
    }
    // Only the clock is fixed here; the folder and the module are made per case in frisch().
    void SetUp() override { setClockForTesting(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53))); }
    void TearDown() override {
        modul.reset();
    }

    // Replaces the wards with one record per surname, with IDs counting from 1 in list order:
    // {"Albers", "Zander"} gives ID 1 Albers and ID 2 Zander, because size() is read before each
    // append.
    void betreute(const QStringList &namen) {
        QList<QVariantMap> saetze;
        for (const QString &n : namen)
            saetze.append({{"BetreuteID", saetze.size() + 1}, {"Vorname", "Anna"}, {"Nachname", n}});
        setzeSaetze(modul->cdsBetreute, saetze);
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm, ablage;
};

// One kind of file that the program writes; vorbereiten runs in the test process and tun runs on
// the full medium.
struct Fall {
    const char *name;
    QString ziel;                          // below the program folder: its bytes must stay
    std::function<void()> vorbereiten;    // here, before the medium is full
    std::function<QString()> tun;         // in the child: what the program reported
    QString erwartet;                      // part of the report; %1 the system's reason
    QString nichtErwartet;                 // what must not be claimed
};

TEST_P(VollerDatentraegerTest, ThePreviousFileStaysAndTheRealReasonIsReported) {
    // %1 becomes the system's reason and %2 the archive's full path, both filled in where the
    // report is checked.
    const QString backupGrund = "Fehler beim Erstellen des XML-Backups:\nDas ZIP-Archiv %2 konnte nicht geschrieben werden: %1";
    const QList<Fall> faelle = {
        {"Datendateien", "DATA/cdsBetreute.xml",
         [&] {
             // Saving one ward first puts a data file on disk; the second ward exists only in
             // memory and must not reach that file.
             betreute({"Albers"});
             ASSERT_TRUE(SaveAllData());
             betreute({"Albers", "Zander"});
         },
         [&] {
             QStringList fehler;
             // The error list collects the per-dataset message that the report is checked against.
             const bool gespeichert = SaveAllData(&fehler);
             return QString(gespeichert ? "gespeichert|" : "nicht gespeichert|") + fehler.join('\n');
         },
         "nicht gespeichert|Fehler beim Speichern von cdsBetreute: Die Datei %2 kann nicht geschrieben werden: %1", {}},
        {"Backup", "ablage/Backup.zip",
         [&] {
             betreute({"Albers"});
             ASSERT_TRUE(SaveAllData());
             // Gives the target an existing archive whose bytes must survive the failed backup.
             testsupport::writeAll(ablage + "Backup.zip", "das vorige Archiv");
         },
         [&] { return XMLBackupErstellen([&] { return ablage + "Backup.zip"; }); },
         backupGrund, "erfolgreich"},
        {"Wiederherstellen", "DATA/cdsBetreute.xml",
         [&] {
             betreute({"Albers"});
             ASSERT_TRUE(SaveAllData());
             // A valid archive made from the saved file, so the restore gets as far as writing and
             // its failure is not an unreadable entry.
             ZipWriter zip(ablage + "Backup.zip");
             zip.addFile("cdsBetreute.xml", programm + "/DATA/cdsBetreute.xml", ZipMethod::Deflated);
             zip.close();
         },
         [&] {
             // The question callback always answers yes, so the restore goes on to replace files.
             return XMLBackupWiederherstellen(StandardRestoreSchritte(), ablage + "Backup.zip",
                                              [](const QString &) { return true; })
                 .join('\n');
         },
         "Fehler beim Wiederherstellen des XML-Backups:\nDie Datei ", "keine lesbare Datendatei"},
        {"Dokument", "ablage/Bericht.odt", [&] { testsupport::writeAll(ablage + "Bericht.odt", "das vorige Dokument"); },
         [&] {
             // The document writer reports failure by throwing AppError, and its text becomes the
             // report.
             try {
                 BA_CreateOdtA4(ablage + "Bericht.odt", "Bericht über das Jahr");
             } catch (const AppError &e) {
                 return e.text();
             }
             return QString("geschrieben");
         },
         " nicht geschrieben werden: %1", {}},
        {"Schlüsselsicherung", "ablage/Schluessel.kuraviokey",
         [&] {
             ASSERT_GE(protection::keyCount(), 1); // the key itself is made before the medium is full
             testsupport::writeAll(ablage + "Schluessel.kuraviokey", "die vorige Sicherung");
         },
         [&] {
             QString fehler;
             const bool ok = SchluesselExportieren(ablage + "Schluessel.kuraviokey", "Passphrase-42", &fehler);
             return QString(ok ? "geschrieben|" : "nicht geschrieben|") + fehler;
         },
         "nicht geschrieben|Die Schlüsselsicherung konnte nicht geschrieben werden:\nDie Datei %2 kann nicht "
         "geschrieben werden: %1",
         {}},
    };
    // The system's reason for this kind of full medium; every report must contain it.
    const QString grund = testsupport::vollGrund(GetParam());
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // Must run before vorbereiten, because it replaces the module and the folder that
        // vorbereiten writes into.
        frisch();
        f.vorbereiten();
        const QString ziel = programm + "/" + f.ziel;
        const QByteArray vorher = testsupport::readAll(ziel);
        // A missing or empty file would let the "unverändert" check pass without proving anything.
        ASSERT_FALSE(vorher.isEmpty());
        // The lambda's first line says whether the target's bytes changed, and the rest is the
        // program's report, sent back as UTF-8 bytes; an empty result means the medium could not
        // be set up.
        const auto antwort = testsupport::aufVollemDatentraeger(GetParam(), programm, [&] {
            const QString bericht = f.tun();
            return ((testsupport::readAll(ziel) == vorher ? "unverändert\n" : "verändert\n") + bericht).toUtf8();
        });
        // GTEST_SKIP returns from the whole test, so the later cases are skipped as well.
        if (!antwort)
            GTEST_SKIP() << "Ein tmpfs kann hier nicht eingehängt werden (kein root oder kein mount).";
        const QString text = QString::fromUtf8(*antwort);
        EXPECT_TRUE(text.startsWith("unverändert\n")) << qPrintable(text);
        // For the data-file case, %2 becomes programm + "/DATA/cdsBetreute.xml", the path named in
        // the store's message.
        EXPECT_TRUE(text.contains(QString(f.erwartet).replace("%1", grund).replace("%2", ziel))) << qPrintable(text);
        EXPECT_TRUE(text.contains(grund)) << qPrintable(text);
        // An empty nichtErwartet means nothing is forbidden for that case.
        EXPECT_TRUE(f.nichtErwartet.isEmpty() || !text.contains(f.nichtErwartet)) << qPrintable(text);
    }
}

// Runs the whole set of cases once per kind of full medium, and each instance is named by
// vollName.
INSTANTIATE_TEST_SUITE_P(Voll, VollerDatentraegerTest, ::testing::Values(Voll::Dateigrenze, Voll::Tmpfs),
                         [](const auto &info) { return std::string(testsupport::vollName(info.param)); });

} // namespace
