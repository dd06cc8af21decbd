// The people of the office: the schema's owner is nobody who logs in, a person taken
// in with wards or guardians and given the key once they left a public key, and a
// person let go: no login, no key, and what they saw sealed again under a new
// generation of the key while everything else stays byte for byte.
#include "buero/bueroschluessel.h"
#include "buero/personen.h"
#include "buerotest.h"

#include "platform/protection.h"

namespace {
const QString IBAN = QStringLiteral("cdsKonten.IBAN");
} // namespace

TEST_F(BueroTest, AuchDieVerwalterinOhneSuperuserSiehtNurWasDieRegelnZeigen) {
    auto &c = *cluster();
    verwalter->skript(QStringLiteral("CREATE ROLE chefin LOGIN"));
    const QString eigene = c.neueDatenbank();
    buero::legeSchemaAn(*std::make_unique<buero::PgVerbindung>(c.verbindung(testsupport::PgCluster::verwalter(), eigene)),
                        {betreute, konten}, QStringLiteral("chefin"));
    buero::PgVerbindung chefin(c.verbindung(QStringLiteral("chefin"), eigene));
    buero::legePersonAn(chefin, QStringLiteral("anke"), buero::PersonArt::Betreuer, QStringLiteral("Anke Arndt"));
    buero::legePersonAn(chefin, QStringLiteral("chefin"), buero::PersonArt::Betreuer, QStringLiteral("Chefin"));
    buero::PgVerbindung anke(c.verbindung(QStringLiteral("anke"), eigene));
    const qint64 a = neuerBetreuter(anke, betreute, QStringLiteral("Ankes"));
    buero::buche(anke, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("VERSIEGELT"), 1.0}, std::nullopt);
    neuerBetreuter(chefin, betreute, QStringLiteral("Chefins"));

    // The tables belong to a role that cannot log in, and its rules bind it too.
    const QString eigentuemer = frage(c, "chefin", eigene, "SELECT string_agg(DISTINCT tableowner, ',') FROM pg_tables WHERE schemaname = 'public'");
    EXPECT_TRUE(eigentuemer.startsWith(QStringLiteral("kuravio_")) && eigentuemer.endsWith(QStringLiteral("_eigentuemer")))
        << eigentuemer.toStdString();
    EXPECT_EQ(frage(c, "chefin", eigene, "SELECT bool_and(relforcerowsecurity) FROM pg_class "
                                         "WHERE relname IN ('cdsbetreute', 'cdskonten', 'buero_protokoll')"),
              QStringLiteral("t"));
    EXPECT_EQ(frage(c, "chefin", eigene, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = '%1'").arg(eigentuemer)),
              QStringLiteral("f"));
    // The administrator sees with any client only her own ward.
    EXPECT_EQ(frage(c, "chefin", eigene, "SELECT string_agg(\"Nachname\", ',') FROM cdsbetreute"), QStringLiteral("Chefins"));
    EXPECT_EQ(frage(c, "chefin", eigene, "SELECT count(*) FROM cdskonten"), QStringLiteral("0"));
    EXPECT_EQ(frage(c, "chefin", eigene, QStringLiteral("SELECT count(*) FROM buero_protokoll WHERE betreute_id = %1").arg(a)),
              QStringLiteral("0"));
    // Nor can she switch the rules off or around.
    for (const QString &sql : {QStringLiteral("ALTER TABLE cdskonten NO FORCE ROW LEVEL SECURITY"),
                               QStringLiteral("ALTER TABLE cdskonten DISABLE ROW LEVEL SECURITY"), QStringLiteral("DROP POLICY sichtbar ON cdskonten"),
                               QStringLiteral("CREATE POLICY alles ON cdskonten USING (true)"), QStringLiteral("ALTER TABLE cdskonten OWNER TO chefin"),
                               QStringLiteral("SET ROLE %1").arg(eigentuemer), QStringLiteral("DELETE FROM buero_protokoll")}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_FALSE(gelingt(c, "chefin", eigene, sql));
    }
    // She keeps the people and the assignments: once Anke's ward is hers too, she sees it.
    buero::ordneBetreutenZu(chefin, a, QStringLiteral("chefin"));
    EXPECT_EQ(frage(c, "chefin", eigene, "SELECT count(*) FROM cdskonten"), QStringLiteral("1"));
    // Anke works as before and is told of her own rows.
    EXPECT_EQ(buero::leseTabelle(anke, konten).size(), 1);
    EXPECT_EQ(anke.ausfuehren(QStringLiteral("SELECT buero_erste_volle_tabelle('{cdskonten}')")).text(0, 0), QStringLiteral("cdskonten"));
}

