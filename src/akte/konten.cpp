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
        if (!konto.stand || !kontoZaehltFuer(konto.betreuteId, betreuteId))
            continue;
        k.summe += *konto.stand;
        ++k.anzahl;
        // The account's own name and its bank are two things: "Konto Girokonto
        // „Rentenkonto“ bei Sparkasse", never the name where the bank belongs.
        QString zeile = QStringLiteral("Konto");
        if (const QString n = kontoName(konto.art, konto.kreditinstitut, konto.bank, konto.iban); !n.isEmpty())
            zeile += (n.startsWith(QLatin1Char(',')) ? QString() : QStringLiteral(" ")) + n;
        if (konto.stichtag.isValid())
            zeile += QStringLiteral(", Stichtag ") + konto.stichtag.toString(QStringLiteral("dd.MM.yyyy"));
        zeile += QStringLiteral(": ") + konto.stand->textMitEuro();
        k.zeilen.append(zeile);
    }
    return k;
}

QString kontoName(const QString &art, const QString &name, const QString &bank, const QString &iban) {
    const QString a = einzeilig(art);
    QStringList teile;
    if (!a.isEmpty())
        teile << a;
    if (const QString t = einzeilig(name); !t.isEmpty() && t != a)
        teile << QStringLiteral("„") + t + QStringLiteral("“");
    if (const QString t = einzeilig(bank); !t.isEmpty())
        teile << QStringLiteral("bei ") + t;
    QString n = teile.join(QLatin1Char(' '));
    if (const QString t = einzeilig(iban); !t.isEmpty())
        n += QStringLiteral(", IBAN ") + t;
    return n;
}

} // namespace akte
