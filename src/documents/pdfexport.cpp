#include "pdfexport.h"

#include "basis/apperror.h"
#include "documents/office.h"
#include "basis/dateischreiben.h"
#include "basis/hintergrundende.h"
#include "store/datafiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace {

const QString kSchluesselPdf = QStringLiteral("PdfMitspeichern");
// A cold start of LibreOffice with a fresh profile takes a few seconds, on a busy
// machine some more; a converter still running after this is taken as hanging.
constexpr int kZeitlimitMs = 120000;
std::optional<int> g_testZeitlimit;
int g_laufend = 0;

// True when the C library has the locale and it encodes text as UTF-8.
bool utf8LocaleVorhanden(const QString &name) {
    if (name.isEmpty())
        return false;
    const locale_t l = ::newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (l == locale_t(nullptr))
        return false;
    const QByteArray zeichensatz = ::nl_langinfo_l(CODESET, l);
    ::freelocale(l);
    return zeichensatz == "UTF-8";
}

// Office reads file names in the encoding of its locale. Under a locale that is not
// installed (LANG=de_AT.UTF-8 on a machine without it) it falls back to ASCII and
// cannot open "Müller.odt"; then it runs under a UTF-8 locale this machine has.
QProcessEnvironment officeUmgebung() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString wirksam;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        wirksam = env.value(QLatin1String(name));
        if (!wirksam.isEmpty())
            break;
    }
    if (utf8LocaleVorhanden(wirksam))
        return env;
    for (const char *ersatz : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        if (utf8LocaleVorhanden(QLatin1String(ersatz))) {
            env.insert(QStringLiteral("LC_ALL"), QLatin1String(ersatz));
            break;
        }
    }
    return env;
}

// One conversion: its private working folders, the converter process and its time
// limit. Owned by the application object, so ending the program ends it too.
class Umwandlung : public QObject {
public:
    Umwandlung(const QString &odt, PdfFertig fertig)
        : QObject(QCoreApplication::instance()), m_odt(QFileInfo(odt).absoluteFilePath()), m_fertig(std::move(fertig)) {
        ++g_laufend;
    }
    ~Umwandlung() override {
        // Only reached with a running converter when the program ends meanwhile.
        if (m_prozess && m_prozess->state() != QProcess::NotRunning) {
            m_prozess->disconnect(this);
            beendeProzessgruppe();
            m_prozess->waitForFinished(5000);
        }
        if (!m_gemeldet)
            --g_laufend;
    }
    Umwandlung(const Umwandlung &) = delete;
    Umwandlung &operator=(const Umwandlung &) = delete;

    // False (and `grund` set) when nothing could be started.
    bool starte(const QString &office, QString &grund) {
        // Both folders are 0700 and removed with this object: the copy of the document
        // and the profile (which lists recent documents) never stay behind.
        if (!m_arbeit.isValid() || !m_profil.isValid()) {
            grund = QStringLiteral("Ein temporärer Arbeitsordner konnte nicht angelegt werden.");
            return false;
        }
        // The converter reads a private copy: the guardian's own LibreOffice may
        // already hold the document open.
        const QString basis = QFileInfo(m_odt).completeBaseName();
        const QString eingabe = m_arbeit.filePath(basis + QStringLiteral(".odt"));
        m_ausgabeOrdner = m_arbeit.filePath(QStringLiteral("pdf"));
        m_ausgabe = m_ausgabeOrdner + QLatin1Char('/') + basis + QStringLiteral(".pdf");
        QFile quelle(m_odt);
        const QByteArray dokument = quelle.open(QIODevice::ReadOnly) ? quelle.readAll() : QByteArray();
        try {
            if (dokument.isEmpty() || quelle.error() != QFileDevice::NoError)
                throw AppError(quelle.errorString());
            SchreibeDateiGanz(eingabe, dokument);
            if (!QDir().mkpath(m_ausgabeOrdner))
                throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(m_ausgabeOrdner));
        } catch (const AppError &e) {
            grund = QStringLiteral("Das Dokument konnte nicht für die Umwandlung bereitgestellt werden: ") + e.text();
            return false;
        }

        m_prozess = new QProcess(this);
        m_prozess->setWorkingDirectory(m_arbeit.path());
        m_prozess->setProcessEnvironment(officeUmgebung());
        m_prozess->setStandardOutputFile(QProcess::nullDevice());
        m_prozess->setStandardErrorFile(QProcess::nullDevice());
        // A group of its own: the launcher starts the real office process as its
        // child, and the time limit has to end both.
        m_prozess->setChildProcessModifier([] { ::setsid(); });
        connect(m_prozess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            fertigGeworden(code, status);
        });
        connect(m_prozess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError fehler) {
            if (fehler == QProcess::FailedToStart)
                melde({false, {}, QStringLiteral("LibreOffice konnte nicht gestartet werden.")});
        });
        m_zeitlimit.setSingleShot(true);
        connect(&m_zeitlimit, &QTimer::timeout, this, [this] {
            m_zeitUeberschritten = true;
            beendeProzessgruppe();
        });
        m_zeitlimit.start(PdfZeitlimitMs());
        m_prozess->start(office, {QStringLiteral("-env:UserInstallation=")
                                      + QUrl::fromLocalFile(m_profil.path()).toString(QUrl::FullyEncoded),
                                  QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nodefault"),
                                  QStringLiteral("--nologo"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                                  QStringLiteral("--convert-to"), PdfExportFilter(), QStringLiteral("--outdir"),
                                  m_ausgabeOrdner, eingabe});
        return true;
    }

    // Reports once and goes; the folders are removed with the object.
    void melde(const PdfErgebnis &ergebnis) {
        if (m_gemeldet)
            return;
        m_gemeldet = true;
        --g_laufend;
        m_zeitlimit.stop();
        try {
            if (m_fertig)
                m_fertig(ergebnis);
        } catch (...) {
            // The caller's message must not take the event loop down.
        }
        deleteLater();
    }

