#pragma once
// Every document a test writes is read back as namespace-aware XML: a prefix used
// without its declaration, a tag not closed or a stray character is reported with
// the part and line, so that a file another program would refuse never passes.
#include "basis/zipfile.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace testsupport {

// "" when `xml` is well-formed with every prefix declared; otherwise the reader's
// error with its line, preceded by `teil`.
inline QString xmlFehler(const QByteArray &xml, const QString &teil = {}) {
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(true);
    while (!r.atEnd())
        r.readNext();
    if (!r.hasError())
        return {};
    return (teil.isEmpty() ? QString() : teil + QStringLiteral(": ")) + QStringLiteral("Zeile %1: ").arg(r.lineNumber()) +
           r.errorString();
}

// The same for every XML part of an OpenDocument file (content, styles, meta,
// manifest); also when the file is no archive at all.
inline QString odtXmlFehler(const QString &odt) {
    QStringList fehler;
    try {
        const ZipReader zip(odt);
        for (const ZipEntryInfo &e : zip.entries())
            if (e.name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || e.name.endsWith(QLatin1String(".rdf")))
                if (const QString f = xmlFehler(zip.read(e.name), e.name); !f.isEmpty())
                    fehler << f;
    } catch (const std::exception &ex) {
        fehler << odt + QStringLiteral(": ") + QString::fromUtf8(ex.what());
    }
    return fehler.join(QLatin1Char('\n'));
}

} // namespace testsupport