TEST_F(BueroTest, NeuePersonMitZuordnungUndSchluesselSobaldSieIhrenHinterlegtHat) {
    auto anna = als(QStringLiteral("anna"));
    const auto annasPaar = buero::neuesSchluesselpaar();
    buero::hinterlegeOeffentlichenSchluessel(*anna, annasPaar.oeffentlich);
    const buero::BueroSchluessel schluessel(protection::newKey());
    buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("anna"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    const qint64 b = neuerBetreuter(*als(QStringLiteral("bernd")), betreute, QStringLiteral("Bernds"));

    buero::nimmPersonAuf(*verwalter, {QStringLiteral("dora"), buero::PersonArt::Assistenz, QStringLiteral("Dora Dorn"), {}, {},
                                      {QStringLiteral("anna")}});
    buero::nimmPersonAuf(*verwalter, {QStringLiteral("emil"), buero::PersonArt::Betreuer, QStringLiteral("Emil Engel"), {}, {b}, {}});
    auto &c = *cluster();
    EXPECT_EQ(frage(c, "dora", db, "SELECT string_agg(\"Nachname\", ',') FROM cdsbetreute"), QStringLiteral("Annas"));
    EXPECT_EQ(frage(c, "emil", db, "SELECT string_agg(\"Nachname\", ',') FROM cdsbetreute"), QStringLiteral("Bernds"));
    EXPECT_EQ(frage(c, "dora", db, "SELECT anzeigename || '/' || art FROM buero_personen WHERE rolle = 'dora'"),
              QStringLiteral("Dora Dorn/assistenz"));

    // The key follows once Dora has left a public key, given by whoever holds it.
    EXPECT_THROW(buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("dora")), AppError);
    EXPECT_TRUE(buero::wartenAufBueroSchluessel(*anna).isEmpty());
    auto dora = als(QStringLiteral("dora"));
    const auto dorasPaar = buero::neuesSchluesselpaar();
    buero::hinterlegeOeffentlichenSchluessel(*dora, dorasPaar.oeffentlich);
    EXPECT_EQ(buero::wartenAufBueroSchluessel(*anna), QStringList{QStringLiteral("dora")});
    // Nobody else can put a key of their own in Dora's place to receive the office key.
    for (const char *sql : {"UPDATE buero_personen SET oeffentlicher_schluessel = '\\x0102' WHERE rolle = 'dora'",
                            "INSERT INTO buero_personen VALUES ('x', 'betreuer', 'X', '\\x0102')"})
        EXPECT_THROW(verwalter->ausfuehren(QString::fromLatin1(sql)), AppError) << sql;
    EXPECT_THROW(gibAllenWartenden(*dora, buero::BueroSchluessel(protection::newKey())), AppError);
    // Given only for the key Dora read off her own program.
    const QString abdruck = buero::fingerabdruck(dorasPaar.oeffentlich);
    EXPECT_EQ(abdruck.size(), 39);
    EXPECT_NE(abdruck, buero::fingerabdruck(annasPaar.oeffentlich));
    EXPECT_THROW(buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("dora"), buero::fingerabdruck(annasPaar.oeffentlich)),
                 AppError);
    EXPECT_EQ(buero::wartenAufBueroSchluessel(*anna), QStringList{QStringLiteral("dora")});
    buero::gibBueroSchluesselWeiter(*anna, schluessel, QStringLiteral("dora"), abdruck.toLower().remove(QLatin1Char(' ')));
    EXPECT_TRUE(buero::wartenAufBueroSchluessel(*anna).isEmpty());
    buero::hinterlegeOeffentlichenSchluessel(*dora, dorasPaar.oeffentlich); // left anew: her copies go
    EXPECT_EQ(buero::wartenAufBueroSchluessel(*anna), QStringList{QStringLiteral("dora")});
    EXPECT_EQ(gibAllenWartenden(*anna, schluessel), QStringList{QStringLiteral("dora")});
    EXPECT_EQ(buero::holeBueroSchluessel(*dora, dorasPaar), schluessel);
    EXPECT_TRUE(buero::wartenAufBueroSchluessel(*anna).isEmpty());

    // Refused whole: a person twice, an assistant for someone who is no guardian, no name.
    EXPECT_THROW(buero::nimmPersonAuf(*verwalter, {QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("A"), {}, {}, {}}),
                 AppError);
    EXPECT_THROW(buero::nimmPersonAuf(*verwalter, {QStringLiteral("fritz"), buero::PersonArt::Assistenz, QStringLiteral("Fritz"), {}, {},
                                                   {QStringLiteral("clara")}}),
                 AppError);
    EXPECT_THROW(buero::nimmPersonAuf(*verwalter, {QStringLiteral("gerd"), buero::PersonArt::Betreuer, QString(), {}, {}, {}}), AppError);
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname IN ('fritz', 'gerd')")).zahl(0, 0), 0);
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_personen WHERE rolle IN ('fritz', 'gerd')")).zahl(0, 0), 0);
    Q_UNUSED(a);
}

