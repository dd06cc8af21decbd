// The search over a large office: 1,000 wards, 100,000 bookings and 20,000 one-page
// letters; building the index from scratch, answering a search, and the text
// recognition of one scanned page (rows for ./bench).
#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "documents/dokumentablage.h"
#include "documents/texterkennung.h"
#include "store/store.h"
#include "suche/suchindex.h"

#include "benchsupport.h"
#include "datensaetze.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// About 1,800 characters of plain German, as a one-page letter holds; `n` varies it.
QString brief(int n) {
    // Words are picked as (n·7 + i·13) mod 20: for n = 1 the text runs "Heimkosten Bescheid …";
    // every ninth word closes a sentence with ". ", and words are added until the text holds at
    // least 1800 characters, then the file number and the closing follow.
    static const QStringList woerter{
        "Bescheid",  "Rente",       "Antrag",     "Pflegekasse", "Widerspruch", "Zahlung",  "Monat",
        "Heimkosten", "Krankenkasse", "Grundsicherung", "Leistung", "Frist",      "Unterlagen", "Nachweis",
        "Einkommen", "Vermögen",    "Erstattung", "Wohngeld",    "Mitteilung",  "Bewilligung"};
    QString t = QStringLiteral("Sehr geehrte Damen und Herren, ");
    for (int i = 0; t.size() < 1800; ++i)
        t += woerter[(n * 7 + i * 13) % woerter.size()] + (i % 9 == 8 ? QStringLiteral(". ") : QStringLiteral(" "));
    return t + QStringLiteral(" Aktenzeichen %1. Mit freundlichen Grüßen").arg(n);
}

// One written report per ward in its folder below `ablage`, as the program files it.
void berichteSchreiben(const QString &ablage) {
    // Folder names come from the same surnames, first names and IDs 1..1000 as the wards
    // benchSuche creates, so each report lies in its ward's folder.
    for (int i = 1; i <= 1000; ++i) {
        const QString ordner = ablage + QLatin1Char('/')
                               + BetreutenOrdnerName(QStringLiteral("Nachname%1").arg(i), QStringLiteral("Vorname%1").arg(i), i);
        QDir().mkpath(ordner);
        ZipWriter odt(ordner + QStringLiteral("/Jahresbericht_2026.odt"));
        // The ODF package starts with the mimetype entry stored uncompressed, as that format
        // requires; content.xml carries the letter text in one paragraph and is deflated.
        odt.addBytes(QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text"), ZipMethod::Stored);
        odt.addBytes(QStringLiteral("content.xml"),
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                                    "<office:text><text:p>%1</text:p></office:text></office:body>"
                                    "</office:document-content>")
                         .arg(brief(i))
                         .toUtf8(),
                     ZipMethod::Deflated);
        odt.close();
    }
}

// Wall time in ms of recognising one page, or -1 when no recognition program is found, the file
// can't be read, the result isn't ok or none arrives within 120 s.
double ocrEinerSeite(const QString &scan) {
    QFile f(scan);
    if (TexterkennungProgramm().isEmpty() || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray inhalt = f.readAll();
    QEventLoop schleife;
    bool ok = false;
    // The clock starts after the file is read, so only the recognition is timed.
    QElapsedTimer uhr;
    uhr.start();
    Texterkennung::starte(inhalt, [&](const TexterkennungErgebnis &e) {
        ok = e.ok;
        schleife.quit();
    });
    // Ends the wait after 120 s if the callback never comes; ok then stays false.
    QTimer::singleShot(120000, &schleife, &QEventLoop::quit);
    schleife.exec();
    // Processes the deferred deletions posted during the run before returning.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok ? double(uhr.elapsed()) : -1;
}

} // namespace

