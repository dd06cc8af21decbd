// The data module's components, fields, links and the state right after creation.
#include "storetest.h"

using DataModuleTest = StoreTest;

// Collects the object names of every child, in the order children() returns them. A renamed,
// dropped or reordered component fails here. The names come in ds/cds pairs, mostly with the ds
// name first, but cdsBetreute comes before dsBetreute.
TEST_F(DataModuleTest, ComponentsInCreationOrderAndGlobalInstance) {
    QStringList namen;
    for (QObject *c : m().children())
        namen << c->objectName();
    const QStringList erwartet = {
        "dsAmtsgericht", "cdsAmtsgericht", "dsEinrichtung", "cdsEinrichtung", "cdsBetreute", "dsBetreute",
        "dsFinanzen",    "cdsFinanzen",    "dsBericht",     "cdsBericht",     "dsRechLegung", "cdsRechLegung",
        "dsUserDat",     "cdsUserDat",     "dsLogin",       "cdsLogin",       "dsBuchgProtok", "cdsBuchgProtok",
        "dsVermoegen",   "cdsVermoegen",   "dsKonten",      "cdsKonten",      "dsUebersicht", "cdsUebersicht",
        "dsPAVerfuegung", "cdsPAVerfuegung", "dsFristen",   "cdsFristen",
        "dsVerguetung", "cdsVerguetung", "dsBuchgReferenz", "cdsBuchgReferenz",
        "dsBuchgZuordnung", "cdsBuchgZuordnung", "dsBelege", "cdsBelege", "dsKategorien", "cdsKategorien",
        "dsKontakte", "cdsKontakte", "dsKontostaende", "cdsKontostaende", "dsKontoBank", "cdsKontoBank",
        "dsGerichtKennung", "cdsGerichtKennung", "dsGerichtspost", "cdsGerichtspost",
        "dsGerichtspostZusatz", "cdsGerichtspostZusatz", "dsGerichtspostEingang", "cdsGerichtspostEingang",
        "dsPosteingang", "cdsPosteingang",
        "dsAufgabenkreise", "cdsAufgabenkreise",
        "dsLeistungstraeger", "cdsLeistungstraeger", "dsBescheide", "cdsBescheide",
        "dsLeistungsangaben", "cdsLeistungsangaben"};
    // QStringList equality compares both content and order, so a swapped pair fails just like a
    // missing name.
    EXPECT_EQ(namen, erwartet);
    // While the fixture's module lives, the global DataModule3 must point at that same object.
    EXPECT_EQ(DataModule3, modul.get());
    // Destroying the module through the fixture's owner must also clear the global, which the next
    // check proves.
    modul.reset();
    EXPECT_EQ(DataModule3, nullptr);
}

// Thirteen datasets are checked. Each failure streams the dataset's name, so the message says
// which count differs.
TEST_F(DataModuleTest, FieldObjectCountsPerDataset) {
    const QList<QPair<Dataset *, int>> faelle = {
        {m().cdsBetreute, 21},    {m().cdsAmtsgericht, 15}, {m().cdsEinrichtung, 22}, {m().cdsFinanzen, 14},
        {m().cdsBericht, 6},      {m().cdsRechLegung, 13},  {m().cdsUserDat, 13},     {m().cdsLogin, 8},
        {m().cdsBuchgProtok, 13}, {m().cdsVermoegen, 7},    {m().cdsKonten, 9},       {m().cdsUebersicht, 11},
        {m().cdsPAVerfuegung, 36}};
    for (const auto &[ds, anzahl] : faelle)
        EXPECT_EQ(ds->fields().size(), anzahl) << ds->name().toStdString();
}

// One expected field object: the dataset's object name, the stored field name exactly as written
// (trailing blanks included), the field object's own name, its type, size and kind.
struct FeldFall {
    const char *dataset;
    const char *feldname;
    const char *komponente;
    FieldType typ;
    int groesse;
    FieldKind art;
};

