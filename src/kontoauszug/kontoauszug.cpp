#include "kontoauszug.h"

#include "akte/geld.h"
#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "dataset/datapacket_codec.h"
#include "basis/xmlprolog.h"
#include "basis/zipfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

QString anzeigeName(const QString &name) { return QDir::toNativeSeparators(name); }

// ---------------------------------------------------------------- amounts, dates, kinds

// Decimal text ("1234.5", "-0.01", German "1.234,56" when `deutsch`) as Geld; no value
// when it is no amount or not exact to the cent. Banks write signs at either end and
// "€" or "EUR" beside the amount.
std::optional<akte::Geld> parseBetrag(QString t, bool deutsch) {
    t = t.trimmed();
    t.remove(QChar(0x20AC)); // "€"
    t.remove(QLatin1String("EUR"));
    t.remove(QChar(0xA0));
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return std::nullopt;
    bool negativ = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativ = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    } else if (t.endsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('+'))) { // "12,50-" as some banks write it
        negativ = t.endsWith(QLatin1Char('-'));
        t.chop(1);
    }
    QString ganz, bruch;
    if (deutsch) {
        const qsizetype komma = t.indexOf(QLatin1Char(','));
        if (komma >= 0) {
            ganz = t.left(komma);
            bruch = t.mid(komma + 1);
            static const QRegularExpression tausender(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
            if (ganz.contains(QLatin1Char('.'))) {
                if (!tausender.match(ganz).hasMatch())
                    return std::nullopt;
                ganz.remove(QLatin1Char('.'));
            }
        } else {
            static const QRegularExpression punktBruch(QStringLiteral("^\\d+\\.\\d{1,2}$"));
            static const QRegularExpression tausender(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
            if (punktBruch.match(t).hasMatch()) { // "12.50" from an export in C notation
                ganz = t.section(QLatin1Char('.'), 0, 0);
                bruch = t.section(QLatin1Char('.'), 1);
            } else if (tausender.match(t).hasMatch()) {
                ganz = t;
                ganz.remove(QLatin1Char('.'));
            } else {
                ganz = t;
            }
        }
    } else {
        const qsizetype punkt = t.indexOf(QLatin1Char('.'));
        ganz = punkt >= 0 ? t.left(punkt) : t;
        bruch = punkt >= 0 ? t.mid(punkt + 1) : QString();
        if (punkt >= 0 && bruch.isEmpty())
            return std::nullopt;
    }
    // What is left is written as files write amounts: "-1234.5", ".5" as "0.5".
    // Digits beyond the cent must be zeros: a statement whose amounts are not exact to
    // the cent cannot be booked without rounding.
    if (ganz.isEmpty())
        ganz = QStringLiteral("0");
    for (const QChar c : {QLatin1Char('-'), QLatin1Char('+'), QLatin1Char('.')})
        if (ganz.contains(c))
            return std::nullopt;
    const QString dezimal = (negativ ? QStringLiteral("-") : QString()) + ganz
                            + (bruch.isEmpty() ? QString() : QLatin1Char('.') + bruch);
    return akte::Geld::lesenDezimal(dezimal);
}

// No ward's account moves a billion euros: such an amount is a fault of the file.
bool zuGross(akte::Geld betrag) { return betrag.betrag() > kKontoauszugMaxBetrag; }
QString zuGrossText(const QString &betrag) {
    return QStringLiteral("Der Betrag „%1“ ist größer als %2 und wird nicht übernommen.")
        .arg(betrag, kKontoauszugMaxBetrag.textMitEuro());
}

QDate parseIsoDatum(const QString &t) { return QDate::fromString(t.trimmed().left(10), Qt::ISODate); }

// "dd.mm.yyyy", "dd.mm.yy" (years 2000 to 2099) or "yyyy-mm-dd".
QDate parseDeutschesDatum(const QString &text) {
    const QString t = text.trimmed();
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = re.match(t);
    if (m.hasMatch()) {
        int jahr = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            jahr += 2000;
        return QDate(jahr, m.captured(2).toInt(), m.captured(1).toInt());
    }
    return QDate::fromString(t, Qt::ISODate);
}

// The kind of booking in German words, from the ISO code ("PMNT/RCDT/ESCT"), the
// German business transaction code ("NTRF+166") or the CSV booking text.
QString artAusCode(const QString &code, akte::Geld betrag, bool storno) {
    if (storno)
        return QStringLiteral("Rückbuchung");
    const QString c = code.toUpper();
    static const QRegularExpression gvcRe(QStringLiteral("^[A-Z]{4}\\+(\\d{3})"));
    const QRegularExpressionMatch g = gvcRe.match(c);
    if (g.hasMatch()) {
        const int gvc = g.captured(1).toInt();
        switch (gvc) {
        case 82: return QStringLiteral("Bareinzahlung");
        case 83: return QStringLiteral("Barauszahlung");
        case 104: case 105: case 106: case 107: return QStringLiteral("Lastschrift");
        case 108: case 109: case 159: case 169: return QStringLiteral("Rückbuchung");
        case 116: case 118: return QStringLiteral("Überweisung");
        case 117: return QStringLiteral("Dauerauftrag");
        case 152: return QStringLiteral("Dauerauftrag");
        case 153: return QStringLiteral("Lohn, Gehalt, Rente");
        case 805: case 808: return QStringLiteral("Entgelt");
        case 814: return QStringLiteral("Zinsen");
        default: break;
        }
        if (gvc >= 150 && gvc < 200)
            return QStringLiteral("Gutschrift");
    }
    const QStringList teile = c.split(QLatin1Char('/'));
    if (teile.size() == 3) {
        const QString &fam = teile[1], &sub = teile[2];
        if (sub == QLatin1String("RRTN") || sub == QLatin1String("RPCR") || sub == QLatin1String("ARET") ||
            sub == QLatin1String("UPDD") || sub == QLatin1String("RVSL"))
            return QStringLiteral("Rückbuchung");
        if (fam == QLatin1String("RCDT"))
            return sub == QLatin1String("SALA") ? QStringLiteral("Lohn, Gehalt, Rente") : QStringLiteral("Gutschrift");
        if (fam == QLatin1String("ICDT"))
            return sub == QLatin1String("STDO") ? QStringLiteral("Dauerauftrag") : QStringLiteral("Überweisung");
        if (fam == QLatin1String("RDDT") || fam == QLatin1String("IDDT"))
            return QStringLiteral("Lastschrift");
        if (fam == QLatin1String("CCRD") || fam == QLatin1String("DCRD"))
            return sub == QLatin1String("CWDL") ? QStringLiteral("Barauszahlung") : QStringLiteral("Kartenzahlung");
        if (fam == QLatin1String("CNTR"))
            return sub == QLatin1String("CDPT") ? QStringLiteral("Bareinzahlung") : QStringLiteral("Barauszahlung");
        if (sub == QLatin1String("CHRG") || fam == QLatin1String("CHRG"))
            return QStringLiteral("Entgelt");
        if (sub == QLatin1String("INTR") || fam == QLatin1String("INTR"))
            return QStringLiteral("Zinsen");
    }
    // Booking texts of CSV exports ("GUTSCHRIFT", "FOLGELASTSCHRIFT", "ONLINE-UEBERWEISUNG", ...).
    const struct {
        const char *wort;
        const char *art;
    } woerter[] = {{"STORNO", "Rückbuchung"},       {"GUTSCHR", "Gutschrift"},       {"RUECK", "Rückbuchung"},       {"RÜCK", "Rückbuchung"},
                   {"LASTSCHRIFT", "Lastschrift"},  {"DAUERAUFTRAG", "Dauerauftrag"}, {"UEBERWEISUNG", "Überweisung"},
                   {"ÜBERWEISUNG", "Überweisung"},  {"GEHALT", "Lohn, Gehalt, Rente"}, {"RENTE", "Lohn, Gehalt, Rente"},
                   {"GUTSCHRIFT", "Gutschrift"},    {"KARTE", "Kartenzahlung"},     {"BARGELD", "Barauszahlung"},
                   {"AUSZAHLUNG", "Barauszahlung"}, {"EINZAHLUNG", "Bareinzahlung"}, {"ENTGELT", "Entgelt"},
                   {"ABSCHLUSS", "Entgelt"},        {"ZINS", "Zinsen"}};
    for (const auto &w : woerter)
        if (c.contains(QString::fromUtf8(w.wort)))
            return QString::fromUtf8(w.art);
    return betrag >= akte::Geld() ? QStringLiteral("Gutschrift") : QStringLiteral("Belastung");
}

// ---------------------------------------------------------------- CAMT

QString dtdText(const QString &name) {
    return QStringLiteral("Die Datei „%1“ enthält eine Dokumenttyp- oder Entity-Deklaration (<!DOCTYPE …>) und wird "
                          "nicht gelesen: Kontoauszüge der Banken enthalten so etwas nie.")
        .arg(anzeigeName(name));
}

// The most entries a file of `bytes` may hold: one per kKontoauszugBytesJeUmsatz bytes,
// at least kKontoauszugMindestUmsaetze. So the entries of any content take about three
// times the file's size at most, also for millions of tiny rows.
qint64 hoechstUmsaetze(qint64 bytes) {
    return std::max<qint64>(kKontoauszugMindestUmsaetze, bytes / kKontoauszugBytesJeUmsatz);
}

[[noreturn]] void zuVieleUmsaetze(const QString &name, qint64 grenze) {
    throw AppError(QStringLiteral("Die Datei „%1“ enthält mehr als %2 Buchungen und wird nicht gelesen: so viele hat "
                                  "kein Kontoauszug einer betreuten Person. Bitte laden Sie die Umsätze für einen "
                                  "kürzeren Zeitraum herunter.")
                       .arg(anzeigeName(name), QLocale(QLocale::German).toString(grenze)));
}

// Entries counted against the limit of one file, over all statements and archive entries.
struct UmsatzZaehler {
    QString name;
    qint64 grenze = 0;
    qint64 anzahl = 0;
    void zaehlen() {
        if (++anzahl > grenze)
            zuVieleUmsaetze(name, grenze);
    }
};

// `was`: "Die Datei „…“ ist", "Der Eintrag „…“ des ZIP-Archivs „…“ ist entpackt".
QString zuGrosseDateiText(const QString &was) {
    return QStringLiteral("%1 größer als %2 MB und wird nicht gelesen: so groß ist kein Kontoauszug.")
        .arg(was)
        .arg(kKontoauszugMaxBytes / 1'000'000);
}

struct CamtBetrag {
    QString text;
    QString waehrung;
    bool da = false;
};

struct CamtDetail {
    CamtBetrag betrag;
    QString cdtDbt;
    QString endToEnd, acctSvcrRef;
    QString dbtrName, dbtrIban, cdtrName, cdtrIban;
    QStringList ustrd;
    QString addtlTxInf;
    QString code, prtry;
};

struct CamtEintrag {
    CamtBetrag betrag;
    QString cdtDbt, rvsl, sts;
    QDate buchung, valuta;
    QString acctSvcrRef, addtlNtryInf;
    QString domn, fmly, sub, prtry;
    QList<CamtDetail> details;
};

struct CamtSaldo {
    QString typ, cdtDbt;
    CamtBetrag betrag;
    QDate datum;
};

// The start of an XML file in its first bytes: `marke` bytes of a byte-order mark, then
// blanks up to the first "<" at `beginn`; `beginn` is -1 when the first character after
// mark and blanks is not "<", so that the file is no XML. UTF-8, UTF-16 and UTF-32 are
// told by their mark, or without one by a "<" as first character: a statement saved in
// UTF-16 is not taken for a CSV file.
struct XmlAnfang {
    qsizetype marke = 0;
    qsizetype beginn = -1;
};

XmlAnfang xmlAnfang(QByteArrayView kopf) {
    using K = QStringConverter::Encoding;
    XmlAnfang a;
    std::optional<K> kodierung = QStringConverter::encodingForData(kopf);
    if (kodierung)
        a.marke = *kodierung == K::Utf8 ? 3 : *kodierung == K::Utf16LE || *kodierung == K::Utf16BE ? 2 : 4;
    else
        kodierung = QStringConverter::encodingForData(kopf, u'<');
    const K k = kodierung.value_or(K::Utf8);
    const int breite = k == K::Utf8 ? 1 : k == K::Utf16LE || k == K::Utf16BE ? 2 : 4;
    const bool grossEndian = k == K::Utf16BE || k == K::Utf32BE;
    for (qsizetype i = a.marke; i + breite <= kopf.size(); i += breite) {
        char32_t c = 0;
        for (int b = 0; b < breite; ++b)
            c |= char32_t(static_cast<unsigned char>(kopf[i + (grossEndian ? breite - 1 - b : b)])) << (8 * b);
        if (c == u'<')
            a.beginn = i;
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            break;
    }
    return a;
}

// Hands on `vorne`, then the rest of `quelle`: a file's byte-order mark without the
// blanks that follow it. The XML reader refuses blanks before the declaration, and
// keeps the encoding the mark names only when it sees the mark.
class MitVorspann final : public QIODevice {
public:
    MitVorspann(QIODevice *quelle, QByteArray vorne) : m_quelle(quelle), m_vorne(std::move(vorne)) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + m_vorne.size() + m_quelle->bytesAvailable();
    }

protected:
    qint64 readData(char *daten, qint64 max) override {
        const qint64 n = std::min<qint64>(max, m_vorne.size());
        std::memcpy(daten, m_vorne.constData(), size_t(n));
        m_vorne.remove(0, n);
        if (n == max)
            return n;
        const qint64 r = m_quelle->read(daten + n, max - n);
        return r < 0 ? (n > 0 ? n : -1) : n + r;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_quelle;
    QByteArray m_vorne;
};

// Refuses a document type declaration in the prolog of `anfang` (the first bytes of
// a CAMT file) before the XML reader sees it: banks never send one, and the entities
// it may declare expand without a bound on their sum.
void pruefeCamtProlog(QByteArrayView anfang, const QString &name) {
    if (XmlPrologMitDeklaration(anfang))
        throw AppError(dtdText(name));
}

class CamtLeser {
public:
    // Reads from `quelle` as it goes, so that a file's bytes never lie in memory whole.
    // `maxBytes`: a file that grows beyond it while it is read is refused (-1: no check).
    CamtLeser(QIODevice *quelle, const QString &name, const KontoauszugFortschritt &fortschritt, UmsatzZaehler &zaehler,
              qint64 maxBytes = -1)
        : m_quelle(quelle), m_name(name), m_fortschritt(fortschritt), m_zaehler(zaehler), m_maxBytes(maxBytes) {
        m_r.setDevice(quelle);
    }

    QList<Kontoauszug> lesen() {
        QByteArray kopf = m_quelle->peek(1 << 16);
        if (const XmlAnfang a = xmlAnfang(kopf); a.beginn > a.marke) {
            m_ohneLeerraum = std::make_unique<MitVorspann>(m_quelle, kopf.first(a.marke));
            m_quelle->skip(a.beginn); // peeked, so there to be skipped
            m_r.setDevice(m_ohneLeerraum.get());
            // Lines are counted as the file has them. In every encoding a blank holds the
            // byte 0x0A only as a line feed.
            m_zeilenDavor = kopf.sliced(a.marke, a.beginn - a.marke).count('\n');
            kopf.remove(a.marke, a.beginn - a.marke);
        }
        pruefeCamtProlog(kopf, m_name);
        for (quint32 schritt = 0; !m_r.atEnd(); ++schritt) {
            m_r.readNext();
            if (m_maxBytes >= 0 && (schritt & 1023) == 0 && m_quelle->pos() > m_maxBytes)
                throw AppError(zuGrosseDateiText(QStringLiteral("Die Datei „%1“ ist").arg(anzeigeName(m_name))));
            // The same for what the look at the first bytes cannot see (another
            // encoding, a longer prolog): refused before any entity is expanded.
            if (m_r.isDTD() || m_r.isEntityReference())
                throw AppError(dtdText(m_name));
            if (m_r.isStartElement()) {
                if (m_laengen.isEmpty())
                    pruefeWurzel();
                hinein();
                beginne();
            } else if (m_r.isEndElement()) {
                ende();
                heraus();
            }
        }
        if (m_r.hasError())
            throw AppError(QStringLiteral("Die Datei „%1“ ist beschädigt oder unvollständig (Zeile %2: %3).")
                               .arg(anzeigeName(m_name))
                               .arg(m_r.lineNumber() + m_zeilenDavor)
                               .arg(m_r.errorString()));
        if (m_version.isEmpty())
            throw AppError(QStringLiteral("Die Datei „%1“ ist leer oder kein Kontoauszug.").arg(anzeigeName(m_name)));
        return m_auszuege;
    }

private:
    void fehler(const QString &text) const {
        throw AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden (Zeile %2): %3")
                           .arg(anzeigeName(m_name))
                           .arg(m_r.lineNumber() + m_zeilenDavor)
                           .arg(text));
    }

    void pruefeWurzel() {
        const QString ns = m_r.namespaceUri().toString();
        static const QRegularExpression re(
            QStringLiteral("^urn:iso:std:iso:20022:tech:xsd:(camt\\.05[23])\\.001\\.(\\d{2})$"));
        const QRegularExpressionMatch m = re.match(ns);
        if (m_r.name() != QLatin1String("Document") || !m.hasMatch() || m.captured(2).toInt() < 2)
            throw AppError(QStringLiteral("Die Datei „%1“ ist kein Kontoauszug im CAMT-Format, den das Programm lesen "
                                          "kann (Namensraum „%2“). Erwartet wird camt.053 oder camt.052 in Version "
                                          "001.02 oder neuer.")
                               .arg(anzeigeName(m_name), ns.isEmpty() ? QStringLiteral("keiner") : ns));
        m_version = m.captured(1) + QStringLiteral(".001.") + m.captured(2);
    }

    // Path below the innermost open Stmt/Ntry/TxDtls/Bal, e.g. "RltdPties/Dbtr/Pty/Nm".
    // The path is kept as one text ("/Document/BkToCstmrStmt/Stmt/Ntry/Amt") with the
    // length before each element, so that no list of names is built per element.
    void hinein() {
        m_laengen.append(m_pfadText.size());
        m_pfadText += QLatin1Char('/');
        m_pfadText += m_r.name();
    }
    void heraus() { m_pfadText.truncate(m_laengen.takeLast()); }
    int tiefe() const { return int(m_laengen.size()) - 1; }
    QStringView relativ(int tiefe) const {
        const qsizetype start = tiefe + 1 < m_laengen.size() ? m_laengen.at(tiefe + 1) + 1 : m_pfadText.size();
        return QStringView(m_pfadText).mid(start);
    }

    CamtBetrag betragLesen() {
        CamtBetrag b;
        b.da = true;
        b.waehrung = m_r.attributes().value(QLatin1String("Ccy")).toString().trimmed();
        b.text = text();
        if (b.waehrung.isEmpty())
            fehler(QStringLiteral("Der Betrag „%1“ hat keine Währungsangabe.").arg(b.text));
        return b;
    }

    QString text() { return textRoh().trimmed(); }

    QString textRoh() {
        const QString t = m_r.readElementText(QXmlStreamReader::IncludeChildElements);
        heraus(); // readElementText consumed the end element
        return t;
    }

    void beginne() {
        const QStringView n = m_r.name();
        if (tiefe() == 2 && (n == QLatin1String("Stmt") || n == QLatin1String("Rpt"))) {
            m_auszug = Kontoauszug();
            m_auszug.quelle = m_name;
            m_auszug.format = m_version;
            m_auszugTiefe = tiefe();
            return;
        }
        if (m_auszugTiefe < 0)
            return;
        if (m_eintragTiefe < 0 && m_saldoTiefe < 0 && tiefe() == m_auszugTiefe + 1) {
            if (n == QLatin1String("Ntry")) {
                m_eintrag = CamtEintrag();
                m_eintragTiefe = tiefe();
                return;
            }
            if (n == QLatin1String("Bal")) {
                m_saldo = CamtSaldo();
                m_saldoTiefe = tiefe();
                return;
            }
        }
        if (m_eintragTiefe >= 0 && m_detailTiefe < 0 && n == QLatin1String("TxDtls")) {
            m_eintrag.details.append(CamtDetail());
            m_detailTiefe = tiefe();
            return;
        }
        if (m_detailTiefe >= 0) {
            detailFeld(relativ(m_detailTiefe));
        } else if (m_eintragTiefe >= 0) {
            eintragFeld(relativ(m_eintragTiefe));
        } else if (m_saldoTiefe >= 0) {
            const QStringView rel = relativ(m_saldoTiefe);
            if (rel == QLatin1String("Tp/CdOrPrtry/Cd"))
                m_saldo.typ = text();
            else if (rel == QLatin1String("Amt"))
                m_saldo.betrag = betragLesen();
            else if (rel == QLatin1String("CdtDbtInd"))
                m_saldo.cdtDbt = text();
            else if (rel == QLatin1String("Dt/Dt") || rel == QLatin1String("Dt/DtTm"))
                m_saldo.datum = parseIsoDatum(text());
        } else {
            const QStringView rel = relativ(m_auszugTiefe);
            if (rel == QLatin1String("Acct/Id/IBAN"))
                m_auszug.iban = KontoauszugIbanNormal(text());
        }
    }

    void eintragFeld(QStringView rel) {
        CamtEintrag &e = m_eintrag;
        if (rel == QLatin1String("Amt"))
            e.betrag = betragLesen();
        else if (rel == QLatin1String("CdtDbtInd"))
            e.cdtDbt = text();
        else if (rel == QLatin1String("RvslInd"))
            e.rvsl = text();
        else if (rel == QLatin1String("Sts")) {
            // 001.02 to 001.07 carry the code as text, 001.08 and later in <Cd>; the
            // element's whole text is the code in both.
            e.sts = text();
        } else if (rel == QLatin1String("BookgDt/Dt") || rel == QLatin1String("BookgDt/DtTm"))
            e.buchung = parseIsoDatum(text());
        else if (rel == QLatin1String("ValDt/Dt") || rel == QLatin1String("ValDt/DtTm"))
            e.valuta = parseIsoDatum(text());
        else if (rel == QLatin1String("AcctSvcrRef"))
            e.acctSvcrRef = text();
        else if (rel == QLatin1String("AddtlNtryInf"))
            e.addtlNtryInf = text();
        else if (rel == QLatin1String("BkTxCd/Domn/Cd"))
            e.domn = text();
        else if (rel == QLatin1String("BkTxCd/Domn/Fmly/Cd"))
            e.fmly = text();
        else if (rel == QLatin1String("BkTxCd/Domn/Fmly/SubFmlyCd"))
            e.sub = text();
        else if (rel == QLatin1String("BkTxCd/Prtry/Cd"))
            e.prtry = text();
    }

    void detailFeld(QStringView rel) {
        CamtDetail &d = m_eintrag.details.last();
        const bool txAmt = rel == QLatin1String("AmtDtls/TxAmt/Amt");
        if (txAmt || rel == QLatin1String("Amt")) {
            // `rel` views the path, which reading the element shortens: decide first.
            const CamtBetrag betrag = betragLesen();
            if (!d.betrag.da || txAmt)
                d.betrag = betrag;
        } else if (rel == QLatin1String("CdtDbtInd"))
            d.cdtDbt = text();
        else if (rel == QLatin1String("Refs/EndToEndId"))
            d.endToEnd = text();
        else if (rel == QLatin1String("Refs/AcctSvcrRef"))
            d.acctSvcrRef = text();
        else if (rel == QLatin1String("RltdPties/Dbtr/Nm") || rel == QLatin1String("RltdPties/Dbtr/Pty/Nm"))
            d.dbtrName = text();
        else if (rel == QLatin1String("RltdPties/Cdtr/Nm") || rel == QLatin1String("RltdPties/Cdtr/Pty/Nm"))
            d.cdtrName = text();
        else if (rel == QLatin1String("RltdPties/DbtrAcct/Id/IBAN"))
            d.dbtrIban = KontoauszugIbanNormal(text());
        else if (rel == QLatin1String("RltdPties/CdtrAcct/Id/IBAN"))
            d.cdtrIban = KontoauszugIbanNormal(text());
        else if (rel == QLatin1String("RmtInf/Ustrd"))
            d.ustrd.append(textRoh()); // lines are cut at fixed lengths, often inside a word
        else if (rel == QLatin1String("AddtlTxInf"))
            d.addtlTxInf = text();
        else if (rel == QLatin1String("BkTxCd/Prtry/Cd"))
            d.prtry = text();
    }

    void ende() {
        const int tiefe = this->tiefe();
        if (tiefe == m_detailTiefe) {
            m_detailTiefe = -1;
        } else if (tiefe == m_eintragTiefe) {
            m_eintragTiefe = -1;
            eintragUebernehmen();
            if (m_fortschritt && ++m_eintraege % 200 == 0)
                m_fortschritt(m_r.characterOffset(), m_quelle->size());
        } else if (tiefe == m_saldoTiefe) {
            m_saldoTiefe = -1;
            saldoUebernehmen();
        } else if (tiefe == m_auszugTiefe) {
            m_auszugTiefe = -1;
            m_auszuege.append(m_auszug);
        }
    }

    akte::Geld betrag(const CamtBetrag &b, const QString &cdtDbt) const {
        if (!b.da)
            fehler(QStringLiteral("Eine Buchung hat keinen Betrag."));
        if (b.waehrung.compare(QLatin1String("EUR"), Qt::CaseInsensitive) != 0)
            fehler(QStringLiteral("Der Betrag %1 %2 ist nicht in Euro; das Buchungsprotokoll führt nur Euro.")
                       .arg(b.text, b.waehrung));
        const std::optional<akte::Geld> g = parseBetrag(b.text, false);
        if (!g || *g < akte::Geld())
            fehler(QStringLiteral("Der Betrag „%1“ ist kein centgenauer Betrag.").arg(b.text));
        if (zuGross(*g))
            fehler(zuGrossText(b.text));
        if (cdtDbt == QLatin1String("DBIT"))
            return -*g;
        if (cdtDbt == QLatin1String("CRDT"))
            return *g;
        fehler(QStringLiteral("Beim Betrag „%1“ fehlt die Angabe Gutschrift oder Belastung (CdtDbtInd).").arg(b.text));
        return {};
    }

    void saldoUebernehmen() {
        const bool eroeffnung = m_saldo.typ == QLatin1String("OPBD");
        if (eroeffnung || m_saldo.typ == QLatin1String("PRCD")) {
            if (!m_saldo.datum.isValid())
                return;
            const akte::Geld c = betrag(m_saldo.betrag, m_saldo.cdtDbt);
            // The earliest starting balance counts; the opening of a day comes after the
            // previous day's close.
            const auto frueher = [&] {
                if (m_saldo.datum != m_auszug.anfangssaldoDatum)
                    return eroeffnung ? m_saldo.datum.addDays(-1) < m_auszug.anfangssaldoDatum
                                      : m_saldo.datum < m_auszug.anfangssaldoDatum;
                return !eroeffnung && m_auszug.anfangssaldoTagesbeginn;
            };
            if (!m_auszug.hatAnfangssaldo || frueher()) {
                m_auszug.hatAnfangssaldo = true;
                m_auszug.anfangssaldo = c;
                m_auszug.anfangssaldoDatum = m_saldo.datum;
                m_auszug.anfangssaldoTagesbeginn = eroeffnung;
            }
            return;
        }
        if (m_saldo.typ != QLatin1String("CLBD"))
            return;
        const akte::Geld c = betrag(m_saldo.betrag, m_saldo.cdtDbt);
        // Several closing balances in one statement: the latest date counts.
        if (!m_auszug.hatSchlusssaldo || m_saldo.datum >= m_auszug.schlusssaldoDatum) {
            m_auszug.hatSchlusssaldo = true;
            m_auszug.schlusssaldo = c;
            m_auszug.schlusssaldoDatum = m_saldo.datum;
        }
    }

    void eintragUebernehmen() {
        const CamtEintrag &e = m_eintrag;
        const akte::Geld gesamt = betrag(e.betrag, e.cdtDbt);
        const bool storno = e.rvsl.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || e.rvsl == QLatin1String("1");
        const bool gebucht = e.sts.compare(QLatin1String("BOOK"), Qt::CaseInsensitive) == 0;
        if (gebucht && !e.buchung.isValid())
            fehler(QStringLiteral("Eine gebuchte Buchung über %1 hat kein gültiges Buchungsdatum.").arg(e.betrag.text));
        const QString isoCode = e.domn.isEmpty() ? QString() : e.domn + QLatin1Char('/') + e.fmly + QLatin1Char('/') + e.sub;

        // A batch with details: one booking per detail when every detail has its own
        // amount and they add up to the entry; otherwise one booking of the total.
        bool proDetail = e.details.size() > 1;
        QList<akte::Geld> detailBetraege;
        if (proDetail) {
            akte::Geld summe;
            for (const CamtDetail &d : e.details) {
                if (!d.betrag.da) {
                    proDetail = false;
                    break;
                }
                const akte::Geld c = betrag(d.betrag, d.cdtDbt.isEmpty() ? e.cdtDbt : d.cdtDbt);
                detailBetraege.append(c);
                summe += c;
            }
            if (summe != gesamt)
                proDetail = false;
        }

        const auto umsatz = [&](const CamtDetail *d, akte::Geld b) {
            Kontoumsatz u;
            u.buchungstag = e.buchung;
            u.valuta = e.valuta;
            u.betrag = b;
            u.gebucht = gebucht;
            u.storno = storno;
            // Counterparty: the debtor of a credit, the creditor of a debit; a reversal
            // keeps the roles of the original payment.
            const bool eingang = (b >= akte::Geld()) != storno;
            if (d) {
                u.gegenName = eingang ? d->dbtrName : d->cdtrName;
                u.gegenIban = eingang ? d->dbtrIban : d->cdtrIban;
                if (u.gegenName.isEmpty() && u.gegenIban.isEmpty()) {
                    u.gegenName = eingang ? d->cdtrName : d->dbtrName;
                    u.gegenIban = eingang ? d->cdtrIban : d->dbtrIban;
                }
                u.verwendungszweck = d->ustrd.join(QString()).simplified();
                if (u.verwendungszweck.isEmpty())
                    u.verwendungszweck = d->addtlTxInf;
                u.referenz = !d->acctSvcrRef.isEmpty() ? d->acctSvcrRef : QString();
                if (u.referenz.isEmpty() && !proDetail)
                    u.referenz = e.acctSvcrRef;
                if (u.referenz.isEmpty() && d->endToEnd != QLatin1String("NOTPROVIDED"))
                    u.referenz = d->endToEnd;
                if (proDetail && u.referenz.isEmpty() && !e.acctSvcrRef.isEmpty())
                    u.referenz = e.acctSvcrRef + QLatin1Char('/') + QString::number(&*d - e.details.constData() + 1);
                if (d->endToEnd != QLatin1String("NOTPROVIDED"))
                    u.endeZuEnde = d->endToEnd;
            } else {
                u.referenz = e.acctSvcrRef;
            }
            if (u.verwendungszweck.isEmpty())
                u.verwendungszweck = e.addtlNtryInf;
            const QString prtry = d && !d->prtry.isEmpty() ? d->prtry : e.prtry;
            u.buchungscode = !isoCode.isEmpty() ? isoCode : prtry;
            u.art = artAusCode(!prtry.isEmpty() ? prtry : isoCode, b, storno);
            if (!isoCode.isEmpty() && u.art == (b >= akte::Geld() ? QStringLiteral("Gutschrift") : QStringLiteral("Belastung")))
                u.art = artAusCode(isoCode, b, storno);
            m_zaehler.zaehlen();
            m_auszug.umsaetze.append(u);
        };

        if (proDetail) {
            for (int i = 0; i < e.details.size(); ++i)
                umsatz(&e.details[i], detailBetraege[i]);
        } else if (e.details.size() == 1) {
            umsatz(&e.details.first(), gesamt);
        } else if (e.details.size() > 1) {
            // The total of the batch, without the details' parties.
            umsatz(nullptr, gesamt);
            Kontoumsatz &u = m_auszug.umsaetze.last();
            if (u.verwendungszweck.isEmpty())
                u.verwendungszweck = QStringLiteral("Sammelbuchung mit %1 Posten").arg(e.details.size());
        } else {
            umsatz(nullptr, gesamt);
        }
    }

    QIODevice *m_quelle;
    QString m_name;
    KontoauszugFortschritt m_fortschritt;
    UmsatzZaehler &m_zaehler;
    qint64 m_maxBytes;
    std::unique_ptr<MitVorspann> m_ohneLeerraum; // what the reader reads when blanks precede the first "<"
    qint64 m_zeilenDavor = 0;                     // the line feeds among those blanks
    QXmlStreamReader m_r;
    QString m_version;
    QString m_pfadText;
    QList<qsizetype> m_laengen;
    QList<Kontoauszug> m_auszuege;
    Kontoauszug m_auszug;
    CamtEintrag m_eintrag;
    CamtSaldo m_saldo;
    int m_eintraege = 0;
    int m_auszugTiefe = -1, m_eintragTiefe = -1, m_detailTiefe = -1, m_saldoTiefe = -1;
};

