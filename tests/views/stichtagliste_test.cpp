// The deadline list: the window of days, states and instructions, the order, the hint
// rows, and that the sources are left as the user had them.
#include "uebersicht_testbasis.h"

#include "views/stichtagliste.h"

#include <QObject>
#include <QStringList>

namespace {

class Stichtagliste : public UebersichtTestBasis {
protected:
    void SetUp() override {
        UebersichtTestBasis::SetUp();
        // The list's dataset is made as a child of a fresh owner. Each test thus gets its own
        // dataset, and destroying the owner can be tested.
        besitzer = std::make_unique<QObject>();
        StichtagListeDatasetSicherstellen(besitzer.get());
    }
    void TearDown() override {
        // The owner is destroyed first, taking the list's dataset with it, before the base
        // clean-up runs.
        besitzer.reset();
        UebersichtTestBasis::TearDown();
    }

    // Every row as "LfdNr|BetreuteID|NZS|Vorname|Nachname|Amtsgericht|Stichtag|Tage|Status|Einrichtung|Hinweis".
    static QStringList zeilen() {
        QStringList r;
        Dataset *ds = gCdsStichtage;
        // Walks the list from first to last, leaving the cursor past the end, and joins each row's
        // field values in field order.
        for (ds->first(); !ds->eof(); ds->next()) {
            QStringList teile;
            for (const Field *f : ds->fields())
                teile << f->asString();
            r << teile.join('|');
        }
        return r;
    }

    std::unique_ptr<QObject> besitzer;
};

} // namespace

TEST(StichtagText, Status) {
    const struct {
        int tage;
        const char *text;
    } faelle[] = {{-7, "überfällig seit 7 Tag(en)"}, {-1, "überfällig seit 1 Tag(en)"}, {0, "heute fällig"},
                  {1, "fällig in 1 Tag(en)"},        {30, "fällig in 30 Tag(en)"},      {1234, "fällig in 1234 Tag(en)"}};
    // Negative days read as overdue, zero as due today, and positive as due in that many days. The
    // text has no upper limit.
    for (const auto &f : faelle)
        EXPECT_EQ(StichtagStatusText(f.tage), QString::fromUtf8(f.text)) << f.tage;
}

TEST_F(Stichtagliste, DatasetIsMadeOnceWithItsFieldsAndNeverTwice) {
    Dataset *ds = gCdsStichtage;
    ASSERT_NE(ds, nullptr);
    ASSERT_NE(gDsStichtage, nullptr);
    EXPECT_EQ(ds->name(), "cdsStichtageRuntime");
    EXPECT_EQ(gDsStichtage->objectName(), "dsStichtageRuntime");
    EXPECT_EQ(gDsStichtage->dataSet(), ds);
    QStringList felder;
    for (const FieldDef &d : std::as_const(*ds).fieldDefs())
        felder << QStringLiteral("%1:%2:%3").arg(d.name, fieldTypeName(d.type)).arg(d.size);
    // Each field adds two colons, so 22 colons mean eleven fields, matching the eleven parts of a
    // row in zeilen.
    EXPECT_EQ(felder.join(' ').count(':'), 22);
    EXPECT_TRUE(felder.join(' ').startsWith("LfdNr:"));
    EXPECT_EQ(ds->fieldByName("Hinweis")->size(), 180);
    EXPECT_EQ(ds->fieldByName("Stichtag")->dataType(), FieldType::Date);

    // A second call keeps the existing dataset, so the owner still has a single Dataset child.
    StichtagListeDatasetSicherstellen(besitzer.get());
    StichtagListeNeuAufbauen();
    StichtagListeNeuAufbauen();
    EXPECT_EQ(gCdsStichtage, ds);
    EXPECT_EQ(besitzer->findChildren<Dataset *>().size(), 1);
    // Without ward data, each rebuild yields the single hint row, and rebuilding again still
    // leaves one row.
    EXPECT_EQ(ds->recordCount(), 1) << "a rebuild replaces the rows";

    // With its owner the list is gone, and the references say so.
    besitzer.reset();
    // Destroying the owner clears both global pointers, so the following rebuild has nothing to
    // fill.
    EXPECT_EQ(gCdsStichtage, nullptr);
    EXPECT_EQ(gDsStichtage, nullptr);
    StichtagListeNeuAufbauen(); // nothing to do, no crash
}

