#include "kategorien.h"

namespace akte {

const QVector<Kategorie> &standardKategorien() {
    static const QVector<Kategorie> liste = [] {
        QVector<Kategorie> k;
        for (const char *n : {"Rente/Pension", "Pflegegeld", "Grundsicherung", "Wohngeld", "Bürgergeld",
                              "Sonstige Sozialleistungen", "Arbeitseinkommen", "Zinsen und Erträge", "Erstattungen",
                              "Sonstige Einnahmen"})
            k.append({QString::fromUtf8(n), Richtung::Einnahme});
        for (const char *n : {"Heim- und Unterkunftskosten", "Miete und Nebenkosten",
                              "Barbetrag/Taschengeld an den Betreuten", "Versicherungen", "Krankheit und Pflege",
                              "Zuzahlungen Krankenversicherung",
                              "Betreuervergütung", "Bank- und Kontoführungsgebühren", "Steuern", "Schuldentilgung",
                              "Sonstige Ausgaben"})
            k.append({QString::fromUtf8(n), Richtung::Ausgabe});
        return k;
    }();
    return liste;
}

} // namespace akte
