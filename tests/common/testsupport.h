#pragma once
// Shared helpers for the test programs.
#include <QByteArray>
#include <QString>

namespace testsupport {

// The private folder this test process runs in (HOME and the XDG folders point below it).
QString sandboxDir();

// A fresh empty folder below the sandbox, for one test's files.
QString freshDir(const QString &name);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// The folder of the checked-in test data (tests/data).
QString testDataDir();

} // namespace testsupport
