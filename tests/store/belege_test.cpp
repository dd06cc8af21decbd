// Receipt files: recognised by content, copied owner-only below the data folder,
// named after the receipt number, and nothing changed when the copy fails.
#include "storetest.h"

#include "store/belege.h"
#include "store/buchungszuordnung.h"

#include <QDir>
#include <sys/stat.h>

namespace {

const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
const QByteArray kPng = QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
const QByteArray kJpeg = QByteArrayLiteral("\xFF\xD8\xFF\xE0\0\x10JFIF\0");

class BelegeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        zweiBetreute();
        setzeSaetze(m().cdsBuchgProtok, {{{"ID", 10}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 1))},
                                          {"Ausgabe", 99.5}, {"BelegNr", "R 2026/17"}}});
        QDir().mkpath(daten);
        quellen = programm + "/quellen/";
        QDir().mkpath(quellen);
    }
    QString datei(const QString &name, const QByteArray &inhalt) {
        QFile f(quellen + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        return f.fileName();
    }
    QString quellen;
};

TEST_F(BelegeTest, TypeIsRecognisedByContent) {
    EXPECT_EQ(BelegTypErkennen(kPdf), BelegTyp::Pdf);
    EXPECT_EQ(BelegTypErkennen(kPng), BelegTyp::Png);
    EXPECT_EQ(BelegTypErkennen(kJpeg), BelegTyp::Jpeg);
    EXPECT_EQ(BelegTypErkennen(QByteArrayLiteral("MZ\x90\0")), BelegTyp::Unbekannt);
    EXPECT_EQ(BelegTypErkennen(QByteArrayLiteral("%PD")), BelegTyp::Unbekannt);
    EXPECT_EQ(BelegTypErkennen({}), BelegTyp::Unbekannt);
}

TEST_F(BelegeTest, ReceiptIsCopiedOwnerOnlyNamedAfterItsNumberAndMadeUnique) {
    const QString ordner = daten + "Betreute/3/Belege/2026/";
    const BelegErgebnis a = BelegHinzufuegen(m(), daten, 10, datei("scan.pdf", kPdf));
    ASSERT_TRUE(a.ok) << a.fehler.toStdString();
    EXPECT_EQ(a.beleg.datei, "Betreute/3/Belege/2026/R_2026_17.pdf");
    EXPECT_EQ(a.beleg.name, "scan.pdf");
    const BelegErgebnis b = BelegHinzufuegen(m(), daten, 10, datei("foto.JPEG", kJpeg));
    ASSERT_TRUE(b.ok) << b.fehler.toStdString();
    EXPECT_EQ(b.beleg.datei, "Betreute/3/Belege/2026/R_2026_17.jpg");
    const BelegErgebnis c = BelegHinzufuegen(m(), daten, 10, datei("noch.pdf", kPdf));
    ASSERT_TRUE(c.ok) << c.fehler.toStdString();
    EXPECT_EQ(c.beleg.datei, "Betreute/3/Belege/2026/R_2026_17 (2).pdf");

    for (const BelegErgebnis *e : {&a, &b, &c}) {
        const QString pfad = BelegPfad(daten, e->beleg);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(pfad).constData(), &st), 0) << pfad.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << pfad.toStdString();
    }
    EXPECT_EQ(testsupport::readAll(ordner + "R_2026_17.pdf"), kPdf);
    const QVector<BelegEintrag> liste = BelegeDerBuchung(m(), 10);
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[1].id, b.beleg.id);

    // Removed: record and file go (the file once the removal is saved), the others stay.
    QString fehler;
    ASSERT_TRUE(BelegEntfernen(m(), daten, a.beleg.id, &fehler)) << fehler.toStdString();
    EXPECT_EQ(BelegeDerBuchung(m(), 10).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(ordner + "R_2026_17.pdf"));
    ASSERT_TRUE(SaveAllData());
    EXPECT_FALSE(QFileInfo::exists(ordner + "R_2026_17.pdf"));
    EXPECT_TRUE(QFileInfo::exists(ordner + "R_2026_17.jpg"));
    // A recorded path that leads out of the data folder is never opened.
    EXPECT_TRUE(BelegPfad(daten, {1, 10, "../../etc/passwd", {}}).isEmpty());
    EXPECT_TRUE(BelegPfad(daten, {1, 10, "/etc/passwd", {}}).isEmpty());
}

