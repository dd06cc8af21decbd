// The deadline list over three wards at different stages and the guardian's own
// filings; what the guardian marks or moves survives a restart; the case files stay
// byte for byte as they were.
#include "store/fristenliste.h"

#include "datensaetze.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/gerichtspost.h"
#include "basis/apperror.h"
#include "store/verguetungsdaten.h"
#include "testsupport.h"
#include "fakeservices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <memory>

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }
const QDate kHeute = QDate(2026, 3, 10);

// One row of the list as text: date, name, kind, state.
QString zeile(const FristEintrag &e) {
    return e.faellig.toString("dd.MM.yyyy") + " | " + e.name + " | " + e.artText + " | " + e.status;
}

QStringList zeilen(const QList<FristEintrag> &liste) {
    QStringList r;
    for (const FristEintrag &e : liste)
        r << zeile(e);
    return r;
}

class FristenListe : public ::testing::Test {
protected:
    void SetUp() override {
        programm = testsupport::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        setProgrammOrdnerForTesting(programm);
        daten = programm + "/DATA/";
        neuStarten();
    }
    void TearDown() override {
        modul.reset();
    }

    // A new data module that loads the data folder, as a program start does.
    void neuStarten() {
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
    }

    // Albers: appointed three months ago. Berger: in the second year, accounting year
    // ended. Cordes: appointed seven years ago. The guardian filed the caseload report
    // half a year ago and the certificates three years ago.
    void dreiBetreute() {
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers"}},
                                         {{"BetreuteID", 2}, {"Vorname", "Bernd"}, {"Nachname", "Berger"}},
                                         {{"BetreuteID", 3}, {"Vorname", "Clara"}, {"Nachname", "Cordes"}},
                                         {{"BetreuteID", 4}, {"Vorname", "Dora"}, {"Nachname", "Dahl"}, {"Aktiv", false}}});
        setzeSaetze(modul->cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 1}, {"Name", "AG Nord"}, {"BetreuungSEIT", d("10.12.2025")}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 2}, {"Name", "AG Nord"}, {"BetreuungSEIT", d("01.12.2024")},
                      {"BerichtVon", d("01.03.2025")}, {"BerichtBis", d("28.02.2026")}},
                     {{"AmtsgerichtID", 3}, {"BetreuteID", 3}, {"Name", "AG Süd"}, {"BetreuungSEIT", d("15.03.2019")},
                      {"Stichtag", d("20.03.2026")}},
                     // An ended guardianship would be due every way; it owes nothing new.
                     {{"AmtsgerichtID", 4}, {"BetreuteID", 4}, {"BetreuungSEIT", d("10.12.2025")},
                      {"BerichtBis", d("28.02.2026")}}});
        ASSERT_TRUE(SetzeLetzteEigeneFrist(FristArt::Fallzahlmeldung, d("05.09.2025")));
        ASSERT_TRUE(SetzeLetzteEigeneFrist(FristArt::Nachweise, d("31.03.2023")));
    }

    const FristEintrag *finde(const QList<FristEintrag> &liste, const QString &name, FristArt art) {
        for (const FristEintrag &e : liste)
            if (e.name == name && e.art == art)
                return &e;
        return nullptr;
    }

    RecordingMessages meldungen;
    std::unique_ptr<TDataModule3> modul;
    QString programm;
    QString daten;
};

} // namespace

