// The birthday and key-date reminders after login, and their field helpers.
#include "logintest.h"

#include "login/erinnerungen.h"
#include "store/fristenliste.h"

#include <QFile>

#include <optional>

namespace {

// Each reminder text begins with one of these headers, and its entries follow directly.
const QString kGeburtstagKopf = QStringLiteral("Geburtstag-Hinweise der nächsten 3 Tage:\n\n");
const QString kStichtagKopf = QStringLiteral("Stichtag-Hinweise der nächsten 30 Tage und Überfälliges:\n\n");

// Builds the expected body of a reminder. Every entry ends with "\r\n", including the last one,
// and an empty list gives an empty string.
QString zeilen(const QStringList &z) {
    QString t;
    for (const QString &s : z)
        t += s + "\r\n";
    return t;
}

} // namespace

class Erinnerungen : public LoginTest {
protected:
    void betreute(const QList<QVariantMap> &rows) { setzeSaetze(m().cdsBetreute, rows); }
    // The Geburtstag field is only set for a valid date. A ward built without one, like ward 7 in
    // the first test, has no birthday to report.
    static QVariantMap ward(int id, const QString &vorname, const QString &nachname, const QDate &geburt = {}) {
        QVariantMap r{{"BetreuteID", id}, {"Vorname", vorname}, {"Nachname", nachname}};
        if (geburt.isValid())
            r["Geburtstag"] = geburt;
        return r;
    }
    // Court records written to `datei` in the data folder (the dataset in memory stays empty).
    void gerichtsdatei(const QList<QVariantMap> &rows, const QString &name = "cdsAmtsgericht.xml") {
        Dataset *g = m().cdsAmtsgericht;
        setzeSaetze(g, rows);
        // A name starting with '/' is taken as an absolute path; any other name is placed in the
        // data folder. The dataset is closed after saving, so the reminder has to read the court
        // records from the file.
        g->saveToFile(name.startsWith('/') ? name : daten + name);
        g->close();
    }
    // Stichtag and NZS are left out when not given. NZS appears in the text as "Geschäftszeichen",
    // trimmed, and the whole part is dropped when NZS is absent.
    static QVariantMap gericht(int id, const QDate &stichtag, const QString &nzs = {}) {
        QVariantMap r{{"BetreuteID", id}};
        if (stichtag.isValid())
            r["Stichtag"] = stichtag;
        if (!nzs.isEmpty())
            r["NZS"] = nzs;
        return r;
    }
    // The reminders as the login window runs them: it shows what they return.
    void PruefeGeburtstag() {
        // The free function returns a single text, and an empty text means nothing is shown.
        if (const QString text = ::PruefeGeburtstag(); !text.isEmpty())
            meldungen.showMessage(text);
    }
    void PruefeStichtag() {
        // The free function returns a list, and each string becomes its own message. After the
        // court file is removed there are two: the missing-file notice and the deadlines.
        for (const QString &text : ::PruefeStichtag())
            meldungen.showMessage(text);
    }
    // Returns nullopt when nothing was shown. Otherwise it expects exactly one plain message;
    // extra messages fail the expectations, but the first text is still returned.
    std::optional<QString> einzigeMeldung() const {
        if (meldungen.log.isEmpty())
            return std::nullopt;
        EXPECT_EQ(meldungen.log.size(), 1);
        EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Message);
        return meldungen.log[0].text;
    }
};

// ---- birthdays

TEST_F(Erinnerungen, BirthdayWindowTodayTomorrowThreeDaysNotFourNotYesterday) {
    heute(2026, 3, 10);
    betreute({ward(1, "Anna", "A-Heute", {1950, 3, 10}), ward(2, "Bert", "B-Morgen", {1960, 3, 11}),
              ward(3, "Carl", "C-Zwei", {1970, 3, 12}), ward(4, "Dora", "D-Drei", {1980, 3, 13}),
              ward(5, "Emil", "E-Vier", {1990, 3, 14}), ward(6, "Frida", "F-Gestern", {1940, 3, 9}),
              ward(7, "Gerd", "G-Ohne")});
    PruefeGeburtstag();
    // The window runs from today to three days ahead: 13.03 is in, 14.03 (four days) and 09.03
    // (yesterday) are out, and a ward without a birthday is skipped.
    EXPECT_EQ(einzigeMeldung(), kGeburtstagKopf + zeilen({"Anna A-Heute - hat heute Geburtstag",
                                                          "Bert B-Morgen - hat morgen Geburtstag",
                                                          "Carl C-Zwei - hat in 2 Tagen Geburtstag",
                                                          "Dora D-Drei - hat in 3 Tagen Geburtstag"}));
}

