// The courts' codes and the messages sent: entered once per court, found by the
// court's name, kept in files of their own that survive saving and loading.
#include "storetest.h"

#include "basis/apperror.h"
#include "store/gerichtspost.h"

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
    EXPECT_GT(GerichtspostEintragen(m(), e), 0);

    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtKennung.xml"));
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsGerichtspost.xml"));
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_EQ(GerichtsKennung(m(), "Amtsgericht Köln"), "R3307");
    const QVector<GerichtspostEintrag> post = GerichtspostDesBetreuten(m(), 3);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].dokumente, e.dokumente);
    EXPECT_EQ(post[0].aktenzeichen, "XVII 123/26");
    EXPECT_EQ(post[0].gesendet, QDate(2026, 5, 4));
    EXPECT_FALSE(post[0].eingang.isValid());
    EXPECT_TRUE(GerichtspostDesBetreuten(m(), 17).isEmpty());
}

} // namespace
