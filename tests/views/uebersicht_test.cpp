// The overview: its rows, the hint row, the larger schema, the grid columns, and that
// the rebuild leaves the wards, courts and residences as the user had them.
#include "uebersicht_testbasis.h"

#include "views/uebersicht.h"

#include <QStringList>

namespace {

using Uebersicht = UebersichtTestBasis;

QString text(Dataset *ds, const char *feld) {
    const Field *f = FeldAusDatasetOderKomponente(ds, QString::fromLatin1(feld));
    return f ? f->asString() : QStringLiteral("<kein Feld>");
}

// All rows as "field=value|..." over the given fields, in the order the overview shows them.
QStringList zeilen(Dataset *ds, const QStringList &felder) {
    QStringList r;
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList teile;
        for (const QString &f : felder)
            teile << text(ds, f.toLatin1().constData());
        r << teile.join('|');
    }
    return r;
}

const QStringList kSpalten = {"UebersichtID", "BetreuteID", "Vorname", "Nachname", "NZS", "Amtsgericht",
                              "Plz",          "Ort",        "AgTelefon", "Einrichtung", "HeimTelefon"};

} // namespace

TEST_F(Uebersicht, NoWardGivesTheHintRow) {
    BaueCdsUebersichtAusDaten();
    EXPECT_EQ(zeilen(m().cdsUebersicht, kSpalten),
              QStringList{"1|||Hinweis||Keine Betreuten-Datensätze gefunden.|||||"});
}

TEST_F(Uebersicht, OneRowPerWardInStoredOrderWithTheFirstCourtAndResidence) {
    dreiBetreute();
    // A leftover row of an earlier rebuild goes.
    setzeSaetze(m().cdsUebersicht, {{{"Vorname", "alt"}}});
    BaueCdsUebersichtAusDaten();
    // The persistent "NZS" field (with trailing blanks) gets the court file number; postcode
    // and town are the court's; a ward without court or residence has those columns empty.
    EXPECT_EQ(zeilen(m().cdsUebersicht, kSpalten),
              (QStringList{"1|17|Zora|Zander|52 XVII 1/24|Amtsgericht Köln|50939|Köln|0221 4770|Wohnpark Venusberg|0228 999",
                           "2|3|Anton|Albers|9 XVII 7/23|Amtsgericht Bonn|53111|Bonn|0228 7020||",
                           "3|8|Maria|Meier||||||Haus Rheinblick|0221 12345"}));
}

TEST_F(Uebersicht, LargerSchemaForAnOverviewWithoutFieldsFillsEveryColumn) {
    // An overview without field objects and definitions takes the place of the layout's.
    m().cdsUebersicht->setObjectName("cdsUebersichtAlt");
    Dataset neu(modul.get(), "cdsUebersicht");
    Dataset *ueb = &neu;
    dreiBetreute();
    setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 17}, {"Vorname", " Zora "}, {"Nachname", "Zander"},
                                   {"Geburtstag", QDate(1950, 2, 1)}, {"Bemerkung", "ruft montags an"}},
                                  {{"BetreuteID", 8}, {"Vorname", "Maria"}}});
    BaueCdsUebersichtAusDaten();

    ASSERT_TRUE(ueb->isActive());
    EXPECT_EQ(std::as_const(*ueb).fieldDefs().size(), 21);
    EXPECT_EQ(ueb->recordCount(), 2);
    ueb->first();
    const QStringList erwartet = {"UebersichtID=1", "BetreuteID=17", "Vorname=Zora", "Nachname=Zander",
                                  "Betreuter=Zora Zander", "Geburtstag=01.02.1950", "Amtsgericht=Amtsgericht Köln",
                                  "NZS=52 XVII 1/24", "AmtsgerichtPLZ=50939", "AmtsgerichtOrt=Köln", "Plz=50939",
                                  "Ort=Köln", "AgTelefon=0221 4770", "Stichtag=15.03.2026", "BerichtVon=01.01.2025",
                                  "BerichtBis=31.12.2025", "Einrichtung=Wohnpark Venusberg", "EinrichtungTyp=",
                                  "HeimTelefon=0228 999", "Status=", "Hinweis=ruft montags an"};
    QStringList ist;
    for (const FieldDef &d : std::as_const(*ueb).fieldDefs())
        ist << d.name + "=" + ueb->fieldByName(d.name)->asString();
    EXPECT_EQ(ist, erwartet);
    ueb->next();
    EXPECT_EQ(text(ueb, "Betreuter"), "Maria");
    EXPECT_EQ(text(ueb, "EinrichtungTyp"), "Alten- und Pflegeheim");
    EXPECT_TRUE(ueb->fieldByName("Stichtag")->isNull());

    // All nine grid columns, in the fixed order with their titles and widths.
    QStringList spalten;
    for (const UebersichtGridSpalte &s : UebersichtGridSpalten(ueb))
        spalten << QStringLiteral("%1:%2:%3").arg(s.feldName, s.titel).arg(s.breitePx);
    EXPECT_EQ(spalten, (QStringList{"NZS:Geschäftszeichen:160", "Vorname:Vorname:120", "Nachname:Nachname:160",
                                    "Amtsgericht:Amtsgericht:220", "Plz:AG PLZ:80", "Ort:AG Ort:160",
                                    "AgTelefon:AG Telefon:150", "Einrichtung:Einrichtung:220",
                                    "HeimTelefon:Heim Telefon:150"}));
}

