// The one checked write: a full medium keeps the old file and names the reason, a link
// or folder in the way is refused, the rights are the ones asked for.
#include <gtest/gtest.h>

#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

int modus(const QString &pfad) {
    struct stat st {};
    return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QString fehlerBeim(const std::function<void()> &schreiben) {
    try {
        schreiben();
    } catch (const AppError &e) {
        return e.text();
    }
    return {};
}

QStringList inhaltDesOrdners(const QString &ordner) {
    return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class VollerDatentraeger : public ::testing::TestWithParam<testsupport::Voll> {};

TEST_P(VollerDatentraeger, KeepsTheOldFileAndNamesTheReason) {
    const QString ordner = testsupport::freshDir("voll");
    const QString ziel = ordner + "/daten.xml";
    testsupport::writeAll(ziel, "alt");
    const auto antwort = testsupport::aufVollemDatentraeger(GetParam(), ordner, [&] {
        const QStringList vorher = inhaltDesOrdners(ordner);
        const QString fehler = fehlerBeim([&] { SchreibeDateiGanz(ziel, QByteArray(200, 'n')); });
        const bool reste = inhaltDesOrdners(ordner) != vorher;
        return (fehler + '|' + testsupport::readAll(ziel) + '|' + (reste ? "Reste" : "")).toUtf8();
    });
    if (!antwort)
        GTEST_SKIP() << "Ein tmpfs kann hier nicht eingehängt werden (kein root oder kein mount).";
    const QStringList teile = QString::fromUtf8(*antwort).split('|');
    ASSERT_EQ(teile.size(), 3) << antwort->constData();
    EXPECT_EQ(teile[0], QString("Die Datei %1 kann nicht geschrieben werden: %2").arg(ziel, testsupport::vollGrund(GetParam())));
    EXPECT_EQ(teile[1], "alt");
    EXPECT_EQ(teile[2], "");
}

INSTANTIATE_TEST_SUITE_P(DateiSchreiben, VollerDatentraeger,
                         ::testing::Values(testsupport::Voll::Dateigrenze, testsupport::Voll::Tmpfs),
                         [](const auto &info) { return std::string(testsupport::vollName(info.param)); });

TEST(DateiSchreiben, ALinkOrAFolderInTheWayIsRefusedAndNothingBehindItIsTouched) {
    const QString ordner = testsupport::freshDir("hindernis");
    const QString anderswo = testsupport::freshDir("anderswo") + "/fremd.txt";
    const struct Fall {
        const char *name;
        std::function<void(const QString &)> hindernis;
        Vorhandene vorhandene;
        QString erwartet; // %1: the target
    } faelle[] = {
        {"Verknüpfung auf eine Datei", [&](const QString &z) { QFile::link(anderswo, z); }, Vorhandene::Ersetzen,
         "An der Stelle der Datei %1 liegt eine symbolische Verknüpfung; durch sie wird weder geschrieben noch "
         "gelesen. Bitte die Verknüpfung entfernen."},
        {"Verknüpfung ins Leere", [&](const QString &z) { QFile::link(anderswo + ".neu", z); }, Vorhandene::Ersetzen,
         "An der Stelle der Datei %1 liegt eine symbolische Verknüpfung; durch sie wird weder geschrieben noch "
         "gelesen. Bitte die Verknüpfung entfernen."},
        {"Ordner", [](const QString &z) { QDir().mkpath(z); }, Vorhandene::Ersetzen,
         "Die Datei %1 kann nicht geschrieben werden: An dieser Stelle liegt ein Ordner"},
        {"vorhandene Datei, die bleiben soll", [](const QString &z) { testsupport::writeAll(z, "alt"); },
         Vorhandene::Behalten, "Die Datei %1 kann nicht geschrieben werden: Die Datei ist bereits vorhanden"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        testsupport::writeAll(anderswo, "fremd");
        QFile::setPermissions(anderswo, QFileDevice::Permissions(0x6444));
        const QString ziel = ordner + "/" + f.name;
        f.hindernis(ziel);
        const QStringList vorher = inhaltDesOrdners(ordner);
        EXPECT_EQ(fehlerBeim([&] { SchreibeDateiGanz(ziel, "neu", Dateirechte::NurBesitzer, f.vorhandene); }),
                  f.erwartet.arg(ziel));
        EXPECT_EQ(inhaltDesOrdners(ordner), vorher);
        EXPECT_EQ(testsupport::readAll(anderswo), "fremd");
        EXPECT_EQ(modus(anderswo), 0644);
        EXPECT_FALSE(QFileInfo::exists(anderswo + ".neu"));
    }
}

TEST(DateiSchreiben, TheRightsAreTheOnesAskedForWhateverTheUmask) {
    const QString ordner = testsupport::freshDir("rechte");
    const struct Fall {
        const char *name;
        int vorher; // -1: no file yet
        Dateirechte rechte;
        mode_t umask;
        int erwartet;
    } faelle[] = {
        {"privat, neu", -1, Dateirechte::NurBesitzer, 0, 0600},
        {"privat, ersetzt", 0644, Dateirechte::NurBesitzer, 022, 0600},
        {"wie vorher", 0640, Dateirechte::WieVorher, 0, 0640},
        {"wie vorher, neu", -1, Dateirechte::WieVorher, 022, 0644},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const QString ziel = ordner + "/" + f.name;
        if (f.vorher >= 0) {
            testsupport::writeAll(ziel, "alt");
            ::chmod(QFile::encodeName(ziel).constData(), mode_t(f.vorher));
        }
        const mode_t alt = ::umask(f.umask);
        SchreibeDateiGanz(ziel, "neu", f.rechte);
        ::umask(alt);
        EXPECT_EQ(testsupport::readAll(ziel), "neu");
        EXPECT_EQ(modus(ziel), f.erwartet);
    }
    EXPECT_EQ(inhaltDesOrdners(ordner).size(), 4); // no temporary file left
}

TEST(DateiSchreiben, TheSystemsReasonsInGerman) {
    EXPECT_EQ(SystemGrund(ENOSPC), "Kein Speicherplatz auf dem Datenträger");
    EXPECT_EQ(SystemGrund(EFBIG), "Datei zu groß");
    EXPECT_EQ(SystemGrund(EROFS), "Der Datenträger ist schreibgeschützt");
    EXPECT_TRUE(SystemGrund(EHWPOISON).startsWith(QString("Systemfehler %1 (").arg(EHWPOISON)));
}

} // namespace