private:
    void beendeProzessgruppe() {
        const qint64 pid = m_prozess ? m_prozess->processId() : 0;
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        if (m_prozess)
            m_prozess->kill();
    }

    void fertigGeworden(int code, QProcess::ExitStatus status) {
        if (m_zeitUeberschritten) {
            melde({false, {},
                   QStringLiteral("LibreOffice brauchte länger als %1 Sekunden; die Umwandlung wurde abgebrochen.")
                       .arg((PdfZeitlimitMs() + 999) / 1000)});
            return;
        }
        QFile pdf(m_ausgabe);
        QByteArray bytes;
        if (pdf.open(QIODevice::ReadOnly))
            bytes = pdf.readAll();
        if (!bytes.startsWith("%PDF")) {
            melde({false, {},
                   status == QProcess::NormalExit && code == 0
                       ? QStringLiteral("LibreOffice hat keine PDF-Datei erzeugt.")
                       : QStringLiteral("LibreOffice meldete einen Fehler bei der Umwandlung.")});
            return;
        }
        const QFileInfo odt(m_odt);
        const QString ziel = odt.absolutePath() + QLatin1Char('/') + odt.completeBaseName() + QStringLiteral(".pdf");
        try {
            // Owner-only from the first byte and put in place whole, like the ODT.
            SchreibeDateiGanz(ziel, bytes);
        } catch (const std::exception &e) {
            melde({false, {}, failureText(e)});
            return;
        }
        melde({true, ziel, {}});
    }

    QString m_odt, m_ausgabeOrdner, m_ausgabe;
    PdfFertig m_fertig;
    QTemporaryDir m_arbeit{QDir::tempPath() + QStringLiteral("/Kuravio_pdf_XXXXXX")};
    QTemporaryDir m_profil{QDir::tempPath() + QStringLiteral("/Kuravio_lo_profil_XXXXXX")};
    QProcess *m_prozess = nullptr;
    QTimer m_zeitlimit;
    bool m_zeitUeberschritten = false;
    bool m_gemeldet = false;
    // Ending the program ends the converter unreported; the PDF beside the ODT is only
    // ever put in place whole, so none is left half-written.
    HintergrundAnmeldung m_ende{[this] { delete this; }};
};

} // namespace

// ---------------------------------------------------------------- setting

bool PdfMitspeichern() {
    const std::optional<QString> wert = EinstellungLesen(kSchluesselPdf);
    return !wert || *wert != QLatin1String("0");
}

void SetzePdfMitspeichern(bool an) { EinstellungSetzen(kSchluesselPdf, an ? QStringLiteral("1") : QStringLiteral("0")); }

// ---------------------------------------------------------------- conversion

QString PdfExportFilter() {
    return QStringLiteral("pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}");
}

void PdfAusOdtErstellen(const QString &odtPfad, PdfFertig fertig) {
    const auto scheitern = [&](const QString &grund) {
        if (fertig)
            fertig({false, {}, grund});
    };
    const QString office = BA_FindLibreOfficeExe();
    if (office.isEmpty())
        return scheitern(QStringLiteral("LibreOffice wurde nicht gefunden."));
    if (!QCoreApplication::instance())
        return scheitern(QStringLiteral("Die Umwandlung kann nicht im Hintergrund laufen."));
    auto *u = new Umwandlung(odtPfad, std::move(fertig));
    QString grund;
    if (!u->starte(office, grund))
        u->melde({false, {}, grund});
}

QString PdfMeldungsZusatz(const PdfErgebnis &ergebnis) {
    if (ergebnis.erstellt)
        return QStringLiteral("\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n")
               + QDir::toNativeSeparators(ergebnis.pdfPfad);
    return QStringLiteral("\n\nEs konnte kein PDF für die elektronische Einreichung erstellt werden: ") + ergebnis.grund
           + QStringLiteral("\nDie ODT-Datei wurde ohne PDF gespeichert.");
}

void PdfBeilegen(const QString &odtPfad, std::function<void(const QString &zusatz)> fertig) {
    if (!PdfMitspeichern()) {
        fertig({});
        return;
    }
    PdfAusOdtErstellen(odtPfad, [fertig = std::move(fertig)](const PdfErgebnis &e) { fertig(PdfMeldungsZusatz(e)); });
}

int PdfZeitlimitMs() { return g_testZeitlimit.value_or(kZeitlimitMs); }

void setPdfZeitlimitForTesting(std::optional<int> ms) { g_testZeitlimit = ms; }

int LaufendePdfUmwandlungenForTesting() { return g_laufend; }

bool WarteAufPdfUmwandlungenForTesting(int maxMs) {
    const QDeadlineTimer frist(maxMs);
    if (g_laufend > 0 && QCoreApplication::instance()) {
        QEventLoop schleife;
        QTimer takt;
        QObject::connect(&takt, &QTimer::timeout, &schleife, [&] {
            if (g_laufend == 0 || frist.hasExpired())
                schleife.quit();
        });
        takt.start(20);
        schleife.exec();
    }
    // Conversions that reported are deleted later; let that happen before the caller
    // looks at the temporary folders.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return g_laufend == 0;
}
