#include "geschuetztspeichern.h"

#include "cdshelfer.h"
#include "datafiles.h"
#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "basis/dateischreiben.h"
#include "platform/protection.h"
#include "protect/protect.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr QFileDevice::Permissions kNurBesitzerDatei = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kNurBesitzerOrdner =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFremdeRechte = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;

// Set on a dataset whose last write failed, so that it is written again.
constexpr const char *kUngesichert = "kuravioUngesichert";

void setzeUngesichert(Dataset *ds, bool ungesichert) { ds->setProperty(kUngesichert, ungesichert); }

// What was last written: the dataset's data version and, per target, the file's stamp.
constexpr const char *kGeschrieben = "kuravioGeschrieben";

#ifdef Q_OS_UNIX
bool regulaereDatei(const QString &pfad, struct stat &st) {
    return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
#endif

// Size, modification time and file identity; empty when the file is missing.
QString dateiStempel(const QString &pfad) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (!regulaereDatei(pfad, st))
        return {};
    return QStringLiteral("%1:%2.%3:%4:%5")
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(quint64(st.st_ino))
        .arg(quint64(st.st_dev));
#else
    const QFileInfo info(pfad);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
#endif
}

// Which file a name leads to, where the system tells (empty otherwise): names of one
// file give the same text.
QString dateiKennung(const QString &pfad) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (!regulaereDatei(pfad, st))
        return {};
    return QStringLiteral("%1:%2").arg(quint64(st.st_ino)).arg(quint64(st.st_dev));
#else
    Q_UNUSED(pfad);
    return {};
#endif
}

QStringList zieleBereinigt(const QStringList &targets) {
    QStringList ziele;
    for (const QString &eintrag : targets)
        if (!eintrag.trimmed().isEmpty())
            ziele.append(eintrag.trimmed());
    return ziele;
}

QVariantList geschriebenStempel(const Dataset *ds, const QStringList &ziele) {
    QVariantList stempel{ds->dataVersion()};
    for (const QString &ziel : ziele) {
        stempel.append(ziel);
        stempel.append(dateiStempel(ziel));
    }
    return stempel;
}

} // namespace

// ---- owner-only folders and files

bool OrdnerNurFuerBesitzer(const QString &folder) {
    if (folder.trimmed().isEmpty())
        return false;
    try {
        ErstellePrivatenOrdner(folder); // never the rights of a folder a link leads to
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool WeitererNameFuerDatei(const QString &datei, const QString &ziel) {
#ifdef Q_OS_UNIX
    const QFileInfo info(ziel);
    if (info.isSymLink() || info.isDir())
        return false; // a link or a folder in the way is left to the whole write
    const QByteArray von = QFile::encodeName(datei);
    const QByteArray nach = QFile::encodeName(ziel);
    static const char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int versuch = 0; versuch < 8; ++versuch) {
        // Named like the temporary files of a write, so that one left by a crash
        // is removed at the next start.
        QByteArray zwischen = nach + '.' + char('0' + QRandomGenerator::global()->bounded(10));
        for (int k = 0; k < 5; ++k)
            zwischen += zeichen[QRandomGenerator::global()->bounded(int(sizeof zeichen) - 1)];
        if (::link(von.constData(), zwischen.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(zwischen.constData(), nach.constData()) != 0) {
            ::unlink(zwischen.constData());
            return false;
        }
        return true;
    }
    return false;
#else
    Q_UNUSED(datei);
    Q_UNUSED(ziel);
    return false;
#endif
}

void RechteUnterOrdnerEinschraenken(const QString &folder) {
    const QFileInfo wurzel(folder);
    if (!wurzel.isDir() || wurzel.isSymLink())
        return;
    auto einschraenken = [](const QFileInfo &info) {
        if (info.isSymLink())
            return;
        if (info.permissions() & kFremdeRechte)
            QFile::setPermissions(info.absoluteFilePath(), info.isDir() ? kNurBesitzerOrdner : kNurBesitzerDatei);
    };
    einschraenken(wurzel);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        einschraenken(it.fileInfo());
    }
}

// ---- the protected write

GeschuetzterSchreibvorgang::GeschuetzterSchreibvorgang(Dataset *dataset, const QStringList &targets)
    : m_dataset(dataset), m_ziele(zieleBereinigt(targets)) {
    if (!dataset)
        return;
    dataset->checkBrowseMode();
    m_sensibel = CdsHatSensibleFelder(dataset);
    setzeUngesichert(dataset, true); // until every file is written
    dataset->setProperty(kGeschrieben, QVariant());
    // The values are protected in a copy of the records: the dataset, its view and
    // what the user sees stay as they are throughout, also when protecting fails.
    if (m_sensibel) {
        m_paket = dataset->toPacket();
        m_schutz = SensibleSpalten(m_paket, dataset);
        // The key is looked up (or made) here, so that no writing thread asks the
        // keyring; the values themselves are protected while the file is composed.
        if (!m_schutz.isEmpty())
            protection::keyCount();
    } else {
        m_kompakt = dataset->toCompactPacket();
    }
    for (const QString &ziel : std::as_const(m_ziele)) {
        // A missing folder is created owner-only; an existing one is left as it is
        // (the data folder is made owner-only where it is computed).
        const QString ordner = QFileInfo(ziel).absolutePath();
        // A folder inside the data folder is never a way out of it ("DATA/DATA" as a
        // link elsewhere): nothing is written through it.
        if (QFileInfo(ordner).isSymLink() && QDir::cleanPath(ordner) != QDir::cleanPath(DataDir()))
            throw AppError(QStringLiteral("An der Stelle des Ordners %1 liegt eine symbolische Verknüpfung; durch sie "
                                          "wird nicht geschrieben. Bitte die Verknüpfung entfernen.")
                               .arg(QDir::toNativeSeparators(ordner)));
        if (!QFileInfo(ordner).isDir() && !OrdnerNurFuerBesitzer(ordner))
            throw AppError(
                QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(ordner)));
    }
}