TEST_F(FristenListe, ThreeWardsAndTheGuardianSortedByDate) {
    dreiBetreute();
    const QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    const QStringList erwartet = {
        // reports never marked done stay, however old
        "15.06.2019 | Clara Cordes | Anfangsbericht mit Vermögensverzeichnis | überfällig seit 2460 Tag(en)",
        "15.03.2020 | Clara Cordes | Jahresbericht | überfällig seit 2186 Tag(en)",
        // A fee quarter is due the day after its last day (15.12.2024 -> 16.12.2024), its
        // warning and lapse still count from that last day.
        "16.12.2024 | Clara Cordes | Vergütungsantrag | Anspruch erlischt nach dem 15.03.2026",
        "01.03.2025 | Bernd Berger | Anfangsbericht mit Vermögensverzeichnis | überfällig seit 374 Tag(en)",
        "02.03.2025 | Bernd Berger | Vergütungsantrag | Anspruch erlischt nach dem 01.06.2026",
        // Every fee quarter due and not claimed stays listed, long before it warns
        // (16.03.2025 to 16.03.2026 is 365 days, six less to today).
        "16.03.2025 | Clara Cordes | Vergütungsantrag | überfällig seit 359 Tag(en)",
        "02.06.2025 | Bernd Berger | Vergütungsantrag | überfällig seit 281 Tag(en)",
        "16.06.2025 | Clara Cordes | Vergütungsantrag | überfällig seit 267 Tag(en)",
        "02.09.2025 | Bernd Berger | Vergütungsantrag | überfällig seit 189 Tag(en)",
        "16.09.2025 | Clara Cordes | Vergütungsantrag | überfällig seit 175 Tag(en)",
        "01.12.2025 | Bernd Berger | Jahresbericht | überfällig seit 99 Tag(en)",
        "02.12.2025 | Bernd Berger | Vergütungsantrag | überfällig seit 98 Tag(en)",
        "16.12.2025 | Clara Cordes | Vergütungsantrag | überfällig seit 84 Tag(en)",
        "02.03.2026 | Bernd Berger | Vergütungsantrag | überfällig seit 8 Tag(en)",
        "05.03.2026 | Eigene Meldepflicht | Meldung der Betreuungen an die Stammbehörde | überfällig seit 5 Tag(en)",
        "10.03.2026 | Anna Albers | Anfangsbericht mit Vermögensverzeichnis | heute fällig",
        // Albers' first quarter ends today (10.03.2026): it can be claimed tomorrow.
        "11.03.2026 | Anna Albers | Vergütungsantrag | fällig in 1 Tag(en)",
        "15.03.2026 | Clara Cordes | Überprüfung der Betreuung | fällig in 5 Tag(en)",
        "16.03.2026 | Clara Cordes | Vergütungsantrag | fällig in 6 Tag(en)",
        "28.03.2026 | Bernd Berger | Rechnungslegung | fällig in 18 Tag(en)",
        "31.03.2026 | Eigene Meldepflicht | Führungszeugnis und Schuldnerverzeichnis-Auskunft an die Stammbehörde | "
        "fällig in 21 Tag(en)",
    };
    EXPECT_EQ(zeilen(liste), erwartet);
    const FristEintrag *q = finde(liste, "Anna Albers", FristArt::Verguetung);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->rechtsgrundlage, "VBVG §§ 14, 15");
    EXPECT_EQ(q->zeitraum, "11.12.2025 bis 10.03.2026"); // from the day after the appointment
    EXPECT_EQ(q->tage, 1);
    EXPECT_EQ(q->bezug, d("10.03.2026")); // marks stay stored under the quarter's last day
    EXPECT_EQ(q->fristId, 0); // computed, not stored
    EXPECT_EQ(finde(liste, "Clara Cordes", FristArt::Ueberpruefung)->rechtsgrundlage, "FamFG §§ 286, 294, 295");

    // The window bounds: 30 days ahead are in, one more day is out; what is overdue stays.
    EXPECT_EQ(FristenImZeitraum(d("12.03.2026")).size(), liste.size());
    EXPECT_NE(finde(FristenImZeitraum(d("13.03.2027")), "Eigene Meldepflicht", FristArt::Fallzahlmeldung), nullptr);
    EXPECT_NE(finde(FristenImZeitraum(d("26.02.2026")), "Bernd Berger", FristArt::Rechnungslegung), nullptr);
    EXPECT_EQ(finde(FristenImZeitraum(d("25.02.2026")), "Bernd Berger", FristArt::Rechnungslegung), nullptr);
}

