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

QString handkasseMeldung(const KassenFehlbetrag &f) {
    const QString tag = f.tag.isValid() ? QStringLiteral("am %1").arg(f.tag.toString(QStringLiteral("dd.MM.yyyy")))
                                        : QStringLiteral("bei einer Buchung ohne Datum");
    return QStringLiteral("Die Handkasse darf nicht unter 0,00 € fallen: %1 stünde ihr Bestand bei %2.\n\n"
                          "Die Buchung wurde nicht übernommen. Bitte prüfen Sie Datum und Betrag oder erfassen "
                          "Sie zuerst die Einzahlung in die Handkasse.")
        .arg(tag, f.stand.textMitEuro());
}

} // namespace akte
