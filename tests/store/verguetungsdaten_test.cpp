// The facts of the fees in their own file: entered, saved, read back after a restart
// into the plain case with the defaults from the court and residence records, and
// read without touching any dataset's cursor, filter or pending edit.
#include "qstringprint.h"
#include "storetest.h"

#include "store/fristenliste.h"
#include "store/verguetungsdaten.h"

#include <optional>
#include "akte/kategorien.h"

#include <QDir>
#include <sys/stat.h>
#include <QMap>

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }

class VerguetungsDaten : public StoreTest {
protected:
    void angabe(int betreute, VerguetungsArt art, const char *ab, const QString &wert = {}) {
        VerguetungsAngabe a;
        a.betreuteId = betreute;
        a.art = art;
        a.ab = d(ab);
        a.wert = wert;
        if (art == VerguetungsArt::Stufe) {
            a.gericht = QStringLiteral("Amtsgericht Köln");
            a.aktenzeichen = QStringLiteral("1 AR 7/25");
        }
        EXPECT_GT(VerguetungsAngabeEintragen(m(), a), 0);
    }

    // Albers (3): appointed on 31.01.2026 by the court record only, lives in a home named
    // in the residence record. Zander (17): all facts entered, moves into a home on 20.03.
    void akten() {
        zweiBetreute();
        setzeSaetze(m().cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 3}, {"Name", "AG Köln"}, {"BetreuungSEIT", d("31.01.2026")}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 17}, {"Name", "AG Bonn"}, {"BetreuungSEIT", d("01.01.2026")}}});
        setzeSaetze(m().cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 3}, {"Name", "Haus am See"},
                                          {"WohntSeit", d("01.06.2025")}}});
    }
    int antragEintragen(int betreute, const char *ab, const char *bis, const char *nummer, const char *datum,
                        qint64 cent) {
        VerguetungsAngabe antrag;
        antrag.betreuteId = betreute;
        antrag.art = VerguetungsArt::Antrag;
        antrag.ab = d(ab);
        antrag.bis = d(bis);
        antrag.wert = QString::fromLatin1(nummer);
        antrag.datum = d(datum);
        antrag.betrag = akte::Geld::ausCent(cent);
        return VerguetungsAngabeEintragen(m(), antrag);
    }
    // Zander's guardianship marked ended in the ward's record.
    void zanderBeendet() {
        Dataset *b = m().cdsBetreute;
        ASSERT_TRUE(b->locate("BetreuteID", 17));
        b->edit();
        b->fieldByName("Aktiv")->setValue(false);
        b->post();
    }
    // Zander's first quarter, claimed on 20.04.2026.
    int antragFuerZander() { return antragEintragen(17, "16.01.2026", "15.04.2026", "V-2026-0001", "20.04.2026", 115900); }
    void zweiFaelle() {
        if (m().cdsAmtsgericht->isEmpty())
            akten();
        angabe(0, VerguetungsArt::Stufe, "01.01.2026", "2");
        angabe(3, VerguetungsArt::Erstbestellung, "31.01.2026");
        angabe(3, VerguetungsArt::Mittel, "31.01.2026", "mittellos");
        angabe(17, VerguetungsArt::Erstbestellung, "15.01.2026");
        angabe(17, VerguetungsArt::Bestellung, "15.01.2026"); // the court record's date is older
        angabe(17, VerguetungsArt::Aufenthalt, "15.01.2026", "andere Wohnform");
        angabe(17, VerguetungsArt::Aufenthalt, "20.03.2026", QString::fromUtf8("stationär"));
        angabe(17, VerguetungsArt::Mittel, "15.01.2026", "nicht mittellos");
    }
};

} // namespace