TEST_F(FristenListe, ReminderLinesNameKindDateBasisAndStateOfOpenEntries) {
    dreiBetreute();
    const QStringList z = FristHinweisZeilen(kHeute);
    ASSERT_EQ(z.size(), 21);
    EXPECT_EQ(z[15], "Anna Albers - Anfangsbericht mit Vermögensverzeichnis 10.03.2026 - BGB § 1863 Abs. 1, § 1835 - "
                    "heute fällig");
    EXPECT_EQ(z[4], "Bernd Berger - Vergütungsantrag 02.03.2025 (02.12.2024 bis 01.03.2025) - VBVG §§ 14, 15 - "
                    "Anspruch erlischt nach dem 01.06.2026");
    ASSERT_TRUE(FristErledigt(*finde(FristenImZeitraum(kHeute), "Anna Albers", FristArt::Anfangsbericht), kHeute));
    EXPECT_EQ(z[5], "Clara Cordes - Vergütungsantrag 16.03.2025 (16.12.2024 bis 15.03.2025) - VBVG §§ 14, 15 - "
                    "überfällig seit 359 Tag(en)");
    EXPECT_EQ(FristHinweisZeilen(kHeute).size(), 20); // done: nothing left to remind of
}

TEST_F(FristenListe, DoneAndMovedSurviveARestart) {
    dreiBetreute();
    QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    ASSERT_TRUE(FristErledigt(*finde(liste, "Anna Albers", FristArt::Anfangsbericht), kHeute));
    ASSERT_TRUE(FristErledigt(*finde(liste, "Clara Cordes", FristArt::Verguetung), d("09.03.2026")));
    ASSERT_TRUE(FristVerschieben(*finde(liste, "Bernd Berger", FristArt::Rechnungslegung), d("20.03.2026")));
    // A review after its latest date is refused with a reason; an earlier court date is kept.
    QString fehler;
    EXPECT_FALSE(FristVerschieben(*finde(liste, "Clara Cordes", FristArt::Ueberpruefung), d("16.03.2026"), &fehler));
    EXPECT_EQ(fehler, QString::fromUtf8("Die Überprüfung der Betreuung ist spätestens sieben Jahre nach der "
                                        "Anordnung fällig, also am 15.03.2026."));
    ASSERT_TRUE(FristVerschieben(*finde(liste, "Clara Cordes", FristArt::Ueberpruefung), d("12.03.2026")));
    // The yearly report of Cordes, overdue for years, is filed now: the next one follows in a year.
    FristEintrag jahresbericht;
    jahresbericht.betreuteId = 3;
    jahresbericht.art = FristArt::Jahresbericht;
    jahresbericht.bezug = d("15.03.2020");
    ASSERT_TRUE(FristErledigt(jahresbericht, d("12.03.2025")));

    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    neuStarten();
    liste = FristenImZeitraum(kHeute);
    const FristEintrag *anfang = finde(liste, "Anna Albers", FristArt::Anfangsbericht);
    ASSERT_NE(anfang, nullptr);
    EXPECT_EQ(anfang->status, "erledigt am 10.03.2026");
    EXPECT_GT(anfang->fristId, 0);
    // The filed quarter no longer warns; the quarter due in five days is still open.
    const FristEintrag *quartal = nullptr;
    for (const FristEintrag &e : liste)
        if (e.name == "Clara Cordes" && e.art == FristArt::Verguetung) {
            EXPECT_NE(e.bezug, d("15.12.2024")) << "the quarter marked done is still listed";
            if (e.bezug == d("15.03.2026"))
                quartal = &e;
        }
    ASSERT_NE(quartal, nullptr);
    EXPECT_EQ(quartal->faellig, d("16.03.2026")); // the day after the quarter ending 15.03.2026
    const FristEintrag *rl = finde(liste, "Bernd Berger", FristArt::Rechnungslegung);
    ASSERT_NE(rl, nullptr);
    EXPECT_EQ(rl->faellig, d("20.03.2026"));
    EXPECT_EQ(rl->bezug, d("28.03.2026"));
    EXPECT_EQ(rl->status, QString::fromUtf8("fällig in 10 Tag(en)"));
    EXPECT_EQ(finde(liste, "Clara Cordes", FristArt::Ueberpruefung)->faellig, d("12.03.2026"));
    const FristEintrag *jb = finde(liste, "Clara Cordes", FristArt::Jahresbericht);
    ASSERT_NE(jb, nullptr);
    EXPECT_EQ(jb->faellig, d("12.03.2026"));
    EXPECT_EQ(jb->status, QString::fromUtf8("fällig in 2 Tag(en)"));

    // Taking the mark back removes the row that then holds nothing; moving back to the
    // computed date keeps nothing either.
    // The same entry as taken from the list before it was stored finds its row.
    const int vorher = modul->cdsFristen->recordCount();
    FristEintrag alt = *anfang;
    alt.fristId = 0;
    ASSERT_TRUE(FristErledigt(alt, kHeute));
    EXPECT_EQ(modul->cdsFristen->recordCount(), vorher);
    ASSERT_TRUE(FristErledigt(*anfang, QDate()));
    ASSERT_TRUE(FristVerschieben(*rl, d("28.03.2026")));
    EXPECT_EQ(modul->cdsFristen->recordCount(), vorher - 2);
    liste = FristenImZeitraum(kHeute);
    EXPECT_EQ(finde(liste, "Anna Albers", FristArt::Anfangsbericht)->status, QString::fromUtf8("heute fällig"));
    EXPECT_EQ(finde(liste, "Bernd Berger", FristArt::Rechnungslegung)->faellig, d("28.03.2026"));
}

