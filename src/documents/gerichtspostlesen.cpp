/*
 * Reads a message that a court sent through the electronic mailbox, either as an unpacked folder
 * or as a ZIP archive, into a GerichtspostNachricht. GerichtspostLesen picks a Quelle by whether
 * the path is a folder and reads xjustiz_nachricht.xml first, under its own byte cap. It hands
 * that XML to NachrichtLeser, which walks it as a stream while keeping the path of open element
 * names. Only after every named file has been checked for a plain, unique name are the document
 * files read, all sharing one byte budget. AktenzeichenGleich and GerichtspostBetreute then match
 * a message to wards by normalised file number and court code.
 */
#include "documents/gerichtspostlesen.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/xmlprolog.h"
#include "basis/zipfile.h"
#include "documents/gerichtsnachricht.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The name the message's XML must have; in a ZIP archive, finding it also fixes the folder the
// message lies in.
const QString kXmlName = QStringLiteral("xjustiz_nachricht.xml");
// The root element must be in this namespace, or the file is refused as no XJustiz message.
const QString kNs = QStringLiteral("http://www.xjustiz.de");

QString anzeige(const QString &pfad) { return QDir::toNativeSeparators(pfad); }

// Whole megabytes, rounded down by the integer division: 1'999'999 bytes shows as "1".
QString megabyte(qint64 bytes) { return QString::number(bytes / 1'000'000); }

// The limits of a message, as announced for those to the courts.
const XJustizVersion &grenzen() { return XJustizTabelle::mitgeliefert().version(QString()); }

// The message's files one by one, from a folder or an archive.
class Quelle {
public:
    // Virtual so that the unique_ptr<Quelle> in GerichtspostLesen destroys the OrdnerQuelle or
    // ZipQuelle it holds.
    virtual ~Quelle() = default;
    // The bytes of the message's own file `name` (a plain name), at most `maxBytes`.
    virtual QByteArray lesen(const QString &name, qint64 maxBytes) = 0;
};

class OrdnerQuelle : public Quelle {
public:
    explicit OrdnerQuelle(const QString &ordner) : m_ordner(ordner) {}
    // Joins the plain name to the folder; the caller has already refused names with separators, so
    // the path stays inside the folder.
    QByteArray lesen(const QString &name, qint64 maxBytes) override {
        const QString pfad = QDir(m_ordner).filePath(name);
        // Checked first so that a file the message names but the folder lacks gets its own German
        // text naming both.
        if (!EtwasVorhanden(pfad))
            throw AppError(QStringLiteral("Die Nachricht nennt die Datei „%1“, die im Ordner „%2“ fehlt.")
                               .arg(name, anzeige(m_ordner)));
        try {
            // A link in the message's folder is refused: the message names its own files.
            return LeseGewoehnlicheDatei(pfad, maxBytes, Verknuepfungen::Ablehnen);
        } catch (const DateiZuGross &) {
            // The reader's DateiZuGross becomes a German text that states the limit that was
            // passed in, in megabytes.
            throw AppError(QStringLiteral("Die Datei „%1“ der Nachricht ist größer als %2 MB und wird nicht gelesen.")
                               .arg(name, megabyte(maxBytes)));
        }
    }

private:
    QString m_ordner;
};

class ZipQuelle : public Quelle {
public:
    // The entry allowance is the message limit plus 16, and the byte allowance is the message
    // limit plus the XML's own cap.
    explicit ZipQuelle(const QString &archiv) : m_archiv(archiv), m_zip(archiv) {
        // Checked whole before anything in it is read: the declared sizes bound what
        // is unpacked, read() refuses an entry longer than declared.
        m_zip.checkUntrusted(grenzen().maxDateien + 16, grenzen().maxBytes + kGerichtspostMaxXmlBytes);
        // Of all entries whose file name is xjustiz_nachricht.xml, the one with the shortest full
        // name wins, and its prefix becomes the base. For example, with
        // "a/b/xjustiz_nachricht.xml" and "a/xjustiz_nachricht.xml", the base is "a/".
        const QList<ZipEntryInfo> eintraege = m_zip.entries();
        // The message may lie in one folder of the archive.
        for (const ZipEntryInfo &e : eintraege)
            if (!e.isDirectory && QFileInfo(e.name).fileName() == kXmlName
                && (m_basis.isNull() || e.name.size() < m_basis.size() + kXmlName.size()))
                m_basis = e.name.left(e.name.size() - kXmlName.size());
        if (m_basis.isNull())
            throw AppError(QStringLiteral("Das ZIP-Archiv „%1“ enthält keine Datei „%2“ und ist keine Nachricht eines "
                                          "Gerichts.")
                               .arg(anzeige(archiv), kXmlName));
        // m_index maps only files, not directories, to their entry numbers; m_groesse keeps every
        // entry's declared unpacked size.
        for (int i = 0; i < eintraege.size(); ++i)
            if (!eintraege[i].isDirectory)
                m_index.insert(eintraege[i].name, i);
        for (const ZipEntryInfo &e : eintraege)
            m_groesse.insert(e.name, e.size);
    }
    // Names are looked up below the base, so a message in a folder of the archive reads its
    // siblings.
    QByteArray lesen(const QString &name, qint64 maxBytes) override {
        const QString eintrag = m_basis + name;
        if (!m_index.contains(eintrag))
            throw AppError(QStringLiteral("Die Nachricht nennt die Datei „%1“, die im ZIP-Archiv „%2“ fehlt.")
                               .arg(name, anzeige(m_archiv)));
        // The declared size is compared before unpacking, so an entry above the budget is never
        // decompressed.
        if (m_groesse.value(eintrag) > maxBytes)
            throw AppError(QStringLiteral("Die Datei „%1“ der Nachricht ist entpackt größer als %2 MB und wird nicht "
                                          "gelesen.")
                               .arg(name, megabyte(maxBytes)));
        return m_zip.read(m_index.value(eintrag));
    }

private:
    QString m_archiv;
    ZipReader m_zip;
    QString m_basis;
    QHash<QString, int> m_index;
    QHash<QString, qint64> m_groesse;
};

