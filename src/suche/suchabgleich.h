#pragma once
// The search index brought up to the data on a thread of its own, so the window never
// waits for it. The caller reads the records it holds in memory (they belong to its
// thread), and only when they changed; the documents' files, the comparison and a
// rebuild run on the thread, with a connection to the index of their own. A search
// meanwhile reads the index as it was: a rebuild takes the file's place only when whole.
#include "suchindex.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

struct SuchabgleichAuftrag {
    QString pfad;                // the index file
    QVector<SuchStelle> daten;   // the records' places as read (SuchbareStellen without documents)
    QVector<SuchOrdner> ordner;  // the wards' document folders
    // Without `daten`: the records are those the index was last brought to, together with
    // the documents of this mark. When the documents' mark differs, nothing is compared
    // and the result asks for the records.
    bool ohneDaten = false;
    QByteArray bekannterDokumentStand;
};

struct SuchabgleichErgebnis {
    bool neuAufgebaut = false;
    bool datenNoetig = false;   // the documents changed: to be started again with the records
    QByteArray dokumentStand;   // the documents' mark the index now holds
    QString fehler; // why the index could not be brought up (German); empty when it is
};

class SuchindexAbgleich : public QObject {
public:
    using Fertig = std::function<void(const SuchabgleichErgebnis &)>;
    explicit SuchindexAbgleich(QObject *eltern = nullptr);
    // A comparison still running is stopped and waited for; the index file stays as it
    // was, and `fertig` is not called.
    ~SuchindexAbgleich() override;
    SuchindexAbgleich(const SuchindexAbgleich &) = delete;
    SuchindexAbgleich &operator=(const SuchindexAbgleich &) = delete;

    // Brings the index file to the records and documents of `auftrag`; `fertig` is
    // called on this object's thread when it ends. False, and nothing started, while one
    // runs.
    bool starte(SuchabgleichAuftrag auftrag, Fertig fertig);
    bool laeuft() const { return m_faden != nullptr; }

private:
    QThread *m_faden = nullptr;
    std::shared_ptr<std::atomic_bool> m_abbruch;
};

// Called on the comparing thread as it begins, with the flag that tells it to stop
// (tests: which thread, and held there while the test looks at the window).
void setSuchabgleichBeginntForTesting(std::function<void(const std::atomic_bool &abbruch)> beginnt);