// Rows an older version stored for a fee quarter carry the quarter's last day as key and
// as date: they still belong to their quarter, which is now due the day after.
TEST_F(FristenListe, FeeQuarterRowsStoredUnderTheLastDayStillMatch) {
    setzeSaetze(modul->cdsFristen,
                {{{"FristID", 7}, {"BetreuteID", 1}, {"Art", "Verguetung"}, {"Bezug", d("10.03.2026")},
                  {"Faellig", d("10.03.2026")}, {"Notiz", "Belege fehlen"}},
                 {{"FristID", 8}, {"BetreuteID", 3}, {"Art", "Verguetung"}, {"Bezug", d("15.03.2026")},
                  {"Faellig", d("15.03.2026")}, {"Erledigt", d("09.03.2026")}}});
    dreiBetreute();
    const QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    const FristEintrag *albers = finde(liste, "Anna Albers", FristArt::Verguetung);
    ASSERT_NE(albers, nullptr);
    EXPECT_EQ(albers->fristId, 7);
    EXPECT_EQ(albers->notiz, "Belege fehlen");
    EXPECT_EQ(albers->faellig, d("11.03.2026")); // not the stored last day of the quarter
    int cordes = 0;
    for (const FristEintrag &e : liste)
        if (e.name == "Clara Cordes" && e.art == FristArt::Verguetung) {
            ++cordes;
            EXPECT_NE(e.bezug, d("15.03.2026")) << "the quarter marked done is still listed";
        }
    EXPECT_EQ(cordes, 5); // the quarters not claimed since 15.12.2024, not the one marked done
}

TEST_F(FristenListe, GuardiansOwnDatesAndTheAllowanceInsteadOfFees) {
    dreiBetreute();
    EXPECT_EQ(LetzteEigeneFrist(FristArt::Fallzahlmeldung), d("05.09.2025"));
    ASSERT_TRUE(SetzeLetzteEigeneFrist(FristArt::Fallzahlmeldung, d("20.09.2025"))); // corrected, not added
    EXPECT_EQ(LetzteEigeneFrist(FristArt::Fallzahlmeldung), d("20.09.2025"));
    EXPECT_EQ(finde(FristenImZeitraum(kHeute), "Eigene Meldepflicht", FristArt::Fallzahlmeldung)->faellig,
              d("20.03.2026"));
    // Filing the caseload report from the list moves the next one half a year on.
    ASSERT_TRUE(
        FristErledigt(*finde(FristenImZeitraum(kHeute), "Eigene Meldepflicht", FristArt::Fallzahlmeldung), kHeute));
    EXPECT_EQ(LetzteEigeneFrist(FristArt::Fallzahlmeldung), kHeute);
    EXPECT_FALSE(SetzeLetzteEigeneFrist(FristArt::Jahresbericht, kHeute));

    EXPECT_FALSE(FristenOhneVerguetung());
    ASSERT_TRUE(SetzeFristenOhneVerguetung(true));
    ASSERT_TRUE(SetzeFristenOhneVerguetung(true));
    SaveAllData();
    neuStarten();
    EXPECT_TRUE(FristenOhneVerguetung());
    const QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    for (const FristEintrag &e : liste)
        EXPECT_NE(e.art, FristArt::Verguetung) << zeile(e).toStdString();
    const FristEintrag *pauschale = finde(liste, "Clara Cordes", FristArt::Aufwandspauschale);
    ASSERT_NE(pauschale, nullptr);
    EXPECT_EQ(pauschale->faellig, d("15.03.2026"));
    EXPECT_EQ(pauschale->ablauf, d("30.06.2027"));
    EXPECT_EQ(pauschale->rechtsgrundlage, "BGB § 1878");
    ASSERT_TRUE(SetzeFristenOhneVerguetung(false));
    EXPECT_FALSE(FristenOhneVerguetung());
}

