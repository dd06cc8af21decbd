/*
 * Measures the bank statement import: it writes a camt.053 XML statement and the same entries as
 * CSV, then times reading both and building the import preview against a protocol that already
 * holds half the entries, checking the counts on every run. Peak memory is measured by starting
 * the running program again with --kontoauszug-only on a large file. That child runs
 * kontoauszugNurLesen, which prints five numbers that spitzeBeimLesen turns into byte figures.
 * Oversized files of tiny entries are read the same way, keeping only the memory used until they
 * are refused. All results are gathered in one KontoauszugMessung.
 */
#include "bench_kontoauszug.h"

#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "datensaetze.h"
#include "kontoauszug/kontoauszug.h"
#include "kontoauszug/kontoauszugimport.h"
#include "kontoauszug/kontoauszugmodell.h"
#include "store/store.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

#include <algorithm>
#include <vector>

namespace {

using bench::median;


// Wall time of one call of f, in milliseconds.
template <class F>
double zeitMs(F &&f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The same index k picks the counterparty and the matching purpose below.
const char *const kGegenseiten[] = {"Stadtwerke Musterstadt", "Pflegeheim Sonnenhof", "Rentenkasse Nord",
                                    "Apotheke am Markt",      "Sozialamt Musterstadt", "Kiosk Eck"};
const char *const kZwecke[] = {"Abschlag Strom", "Heimkosten Eigenanteil", "Rente", "Zuzahlung", "Grundsicherung",
                               "Taschengeld"};

// Throws when the file can't be opened or not every byte is written.
void schreibe(const QString &pfad, const QByteArray &bytes) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(pfad));
}

// A camt.053.001.08 statement with `n` booked entries of one year, and the same as CSV-CAMT.
void schreibeDateien(int n, const QString &camt, const QString &csv) {
    // Fixed seed, so an equal n gives equal files.
    QRandomGenerator rng(20260401);
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
                   "<GrpHdr><MsgId>BENCH</MsgId><CreDtTm>2026-12-31T06:00:00</CreDtTm></GrpHdr><Stmt><Id>1</Id>"
                   "<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id></Acct>"
                   "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1000.00</Amt>"
                   "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-31</Dt></Dt></Bal>\n";
    QByteArray c = "\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
                   "\"Glaeubiger ID\";\"Mandatsreferenz\";\"Kundenreferenz (End-to-End)\";\"Sammlerreferenz\";"
                   "\"Lastschrift Ursprungsbetrag\";\"Auslagenersatz Ruecklastschrift\";"
                   "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"BIC (SWIFT-Code)\";\"Betrag\";"
                   "\"Waehrung\";\"Info\"\n";
    for (int i = 0; i < n; ++i) {
        // Dates spread evenly over the year: with n = 1,000, entry 500 falls on day 182.
        const QDate d = QDate(2026, 1, 1).addDays(i * 365 / n);
        // 1.00 to 2,499.99; the line below formats 1205 cents as "12.05".
        const int cent = int(rng.bounded(100, 250000));
        // Two in three entries are debits.
        const bool soll = rng.bounded(3) != 0;
        const int k = int(rng.bounded(6));
        const QByteArray betrag = QByteArray::number(cent / 100) + '.' + QByteArray::number(cent % 100).rightJustified(2, '0');
        const QByteArray datum = d.toString(Qt::ISODate).toLatin1();
        // Debits name the creditor and credits the debtor. REF and E2E carry the index, so each
        // entry has references of its own.
        x += "<Ntry><Amt Ccy=\"EUR\">" + betrag + "</Amt><CdtDbtInd>" + (soll ? "DBIT" : "CRDT") +
             "</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>" + datum + "</Dt></BookgDt><ValDt><Dt>" + datum +
             "</Dt></ValDt><AcctSvcrRef>REF" + QByteArray::number(i) +
             "</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>" + (soll ? "RDDT" : "RCDT") +
             "</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls><TxDtls><Refs><EndToEndId>E2E" +
             QByteArray::number(i) + "</EndToEndId></Refs><Amt Ccy=\"EUR\">" + betrag + "</Amt><RltdPties><" +
             (soll ? "Cdtr" : "Dbtr") + "><Pty><Nm>" + kGegenseiten[k] + "</Nm></Pty></" + (soll ? "Cdtr" : "Dbtr") +
             "></RltdPties><RmtInf><Ustrd>" + kZwecke[k] + " " + QByteArray::number(i) +
             "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
        // The CSV row holds the same entry, with dates as dd.MM.yy and the amount with a decimal
        // comma and a minus sign for debits.
        c += "\"DE89370400440532013000\";\"" + d.toString("dd.MM.yy").toLatin1() + "\";\"" +
             d.toString("dd.MM.yy").toLatin1() + "\";\"" + (soll ? "FOLGELASTSCHRIFT" : "GUTSCHR. UEBERWEISUNG") +
             "\";\"" + kZwecke[k] + " " + QByteArray::number(i) + "\";\"\";\"\";\"E2E" + QByteArray::number(i) +
             "\";\"\";\"\";\"\";\"" + kGegenseiten[k] + "\";\"DE12500105170648489890\";\"\";\"" + (soll ? "-" : "") +
             QByteArray::number(cent / 100) + "," + QByteArray::number(cent % 100).rightJustified(2, '0') +
             "\";\"EUR\";\"Umsatz gebucht\"\n";
    }
    x += "</Stmt></BkToCstmrStmt></Document>\n";
    schreibe(camt, x);
    schreibe(csv, c);
}

