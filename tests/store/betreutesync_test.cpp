// Detail datasets following the current ward, and the defaults of new detail records.
#include "storetest.h"

namespace {

// The seven detail datasets that the current ward drives by a filter. The advance directive
// dataset is not among them because it keeps its master link, as the check at the end of the first
// test shows.
QList<Dataset *> sieben(TDataModule3 &m) {
    return {m.cdsAmtsgericht, m.cdsEinrichtung, m.cdsFinanzen, m.cdsKonten,
            m.cdsBericht,     m.cdsRechLegung,  m.cdsVermoegen};
}

// Each synchronised dataset declares its own key first.
QString schluessel(Dataset *ds) { return defs(ds).first().name; }

} // namespace

class BetreuteSyncTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        LoadAllData();
        // The tests' calls to first(), next() and last() show the ward list this leaves: ward 3
        // first, then ward 17.
        zweiBetreute();
        // Two records of ward 17 and one of ward 3 in every synchronised dataset.
        for (Dataset *ds : sieben(m())) {
            // Each set gets keys 1 to 3. Keys 1 and 3 belong to ward 17, so filtering on 17 leaves
            // two records and filtering on 3 leaves one.
            const QString id = schluessel(ds);
            setzeSaetze(ds, {{{id, 1}, {"BetreuteID", 17}}, {{id, 2}, {"BetreuteID", 3}}, {{id, 3}, {"BetreuteID", 17}}});
        }
        setzeSaetze(m().cdsPAVerfuegung, {{{"PaVerfuegungID", 1}, {"BetreuteID", 17}}});
        // What the main window's set-up does: connect, then follow the current ward.
        BetreuteAfterScrollVerbinden(BetreuteAfterScroll);
        // Both hooks are connected before the cursor moves, so later scrolls and appends in the
        // tests run through them.
        DetailNewRecordEventsVerbinden();
        m().cdsBetreute->first();
        // The explicit sync makes the details follow ward 3 whether or not first() raised a scroll
        // event.
        SyncAllDetailsToCurrentBetreute();
    }
};

TEST_F(BetreuteSyncTest, WardSwitchFrom3To17FiltersTheSevenDatasets) {
    ASSERT_EQ(m().cdsBetreuteBetreuteID->asInteger(), 3);
    for (Dataset *ds : sieben(m()))
        EXPECT_EQ(ds->filter(), "BetreuteID = 3") << ds->name().toStdString();

    // Nothing calls the sync here. The switch to ward 17 has to come from the scroll handler
    // connected in SetUp.
    m().cdsBetreute->next();
    ASSERT_EQ(m().cdsBetreuteBetreuteID->asInteger(), 17);
    for (Dataset *ds : sieben(m())) {
        SCOPED_TRACE(ds->name().toStdString());
        EXPECT_EQ(ds->filter(), "BetreuteID = 17");
        EXPECT_TRUE(ds->isFiltered());
        // The filter replaces any options, master link and index order: what is left is a plain
        // equality filter.
        EXPECT_EQ(ds->filterOptions(), FilterOptions());
        EXPECT_EQ(ds->masterSource(), nullptr);
        EXPECT_EQ(ds->masterFields(), QString());
        EXPECT_EQ(ds->indexFieldNames(), QString());
        EXPECT_EQ(ds->recordCount(), 2);
        // After the refilter the cursor stands on the first of ward 17's two records.
        EXPECT_EQ(ds->recNo(), 1);
        EXPECT_EQ(ds->findField("BetreuteID")->asInteger(), 17);
    }
    // The advance directive keeps its master link.
    EXPECT_EQ(m().cdsPAVerfuegung->masterSource(), m().dsBetreute);
    EXPECT_EQ(m().cdsPAVerfuegung->recordCount(), 1);
}

