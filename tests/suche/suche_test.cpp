// The search: German word forms meet, a ward's letter is found only within the wards
// searched, a sealed IBAN is found by its plain value while its bank data never reach
// the index file, a document written for a ward is found for that ward only, and a
// damaged or deleted index is built anew; a comparison on its own thread that is
// stopped (the program quits) leaves the index as it was.
#include "storetest.h"
#include "protecttestsupport.h"

#include "basis/zipfile.h"
#include "documents/dokumentablage.h"
#include "store/posteingang.h"
#include "suche/suchabgleich.h"
#include "suche/suchindex.h"
#include "suche/wortformen.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

TEST(Wortformen, FormsOfAWordMeet) {
    const struct {
        const char *a, *b;
    } gleich[] = {{"Rentenbescheid", "Rentenbescheide"}, {"Rentenbescheid", "Rentenbescheiden"},
                  {"Widerspruch", "Widersprüche"},       {"Straße", "STRASSE"},
                  {"Pflegeheim", "Pflegeheimes"},        {"Krankenkasse", "Krankenkassen"}};
    for (const auto &f : gleich)
        EXPECT_EQ(Wortstamm(QString::fromUtf8(f.a)), Wortstamm(QString::fromUtf8(f.b))) << f.a << " / " << f.b;
    EXPECT_NE(Wortstamm("Bank"), Wortstamm("Bad"));
    EXPECT_EQ(Wortstaemme("XVII 123/26"), (QStringList{"xvii", "123", "26"}));
}

class Suche : public StoreTest {
protected:
    void SetUp() override {
        schutz.SetUp();
        StoreTest::SetUp();
        LoadAllData();
        zweiBetreute(); // 3 Albers, 17 Zander
        for (int id : {3, 17}) {
            PostEintrag p;
            p.betreuteId = id;
            p.eingang = QDate(2026, 5, 2);
            p.absender = "Deutsche Rentenversicherung";
            p.betreff = id == 3 ? "Bescheid" : "Mahnung";
            p = PostAblegen(m(), daten, p, "scan.pdf", "%PDF-1.7");
            PostTextAblegen(m(), daten, p.id, "%PDF-1.7 text",
                            id == 3 ? "Hiermit erhalten Sie die Rentenbescheide für Mai."
                                    : "Ihre Miete für das Pflegeheim ist offen.");
        }
        pfad = SuchindexPfad(daten);
    }
    void TearDown() override {
        StoreTest::TearDown();
        schutz.TearDown();
    }
    QStringList finde(Suchindex &index, const QString &was, const QSet<int> &betreute = {3, 17}) {
        index.abgleichen(SuchbareStellen(m()));
        QStringList r;
        for (const SuchTreffer &t : Suchen(index, m(), was, betreute))
            r << QString::number(t.betreuteId) + " " + t.ort;
        return r;
    }
    struct : ProtectFixture {
        void TestBody() override {}
        using ProtectFixture::SetUp;
        using ProtectFixture::TearDown;
    } schutz;
    QString pfad;
};

