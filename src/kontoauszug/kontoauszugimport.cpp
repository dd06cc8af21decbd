/*
 * Turns read bank statements into bookings of one ward's booking protocol in two steps.
 * KontoauszugVorbereiten builds a preview: each statement entry becomes a KontoauszugPosten with
 * cut text, receipt number, kind, account and a category learned from earlier bookings, and is
 * marked as present when a Vergleich finds the same day, amount and reference or text among the
 * protocol's bookings or earlier entries of the same import. KontoauszugUebernehmen writes the
 * selected entries with their references and assignments, may set an account's balance and records
 * the statements' dated balances; on any failure it takes back what it wrote and rethrows. A
 * closing balance that does not reconcile comes back as a KontoauszugAbgleich, which
 * KontoauszugSaldoUebernehmen sets when asked; the two text functions word the outcome in German.
 */
#include "kontoauszugimport.h"

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "store/aktenlesen.h"
#include "store/buchungsbuch.h"
#include "store/buchungsreferenzen.h"
#include "store/cdshelfer.h"
#include "store/datamodule.h"
#include "store/kontostaende.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The declared size of a field, so texts are cut to what the column holds; the default applies
// when there is no dataset, no such field, or a size of zero or less.
int feldGroesse(Dataset *ds, const QString &name, int vorgabe) {
    Field *f = ds ? ds->findField(name) : nullptr;
    return f && f->size() > 0 ? f->size() : vorgabe;
}

// Blanks collapsed and trimmed, case folded: "  Stadtwerke  KÖLN " and "stadtwerke köln" give the
// same key.
QString textSchluessel(const QString &t) { return t.simplified().toCaseFolded(); }

// Day, amount and a reference or the folded text: the key under which a booking
// is compared. Kept as values, not as one text, since building that text for every
// booking and entry (the day through the calendar's formatting) cost more than the
// comparison itself.
struct Schluessel {
    // The day as a Julian day number, so equal dates compare and hash as equal integers.
    qint64 tag = 0;
    akte::Geld betrag;
    QString wert;
    bool operator==(const Schluessel &) const = default;
};

// Hashes the same three parts that operator== compares, as QHash needs for equal keys.
size_t qHash(const Schluessel &s, size_t seed = 0) { return qHashMulti(seed, s.tag, s.betrag.cent(), s.wert); }

// Text keys are folded, so a text that differs only in case or spacing still matches.
Schluessel vergleichsSchluessel(const QDate &datum, akte::Geld betrag, const QString &text) {
    return {datum.toJulianDay(), betrag, textSchluessel(text)};
}

// References are taken as they are: unlike texts, they match only with equal case and spacing.
Schluessel referenzSchluessel(const QDate &datum, akte::Geld betrag, const QString &referenz) {
    return {datum.toJulianDay(), betrag, referenz};
}

// The references an entry brings: the one that becomes the receipt number and the
// end-to-end reference, each cut to the size they are kept in.
QStringList referenzenVon(const KontoauszugPosten &p, int groesse) {
    // Both are cut to the receipt-number size and empty or repeated ones dropped: a belegNr "ABC"
    // with end-to-end " ABC " gives just "ABC".
    QStringList r;
    for (const QString &ref : {p.belegNr, p.umsatz.endeZuEnde.trimmed().left(groesse)})
        if (!ref.isEmpty() && !r.contains(ref))
            r << ref;
    return r;
}

// Bookings a statement entry may be the same as: those in the ward's protocol and
// those of this import that carry a reference (statements that overlap). Each is
// matched once, so that two equal bookings of one day count as two.
class Vergleich {
public:
    // Each booking gets one index, listed under every one of its reference keys and, given a text,
    // under its text key; one flag per index marks it as taken.
    void hinzufuegen(const QDate &datum, akte::Geld betrag, const QStringList &referenzen, const QString *text) {
        const int i = int(m_benutzt.size());
        m_benutzt.append(false);
        for (const QString &r : referenzen)
            m_nachReferenz[referenzSchluessel(datum, betrag, r)].append(i);
        if (text)
            m_nachText[vergleichsSchluessel(datum, betrag, *text)].append(i);
    }
    // Same day and amount, and the same bank or end-to-end reference or else the same
    // text: the booking is there already (and taken).
    bool finden(const QDate &datum, akte::Geld betrag, const QStringList &referenzen, const QString &text) {
        // References are tried first, each in turn; only when none finds a free booking does the
        // text decide.
        for (const QString &r : referenzen)
            if (nimm(m_nachReferenz, referenzSchluessel(datum, betrag, r)))
                return true;
        return nimm(m_nachText, vergleichsSchluessel(datum, betrag, text));
    }

private:
    // Takes the first booking under the key that is not yet taken and marks it, so a booking taken
    // through its reference can no longer be taken through its text. Two equal bookings of a day
    // match two entries, a third entry finds none.
    bool nimm(const QHash<Schluessel, QList<int>> &nach, const Schluessel &schluessel) {
        const auto it = nach.constFind(schluessel);
        if (it == nach.constEnd())
            return false;
        for (int i : *it) {
            if (!m_benutzt[i]) {
                m_benutzt[i] = true;
                return true;
            }
        }
        return false;
    }
    QList<bool> m_benutzt;
    QHash<Schluessel, QList<int>> m_nachReferenz, m_nachText;
};

