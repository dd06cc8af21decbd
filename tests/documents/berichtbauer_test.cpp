// The report builder's dataset side, on datasets built here.
#include "documents/berichtbauer.h"

#include "dataset/dataset.h"
#include "fakeservices.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>

namespace {

// One field for oneRecord: its name, type, the value put in the single record, and a size where 0
// lets oneRecord choose.
struct FeldAngabe {
    QString name;
    FieldType type;
    QVariant value; // invalid: null
    int size = 0;
};

// An open dataset with one record holding the given values.
std::unique_ptr<Dataset> oneRecord(const QString &datasetName, const QList<FeldAngabe> &fields) {
    // The dataset's name is what Resolver keys on and what BA_FindeCDS is asked for, so each test
    // names it after the dataset it stands for.
    auto ds = std::make_unique<Dataset>(nullptr, datasetName);
    for (const FeldAngabe &f : fields) {
        // A size of 0 becomes 1024 for String and WideString and stays 0 for other types. For
        // example, {"Vorname", String, "Anna"} gets 1024, while the BCD case {…, 0.5, 2} keeps 2.
        const int size = f.size ? f.size : ((f.type == FieldType::String || f.type == FieldType::WideString) ? 1024 : 0);
        // The last argument is the dataset name followed by the field name without blanks.
        // "cdsBetreute" with "Rufname" gives "cdsBetreuteRufname", which FirstUsableCandidate
        // finds as "CDSBETREUTERUFNAME"; "NZS   " gives "cdsBetreuteNZS".
        new Field(ds.get(), f.name, f.type, size, FieldKind::Data, datasetName + QString(f.name).remove(' '));
    }
    // All fields are added before createDataSet. Then exactly one record is appended, filled and
    // posted.
    ds->createDataSet();
    ds->append();
    // Values that are not valid are not set, so those fields stay null. The "Leer" fields in the
    // tests rely on this.
    for (const FeldAngabe &f : fields)
        if (f.value.isValid())
            ds->fieldByName(f.name)->setValue(f.value);
    // After the post the dataset is in browse state, with that one record current.
    ds->post();
    return ds;
}

// Installs a lookup of the given datasets for BA_FindeCDS, removed at the end.
class Resolver {
public:
    // QHash::insert replaces an earlier entry, so of two datasets with the same name the later one
    // is found.
    explicit Resolver(std::initializer_list<Dataset *> datasets) {
        for (Dataset *ds : datasets)
            m_map.insert(ds->name(), ds);
        // The lookup captures this, so it only works while the Resolver lives. Names it does not
        // hold give nullptr.
        BA_SetCdsResolverForTesting([this](const QString &name) { return m_map.value(name, nullptr); });
    }
    // Installing an empty lookup leaves no resolver behind. FindeCdsGoesThroughTheInstalledLookup
    // relies on this for its first expectation, which runs before any Resolver exists.
    ~Resolver() { BA_SetCdsResolverForTesting({}); }

private:
    QHash<QString, Dataset *> m_map;
};

} // namespace