TEST_F(BetreuteSyncTest, WardWithoutKeyShowsNothingAndEmptyWardsChangeNothing) {
    // With key 0 the filter is still set, and it matches no record because every record has a key
    // of 3 or 17.
    DetailCDSAufBetreuteIDFiltern(m().cdsBericht, 0);
    EXPECT_EQ(m().cdsBericht->filter(), "BetreuteID = 0");
    EXPECT_TRUE(m().cdsBericht->isEmpty());

    // Without any ward the details stay as they are.
    Dataset *gericht = m().cdsAmtsgericht;
    // The court dataset gets a master link and no filter, so any change made by the sync would
    // show in the checks below.
    gericht->setFiltered(false);
    gericht->setMasterSource(m().dsBetreute);
    gericht->setMasterFields("BetreuteID");
    // The handler is unhooked first so that emptying the ward dataset cannot start a sync of its
    // own. Only the explicit call is tested.
    m().cdsBetreute->afterScroll = nullptr;
    setzeSaetze(m().cdsBetreute, {});
    SyncAllDetailsToCurrentBetreute();
    EXPECT_EQ(gericht->masterSource(), m().dsBetreute);
    EXPECT_FALSE(gericht->isFiltered());
}

TEST_F(BetreuteSyncTest, PendingInsertIsPostedForTheNewWard) {
    m().cdsBericht->append();
    // The ward key is cleared so that only the switch can supply it.
    m().cdsBerichtBetreuteID->clear();
    m().cdsBerichtSituation->setValue("Umzug geplant");
    // Moving to ward 17 posts the pending insert with ward 17's key. The two stored records plus
    // this one make three.
    m().cdsBetreute->next();
    EXPECT_EQ(m().cdsBericht->state(), DatasetState::Browse);
    EXPECT_EQ(m().cdsBericht->recordCount(), 3);
    ASSERT_TRUE(m().cdsBericht->locate("Situation", "Umzug geplant"));
    EXPECT_EQ(m().cdsBerichtBetreuteID->asInteger(), 17);
}

TEST_F(BetreuteSyncTest, NewRecordDefaults) {
    // The clock is set to 2031 so the fallback year below cannot be confused with the 2025 taken
    // from the court record.
    setClockForTesting(naiveDateTime(QDate(2031, 7, 1), QTime(9, 0)));
    m().cdsBetreute->last(); // ward 17
    m().cdsAmtsgericht->edit();
    // The year default for accountings follows this end of the reporting period, which gives 2025
    // in the table below.
    m().cdsAmtsgerichtBerichtBis->setValue(QDate(2025, 3, 31));
    m().cdsAmtsgericht->post();

    struct Fall {
        Dataset *ds;
        const char *feld;
        QVariant erwartet;
    };
    const Fall faelle[] = {
        {m().cdsKonten, "KontoStand", 0.0},
        {m().cdsVermoegen, "Betrag", 0.0},
        {m().cdsRechLegung, "Jahr", 2025},
        {m().cdsAmtsgericht, "BetreuteID", 17},
        {m().cdsFinanzen, "BetreuteID", 17},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.ds->name().toStdString());
        // Each append runs the new-record hook. The cancel throws the record away so the next case
        // starts from the same state.
        f.ds->append();
        EXPECT_EQ(f.ds->findField("BetreuteID")->asInteger(), 17);
        EXPECT_EQ(f.ds->findField(f.feld)->value(), f.erwartet);
        f.ds->cancel();
    }

    // Without an end of the reporting period the year is this year.
    m().cdsAmtsgericht->first();
    m().cdsAmtsgericht->edit();
    // With the date cleared and the record re-read through first(), the year falls back to the
    // clock's year, 2031.
    m().cdsAmtsgerichtBerichtBis->clear();
    m().cdsAmtsgericht->post();
    m().cdsAmtsgericht->first();
    m().cdsRechLegung->append();
    EXPECT_EQ(m().cdsRechLegungJahr->asInteger(), 2031);
    m().cdsRechLegung->cancel();
}

TEST_F(BetreuteSyncTest, NoDefaultsWithoutWard) {
    m().cdsBetreute->afterScroll = nullptr;
    setzeSaetze(m().cdsBetreute, {});
    m().cdsKonten->append();
    // With no current ward, neither the key nor the zero balance is filled in.
    EXPECT_TRUE(m().cdsKontenBetreuteID->isNull());
    EXPECT_TRUE(m().cdsKontenKontoStand->isNull());
    m().cdsKonten->cancel();
}