TEST_F(VerguetungsDaten, AngabenInEigenerDateiUeberstehenDenNeustart) {
    akten();
    SaveAllData();
    const auto fallDateien = [this] {
        QMap<QString, QByteArray> m;
        for (const QString &name : QDir(daten).entryList(QDir::Files))
            if (!name.contains("_backup_") && name != "cdsVerguetung.xml")
                m.insert(name, testsupport::readAll(daten + name));
        return m;
    };
    const QMap<QString, QByteArray> vorher = fallDateien();
    ASSERT_TRUE(vorher.contains("cdsAmtsgericht.xml"));
    zweiFaelle();
    antragFuerZander();
    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo(daten + "cdsVerguetung.xml").isFile());
    EXPECT_EQ(fallDateien(), vorher); // the case files stay as they were

    modul.reset();
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    const std::map<int, akte::VerguetungsFall> faelle = VerguetungsFaelleLesen(m());
    ASSERT_EQ(faelle.size(), 2u);

    const akte::VerguetungsFall &albers = faelle.at(3);
    EXPECT_EQ(albers.eigeneBestellung, d("31.01.2026"));
    ASSERT_EQ(albers.aufenthalt.size(), 1u);
    EXPECT_EQ(albers.aufenthalt[0].ab, d("01.06.2025"));
    EXPECT_EQ(albers.aufenthalt[0].wert, akte::Aufenthalt::Stationaer);
    ASSERT_EQ(albers.stufen.size(), 1u);
    EXPECT_EQ(albers.stufen[0].aktenzeichen, "1 AR 7/25");
    const akte::Verguetung va = akte::VerguetungBerechnen(albers, d("01.02.2026"), d("28.02.2026"));
    ASSERT_TRUE(va.ok()) << va.fehler.join('\n').toStdString();
    ASSERT_EQ(va.monate.size(), 1u);
    EXPECT_EQ(va.monate[0].teile[0].schluessel, QString::fromUtf8("2026 / Stufe 2 / Monat 1–12 / stationär / mittellos"));
    EXPECT_EQ(va.monate[0].betrag.cent(), 27500);

    // 427,00 + 427,00, then the home at the end of month 3: 305,00.
    const akte::Verguetung vz = akte::VerguetungBerechnen(faelle.at(17), d("16.01.2026"), d("15.04.2026"));
    ASSERT_TRUE(vz.ok()) << vz.fehler.join('\n').toStdString();
    ASSERT_EQ(vz.quartale.size(), 1u);
    EXPECT_EQ(vz.quartale[0].summe.cent(), 115900);

    bool gefunden = false;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m()))
        if (a.art == VerguetungsArt::Antrag) {
            gefunden = true;
            EXPECT_EQ(a.wert, "V-2026-0001");
            EXPECT_EQ(a.betrag.cent(), 115900);
            EXPECT_EQ(a.bis, d("15.04.2026"));
            EXPECT_EQ(a.datum, d("20.04.2026"));
        }
    EXPECT_TRUE(gefunden);
}

TEST_F(VerguetungsDaten, LesenLaesstCursorFilterUndOffeneBearbeitungStehen) {
    zweiFaelle();
    Dataset *gericht = m().cdsAmtsgericht; // follows the current ward (the link)
    const int gerichtZeile = gericht->recNo();
    gericht->edit();
    gericht->fieldByName("Name")->setValue(QStringLiteral("AG Siegburg"));
    Dataset *angaben = VerguetungDataset(m());
    angaben->setFilter(QStringLiteral("BetreuteID = 17"));
    angaben->setFiltered(true);
    angaben->setRecNo(3);
    Dataset *einrichtung = m().cdsEinrichtung;
    einrichtung->first();

    const auto faelle = VerguetungsFaelleLesen(m());
    EXPECT_EQ(faelle.size(), 2u);
    EXPECT_EQ(faelle.at(17).aufenthalt.size(), 2u); // the filter hides nothing from the reading

    EXPECT_EQ(gericht->state(), DatasetState::Edit);
    EXPECT_EQ(gericht->recNo(), gerichtZeile);
    EXPECT_EQ(gericht->fieldByName("Name")->asString(), "AG Siegburg");
    EXPECT_TRUE(angaben->isFiltered());
    EXPECT_EQ(angaben->recNo(), 3);
    EXPECT_EQ(angaben->recordCount(), 5);
    EXPECT_EQ(einrichtung->recNo(), 1);
}

TEST_F(VerguetungsDaten, OhneGerichtsakteUndAngabenFehltDieBestellung) {
    zweiBetreute();
    angabe(3, VerguetungsArt::Mittel, "01.01.2026", "mittellos");
    angabe(3, VerguetungsArt::Aufenthalt, "01.01.2026", "anders"); // unknown value: no residence
    const akte::VerguetungsFall f = VerguetungsFallLesen(m(), 3);
    EXPECT_TRUE(f.aufenthalt.empty());
    const akte::Verguetung v = akte::VerguetungBerechnen(f, d("01.01.2026"), d("31.03.2026"));
    EXPECT_FALSE(v.ok());
    EXPECT_TRUE(v.fehler.join('\n').contains("eigenen Bestellung fehlt"));
    // The overview says so instead of leaving the ward out.
    const auto zeilen = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), {}, akte::VerguetungsTabellen::mitgeliefert(),
                                                       d("01.06.2026"));
    ASSERT_EQ(zeilen.size(), 1);
    EXPECT_EQ(zeilen[0].betreuteId, 3);
    EXPECT_EQ(zeilen[0].status, "Angaben fehlen");
    EXPECT_TRUE(zeilen[0].fehler.join('\n').contains("eigenen Bestellung fehlt"));
}