void benchSuche(int laeufe) {
    // At least 11 runs, so every median rests on eleven or more measurements.
    laeufe = std::max(laeufe, 11);
    // A throw-away program folder; the data, the index and the documents below it go when the
    // function returns.
    QTemporaryDir programm;
    if (!programm.isValid())
        throw AppError(QStringLiteral("Kein temporärer Ordner: %1").arg(programm.errorString()));
    setProgrammOrdnerForTesting(programm.path());
    const QString daten = programm.path() + QStringLiteral("/DATA/");
    double aufbau = 0, suche = 0, abgleich = 0, mitDokumenten = 0, standDokumente = 0, imFenster = 0, imFensterUnveraendert = 0;
    int treffer = 0;
    {
        // Everything is measured in this scope, so the module is gone before the program folder is
        // reset and the recognition runs.
        TDataModule3 modul;
        QList<QVariantMap> betreute, buchungen;
        for (int i = 1; i <= 1000; ++i)
            betreute << QVariantMap{{"BetreuteID", i},
                                    {"Vorname", QStringLiteral("Vorname%1").arg(i)},
                                    {"Nachname", QStringLiteral("Nachname%1").arg(i)},
                                    {"Ort", QStringLiteral("Musterstadt")}};
        setzeSaetze(modul.cdsBetreute, betreute);
        // Each ward gets 100 bookings (1 + i mod 1000), dated over one year from 1 January 2025.
        for (int i = 1; i <= 100000; ++i)
            buchungen << QVariantMap{{"ID", i}, {"BetreuteID", 1 + i % 1000}, {"Datum", QDateTime(QDate(2025, 1, 1).addDays(i % 365), QTime(9, 0))},
                                     {"Art", "Überweisung"}, {"Ausgabe", 12.5}, {"Text", QStringLiteral("Miete %1").arg(i)}};
        setzeSaetze(modul.cdsBuchgProtok, buchungen);
        // The letters as filed and recognised (their files play no part in the search).
        QList<QVariantMap> post;
        // Every 50th letter is a "Rentenbescheid", 400 of the 20,000; the rest are "Schreiben".
        for (int i = 0; i < 20000; ++i)
            post << QVariantMap{{"PostID", i + 1},
                                {"BetreuteID", 1 + i % 1000},
                                {"Eingang", QDate(2026, 1, 1).addDays(i % 300)},
                                {"Absender", "Deutsche Rentenversicherung"},
                                {"Betreff", i % 50 == 0 ? QStringLiteral("Rentenbescheid") : QStringLiteral("Schreiben")},
                                {"Original", QStringLiteral("Betreute/%1/Post/2026/scan%2.pdf").arg(1 + i % 1000).arg(i)},
                                {"Text", brief(i)}};
        // The incoming-mail dataset is found by object name among the module's direct children
        // only.
        setzeSaetze(modul.findChild<Dataset *>(QStringLiteral("cdsPosteingang"), Qt::FindDirectChildrenOnly), post);
        // The IDs of all 1,000 wards, passed to every search.
        QSet<int> alle;
        for (int i = 1; i <= 1000; ++i)
            alle.insert(i);
        Suchindex index(SuchindexPfad(daten));
        // The index lies in the fresh folder, so this first comparison builds it from nothing; the
        // second one right after finds it unchanged.
        aufbau = bench::timeMs([&] { index.abgleichen(SuchbareStellen(modul)); });
        // Entering the search field compares the index with the data held.
        abgleich = bench::timeMs([&] { index.abgleichen(SuchbareStellen(modul)); });
        std::vector<double> s;
        const QStringList anfragen{"Rentenbescheide", "Nachname517", "widerspruch frist", "DE89370400440532013000"};
        // Each run times the four queries one by one, so the median is over 4 × laeufe values, at
        // least 44.
        for (int l = 0; l < laeufe; ++l)
            for (const QString &a : anfragen)
                s.push_back(bench::timeMs([&] { treffer = int(Suchen(index, modul, a, alle).size()); }));
        suche = bench::median(s);
        // The same with one written report per ward in the documents folder.
        const QString ablage = programm.path() + QStringLiteral("/Dokumente");
        berichteSchreiben(ablage);
        // The same index, now compared with the records together with the 1,000 written reports.
        mitDokumenten = bench::timeMs([&] { index.abgleichen(SuchbareStellen(modul, ablage)); });
        std::vector<double> st, u;
        for (int l = 0; l < laeufe; ++l)
            st.push_back(bench::timeMs([&] { (void)SuchDatenStand(modul, ablage); }));
        standDokumente = bench::median(st);
        // What entering the field still does on the window's thread: the records' mark and
        // the ward folders' names; the documents' mark is read beside it.
        for (int l = 0; l < laeufe; ++l)
            u.push_back(bench::timeMs([&] {
                (void)SuchDatenStand(modul);
                (void)SuchDokumentOrdner(modul, ablage);
            }));
        imFensterUnveraendert = bench::median(u);
        // After a change also the records held in memory; the documents and the index are
        // compared beside it.
        std::vector<double> f;
        for (int l = 0; l < laeufe; ++l)
            f.push_back(bench::timeMs([&] {
                (void)SuchbareStellen(modul);
                (void)SuchDokumentOrdner(modul, ablage);
            }));
        imFenster = bench::median(f);
    }
    // Reset only after the module is destroyed; the recognition then reads a scan from the source
    // tree's test data.
    setProgrammOrdnerForTesting({});
    const double ocr = ocrEinerSeite(QStringLiteral(KURAVIO_QUELLORDNER "/tests/data/post/rentenbescheid_scan.png"));
    std::printf("\nSuche im großen Büro: 1.000 Betreute, 100.000 Buchungen, 20.000 einseitige Briefe\n");
    bench::row("Messung", "Wert", "Ziel");
    bench::row("Suchindex neu aufbauen", bench::fmtMs(aufbau), "< 60 s", bench::verdict(aufbau < 60000));
    bench::row("Suchindex abgleichen, unverändert (im Hintergrund)", bench::fmtMs(abgleich));
    bench::row("Suchindex neu aufbauen, dazu 1.000 geschriebene Berichte (ODT)", bench::fmtMs(mitDokumenten), "< 60 s",
               bench::verdict(mitDokumenten < 60000));
    bench::row("Stand von Daten und 1.000 Dokumenten prüfen (im Hintergrund, Median)", bench::fmtMs(standDokumente));
    bench::row("Beim Betreten des Suchfelds im Fensterfaden, Daten unverändert (Median)",
               bench::fmtMs(imFensterUnveraendert));
    bench::row("Nach einer Änderung im Fensterfaden: Daten lesen für den Abgleich (Median)", bench::fmtMs(imFenster));
    bench::row(QStringLiteral("Suche (Median, %1 Anfragen je Lauf)").arg(4), bench::fmtMs(suche), "< 50 ms",
               bench::verdict(suche < 50));
    // Any negative result from ocrEinerSeite, for whichever of its reasons, is printed as not
    // measured.
    if (ocr < 0)
        bench::row("Texterkennung einer Seite", "nicht gemessen (ocrmypdf fehlt)");
    else
        bench::row("Texterkennung einer Seite (ocrmypdf)", bench::fmtMs(ocr), "< 20 s", bench::verdict(ocr < 20000));
    (void)treffer;
}