// Cases across the year end: from 30.12, 02.01 is 3 days away, but 03.01 is 4 and is dropped. A 29
// February birthday is never listed in 2027, not even on 28.02. In 2028 it shows from 27.02. From
// 26.02.2027, 01.03 is 3 days away because February 2027 has 28 days.
TEST_F(Erinnerungen, BirthdayAcrossTheNewYearAndOn29February) {
    struct Fall {
        QDate heute;
        QDate geburt;
        QString erwartet; // empty: not listed
    } faelle[] = {
        {{2026, 12, 30}, {1950, 1, 2}, "hat in 3 Tagen Geburtstag"},
        {{2026, 12, 30}, {1950, 1, 3}, {}},
        {{2026, 12, 31}, {1950, 1, 1}, "hat morgen Geburtstag"},
        {{2027, 2, 27}, {1948, 2, 29}, {}}, // not a leap year
        {{2027, 2, 28}, {1948, 2, 29}, {}},
        {{2028, 2, 27}, {1948, 2, 29}, "hat in 2 Tagen Geburtstag"},
        {{2028, 2, 29}, {1948, 2, 29}, "hat heute Geburtstag"},
        {{2028, 3, 1}, {1948, 2, 29}, {}},
        {{2027, 2, 26}, {1950, 3, 1}, "hat in 3 Tagen Geburtstag"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.heute.toString(Qt::ISODate).toStdString() + " " + f.geburt.toString(Qt::ISODate).toStdString());
        // Cleared for each case, so einzigeMeldung sees only this case's message.
        meldungen.log.clear();
        // A clock at 23:59 shows that the time of day does not change the day count.
        setClockForTesting(naiveDateTime(f.heute, QTime(23, 59)));
        betreute({ward(1, "Anna", "Albers", f.geburt)});
        PruefeGeburtstag();
        if (f.erwartet.isEmpty()) {
            EXPECT_EQ(einzigeMeldung(), std::nullopt);
        } else {
            EXPECT_EQ(einzigeMeldung(), kGeburtstagKopf + zeilen({"Anna Albers - " + f.erwartet}));
        }
    }
}

TEST_F(Erinnerungen, BirthdayWithoutOpenWardsDoesNothing) {
    heute(2026, 3, 10);
    // Runs first with cdsBetreute closed, then again after modul is reset; neither run may show
    // anything or fail.
    PruefeGeburtstag(); // cdsBetreute closed
    modul.reset();
    PruefeGeburtstag();
    EXPECT_TRUE(meldungen.log.isEmpty());
}

// ---- key dates

TEST_F(Erinnerungen, KeyDateWindowFileReferenceAndNames) {
    heute(2026, 3, 10);
    const QDate h(2026, 3, 10);
    betreute({ward(3, "Anton", "Albers"), ward(17, "Zora", "Zander")});
    // Entries come out in the file's record order, not by date. Past key dates stay however old (8
    // days overdue is listed), +30 days is in and +31 is out. An unknown ID 99 is named
    // "BetreuteID 99", ID 0 falls back to "Betreute Person", and a record without a Stichtag is
    // skipped.
    gerichtsdatei({gericht(3, h.addDays(-7), "XVII 12/24"), gericht(3, h.addDays(-8), "zu alt"),
                   gericht(17, h, "  17 XVII 5/26  "), gericht(17, h.addDays(30)), gericht(3, h.addDays(31)),
                   gericht(99, h.addDays(5), "AZ99"), gericht(0, h.addDays(1)), gericht(3, QDate())});
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(),
              kStichtagKopf + zeilen({"Anton Albers - Stichtag 03.03.2026 - Geschäftszeichen: XVII 12/24 - überfällig seit 7 Tag(en)",
                                      "Anton Albers - Stichtag 02.03.2026 - Geschäftszeichen: zu alt - überfällig seit 8 Tag(en)",
                                      "Zora Zander - Stichtag 10.03.2026 - Geschäftszeichen: 17 XVII 5/26 - heute",
                                      "Zora Zander - Stichtag 09.04.2026 - in 30 Tag(en)",
                                      "BetreuteID 99 - Stichtag 15.03.2026 - Geschäftszeichen: AZ99 - in 5 Tag(en)",
                                      "Betreute Person - Stichtag 11.03.2026 - in 1 Tag(en)"}));
}

