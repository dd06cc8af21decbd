// The PDF beside a court letter, with stand-in converters: what the final message
// says, where the PDF goes and with which rights, what the converter is given, the
// time limit for a hanging converter.
#include "../documents/antraegetest.h"
#include "app/gerichtsbriefe.h"
#include "app/kuravioapp.h"
#include "basis/hintergrundende.h"

#include "documents/vermoegensaufstellung.h"
#include "umgebung.h"

#include <QCoreApplication>
#include <QThread>

#include <locale.h>

namespace {

const QString kKeinPdf = "\n\nEs konnte kein PDF für die elektronische Einreichung erstellt werden: ";
const QString kOhnePdf = "\nDie ODT-Datei wurde ohne PDF gespeichert.";

class PdfBeilage : public AntragTest {
protected:
    void SetUp() override {
        AntragTest::SetUp();
        SetzePdfMitspeichern(true);
        beispielDaten();
    }
    QString ordner() const { return basis + "/Dokumente/Kuravio/Müller_Anna_7"; }
    QString odt() const { return ordner() + "/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt"; }
    QString pdf() const { return ordner() + "/Vermoegensaufstellung_Müller_Anna_20260305_142501.pdf"; }
    QString erstellt() const { return "Vermögensaufstellung wurde erstellt:\n\n" + odt(); }

