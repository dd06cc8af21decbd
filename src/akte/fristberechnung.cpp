#include "akte/fristberechnung.h"

#include "akte/verguetung.h"

namespace akte {

namespace {

QString einheitText(FristEinheit e) {
    switch (e) {
    case FristEinheit::Tage: return QStringLiteral("Tage");
    case FristEinheit::Wochen: return QStringLiteral("Wochen");
    case FristEinheit::Monate: return QStringLiteral("Monate");
    case FristEinheit::Jahre: return QStringLiteral("Jahre");
    }
    return {};
}

QString wochentagText(QDate d) {
    return d.dayOfWeek() == Qt::Saturday ? QStringLiteral("Samstag") : QStringLiteral("Sonntag");
}

} // namespace

Fristende FristBerechnen(QDate ereignis, const FristRegel &regel, const QString &land,
                         const FeiertagsTabelle &feiertage) {
    Fristende f;
    f.ereignis = ereignis;
    if (!ereignis.isValid()) {
        f.fehler = QStringLiteral("Der Tag, mit dem die Frist beginnt, fehlt.");
        return f;
    }
    // Longer periods than this are no period of procedure but a mistyped number.
    if (regel.anzahl < 1 || regel.anzahl > 1000) {
        f.fehler = QStringLiteral("Eine Frist von %1 %2 ist nicht möglich.").arg(regel.anzahl).arg(einheitText(regel.einheit));
        return f;
    }
    // § 187 Abs. 1 BGB: the event's day does not count, so the period runs from the next
    // day and ends on the day that bears the event day's name or number.
    bool letzterTagDesMonats = false;
    switch (regel.einheit) {
    case FristEinheit::Tage:
        f.rechnerisch = ereignis.addDays(regel.anzahl);
        break;
    case FristEinheit::Wochen:
        f.rechnerisch = ereignis.addDays(7 * qint64(regel.anzahl));
        break;
    case FristEinheit::Monate:
        // QDate keeps the day's number, or takes the last day of a shorter month.
        f.rechnerisch = ereignis.addMonths(regel.anzahl);
        letzterTagDesMonats = f.rechnerisch.day() != ereignis.day();
        break;
    case FristEinheit::Jahre:
        f.rechnerisch = ereignis.addYears(regel.anzahl);
        letzterTagDesMonats = f.rechnerisch.day() != ereignis.day();
        break;
    }
    QStringList grundlage;
    if (!regel.grundlage.isEmpty())
        grundlage << regel.grundlage;
    if (regel.einheit == FristEinheit::Tage)
        grundlage << QStringLiteral("§§ 187 Abs. 1, 188 Abs. 1 BGB");
    else if (letzterTagDesMonats)
        grundlage << QStringLiteral("§§ 187 Abs. 1, 188 Abs. 2 und 3 BGB");
    else
        grundlage << QStringLiteral("§§ 187 Abs. 1, 188 Abs. 2 BGB");

    QDate ende = f.rechnerisch;
    if (!regel.verlegung.isEmpty()) {
        const QString kuerzel = landKuerzel(land);
        if (kuerzel.isEmpty()) {
            f.fehler = land.trimmed().isEmpty()
                           ? QStringLiteral("Das Bundesland fehlt; ohne es lässt sich nicht sagen, ob die Frist an "
                                            "einem Feiertag endet.")
                           : QStringLiteral("Das Bundesland „%1“ ist unbekannt; ohne es lässt sich nicht sagen, ob die "
                                            "Frist an einem Feiertag endet.").arg(land.trimmed());
            return f;
        }
        if (ende < feiertage.abgedecktAb) {
            f.fehler = QStringLiteral("Die Feiertagstabelle kennt die Feiertage erst ab dem %1; das Fristende "
                                      "am %2 lässt sich nicht prüfen.")
                           .arg(datumText(feiertage.abgedecktAb), datumText(ende));
            return f;
        }
        while (!feiertage.istWerktag(ende, kuerzel)) {
            const std::optional<Feiertag> ft = feiertage.feiertag(ende, kuerzel);
            f.verschobenWegen << QStringLiteral("%1: %2").arg(
                datumText(ende), ft ? QStringLiteral("Feiertag „%1“").arg(ft->name) : wochentagText(ende));
            ende = ende.addDays(1);
        }
        if (ende != f.rechnerisch)
            grundlage << regel.verlegung;
    }
    f.ende = ende;
    f.rechtsgrundlage = grundlage.join(QStringLiteral("; "));
    return f;
}

Fristende Beschwerdefrist(QDate bekanntgabe, Entscheidungsart art, const QString &gerichtsLand,
                          const FeiertagsTabelle &feiertage) {
    FristRegel r;
    switch (art) {
    case Entscheidungsart::Endentscheidung:
        r = {1, FristEinheit::Monate, QStringLiteral("§ 63 Abs. 1 und 3 FamFG"), {}};
        break;
    case Entscheidungsart::EinstweiligeAnordnung:
        r = {2, FristEinheit::Wochen, QStringLiteral("§ 63 Abs. 2 Nr. 1 und Abs. 3 FamFG"), {}};
        break;
    case Entscheidungsart::GenehmigungRechtsgeschaeft:
        r = {2, FristEinheit::Wochen, QStringLiteral("§ 63 Abs. 2 Nr. 2 und Abs. 3 FamFG"), {}};
        break;
    }
    r.verlegung = QStringLiteral("§ 16 Abs. 2 FamFG i. V. m. § 222 Abs. 2 ZPO");
    return FristBerechnen(bekanntgabe, r, gerichtsLand, feiertage);
}

} // namespace akte