TEST_F(Erinnerungen, KeyDateWithoutOpenWardsNamesTheKey) {
    heute(2026, 3, 10);
    // No ward rows are loaded, so the entry is named by its key instead of a person.
    gerichtsdatei({gericht(3, {2026, 3, 12})});
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), kStichtagKopf + zeilen({"BetreuteID 3 - Stichtag 12.03.2026 - in 2 Tag(en)"}));
}

// Each step adds a file that ranks higher and checks that it wins: cdsAmtsgericht.xml in the data
// folder, then Amtsgericht.xml, then the component's own absolute file name, then that name's last
// component inside the data folder.
TEST_F(Erinnerungen, CourtFileCandidatesInTheirOrder) {
    heute(2026, 3, 10);
    const auto zeile = [](int id) {
        return kStichtagKopf + zeilen({"BetreuteID " + QString::number(id) + " - Stichtag 11.03.2026 - in 1 Tag(en)"});
    };
    const QDate morgen(2026, 3, 11);

    // Only the file named after the component's own file name, moved outside the data folder.
    const QString draussen = testsupport::freshDir("draussen") + "/Gericht.xml";
    gerichtsdatei({gericht(4, morgen)}, draussen);
    // The file name is set after the save so that the component's own name points outside the data
    // folder.
    m().cdsAmtsgericht->setFileName(draussen);
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), zeile(4));

    // The last component of that name in the data folder comes after the absolute name.
    gerichtsdatei({gericht(3, morgen)}, "Gericht.xml");
    meldungen.log.clear();
    PruefeStichtag();
    // Gericht.xml in the data folder is ignored while the absolute file still exists; once that
    // file is removed, the data-folder copy is read.
    EXPECT_EQ(einzigeMeldung(), zeile(4));
    QFile::remove(draussen);
    meldungen.log.clear();
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), zeile(3));

    // "Amtsgericht.xml" comes before both.
    gerichtsdatei({gericht(2, morgen)}, "Amtsgericht.xml");
    meldungen.log.clear();
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), zeile(2));

    // "cdsAmtsgericht.xml" first, even when older than "Amtsgericht.xml".
    gerichtsdatei({gericht(1, morgen)});
    QFile f(daten + "cdsAmtsgericht.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Backdating the file to 2020 shows that age does not matter: cdsAmtsgericht.xml still beats
    // the newer Amtsgericht.xml.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    f.close();
    meldungen.log.clear();
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), zeile(1));
}

TEST_F(Erinnerungen, MissingCourtFileIsReportedOnlyOnceWardsWereSaved) {
    // First start: nothing was ever saved, so no court file is missing.
    PruefeStichtag();
    EXPECT_TRUE(meldungen.log.isEmpty());

    betreute({ward(3, "Anton", "Albers", {1950, 6, 1})});
    // Once cdsBetreute.xml exists in the data folder, a missing court file counts as missing and
    // is reported.
    m().cdsBetreute->saveToFile(daten + "cdsBetreute.xml");
    // The reminder shows nothing itself: it returns the text.
    EXPECT_EQ(::PruefeStichtag(), QStringList{"Stichtag-Pruefung: cdsAmtsgericht.xml wurde im DATA-Ordner nicht gefunden."});
    EXPECT_TRUE(meldungen.log.isEmpty());
    PruefeStichtag();
    EXPECT_EQ(einzigeMeldung(), "Stichtag-Pruefung: cdsAmtsgericht.xml wurde im DATA-Ordner nicht gefunden.");
}

