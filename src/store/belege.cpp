/*
 * Receipt files of bookings are taken in, listed, located and deleted here. BelegHinzufuegen
 * checks a source file's ending and leading bytes, copies it owner-only into a folder for the
 * booking's ward and year below the data folder, then appends a record to the receipts dataset; if
 * that record fails, the copy is deleted. Removal has two stages: BelegEntfernen drops the record
 * and queues the file's relative path in a property of the dataset, and
 * VorgemerkteBelegdateienLoeschen deletes queued files only once the dataset has no unsaved
 * change. A path read from a record is opened or deleted only when belegDateiZerlegen finds the
 * shape this code writes.
 */
#include "belege.h"

#include "buchungsbuch.h"
#include "buchungszuordnung.h"
#include "datamodule.h"
#include "geschuetztspeichern.h"

#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A receipt number as a file name: letters, digits, '-', '_' and '.', nothing else.
QString dateiName(const QString &belegNr) {
    // Letters and digits below 128, '-', '_' and '.' are kept, and each run of other characters
    // becomes a single '_'. For example, " Nr. 12/7 " is trimmed to "Nr. 12/7": the blank adds '_'
    // after "Nr.", and the '/' adds another, giving "Nr._12_7".
    QString n;
    for (const QChar c : belegNr.trimmed()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            n += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            n += c;
        else if (!n.endsWith(QLatin1Char('_')))
            n += QLatin1Char('_');
    }
    // Leading dots are dropped, so no name is hidden or is "." or "..". The cut to 60 characters
    // matches the 60 that belegDateiZerlegen's name pattern allows before " (n)". A name left
    // empty, for example from "...", becomes "Beleg".
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    n = n.left(60);
    return n.isEmpty() ? QStringLiteral("Beleg") : n;
}

QString relativ(const QString &datenOrdner, const QString &pfad) {
    return QDir(datenOrdner).relativeFilePath(pfad);
}

// The steps below the data folder to a receipt's year folder, and the file's name
// there, when `datei` is a name this program gives: "Betreute/<ID>/Belege/<Jahr>/"
// and a name made by dateiName() (with " (n)" when taken) and one of the endings.
// Anything else (a data file, a path of another shape) is no receipt file.
bool belegDateiZerlegen(const QString &datei, QStringList &ordner, QString &name) {
    // Both patterns are anchored. The folder must be exactly four steps, with a ward key of one to
    // nine digits and a four-digit year, and the name can hold no further '/'. For
    // "Betreute/7/Belege/<year>/Nr_1 (2).pdf", the cut at the last '/' gives a folder and the name
    // "Nr_1 (2).pdf", and both match.
    static const QRegularExpression kOrdner(QStringLiteral("^(Betreute)/([0-9]{1,9})/(Belege)/([0-9]{4})$"));
    static const QRegularExpression kName(
        QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9._\\-]{0,59}( \\([0-9]{1,6}\\))?\\.(pdf|jpg|png)$"));
    // The path is turned to '/' separators and trimmed before the split, the same form in which
    // BelegEntfernen queues paths.
    const QString rel = QDir::fromNativeSeparators(datei.trimmed());
    const qsizetype schnitt = rel.lastIndexOf(QLatin1Char('/'));
    if (schnitt < 0)
        return false;
    const QRegularExpressionMatch m = kOrdner.match(rel.left(schnitt));
    name = rel.mid(schnitt + 1);
    if (!m.hasMatch() || !kName.match(name).hasMatch())
        return false;
    // The steps come from the matched captures, so `ordner` holds exactly the folders that
    // OeffneOrdnerOhneVerknuepfung must walk.
    ordner = {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    return true;
}

// The receipt files whose records were removed, kept with the list's dataset until the
// removal is in the list's file: a crash before that brings the records back, and
// their files must still be there.
constexpr char kNachSpeichern[] = "kuravioBelegdateienNachSpeichern";

} // namespace