// "Name: purpose" when both are there, else whichever is, else the booking's kind;
// gegenseiteAusText reads the name back from this form.
QString buchungsText(const Kontoumsatz &u) {
    const QString name = u.gegenName.simplified();
    const QString zweck = u.verwendungszweck.simplified();
    QString t = name.isEmpty() ? zweck : zweck.isEmpty() ? name : name + QStringLiteral(": ") + zweck;
    if (t.isEmpty())
        t = u.art;
    return t;
}

// Column index by name regardless of case; -1 when the packet has no such column.
int spalte(const DataPacket &p, const QString &name) {
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Wards by account IBAN: the accounts table and the ward's bank data.
QHash<QString, QList<int>> betreuteNachIban(TDataModule3 &m) {
    // Each normalised IBAN maps to the ward ids that hold it, without repeats and in ascending
    // order; rows with an empty IBAN or a ward id of 0 or less are left out.
    QHash<QString, QList<int>> result;
    // Skips a dataset that is missing or closed, one without the ward column, and each IBAN column
    // it lacks.
    const auto sammle = [&](Dataset *ds, const QString &wardFeld, const QStringList &ibanFelder) {
        if (!ds || !ds->isActive())
            return;
        const DataPacket p = ds->toPacket();
        const int w = spalte(p, wardFeld);
        if (w < 0)
            return;
        for (const QString &feld : ibanFelder) {
            const int c = spalte(p, feld);
            if (c < 0)
                continue;
            for (const auto &row : p.rows) {
                const QString iban = KontoauszugIbanNormal(row.value(c).toString());
                const int ward = row.value(w).toInt();
                if (iban.isEmpty() || ward <= 0)
                    continue;
                QList<int> &l = result[iban];
                if (!l.contains(ward))
                    l.append(ward);
            }
        }
    };
    sammle(m.cdsKonten, QStringLiteral("BetreuteID"), {QStringLiteral("IBAN")});
    sammle(m.cdsFinanzen, QStringLiteral("BetreuteID"),
           {QStringLiteral("GiroIBAN"), QStringLiteral("SparIBAN"), QStringLiteral("TGIBAN")});
    for (QList<int> &l : result)
        std::sort(l.begin(), l.end());
    return result;
}

// The counterparty of an earlier booking: the name an imported booking's text begins
// with ("Name: purpose"), else the whole text.
QString gegenseiteAusText(const QString &text) {
    // Only a colon after at least one character splits: "Stadtwerke: Abschlag 05" gives
    // "stadtwerke", ": Abschlag" keeps the whole text.
    const qsizetype doppelpunkt = text.indexOf(QStringLiteral(": "));
    return textSchluessel(doppelpunkt > 0 ? text.left(doppelpunkt) : text);
}

// Keeps income and expense apart, so one counterparty can suggest one category for what it pays
// and another for what it is paid.
QString richtungsSchluessel(bool einnahme, const QString &schluessel) {
    return (einnahme ? QStringLiteral("E|") : QStringLiteral("A|")) + schluessel;
}

} // namespace

KategorieVorschlaege::KategorieVorschlaege(const QVector<akte::Buchung> &frueher, const QHash<int, QString> &gegenIban) {
    // Learns only from bookings with a category, that are no transfer, and whose income and
    // expense differ, so the direction is known.
    QVector<const akte::Buchung *> lernen;
    for (const akte::Buchung &b : frueher)
        if (!b.kategorie.trimmed().isEmpty() && !b.umbuchung && b.einnahme != b.ausgabe)
            lernen.append(&b);
    // The latest booking speaks last.
    std::stable_sort(lernen.begin(), lernen.end(),
                     [](const akte::Buchung *a, const akte::Buchung *b) { return a->datum < b->datum; });
    // Later bookings overwrite earlier ones under the same key; with equal dates the one later in
    // the input wins, as the sort keeps their order.
    for (const akte::Buchung *b : std::as_const(lernen)) {
        const bool einnahme = b->einnahme > b->ausgabe;
        // The counterparty IBAN comes from the map by booking id; a booking without one is learned
        // by its name alone.
        const QString iban = KontoauszugIbanNormal(gegenIban.value(b->id));
        if (!iban.isEmpty())
            m_nachIban.insert(richtungsSchluessel(einnahme, iban), b->kategorie.trimmed());
        const QString name = gegenseiteAusText(b->text);
        if (!name.isEmpty())
            m_nachName.insert(richtungsSchluessel(einnahme, name), b->kategorie.trimmed());
    }
}