TEST_F(VerguetungsDaten, UebersichtZeigtJedesQuartalEinmalMitStand) {
    zweiFaelle();
    angabe(17, VerguetungsArt::Amtsende, "30.11.2026");
    const int id = antragFuerZander();
    ASSERT_TRUE(VerguetungsAntragBezahlt(m(), id, d("12.05.2026"), akte::Geld::ausCent(115900)));
    EXPECT_FALSE(VerguetungsAntragBezahlt(m(), id - 1, d("12.05.2026"), akte::Geld::ausCent(1))); // not a claim

    const auto zeilen = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), VerguetungsAngabenLesen(m()),
                                                       akte::VerguetungsTabellen::mitgeliefert(), d("10.08.2026"));
    QStringList ist;
    for (const VerguetungsQuartalZeile &z : zeilen)
        ist << QStringLiteral("%1 %2 %3 %4").arg(z.betreuteId).arg(z.quartal.nummer).arg(akte::datumText(z.quartal.bis), z.status);
    // Albers from 31.01.2026: quarters end 30.04., 31.07., 31.10.; Zander from 15.01.2026.
    EXPECT_EQ(ist, (QStringList{"3 1 30.04.2026 fällig", "3 2 31.07.2026 fällig", "3 3 31.10.2026 läuft",
                                "17 1 15.04.2026 bezahlt", "17 2 15.07.2026 fällig", "17 3 15.10.2026 läuft"}));
    EXPECT_EQ(zeilen[3].antragNummer, "V-2026-0001");
    EXPECT_EQ(zeilen[3].bezahltBetrag.cent(), 115900);

    // Fifteen months after the end of Albers' first quarter, it is lost; shortly before, it warns.
    const auto spaet = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), VerguetungsAngabenLesen(m()),
                                                      akte::VerguetungsTabellen::mitgeliefert(), d("15.07.2027"));
    EXPECT_EQ(spaet[0].status, "erlischt bald"); // lapses with the end of 30.07.2027
    const auto danach = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), VerguetungsAngabenLesen(m()),
                                                       akte::VerguetungsTabellen::mitgeliefert(), d("31.07.2027"));
    EXPECT_EQ(danach[0].status, "erloschen");
}

TEST_F(VerguetungsDaten, EigeneTabellenWerdenVerwendetUndFehlerhafteGenannt) {
    EXPECT_EQ(VerguetungsTabellenLaden().schreiben(), akte::VerguetungsTabellen::mitgeliefert().schreiben());
    akte::VerguetungsTabellen eigene = akte::VerguetungsTabellen::mitgeliefert();
    eigene.tabellen[0].zeilen[3].betrag[0] = akte::Geld::ausCent(13100);
    EigeneVerguetungsTabellenSpeichern(eigene);
    EXPECT_EQ(QFileInfo(EigeneVerguetungsTabellenDatei()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(VerguetungsTabellenLaden().tabellen[0].zeilen[3].betrag[0].cent(), 13100);

    testsupport::writeAll(EigeneVerguetungsTabellenDatei(), "{\"tabellen\": 5");
    try {
        VerguetungsTabellenLaden();
        ADD_FAILURE() << "eine fehlerhafte eigene Tabelle darf nicht still übergangen werden";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains("Verguetungstabellen.json")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("fehlerhaft")) << e.text().toStdString();
    }
}

// The own tables are a file of the data folder: a link at its name is not read through
// and a FIFO there is not waited on; either is named, never the shipped amounts instead.
TEST_F(VerguetungsDaten, EigeneTabellenNichtDurchVerknuepfungOderFifo) {
    const QString datei = EigeneVerguetungsTabellenDatei();
    const QString anderswo = QDir(PortableDataDir()).filePath("../Tabellen.json");
    testsupport::writeAll(anderswo, akte::VerguetungsTabellen::mitgeliefert().schreiben());
    ASSERT_TRUE(QFile::link(anderswo, datei));
    const auto abgelehnt = [&](const char *was) {
        try {
            VerguetungsTabellenLaden();
            ADD_FAILURE() << was << " wurde gelesen";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains("Verguetungstabellen.json")) << e.text().toStdString();
        }
    };
    abgelehnt("die Verknüpfung");
    ASSERT_TRUE(QFile::remove(datei));
    ASSERT_EQ(::mkfifo(QFile::encodeName(datei).constData(), 0600), 0);
    abgelehnt("das FIFO");
}

