/*
 * Reads, writes and queries the fee tables. lesen turns a JSON document into VerguetungsTabellen,
 * checking each table, supplement, hourly-rate set, state form duty and allowance, and throws
 * AppError with a German text that names the faulty place; schreiben writes the same keys back.
 * Most lookups return the first entry in stored order whose validity contains the day, where an
 * invalid date is an open bound; formularpflicht instead picks the latest start.
 * nichtGeaendertesAktualisieren merges the shipped set from mitgeliefert into a guardian's file
 * and leaves entries marked as own changes alone. Returned pointers point into the vectors and
 * hold only while those vectors are left unchanged.
 */
#include "akte/verguetungstabellen.h"

#include "akte/datenlesen.h"
#include "basis/apperror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace akte {

QString text(Aufenthalt a) {
    return a == Aufenthalt::Stationaer ? QStringLiteral("stationär") : QStringLiteral("andere Wohnform");
}

// The kind is compared whole and case-insensitively after simplified(), so "alten- und
// Pflegeheim" matches. An empty kind counts as a facility when a name is given and decides nothing
// otherwise. Any other kind yields nullopt.
std::optional<Aufenthalt> aufenthaltNachWohnart(const QString &typ, const QString &name) {
    const QString t = typ.simplified();
    if (t.isEmpty())
        return name.trimmed().isEmpty() ? std::nullopt : std::optional(Aufenthalt::Stationaer);
    if (t.compare(QStringLiteral("Alten- und Pflegeheim"), Qt::CaseInsensitive) == 0)
        return Aufenthalt::Stationaer;
    if (t.compare(QStringLiteral("Eigene Wohnung"), Qt::CaseInsensitive) == 0)
        return Aufenthalt::AndereWohnform;
    return std::nullopt;
}

QString text(Mittel m) {
    return m == Mittel::Mittellos ? QStringLiteral("mittellos") : QStringLiteral("nicht mittellos");
}

// Built once on first call and handed out by reference; callers share the one list.
const QStringList &bundeslaender() {
    static const QStringList laender = {
        QStringLiteral("Baden-Württemberg"), QStringLiteral("Bayern"), QStringLiteral("Berlin"),
        QStringLiteral("Brandenburg"), QStringLiteral("Bremen"), QStringLiteral("Hamburg"), QStringLiteral("Hessen"),
        QStringLiteral("Mecklenburg-Vorpommern"), QStringLiteral("Niedersachsen"), QStringLiteral("Nordrhein-Westfalen"),
        QStringLiteral("Rheinland-Pfalz"), QStringLiteral("Saarland"), QStringLiteral("Sachsen"),
        QStringLiteral("Sachsen-Anhalt"), QStringLiteral("Schleswig-Holstein"), QStringLiteral("Thüringen")};
    return laender;
}

// A monatBis of zero or less is an open end: (13, 0) gives "Monat ab 13" and (1, 12) gives "Monat
// 1–12".
QString PauschalZeile::monate() const {
    if (monatBis <= 0)
        return QStringLiteral("Monat ab %1").arg(monatVon);
    return QStringLiteral("Monat %1–%2").arg(monatVon).arg(monatBis);
}

