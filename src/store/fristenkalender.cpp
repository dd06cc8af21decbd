#include "fristenkalender.h"

#include "nutzerziel.h"
#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/einstellungen.h"
#include "store/fristenliste.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString kSchluesselDatei = QStringLiteral("FristenKalenderDatei");
const QString kSchluesselNamen = QStringLiteral("FristenKalenderMitNamen");
const QString kUidDomain = QStringLiteral("@kuravio");
constexpr int kZeilenOktette = 75;

QString datumIcs(const QDate &d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QString datumText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// "A. M." from first name and surname; the file number in brackets when there is one.
QString kennung(const akte::Betreuter &b, const QString &nzs, bool mitNamen) {
    QString text;
    if (mitNamen) {
        text = (b.vorname.trimmed() + QLatin1Char(' ') + b.nachname.trimmed()).trimmed();
    } else {
        QStringList initialen;
        for (const QString &teil : {b.vorname.trimmed(), b.nachname.trimmed()})
            if (!teil.isEmpty())
                initialen << teil.left(1).toUpper() + QLatin1Char('.');
        text = initialen.join(QLatin1Char(' '));
    }
    if (text.isEmpty())
        text = QStringLiteral("Betreute Person");
    const QString az = !b.aktenzeichen.trimmed().isEmpty() ? b.aktenzeichen.trimmed() : nzs.trimmed();
    if (!az.isEmpty())
        text += QStringLiteral(" (Az. ") + az + QLatin1Char(')');
    return text;
}

} // namespace

QString KalenderTextMaskiert(const QString &text) {
    // Most titles need nothing escaped: no copy then.
    const bool schlicht = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') || c == QLatin1Char(';') ||
               c == QLatin1Char(',');
    });
    if (schlicht)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const QString einheitlich = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : einheitlich) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case ';': out += QStringLiteral("\\;"); break;
        case ',': out += QStringLiteral("\\,"); break;
        case '\n':
        case '\r': out += QStringLiteral("\\n"); break;
        default:
            // Control characters are not allowed in TEXT.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                continue;
            out += c;
        }
    }
    return out;
}

namespace {

// Folds one content line of UTF-8 octets onto `out`: thousands of events are written
// at each save, so nothing is copied on the way.
void faltenAnhaengen(QByteArray &out, QByteArrayView utf8) {
    qsizetype start = 0;
    int platz = kZeilenOktette; // the first line has 75 octets, each further one a blank and 74
    while (utf8.size() - start > platz) {
        qsizetype ende = start + platz;
        // Never between the bytes of one character: back to the start of the character.
        while (ende > start && (static_cast<unsigned char>(utf8.at(ende)) & 0xC0) == 0x80)
            --ende;
        out.append(utf8.sliced(start, ende - start));
        out.append("\r\n ", 3);
        start = ende;
        platz = kZeilenOktette - 1;
    }
    out.append(utf8.sliced(start));
    out.append("\r\n", 2);
}

void zeileAnhaengen(QByteArray &out, QByteArrayView name, QByteArrayView wert) {
    QByteArray zeile;
    zeile.reserve(name.size() + wert.size());
    zeile.append(name);
    zeile.append(wert);
    faltenAnhaengen(out, zeile);
}

// yyyyMMdd without the locale machinery of QDate::toString.
void datumIcsAnhaengen(QByteArray &out, const QDate &d) {
    const int jahr = std::clamp(d.year(), 0, 9999), monat = d.month(), tag = d.day();
    const char ziffern[8] = {char('0' + jahr / 1000),      char('0' + jahr / 100 % 10), char('0' + jahr / 10 % 10),
                             char('0' + jahr % 10),        char('0' + monat / 10),      char('0' + monat % 10),
                             char('0' + tag / 10),         char('0' + tag % 10)};
    out.append(ziffern, 8);
}

} // namespace

