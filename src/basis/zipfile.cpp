#include "zipfile.h"

#include <algorithm>

#include "basis/apperror.h"
#include "basis/dateischreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

QString zipReason(zip_error_t *error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }
QString zipReason(zip_t *za) { return QString::fromLocal8Bit(zip_strerror(za)); }

// The end record of an archive without entries: libzip removes an archive that
// would be empty instead of writing it, but a backup of an empty folder is valid.
QByteArray emptyArchiveBytes() {
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    return eocd;
}

void writeAtomically(const QString &target, const QByteArray &bytes, bool ownerOnly) {
    try {
        SchreibeDateiGanz(target, bytes, ownerOnly ? Dateirechte::NurBesitzer : Dateirechte::WieVorher);
    } catch (const SchreibFehler &e) {
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 konnte nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(target), e.grund()));
    }
}

// Unix file-type bits as archivers store them in the upper half of the external
// attributes.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;
constexpr zip_uint32_t kUnixDirectory = 0040000;

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool makeOwnerOnlyPath(const QString &path) {
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !makeOwnerOnlyPath(parent))
        return false;
    return QDir().mkdir(path, kOwnerOnlyFolder) || QFileInfo(path).isDir();
}

} // namespace

QString zipSafeRelativePath(const QString &entryName) {
    QString n = entryName;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n.at(1) == QLatin1Char(':')))
        return {};
    for (QChar c : n)
        if (c.unicode() < 0x20)
            return {};
    for (const QString &part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return {};
    return n;
}

QString zipUnsafeEntryReason(const ZipEntryInfo &entry) {
    if (entry.isSymlink)
        return QStringLiteral("Der Eintrag ist eine symbolische Verknüpfung.");
    QString name = entry.name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty())
        return QStringLiteral("Der Eintrag hat keinen Namen.");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("Der Pfad ist absolut.");
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("Der Pfad enthält eine Laufwerksangabe.");
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("Der Pfad führt mit „..“ aus dem Ordner heraus.");
    if (zipSafeRelativePath(entry.name).isEmpty())
        return QStringLiteral("Der Pfad ist unzulässig.");
    return {};
}

// ---------------------------------------------------------------- writer

struct ZipWriter::Impl {
    zip_source_t *buffer = nullptr; // the archive's bytes, kept beyond zip_close
    zip_t *za = nullptr;
    QList<QByteArray> payloads; // entry data; libzip reads it only at close
    int count = 0;

    void release() {
        if (za) {
            zip_discard(za);
            za = nullptr;
        }
        if (buffer) {
            zip_source_free(buffer);
            buffer = nullptr;
        }
        payloads.clear();
    }
    ~Impl() { release(); }
};

ZipWriter::ZipWriter(const QString &targetPath) : d(std::make_unique<Impl>()), m_target(targetPath) {
    zip_error_t error;
    zip_error_init(&error);
    d->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (d->buffer)
        d->za = zip_open_from_source(d->buffer, ZIP_TRUNCATE, &error);
    if (!d->za) {
        const QString reason = zipReason(&error);
        zip_error_fini(&error);
        d->release();
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 konnte nicht angelegt werden: %2")
                           .arg(QDir::toNativeSeparators(targetPath), reason));
    }
    zip_error_fini(&error);
    zip_source_keep(d->buffer); // zip_close must not free it: the bytes are read afterwards
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::addBytes(const QString &entryName, const QByteArray &data, ZipMethod method,
                         const QDateTime &modified) {
    const auto fail = [&](const QString &reason) {
        return AppError(QStringLiteral("Der Eintrag %1 konnte nicht zum ZIP-Archiv %2 hinzugefügt werden: %3")
                            .arg(entryName, QDir::toNativeSeparators(m_target), reason));
    };
    if (!d->za)
        throw fail(QStringLiteral("Das Archiv ist bereits geschlossen."));
    if (entryName.isEmpty())
        throw fail(QStringLiteral("Der Eintragsname ist leer."));

    d->payloads.append(data);
    const QByteArray &kept = d->payloads.last();
    zip_source_t *src = zip_source_buffer(d->za, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!src)
        throw fail(zipReason(d->za));
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(d->za, name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        throw fail(zipReason(d->za));
    }
    ++d->count;
    const zip_int32_t cm = method == ZipMethod::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    const QDateTime when = modified.isValid() ? modified : QDateTime::currentDateTime();
    if (zip_set_file_compression(d->za, zip_uint64_t(index), cm, 0) != 0
        || zip_file_set_mtime(d->za, zip_uint64_t(index), time_t(when.toSecsSinceEpoch()), 0) != 0
        || zip_file_extra_field_delete(d->za, zip_uint64_t(index), ZIP_EXTRA_FIELD_ALL,
                                       ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0)
        throw fail(zipReason(d->za));
}

void ZipWriter::addFile(const QString &entryName, const QString &filePath, ZipMethod method) {
    QFile in(filePath);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht zum ZIP-Archiv hinzugefügt werden: %2")
                           .arg(QDir::toNativeSeparators(filePath), in.errorString()));
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht zum ZIP-Archiv hinzugefügt werden: %2")
                           .arg(QDir::toNativeSeparators(filePath), in.errorString()));
    addBytes(entryName, data, method, QFileInfo(filePath).lastModified());
}