// ---------------------------------------------------------------- CSV

// The CSV is read as bytes: separators, quotes and line ends are ASCII in UTF-8 and
// in Windows-1252 alike, so only the fields are decoded, one row at a time, and the
// whole text never lies in memory.
struct CsvZeile {
    QStringList felder;
    int zeile = 0; // 1-based line number where the row starts
};

class CsvLeser {
public:
    CsvLeser(const char *anfang, const char *ende, char trenner, bool utf8, const QString &name)
        : m_p(anfang), m_e(ende), m_trenner(trenner), m_utf8(utf8), m_name(name) {}

    const char *position() const { return m_p; }
    int zeile() const { return m_zeile; }
    void beiZeile(int zeile) { m_zeile = zeile; } // for a reader that starts inside the file

    // The next row that is more than one empty field; false at the end. Without `z`
    // the row is only passed over (nothing is decoded; a row of one empty field then
    // counts, too).
    bool naechste(CsvZeile *z) {
        while (m_p < m_e) {
            const int start = m_zeile;
            int anzahl = 0;
            bool inQuote = false;
            if (z) {
                z->felder.clear();
                z->zeile = start;
            }
            for (;;) {
                inQuote = feld(start);
                if (++anzahl > kMaxSpalten)
                    keinAuszug(start, QStringLiteral("die Zeile hat mehr als %1 Spalten").arg(kMaxSpalten));
                if (z) {
                    QString t = m_utf8 ? QString::fromUtf8(m_feld) : dpcodec::cp1252Text(m_feld.constData(), m_feld.size());
                    z->felder.append(inQuote ? t : t.trimmed());
                }
                if (m_p >= m_e)
                    break;
                const char c = *m_p++;
                if (c == m_trenner)
                    continue;
                if (c == '\r' && m_p < m_e && *m_p == '\n')
                    ++m_p;
                ++m_zeile;
                break;
            }
            if (anzahl > 1)
                return true;
            if (z ? !z->felder.first().isEmpty() : (inQuote ? !m_feld.isEmpty() : !m_feld.trimmed().isEmpty()))
                return true;
        }
        return false;
    }

private:
    // Far above any bank's export; a row or field beyond them is no statement, and
    // their texts would take many times the file's size.
    static constexpr int kMaxSpalten = 1000;
    static constexpr qsizetype kMaxFeld = 1 << 20;
    [[noreturn]] void keinAuszug(int zeile, const QString &warum) const {
        throw AppError(QStringLiteral("Die Datei „%1“ ist kein Kontoauszug, den das Programm lesen kann (Zeile %2): %3.")
                           .arg(anzeigeName(m_name))
                           .arg(zeile)
                           .arg(warum));
    }
    // Reads one field into m_feld (raw bytes, quotes resolved) up to the separator or
    // line end; true when it was quoted (a quoted field keeps its blanks).
    bool feld(int zeilenStart) {
        const char *q = m_p;
        while (q < m_e && (*q == ' ' || (*q == '\t' && m_trenner != '\t')))
            ++q;
        if (q >= m_e || *q != '"') {
            m_feld = QByteArray::fromRawData(m_p, bisFeldende(m_p) - m_p);
            m_p += m_feld.size();
            pruefeLaenge(zeilenStart);
            return false;
        }
        m_p = q + 1;
        m_kopie.resize(0); // keeps its room from field to field
        for (;;) {
            const auto *zu = static_cast<const char *>(std::memchr(m_p, '"', size_t(m_e - m_p)));
            if (!zu)
                throw AppError(QStringLiteral("Die Datei „%1“ ist unvollständig: ein Feld ab Zeile %2 ist nicht abgeschlossen.")
                                   .arg(anzeigeName(m_name))
                                   .arg(zeilenStart));
            m_zeile += int(std::count(m_p, zu, '\n'));
            if (m_kopie.size() + (zu - m_p) > kMaxFeld)
                keinAuszug(zeilenStart, QStringLiteral("ein Feld ist länger als %1 MB").arg(kMaxFeld >> 20));
            m_kopie.append(m_p, zu - m_p);
            m_p = zu + 1;
            if (m_p < m_e && *m_p == '"') { // a doubled quote stands for one
                m_kopie.append('"');
                ++m_p;
                continue;
            }
            break;
        }
        const char *rest = bisFeldende(m_p); // what follows the closing quote belongs to the field
        m_kopie.append(m_p, rest - m_p);
        m_p = rest;
        m_feld = QByteArray::fromRawData(m_kopie.constData(), m_kopie.size());
        pruefeLaenge(zeilenStart);
        return true;
    }
    void pruefeLaenge(int zeile) const {
        if (m_feld.size() > kMaxFeld)
            keinAuszug(zeile, QStringLiteral("ein Feld ist länger als %1 MB").arg(kMaxFeld >> 20));
    }
    const char *bisFeldende(const char *p) const {
        while (p < m_e && *p != m_trenner && *p != '\n' && *p != '\r')
            ++p;
        return p;
    }