// Only the leading bytes are compared with each kind's signature, so a short or empty header gives
// Unbekannt. The JPEG test checks the size first because it reads three bytes by index.
BelegTyp BelegTypErkennen(QByteArrayView kopf) {
    if (kopf.startsWith(QByteArrayView("%PDF-")))
        return BelegTyp::Pdf;
    if (kopf.size() >= 3 && quint8(kopf[0]) == 0xFF && quint8(kopf[1]) == 0xD8 && quint8(kopf[2]) == 0xFF)
        return BelegTyp::Jpeg;
    if (kopf.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n")))
        return BelegTyp::Png;
    return BelegTyp::Unbekannt;
}

QString BelegEndung(BelegTyp typ) {
    switch (typ) {
    case BelegTyp::Pdf: return QStringLiteral(".pdf");
    case BelegTyp::Jpeg: return QStringLiteral(".jpg");
    case BelegTyp::Png: return QStringLiteral(".png");
    case BelegTyp::Unbekannt: break;
    }
    return {};
}

// Every failure path returns through `fehler`, leaving ok false and beleg empty. The message names
// the source file.
BelegErgebnis BelegHinzufuegen(TDataModule3 &m, const QString &datenOrdner, int buchungId, const QString &quelle) {
    BelegErgebnis e;
    const QString name = QFileInfo(quelle).fileName();
    const auto fehler = [&](const QString &grund) {
        e.fehler = QStringLiteral("Der Beleg „%1“ wurde nicht übernommen: %2").arg(name, grund);
        return e;
    };
    // The booking is looked up among stored records, so a booking that has not been posted fails
    // here. Its ward and date choose the folder, and its receipt number gives the file name.
    const std::optional<akte::Buchung> b = BuchungLesen(m, buchungId);
    if (!b)
        return fehler(QStringLiteral("Die Buchung ist nicht (mehr) vorhanden. Bitte speichern Sie die Buchung zuerst."));
    Dataset *belege = BelegeDataset(m);
    if (!belege)
        return fehler(QStringLiteral("Die Belegliste ist nicht verfügbar."));
    // Before any file is copied: a list whose file did not load takes no record.
    try {
        // The dataset is opened before the file is read or copied, so a list that cannot open
        // leaves no stray file behind.
        if (!belege->isActive())
            belege->createDataSet();
    } catch (const std::exception &x) {
        return fehler(failureText(x));
    }

    const QString endung = QFileInfo(quelle).suffix().toLower();
    if (endung != QLatin1String("pdf") && endung != QLatin1String("jpg") && endung != QLatin1String("jpeg") &&
        endung != QLatin1String("png"))
        return fehler(QStringLiteral("Als Beleg sind nur PDF-, JPEG- und PNG-Dateien möglich."));
    // The symlink test runs before reading. LeseGewoehnlicheDatei is also told to reject links.
    if (QFileInfo(quelle).isSymLink())
        return fehler(QStringLiteral("Die Datei ist keine gewöhnliche Datei."));
    QByteArray inhalt;
    try {
        inhalt = LeseGewoehnlicheDatei(quelle, kBelegMaxBytes, Verknuepfungen::Ablehnen);
    } catch (const DateiZuGross &) {
        return fehler(QStringLiteral("Die Datei ist größer als %1 MB.").arg(kBelegMaxBytes / (1024 * 1024)));
    } catch (const AppError &e) {
        return fehler(e.text());
    }
    const BelegTyp typ = BelegTypErkennen(inhalt);
    if (typ == BelegTyp::Unbekannt)
        return fehler(QStringLiteral("Der Inhalt ist keine PDF-, JPEG- oder PNG-Datei."));
    const bool bild = endung == QLatin1String("jpg") || endung == QLatin1String("jpeg") || endung == QLatin1String("png");
    // Content and ending must agree: PDF content needs "pdf", PNG needs "png", and JPEG needs
    // "jpg" or "jpeg". For example, PNG content under "x.jpg" passes the first test, since bild is
    // true and the type is not Pdf. It fails the second, since (typ == Png) is true while (endung
    // == "png") is false.
    if ((typ == BelegTyp::Pdf) == bild || (typ == BelegTyp::Png) != (endung == QLatin1String("png")))
        return fehler(QStringLiteral("Der Inhalt passt nicht zur Endung „.%1“.").arg(endung));

    // A booking without a valid date goes under the current year, and a ward key of zero or below
    // becomes the folder "0".
    const int jahr = b->datum.isValid() ? b->datum.date().year() : QDate::currentDate().year();
    const QStringList schritte{QStringLiteral("Betreute"), QString::number(b->betreuteId > 0 ? b->betreuteId : 0),
                               QStringLiteral("Belege"), QString::number(jahr)};
    const QString ordner = QDir(datenOrdner).filePath(schritte.join(QLatin1Char('/')));
    QString ziel;
    try {
        // No link on the way may take the receipt out of the data folder.
        ::close(OeffneOrdnerOhneVerknuepfung(datenOrdner, schritte, true));
        const QString basis = dateiName(b->belegNr);
        // The first free name wins: base, then "base (2)", "base (3)", and so on. The ending comes
        // from the content, so a ".jpeg" source is stored as ".jpg". exists() follows links, so a
        // dangling link is caught by the separate isSymLink test and also counts as taken.
        for (int n = 1;; ++n) {
            ziel = QDir(ordner).filePath(basis + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) +
                                         BelegEndung(typ));
            if (!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink())
                break;
        }
        // Never over another receipt, even one that appeared just now.
        SchreibeDateiGanz(ziel, inhalt, Dateirechte::NurBesitzer, Vorhandene::Behalten);
    } catch (const SchreibFehler &s) {
        // A write failure reports its own reason; any other exception reports its failure text.
        return fehler(s.grund());
    } catch (const std::exception &x) {
        return fehler(failureText(x));
    }

    try {
        // The field's size, when set, cuts the original name to fit.
        Field *fName = belege->fieldByName(QStringLiteral("Name"));
        belege->append();
        belege->fieldByName(QStringLiteral("BuchungID"))->setValue(buchungId);
        belege->fieldByName(QStringLiteral("Datei"))->setValue(relativ(datenOrdner, ziel));
        fName->setValue(fName->size() > 0 ? name.left(fName->size()) : name);
        belege->post();
        // BelegID is read back from the current record after post.
        e.beleg = {belege->fieldByName(QStringLiteral("BelegID"))->asInteger(), buchungId, relativ(datenOrdner, ziel),
                   name};
    } catch (const std::exception &x) {
        // An unposted record is cancelled and the copy deleted, so neither a record nor a file
        // remains.
        if (belege->state() == DatasetState::Insert)
            belege->cancel();
        QFile::remove(ziel);
        return fehler(failureText(x));
    }
    e.ok = true;
    return e;
}

