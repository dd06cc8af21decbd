#include "kontakte.h"

#include <algorithm>

namespace akte {

const QStringList &kontaktArten() {
    static const QStringList arten{QStringLiteral("persönlicher Besuch"), QStringLiteral("Hausbesuch"),
                                   QStringLiteral("Telefonat"),           QStringLiteral("Brief/E-Mail"),
                                   QStringLiteral("Gespräch mit Dritten"), QStringLiteral("Termin bei Gericht/Behörde")};
    return arten;
}

QString kontaktPruefen(const Kontakt &k, const QDate &heute) {
    if (!k.zeitpunkt.isValid())
        return QStringLiteral("Bitte Datum und Uhrzeit des Kontakts angeben.");
    if (heute.isValid() && k.zeitpunkt.date() > heute)
        return QStringLiteral("Das Datum %1 liegt in der Zukunft. Erfasst werden nur Kontakte, die stattgefunden haben.")
            .arg(k.zeitpunkt.date().toString(QStringLiteral("dd.MM.yyyy")));
    if (k.kilometer && *k.kilometer < 0)
        return QStringLiteral("Die gefahrenen Kilometer dürfen nicht kleiner als 0 sein.");
    if (k.dauerMinuten && *k.dauerMinuten < 0)
        return QStringLiteral("Die Dauer darf nicht kleiner als 0 sein.");
    return {};
}

QVector<Kontakt> kontakteImZeitraum(const QVector<Kontakt> &alle, int betreuteId, const QDate &von, const QDate &bis) {
    QVector<Kontakt> r;
    for (const Kontakt &k : alle) {
        if (!gehoertZu(k.betreuteId, betreuteId) || !k.zeitpunkt.isValid())
            continue;
        const QDate tag = k.zeitpunkt.date();
        if ((von.isValid() && tag < von) || (bis.isValid() && tag > bis))
            continue;
        r.append(k);
    }
    std::stable_sort(r.begin(), r.end(), [](const Kontakt &a, const Kontakt &b) { return a.zeitpunkt < b.zeitpunkt; });
    return r;
}

QVector<KontaktAnzahl> kontakteJeArt(const QVector<Kontakt> &kontakte) {
    QVector<KontaktAnzahl> r;
    for (const QString &a : kontaktArten())
        r.append({a, 0});
    for (const Kontakt &k : kontakte) {
        const QString art = k.art.trimmed().isEmpty() ? QStringLiteral("ohne Art") : k.art.trimmed();
        auto it = std::find_if(r.begin(), r.end(),
                               [&](const KontaktAnzahl &x) { return x.art.compare(art, Qt::CaseInsensitive) == 0; });
        if (it == r.end())
            r.append({art, 1});
        else
            ++it->anzahl;
    }
    return r;
}

} // namespace akte