TEST_F(FristenListe, NothingStoredBeforeTheDeadlinesAreLoaded) {
    modul.reset();
    modul = std::make_unique<TDataModule3>(); // not loaded yet
    FristEintrag e;
    e.betreuteId = 1;
    e.bezug = kHeute;
    EXPECT_FALSE(FristErledigt(e, kHeute));
    QString fehler;
    EXPECT_FALSE(FristVerschieben(e, kHeute, &fehler));
    EXPECT_EQ(fehler, "Die Fristen sind noch nicht geladen.");
    EXPECT_FALSE(FristVerschieben(e, QDate(), &fehler));
    EXPECT_EQ(fehler, QString::fromUtf8("Bitte ein gültiges Datum eingeben."));
    EXPECT_TRUE(FristenImZeitraum(kHeute).isEmpty());
}

TEST_F(FristenListe, CaseFilesStayByteIdenticalAndTheNewFileHoldsNoSecret) {
    // Protected values get a fresh form at every save whatever is changed; the seed
    // here carries none, so that every case file can be compared byte for byte.
    dreiBetreute();
    SetzeLetzteEigeneFrist(FristArt::Fallzahlmeldung, {});
    SetzeLetzteEigeneFrist(FristArt::Nachweise, {});
    setzeSaetze(modul->cdsBericht, {{{"BetrichtID", 1}, {"BetreuteID", 1}, {"Situation", "Lebt im Heim."}}});
    EXPECT_EQ(modul->cdsFristen->recordCount(), 0);
    SaveAllData();
    // The case files as a program without deadlines left them.
    QFile::remove(daten + "cdsFristen.xml");
    const auto dateien = [this] {
        QMap<QString, QByteArray> m;
        for (const QString &name : QDir(daten).entryList(QDir::Files))
            if (!name.contains("_backup_")) // the store's own backups of files it rewrites
                m.insert(name, testsupport::readAll(daten + name));
        return m;
    };
    const QMap<QString, QByteArray> vorher = dateien();
    ASSERT_TRUE(vorher.contains("cdsAmtsgericht.xml"));
    ASSERT_TRUE(vorher.contains("cdsBericht.xml"));

    neuStarten();
    QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    ASSERT_TRUE(FristErledigt(*finde(liste, "Anna Albers", FristArt::Anfangsbericht), kHeute));
    ASSERT_TRUE(FristVerschieben(*finde(liste, "Bernd Berger", FristArt::Rechnungslegung), d("20.03.2026")));
    ASSERT_TRUE(SetzeLetzteEigeneFrist(FristArt::Nachweise, d("31.03.2023")));
    ASSERT_TRUE(SetzeFristenOhneVerguetung(true));
    SaveAllData();
    neuStarten();
    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();

    QMap<QString, QByteArray> nachher = dateien();
    ASSERT_TRUE(nachher.contains("cdsFristen.xml"));
    const QByteArray fristen = nachher.take("cdsFristen.xml");
    EXPECT_EQ(nachher.keys(), vorher.keys());
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it)
        EXPECT_EQ(nachher.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(CdsHatSensibleFelder(modul->cdsFristen));
    EXPECT_FALSE(fristen.contains("ENC:"));
    EXPECT_EQ(modul->cdsFristen->recordCount(), 4);
    // Written the same way as the case files.
    EXPECT_EQ(QFileInfo(daten + "cdsFristen.xml").permissions(), QFileInfo(daten + "cdsAmtsgericht.xml").permissions());
}