// "" when `name` is a plain file name inside the message; else why not.
QString unsichererName(const QString &name) {
    // A name of only blanks is refused before the path checks.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Die Nachricht nennt eine Datei ohne Namen.");
    // Separators of either platform, a drive colon, "." or ".." and NUL are all refused, because
    // both sources join the name to a folder or prefix as it stands.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return QStringLiteral("Die Nachricht nennt die Datei „%1“ mit einem Pfad. Nur einfache Dateinamen in der "
                              "Nachricht selbst werden gelesen; die Nachricht wird nicht eingelesen.")
            .arg(name);
    return {};
}

// Parses the message in one pass; m_pfad holds the local names of the open elements from the root
// down, and m_text the text gathered since the last start or end tag.
class NachrichtLeser {
public:
    NachrichtLeser(const QByteArray &xml, const QString &name) : m_name(name) { m_r.addData(xml); }

    GerichtspostNachricht lesen() {
        while (!m_r.atEnd()) {
            m_r.readNext();
            // What the look at the first bytes cannot see (another encoding): refused
            // before any entity is expanded.
            if (m_r.isDTD() || m_r.isEntityReference())
                throw AppError(dtdText());
            // The first start element is the root, checked before anything is recorded.
            if (m_r.isStartElement()) {
                if (m_pfad.isEmpty())
                    pruefeWurzel();
                m_pfad.append(m_r.name().toString());
                // The version attribute is taken only from a nachrichtenkopf directly below the
                // root.
                if (m_pfad.size() == 2 && m_pfad.last() == QLatin1String("nachrichtenkopf"))
                    m_n.xjustizVersion = m_r.attributes().value(QLatin1String("xjustizVersion")).toString().trimmed();
                m_text.clear();
                // Each dokument below schriftgutobjekte opens a new entry; later fields fill the
                // last one opened.
                if (m_pfad.last() == QLatin1String("dokument") && m_pfad.contains(QLatin1String("schriftgutobjekte")))
                    m_n.dokumente.append(GerichtspostDokument{});
            } else if (m_r.isCharacters()) {
                m_text += m_r.text();
            } else if (m_r.isEndElement()) {
                // Called while the closing element is still on m_pfad, so endetMit sees its name
                // as the last part.
                ende(m_text.trimmed());
                m_text.clear();
                m_pfad.removeLast();
            }
        }
        // Parse errors, including input that ends early, are reported only after the loop has
        // stopped.
        if (m_r.hasError())
            throw AppError(QStringLiteral("Die Datei „%1“ ist beschädigt oder unvollständig (Zeile %2: %3).")
                               .arg(m_name)
                               .arg(m_r.lineNumber())
                               .arg(m_r.errorString()));
        // The header's court and file number win; the first instanzdaten values stand in only
        // where the header had none.
        if (m_n.gerichtCode.isEmpty())
            m_n.gerichtCode = m_instanzGericht;
        if (m_n.aktenzeichen.isEmpty())
            m_n.aktenzeichen = m_instanzAktenzeichen;
        return m_n;
    }

