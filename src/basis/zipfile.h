#pragma once
// A small layer over libzip for the program's own archives (document packages,
// backup and restore): create an archive, add files or texts stored or deflated in
// a fixed order, count and list entries, read one entry, extract all.
//
// Archives are built in memory and written in one go beside the target and renamed
// over it, so a failed write never leaves a half archive and an existing target is
// replaced only when the new archive is complete.
//
// Every failure is an AppError with a German text.
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

enum class ZipMethod { Stored, Deflated };

class ZipWriter {
public:
    // Prepares a new, empty archive that close() writes to `targetPath`. Nothing on
    // disk is touched before close().
    explicit ZipWriter(const QString &targetPath);
    ~ZipWriter(); // an archive not closed is discarded; the target stays as it was
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    const QString &targetPath() const { return m_target; }

    // Adds a file entry. Names use "/" as separator; an entry added with a name
    // already present fails. The entry carries no extra fields, so that readers that
    // expect fixed offsets (the stored "mimetype" of a document package) find them.
    // `modified` is the entry's date and time (now when invalid).
    void addBytes(const QString &entryName, const QByteArray &data, ZipMethod method,
                  const QDateTime &modified = {});
    // The file's bytes are read now (the file may be deleted right after), its
    // modification time becomes the entry's.
    void addFile(const QString &entryName, const QString &filePath, ZipMethod method);

    int entryCount() const;

    // The archive file is created readable and writable by its owner only (for
    // archives that hold personal data).
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // Writes the archive to the target (temporary file beside it, then renamed over
    // it). The writer is finished afterwards, also when this fails.
    void close();
    // Drops the archive without writing anything.
    void discard();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_target;
    bool m_ownerOnly = false;
};

struct ZipEntryInfo {
    QString name;
    ZipMethod method = ZipMethod::Stored;
    int rawMethod = 0; // the method number as stored (0 stored, 8 deflated)
    qint64 size = 0;
    qint64 compressedSize = 0;
    bool isDirectory = false; // a folder entry (name ending in "/", or marked so)
    bool isSymlink = false;   // a symbolic link recorded by a Unix archiver; never extracted
};

// The entry name as a relative path below an extraction folder ("\\" read as "/"), or
// the empty text when the name is not safe there: absolute, with a drive letter, with
// a ".." component, or empty.
QString zipSafeRelativePath(const QString &entryName);

// Why an entry is not acceptable in an archive from outside, in German (empty when it
// is): a symbolic link, no name, an absolute path, a drive letter, a ".." component, or
// any other name zipSafeRelativePath() refuses.
QString zipUnsafeEntryReason(const ZipEntryInfo &entry);

// The first breach of the rules for an archive from outside (see
// ZipReader::untrustedBreach), for callers that word the refusal themselves.
struct ZipBreach {
    enum class Kind { None, TooManyEntries, UnsafeEntry, TooLarge };
    Kind kind = Kind::None;
    int entryCount = 0; // the archive's entries (TooManyEntries)
    ZipEntryInfo entry; // the refused entry (UnsafeEntry)
    QString reason;     // zipUnsafeEntryReason() of that entry (UnsafeEntry)
};

class ZipEintragLeser;

class ZipReader {
public:
    explicit ZipReader(const QString &archivePath); // AppError when it is no readable archive
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    int entryCount() const;
    QList<ZipEntryInfo> entries() const; // in archive order
    // The entry's bytes. An entry that unpacks to more than its recorded size fails.
    QByteArray read(int index) const;
    QByteArray read(const QString &entryName) const; // AppError when there is no such entry
    // The entry to read as it unpacks, without holding it whole: a sequential device
    // whose read fails (-1) past the recorded size, with fehler() naming the reason in
    // German. Valid while the reader lives. AppError when the entry cannot be opened.
    std::unique_ptr<class ZipEintragLeser> openEntry(int index) const;

    // The rules for an archive from outside (backups to restore, bank statements):
    // at most `maxEntries` entries, at most `maxTotalBytes` unpacked together (as
    // declared; read() refuses an entry longer than declared), every name a plain
    // relative path, no symbolic links. The first breach, in archive order after the
    // entry count; Kind::None when the archive keeps them all.
    ZipBreach untrustedBreach(int maxEntries, qint64 maxTotalBytes) const;
    // The same rules; AppError naming the first breach.
    void checkUntrusted(int maxEntries, qint64 maxTotalBytes) const;

    // Writes every entry below `folder` (created if missing), sub-folders included;
    // files are created owner-only. An entry whose name would lead outside the folder
    // (absolute, drive letter, "..") or that is a symbolic link fails the extraction
    // before anything is written.
    void extractAll(const QString &folder) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};

// One entry of an archive being read (ZipReader::openEntry).
class ZipEintragLeser : public QIODevice {
public:
    ~ZipEintragLeser() override;
    bool isSequential() const override { return true; }
    // Why reading stopped before the end ("Der Eintrag … ist größer als im Archiv
    // angegeben."); empty while all is well.
    const QString &fehler() const { return m_fehler; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class ZipReader;
    ZipEintragLeser(void *datei, quint64 groesse, const QString &name);
    void *m_datei; // zip_file_t
    quint64 m_groesse, m_gelesen = 0;
    QString m_name, m_fehler;
};