TEST_F(Erinnerungen, NothingInRangeShowsNoMessage) {
    heute(2026, 3, 10);
    betreute({ward(3, "Anton", "Albers", {1950, 6, 1})});
    // The birthday on 01.06 is outside the three-day window, and a key date of 01.05 is 52 days
    // away, beyond the 30-day window. An empty court file also yields nothing.
    gerichtsdatei({gericht(3, {2026, 5, 1})});
    PruefeGeburtstag();
    PruefeStichtag();
    gerichtsdatei({});
    PruefeStichtag();
    EXPECT_TRUE(meldungen.log.isEmpty());
}

TEST_F(Erinnerungen, WardsKeepTheirFilterAndRecord) {
    heute(2026, 3, 10);
    betreute({ward(3, "Anton", "Albers", {1950, 3, 10}), ward(8, "Berta", "Bauer", {1950, 3, 11}),
              ward(17, "Zora", "Zander", {1950, 3, 12})});
    gerichtsdatei({gericht(3, {2026, 3, 10}), gericht(8, {2026, 3, 11}), gericht(17, {2026, 3, 12})});
    Dataset *w = m().cdsBetreute;
    // The filter hides ward 8, yet both reminders still list Berta. Afterwards the filter text,
    // options, filtered state, current record and enabled controls must all be as before. A record
    // count of 2 shows the filter applies again.
    w->setFilter("BetreuteID <> 8");
    w->setFilterOptions(FilterOption::CaseInsensitive);
    w->setFiltered(true);
    ASSERT_TRUE(w->locate("BetreuteID", 17));

    PruefeGeburtstag();
    PruefeStichtag();

    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_TRUE(meldungen.log[0].text.contains("Berta Bauer - hat morgen Geburtstag")); // the filter was off
    EXPECT_TRUE(meldungen.log[1].text.contains("Berta Bauer - Stichtag 11.03.2026"));
    EXPECT_TRUE(w->isFiltered());
    EXPECT_EQ(w->filter(), "BetreuteID <> 8");
    EXPECT_EQ(w->filterOptions(), FilterOptions(FilterOption::CaseInsensitive));
    EXPECT_EQ(w->recordCount(), 2);
    EXPECT_EQ(w->findField("BetreuteID")->asInteger(), 17);
    EXPECT_FALSE(w->controlsDisabled());
}

TEST_F(Erinnerungen, WardsAreReadInTheirOrderWithoutMovingThem) {
    heute(2026, 3, 10);
    // Stored order Zander, Albers; the wards are shown by surname.
    betreute({ward(17, "Zora", "Zander", {1950, 3, 10}), ward(3, "Anton", "Albers", {1950, 3, 11})});
    gerichtsdatei({gericht(17, {2026, 3, 10}), gericht(3, {2026, 3, 11})});
    Dataset *w = m().cdsBetreute;
    // The wards are indexed by surname, so last() lands on Zander (17) even though Zander is
    // stored first.
    ASSERT_EQ(w->indexFieldNames(), "Nachname");
    w->last();
    ASSERT_EQ(w->findField("BetreuteID")->asInteger(), 17);
    int bewegt = 0;
    // Counts scroll events. The reminders must read the rows without firing them and must leave
    // the current record on 17.
    w->afterScroll = [&](Dataset &) { ++bewegt; };

    PruefeGeburtstag();
    PruefeStichtag();
    w->afterScroll = nullptr;

    ASSERT_EQ(meldungen.log.size(), 2);
    // Lines follow the surname index, not the date: Albers' birthday tomorrow comes before
    // Zander's today.
    EXPECT_EQ(meldungen.log[0].text, kGeburtstagKopf + zeilen({"Anton Albers - hat morgen Geburtstag",
                                                               "Zora Zander - hat heute Geburtstag"}));
    EXPECT_TRUE(meldungen.log[1].text.startsWith(kStichtagKopf + "Zora Zander - Stichtag 10.03.2026"));
    EXPECT_EQ(bewegt, 0) << "the detail synchronisation must not run";
    EXPECT_EQ(w->findField("BetreuteID")->asInteger(), 17);
}

// ---- helpers

