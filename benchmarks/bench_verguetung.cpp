// The fee computation over many wards: all billing quarters of one year, as the fee
// overview and the deadline list need them (rows for ./bench).
#include "akte/verguetung.h"
#include "basis/apperror.h"

#include "benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Wards as a practice has them: appointments spread over five years (some taken over
// from another guardian), moves into a home, means used up, some offices ended, a
// guardian whose Stufe changed in the year.
std::vector<akte::VerguetungsFall> faelle(int anzahl) {
    using namespace akte;
    const std::vector<StufeAb> stufen = {{QDate(2019, 1, 1), QStringLiteral("B"), QStringLiteral("AG Köln"), QStringLiteral("1 AR 1/19")},
                                         {QDate(2026, 1, 1), QStringLiteral("1"), QStringLiteral("AG Köln"), QStringLiteral("1 AR 7/25")},
                                         {QDate(2026, 6, 17), QStringLiteral("2"), QStringLiteral("AG Köln"), QStringLiteral("1 AR 3/26")}};
    std::vector<VerguetungsFall> v;
    v.reserve(size_t(anzahl));
    for (int i = 0; i < anzahl; ++i) {
        VerguetungsFall f;
        f.erstbestellung = QDate(2021, 1, 1).addDays(i * 7 % 1800);
        f.eigeneBestellung = i % 5 == 0 ? f.erstbestellung.addDays(250) : f.erstbestellung;
        if (i % 9 == 0 && QDate(2026, 1 + i % 12, 1 + i % 28) > f.eigeneBestellung)
            f.amtsende = QDate(2026, 1 + i % 12, 1 + i % 28);
        f.aufenthalt = {{f.erstbestellung, Aufenthalt::AndereWohnform}};
        if (i % 3 == 0)
            f.aufenthalt.push_back({QDate(2026, 1 + i % 12, 1 + i % 27), Aufenthalt::Stationaer});
        f.mittel = {{f.erstbestellung, i % 4 == 0 ? Mittel::NichtMittellos : Mittel::Mittellos}};
        if (i % 4 == 0)
            f.mittel.push_back({QDate(2026, 1 + i % 12, 15), Mittel::Mittellos});
        f.stufen = stufen;
        if (i % 50 == 0)
            f.sonderfall = Sonderfall::Verhinderungsbetreuung;
        v.push_back(std::move(f));
    }
    return v;
}

} // namespace

void benchVerguetung(int laeufe) {
    laeufe = std::max(laeufe, 11);
    const std::vector<akte::VerguetungsFall> alle = faelle(1000);
    akte::VerguetungsTabellen::mitgeliefert(); // the resource is read once per program
    std::vector<double> zeiten;
    int quartale = 0;
    for (int l = 0; l < laeufe; ++l) {
        quartale = 0;
        const double t = bench::threadCpuMs();
        for (const akte::VerguetungsFall &f : alle) {
            const akte::Verguetung v = akte::VerguetungBerechnen(f, QDate(2026, 1, 1), QDate(2026, 12, 31));
            if (!v.ok())
                throw AppError(v.fehler.first());
            quartale += int(v.quartale.size());
        }
        zeiten.push_back(bench::threadCpuMs() - t);
    }
    const double ms = bench::median(zeiten);
    std::printf("\nVergütung (Fallpauschalen), CPU-Zeit, Median aus %d Läufen\n", laeufe);
    bench::row("Messung", "Wert", "Ziel");
    bench::row(QStringLiteral("Alle Quartale 2026 von 1.000 Betreuten (%1 Quartale)").arg(quartale), bench::fmtMs(ms),
               "< 100 ms", bench::verdict(ms < 100));
}