// The autosave writes what changed: marking and moving write the deadline file alone,
// so that even the protected bank data keep their bytes.
TEST_F(FristenListe, AutosaveWritesTheDeadlineFileAlone) {
    dreiBetreute();
    setzeSaetze(modul->cdsFinanzen, {{{"FinanzenID", 1}, {"BetreuteID", 1}, {"GiroIBAN", "DE02120300000000202051"}}});
    SaveAllData();
    neuStarten();
    QMap<QString, QByteArray> vorher;
    for (const QString &name : QDir(daten).entryList(QDir::Files))
        vorher.insert(name, testsupport::readAll(daten + name));
    ASSERT_TRUE(vorher.value("cdsFinanzen.xml").contains("ENC:"));

    const QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    ASSERT_TRUE(FristErledigt(*finde(liste, "Anna Albers", FristArt::Anfangsbericht), kHeute));
    ASSERT_TRUE(FristVerschieben(*finde(liste, "Bernd Berger", FristArt::Rechnungslegung), d("20.03.2026")));
    EXPECT_EQ(SpeichereGeaenderteDaten(), QStringList());

    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it) {
        if (it.key() == "cdsFristen.xml")
            EXPECT_NE(testsupport::readAll(daten + it.key()), it.value());
        else
            EXPECT_EQ(testsupport::readAll(daten + it.key()), it.value()) << it.key().toStdString();
    }
    neuStarten();
    EXPECT_EQ(finde(FristenImZeitraum(kHeute), "Bernd Berger", FristArt::Rechnungslegung)->faellig, d("20.03.2026"));
}

namespace {

// Evers: appointed on 31.12.2025 (months from 01.01.2026), the guardian in Stufe 2, the
// ward in a home and without means: 275,00 € a month under the tables of 2026, so
// 825,00 € a quarter (01.01.–31.03., due 01.04.; 01.04.–30.06., due 01.07.2026).
class FristenBetraege : public FristenListe {
protected:
    void evers() {
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 5}, {"Vorname", "Eva"}, {"Nachname", "Evers"}}});
        setzeSaetze(modul->cdsAmtsgericht, {{{"AmtsgerichtID", 5}, {"BetreuteID", 5}, {"Name", "AG Köln"},
                                             {"BetreuungSEIT", d("31.12.2025")}, {"BerichtVon", d("01.01.2026")},
                                             {"BerichtBis", d("31.12.2026")}}});
        VerguetungsStufeSetzen(*modul, "2", d("01.01.2025"));
        for (const auto &[art, wert] : {std::pair{VerguetungsArt::Aufenthalt, "stationär"},
                                        std::pair{VerguetungsArt::Mittel, "mittellos"}}) {
            VerguetungsAngabe a;
            a.betreuteId = 5;
            a.art = art;
            a.ab = d("31.12.2025");
            a.wert = QString::fromUtf8(wert);
            ASSERT_GT(VerguetungsAngabeEintragen(*modul, a), 0);
        }
    }
    QStringList quartale(const QDate &heute) {
        QStringList r;
        for (const FristEintrag &e : FristenImZeitraum(heute))
            if (e.art == FristArt::Verguetung)
                r << e.faellig.toString("dd.MM.yyyy") + " " + e.zeitraum;
        return r;
    }
};

} // namespace