TEST_F(BelegeTest, WrongFilesAreRefusedAndLeaveNothingBehind) {
    struct Fall {
        const char *name;
        QByteArray inhalt;
        const char *teil;
    } faelle[] = {
        {"programm.exe", QByteArrayLiteral("MZ\x90\0"), "nur PDF-, JPEG- und PNG-Dateien"},
        {"text.pdf", QByteArrayLiteral("Hallo"), "keine PDF-, JPEG- oder PNG-Datei"},
        {"bild.png", kJpeg, "passt nicht zur Endung"},
        {"rechnung.pdf", kPng, "passt nicht zur Endung"},
        {"leer.jpg", QByteArray(), "keine PDF-, JPEG- oder PNG-Datei"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const BelegErgebnis e = BelegHinzufuegen(m(), daten, 10, datei(QString::fromLatin1(f.name), f.inhalt));
        EXPECT_FALSE(e.ok);
        EXPECT_TRUE(e.fehler.contains(QString::fromUtf8(f.teil))) << e.fehler.toStdString();
        EXPECT_TRUE(e.fehler.contains(QString::fromLatin1(f.name))) << e.fehler.toStdString();
    }
    EXPECT_FALSE(BelegHinzufuegen(m(), daten, 99, datei("a.pdf", kPdf)).ok);
    EXPECT_FALSE(BelegHinzufuegen(m(), daten, 10, quellen + "fehlt.pdf").ok);
    EXPECT_TRUE(BelegeDerBuchung(m(), 10).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(daten + "Betreute"));
}

// The ward's folder cannot be made: the booking keeps what it had and the reason is named.
TEST_F(BelegeTest, AFailedCopyLeavesTheBookingUnchanged) {
    ASSERT_TRUE(BelegHinzufuegen(m(), daten, 10, datei("erst.pdf", kPdf)).ok);
    const QList<QVariantList> vorher = [&] {
        QList<QVariantList> r;
        for (const auto &row : BelegeDataset(m())->toPacket().rows)
            r << QVariantList(row.begin(), row.end());
        return r;
    }();
    ASSERT_TRUE(QDir(daten + "Betreute/3/Belege").removeRecursively());
    QFile sperre(daten + "Betreute/3/Belege");
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly)); // a file where the folder belongs
    sperre.close();
    const BelegErgebnis e = BelegHinzufuegen(m(), daten, 10, datei("zweit.pdf", kPdf));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.fehler.startsWith(QString::fromUtf8("Der Beleg „zweit.pdf“ wurde nicht übernommen: ")))
        << e.fehler.toStdString();
    EXPECT_GT(e.fehler.size(), 60);
    const DataPacket p = BelegeDataset(m())->toPacket();
    ASSERT_EQ(p.rows.size(), vorher.size());
    EXPECT_EQ(QVariantList(p.rows[0].begin(), p.rows[0].end()), vorher[0]);
}

// A record naming a file the program never gives (from a damaged file or someone else's
// backup) deletes nothing: only "Betreute/<ID>/Belege/<Jahr>/<Name>" is a receipt file.
TEST_F(BelegeTest, APlantedRecordNeverDeletesAnotherFileOfTheDataFolder) {
    ASSERT_TRUE(SaveAllData());
    const QByteArray betreute = testsupport::readAll(daten + "cdsBetreute.xml");
    ASSERT_FALSE(betreute.isEmpty());
    QDir().mkpath(daten + "Betreute/3/Belege/2026");
    testsupport::writeAll(daten + "Betreute/3/Belege/2026/notiz.txt", "x");
    testsupport::writeAll(daten + "Betreute/3/geheim.pdf", "x");
    const QStringList gepflanzt{"cdsBetreute.xml",
                                "Betreute/3/Belege/2026/../../../../cdsBetreute.xml",
                                "Betreute/3/Belege/2026/notiz.txt",
                                "Betreute/3/geheim.pdf",
                                "./cdsBetreute.xml",
                                "Betreute\\3\\Belege\\..\\..\\..\\cdsBetreute.xml"};
    QList<QVariantMap> zeilen;
    for (int i = 0; i < gepflanzt.size(); ++i)
        zeilen << QVariantMap{{"BelegID", i + 1}, {"BuchungID", 10}, {"Datei", gepflanzt[i]}, {"Name", "x"}};
    setzeSaetze(BelegeDataset(m()), zeilen);
    for (const BelegEintrag &e : BelegeDerBuchung(m(), 10))
        EXPECT_TRUE(BelegPfad(daten, e).isEmpty()) << e.datei.toStdString();
    for (int i = 0; i < gepflanzt.size(); ++i) {
        QString fehler;
        EXPECT_TRUE(BelegEntfernen(m(), daten, i + 1, &fehler, true)) << fehler.toStdString();
    }
    EXPECT_TRUE(BelegeDerBuchung(m(), 10).isEmpty());
    ASSERT_TRUE(SaveAllData()) << meldungen.texts().join("\n").toStdString();
    EXPECT_EQ(testsupport::readAll(daten + "cdsBetreute.xml"), betreute);
    EXPECT_TRUE(QFileInfo::exists(daten + "Betreute/3/Belege/2026/notiz.txt"));
    EXPECT_TRUE(QFileInfo::exists(daten + "Betreute/3/geheim.pdf"));
}