// Growth of the peak memory (bytes) of a fresh process reading `datei`, and what the
// preview of the statements read adds on top of that.
struct Spitzen {
    // Growth of the peak over the resident size before reading.
    double lesen = 0;
    // Growth of the peak during the preview, clamped at zero.
    double vorschau = 0;
};
// Reads the child's single output line "vorher spitze anzahl nachLesen spitzeVorschau", all in
// KiB, and turns the differences into bytes. It waits up to 300 s; a nonzero exit or a line
// without exactly five parts throws with the child's error output.
Spitzen spitzeBeimLesen(const QString &datei) {
    QProcess kind;
    kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--kontoauszug-only"), datei});
    kind.waitForFinished(300000);
    const QList<QByteArray> teile = kind.readAllStandardOutput().trimmed().split(' ');
    if (kind.exitCode() != 0 || teile.size() != 5)
        throw AppError(QStringLiteral("Speichermessung gescheitert: %1").arg(QString::fromLocal8Bit(kind.readAllStandardError())));
    return {double(teile[1].toLongLong() - teile[0].toLongLong()) * 1024,
            double(std::max<qint64>(0, teile[4].toLongLong() - teile[3].toLongLong())) * 1024};
}

// Lets VmHWM start again from the resident size now (Linux 4.0 and later).
bool spitzeZuruecksetzen() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // True only when the single byte was written.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

// Entry point of the child process: reads `datei` once and prints the memory figures for
// spitzeBeimLesen.
int kontoauszugNurLesen(const QString &datei) {
    const QString ordner = QFileInfo(datei).absolutePath();
    (void)KontoauszugLesen(ordner + "/klein.xml");
    (void)KontoauszugLesen(ordner + "/klein.csv");
    // The baseline is taken after both small files were read, so what the first read of each
    // format allocates does not count as growth.
    const qint64 vorher = bench::statusKb("VmRSS:");
    int anzahl = 0;
    QList<Kontoauszug> auszuege;
    try {
        auszuege = KontoauszugLesen(datei);
        for (const Kontoauszug &a : auszuege)
            anzahl += int(a.umsaetze.size());
    } catch (const AppError &) {
        anzahl = -1; // refused (too many entries for its size): the memory until then counts
    }
    const qint64 spitze = bench::statusKb("VmHWM:");
    // The preview of what was read, as the import window shows it: the ward with the
    // statement's account, duplicates looked for, the table model filled.
    qint64 nachLesen = bench::statusKb("VmRSS:");
    qint64 spitzeVorschau = nachLesen;
    // The preview is measured only when entries were read and the peak could be reset. Otherwise
    // both preview figures equal the resident size after reading, and the difference is 0.
    if (anzahl > 0 && spitzeZuruecksetzen()) {
        setProgrammOrdnerForTesting(ordner);
        TDataModule3 modul;
        setzeSaetze(modul.cdsBetreute, {{{"BetreuteID", 3}, {"Nachname", "Muster"}}});
        setzeSaetze(modul.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"IBAN", "DE89370400440532013000"}}});
        // Taken after the module is filled, with the peak reset again, so the preview figure
        // leaves out the module's own rows.
        nachLesen = bench::statusKb("VmRSS:");
        spitzeZuruecksetzen();
        // The statements are moved into the preparation, not kept twice.
        KontoauszugModell modell(KontoauszugVorbereiten(modul, std::move(auszuege), 3));
        // At most 40 rows are rendered, with every column of each.
        for (int row = 0; row < std::min(40, modell.rowCount()); ++row)
            for (int col = 0; col < modell.columnCount(); ++col)
                (void)modell.data(modell.index(row, col));
        spitzeVorschau = bench::statusKb("VmHWM:");
        setProgrammOrdnerForTesting({});
    }
    // The five numbers come in the order spitzeBeimLesen expects; the exit code is 0 even when
    // reading was refused.
    std::printf("%lld %lld %d %lld %lld\n", static_cast<long long>(vorher), static_cast<long long>(spitze), anzahl,
                static_cast<long long>(nachLesen), static_cast<long long>(spitzeVorschau));
    return 0;
}

