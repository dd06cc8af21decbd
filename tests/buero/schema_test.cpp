// Who sees what, decided by the server: checked through plain psql connections of
// the office's roles. The row version and the audit trail are the server's too.
#include "buerotest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString zaehle(testsupport::PgCluster &c, const QString &rolle, const QString &db, const QString &sql) {
    bool ok = false;
    const QString aus = c.psql(rolle, db, sql, &ok);
    EXPECT_TRUE(ok) << aus.toStdString();
    return aus;
}
} // namespace

TEST_F(BueroTest, EinAndererBetreuerSiehtNichtsVonFremdenBetreuten) {
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    const qint64 b = neuerBetreuter(*bernd, betreute, QStringLiteral("Bernds"));
    buero::buche(*anna, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("VERSIEGELT"), 120.5}, std::nullopt);

    auto &c = *cluster();
    // Bernd with any client: his own ward only, no account, no audit row of Anna's ward.
    EXPECT_EQ(zaehle(c, "bernd", db, "SELECT string_agg(\"Nachname\", ',') FROM cdsbetreute"), QStringLiteral("Bernds"));
    EXPECT_EQ(zaehle(c, "bernd", db, "SELECT count(*) FROM cdskonten"), QStringLiteral("0"));
    EXPECT_EQ(zaehle(c, "bernd", db, QStringLiteral("SELECT count(*) FROM buero_protokoll WHERE betreute_id = %1").arg(a)),
              QStringLiteral("0"));
    // Nor can he change or delete what he cannot see, or put a record under Anna's ward.
    EXPECT_EQ(zaehle(c, "bernd", db, "WITH x AS (UPDATE cdskonten SET \"KontoStand\" = 0 RETURNING 1) SELECT count(*) FROM x"),
              QStringLiteral("0"));
    EXPECT_EQ(zaehle(c, "bernd", db, "WITH x AS (DELETE FROM cdsbetreute RETURNING 1) SELECT count(*) FROM x"), QStringLiteral("1"));
    bool ok = true;
    c.psql("bernd", db, QStringLiteral("INSERT INTO cdskonten (\"BetreuteID\") VALUES (%1)").arg(a), &ok);
    EXPECT_FALSE(ok);
    EXPECT_THROW(buero::ordneBetreutenZu(*bernd, a, QStringLiteral("bernd")), AppError);
    // Nor can he put a table of his own in the way of the server's lookup of his wards.
    c.psql("bernd", db, QStringLiteral("CREATE TEMP TABLE buero_betreuung AS SELECT %1::bigint AS betreute_id, 'bernd'::name AS betreuer; "
                                       "SELECT 1").arg(a), &ok);
    EXPECT_FALSE(ok);
    c.psql("bernd", db, QStringLiteral("CREATE TABLE buero_betreuung2 (x int)"), &ok);
    EXPECT_FALSE(ok);
    // The assistant works for Anna: she sees Anna's ward and account, not Bernd's ward.
    EXPECT_EQ(zaehle(c, "clara", db, "SELECT string_agg(\"Nachname\", ',') FROM cdsbetreute"), QStringLiteral("Annas"));
    EXPECT_EQ(zaehle(c, "clara", db, "SELECT count(*) FROM cdskonten"), QStringLiteral("1"));
    // Anna still has everything.
    EXPECT_EQ(buero::leseTabelle(*anna, betreute).size(), 1);
    EXPECT_EQ(buero::leseTabelle(*anna, konten).size(), 1);
    Q_UNUSED(b);
}

