#include "suchindex.h"

#include "wortformen.h"

#include "akte/kontakte.h"
#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "documents/dokumentablage.h"
#include "documents/leistungsbriefe.h"
#include "store/aktenlesen.h"
#include "store/datamodule.h"
#include "store/kontaktdaten.h"
#include "store/posteingang.h"
#include "store/spalten.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Raised when the index file answers with an error: it is then built anew.
struct IndexKaputt {};

// Changes with the index's layout or the word forms: an older file is rebuilt.
constexpr char kFormat[] = "kuravio-suche-2";

QString tag(QDate d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Taken as read: its white space is folded by the comparison, beside the window.
void stelle(QVector<SuchStelle> &s, int betreuteId, const QString &ort, const QString &text) {
    if (betreuteId > 0 && !text.trimmed().isEmpty())
        s.append({betreuteId, ort, text});
}

class Befehl {
public:
    Befehl(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw IndexKaputt{};
    }
    ~Befehl() { sqlite3_finalize(m_stmt); }
    Befehl(const Befehl &) = delete;
    Befehl &operator=(const Befehl &) = delete;
    void text(int i, const QString &t) {
        const QByteArray u = t.toUtf8();
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void zahl(int i, int z) { sqlite3_bind_int(m_stmt, i, z); }
    bool schritt() {
        const int r = sqlite3_step(m_stmt);
        if (r == SQLITE_ROW)
            return true;
        if (r != SQLITE_DONE)
            throw IndexKaputt{};
        return false;
    }
    void neu() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QString spalte(int i) const {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    }
    int zahlSpalte(int i) const { return sqlite3_column_int(m_stmt, i); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

void ausfuehren(sqlite3 *db, const char *sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw IndexKaputt{};
}

// Asked between pieces of work, often enough that quitting never waits long.
void pruefeAbbruch(const std::atomic_bool *abbruch) {
    if (abbruch && abbruch->load())
        throw SuchAbgebrochen{};
}

// Without a journal or temporary file beside it: a rebuild is written to a file of its
// own first, and an index that broke off otherwise is rebuilt.
constexpr char kEinstellungen[] = "PRAGMA journal_mode=MEMORY; PRAGMA temp_store=MEMORY; PRAGMA synchronous=OFF;";

QByteArray fingerabdruck(const QVector<SuchStelle> &stellen, const std::atomic_bool *abbruch) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayView(kFormat));
    qsizetype n = 0;
    for (const SuchStelle &s : stellen) {
        if (++n % 1024 == 0)
            pruefeAbbruch(abbruch);
        h.addData(QByteArray::number(s.betreuteId) + '\x1f');
        h.addData(s.ort.toUtf8() + '\x1f');
        h.addData(s.text.toUtf8() + '\x1e');
    }
    return h.result().toHex();
}

// The words of `text` around the first word whose stem begins with one of `staemme`.
QString auszug(const QString &text, const QStringList &staemme) {
    static const QRegularExpression wort(QStringLiteral("[\\p{L}\\p{N}]+"));
    for (auto it = wort.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString stamm = Wortstamm(m.captured());
        for (const QString &s : staemme)
            if (stamm.startsWith(s)) {
                const qsizetype von = qMax<qsizetype>(0, m.capturedStart() - 40);
                const qsizetype bis = qMin<qsizetype>(text.size(), m.capturedEnd() + 40);
                return (von > 0 ? QStringLiteral("…") : QString()) + text.mid(von, bis - von).trimmed()
                       + (bis < text.size() ? QStringLiteral("…") : QString());
            }
    }
    return text.left(80);
}

QVector<SuchOrdner> ordnerDerBetreuten(const akte::Bestand &b, const QString &ablage) {
    QVector<SuchOrdner> ordner;
    if (!ablage.isEmpty())
        for (const akte::Betreuter &x : b.betreute)
            ordner.append({x.id, QDir(ablage).filePath(BetreutenOrdnerName(x.nachname, x.vorname, x.id))});
    return ordner;
}

// The ODT documents of each ward's folder, by ward, not following links.
template <typename F>
void dokumenteDerBetreuten(const QVector<SuchOrdner> &ordner, const std::atomic_bool *abbruch, F f) {
    for (const SuchOrdner &o : ordner) {
        pruefeAbbruch(abbruch);
        for (const QFileInfo &d : QDir(o.pfad).entryInfoList({QStringLiteral("*.odt"), QStringLiteral("*.ODT")},
                                                             QDir::Files | QDir::NoSymLinks, QDir::Name))
            if (!d.fileName().startsWith(QLatin1Char('.')) && !d.fileName().startsWith(QLatin1String("~lock")))
                f(o.betreuteId, d);
    }
}

// The words of an ODT's content.xml: paragraphs and line breaks as line ends.
QString odtText(const QString &inhalt) {
    QString text;
    QXmlStreamReader xml(inhalt);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if ((xml.isEndElement() && (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h"))) ||
                 (xml.isStartElement() && xml.name() == QLatin1String("line-break")))
            text += QLatin1Char('\n');
        else if (xml.isStartElement() && (xml.name() == QLatin1String("s") || xml.name() == QLatin1String("tab")))
            text += QLatin1Char(' ');
    }
    return text;
}

QString ohneLeerzeichen(const QString &s) {
    QString r;
    for (const QChar c : s)
        if (!c.isSpace())
            r += c.toUpper();
    return r;
}
} // namespace

QVector<SuchStelle> SuchbareStellen(const TDataModule3 &m, const QString &dokumentAblage) {
    QVector<SuchStelle> s;
    const akte::Bestand b = StammdatenLesen(m, 0);
    for (const akte::Betreuter &x : b.betreute) {
        stelle(s, x.id, QStringLiteral("Name"), x.vorname + QLatin1Char(' ') + x.nachname);
        stelle(s, x.id, QStringLiteral("Geburtsname"), x.geburtsname);
        stelle(s, x.id, QStringLiteral("Aktenzeichen"), x.aktenzeichen);
        stelle(s, x.id, QStringLiteral("Anschrift"), x.strasse + QStringLiteral(", ") + x.plz + QLatin1Char(' ') + x.ort);
    }
    for (const akte::Gerichtsakte &g : b.gerichtsakten) {
        stelle(s, g.betreuteId, QStringLiteral("Gericht"), g.name);
        stelle(s, g.betreuteId, QStringLiteral("Aktenzeichen des Gerichts"), g.nzs);
    }
    for (const akte::Wohnort &w : b.wohnorte)
        stelle(s, w.betreuteId, QStringLiteral("Wohnort"),
               w.name + QStringLiteral(", ") + w.strasse + QStringLiteral(", ") + w.plz + QLatin1Char(' ') + w.ort);
    // The notes of the ward, the court and the residence; those of the bank data stay out.
    for (Dataset *ds : {m.cdsBetreute, m.cdsAmtsgericht, m.cdsEinrichtung}) {
        if (!ds || !ds->isActive())
            continue;
        const Spalten c(ds);
        const int bid = c("BetreuteID"), notiz = c("Bemerkung");
        const QString ort = ds == m.cdsBetreute      ? QStringLiteral("Bemerkung")
                            : ds == m.cdsAmtsgericht ? QStringLiteral("Bemerkung zum Gericht")
                                                     : QStringLiteral("Bemerkung zum Wohnort");
        ds->forEachStored([&](const RowTable &t, size_t r) {
            stelle(s, Spalten::zahl(t, r, bid), ort, Spalten::text(t, r, notiz));
        });
    }
    for (const akte::Kontakt &k : KontakteLesen(m, 0))
        stelle(s, k.betreuteId, QStringLiteral("Kontakt am %1").arg(tag(k.zeitpunkt.date())),
               k.art + QStringLiteral(", ") + k.mit + QStringLiteral(", ") + k.ort + QStringLiteral(": ") + k.notiz);
    for (const PostEintrag &p : PostDesBetreuten(m, 0))
        stelle(s, p.betreuteId, QStringLiteral("Brief „%1“ vom %2").arg(p.betreff, tag(p.eingang)),
               p.absender + QStringLiteral(": ") + p.betreff + QStringLiteral("\n") + p.text);
    return s + SuchbareDokumente(ordnerDerBetreuten(b, dokumentAblage));
}

QVector<SuchOrdner> SuchDokumentOrdner(const TDataModule3 &modul, const QString &dokumentAblage) {
    return dokumentAblage.isEmpty() ? QVector<SuchOrdner>() : ordnerDerBetreuten(StammdatenLesen(modul, 0), dokumentAblage);
}

QVector<SuchStelle> SuchbareDokumente(const QVector<SuchOrdner> &ordner, const std::atomic_bool *abbruch) {
    QVector<SuchStelle> s;
    // The documents written for the ward, read as files from outside: the guardian may
    // have completed them by hand.
    dokumenteDerBetreuten(ordner, abbruch, [&](int id, const QFileInfo &d) {
        try {
            stelle(s, id, QStringLiteral("Dokument: ") + d.fileName(),
                   odtText(leistungsbrief::vorlageLesen(d.absoluteFilePath()).inhalt));
        } catch (const std::exception &) {
            // Not a sound ODT: not searchable, nothing else is kept from it.
        }
    });
    return s;
}

QByteArray SuchDokumentStand(const QVector<SuchOrdner> &ordner, const std::atomic_bool *abbruch) {
    QCryptographicHash dokumente(QCryptographicHash::Sha256);
    dokumenteDerBetreuten(ordner, abbruch, [&](int id, const QFileInfo &d) {
        dokumente.addData(QByteArray::number(id) + '/' + d.fileName().toUtf8() + ':' + QByteArray::number(d.size())
                          + ':' + QByteArray::number(d.lastModified().toMSecsSinceEpoch()) + ';');
    });
    return dokumente.result().toHex();
}

QByteArray SuchDatenStand(const TDataModule3 &m, const QString &dokumentAblage) {
    QByteArray stand = SuchDokumentStand(SuchDokumentOrdner(m, dokumentAblage)) + ';';
    const Dataset *post = m.findChild<Dataset *>(QStringLiteral("cdsPosteingang"), Qt::FindDirectChildrenOnly);
    for (const Dataset *ds : std::initializer_list<const Dataset *>{m.cdsBetreute, m.cdsAmtsgericht, m.cdsEinrichtung,
                                                                    KontakteDataset(m), post})
        stand += QByteArray::number(quintptr(ds), 16) + ':'
                 + (ds && ds->isActive() ? QByteArray::number(ds->dataVersion()) : QByteArray("-")) + ';';
    return stand;
}

QString SuchindexPfad(const QString &datenOrdner) {
    return QDir::cleanPath(QDir(datenOrdner).absolutePath()) + QStringLiteral(".suchindex");
}

namespace {

// The rebuilds under way in this program, by file name: theirs are no leftovers.
std::mutex g_neubauSperre;
QSet<QString> g_neubauten;

constexpr QLatin1StringView kNeubauZusatz(".neu.");
constexpr int kNeubauZeichen = 6; // the letters and digits QTemporaryFile puts for "XXXXXX"

// A rebuild the program did not finish (it was ended meanwhile) leaves its file beside
// the index. Only files of exactly that name, the user's own, are removed; a link or
// anything else of that name stays untouched and is never followed.
void neubauResteEntfernen(const QString &pfad) {
    const QFileInfo info(pfad);
    const QString praefix = info.fileName() + kNeubauZusatz;
    const QString ordner = pfad.left(pfad.size() - info.fileName().size());
    const int ofd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ofd < 0)
        return;
    DIR *liste = ::fdopendir(ofd);
    if (!liste) {
        ::close(ofd);
        return;
    }
    const std::lock_guard sperre(g_neubauSperre);
    while (const dirent *e = ::readdir(liste)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name.size() != praefix.size() + kNeubauZeichen || !name.startsWith(praefix)
            || g_neubauten.contains(ordner + name))
            continue;
        const QStringView zeichen = QStringView(name).sliced(praefix.size());
        if (!std::all_of(zeichen.begin(), zeichen.end(), [](QChar c) {
                return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
            }))
            continue;
        struct stat st {};
        if (::fstatat(ofd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        ::unlinkat(ofd, e->d_name, 0);
    }
    ::closedir(liste);
}

// Signs a rebuild's file on while it is written.
struct NeubauAngemeldet {
    QString name;
    ~NeubauAngemeldet() {
        const std::lock_guard sperre(g_neubauSperre);
        g_neubauten.remove(name);
    }
};

} // namespace

Suchindex::Suchindex(QString pfad) : m_pfad(std::move(pfad)) {}

Suchindex::~Suchindex() { schliessen(); }

void Suchindex::schliessen() {
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

bool Suchindex::oeffnen() {
    if (m_db)
        return true;
    if (const QString link = VerknuepfungAbgelehnt(m_pfad); !link.isEmpty())
        throw AppError(link);
    neubauResteEntfernen(m_pfad);
    // Owner-only from its first byte, like the data folder's files.
    const QByteArray pfad = QFile::encodeName(m_pfad);
    const int fd = ::open(pfad.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AppError(QStringLiteral("Der Suchindex %1 kann nicht angelegt werden: %2")
                           .arg(QDir::toNativeSeparators(m_pfad), SystemGrund(errno)));
    ::fchmod(fd, 0600);
    ::close(fd);
    if (sqlite3_open_v2(pfad.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        schliessen();
        return false;
    }
    try {
        ausfuehren(m_db, kEinstellungen);
    } catch (const IndexKaputt &) {
        schliessen();
        return false;
    }
    return true;
}

bool Suchindex::abgleichen(const QVector<SuchStelle> &gelesen, const std::atomic_bool *abbruch) {
    QVector<SuchStelle> stellen = gelesen;
    qsizetype n = 0;
    for (SuchStelle &s : stellen) {
        if (++n % 1024 == 0)
            pruefeAbbruch(abbruch);
        s.text = s.text.simplified();
    }
    const QByteArray neu = fingerabdruck(stellen, abbruch);
    // A file deleted or replaced meanwhile is opened afresh.
    if (m_db && !QFileInfo::exists(m_pfad))
        schliessen();
    try {
        if (oeffnen()) {
            Befehl b(m_db, "SELECT wert FROM meta WHERE schluessel='stand'");
            if (b.schritt() && b.spalte(0).toLatin1() == neu) {
                Befehl pruefen(m_db, "SELECT count(*) FROM stellen WHERE stellen MATCH 'x*'");
                pruefen.schritt();
                return false;
            }
        }
    } catch (const IndexKaputt &) {
        // Damaged, empty or of another kind: built anew.
    }
    schliessen();
    neuAufbauen(stellen, neu, abbruch);
    return true;
}

namespace {
struct Verbindung {
    sqlite3 *db = nullptr;
    ~Verbindung() { sqlite3_close(db); }
};
} // namespace

void Suchindex::neuAufbauen(const QVector<SuchStelle> &stellen, const QByteArray &stand,
                            const std::atomic_bool *abbruch) {
    const auto fehler = [&] {
        return AppError(QStringLiteral("Der Suchindex %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(m_pfad)));
    };
    // Written beside the index (owner-only, a name of its own) and put in its place when
    // whole: until then the index stays as it was, for searching and when this breaks off.
    NeubauAngemeldet angemeldet; // goes after the file: signed off once it is renamed or removed
    QTemporaryFile datei(m_pfad + kNeubauZusatz + QString(kNeubauZeichen, QLatin1Char('X')));
    {
        const std::lock_guard sperre(g_neubauSperre);
        if (!datei.open())
            throw fehler();
        angemeldet.name = datei.fileName();
        g_neubauten.insert(angemeldet.name);
    }
    {
        Verbindung v;
        if (sqlite3_open_v2(QFile::encodeName(datei.fileName()).constData(), &v.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            throw fehler();
        try {
            ausfuehren(v.db, kEinstellungen);
            ausfuehren(v.db, "BEGIN");
            ausfuehren(v.db, "CREATE TABLE meta(schluessel TEXT PRIMARY KEY, wert TEXT)");
            ausfuehren(v.db, "CREATE VIRTUAL TABLE stellen USING fts5(betreute UNINDEXED, ort UNINDEXED, "
                             "text UNINDEXED, staemme, tokenize='unicode61 remove_diacritics 0')");
            Befehl neu(v.db, "INSERT INTO stellen(betreute, ort, text, staemme) VALUES(?, ?, ?, ?)");
            qsizetype n = 0;
            for (const SuchStelle &s : stellen) {
                if (++n % 256 == 0)
                    pruefeAbbruch(abbruch);
                neu.zahl(1, s.betreuteId);
                neu.text(2, s.ort);
                neu.text(3, s.text);
                neu.text(4, Wortstaemme(s.ort + QLatin1Char(' ') + s.text).join(QLatin1Char(' ')));
                neu.schritt();
                neu.neu();
            }
            Befehl meta(v.db, "INSERT INTO meta(schluessel, wert) VALUES('stand', ?)");
            meta.text(1, QString::fromLatin1(stand));
            meta.schritt();
            pruefeAbbruch(abbruch);
            ausfuehren(v.db, "COMMIT");
        } catch (const IndexKaputt &) {
            throw fehler();
        }
    }
    // On the disk before it takes the old one's place: no half-written index after a crash.
    if (::fsync(datei.handle()) != 0)
        throw fehler();
    if (const QString link = VerknuepfungAbgelehnt(m_pfad); !link.isEmpty())
        throw AppError(link);
    if (::rename(QFile::encodeName(datei.fileName()).constData(), QFile::encodeName(m_pfad).constData()) != 0)
        throw AppError(QStringLiteral("Der Suchindex %1 kann nicht ersetzt werden: %2")
                           .arg(QDir::toNativeSeparators(m_pfad), SystemGrund(errno)));
    datei.setAutoRemove(false);
}

QVector<SuchTreffer> Suchindex::suchen(const QString &anfrage, const QSet<int> &betreute, int hoechstens) {
    QVector<SuchTreffer> treffer;
    QStringList staemme = Wortstaemme(anfrage);
    staemme.removeAll(QString());
    if (staemme.isEmpty() || betreute.isEmpty() || !oeffnen())
        return treffer;
    QStringList teile;
    for (const QString &s : std::as_const(staemme))
        teile << QLatin1Char('"') + s + QStringLiteral("\"*");
    try {
        Befehl b(m_db, "SELECT betreute, ort, text FROM stellen WHERE stellen MATCH ? ORDER BY betreute, rowid");
        b.text(1, QStringLiteral("staemme : ") + teile.join(QLatin1Char(' ')));
        while (treffer.size() < hoechstens && b.schritt())
            if (betreute.contains(b.zahlSpalte(0)))
                treffer.append({b.zahlSpalte(0), b.spalte(1), auszug(b.spalte(2), staemme)});
    } catch (const IndexKaputt &) {
        // A damaged index finds nothing until the next comparison rebuilds it.
        treffer.clear();
    }
    return treffer;
}

QVector<SuchTreffer> Suchen(Suchindex &index, const TDataModule3 &modul, const QString &anfrage,
                            const QSet<int> &betreute) {
    QVector<SuchTreffer> treffer = index.suchen(anfrage, betreute);
    // An IBAN (or a good part of one) is compared with the accounts as they are open now.
    const QString gesucht = ohneLeerzeichen(anfrage);
    static const QRegularExpression ibanTeil(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{4,30}$|^[0-9]{6,30}$"));
    if (ibanTeil.match(gesucht).hasMatch()) {
        const akte::Bestand b = StammdatenLesen(modul, 0);
        const auto vergleiche = [&](int betreuteId, const QString &iban, const QString &ort) {
            if (betreute.contains(betreuteId) && !iban.isEmpty() && ohneLeerzeichen(iban).contains(gesucht))
                treffer.append({betreuteId, ort, iban});
        };
        for (const akte::Konto &k : KontenLesen(modul, 0))
            vergleiche(k.betreuteId, k.iban, QStringLiteral("IBAN des Kontos „%1“").arg(k.kreditinstitut));
        for (const akte::Wohnort &w : b.wohnorte)
            vergleiche(w.betreuteId, w.verwahrIban, QStringLiteral("IBAN des Verwahrkontos beim Wohnort"));
    }
    std::stable_sort(treffer.begin(), treffer.end(),
                     [](const SuchTreffer &a, const SuchTreffer &b) { return a.betreuteId < b.betreuteId; });
    return treffer;
}