TEST_F(Uebersicht, GridColumnsOnlyForFieldsThatExist) {
    // The layout's overview: the actual field names, trailing blanks included.
    QStringList namen;
    for (const UebersichtGridSpalte &s : UebersichtGridSpalten(m().cdsUebersicht))
        namen << s.feldName;
    EXPECT_EQ(namen, (QStringList{"NZS                   ", "Vorname", "Nachname              ", "Amtsgericht", "Plz",
                                  "Ort", "AgTelefon", "Einrichtung", "HeimTelefon"}));

    Dataset schmal(nullptr, "cdsUebersicht");
    schmal.addFieldDef("HeimTelefon", FieldType::String, 30);
    schmal.addFieldDef("NZS", FieldType::String, 30);
    schmal.createDataSet();
    namen.clear();
    for (const UebersichtGridSpalte &s : UebersichtGridSpalten(&schmal))
        namen << s.titel;
    EXPECT_EQ(namen, (QStringList{"Geschäftszeichen", "Heim Telefon"}));
    schmal.close();
    EXPECT_TRUE(UebersichtGridSpalten(&schmal).isEmpty());
}

TEST_F(Uebersicht, RebuildLeavesCurrentWardSettingsAndDetailsAsTheyWere) {
    dreiBetreute();
    synchronisationVerbinden();
    Dataset *b = m().cdsBetreute;
    Dataset *g = m().cdsAmtsgericht;
    Dataset *e = m().cdsEinrichtung;
    // The user stands on Zander (17), the wards sorted by surname and filtered, the court
    // tab on the second court record of the ward.
    b->setFilter("BetreuteID > 1");
    b->setFiltered(true);
    ASSERT_TRUE(b->locate("BetreuteID", 17));
    ASSERT_EQ(g->filter(), "BetreuteID = 17");
    g->next();
    ASSERT_EQ(g->fieldByName("AmtsgerichtID")->asInteger(), 3);
    e->setIndexFieldNames("Name");
    const int vorher = synchronisationen;

    BaueCdsUebersichtAusDaten();

    EXPECT_EQ(synchronisationen, vorher) << "no detail synchronisation during the rebuild";
    EXPECT_EQ(b->fieldByName("BetreuteID")->asInteger(), 17);
    EXPECT_EQ(b->indexFieldNames(), "Nachname");
    EXPECT_TRUE(b->isFiltered());
    EXPECT_EQ(b->filter(), "BetreuteID > 1");
    EXPECT_EQ(g->filter(), "BetreuteID = 17");
    EXPECT_TRUE(g->isFiltered());
    EXPECT_EQ(g->recordCount(), 2);
    EXPECT_EQ(g->fieldByName("AmtsgerichtID")->asInteger(), 3);
    EXPECT_EQ(e->indexFieldNames(), "Name");
    EXPECT_EQ(e->filter(), "BetreuteID = 17");
    EXPECT_FALSE(b->controlsDisabled() || g->controlsDisabled() || e->controlsDisabled() ||
                 m().cdsUebersicht->controlsDisabled());
    EXPECT_FALSE(gBaueUebersichtAktiv);
    // The handler is back: moving on synchronises again.
    b->first();
    EXPECT_EQ(synchronisationen, vorher + 1);
    EXPECT_EQ(m().cdsUebersicht->recordCount(), 3);
}