// Each case gets a "Wert" field with the value and a null "Leer" field of the same type; the null
// field must give "" for every type. Note -0.001 gives "0,00", not "-0,00", and the date-time
// gives only the date.
TEST(BerichtBauer, FieldTextByType) {
    struct Case {
        const char *name;
        FieldType type;
        QVariant value;
        QString expected;
        int size = 0;
    };
    // The size only matters for the BCD case, which needs 2.
    const Case cases[] = {
        {"true", FieldType::Boolean, true, "ja"},
        {"false", FieldType::Boolean, false, "nein"},
        {"currency", FieldType::Currency, 1234.5, "1.234,50"},
        {"float", FieldType::Float, -1234567.891, "-1.234.567,89"},
        {"bcd", FieldType::BCD, 0.5, "0,50", 2},
        {"nearly zero", FieldType::Float, -0.001, "0,00"},
        {"date", FieldType::Date, QDate(2024, 3, 5), "05.03.2024"},
        {"date-time", FieldType::DateTime, naiveDateTime(QDate(2024, 3, 5), QTime(13, 45)), "05.03.2024"},
        {"text trimmed", FieldType::String, QString("  Text mit  Blanks \t"), "Text mit  Blanks"},
        {"memo", FieldType::Memo, QString("Zeile 1\r\nZeile 2\r\n"), "Zeile 1\r\nZeile 2"},
        {"integer", FieldType::Integer, 4711, "4711"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = oneRecord("cdsTest", {{"Wert", c.type, c.value, c.size}, {"Leer", c.type, QVariant(), c.size}});
        EXPECT_EQ(BA_FeldTextDirekt(ds->findField("Wert")), c.expected);
        EXPECT_EQ(BA_FeldTextDirekt(ds->findField("Leer")), "") << "null";
    }
}

// A null field, a null dataset, an emptied dataset and a closed dataset all give "", from both the
// direct and the by-name lookup.
TEST(BerichtBauer, FieldTextOfMissingClosedOrEmpty) {
    EXPECT_EQ(BA_FeldTextDirekt(nullptr), "");
    EXPECT_EQ(BA_FeldText(nullptr, {"Vorname"}), "");
    auto ds = oneRecord("cdsBetreute", {{"Vorname", FieldType::String, QString("Anna")}});
    ds->first();
    ds->remove();
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_EQ(BA_FeldTextDirekt(ds->findField("Vorname")), "");
    EXPECT_EQ(BA_FeldText(ds.get(), {"Vorname"}), "");
    auto closed = oneRecord("cdsBetreute", {{"Vorname", FieldType::String, QString("Anna")}});
    // The field is taken while the dataset is open, so the direct lookup is then asked about a
    // field of an inactive dataset.
    Field *f = closed->findField("Vorname");
    closed->close();
    EXPECT_EQ(BA_FeldTextDirekt(f), "");
    EXPECT_EQ(BA_FeldText(closed.get(), {"Vorname"}), "");
}

// Candidates are tried in order. "Geburtstag" does not exist, so "Geburtsdatum" answers, and the
// null "Name" hands on to "Rufname". Names match trimmed and in any letter case, and also by the
// name built in oneRecord.
TEST(BerichtBauer, FirstUsableCandidate) {
    auto ds = oneRecord("cdsBetreute", {{"Geburtsdatum", FieldType::Date, QDate(1950, 12, 1)},
                                        {"Name", FieldType::String, QString()},
                                        {"Rufname", FieldType::String, QString("Hanni")},
                                        {"NZS   ", FieldType::String, QString("XVII 12/24"), 22}});
    EXPECT_EQ(BA_FeldText(ds.get(), {"Geburtstag", "Geburtsdatum"}), "01.12.1950");
    EXPECT_EQ(BA_FeldText(ds.get(), {"Name", "Rufname"}), "Hanni") << "an empty value passes on";
    EXPECT_EQ(BA_FeldText(ds.get(), {" nzs "}), "XVII 12/24") << "trimmed, any letter case";
    EXPECT_EQ(BA_FeldText(ds.get(), {"CDSBETREUTERUFNAME"}), "Hanni") << "by component name";
    EXPECT_EQ(BA_FeldText(ds.get(), {"Gibtsnicht", "", "  "}), "");
}

// Before the Resolver exists, nothing is found for any name.
TEST(BerichtBauer, FindeCdsGoesThroughTheInstalledLookup) {
    auto ds = oneRecord("cdsBetreute", {{"Vorname", FieldType::String, QString("A")}});
    EXPECT_EQ(BA_FindeCDS("cdsBetreute"), nullptr) << "no data module: nothing found";
    Resolver r({ds.get()});
    EXPECT_EQ(BA_FindeCDS("cdsBetreute"), ds.get());
    EXPECT_EQ(BA_FindeCDS("cdsKonten"), nullptr);
}

// Three datasets go through BA_Vorbereiten: one with an edit that can be posted, one whose
// beforePost refuses, and one never opened. The postable edit is committed, the refused one stays
// in Edit with its values, the closed one stays inactive, and no message is logged.
TEST(BerichtBauer, PreparePostsValidEditsAndKeepsRefusedOnes) {
    // msgs.log is checked at the end: the refused post must leave no message.
    RecordingMessages msgs;
    auto ok = oneRecord("cdsBetreute", {{"Vorname", FieldType::String, QString("Anna")}});
    auto refused = oneRecord("cdsAmtsgericht", {{"Name", FieldType::String, QString("AG Köln")},
                                                 {"NZS", FieldType::String, QString("1")}});
    // This dataset is never opened, and its file name points to a file that does not exist.
    auto closed = std::make_unique<Dataset>(nullptr, "cdsKonten");
    new Field(closed.get(), "IBAN", FieldType::String, 100);
    closed->setFileName("/nicht/vorhanden.xml");

    ok->edit();
    ok->fieldByName("Vorname")->setValue(QString("Anne"));
    // The refusal comes from beforePost throwing AppError while NZS is null; the clear() below
    // makes it null.
    refused->beforePost = [](Dataset &d) {
        if (d.fieldByName("NZS")->isNull())
            throw AppError("Das Aktenzeichen fehlt.");
    };
    refused->edit();
    refused->fieldByName("Name")->setValue(QString("AG Bonn"));
    refused->fieldByName("NZS")->clear();

    Resolver r({ok.get(), refused.get(), closed.get()});
    BA_Vorbereiten();

    EXPECT_EQ(ok->state(), DatasetState::Browse);
    EXPECT_EQ(ok->fieldByName("Vorname")->asString(), "Anne");
    EXPECT_EQ(refused->state(), DatasetState::Edit) << "an edit that cannot be posted stays pending";
    EXPECT_EQ(refused->fieldByName("Name")->asString(), "AG Bonn");
    EXPECT_FALSE(closed->isActive());
    EXPECT_TRUE(msgs.log.isEmpty());
}

// Running text is "Label: value" joined by "; ". The ID field and the null "Leer" field are left
// out. The number limits the entries: 20 gives both, and both 1 and 0 give only the first.
TEST(BerichtBauer, RecordAsRunningText) {
    auto ds = oneRecord("cdsBetreute", {{"BetreuteID", FieldType::Integer, 7},
                                        {"Vorname", FieldType::String, QString("A")},
                                        {"Leer", FieldType::String, QVariant()},
                                        {"Nachname", FieldType::String, QString("B")}});
    EXPECT_EQ(BA_DatensatzAlsFliesstext(ds.get(), 20), "Vorname: A; Nachname: B");
    EXPECT_EQ(BA_DatensatzAlsFliesstext(ds.get(), 1), "Vorname: A");
    EXPECT_EQ(BA_DatensatzAlsFliesstext(ds.get(), 0), "Vorname: A");
    EXPECT_EQ(BA_DatensatzAlsFliesstext(nullptr, 5), "");
}

// Money is written from whole cents, rounded half away from zero: nothing is "0,00",
// never "-0,00"; thousands are grouped.
TEST(BerichtBauer, MoneyInWholeCents) {
    // Whole cents, rounded half away from zero. 0.005 gives "0,01" and -0.005 gives "-0,01", but
    // -0.004 and -0.0 give "0,00" without a sign. 0.1 + 0.2, which is slightly above 0.3, gives
    // "0,30".
    const QPair<double, QString> faelle[] = {
        {-0.004, "0,00"},   {0.004, "0,00"},          {-0.0049, "0,00"},          {0.005, "0,01"},
        {-0.005, "-0,01"},  {0.0, "0,00"},            {-0.0, "0,00"},             {12000.0, "12.000,00"},
        {-1234.5, "-1.234,50"}, {999999.99, "999.999,99"}, {-1000000.0, "-1.000.000,00"}, {0.1 + 0.2, "0,30"},
    };
    for (const auto &[wert, text] : faelle) {
        auto ds = oneRecord("cdsTest", {{"Wert", FieldType::Float, wert}});
        EXPECT_EQ(BA_FeldTextDirekt(ds->findField("Wert")), text) << wert;
    }
}

// A record read in place gives the text it gives as the current record, for every
// kind of value, and the cursor stays where it is.
TEST(BerichtBauer, RecordReadInPlaceAsWhenCurrent) {
    // The first record has a value of each kind. The second record, appended below, sets only
    // Text, so its other fields are null and left out.
    const QList<FeldAngabe> felder = {{"Ja", FieldType::Boolean, true},
                                      {"Betrag", FieldType::Currency, -1234.5},
                                      {"Tag", FieldType::Date, QDate(2024, 3, 5)},
                                      {"Zeit", FieldType::DateTime, naiveDateTime(QDate(2024, 3, 5), QTime(13, 45))},
                                      {"Text", FieldType::String, QString("  Text mit  Blanks \t")},
                                      {"Leer", FieldType::String, QVariant()},
                                      {"Zahl", FieldType::Integer, 4711}};
    auto ds = oneRecord("cdsTest", felder);
    ds->append();
    ds->fieldByName("Text")->setValue(QString("zweiter"));
    ds->post();
    // Row 0 is made current so its text can be compared with the text read in place once the
    // cursor sits on row 1.
    ds->first();
    const QString erster = BA_DatensatzAlsFliesstext(ds.get(), 20);
    EXPECT_EQ(erster, "Ja: ja; Betrag: -1.234,50; Tag: 05.03.2024; Zeit: 05.03.2024; Text: Text mit  Blanks; Zahl: 4711");
    ds->last();
    // BA_ZeileAlsFliesstext reads row 0 while record 2 is current, and must give the same text.
    // The check of recNo() == 2 below shows that the cursor did not move.
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), 0, 20), erster);
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), 0, 2), "Ja: ja; Betrag: -1.234,50");
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), 1, 20), BA_DatensatzAlsFliesstext(ds.get(), 20));
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), 1, 20), "Text: zweiter");
    EXPECT_EQ(ds->recNo(), 2);
    // Rows past the end and negative rows give "", as does a null dataset.
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), 2, 20), "");
    EXPECT_EQ(BA_ZeileAlsFliesstext(ds.get(), -1, 20), "");
    EXPECT_EQ(BA_ZeileAlsFliesstext(nullptr, 0, 20), "");
}

