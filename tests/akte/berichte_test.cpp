// The contact log's rules and the gathering of the reports' data from plain values.
#include <gtest/gtest.h>

#include "akte/berichte.h"

using namespace akte;

namespace {

// The default time of day is 10:00; boundary cases pass explicit hours and minutes such as 23:59
// or 0:00.
QDateTime am(int j, int m, int t, int h = 10, int min = 0) { return QDateTime(QDate(j, m, t), QTime(h, min)); }

// Only ward, moment, kind and optional kilometres are set, and every other field keeps the default
// of Kontakt. A test that needs a duration sets it afterwards, as the negative-duration case does.
Kontakt kontakt(int betreute, QDateTime zeit, const QString &art, std::optional<double> km = std::nullopt) {
    Kontakt k;
    k.betreuteId = betreute;
    k.zeitpunkt = zeit;
    k.art = art;
    k.kilometer = km;
    return k;
}

// Amounts are given in cent, so eur(90000) is 900,00 €.
Geld eur(qint64 cent) { return Geld::ausCent(cent); }

} // namespace

// Each case runs kontaktPruefen against a fixed today of 05.03.2026. The cases show that the
// future check compares whole dates: 23:59 on today passes, while 00:01 on the next day is
// refused.
TEST(KontaktPruefen, RefusesWhatCannotHaveHappened) {
    const QDate heute(2026, 3, 5);
    struct Fall {
        Kontakt k;
        const char *fehler; // part of the message; empty: accepted
    } faelle[] = {
        {kontakt(7, am(2026, 3, 5, 23, 59), "Telefonat", 0.0), ""},   // today, later hour: kept
        {kontakt(7, am(2026, 3, 6, 0, 1), "Telefonat"), "Das Datum 06.03.2026 liegt in der Zukunft"},
        {kontakt(7, am(2026, 1, 2), "Hausbesuch", -0.5), "Kilometer dürfen nicht kleiner als 0"},
        {kontakt(7, am(2026, 1, 2), "Hausbesuch", 12.5), ""},
        {kontakt(7, QDateTime(), "Hausbesuch"), "Bitte Datum und Uhrzeit"},
    };
    for (const Fall &f : faelle) {
        const QString text = kontaktPruefen(f.k, heute);
        // Dereferencing the literal tests its first character, so an empty expected text selects
        // the branch that demands an empty message, meaning the contact is accepted.
        if (*f.fehler)
            EXPECT_TRUE(text.contains(QString::fromUtf8(f.fehler))) << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
    // The duration is checked on its own because the helper leaves it unset; −5 minutes must yield
    // some message, whatever its wording.
    Kontakt negativ = kontakt(7, am(2026, 1, 2), "Telefonat");
    negativ.dauerMinuten = -5;
    EXPECT_FALSE(kontaktPruefen(negativ, heute).isEmpty());
}

TEST(KontakteImZeitraum, BothBoundaryDaysCountAndOtherWardsDoNot) {
    // Contacts lie on both boundary days at 0:00 and 23:59 and one minute outside on each side,
    // and one belongs to ward 9. Only the two of ward 7 on the boundary days may come back.
    const QVector<Kontakt> alle{kontakt(7, am(2025, 12, 31, 23, 59), "Telefonat"),
                                kontakt(7, am(2025, 1, 1, 0, 0), "Hausbesuch"),
                                kontakt(7, am(2024, 12, 31, 23, 59), "Telefonat"),
                                kontakt(7, am(2026, 1, 1, 0, 0), "Telefonat"),
                                kontakt(9, am(2025, 6, 1), "Telefonat")};
    // The bounds are whole days, so the end date includes its last minute.
    const QVector<Kontakt> r = kontakteImZeitraum(alle, 7, QDate(2025, 1, 1), QDate(2025, 12, 31));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].zeitpunkt, am(2025, 1, 1, 0, 0)); // ordered by time
    EXPECT_EQ(r[1].zeitpunkt, am(2025, 12, 31, 23, 59));
    // An invalid end date leaves the period open. From 02.01.2025 the contacts of 31.12.2025 23:59
    // and 01.01.2026 0:00 remain, which makes 2.
    EXPECT_EQ(kontakteImZeitraum(alle, 7, QDate(2025, 1, 2), QDate()).size(), 2); // open end

    // kontakteJeArt gets one row per entry of kontaktArten(), in that order. The count of 4 at
    // index 2 equals all Telefonat contacts of both wards, so this counting filters neither by
    // ward nor by time.
    const QVector<KontaktAnzahl> n = kontakteJeArt(alle);
    ASSERT_EQ(n.size(), kontaktArten().size());
    EXPECT_EQ(n[1].art, "Hausbesuch");
    EXPECT_EQ(n[1].anzahl, 1);
    EXPECT_EQ(n[2].anzahl, 4);
    // A kind outside the list is appended as a row of its own at the end.
    EXPECT_EQ(kontakteJeArt({kontakt(7, am(2025, 1, 1), "Videoanruf")}).last().art, "Videoanruf");
}

