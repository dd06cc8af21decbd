// A data folder of the program's Windows version: the bank fields hold blobs of the
// Windows data protection service. "Von Windows übernehmen..." opens them with the
// old account's key folder and password and writes them under this program's key,
// all or nothing.
#include "app/vonwindows.h"
#include "protect/protect.h"

#include "dataset/datapacket.h"
#include "store/betreutesync.h"
#include "store/datafiles.h"
#include "schutzmodul.h"
#include "../windowsschutz/schluesseldateien.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>

namespace {

struct Konto {
    const char *hauptschluessel, *passwort, *sid, *blob;
    QString klartext;
};
const Konto kKontoA{"ba76b33f-4b97-4e97-9603-7865fb972cec", "fuffa", "S-1-5-21-2128076315-4144300488-3078399761-1001",
                    "blob_A1_win81_ubersecret.bin", "UberSecret"};
const Konto kKontoB{"9fb6442f-626a-4980-9c85-d238be955b3c", "tutu", "S-1-5-21-583907252-1547161642-682003330-1001",
                    "blob_B1_xp_this_is_for_real.bin", "This is for real !"};

QByteArray testBlob(const char *name) { return testsupport::readAll(testsupport::testDataDir() + "/dpapi/" + name); }

// As the Windows version wrote a protected value: Base64 in lines of 76, CR LF between.
QString windowsWert(const QByteArray &blob) {
    const QByteArray b64 = blob.toBase64();
    QStringList zeilen;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        zeilen << QString::fromLatin1(b64.mid(i, 76));
    return ENC_PREFIX + zeilen.join("\r\n");
}

class WindowsUebernahme : public SchutzMitDatenmodul {
protected:
    // The old account's Protect folder, as copied from the Windows computer.
    QString protectOrdner(const Konto &konto) {
        const QString ordner = testsupport::freshDir("alter-computer") + "/Protect/" + konto.sid;
        QDir().mkpath(ordner);
        QFile::copy(testsupport::testDataDir() + "/dpapi/masterkey_" + konto.hauptschluessel + ".bin",
                    ordner + "/" + konto.hauptschluessel);
        testsupport::writeAll(ordner + "/Preferred", QByteArray(24, '\x01'));
        return ordner;
    }

    // Two wards; every bank field of Finanzen holds `finanzen`, every account IBAN
    // `konten` (BICs empty), the institution a plain IBAN and the login a value sealed
    // by Kuravio on another computer. Written as the Windows version left them, then
    // loaded by a new start.
    void windowsDatenordner(const QString &finanzen, const QString &konten) {
        TDataModule3 &m = *module;
        for (const char *name : {"Erste", "Zweite"}) {
            m.cdsBetreute->append();
            m.cdsBetreute->fieldByName("Nachname")->setValue(QString(name));
            m.cdsBetreute->post();
            const int ward = m.cdsBetreute->fieldByName("BetreuteID")->asInteger();
            m.cdsFinanzen->append();
            m.cdsFinanzen->fieldByName("BetreuteID")->setValue(ward);
            for (const char *f : kFinanzenFelder)
                m.cdsFinanzen->fieldByName(f)->setValue(finanzen);
            m.cdsFinanzen->post();
            for (int k = 0; k < 2; ++k) {
                m.cdsKonten->append();
                m.cdsKonten->fieldByName("BetreuteID")->setValue(ward);
                m.cdsKonten->fieldByName("IBAN")->setValue(konten);
                m.cdsKonten->post();
            }
            m.cdsEinrichtung->append();
            m.cdsEinrichtung->fieldByName("BetreuteID")->setValue(ward);
            m.cdsEinrichtung->fieldByName("VerwahrIBAN")->setValue(QString("DE-klar-%1").arg(ward));
            m.cdsEinrichtung->post();
        }
        useAccount(testsupport::freshDir("kuravio-anderswo"));
        const QString fremd = DPAPIEncryptString("Benutzer von anderswo");
        useAccount(testsupport::freshDir("account"));
        m.cdsLogin->append();
        m.cdsLogin->fieldByName("Benutzer")->setValue(fremd);
        m.cdsLogin->post();
        m.cdsBetreute->first();
        SyncAllDetailsToCurrentBetreute();
        ASSERT_TRUE(SaveAllData());
        neuerStart();
        msgs.log.clear();
    }