TEST_F(BueroTest, ZeilenversionUndLetzterBearbeiterSindDieDesServers) {
    auto anna = als(QStringLiteral("anna"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    auto s = buero::leseSatz(*anna, betreute, a);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->version, 1);
    EXPECT_EQ(s->geaendertVon, QStringLiteral("Anna Albers"));
    EXPECT_EQ(s->werte[3].toDate(), QDate(1950, 3, 1));
    // A client that writes the bookkeeping itself does not get its way.
    bool ok = false;
    cluster()->psql("clara", db, "UPDATE cdsbetreute SET \"Vorname\" = 'Moritz', kv_version = 99, kv_geaendert_von = 'anna'", &ok);
    EXPECT_TRUE(ok);
    s = buero::leseSatz(*anna, betreute, a);
    EXPECT_EQ(s->version, 2);
    EXPECT_EQ(s->geaendertVon, QStringLiteral("Clara Conrad"));
    EXPECT_EQ(s->werte[1].toString(), QStringLiteral("Moritz"));
}

TEST_F(BueroTest, ProtokollHaeltJedeAenderungSensibleWerteNurAlsGeaendert) {
    auto anna = als(QStringLiteral("anna"));
    auto clara = als(QStringLiteral("clara"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers"));
    const auto neu = buero::buche(*anna, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("GEHEIM-1"), 10.0},
                                  std::nullopt);
    buero::buche(*clara, konten, {neu.schluessel, int(a), QStringLiteral("Sparkasse"), QStringLiteral("GEHEIM-2"), 25.5}, neu.version);
    buero::loesche(*anna, konten, neu.schluessel, neu.version + 1);

    const auto r = anna->ausfuehren(QStringLiteral("SELECT art, person, alt::text, neu::text, betreute_id, zeit <= now() "
                                                   "FROM buero_protokoll WHERE tabelle = 'cdskonten' ORDER BY zeit"));
    ASSERT_EQ(r.zeilen(), 3);
    struct Erwartet {
        const char *art, *person;
        QJsonObject alt, neu;
    };
    const Erwartet erwartet[] = {
        {"INSERT", "anna", {}, {{"KontoID", neu.schluessel}, {"BetreuteID", a}, {"Kreditinstitut", "Sparkasse"}, {"IBAN", "geändert"}, {"KontoStand", 10}}},
        {"UPDATE", "clara", {{"IBAN", "geändert"}, {"KontoStand", 10}}, {{"IBAN", "geändert"}, {"KontoStand", 25.5}}},
        {"DELETE", "anna", {{"KontoID", neu.schluessel}, {"BetreuteID", a}, {"Kreditinstitut", "Sparkasse"}, {"IBAN", "geändert"}, {"KontoStand", 25.5}}, {}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.text(i, 0), QString::fromLatin1(erwartet[i].art));
        EXPECT_EQ(r.text(i, 1), QString::fromLatin1(erwartet[i].person));
        EXPECT_EQ(QJsonDocument::fromJson(r.text(i, 2).toUtf8()).object(), erwartet[i].alt);
        EXPECT_EQ(QJsonDocument::fromJson(r.text(i, 3).toUtf8()).object(), erwartet[i].neu);
        EXPECT_EQ(r.zahl(i, 4), a);
        EXPECT_EQ(r.text(i, 5), QStringLiteral("t"));
    }
    // Read per ward in the program: the assistant sees the trail of Anna's ward, Bernd none of it.
    const auto spur = buero::leseProtokoll(*clara, a);
    ASSERT_EQ(spur.size(), 4); // the ward's entry and the account's three
    EXPECT_EQ(spur[0].tabelle, QStringLiteral("cdsbetreute"));
    EXPECT_EQ(spur[2].person, QStringLiteral("Clara Conrad"));
    EXPECT_EQ(spur[2].art, QStringLiteral("UPDATE"));
    EXPECT_EQ(spur[2].satz, neu.schluessel);
    EXPECT_LE(qAbs(spur[2].zeit.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_TRUE(buero::leseProtokoll(*als(QStringLiteral("bernd")), a).isEmpty());
    // No sealed value is anywhere in the trail, and nobody of the office can alter it.
    EXPECT_EQ(anna->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_protokoll WHERE alt::text LIKE '%GEHEIM%' OR neu::text LIKE '%GEHEIM%'"))
                  .zahl(0, 0),
              0);
    EXPECT_THROW(anna->ausfuehren(QStringLiteral("DELETE FROM buero_protokoll")), AppError);
    EXPECT_THROW(anna->ausfuehren(QStringLiteral("UPDATE buero_protokoll SET person = 'bernd'")), AppError);
}