    const char *m_p;
    const char *const m_e;
    const char m_trenner;
    const bool m_utf8;
    const QString &m_name;
    int m_zeile = 1;
    QByteArray m_feld, m_kopie;
};

// Header names compared without letter case, umlauts, blanks and punctuation.
QString kopfNormal(QString s) {
    s = s.toLower();
    s.replace(QChar(0xE4), QLatin1String("ae"));
    s.replace(QChar(0xF6), QLatin1String("oe"));
    s.replace(QChar(0xFC), QLatin1String("ue"));
    s.replace(QChar(0xDF), QLatin1String("ss"));
    QString r;
    for (QChar c : s)
        if (c.isLetterOrNumber())
            r += c;
    return r;
}

enum Spalte {
    SBuchung, SValuta, SBetrag, SZweck, SName, SZahler, SEmpfaenger, SIban, SWaehrung, SArt, SInfo, SReferenz, SKonto,
    SSollHaben, SAnzahl
};

const QStringList &kandidaten(int spalte) {
    static const QList<QStringList> alle = [] {
        QList<QStringList> k(SAnzahl);
        k[SBuchung] = {"buchungstag", "buchungsdatum", "buchung", "datum", "buchungstagdatum"};
        k[SValuta] = {"valutadatum", "valuta", "wertstellung", "wertstellungsdatum", "wertstellungvaluta", "wert"};
        k[SBetrag] = {"betrag", "betrageur", "betragineur", "umsatz", "umsatzineur", "betragwaehrung", "betrag€"};
        k[SZweck] = {"verwendungszweck", "vorgangverwendungszweck", "verwendungszweckbuchungstext", "zweck",
                     "buchungsdetails"};
        k[SName] = {"beguenstigterzahlungspflichtiger", "namezahlungsbeteiligter", "beguenstigterauftraggeber",
                    "auftraggeberbeguenstigter", "empfaengerauftraggeber", "auftraggeberempfaenger", "gegenseite", "name", "empfaenger",
                    "auftraggeber", "zahlungsempfaenger"};
        // Exports with one column for the payer and one for the payee.
        k[SZahler] = {"zahlungspflichtigerin", "zahlungspflichtiger", "zahler"};
        k[SEmpfaenger] = {"zahlungsempfaengerin", "zahlungsempfaenger", "empfaenger"};
        k[SIban] = {"kontonummeriban", "iban", "ibanzahlungsbeteiligter", "ibankontonummer", "zahlungsempfaengeriban",
                    "kontonummer", "gegenkonto", "ibangegenkonto"};
        k[SWaehrung] = {"waehrung", "whrung", "currency"};
        k[SArt] = {"buchungstext", "umsatzart", "vorgang", "transaktionstyp", "buchungsart"};
        k[SInfo] = {"info", "status", "umsatzstatus", "buchungsstatus"};
        k[SReferenz] = {"kundenreferenzendtoend", "kundenreferenz", "endtoendreferenz", "referenz",
                        "buchungsreferenz", "bankreferenz"};
        k[SKonto] = {"auftragskonto", "ibanauftragskonto", "konto", "eigeneiban"};
        k[SSollHaben] = {"sollhaben"};
        return k;
    }();
    return alle[spalte];
}