    QString dtdText() const {
        return QStringLiteral("Die Datei „%1“ enthält eine Dokumenttyp- oder Entity-Deklaration (<!DOCTYPE …>) und "
                              "wird nicht gelesen: Nachrichten der Gerichte enthalten so etwas nie.")
            .arg(m_name);
    }

private:
    // True when the last names on the path equal `teile` in order. For example, the path
    // [nachricht.x, nachrichtenkopf, erstellungszeitpunkt] matches {"nachrichtenkopf",
    // "erstellungszeitpunkt"} starting at index 1.
    bool endetMit(std::initializer_list<const char *> teile) const {
        if (qsizetype(teile.size()) > m_pfad.size())
            return false;
        qsizetype i = m_pfad.size() - qsizetype(teile.size());
        for (const char *t : teile)
            if (m_pfad.at(i++) != QLatin1String(t))
                return false;
        return true;
    }
    // Document fields count only once a document has begun and while inside schriftgutobjekte.
    bool imDokument() const { return !m_n.dokumente.isEmpty() && m_pfad.contains(QLatin1String("schriftgutobjekte")); }

    void pruefeWurzel() {
        if (m_r.namespaceUri() != kNs || !m_r.name().startsWith(QLatin1String("nachricht.")))
            throw AppError(QStringLiteral("Die Datei „%1“ ist keine XJustiz-Nachricht.").arg(m_name));
    }

    // The first matching branch wins, so a header path is never taken as a document field.
    void ende(const QString &t) {
        if (endetMit({"nachrichtenkopf", "absender", "informationen", "auswahl_kommunikationspartner", "gericht",
                      "code"}))
            m_n.gerichtCode = t;
        else if (endetMit({"nachrichtenkopf", "absender", "aktenzeichen"}))
            m_n.aktenzeichen = t; // the sender's own file number: the court's
        else if (endetMit({"nachrichtenkopf", "absender", "eigeneNachrichtenID"}))
            m_n.nachrichtenId = t;
        else if (endetMit({"nachrichtenkopf", "erstellungszeitpunkt"}))
            m_n.erstellt = QDateTime::fromString(t, Qt::ISODate);
        else if (endetMit({"instanzdaten", "auswahl_instanzbehoerde", "gericht", "code"}) && m_instanzGericht.isEmpty())
            m_instanzGericht = t;
        else if (endetMit({"instanzdaten", "aktenzeichen", "auswahl_aktenzeichen", "aktenzeichen.freitext"})
                 && m_instanzAktenzeichen.isEmpty())
            m_instanzAktenzeichen = t;
        else if (imDokument())
            dokumentEnde(t);
    }

    // Every field goes to the last document opened; the court's display name is taken from the
    // first document that carries one.
    void dokumentEnde(const QString &t) {
        GerichtspostDokument &d = m_n.dokumente.last();
        if (endetMit({"dokument", "datumDesSchreibens"})) {
            d.datumDesSchreibens = QDate::fromString(t, Qt::ISODate);
        } else if (endetMit({"xjustiz.fachspezifischeDaten", "dokumentklasse", "code"})) {
            d.dokumentklasse = t;
        } else if (endetMit({"xjustiz.fachspezifischeDaten", "anzeigename"})) {
            d.anzeigename = t;
        } else if (endetMit({"xjustiz.fachspezifischeDaten", "absenderAnzeigename"})) {
            if (m_n.gerichtName.isEmpty())
                m_n.gerichtName = t;
        } else if (endetMit({"xjustiz.fachspezifischeDaten", "ruecksendungEEB.erforderlich"})) {
            // Only "true" or "1" set the flag; any other text, including empty, clears it.
            d.eebErforderlich = t == QLatin1String("true") || t == QLatin1String("1");
        } else if (endetMit({"xjustiz.fachspezifischeDaten", "datei", "dateiname"})) {
            // A document of several files (an original and its copies): the first is kept.
            if (d.dateiname.isEmpty())
                d.dateiname = t;
        }
    }

    QXmlStreamReader m_r;
    QString m_name;
    QStringList m_pfad;
    QString m_text;
    QString m_instanzGericht, m_instanzAktenzeichen;
    GerichtspostNachricht m_n;
};

// Drops blanks and underscores, turns "/" into "-" and folds case: "XVII 123/26" and "xvii_123-26"
// both give "xvii123-26".
QString normalesAktenzeichen(const QString &az) {
    QString n;
    for (const QChar c : az) {
        if (c.isSpace() || c == QLatin1Char('_'))
            continue;
        n += c == QLatin1Char('/') ? QLatin1Char('-') : c.toCaseFolded();
    }
    return n;
}

// Only whitespace is dropped and case folded, so "Amtsgericht Köln" and "amtsgerichtköln" are
// equal.
QString normalerName(const QString &s) {
    QString n;
    for (const QChar c : s)
        if (!c.isSpace())
            n += c.toCaseFolded();
    return n;
}

} // namespace

bool GerichtspostNachricht::eebErforderlich() const {
    for (const GerichtspostDokument &d : dokumente)
        if (d.eebErforderlich)
            return true;
    return false;
}

