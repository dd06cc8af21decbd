// Posting with the row version: two programs on one record, one after the other and
// at the same time; the other program hears of every change.
#include "buerotest.h"


#include <future>

namespace {
QVector<QVariant> konto(qint64 id, qint64 betreuter, const QString &bank, double stand) {
    return {id ? QVariant(id) : QVariant(), QVariant(betreuter), bank, QStringLiteral("X"), stand};
}
} // namespace

TEST_F(BueroTest, EinZwischenzeitlichGeaenderterEintragWirdNichtUeberschrieben) {
    auto anna = als(QStringLiteral("anna"));
    auto clara = als(QStringLiteral("clara"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    const auto neu = buero::buche(*anna, konten, konto(0, a, QStringLiteral("Sparkasse"), 10), std::nullopt);
    ASSERT_TRUE(neu.ok());
    EXPECT_EQ(neu.version, 1);

    // Both read version 1; Clara posts first.
    const auto vonClara = buero::buche(*clara, konten, konto(neu.schluessel, a, QStringLiteral("Volksbank"), 20), 1);
    ASSERT_TRUE(vonClara.ok());
    EXPECT_EQ(vonClara.version, 2);
    const auto vonAnna = buero::buche(*anna, konten, konto(neu.schluessel, a, QStringLiteral("Postbank"), 30), 1);
    EXPECT_EQ(vonAnna.art, buero::Buchung::Art::Konflikt);
    EXPECT_EQ(vonAnna.meldung, QStringLiteral("Dieser Eintrag wurde inzwischen von Clara Conrad geändert."));
    ASSERT_TRUE(vonAnna.aktuell);
    EXPECT_EQ(vonAnna.aktuell->version, 2);
    EXPECT_EQ(vonAnna.aktuell->werte[2].toString(), QStringLiteral("Volksbank"));
    EXPECT_EQ(vonAnna.aktuell->werte[4].toDouble(), 20.0);
    // With the current version Anna's change goes through.
    EXPECT_TRUE(buero::buche(*anna, konten, konto(neu.schluessel, a, QStringLiteral("Postbank"), 30), 2).ok());

    // A deleted record is named as such.
    ASSERT_TRUE(buero::loesche(*clara, konten, neu.schluessel, 3).ok());
    const auto weg = buero::buche(*anna, konten, konto(neu.schluessel, a, QStringLiteral("Postbank"), 40), 3);
    EXPECT_EQ(weg.art, buero::Buchung::Art::Geloescht);
    EXPECT_EQ(weg.meldung, QStringLiteral("Dieser Eintrag wurde inzwischen gelöscht."));
}

TEST_F(BueroTest, GleichzeitigeBuchungWartetAufDieErsteUndWirdDannAbgelehnt) {
    auto anna = als(QStringLiteral("anna"));
    auto clara = als(QStringLiteral("clara"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    const auto neu = buero::buche(*anna, konten, konto(0, a, QStringLiteral("Sparkasse"), 10), std::nullopt);

    // Clara's posting is inside an open transaction when Anna's arrives.
    auto tx = std::make_unique<buero::PgTransaktion>(*clara);
    ASSERT_TRUE(buero::buche(*clara, konten, konto(neu.schluessel, a, QStringLiteral("Volksbank"), 20), 1).ok());
    auto annas = std::async(std::launch::async, [&] {
        return buero::buche(*anna, konten, konto(neu.schluessel, a, QStringLiteral("Postbank"), 30), 1);
    });
    EXPECT_EQ(annas.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "Annas Buchung muss auf die Sperre warten";
    tx->commit();
    const auto ergebnis = annas.get();
    EXPECT_EQ(ergebnis.art, buero::Buchung::Art::Konflikt);
    EXPECT_EQ(ergebnis.aktuell->werte[2].toString(), QStringLiteral("Volksbank"));
    EXPECT_EQ(buero::leseSatz(*anna, konten, neu.schluessel)->version, 2);
}

TEST_F(BueroTest, AndereVerbindungHoertVonJederAenderung) {
    auto anna = als(QStringLiteral("anna"));
    auto clara = als(QStringLiteral("clara"));
    clara->ausfuehren(QStringLiteral("LISTEN ") + buero::AENDERUNGSKANAL);
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    const auto neu = buero::buche(*anna, konten, konto(0, a, QStringLiteral("Sparkasse"), 10), std::nullopt);

    QList<buero::PgNachricht> gehoert;
    for (int i = 0; i < 10 && gehoert.size() < 2; ++i)
        gehoert += clara->nachrichten(1000);
    ASSERT_EQ(gehoert.size(), 2);
    EXPECT_EQ(gehoert[0].kanal, buero::AENDERUNGSKANAL);
    // The table only: whoever listens learns nothing of the row.
    EXPECT_EQ(gehoert[0].text, QStringLiteral("cdsbetreute"));
    EXPECT_EQ(gehoert[1].text, QStringLiteral("cdskonten"));
    EXPECT_GT(neu.schluessel, 0);
}

TEST(ServerWert, JederTypKommtSoZurueckWieDerDatensatzIhnHaelt) {
    struct Fall {
        FieldType typ;
        QByteArray roh;
        QVariant erwartet;
    };
    const Fall faelle[] = {
        {FieldType::Integer, "-42", -42},
        {FieldType::LargeInt, "9000000000", qint64(9000000000)},
        {FieldType::Boolean, "t", true},
        {FieldType::Boolean, "f", false},
        {FieldType::Currency, "1234.5", 1234.5},
        {FieldType::Date, "2026-02-28", QDate(2026, 2, 28)},
        {FieldType::Time, "07:05:09.25", QTime(7, 5, 9, 250)},
        {FieldType::DateTime, "2026-12-13 14:06:50.123456", naiveDateTime(QDate(2026, 12, 13), QTime(14, 6, 50, 123))},
        {FieldType::DateTime, "2026-12-13 00:00:00", naiveDateTime(QDate(2026, 12, 13))},
        {FieldType::Blob, "\\x00ff", QByteArray("\x00\xff", 2)},
        {FieldType::WideString, "Übergabe", QStringLiteral("Übergabe")},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.roh.toStdString());
        FieldDef d;
        d.type = f.typ;
        EXPECT_EQ(buero::ausServerWert(d, f.roh, false), f.erwartet);
        EXPECT_FALSE(buero::ausServerWert(d, f.roh, true).isValid());
    }
}
