#include "konten.h"

namespace akte {

namespace {

// Line breaks and runs of blanks become one blank; blanks at the ends go.
QString einzeilig(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return s.trimmed();
}

} // namespace

KontenSumme kontenSumme(const QVector<Konto> &konten, int betreuteId) {
    KontenSumme k;
    for (const Konto &konto : konten) {
        if (!konto.stand || !gehoertZu(konto.betreuteId, betreuteId))
            continue;
        k.summe += *konto.stand;
        ++k.anzahl;
        // The account's own name and its bank are two things: "Konto Girokonto
        // „Rentenkonto“ bei Sparkasse", never the name where the bank belongs.
        QString zeile = QStringLiteral("Konto");
        if (const QString t = einzeilig(konto.art); !t.isEmpty())
            zeile += QLatin1Char(' ') + t;
        if (const QString t = einzeilig(konto.kreditinstitut); !t.isEmpty() && t != einzeilig(konto.art))
            zeile += QStringLiteral(" „") + t + QStringLiteral("“");
        if (const QString t = einzeilig(konto.bank); !t.isEmpty())
            zeile += QStringLiteral(" bei ") + t;
        if (const QString t = einzeilig(konto.iban); !t.isEmpty())
            zeile += QStringLiteral(", IBAN ") + t;
        if (konto.stichtag.isValid())
            zeile += QStringLiteral(", Stichtag ") + konto.stichtag.toString(QStringLiteral("dd.MM.yyyy"));
        zeile += QStringLiteral(": ") + konto.stand->textMitEuro();
        k.zeilen.append(zeile);
    }
    return k;
}

} // namespace akte