// Column index per role, found by header names; false when the row is no header.
bool kopfErkennen(const QStringList &kopf, QList<int> &spalten) {
    spalten = QList<int>(SAnzahl, -1);
    QStringList normal;
    for (const QString &k : kopf)
        normal.append(kopfNormal(k));
    for (int s = 0; s < SAnzahl; ++s) {
        for (const QString &kand : kandidaten(s)) {
            for (int i = 0; i < normal.size(); ++i) {
                if (normal[i] != kand || spalten.contains(i))
                    continue;
                spalten[s] = i;
                break;
            }
            if (spalten[s] >= 0)
                break;
        }
    }
    // "Buchungstext" names the kind where a purpose column exists, else it is the purpose.
    if (spalten[SZweck] < 0 && spalten[SArt] >= 0) {
        spalten[SZweck] = spalten[SArt];
        spalten[SArt] = -1;
    }
    return spalten[SBuchung] >= 0 && spalten[SBetrag] >= 0 && spalten[SZweck] >= 0;
}

bool istIban(const QString &t) {
    static const QRegularExpression re(QStringLiteral("^[A-Z]{2}\\d{2}[A-Z0-9]{11,30}$"));
    return re.match(t).hasMatch();
}

} // namespace

// ---------------------------------------------------------------- public

