/*
 * Computes a ward's accounting for a period from its accounts, dated balances and bookings, and
 * renders it as a German summary text. abrechnungBerechnen gathers each account's dated balances
 * as anchors and sorts the ward's dated bookings by day and id. It puts each booking on an
 * account, falling back to the only giro account, and derives opening balances and a
 * reconciliation figure by rolling anchors forward or back through those bookings. It then walks
 * the period's bookings to fill categories, running balances and the problem lists. Moments are
 * doubled Julian days, so a day's beginning precedes its bookings and its end follows them.
 * kontostaendeAmTag reuses the computation for the next day, and abrechnungZusammenfassung only
 * reads a finished Abrechnung.
 */
#include "abrechnung.h"

#include "konten.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace akte {

namespace {

QString tag(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// simplified() collapses runs of whitespace, line breaks included, so stored texts print on one
// line.
QString einzeilig(const QString &s) { return s.simplified(); }

// A moment of a day: its beginning (before the day's bookings) or its end.
// A day not given lies before every day (its Julian day would overflow when doubled).
qint64 zeitpunkt(const QDate &d, bool beginn) {
    if (!d.isValid())
        return std::numeric_limits<qint64>::min() / 4;
    // Day J gives 2J at its beginning and 2J+1 at its end: for J = 100 these are 200 and 201, and
    // the next day begins at 202.
    return d.toJulianDay() * 2 + (beginn ? 0 : 1);
}
// A booking of day d lies after the moment `m` when it is not already in it.
bool nach(qint64 buchungstag, qint64 m) { return buchungstag * 2 >= m; }

// A dated balance. moment orders and compares it, while datum, beginn and quelle only serve
// herkunft; an empty quelle prints as "Kontostand".
struct Anker {
    qint64 moment = 0;
    Geld betrag;
    QDate datum;
    bool beginn = false;
    QString quelle;
};

// Gives the source name, " vom ", the day as dd.MM.yyyy and, for a day's beginning, "
// (Tagesbeginn)".
QString herkunft(const Anker &a) {
    return (a.quelle.isEmpty() ? QStringLiteral("Kontostand") : a.quelle) + QStringLiteral(" vom ") +
           a.datum.toString(QStringLiteral("dd.MM.yyyy")) +
           (a.beginn ? QStringLiteral(" (Tagesbeginn)") : QString());
}

// The case-insensitive match lets "Girokonto" as well as "giro" qualify; a cash book never does.
bool istGiro(const Konto &k) {
    return !k.istHandkasse() && k.art.contains(QLatin1String("giro"), Qt::CaseInsensitive);
}

// Adds a booking's amounts to the category rows: a category of known direction takes
// the net amount in its direction (a reversal lowers it); one of unknown direction
// ("ohne Kategorie", one no list names) takes income and expense apart.
void hinzu(Kategoriensummen &k, const QString &name, const std::optional<Richtung> &richtung, Geld einnahme,
           Geld ausgabe) {
    // Finds the row of this name and direction or appends a zero row. Each returned reference is
    // used up before the next call can append, so it stays valid.
    const auto zeile = [&](Richtung r) -> KategorieSumme & {
        for (KategorieSumme &z : k.zeilen)
            if (z.richtung == r && z.name == name)
                return z;
        k.zeilen.append({name, r, Geld(), 0});
        return k.zeilen.last();
    };
    if (richtung) {
        KategorieSumme &z = zeile(*richtung);
        // For an income category, a booking of 0 in and 30 out lowers the row by 30.
        z.betrag += *richtung == Richtung::Einnahme ? einnahme - ausgabe : ausgabe - einnahme;
        ++z.anzahl;
        return;
    }
    // A booking with neither amount still counts once as income, and one with both amounts counts
    // in both rows.
    if (!einnahme.istNull() || ausgabe.istNull()) {
        KategorieSumme &z = zeile(Richtung::Einnahme);
        z.betrag += einnahme;
        ++z.anzahl;
    }
    if (!ausgabe.istNull()) {
        KategorieSumme &z = zeile(Richtung::Ausgabe);
        z.betrag += ausgabe;
        ++z.anzahl;
    }
}

// Income rows come before expense rows, then standard categories in their list order. Any other
// name gets 1000 plus its first-met position, so it follows them in the order first met;
// stable_sort keeps equal keys in place.
void ordnen(Kategoriensummen &k, const QHash<QString, int> &rang) {
    QHash<QString, int> zuerst;
    for (const KategorieSumme &z : k.zeilen)
        if (!zuerst.contains(z.name))
            zuerst.insert(z.name, int(zuerst.size()));
    const auto schluessel = [&](const KategorieSumme &z) {
        return std::make_tuple(z.richtung == Richtung::Ausgabe, rang.value(z.name, 1000 + zuerst.value(z.name)));
    };
    std::stable_sort(k.zeilen.begin(), k.zeilen.end(),
                     [&](const KategorieSumme &a, const KategorieSumme &b) { return schluessel(a) < schluessel(b); });
}

// A valid tag replaces the booking's own date. A transfer always shows as kUmbuchung and an empty
// category as kOhneKategorie.
AbrechnungsBuchung eintrag(const Buchung &b, const QDate &tag = {}) {
    AbrechnungsBuchung e;
    e.buchungId = b.id;
    e.kontoId = b.kontoId;
    e.datum = tag.isValid() ? tag : b.datum.date();
    e.belegNr = einzeilig(b.belegNr);
    e.text = einzeilig(b.text);
    e.einnahme = b.einnahme;
    e.ausgabe = b.ausgabe;
    e.umbuchung = b.umbuchung;
    e.kategorie = b.umbuchung ? kUmbuchung : b.kategorie.isEmpty() ? kOhneKategorie : b.kategorie;
    return e;
}

QString buchungsZeile(const AbrechnungsBuchung &b) {
    // Gives e.g. "  dd.MM.yyyy Beleg 12 Miete: " followed by the net amount with the euro sign.
    QString z = QStringLiteral("  ") + (b.datum.isValid() ? tag(b.datum) : QStringLiteral("ohne Datum"));
    if (!b.belegNr.isEmpty())
        z += QStringLiteral(" Beleg ") + b.belegNr;
    if (!b.text.isEmpty())
        z += QLatin1Char(' ') + b.text;
    return z + QStringLiteral(": ") + (b.einnahme - b.ausgabe).textMitEuro();
}

// An empty list prints nothing, not even its title. Twenty bookings give the title with 20,
// fifteen lines and "… und 5 weitere".
void liste(QString &t, const QString &titel, const QVector<AbrechnungsBuchung> &buchungen) {
    if (buchungen.isEmpty())
        return;
    t += titel + QStringLiteral(" (") + QString::number(buchungen.size()) + QStringLiteral("):\n");
    constexpr int kHoechstens = 15;
    for (int i = 0; i < buchungen.size() && i < kHoechstens; ++i)
        t += buchungsZeile(buchungen[i]) + QLatin1Char('\n');
    if (buchungen.size() > kHoechstens)
        t += QStringLiteral("  … und ") + QString::number(buchungen.size() - kHoechstens) + QStringLiteral(" weitere\n");
}

} // namespace

// Rows are already net of reversals, so this is a plain sum per direction.
Geld Kategoriensummen::einnahmen() const {
    Geld s;
    for (const KategorieSumme &z : zeilen)
        if (z.richtung == Richtung::Einnahme)
            s += z.betrag;
    return s;
}

Geld Kategoriensummen::ausgaben() const {
    Geld s;
    for (const KategorieSumme &z : zeilen)
        if (z.richtung == Richtung::Ausgabe)
            s += z.betrag;
    return s;
}

// An empty kind falls back to the cash-book kind or "Konto".
QString KontoAbrechnung::anzeigename() const {
    const QString a = einzeilig(art);
    return kontoName(a.isEmpty() ? (handkasse ? kKontoArtHandkasse : QStringLiteral("Konto")) : a, bezeichnung, bank,
                     iban);
}

Abrechnung abrechnungBerechnen(const Bestand &bestand, int betreuteId, const QDate &von, const QDate &bis,
                               const AbrechnungsOptionen &optionen) {
    Abrechnung a;
    a.betreuteId = betreuteId;
    a.von = von;
    a.bis = bis;
    a.belegGrenze = optionen.belegGrenze;

    // Maps an account id to its index, which is the same in a.konten and anker; for a repeated id,
    // the later account wins.
    QHash<int, int> kontoIndex;
    QVector<QVector<Anker>> anker; // per account, every dated balance
    // giro keeps the index of the last giro account seen, and it is kept only if exactly one
    // exists.
    int giroKonten = 0, giro = -1;
    for (const Konto &k : bestand.konten) {
        if (!gehoertZu(k.betreuteId, betreuteId))
            continue;
        KontoAbrechnung ka;
        ka.kontoId = k.id;
        ka.art = einzeilig(k.art);
        ka.bezeichnung = einzeilig(k.kreditinstitut);
        ka.iban = einzeilig(k.iban);
        ka.bank = einzeilig(k.bank);
        ka.handkasse = k.istHandkasse();
        QVector<Anker> eigene;
        // The account's own recorded balance counts as the end of its day.
        if (k.stand && k.stichtag.isValid())
            eigene.append({zeitpunkt(k.stichtag, false), *k.stand, k.stichtag, false, QStringLiteral("Kontostand")});
        // Only stored accounts (id above 0) are matched with the dated balances.
        if (k.id > 0)
            for (const KontoSaldo &s : bestand.salden)
                if (s.kontoId == k.id && s.datum.isValid())
                    eigene.append({zeitpunkt(s.datum, s.tagesbeginn), s.betrag, s.datum, s.tagesbeginn, s.quelle});
        // The stable sort keeps stored order among equal moments, so the loops below take the
        // later one of these as the latest.
        std::stable_sort(eigene.begin(), eigene.end(), [](const Anker &x, const Anker &y) { return x.moment < y.moment; });
        if (istGiro(k)) {
            ++giroKonten;
            giro = int(a.konten.size());
        }
        kontoIndex.insert(k.id, int(a.konten.size()));
        a.konten.append(ka);
        anker.append(eigene);
    }
    // With no giro account or several, bookings without an account stay unassigned.
    if (giroKonten != 1)
        giro = -1;

    // Standard categories give direction and rank. A guardian's category with a standard name
    // keeps the standard direction and gets no rank.
    QHash<QString, Richtung> richtungen;
    QHash<QString, int> rang;
    for (const Kategorie &k : standardKategorien()) {
        richtungen.insert(k.name, k.richtung);
        rang.insert(k.name, int(rang.size()));
    }
    for (const Kategorie &k : optionen.eigeneKategorien)
        if (!richtungen.contains(k.name))
            richtungen.insert(k.name, k.richtung);

    // The day of each booking is taken once: a date-time's day costs a time-zone lookup.
    struct Eintrag {
        qint64 tag;
        int id;
        const Buchung *b;
    };
    std::vector<Eintrag> geordnet;
    geordnet.reserve(size_t(bestand.buchungen.size()));
    for (const Buchung &b : bestand.buchungen) {
        if (!gehoertZu(b.betreuteId, betreuteId))
            continue;
        // Undated bookings are listed for every date, period or not, and take part in no balance.
        if (!b.datum.isValid())
            a.ohneDatum.append(eintrag(b));
        else
            geordnet.push_back({b.datum.date().toJulianDay(), b.id, &b});
    }
    // Sorted by day and then by id, so bookings of one day follow a fixed order whatever their
    // stored order.
    std::stable_sort(geordnet.begin(), geordnet.end(), [](const Eintrag &x, const Eintrag &y) {
        return x.tag != y.tag ? x.tag < y.tag : x.id < y.id;
    });

    // Each booking's account, once; bookings of an account by day for the anchors.
    const qint64 beginn = zeitpunkt(von, true);
    QVector<std::vector<std::pair<qint64, Geld>>> bewegungen(a.konten.size());
    QVector<int> kontoDerBuchung(qsizetype(geordnet.size()), -1);
    QVector<bool> vorDemZeitraum(a.konten.size(), false);
    for (size_t n = 0; n < geordnet.size(); ++n) {
        const Buchung *b = geordnet[n].b;
        // An id of 0 or less, or one not among the ward's accounts, falls to the only giro account
        // if there is one, else -1.
        int i = b->kontoId > 0 ? kontoIndex.value(b->kontoId, -1) : -1;
        if (i < 0 && giro >= 0)
            i = giro;
        kontoDerBuchung[qsizetype(n)] = i;
        if (i >= 0) {
            bewegungen[i].push_back({geordnet[n].tag, b->einnahme - b->ausgabe});
            // Marks accounts with a booking before the period, for the cash-book wording below.
            if (geordnet[n].tag < von.toJulianDay())
                vorDemZeitraum[i] = true;
        }
    }
    // The ledger's balance of account i at moment m, from anchor `x`.
    const auto buchstand = [&](int i, const Anker &x, qint64 m) {
        // Rolls the anchor's amount to moment m. Forward, it adds bookings after the anchor up to
        // m; backward, it subtracts bookings after m up to the anchor. From the end of day 10
        // (moment 21) to the beginning of day 12 (24), day 11 (22) is added, but day 12 is not,
        // since 24 is not before 24.
        Geld g = x.betrag;
        for (const auto &[tag, netto] : bewegungen[i]) {
            // An m equal to the anchor's moment changes nothing.
            if (m > x.moment && nach(tag, x.moment) && !nach(tag, m))
                g += netto;
            else if (m < x.moment && nach(tag, m) && !nach(tag, x.moment))
                g -= netto;
        }
        return g;
    };

    QVector<Geld> stand(a.konten.size());
    for (int i = 0; i < a.konten.size(); ++i) {
        KontoAbrechnung &k = a.konten[i];
        const Anker *vorher = nullptr;
        // Anchors are sorted, so vorher ends as the latest one at or before the period's start.
        for (const Anker &x : anker[i])
            if (x.moment <= beginn)
                vorher = &x;
        if (const Anker *x = vorher) {
            k.anfangsbestand = buchstand(i, *x, beginn);
            k.anfangHerkunft = herkunft(*x);
        } else if (k.handkasse) {
            // The cash book the guardian keeps holds nothing before its first entry: its
            // bookings are its whole history.
            const Anker leer{std::numeric_limits<qint64>::min(), Geld(), {}, false, {}};
            k.anfangsbestand = buchstand(i, leer, beginn);
            k.anfangAusAllenBuchungen = true;
            k.anfangHerkunft = vorDemZeitraum[i] ? QStringLiteral("Handkasse, alle Buchungen seit ihrer ersten")
                                                 : QStringLiteral("Handkasse ohne Buchungen vor dem Zeitraum");
        } else {
            // The opening balance stays zero here, so the totals below count only the period's
            // bookings.
            k.anfangBekannt = false;
        }
        stand[i] = k.anfangsbestand;
        // The reconciliation: the latest dated balance after the opening's up to the
        // period's end, else the first one after it (the opening's own proves nothing).
        const Anker *bank = nullptr, *danach = nullptr;
        // The opening's anchor and anything at or before it are skipped. bank ends as the last
        // anchor dated up to bis, and danach as the first one after bis.
        for (const Anker &x : anker[i]) {
            if (vorher && x.moment <= vorher->moment)
                continue;
            if (x.datum <= bis)
                bank = &x;
            else if (!danach)
                danach = &x;
        }
        if (!bank)
            bank = danach;
        if (bank) {
            k.bankstand = bank->betrag;
            k.bankstandVom = bank->datum;
            // Starts from the opening balance at the period's beginning, so the ledger's balance
            // includes only the bookings up to the bank anchor's moment, even one after bis.
            Anker start{beginn, k.anfangsbestand, von, true, {}};
            k.buchstandAmBanktag = buchstand(i, start, bank->moment);
        }
    }

    for (size_t n = 0; n < geordnet.size(); ++n) {
        const Eintrag &g = geordnet[n];
        const Buchung *b = g.b;
        const QDate d = QDate::fromJulianDay(g.tag);
        const bool imZeitraum = d >= von && d <= bis;
        const int i = kontoDerBuchung[qsizetype(n)];
        // Bookings without an account are reported only when they fall in the period.
        if (i < 0) {
            if (imZeitraum)
                a.ohneKonto.append(eintrag(*b, d));
            continue;
        }
        // Counts every booking put on the giro account by fallback, whether in the period or not.
        if (b->kontoId <= 0 || !kontoIndex.contains(b->kontoId))
            ++a.konten[i].ohneKontoZugerechnet;
        if (!imZeitraum)
            continue;
        KontoAbrechnung &k = a.konten[i];
        const Geld netto = b->einnahme - b->ausgabe;
        // The running balance begins at the opening balance, so e.saldo is the balance after this
        // booking.
        stand[i] += netto;
        ++a.buchungenImZeitraum;
        // Bookings with a positive account id count here, including one that was not found and
        // went to the giro account.
        if (b->kontoId > 0)
            ++a.zugeordnetImZeitraum;
        AbrechnungsBuchung e = eintrag(*b, d);
        e.kontoId = k.kontoId;
        e.saldo = stand[i];
        // Transfers change the balance but skip categories, receipt checks and the lists.
        if (b->umbuchung) {
            k.umbuchungenEin += b->einnahme;
            k.umbuchungenAus += b->ausgabe;
        } else {
            const QString &name = e.kategorie;
            const auto r = richtungen.constFind(name);
            const std::optional<Richtung> richtung =
                r == richtungen.constEnd() ? std::nullopt : std::optional<Richtung>(*r);
            hinzu(k.kategorien, name, richtung, b->einnahme, b->ausgabe);
            hinzu(a.kategorien, name, richtung, b->einnahme, b->ausgabe);
            e.ohneBeleg = b->belege <= 0 && !b->belegtDurchKontoauszug() && netto.betrag() > optionen.belegGrenze;
            // Checks the stored category, so only an empty one lands in ohneKategorie.
            if (b->kategorie.isEmpty())
                a.ohneKategorie.append(e);
            if (e.ohneBeleg)
                a.ohneBeleg.append(e);
            if (name == kKategorieBarbetrag) {
                a.barbetrag.append(e);
                // Pocket money is counted as paid out minus paid back.
                a.barbetragSumme += b->ausgabe - b->einnahme;
            }
        }
        k.buchungen.append(e);
    }

    // Cash cannot be less than nothing: a cash book stored below zero is named with its day.
    for (KontoAbrechnung &k : a.konten) {
        if (!k.handkasse)
            continue;
        QVector<Buchung> kasse;
        // Takes all the cash book's own bookings up to bis, those before the period included.
        // Bookings put here only by fallback are left out.
        for (const Eintrag &g : geordnet)
            if (g.b->kontoId == k.kontoId && g.tag <= bis.toJulianDay())
                kasse.append(*g.b);
        k.unterNull = handkasseUnterNull(kasse);
    }

    ordnen(a.kategorien, rang);
    for (KontoAbrechnung &k : a.konten) {
        ordnen(k.kategorien, rang);
        k.einnahmen = k.kategorien.einnahmen();
        k.ausgaben = k.kategorien.ausgaben();
        // Opening 100, income 50, expenses 30, transfers in 20 and out 10 give a closing balance
        // of 130.
        k.endbestand = k.anfangsbestand + k.einnahmen - k.ausgaben + k.umbuchungenEin - k.umbuchungenAus;
        // The ward's flag stays true only if every account's opening balance is known.
        a.anfangBekannt = a.anfangBekannt && k.anfangBekannt;
        a.anfangsbestand += k.anfangsbestand;
        a.endbestand += k.endbestand;
        a.umbuchungenSaldo += k.umbuchungenEin - k.umbuchungenAus;
        (k.handkasse ? a.bargeldEnde : a.kontenEnde) += k.endbestand;
    }
    a.einnahmen = a.kategorien.einnahmen();
    a.ausgaben = a.kategorien.ausgaben();
    return a;
}

QVector<KontoStandAmTag> kontostaendeAmTag(const Bestand &bestand, int betreuteId, const QDate &tag) {
    QVector<KontoStandAmTag> r;
    if (!tag.isValid())
        return r;
    // The opening balance of the next day is the balance at the end of this one. Default options
    // are used, since only the balances are read.
    const QDate naechster = tag.addDays(1);
    const Abrechnung a = abrechnungBerechnen(bestand, betreuteId, naechster, naechster);
    // a.konten holds the ward's accounts in stored order.
    QVector<const Konto *> eigene;
    // Same filter and order as the accounts in a, so index i matches; value(i) gives null past the
    // end.
    for (const Konto &konto : bestand.konten)
        if (gehoertZu(konto.betreuteId, betreuteId))
            eigene.append(&konto);
    for (qsizetype i = 0; i < a.konten.size(); ++i) {
        const KontoAbrechnung &k = a.konten[i];
        KontoStandAmTag s;
        s.kontoId = k.kontoId;
        s.name = k.anzeigename();
        s.handkasse = k.handkasse;
        s.tag = tag;
        if (k.anfangBekannt) {
            s.stand = k.anfangsbestand;
            s.herkunft = k.anfangHerkunft;
            s.ausAllenBuchungen = k.anfangAusAllenBuchungen;
        }
        // A balance typed without a day is passed on for the wording of an unknown balance.
        if (const Konto *konto = eigene.value(i); konto && konto->stand && !konto->stichtag.isValid())
            s.ohneDatum = konto->stand;
        r.append(s);
    }
    return r;
}

QString rechnungsjahrBezeichnung(const QDate &von, const QDate &bis) {
    // With one date missing, the other's year is used; with both missing, the result is empty.
    if (!von.isValid() || !bis.isValid())
        return bis.isValid() ? QString::number(bis.year()) : von.isValid() ? QString::number(von.year()) : QString();
    // min and max accept the two dates in either order: years 2025 and 2027 give "2025 bis 2027".
    const int erstes = std::min(von.year(), bis.year()), letztes = std::max(von.year(), bis.year());
    if (erstes == letztes)
        return QString::number(erstes);
    return QString::number(erstes) + (letztes == erstes + 1 ? QStringLiteral("/") : QStringLiteral(" bis ")) +
           QString::number(letztes);
}

// An unknown opening balance replaces both the opening and the closing figure with
// kAnfangUnbekannt, at ward and at account level.
QString abrechnungZusammenfassung(const Abrechnung &a) {
    QString t = QStringLiteral("Abrechnung aus den Buchungen vom ") + tag(a.von) + QStringLiteral(" bis ") + tag(a.bis)
                + QStringLiteral(" (") + QString::number(a.buchungenImZeitraum)
                + (a.buchungenImZeitraum == 1 ? QStringLiteral(" Buchung)\n\n") : QStringLiteral(" Buchungen)\n\n"));
    t += QStringLiteral("Anfangsbestand zu Beginn des ") + tag(a.von) + QStringLiteral(": ")
         + (a.anfangBekannt ? a.anfangsbestand.textMitEuro() : kAnfangUnbekannt) + QLatin1Char('\n');
    t += QStringLiteral("Einnahmen: ") + a.einnahmen.textMitEuro() + QLatin1Char('\n');
    for (const KategorieSumme &z : a.kategorien.zeilen)
        if (z.richtung == Richtung::Einnahme)
            t += QStringLiteral("  ") + z.name + QStringLiteral(": ") + z.betrag.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Ausgaben: ") + a.ausgaben.textMitEuro() + QLatin1Char('\n');
    for (const KategorieSumme &z : a.kategorien.zeilen)
        if (z.richtung == Richtung::Ausgabe)
            t += QStringLiteral("  ") + z.name + QStringLiteral(": ") + z.betrag.textMitEuro() + QLatin1Char('\n');
    if (!a.umbuchungenSaldo.istNull())
        t += QStringLiteral("Umbuchungen ohne Gegenbuchung (Saldo): ") + a.umbuchungenSaldo.textMitEuro()
             + QLatin1Char('\n');
    // The split into accounts and cash is printed even when the opening balance is unknown.
    t += QStringLiteral("Endbestand am ") + tag(a.bis) + QStringLiteral(": ")
         + (a.anfangBekannt ? a.endbestand.textMitEuro() : kAnfangUnbekannt) + QStringLiteral(" (Konten ") + a.kontenEnde.textMitEuro() + QStringLiteral(", Bargeld ")
         + a.bargeldEnde.textMitEuro() + QStringLiteral(")\n");
    if (!a.barbetrag.isEmpty())
        t += QStringLiteral("Davon vom Betreuten selbst verwaltet (") + kKategorieBarbetrag + QStringLiteral("): ")
             + a.barbetragSumme.textMitEuro() + QLatin1Char('\n');

    for (const KontoAbrechnung &k : a.konten) {
        t += QLatin1Char('\n') + k.anzeigename() + QStringLiteral(":\n");
        t += QStringLiteral("  Anfangsbestand ") + (k.anfangBekannt ? k.anfangsbestand.textMitEuro() : kAnfangUnbekannt)
             + QStringLiteral(", Einnahmen ")
             + k.einnahmen.textMitEuro() + QStringLiteral(", Ausgaben ") + k.ausgaben.textMitEuro();
        if (!k.umbuchungenEin.istNull() || !k.umbuchungenAus.istNull())
            t += QStringLiteral(", Umbuchungen +") + k.umbuchungenEin.textMitEuro() + QStringLiteral(" / −")
                 + k.umbuchungenAus.textMitEuro();
        t += QStringLiteral(", Endbestand am ") + tag(a.bis) + QStringLiteral(": ")
             + (k.anfangBekannt ? k.endbestand.textMitEuro() : kAnfangUnbekannt) + QLatin1Char('\n');
        if (!k.anfangHerkunft.isEmpty())
            t += QStringLiteral("  Anfangsbestand aus: ") + k.anfangHerkunft + QLatin1Char('\n');
        if (k.unterNull)
            t += QStringLiteral("  ") + handkasseStandMeldung(k.anzeigename(), *k.unterNull) + QLatin1Char('\n');
        if (k.ohneKontoZugerechnet > 0)
            t += k.ohneKontoZugerechnet == 1
                     ? QStringLiteral("  1 Buchung ohne Konto wurde diesem einzigen Girokonto zugerechnet.\n")
                     : QStringLiteral("  ") + QString::number(k.ohneKontoZugerechnet)
                           + QStringLiteral(" Buchungen ohne Konto wurden diesem einzigen Girokonto zugerechnet.\n");
        // There is only a difference when a reconciliation anchor was found.
        if (const auto diff = k.differenz())
            t += QStringLiteral("  Abgleich: Kontostand vom ") + tag(k.bankstandVom) + QStringLiteral(" ")
                 + k.bankstand->textMitEuro() + QStringLiteral(", nach den Buchungen ")
                 + k.buchstandAmBanktag.textMitEuro() + QStringLiteral(", Differenz ") + diff->textMitEuro()
                 + QLatin1Char('\n');
        else
            t += QStringLiteral("  Abgleich: kein Kontostand mit Datum erfasst.\n");
    }

    // A blank line is added only when at least one of the lists below will print.
    if (!a.ohneKonto.isEmpty() || !a.ohneDatum.isEmpty() || !a.ohneKategorie.isEmpty() || !a.ohneBeleg.isEmpty())
        t += QLatin1Char('\n');
    liste(t, QStringLiteral("Buchungen ohne Konto (erst zuordnen, bis dahin wird nichts übernommen)"), a.ohneKonto);
    liste(t, QStringLiteral("Buchungen ohne gültiges Datum (bis zur Korrektur wird nichts übernommen)"), a.ohneDatum);
    liste(t, QStringLiteral("Buchungen ohne Kategorie"), a.ohneKategorie);
    liste(t, QStringLiteral("Buchungen über ") + a.belegGrenze.textMitEuro() + QStringLiteral(" ohne Beleg"),
          a.ohneBeleg);
    return t;
}

} // namespace akte
