#pragma once
// Shared set-up for the tests of the court letters and the accounting figures: a
// program folder of its own, a fresh data module with every dataset open, a fixed
// clock, recorded messages, dialogs and starts, and no office program (documents are
// "opened" through the recorded shell).
#include <gtest/gtest.h>

#include "datensaetze.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "basis/zipfile.h"
#include "akte/rechnungszahlen.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QDate>
#include <QRegularExpression>
#include <QVariantMap>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
namespace akte {
inline void PrintTo(Geld g, std::ostream *os) { *os << g.textMitEuro().toStdString(); }
} // namespace akte

// An amount a test writes in euros, in whole cents as the program reads a float field.
inline akte::Geld euro(double e) { return akte::Geld::ausFliesskomma(e).value(); }

class FinanzTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_');
        programm = testsupport::freshDir(name);
        setProgrammOrdnerForTesting(programm);
        gLoadAllDataAttempted = false;
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
        // These tests look at the ODT and the message written at once; the PDF beside
        // it is switched on where a test is about it.
        SetzePdfMitspeichern(false);
        // Without a current ward the accounts' link to the wards would hide every account.
        FilterMerkenUndAusschalten(m().cdsKonten);
        setClockForTesting(QDateTime(QDate(2025, 3, 10), QTime(10, 0), Qt::UTC));
        setOfficeSuchorteForTesting(OfficeSuchorte{{}, testsupport::freshDir(name + "_ohne_office")});
        ausgabe = testsupport::freshDir(name + "_ausgabe");
    }
    void TearDown() override {
        WarteAufPdfUmwandlungen(60000);
        modul.reset();
        setOfficeSuchorteForTesting(std::nullopt);
        setClockForTesting({});
        setProgrammOrdnerForTesting({});
    }

    TDataModule3 &m() { return *modul; }

    static void satz(Dataset *ds, const QVariantMap &werte) {
        ds->append();
        for (auto it = werte.cbegin(); it != werte.cend(); ++it)
            ds->fieldByName(it.key())->setValue(it.value());
        ds->post();
    }

    int betreuter(const QString &vorname, const QString &nachname, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        if (!vorname.isEmpty())
            w["Vorname"] = vorname;
        if (!nachname.isEmpty())
            w["Nachname"] = nachname;
        satz(m().cdsBetreute, w);
        return m().cdsBetreute->fieldByName("BetreuteID")->asInteger();
    }

    // Makes the ward current and puts the detail datasets on it, as the program does.
    void aufBetreuten(int id) {
        ASSERT_TRUE(m().cdsBetreute->locate("BetreuteID", id));
        SyncAllDetailsToCurrentBetreute();
    }

    void gericht(int id, const QVariantMap &werte) {
        QVariantMap w = werte;
        w["BetreuteID"] = id;
        satz(m().cdsAmtsgericht, w);
    }

    void jahr(int id, int jahr, double anfang, double einnahmen, double ausgaben, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        w["BetreuteID"] = id;
        w["Jahr"] = jahr;
        w["Anfangsbestand"] = anfang;
        w["Einnahmen"] = einnahmen;
        w["Ausgaben"] = ausgaben;
        satz(m().cdsRechLegung, w);
    }

    void konto(const QVariant &id, double stand, const QVariantMap &weitere = {}) {
        QVariantMap w = weitere;
        w["BetreuteID"] = id;
        w["KontoStand"] = stand;
        satz(m().cdsKonten, w);
    }

    // The content.xml of a written document.
    static QString inhalt(const QString &odt) { return QString::fromUtf8(ZipReader(odt).read("content.xml")); }

    // The paragraphs of a document as "STYLE|text" (line breaks as "\n").
    static QStringList absaetze(const QString &odt) {
        QStringList r;
        static const QRegularExpression re(QStringLiteral("<text:p text:style-name=\"([^\"]+)\">(.*?)</text:p>"));
        auto it = re.globalMatch(inhalt(odt));
        while (it.hasNext()) {
            const auto mt = it.next();
            QString t = mt.captured(2);
            static const QRegularExpression blanks(QStringLiteral("<text:s text:c=\"(\\d+)\"/>"));
            for (auto b = blanks.match(t); b.hasMatch(); b = blanks.match(t))
                t.replace(b.capturedStart(), b.capturedLength(), QString(b.captured(1).toInt(), ' '));
            t.replace("<text:line-break/>", "\n").replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">");
            t.replace("&quot;", "\"").replace("&apos;", "'");
            r << mt.captured(1) + "|" + t;
        }
        return r;
    }

    RecordingMessages meldungen;
    RecordingShell shell;
    RecordingFileDialogs dialoge;
    std::unique_ptr<TDataModule3> modul;
    QString name;
    QString programm;
    QString ausgabe;
};