QString KategorieVorschlaege::vorschlag(const Kontoumsatz &u) const {
    // A zero amount has no direction, so nothing is suggested.
    if (u.betrag.istNull())
        return {};
    const bool einnahme = u.betrag > akte::Geld();
    const QString iban = KontoauszugIbanNormal(u.gegenIban);
    // The IBAN decides before the name; the name is the counterparty field, folded the same way as
    // the names learned from booking texts.
    if (!iban.isEmpty())
        if (const auto it = m_nachIban.constFind(richtungsSchluessel(einnahme, iban)); it != m_nachIban.constEnd())
            return *it;
    const QString name = textSchluessel(u.gegenName);
    if (!name.isEmpty())
        if (const auto it = m_nachName.constFind(richtungsSchluessel(einnahme, name)); it != m_nachName.constEnd())
            return *it;
    return {};
}

int KontoauszugVorschau::vorhandenAnzahl() const {
    // Entries found in the protocol or earlier in this import.
    return int(std::count_if(posten.begin(), posten.end(), [](const KontoauszugPosten &p) { return p.vorhanden; }));
}

int KontoauszugVorschau::vorgemerktAnzahl() const {
    // Entries that importierbar() refuses; they are counted apart and never written.
    return int(std::count_if(posten.begin(), posten.end(), [](const KontoauszugPosten &p) { return !p.importierbar(); }));
}

int KontoauszugVorschau::ausgewaehltAnzahl() const {
    // Only entries that would be written: chosen and importable.
    return int(std::count_if(posten.begin(), posten.end(),
                             [](const KontoauszugPosten &p) { return p.ausgewaehlt && p.importierbar(); }));
}

// Returns the one other ward when every account of the statements belongs to exactly that ward and
// not to the selected one; 0 otherwise, and also when there are no accounts. Accounts {A→7}, {B→7}
// with ward 5 selected give 7; {A→7}, {B→8} give 0.
int KontoauszugVorschau::andererBetreuter() const {
    int anderer = 0;
    for (const KontoauszugKonto &k : konten) {
        if (k.betreute.contains(betreuteId) || k.betreute.size() != 1)
            return 0;
        if (anderer && anderer != k.betreute.first())
            return 0;
        anderer = k.betreute.first();
    }
    return anderer;
}

bool KontoauszugVorschau::kontoOhneBetreuten() const {
    // True as soon as one statement IBAN belongs to no ward at all.
    return std::any_of(konten.begin(), konten.end(), [](const KontoauszugKonto &k) { return k.betreute.isEmpty(); });
}