    void uebernehmen(const QString &ordner, const QString &passwort, const QString &sid = {}) {
        setWindowsAbfrageForTesting([=](QWidget *) { return WindowsUebernahmeAngaben{ordner, sid, passwort}; });
        VonWindowsUebernehmenClick(nullptr);
    }

    QList<const Dataset *> bank() const {
        return {module->cdsFinanzen, module->cdsKonten, module->cdsLogin, module->cdsEinrichtung};
    }

    // Every file below the test's sandbox (data folder, its backups, home, temporary
    // folder) that contains `text`.
    static QStringList dateienMit(const QByteArray &text) {
        QStringList gefunden;
        QDirIterator it(testsupport::sandboxDir(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString datei = it.next();
            if (testsupport::readAll(datei).contains(text))
                gefunden << datei;
        }
        return gefunden;
    }

    static QMap<QString, QByteArray> alleDateien(const QString &ordner) {
        QMap<QString, QByteArray> dateien;
        QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString datei = it.next();
            dateien.insert(datei, testsupport::readAll(datei));
        }
        return dateien;
    }

};

class WindowsUebernahmeJeKonto : public WindowsUebernahme, public ::testing::WithParamInterface<const Konto *> {};

TEST_P(WindowsUebernahmeJeKonto, OeffnetJedenWertUndSchreibtIhnMitDemEigenenSchluessel) {
    const Konto &konto = *GetParam();
    const QString wert = windowsWert(testBlob(konto.blob));
    windowsDatenordner(wert, wert);
    const QString ordner = protectOrdner(konto);

    // After loading, the notice counts the Windows values and names the command.
    EXPECT_EQ(ZaehleWindowsWerte(module->cdsFinanzen), 12);
    const QString warnung = MeldungUngeoeffneteWerte(bank());
    EXPECT_TRUE(warnung.contains("- Finanzen (Bankzugang): 12 Felder (unter Windows geschützt)\n- Konten: 4 Felder "
                                 "(unter Windows geschützt)\n- Login: 1 Feld\n"))
        << warnung.toStdString();
    EXPECT_TRUE(warnung.contains("16 Felder wurden von der Windows-Version des Programms"));
    EXPECT_TRUE(warnung.contains("\"Backup\" mit \"Von Windows übernehmen...\""));
    EXPECT_TRUE(warnung.contains("\"Schlüssel wiederherstellen...\"")); // for the login value

    uebernehmen(ordner, konto.passwort);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Message);
    EXPECT_EQ(msgs.log[0].text,
              "Von Windows übernommen:\n\n- Finanzen (Bankzugang): 12 Werte geöffnet\n- Konten: 4 Werte geöffnet\n\n"
              "Die Werte sind jetzt mit dem Schlüssel dieses Computers geschützt gespeichert.\n\n"
              "Weiter geschützt bleiben, weil sie nicht unter Windows, sondern von Kuravio auf einem anderen Computer "
              "geschützt wurden:\n- Login: 1 Wert\nDiese öffnet im Menü \"Backup\" \"Schlüssel wiederherstellen...\" "
              "mit der Schlüsselsicherung jenes Computers.\n\n"
              "Bitte jetzt im Menü \"Backup\" mit \"Schlüssel sichern...\" eine Schlüsselsicherung anlegen.");
    EXPECT_EQ(module->cdsKonten->recordCount(), 2); // the view is as before

    // A new start opens every value with this program's key.
    neuerStart();
    for (Dataset *ds : {module->cdsFinanzen, module->cdsKonten}) {
        const DataPacket p = ds->toPacket();
        int geoeffnet = 0;
        for (int c = 0; c < p.fields.size(); ++c)
            if (IstSensiblesFeldName(ds->name(), p.fields[c].name))
                for (const auto &row : p.rows)
                    if (!row[c].toString().isEmpty()) {
                        EXPECT_EQ(row[c].toString(), konto.klartext) << ds->name().toStdString();
                        ++geoeffnet;
                    }
        EXPECT_EQ(geoeffnet, ds == module->cdsFinanzen ? 12 : 4);
    }
    EXPECT_EQ(module->cdsEinrichtung->fieldByName("VerwahrIBAN")->asString().left(8), "DE-klar-");
    EXPECT_EQ(ZaehleWindowsWerte(module->cdsFinanzen) + ZaehleWindowsWerte(module->cdsKonten), 0);
    EXPECT_EQ(MeldungUngeoeffneteWerte(bank()).left(120),
              MeldungUngeoeffneteWerte({module->cdsLogin}).left(120)); // only the login value is left
    EXPECT_FALSE(MeldungUngeoeffneteWerte(bank()).contains("Von Windows"));

