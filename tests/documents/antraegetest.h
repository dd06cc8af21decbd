#pragma once
// Shared set-up for the tests of the two court letters: a program folder and a
// documents folder of their own per test, a fresh data module with one sample ward,
// a fixed clock, recorded messages and shell starts, and a stand-in office program.
#include <gtest/gtest.h>

#include "dataset/dataset.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "store/buchungszuordnung.h"
#include "store/kontaktdaten.h"
#include "store/kontobank.h"
#include "store/store.h"
#include "store/verguetungsdaten.h"
#include "dienste/filedialogs.h"
#include "datensaetze.h"
#include "testsupport.h"
#include "fakeservices.h"

#include "qstringprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

// Text of every paragraph (text:p) of a content part, in document order; line-break
// elements read as "\n". Fails the test when the part is not well-formed XML.
inline QStringList absatzTexte(const QString &xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    QString aktuell;
    int tiefe = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.qualifiedName() == QLatin1String("text:p")) {
            if (tiefe++ == 0)
                aktuell.clear();
        } else if (r.isEndElement() && r.qualifiedName() == QLatin1String("text:p")) {
            if (--tiefe == 0)
                out << aktuell;
        } else if (tiefe > 0 && r.isStartElement() && r.qualifiedName() == QLatin1String("text:line-break")) {
            aktuell += QLatin1Char('\n');
        } else if (tiefe > 0 && r.isCharacters()) {
            aktuell += r.text();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// The elements of a flat XML file (<Root><A>x</A>...</Root>) as name/text pairs.
inline QList<QPair<QString, QString>> elementeLesen(const QByteArray &bytes) {
    QList<QPair<QString, QString>> out;
    QXmlStreamReader r(bytes);
    r.readNextStartElement(); // root
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        out.append({name, r.readElementText()});
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

inline QString paketTeil(const QString &odt, const QString &teil) {
    QByteArray b = ZipReader(odt).read(teil);
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    return QString::fromUtf8(b);
}

// The permission bits of a file or folder (0600, 0700, ...); -1 when it is missing.
inline int dateiModus(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A save dialog that takes the proposed name in the folder it starts in, and logs.
class VorschlagDateiDialoge final : public FileDialogService {
public:
    VorschlagDateiDialoge() { setFileDialogService(this); }
    ~VorschlagDateiDialoge() override { setFileDialogService(nullptr); }
    QString saveFileName(const FileDialogRequest &request) override {
        log.append(request);
        return abbrechen ? QString() : request.initialFolder + "/" + request.proposedName;
    }
    QString openFileName(const FileDialogRequest &) override { return {}; }
    QList<FileDialogRequest> log;
    bool abbrechen = false;
};

class AntragTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 .replace('/', '_');
        basis = testsupport::freshDir(name);
        programm = basis + "/programm";
        QDir().mkpath(programm);
        setProgrammOrdnerForTesting(programm);
        // The letters' own tests look at the ODT and the message written at once; the
        // PDF beside it has tests of its own, which switch it on.
        SetzePdfMitspeichern(false);
        // Each test gets its own documents folder.
        qputenv("XDG_CONFIG_HOME", (basis + "/config").toLocal8Bit());
        QDir().mkpath(basis + "/config");
        QDir().mkpath(basis + "/Dokumente");
        QFile cfg(basis + "/config/user-dirs.dirs");
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(("XDG_DOCUMENTS_DIR=\"" + basis + "/Dokumente\"\n").toLocal8Bit());
        cfg.close();
        setClockForTesting(naiveDateTime(QDate(2026, 3, 5), QTime(14, 25, 1)));
        officeAttrappeEinrichten();
        meldungen.log.clear();
        dateiDialoge.log.clear();
        dateiDialoge.abbrechen = false;
        shellStarts.starts.clear();
        shellStarts.succeed = true;
        modul = std::make_unique<TDataModule3>();
    }
    void TearDown() override {
        // A conversion a test left running reports into this test's recorders.
        WarteAufPdfUmwandlungenForTesting(60000);
        modul.reset();
    }

    // An executable "soffice" that is never run (the shell is recorded).
    void officeAttrappeEinrichten() {
        const QString bin = basis + "/bin";
        QDir().mkpath(bin);
        office = bin + "/soffice";
        testsupport::writeAll(office, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setOfficeSuchorteForTesting(OfficeSuchorte{{bin}, basis + "/keine-wurzel"});
    }

    TDataModule3 &m() { return *modul; }

    // Ward 7 "Anna Müller" with court, residence, two assets and two accounts; ward 9
    // with an asset and an account of its own; the guardian's profile and login.
    void beispielDaten() {
        setzeSaetze(m().cdsBetreute, {{{"BetreuteID", 7}, {"Vorname", "Anna"}, {"Nachname", "Müller"},
                                       {"Geburtstag", QDate(1941, 3, 14)}},
                                      {{"BetreuteID", 9}, {"Vorname", "Zora"}, {"Nachname", "Zander"}}});
        setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 7}, {"Name", "Amtsgericht Köln"},
                                          {"NZS", "52 XVII 123/24"}, {"Strasse", "Luxemburger Straße 101"},
                                          {"PLZ", "50939"}, {"Ort", "Köln"}, {"BerichtVon", QDate(2025, 1, 1)},
                                          {"BerichtBis", QDate(2025, 12, 31)}},
                                         {{"AmtsgerichtID", 2}, {"BetreuteID", 9}, {"Name", "Amtsgericht Bonn"},
                                          {"NZS", "9 XVII 77/23"}}});
        setzeSaetze(m().cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 7}, {"Name", "Haus Rheinblick"},
                                          {"Typ", "Alten- und Pflegeheim"}}});
        setzeSaetze(m().cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 7}, {"Art", "Bargeld"}, {"Bezeichnung", "Barkasse"},
                                        {"Betrag", 85.5}, {"Beschreibung", "Im Heim verwahrt"}},
                                       {{"ID", 2}, {"BetreuteID", 9}, {"Art", "Bargeld"}, {"Bezeichnung", "Fremd"},
                                        {"Betrag", 1000.0}},
                                       {{"ID", 3}, {"BetreuteID", 7}, {"Art", "Lebensversicherung"},
                                        {"Bezeichnung", "Allianz Police 4711"}, {"Betrag", 7500.0}}});
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 7}, {"KontoArt", "Giro"},
                                     {"Kreditinstitut", "Sparkasse KölnBonn"}, {"IBAN", "DE89370400440532013000"},
                                     {"KontoStand", 1523.17}, {"Stichtag", QDate(2025, 12, 31)}},
                                    {{"KontoID", 2}, {"BetreuteID", 9}, {"KontoArt", "Giro"}, {"KontoStand", 50.0}},
                                    {{"KontoID", 3}, {"BetreuteID", 7}, {"KontoArt", "Spar"}, {"KontoStand", 4800.0}}});
        setzeSaetze(m().cdsUserDat, {{{"ID", 1}, {"Vorname", "Petra"}, {"Nachname", "Sommer"}, {"Strasse", "Hohe Straße 5"},
                                      {"PLZ", "50667"}, {"Ort", "Köln"}, {"Telefon", "0221 555123"},
                                      {"Mobil", "0171 5551234"}, {"Fax", "0221 555124"}}});
        setzeSaetze(m().cdsLogin, {{{"ID", 1}, {"Benutzer", "betreuerin"}, {"PasswortHash", "SHA256$salz$00"},
                                    {"SteuerNR", "214/5678/9012"}, {"SteuerID", "12 345 678 901"},
                                    {"Bank", "Sparkasse KölnBonn"}, {"IBAN", "DE12370501980012345678"},
                                    {"BIC", "COLSDE33XXX"}}});
        m().cdsBetreute->first();
        SyncAllDetailsToCurrentBetreute();
    }

    // The fee facts of ward 7 (Anna Müller): appointed on 14.11.2025 as the first
    // guardian, in a home, without means; the guardian in table C, from 2026 in Stufe 2.
    // Quarter 1 (15.11.2025–14.02.2026): 324,50 + 324,50 under the former law with its
    // supplement, then 275,00: 924,00 €.
    void verguetungsFakten() {
        const auto angabe = [this](int id, VerguetungsArt art, QDate ab, const QString &wert,
                                   const QString &gericht = {}, const QString &az = {}) {
            VerguetungsAngabe a;
            a.betreuteId = id;
            a.art = art;
            a.ab = ab;
            a.wert = wert;
            a.gericht = gericht;
            a.aktenzeichen = az;
            VerguetungsAngabeEintragen(m(), a);
        };
        angabe(0, VerguetungsArt::Stufe, QDate(2020, 1, 1), "C");
        angabe(0, VerguetungsArt::Stufe, QDate(2026, 1, 1), "2", "Amtsgericht Köln", "1 AR 7/25");
        angabe(7, VerguetungsArt::Erstbestellung, QDate(2025, 11, 14), {});
        angabe(7, VerguetungsArt::Bestellung, QDate(2025, 11, 14), {});
        angabe(7, VerguetungsArt::Aufenthalt, QDate(2025, 1, 1), "stationär");
        angabe(7, VerguetungsArt::Mittel, QDate(2025, 1, 1), "mittellos");
    }

    // For the reports of ward 7: appointed on 14.11.2025, notes on situation and health,
    // no contacts.
    void berichtsDaten() {
        setze(m().cdsAmtsgericht, "BetreuungSEIT", QDate(2025, 11, 14));
        setzeSaetze(m().cdsBericht, {{{"BetreuteID", 7}, {"Situation", "Lebt gern im Heim & malt."},
                                      {"Gesundheit", "Stabil"}}});
        setzeSaetze(KontakteDataset(m()), {});
    }

    // Account 1 of ward 7 with its bank: recorded 1.523,17 € on 31.12.2025, the pension
    // booked in two months, the home's bill and a refund once, each categorised.
    void berichtsBuchungen() {
        const auto am = [](int j, int mo, int t) { return QDateTime(QDate(j, mo, t), QTime(10, 0)); };
        setzeSaetze(m().cdsBuchgProtok, {{{"ID", 1}, {"RechnungID", 7}, {"Datum", am(2025, 12, 1)},
                                          {"Einnahme", 1200.0}, {"Text", "Rente"}},
                                         {{"ID", 2}, {"RechnungID", 7}, {"Datum", am(2025, 11, 20)},
                                          {"Ausgabe", 950.0}, {"Text", "Heim"}},
                                         {{"ID", 3}, {"RechnungID", 7}, {"Datum", am(2026, 1, 2)},
                                          {"Einnahme", 1200.0}, {"Text", "Rente"}},
                                         {{"ID", 4}, {"RechnungID", 7}, {"Datum", am(2026, 1, 5)},
                                          {"Einnahme", 45.0}, {"Text", "Rückzahlung AOK"}}});
        // The account's own name and its bank, each where it belongs.
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 7}, {"KontoArt", "Giro"}, {"Kreditinstitut", "Rente"},
                                     {"IBAN", "DE89370400440532013000"}, {"KontoStand", 1523.17},
                                     {"Stichtag", QDate(2025, 12, 31)}},
                                    {{"KontoID", 2}, {"BetreuteID", 9}, {"KontoArt", "Giro"}, {"KontoStand", 50.0}},
                                    {{"KontoID", 3}, {"BetreuteID", 7}, {"KontoArt", "Spar"}, {"KontoStand", 4800.0}}});
        setzeSaetze(KontoBankDataset(m()), {{{"KontoBankID", 1}, {"KontoID", 1}, {"Bank", "Sparkasse KölnBonn"}}});
        setzeSaetze(BuchungsZuordnungDataset(m()),
                    {{{"ZuordnungID", 1}, {"BuchungID", 1}, {"KontoID", 1}, {"Kategorie", "Rente"}},
                     {{"ZuordnungID", 2}, {"BuchungID", 2}, {"KontoID", 1}, {"Kategorie", "Heimkosten"}},
                     {{"ZuordnungID", 3}, {"BuchungID", 3}, {"KontoID", 1}, {"Kategorie", "Rente"}},
                     {{"ZuordnungID", 4}, {"BuchungID", 4}, {"KontoID", 1}, {"Kategorie", "Erstattungen"}}});
    }

    // Sets one field of the current record (an invalid value: null).
    static void setze(Dataset *ds, const QString &feld, const QVariant &wert) {
        ds->edit();
        ds->fieldByName(feld)->setValue(wert);
        ds->post();
    }

    // Hostile text in each field of `faelle` (members `dataset` and `feld`) in turn, each
    // time on fresh sample data: `erstelle(fall, content)` writes the document and reads
    // back its content part. The text comes out escaped as every document escapes it (a
    // control character dropped), and a paragraph reads `lesbar`.
    template <class Fall, std::size_t N, class Erstelle>
    void boeserTextInJedemFeld(const Fall (&faelle)[N], const QString &boese, const QString &lesbar,
                               Erstelle erstelle) {
        for (const Fall &f : faelle) {
            SCOPED_TRACE(f.feld);
            TearDown();
            SetUp();
            beispielDaten();
            setze(m().*f.dataset, f.feld, boese);
            QString content;
            erstelle(f, content);
            if (HasFatalFailure())
                return;
            EXPECT_TRUE(content.contains("A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;")) << content.toStdString();
            const QStringList absaetze = absatzTexte(content);
            EXPECT_TRUE(std::any_of(absaetze.cbegin(), absaetze.cend(), [&](const QString &a) { return a.contains(lesbar); }))
                << absaetze.join('|').toStdString();
        }
    }

    static QStringList dateienIn(const QString &ordner) {
        return QDir(ordner).entryList(QDir::Files, QDir::Name);
    }

    RecordingMessages meldungen;
    RecordingShell shellStarts;
    VorschlagDateiDialoge dateiDialoge;
    std::unique_ptr<TDataModule3> modul;
    QString basis, programm, office;
};
