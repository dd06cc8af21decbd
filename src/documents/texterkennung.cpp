#include "texterkennung.h"

#include "basis/dateischreiben.h"
#include "hintergrundprozess.h"
#include "store/belege.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>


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

// The program goes before the working folder it writes into.
Texterkennung::~Texterkennung() { delete m_lauf.data(); }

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
    // One page at a time and Tesseract on one thread: on a busy machine the OpenMP
    // threads of every page, one per core each, competed and a page took over a minute.
    QStringList argumente{QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("deu"),
                          QStringLiteral("--output-type"),
                          QStringLiteral("pdfa"), QStringLiteral("--sidecar"), m_arbeit.filePath(QStringLiteral("text.txt"))};
    // A photo or scan without a resolution of its own is taken as a scan at 300 dpi.
    if (typ != BelegTyp::Pdf)
        argumente << QStringLiteral("--image-dpi") << QStringLiteral("300");
    else
        argumente << QStringLiteral("--skip-text"); // pages with text keep it
    argumente << eingabe << m_arbeit.filePath(QStringLiteral("durchsuchbar.pdf"));
    m_lauf = HintergrundProzess::starte(this, programm, argumente, m_arbeit.path(), TexterkennungZeitlimitMs(),
                                        [this](const ProzessAusgang &a) { beendet(a); },
                                        {{QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1")}});
    return true;
}

void Texterkennung::abbrechen() {
    if (m_lauf)
        m_lauf->abbrechen();
}

void Texterkennung::beendet(const ProzessAusgang &a) {
    switch (a.art) {
    case ProzessAusgang::Art::Abgebrochen:
        return melde({false, {}, {}, QStringLiteral("Die Texterkennung wurde abgebrochen.")});
    case ProzessAusgang::Art::Zeitlimit:
        return melde({false, {}, {},
                      QStringLiteral("Die Texterkennung brauchte länger als %1 Sekunden und wurde beendet.")
                          .arg((TexterkennungZeitlimitMs() + 999) / 1000)});
    case ProzessAusgang::Art::NichtGestartet:
        return melde({false, {}, {}, QStringLiteral("Die Texterkennung (ocrmypdf) konnte nicht gestartet werden.")});
    case ProzessAusgang::Art::Beendet: break;
    }
    const QByteArray pdf = lies(m_arbeit.filePath(QStringLiteral("durchsuchbar.pdf")));
    if (a.code != 0 || !pdf.startsWith("%PDF")) {
        const QString letzte = QString::fromUtf8(a.fehlerausgabe).trimmed().section(QLatin1Char('\n'), -1).trimmed();
        return melde({false, {}, {},
                      QStringLiteral("Die Texterkennung meldete einen Fehler (%1).")
                          .arg(letzte.isEmpty() ? QStringLiteral("Code %1").arg(a.code) : letzte)});
    }
    melde({true, pdf, QString::fromUtf8(lies(m_arbeit.filePath(QStringLiteral("text.txt")))), {}});
}

void Texterkennung::melde(TexterkennungErgebnis ergebnis) {
    if (m_gemeldet)
        return;
    m_gemeldet = true;
    try {
        if (m_fertig)
            m_fertig(ergebnis);
    } catch (...) {
        // The caller's message must not take the event loop down.
    }
    deleteLater();
}
