#pragma once
// The one way the program opens a file it expects to be a file: a FIFO, a device, a
// folder or a socket at that name (or a link to one) is refused with a German text
// instead of being waited on or read without end, and a file above the caller's size
// limit is refused before a byte is read and again if it grows while being read.
#include "basis/apperror.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

enum class Verknuepfungen {
    Folgen,   // a link to a regular file is read (files the user chose somewhere)
    Ablehnen, // a link at the name is refused (the program's own files)
};

// A file refused because it is larger than the limit; callers may word it their way.
class DateiZuGross : public AppError {
public:
    DateiZuGross(const QString &text, qint64 groesse) : AppError(text), m_groesse(groesse) {}
    qint64 groesse() const noexcept { return m_groesse; }

private:
    qint64 m_groesse;
};

// Opens `path` read-only after checking that it is a regular file of at most
// `maxBytes`. The open never blocks (a FIFO without writer, a device). Raises AppError
// naming the file and why, DateiZuGross for a file above the limit. The returned file
// reads the checked file even if the name is replaced afterwards.
std::unique_ptr<QFile> OeffneGewoehnlicheDatei(const QString &path, qint64 maxBytes,
                                               Verknuepfungen verknuepfungen = Verknuepfungen::Folgen);

// The whole file's bytes, with the same checks; a file that grows beyond `maxBytes`
// while it is read is refused as well.
QByteArray LeseGewoehnlicheDatei(const QString &path, qint64 maxBytes,
                                 Verknuepfungen verknuepfungen = Verknuepfungen::Folgen);

// The German text that refuses what stands at `path` when it is neither a regular file
// nor a symbolic link (a FIFO, a device, a folder, a socket); empty otherwise, also when
// nothing is there.
QString SonderdateiAbgelehnt(const QString &path);

// Whether something (a file, a link, even a broken one, or anything else) stands at `path`.
bool EtwasVorhanden(const QString &path);

// "Die Datei „…“ ist größer als 64 KB und wird nicht gelesen." style size text: "64 KB",
// "200 MB".
QString GroesseText(qint64 bytes);