    // No plain value and no password in any file: data folder, backups, home, temp.
    EXPECT_EQ(dateienMit(konto.klartext.toUtf8()), QStringList());
    EXPECT_EQ(dateienMit(QByteArray(konto.passwort)), QStringList());
    for (const RecordedMessage &m : std::as_const(msgs.log))
        EXPECT_FALSE(m.text.contains(konto.passwort));
}

INSTANTIATE_TEST_SUITE_P(Konten, WindowsUebernahmeJeKonto, ::testing::Values(&kKontoA, &kKontoB),
                         [](const auto &info) { return info.param == &kKontoA ? "Windows81" : "WindowsXP"; });

// Each failure: its own message, nothing changed in memory or in any file.
TEST_F(WindowsUebernahme, EinWertDerNichtAufgehtAendertNichts) {
    const QByteArray a1 = testBlob(kKontoA.blob);
    QByteArray a1Kaputt = a1;
    a1Kaputt[0x95] = char(a1Kaputt.at(0x95) ^ 0x10);
    const struct {
        const char *name;
        QString konten, passwort, sid;
        bool schluesselKaputt;
        QString meldung;
    } faelle[] = {
        {"falsches Passwort", windowsWert(a1), "fuffa2", {}, false,
         "- Finanzen (Bankzugang): 12 Werte. Das Windows-Passwort ist falsch, oder die SID gehört nicht zu diesem "
         "Windows-Konto.\n- Konten: 4 Werte. Das Windows-Passwort ist falsch"},
        {"falsche SID", windowsWert(a1), "fuffa", "S-1-5-21-2128076315-4144300488-3078399761-1002", false,
         "- Konten: 4 Werte. Das Windows-Passwort ist falsch, oder die SID gehört nicht zu diesem Windows-Konto.\n"},
        {"Schlüssel fehlt", windowsWert(testBlob(kKontoB.blob)), "fuffa", {}, false,
         "- Konten: 4 Werte. Der Windows-Schutzschlüssel dazu liegt nicht im gewählten Ordner (ein anderes "
         "Windows-Konto, oder der Ordner wurde nicht vollständig kopiert).\n"},
        {"Wert beschädigt", windowsWert(a1Kaputt), "fuffa", {}, false,
         "- Konten: 4 Werte. Der gespeicherte Wert ist beschädigt.\n"},
        {"Schlüsseldatei beschädigt", windowsWert(a1), "fuffa", {}, true,
         "- Finanzen (Bankzugang): 12 Werte. Die Datei des Windows-Schutzschlüssels dazu ist beschädigt.\n"},
    };
    QString bisher = "DE-vorher";
    windowsDatenordner(windowsWert(a1), bisher);
    const QString ordner = protectOrdner(kKontoA);
    const QString mkDatei = ordner + "/" + kKontoA.hauptschluessel;
    const QByteArray mk = testsupport::readAll(mkDatei);
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.name);
        // The account values of this case, written as the Windows version left them.
        ErsetzeSensibleWerte(module->cdsKonten, {{bisher, f.konten}});
        bisher = f.konten;
        ASSERT_TRUE(SaveAllData());
        neuerStart();
        if (f.schluesselKaputt) {
            // The key file has a flipped byte; a second key of the account opens with
            // the password, so the password is known to be right.
            QByteArray kaputt = mk, zwilling = mk;
            kaputt[0x80 + 0x50] = char(kaputt.at(0x80 + 0x50) ^ 0x01);
            testsupport::writeAll(mkDatei, kaputt);
            const QByteArray guid = "0a0b0c0d-0000-4000-8000-000000000001";
            for (int i = 0; i < guid.size(); ++i)
                zwilling[0x0C + 2 * i] = guid.at(i);
            testsupport::writeAll(ordner + "/" + guid, zwilling);
        }
        const auto daten = alleDateien(DataDir());
        const auto schluessel = alleDateien(ordner);
        const DataPacket finanzen = module->cdsFinanzen->toPacket(), konten = module->cdsKonten->toPacket();
        msgs.log.clear();

        uebernehmen(ordner, f.passwort, f.sid);
        ASSERT_EQ(msgs.log.size(), 1);
        EXPECT_EQ(msgs.log[0].kind, RecordedMessage::Error);
        EXPECT_TRUE(msgs.log[0].text.startsWith("Von Windows wurde nichts übernommen; es wurde nichts verändert.\n\n"
                                                "Diese Werte konnten nicht geöffnet werden:\n"))
            << msgs.log[0].text.toStdString();
        EXPECT_TRUE(msgs.log[0].text.contains(f.meldung)) << msgs.log[0].text.toStdString();
        EXPECT_FALSE(msgs.log[0].text.contains(f.passwort));
        EXPECT_EQ(alleDateien(DataDir()), daten);
        EXPECT_EQ(alleDateien(ordner), schluessel);
        EXPECT_EQ(module->cdsFinanzen->toPacket().rows, finanzen.rows);
        EXPECT_EQ(module->cdsKonten->toPacket().rows, konten.rows);
        EXPECT_EQ(module->cdsFinanzen->changeCount() + module->cdsKonten->changeCount(), 0);
        testsupport::writeAll(mkDatei, mk);
        QFile::remove(ordner + "/0a0b0c0d-0000-4000-8000-000000000001");
    }
}