QString KontoauszugIbanNormal(const QString &iban) {
    QString r;
    for (QChar c : iban)
        if (c.isLetterOrNumber())
            r += c.toUpper();
    return r;
}

namespace {

// Called with the position up to which the bytes are no longer needed (a mapped
// file gives those pages back); may be empty.
using Freigabe = std::function<void(const char *)>;

Kontoauszug csvLesen(const char *anfang, const char *ende, const QString &name, const Freigabe &freigeben) {
    // UTF-8 with a byte-order mark, or when valid UTF-8 throughout; else Windows-1252
    // (ISO-8859-1 is a subset for every printable character). Checked in parts that
    // end before the start of a character, each given back when done.
    bool utf8 = true;
    if (ende - anfang >= 3 && std::memcmp(anfang, "\xEF\xBB\xBF", 3) == 0) {
        anfang += 3;
    } else {
        constexpr qsizetype kTeil = 1 << 20;
        for (const char *p = anfang; p < ende && utf8;) {
            const char *bis = ende - p > kTeil ? p + kTeil : ende;
            while (bis < ende && bis - p > 4 && (static_cast<unsigned char>(*bis) & 0xC0) == 0x80)
                --bis;
            utf8 = dpcodec::scanUtf8(p, bis - p).invalid == 0;
            p = bis;
            if (freigeben)
                freigeben(p);
        }
    }
    if (freigeben)
        freigeben(ende);
    QList<CsvZeile> vorKopf; // the rows up to the header
    QList<int> spalten;
    char trenner = 0;
    const char *daten = nullptr; // where the rows after the header begin
    int datenZeile = 0;
    // The separator is the one under which a header row is found; some banks put a
    // few lines about the account above the header.
    for (char t : {';', ',', '\t'}) {
        CsvLeser leser(anfang, ende, t, utf8, name);
        QList<CsvZeile> z;
        CsvZeile zeile;
        try {
            while (z.size() < 30 && leser.naechste(&zeile)) {
                z.append(zeile);
                if (zeile.felder.size() >= 3 && kopfErkennen(zeile.felder, spalten)) {
                    trenner = t;
                    daten = leser.position();
                    datenZeile = leser.zeile();
                    break;
                }
            }
        } catch (const AppError &) {
            if (t == ';')
                throw;
            continue;
        }
        if (trenner) {
            vorKopf = z;
            break;
        }
    }
    if (!trenner)
        throw AppError(QStringLiteral("Die Datei „%1“ ist kein Kontoauszug, den das Programm lesen kann: es fehlt eine "
                                      "Kopfzeile mit Buchungstag, Betrag und Verwendungszweck.")
                           .arg(anzeigeName(name)));
    const QStringList kopf = vorKopf.takeLast().felder;
    Kontoauszug a;
    a.quelle = name;
    if (kopf.size() == 17 && spalten[SInfo] >= 0 && kopfNormal(kopf.value(2)) == QLatin1String("valutadatum"))
        a.format = QStringLiteral("CSV-CAMT");
    else if (kopf.size() == 11 && spalten[SInfo] >= 0 && kopfNormal(kopf.value(7)) == QLatin1String("blz"))
        a.format = QStringLiteral("CSV-MT940");
    else
        a.format = QStringLiteral("CSV");
    const bool deutsch = true;
    // The customer's reference of these exports is the payment's end-to-end reference.
    const bool referenzEndeZuEnde =
        spalten[SReferenz] >= 0 && (kopfNormal(kopf.value(spalten[SReferenz])).contains(QLatin1String("endtoend")) ||
                                    kopfNormal(kopf.value(spalten[SReferenz])) == QLatin1String("kundenreferenz"));
    const auto feld = [&](const CsvZeile &z, int s) { return spalten[s] >= 0 ? z.felder.value(spalten[s]).trimmed() : QString(); };
    const auto fehler = [&](const CsvZeile &z, const QString &was) {
        return AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden (Zeile %2): %3")
                            .arg(anzeigeName(name))
                            .arg(z.zeile)
                            .arg(was));
    };
    // The entries are counted first, so that their list is made once in its size and
    // never lies in memory twice while it grows.
    {
        CsvLeser zaehler(daten, ende, trenner, utf8, name);
        qsizetype anzahl = 0;
        const qint64 grenze = hoechstUmsaetze(ende - anfang);
        while (zaehler.naechste(nullptr)) {
            if (++anzahl > grenze)
                zuVieleUmsaetze(name, grenze);
            if (freigeben && (anzahl & 4095) == 0)
                freigeben(zaehler.position());
        }
        a.umsaetze.reserve(anzahl);
        if (freigeben)
            freigeben(ende);
    }
    // Names, IBANs and codes repeat from entry to entry: equal texts share one copy.
    QSet<QString> geteilt;
    const auto teilen = [&geteilt](QString &t) {
        if (t.isEmpty())
            return;
        if (const auto it = geteilt.constFind(t); it != geteilt.cend())
            t = *it;
        else if (geteilt.size() < 4096)
            geteilt.insert(t);
    };
    CsvLeser leser(daten, ende, trenner, utf8, name);
    leser.beiZeile(datenZeile);
    CsvZeile z;
    while (leser.naechste(&z)) {
        if (freigeben && (a.umsaetze.size() & 4095) == 0)
            freigeben(leser.position());
        bool leer = true;
        for (const QString &f : z.felder)
            leer = leer && f.trimmed().isEmpty();
        if (leer)
            continue;
        if (z.felder.size() < kopf.size() && z.felder.size() <= std::max({spalten[SBuchung], spalten[SBetrag], spalten[SZweck]}))
            throw fehler(z, QStringLiteral("Die Zeile hat nur %1 von %2 Spalten; die Datei ist unvollständig.")
                                .arg(z.felder.size())
                                .arg(kopf.size()));
        Kontoumsatz u;
        const QString info = feld(z, SInfo).toLower();
        u.gebucht = !(info.contains(QLatin1String("vorgemerkt")) || info.contains(QLatin1String("vormerkung")) ||
                      info.contains(QLatin1String("nicht gebucht")) || info.contains(QLatin1String("pending")));
        const QString datum = feld(z, SBuchung);
        if (datum.compare(QLatin1String("offen"), Qt::CaseInsensitive) == 0) // not booked yet
            u.gebucht = false;
        u.buchungstag = parseDeutschesDatum(datum);
        if (!u.buchungstag.isValid()) {
            if ((datum.isEmpty() || datum.compare(QLatin1String("offen"), Qt::CaseInsensitive) == 0) && !u.gebucht) {
                // pending rows of some banks have no booking day yet
            } else {
                throw fehler(z, QStringLiteral("„%1“ ist kein gültiges Buchungsdatum.").arg(datum));
            }
        }
        u.valuta = parseDeutschesDatum(feld(z, SValuta));
        const QString betrag = feld(z, SBetrag);
        const std::optional<akte::Geld> gelesen = parseBetrag(betrag, deutsch);
        if (!gelesen)
            throw fehler(z, QStringLiteral("„%1“ ist kein centgenauer Betrag.").arg(betrag));
        u.betrag = *gelesen;
        if (zuGross(u.betrag))
            throw fehler(z, zuGrossText(betrag));
        if (spalten[SSollHaben] >= 0 && feld(z, SSollHaben).startsWith(QLatin1Char('S'), Qt::CaseInsensitive) &&
            u.betrag > akte::Geld())
            u.betrag = -u.betrag;
        const QString waehrung = feld(z, SWaehrung);
        if (spalten[SWaehrung] >= 0 && waehrung.isEmpty())
            throw fehler(z, QStringLiteral("Der Betrag „%1“ hat keine Währungsangabe.").arg(betrag));
        if (!waehrung.isEmpty() && waehrung.compare(QLatin1String("EUR"), Qt::CaseInsensitive) != 0 &&
            waehrung != QStringLiteral("€"))
            throw fehler(z, QStringLiteral("Der Betrag %1 %2 ist nicht in Euro; das Buchungsprotokoll führt nur Euro.")
                                .arg(betrag, waehrung));
        u.verwendungszweck = feld(z, SZweck).simplified();
        u.gegenName = feld(z, SName).simplified();
        if (spalten[SName] < 0) // the other side: the payer of a credit, the payee of a debit
            u.gegenName = feld(z, u.betrag >= akte::Geld() ? SZahler : SEmpfaenger).simplified();
        u.gegenIban = KontoauszugIbanNormal(feld(z, SIban));
        u.referenz = feld(z, SReferenz);
        if (u.referenz.compare(QLatin1String("NOTPROVIDED"), Qt::CaseInsensitive) == 0)
            u.referenz.clear();
        if (referenzEndeZuEnde)
            u.endeZuEnde = u.referenz;
        u.buchungscode = feld(z, SArt);
        u.storno = u.buchungscode.contains(QLatin1String("STORNO"), Qt::CaseInsensitive);
        u.art = artAusCode(u.buchungscode, u.betrag, u.storno);
        if (a.iban.isEmpty())
            a.iban = KontoauszugIbanNormal(feld(z, SKonto));
        if (!istIban(u.gegenIban))
            u.gegenIban.clear();
        teilen(u.gegenName);
        teilen(u.gegenIban);
        teilen(u.buchungscode);
        a.umsaetze.append(std::move(u));
    }
    // The old account numbers of CSV-MT940 are no IBAN; some banks name the account
    // only in the lines above the header.
    if (!istIban(a.iban))
        a.iban.clear();
    for (const CsvZeile &z : std::as_const(vorKopf))
        for (const QString &f : z.felder)
            if (istIban(KontoauszugIbanNormal(f)) && a.iban.isEmpty())
                a.iban = KontoauszugIbanNormal(f);
    return a;
}


