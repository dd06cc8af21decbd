// A hostile member of the office with a plain client: what they try on the server
// (as psql would send it), then what the others' programs and the server hold.
#include "buero/bueroschluessel.h"
#include "buero/personen.h"
#include "buerotest.h"

#include "platform/protection.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace {
qint64 zahl(buero::PgVerbindung &v, const QString &sql) { return v.ausfuehren(sql).zahl(0, 0); }
} // namespace

TEST_F(BueroTest, NurEinWirklichEingefuegterBetreuterWirdZugeordnet) {
    auto anna = als(QStringLiteral("anna"));
    auto &c = *cluster();
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    buero::buche(*anna, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("BUERO:v1:geheim"), 1.0}, std::nullopt);
    const qint64 b = neuerBetreuter(*als(QStringLiteral("bernd")), betreute, QStringLiteral("Bernds"));
    const auto zugeordnet = [&](qint64 id) {
        return verwalter->ausfuehren(QStringLiteral("SELECT string_agg(betreuer::text, ',' ORDER BY betreuer) FROM buero_betreuung "
                                                    "WHERE betreute_id = $1"),
                                     {id})
            .text(0, 0);
    };

    // A conflicting insert, an upsert that reads, an upsert that writes: none gives Bernd Anna's ward.
    struct Versuch {
        const char *rolle;
        qint64 ziel;
        const char *sql;
    };
    const Versuch versuche[] = {
        {"bernd", a, "INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (%1) ON CONFLICT DO NOTHING"},
        {"bernd", a, "INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (%1) ON CONFLICT (\"BetreuteID\") DO UPDATE "
                     "SET \"Vorname\" = cdsbetreute.\"Vorname\" RETURNING \"Nachname\""},
        {"bernd", a, "INSERT INTO cdsbetreute (\"BetreuteID\", \"Nachname\") VALUES (%1, 'Falsch') ON CONFLICT (\"BetreuteID\") "
                     "DO UPDATE SET \"Nachname\" = EXCLUDED.\"Nachname\""},
        {"bernd", a, "INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (%1)"},
        {"clara", b, "INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (%1) ON CONFLICT DO NOTHING"},
    };
    for (const Versuch &v : versuche) {
        const QString sql = QString::fromLatin1(v.sql).arg(v.ziel);
        SCOPED_TRACE(sql.toStdString());
        c.psql(QString::fromLatin1(v.rolle), db, sql);
        EXPECT_EQ(frage(c, QString::fromLatin1(v.rolle), db, QStringLiteral("SELECT count(*) FROM cdsbetreute WHERE \"BetreuteID\" = %1").arg(v.ziel)),
                  "0");
    }
    EXPECT_EQ(zugeordnet(a), QStringLiteral("anna"));
    EXPECT_EQ(zugeordnet(b), QStringLiteral("bernd"));
    EXPECT_EQ(frage(c, "bernd", db, "SELECT count(*) FROM cdskonten"), "0");
    EXPECT_EQ(frage(c, "bernd", db, QStringLiteral("SELECT count(*) FROM buero_protokoll WHERE betreute_id = %1").arg(a)), "0");
    EXPECT_EQ(buero::leseSatz(*anna, betreute, a)->werte[2].toString(), QStringLiteral("Annas"));
    EXPECT_EQ(buero::leseSatz(*anna, betreute, a)->version, 1);

    // A deleted ward takes its assignments along; its key is not entered again, by anyone.
    const qint64 weg = neuerBetreuter(*anna, betreute, QStringLiteral("Weg"));
    ASSERT_TRUE(buero::loesche(*anna, betreute, weg, 1).ok());
    EXPECT_EQ(zugeordnet(weg), QString());
    EXPECT_FALSE(gelingt(c, "bernd", db, QStringLiteral("INSERT INTO cdsbetreute (\"BetreuteID\", \"Nachname\") VALUES (%1, 'Neu')").arg(weg)));
    EXPECT_EQ(frage(c, "bernd", db, QStringLiteral("SELECT count(*) FROM buero_protokoll WHERE betreute_id = %1").arg(weg)), "0");

    // Keys claimed ahead would catch Anna's next ward: a key the server did not give its writer is refused.
    EXPECT_FALSE(gelingt(c, "bernd", db, "INSERT INTO cdsbetreute (\"BetreuteID\") SELECT generate_series(1, 20)"));
    const qint64 annasNaechster = buero::naechsterSchluessel(*anna, betreute);
    EXPECT_FALSE(gelingt(c, "bernd", db, QStringLiteral("INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (%1)").arg(annasNaechster)));
    EXPECT_TRUE(buero::buche(*anna, betreute, {annasNaechster, QStringLiteral("Max"), QStringLiteral("Später"), QDate(1950, 3, 1)}, std::nullopt)
                    .ok());
    EXPECT_EQ(zugeordnet(annasNaechster), QStringLiteral("anna"));
    // Entered by plain SQL, a ward is its guardian's at once (the row comes back from the insert).
    EXPECT_FALSE(frage(c, "bernd", db, "INSERT INTO cdsbetreute (\"Nachname\") VALUES ('Psql') RETURNING \"BetreuteID\"").isEmpty());
}

