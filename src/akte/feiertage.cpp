#include "akte/feiertage.h"

#include "akte/datenlesen.h"
#include "akte/verguetungstabellen.h"
#include "basis/apperror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace akte {

const QStringList &laenderKuerzel() {
    // In the order of bundeslaender(), which lists the names alphabetically.
    static const QStringList kuerzel = {
        QStringLiteral("BW"), QStringLiteral("BY"), QStringLiteral("BE"), QStringLiteral("BB"),
        QStringLiteral("HB"), QStringLiteral("HH"), QStringLiteral("HE"), QStringLiteral("MV"),
        QStringLiteral("NI"), QStringLiteral("NW"), QStringLiteral("RP"), QStringLiteral("SL"),
        QStringLiteral("SN"), QStringLiteral("ST"), QStringLiteral("SH"), QStringLiteral("TH")};
    return kuerzel;
}

QString landKuerzel(const QString &landOderKuerzel) {
    const QString s = landOderKuerzel.trimmed();
    for (const QString &k : laenderKuerzel())
        if (k.compare(s, Qt::CaseInsensitive) == 0)
            return k;
    const QStringList &namen = bundeslaender();
    for (qsizetype i = 0; i < namen.size() && i < laenderKuerzel().size(); ++i)
        if (namen.at(i).compare(s, Qt::CaseInsensitive) == 0)
            return laenderKuerzel().at(i);
    return {};
}

QDate ostersonntag(int jahr) {
    // The anonymous Gregorian computus (Meeus/Jones/Butcher).
    const int a = jahr % 19, b = jahr / 100, c = jahr % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int monat = (h + l - 7 * m + 114) / 31;
    const int tag = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(jahr, monat, tag);
}

QDate FeiertagsRegel::am(int jahr) const {
    QDate d;
    switch (art) {
    case Art::Datum:
        d = QDate(jahr, monat, tag);
        break;
    case Art::Ostern:
        d = ostersonntag(jahr).addDays(osterAbstand);
        break;
    case Art::BussUndBettag:
        // The Wednesday before the last Sunday of the church year: between 16 and 22 November.
        d = QDate(jahr, 11, 22);
        while (d.dayOfWeek() != Qt::Wednesday)
            d = d.addDays(-1);
        break;
    case Art::Einmalig:
        d = einmalig.year() == jahr ? einmalig : QDate();
        break;
    }
    if (!d.isValid() || (gueltigAb.isValid() && d < gueltigAb) || (gueltigBis.isValid() && d > gueltigBis))
        return {};
    return d;
}

std::vector<Feiertag> FeiertagsTabelle::feiertage(int jahr, const QString &land) const {
    std::vector<Feiertag> liste;
    const QString k = landKuerzel(land);
    if (k.isEmpty())
        return liste;
    for (const FeiertagsRegel &r : regeln) {
        if (!r.laender.contains(k))
            continue;
        const QDate d = r.am(jahr);
        if (!d.isValid())
            continue;
        if (std::none_of(liste.begin(), liste.end(), [&](const Feiertag &f) { return f.tag == d; }))
            liste.push_back({d, r.name, r.quelle});
    }
    std::sort(liste.begin(), liste.end(), [](const Feiertag &a, const Feiertag &b) { return a.tag < b.tag; });
    return liste;
}

std::optional<Feiertag> FeiertagsTabelle::feiertag(QDate tag, const QString &land) const {
    const QString k = landKuerzel(land);
    if (!tag.isValid() || k.isEmpty())
        return std::nullopt;
    for (const FeiertagsRegel &r : regeln)
        if (r.laender.contains(k) && r.am(tag.year()) == tag)
            return Feiertag{tag, r.name, r.quelle};
    return std::nullopt;
}

bool FeiertagsTabelle::istWerktag(QDate tag, const QString &land) const {
    return tag.isValid() && tag.dayOfWeek() < Qt::Saturday && !feiertag(tag, land);
}

namespace {

QString tabellenName() { return QStringLiteral("Feiertagstabelle"); }

QDate datum(const QJsonObject &o, const char *feld, const QString &wo) {
    return datenlesen::datum(o, feld, tabellenName(), wo);
}

} // namespace