TEST_F(FristenBetraege, EachOpenQuarterWithItsAmount) {
    evers();
    const QDate heute = d("10.07.2026");
    EXPECT_EQ(quartale(heute), QStringList({QString::fromUtf8("01.04.2026 01.01.2026 bis 31.03.2026, 825,00 €"),
                                            QString::fromUtf8("01.07.2026 01.04.2026 bis 30.06.2026, 825,00 €")}));
    bool erinnert = false;
    for (const QString &z : FristHinweisZeilen(heute))
        erinnert = erinnert || z.startsWith(QString::fromUtf8("Eva Evers - Vergütungsantrag 01.07.2026 (01.04.2026 bis "
                                                              "30.06.2026, 825,00 €) - VBVG"));
    EXPECT_TRUE(erinnert) << FristHinweisZeilen(heute).join("\n").toStdString();

    // A claimed quarter leaves; without the guardian's Stufe no amount can be given.
    VerguetungsAngabe antrag;
    antrag.betreuteId = 5;
    antrag.art = VerguetungsArt::Antrag;
    antrag.ab = d("01.01.2026");
    antrag.bis = d("31.03.2026");
    antrag.wert = "V-2026-0001";
    antrag.datum = d("02.04.2026");
    antrag.betrag = akte::Geld::ausCent(82500);
    ASSERT_GT(VerguetungsAngabeEintragen(*modul, antrag), 0);
    EXPECT_EQ(quartale(heute), QStringList(QString::fromUtf8("01.07.2026 01.04.2026 bis 30.06.2026, 825,00 €")));
}

TEST_F(FristenBetraege, AWrittenDocumentAnswersTheOpenDeadlineOfItsKind) {
    evers();
    const QDate heute = d("14.12.2026");
    struct Fall {
        FristDokument dokument;
        const char *frist; // kind and due date of the entry offered; empty: none
    };
    const Fall faelle[] = {
        {FristDokument::Jahresbericht, "Jahresbericht 31.12.2026"},
        {FristDokument::Rechnungslegung, "Rechnungslegung 31.01.2027"},
        // the asset statement is the initial report's inventory, overdue since 31.03.2026
        {FristDokument::Vermoegensaufstellung, "Anfangsbericht mit Vermögensverzeichnis 31.03.2026"},
        {FristDokument::Anfangsbericht, "Anfangsbericht mit Vermögensverzeichnis 31.03.2026"},
        {FristDokument::Aufwandspauschale, ""}, // a guardian paid by fees claims no allowance
    };
    for (const Fall &f : faelle) {
        const std::optional<FristEintrag> e = FristFuerDokument(5, f.dokument, heute);
        EXPECT_EQ(e ? FristBezeichnung(*e) + " " + e->faellig.toString("dd.MM.yyyy") : QString(), QString::fromUtf8(f.frist));
    }
    EXPECT_FALSE(FristFuerDokument(6, FristDokument::Jahresbericht, heute)); // no such ward
    // Marked done, the report's next deadline is a year after that day.
    ASSERT_TRUE(FristErledigt(*FristFuerDokument(5, FristDokument::Jahresbericht, heute), heute));
    const std::optional<FristEintrag> naechster = FristFuerDokument(5, FristDokument::Jahresbericht, heute);
    ASSERT_TRUE(naechster);
    EXPECT_EQ(naechster->faellig, d("14.12.2027"));
}

TEST_F(FristenListe, TasksFromACourtsMessageAreListedAndSurviveARestart) {
    dreiBetreute();
    ASSERT_TRUE(FristEintragen(1, FristArt::Empfangsbekenntnis, d("10.03.2026"),
                               "Amtsgericht Köln, XVII 123/26: Beschluss.pdf"));
    ASSERT_TRUE(FristEintragen(1, FristArt::Beschwerdefrist, d("14.04.2026"), "Amtsgericht Köln, XVII 123/26"));
    ASSERT_TRUE(SaveAllData());
    neuStarten();
    const QList<FristEintrag> liste = FristenImZeitraum(kHeute);
    const FristEintrag *eeb = finde(liste, "Anna Albers", FristArt::Empfangsbekenntnis);
    ASSERT_NE(eeb, nullptr);
    EXPECT_EQ(zeile(*eeb), "10.03.2026 | Anna Albers | Empfangsbekenntnis abgeben | heute fällig");
    EXPECT_EQ(eeb->notiz, "Amtsgericht Köln, XVII 123/26: Beschluss.pdf");
    // Beyond the list's 30 days ahead, but in the whole list.
    const QList<FristEintrag> alle = AlleFristen(kHeute);
    const FristEintrag *beschwerde = finde(alle, "Anna Albers", FristArt::Beschwerdefrist);
    ASSERT_NE(beschwerde, nullptr);
    EXPECT_EQ(beschwerde->faellig, d("14.04.2026"));
    EXPECT_EQ(beschwerde->rechtsgrundlage, "FamFG §§ 63, 16 Abs. 2");

    ASSERT_TRUE(FristErledigt(*eeb, kHeute));
    ASSERT_TRUE(SaveAllData());
    neuStarten();
    const QList<FristEintrag> danach = AlleFristen(kHeute);
    const FristEintrag *erledigt = finde(danach, "Anna Albers", FristArt::Empfangsbekenntnis);
    ASSERT_NE(erledigt, nullptr);
    EXPECT_EQ(erledigt->erledigt, kHeute);
}

