// kuravio-bench: load, save, filter, aggregate and peak memory for a booking protocol
// (cdsBuchgProtok) of 100,000 records, next to xmllint on the same file; then a bank
// statement of 10,000 entries read and previewed.
//
//   kuravio-bench [--records N] [--runs N] [--append N] [--wards N] [--store nein|nur] [--kontoauszug N]
//     (--records is also the number of bookings in the generated data folder)
//   kuravio-bench --load-only FILE     (the memory run: loads and reports VmRSS/VmHWM)
//   kuravio-bench --kontoauszug-only FILE (the same for reading a bank statement)
//   kuravio-bench --kontoauszug-import [N] [RUNS] (only the bank import rows)
//   kuravio-bench --read-only FILE     (the same for the packet reader alone)
//   kuravio-bench --buero-only [--eine-minute] (the office database rows alone; ten programs
//     post together for 5 s, or for a minute with --eine-minute)
#include "bench_kontoauszug.h"
#include "bench_store.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

// The overview and deadline-list rows (bench_views.cpp).
void benchUebersichtUndStichtage(int runs);
// The fee quarters of many wards (bench_verguetung.cpp).
void benchVerguetung(int runs);
// The yearly report's data over a long contact log (bench_kontakte.cpp).
void benchKontakte(int runs);
// The search over a large office and the text recognition (bench_suche.cpp).
void benchSuche(int runs);
// The calendar file written from many stored deadlines (bench_kalender.cpp).
void benchKalender(int runs);
// The office database on a local cluster (bench_buero.cpp).
void benchBuero(int runs, int sekunden = 5);

namespace {

using namespace bench;


// The booking protocol as the data module declares it: data fields and the three totals.
void declareBookingFields(Dataset &ds) {
    // Declares the same eight data fields, in the same order and with the same string sizes, as
    // the FieldDefs that bookings() writes into the generated file. It then adds three aggregate
    // totals. main reads one of them, TotalEinnahme, to time SUM over all records.
    new Field(&ds, "ID", FieldType::AutoInc, 0, FieldKind::Data, "cdsBuchgProtokID");
    new Field(&ds, "RechnungID", FieldType::Integer, 0, FieldKind::Data, "cdsBuchgProtokRechnungID");
    new Field(&ds, "Datum", FieldType::DateTime, 0, FieldKind::Data, "cdsBuchgProtokDatum");
    new Field(&ds, "Art", FieldType::String, 20, FieldKind::Data, "cdsBuchgProtokArt");
    new Field(&ds, "Einnahme", FieldType::Float, 0, FieldKind::Data, "cdsBuchgProtokEinnahme");
    new Field(&ds, "Ausgabe", FieldType::Float, 0, FieldKind::Data, "cdsBuchgProtokAusgabe");
    new Field(&ds, "BelegNr", FieldType::String, 40, FieldKind::Data, "cdsBuchgProtokBelegNr");
    new Field(&ds, "Text", FieldType::String, 100, FieldKind::Data, "cdsBuchgProtokText");
    const struct {
        const char *name, *expr;
    } totals[] = {{"TotalEinnahme", "SUM(Einnahme)"},
                  {"TotalAusgabe", "SUM(Ausgabe)"},
                  {"TotalSaldo", "SUM(Einnahme) - SUM(Ausgabe)"}};
    for (const auto &t : totals) {
        // Each total's field name gets the dataset prefix, so "TotalSaldo" becomes
        // "cdsBuchgProtokTotalSaldo". Each is marked as a currency and switched on. The
        // dataset-wide setAggregatesActive call after the loop is still needed for the totals to
        // be computed.
        auto *f = new Field(&ds, t.name, FieldType::Float, 0, FieldKind::Aggregate,
                            QStringLiteral("cdsBuchgProtok") + t.name);
        f->setExpression(t.expr);
        f->setCurrency(true);
        f->setActive(true);
    }
    ds.setAggregatesActive(true);
}

// Builds one column description; size stays 0 except for strings. Only the AutoInc column is
// read-only, so appendOne in main can leave ID unset while it sets the other fields.
FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.readOnly = type == FieldType::AutoInc;
    return f;
}

