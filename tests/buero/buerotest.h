#pragma once
// A fresh office database per test on the process's private cluster: the schema
// with a ward table and an accounts table, two guardians and an assistant.
#include "buero/buchen.h"
#include "buero/bueroschluessel.h"
#include "buero/schema.h"
#include "buero/verbindung.h"
#include "pgcluster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs the event loop until `bedingung` holds or `ms` passed.
inline bool warteBis(const std::function<bool()> &bedingung, int ms) {
    QDeadlineTimer frist(ms);
    while (!bedingung() && !frist.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return bedingung();
}

// A statement as psql sends it, as `rolle`: whether it went through; and its answer
// (the statement must go through).
inline bool gelingt(testsupport::PgCluster &c, const QString &rolle, const QString &db, const QString &sql) {
    bool ok = false;
    c.psql(rolle, db, sql, &ok);
    return ok;
}
inline QString frage(testsupport::PgCluster &c, const QString &rolle, const QString &db, const QString &sql) {
    bool ok = false;
    const QString aus = c.psql(rolle, db, sql, &ok);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << aus.toStdString();
    return aus;
}

// Gives the office key to everyone waiting for it, each for the fingerprint the server
// shows, as "Büroschlüssel weitergeben" does once it is confirmed; the roles given to.
inline QStringList gibAllenWartenden(buero::PgVerbindung &v, const buero::BueroSchluessel &schluessel) {
    QStringList rollen;
    for (const buero::WartendePerson &w : buero::wartendeMitFingerabdruck(v)) {
        buero::gibBueroSchluesselWeiter(v, schluessel, w.rolle, w.fingerabdruck);
        rollen << w.rolle;
    }
    return rollen;
}

class BueroTest : public ::testing::Test {
protected:
    static FieldDef feld(const QString &name, FieldType typ, int groesse = 0) {
        FieldDef f;
        f.name = name;
        f.type = typ;
        f.size = groesse;
        return f;
    }

    static void SetUpTestSuite() {
        if (!cluster() && grund().isEmpty())
            cluster() = testsupport::PgCluster::starten(&grund());
    }
    static void TearDownTestSuite() { cluster().reset(); }

    void SetUp() override {
        if (!cluster()) {
            // Only a missing server is a reason to skip; a server that fails to start is a fault.
            if (testsupport::pgProgrammOrdner().isEmpty())
                GTEST_SKIP() << grund().toStdString();
            FAIL() << grund().toStdString();
        }
        cluster()->leeren();
        db = cluster()->neueDatenbank();
        verwalter = std::make_unique<buero::PgVerbindung>(cluster()->verbindung(testsupport::PgCluster::verwalter(), db));
        betreute = buero::tabelleFuer(QStringLiteral("cdsBetreute"), {feld(QStringLiteral("BetreuteID"), FieldType::AutoInc),
                                                                      feld(QStringLiteral("Vorname"), FieldType::WideString, 40),
                                                                      feld(QStringLiteral("Nachname"), FieldType::WideString, 40),
                                                                      feld(QStringLiteral("Geburtstag"), FieldType::Date)});
        konten = buero::tabelleFuer(QStringLiteral("cdsKonten"), {feld(QStringLiteral("KontoID"), FieldType::AutoInc),
                                                                  feld(QStringLiteral("BetreuteID"), FieldType::Integer),
                                                                  feld(QStringLiteral("Kreditinstitut"), FieldType::WideString, 60),
                                                                  feld(QStringLiteral("IBAN"), FieldType::WideString, 200),
                                                                  feld(QStringLiteral("KontoStand"), FieldType::Currency)});
        buero::legeSchemaAn(*verwalter, QList<buero::Tabelle>{betreute, konten} + weitereTabellen());
        buero::legePersonAn(*verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
        buero::legePersonAn(*verwalter, QStringLiteral("bernd"), buero::PersonArt::Betreuer, QStringLiteral("Bernd Brandt"));
        buero::legePersonAn(*verwalter, QStringLiteral("clara"), buero::PersonArt::Assistenz, QStringLiteral("Clara Conrad"));
        buero::setzeAssistenz(*verwalter, QStringLiteral("clara"), QStringLiteral("anna"));
    }

    // For a test that makes offices of its own: the fixture's office and its people go
    // (a login role belongs to one office of a server).
    void ohneGrundbuero() {
        verwalter.reset();
        cluster()->leeren();
    }

    // Tables a fixture adds to the office's schema.
    virtual QList<buero::Tabelle> weitereTabellen() const { return {}; }

    std::unique_ptr<buero::PgVerbindung> als(const QString &rolle) {
        return std::make_unique<buero::PgVerbindung>(cluster()->verbindung(rolle, db));
    }
    // A new ward entered by `v`'s person; returns its key.
    static qint64 neuerBetreuter(buero::PgVerbindung &v, const buero::Tabelle &t, const QString &nachname) {
        return buero::buche(v, t, {QVariant(), QStringLiteral("Max"), nachname, QDate(1950, 3, 1)}, std::nullopt).schluessel;
    }

    // The ward table of the program's own ward dataset (key, first name, surname).
    static buero::Tabelle betreuteTabelle() {
        return buero::tabelleFuer(QStringLiteral("cdsBetreute"), {feld(QStringLiteral("BetreuteID"), FieldType::AutoInc),
                                                                  feld(QStringLiteral("Vorname"), FieldType::WideString, 40),
                                                                  feld(QStringLiteral("Nachname"), FieldType::WideString, 40)});
    }

    static std::unique_ptr<testsupport::PgCluster> &cluster() {
        static std::unique_ptr<testsupport::PgCluster> c;
        return c;
    }
    static QString &grund() {
        static QString g;
        return g;
    }

    QString db;
    std::unique_ptr<buero::PgVerbindung> verwalter;
    buero::Tabelle betreute, konten;
};