KontoauszugVorschau KontoauszugVorbereiten(TDataModule3 &m, QList<Kontoauszug> auszuege, int betreuteId) {
    KontoauszugVorschau v;
    v.betreuteId = betreuteId;
    v.auszuege = std::move(auszuege);

    Dataset *bp = m.cdsBuchgProtok;
    // Fallback sizes 100, 40 and 20 when the protocol lacks the field or its size.
    const int textGroesse = feldGroesse(bp, QStringLiteral("Text"), 100);
    const int belegGroesse = feldGroesse(bp, QStringLiteral("BelegNr"), 40);
    const int artGroesse = feldGroesse(bp, QStringLiteral("Art"), 20);

    // What the ward's protocol holds already, with the references kept for imported
    // bookings beside the receipt number; amounts in whole cents.
    Vergleich vergleich;
    // The ward's earlier bookings, kept to learn categories from.
    QVector<akte::Buchung> frueher;
    // Statement IBAN to the ward's account id; the first account with an IBAN keeps it.
    QHash<QString, int> kontoNachIban;
    if (bp && bp->isActive()) {
        // Kept references come first; the trimmed receipt number is added after them, so both a
        // stored bank or end-to-end reference and the receipt number can match.
        const QHash<int, QStringList> gespeicherteReferenzen = BuchungsReferenzen(m);
        // Only the bookings and the accounts: the rest of the case plays no part here.
        for (akte::Buchung &b : BuchungenLesen(m, betreuteId)) {
            // BuchungenLesen is filtered again here, so only this ward's bookings enter the
            // comparison.
            if (b.betreuteId != betreuteId)
                continue;
            QStringList refs = gespeicherteReferenzen.value(b.id);
            const QString beleg = b.belegNr.trimmed();
            if (!beleg.isEmpty())
                refs << beleg;
            // Income minus expense gives the signed amount the statement uses: credits positive,
            // debits negative.
            vergleich.hinzufuegen(b.datum.date(), b.einnahme - b.ausgabe, refs, &b.text);
            frueher.append(std::move(b));
        }
        for (const akte::Konto &k : KontenLesen(m, betreuteId)) {
            const QString iban = KontoauszugIbanNormal(k.iban);
            if (k.betreuteId == betreuteId && !iban.isEmpty() && !kontoNachIban.contains(iban))
                kontoNachIban.insert(iban, k.id);
        }
    }
    const KategorieVorschlaege vorschlaege(frueher, GegenIbanDerBuchungen(m));

    const QHash<QString, QList<int>> wards = betreuteNachIban(m);
    QSet<QString> ibans;
    // Reserving for all entries at once avoids growing the list while thousands are appended.
    qsizetype anzahl = 0;
    for (const Kontoauszug &auszug : std::as_const(v.auszuege))
        anzahl += auszug.umsaetze.size();
    v.posten.reserve(anzahl);
    for (int a = 0; a < v.auszuege.size(); ++a) {
        const Kontoauszug &auszug = v.auszuege[a];
        // One account line per distinct IBAN in the order first met; statements without an IBAN
        // add none, and an IBAN of no ward gets an empty ward list.
        if (!auszug.iban.isEmpty() && !ibans.contains(auszug.iban)) {
            ibans.insert(auszug.iban);
            v.konten.append({auszug.iban, wards.value(auszug.iban)});
        }
        for (const Kontoumsatz &u : auszug.umsaetze) {
            KontoauszugPosten p;
            p.auszug = a;
            p.umsatz = u;
            // Cut to the protocol's text size, so it can equal the text of a booking imported
            // before.
            p.text = buchungsText(u).left(textGroesse);
            p.belegNr = u.referenz.trimmed().left(belegGroesse);
            p.art = u.art.left(artGroesse);
            // 0 when the ward has no account of the statement's IBAN.
            p.kontoId = kontoNachIban.value(auszug.iban);
            p.kategorie = vorschlaege.vorschlag(u);
            // Pending entries are neither compared nor registered: they never become bookings.
            if (u.gebucht) {
                const QStringList refs = referenzenVon(p, belegGroesse);
                p.vorhanden = vergleich.finden(u.buchungstag, u.betrag, refs, p.text);
                // A booking of this import with a reference (statements that overlap)
                // is not booked a second time.
                if (!p.vorhanden && !refs.isEmpty())
                    vergleich.hinzufuegen(u.buchungstag, u.betrag, refs, nullptr);
            }
            // Pending and present entries start unchosen; every other entry starts chosen.
            p.ausgewaehlt = u.gebucht && !p.vorhanden;
            v.posten.append(std::move(p));
        }
    }
    return v;
}

