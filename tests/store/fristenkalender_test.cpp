// The deadlines as an iCalendar file: the format rules (line ends, folding, escaping),
// the file written at each save where the guardian chose, owner-only, read back by a
// real calendar parser, the same UID after a deadline moved, no bank data, names only
// when switched on.
#include "store/fristenkalender.h"

#include "datensaetze.h"
#include "qstringprint.h"
#include "platform/clock.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/einstellungen.h"
#include "store/fristenliste.h"
#include "store/nutzerziel.h"
#include "platform/protection.h"
#include "store/verguetungsdaten.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include <sys/stat.h>

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

// The events as a calendar program sees them: one line per event,
// "UID | DTSTART | SUMMARY | DESCRIPTION | alarm triggers", sorted by UID.
const char *kParser = R"(
import sys
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
zeilen = []
for ev in cal.walk('VEVENT'):
    start = ev.decoded('DTSTART')
    art = 'DATE' if type(start).__name__ == 'date' else 'DATETIME'
    alarme = ','.join(str(a.decoded('TRIGGER')) for a in ev.walk('VALARM'))
    zeilen.append(' | '.join([str(ev['UID']), art + ':' + start.isoformat(), str(ev['SUMMARY']),
                              str(ev.get('DESCRIPTION', '')).replace('\n', '/'), alarme]))
for z in sorted(zeilen):
    print(z)
)";

QStringList geparst(const QString &datei) {
    // The system's Python, which sees the Debian package (not one of a user's own).
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3-icalendar fehlt (tools/deps.sh)";
        return {};
    }
    QProcess p;
    p.start(python, {"-c", QString::fromUtf8(kParser), datei});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "Der Kalender-Parser wurde nicht fertig";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class FristenKalender : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        setProgrammOrdnerForTesting(programm);
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC));
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        kalender = programm + "/Kalender/Fristen.ics";
        QDir().mkpath(programm + "/Kalender");
    }
    void TearDown() override {
        modul.reset();
    }

    // Two wards: one with a comma and a semicolon in the name, a court key date and a
    // bank account; one ended on 31.01.2026.
    void daten() {
        setzeSaetze(modul->cdsBetreute,
                    {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers, geb. Ost; Witwe"},
                      {"Aktenzeichen", "B-17"}},
                     {{"BetreuteID", 2}, {"Vorname", "Bernd"}, {"Nachname", "Berger"}, {"Aktiv", false}}});
        setzeSaetze(modul->cdsAmtsgericht,
                    {{{"AmtsgerichtID", 5}, {"BetreuteID", 1}, {"Name", "AG Nord"}, {"NZS", "12 XVII 3/25"},
                      {"BetreuungSEIT", d("10.12.2025")}, {"Stichtag", d("20.04.2026")}},
                     {{"AmtsgerichtID", 6}, {"BetreuteID", 2}, {"Name", "AG Süd"}, {"BetreuungSEIT", d("01.12.2024")},
                      {"Stichtag", d("01.06.2026")}}});
        setzeSaetze(modul->cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 1}, {"KontoArt", "Giro"},
                                        {"Kreditinstitut", "Sparkasse Nord"}, {"IBAN", "DE89370400440532013000"},
                                        {"KontoStand", 1523.17}}});
        VerguetungsAngabe ende;
        ende.betreuteId = 2;
        ende.art = VerguetungsArt::Amtsende;
        ende.ab = d("31.01.2026");
        VerguetungsAngabeEintragen(*modul, ende);
    }

    QByteArray speichern() {
        QStringList fehler;
        EXPECT_TRUE(SaveAllData(&fehler)) << fehler.join('\n').toStdString();
        return testsupport::readAll(kalender);
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm, kalender;
};

