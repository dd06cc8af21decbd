// The store at the scale of a large office: a generated data folder with wards,
// court records, accounts and bookings, loaded, switched through and saved by the
// store's own functions (LoadAllData, the wards' after-scroll path, SaveAllData).
#include "bench_store.h"

#include "dataset/datapacket.h"
#include "store/store.h"
#include "dienste/services.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// Collects the store's messages instead of showing them: each one is counted and written to
// standard error, so standard output keeps only the rows and, in the load-only child, the three
// numbers the parent parses; every yes/no question is answered no.
class QuietMessages : public MessageService {
public:
    void showMessage(const QString &text) override { report(text); }
    void showError(const QString &text) override { report(text); }
    void showBox(const QString &, const QString &text, MsgIcon, bool) override { report(text); }
    bool askYesNo(const QString &, const QString &text, MsgIcon) override {
        report(text);
        return false;
    }
    // Messages reported so far; the rows end with a note when this is above zero.
    int count = 0;

private:
    void report(const QString &text) {
        ++count;
        std::fprintf(stderr, "Meldung: %s\n", text.toUtf8().constData());
    }
};


// A value for a column of any type, plausible enough for the files' size.
QVariant valueFor(const FieldDef &f, QRandomGenerator &rng, int n) {
    // Values by type, e.g. integers 1 to 99, amounts 1.00 to 4999.99, dates within 2000 days from
    // 1 January 2020; AutoInc and Blob columns get a null value, as does any type not listed.
    switch (f.type) {
    case FieldType::String:
    case FieldType::WideString: {
        static const QStringList words = {"Müller", "Schmidt", "Amtsgericht Bonn", "Hauptstraße 12", "Pflegeheim",
                                          "Sparkasse", "Miete", "Rente", "Köln", "Betreuung"};
        // A word plus n modulo 97, cut to the column's size when that is positive.
        QString s = words[rng.bounded(words.size())] + QString::number(n % 97);
        return f.size > 0 ? QVariant(s.left(f.size)) : QVariant(s);
    }
    case FieldType::Memo:
    case FieldType::WideMemo:
        return QStringLiteral("Notiz %1").arg(n);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
        return int(rng.bounded(1, 100));
    case FieldType::Boolean:
        return rng.bounded(2) == 1;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return double(rng.bounded(100, 500000)) / 100.0;
    case FieldType::Date:
        return QDate(2020, 1, 1).addDays(rng.bounded(2000));
    case FieldType::DateTime:
        return naiveDateTime(QDate(2020, 1, 1).addDays(rng.bounded(2000)));
    case FieldType::Time:
        return QTime(rng.bounded(24), rng.bounded(60));
    case FieldType::AutoInc:
    case FieldType::Blob:
        return {};
    }
    return {};
}