TEST_F(BueroTest, EntferntePersonVerliertZugangUndSchluesselWasSieSahWirdNeuVersiegelt) {
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    auto clara = als(QStringLiteral("clara"));
    const auto annasPaar = buero::neuesSchluesselpaar(), berndsPaar = buero::neuesSchluesselpaar(),
               clarasPaar = buero::neuesSchluesselpaar();
    buero::hinterlegeOeffentlichenSchluessel(*anna, annasPaar.oeffentlich);
    buero::hinterlegeOeffentlichenSchluessel(*bernd, berndsPaar.oeffentlich);
    buero::hinterlegeOeffentlichenSchluessel(*clara, clarasPaar.oeffentlich);
    const buero::BueroSchluessel erste(protection::newKey());
    buero::gibBueroSchluesselWeiter(*anna, erste, QStringLiteral("anna"));
    EXPECT_EQ(gibAllenWartenden(*anna, erste), (QStringList{QStringLiteral("bernd"), QStringLiteral("clara")}));

    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Annas"));
    const qint64 b = neuerBetreuter(*bernd, betreute, QStringLiteral("Bernds"));
    const auto konto = [&](buero::PgVerbindung &v, qint64 betreuter, const QString &iban) {
        return buero::buche(v, konten, {QVariant(), int(betreuter), QStringLiteral("Bank"), buero::versiegleWert(erste, IBAN, iban), 1.0},
                            std::nullopt)
            .schluessel;
    };
    const qint64 ka = konto(*anna, a, QStringLiteral("DE-ANNA")), kb = konto(*bernd, b, QStringLiteral("DE-BERND"));
    const qint64 ohne = buero::buche(*clara, konten, {QVariant(), int(a), QStringLiteral("Bar"), QVariant(), 2.0}, std::nullopt).schluessel;
    const auto zeile = [&](qint64 k) {
        return verwalter->ausfuehren(QStringLiteral("SELECT \"IBAN\", kv_version FROM cdskonten WHERE \"KontoID\" = $1"), {k});
    };
    const QString ibanB = zeile(kb).text(0, 0);

    // Clara, Anna's assistant, leaves; Anna holds the key and sees all Clara saw.
    const buero::BueroSchluessel zweite = buero::entfernePerson(*verwalter, *anna, erste, QStringLiteral("clara"), {betreute, konten});
    EXPECT_EQ(zweite.neueste(), 2);
    EXPECT_EQ(zweite.schluessel(1), erste.schluessel(1));
    auto &c = *cluster();
    EXPECT_FALSE(gelingt(c, "clara", db, "SELECT 1")) << "Clara kann sich nicht mehr anmelden";
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_schluesselkopien WHERE rolle = 'clara'")).zahl(0, 0), 0);
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SELECT count(*) FROM buero_assistenz WHERE assistent = 'clara'")).zahl(0, 0), 0);
    // Her name stays for the audit trail.
    const auto spur = buero::leseProtokoll(*anna, a);
    EXPECT_EQ(spur.last().person, QStringLiteral("Anna Albers"));
    EXPECT_TRUE(std::any_of(spur.cbegin(), spur.cend(), [](const buero::ProtokollEintrag &e) { return e.person == QStringLiteral("Clara Conrad"); }));

    // What Clara saw is sealed anew: her key no longer opens it, Anna's does.
    const QString ibanA = zeile(ka).text(0, 0);
    EXPECT_EQ(buero::generationDesWerts(ibanA), 2);
    EXPECT_FALSE(buero::oeffneWert(erste, IBAN, ibanA));
    EXPECT_EQ(buero::oeffneWert(zweite, IBAN, ibanA), QStringLiteral("DE-ANNA"));
    EXPECT_EQ(zeile(ohne).text(0, 1), QStringLiteral("1")) << "ohne versiegelten Wert bleibt der Eintrag, wie er war";
    // What she never saw stays byte for byte, still under the first generation.
    EXPECT_EQ(zeile(kb).text(0, 0), ibanB);
    EXPECT_EQ(zeile(kb).text(0, 1), QStringLiteral("1"));
    // Everyone who stays reads all they may: Bernd got the new generation beside the first.
    EXPECT_EQ(buero::holeBueroSchluessel(*anna, annasPaar), zweite);
    EXPECT_EQ(buero::holeBueroSchluessel(*bernd, berndsPaar), zweite);
    EXPECT_EQ(buero::oeffneWert(zweite, IBAN, buero::leseSatz(*bernd, konten, kb)->werte[3].toString()), QStringLiteral("DE-BERND"));
    EXPECT_EQ(buero::generationDesWerts(buero::versiegleWert(zweite, IBAN, QStringLiteral("neu"))), 2);
    // A program still holding only the key of before is refused when it seals anew; a change elsewhere passes.
    const auto bs = buero::leseSatz(*bernd, konten, kb);
    QVector<QVariant> werte = bs->werte;
    werte[3] = buero::versiegleWert(erste, IBAN, QStringLiteral("DE-ALT"));
    EXPECT_THROW(buero::buche(*bernd, konten, werte, bs->version), AppError);
    werte[3] = bs->werte[3];
    werte[4] = 5.0;
    EXPECT_TRUE(buero::buche(*bernd, konten, werte, bs->version).ok());
    werte[3] = buero::versiegleWert(zweite, IBAN, QStringLiteral("DE-BERND"));
    EXPECT_TRUE(buero::buche(*bernd, konten, werte, bs->version + 1).ok());
    const QString ibanB2 = zeile(kb).text(0, 0);

    // Bernd's ward is not Anna's: she cannot let him go, and nothing changes.
    EXPECT_THROW(buero::entfernePerson(*verwalter, *anna, zweite, QStringLiteral("bernd"), {betreute, konten}), AppError);
    // Nor with a key that is not the newest.
    EXPECT_THROW(buero::entfernePerson(*verwalter, *anna, erste, QStringLiteral("bernd"), {betreute, konten}), AppError);
    EXPECT_EQ(buero::neuesteGenerationAufDemServer(*anna), 2);
    EXPECT_TRUE(gelingt(c, "bernd", db, "SELECT 1"));
    EXPECT_EQ(zeile(kb).text(0, 0), ibanB2);
    // Anna alone may not take away Bernd's login, nor make a new generation of the key: nothing changes.
    buero::ordneBetreutenZu(*verwalter, b, QStringLiteral("anna"));
    EXPECT_THROW(buero::entfernePerson(*anna, *anna, zweite, QStringLiteral("bernd"), {betreute, konten}), AppError);
    EXPECT_TRUE(gelingt(c, "bernd", db, "SELECT 1"));
    EXPECT_EQ(buero::neuesteGenerationAufDemServer(*anna), 2);
    EXPECT_EQ(zeile(kb).text(0, 0), ibanB2);
    // By the administrator: Bernd's rows move on and Anna's earlier ones, which Bernd never saw, stay.
    const buero::BueroSchluessel dritte = buero::entfernePerson(*verwalter, *anna, zweite, QStringLiteral("bernd"), {betreute, konten});
    EXPECT_EQ(buero::generationDesWerts(zeile(kb).text(0, 0)), 3);
    EXPECT_EQ(buero::oeffneWert(dritte, IBAN, zeile(kb).text(0, 0)), QStringLiteral("DE-BERND"));
    EXPECT_EQ(zeile(ka).text(0, 0), ibanA);
    EXPECT_EQ(buero::holeBueroSchluessel(*anna, annasPaar), dritte);
    EXPECT_FALSE(gelingt(c, "bernd", db, "SELECT 1"));
}