    // The stand-in office program (the one the office launcher finds) with this body;
    // it writes its arguments, one a line, to basis/argumente.
    void konverter(const QByteArray &rumpf) {
        testsupport::writeAll(office, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + basis.toUtf8()
                                          + "/argumente\"\n" + rumpf);
        QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList argumente() const {
        return QString::fromUtf8(testsupport::readAll(basis + "/argumente")).split('\n', Qt::SkipEmptyParts);
    }
    // Runs the command and waits for its conversion.
    void erstelle() {
        VermoegensaufstellungErstellen();
        ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(60000));
    }
    static QStringList arbeitsreste() {
        return QDir(QDir::tempPath()).entryList({"Kuravio_*"}, QDir::AllEntries | QDir::Hidden);
    }
};

// Writes a PDF to the folder after "--outdir", named after the last argument.
const QByteArray kLiefertPdf = "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
                               "printf '%%PDF-1.7 Attrappe\\n' > \"$out/$(basename \"$prev\" .odt).pdf\"\n";

// A process that is gone: no longer listed, or a zombie nobody reaped yet.
bool beendet(const QByteArray &pid) {
    for (int i = 0; i < 200; ++i) {
        const QByteArray stat = testsupport::readAll("/proc/" + QString::fromLatin1(pid.trimmed()) + "/stat");
        const qsizetype klammer = stat.lastIndexOf(')');
        if (stat.isEmpty() || (klammer > 0 && stat.mid(klammer + 2, 1) == "Z"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST_F(PdfBeilage, WithoutOfficeProgramTheOdtStandsAlone) {
    setOfficeSuchorteForTesting(OfficeSuchorte{{basis + "/leer"}, basis + "/keine-wurzel"});
    VermoegensaufstellungErstellen();
    EXPECT_EQ(meldungen.texts(), QStringList{erstellt() + kKeinPdf + "LibreOffice wurde nicht gefunden." + kOhnePdf});
    EXPECT_EQ(dateienIn(ordner()), QStringList{QFileInfo(odt()).fileName()});
    EXPECT_EQ(LaufendePdfUmwandlungenForTesting(), 0);
}

TEST_F(PdfBeilage, ConverterOutcomes) {
    struct Fall {
        const char *name;
        QByteArray rumpf;
        QString grund; // empty: the PDF is made
    };
    const Fall faelle[] = {
        {"liefert PDF", kLiefertPdf, {}},
        {"kein PDF", "exit 0\n", "LibreOffice hat keine PDF-Datei erzeugt."},
        {"Fehler", "exit 1\n", "LibreOffice meldete einen Fehler bei der Umwandlung."},
        {"kein PDF-Inhalt",
         "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
         "echo kaputt > \"$out/$(basename \"$prev\" .odt).pdf\"\n",
         "LibreOffice hat keine PDF-Datei erzeugt."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        meldungen.log.clear();
        QDir(ordner()).removeRecursively();
        konverter(f.rumpf);
        erstelle();
        if (f.grund.isEmpty()) {
            EXPECT_EQ(meldungen.texts(),
                      QStringList{erstellt() + "\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n" + pdf()});
            EXPECT_EQ(testsupport::readAll(pdf()), "%PDF-1.7 Attrappe\n");
            EXPECT_EQ(dateiModus(pdf()), 0600);
        } else {
            EXPECT_EQ(meldungen.texts(), QStringList{erstellt() + kKeinPdf + f.grund + kOhnePdf});
            EXPECT_FALSE(QFile::exists(pdf()));
        }
        EXPECT_TRUE(QFile::exists(odt()));
        EXPECT_EQ(arbeitsreste(), QStringList{}) << "the copy and the profile folder are removed";

        // A profile folder of its own and the PDF/A-2 filter; the converter reads a
        // private copy of the document.
        const QStringList a = argumente();
        ASSERT_EQ(a.size(), 12) << a.join('|').toStdString();
        EXPECT_TRUE(a[0].startsWith("-env:UserInstallation=file://" + QDir::tempPath() + "/Kuravio_lo_profil_"));
        EXPECT_TRUE(a.contains("--headless"));
        EXPECT_EQ(a.mid(7, 2), (QStringList{"--convert-to", PdfExportFilter()}));
        EXPECT_EQ(PdfExportFilter(), "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}");
        EXPECT_EQ(a[9], "--outdir");
        EXPECT_TRUE(a[11].startsWith(QDir::tempPath() + "/Kuravio_pdf_"));
        EXPECT_TRUE(a[11].endsWith("/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt"));
    }
}

// The office program reads the umlauts of the file name only under a UTF-8 locale the
// machine has: one that is named but not installed is replaced, one that exists is kept.
TEST_F(PdfBeilage, ConverterRunsUnderAnInstalledUtf8Locale) {
    struct Fall {
        const char *lang;
        const char *lcAll; // what the converter sees
    };
    const locale_t oesterreich = ::newlocale(LC_CTYPE_MASK, "de_AT.UTF-8", locale_t(nullptr));
    if (oesterreich != locale_t(nullptr)) {
        ::freelocale(oesterreich);
        GTEST_SKIP() << "de_AT.UTF-8 ist hier installiert";
    }
    const Fall faelle[] = {{"de_AT.UTF-8", "C.UTF-8"}, {"C.UTF-8", ""}};
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.lang);
        const testsupport::Umgebung env({{"LANG", f.lang}, {"LC_ALL", QByteArray()}, {"LC_CTYPE", QByteArray()}});
        meldungen.log.clear();
        QDir(ordner()).removeRecursively();
        konverter("printf '%s' \"$LC_ALL\" > \"" + basis.toUtf8() + "/lc_all\"\nlocale charmap > \"" + basis.toUtf8()
                  + "/zeichensatz\" 2>/dev/null\n" + kLiefertPdf);
        erstelle();
        EXPECT_EQ(testsupport::readAll(basis + "/lc_all"), QByteArray(f.lcAll));
        EXPECT_EQ(testsupport::readAll(basis + "/zeichensatz").trimmed(), "UTF-8");
        EXPECT_TRUE(QFile::exists(pdf())) << meldungen.texts().join('|').toStdString();
    }
}

TEST_F(PdfBeilage, AnOlderPdfIsReplacedWholeAndOwnerOnly) {
    konverter(kLiefertPdf);
    QDir().mkpath(ordner());
    testsupport::writeAll(pdf(), "alt");
    QFile::setPermissions(pdf(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    erstelle();
    EXPECT_EQ(testsupport::readAll(pdf()), "%PDF-1.7 Attrappe\n");
    EXPECT_EQ(dateiModus(pdf()), 0600);
    EXPECT_EQ(dateienIn(ordner()).size(), 2) << dateienIn(ordner()).join('|').toStdString();
}

TEST_F(PdfBeilage, SettingOffStartsNoConverter) {
    konverter(kLiefertPdf);
    SetzePdfMitspeichern(false);
    VermoegensaufstellungErstellen();
    EXPECT_EQ(meldungen.texts(), QStringList{erstellt()});
    EXPECT_EQ(LaufendePdfUmwandlungenForTesting(), 0);
    EXPECT_FALSE(QFile::exists(basis + "/argumente"));
    EXPECT_FALSE(QFile::exists(pdf()));
}

// A converter that never finishes is ended after the time limit, together with the
// process it started; the ODT stands alone and the message says why.
TEST_F(PdfBeilage, TimeLimitEndsAHangingConverter) {
    konverter("echo $$ > \"" + basis.toUtf8() + "/pid_haupt\"\nsleep 300 &\necho $! > \"" + basis.toUtf8()
              + "/pid_kind\"\nwait\n");
    setPdfZeitlimitForTesting(3000); // time for the stand-in to note its processes
    VermoegensaufstellungErstellen();
    EXPECT_TRUE(meldungen.log.isEmpty()) << "the window is not kept waiting";
    EXPECT_EQ(LaufendePdfUmwandlungenForTesting(), 1);
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(60000));

    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.texts()[0].startsWith(erstellt() + kKeinPdf + "LibreOffice brauchte länger als"));
    EXPECT_TRUE(meldungen.texts()[0].endsWith("; die Umwandlung wurde abgebrochen." + kOhnePdf))
        << meldungen.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
    const QByteArray haupt = testsupport::readAll(basis + "/pid_haupt"), kind = testsupport::readAll(basis + "/pid_kind");
    ASSERT_FALSE(testsupport::readAll("/proc/self/stat").isEmpty()) << "the process table can be read";
    ASSERT_FALSE(haupt.trimmed().isEmpty());
    ASSERT_FALSE(kind.trimmed().isEmpty());
    EXPECT_TRUE(beendet(haupt));
    EXPECT_TRUE(beendet(kind)) << "the converter's own child is ended too";
    EXPECT_EQ(arbeitsreste(), QStringList{});
}

// Ending the program while a converter works (half its PDF written) ends it without
// waiting for its time limit: no converter, working folder, message or PDF stays.
TEST_F(PdfBeilage, EndingTheProgramEndsARunningConversion) {
    konverter("out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
              "printf '%%PDF-1.7 halb' > \"$out/$(basename \"$prev\" .odt).pdf\"\n"
              "echo $$ > \"" + basis.toUtf8() + "/pid_haupt\"\nsleep 300 &\necho $! > \"" + basis.toUtf8()
              + "/pid_kind\"\nwait\n");
    VermoegensaufstellungErstellen();
    ASSERT_EQ(LaufendePdfUmwandlungenForTesting(), 1);
    for (int i = 0; i < 400 && !QFile::exists(basis + "/pid_kind"); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(basis + "/pid_kind")) << "the stand-in converter started";

    KuravioFenster keine;
    ZerstoereFenster(keine);

    EXPECT_EQ(LaufendePdfUmwandlungenForTesting(), 0);
    EXPECT_EQ(LaufendeHintergrundarbeitenForTesting(), 0);
    EXPECT_TRUE(beendet(testsupport::readAll(basis + "/pid_haupt")));
    EXPECT_TRUE(beendet(testsupport::readAll(basis + "/pid_kind")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(meldungen.log.isEmpty()) << "nothing reports to the windows that are going";
    EXPECT_EQ(dateienIn(ordner()), QStringList{QFileInfo(odt()).fileName()});
    EXPECT_EQ(arbeitsreste(), QStringList{});
}