KontoauszugErgebnis KontoauszugUebernehmen(TDataModule3 &m, const KontoauszugVorschau &v,
                                           const KontoauszugFortschritt &fortschritt) {
    Dataset *bp = m.cdsBuchgProtok;
    // Both checks come first, so nothing is written for a closed protocol or a ward id of 0 or
    // less.
    if (!bp || !bp->isActive())
        throw AppError(QStringLiteral("Das Buchungsprotokoll ist nicht geöffnet."));
    if (v.betreuteId <= 0)
        throw AppError(QStringLiteral("Es ist kein Betreuter ausgewählt."));
    // An account of the statement's IBAN that is the cash book: its rule holds for the
    // import as for a booking typed by hand, checked before anything is stored.
    {
        QHash<int, QVector<akte::Buchung>> proKonto;
        for (const KontoauszugPosten &p : v.posten) {
            // Only entries to be written that have an account are checked, grouped by account id.
            if (!p.ausgewaehlt || !p.importierbar() || p.kontoId <= 0)
                continue;
            akte::Buchung b;
            b.betreuteId = v.betreuteId;
            b.kontoId = p.kontoId;
            b.datum = naiveDateTime(p.umsatz.buchungstag);
            (p.umsatz.betrag >= akte::Geld() ? b.einnahme : b.ausgabe) = p.umsatz.betrag.betrag();
            proKonto[p.kontoId].append(b);
        }
        // The first account whose check reports a text stops the whole import with that text.
        for (auto it = proKonto.cbegin(); it != proKonto.cend(); ++it)
            if (const std::optional<QString> fehler = HandkasseNeueBuchungenPruefen(m, v.betreuteId, it.key(), it.value()))
                throw AppError(QStringLiteral("Der Kontoauszug wurde nicht übernommen: Sein Konto ist die Handkasse.\n\n") +
                               *fehler);
    }

    KontoauszugErgebnis erg;
    // Each entry lands in exactly one count, in this order of precedence; a chosen entry marked
    // present counts as imported.
    for (const KontoauszugPosten &p : v.posten) {
        if (!p.importierbar())
            ++erg.vorgemerkt;
        else if (p.ausgewaehlt)
            ++erg.importiert;
        else if (p.vorhanden)
            ++erg.doppelt;
        else
            ++erg.abgewaehlt;
    }

    // The newest closing balance per IBAN of this import.
    struct Saldo {
        akte::Geld betrag;
        QDate datum;
    };
    QHash<QString, Saldo> salden;
    for (const Kontoauszug &a : v.auszuege) {
        if (!a.hatSchlusssaldo || a.iban.isEmpty() || !a.schlusssaldoDatum.isValid())
            continue;
        auto it = salden.find(a.iban);
        // With >=, of two statements closing on the same day the later in the list wins.
        if (it == salden.end() || a.schlusssaldoDatum >= it->datum)
            salden[a.iban] = {a.schlusssaldo, a.schlusssaldoDatum};
    }

    Field *fWard = bp->fieldByName(QStringLiteral("RechnungID"));
    Field *fDatum = bp->fieldByName(QStringLiteral("Datum"));
    Field *fEin = bp->fieldByName(QStringLiteral("Einnahme"));
    Field *fAus = bp->fieldByName(QStringLiteral("Ausgabe"));
    Field *fText = bp->fieldByName(QStringLiteral("Text"));
    Field *fBeleg = bp->fieldByName(QStringLiteral("BelegNr"));
    Field *fArt = bp->fieldByName(QStringLiteral("Art"));
    // findField: the protocol may have no ID column; then no assignment and no references are
    // stored.
    Field *fId = bp->findField(QStringLiteral("ID"));

    // Both references of each imported booking are kept beside it.
    Dataset *refs = BuchungsReferenzDataset(m);
    // Opened when needed so that references can be appended.
    if (refs && !refs->isActive())
        refs->createDataSet();
    const int refGroesse = feldGroesse(refs, QStringLiteral("EndToEndReferenz"), 40);
    // Bookmarks and ids of what is written, kept so a failure can take each of them back.
    QList<Bookmark> neueReferenzen;
    QList<int> neueZuordnungen;

    QList<Bookmark> neu;
    struct AlterSaldo {
        Bookmark satz;
        QVariant stand, stichtag;
    };
    // For each account whose balance is set, its former balance and day.
    QList<AlterSaldo> geaendert;
    Dataset *konten = m.cdsKonten;
    // The dated balances as they were, to be put back when the import fails.
    Dataset *staende = KontostaendeDataset(m);
    std::optional<DataPacket> staendeVorher;
    // A copy of all dated balances, reloaded as a whole on failure, since KontoSaldoEintragen
    // gives back no record of what it changed.
    if (staende && staende->isActive())
        staendeVorher = staende->toPacket();
    {
        const AlleSaetzeFreigestellt sichtBp(bp);
        std::optional<AlleSaetzeFreigestellt> sichtKonten;
        // Only when there is an account table and a closing balance to set; the balance step below
        // runs only then.
        if (konten && konten->isActive() && !salden.isEmpty())
            sichtKonten.emplace(konten);
        try {
            for (const KontoauszugPosten &p : v.posten) {
                if (!p.ausgewaehlt || !p.importierbar())
                    continue;
                // Each record is appended and posted on its own, and its bookmark is taken right
                // after post so a failure can remove it.
                bp->append();
                fWard->setValue(v.betreuteId);
                fDatum->setValue(naiveDateTime(p.umsatz.buchungstag));
                const akte::Geld betrag = p.umsatz.betrag;
                // The other side stays empty, as in a booking typed by hand.
                fEin->setValue(betrag > akte::Geld() ? QVariant(betrag.alsFliesskomma()) : QVariant());
                fAus->setValue(betrag < akte::Geld() ? QVariant((-betrag).alsFliesskomma()) : QVariant());
                fText->setValue(p.text);
                fBeleg->setValue(p.belegNr);
                fArt->setValue(p.art);
                bp->post();
                neu.append(bp->getBookmark());
                // The new booking's id, read after post; 0 without an ID column.
                const int neueId = fId ? fId->asInteger() : 0;
                Zuordnung zuordnung;
                zuordnung.kontoId = p.kontoId;
                zuordnung.kategorie = p.kategorie;
                // Cut to 34, the longest an IBAN can be.
                zuordnung.gegenIban = KontoauszugIbanNormal(p.umsatz.gegenIban).left(34);
                // An assignment is stored only when there is something to store: an account, a
                // category or a counterparty IBAN.
                if (neueId > 0 && (zuordnung.kontoId > 0 || !zuordnung.kategorie.isEmpty() || !zuordnung.gegenIban.isEmpty())) {
                    NeueBuchungZuordnen(m, neueId, zuordnung);
                    neueZuordnungen.append(neueId);
                }
                const QString endeZuEnde = p.umsatz.endeZuEnde.trimmed().left(refGroesse);
                // Kept only when there is a reference; a bank reference equal to the end-to-end
                // reference is stored as empty, so the same value is not kept twice.
                if (refs && fId && (!p.belegNr.isEmpty() || !endeZuEnde.isEmpty())) {
                    refs->append();
                    refs->fieldByName(QStringLiteral("BuchungID"))->setValue(fId->asInteger());
                    refs->fieldByName(QStringLiteral("BankReferenz"))
                        ->setValue(p.belegNr == endeZuEnde ? QString() : p.belegNr);
                    refs->fieldByName(QStringLiteral("EndToEndReferenz"))->setValue(endeZuEnde);
                    refs->post();
                    neueReferenzen.append(refs->getBookmark());
                }
                // Every hundredth booking, with the number written so far against the number
                // chosen.
                if (fortschritt && neu.size() % 100 == 0)
                    fortschritt(neu.size(), erg.importiert);
            }

            // The ward's account of that IBAN takes the closing balance, unless it
            // already shows a balance of a later day, or the recorded balance and the
            // bookings since do not give it: then the guardian sees the reconciliation.
            if (sichtKonten) {
                Field *kStand = konten->fieldByName(QStringLiteral("KontoStand"));
                Field *kTag = konten->fieldByName(QStringLiteral("Stichtag"));
                // Decided on the stored accounts; the cursor goes only to those that change.
                for (const akte::Konto &k : KontenLesen(m, v.betreuteId)) {
                    if (k.betreuteId != v.betreuteId)
                        continue;
                    const QString iban = KontoauszugIbanNormal(k.iban);
                    const auto it = salden.constFind(iban);
                    if (it == salden.constEnd())
                        continue;
                    const QDate bisher = k.stichtag;
                    // A stored balance of a later day is kept: the statement is older.
                    if (bisher.isValid() && bisher > it->datum)
                        continue;
                    // Only a balance with its day can be reconciled; one without (the 0,00 a
                    // new account starts with) says nothing about the statement.
                    if (k.stand && bisher.isValid()) {
                        KontoauszugAbgleich a;
                        a.iban = iban;
                        a.kontoId = k.id;
                        a.bisher = *k.stand;
                        a.bisherDatum = bisher;
                        for (const KontoauszugPosten &p : v.posten) {
                            // Sums the chosen entries of this IBAN booked after the stored day;
                            // the stored balance already holds that day. Stored 1.000,00 on 30.04,
                            // entries 29.04 -10,00, 02.05 +200,00 and 03.05 -50,00: the first is
                            // left out, buchungen is +150,00 from 2 bookings.
                            if (!p.ausgewaehlt || !p.importierbar() || v.auszuege.value(p.auszug).iban != iban ||
                                (bisher.isValid() && p.umsatz.buchungstag <= bisher))
                                continue;
                            a.buchungen += p.umsatz.betrag;
                            ++a.buchungenAnzahl;
                        }
                        a.schluss = it->betrag;
                        a.schlussDatum = it->datum;
                        // Any difference keeps the old balance and returns the reconciliation for
                        // the guardian to decide.
                        if (!a.differenz().istNull()) {
                            erg.abgleiche.append(a);
                            continue;
                        }
                    }
                    // An account not found in the cursor is left as it is.
                    if (!konten->locate(QStringLiteral("KontoID"), k.id))
                        continue;
                    geaendert.append({konten->getBookmark(), kStand->value(), kTag->value()});
                    konten->edit();
                    kStand->setValue(it->betrag.alsFliesskomma());
                    kTag->setValue(it->datum);
                    konten->post();
                    // With several IBANs, the result reports the last balance set.
                    erg.saldoGesetzt = true;
                    erg.saldo = it->betrag;
                    erg.saldoDatum = it->datum;
                    erg.iban = iban;
                }
            }

            // Every statement's opening and closing balance is kept with its day: the
            // accounting's balances rest on them.
            for (const akte::Konto &k : KontenLesen(m, v.betreuteId)) {
                if (k.betreuteId != v.betreuteId || k.id <= 0)
                    continue;
                const QString iban = KontoauszugIbanNormal(k.iban);
                for (const Kontoauszug &a : v.auszuege) {
                    if (iban.isEmpty() || a.iban != iban)
                        continue;
                    if (a.hatAnfangssaldo && a.anfangssaldoDatum.isValid())
                        KontoSaldoEintragen(m, {0, v.betreuteId, k.id, a.anfangssaldoDatum, a.anfangssaldoTagesbeginn,
                                                a.anfangssaldo, akte::kSaldoQuelleAnfang});
                    if (a.hatSchlusssaldo && a.schlusssaldoDatum.isValid())
                        KontoSaldoEintragen(m, {0, v.betreuteId, k.id, a.schlusssaldoDatum, false,
                                                a.schlusssaldo, akte::kSaldoQuelleSchluss});
                    // Entries left out before the appointment: the balance of its first
                    // day from the statement, so that the ledger starts there.
                    const QDate ab = v.abDatum;
                    // The opening balance lies before the appointment day, or on it at the start
                    // of the day.
                    const bool anfangDavor = a.hatAnfangssaldo && a.anfangssaldoDatum.isValid() &&
                                             (a.anfangssaldoDatum < ab ||
                                              (a.anfangssaldoDatum == ab && a.anfangssaldoTagesbeginn));
                    if (ab.isValid() && anfangDavor) {
                        akte::Geld saldo = a.anfangssaldo;
                        // Every booked entry of the statement counts, chosen or not, since the
                        // bank's balance holds them all. Same-day entries count only when the
                        // opening balance is at the start of its day. Opening 500,00 at the start
                        // of 01.03, day 10.03, entries 01.03 -20,00, 05.03 +100,00 and 10.03
                        // -30,00: 580,00 at the start of 10.03.
                        for (const Kontoumsatz &u : a.umsaetze)
                            if (u.gebucht && u.buchungstag < ab &&
                                (u.buchungstag > a.anfangssaldoDatum ||
                                 (u.buchungstag == a.anfangssaldoDatum && a.anfangssaldoTagesbeginn)))
                                saldo += u.betrag;
                        KontoSaldoEintragen(m, {0, v.betreuteId, k.id, ab, true, saldo,
                                                akte::kSaldoQuelleBestellung});
                    }
                }
            }
        } catch (...) {
            // Take back what this import added, so that the protocol and the accounts
            // are as they were; then pass the failure on.
            try {
                // A record still in insert or edit state is cancelled before others are removed.
                if (bp->state() == DatasetState::Insert || bp->state() == DatasetState::Edit)
                    bp->cancel();
                for (int id : std::as_const(neueZuordnungen))
                    ZuordnungEntfernen(m, id);
                // Newest first; a bookmark no longer valid is skipped.
                for (qsizetype i = neu.size() - 1; i >= 0; --i) {
                    if (bp->bookmarkValid(neu[i])) {
                        bp->gotoBookmark(neu[i]);
                        bp->remove();
                    }
                }
                if (refs && (refs->state() == DatasetState::Insert || refs->state() == DatasetState::Edit))
                    refs->cancel();
                for (qsizetype i = neueReferenzen.size() - 1; i >= 0; --i) {
                    if (refs->bookmarkValid(neueReferenzen[i])) {
                        refs->gotoBookmark(neueReferenzen[i]);
                        refs->remove();
                    }
                }
                if (konten && (konten->state() == DatasetState::Insert || konten->state() == DatasetState::Edit))
                    konten->cancel();
                // Each changed account gets its former balance and day back.
                for (const AlterSaldo &a : geaendert) {
                    if (!konten->bookmarkValid(a.satz))
                        continue;
                    konten->gotoBookmark(a.satz);
                    konten->edit();
                    konten->fieldByName(QStringLiteral("KontoStand"))->setValue(a.stand);
                    konten->fieldByName(QStringLiteral("Stichtag"))->setValue(a.stichtag);
                    konten->post();
                }
                if (staendeVorher)
                    staende->loadFromPacket(*staendeVorher);
            } catch (...) {
            }
            // A failure during the undo is swallowed above, so the import's own failure is the one
            // passed on.
            throw;
        }
    }
    return erg;
}

