#pragma once
// Shared helpers for the test programs.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// The private folder this test process runs in (HOME and the XDG folders point below it).
QString sandboxDir();

// A fresh empty folder below the sandbox, for one test's files.
QString freshDir(const QString &name);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// Runs an outside program (LibreOffice, pdftotext, ...) to its end and hands back what it
// wrote to its output; "" and a failed test when it did not finish or exit cleanly.
QString ausgabeVon(const QString &programm, const QStringList &argumente, int timeoutMs = 60000);

// The folder of the checked-in test data (tests/data).
QString testDataDir();

// A full medium, made without root: a file size limit in the child (SIGXFSZ ignored),
// so that every write beyond a few bytes fails with EFBIG; or, where the tests run as
// root and may mount, a real 300 KB tmpfs over the folder, holding its files and
// filled to the last byte.
enum class Voll { Dateigrenze, Tmpfs };
constexpr qint64 kDateigrenze = 16;
// The name of the kind (for parameterised tests) and the reason the program names.
inline const char *vollName(Voll art) { return art == Voll::Dateigrenze ? "Dateigrenze" : "Tmpfs"; }
inline QString vollGrund(Voll art) {
    return art == Voll::Dateigrenze ? QStringLiteral("Datei zu groß") : QStringLiteral("Kein Speicherplatz auf dem Datenträger");
}

// Runs `arbeit` in a forked child on a full medium below `ordner` and hands back the
// text it returned: nothing else of the child comes back, and a tmpfs vanishes with
// it, so `arbeit` reads back what it wants checked. std::nullopt when the medium
// cannot be made here (no root, no mount).
std::optional<QByteArray> aufVollemDatentraeger(Voll art, const QString &ordner,
                                                const std::function<QByteArray()> &arbeit);

// Runs `arbeit` in a forked child and hands back the text it returned; std::nullopt
// when the child died or did not end within `sekunden` (it is ended by SIGALRM then),
// so that a test of something that might wait for good cannot hang.
std::optional<QByteArray> imKindprozess(const std::function<QByteArray()> &arbeit, int sekunden);

} // namespace testsupport
