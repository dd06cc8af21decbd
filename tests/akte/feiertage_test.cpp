// The public holidays of the states: Easter by the computus, which feast holds where and
// since when, and a table that refuses what it cannot read. Every expected day below was
// taken from the states' holiday laws and a calendar by hand.
#include "akte/feiertage.h"

#include "basis/apperror.h"

#include <gtest/gtest.h>

using namespace akte;

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

} // namespace

TEST(Feiertage, OstersonntagNachDemKalender) {
    const struct { int jahr; const char *ostern; } faelle[] = {
        {2024, "31.03.2024"}, {2025, "20.04.2025"}, {2026, "05.04.2026"}, {2027, "28.03.2027"},
        {2028, "16.04.2028"}, {2029, "01.04.2029"}, {2030, "21.04.2030"},
        {2008, "23.03.2008"}, // early: 23 March
        {2038, "25.04.2038"}, // the latest possible day
        {2285, "22.03.2285"}, // the earliest possible day
    };
    for (const auto &f : faelle)
        EXPECT_EQ(ostersonntag(f.jahr), d(f.ostern)) << f.jahr;
}

TEST(Feiertage, WelcherTagWoGiltUndSeitWann) {
    const auto &t = FeiertagsTabelle::mitgeliefert();
    // name nullptr: an ordinary day in that state.
    const struct { const char *land, *tag, *name; } faelle[] = {
        {"BE", "08.03.2018", nullptr},                      // Frauentag in Berlin only since 2019
        {"BE", "08.03.2019", "Internationaler Frauentag"},
        {"MV", "08.03.2022", nullptr},                      // in Mecklenburg-Vorpommern since 2023
        {"MV", "08.03.2023", "Internationaler Frauentag"},
        {"HH", "08.03.2026", nullptr},
        {"TH", "20.09.2018", nullptr},                      // Weltkindertag in Thüringen since 2019
        {"TH", "20.09.2019", "Weltkindertag"},
        {"NI", "31.10.2017", "Reformationstag (500. Jahrestag)"}, // once, everywhere in 2017
        {"NI", "31.10.2018", "Reformationstag"},            // HB, HH, NI, SH since 2018
        {"HB", "31.10.2018", "Reformationstag"},
        {"SN", "31.10.2026", "Reformationstag"},
        {"BY", "31.10.2026", nullptr},
        {"NW", "31.10.2026", nullptr},
        {"BY", "01.11.2026", "Allerheiligen"},
        {"NW", "04.06.2026", "Fronleichnam"},               // Easter 05.04.2026 + 60 days
        {"NI", "04.06.2026", nullptr},
        {"SN", "04.06.2026", nullptr},                      // only in some communes: not state-wide
        {"TH", "04.06.2026", nullptr},
        {"SL", "15.08.2026", "Mariä Himmelfahrt"},
        {"BY", "15.08.2026", nullptr},                      // only communes with a Catholic majority
        {"SN", "18.11.2026", "Buß- und Bettag"},            // Wednesday before 23.11.2026
        {"SN", "22.11.2028", "Buß- und Bettag"},            // 22.11.2028 is itself a Wednesday
        {"BY", "18.11.2026", nullptr},
        {"BE", "08.05.2025", "Tag der Befreiung"},          // once in 2025
        {"BE", "08.05.2026", nullptr},
        {"BB", "08.05.2025", nullptr},
        {"ST", "06.01.2026", "Heilige Drei Könige"},
        {"NW", "06.01.2026", nullptr},
        {"HE", "03.04.2026", "Karfreitag"},                 // Easter - 2
        {"HE", "06.04.2026", "Ostermontag"},                // Easter + 1
        {"HE", "14.05.2026", "Christi Himmelfahrt"},        // Easter + 39
        {"HE", "25.05.2026", "Pfingstmontag"},              // Easter + 50
        {"BB", "24.05.2026", "Pfingstsonntag"},             // Easter + 49, named in Brandenburg's law
        {"SH", "03.10.2026", "Tag der Deutschen Einheit"},
        {"SH", "26.12.2030", "2. Weihnachtstag"},
    };
    for (const auto &f : faelle) {
        const auto ft = t.feiertag(d(f.tag), QString::fromLatin1(f.land));
        ASSERT_EQ(ft.has_value(), f.name != nullptr) << f.land << " " << f.tag;
        if (ft) {
            EXPECT_EQ(ft->name, QString::fromUtf8(f.name)) << f.land << " " << f.tag;
            EXPECT_FALSE(ft->quelle.isEmpty());
        }
    }
}

TEST(Feiertage, ZahlJeLandUndJahr) {
    // The state-wide holidays counted by hand from the laws: nine everywhere, plus
    // the state's own (Sunday feasts where a state names them: BB's Easter and Whit Sunday).
    const auto &t = FeiertagsTabelle::mitgeliefert();
    const struct { const char *land; int jahr, zahl; } faelle[] = {
        {"BW", 2026, 12}, {"BY", 2026, 12}, {"BE", 2026, 10}, {"BB", 2026, 12}, {"HB", 2026, 10},
        {"HH", 2026, 10}, {"HE", 2026, 10}, {"MV", 2026, 11}, {"NI", 2026, 10}, {"NW", 2026, 11},
        {"RP", 2026, 11}, {"SL", 2026, 12}, {"SN", 2026, 11}, {"ST", 2026, 11}, {"SH", 2026, 10},
        {"TH", 2026, 11},
        {"BE", 2025, 11}, // with 08.05.2025
        {"BE", 2018, 9},  {"MV", 2022, 10}, {"TH", 2018, 10}, {"NI", 2017, 10}, {"HE", 2017, 11},
        {"NI", 2030, 10}, {"SN", 2030, 11},
    };
    for (const auto &f : faelle) {
        const auto liste = t.feiertage(f.jahr, QString::fromLatin1(f.land));
        EXPECT_EQ(int(liste.size()), f.zahl) << f.land << " " << f.jahr;
        for (size_t i = 1; i < liste.size(); ++i)
            EXPECT_LT(liste[i - 1].tag, liste[i].tag) << f.land;
    }
    EXPECT_TRUE(t.feiertage(2026, QStringLiteral("XY")).empty());
}

