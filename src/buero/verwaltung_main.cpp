// kuravio-buero: the office database's administration from the command line.
#include "verwaltung.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The program's name: its settings and keyring entries are found under it.
    QCoreApplication::setApplicationName(QStringLiteral("Kuravio"));
    QTextStream aus(stdout);
    QTextStream fehler(stderr);
    return buero::bueroVerwaltung(app.arguments().mid(1), aus, fehler);
}
