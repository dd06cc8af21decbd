// Finding fields by candidate names and saving view settings.
#include "storetest.h"

#include "dataset/rowtable.h"

class CdsHelferTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Loading opens the module's datasets so the lookups below find them.
        LoadAllData();
    }
};

TEST_F(CdsHelferTest, FindsDatasetsByComponentName) {
    EXPECT_EQ(FindeCDS("cdsBetreute"), m().cdsBetreute);
    EXPECT_EQ(FindeCDS("CDSBETREUTE"), m().cdsBetreute);
    // Only datasets match. The data source with the similar name does not, nor does an unknown or
    // empty name.
    EXPECT_EQ(FindeCDS("dsBetreute"), nullptr); // a data source, not a dataset
    EXPECT_EQ(FindeCDS("cdsGibtEsNicht"), nullptr);
    EXPECT_EQ(FindeCDS(""), nullptr);
    // Once the module is gone the lookup yields null.
    modul.reset();
    EXPECT_EQ(FindeCDS("cdsBetreute"), nullptr);
}

// Names are trimmed and compared without regard to case. A field can be found by its own name or
// by its component name, which is the dataset name followed by the field name.
TEST_F(CdsHelferTest, FindsFieldsByTrimmedNameOrComponentNameInAnyCase) {
    const struct {
        Dataset *ds;
        const char *name;
        Field *erwartet;
    } faelle[] = {
        {m().cdsUebersicht, "NZS", m().cdsUebersichtNZS},
        {m().cdsUebersicht, " nzs ", m().cdsUebersichtNZS},
        {m().cdsUebersicht, "cdsUebersichtNZS", m().cdsUebersichtNZS},
        {m().cdsUebersicht, "Nachname", m().cdsUebersichtNachname},
        {m().cdsKonten, "BIC", m().cdsKontenBIC},
        {m().cdsBetreute, "Vorname", m().cdsBetreuteVorname},
        {m().cdsBetreute, "cdsBetreuteVorname", m().cdsBetreuteVorname},
        {m().cdsBetreute, "CDSBETREUTEVORNAME", m().cdsBetreuteVorname},
        {m().cdsBetreute, "cdsAmtsgerichtName", nullptr}, // a field of another dataset
        {m().cdsBetreute, "", nullptr},
        {nullptr, "Vorname", nullptr},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(FeldAusDatasetOderKomponente(f.ds, f.name), f.erwartet) << f.name;

    // The candidates are tried in order. The first name exists in no form, so the component name
    // after it decides.
    EXPECT_EQ(ErstesFeld(m().cdsAmtsgericht, {"Geschaeftszeichen", "cdsAmtsgerichtNZS"}), m().cdsAmtsgerichtNZS);
    EXPECT_EQ(ErstesFeld(m().cdsAmtsgericht, {"Geschaeftszeichen"}), nullptr);
    // A closed dataset gives null from both helpers, even for a field it defines.
    m().cdsBericht->close();
    EXPECT_EQ(FeldAusDatasetOderKomponente(m().cdsBericht, "Finanzen"), nullptr);
    EXPECT_EQ(ErstesFeld(m().cdsBericht, {"Finanzen"}), nullptr);
}

TEST_F(CdsHelferTest, ReadersGiveNeutralValuesForNullAndMissingFields) {
    // Ward 5 has no Pflegegrad, which gives the null case at the last record.
    setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 4}, {"Vorname", "  Erika "}, {"Pflegegrad", 3}},
                                  {{"BetreuteID", 5}}});
    Dataset *w = m().cdsBetreute;
    w->first();
    // A missing first candidate is skipped and the second one yields 3.
    EXPECT_EQ(FeldInteger(w, {"GibtEsNicht", "Pflegegrad"}), 3);
    w->last();
    // A null value, a missing field, a closed dataset and a null dataset all read as 0.
    EXPECT_EQ(FeldInteger(w, {"Pflegegrad"}), 0);
    EXPECT_EQ(FeldInteger(w, {"GibtEsNicht"}), 0);
    w->close();
    EXPECT_EQ(FeldInteger(w, {"Pflegegrad"}), 0);
    EXPECT_EQ(FeldInteger(nullptr, {"Pflegegrad"}), 0);
}

TEST_F(CdsHelferTest, ManagesDefinitions) {
    // The name comparison ignores case.
    EXPECT_TRUE(FieldDefVorhanden(m().cdsFinanzen, "girokontostand"));
    EXPECT_FALSE(FieldDefVorhanden(nullptr, "GiroKontostand"));
    Dataset neu(nullptr, "cdsNeu");
    FieldDefAddWennFehlt(&neu, "Status", FieldType::String, 100);
    // The second add differs only in case, so it is skipped, and the first definition's size of
    // 100 stays.
    FieldDefAddWennFehlt(&neu, "STATUS", FieldType::String, 50);
    ASSERT_EQ(neu.fieldDefs().size(), 1);
    EXPECT_EQ(neu.fieldDefs().first().size, 100);
}