// The folder's total work limit ends a wrong password at once, and the message names it.
TEST_F(WindowsUebernahme, ArbeitsgrenzeWirdGenannt) {
    windowsDatenordner(windowsWert(testBlob(kKontoA.blob)), "");
    const QString ordner = protectOrdner(kKontoA);
    zehnSchluesseldateien(ordner, kKontoA.hauptschluessel, 5'000'000);
    const auto daten = alleDateien(DataDir());
    uebernehmen(ordner, "falsch");
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("- Finanzen (Bankzugang): 12 Werte. Die Schlüsseldateien des Ordners "
                                          "verlangen zusammen mehr als 4.000.000 Rechenrunden"))
        << msgs.log[0].text.toStdString();
    EXPECT_EQ(alleDateien(DataDir()), daten);
}

// Ten planted key files of a million rounds each keep the opening busy for seconds: a
// progress bar with "Abbrechen" stands over the window meanwhile, the window's own
// events go on, and "Abbrechen" ends it with nothing changed and a message saying so.
TEST_F(WindowsUebernahme, FortschrittMitAbbrechenAendertNichts) {
    const QByteArray a1 = testBlob(kKontoA.blob);
    windowsDatenordner(windowsWert(a1), windowsWert(a1));
    const QString ordner = protectOrdner(kKontoA);
    zehnSchluesseldateien(ordner, kKontoA.hauptschluessel, 1'000'000);
    const auto daten = alleDateien(DataDir());
    const DataPacket finanzen = module->cdsFinanzen->toPacket(), konten = module->cdsKonten->toPacket();

    QString titel, knopf;
    bool modal = false;
    int stand = 0, blicke = 0;
    QTimer schauen;
    QObject::connect(&schauen, &QTimer::timeout, [&] {
        ++blicke; // the window's events go on while the keys are worked on
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "WindowsFortschritt" || dialog->value() <= 0)
            return;
        titel = dialog->windowTitle();
        modal = dialog->isModal();
        stand = dialog->value();
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isVisible()) {
                knopf = b->text();
                b->click();
            }
        schauen.stop();
    });
    schauen.start(10);
    // A wrong password: without "Abbrechen" every planted file would be worked on up to
    // the folder's limit, and the message would name that.
    uebernehmen(ordner, "falsch");
    schauen.stop();

    EXPECT_EQ(titel, "Von Windows übernehmen");
    EXPECT_EQ(knopf, "Abbrechen");
    EXPECT_TRUE(modal);
    EXPECT_GT(stand, 0);
    EXPECT_LT(stand, 1000);
    EXPECT_GT(blicke, 1);
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_EQ(msgs.log[0].text, "Die Übernahme von Windows wurde abgebrochen. Von Windows wurde nichts übernommen; "
                                "es wurde nichts verändert.");
    EXPECT_EQ(alleDateien(DataDir()), daten);
    EXPECT_EQ(module->cdsFinanzen->toPacket().rows, finanzen.rows);
    EXPECT_EQ(module->cdsKonten->toPacket().rows, konten.rows);
    EXPECT_EQ(module->cdsFinanzen->changeCount() + module->cdsKonten->changeCount(), 0);

    // Stopped at the very end, with every value opened by the right password: still
    // nothing is taken over.
    std::atomic<bool> halt{false};
    WindowsUebernahmeAufsicht aufsicht;
    aufsicht.abbrechen = &halt;
    aufsicht.ausfuehren = [&](const std::function<void()> &schritt) {
        schritt();
        halt = true;
    };
    WindowsUebernahmeAngaben angaben{ordner, {}, "fuffa"};
    const WindowsUebernahmeErgebnis e = WindowsWerteUebernehmen(
        {module->cdsFinanzen, module->cdsKonten, module->cdsLogin, module->cdsEinrichtung}, DataDir(), angaben, aufsicht);
    EXPECT_FALSE(e.geschrieben);
    EXPECT_TRUE(e.abgebrochen);
    EXPECT_TRUE(angaben.passwort.isEmpty());
    EXPECT_EQ(alleDateien(DataDir()), daten);
    EXPECT_EQ(module->cdsFinanzen->toPacket().rows, finanzen.rows);
    EXPECT_EQ(module->cdsKonten->toPacket().rows, konten.rows);
}