// Values longer than 700 characters are cut to 700 and get "...", giving 703. A value of 701
// characters therefore grows to 703, and one of exactly 700 is kept whole.
TEST(BerichtBauer, LongValuesAreCut) {
    struct Case {
        int length;
        int expectedLength;
    };
    for (const Case c : {Case{800, 703}, Case{701, 703}, Case{700, 700}}) {
        SCOPED_TRACE(c.length);
        auto ds = oneRecord("cdsBericht", {{"Notiz", FieldType::Memo, QString(c.length, QLatin1Char('x'))}});
        const QString text = BA_DatensatzAlsFliesstext(ds.get(), 5);
        // The "Notiz: " label is removed so that only the value's length is measured.
        const QString value = text.mid(QStringLiteral("Notiz: ").size());
        EXPECT_EQ(value.size(), c.expectedLength);
        EXPECT_EQ(value.endsWith("..."), c.length > 700);
    }
}

// Excluded fields are: IDs named after their dataset or plain "id", passwords, user and login
// names, URLs other than "Homepage_URL", paths, file names, blobs, and IBAN and BIC fields, even
// with trailing blanks. "KontoID" in cdsKonten, bank names and notes stay in, and a null field
// counts as excluded.
TEST(BerichtBauer, FieldExclusion) {
    struct Case {
        const char *dataset;
        const char *field;
        FieldType type;
        bool excluded;
    };
    const Case cases[] = {
        {"cdsBetreute", "BetreuteID", FieldType::Integer, true},
        {"cdsBetreute", "id", FieldType::Integer, true},
        {"cdsUebersicht", "UebersichtID", FieldType::Integer, true},
        {"cdsKonten", "KontoID", FieldType::Integer, false},
        {"cdsUserDat", "PasswortHash", FieldType::String, true},
        {"cdsX", "old_password", FieldType::String, true},
        {"cdsUserDat", "Benutzername", FieldType::String, true},
        {"cdsFinanzen", "LoginName", FieldType::String, true},
        {"cdsUserDat", "KI_Url", FieldType::String, true},
        {"cdsX", "url", FieldType::String, true},
        {"cdsX", "Homepage_URL", FieldType::String, false},
        {"cdsFinanzen", "OnlinebankingURL", FieldType::String, true},
        {"cdsX", "Ablagepfad", FieldType::String, true},
        {"cdsX", "DateiName", FieldType::String, true},
        {"cdsX", "Foto", FieldType::Blob, true},
        {"cdsX", "Bemerkung", FieldType::Memo, false},
        {"cdsX", "Vorname", FieldType::String, false},
        // bank and access data of the sensitive-field catalogue
        {"cdsKonten", "IBAN", FieldType::String, true},
        {"cdsKonten", "BIC              ", FieldType::String, true},
        {"cdsFinanzen", "BIC", FieldType::String, true},
        {"cdsFinanzen", "GiroIBAN", FieldType::String, true},
        {"cdsFinanzen", "SparIBAN", FieldType::String, true},
        {"cdsFinanzen", "TGIBAN", FieldType::String, true},
        {"cdsEinrichtung", "VerwahrIBAN", FieldType::String, true},
        {"cdsLogin", "Benutzer", FieldType::String, true},
        {"cdsFinanzen", "BankName", FieldType::String, false},
        {"cdsKonten", "Kreditinstitut", FieldType::String, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dataset) + "." + c.field);
        // The field is null, so the verdict rests on its name, type and dataset only.
        auto ds = oneRecord(c.dataset, {{c.field, c.type, QVariant()}});
        EXPECT_EQ(BA_FeldAuslassen(ds->fields().value(0)), c.excluded);
    }
    EXPECT_TRUE(BA_FeldAuslassen(nullptr));
}

