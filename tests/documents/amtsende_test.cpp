// The closing documents at the end of an office, byte for byte as the court gets them.
#include "amtsendetest.h"

#include "basis/zipfile.h"
#include "documents/amtsende.h"
#include "store/aktenlesen.h"
#include "store/amtsendelesen.h"

namespace {

class Amtsende : public AmtsendeTest {};

// The content.xml of each closing document for the sample ward, byte for byte against
// tests/data/briefe (see the README there); KURAVIO_BRIEFE_AUSGABE makes them anew.
TEST_F(Amtsende, ClosingDocumentsAsTheCourtReadsThem) {
    for (const auto &[grund, vorname, golden, anzahl] :
         {std::tuple{AmtsendeGrund::Betreuerwechsel, "Wechsel", "amtsende_betreuerwechsel", 3},
          std::tuple{AmtsendeGrund::Tod, "Tod", "amtsende_tod", 2}}) {
        SCOPED_TRACE(golden);
        const int id = ward(vorname, "Mustermann");
        kontaktLog(id);
        aufBetreuten(id); // the documents go into the current ward's folder
        const AmtsendeAkte akte = AmtsendeLesen(m(), id, grund, d("15.02.2026"), clockToday());
        ASSERT_EQ(akte.hindernis, QString());
        const QStringList dokumente = AmtsendeDokumenteSchreiben(BriefkopfLesen(m(), id), akte.werte, BetreutenAblage());
        ASSERT_EQ(dokumente.size(), anzahl);
        for (int i = 0; i < dokumente.size(); ++i) {
            const QString datei = QString("%1_%2.content.xml").arg(golden).arg(i + 1);
            const QByteArray ist = ZipReader(dokumente[i]).read("content.xml");
            if (const QString aus = qEnvironmentVariable("KURAVIO_BRIEFE_AUSGABE"); !aus.isEmpty())
                testsupport::writeAll(aus + "/" + datei, ist);
            EXPECT_TRUE(ist == testsupport::readAll(testsupport::testDataDir() + "/briefe/" + datei))
                << datei.toStdString() << " differs from the golden file";
        }
    }
}

} // namespace