namespace {

// Both bounds are inclusive and an invalid bound is open. With ab 2024-01-01 and bis invalid,
// every day from 2024-01-01 on matches.
bool imZeitraum(QDate tag, QDate ab, QDate bis) {
    return (!ab.isValid() || tag >= ab) && (!bis.isValid() || tag <= bis);
}

// A missing, empty or non-string field gives an invalid date, which callers treat as an open
// bound; only a present text that is not ISO (JJJJ-MM-TT) throws.
QDate datum(const QJsonObject &o, const char *feld, const QString &wo) {
    const QString s = o.value(QLatin1String(feld)).toString();
    if (s.isEmpty())
        return {};
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        throw AppError(QStringLiteral("Vergütungstabellen: %1: „%2“ ist kein Datum (JJJJ-MM-TT).").arg(wo, s));
    return d;
}

// Trims before checking, so a field holding only spaces counts as missing and throws.
QString pflichtText(const QJsonObject &o, const char *feld, const QString &wo) {
    const QString s = o.value(QLatin1String(feld)).toString().trimmed();
    if (s.isEmpty())
        throw AppError(QStringLiteral("Vergütungstabellen: %1: „%2“ fehlt.").arg(wo, QLatin1String(feld)));
    return s;
}

// A table's amount: a whole number of cents, which JSON holds as a float. It crosses into
// Geld at Geld's boundary with floats, which refuses what Geld cannot hold before anything
// becomes an integer.
Geld cent(const QJsonValue &v, const QString &wo) {
    const double d = v.toDouble();
    if (!v.isDouble() || d < 0 || d != std::trunc(d))
        throw AppError(QStringLiteral("Vergütungstabellen: %1: Betrag in ganzen Cent erwartet.").arg(wo));
    // Passes euros: 12345 cents become 123.45, and the check below compares the resulting cents
    // with 12345.
    const std::optional<Geld> g = Geld::ausFliesskomma(d / 100);
    // Beyond 2^53 a float no longer holds every whole number, and the cents would not be
    // those of the file.
    if (!g || double(g->cent()) != d)
        throw AppError(QStringLiteral("Vergütungstabellen: %1: Ein Betrag ist zu groß.").arg(wo));
    return *g;
}

// An open bound is written as an empty string, which datum reads back as an open bound again.
QString isoOderLeer(QDate d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

} // namespace

bool PauschalTabelle::giltAm(QDate tag) const { return imZeitraum(tag, gueltigAb, gueltigBis); }

// Linear search by key; lesen uses it to refuse rows naming a Stufe the table does not list.
bool PauschalTabelle::kennt(const QString &stufe) const {
    for (const PauschalStufe &s : stufen)
        if (s.schluessel == stufe)
            return true;
    return false;
}

// An unknown key falls back to the key itself as its label.
QString PauschalTabelle::bezeichnung(const QString &stufe) const {
    for (const PauschalStufe &s : stufen)
        if (s.schluessel == stufe)
            return s.bezeichnung;
    return stufe;
}

// The first row in stored order wins when ranges overlap. With rows "1" 1–12 and "1" from 13,
// month 15 gives the second row. Month 0 matches nothing, because lesen requires monatVon ≥ 1.
const PauschalZeile *PauschalTabelle::zeile(const QString &stufe, int monat) const {
    for (const PauschalZeile &z : zeilen)
        if (z.stufe == stufe && monat >= z.monatVon && (z.monatBis <= 0 || monat <= z.monatBis))
            return &z;
    return nullptr;
}

// Works on a copy, since replace changes the string it is called on. With zitat "Anlage {stufe}
// Nr. {nr}", stufe "C" and nr "B2.1.2" the result is "Anlage C Nr. B2.1.2".
QString PauschalTabelle::zitatFuer(const QString &stufe, const QString &nr) const {
    if (zitat.isEmpty() || nr.isEmpty())
        return quelle;
    QString z = zitat;
    return z.replace(QLatin1String("{stufe}"), stufe).replace(QLatin1String("{nr}"), nr);
}

bool Aufwandspauschale::giltAm(QDate tag) const { return imZeitraum(tag, gueltigAb, gueltigBis); }

// Returns the latest anniversary of the appointment on or before am. The loop starts one year
// before am's year, so the early anniversaries are skipped, and stops at the first one after am.
// Example: bestellt 2020-03-15, am 2024-03-10 starts at 3 years: 2023-03-15 ≤ am is kept,
// 2024-03-15 > am ends the loop. With am 2020-12-01, 2021-03-15 is already after am, so the result
// stays invalid.
QDate aufwandspauschaleFaellig(QDate bestellt, QDate am) {
    if (!bestellt.isValid() || !am.isValid())
        return {};
    QDate faellig;
    for (int jahre = std::max(1, am.year() - bestellt.year() - 1); bestellt.addYears(jahre) <= am; ++jahre)
        faellig = bestellt.addYears(jahre);
    return faellig;
}

// Where periods overlap, the entry stored earlier wins.
const Aufwandspauschale *VerguetungsTabellen::aufwandspauschaleAm(QDate tag) const {
    for (const Aufwandspauschale &a : aufwandspauschalen)
        if (a.giltAm(tag))
            return &a;
    return nullptr;
}

bool Zuschlag::giltAm(QDate tag) const { return imZeitraum(tag, gueltigAb, gueltigBis); }

bool StundenSaetze::giltAm(QDate tag) const { return imZeitraum(tag, gueltigAb, gueltigBis); }

// The first rate with the key; nullptr when the set has no such key.
const StundenSatz *StundenSaetze::satz(const QString &schluessel) const {
    for (const StundenSatz &s : saetze)
        if (s.schluessel == schluessel)
            return &s;
    return nullptr;
}

const StundenSaetze *VerguetungsTabellen::stundenSaetzeAm(QDate tag) const {
    for (const StundenSaetze &s : stundensaetze)
        if (s.giltAm(tag))
            return &s;
    return nullptr;
}

// Only the argument is trimmed here; stored names were trimmed by pflichtText in lesen. Duties
// without a start, or starting after tag, are skipped. Among the rest the latest start wins, and
// on equal dates the later entry, because of >=. With NRW duties from 2023-01-01 and 2025-01-01,
// tag 2024-06-01 gives the first and 2025-02-01 the second.
const Formularpflicht *VerguetungsTabellen::formularpflicht(const QString &land, QDate tag) const {
    const Formularpflicht *treffer = nullptr;
    for (const Formularpflicht &f : formularpflichten)
        if (f.land.compare(land.trimmed(), Qt::CaseInsensitive) == 0 && f.ab.isValid() && f.ab <= tag &&
            (!treffer || f.ab >= treffer->ab))
            treffer = &f;
    return treffer;
}

// The first table in stored order whose period contains tag; overlapping tables resolve to the
// earlier one.
const PauschalTabelle *VerguetungsTabellen::tabelleAm(QDate tag) const {
    for (const PauschalTabelle &t : tabellen)
        if (t.giltAm(tag))
            return &t;
    return nullptr;
}

VerguetungsTabellen VerguetungsTabellen::lesen(const QByteArray &json, const VerguetungsTabellen *ergaenzung) {
    QJsonParseError fehler;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &fehler);
    // A top-level array parses but is refused too, since every section is looked up by key in the
    // root object.
    if (doc.isNull() || !doc.isObject())
        throw AppError(QStringLiteral("Vergütungstabellen: die Datei ist kein gültiges JSON (%1).").arg(fehler.errorString()));
    VerguetungsTabellen v;
    // A missing "tabellen" key gives an empty array, and the check at the end then throws.
    const QJsonArray tabellen = doc.object().value(QLatin1String("tabellen")).toArray();
    for (const QJsonValue &tv : tabellen) {
        // A non-object element becomes an empty object, so the required name check throws for it.
        const QJsonObject to = tv.toObject();
        PauschalTabelle t;
        t.name = pflichtText(to, "name", QStringLiteral("Tabelle"));
        const QString wo = QStringLiteral("Tabelle „%1“").arg(t.name);
        t.gueltigAb = datum(to, "gueltigAb", wo);
        t.gueltigBis = datum(to, "gueltigBis", wo);
        t.quelle = pflichtText(to, "quelle", wo);
        t.zitat = to.value(QLatin1String("zitat")).toString().trimmed();
        // Stufen are read before rows, because each row's Stufe is checked against them with
        // kennt.
        for (const QJsonValue &sv : to.value(QLatin1String("stufen")).toArray()) {
            const QJsonObject so = sv.toObject();
            t.stufen.push_back({pflichtText(so, "schluessel", wo), pflichtText(so, "bezeichnung", wo)});
        }
        for (const QJsonValue &zv : to.value(QLatin1String("zeilen")).toArray()) {
            const QJsonObject zo = zv.toObject();
            PauschalZeile z;
            z.stufe = pflichtText(zo, "stufe", wo);
            if (!t.kennt(z.stufe))
                throw AppError(QStringLiteral("Vergütungstabellen: %1: Stufe „%2“ ist nicht aufgeführt.").arg(wo, z.stufe));
            // A missing monatVon reads as 0 and is refused. A missing monatBis reads as 0, an open
            // end. From 13 to 12 is refused.
            z.monatVon = zo.value(QLatin1String("monatVon")).toInt(0);
            z.monatBis = zo.value(QLatin1String("monatBis")).toInt(0);
            if (z.monatVon < 1 || (z.monatBis > 0 && z.monatBis < z.monatVon))
                throw AppError(QStringLiteral("Vergütungstabellen: %1: Monate %2–%3 sind ungültig.")
                                   .arg(wo).arg(z.monatVon).arg(z.monatBis));
            // The four amounts come in the order of betrag: stationär/mittellos, stationär/nicht
            // mittellos, andere Wohnform/mittellos, andere Wohnform/nicht mittellos.
            const QJsonArray c = zo.value(QLatin1String("cent")).toArray();
            if (c.size() != 4)
                throw AppError(QStringLiteral("Vergütungstabellen: %1, Stufe %2, %3: vier Beträge erwartet.")
                                   .arg(wo, z.stufe, z.monate()));
            for (int i = 0; i < 4; ++i)
                z.betrag[size_t(i)] = cent(c[i], wo);
            z.quelle = zo.value(QLatin1String("quelle")).toString().trimmed();
            // The numbers are either absent (or empty) or exactly four. With none the loop below
            // leaves every nr empty.
            const QJsonArray nr = zo.value(QLatin1String("nr")).toArray();
            if (!nr.isEmpty() && nr.size() != 4)
                throw AppError(QStringLiteral("Vergütungstabellen: %1, Stufe %2, %3: vier Nummern erwartet.")
                                   .arg(wo, z.stufe, z.monate()));
            for (int i = 0; i < nr.size(); ++i)
                z.nr[size_t(i)] = nr[i].toString().trimmed();
            t.zeilen.push_back(std::move(z));
        }
        // A table needs at least one row, so a table without Stufen cannot pass, since every row
        // must name a listed Stufe.
        if (t.zeilen.empty())
            throw AppError(QStringLiteral("Vergütungstabellen: %1 hat keine Beträge.").arg(wo));
        v.tabellen.push_back(std::move(t));
    }
    // Supplements are optional and, unlike the sections below, take nothing from ergaenzung when
    // the key is missing.
    for (const QJsonValue &zv : doc.object().value(QLatin1String("zuschlaege")).toArray()) {
        const QJsonObject zo = zv.toObject();
        Zuschlag z;
        z.name = pflichtText(zo, "name", QStringLiteral("Zuschlag"));
        const QString wo = QStringLiteral("Zuschlag „%1“").arg(z.name);
        z.gueltigAb = datum(zo, "gueltigAb", wo);
        z.gueltigBis = datum(zo, "gueltigBis", wo);
        z.jeMonat = cent(zo.value(QLatin1String("centJeMonat")), wo);
        z.quelle = pflichtText(zo, "quelle", wo);
        v.zuschlaege.push_back(std::move(z));
    }
    const QJsonObject wurzel = doc.object();
    // Falls back only when the key is missing altogether; a present but empty array leaves no
    // hourly rates.
    if (!wurzel.contains(QLatin1String("stundensaetze")) && ergaenzung)
        v.stundensaetze = ergaenzung->stundensaetze;
    for (const QJsonValue &sv : wurzel.value(QLatin1String("stundensaetze")).toArray()) {
        const QJsonObject so = sv.toObject();
        StundenSaetze s;
        s.name = pflichtText(so, "name", QStringLiteral("Stundensätze"));
        const QString wo = QStringLiteral("Stundensätze „%1“").arg(s.name);
        s.gueltigAb = datum(so, "gueltigAb", wo);
        s.gueltigBis = datum(so, "gueltigBis", wo);
        s.quelle = pflichtText(so, "quelle", wo);
        for (const QJsonValue &ev : so.value(QLatin1String("saetze")).toArray()) {
            const QJsonObject eo = ev.toObject();
            s.saetze.push_back({pflichtText(eo, "schluessel", wo), pflichtText(eo, "bezeichnung", wo),
                                cent(eo.value(QLatin1String("centJeStunde")), wo),
                                eo.value(QLatin1String("quelle")).toString().trimmed()});
        }
        if (s.saetze.empty())
            throw AppError(QStringLiteral("Vergütungstabellen: %1 hat keine Beträge.").arg(wo));
        v.stundensaetze.push_back(std::move(s));
    }
    if (!wurzel.contains(QLatin1String("formularpflichten")) && ergaenzung)
        v.formularpflichten = ergaenzung->formularpflichten;
    for (const QJsonValue &fv : wurzel.value(QLatin1String("formularpflichten")).toArray()) {
        const QJsonObject fo = fv.toObject();
        Formularpflicht f;
        f.land = pflichtText(fo, "land", QStringLiteral("Formularpflicht"));
        const QString wo = QStringLiteral("Formularpflicht „%1“").arg(f.land);
        // datum lets an empty date through as open, but a form duty needs a start, so it is
        // required here.
        f.ab = datum(fo, "ab", wo);
        if (!f.ab.isValid())
            throw AppError(QStringLiteral("Vergütungstabellen: %1: „ab“ fehlt.").arg(wo));
        f.hinweis = pflichtText(fo, "hinweis", wo);
        f.quelle = pflichtText(fo, "quelle", wo);
        v.formularpflichten.push_back(std::move(f));
    }
    if (!wurzel.contains(QLatin1String("aufwandspauschalen")) && ergaenzung)
        v.aufwandspauschalen = ergaenzung->aufwandspauschalen;
    for (const QJsonValue &av : wurzel.value(QLatin1String("aufwandspauschalen")).toArray()) {
        const QJsonObject ao = av.toObject();
        // Allowances have no name, so every message names only the section.
        const QString wo = QStringLiteral("Aufwandspauschale");
        Aufwandspauschale a;
        a.gueltigAb = datum(ao, "gueltigAb", wo);
        a.gueltigBis = datum(ao, "gueltigBis", wo);
        a.jeJahr = cent(ao.value(QLatin1String("centJeJahr")), wo);
        // A missing centZuschlag means zero; a present but malformed one throws like any amount.
        a.zuschlag = ao.contains(QLatin1String("centZuschlag")) ? cent(ao.value(QLatin1String("centZuschlag")), wo) : Geld();
        a.quelle = pflichtText(ao, "quelle", wo);
        v.aufwandspauschalen.push_back(std::move(a));
    }
    // Checked last, so faults in the other sections are reported first.
    if (v.tabellen.empty())
        throw AppError(QStringLiteral("Vergütungstabellen: die Datei enthält keine Tabelle."));
    return v;
}

