// Checks of the source tree this build was made from: only the windows ask and tell,
// a library includes only headers of libraries it links, and the tests of a library
// link and include nothing above it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kWurzel = QStringLiteral(KURAVIO_QUELLORDNER "/");

// Every source file below src: path relative to src, and its lines.
QHash<QString, QStringList> quellen() {
    QHash<QString, QStringList> dateien;
    QDirIterator it(kWurzel, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        QFile f(pfad);
        if (f.open(QIODevice::ReadOnly))
            dateien.insert(pfad.mid(kWurzel.size()), QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')));
    }
    return dateien;
}

class Quellen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kWurzel + "dienste/services.h")) << "source tree not found: " << kWurzel.toStdString();
        dateien = quellen();
        ASSERT_GT(dateien.size(), 100);
    }
    QHash<QString, QStringList> dateien;
};

TEST_F(Quellen, NothingBelowTheWindowsCallsTheMessageOrDialogService) {
    const QRegularExpression aufruf(QStringLiteral("\\b(messages|fileDialogs)\\(\\)"));
    QStringList gefunden;
    for (auto it = dateien.cbegin(); it != dateien.cend(); ++it) {
        const QString &relativ = it.key();
        if (relativ.startsWith("app/") || relativ.startsWith("ui/") || relativ.startsWith("dienste/"))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString zeile = it.value().at(i).trimmed();
            if (!zeile.startsWith("//") && aufruf.match(zeile).hasMatch())
                gefunden << QStringLiteral("%1:%2: %3").arg(relativ).arg(i + 1).arg(zeile);
        }
    }
    EXPECT_TRUE(gefunden.isEmpty()) << gefunden.join('\n').toStdString();
}

// Every folder below src is one library "kuravio_<folder>"; its CMakeLists.txt names
// what it links. What each library reaches through its links, itself included.
QHash<QString, QSet<QString>> erreichbar(const QStringList &ordner) {
    QHash<QString, QSet<QString>> gelinkt;
    const QRegularExpression linkt(QStringLiteral("target_link_libraries\\(\\s*kuravio_(\\w+)([^)]*)\\)"));
    const QRegularExpression bibliothek(QStringLiteral("\\bkuravio_(\\w+)"));
    for (const QString &o : ordner) {
        QFile f(kWurzel + o + "/CMakeLists.txt");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << o.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = linkt.globalMatch(text); m.hasNext();) {
            const auto treffer = m.next();
            if (treffer.captured(1) != o)
                continue;
            for (auto b = bibliothek.globalMatch(treffer.captured(2)); b.hasNext();)
                gelinkt[o].insert(b.next().captured(1));
        }
    }
    QHash<QString, QSet<QString>> r;
    for (const QString &o : ordner) {
        QSet<QString> erreicht{o};
        QStringList offen{o};
        while (!offen.isEmpty())
            for (const QString &b : gelinkt.value(offen.takeLast()))
                if (!erreicht.contains(b)) {
                    erreicht.insert(b);
                    offen << b;
                }
        r.insert(o, erreicht);
    }
    return r;
}

QStringList bibliotheken() { return QDir(kWurzel).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

// An include of another folder's header needs that folder's library among the links,
// directly or through another.
TEST_F(Quellen, EachLibraryIncludesOnlyWhatItLinks) {
    const QStringList ordner = bibliotheken();
    const auto reicht = erreichbar(ordner);
    const QRegularExpression include(QStringLiteral("^#include \"(\\w+)/"));
    QStringList gefunden;
    for (auto it = dateien.cbegin(); it != dateien.cend(); ++it) {
        const QString eigener = it.key().section(QLatin1Char('/'), 0, 0);
        for (const QString &zeile : it.value()) {
            const auto m = include.match(zeile.trimmed());
            if (m.hasMatch() && ordner.contains(m.captured(1)) && !reicht.value(eigener).contains(m.captured(1)))
                gefunden << it.key() + ": " + zeile.trimmed();
        }
    }
    gefunden.sort();
    EXPECT_TRUE(gefunden.isEmpty()) << gefunden.join('\n').toStdString();
}

// The tests mirror the sources: the programs of tests/<folder> link that folder's library
// and nothing above it, and include only headers of what they link (a test header of
// another folder, "../<folder>/...", counts as that folder's).
TEST_F(Quellen, EachTestFolderLinksAndIncludesOnlyWhatItsLibraryReaches) {
    const QString tests = kWurzel + "../tests/";
    ASSERT_TRUE(QFile::exists(tests + "store/CMakeLists.txt"));
    const QStringList ordner = bibliotheken();
    const auto reicht = erreichbar(ordner);
    // Known to link above its library, until its test moves: the search in the office's
    // own data.
    QSet<QString> bekannt{QStringLiteral("buero -> suche")};
    const QRegularExpression bibliothek(QStringLiteral("\\bkuravio_(\\w+)"));
    const QRegularExpression include(QStringLiteral("^#include \"(?:\\.\\./)?(\\w+)/"));
    QStringList gefunden;
    for (const QString &t : QDir(tests).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmake(tests + t + "/CMakeLists.txt");
        if (!ordner.contains(t) || !cmake.open(QIODevice::ReadOnly))
            continue;
        QSet<QString> gelinkt;
        for (auto b = bibliothek.globalMatch(QString::fromUtf8(cmake.readAll())); b.hasNext();)
            gelinkt.insert(b.next().captured(1));
        QSet<QString> erreicht;
        for (const QString &lib : gelinkt) {
            if (!ordner.contains(lib))
                continue; // the test mains, stand-ins and helpers of tests/common
            if (!reicht.value(t).contains(lib) && !bekannt.remove(t + " -> " + lib))
                gefunden << QStringLiteral("tests/%1 links kuravio_%2").arg(t, lib);
            erreicht += reicht.value(lib);
        }
        QDirIterator it(tests + t, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QString &zeile : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                const auto m = include.match(zeile.trimmed());
                if (m.hasMatch() && ordner.contains(m.captured(1)) && !erreicht.contains(m.captured(1)))
                    gefunden << it.filePath().mid(tests.size()) + ": " + zeile.trimmed();
            }
        }
    }
    for (const QString &b : bekannt)
        gefunden << b + " is no longer linked: drop it from the known ones";
    gefunden.sort();
    EXPECT_TRUE(gefunden.isEmpty()) << gefunden.join('\n').toStdString();
}

} // namespace
