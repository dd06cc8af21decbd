#pragma once
// The accounting figures' set-up for the court letters written from them: no office
// program (documents are "opened" through the recorded shell), no PDF beside the ODT,
// an output folder of each test's own, and the written document read back.
#include "finanztest.h"

#include "documents/office.h"
#include "documents/pdfexport.h"
#include "basis/zipfile.h"

#include <QRegularExpression>

class FinanzBriefTest : public FinanzTest {
protected:
    void SetUp() override {
        FinanzTest::SetUp();
        if (HasFatalFailure())
            return;
        // These tests look at the ODT and the message written at once; the PDF beside
        // it is switched on where a test is about it.
        SetzePdfMitspeichern(false);
        setOfficeSuchorteForTesting(OfficeSuchorte{{}, testsupport::freshDir(name + "_ohne_office")});
        ausgabe = testsupport::freshDir(name + "_ausgabe");
    }
    void TearDown() override {
        WarteAufPdfUmwandlungenForTesting(60000);
        FinanzTest::TearDown();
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

    QString ausgabe;
};
