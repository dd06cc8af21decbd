#include "datenhaltung.h"

#include "datafiles.h"

namespace {
std::unique_ptr<Datenhaltung> &gesetzt() {
    static std::unique_ptr<Datenhaltung> h;
    return h;
}
} // namespace

QString Datenordner::bezeichnung() const { return QStringLiteral("Datenordner"); }
QStringList Datenordner::ladeAlles() { return LoadAllData(); }
bool Datenordner::speichereAlles(QStringList &fehler) { return SaveAllData(&fehler); }

Datenhaltung &AktiveDatenhaltung() {
    static Datenordner ordner;
    return gesetzt() ? *gesetzt() : static_cast<Datenhaltung &>(ordner);
}

void SetzeDatenhaltung(std::unique_ptr<Datenhaltung> haltung) { gesetzt() = std::move(haltung); }
