// The audit trail exported for an audit: one CSV line per change this person may see,
// sensitive values only as "geändert", written whole or not at all.
#include "buero/protokollexport.h"
#include "buerotest.h"

#include "testsupport.h"

#include <QFile>

namespace {
QStringList zeilenDer(const QString &datei) {
    const QByteArray bytes = testsupport::readAll(datei);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList zeilen = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(zeilen.takeLast(), QString());
    return zeilen;
}
} // namespace

TEST_F(BueroTest, ProtokollExportJeBetreutemUndAllesSichtbare) {
    auto anna = als(QStringLiteral("anna"));
    auto bernd = als(QStringLiteral("bernd"));
    const qint64 a = neuerBetreuter(*anna, betreute, QStringLiteral("Albers; \"der Ältere\""));
    const qint64 a2 = neuerBetreuter(*anna, betreute, QStringLiteral("Zweiter"));
    const auto konto = buero::buche(*anna, konten, {QVariant(), int(a), QStringLiteral("Sparkasse"), QStringLiteral("GEHEIM-IBAN"), 10.0},
                                    std::nullopt);
    buero::buche(*anna, konten, {konto.schluessel, int(a), QStringLiteral("Sparkasse"), QStringLiteral("GEHEIM-NEU"), 12.0}, konto.version);
    neuerBetreuter(*bernd, betreute, QStringLiteral("Bernds"));
    const QString ordner = testsupport::freshDir(QStringLiteral("export"));

    // One ward: its entry and the account's two, oldest first, under German headers.
    const QString datei = ordner + QStringLiteral("/albers.csv");
    EXPECT_EQ(buero::schreibeProtokollExport(*anna, a, datei), 3);
    const QStringList zeilen = zeilenDer(datei);
    ASSERT_EQ(zeilen.size(), 4);
    EXPECT_EQ(zeilen[0], QStringLiteral("Zeitpunkt;Betreute-Nr.;Tabelle;Datensatz;Vorgang;Person;Benutzerrolle;Vorher;Nachher"));
    EXPECT_TRUE(zeilen[1].contains(QStringLiteral(";cdsbetreute;%1;angelegt;Anna Albers;anna;;").arg(a))) << zeilen[1].toStdString();
    // The values after the change with a semicolon and quotes stay one field, quoted.
    EXPECT_TRUE(zeilen[1].endsWith(QStringLiteral("\"}\""))) << zeilen[1].toStdString();
    EXPECT_TRUE(zeilen[1].contains(QStringLiteral(";\"{\"\"Vorname\"\": \"\"Max\"\", \"\"Nachname\"\": \"\"Albers; \\\"\"der Ältere\\\"\"\"\"")))
        << zeilen[1].toStdString();
    EXPECT_TRUE(zeilen[3].contains(QStringLiteral(";cdskonten;%1;geändert;Anna Albers;anna;").arg(konto.schluessel)));
    EXPECT_TRUE(zeilen[3].contains(QStringLiteral("geändert\"\"")));
    const QString zeit = zeilen[1].section(QLatin1Char(';'), 0, 0);
    EXPECT_TRUE(QDateTime::fromString(zeit, QStringLiteral("dd.MM.yyyy HH:mm:ss")).isValid()) << zeit.toStdString();
    EXPECT_EQ(zeilen[1].section(QLatin1Char(';'), 1, 1), QString::number(a));
    EXPECT_FALSE(testsupport::readAll(datei).contains("GEHEIM"));
    EXPECT_EQ(QFile::permissions(datei) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // Everything Anna may see: both of her wards, nothing of Bernd's.
    const QString alles = ordner + QStringLiteral("/alles.csv");
    EXPECT_EQ(buero::schreibeProtokollExport(*anna, std::nullopt, alles), 4);
    const QString text = zeilenDer(alles).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Zweiter")));
    EXPECT_FALSE(text.contains(QStringLiteral("Bernds")));
    // Bernd exporting Anna's ward gets the header only.
    EXPECT_EQ(buero::schreibeProtokollExport(*bernd, a2, alles), 0);
    EXPECT_EQ(zeilenDer(alles).size(), 1);

    // A file that cannot be written: a German failure, nothing half there.
    try {
        buero::schreibeProtokollExport(*anna, a, ordner + QStringLiteral("/fehlt/x.csv"));
        ADD_FAILURE() << "kein Fehler";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Das Änderungsprotokoll konnte nicht exportiert werden"))) << e.text().toStdString();
    }
    EXPECT_FALSE(QFile::exists(ordner + QStringLiteral("/fehlt")));
}