FeiertagsTabelle FeiertagsTabelle::lesen(const QByteArray &json) {
    const QJsonObject wurzel = datenlesen::wurzel(json, tabellenName());
    FeiertagsTabelle t;
    t.hinweis = wurzel.value(QLatin1String("hinweis")).toString();
    t.stand = datum(wurzel, "stand", QStringLiteral("Stand"));
    t.abgedecktAb = datum(wurzel, "abgedecktAb", QStringLiteral("Abdeckung"));
    if (!t.abgedecktAb.isValid())
        throw AppError(QStringLiteral("Feiertagstabelle: „abgedecktAb“ fehlt."));
    for (const QJsonValue &v : wurzel.value(QLatin1String("feiertage")).toArray()) {
        const QJsonObject o = v.toObject();
        FeiertagsRegel r;
        r.name = datenlesen::pflichtText(o, "name", tabellenName(), QStringLiteral("Feiertag"));
        const QString wo = QStringLiteral("Feiertag „%1“").arg(r.name);
        r.quelle = datenlesen::pflichtText(o, "quelle", tabellenName(), wo);
        r.gueltigAb = datum(o, "gueltigAb", wo);
        r.gueltigBis = datum(o, "gueltigBis", wo);
        int regeln = 0;
        if (o.contains(QLatin1String("datum"))) {
            ++regeln;
            r.art = FeiertagsRegel::Art::Datum;
            const QString s = o.value(QLatin1String("datum")).toString();
            // A leap year, so that every day of the calendar is accepted.
            const QDate d = QDate::fromString(QStringLiteral("2000-") + s, Qt::ISODate);
            if (s.size() != 5 || !d.isValid())
                throw AppError(QStringLiteral("Feiertagstabelle: %1: „%2“ ist kein Tag (MM-TT).").arg(wo, s));
            r.monat = d.month();
            r.tag = d.day();
        }
        if (o.contains(QLatin1String("ostern"))) {
            ++regeln;
            r.art = FeiertagsRegel::Art::Ostern;
            r.osterAbstand = int(datenlesen::ganzzahl(o, "ostern", -100, 100, tabellenName(), wo));
        }
        if (o.contains(QLatin1String("regel"))) {
            ++regeln;
            r.art = FeiertagsRegel::Art::BussUndBettag;
            if (o.value(QLatin1String("regel")).toString() != QLatin1String("bussUndBettag"))
                throw AppError(QStringLiteral("Feiertagstabelle: %1: unbekannte Regel „%2“.")
                                   .arg(wo, o.value(QLatin1String("regel")).toString()));
        }
        if (o.contains(QLatin1String("einmalig"))) {
            ++regeln;
            r.art = FeiertagsRegel::Art::Einmalig;
            r.einmalig = datum(o, "einmalig", wo);
            if (!r.einmalig.isValid())
                throw AppError(QStringLiteral("Feiertagstabelle: %1: „einmalig“ fehlt.").arg(wo));
        }
        if (regeln != 1)
            throw AppError(QStringLiteral("Feiertagstabelle: %1: genau eine Regel erwartet "
                                          "(„datum“, „ostern“, „regel“ oder „einmalig“).").arg(wo));
        const QJsonValue laender = o.value(QLatin1String("laender"));
        if (laender.toString() == QLatin1String("alle")) {
            r.laender = laenderKuerzel();
        } else {
            for (const QJsonValue &l : laender.toArray()) {
                const QString k = l.toString();
                if (!laenderKuerzel().contains(k))
                    throw AppError(QStringLiteral("Feiertagstabelle: %1: unbekanntes Land „%2“.").arg(wo, k));
                r.laender.append(k);
            }
        }
        if (r.laender.isEmpty())
            throw AppError(QStringLiteral("Feiertagstabelle: %1: kein Land angegeben.").arg(wo));
        t.regeln.push_back(std::move(r));
    }
    if (t.regeln.empty())
        throw AppError(QStringLiteral("Feiertagstabelle: die Datei enthält keinen Feiertag."));
    return t;
}

const FeiertagsTabelle &FeiertagsTabelle::mitgeliefert() {
    static const FeiertagsTabelle tabelle = lesen(datenlesen::mitgeliefert(
        QStringLiteral(":/akte/feiertage.json"), QStringLiteral("Die mitgelieferte Feiertagstabelle fehlt im Programm.")));
    return tabelle;
}

} // namespace akte