TEST(ErinnerungHelfer, TagesDifferenz) {
    // The result is the second date minus the first in days, so it is negative when the second
    // date is earlier; 30.12.2026 to 02.01.2027 gives 3.
    EXPECT_EQ(TagesDifferenz({2026, 3, 10}, {2026, 3, 10}), 0);
    EXPECT_EQ(TagesDifferenz({2026, 12, 30}, {2027, 1, 2}), 3);
    EXPECT_EQ(TagesDifferenz({2026, 3, 10}, {2026, 3, 3}), -7);
}

TEST(ErinnerungHelfer, FieldsByNameOrComponentNameAndTheirValues) {
    Dataset ds(nullptr, "cdsTest");
    // GebDat is only found through its component name "cdsBetreuteGeburtstag". The lowercase
    // "betreuteid" is matched by "BetreuteID", so names are compared without regard to case.
    new Field(&ds, "GebDat", FieldType::String, 20, FieldKind::Data, "cdsBetreuteGeburtstag");
    new Field(&ds, "betreuteid", FieldType::String, 20);
    new Field(&ds, "Betreuter", FieldType::String, 40);
    ds.createDataSet();
    EXPECT_EQ(FeldAny(nullptr, {"x"}), nullptr);

    struct Fall {
        QString geb;
        QString id;
        bool datumOk;
        QDate datum;
        int idWert;
    } faelle[] = {
        {"24.06.1950", "17", true, {1950, 6, 24}, 17},
        {"1950-06-24", " 17 ", true, {1950, 6, 24}, 17},
        {"kein Datum", "17a", false, {}, 0},
        {"", "", false, {}, 0},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.geb.toStdString());
        // Each case appends and posts a new record, and the helpers read that current record.
        ds.append();
        ds.findField("GebDat")->setAsString(f.geb);
        ds.findField("betreuteid")->setAsString(f.id);
        ds.post();
        QDate d;
        EXPECT_EQ(FeldDatumAny(&ds, {"Geburtstag", "Geburtsdatum", "cdsBetreuteGeburtstag"}, d), f.datumOk);
        if (f.datumOk) {
            EXPECT_EQ(d, f.datum);
        }
        EXPECT_EQ(FeldIntAny(&ds, {"BetreuteID"}), f.idWert);
    }

    // Name fallbacks.
    ds.edit();
    ds.findField("Betreuter")->setAsString("  Herr X  ");
    ds.post();
    // The missing first name is skipped, the match ignores case, and the value comes back trimmed.
    EXPECT_EQ(FeldTextAny(&ds, {"fehlt", "BETREUTER"}), "Herr X");
    EXPECT_EQ(NameAusBetreuteDataset(&ds), "Herr X");
    ds.edit();
    ds.findField("Betreuter")->clear();
    ds.post();
    // An empty name field falls back to "Betreute Person".
    EXPECT_EQ(NameAusBetreuteDataset(&ds), "Betreute Person");
    ds.close();
    // A closed dataset yields no field, so the name lookup by ID also falls back to "Betreute
    // Person".
    EXPECT_EQ(FeldAny(&ds, {"GebDat"}), nullptr);
    EXPECT_EQ(NameFuerBetreuteID(&ds, 3), "Betreute Person");
}

// ---- statutory deadlines after the key dates

