#include "hintergrundende.h"

#include <map>
#include <utility>

namespace {
// Only the user-interface thread signs on, off and ends.
std::map<int, std::function<void()>> &angemeldet() {
    static std::map<int, std::function<void()>> a;
    return a;
}
int g_naechste = 0;
} // namespace

HintergrundAnmeldung::HintergrundAnmeldung(std::function<void()> beenden) : m_nummer(++g_naechste) {
    angemeldet().emplace(m_nummer, std::move(beenden));
}

HintergrundAnmeldung::~HintergrundAnmeldung() { angemeldet().erase(m_nummer); }

void HintergrundarbeitBeenden() {
    // Taken out before it is called: ending a piece may free it, and it signs off then.
    while (!angemeldet().empty()) {
        auto letzte = std::prev(angemeldet().end());
        std::function<void()> beenden = std::move(letzte->second);
        angemeldet().erase(letzte);
        if (beenden)
            beenden();
    }
}

int LaufendeHintergrundarbeitenForTesting() { return int(angemeldet().size()); }