// The period of a fee entry without the amount after it.
QString zeitraumOhneBetrag(const FristEintrag &e) { return e.zeitraum.section(QStringLiteral(", "), 0, 0); }

TEST_F(VerguetungsDaten, GestellterAntragNimmtDieGesetzlicheFristAusDerListe) {
    zweiFaelle();
    const auto verguetungsFrist = [](const QDate &heute) -> std::optional<FristEintrag> {
        for (const FristEintrag &e : FristenImZeitraum(heute))
            if (e.betreuteId == 3 && e.art == FristArt::Verguetung && e.bezug == d("30.04.2026"))
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(verguetungsFrist(d("05.05.2026")).has_value());
    EXPECT_FALSE(verguetungsFrist(d("05.05.2026"))->erledigt.isValid());
    // Stufe 2, in a home, without means: 3 × 275,00 €.
    EXPECT_EQ(verguetungsFrist(d("05.05.2026"))->zeitraum, QString::fromUtf8("01.02.2026 bis 30.04.2026, 825,00 €"));
    const auto erinnertAlbers = [] {
        for (const QString &z : FristHinweisZeilen(d("05.05.2026")))
            // The quarter ending 30.04.2026 is claimed from 01.05.2026.
            if (z.startsWith("Anton Albers - Vergütungsantrag 01.05.2026"))
                return true;
        return false;
    };
    EXPECT_TRUE(erinnertAlbers());

    // A claim for the previous period does not count for this one.
    antragEintragen(3, "01.11.2025", "31.01.2026", "V-2026-0001", "04.02.2026", 10000);
    EXPECT_TRUE(verguetungsFrist(d("05.05.2026")).has_value());
    antragEintragen(3, "01.02.2026", "30.04.2026", "V-2026-0002", "04.05.2026", 82500);
    EXPECT_FALSE(verguetungsFrist(d("05.05.2026")).has_value());
    EXPECT_FALSE(erinnertAlbers());
}

// The fee entries of the deadline list are the quarters of the fee facts: counted from
// the guardian's own appointment (not a stale court record, not the first appointment
// in the case), each quarter once, also where it spans the change of law and where a
// row stored for other dates is left from before.
TEST_F(VerguetungsDaten, FristenAusDenQuartalenJedesNurEinmal) {
    zweiFaelle();
    // Albers: the case began with another guardian in 2024; this guardian took over on
    // 15.11.2025, while the court record still names 31.01.2026.
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m()))
        if (a.betreuteId == 3 && a.art == VerguetungsArt::Erstbestellung) {
            ASSERT_TRUE(VerguetungsAngabeEntfernen(m(), a.id));
        }
    angabe(3, VerguetungsArt::Erstbestellung, "01.06.2024");
    angabe(3, VerguetungsArt::Bestellung, "15.11.2025");
    angabe(0, VerguetungsArt::Stufe, "01.01.2025", "C");
    // A row the guardian moved when the court record's dates were in use.
    setzeSaetze(m().cdsFristen, {{{"FristID", 1}, {"BetreuteID", 3}, {"Art", "Verguetung"}, {"Bezug", d("30.04.2026")},
                                  {"Faellig", d("02.05.2026")}}});

    const auto quartale = [](const char *heute) {
        QStringList r;
        for (const FristEintrag &e : FristenImZeitraum(d(heute)))
            if (e.betreuteId == 3 && e.art == FristArt::Verguetung)
                r << akte::datumText(e.faellig) + " " + zeitraumOhneBetrag(e);
        return r;
    };
    const struct {
        const char *heute;
        QStringList erwartet;
    } faelle[] = {
        // Each quarter due the day after its last day (15.02. -> 16.02., 15.05. -> 16.05.2026).
        {"20.01.2026", {"16.02.2026 16.11.2025 bis 15.02.2026"}}, // the quarter across 01.01.2026, once
        {"16.02.2026", {"16.02.2026 16.11.2025 bis 15.02.2026"}},
        // The earlier quarter, not claimed, stays; not the moved 30.04. as well.
        {"01.05.2026", {"16.02.2026 16.11.2025 bis 15.02.2026", "16.05.2026 16.02.2026 bis 15.05.2026"}},
        {"16.05.2026", {"16.02.2026 16.11.2025 bis 15.02.2026", "16.05.2026 16.02.2026 bis 15.05.2026"}},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(quartale(f.heute), f.erwartet) << f.heute;

    // Both computations agree on the periods: the claim of the quarter takes it away.
    const auto zeilen = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), VerguetungsAngabenLesen(m()),
                                                       akte::VerguetungsTabellen::mitgeliefert(), d("16.05.2026"));
    QStringList perioden;
    for (const VerguetungsQuartalZeile &z : zeilen)
        if (z.betreuteId == 3)
            perioden << akte::datumText(z.quartal.von) + " bis " + akte::datumText(z.quartal.bis);
    EXPECT_TRUE(perioden.contains("16.02.2026 bis 15.05.2026")) << perioden.join('|').toStdString();
    antragEintragen(3, "16.02.2026", "15.05.2026", "V-2026-0003", "16.05.2026", 90000);
    EXPECT_EQ(quartale("16.05.2026"), QStringList{"16.02.2026 16.11.2025 bis 15.02.2026"}); // the earlier one stays
    EXPECT_EQ(quartale("20.01.2026"), QStringList{"16.02.2026 16.11.2025 bis 15.02.2026"});
    // Marked done in the deadline list (a claim made on a state's form) takes it away as well.
    std::optional<FristEintrag> frueher;
    for (const FristEintrag &e : FristenImZeitraum(d("20.01.2026")))
        if (e.betreuteId == 3 && e.art == FristArt::Verguetung)
            frueher = e;
    ASSERT_TRUE(frueher.has_value());
    ASSERT_TRUE(FristErledigt(*frueher, d("18.02.2026")));
    EXPECT_EQ(quartale("20.01.2026"), QStringList());
    EXPECT_EQ(quartale("16.05.2026"), QStringList());
}