TEST_F(Uebersicht, SecondCallDuringARebuildReturnsAtOnce) {
    dreiBetreute();
    gBaueUebersichtAktiv = true;
    BaueCdsUebersichtAusDaten();
    gBaueUebersichtAktiv = false;
    EXPECT_EQ(m().cdsUebersicht->recordCount(), 0);

    // A scroll event that fires during the rebuild asks for another one: nothing happens.
    int innen = 0;
    m().cdsBetreute->afterScroll = [&](Dataset &) {
        ++innen;
        BaueCdsUebersichtAusDaten();
    };
    BaueCdsUebersichtAusDaten();
    EXPECT_EQ(innen, 0);
    EXPECT_EQ(m().cdsUebersicht->recordCount(), 3);
}

TEST_F(Uebersicht, PendingWardEditIsPostedFirstAndOverlongValuesAreCut) {
    dreiBetreute();
    Dataset *b = m().cdsBetreute;
    b->first();
    b->edit();
    b->fieldByName("Vorname")->setValue("Antonia");
    // An older court file with a longer name than the overview column holds.
    Dataset *ueb = m().cdsUebersicht;
    setzeSaetze(m().cdsAmtsgericht, {{{"BetreuteID", 3}, {"Name", QString(100, 'x')}}});
    ueb->close();
    ueb->fieldDefs()[3].size = 20; // Amtsgericht narrower than the court name
    ueb->createDataSet();
    BaueCdsUebersichtAusDaten();
    EXPECT_EQ(b->state(), DatasetState::Browse);
    ASSERT_TRUE(ueb->locate(ueb->fields().at(1)->fieldName(), 3));
    EXPECT_EQ(text(ueb, "Vorname"), "Antonia");
    EXPECT_EQ(text(ueb, "Amtsgericht"), QString(20, 'x'));
}

TEST_F(Uebersicht, FailureIsPassedOnAfterEverythingIsPutBack) {
    dreiBetreute();
    synchronisationVerbinden();
    Dataset *b = m().cdsBetreute;
    b->setFilter("BetreuteID > 5");
    b->setFiltered(true);
    ASSERT_TRUE(b->locate("BetreuteID", 17));
    // An overview whose note column takes numbers only: the ward's remark cannot go in.
    m().cdsUebersicht->setObjectName("cdsUebersichtAlt");
    Dataset kaputt(modul.get(), "cdsUebersicht");
    kaputt.addFieldDef("UebersichtID", FieldType::Integer);
    kaputt.addFieldDef("Hinweis", FieldType::Integer);
    kaputt.createDataSet();
    const int vorher = synchronisationen;

    EXPECT_THROW(BaueCdsUebersichtAusDaten(), AppError);

    EXPECT_FALSE(gBaueUebersichtAktiv);
    EXPECT_EQ(synchronisationen, vorher);
    EXPECT_EQ(b->fieldByName("BetreuteID")->asInteger(), 17);
    EXPECT_EQ(b->filter(), "BetreuteID > 5");
    EXPECT_TRUE(b->isFiltered());
    EXPECT_EQ(b->indexFieldNames(), "Nachname");
    EXPECT_EQ(m().cdsAmtsgericht->filter(), "BetreuteID = 17");
    for (Dataset *ds : {b, m().cdsAmtsgericht, m().cdsEinrichtung, &kaputt})
        EXPECT_FALSE(ds->controlsDisabled()) << ds->name().toStdString();
    b->first();
    EXPECT_EQ(synchronisationen, vorher + 1) << "the after-scroll handler is attached again";
}