// The decision classes come from the message's own XJustiz version. The result is the letter date
// of the first document of such a class that has a valid date; otherwise it is an invalid date.
QDate GerichtspostNachricht::entscheidungsDatum() const {
    const QStringList klassen = XJustizTabelle::mitgeliefert().version(xjustizVersion).dokumentklassenEntscheidung;
    for (const GerichtspostDokument &d : dokumente)
        if (klassen.contains(d.dokumentklasse.trimmed()) && d.datumDesSchreibens.isValid())
            return d.datumDesSchreibens;
    return {};
}

GerichtspostNachricht GerichtspostLesen(const QString &pfad) {
    const QFileInfo info(pfad);
    if (!info.exists())
        throw AppError(QStringLiteral("„%1“ gibt es nicht.").arg(anzeige(pfad)));
    std::unique_ptr<Quelle> quelle;
    if (info.isDir())
        quelle = std::make_unique<OrdnerQuelle>(pfad);
    else
        quelle = std::make_unique<ZipQuelle>(pfad);
    // The XML is read first, under its own cap rather than the document budget.
    const QByteArray xml = quelle->lesen(kXmlName, kGerichtspostMaxXmlBytes);
    NachrichtLeser leser(xml, kXmlName);
    // The prolog check looks at no more than the first 64 KiB before parsing; the stream check
    // inside lesen catches what this look cannot see.
    if (XmlPrologMitDeklaration(QByteArrayView(xml).first(std::min<qsizetype>(xml.size(), 1 << 16))))
        throw AppError(leser.dtdText());
    GerichtspostNachricht n = leser.lesen();
    if (n.gerichtCode.isEmpty())
        throw AppError(QStringLiteral("Die Nachricht nennt kein absendendes Gericht."));
    // Only the count is checked here; the bytes are bounded while the files are read.
    if (n.dokumente.size() > grenzen().maxDateien)
        throw AppError(QStringLiteral("Die Nachricht nennt mehr als %1 Dateien und wird nicht gelesen.")
                           .arg(QLocale(QLocale::German).toString(grenzen().maxDateien)));
    QSet<QString> namen;
    for (const GerichtspostDokument &d : std::as_const(n.dokumente)) {
        if (const QString f = unsichererName(d.dateiname); !f.isEmpty())
            throw AppError(f);
        // The XML's own name is refused as a document name, just as a repeated name is.
        if (d.dateiname == kXmlName || namen.contains(d.dateiname))
            throw AppError(QStringLiteral("Die Nachricht nennt die Datei „%1“ zweimal.").arg(d.dateiname));
        namen.insert(d.dateiname);
    }
    // Every name is checked before the first file is read.
    qint64 rest = grenzen().maxBytes;
    // Each file may use only what the ones before it left: with a budget of 100 and a first file
    // of 60, the second may have at most 40.
    for (GerichtspostDokument &d : n.dokumente) {
        d.inhalt = quelle->lesen(d.dateiname, rest);
        rest -= d.inhalt.size();
    }
    return n;
}

// A number that normalises to empty never matches, so two blank numbers do not count as equal.
bool AktenzeichenGleich(const QString &a, const QString &b) {
    const QString na = normalesAktenzeichen(a);
    return !na.isEmpty() && na == normalesAktenzeichen(b);
}

QVector<int> GerichtspostBetreute(const akte::Bestand &bestand, const QHash<QString, QString> &kennungen,
                                  const QString &gerichtCode, const QString &aktenzeichen) {
    QHash<QString, QString> kennungNachName;
    for (auto it = kennungen.begin(); it != kennungen.end(); ++it)
        kennungNachName.insert(normalerName(it.key()), it.value().trimmed());
    QVector<int> treffer;
    for (const akte::Betreuter &b : bestand.betreute) {
        // The court's file number is its record's "NZS"; the ward's own field stands in
        // where the court record has none. A court whose code was never entered does
        // not speak against the ward (the guardian confirms the proposal).
        for (const akte::Gerichtsakte &g : bestand.gerichtsakten) {
            // Skips court records that belong to another ward or have no name, since without a
            // name no code can be looked up.
            if (!akte::gehoertZu(g.betreuteId, b.id) || g.name.trimmed().isEmpty())
                continue;
            const QString az = g.nzs.trimmed().isEmpty() ? b.aktenzeichen : g.nzs;
            const QString code = kennungNachName.value(normalerName(g.name));
            if (AktenzeichenGleich(az, aktenzeichen)
                && (code.isEmpty() || code.compare(gerichtCode.trimmed(), Qt::CaseInsensitive) == 0)) {
                treffer.append(b.id);
                // Stops after the first matching court record, so each ward is listed at most
                // once.
                break;
            }
        }
    }
    return treffer;
}
