// The filters of the ward list as a table of cases, the features read from the case
// records, and the filter kept in the settings.
#include "uebersicht_testbasis.h"

#include "store/aufgabenkreise.h"
#include "store/verguetungsdaten.h"
#include "views/betreutenfilter.h"

namespace {

const QDate kHeute{2026, 3, 10};

TEST(BetreutenFilterTest, EveryConditionAsATableOfCases) {
    BetreutenMerkmale m;
    m.aktiv = true;
    m.gerichte = {"Amtsgericht Köln"};
    m.aufgabenkreise = {"Vermögenssorge", "Gesundheitssorge"};
    m.wohnortArten = {"Alten- und Pflegeheim"};
    m.ohneMittel = true;
    m.naechsteFrist = kHeute.addDays(10);
    m.ueberfaellig = false;
    using S = BetreutenFilter::Stand;
    const auto f = [](auto aendern) {
        BetreutenFilter x;
        aendern(x);
        return x;
    };
    const struct {
        const char *fall;
        BetreutenFilter filter;
        bool passt;
    } faelle[] = {
        {"ohne Bedingung", {}, true},
        {"aktiv", f([](auto &x) { x.stand = S::Aktiv; }), true},
        {"beendet", f([](auto &x) { x.stand = S::Beendet; }), false},
        {"Gericht, andere Schreibweise", f([](auto &x) { x.gericht = " amtsgericht  KÖLN"; }), true},
        {"anderes Gericht", f([](auto &x) { x.gericht = "Amtsgericht Bonn"; }), false},
        {"Aufgabenkreis", f([](auto &x) { x.aufgabenkreis = "Gesundheitssorge"; }), true},
        {"anderer Aufgabenkreis", f([](auto &x) { x.aufgabenkreis = "Aufenthaltsbestimmung"; }), false},
        {"Wohnform", f([](auto &x) { x.wohnortArt = "Alten- und Pflegeheim"; }), true},
        {"andere Wohnform", f([](auto &x) { x.wohnortArt = "eigene Wohnung"; }), false},
        {"ohne Mittel", f([](auto &x) { x.ohneMittel = true; }), true},
        {"Frist in 10 Tagen", f([](auto &x) { x.fristInTagen = 10; }), true},
        {"Frist in 9 Tagen", f([](auto &x) { x.fristInTagen = 9; }), false},
        {"überfällig", f([](auto &x) { x.ueberfaellig = true; }), false},
        {"alles zugleich", f([](auto &x) {
             x.stand = S::Aktiv;
             x.gericht = "Amtsgericht Köln";
             x.ohneMittel = true;
             x.fristInTagen = 30;
         }),
         true},
    };
    for (const auto &c : faelle)
        EXPECT_EQ(PasstZumFilter(m, c.filter, kHeute), c.passt) << c.fall;
    BetreutenMerkmale ohne; // no deadline, not without means, ended
    ohne.aktiv = false;
    EXPECT_FALSE(PasstZumFilter(ohne, f([](auto &x) { x.fristInTagen = 365; }), kHeute));
    EXPECT_FALSE(PasstZumFilter(ohne, f([](auto &x) { x.ohneMittel = true; }), kHeute));
    EXPECT_TRUE(PasstZumFilter(ohne, f([](auto &x) { x.stand = S::Beendet; }), kHeute));
}

class BetreutenFilterDaten : public UebersichtTestBasis {};

TEST_F(BetreutenFilterDaten, FeaturesFromTheRecordsAndTheFilterKept) {
    dreiBetreute(); // 17 Zander (Köln), 3 Albers (Bonn), 8 Meier (care home)
    m().cdsBetreute->locate("BetreuteID", 8);
    m().cdsBetreute->edit();
    m().cdsBetreute->fieldByName("Aktiv")->setValue(false);
    m().cdsBetreute->post();
    setzeSaetze(AufgabenkreiseDataset(m()), {{{"AufgabenkreisID", 1}, {"BetreuteID", 3},
                                              {"Aufgabenkreise", "Vermögenssorge\nGesundheitssorge"}}});
    VerguetungsAngabe a;
    a.betreuteId = 3;
    a.art = VerguetungsArt::Mittel;
    a.ab = QDate(2025, 1, 1);
    a.wert = VerguetungsWert(akte::Mittel::Mittellos);
    VerguetungsAngabeEintragen(m(), a);
    a.betreuteId = 17;
    a.wert = VerguetungsWert(akte::Mittel::NichtMittellos);
    VerguetungsAngabeEintragen(m(), a);

    QHash<int, BetreutenMerkmale> merkmale;
    for (const BetreutenMerkmale &x : BetreutenMerkmaleLesen(m(), heute))
        merkmale.insert(x.betreuteId, x);
    ASSERT_EQ(merkmale.size(), 3);
    EXPECT_EQ(merkmale[17].gerichte, (QStringList{"Amtsgericht Köln", "Amtsgericht Zweit"}));
    EXPECT_EQ(merkmale[3].aufgabenkreise, (QStringList{"Vermögenssorge", "Gesundheitssorge"}));
    EXPECT_EQ(merkmale[8].wohnortArten, QStringList{"Alten- und Pflegeheim"});
    EXPECT_TRUE(merkmale[3].ohneMittel);
    EXPECT_FALSE(merkmale[17].ohneMittel);
    EXPECT_FALSE(merkmale[8].aktiv);
    EXPECT_TRUE(merkmale[17].aktiv);
    // The yearly report for 2025 is open since the end of January; Albers has no deadline.
    EXPECT_EQ(merkmale[17].naechsteFrist, QDate(2026, 1, 31));
    EXPECT_TRUE(merkmale[17].ueberfaellig);
    EXPECT_FALSE(merkmale[3].naechsteFrist.isValid());
    EXPECT_FALSE(merkmale[3].ueberfaellig);

    BetreutenFilter f;
    EXPECT_EQ(GemerkterBetreutenFilter(), f);
    f.stand = BetreutenFilter::Stand::Beendet;
    f.gericht = "Amtsgericht Köln";
    f.fristInTagen = 14;
    f.sortierSpalte = 2;
    f.absteigend = true;
    BetreutenFilterMerken(f);
    EXPECT_EQ(GemerkterBetreutenFilter(), f);
    EXPECT_EQ(FilterAusText("kaputt"), BetreutenFilter{});
}

} // namespace