// A kill between the removal of a booking's receipts and its save brings the records
// back: their files must still be there.
TEST_F(BelegeTest, ReceiptFilesStayUntilTheirRemovalIsSaved) {
    const BelegErgebnis a = BelegHinzufuegen(m(), daten, 10, datei("scan.pdf", kPdf));
    ASSERT_TRUE(a.ok) << a.fehler.toStdString();
    ASSERT_TRUE(SaveAllData());
    const QString pfad = BelegPfad(daten, a.beleg);
    QString fehler;
    ASSERT_TRUE(BelegEntfernen(m(), daten, a.beleg.id, &fehler, true)) << fehler.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pfad));
    // Killed before the save: the next start has the record, and its file.
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    ASSERT_EQ(BelegeDerBuchung(m(), 10).size(), 1);
    EXPECT_EQ(testsupport::readAll(pfad), kPdf);
    // Removed and saved: now the file goes.
    ASSERT_TRUE(BelegEntfernen(m(), daten, a.beleg.id, &fehler, true));
    EXPECT_TRUE(SpeichereGeaenderteDaten().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pfad));
}

// A link at a year folder or at the data folder's "DATA" leads nowhere: nothing is
// written outside the data folder and no outside folder's rights change.
TEST_F(BelegeTest, ALinkOnTheWayIsNeverFollowed) {
    const QString draussen = testsupport::freshDir("draussen");
    ASSERT_TRUE(QFile::setPermissions(draussen, QFileDevice::Permissions(0x7755)));
    const auto modus = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    ASSERT_TRUE(QDir().mkpath(daten + "Betreute/3/Belege"));
    ASSERT_TRUE(QFile::link(draussen, daten + "Betreute/3/Belege/2026"));
    const BelegErgebnis e = BelegHinzufuegen(m(), daten, 10, datei("scan.pdf", kPdf));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.fehler.contains("symbolische Verknüpfung")) << e.fehler.toStdString();
    EXPECT_TRUE(BelegeDerBuchung(m(), 10).isEmpty());
    EXPECT_TRUE(QDir(draussen).isEmpty());
    EXPECT_EQ(modus(draussen), 0755u);

    // A link at a folder higher up.
    ASSERT_TRUE(QFile::remove(daten + "Betreute/3/Belege/2026"));
    ASSERT_TRUE(QDir(daten + "Betreute").removeRecursively());
    ASSERT_TRUE(QFile::link(draussen, daten + "Betreute"));
    EXPECT_FALSE(BelegHinzufuegen(m(), daten, 10, datei("scan.pdf", kPdf)).ok);
    EXPECT_TRUE(QDir(draussen).isEmpty());
    EXPECT_EQ(modus(draussen), 0755u);

    // "DATA/DATA" as a link: the datasets' files there are refused, not written outside.
    ASSERT_TRUE(QFile::link(draussen, daten + "DATA"));
    meldungen.log.clear();
    EXPECT_FALSE(SaveAllData());
    EXPECT_TRUE(meldungen.texts().join('|').contains("symbolische Verknüpfung")) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(QDir(draussen).isEmpty());
    EXPECT_EQ(modus(draussen), 0755u);
}

// A receipt copy killed midway leaves its temporary file; the next start removes it,
// and nothing else of the receipt folder.
TEST_F(BelegeTest, TheNextStartRemovesPartialReceiptCopies) {
    const BelegErgebnis a = BelegHinzufuegen(m(), daten, 10, datei("scan.pdf", kPdf));
    ASSERT_TRUE(a.ok) << a.fehler.toStdString();
    ASSERT_TRUE(SaveAllData());
    const QString ordner = daten + "Betreute/3/Belege/2026/";
    testsupport::writeAll(ordner + "R_2026_17 (2).pdf.7aB3xQ", "%PDF-1.4 halb");
    testsupport::writeAll(ordner + "R_2026_18.jpg.0zzzzz", "\xFF\xD8");
    testsupport::writeAll(ordner + "eigene.pdf.backup", "bleibt");
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_FALSE(QFileInfo::exists(ordner + "R_2026_17 (2).pdf.7aB3xQ"));
    EXPECT_FALSE(QFileInfo::exists(ordner + "R_2026_18.jpg.0zzzzz"));
    EXPECT_TRUE(QFileInfo::exists(ordner + "eigene.pdf.backup"));
    EXPECT_EQ(testsupport::readAll(BelegPfad(daten, a.beleg)), kPdf);
}

} // namespace