int ZipWriter::entryCount() const { return d->count; }

void ZipWriter::close() {
    if (!d->za)
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 ist bereits geschlossen.").arg(QDir::toNativeSeparators(m_target)));
    const auto fail = [&](const QString &reason) {
        return AppError(QStringLiteral("Das ZIP-Archiv %1 konnte nicht geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(m_target), reason));
    };

    if (d->count == 0) {
        d->release();
        writeAtomically(m_target, emptyArchiveBytes(), m_ownerOnly);
        return;
    }

    if (zip_close(d->za) != 0) {
        const QString reason = zipReason(d->za);
        d->release();
        throw fail(reason);
    }
    d->za = nullptr;

    QByteArray bytes;
    bool ok = zip_source_open(d->buffer) == 0;
    if (ok) {
        char chunk[65536];
        zip_int64_t n;
        while ((n = zip_source_read(d->buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(n));
        ok = n == 0;
        zip_source_close(d->buffer);
    }
    d->release();
    if (!ok || bytes.isEmpty())
        throw fail(QStringLiteral("Die Archivdaten konnten nicht gelesen werden."));
    writeAtomically(m_target, bytes, m_ownerOnly);
}

void ZipWriter::discard() { d->release(); }

// ---------------------------------------------------------------- reader

struct ZipReader::Impl {
    zip_t *za = nullptr;
    ~Impl() {
        if (za)
            zip_discard(za);
    }
};

ZipReader::ZipReader(const QString &archivePath) : d(std::make_unique<Impl>()), m_path(archivePath) {
    int code = 0;
    d->za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!d->za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = zipReason(&error);
        zip_error_fini(&error);
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 konnte nicht geöffnet werden: %2")
                           .arg(QDir::toNativeSeparators(archivePath), reason));
    }
}

ZipReader::~ZipReader() = default;

int ZipReader::entryCount() const { return int(zip_get_num_entries(d->za, 0)); }

QList<ZipEntryInfo> ZipReader::entries() const {
    QList<ZipEntryInfo> result;
    const int n = entryCount();
    for (int i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(d->za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0)
            throw AppError(QStringLiteral("Das ZIP-Archiv %1 ist beschädigt: %2")
                               .arg(QDir::toNativeSeparators(m_path), zipReason(d->za)));
        ZipEntryInfo info;
        info.name = QString::fromUtf8(st.name);
        info.rawMethod = st.comp_method;
        info.method = st.comp_method == ZIP_CM_STORE ? ZipMethod::Stored : ZipMethod::Deflated;
        info.size = qint64(st.size);
        info.compressedSize = qint64(st.comp_size);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(d->za, zip_uint64_t(i), 0, &opsys, &attributes) == 0) {
            const zip_uint32_t type = (attributes >> 16) & kUnixTypeMask;
            info.isSymlink = type == kUnixSymlink;
            info.isDirectory = type == kUnixDirectory;
        }
        if (info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\')))
            info.isDirectory = true;
        result.append(info);
    }
    return result;
}

QByteArray ZipReader::read(int index) const {
    // The recorded size bounds what is read: an entry that unpacks to more is damaged
    // (or made to fill the disk) and is not read any further.
    const std::unique_ptr<ZipEintragLeser> eintrag = openEntry(index);
    const QByteArray bytes = eintrag->readAll();
    if (!eintrag->fehler().isEmpty())
        throw AppError(eintrag->fehler());
    return bytes;
}

QByteArray ZipReader::read(const QString &entryName) const {
    const zip_int64_t index = zip_name_locate(d->za, entryName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 enthält keinen Eintrag %2.")
                           .arg(QDir::toNativeSeparators(m_path), entryName));
    return read(int(index));
}

std::unique_ptr<ZipEintragLeser> ZipReader::openEntry(int index) const {
    const char *rawName = zip_get_name(d->za, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    const QString name = rawName ? QString::fromUtf8(rawName) : QString::number(index);
    const auto fail = [&](const QString &reason) {
        return AppError(QStringLiteral("Der Eintrag %1 des ZIP-Archivs %2 konnte nicht gelesen werden: %3")
                            .arg(name, QDir::toNativeSeparators(m_path), reason));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d->za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw fail(zipReason(d->za));
    zip_file_t *file = zip_fopen_index(d->za, zip_uint64_t(index), 0);
    if (!file)
        throw fail(zipReason(d->za));
    std::unique_ptr<ZipEintragLeser> leser(
        new ZipEintragLeser(file, st.size, QStringLiteral("%1 des ZIP-Archivs %2").arg(name, QDir::toNativeSeparators(m_path))));
    leser->open(QIODevice::ReadOnly);
    return leser;
}

ZipEintragLeser::ZipEintragLeser(void *datei, quint64 groesse, const QString &name)
    : m_datei(datei), m_groesse(groesse), m_name(name) {}

ZipEintragLeser::~ZipEintragLeser() { zip_fclose(static_cast<zip_file_t *>(m_datei)); }

qint64 ZipEintragLeser::readData(char *data, qint64 maxSize) {
    if (!m_fehler.isEmpty())
        return -1;
    // One byte more than the recorded size may be asked for, to see an entry that
    // unpacks to more (damaged, or made to fill the memory).
    const quint64 rest = m_groesse - m_gelesen + 1;
    const zip_int64_t n = zip_fread(static_cast<zip_file_t *>(m_datei), data, std::min<quint64>(quint64(maxSize), rest));
    if (n < 0) {
        m_fehler = QStringLiteral("Der Eintrag %1 konnte nicht gelesen werden: %2")
                       .arg(m_name, QString::fromLocal8Bit(zip_file_strerror(static_cast<zip_file_t *>(m_datei))));
        setErrorString(m_fehler);
        return -1;
    }
    m_gelesen += quint64(n);
    if (m_gelesen > m_groesse) {
        m_fehler = QStringLiteral("Der Eintrag %1 konnte nicht gelesen werden: Der Eintrag ist größer als im Archiv "
                                  "angegeben.")
                       .arg(m_name);
        setErrorString(m_fehler);
        return -1;
    }
    return n;
}

ZipBreach ZipReader::untrustedBreach(int maxEntries, qint64 maxTotalBytes) const {
    ZipBreach breach;
    const int count = entryCount();
    if (count > maxEntries) {
        breach.kind = ZipBreach::Kind::TooManyEntries;
        breach.entryCount = count;
        return breach;
    }
    qint64 total = 0;
    for (const ZipEntryInfo &e : entries()) {
        const QString reason = zipUnsafeEntryReason(e);
        if (!reason.isEmpty()) {
            breach.kind = ZipBreach::Kind::UnsafeEntry;
            breach.entry = e;
            breach.reason = reason;
            return breach;
        }
        // Compared without adding first: a declared size near the top of the range
        // must not wrap the sum.
        if (e.size < 0 || e.size > maxTotalBytes - total) {
            breach.kind = ZipBreach::Kind::TooLarge;
            return breach;
        }
        total += e.size;
    }
    return breach;
}

void ZipReader::checkUntrusted(int maxEntries, qint64 maxTotalBytes) const {
    const QString archiv = QDir::toNativeSeparators(m_path);
    const ZipBreach breach = untrustedBreach(maxEntries, maxTotalBytes);
    switch (breach.kind) {
    case ZipBreach::Kind::None:
        return;
    case ZipBreach::Kind::TooManyEntries:
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 hat mehr als %2 Einträge und wird nicht gelesen.")
                           .arg(archiv)
                           .arg(maxEntries));
    case ZipBreach::Kind::UnsafeEntry:
        if (zipSafeRelativePath(breach.entry.name).isEmpty() || !breach.entry.isSymlink)
            throw AppError(QStringLiteral("Das ZIP-Archiv %1 enthält einen unzulässigen Eintrag: %2")
                               .arg(archiv, breach.entry.name));
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 enthält eine symbolische Verknüpfung: %2")
                           .arg(archiv, breach.entry.name));
    case ZipBreach::Kind::TooLarge:
        throw AppError(QStringLiteral("Das ZIP-Archiv %1 ist entpackt größer als erlaubt und wird nicht gelesen.")
                           .arg(archiv));
    }
}

void ZipReader::extractAll(const QString &folder) const {
    const QList<ZipEntryInfo> all = entries();
    QStringList relative;
    for (const ZipEntryInfo &e : all) {
        const QString rel = zipSafeRelativePath(e.name);
        if (rel.isEmpty() || e.isSymlink)
            throw AppError(QStringLiteral("Das ZIP-Archiv %1 enthält einen unzulässigen Eintrag: %2")
                               .arg(QDir::toNativeSeparators(m_path), e.name));
        relative.append(rel);
    }
    const QDir root(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!makeOwnerOnlyPath(root.path()))
        throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)));
    for (int i = 0; i < all.size(); ++i) {
        const QString target = QDir::cleanPath(root.filePath(relative.at(i)));
        if (all.at(i).isDirectory) {
            if (!makeOwnerOnlyPath(target))
                throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(target)));
            continue;
        }
        const QString parent = QFileInfo(target).absolutePath();
        if (!makeOwnerOnlyPath(parent))
            throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(parent)));
        const QByteArray bytes = read(i);
        SchreibeDateiGanz(target, bytes);
    }
}
