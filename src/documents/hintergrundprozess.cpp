/*
 * Runs one outside program per object through QProcess and turns its end into a single
 * ProzessAusgang for the callback. starte wires the process signals and a one-shot timer, then
 * starts the program. The timer or abbrechen only set a flag and kill the process group. The
 * finished signal that follows reads those flags to choose the kind of ending. melde reports once
 * and schedules the object's deletion, so the pointer from starte is not to be used after the
 * callback.
 */
#include "hintergrundprozess.h"

#include <csignal>
#include <unistd.h>

HintergrundProzess::HintergrundProzess(QObject *eltern, ProzessFertig fertig)
    : QObject(eltern), m_fertig(std::move(fertig)) {}

HintergrundProzess::~HintergrundProzess() {
    // Only reached with a running program when the owner goes meanwhile.
    if (m_prozess && m_prozess->state() != QProcess::NotRunning) {
        // Disconnecting first keeps the finished signal of the kill below from reaching melde,
        // which would call back and deleteLater on an object already being destroyed.
        m_prozess->disconnect(this);
        beende();
        m_prozess->waitForFinished(5000);
    }
}

HintergrundProzess *HintergrundProzess::starte(QObject *eltern, const QString &programm, const QStringList &argumente,
                                               const QString &ordner, int zeitlimitMs, ProzessFertig fertig,
                                               const QHash<QString, QString> &umgebung) {
    auto *p = new HintergrundProzess(eltern, std::move(fertig));
    p->m_prozess = new QProcess(p);
    p->m_prozess->setWorkingDirectory(ordner);
    if (!umgebung.isEmpty()) {
        QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
        for (auto it = umgebung.begin(); it != umgebung.end(); ++it)
            u.insert(it.key(), it.value());
        p->m_prozess->setProcessEnvironment(u);
    }
    // A group of its own: what the program starts in turn ends with it.
    p->m_prozess->setChildProcessModifier([] { ::setsid(); });
    connect(p->m_prozess, &QProcess::readyReadStandardOutput, p, [p] {
        const QByteArray neu = p->m_prozess->readAllStandardOutput();
        // Only the first 64 KiB are kept: with 65000 bytes held and 1000 new, 536 are appended and
        // every later chunk adds nothing.
        p->m_ausgabe += neu.left(qMax<qsizetype>(0, 65536 - p->m_ausgabe.size()));
    });
    connect(p->m_prozess, &QProcess::readyReadStandardError, p,
            [p] { p->m_fehlerausgabe = (p->m_fehlerausgabe + p->m_prozess->readAllStandardError()).right(4000); });
    connect(p->m_prozess, &QProcess::finished, p, [p](int code, QProcess::ExitStatus status) {
        // A cancel outranks a time-out; a crash reports code -1.
        if (p->m_abgebrochen)
            p->melde(ProzessAusgang::Art::Abgebrochen);
        else if (p->m_zeitUeberschritten)
            p->melde(ProzessAusgang::Art::Zeitlimit);
        else
            p->melde(ProzessAusgang::Art::Beendet, status == QProcess::NormalExit ? code : -1);
    });
    connect(p->m_prozess, &QProcess::errorOccurred, p, [p](QProcess::ProcessError fehler) {
        // Only a failed start is reported here; the other errors of a started program end in
        // finished.
        if (fehler == QProcess::FailedToStart)
            p->melde(ProzessAusgang::Art::NichtGestartet);
    });
    p->m_zeitlimit.setSingleShot(true);
    connect(&p->m_zeitlimit, &QTimer::timeout, p, [p] {
        p->m_zeitUeberschritten = true;
        p->beende();
    });
    p->m_zeitlimit.start(zeitlimitMs);
    p->m_prozess->start(programm, argumente);
    return p;
}

void HintergrundProzess::abbrechen() {
    if (m_gemeldet)
        return;
    m_abgebrochen = true;
    beende();
}

void HintergrundProzess::beende() {
    const qint64 pid = m_prozess ? m_prozess->processId() : 0;
    // A negative pid sends the signal to the whole group set up by setsid; pid 0 means nothing was
    // started.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    if (m_prozess)
        m_prozess->kill();
}

void HintergrundProzess::melde(ProzessAusgang::Art art, int code) {
    // Guards against a second report, for example a finished signal after NichtGestartet.
    if (m_gemeldet)
        return;
    m_gemeldet = true;
    m_zeitlimit.stop();
    try {
        if (m_fertig)
            m_fertig({art, code, m_ausgabe, m_fehlerausgabe});
    } catch (...) {
        // The caller's message must not take the event loop down.
    }
    deleteLater();
}
