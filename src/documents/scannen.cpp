/*
 * Scans one page by running the "scanimage" program twice in the background: first with "-L" to
 * list devices, then to scan the first listed device into a PNG inside a private temporary folder.
 * `starte` creates the object under the application object and starts the listing. `gefunden`
 * reads the listing and starts the scan, and `gescannt` reads the page back. Every outcome ends in
 * `melde`, which calls the callback at most once and then schedules the object's deletion.
 * `m_lauf` always points to the step that is running, so `abbrechen` reaches the listing or the
 * scan alike.
 */
#include "scannen.h"

#include "hintergrundprozess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Looking for scanners on the network may take a while; a page at 300 dpi some more.
constexpr int kSucheMs = 60000;
constexpr int kScanMs = 180000;

QString ohneScanner() {
    return QStringLiteral("Es wurde kein Scanner gefunden. Scans aus dem Ordner des Scanners legen Sie mit "
                          "„Posteingang...“ ab, oder Sie ziehen die Datei (PDF, JPEG oder PNG) auf das Fenster.");
}
} // namespace

QString ErsterScanner(const QString &liste) {
    // MultilineOption lets ^ match at each line start, so the first device line of the listing
    // wins. For "device `xyz' is a …" the result is "xyz". Without a match, captured(1) is empty.
    static const QRegularExpression geraet(QStringLiteral("^device `([^']+)' is a"), QRegularExpression::MultilineOption);
    return geraet.match(liste).captured(1);
}

Scan::Scan(ScanFertig fertig)
    : QObject(QCoreApplication::instance()), m_fertig(std::move(fertig)),
      m_arbeit(QDir::tempPath() + QStringLiteral("/Kuravio_scan_XXXXXX")) {}

Scan::~Scan() { delete m_lauf.data(); }

Scan *Scan::starte(ScanFertig fertig) {
    auto *s = new Scan(std::move(fertig));
    s->m_programm = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    // `melde` has already scheduled deletion here, so the caller gets nullptr and never holds the
    // object.
    if (s->m_programm.isEmpty() || !s->m_arbeit.isValid()) {
        s->melde({false, {}, ohneScanner()});
        return nullptr;
    }
    s->m_lauf = HintergrundProzess::starte(s, s->m_programm, {QStringLiteral("-L")}, s->m_arbeit.path(), kSucheMs,
                                           [s](const ProzessAusgang &a) { s->gefunden(a); });
    return s;
}

void Scan::abbrechen() {
    if (m_lauf)
        m_lauf->abbrechen();
}

// Returns true when the outcome has already been reported. Only a normally ended run
// (Art::Beendet) goes on to its next step.
bool Scan::abgebrochenOderZuLang(const ProzessAusgang &a) {
    if (a.art == ProzessAusgang::Art::Abgebrochen)
        melde({false, {}, QStringLiteral("Das Scannen wurde abgebrochen.")});
    else if (a.art == ProzessAusgang::Art::Zeitlimit)
        melde({false, {}, QStringLiteral("Der Scanner hat nicht rechtzeitig geantwortet; das Scannen wurde beendet.")});
    else if (a.art == ProzessAusgang::Art::NichtGestartet)
        melde({false, {}, ohneScanner()});
    else
        return false;
    return true;
}

void Scan::gefunden(const ProzessAusgang &a) {
    if (abgebrochenOderZuLang(a))
        return;
    const QString geraet = ErsterScanner(QString::fromLocal8Bit(a.ausgabe));
    if (geraet.isEmpty())
        return melde({false, {}, ohneScanner()});
    m_lauf = HintergrundProzess::starte(
        this, m_programm,
        {QStringLiteral("-d"), geraet, QStringLiteral("--format=png"), QStringLiteral("--resolution"),
         QStringLiteral("300"), QStringLiteral("--mode"), QStringLiteral("Gray"), QStringLiteral("-o"),
         m_arbeit.filePath(QStringLiteral("seite.png"))},
        m_arbeit.path(), kScanMs, [this](const ProzessAusgang &x) { gescannt(x); });
}

void Scan::gescannt(const ProzessAusgang &a) {
    if (abgebrochenOderZuLang(a))
        return;
    QFile f(m_arbeit.filePath(QStringLiteral("seite.png")));
    const QByteArray png = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // A zero exit code is not enough: the file must also start with the PNG signature. The message
    // quotes only the last line of the error output; for "open failed\nInvalid argument" it shows
    // "(Invalid argument)".
    if (a.code != 0 || !png.startsWith("\x89PNG"))
        return melde({false, {},
                      QStringLiteral("Der Scanner meldete einen Fehler (%1).")
                          .arg(QString::fromLocal8Bit(a.fehlerausgabe).trimmed().section(QLatin1Char('\n'), -1))});
    melde({true, png, {}});
}

void Scan::melde(const ScanErgebnis &e) {
    // A cancel racing with a finished run, or a second outcome, must not call the callback twice.
    if (m_gemeldet)
        return;
    m_gemeldet = true;
    try {
        if (m_fertig)
            m_fertig(e);
    } catch (...) {
        // The caller's message must not take the event loop down.
    }
    // Deferred deletion, because `melde` runs inside this object's own process callback.
    deleteLater();
}