TEST_F(DataModuleTest, FieldsWithExactNamesTypesAndComponents) {
    const FeldFall faelle[] = {
        {"cdsBetreute", "BetreuteID", "cdsBetreuteBetreuteID", FieldType::AutoInc, 0, FieldKind::Data},
        {"cdsBetreute", "Alter", "cdsBetreuteAlter", FieldType::Integer, 0, FieldKind::Calculated},
        {"cdsKonten", "BIC              ", "cdsKontenBIC", FieldType::String, 1024, FieldKind::Data},
        {"cdsKonten", "IBAN", "cdsKontenIBAN", FieldType::String, 1024, FieldKind::Data},
        {"cdsKonten", "TotalKontoStand", "cdsKontenTotalKontoStand", FieldType::Float, 0, FieldKind::Aggregate},
        {"cdsRechLegung", "Grundstücke", "cdsRechLegungGrundstücke", FieldType::Currency, 0, FieldKind::Data},
        {"cdsRechLegung", "EndBestand", "cdsRechLegungEndBestand", FieldType::Currency, 0, FieldKind::InternalCalc},
        {"cdsBericht", "BetrichtID", "cdsBerichtBetrichtID", FieldType::AutoInc, 0, FieldKind::Data},
        {"cdsVermoegen", "Betrag", "cdsVermoegenBetrag", FieldType::BCD, 2, FieldKind::Data},
        {"cdsBuchgProtok", "Einnahme", "cdsBuchgProtokEinnahme", FieldType::Float, 0, FieldKind::Data},
        {"cdsBuchgProtok", "Datum", "cdsBuchgProtokDatum", FieldType::DateTime, 0, FieldKind::Data},
        {"cdsUebersicht", "NZS                   ", "cdsUebersichtNZS", FieldType::String, 60, FieldKind::Data},
        {"cdsUebersicht", "UebersichtID          ", "cdsUebersichtUebersichtID", FieldType::Integer, 0, FieldKind::Data},
        {"cdsPAVerfuegung", "SchmerzLindgLebensverkuerzend ", "cdsPAVerfuegungSchmerzLindgLebensverkuerzend",
         FieldType::Boolean, 0, FieldKind::Data},
        {"cdsLogin", "PasswortHash", "cdsLoginPasswortHash", FieldType::String, 1024, FieldKind::Data},
        {"cdsUserDat", "KI_Url", "cdsUserDatKI_Url", FieldType::String, 100, FieldKind::Data},
    };
    // SCOPED_TRACE labels every failure with dataset.field. A failed ASSERT_NE ends the whole test
    // before a null dataset or field is dereferenced.
    for (const FeldFall &f : faelle) {
        SCOPED_TRACE(std::string(f.dataset) + "." + f.feldname);
        auto *ds = m().findChild<Dataset *>(f.dataset);
        ASSERT_NE(ds, nullptr);
        auto *feld = ds->findChild<Field *>(f.komponente);
        ASSERT_NE(feld, nullptr);
        // The expected name is read as UTF-8, so "Grundstücke" matches with its umlaut. Padded
        // names such as the BIC must match blank for blank.
        EXPECT_EQ(feld->fieldName(), QString::fromUtf8(f.feldname));
        EXPECT_EQ(feld->dataType(), f.typ);
        // Size is zero for the numeric, date and boolean cases. String sizes are 1024, 100 or 60,
        // and the BCD amount carries 2.
        EXPECT_EQ(feld->size(), f.groesse);
        EXPECT_EQ(feld->kind(), f.art);
        // The field must name as its owner the same dataset it was found under.
        EXPECT_EQ(feld->dataset(), ds);
    }
    // Display width, the currency flag, read-only and alignment are checked on the module's field
    // members directly.
    EXPECT_EQ(m().cdsKontenIBAN->displayWidth(), 250);
    EXPECT_EQ(m().cdsKontenKontoArt->displayWidth(), 50);
    EXPECT_TRUE(m().cdsVermoegenBetrag->isCurrency());
    EXPECT_TRUE(m().cdsBuchgProtokAusgabe->isCurrency());
    EXPECT_TRUE(m().cdsRechLegungKonten->isCurrency());
    EXPECT_TRUE(m().cdsBetreuteBetreuteID->isReadOnly());
    EXPECT_EQ(m().cdsUebersichtNZS->alignment(), Qt::AlignRight);
    // Objects follow their own order where it differs from the stored definitions.
    EXPECT_EQ(m().cdsRechLegung->fields().at(1), m().cdsRechLegungJahr);
    EXPECT_EQ(m().cdsFinanzen->fields().at(7), m().cdsFinanzenGiroIBAN);
}

// cdsFinanzen stores 24 definitions but has only 14 field objects. GiroKontostand therefore has a
// definition index of 0 or more, yet findField returns null for it.
TEST_F(DataModuleTest, StoredDefinitionsKeepFieldsWithoutObjects) {
    EXPECT_EQ(defs(m().cdsFinanzen).size(), 24);
    EXPECT_GE(m().cdsFinanzen->findFieldDef("GiroKontostand"), 0);
    EXPECT_EQ(m().cdsFinanzen->findField("GiroKontostand"), nullptr);

    const auto &konten = defs(m().cdsKonten);
    // The stored sizes differ from the objects: IBAN is defined with 100 and BIC with 20, while
    // both field objects checked earlier carry 1024.
    ASSERT_EQ(konten.size(), 9);
    EXPECT_EQ(konten.at(4).name, "IBAN");
    EXPECT_EQ(konten.at(4).size, 100);
    EXPECT_EQ(konten.at(5).name, "BIC              ");
    EXPECT_EQ(konten.at(5).size, 20);
    // The last of the nine cdsKonten definitions is a Memo.
    EXPECT_EQ(konten.at(8).type, FieldType::Memo);

    // Here definitions and objects agree in count (13), and Grundstücke is definition 9.
    EXPECT_EQ(defs(m().cdsRechLegung).at(9).name, QString::fromUtf8("Grundstücke"));
    EXPECT_EQ(defs(m().cdsRechLegung).size(), 13);
    // cdsBuchgProtok and cdsLogin have field objects (13 and 8) but no stored definitions at all.
    EXPECT_TRUE(defs(m().cdsBuchgProtok).isEmpty());
    EXPECT_TRUE(defs(m().cdsLogin).isEmpty());
}