// An ended office still owes the fees up to its end; a ward marked ended without an end
// of office entered owes nothing new.
TEST_F(VerguetungsDaten, BeendetesAmtBehaeltDieLetztenQuartale) {
    zweiFaelle();
    zanderBeendet();
    const auto zander = [](const char *heute) {
        QStringList r;
        for (const FristEintrag &e : FristenImZeitraum(d(heute)))
            if (e.betreuteId == 17 && e.art == FristArt::Verguetung)
                r << akte::datumText(e.faellig) + " " + zeitraumOhneBetrag(e);
        return r;
    };
    EXPECT_EQ(zander("01.04.2026"), QStringList());
    angabe(17, VerguetungsArt::Amtsende, "30.03.2026");
    // The last part ends with the office on 30.03.2026 and is claimed from 31.03.2026.
    EXPECT_EQ(zander("01.04.2026"), QStringList{"31.03.2026 16.01.2026 bis 30.03.2026"});
}

// An ended office owes no filing after its end, also where the guardian moved one past it
// or a row was stored for a date after it; a filing moved before the end is still owed.
TEST_F(VerguetungsDaten, BeendetesAmtHatKeineFristNachDemEnde) {
    zweiFaelle();
    zanderBeendet();
    angabe(17, VerguetungsArt::Amtsende, "30.03.2026");
    setzeSaetze(m().cdsFristen,
                {{{"FristID", 1}, {"BetreuteID", 17}, {"Art", "Jahresbericht"}, {"Bezug", d("01.01.2027")},
                  {"Faellig", d("15.04.2026")}},
                 {{"FristID", 2}, {"BetreuteID", 17}, {"Art", "Anfangsbericht"}, {"Bezug", d("01.04.2026")},
                  {"Faellig", d("25.03.2026")}},
                 {{"FristID", 3}, {"BetreuteID", 17}, {"Art", "Rechnungslegung"}, {"Bezug", d("31.01.2026")},
                  {"Faellig", d("01.05.2026")}, {"Erledigt", d("28.04.2026")}}});
    const auto zander = [](const QList<FristEintrag> &liste) {
        QStringList r;
        for (const FristEintrag &e : liste)
            if (e.betreuteId == 17 && e.art != FristArt::Verguetung)
                r << e.artText + " " + akte::datumText(e.faellig);
        r.sort();
        return r;
    };
    EXPECT_EQ(zander(AlleFristen(d("20.04.2026"))),
              (QStringList{"Anfangsbericht mit Vermögensverzeichnis 25.03.2026", "Rechnungslegung 01.05.2026"}));
    // Nor in the list of the days around: the moved yearly report of 15.04.2026 is not owed.
    EXPECT_EQ(zander(FristenImZeitraum(d("10.04.2026"))),
              (QStringList{"Anfangsbericht mit Vermögensverzeichnis 25.03.2026", "Rechnungslegung 01.05.2026"}));
}