// An edit of the user's pending when the view is set aside is posted, not lost.
TEST_F(CdsHelferTest, AlleSaetzeFreigestelltPostsAPendingEdit) {
    setzeSaetze(m().cdsUserDat, {{{"ID", 1}, {"Vorname", "A"}}});
    m().cdsUserDat->first();
    m().cdsUserDat->edit();
    m().cdsUserDatVorname->setValue("B");
    {
        // The guard posts the pending edit as it takes over the dataset, so the new value B
        // survives both inside and after the scope.
        const AlleSaetzeFreigestellt alle(m().cdsUserDat);
        EXPECT_EQ(m().cdsUserDat->state(), DatasetState::Browse);
        EXPECT_EQ(m().cdsUserDatVorname->asString(), "B");
    }
    EXPECT_EQ(m().cdsUserDatVorname->asString(), "B");
}

// The one guard for walking every record and changing it: whether the work ends or
// throws, filter, link, order and the current record come back, and a record left
// half changed by a failure goes back to its values.
TEST_F(CdsHelferTest, AlleSaetzeFreigestelltPutsTheViewBackAlsoWhenTheWorkThrows) {
    // Each pass rebuilds the data, so the pass that ends normally and the pass that throws start
    // from the same state.
    for (const bool wirft : {false, true}) {
        SCOPED_TRACE(wirft ? "throws" : "ends");
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 3}, {"Nachname", "Albers"}}});
        setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 3}, {"Name", "AG Mitte"}},
                                         {{"AmtsgerichtID", 2}, {"BetreuteID", 8}, {"Name", "AG Nord"}},
                                         {{"AmtsgerichtID", 3}, {"BetreuteID", 3}, {"Name", "AG Sued"}}});
        Dataset *ds = m().cdsAmtsgericht;
        ds->setFilter("Name <> 'ag west'");
        ds->setFilterOptions(FilterOption::CaseInsensitive);
        ds->setFiltered(true);
        // Record 3 is made current so its return can be checked after the guard.
        ASSERT_TRUE(ds->locate("AmtsgerichtID", 3));
        // The dataset's own master link to the ward on BetreuteID shows courts 1 and 3 only.
        ASSERT_EQ(ds->recordCount(), 2); // the link shows ward 3's courts
        try {
            // Inside the guard the filter, its options, the link and the index are cleared and
            // controls are disabled, so all three records are reachable.
            const AlleSaetzeFreigestellt alle(ds);
            EXPECT_TRUE(ds->controlsDisabled());
            EXPECT_FALSE(ds->isFiltered());
            EXPECT_EQ(ds->filter(), QString());
            EXPECT_EQ(ds->filterOptions(), FilterOptions());
            EXPECT_EQ(ds->masterSource(), nullptr);
            EXPECT_EQ(ds->masterFields(), QString());
            EXPECT_EQ(ds->indexFieldNames(), QString());
            EXPECT_EQ(ds->recordCount(), 3);
            ASSERT_TRUE(ds->locate("AmtsgerichtID", 2));
            ds->edit();
            ds->fieldByName("Name")->setValue("AG West");
            // The throw leaves the edit unposted. The guard's end decides whether it is posted or
            // undone.
            if (wirft)
                throw AppError("Fehler mitten im Gang");
        } catch (const AppError &) {
        }

        // Filter, options, link, index, the current record and enabled controls all come back,
        // whichever way the scope ended.
        EXPECT_TRUE(ds->isFiltered());
        EXPECT_EQ(ds->filter(), "Name <> 'ag west'");
        EXPECT_EQ(ds->filterOptions(), FilterOptions(FilterOption::CaseInsensitive));
        EXPECT_EQ(ds->masterSource(), m().dsBetreute);
        EXPECT_EQ(ds->masterFields(), "BetreuteID");
        EXPECT_EQ(ds->indexFieldNames(), "BetreuteID");
        EXPECT_EQ(ds->state(), DatasetState::Browse);
        EXPECT_FALSE(ds->controlsDisabled());
        EXPECT_EQ(ds->fieldByName("AmtsgerichtID")->asInteger(), 3);
        EXPECT_EQ(ds->recordCount(), 2);
        // Ended: the change was posted; failed: the record is as before the edit.
        QString name2;
        // The stored rows are read past the filter and the link, because court 2 belongs to ward 8
        // and is hidden again.
        ds->forEachStored([&](const RowTable &t, size_t r) {
            if (t.value(r, ds->findFieldDef("AmtsgerichtID")).toInt() == 2)
                name2 = t.value(r, ds->findFieldDef("Name")).toString();
        });
        EXPECT_EQ(name2, wirft ? "AG Nord" : "AG West");
    }

    // A closed or missing dataset is left alone.
    m().cdsBericht->close();
    { const AlleSaetzeFreigestellt geschlossen(m().cdsBericht); }
    { const AlleSaetzeFreigestellt keins(nullptr); }
    // The guard neither opens a closed dataset nor leaves its controls disabled.
    EXPECT_FALSE(m().cdsBericht->isActive());
    EXPECT_FALSE(m().cdsBericht->controlsDisabled());
}