// Writes the same keys lesen reads, with amounts as whole cents in JSON numbers, so the output
// reads back to equal tables.
QByteArray VerguetungsTabellen::schreiben() const {
    QJsonArray ta;
    for (const PauschalTabelle &t : tabellen) {
        QJsonArray stufenA, zeilenA;
        for (const PauschalStufe &s : t.stufen)
            stufenA.append(QJsonObject{{"schluessel", s.schluessel}, {"bezeichnung", s.bezeichnung}});
        for (const PauschalZeile &z : t.zeilen) {
            QJsonArray c;
            for (const Geld &g : z.betrag)
                c.append(double(g.cent()));
            // An open end is written as monatBis 0, which lesen reads back as open.
            QJsonObject zo{{"stufe", z.stufe}, {"monatVon", z.monatVon}, {"monatBis", z.monatBis}, {"cent", c}};
            if (!z.quelle.isEmpty())
                zo.insert(QStringLiteral("quelle"), z.quelle);
            // lesen fills either all four numbers or none, so the first one decides whether the
            // array is written.
            if (!z.nr[0].isEmpty()) {
                QJsonArray nr;
                for (const QString &n : z.nr)
                    nr.append(n);
                zo.insert(QStringLiteral("nr"), nr);
            }
            zeilenA.append(zo);
        }
        // zitat is optional in lesen, so an empty one is left out.
        QJsonObject tabelle{{"name", t.name},
                            {"gueltigAb", isoOderLeer(t.gueltigAb)},
                            {"gueltigBis", isoOderLeer(t.gueltigBis)},
                            {"quelle", t.quelle},
                            {"stufen", stufenA},
                            {"zeilen", zeilenA}};
        if (!t.zitat.isEmpty())
            tabelle.insert(QStringLiteral("zitat"), t.zitat);
        ta.append(tabelle);
    }
    QJsonArray za;
    for (const Zuschlag &z : zuschlaege)
        za.append(QJsonObject{{"name", z.name},
                              {"gueltigAb", isoOderLeer(z.gueltigAb)},
                              {"gueltigBis", isoOderLeer(z.gueltigBis)},
                              {"centJeMonat", double(z.jeMonat.cent())},
                              {"quelle", z.quelle}});
    QJsonArray sa;
    for (const StundenSaetze &s : stundensaetze) {
        QJsonArray saetzeA;
        for (const StundenSatz &e : s.saetze) {
            QJsonObject eo{{"schluessel", e.schluessel}, {"bezeichnung", e.bezeichnung},
                           {"centJeStunde", double(e.jeStunde.cent())}};
            if (!e.quelle.isEmpty())
                eo.insert(QStringLiteral("quelle"), e.quelle);
            saetzeA.append(eo);
        }
        sa.append(QJsonObject{{"name", s.name},
                              {"gueltigAb", isoOderLeer(s.gueltigAb)},
                              {"gueltigBis", isoOderLeer(s.gueltigBis)},
                              {"quelle", s.quelle},
                              {"saetze", saetzeA}});
    }
    QJsonArray fa;
    for (const Formularpflicht &f : formularpflichten)
        fa.append(QJsonObject{{"land", f.land}, {"ab", isoOderLeer(f.ab)}, {"hinweis", f.hinweis}, {"quelle", f.quelle}});
    QJsonArray aa;
    // centZuschlag is written even when zero; lesen reads it back as the same amount.
    for (const Aufwandspauschale &a : aufwandspauschalen)
        aa.append(QJsonObject{{"gueltigAb", isoOderLeer(a.gueltigAb)},
                              {"gueltigBis", isoOderLeer(a.gueltigBis)},
                              {"centJeJahr", double(a.jeJahr.cent())},
                              {"centZuschlag", double(a.zuschlag.cent())},
                              {"quelle", a.quelle}});
    // Every section key is written, even when empty, so reading this output never takes sections
    // from ergaenzung.
    return QJsonDocument(QJsonObject{{"tabellen", ta},
                                     {"zuschlaege", za},
                                     {"stundensaetze", sa},
                                     {"formularpflichten", fa},
                                     {"aufwandspauschalen", aa}})
        .toJson(QJsonDocument::Indented);
}