TEST_F(BueroTest, DieVerwaltungOhneSuperuserHebtKeineRegelAuf) {
    auto &c = *cluster();
    // Only the server's superuser sets an office up, and not with an administrator who may create roles.
    verwalter->skript(QStringLiteral("CREATE ROLE chefin LOGIN; CREATE ROLE chef LOGIN CREATEROLE"));
    const QString eigene = c.neueDatenbank(), andere = c.neueDatenbank();
    {
        buero::PgVerbindung chef(c.verbindung(QStringLiteral("chef"), andere));
        EXPECT_THROW(buero::legeSchemaAn(chef, {betreute, konten}), AppError);
        buero::PgVerbindung su(c.verbindung(testsupport::PgCluster::verwalter(), andere));
        EXPECT_THROW(buero::legeSchemaAn(su, {betreute, konten}, QStringLiteral("chef")), AppError);
    }
    buero::PgVerbindung su(c.verbindung(testsupport::PgCluster::verwalter(), eigene));
    buero::legeSchemaAn(su, {betreute, konten}, QStringLiteral("chefin"));
    buero::PgVerbindung chefin(c.verbindung(QStringLiteral("chefin"), eigene));
    buero::legePersonAn(chefin, QStringLiteral("anke"), buero::PersonArt::Betreuer, QStringLiteral("Anke Arndt"));
    buero::PgVerbindung anke(c.verbindung(QStringLiteral("anke"), eigene));
    const qint64 a = neuerBetreuter(anke, betreute, QStringLiteral("Ankes"));
    buero::buche(anke, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("VERSIEGELT"), 1.0}, std::nullopt);
    const QString eigentuemer = frage(c, "chefin", eigene, "SELECT tableowner FROM pg_tables WHERE tablename = 'cdskonten'");
    EXPECT_TRUE(eigentuemer.startsWith(QStringLiteral("kuravio_")) && eigentuemer.endsWith(QStringLiteral("_eigentuemer")))
        << eigentuemer.toStdString();
    EXPECT_EQ(frage(c, "chefin", eigene,
                    QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid WHERE r.rolname = '%1'")
                        .arg(eigentuemer)),
              "0")
        << "niemand hat die Rolle des Eigentümers";
    EXPECT_EQ(frage(c, "chefin", eigene, "SELECT count(*) FROM pg_roles WHERE rolcreaterole AND rolcanlogin AND NOT rolsuper"), "1")
        << "nur chef, der zu keinem Büro gehört";

    for (const QString &sql : {QStringLiteral("GRANT %1 TO chefin").arg(eigentuemer), QStringLiteral("SET ROLE %1").arg(eigentuemer),
                               QStringLiteral("ALTER ROLE chefin CREATEROLE"), QStringLiteral("SELECT * FROM cdskonten"),
                               QStringLiteral("ALTER TABLE cdskonten DISABLE ROW LEVEL SECURITY"),
                               QStringLiteral("ALTER TABLE cdskonten NO FORCE ROW LEVEL SECURITY"),
                               QStringLiteral("CREATE POLICY alles ON cdskonten USING (true)"),
                               QStringLiteral("ALTER TABLE cdskonten DISABLE TRIGGER kv_protokoll"),
                               QStringLiteral("DELETE FROM buero_protokoll"), QStringLiteral("UPDATE buero_protokoll SET person = 'x'"),
                               QStringLiteral("INSERT INTO buero_protokoll (tabelle, art) VALUES ('x', 'x')"),
                               QStringLiteral("INSERT INTO buero_betreuung VALUES (%1, 'chefin')").arg(a),
                               QStringLiteral("DELETE FROM buero_schluesselkopien"),
                               QStringLiteral("ALTER ROLE anke PASSWORD 'neu'"), QStringLiteral("GRANT pg_read_all_data TO chefin")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_FALSE(gelingt(c, "chefin", eigene, sql));
    }
    EXPECT_EQ(frage(c, "chefin", eigene, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'chefin' AND rolcreaterole")), "0");
    // The trail of Anke's ward is whole.
    EXPECT_EQ(buero::leseProtokoll(anke, a).size(), 2);
    // A role of the office gets no right to create roles either.
    EXPECT_FALSE(gelingt(c, "anke", eigene, "ALTER ROLE anke CREATEROLE"));
}

TEST_F(BueroTest, DenBueroschluesselVerdirbtKeinSchluesselinhaber) {
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    const auto annasPaar = buero::neuesSchluesselpaar(), berndsPaar = buero::neuesSchluesselpaar();
    buero::hinterlegeOeffentlichenSchluessel(*anna, annasPaar.oeffentlich);
    buero::hinterlegeOeffentlichenSchluessel(*bernd, berndsPaar.oeffentlich);
    // Nobody founds the office key for someone else.
    EXPECT_THROW(buero::gibBueroSchluesselWeiter(*bernd, buero::BueroSchluessel(protection::newKey()), QStringLiteral("anna")), AppError);
    const buero::BueroSchluessel schluessel(protection::newKey());
    buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("anna"));
    gibAllenWartenden(*anna, schluessel);
    const QByteArray annasKopie = verwalter->ausfuehren(QStringLiteral("SELECT kopie FROM buero_schluesselkopien WHERE rolle = 'anna'")).roh(0, 0).toByteArray();

    auto &c = *cluster();
    const QString fremd = QStringLiteral("'\\x") + QString::fromLatin1(buero::versiegleFuer(protection::newKey(), annasPaar.oeffentlich).toHex())
                          + QStringLiteral("'");
    for (const QString &sql : {QStringLiteral("SELECT buero_schluessel_weitergeben('anna', 1, %1)").arg(fremd),
                               QStringLiteral("SELECT buero_schluessel_weitergeben('bernd', 2, %1)").arg(fremd),
                               QStringLiteral("DELETE FROM buero_schluesselkopien WHERE rolle = 'anna'"),
                               QStringLiteral("UPDATE buero_schluesselkopien SET kopie = %1").arg(fremd)})
        c.psql(QStringLiteral("bernd"), db, sql);
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SELECT kopie FROM buero_schluesselkopien WHERE rolle = 'anna'")).roh(0, 0).toByteArray(),
              annasKopie);
    EXPECT_EQ(buero::holeBueroSchluessel(*anna, annasPaar), schluessel);
    EXPECT_EQ(buero::neuesteGenerationAufDemServer(*anna), 1);
    // Sealed writes go on as before.
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    EXPECT_TRUE(buero::buche(*anna, konten,
                             {QVariant(), int(a), QStringLiteral("Bank"), buero::versiegleWert(schluessel, QStringLiteral("cdsKonten.IBAN"), "DE1"), 1.0},
                             std::nullopt)
                    .ok());
    // A new generation comes only with a removal by the administration, founded by the holder it names.
    EXPECT_THROW(buero::entfernePerson(*anna, *anna, schluessel, QStringLiteral("bernd"), {betreute, konten}), AppError);
    EXPECT_EQ(buero::neuesteGenerationAufDemServer(*anna), 1);
    auto clara = als(QStringLiteral("clara"));
    buero::hinterlegeOeffentlichenSchluessel(*clara, buero::neuesSchluesselpaar().oeffentlich);
    EXPECT_EQ(gibAllenWartenden(*anna, schluessel), QStringList{QStringLiteral("clara")});
    verwalter->ausfuehren(QStringLiteral("SELECT buero_person_entfernen('bernd', 'anna')"));
    const QString untergeschoben = QStringLiteral("'\\x") + QString::fromLatin1(buero::versiegleFuer(protection::newKey(), annasPaar.oeffentlich).toHex())
                           + QStringLiteral("'");
    EXPECT_FALSE(gelingt(c, "clara", db, QStringLiteral("SELECT buero_schluessel_weitergeben('clara', 2, %1)").arg(untergeschoben)));
    EXPECT_EQ(buero::neuesteGenerationAufDemServer(*anna), 1);
    // The removal's second half, as after a failure there: the named holder founds the generation and seals anew.
    const buero::BueroSchluessel zweite = buero::entfernePerson(*verwalter, *anna, schluessel, QStringLiteral("bernd"), {betreute, konten});
    EXPECT_EQ(zweite.neueste(), 2);
    EXPECT_EQ(buero::holeBueroSchluessel(*anna, annasPaar), zweite);
    const QString iban = buero::leseTabelle(*anna, konten).value(0).werte.value(3).toString();
    EXPECT_EQ(buero::generationDesWerts(iban), 2);
    EXPECT_EQ(buero::oeffneWert(zweite, QStringLiteral("cdsKonten.IBAN"), iban), QStringLiteral("DE1"));
    EXPECT_THROW(buero::entfernePerson(*verwalter, *anna, zweite, QStringLiteral("bernd"), {betreute, konten}), AppError)
        << "einmal ist genug";
}