TEST_F(Erinnerungen, StatutoryDeadlinesFollowTheKeyDatesOfThreeWards) {
    heute(2026, 3, 10);
    betreute({ward(1, "Anna", "Albers"), ward(2, "Bernd", "Berger"), ward(3, "Clara", "Cordes")});
    gerichtsdatei({gericht(3, {2026, 3, 20}, "XVII 3/19")});
    // In memory as after the load: Albers appointed three months ago, Berger's accounting
    // year ended, Cordes' appointment seven years ago.
    setzeSaetze(m().cdsAmtsgericht, {{{"BetreuteID", 1}, {"BetreuungSEIT", QDate(2025, 12, 10)}},
                                     {{"BetreuteID", 2}, {"BetreuungSEIT", QDate(2024, 12, 1)},
                                      {"BerichtBis", QDate(2026, 2, 28)}},
                                     {{"BetreuteID", 3}, {"BetreuungSEIT", QDate(2019, 3, 15)}}});
    // cdsFristen must exist before FristErledigt can record the filed report.
    m().cdsFristen->createDataSet();
    // Albers' initial report is filed: no reminder for it.
    FristEintrag anfang;
    anfang.betreuteId = 1;
    anfang.art = FristArt::Anfangsbericht;
    // 10.03.2026 is three months after Albers' appointment on 10.12.2025, which is the due date of
    // his initial report.
    anfang.bezug = QDate(2026, 3, 10);
    ASSERT_TRUE(FristErledigt(anfang, QDate(2026, 3, 9)));

    PruefeStichtag();
    // Deadlines follow the key dates after an empty line and a heading, sorted by due date. The
    // initial report is due three months after appointment, and one yearly report one year after.
    // Fee quarters run from the day after the appointment's day of month, and a quarter's claim
    // expires 15 months after it ends (15.12.2024 to 15.03.2026). Review comes seven years on, and
    // accounting one month after BerichtBis. As a worked count, from 15.06.2019 to 10.03.2026 is
    // 2460 days.
    EXPECT_EQ(
        einzigeMeldung(),
        kStichtagKopf +
            zeilen({"Clara Cordes - Stichtag 20.03.2026 - Geschäftszeichen: XVII 3/19 - in 10 Tag(en)", "", "Gesetzliche Fristen:",
                    // reports never marked done stay, however old
                    "Clara Cordes - Anfangsbericht mit Vermögensverzeichnis 15.06.2019 - BGB § 1863 Abs. 1, § 1835 - "
                    "überfällig seit 2460 Tag(en)",
                    "Clara Cordes - Jahresbericht 15.03.2020 - BGB § 1863 Abs. 3 - überfällig seit 2186 Tag(en)",
                    // a fee quarter is claimed from the day after its last day
                    "Clara Cordes - Vergütungsantrag 16.12.2024 (16.09.2024 bis 15.12.2024) - VBVG §§ 14, 15 - "
                    "Anspruch erlischt nach dem 15.03.2026",
                    "Bernd Berger - Anfangsbericht mit Vermögensverzeichnis 01.03.2025 - BGB § 1863 Abs. 1, § 1835 - "
                    "überfällig seit 374 Tag(en)",
                    "Bernd Berger - Vergütungsantrag 02.03.2025 (02.12.2024 bis 01.03.2025) - VBVG §§ 14, 15 - "
                    "Anspruch erlischt nach dem 01.06.2026",
                    // every fee quarter due and not claimed, long before it warns
                    "Clara Cordes - Vergütungsantrag 16.03.2025 (16.12.2024 bis 15.03.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 359 Tag(en)",
                    "Bernd Berger - Vergütungsantrag 02.06.2025 (02.03.2025 bis 01.06.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 281 Tag(en)",
                    "Clara Cordes - Vergütungsantrag 16.06.2025 (16.03.2025 bis 15.06.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 267 Tag(en)",
                    "Bernd Berger - Vergütungsantrag 02.09.2025 (02.06.2025 bis 01.09.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 189 Tag(en)",
                    "Clara Cordes - Vergütungsantrag 16.09.2025 (16.06.2025 bis 15.09.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 175 Tag(en)",
                    "Bernd Berger - Jahresbericht 01.12.2025 - BGB § 1863 Abs. 3 - überfällig seit 99 Tag(en)",
                    "Bernd Berger - Vergütungsantrag 02.12.2025 (02.09.2025 bis 01.12.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 98 Tag(en)",
                    "Clara Cordes - Vergütungsantrag 16.12.2025 (16.09.2025 bis 15.12.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 84 Tag(en)",
                    "Bernd Berger - Vergütungsantrag 02.03.2026 (02.12.2025 bis 01.03.2026) - VBVG §§ 14, 15 - "
                    "überfällig seit 8 Tag(en)",
                    "Anna Albers - Vergütungsantrag 11.03.2026 (11.12.2025 bis 10.03.2026) - VBVG §§ 14, 15 - "
                    "fällig in 1 Tag(en)",
                    "Clara Cordes - Überprüfung der Betreuung 15.03.2026 - FamFG §§ 286, 294, 295 - fällig in 5 Tag(en)",
                    "Clara Cordes - Vergütungsantrag 16.03.2026 (16.12.2025 bis 15.03.2026) - VBVG §§ 14, 15 - "
                    "fällig in 6 Tag(en)",
                    "Bernd Berger - Rechnungslegung 28.03.2026 - BGB § 1865 - fällig in 18 Tag(en)"}));

    // Without court key dates, and even without the court file, the deadlines still come.
    m().cdsBetreute->saveToFile(daten + "cdsBetreute.xml"); // not a first start
    QFile::remove(daten + "cdsAmtsgericht.xml");
    meldungen.log.clear();
    PruefeStichtag();
    ASSERT_EQ(meldungen.log.size(), 2);
    EXPECT_EQ(meldungen.log[0].text, "Stichtag-Pruefung: cdsAmtsgericht.xml wurde im DATA-Ordner nicht gefunden.");
    // Without key date lines there is no blank line: the heading follows the header directly.
    EXPECT_TRUE(meldungen.log[1].text.startsWith(kStichtagKopf + "Gesetzliche Fristen:\r\nClara Cordes - "));
}

