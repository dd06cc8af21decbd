/*
 * Sums one ward's account balances from the data module's accounts dataset and, on request, builds
 * one text line per account. For the walk, AnzeigeAngehalten is set up first and
 * AlleKontenSichtbar turns the filter off. Being destroyed in reverse order, the filter and
 * position come back before AnzeigeAngehalten ends. Each field is found among several candidate
 * names, and a dataset without a balance field gives 0.
 */
#include "kontensumme.h"

#include "rechlegung.h"

#include "protect/protect.h"
#include "store/betreutesync.h"
#include "store/cdshelfer.h"
#include "store/datamodule.h"

namespace {

// Shows every account for the time of a walk and puts back filter text, options and
// switch (in that order), then the position.
class AlleKontenSichtbar {
public:
    explicit AlleKontenSichtbar(Dataset *ds) : m_ds(ds) {
        // A dataset that cannot give a bookmark leaves a null one, which the destructor then skips
        // instead of jumping to it.
        try {
            m_position = ds->getBookmark();
        } catch (...) {
            m_position = Bookmark();
        }
        m_filtered = ds->isFiltered();
        m_filter = ds->filter();
        m_optionen = ds->filterOptions();
        ds->setFiltered(false);
    }
    ~AlleKontenSichtbar() {
        // Filter text and options are set before the switch, so a filter that was on returns with
        // its own text; the filter and the position each have their own try, so a failure in one
        // still lets the other run.
        try {
            m_ds->setFilter(m_filter);
            m_ds->setFilterOptions(m_optionen);
            m_ds->setFiltered(m_filtered);
        } catch (...) {
        }
        try {
            // The saved record may have gone during the walk; bookmarkValid keeps the jump from
            // failing on it.
            if (!m_position.isNull() && m_ds->bookmarkValid(m_position))
                m_ds->gotoBookmark(m_position);
        } catch (...) {
        }
        m_ds->freeBookmark(m_position);
    }
    AlleKontenSichtbar(const AlleKontenSichtbar &) = delete;
    AlleKontenSichtbar &operator=(const AlleKontenSichtbar &) = delete;

private:
    Dataset *m_ds;
    Bookmark m_position;
    bool m_filtered = false;
    QString m_filter;
    FilterOptions m_optionen;
};

QString textOhneGeschuetztes(const Field *f) {
    if (!f || f->isNull())
        return {};
    const QString t = f->asString().trimmed();
    return IstVerschluesseltText(t) ? QString() : t;
}

} // namespace

double SummeKontenFuerBetreute(int betreuteId, QString *details) {
    if (details)
        details->clear();
    Dataset *konten = DataModule3 ? DataModule3->cdsKonten : nullptr;
    if (!konten || !konten->isActive() || konten->isEmpty())
        return 0;

    double summe = 0;
    AnzeigeAngehalten pause(konten);
    AlleKontenSichtbar alle(konten);
    Field *stand = ErstesFeld(konten, {QStringLiteral("KontoStand"), QStringLiteral("Kontostand"),
                                       QStringLiteral("Stand"), QStringLiteral("Betrag"),
                                       QStringLiteral("cdsKontenKontoStand")});
    Field *art = ErstesFeld(konten, {QStringLiteral("KontoArt"), QStringLiteral("Art"), QStringLiteral("cdsKontenKontoArt")});
    Field *bank = ErstesFeld(konten, {QStringLiteral("Kreditinstitut"), QStringLiteral("Bank"),
                                      QStringLiteral("cdsKontenKreditinstitut")});
    Field *iban = ErstesFeld(konten, {QStringLiteral("IBAN"), QStringLiteral("cdsKontenIBAN")});
    Field *stichtag = ErstesFeld(konten, {QStringLiteral("Stichtag"), QStringLiteral("cdsKontenStichtag")});
    // Both guards already exist here, so this early return still restores filter and position.
    if (!stand)
        return 0;
    for (konten->first(); !konten->eof(); konten->next()) {
        // A null balance is left out of both the sum and the details: balances 100.50, null and
        // -20 give 80.50 and two lines.
        if (!DatensatzPasstZuBetreute(konten, betreuteId) || stand->isNull())
            continue;
        const double betrag = stand->asFloat();
        summe += betrag;
        if (!details)
            continue;
        QString zeile = QStringLiteral("Konto");
        if (const QString t = textOhneGeschuetztes(art); !t.isEmpty())
            zeile += QLatin1Char(' ') + t;
        if (const QString t = textOhneGeschuetztes(bank); !t.isEmpty())
            zeile += QStringLiteral(" bei ") + t;
        // Only the plain IBAN from memory is printed, never its protected form.
        if (const QString t = textOhneGeschuetztes(iban); !t.isEmpty())
            zeile += QStringLiteral(", IBAN ") + t;
        if (const QString t = textOhneGeschuetztes(stichtag); !t.isEmpty())
            zeile += QStringLiteral(", Stichtag ") + t;
        zeile += QStringLiteral(": ") + RL_Geld(betrag);
        // The separator goes only between lines, so the text never ends with a line break.
        if (!details->isEmpty())
            *details += QLatin1Char('\n');
        *details += zeile;
    }
    return summe;
}
