// The office's administration from the command line: an empty database set up, people
// taken in, a ward assigned; a wrong call shows the usage, a refusal says why.
#include "buero/verwaltung.h"
#include "buerotest.h"

#include <QTextStream>

namespace {
struct Lauf {
    int rc = -1;
    QString aus, fehler;
};
Lauf verwalte(const QStringList &argumente) {
    Lauf l;
    QTextStream aus(&l.aus), fehler(&l.fehler);
    l.rc = buero::bueroVerwaltung(argumente, aus, fehler);
    return l;
}
} // namespace

TEST_F(BueroTest, VerwaltungRichtetEinNimmtAufUndOrdnetZu) {
    const QString leer = cluster()->neueDatenbank();
    const QString text = cluster()->verbindung(testsupport::PgCluster::verwalter(), leer);
    Lauf l = verwalte({"einrichten", text});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_EQ(l.aus, "Die Bürodatenbank ist eingerichtet.\n");
    // Every table of the program, the booking protocol among them.
    EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), leer,
                              "SELECT count(*) FROM information_schema.tables WHERE table_name IN ('cdsbetreute', 'cdsbuchgprotok', 'cdskonten')"),
              "3");

    l = verwalte({"person", text, "erika", "betreuer", "Erika Ernst"});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_TRUE(l.aus.startsWith("Erika Ernst (erika) ist aufgenommen.")) << l.aus.toStdString();
    ASSERT_EQ(verwalte({"person", text, "frank", "betreuer", "Frank Fuchs"}).rc, 0);
    const QString id = cluster()
                           ->psql("erika", leer, "INSERT INTO cdsbetreute (\"Nachname\") VALUES ('Erikas') RETURNING \"BetreuteID\"")
                           .section('\n', 0, 0);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(cluster()->psql("frank", leer, "SELECT count(*) FROM cdsbetreute"), "0");
    l = verwalte({"zuordnen", text, id, "frank"});
    ASSERT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_EQ(cluster()->psql("frank", leer, "SELECT \"Nachname\" FROM cdsbetreute"), "Erikas");

    // A wrong call shows the usage; a refusal says why in German.
    l = verwalte({"person", text, "gerd", "chef", "Gerd"});
    EXPECT_EQ(l.rc, 2);
    EXPECT_TRUE(l.fehler.startsWith("Aufruf:\n"));
    EXPECT_EQ(verwalte({}).rc, 2);
    l = verwalte({"zuordnen", text, "x1", "frank"});
    EXPECT_EQ(l.rc, 1);
    EXPECT_EQ(l.fehler, "\"x1\" ist keine Nummer eines Betreuten.\n");
    // Set up again, an office keeps its rows and is brought to this version.
    l = verwalte({"einrichten", text});
    EXPECT_EQ(l.rc, 0) << l.fehler.toStdString();
    EXPECT_EQ(l.aus, "Die Bürodatenbank ist auf dem Stand dieser Version.\n");
    EXPECT_EQ(cluster()->psql("frank", leer, "SELECT \"Nachname\" FROM cdsbetreute"), "Erikas");
    // Only the server's superuser sets an office up, and never for an administrator who may create roles.
    cluster()->psql(testsupport::PgCluster::verwalter(), leer, "CREATE ROLE chef LOGIN CREATEROLE");
    const QString andere = cluster()->neueDatenbank();
    l = verwalte({"einrichten", cluster()->verbindung(QStringLiteral("chef"), andere)});
    EXPECT_EQ(l.rc, 1);
    EXPECT_TRUE(l.fehler.contains(QStringLiteral("nur der Superuser"))) << l.fehler.toStdString();
    l = verwalte({"einrichten", cluster()->verbindung(testsupport::PgCluster::verwalter(), andere), "chef"});
    EXPECT_EQ(l.rc, 1);
    EXPECT_TRUE(l.fehler.contains(QStringLiteral("CREATEROLE"))) << l.fehler.toStdString();
    EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), andere, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
}
