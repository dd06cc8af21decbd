/*
 * Reads the moment a court received a submission from its XML receipt. A declaration or entity is
 * refused twice: in the prolog's first 64 KiB before parsing, and again at any point in the
 * stream. While parsing, the moment is sought in three places, in this order: attributes with a
 * receipt name, the text of an element with a receipt name, and labelled "Label: value" lines in
 * any element's text. The first valid moment wins, but reading continues to the end. The error
 * raised says whether only a day was found or nothing at all. EingangsbestaetigungLesen caps the
 * file size and then hands over.
 */
#include "documents/eingangsbestaetigung.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/xmlprolog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace {

// Names and labels of the moment of receipt, letters only and case-folded.
bool istEingangsName(const QString &name) {
    // Only letters count, case-folded: "Eingang auf dem Server" becomes "eingangaufdemserver", and
    // "Zeitpunkt des Eingangs" becomes "zeitpunktdeseingangs".
    QString n;
    for (const QChar c : name)
        if (c.isLetter())
            n += c.toCaseFolded();
    static const QStringList namen{QStringLiteral("eingangszeitpunkt"), QStringLiteral("zeitpunktdeseingangs"),
                                   QStringLiteral("eingangaufdemserver"), QStringLiteral("eingegangenam"),
                                   QStringLiteral("eingangam"), QStringLiteral("eingang"),
                                   QStringLiteral("zugegangenam"), QStringLiteral("zugangszeitpunkt")};
    return namen.contains(n);
}

// The moment in `text`: ISO with or without offset, or German; invalid when there is
// none. `nurTag` tells whether a day without a time was there.
QDateTime zeitpunktIn(const QString &text, bool &nurTag) {
    // The ISO form needs hours and minutes; seconds, fractions and a "Z" or offset are optional.
    // The German form allows a time after an optional comma and "um".
    static const QRegularExpression iso(
        QStringLiteral("(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:\\d{2})?)"));
    static const QRegularExpression deutsch(
        QStringLiteral("(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s*,?\\s*(?:um\\s*)?(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        QDateTime t = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
        if (!t.isValid())
            return {};
        // A moment with "Z" or an offset is moved to Berlin time and rebuilt as a local time with
        // that wall clock: "T07:12:00Z" in summer (+2) reads 09:12.
        if (t.timeSpec() != Qt::LocalTime) {
            // The courts' time: a moment given in UTC or with an offset is shown as in Germany.
            t = t.toTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
            t = QDateTime(t.date(), t.time());
        }
        return t;
    }
    if (const QRegularExpressionMatch m = deutsch.match(text); m.hasMatch()) {
        // QDate takes year, month, day, which are captures 3, 2, 1. An impossible date such as day
        // 31 of month 2 is invalid and returns without setting nurTag.
        const QDate tag(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!tag.isValid())
            return {};
        // A day without a time sets nurTag and still returns invalid, so the search goes on for a
        // full moment. nurTag is never reset afterwards.
        if (m.captured(4).isEmpty()) {
            nurTag = true;
            return {};
        }
        // Missing seconds are an empty capture, which toInt reads as 0.
        const QTime zeit(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        return zeit.isValid() ? QDateTime(tag, zeit) : QDateTime();
    }
    return {};
}

// A text with its label in front: "Eingang auf dem Server: 05.05.2026 09:12:34".
QDateTime beschrifteterZeitpunkt(const QString &text, bool &nurTag) {
    // Per line, the label is 3 to 40 characters containing no colon, so the first colon splits it:
    // "Eingang auf dem Server: 09:12" gives that label and the value after it.
    static const QRegularExpression beschriftung(QStringLiteral("^\\s*([^:]{3,40}?)\\s*:\\s*(.+)$"),
                                                 QRegularExpression::MultilineOption);
    auto it = beschriftung.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (istEingangsName(m.captured(1)))
            if (const QDateTime t = zeitpunktIn(m.captured(2), nurTag); t.isValid())
                return t;
    }
    return {};
}

QString declarationText(const QString &name) {
    return QStringLiteral("Die Datei „%1“ enthält eine Dokumenttyp- oder Entity-Deklaration (<!DOCTYPE …>) und wird "
                          "nicht gelesen: Eingangsbestätigungen enthalten so etwas nie.")
        .arg(name);
}

} // namespace

QDateTime EingangsbestaetigungAusXml(const QByteArray &xml, const QString &name) {
    // Only the first 1 << 16 bytes (64 KiB) go to the prolog check.
    if (XmlPrologMitDeklaration(QByteArrayView(xml).first(std::min<qsizetype>(xml.size(), 1 << 16))))
        throw AppError(declarationText(name));
    QXmlStreamReader r(xml);
    QStringList namen; // the open elements
    QString text;
    QDateTime gefunden;
    bool nurTag = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isDTD() || r.isEntityReference())
            throw AppError(declarationText(name));
        // Once a moment is found nothing more is searched, but the loop keeps tokenizing, so the
        // DTD and entity check above still covers the rest.
        if (gefunden.isValid())
            continue; // read on to the end: a declaration later still refuses the file
        if (r.isStartElement()) {
            // text is cleared at each start and end tag, so at an end tag it holds only the
            // characters after the last child tag: a leaf element's whole text.
            namen.append(r.name().toString());
            text.clear();
            for (const QXmlStreamAttribute &a : r.attributes())
                if (istEingangsName(a.name().toString()))
                    if (const QDateTime t = zeitpunktIn(a.value().toString(), nurTag); t.isValid())
                        gefunden = t;
        } else if (r.isCharacters()) {
            text += r.text();
        } else if (r.isEndElement()) {
            if (!namen.isEmpty() && istEingangsName(namen.last()))
                gefunden = zeitpunktIn(text, nurTag);
            if (!gefunden.isValid())
                gefunden = beschrifteterZeitpunkt(text, nurTag);
            if (!namen.isEmpty())
                namen.removeLast();
            text.clear();
        }
    }
    // A parse error raises only after the loop; declarations found during the loop have already
    // raised.
    if (r.hasError())
        throw AppError(QStringLiteral("Die Datei „%1“ ist keine lesbare XML-Datei (Zeile %2: %3).")
                           .arg(name)
                           .arg(r.lineNumber())
                           .arg(r.errorString()));
    if (gefunden.isValid())
        return gefunden;
    // A day without a time matters only when no full moment turned up anywhere.
    if (nurTag)
        throw AppError(QStringLiteral("Die Eingangsbestätigung „%1“ nennt den Tag des Eingangs, aber keine Uhrzeit. "
                                      "Bitte Datum und Uhrzeit von Hand eintragen.")
                           .arg(name));
    throw AppError(QStringLiteral("In der Datei „%1“ steht kein Zeitpunkt des Eingangs beim Gericht. Bitte Datum und "
                                  "Uhrzeit von Hand eintragen.")
                       .arg(name));
}

QDateTime EingangsbestaetigungLesen(const QString &pfad) {
    const QString name = QFileInfo(pfad).fileName();
    QByteArray xml;
    try {
        // DateiZuGross becomes an AppError; the limit is shown in MB by integer division by
        // 1,000,000.
        xml = LeseGewoehnlicheDatei(pfad, kEingangsbestaetigungMaxBytes);
    } catch (const DateiZuGross &) {
        throw AppError(QStringLiteral("Die Datei „%1“ ist größer als %2 MB und keine Eingangsbestätigung; sie wird "
                                      "nicht gelesen.")
                           .arg(name)
                           .arg(kEingangsbestaetigungMaxBytes / 1'000'000));
    }
    return EingangsbestaetigungAusXml(xml, name);
}
