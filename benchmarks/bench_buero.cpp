// The office database on a private local cluster (rows for ./bench): one booking
// posted with its row version, the change seen by another program, a large office
// loaded through the row-level security, and ten programs posting at once.
#include "buero/buchen.h"
#include "buero/buerodatenhaltung.h"
#include "buero/schema.h"
#include "buero/verbindung.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "pgcluster.h"
#include "platform/protection.h"
#include "store/datamodule.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Builds a field definition; size 0 is used for fields without a length.
FieldDef feld(const QString &name, FieldType typ, int groesse = 0) {
    FieldDef f;
    f.name = name;
    f.type = typ;
    f.size = groesse;
    return f;
}

// Server table for the dataset cdsBetreute; the value vector posted for the ward follows these
// three columns in order.
buero::Tabelle betreuteTabelle() {
    return buero::tabelleFuer(QStringLiteral("cdsBetreute"), {feld(QStringLiteral("BetreuteID"), FieldType::AutoInc),
                                                              feld(QStringLiteral("Vorname"), FieldType::WideString, 40),
                                                              feld(QStringLiteral("Nachname"), FieldType::WideString, 40)});
}

// Server table for the bookings; buchung() returns its values in exactly this column order.
buero::Tabelle buchungsTabelle() {
    return buero::tabelleFuer(QStringLiteral("cdsBuchgProtok"), {feld(QStringLiteral("ID"), FieldType::AutoInc),
                                                                 feld(QStringLiteral("RechnungID"), FieldType::Integer),
                                                                 feld(QStringLiteral("Datum"), FieldType::DateTime),
                                                                 feld(QStringLiteral("Art"), FieldType::WideString, 40),
                                                                 feld(QStringLiteral("Einnahme"), FieldType::Currency),
                                                                 feld(QStringLiteral("Ausgabe"), FieldType::Currency),
                                                                 feld(QStringLiteral("Text"), FieldType::WideString, 200)});
}

// Values for buchungsTabelle. An id of 0 leaves the key null so the server assigns one, and
// Einnahme stays null. Example: i = 3 gives the third day after the first of the year, Ausgabe
// 15.5 and text "Buchung 3".
QVector<QVariant> buchung(qint64 id, qint64 betreuter, int i) {
    return {id ? QVariant(id) : QVariant(), QVariant(betreuter), naiveDateTime(QDate(2026, 1, 1).addDays(i % 365)),
            QStringLiteral("Überweisung"), QVariant(), 12.5 + i, QStringLiteral("Buchung %1").arg(i)};
}

// A new office database of the program's datasets with a guardian of its own, and
// her program on it, loaded (its name in `db`).
std::unique_ptr<buero::BueroDatenhaltung> annasProgramm(testsupport::PgCluster &cluster, TDataModule3 &modul, QString *db) {
    *db = cluster.neueDatenbank();
    // The administrator creates the schema for every table of the module in the new database.
    buero::PgVerbindung verwalter(cluster.verbindung(testsupport::PgCluster::verwalter(), *db));
    QList<buero::Tabelle> tabellen;
    // Only the table definitions are needed; the dataset of each pair is unused.
    for (const auto &[ds, t] : buero::tabellenDesModuls(modul))
        tabellen << t;
    buero::legeSchemaAn(verwalter, tabellen);
    // An office of its own on the same server: its guardian has a login of her own,
    // and a user name belongs to one office only.
    static int nummer = 0;
    // The counter lives across calls, so the second database gets anke2 and no user name is
    // reused.
    const QString person = QStringLiteral("anke%1").arg(++nummer);
    buero::legePersonAn(verwalter, person, buero::PersonArt::Betreuer, QStringLiteral("Anke Arndt"));
    // The office keeping connects as that person, so it sees rows only through her rights; it also
    // gets a fresh key.
    auto haltung = std::make_unique<buero::BueroDatenhaltung>(
        std::make_unique<buero::PgVerbindung>(cluster.verbindung(person, *db)), modul, protection::newKey());
    // Loaded before returning, so the module's datasets hold the server's state when posting
    // starts.
    haltung->ladeAlles();
    return haltung;
}