// Changed tables serve new claims; a claim made keeps the total it was written with.
TEST_F(VerguetungsDaten, EigeneTabelleFuerNeueAntraegeAlterAntragBleibt) {
    zweiFaelle();
    antragFuerZander(); // 1.159,00 € by the shipped amounts
    akte::VerguetungsTabellen eigene = akte::VerguetungsTabellen::mitgeliefert();
    // Stufe 2, months 1–12, all four amounts up by 10,00 €.
    for (akte::Geld &g : eigene.tabellen[0].zeilen[2].betrag)
        g += akte::Geld::ausCent(1000);
    eigene.tabellen[0].zeilen[2].quelle = QStringLiteral("Eigene Änderung vom 01.07.2026");
    EigeneVerguetungsTabellenSpeichern(eigene);
    EXPECT_EQ(QFileInfo(EigeneVerguetungsTabellenDatei()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                                             QFile::ReadUser | QFile::WriteUser),
              0);
    const akte::VerguetungsTabellen geladen = VerguetungsTabellenLaden();
    EXPECT_EQ(geladen.tabellen[0].zeilen[2].quelle, "Eigene Änderung vom 01.07.2026");
    EXPECT_EQ(geladen.formularpflichten.size(), akte::VerguetungsTabellen::mitgeliefert().formularpflichten.size());

    const auto zeilen = VerguetungsUebersichtBerechnen(VerguetungsFaelleLesen(m()), VerguetungsAngabenLesen(m()), geladen,
                                                       d("20.07.2026"));
    const struct {
        int betreute, quartal;
        qint64 berechnet, beantragt; // beantragt -1: not claimed
    } erwartet[] = {
        {17, 1, 118900, 115900}, // 2 × 437,00 + 315,00 € now; claimed with 1.159,00 €, which stays
        {17, 2, 94500, -1},      // 3 × 315,00 € (stationär, nicht mittellos)
        {3, 1, 85500, -1},       // 3 × 285,00 € (stationär, mittellos)
    };
    for (const auto &e : erwartet) {
        const VerguetungsQuartalZeile *z = nullptr;
        for (const VerguetungsQuartalZeile &x : zeilen)
            if (x.betreuteId == e.betreute && x.quartal.nummer == e.quartal)
                z = &x;
        ASSERT_NE(z, nullptr) << e.betreute << "/" << e.quartal;
        EXPECT_EQ(z->quartal.summe.cent(), e.berechnet) << e.betreute << "/" << e.quartal;
        if (e.beantragt >= 0) {
            EXPECT_EQ(z->antragBetrag.cent(), e.beantragt);
        } else {
            EXPECT_TRUE(z->antragNummer.isEmpty());
        }
    }
}

TEST_F(VerguetungsDaten, ZahlungenDerVerguetungskategorieMitGleichemBetrag) {
    const auto buchung = [](int id, int betreute, const char *tag, const QString &kategorie, qint64 ein, qint64 aus) {
        akte::Buchung b;
        b.id = id;
        b.betreuteId = betreute;
        b.datum = QDateTime(d(tag), QTime(0, 0));
        b.kategorie = kategorie;
        b.einnahme = akte::Geld::ausCent(ein);
        b.ausgabe = akte::Geld::ausCent(aus);
        return b;
    };
    const QString verg = akte::kKategorieVerguetung;
    const QVector<akte::Buchung> buchungen = {
        buchung(1, 17, "12.05.2026", verg, 0, 115900),                    // the ward pays: fits
        buchung(2, 17, "20.06.2026", verg, 115900, 0),                    // fits, later
        buchung(3, 17, "13.05.2026", verg, 0, 115800),                    // another amount
        buchung(4, 17, "14.05.2026", QStringLiteral("Miete"), 0, 115900), // another category
        buchung(5, 3, "15.05.2026", verg, 0, 115900),                     // another ward
    };
    QList<int> ids;
    for (const akte::Buchung &b : VerguetungsZahlungen(buchungen, 17, akte::Geld::ausCent(115900)))
        ids << b.id;
    EXPECT_EQ(ids, (QList<int>{2, 1}));
    EXPECT_TRUE(VerguetungsZahlungen(buchungen, 17, akte::Geld()).isEmpty());
}