// Bookings of 400 wards over five years, with texts as a guardian writes them.
DataPacket bookings(int count) {
    // The fixed seed makes every call with the same count produce the same rows. The parent
    // process and each child process therefore see identical data. A count of 0 yields only the
    // field list, which main uses to start an empty dataset.
    DataPacket p;
    p.fields = {def("ID", FieldType::AutoInc),      def("RechnungID", FieldType::Integer),
                def("Datum", FieldType::DateTime),  def("Art", FieldType::String, 20),
                def("Einnahme", FieldType::Float),  def("Ausgabe", FieldType::Float),
                def("BelegNr", FieldType::String, 40), def("Text", FieldType::String, 100)};
    const QStringList kinds = {"Überweisung", "Bar", "Lastschrift", "Dauerauftrag", "Gutschrift", "Kartenzahlung"};
    const QStringList texts = {"Miete", "Pflegegeld", "Rente", "Lebensmittel", "Zuzahlung Apotheke",
                               "Abschlag Strom und Gas", "Taschengeld", "Haftpflichtversicherung",
                               "Grundsicherung", "Friseur", "Kleidung", "Rundfunkbeitrag", "Fahrtkosten Arzt",
                               "Heimkosten Eigenanteil", "Telefon und Internet"};
    const QStringList months = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                                "August", "September", "Oktober", "November", "Dezember"};
    QRandomGenerator rng(20260115);
    p.rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Dates run from 2021-01-01 over the next 0 to 1824 days. About one booking in five gets a
        // time between 07:00:00 and 19:59:59, since the upper bounds are exclusive. The rest are
        // at midnight.
        const QDate date = QDate(2021, 1, 1).addDays(rng.bounded(5 * 365));
        const QTime time = rng.bounded(5) == 0 ? QTime(rng.bounded(7, 20), rng.bounded(60), rng.bounded(60)) : QTime(0, 0);
        // Amounts run from 1.00 to 3499.99. About a third of the rows are income; the other column
        // of each row holds 0.0.
        const double amount = double(rng.bounded(100, 350000)) / 100.0;
        const bool income = rng.bounded(3) == 0;
        // A text looks like "Miete März 2023". Half of them also get ", Beleg vom dd.MM.yyyy" with
        // a date 0 to 19 days earlier.
        QString text = texts[rng.bounded(texts.size())] + " " + months[date.month() - 1] + " " + QString::number(date.year());
        if (rng.bounded(2) == 0)
            text += QStringLiteral(", Beleg vom %1").arg(date.addDays(-rng.bounded(20)).toString("dd.MM.yyyy"));
        // IDs run from 1 to count. RechnungID runs from 1 to 400. BelegNr pads the row number to
        // six digits, so the row with i = 41 in 2023 gets "2023-000042".
        p.rows.append({i + 1, int(rng.bounded(1, 401)), QDateTime(date, time, Qt::UTC), kinds[rng.bounded(kinds.size())],
                       income ? QVariant(amount) : QVariant(0.0), income ? QVariant(0.0) : QVariant(amount),
                       QStringLiteral("%1-%2").arg(date.year()).arg(i + 1, 6, 10, QLatin1Char('0')), text});
    }
    // The next AutoInc value continues right after the last generated ID.
    p.autoIncValue = count + 1;
    return p;
}

// Runs in a child process started by measurePeak. The fields are declared before the RSS is read,
// so the growth covers only the load. packetOnly reads the rows without a dataset. The single
// output line "before hwm count" must stay as three space-separated numbers, or measurePeak
// throws.
int loadOnly(const QString &path, bool packetOnly) {
    Dataset ds(nullptr, "cdsBuchgProtok");
    declareBookingFields(ds);
    const qint64 before = statusKb("VmRSS:");
    int count = 0;
    if (packetOnly) {
        count = int(readDataPacketFile(path).rows.size());
    } else {
        ds.loadFromFile(path);
        count = ds.recordCount();
    }
    // VmHWM is the peak resident size since the process started, so it already includes the
    // "before" value.
    const qint64 hwm = statusKb("VmHWM:");
    std::printf("%lld %lld %d\n", static_cast<long long>(before), static_cast<long long>(hwm), count);
    return 0;
}