// `perWard` records for each ward (or `total` spread over the wards), keyed by the
// dataset's own key (its first column) and BetreuteID.
void fill(Dataset *ds, int wards, int perWard, int total, QRandomGenerator &rng) {
    // Starts from the dataset's own packet, so the field list stays as defined and only the rows
    // are replaced.
    DataPacket p = ds->toPacket();
    p.rows.clear();
    // A positive total wins; otherwise wards times perWard, so perWard 0 with total 0 gives no
    // rows and the division below never runs.
    const int count = total > 0 ? total : wards * perWard;
    const int wardCol = [&] {
        for (int i = 0; i < p.fields.size(); ++i)
            if (p.fields[i].name.compare(QLatin1String("BetreuteID"), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    p.rows.reserve(count);
    for (int n = 0; n < count; ++n) {
        QVector<QVariant> row(p.fields.size());
        for (int c = 0; c < p.fields.size(); ++c) {
            // Read-only columns stay null unless they are AutoInc, which then get the running key
            // in column 0 or a null value.
            if (p.fields[c].readOnly && p.fields[c].type != FieldType::AutoInc)
                continue;
            // Column 0 gets 1..count; the ward column gets a random ward 1..wards when a total is
            // given, else n / perWard + 1, so with perWard 3 rows 0 to 2 belong to ward 1 and row
            // 3 to ward 2; IBAN and BIC columns are filled in only about half the rows.
            if (c == 0)
                row[c] = n + 1;
            else if (c == wardCol)
                row[c] = total > 0 ? int(rng.bounded(1, wards + 1)) : n / perWard + 1;
            else if (!(p.fields[c].name.contains(QLatin1String("IBAN"), Qt::CaseInsensitive) ||
                       p.fields[c].name.contains(QLatin1String("BIC"), Qt::CaseInsensitive)) || rng.bounded(2))
                row[c] = valueFor(p.fields[c], rng, n);
        }
        p.rows.append(row);
    }
    // The next AutoInc value follows the highest generated key.
    p.autoIncValue = count + 1;
    ds->close();
    ds->loadFromPacket(std::move(p));
}

// The size of the files LoadAllData reads (one per dataset; the copies a dataset
// is also saved to are not read).
qint64 loadedSize(TDataModule3 &module, const QString &dir) {
    qint64 sum = 0;
    for (QObject *c : module.children())
        if (auto *ds = qobject_cast<Dataset *>(c)) {
            const QString file = NeuesteVorhandeneDatei(BuildCDSDateiKandidaten(ds, dir));
            if (!file.isEmpty())
                sum += QFileInfo(file).size();
        }
    return sum;
}


} // namespace

int storeLoadOnly(const QString &programFolder) {
    // The quiet service is set before the module exists and removed only after its scope ends, so
    // messages while loading and while destroying are caught.
    QuietMessages quiet;
    setMessageService(&quiet);
    setProgrammOrdnerForTesting(programFolder);
    // Resident memory before the module is built; the parent takes the peak (VmHWM) minus this as
    // the growth from loading.
    const qint64 before = statusKb("VmRSS:");
    {
        TDataModule3 module;
        LoadAllData();
        const qint64 hwm = statusKb("VmHWM:");
        // Prints "before peak count" (kB, kB, bookings); these three space-separated fields are
        // what runStoreBench parses.
        std::printf("%lld %lld %d\n", static_cast<long long>(before), static_cast<long long>(hwm),
                    module.cdsBuchgProtok->recordCount());
    }
    setMessageService(nullptr);
    return 0;
}

int runStoreBench(const QString &programFolder, int wards, int bookings, int runs) {
    QuietMessages quiet;
    setMessageService(&quiet);
    setProgrammOrdnerForTesting(programFolder);
    const QString data = DataDir();
    {
        // Generate the data folder through the store, so that the files are what it writes.
        TDataModule3 module;
        // fill builds on each dataset's current packet, so the data is loaded first.
        LoadAllData();
        QRandomGenerator rng(20261213);
        // Accounts get three rows per ward, bookings are spread at random over the wards, the
        // other datasets one row per ward.
        fill(module.cdsBetreute, wards, 1, 0, rng);
        fill(module.cdsAmtsgericht, wards, 1, 0, rng);
        fill(module.cdsKonten, wards, 3, 0, rng);
        for (Dataset *ds : {module.cdsEinrichtung, module.cdsFinanzen, module.cdsBericht, module.cdsRechLegung,
                            module.cdsVermoegen})
            fill(ds, wards, 1, 0, rng);
        fill(module.cdsBuchgProtok, wards, 0, bookings, rng);
        // Each later run starts from the files written here.
        SaveAllData();
    }
    double size = 0;

    std::vector<double> load, save, saveAll, sw, post, loadCpu, saveCpu, saveAllCpu;
    auto module = std::make_unique<TDataModule3>();
    size = double(loadedSize(*module, data));
    for (int r = 0; r < runs; ++r) {
        module = std::make_unique<TDataModule3>();
        // Only LoadAllData is timed; building the fresh module stays outside the measurement.
        load.push_back(timeMs([] { LoadAllData(); }, &loadCpu));
    }
    // The first save after a load writes every file (it also brings old files into
    // protected form); later saves write what changed.
    for (int r = 0; r < runs; ++r) {
        module = std::make_unique<TDataModule3>();
        LoadAllData();
        saveAll.push_back(timeMs([] { SaveAllData(); }, &saveAllCpu));
    }
    // From here on each cursor move on the wards runs the after-scroll path and the detail events,
    // which the switch below measures.
    BetreuteAfterScrollVerbinden(BetreuteAfterScroll);
    DetailNewRecordEventsVerbinden();
    Dataset *w = module->cdsBetreute;
    w->first();
    // At least 21 moves, so the median rests on enough values even for few runs; at the end of the
    // wards the cursor wraps to the first.
    for (int r = 0; r < std::max(runs, 21); ++r) {
        sw.push_back(timeMs([&] {
            w->next();
            if (w->eof())
                w->first();
        }));
    }
    Dataset *b = module->cdsBuchgProtok;
    for (int r = 0; r < std::max(runs, 21); ++r) {
        post.push_back(timeMs([&] {
            b->append();
            b->findField(QStringLiteral("Datum"))->setValue(naiveDateTime(QDate(2025, 6, 1)));
            b->findField(QStringLiteral("Ausgabe"))->setValue(12.5);
            b->post();
        }));
    }
    // Saves the bookings posted above, so each save in the next loop follows only the one booking
    // added just before it.
    SaveAllData();
    for (int r = 0; r < runs; ++r) {
        b->append();
        b->findField(QStringLiteral("Datum"))->setValue(naiveDateTime(QDate(2025, 7, 1)));
        b->findField(QStringLiteral("Einnahme"))->setValue(100.0);
        b->post();
        save.push_back(timeMs([] { SaveAllData(); }, &saveCpu));
    }

    // Memory of a fresh process that only loads.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--store-load-only"), programFolder});
    // If the child does not finish within 300 s or prints anything but three fields, grown becomes
    // -1 and the memory row fails.
    child.waitForFinished(300000);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    // kB to bytes: 40000 before and 90000 at the peak give 50000 × 1024 = 51,200,000 bytes, shown
    // as 51.2 MB.
    const double grown = parts.size() == 3 ? double(parts[1].toLongLong() - parts[0].toLongLong()) * 1024 : -1;

    std::printf("\nDatenordner: %d Betreute mit Gericht, Einrichtung, Finanzen, Bericht, Rechnungslegung, "
                "Vermögen und drei Konten, %d Buchungen; gelesene Dateien %s\n\n",
                wards, bookings, fmtMb(size).toUtf8().constData());
    row("Messung (Datenordner, Median)", "Wert", "Ziel");
    const double l = median(load), s = median(save), t = median(sw), p = median(post);
    row("LoadAllData", fmtMs(l), "< 100 ms", verdict(l < 100) + "   (CPU " + fmtMs(median(loadCpu)) + ")");
    row("Betreutenwechsel (afterScroll, 7 Details, Buchungen)", fmtMs(t), "< 1 ms", verdict(t < 1));
    row("Eine Buchung von Hand buchen", fmtMs(p), "< 0,2 ms", verdict(p < 0.2));
    row("SaveAllData nach einer neuen Buchung", fmtMs(s), "< 100 ms",
        verdict(s < 100) + "   (CPU " + fmtMs(median(saveCpu)) + ")");
    const double sa = median(saveAll);
    row("SaveAllData nach dem Laden (alle Dateien)", fmtMs(sa), "< 100 ms",
        verdict(sa < 100) + "   (CPU " + fmtMs(median(saveAllCpu)) + ")");
    // The ratio is the growth over the read files' size; the goal holds only for a measured growth
    // of at most twice that size.
    row("Speicherzuwachs durch LoadAllData", fmtMb(grown), "<= 2 x",
        QStringLiteral("= %1 x Dateigröße, %2").arg(grown / size, 0, 'f', 2).arg(verdict(grown >= 0 && grown <= 2 * size)));
    if (quiet.count > 0)
        std::printf("(%d Meldungen, siehe Fehlerausgabe)\n", quiet.count);
    // The module is destroyed while the quiet service and the program folder are still set.
    module.reset();
    setMessageService(nullptr);
    setProgrammOrdnerForTesting({});
    return 0;
}