TEST_F(VerguetungsDaten, FormularpflichtNachBundeslandDesProfils) {
    const akte::VerguetungsTabellen &t = akte::VerguetungsTabellen::mitgeliefert();
    EXPECT_EQ(VerguetungsBundesland(m()), "");
    VerguetungsBundeslandSetzen(m(), "Nordrhein-Westfalen");
    VerguetungsBundeslandSetzen(m(), "Nordrhein-Westfalen");
    EXPECT_EQ(VerguetungsBundesland(m()), "Nordrhein-Westfalen");
    int zeilen = 0;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(m()))
        zeilen += a.art == VerguetungsArt::Bundesland;
    EXPECT_EQ(zeilen, 1);
    const struct {
        const char *land, *tag, *teil; // teil nullptr: no notice
    } faelle[] = {
        {"Nordrhein-Westfalen", "31.03.2026", nullptr},
        {"Nordrhein-Westfalen", "20.05.2026", "nur ein Vergütungsantrag auf dem vorgeschriebenen Landesformular"},
        {"Nordrhein-Westfalen", "02.07.2026", "elektronisch"},
        {"Hessen", "02.07.2026", nullptr},
        {"", "31.03.2026", "kein Bundesland der Gerichte angegeben"}, // never silent without the state
        {"", "20.05.2026", "bekannt: Nordrhein-Westfalen ab 01.04.2026, Nordrhein-Westfalen ab 01.07.2026"},
    };
    for (const auto &f : faelle) {
        const QString h = VerguetungsFormularHinweis(t, QString::fromUtf8(f.land), d(f.tag));
        if (!f.teil) {
            EXPECT_TRUE(h.isEmpty()) << f.land << " " << f.tag << ": " << h.toStdString();
        } else {
            EXPECT_TRUE(h.contains(QString::fromUtf8(f.teil))) << f.land << " " << f.tag << ": " << h.toStdString();
        }
    }
    VerguetungsBundeslandSetzen(m(), "");
    EXPECT_EQ(VerguetungsBundesland(m()), "");
}

TEST_F(VerguetungsDaten, EntfernenNimmtAngabenAberKeineAntraege) {
    zweiFaelle();
    const int antrag = antragFuerZander();
    QList<VerguetungsAngabe> vorher = VerguetungsAngabenLesen(m());
    int aufenthalt = 0;
    for (const VerguetungsAngabe &a : vorher)
        if (a.betreuteId == 17 && a.art == VerguetungsArt::Aufenthalt && a.ab == d("20.03.2026"))
            aufenthalt = a.id;
    ASSERT_GT(aufenthalt, 0);
    EXPECT_TRUE(VerguetungsAngabeEntfernen(m(), aufenthalt));
    EXPECT_FALSE(VerguetungsAngabeEntfernen(m(), antrag));
    EXPECT_FALSE(VerguetungsAngabeEntfernen(m(), 9999));
    EXPECT_EQ(VerguetungsAngabenLesen(m()).size(), vorher.size() - 1);
    EXPECT_EQ(VerguetungsFallLesen(m(), 17).aufenthalt.size(), 1u);
}

// What the case file has is not asked again: the court record's "Betreuung seit" is the
// first appointment too, unless the guardian named an earlier one (a takeover); the
// fee of a ward with nothing but the court record and a home is computed.
TEST_F(VerguetungsDaten, ErstbestellungAusDerAkteWennNichtAngegeben) {
    akten();
    angabe(0, VerguetungsArt::Stufe, "01.01.2026", "2");
    angabe(3, VerguetungsArt::Mittel, "31.01.2026", "mittellos");
    const std::map<int, akte::VerguetungsFall> faelle = VerguetungsFaelleLesen(m());
    EXPECT_EQ(faelle.at(3).erstbestellung, d("31.01.2026"));
    const akte::Verguetung v = akte::VerguetungBerechnen(faelle.at(3), d("01.02.2026"), d("28.02.2026"));
    EXPECT_TRUE(v.ok()) << v.fehler.join('\n').toStdString();
    // Zander names his own appointment later than the court record's start: the start stays first.
    EXPECT_EQ(faelle.at(17).erstbestellung, d("01.01.2026"));
    angabe(17, VerguetungsArt::Bestellung, "15.01.2026");
    EXPECT_EQ(VerguetungsFaelleLesen(m()).at(17).erstbestellung, d("01.01.2026"));
    angabe(17, VerguetungsArt::Erstbestellung, "01.06.2024");
    EXPECT_EQ(VerguetungsFaelleLesen(m()).at(17).erstbestellung, d("01.06.2024"));
}