// The account records 1.000,00 € on 31.01.2026. Bookings of account 1 after a requested day are
// taken back from that balance, those on or before it stay, and bookings of account 2 are ignored.
TEST(KontoAmStichtag, BalanceFromTheLedgerOrTheRecordedOneWithItsSource) {
    Konto k;
    k.id = 1;
    k.betreuteId = 7;
    k.art = "Giro";
    k.kreditinstitut = "Rente";
    k.bank = "Sparkasse";
    k.stand = eur(100000);
    k.stichtag = QDate(2026, 1, 31);
    const auto buchung = [](int konto, QDate tag, qint64 ein, qint64 aus) {
        Buchung b;
        b.kontoId = konto;
        b.datum = QDateTime(tag, QTime(12, 0));
        b.einnahme = eur(ein);
        b.ausgabe = eur(aus);
        return b;
    };
    const QVector<Buchung> buchungen{buchung(1, QDate(2026, 1, 15), 0, 20000),  // after the day: taken back
                                     buchung(1, QDate(2026, 1, 10), 5000, 0),   // on the day: stays
                                     buchung(1, QDate(2026, 1, 20), 30000, 0),  // after the day: taken back
                                     buchung(2, QDate(2026, 1, 15), 0, 99900)}; // another account
    // On 10.01 the result is 1.000,00 + 200,00 paid after the day − 300,00 received after the day
    // = 900,00, with the two bookings of 15.01 and 20.01 reversed. On the recorded day itself
    // nothing is reversed.
    struct Fall {
        QDate tag;
        std::optional<Geld> erwartet;
        const char *quelle;
    } faelle[] = {
        {QDate(2026, 1, 10), eur(90000), "Buchungsjournal: erfasster Kontostand 1.000,00 € vom 31.01.2026, "
                                         "zurückgerechnet mit 2 Buchungen"},
        {QDate(2026, 1, 31), eur(100000), "erfasster Kontostand vom 31.01.2026"},
    };
    for (const Fall &f : faelle) {
        const KontoAmStichtag z = kontoAmStichtag(k, buchungen, f.tag);
        EXPECT_EQ(z.stand, f.erwartet);
        EXPECT_EQ(z.quelle, QString::fromUtf8(f.quelle));
        EXPECT_EQ(z.bezeichnung, "Giro „Rente“ bei Sparkasse"); // the bank where it belongs, the name once
    }
    // Before the recorded day without bookings of the account: the recorded balance, dated.
    EXPECT_EQ(kontoAmStichtag(k, {}, QDate(2026, 1, 10)).quelle,
              "erfasster Kontostand vom 31.01.2026 (keine Buchungen zu diesem Konto erfasst)");
    // Carried forward over a booking after the recorded day.
    k.stichtag = QDate(2026, 1, 1);
    // With the recorded day moved to 01.01, only the 50,00 of 10.01 carries the balance forward to
    // 12.01: 1.000,00 + 50,00 = 1.050,00. The later bookings lie beyond the day.
    const KontoAmStichtag vor = kontoAmStichtag(k, buchungen, QDate(2026, 1, 12));
    EXPECT_EQ(vor.stand, eur(105000));
    EXPECT_TRUE(vor.quelle.contains("fortgeschrieben mit 1 Buchung")) << vor.quelle.toStdString();
    // Without a recorded balance there is no figure, and the source becomes a placeholder asking
    // for the balance of that day.
    k.stand.reset();
    const KontoAmStichtag ohne = kontoAmStichtag(k, buchungen, QDate(2026, 1, 12));
    EXPECT_FALSE(ohne.stand);
    EXPECT_EQ(ohne.quelle, "[bitte ergänzen: Kontostand am 12.01.2026]");
}