TEST_F(Suche, LetterFoundByAFormOfItsWordOnlyWithinTheWardsSearched) {
    Suchindex index(pfad);
    EXPECT_EQ(finde(index, "Rentenbescheid"), QStringList{"3 Brief „Bescheid“ vom 02.05.2026"});
    EXPECT_EQ(finde(index, "rentenbescheid mai"), QStringList{"3 Brief „Bescheid“ vom 02.05.2026"});
    EXPECT_TRUE(finde(index, "Rentenbescheid", {17}).isEmpty());
    EXPECT_EQ(finde(index, "Pflegeheime", {17}), QStringList{"17 Brief „Mahnung“ vom 02.05.2026"});
    EXPECT_EQ(finde(index, "Zander"), QStringList{"17 Name"});
    EXPECT_EQ(finde(index, "Rentenversicherung").size(), 2);
    EXPECT_EQ(QFile::permissions(pfad) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
    // New data reach the index with the next comparison, and the mark of the data tells.
    const QByteArray stand = SuchDatenStand(m());
    EXPECT_EQ(SuchDatenStand(m()), stand);
    m().cdsBetreute->first();
    m().cdsBetreute->edit();
    m().cdsBetreute->fieldByName("Geburtsname")->setValue(QString("Quintus"));
    m().cdsBetreute->post();
    EXPECT_NE(SuchDatenStand(m()), stand);
    EXPECT_EQ(finde(index, "quintus").size(), 1);
    const QByteArray nachName = SuchDatenStand(m());
    PostEintrag p;
    p.betreuteId = 3;
    p.eingang = QDate(2026, 5, 3);
    p.betreff = "Nachtrag";
    PostAblegen(m(), daten, p, "nachtrag.pdf", "%PDF-1.7");
    EXPECT_NE(SuchDatenStand(m()), nachName);
}

TEST_F(Suche, SealedIbanFoundByItsPlainValueAndNoBankDataInTheIndex) {
    const QString iban = "DE89 3704 0044 0532 0130 00";
    m().cdsKonten->append();
    m().cdsKonten->fieldByName("BetreuteID")->setValue(17);
    m().cdsKonten->fieldByName("Kreditinstitut")->setValue(QString("Girokonto Sparkasse Quelltal"));
    m().cdsKonten->fieldByName("IBAN")->setValue(iban);
    m().cdsKonten->post();
    m().cdsFinanzen->append();
    m().cdsFinanzen->fieldByName("BetreuteID")->setValue(17);
    m().cdsFinanzen->fieldByName("BankName")->setValue(QString("Bankhaus Quelltal"));
    m().cdsFinanzen->fieldByName("LoginName")->setValue(QString("zugang-quelltal"));
    m().cdsFinanzen->post();
    ASSERT_TRUE(SaveAllData());
    ASSERT_FALSE(testsupport::readAll(daten + "cdsKonten.xml").contains("3704")) << "nicht versiegelt";
    modul = std::make_unique<TDataModule3>();
    LoadAllData();

    Suchindex index(pfad);
    for (const char *gesucht : {"DE89370400440532013000", "de89 3704 0044 0532 0130 00", "0532013000"})
        EXPECT_EQ(finde(index, gesucht), QStringList{"17 IBAN des Kontos „Girokonto Sparkasse Quelltal“"}) << gesucht;
    EXPECT_TRUE(finde(index, "DE89370400440532013000", {3}).isEmpty());
    const QByteArray datei = testsupport::readAll(pfad);
    ASSERT_FALSE(datei.isEmpty());
    for (const char *bank : {"3704", "DE89", "de89", "Quelltal", "quelltal", "zugang"})
        EXPECT_FALSE(datei.contains(bank)) << bank;
}

TEST_F(Suche, DamagedOrDeletedIndexBuiltAnew) {
    {
        Suchindex index(pfad);
        EXPECT_TRUE(index.abgleichen(SuchbareStellen(m())));
        EXPECT_FALSE(index.abgleichen(SuchbareStellen(m()))); // up to date: kept
    }
    const struct {
        const char *fall;
        std::function<void()> schaden;
    } faelle[] = {
        {"gelöscht", [&] { QFile::remove(pfad); }},
        {"überschrieben", [&] {
             QFile f(pfad);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"abgeschnitten", [&] {
             QFile f(pfad);
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.fall);
        f.schaden();
        Suchindex index(pfad);
        EXPECT_TRUE(index.abgleichen(SuchbareStellen(m())));
        EXPECT_EQ(Suchen(index, m(), "Rentenbescheid", {3}).size(), 1);
    }
    // While open as well.
    Suchindex index(pfad);
    index.abgleichen(SuchbareStellen(m()));
    QFile::remove(pfad);
    EXPECT_TRUE(index.abgleichen(SuchbareStellen(m())));
    EXPECT_EQ(Suchen(index, m(), "Rentenbescheid", {3}).size(), 1);
}

namespace {
// A text document as the program writes it: the stored "mimetype" first, then content.xml.
void odtSchreiben(const QString &pfad, const QString &absatz) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    ZipWriter odt(pfad);
    odt.addBytes("mimetype", "application/vnd.oasis.opendocument.text", ZipMethod::Stored);
    odt.addBytes("content.xml",
                 QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                         "<text:h>Jahresbericht</text:h><text:p>" + absatz + "</text:p></office:text></office:body>"
                         "</office:document-content>").toUtf8(),
                 ZipMethod::Deflated);
    odt.close();
}
} // namespace

TEST_F(Suche, WrittenDocumentFoundForItsWardOnly) {
    const QString ablage = programm + "/Dokumente";
    const QString albers = ablage + "/" + BetreutenOrdnerName("Albers", "Anton", 3);
    const QString zander = ablage + "/" + BetreutenOrdnerName("Zander", "Zora", 17);
    odtSchreiben(albers + "/Jahresbericht_2026.odt",
                 "Die Sturzprophylaxe im<text:s/>Heim wurde<text:line-break/>fortgesetzt.");
    odtSchreiben(zander + "/Jahresbericht_2026.odt", "Keine Besonderheiten.");
    // Neither a file that is no ODT, nor a PDF, nor a link to another ward's document.
    QDir().mkpath(zander);
    testsupport::writeAll(zander + "/kaputt.odt", "Sturzprophylaxe");
    testsupport::writeAll(zander + "/Bericht.pdf", "%PDF-1.7 Sturzprophylaxe");
    ASSERT_TRUE(QFile::link(albers + "/Jahresbericht_2026.odt", zander + "/Verweis.odt"));

    Suchindex index(pfad);
    const auto finden = [&](const QString &was, const QSet<int> &betreute) {
        index.abgleichen(SuchbareStellen(m(), ablage));
        QStringList r;
        for (const SuchTreffer &t : Suchen(index, m(), was, betreute))
            r << QString::number(t.betreuteId) + " " + t.ort + " | " + t.auszug;
        return r;
    };
    EXPECT_EQ(finden("Sturzprophylaxe", {3, 17}),
              QStringList{"3 Dokument: Jahresbericht_2026.odt | Jahresbericht Die Sturzprophylaxe im Heim wurde "
                          "fortgesetzt."});
    EXPECT_TRUE(finden("fortgesetzt", {17}).isEmpty());
    EXPECT_EQ(finden("Besonderheit", {3, 17}).size(), 1);
    EXPECT_TRUE(finden("fortgesetzt", {3}).value(0).startsWith("3 Dokument: Jahresbericht_2026.odt"));
    // Without the documents folder only the records are searched.
    index.abgleichen(SuchbareStellen(m()));
    EXPECT_TRUE(Suchen(index, m(), "fortgesetzt", {3, 17}).isEmpty());

    // A document written since changes the mark of the data.
    const QByteArray stand = SuchDatenStand(m(), ablage);
    EXPECT_EQ(SuchDatenStand(m(), ablage), stand);
    odtSchreiben(albers + "/Vermoegensverzeichnis.odt", "Sparbuch");
    EXPECT_NE(SuchDatenStand(m(), ablage), stand);
}

namespace {
// A second letter of Albers, filed after the index was built.
void zweiterBrief(TDataModule3 &modul, const QString &daten) {
    PostEintrag p;
    p.betreuteId = 3;
    p.eingang = QDate(2026, 6, 1);
    p.absender = "Pflegekasse";
    p.betreff = "Pflegegeld";
    p = PostAblegen(modul, daten, p, "scan2.pdf", "%PDF-1.7");
    PostTextAblegen(modul, daten, p.id, "%PDF-1.7 text", "Das Pflegegeld wird erhöht.");
}

// Lets the events run until the comparison reported (or a minute passed).
void bisGemeldet(const std::optional<SuchabgleichErgebnis> &ergebnis) {
    QEventLoop schleife;
    QTimer warten;
    QObject::connect(&warten, &QTimer::timeout, [&] {
        if (ergebnis)
            schleife.quit();
    });
    warten.start(5);
    QTimer::singleShot(60000, &schleife, &QEventLoop::quit);
    schleife.exec();
}

QStringList nebenDemIndex(const QString &pfad) {
    return QDir(QFileInfo(pfad).absolutePath()).entryList({QFileInfo(pfad).fileName() + "*"}, QDir::Files | QDir::Hidden);
}
} // namespace

// Stopped anywhere, a rebuild leaves the index as it was and nothing beside it.
TEST_F(Suche, StoppedRebuildLeavesTheIndexAsItWas) {
    Suchindex index(pfad);
    ASSERT_TRUE(index.abgleichen(SuchbareStellen(m())));
    zweiterBrief(m(), daten);
    std::atomic_bool abbruch{true};
    EXPECT_THROW(index.abgleichen(SuchbareStellen(m()), &abbruch), SuchAbgebrochen);
    EXPECT_EQ(nebenDemIndex(pfad), QStringList{QFileInfo(pfad).fileName()});
    EXPECT_EQ(Suchen(index, m(), "Rentenbescheid", {3}).size(), 1);
    EXPECT_TRUE(Suchen(index, m(), "Pflegegeld", {3}).isEmpty());
    abbruch = false;
    EXPECT_TRUE(index.abgleichen(SuchbareStellen(m()), &abbruch));
    EXPECT_EQ(Suchen(index, m(), "Pflegegeld", {3}).size(), 1);
}

// What a rebuild ended from outside left beside the index goes when the index is opened:
// only regular files of the user of exactly the rebuild's name; a link of that name
// stays (its target untouched), and so does everything else.
TEST_F(Suche, LeftoversOfAnEndedRebuildRemovedOnOpening) {
    const QString ordner = QFileInfo(pfad).absolutePath(), name = QFileInfo(pfad).fileName();
    const QStringList reste{name + ".neu.Ab12Cd", name + ".neu.zz09YY"};
    const QStringList bleiben{name + ".neu.Ab12C", name + ".neu.Ab12Cd7", name + ".neu.Ab-2Cd", name + ".neuXAb12Cd",
                              "anderer" + name + ".neu.Ab12Cd"};
    for (const QString &d : reste + bleiben)
        testsupport::writeAll(ordner + "/" + d, "SQLite format 3 halb");
    const QString fremd = testsupport::freshDir("suche_fremd") + "/ziel";
    testsupport::writeAll(fremd, "fremd");
    ASSERT_TRUE(QFile::link(fremd, ordner + "/" + name + ".neu.Ln12Ks"));
    ASSERT_TRUE(QDir().mkpath(ordner + "/" + name + ".neu.Dir123"));

    Suchindex index(pfad);
    EXPECT_EQ(finde(index, "Rentenbescheid"), QStringList{"3 Brief „Bescheid“ vom 02.05.2026"});
    QStringList erwartet = bleiben + QStringList{name, name + ".neu.Dir123", name + ".neu.Ln12Ks"};
    erwartet.sort();
    QStringList da = QDir(ordner).entryList({"*" + name + "*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
    da.sort();
    EXPECT_EQ(da, erwartet);
    EXPECT_EQ(testsupport::readAll(fremd), "fremd");
}

// The comparison runs on a thread of its own, once at a time, while a search through
// another connection reads the index as it was; when the program quits meanwhile it
// stops, and the index stays as it was.
TEST_F(Suche, ComparedOnAThreadOfItsOwnAndStoppedWhenQuitting) {
    Suchindex suche(pfad);
    suche.abgleichen(SuchbareStellen(m()));
    zweiterBrief(m(), daten);

    std::atomic<QThread *> faden{nullptr};
    std::atomic_bool weiter{false};
    setSuchabgleichBeginntForTesting([&](const std::atomic_bool &abbruch) {
        faden = QThread::currentThread();
        while (!weiter && !abbruch)
            QThread::msleep(5);
    });
    std::optional<SuchabgleichErgebnis> ergebnis;
    {
        SuchindexAbgleich abgleich;
        ASSERT_TRUE(abgleich.starte({pfad, SuchbareStellen(m()), {}, false, {}}, [&](const SuchabgleichErgebnis &e) { ergebnis = e; }));
        EXPECT_FALSE(abgleich.starte({pfad, SuchbareStellen(m()), {}, false, {}}, {}));
        EXPECT_TRUE(abgleich.laeuft());
        while (!faden)
            QThread::msleep(5);
        EXPECT_NE(faden.load(), QThread::currentThread());
        EXPECT_EQ(Suchen(suche, m(), "Rentenbescheid", {3}).size(), 1); // the index as it is
        weiter = true;
        bisGemeldet(ergebnis);
        ASSERT_TRUE(ergebnis.has_value());
        EXPECT_TRUE(ergebnis->neuAufgebaut);
        EXPECT_EQ(ergebnis->fehler, "");
        EXPECT_FALSE(abgleich.laeuft());
    }
    EXPECT_EQ(Suchen(suche, m(), "Pflegegeld", {3}).size(), 0); // this connection still reads the old file
    Suchindex neu(pfad);
    EXPECT_EQ(Suchen(neu, m(), "Pflegegeld", {3}).size(), 1);

    // Quitting while it runs: stopped and waited for, without a report, the index as it was.
    ergebnis.reset();
    faden = nullptr;
    weiter = false;
    PostEintrag p = PostDesBetreuten(m(), 17).value(0);
    PostTextAblegen(m(), daten, p.id, "%PDF-1.7 text", "Die Heimkosten steigen.");
    {
        SuchindexAbgleich abgleich;
        ASSERT_TRUE(abgleich.starte({pfad, SuchbareStellen(m()), {}, false, {}}, [&](const SuchabgleichErgebnis &e) { ergebnis = e; }));
        while (!faden)
            QThread::msleep(5);
    }
    setSuchabgleichBeginntForTesting({});
    EXPECT_FALSE(ergebnis.has_value());
    EXPECT_EQ(nebenDemIndex(pfad), QStringList{QFileInfo(pfad).fileName()});
    Suchindex danach(pfad);
    EXPECT_EQ(Suchen(danach, m(), "Pflegegeld", {3}).size(), 1);
    EXPECT_TRUE(Suchen(danach, m(), "Heimkosten", {17}).isEmpty());
}

// With the records unchanged only the documents' mark is read beside the window; when it
// differs the records are asked for, and nothing is compared without them.
TEST_F(Suche, UnchangedRecordsOnlyTheDocumentsAreLookedAt) {
    const QString ablage = programm + "/Dokumente";
    const QString albers = ablage + "/" + BetreutenOrdnerName("Albers", "Anton", 3);
    odtSchreiben(albers + "/Jahresbericht_2026.odt", "Keine Besonderheiten.");
    const QVector<SuchOrdner> ordner = SuchDokumentOrdner(m(), ablage);
    const auto abgleichen = [&](SuchabgleichAuftrag a) {
        std::optional<SuchabgleichErgebnis> ergebnis;
        SuchindexAbgleich abgleich;
        EXPECT_TRUE(abgleich.starte(std::move(a), [&](const SuchabgleichErgebnis &e) { ergebnis = e; }));
        bisGemeldet(ergebnis);
        return ergebnis.value_or(SuchabgleichErgebnis{false, false, {}, "kein Ergebnis"});
    };
    SuchabgleichErgebnis e = abgleichen({pfad, SuchbareStellen(m()), ordner, false, {}});
    EXPECT_TRUE(e.neuAufgebaut);
    EXPECT_EQ(e.dokumentStand, SuchDokumentStand(ordner));
    const QByteArray stand = e.dokumentStand;
    e = abgleichen({pfad, {}, ordner, true, stand});
    EXPECT_FALSE(e.datenNoetig);
    EXPECT_FALSE(e.neuAufgebaut);
    odtSchreiben(albers + "/Vermoegensverzeichnis.odt", "Sparbuch");
    e = abgleichen({pfad, {}, ordner, true, stand});
    EXPECT_TRUE(e.datenNoetig);
    EXPECT_FALSE(e.neuAufgebaut);
    EXPECT_EQ(e.fehler, "");
    Suchindex index(pfad);
    EXPECT_TRUE(Suchen(index, m(), "Sparbuch", {3}).isEmpty());
    EXPECT_EQ(Suchen(index, m(), "Albers", {3}).size(), 1); // the index of the records kept whole
}

} // namespace