// Stored rows are read directly and the cursor does not move. A missing column (index -1) gives 0
// or an empty text.
QVector<BelegEintrag> AlleBelege(const TDataModule3 &m) {
    QVector<BelegEintrag> liste;
    const Dataset *belege = BelegeDataset(m);
    if (!belege)
        return liste;
    const int id = belege->findFieldDef(QStringLiteral("BelegID")), bu = belege->findFieldDef(QStringLiteral("BuchungID")),
              da = belege->findFieldDef(QStringLiteral("Datei")), na = belege->findFieldDef(QStringLiteral("Name"));
    const auto zahl = [](const RowTable &t, size_t r, int c) {
        qint64 v = 0;
        return c >= 0 && t.readInt(r, c, v) ? int(v) : 0;
    };
    const auto text = [](const RowTable &t, size_t r, int c) {
        QStringView v;
        return c >= 0 && t.textView(r, c, v) ? v.toString() : QString();
    };
    belege->forEachStored([&](const RowTable &t, size_t r) {
        liste.append({zahl(t, r, id), zahl(t, r, bu), text(t, r, da), text(t, r, na)});
    });
    return liste;
}

// A key of zero or below matches nothing. Otherwise the full list is filtered and keeps its order.
QVector<BelegEintrag> BelegeDerBuchung(const TDataModule3 &m, int buchungId) {
    QVector<BelegEintrag> liste;
    if (buchungId <= 0)
        return liste;
    for (const BelegEintrag &e : AlleBelege(m))
        if (e.buchungId == buchungId)
            liste.append(e);
    return liste;
}

// The path is rebuilt from the matched parts rather than the record's text, so only the recognised
// shape leads to a file.
QString BelegPfad(const QString &datenOrdner, const BelegEintrag &beleg) {
    QStringList ordner;
    QString name;
    if (!belegDateiZerlegen(beleg.datei, ordner, name))
        return {};
    return QDir::cleanPath(QDir(datenOrdner).filePath(ordner.join(QLatin1Char('/')) + QLatin1Char('/') + name));
}

// A record that is not found, or a list that is not open, counts as removed (true). Note that
// locate moves the cursor to the record.
bool BelegEntfernen(TDataModule3 &m, const QString &datenOrdner, int belegId, QString *fehler, bool dateiLoeschen) {
    Q_UNUSED(datenOrdner);
    Dataset *belege = BelegeDataset(m);
    if (!belege || !belege->isActive() || !belege->locate(QStringLiteral("BelegID"), belegId))
        return true;
    // The path is read before remove(), while the cursor is still on this record.
    const QString datei = belege->fieldByName(QStringLiteral("Datei"))->asString();
    try {
        belege->remove();
    } catch (const std::exception &x) {
        if (fehler)
            *fehler = failureText(x);
        return false;
    }
    QStringList ordner;
    QString name;
    // A record naming no file of this program's receipts deletes nothing.
    if (dateiLoeschen && belegDateiZerlegen(datei, ordner, name)) {
        QStringList vorgemerkt = belege->property(kNachSpeichern).toStringList();
        // The path is queued in the normalised form that VorgemerkteBelegdateienLoeschen compares
        // against the records.
        vorgemerkt.append(QDir::fromNativeSeparators(datei.trimmed()));
        belege->setProperty(kNachSpeichern, vorgemerkt);
    }
    return true;
}