// Sets the closing balance of a reconciliation the guardian accepted. Returns false when the
// accounts table is closed, the account id is 0 or less, or the account is not found; then erg
// stays as it was.
bool KontoauszugSaldoUebernehmen(TDataModule3 &m, const KontoauszugAbgleich &a, KontoauszugErgebnis &erg) {
    Dataset *konten = m.cdsKonten;
    if (!konten || !konten->isActive() || a.kontoId <= 0)
        return false;
    const AlleSaetzeFreigestellt sicht(konten);
    if (!konten->locate(QStringLiteral("KontoID"), a.kontoId))
        return false;
    konten->edit();
    try {
        konten->fieldByName(QStringLiteral("KontoStand"))->setValue(a.schluss.alsFliesskomma());
        konten->fieldByName(QStringLiteral("Stichtag"))->setValue(a.schlussDatum);
        konten->post();
    } catch (...) {
        // A failed post leaves the record as it was and passes the failure on; erg is changed only
        // after a successful post.
        konten->cancel();
        throw;
    }
    erg.saldoGesetzt = true;
    erg.saldo = a.schluss;
    erg.saldoDatum = a.schlussDatum;
    erg.iban = a.iban;
    return true;
}

QString KontoauszugAbgleichText(const KontoauszugAbgleich &a) {
    const auto tag = [](const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
    // A plus for positive amounts; a zero amount gets none.
    const auto vorzeichen = [](akte::Geld g) { return (g > akte::Geld() ? QStringLiteral("+") : QString()) + g.textMitEuro(); };
    QString t = QStringLiteral("Der Schlusssaldo des Kontoauszugs ergibt sich nicht aus dem bisherigen Kontostand und "
                               "den importierten Buchungen.\n\nKonto %1\n").arg(a.iban);
    t += a.bisherDatum.isValid()
             ? QStringLiteral("Bisheriger Kontostand am %1: %2\n").arg(tag(a.bisherDatum), a.bisher.textMitEuro())
             : QStringLiteral("Bisheriger Kontostand: %1\n").arg(a.bisher.textMitEuro());
    // In the singular text %2 is the lowest placeholder, so the single arg() fills it; in the
    // plural the first arg() fills %1 with the count and the second fills %2.
    t += (a.buchungenAnzahl == 1 ? QStringLiteral("1 importierte Buchung: %2\n")
                                 : QStringLiteral("%1 importierte Buchungen: %2\n").arg(a.buchungenAnzahl))
             .arg(vorzeichen(a.buchungen));
    t += QStringLiteral("Ergibt: %1\n").arg(a.erwartet().textMitEuro());
    t += QStringLiteral("Schlusssaldo laut Kontoauszug am %1: %2\n").arg(tag(a.schlussDatum), a.schluss.textMitEuro());
    t += QStringLiteral("Differenz: %1\n\n").arg(vorzeichen(a.differenz()));
    t += QStringLiteral("Soll der Schlusssaldo trotzdem als neuer Kontostand übernommen werden?");
    return t;
}

// The imported count always stands first; each other count adds a line only when above zero, and
// each reconciliation left open adds its own line.
QString KontoauszugZusammenfassung(const KontoauszugErgebnis &e) {
    QString t = e.importiert == 1 ? QStringLiteral("1 Buchung wurde importiert.")
                                  : QStringLiteral("%1 Buchungen wurden importiert.").arg(e.importiert);
    if (e.doppelt > 0)
        t += e.doppelt == 1 ? QStringLiteral("\n1 Buchung war bereits vorhanden und wurde übersprungen.")
                            : QStringLiteral("\n%1 Buchungen waren bereits vorhanden und wurden übersprungen.").arg(e.doppelt);
    if (e.abgewaehlt > 0)
        t += e.abgewaehlt == 1 ? QStringLiteral("\n1 nicht ausgewählte Buchung wurde nicht importiert.")
                               : QStringLiteral("\n%1 nicht ausgewählte Buchungen wurden nicht importiert.").arg(e.abgewaehlt);
    if (e.vorgemerkt > 0)
        t += e.vorgemerkt == 1 ? QStringLiteral("\n1 vorgemerkter Umsatz wurde nicht importiert.")
                               : QStringLiteral("\n%1 vorgemerkte Umsätze wurden nicht importiert.").arg(e.vorgemerkt);
    if (e.saldoGesetzt)
        t += QStringLiteral("\nNeuer Kontostand: %1 am %2.")
                 .arg(e.saldo.textMitEuro(), e.saldoDatum.toString(QStringLiteral("dd.MM.yyyy")));
    for (const KontoauszugAbgleich &a : e.abgleiche)
        t += QStringLiteral("\nDer Schlusssaldo %1 am %2 wurde nicht als Kontostand übernommen (Differenz %3).")
                 .arg(a.schluss.textMitEuro(), a.schlussDatum.toString(QStringLiteral("dd.MM.yyyy")),
                      a.differenz().textMitEuro());
    return t;
}