TEST_F(WindowsUebernahme, OrdnerOderSidUnbrauchbarUndPasswortGewischt) {
    windowsDatenordner(windowsWert(testBlob(kKontoA.blob)), "");
    const QString ordner = protectOrdner(kKontoA);
    const auto daten = alleDateien(DataDir());

    const QString protect = QFileInfo(ordner).absolutePath();
    WindowsUebernahmeAngaben angaben{QFileInfo(protect).absolutePath(), {}, "fuffa"};
    WindowsUebernahmeErgebnis e = WindowsWerteUebernehmen({module->cdsFinanzen}, DataDir(), angaben);
    EXPECT_FALSE(e.geschrieben);
    EXPECT_TRUE(e.meldung.startsWith("Der Name des gewählten Ordners ist keine SID eines Windows-Kontos: "))
        << e.meldung.toStdString();
    EXPECT_TRUE(angaben.passwort.isEmpty());

    // The Protect folder itself: its one SID folder is meant.
    angaben = {protect, {}, "fuffa2"};
    e = WindowsWerteUebernehmen({module->cdsFinanzen}, DataDir(), angaben);
    EXPECT_TRUE(e.meldung.contains("Das Windows-Passwort ist falsch")) << e.meldung.toStdString();
    EXPECT_TRUE(angaben.passwort.isEmpty());
    EXPECT_EQ(alleDateien(DataDir()), daten);

    angaben = {testsupport::freshDir("leer"), kKontoA.sid, "fuffa"};
    e = WindowsWerteUebernehmen({module->cdsFinanzen}, DataDir(), angaben);
    EXPECT_TRUE(e.meldung.startsWith("Im Ordner liegen keine Windows-Schutzschlüssel:")) << e.meldung.toStdString();
    EXPECT_TRUE(angaben.passwort.isEmpty());

    // Typed SID, folder named otherwise: opens.
    const QString umbenannt = testsupport::freshDir("umbenannt") + "/Schluessel";
    QDir().rename(ordner, umbenannt);
    angaben = {umbenannt, kKontoA.sid, "fuffa"};
    e = WindowsWerteUebernehmen({module->cdsFinanzen}, DataDir(), angaben);
    EXPECT_TRUE(e.geschrieben) << e.meldung.toStdString();
    EXPECT_TRUE(angaben.passwort.isEmpty());
    EXPECT_EQ(module->cdsFinanzen->fieldByName("GiroIBAN")->asString(), "UberSecret");
    EXPECT_NE(alleDateien(DataDir()), daten);

    // Nothing Windows left: said so, nothing written.
    const auto danach = alleDateien(DataDir());
    angaben = {umbenannt, kKontoA.sid, "fuffa"};
    e = WindowsWerteUebernehmen({module->cdsFinanzen}, DataDir(), angaben);
    EXPECT_FALSE(e.geschrieben);
    EXPECT_TRUE(e.meldung.startsWith("In den Daten gibt es keine Bankdaten oder Zugangsdaten, die unter Windows"));
    EXPECT_EQ(alleDateien(DataDir()), danach);
}

} // namespace