QByteArray KalenderText(const QList<KalenderTermin> &termine, const QDateTime &stempel) {
    QByteArray out;
    out.reserve(qsizetype(termine.size()) * 640 + 256);
    // Every fixed line is shorter than 75 octets: no folding needed.
    const auto fest = [&out](QByteArrayView text) {
        out.append(text);
        out.append("\r\n", 2);
    };
    const QByteArray dtstamp =
        QByteArrayLiteral("DTSTAMP:") + stempel.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    fest("BEGIN:VCALENDAR");
    fest("VERSION:2.0");
    fest("PRODID:-//Kuravio//Fristen//DE");
    fest("CALSCALE:GREGORIAN");
    fest("METHOD:PUBLISH");
    fest("X-WR-CALNAME:Kuravio Fristen");
    for (const KalenderTermin &t : termine) {
        if (!t.datum.isValid())
            continue;
        const QByteArray titel = KalenderTextMaskiert(t.titel).toUtf8();
        fest("BEGIN:VEVENT");
        zeileAnhaengen(out, "UID:", t.uid.toUtf8());
        fest(dtstamp);
        out.append("DTSTART;VALUE=DATE:");
        datumIcsAnhaengen(out, t.datum);
        out.append("\r\nDTEND;VALUE=DATE:");
        datumIcsAnhaengen(out, t.datum.addDays(1));
        out.append("\r\n", 2);
        zeileAnhaengen(out, "SUMMARY:", titel);
        if (!t.beschreibung.isEmpty())
            zeileAnhaengen(out, "DESCRIPTION:", KalenderTextMaskiert(t.beschreibung).toUtf8());
        fest("TRANSP:TRANSPARENT");
        const auto alarm = [&](QByteArrayView vorlauf) {
            fest("BEGIN:VALARM");
            fest("ACTION:DISPLAY");
            zeileAnhaengen(out, "DESCRIPTION:", titel);
            out.append("TRIGGER:");
            fest(vorlauf);
            fest("END:VALARM");
        };
        if (t.nurAmTag) {
            alarm("PT9H");
        } else {
            alarm("-P7D");
            alarm("-P1D");
        }
        fest("END:VEVENT");
    }
    fest("END:VCALENDAR");
    return out;
}

