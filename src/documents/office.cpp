/*
 * Finds a LibreOffice program and opens documents with it. PATH folders are searched for soffice,
 * libreoffice and swriter, then fixed install paths under the root, then /opt folders with the
 * newest version first, then the snap launcher. A test hook can replace PATH and the root. Opening
 * falls back to the system's file association only for the BA entry point.
 */
#include "office.h"

#include "dienste/services.h"

#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>

#include <algorithm>

namespace {

// When set, findeOffice uses these places instead of the system's PATH and "/"; passing nullopt
// restores the system search.
std::optional<OfficeSuchorte> g_testOrte;

bool istProgramm(const QString &path) {
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

QString unterWurzel(const QString &wurzel, const QString &absolut) {
    // cleanPath collapses the doubled slash, so root "/" with "/opt" gives "/opt".
    return QDir::cleanPath(wurzel + QLatin1Char('/') + absolut);
}

// /opt/libreoffice7.6, /opt/libreoffice24.8, ...: the highest version first; folders
// without a readable version after those, by name.
QStringList optOrdnerNeuesteZuerst(const QString &optDir) {
    QStringList namen = QDir(optDir).entryList({QStringLiteral("libreoffice*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    const auto version = [](const QString &name) {
        return QVersionNumber::fromString(name.mid(int(qstrlen("libreoffice"))));
    };
    // Versions compare numerically, so libreoffice24.8 comes before libreoffice7.6, which plain
    // string order would reverse. Equal versions fall back to reverse name order.
    std::stable_sort(namen.begin(), namen.end(), [&](const QString &a, const QString &b) {
        const QVersionNumber va = version(a), vb = version(b);
        if (va != vb)
            return va > vb;
        return a > b;
    });
    return namen;
}

QString findeOffice() {
    const OfficeSuchorte orte = g_testOrte ? *g_testOrte : officeSuchorteDesSystems();
    // Names form the outer loop, so every PATH folder is tried for soffice before any is tried for
    // libreoffice.
    for (const char *name : {"soffice", "libreoffice", "swriter"})
        for (const QString &ordner : orte.pfadOrdner) {
            // An empty entry would otherwise resolve against the current directory.
            if (ordner.isEmpty())
                continue;
            const QString kandidat = QDir(ordner).filePath(QLatin1String(name));
            if (istProgramm(kandidat))
                return kandidat;
        }
    const QString usrLib = unterWurzel(orte.wurzel, QStringLiteral("/usr/lib/libreoffice/program/soffice"));
    if (istProgramm(usrLib))
        return usrLib;
    const QString opt = unterWurzel(orte.wurzel, QStringLiteral("/opt"));
    for (const QString &ordner : optOrdnerNeuesteZuerst(opt)) {
        const QString kandidat = QDir(opt).filePath(ordner + QStringLiteral("/program/soffice"));
        if (istProgramm(kandidat))
            return kandidat;
    }
    const QString snap = unterWurzel(orte.wurzel, QStringLiteral("/snap/bin/libreoffice"));
    if (istProgramm(snap))
        return snap;
    return {};
}

bool oeffne(const QString &path, bool dateiZuordnungErlaubt) {
    try {
        const QString office = findeOffice();
        // Made absolute so the started program does not depend on the working directory.
        const QString dokument = QFileInfo(path).absoluteFilePath();
        if (office.isEmpty())
            return dateiZuordnungErlaubt && shell().openFile(dokument);
        return shell().startDetached(office, {dokument});
    } catch (...) {
        return false;
    }
}

} // namespace

OfficeSuchorte officeSuchorteDesSystems() {
    // Empty PATH parts are dropped.
    return {qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts), QStringLiteral("/")};
}

void setOfficeSuchorteForTesting(std::optional<OfficeSuchorte> orte) { g_testOrte = std::move(orte); }

QStringList OfficeSuchorteBeschreibung() {
    return {QStringLiteral("soffice, libreoffice oder swriter im Suchpfad (PATH)"),
            QStringLiteral("/usr/lib/libreoffice/program/soffice"),
            QStringLiteral("/opt/libreoffice*/program/soffice"),
            QStringLiteral("/snap/bin/libreoffice")};
}

QString BA_FindLibreOfficeExe() { return findeOffice(); }
QString AP_FindLibreOfficeExe() { return findeOffice(); }
bool AP_LibreOfficeInstalliert() { return !AP_FindLibreOfficeExe().isEmpty(); }

bool BA_OpenOdt(const QString &path) { return oeffne(path, true); }
bool AP_OpenOdtMitLibreOffice(const QString &path) { return oeffne(path, false); }