// A program's own posting: a booking of the data module posted, and so sent to the
// server at once by the office keeping (a new one with the server's key, a change with
// its row version). Median of both.
double buchenBeimPost(testsupport::PgCluster &cluster, int n) {
    TDataModule3 modul;
    QString db;
    const std::unique_ptr<buero::BueroDatenhaltung> haltung = annasProgramm(cluster, modul, &db);
    // A ward is posted first so the bookings have a key to refer to; that key is read back after
    // post.
    modul.cdsBetreute->append();
    modul.cdsBetreute->fieldByName(QStringLiteral("Nachname"))->setValue(QStringLiteral("Muster"));
    modul.cdsBetreute->post();
    const qint64 ward = modul.cdsBetreute->fieldByName(QStringLiteral("BetreuteID"))->asLargeInt();
    Dataset *b = modul.cdsBuchgProtok;
    std::vector<double> ms;
    // Each iteration times a new booking and then a change of that same row, so `ms` gets 2n
    // values, as the printed label says.
    for (int i = 0; i < n; ++i) {
        ms.push_back(bench::timeMs([&] {
            b->append();
            b->fieldByName(QStringLiteral("RechnungID"))->setValue(ward);
            b->fieldByName(QStringLiteral("Datum"))->setValue(naiveDateTime(QDate(2026, 1, 1).addDays(i % 365)));
            b->fieldByName(QStringLiteral("Ausgabe"))->setValue(12.5 + i);
            b->post();
        }));
        ms.push_back(bench::timeMs([&] {
            b->edit();
            b->fieldByName(QStringLiteral("Text"))->setValue(QStringLiteral("Buchung %1").arg(i));
            b->post();
        }));
    }
    // Nothing may be left unsent, and the current booking must carry a positive key, i.e. one from
    // the server; otherwise this throws.
    if (haltung->hatUngesendetes() || b->fieldByName(QStringLiteral("ID"))->asLargeInt() <= 0)
        throw AppError(QStringLiteral("Die Buchungen sind nicht beim Server angekommen."));
    return bench::median(ms);
}

