// Checks of the source tree this build was made from: only the windows ask and tell,
// and a library includes only headers of libraries it links.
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
// what it links. An include of another folder's header needs that folder's library
// among them, directly or through another.
TEST_F(Quellen, EachLibraryIncludesOnlyWhatItLinks) {
    const QStringList ordner = QDir(kWurzel).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QHash<QString, QSet<QString>> gelinkt;
    const QRegularExpression linkt(QStringLiteral("target_link_libraries\\(\\s*kuravio_(\\w+)([^)]*)\\)"));
    const QRegularExpression bibliothek(QStringLiteral("\\bkuravio_(\\w+)"));
    for (const QString &o : ordner) {
        QFile f(kWurzel + o + "/CMakeLists.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << o.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = linkt.globalMatch(text); m.hasNext();) {
            const auto treffer = m.next();
            if (treffer.captured(1) != o)
                continue;
            for (auto b = bibliothek.globalMatch(treffer.captured(2)); b.hasNext();)
                gelinkt[o].insert(b.next().captured(1));
        }
    }
    // What each library reaches through its links.
    QHash<QString, QSet<QString>> erreichbar;
    for (const QString &o : ordner) {
        QSet<QString> r{o};
        QStringList offen{o};
        while (!offen.isEmpty())
            for (const QString &b : gelinkt.value(offen.takeLast()))
                if (!r.contains(b)) {
                    r.insert(b);
                    offen << b;
                }
        erreichbar.insert(o, r);
    }
    const QRegularExpression include(QStringLiteral("^#include \"(\\w+)/"));
    QStringList gefunden;
    for (auto it = dateien.cbegin(); it != dateien.cend(); ++it) {
        const QString eigener = it.key().section(QLatin1Char('/'), 0, 0);
        for (const QString &zeile : it.value()) {
            const auto m = include.match(zeile.trimmed());
            if (m.hasMatch() && ordner.contains(m.captured(1)) && !erreichbar.value(eigener).contains(m.captured(1)))
                gefunden << it.key() + ": " + zeile.trimmed();
        }
    }
    gefunden.sort();
    EXPECT_TRUE(gefunden.isEmpty()) << gefunden.join('\n').toStdString();
}

} // namespace
