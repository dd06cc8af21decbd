#include "handkasse.h"

#include <QMap>

namespace akte {

std::optional<KassenFehlbetrag> handkasseUnterNull(const QVector<Buchung> &kassenbuchungen) {
    QMap<QDate, Geld> proTag;
    for (const Buchung &b : kassenbuchungen)
        proTag[b.datum.date()] += buchungsBetrag(b);
    Geld stand;
    for (auto it = proTag.cbegin(); it != proTag.cend(); ++it) {
        stand += it.value();
        if (stand < Geld())
            return KassenFehlbetrag{it.key(), stand};
    }
    return std::nullopt;
}

std::optional<KassenFehlbetrag> handkasseVerschlechtert(const QVector<Buchung> &vorher, const QVector<Buchung> &nachher) {
    // Per day the change of the balance before and after.
    QMap<QDate, std::pair<Geld, Geld>> proTag;
    for (const Buchung &b : vorher)
        proTag[b.datum.date()].first += buchungsBetrag(b);
    for (const Buchung &b : nachher)
        proTag[b.datum.date()].second += buchungsBetrag(b);
    Geld standVorher, standNachher;
    for (auto it = proTag.cbegin(); it != proTag.cend(); ++it) {
        standVorher += it.value().first;
        standNachher += it.value().second;
        if (standNachher < Geld() && standNachher < standVorher)
            return KassenFehlbetrag{it.key(), standNachher};
    }
    return std::nullopt;
}

namespace {

QString tagText(const KassenFehlbetrag &f) {
    return f.tag.isValid() ? QStringLiteral("am %1").arg(f.tag.toString(QStringLiteral("dd.MM.yyyy")))
                           : QStringLiteral("bei einer Buchung ohne Datum");
}

} // namespace

QString handkasseStandMeldung(const QString &kasse, const KassenFehlbetrag &f) {
    return QStringLiteral("Die Handkasse „%1“ steht %2 bei %3; Bargeld kann nicht unter 0,00 € liegen. Bitte "
                          "erfassen Sie die fehlende Einzahlung oder berichtigen Sie die Buchungen bis zu diesem Tag.")
        .arg(kasse, tagText(f), f.stand.textMitEuro());
}

QString handkasseMeldung(const KassenFehlbetrag &f, bool nurZuordnung) {
    const QString tag = tagText(f);
    return QStringLiteral("Die Handkasse darf nicht unter 0,00 € fallen: %1 stünde ihr Bestand bei %2.\n\n%3 Bitte "
                          "prüfen Sie Datum und Betrag oder erfassen Sie zuerst die Einzahlung in die Handkasse.")
        .arg(tag, f.stand.textMitEuro(),
             nurZuordnung ? QStringLiteral("Das Konto der Buchung wurde nicht geändert.")
                          : QStringLiteral("Die Buchung wurde nicht übernommen."));
}

} // namespace akte