// Notices anyone of the office may send: 300 in 3 seconds, each naming a table of the
// program. Returns how often the program read its rows again meanwhile.
int nachrichtenflut(testsupport::PgCluster &cluster) {
    TDataModule3 modul;
    QString db;
    const std::unique_ptr<buero::BueroDatenhaltung> haltung = annasProgramm(cluster, modul, &db);
    // The sender is the administrator, on the same database as the program.
    buero::PgVerbindung sender(cluster.verbindung(testsupport::PgCluster::verwalter(), db));
    // Counted before, so only the reloads caused by the flood are returned.
    const int vorher = haltung->nachgeholt();
    QElapsedTimer uhr;
    uhr.start();
    // Notice i is sent, then events are processed until (i + 1) × 10 ms have passed: 300 notices
    // at a steady 10 ms pace, about 3 s.
    for (int i = 0; i < 300; ++i) {
        sender.ausfuehren(QStringLiteral("SELECT pg_notify($1, 'cdsbetreute')"), {buero::AENDERUNGSKANAL});
        while (uhr.elapsed() < (i + 1) * 10)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // 300 ms more, so reloads still pending after the last notice are counted.
    while (uhr.elapsed() < 3300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return haltung->nachgeholt() - vorher;
}

} // namespace

// Runs the office benchmarks on a freshly started cluster, or prints why none could be started and
// returns.
void benchBuero(int laeufe, int sekunden) {
    std::printf("\nBürodatenbank (lokaler Cluster über den Unix-Socket), Wandzeit\n");
    QString grund;
    auto cluster = testsupport::PgCluster::starten(&grund);
    if (!cluster) {
        std::printf("übersprungen: %s\n", qPrintable(grund));
        return;
    }
    const QString db = cluster->neueDatenbank();
    buero::PgVerbindung verwalter(cluster->verbindung(testsupport::PgCluster::verwalter(), db));
    const buero::Tabelle betreute = betreuteTabelle(), buchungen = buchungsTabelle();
    buero::legeSchemaAn(verwalter, {betreute, buchungen});
    buero::legePersonAn(verwalter, QStringLiteral("anna"), buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
    buero::legePersonAn(verwalter, QStringLiteral("clara"), buero::PersonArt::Assistenz, QStringLiteral("Clara Conrad"));
    // clara is registered as anna's assistant; the threads further down post as either of them.
    buero::setzeAssistenz(verwalter, QStringLiteral("clara"), QStringLiteral("anna"));
    buero::PgVerbindung anna(cluster->verbindung(QStringLiteral("anna"), db));
    buero::PgVerbindung clara(cluster->verbindung(QStringLiteral("clara"), db));

    // One booking changed again and again, each time with the version it had.
    const qint64 ward = buero::buche(anna, betreute, {QVariant(), QStringLiteral("Max"), QStringLiteral("Muster")}, std::nullopt).schluessel;
    // b is the first booking of the ward whose key the server returned above; std::nullopt as
    // version marks a new row.
    auto b = buero::buche(anna, buchungen, buchung(0, ward, 0), std::nullopt);
    std::vector<double> buchen, gesehen;
    // clara listens from here on. Draining her notices in each iteration keeps the first loop's
    // notices from being read as arrivals in the second loop.
    clara.ausfuehren(QStringLiteral("LISTEN ") + buero::AENDERUNGSKANAL);
    // At least 200 postings for the median.
    const int n = std::max(laeufe, 200);
    for (int i = 1; i <= n; ++i) {
        // Each posting passes the key and version returned by the one before and keeps the new
        // result, so a stale version shows up as a failed result.
        buchen.push_back(bench::timeMs([&] { b = buero::buche(anna, buchungen, buchung(b.schluessel, ward, i), b.version); }));
        if (!b.ok())
            throw AppError(b.meldung);
        (void)clara.nachrichten();
    }
    for (int i = 0; i < std::max(laeufe, 50); ++i) {
        QElapsedTimer uhr;
        uhr.start();
        b = buero::buche(anna, buchungen, buchung(b.schluessel, ward, i), b.version);
        // Polls until clara has any notice or 5 s have passed; the worst of these waits is
        // reported.
        while (clara.nachrichten(1000).isEmpty() && uhr.elapsed() < 5000) {
        }
        gesehen.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    // Posting is reported as a median, arrival as the longest wait.
    const double msBuchen = bench::median(buchen), msGesehen = *std::max_element(gesehen.begin(), gesehen.end());
    const double msBeimPost = buchenBeimPost(*cluster, n);
    bench::row("Messung", "Wert", "Ziel");
    bench::row(QStringLiteral("Eine Buchung mit Zeilenversion gebucht (Median aus %1)").arg(n), bench::fmtMs(msBuchen), "< 5 ms",
               bench::verdict(msBuchen < 5));
    bench::row(QStringLiteral("Eine Buchung beim Speichern des Datensatzes gesendet (Median aus %1)").arg(2 * n), bench::fmtMs(msBeimPost),
               "< 5 ms", bench::verdict(msBeimPost < 5));
    bench::row(QStringLiteral("Änderung beim anderen Programm angekommen (längste von %1)").arg(gesehen.size()), bench::fmtMs(msGesehen),
               "< 1 s", bench::verdict(msGesehen < 1000));
    const int neuGelesen = nachrichtenflut(*cluster);
    // The flood's target is at most 16 reloads for 300 notices.
    bench::row(QStringLiteral("300 Änderungsmeldungen in 3 s: neu gelesen"), QString::number(neuGelesen), "<= 16",
               bench::verdict(neuGelesen <= 16));

    // A large office: 1,000 wards and 100,000 bookings, put in by the administrator
    // (no audit rows for the set-up), then loaded by the guardian through the policies.
    const int wards = 1000, anzahl = 100000;
    // Audit triggers are off for the set-up. Every ward is assigned to anna in buero_betreuung so
    // her policies let her see it, and ON CONFLICT skips keys that already exist. Bookings start
    // at ID 1,000,000,001 and spread as 1 + g % 1000 over the wards; anzahl − 1 = 99,999 rows plus
    // the one booking posted above make 100,000.
    verwalter.skript(QStringLiteral(
        "ALTER TABLE cdsbetreute DISABLE TRIGGER kv_protokoll; ALTER TABLE cdsbuchgprotok DISABLE TRIGGER kv_protokoll;"
        "INSERT INTO cdsbetreute (\"BetreuteID\", \"Vorname\", \"Nachname\") SELECT g, 'Vorname ' || g, 'Nachname ' || g "
        "  FROM generate_series(1, %1) g ON CONFLICT DO NOTHING;"
        "INSERT INTO buero_betreuung SELECT \"BetreuteID\", 'anna' FROM cdsbetreute ON CONFLICT DO NOTHING;"
        "INSERT INTO cdsbuchgprotok (\"ID\", \"RechnungID\", \"Datum\", \"Art\", \"Ausgabe\", \"Text\") "
        "  SELECT 1000000000 + g, 1 + g % %1, timestamp '2026-01-01' + (g % 365) * interval '1 day', 'Überweisung', g % 1000 + 0.5, 'Buchung ' || g "
        "  FROM generate_series(1, %2) g;"
        "ALTER TABLE cdsbetreute ENABLE TRIGGER kv_protokoll; ALTER TABLE cdsbuchgprotok ENABLE TRIGGER kv_protokoll; ANALYZE;")
                        .arg(wards)
                        .arg(anzahl - 1));
    std::vector<double> laden;
    int geladen = 0;
    // Half the runs but at least one, since each load reads over 100,000 rows.
    for (int r = 0; r < std::max(1, laeufe / 2); ++r) {
        laden.push_back(bench::timeMs([&] {
            geladen = 0;
            // Both tables are read as anna, so the policies apply, and each is loaded into a fresh
            // dataset named after the table.
            for (const buero::Tabelle *t : {&betreute, &buchungen}) {
                DataPacket p;
                p.fields = t->felder;
                for (buero::ServerSatz &s : buero::leseTabelle(anna, *t))
                    p.rows.append(std::move(s.werte));
                Dataset ds(nullptr, t->dataset);
                geladen += int(p.rows.size());
                ds.loadFromPacket(std::move(p));
            }
        }));
    }
    const double msLaden = bench::median(laden);
    // The verdict also needs more than 100,990 rows, so a load that the policies cut short fails
    // even when it is fast.
    bench::row(QStringLiteral("Großes Büro geladen (%1 Einträge, Median)").arg(geladen), bench::fmtMs(msLaden), "< 2 s",
               bench::verdict(msLaden < 2000 && geladen > wards + anzahl - 10));

    // Ten programs posting at once, each its own bookings, for a few seconds (a minute when asked).
    const int programme = 10;
    // Shared by all threads, hence atomic.
    std::atomic<int> gebucht{0}, fehler{0};
    std::vector<std::thread> faeden;
    for (int p = 0; p < programme; ++p)
        faeden.emplace_back([&, p] {
            try {
                buero::PgVerbindung v(cluster->verbindung(p % 2 ? QStringLiteral("clara") : QStringLiteral("anna"), db));
                QElapsedTimer uhr;
                uhr.start();
                // Each thread first posts a booking of its own for ward 1 + p. Then each round
                // posts one new booking and changes that own one with its last version; no other
                // thread touches it.
                auto eigene = buero::buche(v, buchungen, buchung(0, 1 + p, p), std::nullopt);
                ++gebucht;
                for (int i = 0; uhr.elapsed() < sekunden * 1000; ++i) {
                    const auto neu = buero::buche(v, buchungen, buchung(0, 1 + p, i), std::nullopt);
                    eigene = buero::buche(v, buchungen, buchung(eigene.schluessel, 1 + p, i), eigene.version);
                    if (!neu.ok() || !eigene.ok())
                        ++fehler;
                    // Counted once per round, for the new row only; the change adds no row, so
                    // `gebucht` should equal the rows added.
                    ++gebucht;
                }
            } catch (const std::exception &) {
                // An exception ends that thread and counts as one error.
                ++fehler;
            }
        });
    for (std::thread &t : faeden)
        t.join();
    // The 100,000 rows in place before the threads started are subtracted.
    const qint64 aufDemServer =
        verwalter.ausfuehren(QStringLiteral("SELECT count(*) FROM cdsbuchgprotok")).zahl(0, 0) - anzahl;
    // Lost is the difference between counted and stored rows; the verdict needs no errors and
    // equal counts.
    bench::row(QStringLiteral("%1 Programme buchen %2 s zugleich (%3 neue Buchungen)").arg(programme).arg(sekunden).arg(gebucht.load()),
               QStringLiteral("%1 Fehler, %2 verloren").arg(fehler.load()).arg(gebucht.load() - aufDemServer),
               "0 Fehler, 0 verloren", bench::verdict(fehler == 0 && aufDemServer == gebucht));
}
