#pragma once
// The categories of the ledger, fitted to the court's accounting forms. The guardian
// can add own ones (kept in the ledger's category file); these are the ones the
// program starts with.
#include <QString>
#include <QVector>

namespace akte {

enum class Richtung { Einnahme, Ausgabe };

struct Kategorie {
    QString name;
    Richtung richtung = Richtung::Ausgabe;
};

// The categories every ward's ledger starts with, income first, in the order the
// accounting lists them.
const QVector<Kategorie> &standardKategorien();

// The name the accounting shows for a booking without category.
inline const QString kOhneKategorie = QStringLiteral("ohne Kategorie");
// The expense of money the ward manages himself, listed apart (§ 1865 Abs. 3 BGB).
inline const QString kKategorieBarbetrag = QStringLiteral("Barbetrag/Taschengeld an den Betreuten");
// The statutory co-payments (medicines, hospital, therapies) summed against the
// yearly limit of the health insurance.
inline const QString kKategorieZuzahlungen = QStringLiteral("Zuzahlungen Krankenversicherung");
// The expense of the guardian's fees.
inline const QString kKategorieVerguetung = QStringLiteral("Betreuervergütung");

} // namespace akte
