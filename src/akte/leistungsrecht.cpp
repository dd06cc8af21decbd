/*
 * Reads the time-bound table of benefit law from JSON, rejects rows of one kind that overlap in
 * time, and answers lookups by day; the calculations below take their rules and amounts from it.
 * BescheidFristenBerechnen fixes the day a decision counts as made known and hands it to
 * FristBerechnen for the objection period. BelastungsgrenzeBerechnen turns a year's income and the
 * table's percentage into the co-payment limit, and ZuzahlungenGegenGrenze sums the ledger's
 * co-payments against it. LeistungenImZeitraum picks a ward's decisions for the report. The
 * calculations report faults as German text in their result's `fehler`; reading the table throws
 * AppError.
 */
#include "akte/leistungsrecht.h"

#include "akte/datenlesen.h"
#include "akte/kategorien.h"
#include "akte/verguetung.h"
#include "basis/apperror.h"

#include <QJsonArray>

namespace akte {

namespace {

// Prefix of every error message of the reader, so that a fault names the table it came from.
QString tabellenName() { return QStringLiteral("Tabelle des Leistungsrechts"); }

// Inclusive on both ends; an invalid bound is open on that side, but an invalid `tag` is never
// inside. E.g. tag 2025-01-01 with ab 2025-01-01 and no bis: true.
bool imZeitraum(QDate tag, QDate ab, QDate bis) {
    return tag.isValid() && (!ab.isValid() || tag >= ab) && (!bis.isValid() || tag <= bis);
}

// Returns the first row whose validity holds `tag`, or nullptr for none or an invalid day. Because
// lesen rejects overlapping rows, at most one row can match, so the order of rows in the JSON does
// not change the answer.
template <typename T>
const T *geltend(const std::vector<T> &zeilen, QDate tag) {
    for (const T &z : zeilen)
        if (imZeitraum(tag, z.gueltigAb, z.gueltigBis))
            return &z;
    return nullptr;
}

// Rows of one kind must not overlap, or the answer would depend on their order.
template <typename T>
void pruefeUeberschneidung(const std::vector<T> &zeilen, const QString &wo) {
    // Checks each pair once. Two rows are apart only if one ends strictly before the other begins;
    // an open side counts as overlapping. E.g. a row ending 2024-12-31 and one starting 2025-01-01
    // pass, but two rows both covering 2025-01-01 throw, as do two rows both open at the start.
    for (size_t i = 0; i < zeilen.size(); ++i)
        for (size_t j = i + 1; j < zeilen.size(); ++j) {
            const T &a = zeilen[i], &b = zeilen[j];
            const bool aVorB = a.gueltigBis.isValid() && b.gueltigAb.isValid() && a.gueltigBis < b.gueltigAb;
            const bool bVorA = b.gueltigBis.isValid() && a.gueltigAb.isValid() && b.gueltigBis < a.gueltigAb;
            if (!aVorB && !bVorA)
                throw AppError(QStringLiteral("%1: %2: zwei Zeilen gelten für dieselbe Zeit.").arg(tabellenName(), wo));
        }
}

// Shared by all three kinds of row. An end before the start throws; equal days give a row valid
// for that one day. The source is required text.
template <typename T>
void zeitraumLesen(T &z, const QJsonObject &o, const QString &wo) {
    z.gueltigAb = datenlesen::datum(o, "gueltigAb", tabellenName(), wo);
    z.gueltigBis = datenlesen::datum(o, "gueltigBis", tabellenName(), wo);
    if (z.gueltigAb.isValid() && z.gueltigBis.isValid() && z.gueltigBis < z.gueltigAb)
        throw AppError(QStringLiteral("%1: %2: „gueltigBis“ liegt vor „gueltigAb“.").arg(tabellenName(), wo));
    z.quelle = datenlesen::pflichtText(o, "quelle", tabellenName(), wo);
}

} // namespace

// The rule is chosen by the day of posting, not by the day the decision is made known.
const BekanntgabeRegel *Leistungsrecht::bekanntgabeAm(QDate aufgabeZurPost) const {
    return geltend(bekanntgabe, aufgabeZurPost);
}

const RegelbedarfStufe1 *Leistungsrecht::regelbedarfAm(QDate tag) const { return geltend(regelbedarf, tag); }

const BelastungsgrenzenSatz *Leistungsrecht::belastungsgrenzeAm(QDate tag) const {
    return geltend(belastungsgrenzen, tag);
}

// An absent array reads as empty, since QJsonValue::toArray gives an empty array for a non-array,
// and the check after the loops turns that into an error. Values outside their range, e.g.
// tageNachAufgabe 0 or 31 or prozent above 100, are rejected by datenlesen::ganzzahl with the kind
// of row named in `wo`.
Leistungsrecht Leistungsrecht::lesen(const QByteArray &json) {
    const QJsonObject wurzel = datenlesen::wurzel(json, tabellenName());
    Leistungsrecht r;
    for (const QJsonValue &v : wurzel.value(QLatin1String("bekanntgabe")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString wo = QStringLiteral("Bekanntgabe");
        BekanntgabeRegel b;
        zeitraumLesen(b, o, wo);
        b.tageNachAufgabe = int(datenlesen::ganzzahl(o, "tageNachAufgabe", 1, 30, tabellenName(), wo));
        r.bekanntgabe.push_back(std::move(b));
    }
    for (const QJsonValue &v : wurzel.value(QLatin1String("regelbedarfStufe1")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString wo = QStringLiteral("Regelbedarfsstufe 1");
        RegelbedarfStufe1 z;
        zeitraumLesen(z, o, wo);
        z.jeMonat = Geld::ausCent(datenlesen::ganzzahl(o, "centJeMonat", 0, 100000000, tabellenName(), wo));
        r.regelbedarf.push_back(std::move(z));
    }
    for (const QJsonValue &v : wurzel.value(QLatin1String("belastungsgrenze")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString wo = QStringLiteral("Belastungsgrenze");
        BelastungsgrenzenSatz s;
        zeitraumLesen(s, o, wo);
        s.prozent = int(datenlesen::ganzzahl(o, "prozent", 1, 100, tabellenName(), wo));
        s.prozentChronischKrank = int(datenlesen::ganzzahl(o, "prozentChronischKrank", 1, 100, tabellenName(), wo));
        r.belastungsgrenzen.push_back(std::move(s));
    }
    // Each kind needs at least one row; without one, every lookup of that kind would find nothing.
    if (r.bekanntgabe.empty() || r.regelbedarf.empty() || r.belastungsgrenzen.empty())
        throw AppError(QStringLiteral("%1: „bekanntgabe“, „regelbedarfStufe1“ und „belastungsgrenze“ brauchen je "
                                      "mindestens eine Zeile.").arg(tabellenName()));
    // Overlap is checked only after all three arrays have been read.
    pruefeUeberschneidung(r.bekanntgabe, QStringLiteral("Bekanntgabe"));
    pruefeUeberschneidung(r.regelbedarf, QStringLiteral("Regelbedarfsstufe 1"));
    pruefeUeberschneidung(r.belastungsgrenzen, QStringLiteral("Belastungsgrenze"));
    return r;
}

// Loaded once on the first call and kept for the program's run; if reading throws, the local
// static stays uninitialised and the next call tries again, as C++ specifies for local statics.
const Leistungsrecht &Leistungsrecht::mitgeliefert() {
    static const Leistungsrecht recht = lesen(datenlesen::mitgeliefert(
        QStringLiteral(":/akte/leistungsrecht.json"),
        QStringLiteral("Die mitgelieferte Tabelle des Leistungsrechts fehlt im Programm.")));
    return recht;
}

// Each early return carries a `fehler` and leaves the day of notice and the objection period
// invalid.
BescheidFristen BescheidFristenBerechnen(const BescheidDaten &bescheid, const QString &land,
                                         const Leistungsrecht &recht, const FeiertagsTabelle &feiertage) {
    BescheidFristen f;
    const QDate aufgabe = bescheid.aufgabeZurPost, zugang = bescheid.zugang;
    if (!aufgabe.isValid() && !zugang.isValid()) {
        f.fehler = QStringLiteral("Weder der Tag der Aufgabe zur Post noch der Tag des Zugangs ist eingetragen.");
        return f;
    }
    if (aufgabe.isValid() && zugang.isValid() && zugang < aufgabe) {
        f.fehler = QStringLiteral("Der Zugang am %1 liegt vor der Aufgabe zur Post am %2.")
                       .arg(datumText(zugang), datumText(aufgabe));
        return f;
    }
    // With a posting day, the table's rule for that day gives the presumed day. E.g. posted
    // 2025-03-03 under a rule of 4 days: 2025-03-07.
    if (aufgabe.isValid()) {
        const BekanntgabeRegel *regel = recht.bekanntgabeAm(aufgabe);
        if (!regel) {
            f.fehler = QStringLiteral("Für einen am %1 zur Post gegebenen Bescheid ist keine Regel der Bekanntgabe "
                                      "hinterlegt.").arg(datumText(aufgabe));
            return f;
        }
        // The presumed day holds even where the letter came earlier; only a later
        // receipt moves it.
        f.bekanntgabe = aufgabe.addDays(regel->tageNachAufgabe);
        f.bekanntgabeGrundlage = regel->quelle;
    }
    // A receipt replaces the presumed day only when later: received 2025-03-10, notice 2025-03-10;
    // received 2025-03-05, notice stays 2025-03-07. Without a posting day the receipt is the day
    // of notice, and the source text tells which case applied.
    if (zugang.isValid() && (!f.bekanntgabe.isValid() || zugang > f.bekanntgabe)) {
        f.bekanntgabe = zugang;
        f.bekanntgabeGrundlage =
            aufgabe.isValid()
                ? QStringLiteral("späterer Zugang am %1 (§ 37 Abs. 2 Satz 3 SGB X, § 41 Abs. 2 Satz 3 VwVfG)")
                      .arg(datumText(zugang))
                : QStringLiteral("Zugang am %1").arg(datumText(zugang));
    }

    // The period is one month with instructions on remedies and one year without; the route to
    // court picks the statutes cited, and `verlegung` carries the statutes cited for moving the
    // end.
    FristRegel regel;
    const bool sozial = bescheid.rechtsweg == Rechtsweg::Sozialgericht;
    if (bescheid.mitRechtsbehelfsbelehrung)
        regel = {1, FristEinheit::Monate, sozial ? QStringLiteral("§ 84 Abs. 1 SGG") : QStringLiteral("§ 70 Abs. 1 VwGO"), {}};
    else
        regel = {1, FristEinheit::Jahre,
                 sozial ? QStringLiteral("§ 84 Abs. 1, § 66 Abs. 2 SGG (ohne Rechtsbehelfsbelehrung)")
                        : QStringLiteral("§ 70 Abs. 2, § 58 Abs. 2 VwGO (ohne Rechtsbehelfsbelehrung)"),
                 {}};
    regel.verlegung = sozial ? QStringLiteral("§ 64 Abs. 3 SGG, § 26 Abs. 3 SGB X")
                             : QStringLiteral("§ 57 Abs. 2 VwGO i. V. m. § 222 Abs. 2 ZPO");
    // The objection's own fault becomes the result's fault, so ok() covers both steps.
    f.widerspruch = FristBerechnen(f.bekanntgabe, regel, land, feiertage);
    f.fehler = f.widerspruch.fehler;
    return f;
}

FolgeantragErinnerung FolgeantragErinnern(QDate zeitraumEnde, int wochenVorher) {
    FolgeantragErinnerung e;
    e.zeitraumEnde = zeitraumEnde;
    // The reminder counts back whole weeks from the period's last day, which itself is never
    // moved.
    if (!zeitraumEnde.isValid()) {
        e.fehler = QStringLiteral("Das Ende des Bewilligungszeitraums fehlt.");
        return e;
    }
    if (wochenVorher < 1 || wochenVorher > 52) {
        e.fehler = QStringLiteral("Die Erinnerung an den Folgeantrag ist 1 bis 52 Wochen vor dem Ende des "
                                  "Bewilligungszeitraums möglich, nicht %1.").arg(wochenVorher);
        return e;
    }
    // E.g. end 2025-06-30 and 8 weeks: 56 days back, 2025-05-05. The reminder day is not moved off
    // a weekend or holiday.
    e.erinnerung = zeitraumEnde.addDays(-7 * qint64(wochenVorher));
    e.rechtsgrundlage = QStringLiteral("Bewilligungszeitraum endet mit seinem letzten Tag, auch an einem Samstag, "
                                       "Sonntag oder Feiertag (§ 26 Abs. 4 SGB X)");
    return e;
}

Belastungsgrenze BelastungsgrenzeBerechnen(const BelastungsgrenzeEingabe &eingabe, const Leistungsrecht &recht) {
    Belastungsgrenze b;
    // A year outside 1 to 9999 is treated as missing, before any lookup.
    if (eingabe.jahr < 1 || eingabe.jahr > 9999) {
        b.fehler = QStringLiteral("Das Jahr der Belastungsgrenze fehlt.");
        return b;
    }
    // The percentage is the one in force on 1 January; a change later in the year does not apply
    // to that year.
    const QDate jahresanfang(eingabe.jahr, 1, 1);
    const BelastungsgrenzenSatz *satz = recht.belastungsgrenzeAm(jahresanfang);
    if (!satz) {
        b.fehler = QStringLiteral("Für %1 ist kein Prozentsatz der Belastungsgrenze hinterlegt.").arg(eingabe.jahr);
        return b;
    }
    QStringList grundlage{satz->quelle};
    if (eingabe.regelbedarfMassgeblich) {
        // Month by month, so that a rate changed within the year counts for its months.
        QStringList quellen;
        // Each month uses the rate in force on its first day. E.g. 500,00 € for January to June
        // and 510,00 € from July give 6 × 500,00 + 6 × 510,00 = 6.060,00 €. A month without a rate
        // stops with the month named as e.g. "03/2025". Each source is listed once, in the order
        // first met.
        for (int monat = 1; monat <= 12; ++monat) {
            const RegelbedarfStufe1 *r = recht.regelbedarfAm(QDate(eingabe.jahr, monat, 1));
            if (!r) {
                b.fehler = QStringLiteral("Für %1/%2 ist keine Regelbedarfsstufe 1 hinterlegt.")
                               .arg(monat, 2, 10, QLatin1Char('0'))
                               .arg(eingabe.jahr);
                return b;
            }
            b.einkommen += r->jeMonat;
            if (!quellen.contains(r->quelle))
                quellen << r->quelle;
        }
        grundlage << QStringLiteral("als Einnahmen gilt der Regelbedarf der Regelbedarfsstufe 1 (§ 62 Abs. 2 SGB V; %1)")
                         .arg(quellen.join(QStringLiteral("; ")));
    } else {
        // Only entered income is checked for sign; lesen accepts no negative standard rate.
        if (eingabe.bruttoeinnahmen < Geld()) {
            b.fehler = QStringLiteral("Die Bruttoeinnahmen des Jahres können nicht negativ sein.");
            return b;
        }
        b.einkommen = eingabe.bruttoeinnahmen;
    }
    // E.g. 6.060,00 € at 2 % gives a limit of 121,20 €. Where anteil yields no value, the income
    // is reported as too large instead of giving a limit.
    b.prozent = eingabe.chronischKrank ? satz->prozentChronischKrank : satz->prozent;
    const std::optional<Geld> grenze = b.einkommen.anteil(b.prozent, 100);
    if (!grenze) {
        b.fehler = QStringLiteral("Die Bruttoeinnahmen von %1 sind zu groß, um die Belastungsgrenze zu berechnen.")
                       .arg(b.einkommen.textMitEuro());
        return b;
    }
    b.grenze = *grenze;
    b.rechtsgrundlage = grundlage.join(QStringLiteral("; "));
    return b;
}

// Each decision is matched to its payer by id; one whose payer is missing or of another kind is
// skipped. E.g. a job centre period 2024-07-01 to 2025-06-30 counts for 2024 and 2025; an open end
// reaches every later year.
bool RegelbedarfMassgeblich(const QVector<Leistungstraeger> &traeger, const QVector<Bescheid> &bescheide, int jahr) {
    const QDate anfang(jahr, 1, 1), ende(jahr, 12, 31);
    for (const Bescheid &b : bescheide) {
        const auto t = std::find_if(traeger.begin(), traeger.end(), [&](const Leistungstraeger &x) { return x.id == b.traegerId; });
        if (t == traeger.end() || (t->art != TraegerArt::Sozialamt && t->art != TraegerArt::Jobcenter))
            continue;
        const bool zeitraum = b.zeitraumVon.isValid() || b.zeitraumBis.isValid();
        const bool imJahr = zeitraum ? (!b.zeitraumVon.isValid() || b.zeitraumVon <= ende) &&
                                           (!b.zeitraumBis.isValid() || b.zeitraumBis >= anfang)
                                     : b.datum.isValid() && b.datum.year() == jahr;
        if (imJahr)
            return true;
    }
    return false;
}

Zuzahlungsstand ZuzahlungenGegenGrenze(const QVector<Buchung> &buchungen, int betreuteId, int jahr,
                                       std::optional<Geld> bruttoeinnahmen, bool chronischKrank,
                                       bool regelbedarfMassgeblich, const Leistungsrecht &recht) {
    Zuzahlungsstand z;
    z.jahr = jahr;
    for (const Buchung &b : buchungen) {
        // A booking counts only when it is no transfer, is dated in `jahr`, carries the ward's id
        // and the category in any letter case. Bookings with a ward id of 0 or less never count,
        // so `betreuteId` 0 matches none.
        if (b.umbuchung || !b.datum.isValid() || b.datum.date().year() != jahr || b.betreuteId <= 0 ||
            b.betreuteId != betreuteId || b.kategorie.compare(kKategorieZuzahlungen, Qt::CaseInsensitive) != 0)
            continue;
        // Expenses add and income deducts as a refund: one booking paying 80,00 € and one
        // refunding 20,00 € give 60,00 € from 2 bookings.
        z.zuzahlungen += b.ausgabe;
        z.zuzahlungen -= b.einnahme;
        ++z.buchungen;
    }
    // The sum is kept even when no limit can be computed, so the ledger figure still shows.
    if (!regelbedarfMassgeblich && !bruttoeinnahmen) {
        z.grenze.fehler = QStringLiteral("Für die Belastungsgrenze fehlen die Bruttoeinnahmen des Jahres %1.").arg(jahr);
        return z;
    }
    BelastungsgrenzeEingabe e;
    e.jahr = jahr;
    // With the standard rate counting, an absent gross income becomes zero here;
    // BelastungsgrenzeBerechnen does not read it in that case.
    e.bruttoeinnahmen = bruttoeinnahmen.value_or(Geld());
    e.chronischKrank = chronischKrank;
    e.regelbedarfMassgeblich = regelbedarfMassgeblich;
    z.grenze = BelastungsgrenzeBerechnen(e, recht);
    return z;
}

LeistungenImBericht LeistungenImZeitraum(const QVector<Leistungstraeger> &traeger, const QVector<Bescheid> &bescheide,
                                        int betreuteId, QDate von, QDate bis) {
    LeistungenImBericht r;
    const auto imZeitraumTag = [&](QDate tag) { return imZeitraum(tag, von, bis); };
    for (const Bescheid &b : bescheide) {
        // Only the ward's own decisions; a ward id of 0 or less matches none.
        if (b.betreuteId <= 0 || b.betreuteId != betreuteId)
            continue;
        // The payer found by id, the last match winning; with none, the default payer stands, of
        // kind Sonstige, so its name falls back to "Sonstige".
        Leistungstraeger t;
        for (const Leistungstraeger &x : traeger)
            if (x.id == b.traegerId)
                t = x;
        const QString name = t.name.isEmpty() ? traegerArten().at(int(t.art)) : t.name;
        // The day the decision carries; the posting or receipt where it has none.
        const QDate datum = b.datum.isValid() ? b.datum : b.aufgabeZurPost.isValid() ? b.aufgabeZurPost : b.zugang;
        // With a benefit period, it counts when the two periods share a day, any open side on
        // either reaching the other: a period from 2024-11-01 without end touches a report for
        // 2025. Without a period it needs a monthly amount above zero and its day inside the
        // report period.
        const bool mitZeitraum = b.zeitraumVon.isValid() || b.zeitraumBis.isValid();
        const bool bezogen = mitZeitraum ? (!b.zeitraumVon.isValid() || !bis.isValid() || b.zeitraumVon <= bis) &&
                                               (!b.zeitraumBis.isValid() || !von.isValid() || b.zeitraumBis >= von)
                                         : b.betragJeMonat > Geld() && imZeitraumTag(datum);
        if (bezogen)
            r.leistungen.append({name, t.art, t.aktenzeichen, b.gegenstand, b.betragJeMonat, b.zeitraumVon, b.zeitraumBis,
                                 b.datum});
        // An objection counts when its decision's day lies in the period, or while still pending
        // against a decision dated up to the period's end or undated; a decided objection against
        // an older decision is left out. The entry shows the decision's own date, invalid where
        // only posting or receipt was known.
        const bool widerspruch = b.status == BescheidStatus::WiderspruchEingelegt ||
                                 b.status == BescheidStatus::WiderspruchEntschieden;
        const bool offenAusFrueher = b.status == BescheidStatus::WiderspruchEingelegt &&
                                     (!datum.isValid() || !bis.isValid() || datum <= bis);
        if (widerspruch && (imZeitraumTag(datum) || offenAusFrueher))
            r.widersprueche.append({name, t.aktenzeichen, b.gegenstand, b.datum, b.status});
    }
    // Both lists go by payer name in the locale's order, then by start of period or date of
    // decision; stable_sort keeps the input order of equal entries.
    std::stable_sort(r.leistungen.begin(), r.leistungen.end(), [](const BezogeneLeistung &a, const BezogeneLeistung &b) {
        return a.traeger != b.traeger ? a.traeger.localeAwareCompare(b.traeger) < 0 : a.von < b.von;
    });
    std::stable_sort(r.widersprueche.begin(), r.widersprueche.end(),
                     [](const WiderspruchImZeitraum &a, const WiderspruchImZeitraum &b) {
                         return a.traeger != b.traeger ? a.traeger.localeAwareCompare(b.traeger) < 0
                                                       : a.bescheidVom < b.bescheidVom;
                     });
    return r;
}

} // namespace akte
