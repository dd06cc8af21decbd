// The deadline rules, each as a table at its bounds.
#include "akte/fristen.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }
std::string s(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

struct ZweiDaten {
    const char *von;
    const char *erwartet;
};

} // namespace

TEST(FristRegeln, KindsKeepTheirKeyCaptionAndLegalBasis) {
    struct Fall {
        FristArt art;
        const char *schluessel;
        const char *grundlage;
    };
    const Fall faelle[] = {
        {FristArt::Anfangsbericht, "Anfangsbericht", "BGB § 1863 Abs. 1, § 1835"},
        {FristArt::Jahresbericht, "Jahresbericht", "BGB § 1863 Abs. 3"},
        {FristArt::Rechnungslegung, "Rechnungslegung", "BGB § 1865"},
        {FristArt::Verguetung, "Verguetung", "VBVG §§ 14, 15"},
        {FristArt::Aufwandspauschale, "Aufwandspauschale", "BGB § 1878"},
        {FristArt::Ueberpruefung, "Ueberpruefung", "FamFG §§ 286, 294, 295"},
        {FristArt::Fallzahlmeldung, "Fallzahlmeldung", "BtOG § 25"},
        {FristArt::Nachweise, "Nachweise", "BtOG § 25"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.schluessel);
        EXPECT_EQ(FristArtSchluessel(f.art), QString::fromUtf8(f.schluessel));
        EXPECT_EQ(FristRechtsgrundlage(f.art), QString::fromUtf8(f.grundlage));
        EXPECT_FALSE(FristArtText(f.art).isEmpty());
        EXPECT_EQ(FristArtAusSchluessel(QString::fromUtf8(f.schluessel).toLower() + " "), f.art);
        EXPECT_EQ(IstEigeneFrist(f.art), f.art == FristArt::Fallzahlmeldung || f.art == FristArt::Nachweise);
    }
    EXPECT_EQ(FristArtText(FristArt::Ueberpruefung), QString::fromUtf8("Überprüfung der Betreuung"));
    EXPECT_FALSE(FristArtAusSchluessel("OhneVerguetung").has_value());
    EXPECT_FALSE(FristArtAusSchluessel("").has_value());
}

TEST(FristRegeln, InitialReportThreeMonthsAfterTheAppointment) {
    const ZweiDaten faelle[] = {
        {"15.01.2026", "15.04.2026"}, {"31.01.2026", "30.04.2026"}, {"30.11.2023", "29.02.2024"},
        {"30.11.2024", "28.02.2025"}, {"29.02.2024", "29.05.2024"}, {"31.12.2025", "31.03.2026"},
    };
    for (const ZweiDaten &f : faelle) {
        const FristTermin t = FristAnfangsbericht(d(f.von));
        EXPECT_EQ(s(t.faellig), f.erwartet) << f.von;
        EXPECT_EQ(t.art, FristArt::Anfangsbericht);
        EXPECT_FALSE(t.ablauf.isValid());
    }
}