// The court's receipt of a message sent: the filing day marks the deadline its documents
// answer done, and a fee claim sent counts as made on it.
TEST_F(FristenListe, TheCourtsReceiptIsTheFilingDay) {
    dreiBetreute();
    GerichtspostEintrag bericht;
    bericht.betreuteId = 2;
    bericht.gericht = "AG Nord";
    bericht.aktenzeichen = "XVII 1/26";
    bericht.dokumente = {"01_Bericht_Berger.pdf"};
    // Named after what it holds, but recorded as answering nothing: no deadline is met.
    bericht.ordner = "Gerichtspost/2026-03-05_XVII_1-26_Jahresbericht";
    bericht.gesendet = d("05.03.2026");
    const int ohneBezug = GerichtspostEintragen(*modul, bericht);
    EXPECT_EQ(GerichtspostEingangEintragen(*modul, ohneBezug, QDateTime(d("06.03.2026"), QTime(8, 0))).frist, "");
    bericht.bezug = GerichtspostBezug::Jahresbericht;
    const int berichtId = GerichtspostEintragen(*modul, bericht);
    VerguetungsAngabe antrag;
    antrag.betreuteId = 2;
    antrag.art = VerguetungsArt::Antrag;
    antrag.ab = d("01.12.2025");
    antrag.bis = d("28.02.2026");
    antrag.datum = d("04.03.2026");
    const int antragId = VerguetungsAngabeEintragen(*modul, antrag);
    GerichtspostEintrag verguetung = bericht;
    verguetung.dokumente = {"01_Verguetungsantrag_Berger.pdf"};
    verguetung.ordner = "Gerichtspost/2026-03-05_XVII_1-26_Schreiben";
    verguetung.bezug = GerichtspostBezug::Verguetungsantrag;
    const int verguetungId = GerichtspostEintragen(*modul, verguetung);

    const GerichtspostEingangFolgen folgen =
        GerichtspostEingangEintragen(*modul, berichtId, QDateTime(d("06.03.2026"), QTime(9, 12)));
    EXPECT_EQ(folgen.frist, "Jahresbericht");
    EXPECT_FALSE(folgen.antragGestellt);
    // Done on the filing day; the next year's report counts from it.
    QStringList berichte;
    for (const FristEintrag &e : AlleFristen(kHeute))
        if (e.name == "Bernd Berger" && e.art == FristArt::Jahresbericht)
            berichte << zeile(e);
    EXPECT_EQ(berichte, (QStringList{"06.03.2027 | Bernd Berger | Jahresbericht | fällig in 361 Tag(en)",
                                     "01.12.2025 | Bernd Berger | Jahresbericht | erledigt am 06.03.2026"}));
    EXPECT_EQ(GerichtspostDesBetreuten(*modul, 2)[1].eingang, d("06.03.2026"));

    EXPECT_TRUE(GerichtspostEingangEintragen(*modul, verguetungId, QDateTime(d("07.03.2026"), QTime(17, 5))).antragGestellt);
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(*modul)) {
        if (a.id == antragId) {
            EXPECT_EQ(a.datum, d("07.03.2026"));
        }
    }
    EXPECT_THROW(GerichtspostEingangEintragen(*modul, 999, QDateTime(d("07.03.2026"), QTime(9, 0))), AppError);
}