bool istZip(const QByteArray &kopf) { return kopf.startsWith("PK\x03\x04") || kopf.startsWith("PK\x05\x06"); }

QList<Kontoauszug> zipLesen(const QString &path, const KontoauszugFortschritt &fortschritt) {
    ZipReader zip(path);
    const QList<ZipEntryInfo> eintraege = zip.entries();
    // The same rules as for a backup to restore: an archive from outside is checked
    // whole before anything in it is read.
    const QString datei = anzeigeName(path);
    zip.checkUntrusted(kKontoauszugZipMaxEintraege, kKontoauszugZipMaxBytes);
    const auto istCamt = [](const ZipEntryInfo &e) {
        return !e.name.endsWith(QLatin1Char('/')) && e.name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    };
    for (const ZipEntryInfo &e : eintraege)
        if (istCamt(e) && e.size > kKontoauszugMaxBytes)
            throw AppError(zuGrosseDateiText(QStringLiteral("Der Eintrag „%1“ des ZIP-Archivs „%2“ ist entpackt")
                                                 .arg(e.name, datei)));
    QList<Kontoauszug> alle;
    int dateien = 0;
    // The entries of all statements count against the archive's own size: a small
    // archive of huge, well packed statements holds no more entries than its size allows.
    UmsatzZaehler zaehler{QFileInfo(path).fileName(), hoechstUmsaetze(QFileInfo(path).size())};
    for (int i = 0; i < eintraege.size(); ++i) {
        const ZipEntryInfo &e = eintraege[i];
        if (!istCamt(e))
            continue;
        // Read as it unpacks, never whole; the reader refuses an entry that unpacks to
        // more than it declares, so the declared sizes checked above bound what is read.
        const std::unique_ptr<ZipEintragLeser> eintrag = zip.openEntry(i);
        try {
            alle += CamtLeser(eintrag.get(), QFileInfo(path).fileName() + QStringLiteral(": ") + e.name, {}, zaehler)
                        .lesen();
        } catch (const AppError &) {
            if (!eintrag->fehler().isEmpty())
                throw AppError(eintrag->fehler());
            throw;
        }
        if (!eintrag->fehler().isEmpty())
            throw AppError(eintrag->fehler());
        ++dateien;
        if (fortschritt)
            fortschritt(i + 1, eintraege.size());
    }
    if (dateien == 0)
        throw AppError(QStringLiteral("Das ZIP-Archiv „%1“ enthält keine CAMT-Dateien (.xml).").arg(datei));
    return alle;
}