void GeschuetzterSchreibvorgang::schreiben() noexcept {
    if (!m_dataset)
        return;
    try {
        // A target still holding plain sensitive values (from earlier versions) is
        // kept as a protected backup before it is replaced.
        // Several names of one file (see below) are read for that once.
        if (m_sensibel) {
            QStringList geprueft;
            for (const QString &ziel : std::as_const(m_ziele)) {
                const QString kennung = dateiKennung(ziel);
                if (!kennung.isEmpty() && geprueft.contains(kennung))
                    continue;
                geprueft.append(kennung);
                BackupDateiWennKlartextVorhanden(ziel);
            }
        }
        VerschluessleSensibleWerte(m_paket, m_schutz);
        const QByteArray inhalt = m_sensibel ? serializeDataPacket(m_paket, XmlFormat::Utf8)
                                             : serializeDataPacket(m_kompakt, XmlFormat::Utf8);
        m_paket = {};
        m_kompakt = {};
        std::vector<std::exception_ptr> fehler(size_t(m_ziele.size()));
        auto schreibe = [&](qsizetype i) {
            try {
                SchreibeDateiGanz(m_ziele.at(i), inhalt);
            } catch (...) {
                fehler[size_t(i)] = std::current_exception();
            }
        };
        // The first copy is written whole; the others become further names of that
        // very file (one write and one sync instead of one per copy), or are written
        // whole where a name cannot be added.
        for (qsizetype i = 0; i < m_ziele.size(); ++i)
            if (i == 0 || fehler[0] || !WeitererNameFuerDatei(m_ziele.at(0), m_ziele.at(i)))
                schreibe(i);
        for (const std::exception_ptr &f : fehler)
            if (f && !m_fehler)
                m_fehler = f;
    } catch (...) {
        m_fehler = std::current_exception();
    }
}

void GeschuetzterSchreibvorgang::abschliessen() {
    if (!m_dataset)
        return;
    if (m_fehler)
        std::rethrow_exception(m_fehler);
    if (m_dataset->changeCount() > 0)
        m_dataset->mergeChangeLog();
    setzeUngesichert(m_dataset, false);
    m_dataset->setProperty(kGeschrieben, geschriebenStempel(m_dataset, m_ziele));
}

void SpeichereDatasetGeschuetzt(Dataset *dataset, const QStringList &targets) {
    GeschuetzterSchreibvorgang vorgang(dataset, targets);
    vorgang.schreiben();
    vorgang.abschliessen();
}

bool UnveraendertGeschrieben(const Dataset *dataset, const QStringList &targets) {
    if (!dataset || !dataset->isActive() || HatUngesicherteAenderungen(dataset))
        return false;
    if (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert)
        return false;
    const QVariant gemerkt = dataset->property(kGeschrieben);
    const QStringList ziele = zieleBereinigt(targets);
    if (!gemerkt.isValid() || ziele.isEmpty())
        return false;
    const QVariantList jetzt = geschriebenStempel(dataset, ziele);
    // A target that vanished has an empty stamp and never matches a written one.
    for (qsizetype i = 2; i < jetzt.size(); i += 2)
        if (jetzt.at(i).toString().isEmpty())
            return false;
    return gemerkt.toList() == jetzt;
}

void SpeichereDatasetGeschuetzt(Dataset *dataset, const QString &path) {
    SpeichereDatasetGeschuetzt(dataset, QStringList{path});
}

bool HatUngesicherteAenderungen(const Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return false;
    return dataset->changeCount() > 0 || dataset->property(kUngesichert).toBool();
}