TEST(KalenderFormat, EscapingOfText) {
    const struct {
        const char *ein, *aus;
    } faelle[] = {
        {"Müller, Anna", "Müller\\, Anna"},
        {"a;b", "a\\;b"},
        {"C:\\Daten", "C:\\\\Daten"},
        {"Zeile 1\r\nZeile 2\nZeile 3\r", "Zeile 1\\nZeile 2\\nZeile 3\\n"},
        {"Tab\there\x01", "Tabhere"},
        {"", ""},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(KalenderTextMaskiert(QString::fromUtf8(f.ein)), QString::fromUtf8(f.aus)) << f.ein;
}

// The title's content line in the calendar, folded as it is written.
TEST(KalenderFormat, FoldingAt75OctetsNeverInsideACharacter) {
    const struct {
        QString zeile;
        int zeilen;
    } faelle[] = {
        {"SUMMARY:" + QString(75 - 8, 'a'), 1},
        {"SUMMARY:" + QString(76 - 8, 'a'), 2},
        {"SUMMARY:" + QString(75 + 74 - 8, 'a'), 2},
        {"SUMMARY:" + QString(75 + 74 + 1 - 8, 'a'), 3},
        {"SUMMARY:" + QString(100, QChar(0x00FC)), 3}, // 208 octets of two-byte characters
        {"SUMMARY:" + QString(60, QChar(0x20AC)), 3},  // 188 octets of three-byte characters
    };
    for (const auto &f : faelle) {
        KalenderTermin t;
        t.uid = "frist-1@kuravio";
        t.datum = QDate(2026, 3, 2);
        t.titel = f.zeile.mid(8);
        const QByteArray text = KalenderText({t}, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
        // From "SUMMARY:" to the line end that no continuation line follows.
        const qsizetype von = text.indexOf("\r\nSUMMARY:") + 2;
        ASSERT_GE(von, 2);
        qsizetype bis = text.indexOf("\r\n", von);
        while (bis >= 0 && text.mid(bis + 2, 1) == " ")
            bis = text.indexOf("\r\n", bis + 2);
        ASSERT_GE(bis, 0);
        const QByteArray gefaltet = text.mid(von, bis + 2 - von);
        ASSERT_TRUE(gefaltet.endsWith("\r\n"));
        const QList<QByteArray> teile = gefaltet.chopped(2).split('\n');
        EXPECT_EQ(teile.size(), f.zeilen) << f.zeile.size();
        QByteArray entfaltet;
        for (int i = 0; i < teile.size(); ++i) {
            QByteArray t = teile[i];
            if (i + 1 < teile.size()) {
                ASSERT_TRUE(t.endsWith('\r'));
                t.chop(1);
            }
            EXPECT_LE(t.size(), 75);
            if (i > 0) {
                ASSERT_TRUE(t.startsWith(' '));
                t.remove(0, 1);
            }
            // Each physical line is whole UTF-8 on its own.
            EXPECT_EQ(QString::fromUtf8(t).toUtf8(), t);
            EXPECT_FALSE(QString::fromUtf8(t).contains(QChar::ReplacementCharacter));
            entfaltet += t;
        }
        EXPECT_EQ(QString::fromUtf8(entfaltet), f.zeile);
    }
}

TEST_F(FristenKalender, OffByDefaultWritesNothing) {
    daten();
    const KalenderEinstellung e = KalenderEinstellungLesen();
    EXPECT_TRUE(e.datei.isEmpty());
    EXPECT_FALSE(e.mitNamen);
    speichern();
    EXPECT_FALSE(QFile::exists(kalender));
    EXPECT_THROW(KalenderEinstellungSpeichern({"relativ/Fristen.ics", false}), AppError);
}

// A FIFO at the settings' name, or at a data file's, is refused at once: the start and
// the next setting neither wait for a writer nor read without end (each in a child with
// a time limit).
TEST_F(FristenKalender, SonderdateienAnStelleDerEinstellungenUndDerDaten) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(EinstellungenDatei()).constData(), 0600), 0);
    const auto einstellung = testsupport::imKindprozess(
        [&]() -> QByteArray {
            QByteArray aus = KalenderEinstellungLesen().datei.isEmpty() ? "leer;" : "gelesen;";
            try {
                KalenderEinstellungSpeichern({programm + "/Fristen.ics", false});
                aus += "gespeichert";
            } catch (const AppError &e) {
                aus += e.text().toUtf8();
            }
            return aus;
        },
        20);
    ASSERT_TRUE(einstellung) << "hängt";
    EXPECT_TRUE(einstellung->startsWith("leer;")) << einstellung->toStdString();
    EXPECT_TRUE(einstellung->contains("ist eine benannte Pipe (FIFO), keine gewöhnliche Datei"))
        << einstellung->toStdString();

    modul.reset();
    ASSERT_TRUE(QFile::remove(PortableDataDir() + "cdsBetreute.xml") || !QFile::exists(PortableDataDir() + "cdsBetreute.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(PortableDataDir() + "cdsBetreute.xml").constData(), 0600), 0);
    const auto laden = testsupport::imKindprozess(
        [&]() -> QByteArray {
            TDataModule3 neu;
            return ::LoadAllData().join("\n").toUtf8();
        },
        20);
    ASSERT_TRUE(laden) << "hängt oder abgestürzt";
    EXPECT_TRUE(laden->contains("ist eine benannte Pipe (FIFO), keine gewöhnliche Datei")) << laden->toStdString();
}

TEST_F(FristenKalender, WrittenAtSaveReadByAParserWithStableUids) {
    daten();
    KalenderEinstellungSpeichern({kalender, false});
    const QByteArray roh = speichern();
    ASSERT_FALSE(roh.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kalender).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Every line ends in CR LF and holds at most 75 octets.
    EXPECT_TRUE(roh.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    EXPECT_TRUE(roh.endsWith("END:VCALENDAR\r\n"));
    const QList<QByteArray> zeilen = roh.chopped(2).split('\n');
    for (const QByteArray &z : zeilen) {
        EXPECT_TRUE(z.endsWith('\r') || &z == &zeilen.last()) << z.constData();
        EXPECT_LE(z.size() - (z.endsWith('\r') ? 1 : 0), 75) << z.constData();
    }
    // No bank data, no name: initials and the file number.
    for (const char *nie : {"DE89370400440532013000", "Sparkasse", "1523", "Albers", "Berger"})
        EXPECT_FALSE(roh.contains(nie)) << nie;

    const QStringList ereignisse = geparst(kalender);
    const QString alarme = " | -7 days, 0:00:00,-1 day, 0:00:00";
    // A fee claim cannot be made before its day: one reminder on the morning of it.
    const QString amTag = " | 9:00:00";
    const QStringList erwartet = {
        // Albers, appointed 10.12.2025: initial report, first fee quarter, yearly report, review.
        "frist-1-Anfangsbericht-20260310@kuravio | DATE:2026-03-10 | Anfangsbericht mit Vermögensverzeichnis – A. A. "
        "(Az. B-17) | Anfangsbericht mit Vermögensverzeichnis/Rechtsgrundlage: BGB § 1863 Abs. 1, § 1835" + alarme,
        "frist-1-Jahresbericht-20261210@kuravio | DATE:2026-12-10 | Jahresbericht – A. A. (Az. B-17) | "
        "Jahresbericht/Rechtsgrundlage: BGB § 1863 Abs. 3" + alarme,
        "frist-1-Ueberpruefung-20321210@kuravio | DATE:2032-12-10 | Überprüfung der Betreuung – A. A. (Az. B-17) | "
        "Überprüfung der Betreuung/Rechtsgrundlage: FamFG §§ 286, 294, 295" + alarme,
        "frist-1-Verguetung-20260310@kuravio | DATE:2026-03-11 | Vergütungsantrag – A. A. (Az. B-17) | "
        "Vergütungsantrag/Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 11.12.2025 bis 10.03.2026/Der Anspruch erlischt "
        "mit Ablauf des 10.06.2027." + amTag,
        // Berger, office ended 31.01.2026: what fell due up to then, and the claim for
        // the last part of the office, arising with its end; not the key date after the end.
        // Each claim is due the day after its quarter's last day (31.01.2026 -> 01.02.2026);
        // the UID keeps that last day, so an event stays the same one.
        "frist-2-Anfangsbericht-20250301@kuravio | DATE:2025-03-01 | Anfangsbericht mit Vermögensverzeichnis – B. B. | "
        "Anfangsbericht mit Vermögensverzeichnis/Rechtsgrundlage: BGB § 1863 Abs. 1, § 1835" + alarme,
        "frist-2-Jahresbericht-20251201@kuravio | DATE:2025-12-01 | Jahresbericht – B. B. | "
        "Jahresbericht/Rechtsgrundlage: BGB § 1863 Abs. 3" + alarme,
        "frist-2-Verguetung-20250301@kuravio | DATE:2025-03-02 | Vergütungsantrag – B. B. | Vergütungsantrag/"
        "Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 02.12.2024 bis 01.03.2025/Der Anspruch erlischt mit Ablauf des "
        "01.06.2026." + amTag,
        "frist-2-Verguetung-20250601@kuravio | DATE:2025-06-02 | Vergütungsantrag – B. B. | Vergütungsantrag/"
        "Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 02.03.2025 bis 01.06.2025/Der Anspruch erlischt mit Ablauf des "
        "01.09.2026." + amTag,
        "frist-2-Verguetung-20250901@kuravio | DATE:2025-09-02 | Vergütungsantrag – B. B. | Vergütungsantrag/"
        "Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 02.06.2025 bis 01.09.2025/Der Anspruch erlischt mit Ablauf des "
        "01.12.2026." + amTag,
        "frist-2-Verguetung-20251201@kuravio | DATE:2025-12-02 | Vergütungsantrag – B. B. | Vergütungsantrag/"
        "Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 02.09.2025 bis 01.12.2025/Der Anspruch erlischt mit Ablauf des "
        "01.03.2027." + amTag,
        "frist-2-Verguetung-20260131@kuravio | DATE:2026-02-01 | Vergütungsantrag – B. B. | Vergütungsantrag/"
        "Rechtsgrundlage: VBVG §§ 14, 15/Zeitraum: 02.12.2025 bis 31.01.2026/Der Anspruch erlischt mit Ablauf des "
        "30.04.2027." + amTag,
        "stichtag-1-5@kuravio | DATE:2026-04-20 | Stichtag des Gerichts – A. A. (Az. B-17) | Stichtag der "
        "Gerichtsakte/AG Nord/Geschäftszeichen: 12 XVII 3/25" + alarme,
    };
    EXPECT_EQ(ereignisse, erwartet) << ereignisse.join("\n").toStdString();

    // Marked done: gone. Moved: the same event on its new date. Names switched on.
    QList<FristEintrag> liste = AlleFristen(d("10.03.2026"));
    for (const FristEintrag &e : liste) {
        if (e.betreuteId == 1 && e.art == FristArt::Anfangsbericht) {
            ASSERT_TRUE(FristErledigt(e, d("09.03.2026")));
        }
        if (e.betreuteId == 1 && e.art == FristArt::Verguetung) {
            ASSERT_TRUE(FristVerschieben(e, d("16.03.2026")));
        }
    }
    KalenderEinstellungSpeichern({kalender, true});
    const QByteArray neu = speichern();
    EXPECT_TRUE(neu.contains("SUMMARY:Vergütungsantrag – Anna Albers\\, geb. Ost\\; Witwe (Az. B-17)\r\n"));
    const QStringList danach = geparst(kalender);
    EXPECT_EQ(danach.size(), erwartet.size() - 1);
    EXPECT_TRUE(danach.filter("frist-1-Anfangsbericht").isEmpty());
    EXPECT_EQ(danach.filter("frist-1-Verguetung-20260310@kuravio | DATE:2026-03-16 | Vergütungsantrag – Anna Albers, "
                            "geb. Ost; Witwe (Az. B-17)")
                  .size(),
              1)
        << danach.join('\n').toStdString();
}

TEST_F(FristenKalender, AFailedWriteIsReportedAndTheOldFileStays) {
    daten();
    KalenderEinstellungSpeichern({programm + "/fehlt/Fristen.ics", false});
    QStringList fehler;
    EXPECT_FALSE(SaveAllData(&fehler));
    ASSERT_EQ(fehler.size(), 1);
    EXPECT_TRUE(fehler[0].startsWith("Der Fristenkalender konnte nicht geschrieben werden: ")) << fehler[0].toStdString();
    // The data themselves were written.
    EXPECT_TRUE(QFile::exists(programm + "/DATA/cdsBetreute.xml"));
}

// The calendar's place is the guardian's choice, but never a file of the data folder,
// the key or its folder, nor a link: refused when chosen, and at every write when the
// setting came some other way.
TEST_F(FristenKalender, NeverWrittenOverADataFileTheKeyOrThroughALink) {
    daten();
    ASSERT_TRUE(SaveAllData());
    const QString betreute = programm + "/DATA/cdsBetreute.xml";
    const QByteArray vorher = testsupport::readAll(betreute);
    ASSERT_FALSE(vorher.isEmpty());
    ASSERT_TRUE(QFile::link(programm + "/DATA", programm + "/Umweg"));
    ASSERT_TRUE(QFile::link(programm + "/irgendwo.ics", programm + "/Verknuepfung.ics"));
    const QString schluessel = protection::keyFilePath();
    ASSERT_FALSE(schluessel.isEmpty());
    const QStringList abgelehnt{betreute,
                                programm + "/DATA/Fristen.ics",
                                programm + "/DATA/Betreute/3/Belege/Fristen.ics",
                                programm + "/ODT/../DATA/cdsKonten.xml",
                                programm + "/Umweg/cdsBetreute.xml",
                                programm + "/Verknuepfung.ics",
                                programm + "/DATA",
                                schluessel,
                                QFileInfo(schluessel).absolutePath() + "/Fristen.ics",
                                "Fristen.ics"};
    for (const QString &pfad : abgelehnt) {
        SCOPED_TRACE(qPrintable(pfad));
        EXPECT_FALSE(NutzerZielAbgelehnt(pfad).isEmpty());
        EXPECT_THROW(KalenderEinstellungSpeichern({pfad, false}), AppError);
    }
    EXPECT_TRUE(NutzerZielAbgelehnt(kalender).isEmpty()) << NutzerZielAbgelehnt(kalender).toStdString();
    EXPECT_TRUE(NutzerZielAbgelehnt(programm + "/ODT/Liste.odt").isEmpty());

    // A stored setting naming the wards file: the save reports it and the file stays.
    EinstellungSetzen("FristenKalenderDatei", betreute);
    QStringList fehler;
    EXPECT_FALSE(SaveAllData(&fehler));
    ASSERT_EQ(fehler.size(), 1);
    EXPECT_TRUE(fehler[0].startsWith("Der Fristenkalender konnte nicht geschrieben werden: Die Datei")) << fehler[0].toStdString();
    EXPECT_EQ(testsupport::readAll(betreute), vorher);
}

} // namespace