// A CSV file read through a mapping whose pages are given back as the reading passes
// them, so that the file's bytes and the entries read from them are not both held.
Kontoauszug csvDateiLesen(QFile &f, const QString &name) {
    const qint64 groesse = f.size();
#ifdef Q_OS_UNIX
    if (uchar *abbild = groesse > 0 ? f.map(0, groesse) : nullptr) {
        const char *anfang = reinterpret_cast<const char *>(abbild);
        const quintptr seite = quintptr(sysconf(_SC_PAGESIZE));
        const char *frei = anfang; // given back up to here
        const auto freigeben = [&](const char *bis) {
            const auto von = reinterpret_cast<quintptr>(frei) & ~(seite - 1);
            const auto bisSeite = reinterpret_cast<quintptr>(bis) & ~(seite - 1);
            if (bisSeite > von)
                madvise(reinterpret_cast<void *>(von), size_t(bisSeite - von), MADV_DONTNEED);
            frei = bis;
        };
        // Every pass starts at the front again: the pages given back are read anew.
        const auto zurueck = [&](const char *bis) {
            freigeben(bis);
            if (bis == anfang + groesse)
                frei = anfang;
        };
        Kontoauszug a = csvLesen(anfang, anfang + groesse, name, zurueck);
        f.unmap(abbild);
        return a;
    }
#endif
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(anzeigeName(f.fileName()), f.errorString()));
    return csvLesen(bytes.constData(), bytes.constData() + bytes.size(), name, {});
}

} // namespace

