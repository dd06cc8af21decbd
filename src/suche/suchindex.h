#pragma once
// The search over the wards: name, birth name, file number, court, addresses, notes,
// the contact log and the text of the incoming post, kept in a SQLite FTS5 index
// beside the data folder (owner-only, rebuilt from the case data when missing, built
// from other data or damaged). Bank data never goes into the index: an IBAN is found
// by comparing with what the program holds opened in memory. Every search runs only
// over the wards the caller names (in the office mode: the wards the person sees).
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class TDataModule3;
struct sqlite3;

// One searchable place of a ward: where it is ("Name", "Brief „…“ vom 02.05.2026")
// and its text as read (the index folds its white space).
struct SuchStelle {
    int betreuteId = 0;
    QString ort, text;
};

struct SuchTreffer {
    int betreuteId = 0;
    QString ort;    // the place found
    QString auszug; // the words around the hit
};

// Every searchable place of the module's wards; nothing of the bank data (accounts,
// IBANs, bank names, access data) is among them. With `dokumentAblage` (the documents
// folder) also the text of the ODT documents in each ward's folder there
// ("Dokument: <Dateiname>"); a file that is no sound ODT is left out.
QVector<SuchStelle> SuchbareStellen(const TDataModule3 &modul, const QString &dokumentAblage = {});

// A ward's folder of written documents below the documents folder.
struct SuchOrdner {
    int betreuteId = 0;
    QString pfad;
};
// The folders of the module's wards below `dokumentAblage` (none when it is empty).
QVector<SuchOrdner> SuchDokumentOrdner(const TDataModule3 &modul, const QString &dokumentAblage);
// The text of the ODT documents in `ordner`, read from their files: needs nothing of
// the module, so it may run on any thread. `abbruch` set ends it with SuchAbgebrochen.
QVector<SuchStelle> SuchbareDokumente(const QVector<SuchOrdner> &ordner, const std::atomic_bool *abbruch = nullptr);

// Thrown when a comparison was told to stop; the index file is then as it was.
struct SuchAbgebrochen {};

// The mark of the documents in `ordner` alone (names, sizes, times), read from the disk
// on any thread.
QByteArray SuchDokumentStand(const QVector<SuchOrdner> &ordner, const std::atomic_bool *abbruch = nullptr);

// A mark of the records (and documents) SuchbareStellen reads: it changes whenever one
// of them may have changed, so an index compared with the same mark needs no new
// comparison.
QByteArray SuchDatenStand(const TDataModule3 &modul, const QString &dokumentAblage = {});

// The index file of the data folder: beside it, "<Ordner>.suchindex".
QString SuchindexPfad(const QString &datenOrdner);

class Suchindex {
public:
    explicit Suchindex(QString pfad);
    ~Suchindex();
    Suchindex(const Suchindex &) = delete;
    Suchindex &operator=(const Suchindex &) = delete;

    // Brings the index file to `stellen`: rebuilt when it is missing, damaged or built
    // from other data. True when it was rebuilt. AppError (German) when the file
    // cannot be written (a link in its place is refused). A rebuild is written beside
    // the file and takes its place only when whole, so a search through another
    // connection meanwhile reads the index as it was; `abbruch` set stops it
    // (SuchAbgebrochen) and leaves the file as it was.
    bool abgleichen(const QVector<SuchStelle> &stellen, const std::atomic_bool *abbruch = nullptr);
    // The places whose words begin with the stems of every word of `anfrage`, only of
    // the wards in `betreute`, ordered by ward; at most `hoechstens`.
    QVector<SuchTreffer> suchen(const QString &anfrage, const QSet<int> &betreute, int hoechstens = 200);

private:
    bool oeffnen();
    void schliessen();
    void neuAufbauen(const QVector<SuchStelle> &stellen, const QByteArray &fingerabdruck,
                     const std::atomic_bool *abbruch);

    QString m_pfad;
    sqlite3 *m_db = nullptr;
};

// The whole search: the index and the IBANs the module holds opened, of the wards in
// `betreute` only.
QVector<SuchTreffer> Suchen(Suchindex &index, const TDataModule3 &modul, const QString &anfrage,
                            const QSet<int> &betreute);
