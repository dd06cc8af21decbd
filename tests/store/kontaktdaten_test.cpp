// The contact log: its own file, the check at posting, the ward's contacts read as
// plain values and the count since the last report.
#include "storetest.h"

#include "akte/fristen.h"
#include "store/kontaktdaten.h"

namespace {

class Kontaktdaten : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 5), QTime(14, 0)));
        zweiBetreute();
        m().cdsBetreute->first(); // Albers (3)
        ds = KontakteDataset(m());
        ASSERT_NE(ds, nullptr);
        ds->createDataSet();
    }
    // Appends a contact of the current ward; the post's refusal text, empty when kept.
    QString neu(const QDateTime &zeit, const QVariant &km, const QString &art = "Hausbesuch") {
        ds->append();
        ds->fieldByName("Zeitpunkt")->setValue(zeit);
        ds->fieldByName("Art")->setValue(art);
        ds->fieldByName("Kilometer")->setValue(km);
        try {
            ds->post();
            return {};
        } catch (const std::exception &e) {
            const QString text = failureText(e);
            ds->cancel();
            return text;
        }
    }
    Dataset *ds = nullptr;
};

} // namespace

TEST_F(Kontaktdaten, PostingRefusesTheFutureAndNegativeKilometres) {
    struct Fall {
        QDateTime zeit;
        QVariant km;
        const char *fehler;
    } faelle[] = {
        {QDateTime(QDate(2026, 3, 5), QTime(18, 0)), 12.5, ""},
        {QDateTime(QDate(2026, 3, 6), QTime(8, 0)), 0.0, "Das Datum 06.03.2026 liegt in der Zukunft."},
        {QDateTime(QDate(2026, 3, 1), QTime(8, 0)), -1.0, "Die gefahrenen Kilometer dürfen nicht kleiner als 0 sein."},
        {QDateTime(QDate(2026, 3, 1), QTime(8, 0)), QVariant(), ""},
        {QDateTime(), 3.0, "Bitte Datum und Uhrzeit des Kontakts angeben."},
    };
    for (const Fall &f : faelle) {
        const QString text = neu(f.zeit, f.km);
        EXPECT_TRUE(*f.fehler ? text.startsWith(QString::fromUtf8(f.fehler)) : text.isEmpty()) << text.toStdString();
    }
    EXPECT_EQ(ds->recordCount(), 2);

    // A kept contact edited into the future stays in edit, the stored one unchanged.
    ds->first();
    ds->edit();
    ds->fieldByName("Zeitpunkt")->setValue(QDateTime(QDate(2027, 1, 1), QTime(9, 0)));
    EXPECT_THROW(ds->post(), std::exception);
    EXPECT_EQ(ds->state(), DatasetState::Edit);
    ds->cancel();
    for (const akte::Kontakt &k : KontakteLesen(m(), 3))
        EXPECT_LT(k.zeitpunkt.date(), QDate(2027, 1, 1));
}

TEST_F(Kontaktdaten, TheWardsContactsInTheirOwnFileAndSinceTheLastReport) {
    ASSERT_TRUE(neu(QDateTime(QDate(2025, 6, 1), QTime(10, 0)), 4.0, "Telefonat").isEmpty());
    ASSERT_TRUE(neu(QDateTime(QDate(2026, 2, 1), QTime(10, 0)), 8.0).isEmpty());
    EXPECT_EQ(ds->fieldByName("BetreuteID")->asInteger(), 3); // the ward's key from the link
    m().cdsBetreute->last(); // Zander (17)
    EXPECT_EQ(ds->recordCount(), 0);
    ASSERT_TRUE(neu(QDateTime(QDate(2026, 1, 1), QTime(10, 0)), 1.0).isEmpty());

    const QVector<akte::Kontakt> albers = KontakteLesen(m(), 3);
    ASSERT_EQ(albers.size(), 2);
    EXPECT_EQ(albers[0].art, "Telefonat");
    EXPECT_EQ(albers[0].kilometer, 4.0);
    EXPECT_EQ(KontakteLesen(m(), 0).size(), 3);

    EXPECT_FALSE(LetzterBerichtAm(m(), 3).isValid());
    EXPECT_EQ(KontakteSeitLetztemBericht(m(), 3).size(), 2);
    setzeSaetze(m().cdsFristen, {{{"FristID", 1}, {"BetreuteID", 3}, {"Art", FristArtSchluessel(FristArt::Jahresbericht)},
                                  {"Erledigt", QDate(2025, 12, 20)}},
                                 {{"FristID", 2}, {"BetreuteID", 3}, {"Art", FristArtSchluessel(FristArt::Verguetung)},
                                  {"Erledigt", QDate(2026, 2, 20)}}});
    EXPECT_EQ(LetzterBerichtAm(m(), 3), QDate(2025, 12, 20));
    EXPECT_EQ(KontakteSeitLetztemBericht(m(), 3).size(), 1);

    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(QFileInfo::exists(daten + "cdsKontakte.xml"));
    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    EXPECT_EQ(KontakteLesen(m(), 3).size(), 2);
}

// "Letzter Besuch" follows the log: a later visit moves it, a call or an older visit
// leaves it.
TEST_F(Kontaktdaten, LetzterBesuchFolgtDemProtokoll) {
    Field *feld = m().cdsBetreuteLetzterBesuch;
    ASSERT_NE(feld, nullptr);
    EXPECT_TRUE(neu(QDateTime(QDate(2026, 2, 10), QTime(10, 0)), 0.0, "persönlicher Besuch").isEmpty());
    EXPECT_EQ(feld->asDate(), QDate(2026, 2, 10));
    EXPECT_TRUE(neu(QDateTime(QDate(2026, 3, 1), QTime(10, 0)), 0.0, "Telefonat").isEmpty());
    EXPECT_EQ(feld->asDate(), QDate(2026, 2, 10));
    EXPECT_TRUE(neu(QDateTime(QDate(2026, 1, 5), QTime(10, 0)), 0.0, "Hausbesuch").isEmpty());
    EXPECT_EQ(feld->asDate(), QDate(2026, 2, 10));
    EXPECT_TRUE(neu(QDateTime(QDate(2026, 3, 4), QTime(10, 0)), 0.0, "Hausbesuch").isEmpty());
    EXPECT_EQ(feld->asDate(), QDate(2026, 3, 4));
    EXPECT_EQ(m().cdsBetreute->state(), DatasetState::Browse);
}