// qobject_cast skips the children that are not datasets. Of the datasets, exactly cdsKonten and
// cdsUebersicht must be active.
TEST_F(DataModuleTest, OnlyAccountsAndOverviewAreOpenAtCreation) {
    for (QObject *c : m().children()) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds)
            continue;
        const bool offen = ds == m().cdsKonten || ds == m().cdsUebersicht;
        EXPECT_EQ(ds->isActive(), offen) << ds->name().toStdString();
    }
    // Both open datasets start without rows, as their packets show.
    EXPECT_TRUE(m().cdsKonten->toPacket().rows.isEmpty());
    EXPECT_TRUE(m().cdsUebersicht->toPacket().rows.isEmpty());
    // The BIC is reached only by its full name with the blanks.
    EXPECT_EQ(m().cdsKonten->findField("BIC"), nullptr);
    EXPECT_EQ(m().cdsKonten->findField("BIC              "), m().cdsKontenBIC);
}

// The other datasets' file names lie under the data folder prefix and may differ from the object
// name: cdsBuchgProtok uses cdsRechnungBuchung.xml, cdsLogin uses Login.xml.
TEST_F(DataModuleTest, FileNamesInTheDataFolderExceptOpenDatasets) {
    EXPECT_EQ(m().cdsLogin->fileName(), daten + "Login.xml");
    EXPECT_EQ(m().cdsBuchgProtok->fileName(), daten + "cdsRechnungBuchung.xml");
    EXPECT_EQ(m().cdsPAVerfuegung->fileName(), daten + "cdsPAVerfuegung.xml");
    // The two datasets open at creation keep a relative path with a backslash separator instead.
    EXPECT_EQ(m().cdsKonten->fileName(), "DATA\\Konten.xml");
    EXPECT_EQ(m().cdsUebersicht->fileName(), "DATA\\cdsUebersicht.xml");
    // The data folder itself must already exist after creation.
    EXPECT_TRUE(QFileInfo(daten).isDir());
}

// Seven detail datasets link to dsBetreute on BetreuteID and are ordered by that same field.
TEST_F(DataModuleTest, LinksOrdersAndEvents) {
    for (Dataset *ds : {m().cdsAmtsgericht, m().cdsEinrichtung, m().cdsFinanzen, m().cdsBericht, m().cdsRechLegung,
                        m().cdsKonten, m().cdsPAVerfuegung}) {
        SCOPED_TRACE(ds->name().toStdString());
        EXPECT_EQ(ds->masterSource(), m().dsBetreute);
        EXPECT_EQ(ds->masterFields(), "BetreuteID");
        EXPECT_EQ(ds->indexFieldNames(), "BetreuteID");
    }
    // cdsBuchgProtok shares that link but is ordered by RechnungID.
    EXPECT_EQ(m().cdsBuchgProtok->masterSource(), m().dsBetreute);
    EXPECT_EQ(m().cdsBuchgProtok->masterFields(), "BetreuteID");
    EXPECT_EQ(m().cdsBuchgProtok->indexFieldNames(), "RechnungID");
    // cdsVermoegen has no master source, only the BetreuteID order.
    EXPECT_EQ(m().cdsVermoegen->masterSource(), nullptr);
    EXPECT_EQ(m().cdsVermoegen->indexFieldNames(), "BetreuteID");
    EXPECT_EQ(m().cdsBetreute->indexFieldNames(), "Nachname");
    // dsLogin is a source with no dataset attached.
    EXPECT_EQ(m().dsBetreute->dataSet(), m().cdsBetreute);
    EXPECT_EQ(m().dsLogin->dataSet(), nullptr);

    // bool() of a handler is true when one is assigned. cdsKonten is linked like the others but
    // has no new-record handler.
    for (Dataset *ds : {m().cdsAmtsgericht, m().cdsEinrichtung, m().cdsFinanzen, m().cdsBericht, m().cdsRechLegung,
                        m().cdsVermoegen})
        EXPECT_TRUE(bool(ds->onNewRecord)) << ds->name().toStdString();
    EXPECT_FALSE(bool(m().cdsKonten->onNewRecord));
    // The calc handlers belong to the datasets with computed fields (Alter and EndBestand), and
    // cdsBuchgProtok filters records through a handler.
    EXPECT_TRUE(bool(m().cdsBetreute->onCalcFields));
    EXPECT_TRUE(bool(m().cdsRechLegung->onCalcFields));
    EXPECT_TRUE(bool(m().cdsBuchgProtok->onFilterRecord));
}
