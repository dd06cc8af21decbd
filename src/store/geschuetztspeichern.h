#pragma once
// The one way a dataset reaches its files: sensitive values are protected in the
// copy of the records that is written (the dataset itself is never touched), every
// record is written whatever filter or ward link is in force, each file is replaced whole (never half written) and readable by its owner
// only. The save of all data, the autosave, the protect-now command, the login and
// the profile window all write through here.
#include "dataset/datapacket.h"
#include "protect/protect.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

class Dataset;

// ---- owner-only folders and files
// Creates the folder (with missing parents) and makes it owner-only (0700).
// False when it cannot be created.
bool OrdnerNurFuerBesitzer(const QString &folder);
// Makes `ziel` a further name of the file `datei` (the same bytes and owner-only
// rights), replacing what was there atomically. False where that cannot be done
// (another file system, a link or folder in the way, a system without such names);
// nothing is changed then. Every later write replaces a name by a new file, so the
// names part again as soon as one of them is written.
bool WeitererNameFuerDatei(const QString &datei, const QString &ziel);
// Takes group and other rights away from the folder, every folder and every file
// below it (folders 0700, files 0600). Silent; what cannot be changed stays.
void RechteUnterOrdnerEinschraenken(const QString &folder);

// ---- the protected write
// Finishes a pending edit, then writes the dataset to every target (a missing folder
// created owner-only first, and a backup of a target holding plain sensitive values made
// before it is replaced; the copies are written side by side). The values in memory
// stay plain and the view stays as it is throughout, also on failure. After a successful write the change log is
// merged and the dataset counts as saved; after a failure it counts as unsaved until
// a later write succeeds. AppError on failure.
// The dataset's component name selects its sensitive fields: a temporary dataset
// written as the login file must carry the name "cdsLogin". A file written this way
// holds protected values, so whoever opens it afterwards calls
// EntschluessleSensibleFelder on the opened dataset.
void SpeichereDatasetGeschuetzt(Dataset *dataset, const QStringList &targets);
void SpeichereDatasetGeschuetzt(Dataset *dataset, const QString &path);

// The same write in its three steps, for a caller that writes several datasets at
// once: the constructor reads the dataset on this thread (a copy of the records, missing
// folders made; AppError on failure); schreiben() takes backups of plain files,
// protects the sensitive values in the copy, composes the file and replaces every
// target, and may run on any thread (it touches neither the dataset nor anything
// else shared but the protection service); abschliessen(), on this thread again,
// throws what protecting or writing met or lets the dataset count as saved.
class GeschuetzterSchreibvorgang {
public:
    GeschuetzterSchreibvorgang(Dataset *dataset, const QStringList &targets);
    void schreiben() noexcept;
    void abschliessen();

private:
    Dataset *m_dataset;
    QStringList m_ziele;
    bool m_sensibel = false;      // the dataset has sensitive fields:
    DataPacket m_paket;           // then the copy to protect,
    QList<SchutzSpalte> m_schutz; // its sensitive columns;
    CompactPacket m_kompakt;      // otherwise the records as they are
    std::exception_ptr m_fehler;
};

// True when the dataset was written to exactly these targets by the protected write,
// nothing changed in it since, and every target is still the file then written (same
// size, time and file). Writing it again would change nothing; the first write after a
// load is never skipped this way (it also brings old files into protected form).
bool UnveraendertGeschrieben(const Dataset *dataset, const QStringList &targets);

// Whether the dataset holds posted changes that are not in its files yet (changes
// since the last load or successful write, or a write that failed).
bool HatUngesicherteAenderungen(const Dataset *dataset);