QList<Kontoauszug> KontoauszugLesen(const QString &path) { return KontoauszugLesen(path, {}); }

QList<Kontoauszug> KontoauszugLesen(const QString &path, const KontoauszugFortschritt &fortschritt) {
    // A FIFO or a device chosen as statement is refused before anything waits on it;
    // an archive is bounded by what it may unpack to.
    std::unique_ptr<QFile> datei;
    try {
        datei = OeffneGewoehnlicheDatei(path, std::max(kKontoauszugMaxBytes, kKontoauszugZipMaxBytes));
    } catch (const DateiZuGross &) {
        throw AppError(zuGrosseDateiText(QStringLiteral("Die Datei „%1“ ist").arg(anzeigeName(path))));
    }
    QFile &f = *datei;
    const QByteArray kopf = f.peek(1 << 16);
    if (istZip(kopf)) {
        f.close();
        return zipLesen(path, fortschritt);
    }
    if (f.size() > kKontoauszugMaxBytes)
        throw AppError(zuGrosseDateiText(QStringLiteral("Die Datei „%1“ ist").arg(anzeigeName(path))));
    if (fortschritt)
        fortschritt(0, 1);
    if (kopf.trimmed().isEmpty() && f.size() <= kopf.size())
        throw AppError(QStringLiteral("Die Datei „%1“ ist leer.").arg(anzeigeName(path)));
    QList<Kontoauszug> result;
    UmsatzZaehler zaehler{QFileInfo(path).fileName(), hoechstUmsaetze(f.size())};
    if (xmlAnfang(kopf).beginn >= 0)
        result = CamtLeser(&f, QFileInfo(path).fileName(), fortschritt, zaehler, kKontoauszugMaxBytes).lesen();
    else
        result = {csvDateiLesen(f, QFileInfo(path).fileName())};
    if (fortschritt)
        fortschritt(1, 1);
    return result;
}