TEST_F(Stichtagliste, BoundsStatesOrderAndMissingWard) {
    dreiBetreute();
    // Extra court records around the bounds, after the ones of the sample.
    Dataset *g = m().cdsAmtsgericht;
    DataPacket p = g->toPacket();
    // Builds a court row from the packet's own field layout, setting only ID, ward, name and
    // deadline; every other field stays null.
    const auto gericht = [&](int id, int betreute, const QVariant &frist) {
        QVector<QVariant> r(p.fields.size());
        for (int i = 0; i < p.fields.size(); ++i) {
            if (p.fields[i].name == "AmtsgerichtID") r[i] = id;
            if (p.fields[i].name == "BetreuteID") r[i] = betreute;
            if (p.fields[i].name == "Name") r[i] = QStringLiteral("Gericht %1").arg(id);
            if (p.fields[i].name == "Stichtag") r[i] = frist;
        }
        p.rows.append(r);
    };
    gericht(5, 8, heute.addDays(-800)); // long overdue: stays until the court record moves on
    gericht(6, 8, heute.addDays(-7));
    gericht(7, 8, heute.addDays(31));  // too far ahead
    gericht(8, 8, QVariant());         // no deadline
    g->loadFromPacket(p);

    StichtagListeNeuAufbauen();
    const QString d5 = heute.addDays(5).toString("dd.MM.yyyy"), dm2 = heute.addDays(-2).toString("dd.MM.yyyy"),
                  d0 = heute.toString("dd.MM.yyyy"), d30 = heute.addDays(30).toString("dd.MM.yyyy"),
                  dm7 = heute.addDays(-7).toString("dd.MM.yyyy"), dm800 = heute.addDays(-800).toString("dd.MM.yyyy");
    // Rows follow the courts' stored order, with the sample's records first. Deadlines up to 30
    // days ahead are in and 31 days is out. Overdue ones have no lower limit, and a missing
    // deadline gives no row. Ward 99 has no ward record, so the surname column names its ID. The
    // extra courts set no file number.
    EXPECT_EQ(zeilen(),
              (QStringList{"1|17|52 XVII 1/24|Zora|Zander|Amtsgericht Köln|" + d5 +
                               "|5|fällig in 5 Tag(en)|Wohnpark Venusberg|vormerken",
                           "2|3|9 XVII 7/23|Anton|Albers|Amtsgericht Bonn|" + dm2 +
                               "|-2|überfällig seit 2 Tag(en)||bitte prüfen",
                           "3|17|1 XVII 2/20|Zora|Zander|Amtsgericht Zweit|" + d0 +
                               "|0|heute fällig|Wohnpark Venusberg|heute erledigen",
                           "4|99|31 XVII 5/25||BetreuteID 99|Amtsgericht Siegburg|" + d30 +
                               "|30|fällig in 30 Tag(en)||vormerken",
                           "5|8||Maria|Meier|Gericht 5|" + dm800 +
                               "|-800|überfällig seit 800 Tag(en)|Haus Rheinblick|bitte prüfen",
                           "6|8||Maria|Meier|Gericht 6|" + dm7 +
                               "|-7|überfällig seit 7 Tag(en)|Haus Rheinblick|bitte prüfen"}));
}

TEST_F(Stichtagliste, HintRows) {
    StichtagListeNeuAufbauen();
    // Without wards no court has a deadline, giving one hint row. "Hinweis" stands in the surname
    // column and the text in the status column.
    EXPECT_EQ(zeilen(),
              QStringList{"1||||Hinweis||||Keine überfälligen und keine Stichtage in den nächsten 30 Tagen gefunden.||"});

    // A courts dataset without a deadline field.
    Dataset *g = m().cdsAmtsgericht;
    g->close();
    StichtagListeNeuAufbauen();
    EXPECT_EQ(zeilen(), QStringList{"1||||Hinweis||||cdsAmtsgericht ist nicht geöffnet.||"});
    EXPECT_FALSE(g->isActive()) << "a closed dataset is not loaded behind the load routine's back";

    // The courts dataset is looked up by object name. This one, sharing the parent, takes the name
    // while the original is renamed.
    Dataset ohneFrist(m().cdsAmtsgericht->parent(), "cdsAmtsgerichtOhneFrist");
    g->setObjectName("cdsAmtsgerichtAlt");
    ohneFrist.setObjectName("cdsAmtsgericht");
    ohneFrist.addFieldDef("BetreuteID", FieldType::Integer);
    ohneFrist.createDataSet();
    StichtagListeNeuAufbauen();
    EXPECT_EQ(zeilen(), QStringList{"1||||Hinweis||||Feld Stichtag in cdsAmtsgericht wurde nicht gefunden.||"});
    ohneFrist.setObjectName("weg");
    // Once no dataset carries the name, the not-found hint appears.
    StichtagListeNeuAufbauen();
    EXPECT_EQ(zeilen(), QStringList{"1||||Hinweis||||cdsAmtsgericht wurde nicht gefunden.||"});
    // The original name is restored for the rest of the fixture.
    g->setObjectName("cdsAmtsgericht");
}

TEST_F(Stichtagliste, SourcesKeepCurrentWardFiltersHandlersAndRecords) {
    dreiBetreute();
    synchronisationVerbinden();
    Dataset *b = m().cdsBetreute;
    Dataset *g = m().cdsAmtsgericht;
    Dataset *e = m().cdsEinrichtung;
    ASSERT_TRUE(b->locate("BetreuteID", 17));
    // The court tab moves to the ward's second court record.
    g->next();
    ASSERT_EQ(g->fieldByName("AmtsgerichtID")->asInteger(), 3);
    int einrichtungScrolls = 0;
    // Counts the residences' scrolls to show that the rebuild does not move them.
    e->afterScroll = [&](Dataset &) { ++einrichtungScrolls; };
    const int vorher = synchronisationen;

    StichtagListeNeuAufbauen();

    EXPECT_EQ(gCdsStichtage->recordCount(), 4) << "deadlines of all wards, not only the current one";
    EXPECT_EQ(synchronisationen, vorher);
    EXPECT_EQ(einrichtungScrolls, 0);
    EXPECT_EQ(b->fieldByName("BetreuteID")->asInteger(), 17);
    EXPECT_EQ(b->indexFieldNames(), "Nachname");
    EXPECT_EQ(g->filter(), "BetreuteID = 17");
    EXPECT_TRUE(g->isFiltered());
    EXPECT_EQ(g->fieldByName("AmtsgerichtID")->asInteger(), 3);
    EXPECT_EQ(e->filter(), "BetreuteID = 17");
    EXPECT_TRUE(e->isFiltered());
    for (Dataset *ds : {b, g, e, gCdsStichtage})
        EXPECT_FALSE(ds->controlsDisabled()) << ds->name().toStdString();
    ASSERT_TRUE(b->afterScroll && e->afterScroll);
    // Moving the wards triggers one synchronisation, proving the after-scroll handler is attached
    // again.
    b->first();
    EXPECT_EQ(synchronisationen, vorher + 1);
}