// Assets of seven kinds fall into seven groups in a fixed order, one asset each. The debt is
// stored as −1.200,00, but its group and verbindlichkeiten show the amount as positive, and
// reinvermoegen subtracts it.
TEST(Vermoegensverzeichnis, GroupsDebtsAndTheFirstMonthsPerCategory) {
    Bestand b;
    Gerichtsakte g;
    g.betreuteId = 7;
    g.betreuungSeit = QDate(2026, 1, 1);
    b.gerichtsakten << g;
    const auto wert = [](const char *art, const char *bez, qint64 cent) {
        Vermoegenswert w;
        w.betreuteId = 7;
        w.art = QString::fromUtf8(art);
        w.bezeichnung = QString::fromUtf8(bez);
        w.betrag = Geld::ausCent(cent);
        return w;
    };
    b.vermoegen << wert("Aktien", "Depot", 300000) << wert("Bargeld", "Barkasse", 5000)
                << wert("Lebensversicherung", "Police", 700000) << wert("Schulden", "Kredit", -120000)
                << wert("Grundstück", "Acker", 1000000) << wert("Forderung", "gegen Sohn", 50000)
                << wert("Kunst", "Bild", 10000);
    const auto buchung = [](QDate tag, const char *kat, qint64 ein, qint64 aus, bool um = false) {
        Buchung x;
        x.betreuteId = 7;
        x.datum = QDateTime(tag, QTime(9, 0));
        x.kategorie = QString::fromUtf8(kat);
        x.einnahme = Geld::ausCent(ein);
        x.ausgabe = Geld::ausCent(aus);
        x.umbuchung = um;
        return x;
    };
    b.buchungen << buchung(QDate(2026, 1, 1), "Rente", 120000, 0) << buchung(QDate(2026, 2, 1), "Rente", 120000, 0)
                << buchung(QDate(2026, 3, 31), "Rente", 120000, 0)
                << buchung(QDate(2026, 4, 1), "Rente", 999900, 0) // after the third month
                << buchung(QDate(2026, 1, 5), "Heimkosten", 0, 100000)
                << buchung(QDate(2026, 2, 5), "Heimkosten", 0, 100000) << buchung(QDate(2026, 3, 5), "Heimkosten", 0, 100000)
                // Pension rises in March: the average of the months booked.
                << buchung(QDate(2026, 2, 20), "Pflegegeld", 30000, 0) << buchung(QDate(2026, 3, 20), "Pflegegeld", 31000, 0)
                // One-off: a refund and a purchase, twice in the same month still once.
                << buchung(QDate(2026, 2, 10), "Erstattungen", 12000, 0)
                << buchung(QDate(2026, 1, 15), "Anschaffungen", 0, 35000)
                << buchung(QDate(2026, 1, 20), "Anschaffungen", 0, 5000)
                << buchung(QDate(2026, 1, 6), "Umbuchung", 0, 50000, true) << buchung(QDate(2026, 1, 7), "", 0, 777);

    // From 01.01.2026 to 01.06.2026 the first three months, up to 31.03, are taken, so the rent of
    // 01.04 is left out. A category booked in more than one month recurs with the average over its
    // booked months, e.g. Pflegegeld (300,00 + 310,00) / 2 = 305,00. A category booked within a
    // single month becomes single items, and the transfer and the uncategorised booking count
    // nowhere.
    const Vermoegensverzeichnis v = vermoegensverzeichnis(b, 7, QDate(2026, 1, 1), QDate(2026, 6, 1));
    ASSERT_EQ(v.gruppen.size(), 7);
    const QStringList titel{"Wertpapiere", "Bargeld", "Grundbesitz", "Forderungen", "Verbindlichkeiten",
                            "Versicherungen", "Sonstige Vermögenswerte"};
    const QList<qint64> summen{300000, 5000, 1000000, 50000, 120000, 700000, 10000};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(v.gruppen[i].titel, titel[i]);
        EXPECT_EQ(v.gruppen[i].werte.size(), 1) << titel[i].toStdString();
        EXPECT_EQ(v.gruppen[i].summe, eur(summen[i])) << titel[i].toStdString();
    }
    EXPECT_EQ(v.verbindlichkeiten, eur(120000));
    EXPECT_EQ(v.reinvermoegen(), eur(300000 + 5000 + 1000000 + 50000 + 700000 + 10000 - 120000));
    EXPECT_EQ(v.monate, 3);
    EXPECT_EQ(v.monateBis, QDate(2026, 3, 31));
    ASSERT_EQ(v.einnahmen.size(), 2);
    EXPECT_EQ(v.einnahmen[0].kategorie, "Rente");
    EXPECT_EQ(v.einnahmen[0].monatlich, eur(120000));
    EXPECT_EQ(v.einnahmen[1].kategorie, "Pflegegeld");
    EXPECT_EQ(v.einnahmen[1].monatlich, eur(30500)); // (300,00 + 310,00) / 2 months booked
    ASSERT_EQ(v.ausgaben.size(), 1); // the transfer and the booking without category do not count
    EXPECT_EQ(v.ausgaben[0].kategorie, "Heimkosten");
    EXPECT_EQ(v.ausgaben[0].monatlich, eur(100000));
    // Each single item is rendered as day, category and income/expense, so the lists compare as
    // text.
    const auto einzeln = [](const Vermoegensverzeichnis &x) {
        QStringList l;
        for (const EinzelPosten &p : x.einzeln)
            l << p.datum.toString("dd.MM.") + " " + p.kategorie + " " + p.einnahme.text() + "/" + p.ausgabe.text();
        return l;
    };
    EXPECT_EQ(einzeln(v), QStringList({"15.01. Anschaffungen 0,00/350,00", "20.01. Anschaffungen 0,00/50,00",
                                       "10.02. Erstattungen 120,00/0,00"}));

    // Appointed three weeks ago: one month begun, nothing is seen to recur yet.
    const Vermoegensverzeichnis frisch = vermoegensverzeichnis(b, 7, QDate(2026, 1, 1), QDate(2026, 1, 21));
    // From 01.01 to 21.01 only one month has begun, so no category can recur. Only January's
    // categorised bookings remain, and even the pension and home costs become single items.
    EXPECT_EQ(frisch.monate, 1);
    EXPECT_TRUE(frisch.einnahmen.isEmpty());
    EXPECT_TRUE(frisch.ausgaben.isEmpty());
    EXPECT_EQ(einzeln(frisch), QStringList({"01.01. Rente 1.200,00/0,00", "05.01. Heimkosten 0,00/1.000,00",
                                            "15.01. Anschaffungen 0,00/350,00", "20.01. Anschaffungen 0,00/50,00"}));
}

