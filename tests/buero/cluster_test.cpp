// The private cluster itself: reachable through its socket only, not run as root,
// gone with its folder at the end.
#include "buerotest.h"

#include <QFileInfo>

#include <unistd.h>

TEST_F(BueroTest, ClusterHoertNurAufSeinenSocketUndLaeuftNichtAlsRoot) {
    // An empty listen_addresses means no TCP port is open, so the socket folder is the only way
    // in.
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SHOW listen_addresses")).text(0, 0), QString());
    EXPECT_EQ(verwalter->ausfuehren(QStringLiteral("SHOW unix_socket_directories")).text(0, 0), cluster()->ordner());
    // Only under root is the pid file's owner worth checking: it must not be root.
    if (geteuid() == 0) {
        EXPECT_NE(QFileInfo(cluster()->ordner() + "/daten/postmaster.pid").ownerId(), 0u);
    }
}

TEST_F(BueroTest, ClusterWirdAmEndeGestopptUndEntfernt) {
    QString grund;
    // A cluster of its own, so resetting it leaves the fixture's shared one running.
    auto zweiter = testsupport::PgCluster::starten(&grund);
    ASSERT_TRUE(zweiter) << grund.toStdString();
    const QString ordner = zweiter->ordner();
    bool ok = false;
    EXPECT_EQ(zweiter->psql(testsupport::PgCluster::verwalter(), QStringLiteral("postgres"), QStringLiteral("SELECT 1"), &ok),
              QStringLiteral("1"));
    EXPECT_TRUE(ok);
    // Destroying the object stops the server and removes its folder.
    zweiter.reset();
    EXPECT_FALSE(QFileInfo::exists(ordner));
    // The socket folder is gone, so connecting must throw.
    EXPECT_THROW(buero::PgVerbindung(QStringLiteral("host=%1 user=x dbname=postgres connect_timeout=2").arg(ordner)), AppError);
}
