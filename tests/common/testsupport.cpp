#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace testsupport {

QString sandboxDir() { return QString::fromLocal8Bit(qgetenv("KURAVIO_TEST_SANDBOX")); }

QString freshDir(const QString &name) {
    const QString dir = sandboxDir() + "/" + name + "-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create test folder");
    return dir;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QString testDataDir() { return QStringLiteral(KURAVIO_TEST_DATA_DIR); }

} // namespace testsupport