// The first message of fehlt changes as the record is filled in. It reports no court record, then
// no ward chosen (id 0), then no reporting period, then a start after the end, and finally nothing
// once the period is valid.
TEST(BerichtSammeln, SaysWhatIsMissing) {
    Bestand b;
    Betreuter anna;
    anna.id = 7;
    anna.vorname = "Anna";
    anna.nachname = "Müller";
    b.betreute << anna;
    EXPECT_EQ(jahresberichtSammeln(b, {}, 7).fehlt,
              QStringList{"Für Anna Müller ist keine Gerichtsakte erfasst (Reiter „Amtsgericht“)."});
    EXPECT_EQ(jahresberichtSammeln(b, {}, 0).fehlt, QStringList{"Es ist keine betreute Person ausgewählt."});
    Gerichtsakte g;
    g.betreuteId = 7;
    b.gerichtsakten << g;
    EXPECT_TRUE(jahresberichtSammeln(b, {}, 7).fehlt.value(0).contains("fehlt der Berichtszeitraum"));
    // The opening report needs the appointment date, which the empty court record lacks.
    EXPECT_TRUE(anfangsberichtSammeln(b, {}, 7, QDate(2026, 3, 5)).fehlt.value(0).contains("„Betreuung seit“"));
    b.gerichtsakten[0].berichtVon = QDate(2025, 1, 1);
    b.gerichtsakten[0].berichtBis = QDate(2024, 12, 31);
    EXPECT_TRUE(jahresberichtSammeln(b, {}, 7).fehlt.value(0).contains("beginnt nach seinem Ende"));
    b.gerichtsakten[0].berichtBis = QDate(2025, 12, 31);
    // The contact at 23:00 on the period's last day is counted, so the end day is included whole.
    const Jahresbericht j = jahresberichtSammeln(b, {kontakt(7, am(2025, 12, 31, 23, 0), "Telefonat")}, 7);
    EXPECT_TRUE(j.fehlt.isEmpty());
    EXPECT_EQ(j.kontakte.size(), 1);
}