QStringList VerguetungsTabellen::nichtGeaendertesAktualisieren(const VerguetungsTabellen &mitgeliefert) {
    QStringList geaendert;
    // An entry counts as the guardian's own when its source begins with kEigeneAenderung.
    const auto eigene = [](const QString &quelle) { return quelle.startsWith(kEigeneAenderung); };
    for (const PauschalTabelle &mt : mitgeliefert.tabellen) {
        // Tables are matched by name; a shipped table the file lacks is appended whole.
        const auto t = std::find_if(tabellen.begin(), tabellen.end(), [&](const PauschalTabelle &x) { return x.name == mt.name; });
        if (t == tabellen.end()) {
            tabellen.push_back(mt);
            geaendert << QStringLiteral("Tabelle „%1“ ergänzt (%2)").arg(mt.name, mt.quelle);
            continue;
        }
        if (t->quelle != mt.quelle || t->zitat != mt.zitat) {
            t->quelle = mt.quelle;
            t->zitat = mt.zitat;
            geaendert << QStringLiteral("Tabelle „%1“: Quelle aktualisiert (%2)").arg(mt.name, mt.quelle);
        }
        for (PauschalZeile &z : t->zeilen) {
            // A row with a source of its own is the guardian's change; a row with the
            // statute's numbers was written with them and stays as written.
            if (!z.quelle.isEmpty() || !z.nr[0].isEmpty())
                continue;
            // A row is matched by Stufe and exact month range; a row with no shipped match keeps
            // its amounts.
            for (const PauschalZeile &mz : mt.zeilen) {
                if (mz.stufe != z.stufe || mz.monatVon != z.monatVon || mz.monatBis != z.monatBis)
                    continue;
                // The change is reported only when the amounts differ, but the numbers are copied
                // in any case. A row that gets non-empty numbers is skipped on later runs.
                if (z.betrag != mz.betrag)
                    geaendert << QStringLiteral("Tabelle „%1“, %2, %3: Beträge nach %4")
                                     .arg(mt.name, t->bezeichnung(z.stufe), z.monate(), mt.quelle);
                z.betrag = mz.betrag;
                z.nr = mz.nr;
            }
        }
    }
    // Matched by name; a differing amount or source replaces the whole supplement unless it is an
    // own change. Shipped supplements the file lacks are not added.
    for (const Zuschlag &mz : mitgeliefert.zuschlaege)
        for (Zuschlag &z : zuschlaege)
            if (z.name == mz.name && !eigene(z.quelle) && (z.jeMonat != mz.jeMonat || z.quelle != mz.quelle)) {
                z = mz;
                geaendert << QStringLiteral("Zuschlag „%1“ nach %2").arg(mz.name, mz.quelle);
            }
    // Sets are matched by name and always take the shipped source. Each rate whose key is shipped
    // and that is not an own change takes the shipped amount, and only differing amounts are
    // reported. Rates and sets the shipped file lacks stay as they are.
    for (const StundenSaetze &ms : mitgeliefert.stundensaetze)
        for (StundenSaetze &s : stundensaetze) {
            if (s.name != ms.name)
                continue;
            s.quelle = ms.quelle;
            for (StundenSatz &e : s.saetze)
                if (const StundenSatz *me = ms.satz(e.schluessel); me && !eigene(e.quelle) && e.jeStunde != me->jeStunde) {
                    e.jeStunde = me->jeStunde;
                    geaendert << QStringLiteral("%1 nach %2").arg(me->bezeichnung, ms.quelle);
                }
        }
    // Allowances and form duties are copied only when the file holds none at all; a file with any
    // entries keeps them untouched and nothing is reported.
    if (aufwandspauschalen.empty())
        aufwandspauschalen = mitgeliefert.aufwandspauschalen;
    if (formularpflichten.empty())
        formularpflichten = mitgeliefert.formularpflichten;
    return geaendert;
}

// A function-local static: read on the first call and shared afterwards. If lesen throws, the
// language retries the initialization on the next call.
const VerguetungsTabellen &VerguetungsTabellen::mitgeliefert() {
    static const VerguetungsTabellen tabellen = lesen(datenlesen::mitgeliefert(
        QStringLiteral(":/akte/verguetungstabellen.json"),
        QStringLiteral("Die mitgelieferten Vergütungstabellen fehlen im Programm.")));
    return tabellen;
}

} // namespace akte
