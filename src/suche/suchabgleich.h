#pragma once
// The search index brought up to the data on a thread of its own, so the window never
// waits for it. The caller reads the records it holds in memory (they belong to its
// thread); the documents' files, the comparison and a rebuild run on the thread, with
// a connection to the index of their own. A search meanwhile reads the index as it
// was: a rebuild takes the file's place only when whole.
#include "suchindex.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

struct SuchabgleichErgebnis {
    bool neuAufgebaut = false;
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

    // Brings the index file `pfad` to `daten` and the documents in `ordner`; `fertig`
    // is called on this object's thread when it ends. False, and nothing started, while
    // one runs.
    bool starte(const QString &pfad, QVector<SuchStelle> daten, QVector<SuchOrdner> ordner, Fertig fertig);
    bool laeuft() const { return m_faden != nullptr; }

private:
    QThread *m_faden = nullptr;
    std::shared_ptr<std::atomic_bool> m_abbruch;
};

// Called on the comparing thread as it begins, with the flag that tells it to stop
// (tests: which thread, and held there while the test looks at the window).
void setSuchabgleichBeginntForTesting(std::function<void(const std::atomic_bool &abbruch)> beginnt);
