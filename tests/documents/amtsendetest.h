#pragma once
// A sample ward at the end of its office, for the closing documents and for the command
// that ends the office: appointed on 01.02.2024, with court record, accounting figures,
// an account, an asset, a residence, report notes and a contact log.
#include "finanzbrieftest.h"

#include "documents/dokumentablage.h"
#include "store/fristenliste.h"
#include "store/kontaktdaten.h"

#include <QDate>

class AmtsendeTest : public FinanzBriefTest {
protected:
    static QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

    void SetUp() override {
        FinanzBriefTest::SetUp();
        // A documents folder of each test's own: what one test writes is not another's.
        DokumentAblageSetzen(testsupport::freshDir(name + "_ablage"));
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC));
        satz(m().cdsUserDat, {{"Vorname", "Petra"}, {"Nachname", "Sommer"}, {"Strasse", "Hohe Straße 5"},
                              {"PLZ", "50667"}, {"Ort", "Köln"}});
    }

    // A ward appointed on 01.02.2024 with court record, accounting figures of 2025, an
    // account, an asset, a residence since 01.10.2025, report notes and the yearly
    // report filed on 15.02.2025.
    int ward(const QString &vorname, const QString &nachname) {
        const int id = betreuter(vorname, nachname, {{"Aktiv", true}, {"Geburtstag", QDate(1941, 3, 14)}});
        gericht(id, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 123/24"}, {"BetreuungSEIT", d("01.02.2024")},
                     {"BerichtVon", d("01.01.2025")}, {"BerichtBis", d("31.12.2025")}});
        jahr(id, 2025, 5200.0, 14850.35, 13990.10);
        jahr(id, 2026, 6060.25, 1200.0, 799.5);
        konto(id, 1523.17, {{"KontoArt", "Giro"}, {"Kreditinstitut", "Sparkasse KölnBonn"}});
        satz(m().cdsVermoegen, {{"BetreuteID", id}, {"Art", "Bargeld"}, {"Bezeichnung", "Barkasse"}, {"Betrag", 85.5}});
        satz(m().cdsEinrichtung, {{"BetreuteID", id}, {"Name", "Haus Rheinblick"}, {"Ort", "Köln"},
                                  {"WohntSeit", d("01.10.2025")}});
        satz(m().cdsBericht, {{"BetreuteID", id}, {"Situation", QString("Umzug ins Heim <Rheinblick> & Pflege\x01 geregelt")}});
        FristEintrag jb;
        jb.betreuteId = id;
        jb.art = FristArt::Jahresbericht;
        jb.bezug = d("01.02.2025");
        EXPECT_TRUE(FristErledigt(jb, d("15.02.2025")));
        // The accounting of 2025 is filed: the closing accounts start on 01.01.2026.
        FristEintrag rl;
        rl.betreuteId = id;
        rl.art = FristArt::Rechnungslegung;
        rl.bezug = d("31.01.2026");
        EXPECT_TRUE(FristErledigt(rl, d("20.01.2026")));
        return id;
    }

    // Three contacts in the ward's contact log: before the last report, in the period, after the end.
    void kontaktLog(int id) {
        Dataset *ds = KontakteDataset(m());
        if (!ds->isActive())
            ds->createDataSet();
        for (const auto &[wann, art, wer] : {std::tuple{"10.01.2025", "Hausbesuch", "vor dem letzten Bericht"},
                                             std::tuple{"05.01.2026", "Hausbesuch", "betroffene Person"},
                                             std::tuple{"20.02.2026", "Telefonat", "nach dem Ende"}})
            satz(ds, {{"BetreuteID", id}, {"Zeitpunkt", QDateTime(d(wann), QTime(10, 0))}, {"Art", art}, {"MitWem", wer}});
    }
};