// The queue is processed only while the list is open and has no unsaved change. Otherwise it stays
// untouched for a later call.
QStringList VorgemerkteBelegdateienLoeschen(TDataModule3 &m, const QString &datenOrdner) {
    QStringList fehler;
    Dataset *belege = BelegeDataset(m);
    if (!belege)
        return fehler;
    const QStringList vorgemerkt = belege->property(kNachSpeichern).toStringList();
    if (vorgemerkt.isEmpty() || !belege->isActive() || HatUngesicherteAenderungen(belege))
        return fehler;
    // A file some record still names (one added again meanwhile) stays.
    QSet<QString> genannt;
    for (const BelegEintrag &e : AlleBelege(m))
        genannt.insert(QDir::fromNativeSeparators(e.datei.trimmed()));
    QStringList bleibt;
    for (const QString &datei : vorgemerkt) {
        QStringList ordner;
        QString name;
        // A path that is no longer a receipt name is dropped from the queue without being deleted,
        // and so is one that a record names again.
        if (genannt.contains(datei) || !belegDateiZerlegen(datei, ordner, name))
            continue;
        try {
            // The name is removed relative to the descriptor of the folder just opened step by
            // step, so the deletion acts inside that folder.
            const int fd = OeffneOrdnerOhneVerknuepfung(datenOrdner, ordner, false);
            const int rc = ::unlinkat(fd, QFile::encodeName(name).constData(), 0);
            // errno is saved before close(), which may change it. A file already gone (ENOENT)
            // counts as deleted; any other failure keeps the path queued.
            const int e = errno;
            ::close(fd);
            if (rc != 0 && e != ENOENT) {
                bleibt << datei;
                fehler << QStringLiteral("Die Belegdatei „%1“ konnte nicht gelöscht werden (%2).")
                              .arg(QDir::toNativeSeparators(datei), SystemGrund(e));
            }
        } catch (const std::exception &x) {
            // A missing folder holds no file; any other reason is told.
            if (QFileInfo::exists(BelegPfad(datenOrdner, {0, 0, datei, {}})) ||
                QFileInfo(QDir(datenOrdner).filePath(ordner.join(QLatin1Char('/')))).isSymLink()) {
                fehler << QStringLiteral("Die Belegdatei „%1“ konnte nicht gelöscht werden: %2")
                              .arg(QDir::toNativeSeparators(datei), failureText(x));
            }
        }
    }
    // Only paths whose unlink failed stay queued, and an empty queue removes the property.
    belege->setProperty(kNachSpeichern, bleibt.isEmpty() ? QVariant() : QVariant(bleibt));
    return fehler;
}

// The walk covers Betreute/<id>/Belege and Betreute/<id>/Post, year by year. For example,
// "Nr_1.pdf.7aB3xZ" is removed, while "Nr_1.pdf" and "Nr_1.pdf.abcdef" (no leading digit) stay.
int BelegZwischendateienEntfernen(const QString &datenOrdner) {
    // The temporary name of the checked write: a digit, then five letters or digits.
    static const QRegularExpression kZwischen(QStringLiteral("\\.(pdf|jpg|png)\\.[0-9][A-Za-z0-9]{5}$"));
    // The listings skip links, and each year folder is still opened step by step; a folder that
    // cannot be opened is skipped.
    const QDir::Filters ordner = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    int entfernt = 0;
    const QDir betreute(QDir(datenOrdner).filePath(QStringLiteral("Betreute")));
    for (const QString &id : betreute.entryList(ordner)) {
        for (const QString &art : {QStringLiteral("Belege"), QStringLiteral("Post")}) {
            const QDir belege(betreute.filePath(id + QLatin1Char('/') + art));
            // Each folder is opened below the one before: a link on the way is left alone.
            for (const QString &jahr : belege.entryList(ordner)) {
                const QStringList schritte{QStringLiteral("Betreute"), id, art, jahr};
                int fd = -1;
                try {
                    fd = OeffneOrdnerOhneVerknuepfung(datenOrdner, schritte, false);
                } catch (const std::exception &) {
                    continue;
                }
                // Only successful unlinks are counted.
                for (const QString &name :
                     QDir(belege.filePath(jahr)).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
                    if (kZwischen.match(name).hasMatch() && ::unlinkat(fd, QFile::encodeName(name).constData(), 0) == 0)
                        ++entfernt;
                ::close(fd);
            }
        }
    }
    return entfernt;
}
