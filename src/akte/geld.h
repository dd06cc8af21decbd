#pragma once
// Money of a case: whole cents in a 64-bit integer. Sums are exact; the conversion
// to and from the engine's float fields happens only in ausFliesskomma/alsFliesskomma.
// Every amount lies within ±kGrenzeCent; an amount or a sum beyond it is refused with
// GeldUeberlauf, never wrapped or cut to the limit: a wrong figure must not pass silently.
#include "basis/apperror.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace akte {

// A value that is no amount Geld holds; the text says why in German.
class GeldFehler : public AppError {
public:
    using AppError::AppError;
};

// An amount or a sum beyond what Geld holds.
class GeldUeberlauf : public GeldFehler {
public:
    GeldUeberlauf();
};

// A money field whose value is no number at all (not finite).
class GeldKeineZahl : public GeldFehler {
public:
    GeldKeineZahl();
};

class Geld {
public:
    // The largest amount of either sign, 9.999.999.999.999.999,99 €: far above any
    // ward's money, and the sum of two such amounts still fits in 64 bits before it
    // is checked. Symmetric, so that the negation of an amount is always one.
    static constexpr qint64 kGrenzeCent = 999'999'999'999'999'999;

    constexpr Geld() = default;
    // GeldUeberlauf beyond ±kGrenzeCent.
    static constexpr Geld ausCent(qint64 cent) { return Geld(geprueft(cent)); }
    constexpr qint64 cent() const { return m_cent; }

    // The boundary with float fields: rounds half away from zero. Not finite, or
    // beyond ±kGrenzeCent: no value.
    static std::optional<Geld> ausFliesskomma(double euro);
    // The same for the value of a money field of the case: a value there that is no amount
    // is refused (not finite: GeldKeineZahl; beyond ±kGrenzeCent: GeldUeberlauf), never
    // read as nothing, so that a damaged or crafted data file cannot change a total unseen.
    static Geld ausFliesskommaFeld(double euro);
    double alsFliesskomma() const { return double(m_cent) / 100.0; }

    // German notation: "1.234,56", "1234,5", "12.000" (twelve thousand), "-3",
    // optionally with "€". More than two decimals, misplaced group dots or anything
    // else: no value. Sixteen digits of euros at most, so every text read is within
    // ±kGrenzeCent.
    static std::optional<Geld> lesen(const QString &text);
    // Decimal text as files and machines write it: "1234.5", "-0.01", "+12", "7.2500".
    // A point before the decimals, no groups, no blanks. Decimals beyond the cent must
    // be zeros: an amount not exact to the cent is no amount. Sixteen digits of euros
    // at most.
    static std::optional<Geld> lesenDezimal(QStringView text);
    // "1.234,56"; an amount of nothing is "0,00", never "-0,00".
    QString text() const;
    // "1.234,56 €"
    QString textMitEuro() const;

    constexpr bool istNull() const { return m_cent == 0; }
    constexpr Geld betrag() const { return Geld(m_cent < 0 ? -m_cent : m_cent); }

    // This amount times zaehler / nenner, rounded half away from zero to the cent: the one
    // rounding of every share of an amount, a percentage of the law (2 % is 2 / 100), days
    // of a month (tage / 30), minutes of an hour (minuten / 60). Times an integer n is
    // anteil(n, 1), divided by n anteil(1, n). No value where the denominator is not
    // positive or the result lies beyond ±kGrenzeCent (the product in between may be
    // larger).
    std::optional<Geld> anteil(qint64 zaehler, qint64 nenner) const;

    // Sums and differences: GeldUeberlauf beyond ±kGrenzeCent. Both operands lie within
    // it, so the raw sum cannot leave 64 bits.
    constexpr Geld operator-() const { return Geld(-m_cent); }
    constexpr Geld &operator+=(Geld o) { m_cent = geprueft(m_cent + o.m_cent); return *this; }
    constexpr Geld &operator-=(Geld o) { m_cent = geprueft(m_cent - o.m_cent); return *this; }
    friend constexpr Geld operator+(Geld a, Geld b) { return a += b; }
    friend constexpr Geld operator-(Geld a, Geld b) { return a -= b; }
    friend constexpr auto operator<=>(Geld a, Geld b) = default;

private:
    constexpr explicit Geld(qint64 cent) : m_cent(cent) {}
    static std::optional<Geld> ausZiffern(QStringView ganz, QStringView bruch, bool negativ);
    static constexpr qint64 geprueft(qint64 cent) {
        if (cent > kGrenzeCent || cent < -kGrenzeCent)
            throw GeldUeberlauf();
        return cent;
    }
    qint64 m_cent = 0;
};

} // namespace akte
