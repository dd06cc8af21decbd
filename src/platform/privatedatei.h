#pragma once
// Files with personal data that only the owner may read: the folder 0700, the file
// 0600 from its first byte on, written whole or not at all.
#include <QByteArray>
#include <QString>

// Creates the folder (and missing parents) and restricts the folder itself to the
// owner. Raises AppError with a German text when it cannot.
void ErstellePrivatenOrdner(const QString &dir);
// Writes `bytes` to `path` through a private temporary file in the same folder that
// then replaces the target (an existing file, or a link in its place, is replaced;
// nothing is written through a link). Raises AppError with a German text; a failed
// write leaves an existing file as it was.
void SchreibePrivateDatei(const QString &path, const QByteArray &bytes);
