#include "texterkennung.h"

#include "basis/dateischreiben.h"
#include "store/belege.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace {
// A page takes a few seconds; a scan of many pages on a busy machine some minutes.
constexpr int kZeitlimitMs = 300000;
std::optional<int> g_testZeitlimit;

QByteArray lies(const QString &pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

QString TexterkennungProgramm() { return QStandardPaths::findExecutable(QStringLiteral("ocrmypdf")); }

QString TexterkennungFehltHinweis() {
    return QStringLiteral("Für die Texterkennung werden die Pakete „ocrmypdf“ und „tesseract-ocr-deu“ gebraucht "
                          "(sudo apt install ocrmypdf tesseract-ocr-deu).");
}

int TexterkennungZeitlimitMs() { return g_testZeitlimit.value_or(kZeitlimitMs); }

void setTexterkennungZeitlimitForTesting(std::optional<int> ms) { g_testZeitlimit = ms; }

Texterkennung::Texterkennung(TexterkennungFertig fertig)
    : QObject(QCoreApplication::instance()), m_fertig(std::move(fertig)),
      m_arbeit(QDir::tempPath() + QStringLiteral("/Kuravio_ocr_XXXXXX")) {}

Texterkennung::~Texterkennung() {
    // Only reached with a running program when the application ends meanwhile.
    if (m_prozess && m_prozess->state() != QProcess::NotRunning) {
        m_prozess->disconnect(this);
        beendeProzess();
        m_prozess->waitForFinished(5000);
    }
}

Texterkennung *Texterkennung::starte(const QByteArray &inhalt, TexterkennungFertig fertig) {
    auto *t = new Texterkennung(std::move(fertig));
    QString grund;
    if (!t->los(inhalt, grund)) {
        t->melde({false, {}, {}, grund});
        return nullptr;
    }
    return t;
}

bool Texterkennung::los(const QByteArray &inhalt, QString &grund) {
    const QString programm = TexterkennungProgramm();
    if (programm.isEmpty()) {
        grund = TexterkennungFehltHinweis();
        return false;
    }
    const BelegTyp typ = BelegTypErkennen(inhalt);
    if (typ == BelegTyp::Unbekannt) {
        grund = QStringLiteral("Nur PDF-, JPEG- und PNG-Dateien können gelesen werden.");
        return false;
    }
    // The working folder is 0700 and goes with this object: no copy of the letter stays.
    if (!m_arbeit.isValid()) {
        grund = QStringLiteral("Ein temporärer Arbeitsordner konnte nicht angelegt werden.");
        return false;
    }
    const QString eingabe = m_arbeit.filePath(QStringLiteral("brief") + BelegEndung(typ));
    try {
        SchreibeDateiGanz(eingabe, inhalt);
    } catch (const AppError &e) {
        grund = e.text();
        return false;
    }
    m_prozess = new QProcess(this);
    m_prozess->setWorkingDirectory(m_arbeit.path());
    m_prozess->setStandardOutputFile(QProcess::nullDevice());
    // Tesseract runs as ocrmypdf's children: the time limit has to end them all.
    m_prozess->setChildProcessModifier([] { ::setsid(); });
    connect(m_prozess, &QProcess::readyReadStandardError, this,
            [this] { m_fehlerausgabe = (m_fehlerausgabe + m_prozess->readAllStandardError()).right(4000); });
    connect(m_prozess, &QProcess::finished, this, &Texterkennung::beendet);
    connect(m_prozess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError fehler) {
        if (fehler == QProcess::FailedToStart)
            melde({false, {}, {}, QStringLiteral("Die Texterkennung (ocrmypdf) konnte nicht gestartet werden.")});
    });
    m_zeitlimit.setSingleShot(true);
    connect(&m_zeitlimit, &QTimer::timeout, this, [this] {
        m_zeitUeberschritten = true;
        beendeProzess();
    });
    m_zeitlimit.start(TexterkennungZeitlimitMs());
    QStringList argumente{QStringLiteral("-l"), QStringLiteral("deu"), QStringLiteral("--output-type"),
                          QStringLiteral("pdfa"), QStringLiteral("--sidecar"), m_arbeit.filePath(QStringLiteral("text.txt"))};
    // A photo or scan without a resolution of its own is taken as a scan at 300 dpi.
    if (typ != BelegTyp::Pdf)
        argumente << QStringLiteral("--image-dpi") << QStringLiteral("300");
    else
        argumente << QStringLiteral("--skip-text"); // pages with text keep it
    argumente << eingabe << m_arbeit.filePath(QStringLiteral("durchsuchbar.pdf"));
    m_prozess->start(programm, argumente);
    return true;
}

void Texterkennung::abbrechen() {
    if (m_gemeldet)
        return;
    m_abgebrochen = true;
    beendeProzess();
}

void Texterkennung::beendeProzess() {
    const qint64 pid = m_prozess ? m_prozess->processId() : 0;
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    if (m_prozess)
        m_prozess->kill();
}

void Texterkennung::beendet(int code, QProcess::ExitStatus status) {
    if (m_abgebrochen)
        return melde({false, {}, {}, QStringLiteral("Die Texterkennung wurde abgebrochen.")});
    if (m_zeitUeberschritten)
        return melde({false, {}, {},
                      QStringLiteral("Die Texterkennung brauchte länger als %1 Sekunden und wurde beendet.")
                          .arg((TexterkennungZeitlimitMs() + 999) / 1000)});
    const QByteArray pdf = lies(m_arbeit.filePath(QStringLiteral("durchsuchbar.pdf")));
    if (status != QProcess::NormalExit || code != 0 || !pdf.startsWith("%PDF")) {
        const QString letzte = QString::fromUtf8(m_fehlerausgabe).trimmed().section(QLatin1Char('\n'), -1).trimmed();
        return melde({false, {}, {},
                      QStringLiteral("Die Texterkennung meldete einen Fehler (%1).")
                          .arg(letzte.isEmpty() ? QStringLiteral("Code %1").arg(code) : letzte)});
    }
    melde({true, pdf, QString::fromUtf8(lies(m_arbeit.filePath(QStringLiteral("text.txt")))), {}});
}

void Texterkennung::melde(TexterkennungErgebnis ergebnis) {
    if (m_gemeldet)
        return;
    m_gemeldet = true;
    m_zeitlimit.stop();
    try {
        if (m_fertig)
            m_fertig(ergebnis);
    } catch (...) {
        // The caller's message must not take the event loop down.
    }
    deleteLater();
}