TEST_F(BueroTest, EinBueroGehoertSeinenLeutenUndEntfernteVerlierenIhreSitzung) {
    auto &c = *cluster();
    // A second office on the same server with a person of its own.
    const QString zweites = c.neueDatenbank();
    buero::PgVerbindung su(c.verbindung(testsupport::PgCluster::verwalter(), zweites));
    buero::legeSchemaAn(su, {betreute, konten});
    buero::legePersonAn(su, QStringLiteral("xaver"), buero::PersonArt::Betreuer, QStringLiteral("Xaver Xylander"));
    buero::PgVerbindung xaver(c.verbindung(QStringLiteral("xaver"), zweites));
    neuerBetreuter(xaver, betreute, QStringLiteral("Xavers"));

    // A member of the first office neither connects to the second nor is taken in there under their name.
    EXPECT_FALSE(gelingt(c, "anna", zweites, "SELECT count(*) FROM buero_personen"));
    EXPECT_FALSE(gelingt(c, "xaver", db, "SELECT 1"));
    EXPECT_THROW(buero::legePersonAn(su, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna")), AppError);
    EXPECT_EQ(frage(c, "xaver", zweites, "SELECT count(*) FROM buero_personen WHERE rolle = 'anna'"), "0");

    // Clara leaves the first office: her open session ends, her notices with it; she logs in elsewhere as before.
    auto clara = als(QStringLiteral("clara"));
    clara->ausfuehren(QStringLiteral("LISTEN kuravio_aenderung"));
    EXPECT_EQ(zahl(*clara, QStringLiteral("SELECT count(*) FROM buero_personen")), 3);
    buero::entfernePerson(*verwalter, *als(QStringLiteral("anna")), buero::BueroSchluessel(), QStringLiteral("clara"), {betreute, konten});
    EXPECT_THROW(clara->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_personen")), AppError);
    EXPECT_FALSE(clara->pruefen());
    EXPECT_FALSE(gelingt(c, "clara", db, "SELECT 1"));
    EXPECT_TRUE(gelingt(c, "clara", QStringLiteral("postgres"), "SELECT 1"));
    // The second office did not notice.
    EXPECT_TRUE(gelingt(c, "xaver", zweites, "SELECT 1"));
}

TEST_F(BueroTest, FunktionenVerratenNichtsUeberFremdeBetreute) {
    auto &c = *cluster();
    // Asked before and after Anna has a ward, the answer would tell; so nobody but the administration may ask.
    EXPECT_FALSE(gelingt(c, "bernd", db, "SELECT buero_betreute_von('anna')"));
    EXPECT_FALSE(gelingt(c, "clara", db, "SELECT buero_betreute_von('anna')"));
    // What the administration may do, a member may not.
    for (const char *sql : {"SELECT buero_zuordnen(1, 'bernd')", "SELECT buero_assistenz_setzen('bernd', 'anna')",
                            "SELECT buero_person_entfernen('anna', 'bernd')",
                            "SELECT buero_person_aufnehmen('spion', 'betreuer', 'Spion', NULL)"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(gelingt(c, "bernd", db, QString::fromLatin1(sql)));
    }
    EXPECT_EQ(frage(c, "anna", db, "SELECT count(*) FROM buero_personen"), "3");
}

// What a counter of keys, the server's statistics or a table's size would tell a member
// with psql: how many rows the others have.
TEST_F(BueroTest, NichtsVerraetWieVieleZeilenAndereHaben) {
    auto &c = *cluster();
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    const qint64 b = neuerBetreuter(*bernd, betreute, QStringLiteral("Bernds"));
    buero::buche(*bernd, konten, {QVariant(), int(b), QStringLiteral("Sparkasse"), QStringLiteral("x"), 1.0}, std::nullopt);
    for (const char *sql :
         {"SELECT last_value FROM buero_protokoll_id_seq", "SELECT nextval('buero_protokoll_id_seq')",
          "SELECT currval('buero_protokoll_id_seq')", "SELECT pg_sequence_last_value('buero_protokoll_id_seq')",
          "SELECT max(id) FROM buero_protokoll", "SELECT reltuples FROM pg_class WHERE relname = 'cdskonten'",
          "SELECT n_live_tup FROM pg_stat_user_tables", "SELECT pg_table_size('cdskonten')",
          "SELECT pg_stat_get_tuples_inserted('cdskonten'::regclass)", "SELECT tup_inserted FROM pg_stat_database",
          "SELECT buero_zaehler_vor('cdsbetreute', 'BetreuteID', 1)", "SELECT buero_schluessel_nachziehen()"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(gelingt(c, "anna", db, QString::fromLatin1(sql)));
    }
    // The data tables have no counter at all; the one the trail has shows nothing.
    EXPECT_EQ(frage(c, "anna", db, "SELECT count(*) FROM pg_sequences WHERE last_value IS NOT NULL"), "0");
    EXPECT_EQ(frage(c, "anna", db, "SELECT string_agg(sequencename::text, ',') FROM pg_sequences"), "buero_protokoll_id_seq");
    // Anna's own keys, with Bernd's rows entered between each two: drawn at random,
    // they neither climb nor step by the number of his rows.
    QList<qint64> annas;
    for (int i = 0; i < 12; ++i) {
        annas << buero::naechsterSchluessel(*anna, konten);
        neuerBetreuter(*bernd, betreute, QStringLiteral("Dazwischen"));
    }
    annas << neuerBetreuter(*anna, betreute, QStringLiteral("Eigene"));
    EXPECT_FALSE(std::is_sorted(annas.begin(), annas.end()));
    int nahe = 0;
    for (int i = 1; i < annas.size(); ++i)
        nahe += std::abs(annas[i] - annas[i - 1]) < 1000;
    EXPECT_LT(nahe, 3);
    for (const qint64 k : annas)
        EXPECT_TRUE(k >= 100000000 && k <= 999999999) << k;
    // psql's \d (pg_class without the estimates) still works.
    EXPECT_EQ(frage(c, "anna", db, "SELECT relkind FROM pg_class WHERE relname = 'cdskonten'"), "r");
}

// A key pushed to the end of a counter stopped everyone's new rows; now a member's own
// key, large or small, is refused with a message, a key once stored never changes, and
// whether the office or a table holds rows of others no function tells.
TEST_F(BueroTest, EigeneSchluesselUndVolleTabellenVerratenNichts) {
    auto &c = *cluster();
    auto anna = als(QStringLiteral("anna"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    for (const QString &sql : {QStringLiteral("INSERT INTO cdsbetreute (\"BetreuteID\", \"Nachname\") VALUES (2147483647, 'Ende')"),
                               QStringLiteral("INSERT INTO cdskonten (\"KontoID\", \"BetreuteID\") VALUES (2147483647, %1)").arg(a),
                               QStringLiteral("INSERT INTO cdskonten (\"KontoID\", \"BetreuteID\") VALUES (7, %1)").arg(a)}) {
        SCOPED_TRACE(sql.toStdString());
        bool ok = true;
        const QString aus = c.psql(QStringLiteral("anna"), db, sql, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(aus.contains(QStringLiteral("hat die Bürodatenbank nicht vergeben"))) << aus.toStdString();
    }
    EXPECT_FALSE(gelingt(c, "anna", db, QStringLiteral("UPDATE cdsbetreute SET \"BetreuteID\" = 2147483647 WHERE \"BetreuteID\" = %1").arg(a)));
    // Everyone's new rows go in as before.
    EXPECT_TRUE(gelingt(c, "bernd", db, "INSERT INTO cdsbetreute (\"Nachname\") VALUES ('Danach')"));
    EXPECT_TRUE(buero::buche(*anna, konten, {QVariant(), int(a), QStringLiteral("Bank"), QStringLiteral("x"), 1.0}, std::nullopt).ok());

    // Each is told only of the rows they see.
    EXPECT_EQ(frage(c, "bernd", db, "SELECT coalesce(buero_erste_volle_tabelle('{cdskonten,cdsbetreute}'), '-')"), "cdsbetreute");
    EXPECT_EQ(frage(c, "anna", db, "SELECT coalesce(buero_erste_volle_tabelle('{cdskonten,cdsbetreute}'), '-')"), "cdskonten");
    buero::legePersonAn(*verwalter, QStringLiteral("dora"), buero::PersonArt::Betreuer, QStringLiteral("Dora"));
    EXPECT_EQ(frage(c, "dora", db, "SELECT coalesce(buero_erste_volle_tabelle('{cdskonten,cdsbetreute}'), '-')"), "-");
    // Dora's data folder does not go into the office the others work in, nor does she get a key of her own choice that way.
    EXPECT_FALSE(gelingt(c, "dora", db, "BEGIN; SELECT buero_uebernahme_beginnen(); INSERT INTO cdsbetreute (\"BetreuteID\") VALUES (5); COMMIT"));
    EXPECT_EQ(zahl(*verwalter, QStringLiteral("SELECT count(*) FROM cdsbetreute WHERE kv_besitzer = 'dora'")), 0);
}

TEST_F(BueroTest, EinNeuesPasswortErreichtDenServerNurAlsScramVerifier) {
    const QString passwort = QStringLiteral("Sehr-Geheim-4711");
    verwalter->skript(QStringLiteral("SET log_statement = 'all'"));
    buero::nimmPersonAuf(*verwalter, {QStringLiteral("dora"), buero::PersonArt::Betreuer, QStringLiteral("Dora Dorn"), passwort, {}, {}});
    EXPECT_TRUE(verwalter->ausfuehren(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'dora'"))
                    .text(0, 0)
                    .startsWith(QStringLiteral("SCRAM-SHA-256$")));
    QFile log(cluster()->ordner() + QStringLiteral("/server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray inhalt = log.readAll();
    EXPECT_TRUE(inhalt.contains("buero_person_aufnehmen")) << "das Protokoll des Servers ist eingeschaltet";
    EXPECT_FALSE(inhalt.contains(passwort.toUtf8()));
    // A password in plain text is refused by the server itself.
    EXPECT_FALSE(gelingt(*cluster(), testsupport::PgCluster::verwalter(), db,
                         "SELECT buero_person_aufnehmen('emil', 'betreuer', 'Emil', 'klartext')"));
}

// Receipts, a booking's assignment and its bank references carry no ward of their own:
// they follow their booking. The overview names its ward in a column with trailing blanks.
// Own categories are shared by the people working together.
class BueroNebentabellenTest : public BueroTest {
protected:
    QList<buero::Tabelle> weitereTabellen() const override {
        return {buchungen(), buero::tabelleFuer(QStringLiteral("cdsBelege"), {feld(QStringLiteral("BelegID"), FieldType::AutoInc),
                                                                              feld(QStringLiteral("BuchungID"), FieldType::Integer),
                                                                              feld(QStringLiteral("Datei"), FieldType::WideString, 255)}),
                buero::tabelleFuer(QStringLiteral("cdsKategorien"), {feld(QStringLiteral("KategorieID"), FieldType::AutoInc),
                                                                     feld(QStringLiteral("Name"), FieldType::WideString, 60)}),
                uebersicht()};
    }
    static buero::Tabelle buchungen() {
        return buero::tabelleFuer(QStringLiteral("cdsBuchgProtok"), {feld(QStringLiteral("ID"), FieldType::AutoInc),
                                                                     feld(QStringLiteral("RechnungID"), FieldType::Integer),
                                                                     feld(QStringLiteral("Text"), FieldType::WideString, 100)});
    }
    static buero::Tabelle uebersicht() {
        return buero::tabelleFuer(QStringLiteral("cdsUebersicht"), {feld(QStringLiteral("UebersichtID          "), FieldType::Integer),
                                                                    feld(QStringLiteral("BetreuteID            "), FieldType::Integer),
                                                                    feld(QStringLiteral("Nachname              "), FieldType::WideString, 60)});
    }
};

TEST_F(BueroNebentabellenTest, NebentabellenFolgenIhremBetreuten) {
    auto anna = als(QStringLiteral("anna"));
    auto clara = als(QStringLiteral("clara"));
    auto &c = *cluster();
    EXPECT_EQ(uebersicht().betreuter, QStringLiteral("BetreuteID            "));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    const qint64 b = neuerBetreuter(*als(QStringLiteral("bernd")), betreute, QStringLiteral("Bernds"));
    const qint64 buchungA = buero::buche(*anna, buchungen(), {QVariant(), int(a), QStringLiteral("Miete")}, std::nullopt).schluessel;
    const qint64 buchungB = buero::buche(*als(QStringLiteral("bernd")), buchungen(), {QVariant(), int(b), QStringLiteral("Strom")}, std::nullopt).schluessel;

    // The assistant adds a receipt to Anna's booking, a category and an overview row: Anna sees them, Bernd does not.
    ASSERT_TRUE(gelingt(c, "clara", db, QStringLiteral("INSERT INTO cdsbelege (\"BuchungID\", \"Datei\") VALUES (%1, 'r.pdf')").arg(buchungA)));
    ASSERT_TRUE(gelingt(c, "clara", db, "INSERT INTO cdskategorien (\"Name\") VALUES ('Miete')"));
    ASSERT_TRUE(gelingt(c, "clara", db,
                        QStringLiteral("INSERT INTO cdsuebersicht (\"BetreuteID            \", \"Nachname              \") VALUES (%1, 'Annas')").arg(a)));
    for (const char *tabelle : {"cdsbelege", "cdskategorien", "cdsuebersicht"}) {
        SCOPED_TRACE(tabelle);
        EXPECT_EQ(frage(c, "anna", db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabelle))), "1");
        EXPECT_EQ(frage(c, "bernd", db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabelle))), "0");
    }
    // Nor can Bernd hang a receipt on Anna's booking, or put an overview row under her ward.
    EXPECT_FALSE(gelingt(c, "bernd", db, QStringLiteral("INSERT INTO cdsbelege (\"BuchungID\") VALUES (%1)").arg(buchungA)));
    EXPECT_FALSE(gelingt(c, "bernd", db, QStringLiteral("INSERT INTO cdsuebersicht (\"BetreuteID            \") VALUES (%1)").arg(a)));
    EXPECT_TRUE(gelingt(c, "bernd", db, QStringLiteral("INSERT INTO cdsbelege (\"BuchungID\") VALUES (%1)").arg(buchungB)));
    EXPECT_EQ(frage(c, "clara", db, "SELECT count(*) FROM cdsbelege"), "1");
    // Anna's program reads the receipt as every other row of her ward, and learns of its deletion by the assistant.
    const buero::Tabelle belege = weitereTabellen()[1];
    const auto beleg = buero::leseTabelle(*anna, belege);
    ASSERT_EQ(beleg.size(), 1);
    const QString seit = buero::serverZeit(*anna);
    ASSERT_TRUE(buero::loesche(*clara, belege, beleg[0].werte[0].toLongLong(), beleg[0].version).ok());
    EXPECT_EQ(buero::leseGeloeschte(*anna, belege, seit), QList<qint64>{beleg[0].werte[0].toLongLong()});
    EXPECT_EQ(buero::leseProtokoll(*anna, a).size(), 5) << "Betreuter, Buchung, Übersicht, Beleg angelegt und gelöscht";
    EXPECT_TRUE(buero::leseGeloeschte(*als(QStringLiteral("bernd")), belege, seit).isEmpty());
}
