// The court's confirmation of receipt read for its moment: the forms it is written in,
// and what refuses the file unread (a declaration, an entity, a size beyond the limit,
// a day without its time).
#include "documents/eingangsbestaetigung.h"

#include "qstringprint.h"
#include "testsupport.h"

#include "basis/apperror.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString fehler(const QByteArray &xml) {
    try {
        EingangsbestaetigungAusXml(xml, "Eingangsbestaetigung.xml");
    } catch (const AppError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(Eingangsbestaetigung, ReadsTheMomentOfReceipt) {
    const QDateTime erwartet(QDate(2026, 5, 5), QTime(9, 12, 34));
    for (const auto &[xml, zeit] : {
             std::pair{QByteArray("<?xml version=\"1.0\"?><bestaetigung><Eingangszeitpunkt>2026-05-05T09:12:34"
                                  "</Eingangszeitpunkt></bestaetigung>"),
                       erwartet},
             // In UTC: given as in Germany (summer time).
             std::pair{QByteArray("<b><eingang>2026-05-05T07:12:34Z</eingang></b>"), erwartet},
             std::pair{QByteArray("<b zeit=\"x\"><Nachricht EingangAufDemServer=\"2026-05-05T09:12:34+02:00\"/></b>"),
                       erwartet},
             std::pair{QByteArray("<protokoll><zeile>Absender: Jana Beispiel</zeile><zeile>Versandt am: 04.05.2026 "
                                  "18:00</zeile><zeile>Eingang auf dem Server: 05.05.2026 09:12:34</zeile></protokoll>"),
                       erwartet},
             std::pair{QByteArray("<p>Eingegangen am: 5.5.2026, 09:12 Uhr</p>"), QDateTime(QDate(2026, 5, 5), QTime(9, 12))},
         }) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_EQ(EingangsbestaetigungAusXml(xml, "x.xml"), zeit);
    }
}

TEST(Eingangsbestaetigung, RefusesWhatItCannotTrust) {
    for (const auto &[xml, text] : {
             std::pair{QByteArray("<!DOCTYPE b [<!ENTITY z \"2026-05-05T09:12:34\">]><b><Eingang>&z;</Eingang></b>"),
                       "Entity-Deklaration"},
             std::pair{QByteArray("\xEF\xBB\xBF<!-- x --><!DOCTYPE b><b/>"), "Entity-Deklaration"},
             std::pair{QByteArray("<b><Eingang>&z;</Eingang></b>"), "keine lesbare XML-Datei"},
             std::pair{QByteArray("<b><Eingang>05.05.2026</Eingang></b>"), "aber keine Uhrzeit"},
             std::pair{QByteArray("<b><Versandt>2026-05-05T09:12:34</Versandt></b>"), "kein Zeitpunkt des Eingangs"},
         }) {
        SCOPED_TRACE(xml.toStdString());
        EXPECT_TRUE(fehler(xml).contains(QString::fromUtf8(text))) << fehler(xml).toStdString();
    }
    // A file far beyond what such a confirmation takes: refused before it is read.
    const QString gross = testsupport::freshDir("eingangsbestaetigung_gross") + "/Eingang.xml";
    QFile f(gross);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    f.close();
    try {
        EingangsbestaetigungLesen(gross);
        ADD_FAILURE() << "gelesen";
    } catch (const AppError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("größer als 1 MB")) << e.what();
    }
}

} // namespace
