#pragma once
// The test programs share one home folder per process; the profile and the overview
// list make the default documents folder ("Kuravio" in the documents folder) there.
// A fixture holding this leaves that folder as it found it, so that a later test
// asserting nothing was written is not misled.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

class StandardDokumenteWieVorgefunden {
public:
    StandardDokumenteWieVorgefunden() : m_warDa(QFileInfo::exists(pfad())) {}
    ~StandardDokumenteWieVorgefunden() {
        if (!m_warDa)
            QDir(pfad()).removeRecursively();
    }
    StandardDokumenteWieVorgefunden(const StandardDokumenteWieVorgefunden &) = delete;
    StandardDokumenteWieVorgefunden &operator=(const StandardDokumenteWieVorgefunden &) = delete;

    static QString pfad() {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kuravio");
    }

private:
    bool m_warDa;
};