TEST(FristRegeln, YearlyReportFromTheLastReportOrTheAppointment) {
    struct Fall {
        const char *bestellt;
        const char *letzter;
        const char *erwartet;
    };
    const Fall faelle[] = {
        {"01.03.2025", "", "01.03.2026"},           {"29.02.2024", "", "28.02.2025"},
        {"01.03.2025", "10.02.2026", "10.02.2027"}, {"01.03.2020", "29.02.2028", "28.02.2029"},
        {"31.01.2026", "31.01.2027", "31.01.2028"},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(s(FristJahresbericht(d(f.bestellt), d(f.letzter)).faellig), f.erwartet) << f.bestellt << f.letzter;
}

TEST(FristRegeln, AccountingOneMonthAfterTheAccountingYear) {
    const ZweiDaten faelle[] = {
        {"31.12.2025", "31.01.2026"}, {"31.01.2026", "28.02.2026"}, {"31.01.2028", "29.02.2028"},
        {"30.06.2026", "30.07.2026"}, {"29.02.2024", "29.03.2024"},
    };
    for (const ZweiDaten &f : faelle)
        EXPECT_EQ(s(FristRechnungslegung(d(f.von)).faellig), f.erwartet) << f.von;
}

TEST(FristRegeln, FeeClaimsPerQuarterCountedFromTheAppointment) {
    struct Fall {
        const char *bestellt;
        const char *bis;
        QStringList enden;
    };
    const Fall faelle[] = {
        // A claim arises with the end of the quarter's last day and can be made the day
        // after: on 30.04.2026 nothing is due yet, on 01.05.2026 the first quarter is.
        {"31.01.2026", "29.04.2026", {}},
        {"31.01.2026", "30.04.2026", {}},
        {"31.01.2026", "01.05.2026", {"01.05.2026"}},
        // Counted from the 31st each time, not from the shortened end before. Quarters end
        // 30.04., 31.07., 31.10.2026 and 31.01.2027 (due 01.02.2027, after `bis`).
        {"31.01.2026", "31.01.2027", {"01.05.2026", "01.08.2026", "01.11.2026"}},
        // Quarters end 29.02.2024 (leap year), 30.05.2024, 30.08.2024 (due 31.08., after `bis`).
        {"30.11.2023", "30.08.2024", {"01.03.2024", "31.05.2024"}},
        {"", "31.12.2026", {}},
    };
    for (const Fall &f : faelle) {
        QStringList enden;
        for (const FristTermin &t : FristenVerguetung(d(f.bestellt), d(f.bis)))
            enden << t.faellig.toString("dd.MM.yyyy");
        EXPECT_EQ(enden, f.enden) << f.bestellt << " " << f.bis;
    }
    const QList<FristTermin> q = FristenVerguetung(d("31.01.2026"), d("01.08.2026"));
    ASSERT_EQ(q.size(), 2);
    // Stored marks keep belonging to the quarter's last day.
    EXPECT_EQ(s(q[0].bezug), "30.04.2026");
    EXPECT_EQ(s(q[1].bezug), "31.07.2026");
    // Billing months run from the day after the appointment (the fee computation's quarters).
    EXPECT_EQ(q[0].zeitraum, "01.02.2026 bis 30.04.2026");
    EXPECT_EQ(q[1].zeitraum, "01.05.2026 bis 31.07.2026");
    EXPECT_EQ(s(q[0].warnungAb), "30.04.2027");
    EXPECT_EQ(s(q[0].ablauf), "30.07.2027");
}

TEST(FristRegeln, FeeClaimsOfAnEndedOfficeRunToItsLastDay) {
    struct Fall {
        const char *bestellt;
        const char *amtsende;
        QStringList termine; // "due: period"
    };
    const Fall faelle[] = {
        // The billing months count from the day after the appointment. Within the second
        // quarter: the part up to the end, arising with the end.
        // Each due the day after its last day (30.04. -> 01.05., 15.06. -> 16.06.2026).
        {"31.01.2026", "15.06.2026", {"01.05.2026: 01.02.2026 bis 30.04.2026", "16.06.2026: 01.05.2026 bis 15.06.2026"}},
        // Before the first quarter's last day: that part alone, due the day after the end.
        {"31.01.2026", "29.04.2026", {"30.04.2026: 01.02.2026 bis 29.04.2026"}},
        // On the day of the appointment: no day of office to pay.
        {"31.01.2026", "31.01.2026", {}},
        {"31.01.2026", "30.01.2026", {}},
        {"", "30.01.2026", {}},
    };
    for (const Fall &f : faelle) {
        QStringList termine;
        akte::VerguetungsFall fall;
        fall.eigeneBestellung = d(f.bestellt);
        fall.amtsende = d(f.amtsende);
        const std::vector<akte::Abrechnungsquartal> quartale = akte::Abrechnungsquartale(fall, d("01.01.2026"), d("31.12.2027"));
        for (const FristTermin &t : FristenVerguetung(fall, d("31.12.2027"))) {
            termine << t.faellig.toString("dd.MM.yyyy") + ": " + t.zeitraum;
            EXPECT_EQ(t.faellig, t.bezug.addDays(1));
            // The lapse is the claim's own, as the fee computation has it.
            const auto q = std::find_if(quartale.begin(), quartale.end(), [&](const auto &x) { return x.bis == t.bezug; });
            ASSERT_NE(q, quartale.end());
            EXPECT_EQ(t.ablauf, q->erlischtMitAblauf);
        }
        EXPECT_EQ(termine, f.termine) << f.bestellt << " " << f.amtsende;
    }
}

TEST(FristRegeln, FeeClaimWarnsAfterTwelveAndLapsesAfterFifteenMonths) {
    EXPECT_TRUE(FristenVerguetung(d("30.11.2023"), d("29.02.2024")).isEmpty());
    // Arises with the end of 29.02.2024, due 01.03.2024; warning and lapse count from the arising.
    const FristTermin t = FristenVerguetung(d("30.11.2023"), d("01.03.2024")).value(0);
    ASSERT_EQ(s(t.faellig), "01.03.2024");
    EXPECT_EQ(s(t.warnungAb), "28.02.2025");
    EXPECT_EQ(s(t.ablauf), "29.05.2025");
    const ZweiDaten faelle[] = {
        {"29.02.2024", "fällig in 1 Tag(en)"},
        {"01.03.2024", "heute fällig"},
        // 01.03.2024 to 01.03.2025 is 365 days, two less to 27.02.2025.
        {"27.02.2025", "überfällig seit 363 Tag(en)"},
        {"28.02.2025", "Anspruch erlischt nach dem 29.05.2025"},
        {"29.05.2025", "Anspruch erlischt nach dem 29.05.2025"},
        {"30.05.2025", "Anspruch erloschen seit 30.05.2025"},
    };
    for (const ZweiDaten &f : faelle)
        EXPECT_EQ(FristStatusText(t.faellig, {}, t.ablauf, t.warnungAb, d(f.von)), QString::fromUtf8(f.erwartet))
            << f.von;
    EXPECT_EQ(FristStatusText(t.faellig, d("02.06.2025"), t.ablauf, t.warnungAb, d("03.06.2025")),
              "erledigt am 02.06.2025");
}

TEST(FristRegeln, AllowanceYearlyWithTheThirtiethOfJuneCutOff) {
    struct Fall {
        const char *bestellt;
        const char *bis;
        QStringList entstanden;
        QStringList stichtage;
    };
    const Fall faelle[] = {
        {"31.12.2024", "31.12.2025", {"31.12.2025"}, {"30.06.2026"}},
        {"01.01.2025", "01.01.2026", {"01.01.2026"}, {"30.06.2027"}},
        {"01.01.2025", "31.12.2025", {}, {}},
        {"29.02.2024", "29.02.2028",
         {"28.02.2025", "28.02.2026", "28.02.2027", "29.02.2028"},
         {"30.06.2026", "30.06.2027", "30.06.2028", "30.06.2029"}},
    };
    for (const Fall &f : faelle) {
        QStringList entstanden, stichtage;
        for (const FristTermin &t : FristenAufwandspauschale(d(f.bestellt), d(f.bis))) {
            entstanden << t.faellig.toString("dd.MM.yyyy");
            stichtage << t.ablauf.toString("dd.MM.yyyy");
        }
        EXPECT_EQ(entstanden, f.entstanden) << f.bestellt;
        EXPECT_EQ(stichtage, f.stichtage) << f.bestellt;
    }
    const FristTermin t = FristenAufwandspauschale(d("31.12.2024"), d("31.12.2025")).value(0);
    const ZweiDaten status[] = {
        {"30.05.2026", "überfällig seit 150 Tag(en)"},
        {"31.05.2026", "Anspruch erlischt nach dem 30.06.2026"},
        {"30.06.2026", "Anspruch erlischt nach dem 30.06.2026"},
        {"01.07.2026", "Anspruch erloschen seit 01.07.2026"},
    };
    for (const ZweiDaten &f : status)
        EXPECT_EQ(FristStatusText(t.faellig, {}, t.ablauf, t.warnungAb, d(f.von)), QString::fromUtf8(f.erwartet))
            << f.von;
}

TEST(FristRegeln, ReviewOnTheEnteredDateAtTheLatestSevenYearsAfterTheOrder) {
    struct Fall {
        const char *anordnung;
        const char *eingetragen;
        const char *erwartet;
    };
    const Fall faelle[] = {
        {"15.03.2020", "", "15.03.2027"},           {"29.02.2024", "", "28.02.2031"},
        {"15.03.2020", "01.09.2026", "01.09.2026"}, {"15.03.2020", "15.03.2027", "15.03.2027"},
        {"15.03.2020", "16.03.2027", "15.03.2027"},
    };
    for (const Fall &f : faelle) {
        const FristTermin t = FristUeberpruefung(d(f.anordnung), d(f.eingetragen));
        EXPECT_EQ(s(t.faellig), f.erwartet) << f.anordnung << " " << f.eingetragen;
        EXPECT_EQ(t.ablauf, d(f.anordnung).addYears(7));
        EXPECT_FALSE(t.warnungAb.isValid());
    }
}

TEST(FristRegeln, GuardiansOwnReportsFromTheLastFiling) {
    const ZweiDaten meldung[] = {{"31.08.2025", "28.02.2026"}, {"31.08.2027", "29.02.2028"}, {"05.09.2025", "05.03.2026"}};
    for (const ZweiDaten &f : meldung)
        EXPECT_EQ(s(FristFallzahlmeldung(d(f.von))->faellig), f.erwartet) << f.von;
    const ZweiDaten nachweise[] = {{"29.02.2024", "28.02.2027"}, {"31.03.2023", "31.03.2026"}};
    for (const ZweiDaten &f : nachweise)
        EXPECT_EQ(s(FristNachweise(d(f.von))->faellig), f.erwartet) << f.von;
    EXPECT_FALSE(FristFallzahlmeldung(QDate()).has_value());
    EXPECT_FALSE(FristNachweise(QDate()).has_value());
}

TEST(FristRegeln, StateOfAnOpenDeadlineAroundToday) {
    const ZweiDaten faelle[] = {
        {"09.03.2026", "überfällig seit 1 Tag(en)"},
        {"10.03.2026", "heute fällig"},
        {"11.03.2026", "fällig in 1 Tag(en)"},
        {"09.04.2026", "fällig in 30 Tag(en)"},
    };
    for (const ZweiDaten &f : faelle)
        EXPECT_EQ(FristStatusText(d(f.von), {}, {}, {}, d("10.03.2026")), QString::fromUtf8(f.erwartet)) << f.von;
}

TEST(FristRegeln, FeeClaimsFollowTheFeeFacts) {
    // Counted from the own appointment and ending with the office; a case paid by the
    // hour owes a claim only for a quarter with time spent.
    akte::VerguetungsFall f;
    f.erstbestellung = d("01.06.2024");
    f.eigeneBestellung = d("15.11.2025");
    f.amtsende = d("30.06.2026");
    const auto enden = [&] {
        QStringList r;
        for (const FristTermin &t : FristenVerguetung(f, d("31.12.2026")))
            r << t.faellig.toString("dd.MM.yyyy") + " " + t.zeitraum;
        return r;
    };
    // Quarters end 15.02., 15.05. and (the office) 30.06.2026; each due the day after.
    EXPECT_EQ(enden(), (QStringList{"16.02.2026 16.11.2025 bis 15.02.2026", "16.05.2026 16.02.2026 bis 15.05.2026",
                                    "01.07.2026 16.05.2026 bis 30.06.2026"}));
    f.sonderfall = akte::Sonderfall::Sterilisation;
    f.stunden = {{d("15.11.2025"), 60}, {d("01.06.2026"), 30}};
    EXPECT_EQ(enden(), (QStringList{"16.02.2026 16.11.2025 bis 15.02.2026", "01.07.2026 16.05.2026 bis 30.06.2026"}));
}
