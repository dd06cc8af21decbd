// The one check that a file to read is a file: a FIFO, a device or a link to one is
// refused at once with a German text, never waited on nor read without end; the size
// limit holds before and during the reading. Every case runs in a child process with
// a time limit, so that a check that fails hangs no test.
#include <gtest/gtest.h>

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// "ok:<bytes>" or "fehler:<text>", read through both ways of the helper.
QByteArray lesenImKind(const QString &pfad, qint64 max, Verknuepfungen v) {
    const auto antwort = testsupport::imKindprozess(
        [&]() -> QByteArray {
            QByteArray ganz, offen;
            try {
                ganz = LeseGewoehnlicheDatei(pfad, max, v);
            } catch (const AppError &e) {
                ganz = "fehler:" + e.text().toUtf8();
            }
            try {
                offen = OeffneGewoehnlicheDatei(pfad, max, v)->read(max + 1);
            } catch (const AppError &e) {
                offen = "fehler:" + e.text().toUtf8();
            }
            if (ganz != offen)
                return "verschieden: " + ganz.left(200) + " / " + offen.left(200);
            return ganz.startsWith("fehler:") ? ganz : "ok:" + ganz;
        },
        10);
    return antwort.value_or(QByteArray("hängt oder abgestürzt"));
}

} // namespace

TEST(GewoehnlicheDatei, SonderdateienWerdenSofortAbgelehnt) {
    const QString dir = testsupport::freshDir("sonderdateien");
    testsupport::writeAll(dir + "/normal.txt", "Inhalt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/null"));
    ASSERT_TRUE(QFile::link(dir + "/fifo", dir + "/zurfifo"));
    ASSERT_TRUE(QFile::link(dir + "/normal.txt", dir + "/zurdatei"));
    QDir(dir).mkdir("ordner");

    const struct {
        const char *name;
        Verknuepfungen v;
        const char *erwartet;
    } faelle[] = {
        {"normal.txt", Verknuepfungen::Ablehnen, "ok:Inhalt"},
        {"zurdatei", Verknuepfungen::Folgen, "ok:Inhalt"},
        {"zurdatei", Verknuepfungen::Ablehnen, "symbolische Verknüpfung"},
        {"fifo", Verknuepfungen::Folgen, "ist eine benannte Pipe (FIFO), keine gewöhnliche Datei, und wird nicht gelesen"},
        {"zurfifo", Verknuepfungen::Folgen, "ist eine benannte Pipe (FIFO)"},
        {"null", Verknuepfungen::Folgen, "ist ein Gerät, keine gewöhnliche Datei"},
        {"null", Verknuepfungen::Ablehnen, "symbolische Verknüpfung"},
        {"ordner", Verknuepfungen::Folgen, "ist ein Ordner"},
        {"fehlt", Verknuepfungen::Folgen, "kann nicht geöffnet werden: Datei oder Ordner nicht vorhanden"},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.name);
        const QString antwort = QString::fromUtf8(lesenImKind(dir + "/" + f.name, 1 << 20, f.v));
        EXPECT_TRUE(antwort.contains(QString::fromUtf8(f.erwartet))) << antwort.toStdString();
        if (QByteArray(f.erwartet).startsWith("ok:")) {
            EXPECT_EQ(antwort, QString::fromUtf8(f.erwartet));
        }
    }
}

TEST(GewoehnlicheDatei, GroessengrenzeVorDemLesen) {
    const QString dir = testsupport::freshDir("groesse");
    testsupport::writeAll(dir + "/genau.txt", QByteArray(1024, 'a'));
    testsupport::writeAll(dir + "/zuviel.txt", QByteArray(1025, 'a'));
    EXPECT_EQ(LeseGewoehnlicheDatei(dir + "/genau.txt", 1024).size(), 1024);
    EXPECT_EQ(lesenImKind(dir + "/zuviel.txt", 1024, Verknuepfungen::Folgen),
              QByteArray("fehler:Die Datei „") + QFile::encodeName(dir + "/zuviel.txt") +
                  "“ ist größer als 1 KB und wird nicht gelesen.");
    try {
        LeseGewoehnlicheDatei(dir + "/zuviel.txt", 1024);
        ADD_FAILURE() << "zu große Datei gelesen";
    } catch (const DateiZuGross &e) {
        EXPECT_EQ(e.groesse(), 1025);
    }
}
