#include "akte/geld.h"

#include <algorithm>
#include <cmath>

namespace akte {

namespace {

bool nurZiffern(QStringView t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

// Digits of euros and of the decimals; decimals beyond the cent must be zeros.
std::optional<Geld> Geld::ausZiffern(QStringView ganz, QStringView bruch, bool negativ) {
    if (!nurZiffern(ganz) || !nurZiffern(bruch))
        return std::nullopt;
    for (qsizetype i = 2; i < bruch.size(); ++i)
        if (bruch.at(i) != QLatin1Char('0'))
            return std::nullopt;
    // Sixteen digits of euros with two of cents: within kGrenzeCent.
    while (ganz.size() > 1 && ganz.startsWith(QLatin1Char('0')))
        ganz = ganz.mid(1);
    if (ganz.size() > 16)
        return std::nullopt;
    const QString cents = (bruch.left(2).toString() + QStringLiteral("00")).left(2);
    const qint64 cent = ganz.toLongLong() * 100 + cents.toLongLong();
    return Geld(negativ ? -cent : cent);
}

GeldUeberlauf::GeldUeberlauf()
    : GeldFehler(QStringLiteral("Ein Betrag oder eine Summe liegt über %1 oder unter %2 und kann nicht "
                              "berechnet werden. Bitte prüfen Sie die Beträge.")
                   .arg(Geld::ausCent(Geld::kGrenzeCent).textMitEuro(),
                        Geld::ausCent(-Geld::kGrenzeCent).textMitEuro())) {}

GeldKeineZahl::GeldKeineZahl()
    : GeldFehler(QStringLiteral("Ein Betrag ist keine gültige Zahl und kann nicht berechnet werden. "
                                "Bitte prüfen Sie die Beträge.")) {}

std::optional<Geld> Geld::ausFliesskomma(double euro) {
    if (!std::isfinite(euro))
        return std::nullopt;
    const double cent = std::round(euro * 100.0); // std::round: half away from zero
    // kGrenzeCent + 1 (10^18) is exactly representable; the check comes before the
    // conversion, which is undefined for a double beyond 64 bits.
    if (std::fabs(cent) >= double(kGrenzeCent + 1))
        return std::nullopt;
    return Geld(qint64(cent));
}

Geld Geld::ausFliesskommaFeld(double euro) {
    if (!std::isfinite(euro))
        throw GeldKeineZahl();
    if (const std::optional<Geld> g = ausFliesskomma(euro))
        return *g;
    throw GeldUeberlauf();
}

std::optional<Geld> Geld::anteil(qint64 zaehler, qint64 nenner) const {
    if (nenner <= 0)
        return std::nullopt;
    // Two 64-bit factors always fit in 128 bits.
    const __int128 produkt = __int128(m_cent) * zaehler;
    __int128 cent = produkt / nenner;        // truncated toward zero
    const __int128 rest = produkt % nenner;  // same sign as the product, |rest| < nenner
    const __int128 restBetrag = rest < 0 ? -rest : rest;
    // Half or more of the denominator rounds away from zero.
    if (restBetrag != 0 && 2 * restBetrag >= nenner)
        cent += produkt < 0 ? -1 : 1;
    if (cent > kGrenzeCent || cent < -kGrenzeCent)
        return std::nullopt;
    return Geld(qint64(cent));
}

std::optional<Geld> Geld::lesen(const QString &eingabe) {
    QString t = eingabe.trimmed();
    if (t.endsWith(QChar(0x20AC)))
        t.chop(1);
    t = t.trimmed();
    bool negativ = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212))) {
        negativ = true;
        t = t.mid(1).trimmed();
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1).trimmed();
    }
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype komma = t.indexOf(QLatin1Char(','));
    if (komma >= 0 && t.indexOf(QLatin1Char(','), komma + 1) >= 0)
        return std::nullopt;
    const QString ganz = komma >= 0 ? t.left(komma) : t;
    const QString bruch = komma >= 0 ? t.mid(komma + 1) : QString();
    if (ganz.isEmpty() || bruch.size() > 2 || (komma >= 0 && bruch.isEmpty()))
        return std::nullopt;
    // Group dots only between groups of three digits: "12.000", "1.234.567".
    const QStringList gruppen = ganz.split(QLatin1Char('.'));
    QString ziffern;
    for (qsizetype i = 0; i < gruppen.size(); ++i) {
        const QString &g = gruppen.at(i);
        if (g.isEmpty() || (i > 0 && g.size() != 3) || (gruppen.size() > 1 && i == 0 && g.size() > 3))
            return std::nullopt;
        ziffern += g;
    }
    return ausZiffern(ziffern, bruch, negativ);
}

std::optional<Geld> Geld::lesenDezimal(QStringView t) {
    bool negativ = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativ = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    const qsizetype punkt = t.indexOf(QLatin1Char('.'));
    const QStringView ganz = punkt >= 0 ? t.left(punkt) : t;
    const QStringView bruch = punkt >= 0 ? t.mid(punkt + 1) : QStringView();
    if (ganz.isEmpty() || (punkt >= 0 && bruch.isEmpty()))
        return std::nullopt;
    return ausZiffern(ganz, bruch, negativ);
}

QString Geld::text() const {
    const quint64 betrag = m_cent < 0 ? quint64(0) - quint64(m_cent) : quint64(m_cent);
    const QString ganz = QString::number(betrag / 100);
    QString s;
    s.reserve(ganz.size() + ganz.size() / 3 + 4);
    if (m_cent < 0)
        s += QLatin1Char('-');
    for (qsizetype i = 0; i < ganz.size(); ++i) {
        if (i > 0 && (ganz.size() - i) % 3 == 0)
            s += QLatin1Char('.');
        s += ganz.at(i);
    }
    const unsigned rest = unsigned(betrag % 100);
    s += QLatin1Char(',');
    s += QLatin1Char(char('0' + rest / 10));
    s += QLatin1Char(char('0' + rest % 10));
    return s;
}

QString Geld::textMitEuro() const { return text() + QStringLiteral(" €"); }

} // namespace akte