TEST(Feiertage, JedesJahr2024Bis2030) {
    // The same state-wide holidays every year of 2024–2030, the one day in Berlin in
    // 2025 aside; no two fall on one day within a state in these years.
    const auto &t = FeiertagsTabelle::mitgeliefert();
    const struct { const char *land; int zahl; } basis[] = {
        {"BW", 12}, {"BY", 12}, {"BE", 10}, {"BB", 12}, {"HB", 10}, {"HH", 10}, {"HE", 10}, {"MV", 11},
        {"NI", 10}, {"NW", 11}, {"RP", 11}, {"SL", 12}, {"SN", 11}, {"ST", 11}, {"SH", 10}, {"TH", 11},
    };
    for (int jahr = 2024; jahr <= 2030; ++jahr)
        for (const auto &b : basis) {
            const QString land = QString::fromLatin1(b.land);
            const int erwartet = b.zahl + (land == QLatin1String("BE") && jahr == 2025 ? 1 : 0);
            const auto liste = t.feiertage(jahr, land);
            EXPECT_EQ(int(liste.size()), erwartet) << b.land << " " << jahr;
            for (const Feiertag &f : liste) {
                EXPECT_EQ(f.tag.year(), jahr);
                EXPECT_FALSE(f.quelle.isEmpty()) << f.name.toStdString();
            }
        }
}

TEST(Feiertage, WerktagUndLandesnamen) {
    const auto &t = FeiertagsTabelle::mitgeliefert();
    EXPECT_TRUE(t.istWerktag(d("30.10.2026"), QStringLiteral("SN")));   // Friday
    EXPECT_FALSE(t.istWerktag(d("31.10.2026"), QStringLiteral("BY")));  // Saturday
    EXPECT_FALSE(t.istWerktag(d("01.11.2026"), QStringLiteral("BY")));  // Sunday
    EXPECT_FALSE(t.istWerktag(d("04.06.2026"), QStringLiteral("Nordrhein-Westfalen")));
    EXPECT_TRUE(t.istWerktag(d("04.06.2026"), QStringLiteral("Niedersachsen")));
    EXPECT_EQ(landKuerzel(QStringLiteral("Thüringen")), QStringLiteral("TH"));
    EXPECT_EQ(landKuerzel(QStringLiteral(" nw ")), QStringLiteral("NW"));
    EXPECT_EQ(landKuerzel(QStringLiteral("Baden-Württemberg")), QStringLiteral("BW"));
    EXPECT_EQ(landKuerzel(QStringLiteral("Schleswig-Holstein")), QStringLiteral("SH"));
    EXPECT_TRUE(landKuerzel(QStringLiteral("Bavaria")).isEmpty());
    EXPECT_TRUE(landKuerzel(QString()).isEmpty());
    EXPECT_EQ(laenderKuerzel().size(), 16);
}

TEST(Feiertage, FehlerhafteTabelleWirdAbgelehnt) {
    const char *kopf = R"({"abgedecktAb": "2017-01-01", "feiertage": [)";
    const struct { const char *zeile, *meldung; } faelle[] = {
        {R"({"name": "X", "datum": "01-01", "laender": ["XY"], "quelle": "q"})", "unbekanntes Land „XY“"},
        {R"({"name": "X", "datum": "01-01", "ostern": 1, "laender": "alle", "quelle": "q"})", "genau eine Regel"},
        {R"({"name": "X", "laender": "alle", "quelle": "q"})", "genau eine Regel"},
        {R"({"name": "X", "datum": "01-01", "laender": "alle"})", "„quelle“ fehlt"},
        {R"({"name": "X", "datum": "13-01", "laender": "alle", "quelle": "q"})", "kein Tag (MM-TT)"},
        {R"({"name": "X", "ostern": 1.5, "laender": "alle", "quelle": "q"})", "ganze Zahl"},
        {R"({"name": "X", "datum": "01-01", "laender": [], "quelle": "q"})", "kein Land"},
        {R"({"name": "X", "regel": "vollmond", "laender": "alle", "quelle": "q"})", "unbekannte Regel"},
    };
    for (const auto &f : faelle) {
        const QByteArray json = QByteArray(kopf) + f.zeile + "]}";
        try {
            FeiertagsTabelle::lesen(json);
            ADD_FAILURE() << f.zeile;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(f.meldung))) << e.text().toStdString();
        }
    }
    EXPECT_THROW(FeiertagsTabelle::lesen("{\"feiertage\": []}"), AppError);
    EXPECT_THROW(FeiertagsTabelle::lesen("kein json"), AppError);
}