// Writes the files into `ordner`, times `runs` reads and previews, then measures memory in child
// processes; throws when the counts differ from what was written.
KontoauszugMessung messeKontoauszug(int eintraege, int runs, const QString &ordner) {
    KontoauszugMessung m;
    m.eintraege = eintraege;
    const QString camt = ordner + "/kontoauszug.xml";
    const QString csv = ordner + "/kontoauszug.csv";
    schreibeDateien(eintraege, camt, csv);

    setProgrammOrdnerForTesting(ordner);
    TDataModule3 modul;
    setzeSaetze(modul.cdsBetreute, {{{"BetreuteID", 3}, {"Nachname", "Muster"}}});
    setzeSaetze(modul.cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"IBAN", "DE89370400440532013000"}}});
    // The ward's protocol holds half of the statement already (as after an import of
    // the first half year), and 400 other wards' bookings beside it.
    QList<QVariantMap> buchungen;
    // The protocol's first half is taken from the statement itself, so those entries are
    // duplicates: with 1,000 entries, 500 are booked and 500 must show as new.
    const QList<Kontoauszug> vorher = KontoauszugLesen(camt);
    for (int i = 0; i < vorher[0].umsaetze.size() / 2; ++i) {
        const Kontoumsatz &u = vorher[0].umsaetze[i];
        // Positive amounts go to Einnahme and negative ones, as their positive value, to Ausgabe;
        // BelegNr holds the statement reference.
        buchungen.append({{"ID", i + 1}, {"RechnungID", 3}, {"Datum", naiveDateTime(u.buchungstag)},
                          {"Einnahme", u.betrag > akte::Geld() ? u.betrag.alsFliesskomma() : 0.0},
                          {"Ausgabe", u.betrag < akte::Geld() ? (-u.betrag).alsFliesskomma() : 0.0}, {"BelegNr", u.referenz},
                          {"Text", u.gegenName + ": " + u.verwendungszweck}});
    }
    // 40,000 bookings of wards 10 to 409, with IDs from 100,000 so they stay apart from ward 3's
    // IDs 1 to n / 2.
    for (int i = 0; i < 40000; ++i)
        buchungen.append({{"ID", 100000 + i}, {"RechnungID", 10 + i % 400}, {"Datum", naiveDateTime(QDate(2026, 1, 1).addDays(i % 365))},
                          {"Einnahme", 0.0}, {"Ausgabe", 12.5}, {"BelegNr", QString("X%1").arg(i)}, {"Text", "Miete"}});
    setzeSaetze(modul.cdsBuchgProtok, buchungen);
    m.buchungen = int(vorher[0].umsaetze.size() / 2);

    std::vector<double> camtMs, csvMs, vorschauMs;
    for (int r = 0; r < runs; ++r) {
        QList<Kontoauszug> a;
        // The CAMT result is kept for the preview; the CSV read is only timed.
        camtMs.push_back(zeitMs([&] { a = KontoauszugLesen(camt); }));
        csvMs.push_back(zeitMs([&] { (void)KontoauszugLesen(csv); }));
        int neu = 0;
        vorschauMs.push_back(zeitMs([&] {
            KontoauszugModell modell(KontoauszugVorbereiten(modul, a, 3));
            for (int row = 0; row < std::min(40, modell.rowCount()); ++row)
                for (int col = 0; col < modell.columnCount(); ++col)
                    (void)modell.data(modell.index(row, col));
            neu = modell.vorschau().ausgewaehltAnzahl();
        }));
        // Each run must read one statement with every entry, and mark exactly the entries not yet
        // booked as new.
        if (a.size() != 1 || a[0].umsaetze.size() != eintraege || neu != eintraege - m.buchungen)
            throw AppError(QStringLiteral("Kontoauszug: %1 Umsätze gelesen, %2 neu; erwartet %3 und %4")
                               .arg(a.value(0).umsaetze.size())
                               .arg(neu)
                               .arg(eintraege)
                               .arg(eintraege - m.buchungen));
    }
    setProgrammOrdnerForTesting({});

    // Memory: a statement ten times as large (at least 100,000 entries), read alone.
    m.speicherEintraege = std::max(100000, eintraege * 10);
    // The memory statement is ten times as large, but at least 100,000 entries: 5,000 entries give
    // 50,000, which is raised to 100,000. The small files written here are what the child reads
    // before its baseline.
    schreibeDateien(20, ordner + "/klein.xml", ordner + "/klein.csv");
    const QString grossCamt = ordner + "/gross.xml", grossCsv = ordner + "/gross.csv";
    schreibeDateien(m.speicherEintraege, grossCamt, grossCsv);
    m.camtBytes = double(QFileInfo(grossCamt).size());
    m.csvBytes = double(QFileInfo(grossCsv).size());
    // Each file is read in a child of its own, so one peak can't carry into the other.
    const Spitzen camtSpitzen = spitzeBeimLesen(grossCamt), csvSpitzen = spitzeBeimLesen(grossCsv);
    m.camtSpitze = camtSpitzen.lesen;
    m.camtVorschau = camtSpitzen.vorschau;
    m.csvSpitze = csvSpitzen.lesen;
    m.csvVorschau = csvSpitzen.vorschau;
    QFile::remove(grossCamt);
    QFile::remove(grossCsv);

    // Millions of tiny entries: a CSV of 2.5 million short rows, and a small archive of
    // three well packed CAMT files of 150,000 tiny entries each. Both are refused; what
    // counts is the memory until then.
    {
        QByteArray winzig = "Buchungstag;Verwendungszweck;Betrag\n";
        // 2.5 million rows of 16 bytes are 40,000,000 bytes, plus the header.
        winzig.reserve(40'000'000);
        for (int i = 0; i < 2'500'000; ++i)
            winzig += "01.02.26;x;1,00\n";
        schreibe(ordner + "/winzig.csv", winzig);
        QByteArray ntry;
        for (int i = 0; i < 150'000; ++i)
            ntry += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-02-01"
                    "</Dt></BookgDt></Ntry>\n";
        // Three equal deflated members of 150,000 entries each, so the archive stays small while
        // its contents are large.
        ZipWriter w(ordner + "/winzig.zip");
        for (const char *name : {"a.xml", "b.xml", "c.xml"})
            w.addBytes(name,
                       "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                       "<BkToCstmrStmt><Stmt>" + ntry + "</Stmt></BkToCstmrStmt></Document>\n",
                       ZipMethod::Deflated);
        w.close();
        m.winzigCsvBytes = double(QFileInfo(ordner + "/winzig.csv").size());
        m.winzigZipBytes = double(QFileInfo(ordner + "/winzig.zip").size());
        // Only the reading figure is kept. When the read is refused, anzahl is -1 and no preview
        // runs.
        m.winzigCsvSpitze = spitzeBeimLesen(ordner + "/winzig.csv").lesen;
        m.winzigZipSpitze = spitzeBeimLesen(ordner + "/winzig.zip").lesen;
        QFile::remove(ordner + "/winzig.csv");
        QFile::remove(ordner + "/winzig.zip");
    }

    // Medians of the timed runs above.
    m.camtLesenMs = median(camtMs);
    m.csvLesenMs = median(csvMs);
    m.vorschauMs = median(vorschauMs);
    return m;
}