// Both values start at -1. measurePeak returns parsed numbers or throws, so these defaults are not
// read by main.
struct Peak {
    qint64 rssBefore = -1;
    qint64 hwm = -1;
};

// Peak memory of a fresh process that does nothing but load.
Peak measurePeak(const QString &file, const char *mode) {
    // Starts this same program in the given mode, so the peak is not inflated by what the parent
    // already holds. It waits up to 300,000 ms (five minutes). A nonzero exit or output that is
    // not exactly three fields raises an AppError carrying the child's stderr.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), file});
    child.waitForFinished(300000);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || parts.size() != 3)
        throw AppError(QStringLiteral("Speichermessung gescheitert: %1").arg(QString::fromLocal8Bit(child.readAllStandardError())));
    return {parts[0].toLongLong(), parts[1].toLongLong()};
}


} // namespace

// The accounting rows (bench_finance.cpp).
void finanzBenchmark(int runs);
// The accounting from the ledger (bench_abrechnung.cpp).
void benchAbrechnung(int runs);

// Single-purpose modes are matched first. Some of them need exactly one argument after the flag.
// Anything else falls through to the full benchmark with its optional flag pairs.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // These are the two modes that measurePeak starts as child processes.
        if (args.size() == 3 && (args[1] == "--load-only" || args[1] == "--read-only"))
            return loadOnly(args[2], args[1] == "--read-only");
        if (args.size() == 3 && args[1] == "--store-load-only")
            return storeLoadOnly(args[2]);
        if (args.size() >= 2 && args[1] == "--buero-only") {
            // Runs the office database rows with 7 runs, posting for 60 s with --eine-minute,
            // otherwise for 5 s.
            benchBuero(7, args.contains(QStringLiteral("--eine-minute")) ? 60 : 5);
            return 0;
        }
        if (args.size() >= 2 && args[1] == "--suche-only") {
            benchSuche(7);
            return 0;
        }
        if (args.size() >= 2 && args[1] == "--kalender-only") {
            benchKalender(7);
            return 0;
        }
        if (args.size() == 3 && args[1] == "--kontoauszug-only")
            return kontoauszugNurLesen(args[2]);
        if (args.size() >= 2 && args[1] == "--kontoauszug-import") {
            // Only the bank import rows: --kontoauszug-import [N entries] [runs]
            QTemporaryDir tmp;
            // The entry count is at least 2 and defaults to 10,000. The run count is at least 1
            // and defaults to 7. The statement files live in a temporary folder that is removed
            // when this branch returns.
            const int n = args.size() > 2 ? std::max(2, args[2].toInt()) : 10000;
            const KontoauszugMessung k = messeKontoauszug(n, args.size() > 3 ? std::max(1, args[3].toInt()) : 7, tmp.path());
            std::printf("camt.053 lesen %.1f ms, CSV-CAMT lesen %.1f ms, Vorschau %.1f ms (%d Umsätze, %d vorhanden)\n",
                        k.camtLesenMs, k.csvLesenMs, k.vorschauMs, k.eintraege, k.buchungen);
            // Each memory figure is printed as a multiple of the size of the file it was read
            // from; the peak values are divided by camtBytes or csvBytes.
            std::printf("Speicher bei %d Umsätzen: camt.053 lesen %.2f x, Vorschau zusätzlich %.2f x; CSV-CAMT lesen %.2f x, "
                        "Vorschau zusätzlich %.2f x der Dateigröße (Ziel je <= 3 x)\n",
                        k.speicherEintraege, k.camtSpitze / k.camtBytes, k.camtVorschau / k.camtBytes,
                        k.csvSpitze / k.csvBytes, k.csvVorschau / k.csvBytes);
            return 0;
        }

        int records = 100000;
        int runs = 7;
        int appendCount = 100000;
        int wards = 1000;
        bool noStore = false;
        bool onlyStore = false;
        int auszugEintraege = 10000;
        // Flags are read in pairs, flag then value. An unknown flag is skipped together with its
        // value, and a final flag with no value is ignored. --records is taken as given, while the
        // other counts are raised to their minimum.
        for (int i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == "--records")
                records = args[i + 1].toInt();
            else if (args[i] == "--append")
                appendCount = std::max(1, args[i + 1].toInt());
            else if (args[i] == "--wards")
                wards = std::max(1, args[i + 1].toInt());
            else if (args[i] == "--kontoauszug")
                auszugEintraege = std::max(2, args[i + 1].toInt());
            else if (args[i] == "--store")
                noStore = args[i + 1] == "nein", onlyStore = args[i + 1] == "nur";
            else if (args[i] == "--runs")
                runs = std::max(1, args[i + 1].toInt());
        }

        // Every generated file, the saved copy and the statement files are written below this
        // folder.
        QTemporaryDir dir;
        if (!dir.isValid())
            throw AppError(QStringLiteral("Kein temporärer Ordner: %1").arg(dir.errorString()));
        // The environment changes last for the rest of the process. They take effect whether
        // storeBench runs alone or after every other row.
        auto storeBench = [&] {
            // The store writes its key and data below HOME and the XDG folders: keep them here.
            const QString home = dir.filePath("home");
            QDir().mkpath(home);
            qputenv("HOME", QFile::encodeName(home));
            qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
            return runStoreBench(dir.filePath("programm"), wards, records, runs);
        };
        if (onlyStore)
            return storeBench();
        // The generated file is written once and loaded in every run; kopie.xml is overwritten by
        // each timed save.
        const QString file = dir.filePath("cdsRechnungBuchung.xml");
        const QString copy = dir.filePath("kopie.xml");
        writeDataPacketFile(file, bookings(records), XmlFormat::Utf8);
        // The file's size is the denominator of all memory ratios below.
        const double fileSize = double(QFileInfo(file).size());

        // xmllint is optional. If it is missing, no lint timings are taken and its table row reads
        // "nicht gefunden".
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        std::vector<double> load, packetRead, save, lint, refilter, aggregate;
        Dataset ds(nullptr, "cdsBuchgProtok");
        declareBookingFields(ds);
        Field *totalIncome = ds.fieldByName("TotalEinnahme");
        int shown = 0;
        // Each run reloads the dataset from the file, so the filter and posting steps below start
        // from the last load.
        for (int r = 0; r < runs; ++r) {
            load.push_back(timeMs([&] { ds.loadFromFile(file); }));
            packetRead.push_back(timeMs([&] { (void)readDataPacketFile(file); }));
            save.push_back(timeMs([&] { ds.saveToFile(copy, XmlFormat::Utf8); }));
            if (!xmllint.isEmpty()) {
                lint.push_back(timeMs([&] {
                    QProcess p;
                    p.start(xmllint, {"--noout", file});
                    // A timeout of 120 s or a nonzero exit ends the whole program through the
                    // catch at the bottom, with exit code 1.
                    if (!p.waitForFinished(120000) || p.exitCode() != 0)
                        throw AppError(QStringLiteral("xmllint meldet einen Fehler: %1")
                                           .arg(QString::fromLocal8Bit(p.readAllStandardError())));
                }));
            }
        }
        // Checks that the last load produced exactly the number of generated records.
        if (ds.recordCount() != records)
            throw AppError(QStringLiteral("Geladen: %1 statt %2 Datensätze").arg(ds.recordCount()).arg(records));

        // Re-applying the ward filter, as moving to another ward does: a new filter text
        // over every record, then the first record shown.
        ds.setFilter("RechnungID = 17");
        ds.setFiltered(true);
        // The text alternates with each run: odd runs use 17 and even runs 42. Each timed call
        // therefore gets a filter different from the one before. With 7 runs the loop still runs
        // 21 times, and the last run (r = 20) uses 42. So `shown` holds the hit count of
        // RechnungID = 42.
        for (int r = 0; r < std::max(runs, 21); ++r) {
            const QString text = r % 2 ? QStringLiteral("RechnungID = 17") : QStringLiteral("RechnungID = 42");
            refilter.push_back(timeMs([&] {
                ds.setFilter(text);
                ds.first();
                shown = ds.recordCount();
            }));
        }
        // Filters that no index answers: every record is tested.
        std::vector<std::pair<QString, std::vector<double>>> scans = {
            {QStringLiteral("Datum >= '01.01.2022' AND Einnahme > 100"), {}}, {QStringLiteral("Art = 'Gut*'"), {}}};
        // One hit count per scan filter, taken after its last run. It is printed with the scan's
        // label.
        std::vector<int> scanShown;
        for (auto &[text, times] : scans) {
            for (int r = 0; r < std::max(runs, 11); ++r)
                times.push_back(timeMs([&] {
                    // A trailing space on even runs makes each text differ from the previous one,
                    // while the condition stays the same.
                    ds.setFilter(r % 2 ? text : text + QStringLiteral(" "));
                    ds.first();
                }));
            scanShown.push_back(ds.recordCount());
        }
        // SUM over all records (filter off). The engine keeps a total until the records
        // shown change, so the order is switched between the runs (outside the timing).
        ds.setFiltered(false);
        double sum = 0;
        for (int r = 0; r < std::max(runs, 21); ++r) {
            // The index is switched outside timeMs: none on even runs, Datum on odd runs. Only the
            // read of the total is timed, and `sum` keeps the last value for the closing printout.
            ds.setIndexFieldNames(r % 2 ? QStringLiteral("Datum") : QString());
            aggregate.push_back(timeMs([&] { sum = totalIncome->value().toDouble(); }));
        }

        // Posting by hand into the loaded dataset: one new booking appended and posted,
        // under the ward filter and under an index, and an edit of a non-key field.
        std::vector<double> postFiltered, postIndexed, postEdit;
        // Start time for the appended bookings.
        const QDateTime when(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
        // Every appended booking belongs to ward 17, so it matches the ward filter set below. ID
        // is left to AutoInc, and Einnahme is not set.
        auto appendOne = [&](Dataset &d, int i) {
            d.append();
            d.fieldByName("RechnungID")->setValue(17);
            // Each booking is offset by i * 7919 seconds modulo 86,400,000 (1000 days); i = 3
            // gives 23,757 s, or 06:35:57. The qint64 cast keeps i * 7919 from overflowing int for
            // large append counts.
            d.fieldByName("Datum")->setValue(when.addSecs(qint64(i) * 7919 % 86400000));
            d.fieldByName("Art")->setValue(QStringLiteral("Bar"));
            d.fieldByName("Ausgabe")->setValue(12.5);
            d.post();
        };
        // The index is cleared first, so the filtered posts are measured without an index.
        ds.setIndexFieldNames(QString());
        ds.setFilter("RechnungID = 17");
        ds.setFiltered(true);
        for (int r = 0; r < 21; ++r)
            postFiltered.push_back(timeMs([&] { appendOne(ds, r); }));
        // The filter is removed and the Datum index set before the indexed posts.
        ds.setFiltered(false);
        ds.setIndexFieldNames("Datum");
        ds.first();
        for (int r = 0; r < 21; ++r)
            postIndexed.push_back(timeMs([&] { appendOne(ds, r); }));
        // Edits the current record 21 times, changing only Text, which is not the index field
        // Datum.
        for (int r = 0; r < 21; ++r)
            postEdit.push_back(timeMs([&] {
                ds.edit();
                ds.fieldByName("Text")->setValue(QStringLiteral("Korrektur %1").arg(r));
                ds.post();
            }));

        // Entering bookings one by one into an empty dataset kept in date order.
        Dataset typed(nullptr, "cdsBuchgProtok");
        declareBookingFields(typed);
        {
            DataPacket empty = bookings(0);
            typed.loadFromPacket(std::move(empty));
        }
        typed.setIndexFieldNames("Datum");
        // The whole series of appendCount single appends is timed once, not as a median.
        const double appendAllMs = timeMs([&] {
            for (int i = 0; i < appendCount; ++i)
                appendOne(typed, i);
        });
        // A shortfall in the appended records aborts the run through the catch.
        if (typed.recordCount() != appendCount)
            throw AppError(QStringLiteral("Angehängt: %1 statt %2").arg(typed.recordCount()).arg(appendCount));

        // Both peaks come from fresh child processes on the same file. The parent's heap from the
        // runs above does not affect them.
        const Peak peak = measurePeak(file, "--load-only");
        const Peak readerPeak = measurePeak(file, "--read-only");

        const double loadMs = median(load);
        const double lintMs = median(lint);
        std::printf("Kuravio-Benchmark: Buchungsprotokoll (cdsBuchgProtok), %d Datensätze, Median aus %d Läufen\n",
                    records, runs);
        std::printf("Datei: %s (UTF-8-XML, %s)\n\n", fmtMb(fileSize).toUtf8().constData(), file.toUtf8().constData());
        row("Messung", "Wert", "Ziel");
        row("Laden (Dataset::loadFromFile)", fmtMs(loadMs));
        row("Datenpaket in Zeilen lesen (readDataPacketFile)", fmtMs(median(packetRead)));
        row("Speichern (Dataset::saveToFile, UTF-8)", fmtMs(median(save)));
        if (lint.empty()) {
            row("xmllint --noout", "nicht gefunden");
        } else {
            // Loading is judged against plain XML parsing of the same file; the target is at most
            // 1.5 times the xmllint time.
            const double ratio = loadMs / lintMs;
            row("xmllint --noout (gleiche Datei)", fmtMs(lintMs));
            row("Verhältnis Laden / xmllint", QString::number(ratio, 'f', 2), "<= 1,5", verdict(ratio <= 1.5));
        }
        const double refilterMs = median(refilter);
        row(QStringLiteral("Filter neu anwenden (%1 Treffer)").arg(shown), fmtMs(refilterMs), "< 10 ms", verdict(refilterMs < 10));
        for (size_t i = 0; i < scans.size(); ++i) {
            const double ms = median(scans[i].second);
            const QString label = i == 0 ? QStringLiteral("Filter Datum und Betrag") : QStringLiteral("Filter Textanfang");
            row(QStringLiteral("%1 (%2 Treffer)").arg(label).arg(scanShown[i]), fmtMs(ms), "< 10 ms",
                verdict(ms < 10));
        }
        row("SUM(Einnahme) über alle Datensätze", fmtMs(median(aggregate)));
        const double pf = median(postFiltered), pi = median(postIndexed), pe = median(postEdit);
        row("Buchen (append + post), Filter RechnungID = 17", fmtMs(pf), "< 0,2 ms", verdict(pf < 0.2));
        row("Buchen (append + post), Index Datum", fmtMs(pi), "< 0,2 ms", verdict(pi < 0.2));
        row("Ändern + post (kein Schlüsselfeld), Index Datum", fmtMs(pe), "< 0,2 ms", verdict(pe < 0.2));
        // The goal scales from 2000 ms per 100,000 appends. 100,000 gives 2000 ms, printed "< 2 s"
        // with no decimals. 25,000 gives 500 ms, printed "< 0,50 s". The point becomes a comma.
        const double appendGoal = 2000.0 * appendCount / 100000.0;
        row(QStringLiteral("%1 Buchungen einzeln anhängen, Index Datum").arg(appendCount), fmtMs(appendAllMs),
            QStringLiteral("< %1 s").arg(QString::number(appendGoal / 1000.0, 'f', appendGoal < 1000 ? 2 : 0).replace('.', ',')),
            verdict(appendAllMs < appendGoal));
        // The kB figures are turned into bytes. `total` is the child's whole peak; `grown`
        // subtracts what it held before the load.
        const double total = double(peak.hwm) * 1024;
        const double grown = double(peak.hwm - peak.rssBefore) * 1024;
        const double readerGrown = double(readerPeak.hwm - readerPeak.rssBefore) * 1024;
        row("Spitzenspeicher des Ladelaufs (VmHWM)", fmtMb(total), "<= 3 x",
            QStringLiteral("= %1 x Dateigröße, %2").arg(total / fileSize, 0, 'f', 2).arg(verdict(total <= 3 * fileSize)));
        row("  Zuwachs durch das Laden (VmHWM - VmRSS vorher)", fmtMb(grown), "<= 3 x",
            QStringLiteral("= %1 x Dateigröße, %2").arg(grown / fileSize, 0, 'f', 2).arg(verdict(grown <= 3 * fileSize)));
        // The packet reader's growth is shown for comparison only and has no target.
        row("  Zuwachs durch Datenpaket in Zeilen lesen", fmtMb(readerGrown), "",
            QStringLiteral("= %1 x Dateigröße").arg(readerGrown / fileSize, 0, 'f', 2));
        std::printf("\n(Summe der Einnahmen: %.2f)\n", sum);
        // The other benchmark groups follow in this order with the same run count.
        finanzBenchmark(runs);
        benchUebersichtUndStichtage(runs);
        benchVerguetung(runs);
        benchAbrechnung(runs);
        benchKontakte(runs);
        benchKalender(runs);
        benchSuche(runs);
        benchBuero(runs);
        // The statement files go into the same temporary folder as the booking file.
        const KontoauszugMessung k = messeKontoauszug(auszugEintraege, runs, dir.path());
        std::printf("\nKontoauszug-Import: %d Umsätze, davon %d schon im Buchungsprotokoll des Betreuten\n\n",
                    k.eintraege, k.buchungen);
        row("Messung", "Wert", "Ziel");
        row("camt.053 lesen (KontoauszugLesen)", fmtMs(k.camtLesenMs));
        row("CSV-CAMT lesen (KontoauszugLesen)", fmtMs(k.csvLesenMs));
        row("Vorschau (Dubletten, Konto, Tabellenmodell)", fmtMs(k.vorschauMs));
        // The one-second target covers reading the camt.053 file plus the preview; the CSV read is
        // not part of it.
        const double gesamt = k.camtLesenMs + k.vorschauMs;
        row("camt.053 lesen und Vorschau", fmtMs(gesamt), "< 1 s", verdict(gesamt < 1000));
        std::printf("\nSpeicher beim Lesen eines Kontoauszugs mit %d Umsätzen (eigener Prozess)\n\n", k.speicherEintraege);
        row("Messung", "Wert", "Ziel");
        // The least number of entries any file may hold (10,000) takes a few MB beyond
        // three times the size of a very small file.
        const double zuschlag = 8e6;
        // Each row compares a peak with three times its file's size plus `extra`, which is 0 for
        // every row but the ZIP one.
        for (const auto &[was, spitze, bytes, extra] :
             {std::tuple{"camt.053 lesen: Zuwachs der Spitze", k.camtSpitze, k.camtBytes, 0.0},
              std::tuple{"CSV-CAMT lesen: Zuwachs der Spitze", k.csvSpitze, k.csvBytes, 0.0},
              std::tuple{"CSV, 2,5 Mio. winzige Zeilen (abgelehnt)", k.winzigCsvSpitze, k.winzigCsvBytes, 0.0},
              std::tuple{"ZIP, 3 x 150.000 winzige Einträge (abgelehnt)", k.winzigZipSpitze, k.winzigZipBytes, zuschlag}})
            row(QString::fromUtf8(was), fmtMb(spitze), extra > 0 ? QStringLiteral("<= 3 x + 8 MB") : QStringLiteral("<= 3 x"),
                QStringLiteral("= %1 x Dateigröße (%2), %3")
                    .arg(spitze / bytes, 0, 'f', 2)
                    .arg(fmtMb(bytes))
                    .arg(verdict(spitze <= 3 * bytes + extra)));
        // The preview's extra memory is judged on its own against three times the size of the
        // statement file.
        for (const auto &[was, zusatz, bytes] : {std::tuple{"camt.053: die Vorschau zusätzlich", k.camtVorschau, k.camtBytes},
                                                 std::tuple{"CSV-CAMT: die Vorschau zusätzlich", k.csvVorschau, k.csvBytes}})
            row(QString::fromUtf8(was), fmtMb(zusatz), QStringLiteral("<= 3 x"),
                QStringLiteral("= %1 x Dateigröße, %2").arg(zusatz / bytes, 0, 'f', 2).arg(verdict(zusatz <= 3 * bytes)));

        // When store rows are wanted, they run last and their result becomes the exit code.
        return noStore ? 0 : storeBench();
    } catch (const std::exception &e) {
        // Any failure above ends here: its text goes to stderr and the program exits with 1.
        std::fprintf(stderr, "%s\n", failureText(e).toUtf8().constData());
        return 1;
    }
}
