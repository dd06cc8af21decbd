// Where the closing documents of an office start.
#include "akte/amtsende.h"

#include <gtest/gtest.h>

namespace {

QDate d(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy")); }
std::string s(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }

} // namespace

// The closing report starts at the last report filed, else at the appointment; the
// closing accounts after the court's accounting period once its accounting is marked
// done, else at its start, and at the appointment without a period.
TEST(AmtsendeBeginn, LastReportFiledAndAccountingMarkedDone) {
    akte::Gerichtsakte gericht;
    gericht.betreuungSeit = d("01.02.2024");
    gericht.berichtVon = d("01.01.2025");
    gericht.berichtBis = d("31.12.2025");
    const QDate rechnungFaellig = FristRechnungslegung(gericht.berichtBis).faellig;
    akte::Gerichtsakte ohneZeitraum;
    ohneZeitraum.betreuungSeit = gericht.betreuungSeit;

    struct Fall {
        const char *was;
        QList<ErledigteFrist> erledigt;
        akte::Gerichtsakte gericht;
        const char *letzterBericht, *art, *rechnungVon;
    };
    const Fall faelle[] = {
        {"nothing filed", {}, gericht, "01.02.2024", "der Bestellung", "01.01.2025"},
        {"the later of two reports",
         {{FristArt::Jahresbericht, d("01.02.2025"), d("15.02.2025")},
          {FristArt::Anfangsbericht, d("01.05.2024"), d("20.04.2024")}},
         gericht, "15.02.2025", "dem letzten Bericht", "01.01.2025"},
        {"the period's accounting done",
         {{FristArt::Rechnungslegung, rechnungFaellig, d("20.01.2026")}},
         gericht, "01.02.2024", "der Bestellung", "01.01.2026"},
        {"an older accounting done",
         {{FristArt::Rechnungslegung, FristRechnungslegung(d("31.12.2024")).faellig, d("20.01.2025")}},
         gericht, "01.02.2024", "der Bestellung", "01.01.2025"},
        {"an accounting done is no report",
         {{FristArt::Rechnungslegung, rechnungFaellig, d("20.01.2026")}, {FristArt::Verguetung, d("31.03.2025"), d("02.04.2025")}},
         gericht, "01.02.2024", "der Bestellung", "01.01.2026"},
        {"no accounting period", {}, ohneZeitraum, "01.02.2024", "der Bestellung", "01.02.2024"},
    };
    for (const Fall &f : faelle) {
        const AmtsendeBeginn b = AmtsendeBeginnErmitteln(f.erledigt, f.gericht);
        EXPECT_EQ(s(b.letzterBericht), f.letzterBericht) << f.was;
        EXPECT_EQ(b.letzterBerichtArt, QString::fromUtf8(f.art)) << f.was;
        EXPECT_EQ(s(b.rechnungVon), f.rechnungVon) << f.was;
    }
}