// Filings two years overdue stay in the reminder until they are marked done or moved;
// a court key date that passed long ago stays until the court record gets a new one.
TEST_F(Erinnerungen, DeadlinesTwoYearsOverdueStayUntilDoneOrMoved) {
    heute(2026, 6, 20);
    betreute({ward(1, "Anna", "Albers")});
    gerichtsdatei({gericht(1, {2024, 6, 1}, "XVII 1/24")});
    // Appointed 15.03.2024: initial report due 15.06.2024, yearly report 15.03.2025;
    // the accounting year ended 14.03.2026, the accounting due 14.04.2026.
    setzeSaetze(m().cdsAmtsgericht, {{{"BetreuteID", 1}, {"BetreuungSEIT", QDate(2024, 3, 15)},
                                      {"BerichtBis", QDate(2026, 3, 14)}}});
    m().cdsFristen->createDataSet();
    // With fee quarters off, only reports, accounting and the key date are left to check.
    SetzeFristenOhneVerguetung(true); // no fee quarters in the way

    PruefeStichtag();
    ASSERT_EQ(meldungen.log.size(), 1);
    const QString text = meldungen.log[0].text;
    // 01.06.2024 to 20.06.2026 is 730 + 19 = 749 days. Accounting is due one month after
    // BerichtBis, 14.04.2026, which is 67 days before 20.06.2026.
    for (const char *z : {"Anna Albers - Stichtag 01.06.2024 - Geschäftszeichen: XVII 1/24 - überfällig seit 749 Tag(en)",
                          "Anna Albers - Anfangsbericht mit Vermögensverzeichnis 15.06.2024 - BGB § 1863 Abs. 1, § 1835 - "
                          "überfällig seit 735 Tag(en)",
                          "Anna Albers - Jahresbericht 15.03.2025 - BGB § 1863 Abs. 3 - überfällig seit 462 Tag(en)",
                          "Anna Albers - Rechnungslegung 14.04.2026 - BGB § 1865 - überfällig seit 67 Tag(en)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(z) + "\r\n")) << z << "\n" << text.toStdString();

    // Done and moved entries leave the reminder; the moved one comes back when due.
    const QList<FristEintrag> liste = FristenImZeitraum(QDate(2026, 6, 20));
    // Finds the listed entry of the given kind; if there is none, it records a failure and returns
    // an empty entry.
    const auto eintrag = [&](FristArt art) {
        for (const FristEintrag &e : liste)
            if (e.art == art)
                return e;
        ADD_FAILURE() << "fehlt: " << int(art);
        return FristEintrag{};
    };
    ASSERT_TRUE(FristErledigt(eintrag(FristArt::Anfangsbericht), QDate(2026, 6, 19)));
    // The new date, 30.09.2026, lies beyond the 30-day window, so the accounting entry drops out
    // for now.
    ASSERT_TRUE(FristVerschieben(eintrag(FristArt::Rechnungslegung), QDate(2026, 9, 30)));
    meldungen.log.clear();
    PruefeStichtag();
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_FALSE(meldungen.log[0].text.contains("Anfangsbericht"));
    EXPECT_FALSE(meldungen.log[0].text.contains("Rechnungslegung"));
    // The yearly report was neither marked done nor moved, so it remains.
    EXPECT_TRUE(meldungen.log[0].text.contains("Jahresbericht 15.03.2025"));
}