QList<KalenderTermin> KalenderTermine(const QDate &heute, bool mitNamen) {
    const akte::Bestand bestand = AkteLesen(0);
    QHash<int, akte::Betreuter> betreute;
    for (const akte::Betreuter &b : bestand.betreute)
        betreute.insert(b.id, b);
    QHash<int, QString> nzs; // the first court record's file reference per ward
    for (const akte::Gerichtsakte &g : bestand.gerichtsakten)
        if (!nzs.contains(g.betreuteId))
            nzs.insert(g.betreuteId, g.nzs);
    QHash<int, QString> namen; // thousands of entries name few wards
    const auto wer = [&](int id) -> const QString & {
        auto it = namen.constFind(id);
        if (it == namen.constEnd())
            it = namen.insert(id, id == 0 ? FristEigeneBezeichnung() : kennung(betreute.value(id), nzs.value(id), mitNamen));
        return *it;
    };

    QList<KalenderTermin> liste;
    QSet<QString> uids;
    QHash<QString, int> naechste; // per taken uid the next number to try: thousands of equal rows stay linear
    const auto hinzu = [&](KalenderTermin t) {
        // Two rows of one kind for the same date stay two events.
        const QString basis = t.uid;
        int &n = naechste[basis];
        if (n < 2)
            n = 2;
        while (uids.contains(t.uid))
            t.uid = basis + QLatin1Char('-') + QString::number(n++);
        uids.insert(t.uid);
        t.uid += kUidDomain;
        liste << std::move(t);
    };

    QList<FristEintrag> fristen = AlleFristen(heute);
    liste.reserve(fristen.size() + bestand.gerichtsakten.size());
    uids.reserve(liste.capacity());
    std::stable_sort(fristen.begin(), fristen.end(), [](const FristEintrag &a, const FristEintrag &b) {
        if (a.faellig != b.faellig)
            return a.faellig < b.faellig;
        if (a.betreuteId != b.betreuteId)
            return a.betreuteId < b.betreuteId;
        return static_cast<int>(a.art) < static_cast<int>(b.art);
    });
    for (const FristEintrag &e : fristen) {
        if (e.erledigt.isValid() || !e.faellig.isValid())
            continue;
        KalenderTermin t;
        // The computed date the entry belongs to, not the shown one: a moved deadline
        // keeps its event.
        t.uid = e.bezug.isValid() ? QStringLiteral("frist-%1-%2-%3")
                                        .arg(e.betreuteId)
                                        .arg(FristArtSchluessel(e.art), datumIcs(e.bezug))
                                  : QStringLiteral("frist-eintrag-%1").arg(e.fristId);
        t.datum = e.faellig;
        // Nothing can be claimed before the day a claim is due.
        t.nurAmTag = e.art == FristArt::Verguetung;
        t.titel = e.artText + QStringLiteral(" – ") + wer(e.betreuteId);
        QStringList zeilen{e.artText, QStringLiteral("Rechtsgrundlage: ") + e.rechtsgrundlage};
        if (!e.zeitraum.isEmpty())
            zeilen << QStringLiteral("Zeitraum: ") + e.zeitraum;
        if (e.ablauf.isValid() && e.warnungAb.isValid())
            zeilen << QStringLiteral("Der Anspruch erlischt mit Ablauf des ") + datumText(e.ablauf) + QLatin1Char('.');
        t.beschreibung = zeilen.join(QLatin1Char('\n'));
        hinzu(std::move(t));
    }

    const QSet<int> beendet = BeendeteBetreuungen();
    const QHash<int, QDate> enden = BetreuungsEnden();
    for (const akte::Gerichtsakte &g : bestand.gerichtsakten) {
        if (!g.stichtag.isValid() || g.betreuteId <= 0)
            continue;
        if (beendet.contains(g.betreuteId) &&
            (!enden.contains(g.betreuteId) || g.stichtag > enden.value(g.betreuteId)))
            continue;
        KalenderTermin t;
        t.uid = QStringLiteral("stichtag-%1-%2").arg(g.betreuteId).arg(g.id);
        t.datum = g.stichtag;
        t.titel = QStringLiteral("Stichtag des Gerichts – ") + wer(g.betreuteId);
        QStringList zeilen{QStringLiteral("Stichtag der Gerichtsakte")};
        if (!g.name.trimmed().isEmpty())
            zeilen << g.name.trimmed();
        if (!g.nzs.trimmed().isEmpty())
            zeilen << QStringLiteral("Geschäftszeichen: ") + g.nzs.trimmed();
        t.beschreibung = zeilen.join(QLatin1Char('\n'));
        hinzu(std::move(t));
    }
    return liste;
}

KalenderEinstellung KalenderEinstellungLesen() {
    KalenderEinstellung e;
    e.datei = EinstellungLesen(kSchluesselDatei).value_or(QString());
    e.mitNamen = EinstellungLesen(kSchluesselNamen).value_or(QString()) == QLatin1String("1");
    return e;
}

void KalenderEinstellungSpeichern(const KalenderEinstellung &einstellung) {
    const QString datei = einstellung.datei.trimmed();
    if (!datei.isEmpty() && !QDir::isAbsolutePath(datei))
        throw AppError(QStringLiteral("Bitte für den Fristenkalender einen vollständigen Pfad angeben (z. B. "
                                      "/home/name/Fristen.ics)."));
    if (!datei.isEmpty())
        NutzerZielPruefen(datei);
    if (datei != KalenderEinstellungLesen().datei)
        EinstellungSetzen(kSchluesselDatei, datei);
    if (einstellung.mitNamen != KalenderEinstellungLesen().mitNamen)
        EinstellungSetzen(kSchluesselNamen, einstellung.mitNamen ? QStringLiteral("1") : QStringLiteral("0"));
}

QString FristenKalenderAktualisieren() {
    try {
        const KalenderEinstellung e = KalenderEinstellungLesen();
        if (e.datei.isEmpty())
            return {};
        // Checked at every write: the setting may come from an older version or by hand.
        NutzerZielPruefen(e.datei);
        const QDateTime jetzt = clockNow();
        SchreibeDateiGanz(e.datei, KalenderText(KalenderTermine(jetzt.date(), e.mitNamen), jetzt),
                          Dateirechte::NurBesitzer);
        return {};
    } catch (const std::exception &ex) {
        return QStringLiteral("Der Fristenkalender konnte nicht geschrieben werden: ") + failureText(ex);
    }
}