TEST(Bueroschluessel, WertNenntSeineGenerationUndOeffnetNurMitIhr) {
    const QByteArray k1 = protection::newKey(), k2 = protection::newKey();
    buero::BueroSchluessel beide(k1);
    beide.setze(2, k2);
    const QString alt = buero::versiegleWert(buero::BueroSchluessel(k1), IBAN, QStringLiteral("DE1"));
    const QString neu = buero::versiegleWert(beide, IBAN, QStringLiteral("DE2"));
    EXPECT_TRUE(alt.startsWith(QStringLiteral("BUERO:v1:"))) << "die erste Generation schreibt wie bisher";
    EXPECT_TRUE(neu.startsWith(QStringLiteral("BUERO:v2:")));
    EXPECT_EQ(buero::oeffneWert(beide, IBAN, alt), QStringLiteral("DE1"));
    EXPECT_EQ(buero::oeffneWert(beide, IBAN, neu), QStringLiteral("DE2"));
    EXPECT_FALSE(buero::oeffneWert(buero::BueroSchluessel(k1), IBAN, neu));
    // A value claiming another generation does not open with this one's key.
    EXPECT_FALSE(buero::oeffneWert(beide, IBAN, QStringLiteral("BUERO:v2:") + alt.mid(9)));
    for (const char *keiner : {"BUERO:vx:abc", "BUERO:v0:abc", "BUERO:v:abc", "BUERO:v-1:abc", "klar"}) {
        SCOPED_TRACE(keiner);
        EXPECT_EQ(buero::generationDesWerts(QString::fromLatin1(keiner)), 0);
    }
    EXPECT_THROW(buero::versiegleWert(buero::BueroSchluessel(), IBAN, QStringLiteral("x")), AppError);
}
