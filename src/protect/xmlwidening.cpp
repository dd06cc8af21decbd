// Widening of the sensitive field declarations inside dataset files, and the copies
// kept before a file is rewritten.
#include "protect.h"

#include "basis/apperror.h"
#include "platform/clock.h"
#include "basis/dateischreiben.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr int kZielBreite = 1024;

const QStringList kDatasetsMitSensiblenFeldern = {
    QStringLiteral("CDSFINANZEN"), QStringLiteral("CDSKONTEN"), QStringLiteral("CDSLOGIN"),
    QStringLiteral("CDSEINRICHTUNG")};

QString Zeitstempel() { return clockNow().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// Where the attribute `name` starts its value: the index after name="; -1 when the
// element has no such attribute. The name must stand at the start of an attribute, so
// that a longer attribute name ending in the same letters does not count.
qsizetype AttributWertAnfang(const QString &tag, const QString &name) {
    const QString muster = name + QStringLiteral("=\"");
    qsizetype pos = tag.indexOf(muster);
    while (pos >= 0) {
        if (pos > 0 && tag.at(pos - 1).isSpace())
            return pos + muster.size();
        pos = tag.indexOf(muster, pos + 1);
    }
    return -1;
}

} // namespace

QString XmlAttributWert(const QString &tag, const QString &name) {
    const qsizetype anfang = AttributWertAnfang(tag, name);
    if (anfang < 0)
        return {};
    const qsizetype ende = tag.indexOf(QLatin1Char('"'), anfang);
    if (ende < 0)
        return {};
    return tag.mid(anfang, ende - anfang);
}

bool XmlFieldTagIstSensibel(const QString &tag, const QString &datasetName) {
    const QString attrname = XmlAttributWert(tag, QStringLiteral("attrname"));
    if (!attrname.isEmpty() && IstSensiblesFeldName(datasetName, attrname))
        return true;
    const QString fieldname = XmlAttributWert(tag, QStringLiteral("fieldname"));
    return !fieldname.isEmpty() && IstSensiblesFeldName(datasetName, fieldname);
}

QString XmlFieldTagMitBreite(const QString &tag, int width) {
    const qsizetype anfang = AttributWertAnfang(tag, QStringLiteral("WIDTH"));
    if (anfang >= 0) {
        const qsizetype ende = tag.indexOf(QLatin1Char('"'), anfang);
        if (ende >= 0) {
            bool ok = false;
            int alt = tag.mid(anfang, ende - anfang).toInt(&ok);
            if (!ok)
                alt = 0;
            if (alt >= width)
                return tag;
            QString neu = tag;
            neu.replace(anfang, ende - anfang, QString::number(width));
            return neu;
        }
    }
    const QString attribut = QStringLiteral(" WIDTH=\"%1\"").arg(width);
    qsizetype pos = tag.indexOf(QStringLiteral("/>"));
    if (pos < 0)
        pos = tag.indexOf(QLatin1Char('>'));
    if (pos < 0)
        return tag;
    QString neu = tag;
    neu.insert(pos, attribut);
    return neu;
}

bool XmlFeldbreitenFuerVerschluesselungSichern(const QString &filePath, const QString &datasetName) {
    const QString pfad = filePath.trimmed();
    if (pfad.isEmpty() || !QFile::exists(pfad) || !VerknuepfungAbgelehnt(pfad).isEmpty())
        return false;
    if (!kDatasetsMitSensiblenFeldern.contains(datasetName.trimmed().toUpper()))
        return false;

    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = datei.readAll();
    datei.close();

    // A file in the 8-bit variant is not UTF-8: it is patched byte for byte and keeps
    // its encoding, so that no letter of it is damaged.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    const bool istUtf8 = !utf8.hasError();
    if (!istUtf8)
        text = QString::fromLatin1(bytes);

    bool geaendert = false;
    qsizetype p = 0;
    for (;;) {
        const qsizetype anfang = text.indexOf(QStringLiteral("<FIELD"), p);
        if (anfang < 0)
            break;
        const qsizetype ende = text.indexOf(QLatin1Char('>'), anfang);
        if (ende < 0)
            break;
        const QString element = text.mid(anfang, ende - anfang + 1);
        p = ende + 1;
        if (!XmlFieldTagIstSensibel(element, datasetName))
            continue;
        // Only text columns have a width; the engine counts the width of a Unicode
        // text column in bytes, two per character.
        const QString typ = XmlAttributWert(element, QStringLiteral("fieldtype"));
        int breite = kZielBreite;
        if (typ == QLatin1String("string.uni"))
            breite = 2 * kZielBreite;
        else if (!typ.isEmpty() && typ != QLatin1String("string"))
            continue;
        const QString neu = XmlFieldTagMitBreite(element, breite);
        if (neu == element)
            continue;
        text.replace(anfang, element.size(), neu);
        p = anfang + neu.size();
        geaendert = true;
    }
    if (!geaendert)
        return false;

    // Never rewrite without the copy of the old file.
    if (!SicherungsKopieAnlegen(pfad, pfad + QStringLiteral(".schema_backup_") + Zeitstempel() + QStringLiteral(".bak"),
                                datasetName.trimmed()))
        return false;

    const QByteArray inhalt = istUtf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toLatin1();
    try {
        SchreibeDateiGanz(pfad, inhalt);
    } catch (const AppError &) {
        return false; // the file stays as it was
    }
    return true;
}

void BackupDateiWennKlartextVorhanden(const QString &filePath) {
    const QString pfad = filePath.trimmed();
    // A link's target is never read: the write that follows refuses the link.
    if (pfad.isEmpty() || !QFile::exists(pfad) || !VerknuepfungAbgelehnt(pfad).isEmpty())
        return;
    // Only a file that really holds a plain value needs the copy; the copy itself
    // holds those values in protected form only.
    if (!DateiHatKlartextSensibleWerte(pfad))
        return;
    const QString ziel = pfad + QStringLiteral(".klartext_backup_") + Zeitstempel() + QStringLiteral(".bak");
    if (QFile::exists(ziel))
        return;
    try {
        SchreibeGeschuetzteKopie(pfad, ziel);
    } catch (const std::exception &) {
        QFile::remove(ziel);
    }
}