// IBAN and the blank-padded BIC hold values here and are still left out. Only the account type and
// balance remain.
TEST(BerichtBauer, BankDataNeverInRunningText) {
    auto konten = oneRecord("cdsKonten", {{"KontoArt", FieldType::String, QString("Girokonto")},
                                          {"IBAN", FieldType::String, QString("DE02120300000000202051")},
                                          {"BIC              ", FieldType::String, QString("BYLADEM1001"), 1024},
                                          {"KontoStand", FieldType::Currency, 1234.5}});
    EXPECT_EQ(BA_DatensatzAlsFliesstext(konten.get(), 20), "KontoArt: Girokonto; KontoStand: 1.234,50");
}

// Display names: the leading "cds…" component prefix is removed ("cdsBetreutecdsAmtsgerichtOrt"
// gives "Ort") and underscores become blanks. A name that is only "cdsUserDat" stays as it is, and
// a display label wins and is trimmed.
TEST(BerichtBauer, Labels) {
    struct Case {
        const char *field;
        const char *label; // display label to set, "" for none
        const char *expected;
    };
    const Case cases[] = {
        {"cdsUserDatTelefon", "", "Telefon"},
        {"cdsUserDat", "", "cdsUserDat"},
        {"Geburts_Datum", "", "Geburts Datum"},
        {"CDSBETREUTEVorname", "", "Vorname"},
        {"cdsBetreutecdsAmtsgerichtOrt", "", "Ort"},
        {"Feld", "  _Anzeige_Name_  ", "Anzeige Name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        auto ds = oneRecord("cdsX", {{c.field, FieldType::String, QString("v")}});
        Field *f = ds->fields().value(0);
        // An empty string in the case means no display label is set.
        if (*c.label)
            f->setDisplayLabel(c.label);
        EXPECT_EQ(BA_FeldAnzeigeName(f), c.expected);
    }
    EXPECT_EQ(BA_FeldAnzeigeName(nullptr), "");
}
