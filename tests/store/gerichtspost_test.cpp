// The courts' codes and the messages sent: entered once per court, found by the
// court's name, kept in files of their own that survive saving and loading; and the
// courts' documents filed with the ward, owner-only, never through a link.
#include "storetest.h"

#include "basis/apperror.h"
#include "store/gerichtspost.h"

#include <QDir>
#include <QFile>

namespace {

class Gerichtspost : public StoreTest {};

TEST_F(Gerichtspost, CodeOncePerCourtInItsOwnFile) {
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Köln"), "");
    GerichtsKennungSetzen(m(), " Amtsgericht  Köln ", "R3306");
    GerichtsKennungSetzen(m(), "Amtsgericht Bonn", "R3101");
    // Blanks and letter case of the name as a ward's court record may give it.
    EXPECT_EQ(GerichtsKennung(m(), "amtsgericht köln"), "R3306");
    GerichtsKennungSetzen(m(), "AMTSGERICHT KÖLN", "R3307"); // replaced, not added
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Köln"), "R3307");
    for (const char *falsch : {"3306", "r3306", "R 3306", "R3306R3306R"}) {
        SCOPED_TRACE(falsch);
        EXPECT_THROW(GerichtsKennungSetzen(m(), "Amtsgericht Köln", falsch), AppError);
    }
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Köln"), "R3307");
    GerichtsKennungSetzen(m(), "Amtsgericht Bonn", "");
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Bonn"), "");

    GerichtspostEintrag e;
    e.betreuteId = 3;
    e.gericht = "Amtsgericht Köln";
    e.aktenzeichen = "XVII 123/26";
    e.dokumente = {"01_Jahresbericht_2026.pdf", "02_Anlage.pdf"};
    e.ordner = "Gerichtspost/2026-05-04_XVII_123-26_Jahresbericht";
    e.gesendet = QDate(2026, 5, 4);
    e.bezug = GerichtspostBezug::Jahresbericht;
    const int id = GerichtspostEintragen(m(), e);
    EXPECT_GT(id, 0);
    GerichtspostEingangEintragen(m(), id, QDateTime(QDate(2026, 5, 5), QTime(9, 12)));

    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtKennung.xml"));
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtspost.xml"));
    // What it answers and the time of the receipt in a file of their own: the message's
    // file keeps the fields older versions know.
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtspostZusatz.xml"));
    EXPECT_FALSE(testsupport::readAll(daten + "cdsGerichtspost.xml").contains("EingangZeit"));
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Köln"), "R3307");
    const QVector<GerichtspostEintrag> post = GerichtspostDesBetreuten(m(), 3);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].dokumente, e.dokumente);
    EXPECT_EQ(post[0].aktenzeichen, "XVII 123/26");
    EXPECT_EQ(post[0].gesendet, QDate(2026, 5, 4));
    EXPECT_EQ(post[0].eingang, QDate(2026, 5, 5));
    EXPECT_EQ(post[0].eingangZeit, QDateTime(QDate(2026, 5, 5), QTime(9, 12)));
    EXPECT_EQ(post[0].bezug, GerichtspostBezug::Jahresbericht);
    EXPECT_TRUE(GerichtspostDesBetreuten(m(), 17).isEmpty());
}

TEST_F(Gerichtspost, CourtsDocumentsFiledOwnerOnlyWithTheWard) {
    const QString ordner = daten + "Betreute/4/Gerichtspost/2026";
    ASSERT_TRUE(QDir().mkpath(ordner));
    {
        QFile schon(ordner + "/Beschluss.pdf"); // an earlier message's file keeps its place
        ASSERT_TRUE(schon.open(QIODevice::WriteOnly) && schon.write("alt") == 3);
    }
    const QVector<GerichtspostEmpfang> abgelegt =
        GerichtspostAblegen(m(), daten, 4, QDate(2026, 4, 2), "Amtsgericht Köln", "XVII 123/26",
                            {{"Beschluss.pdf", "%PDF neu"}, {"Anschreiben.pdf", "%PDF brief"}});
    ASSERT_EQ(abgelegt.size(), 2);
    EXPECT_EQ(abgelegt[0].datei, "Betreute/4/Gerichtspost/2026/Beschluss (2).pdf");
    EXPECT_EQ(testsupport::readAll(daten + abgelegt[0].datei), "%PDF neu");
    EXPECT_EQ(testsupport::readAll(ordner + "/Beschluss.pdf"), "alt");
    EXPECT_EQ(QFile::permissions(daten + abgelegt[1].datei) & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A link on the way out of the data folder: nothing written there, nothing recorded.
    const QString fremd = testsupport::freshDir("gerichtspost_fremd");
    ASSERT_TRUE(QDir().mkpath(daten + "Betreute/5"));
    ASSERT_TRUE(QFile::link(fremd, daten + "Betreute/5/Gerichtspost"));
    EXPECT_THROW(GerichtspostAblegen(m(), daten, 5, QDate(2026, 4, 2), "Amtsgericht Köln", "XVII 9/26",
                                     {{"Beschluss.pdf", "%PDF"}}),
                 AppError);
    EXPECT_TRUE(QDir(fremd).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_THROW(GerichtspostAblegen(m(), daten, 4, QDate(2026, 4, 2), "Amtsgericht Köln", "XVII 123/26",
                                     {{"../x.pdf", "%PDF"}}),
                 AppError);
    EXPECT_TRUE(GerichtspostEmpfangDesBetreuten(m(), 5).isEmpty());

    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtspostEingang.xml"));
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    const QVector<GerichtspostEmpfang> liste = GerichtspostEmpfangDesBetreuten(m(), 4);
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste[1].dokument, "Anschreiben.pdf");
    EXPECT_EQ(liste[1].eingang, QDate(2026, 4, 2));
    EXPECT_EQ(liste[1].aktenzeichen, "XVII 123/26");
    EXPECT_EQ(liste[1].gericht, "Amtsgericht Köln");
}

} // namespace