// The residence record's kind decides the residence; a kind that may be either is asked.
TEST_F(VerguetungsDaten, AufenthaltAusDerWohnartDerAkte) {
    akten();
    angabe(0, VerguetungsArt::Stufe, "01.01.2026", "1");
    struct Fall {
        const char *typ, *name;
        std::optional<akte::Aufenthalt> erwartet;
    };
    const Fall faelle[] = {
        {"Eigene Wohnung", "Wohnung Albers", akte::Aufenthalt::AndereWohnform},
        {"Eigene Wohnung", "", akte::Aufenthalt::AndereWohnform},
        {"Alten- und Pflegeheim", "Haus am See", akte::Aufenthalt::Stationaer},
        {"", "Haus am See", akte::Aufenthalt::Stationaer},
        {"Betreutes Wohnen", "WG Lindenhof", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Fall &f : faelle) {
        setzeSaetze(m().cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 3}, {"Name", QString::fromUtf8(f.name)},
                                          {"Typ", QString::fromUtf8(f.typ)}}});
        const akte::VerguetungsFall fall = VerguetungsFallLesen(m(), 3);
        SCOPED_TRACE(f.typ);
        if (!f.erwartet) {
            EXPECT_TRUE(fall.aufenthalt.empty());
            continue;
        }
        ASSERT_EQ(fall.aufenthalt.size(), 1u);
        EXPECT_EQ(fall.aufenthalt[0].wert, *f.erwartet);
        EXPECT_EQ(fall.aufenthalt[0].ab, d("31.01.2026")); // no "Bewohner seit": the own appointment
    }
    // Entered facts keep precedence over the record.
    angabe(3, VerguetungsArt::Aufenthalt, "31.01.2026", QString::fromUtf8("stationär"));
    setzeSaetze(m().cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 3}, {"Typ", "Eigene Wohnung"}}});
    const akte::VerguetungsFall fall = VerguetungsFallLesen(m(), 3);
    ASSERT_EQ(fall.aufenthalt.size(), 1u);
    EXPECT_EQ(fall.aufenthalt[0].wert, akte::Aufenthalt::Stationaer);
}

// The Stufe is the guardian's: set in the profile as a decision from a day on; a Stufe
// kept with a ward by older files counts only where the guardian has none.
TEST_F(VerguetungsDaten, StufeDesBetreuersUndAlteStufeDerAkte) {
    akten();
    angabe(3, VerguetungsArt::Stufe, "01.01.2026", "2"); // as older files kept it
    EXPECT_TRUE(VerguetungsStufe(m()).stufe.isEmpty());
    ASSERT_EQ(VerguetungsFallLesen(m(), 3).stufen.size(), 1u);
    EXPECT_EQ(VerguetungsFallLesen(m(), 3).stufen[0].stufe, "2");
    EXPECT_TRUE(VerguetungsFallLesen(m(), 17).stufen.empty());

    VerguetungsStufeSetzen(m(), "1", d("01.01.2026"));
    VerguetungsStufeSetzen(m(), "1", d("01.01.2026")); // the same again adds nothing
    VerguetungsStufeSetzen(m(), "", d("01.03.2026"));  // nothing chosen changes nothing
    VerguetungsStufeSetzen(m(), "2", d("01.04.2026"));
    EXPECT_EQ(VerguetungsStufe(m()).stufe, "2");
    EXPECT_EQ(VerguetungsStufe(m()).ab, d("01.04.2026"));
    for (int id : {3, 17}) {
        const akte::VerguetungsFall f = VerguetungsFallLesen(m(), id);
        ASSERT_EQ(f.stufen.size(), 2u) << id;
        EXPECT_EQ(f.stufen[0].stufe, "1");
        EXPECT_EQ(f.stufen[1].stufe, "2");
    }
}
