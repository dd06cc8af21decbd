/*
 * Reads the data module's datasets into plain akte values. Each reader resolves its column
 * positions once by name through Spalten, then walks the stored rows with forEachStored, keeping
 * only rows whose ward key passes the filter. AkteLesen builds on StammdatenLesen and adds
 * finances, accounts, balances, bookings, accounting years, assets and report notes.
 * BuchungenLesen adds to each booking what the assignment, receipt and reference datasets hold for
 * its ID. RechnungsjahreLesen recalculates every year with akte::jahrBerechnen, passing the
 * current account total only to a ward's most recent year. The one-argument variants use the
 * global DataModule3 and give empty values when it is null.
 */
#include "aktenlesen.h"
#include "berechnung.h"

#include "akte/rechnungszahlen.h"

#include "buchungszuordnung.h"
#include "akte/fristen.h"
#include "kontaktdaten.h"
#include "datamodule.h"
#include "kontostaende.h"
#include "kontobank.h"
#include "spalten.h"

#include "dataset/fieldtypes.h"
#include "dataset/rowtable.h"
#include "protect/protect.h"

#include <QHash>

#include <initializer_list>

namespace {

// Walks the stored records of `ds` that belong to the ward, whose key stands in column
// `schluessel`; `satz` reads one. The key is looked at before the record is read: one
// ward's records are a small part of all, and the calculated fields read them on every
// change of ward.
template <class Wert, class Lesen>
void lesen(const Dataset *ds, int betreuteId, int schluessel, QVector<Wert> &ziel, Lesen &&satz) {
    // A missing dataset leaves `ziel` as it was, so callers get an empty vector rather than an
    // error.
    if (!ds)
        return;
    ds->forEachStored([&](const RowTable &t, size_t r) {
        // The key column is read before `satz` runs, so a row of another ward is skipped without
        // reading its other fields; akte::gehoertZu decides the match, including rows naming no
        // ward and a `betreuteId` of 0 or less.
        if (akte::gehoertZu(Spalten::zahl(t, r, schluessel), betreuteId))
            ziel.append(satz(t, r));
    });
}

// What the ledger keeps beside the bookings (account, category, transfer, receipts),
// joined to them by the booking's ID.
void zuordnungLesen(const TDataModule3 &m, QVector<akte::Buchung> &buchungen) {
    if (buchungen.isEmpty())
        return;
    // Maps booking ID to its position in `buchungen`, so each side table is walked once with one
    // lookup per row. Bookings without a positive ID are not indexed and get nothing from the side
    // tables. With duplicate IDs, insert keeps the later position, so only that booking is
    // enriched.
    QHash<int, qsizetype> nachId;
    nachId.reserve(buchungen.size());
    for (qsizetype i = 0; i < buchungen.size(); ++i)
        if (buchungen[i].id > 0)
            nachId.insert(buchungen[i].id, i);
    using S = Spalten;
    // The assignment dataset may be absent; then account, category, transfer flag and
    // counter-booking keep their defaults.
    if (const Dataset *z = BuchungsZuordnungDataset(m)) {
        const S s(z);
        const int bu = s.spalte({"BuchungID"}), ko = s.spalte({"KontoID"}), ka = s.spalte({"Kategorie"}),
                  um = s.spalte({"Umbuchung"}), ge = s.spalte({"GegenBuchungID"});
        // Each matching row overwrites the four fields, so when several rows name one booking, the
        // one visited last wins.
        z->forEachStored([&](const RowTable &t, size_t r) {
            const auto it = nachId.constFind(S::zahl(t, r, bu));
            if (it == nachId.constEnd())
                return;
            akte::Buchung &w = buchungen[*it];
            w.kontoId = S::zahl(t, r, ko);
            w.kategorie = S::text(t, r, ka).trimmed();
            w.umbuchung = S::wahr(t, r, um);
            w.gegenbuchungId = S::zahl(t, r, ge);
        });
    }
    // Counts rather than flags: a booking named by three receipt rows ends with belege == 3.
    if (const Dataset *b = BelegeDataset(m)) {
        const S s(b);
        const int bu = s.spalte({"BuchungID"});
        b->forEachStored([&](const RowTable &t, size_t r) {
            const auto it = nachId.constFind(S::zahl(t, r, bu));
            if (it != nachId.constEnd())
                ++buchungen[*it].belege;
        });
    }
    // The reference dataset is looked up by object name among the module's direct children; any
    // row naming a booking marks it as coming from a bank statement.
    if (const auto *refs = m.findChild<const Dataset *>(QStringLiteral("cdsBuchgReferenz"), Qt::FindDirectChildrenOnly)) {
        const S s(refs);
        const int bu = s.spalte({"BuchungID"});
        refs->forEachStored([&](const RowTable &t, size_t r) {
            const auto it = nachId.constFind(S::zahl(t, r, bu));
            if (it != nachId.constEnd())
                buchungen[*it].ausKontoauszug = true;
        });
    }
}

// Unlike the other readers this one does not go through `lesen`: for a positive `betreuteId` only
// the exact ward row is kept, and for 0 or less every ward row is kept.
void betreuteLesen(const TDataModule3 &m, int betreuteId, QVector<akte::Betreuter> &ziel) {
    using S = Spalten;
    if (const Dataset *ds = m.cdsBetreute) {
        const S s(ds);
        const int id = s.spalte({"BetreuteID"}), vn = s.spalte({"Vorname"}), nn = s.spalte({"Nachname"}),
                  gn = s.spalte({"Geburtsname"}), gt = s.spalte({"Geburtstag"}), go = s.spalte({"Geburtsort"}),
                  st = s.spalte({"Strasse"}), plz = s.spalte({"PLZ"}), ort = s.spalte({"Ort"}),
                  tel = s.spalte({"Telefon"}), az = s.spalte({"Aktenzeichen"}), ak = s.spalte({"Aktiv"}),
                  lb = s.spalte({"LetzterBesuch"});
        ds->forEachStored([&](const RowTable &t, size_t r) {
            akte::Betreuter w;
            w.id = S::zahl(t, r, id);
            // The key is compared before the remaining fields are read, so other wards' rows cost
            // one read.
            if (betreuteId > 0 && w.id != betreuteId)
                return;
            w.vorname = S::text(t, r, vn);
            w.nachname = S::text(t, r, nn);
            w.geburtsname = S::text(t, r, gn);
            w.geburtstag = S::datum(t, r, gt);
            w.geburtsort = S::text(t, r, go);
            w.strasse = S::text(t, r, st);
            w.plz = S::text(t, r, plz);
            w.ort = S::text(t, r, ort);
            w.telefon = S::text(t, r, tel);
            w.aktenzeichen = S::text(t, r, az);
            w.aktiv = S::wahr(t, r, ak);
            w.letzterBesuch = S::datum(t, r, lb);
            ziel.append(std::move(w));
        });
    }
}

void gerichtsaktenLesen(const TDataModule3 &m, int betreuteId, QVector<akte::Gerichtsakte> &ziel) {
    using S = Spalten;
    const S s(m.cdsAmtsgericht);
    const int id = s.spalte({"AmtsgerichtID"}), bid = s.spalte({"BetreuteID"}), na = s.spalte({"Name"}),
              nzs = s.spalte({"NZS"}), st = s.spalte({"Strasse"}), plz = s.spalte({"PLZ"}),
              ort = s.spalte({"Ort"}), tel = s.spalte({"Telefon"}), sti = s.spalte({"Stichtag"}),
              von = s.spalte({"BerichtVon"}), bis = s.spalte({"BerichtBis"}), seit = s.spalte({"BetreuungSEIT"});
    // Through `lesen`, court records naming no ward come back as well; BriefkopfLesen and
    // AmtsendeLesen therefore pick the record whose betreuteId equals the ward.
    lesen(m.cdsAmtsgericht, betreuteId, bid, ziel, [&](const RowTable &t, size_t r) {
        akte::Gerichtsakte w;
        w.id = S::zahl(t, r, id);
        w.betreuteId = S::zahl(t, r, bid);
        w.name = S::text(t, r, na);
        w.nzs = S::text(t, r, nzs);
        w.strasse = S::text(t, r, st);
        w.plz = S::text(t, r, plz);
        w.ort = S::text(t, r, ort);
        w.telefon = S::text(t, r, tel);
        w.stichtag = S::datum(t, r, sti);
        w.berichtVon = S::datum(t, r, von);
        w.berichtBis = S::datum(t, r, bis);
        w.betreuungSeit = S::datum(t, r, seit);
        return w;
    });
}

void wohnorteLesen(const TDataModule3 &m, int betreuteId, QVector<akte::Wohnort> &wohnorte) {
    using S = Spalten;
    {
        const S s(m.cdsEinrichtung);
        const int id = s.spalte({"EinrichtungsID"}), bid = s.spalte({"BetreuteID"}), na = s.spalte({"Name"}),
                  typ = s.spalte({"Typ"}), st = s.spalte({"Strasse"}), plz = s.spalte({"PLZ"}),
                  ort = s.spalte({"Ort"}), tel = s.spalte({"Telefon"}), seit = s.spalte({"WohntSeit"}),
                  iban = s.spalte({"VerwahrIBAN"}), stand = s.spalte({"VerwahrKntStand"});
        lesen(m.cdsEinrichtung, betreuteId, bid, wohnorte, [&](const RowTable &t, size_t r) {
            akte::Wohnort w;
            w.id = S::zahl(t, r, id);
            w.betreuteId = S::zahl(t, r, bid);
            w.name = S::text(t, r, na);
            w.typ = S::text(t, r, typ);
            w.strasse = S::text(t, r, st);
            w.plz = S::text(t, r, plz);
            w.ort = S::text(t, r, ort);
            w.telefon = S::text(t, r, tel);
            w.wohntSeit = S::datum(t, r, seit);
            w.verwahrIban = S::klartext(t, r, iban);
            w.verwahrKontostand = S::geld(t, r, stand);
            return w;
        });
    }
}

// A value of the current record: the profile and the login hold the guardian signed in
// there. A value that could not be unprotected reads as "".
QString aktuellerText(const Dataset *ds, const char *name) {
    // Any exception from the dataset or field access is swallowed, so a letterhead field that
    // fails to read is left blank instead of stopping the letter.
    try {
        if (!ds || !ds->isActive() || ds->isEmpty())
            return {};
        const Field *f = ds->findField(QString::fromUtf8(name));
        if (!f || f->isNull())
            return {};
        const QString v = f->asString();
        // The check runs on the trimmed value, so surrounding whitespace cannot hide a
        // still-protected text; the untrimmed value is returned otherwise.
        return IstVerschluesseltText(v.trimmed()) ? QString() : v;
    } catch (...) {
        return {};
    }
}

} // namespace

QVector<akte::Rechnungsjahr> RechnungsjahreLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QVector<akte::Rechnungsjahr> jahre;
    {
        const S s(m.cdsRechLegung);
        const int id = s.spalte({"ID"}), bid = s.spalte({"BetreuteID"}), jahr = s.spalte({"Jahr"}),
                  ein = s.spalte({"Einnahmen"}), aus = s.spalte({"Ausgaben"}), anf = s.spalte({"Anfangsbestand"}),
                  kon = s.spalte({"Konten"}), bar = s.spalte({"Bargeld"}), wp = s.spalte({"Wertpapiere"}),
                  gr = s.spalte({"Grundstücke"});
        lesen(m.cdsRechLegung, betreuteId, bid, jahre, [&](const RowTable &t, size_t r) {
            akte::Rechnungsjahr w;
            w.id = S::zahl(t, r, id);
            w.betreuteId = S::zahl(t, r, bid);
            // The year is optional: a record without a year is kept, but it takes part in the
            // "most recent year" choice below only as described there.
            w.jahr = S::zahlOderNichts(t, r, jahr);
            w.einnahmen = S::geld(t, r, ein);
            w.ausgaben = S::geld(t, r, aus);
            w.anfangsbestand = S::geld(t, r, anf);
            w.konten = S::geld(t, r, kon);
            w.bargeld = S::geld(t, r, bar);
            w.wertpapiere = S::geld(t, r, wp);
            w.grundstuecke = S::geld(t, r, gr);
            return w;
        });
    }

    // The calculated figures as the dataset calculates them now: what it stores of them
    // dates from the record's last change, before the accounts changed since.
    QHash<int, int> juengstes; // ward -> its most recent year
    // Finds each ward's highest year. The default of `value` is the record's own year, so the
    // first year seen starts the maximum. Example: ward 5 with records 2021, 2023 and one without
    // year gives juengstes[5] == 2023.
    for (const akte::Rechnungsjahr &w : std::as_const(jahre))
        if (w.jahr)
            juengstes[w.betreuteId] = std::max(juengstes.value(w.betreuteId, *w.jahr), *w.jahr);
    QHash<int, akte::Geld> summen; // ward -> the total of its stored accounts
    for (akte::Rechnungsjahr &w : jahre) {
        std::optional<akte::Geld> kontenJetzt;
        // A record without year is the most recent only while its ward has no year at all.
        const auto j = juengstes.constFind(w.betreuteId);
        // Continuing the example: the 2023 record gets the current total, while 2021 and the
        // yearless record do not. A yearless record qualifies only when its ward has no year at
        // all, and two records of the same top year both qualify. Records with ward 0 or less
        // never get the current total.
        if (w.betreuteId > 0 && (j == juengstes.cend() || (w.jahr && *w.jahr >= *j))) {
            // The total is computed once per ward and cached, so a ward with many years calls
            // SummeKontenDesBetreuten only once.
            if (!summen.contains(w.betreuteId))
                summen.insert(w.betreuteId, SummeKontenDesBetreuten(w.betreuteId));
            // A total for which istNull holds is not passed on, so jahrBerechnen then gets no
            // current figure for that ward.
            if (const akte::Geld summe = summen.value(w.betreuteId); !summe.istNull())
                kontenJetzt = summe;
        }
        // Every record is recalculated; those not chosen above get std::nullopt as the current
        // account figure.
        akte::jahrBerechnen(w, kontenJetzt);
    }

    return jahre;
}

akte::Bestand StammdatenLesen(const TDataModule3 &m, int betreuteId) {
    akte::Bestand b;
    betreuteLesen(m, betreuteId, b.betreute);
    gerichtsaktenLesen(m, betreuteId, b.gerichtsakten);
    wohnorteLesen(m, betreuteId, b.wohnorte);
    return b;
}

akte::Bestand AkteLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    // The master data comes first and is then extended in place, so a change to StammdatenLesen
    // also changes what AkteLesen returns.
    akte::Bestand b = StammdatenLesen(m, betreuteId);
    {
        const S s(m.cdsFinanzen);
        const int id = s.spalte({"FinanzenID"}), bid = s.spalte({"BetreuteID"}), bank = s.spalte({"BankName"}),
                  verw = s.spalte({"KtoVerwaltung"}), einw = s.spalte({"EinwVorbehalt"});
        lesen(m.cdsFinanzen, betreuteId, bid, b.finanzen, [&](const RowTable &t, size_t r) {
            akte::Finanzangaben w;
            w.id = S::zahl(t, r, id);
            w.betreuteId = S::zahl(t, r, bid);
            w.bank = S::klartext(t, r, bank);
            w.kontoverwaltung = S::klartext(t, r, verw);
            // The consent reservation is set only when the column exists and the cell holds a
            // value; otherwise it keeps its default, distinct from an explicit false.
            if (einw >= 0 && !t.isNull(r, einw))
                w.einwilligungsvorbehalt = S::wahr(t, r, einw);
            return w;
        });
    }

    b.konten = KontenLesen(m, betreuteId);
    b.salden = KontoSaldenLesen(m, betreuteId);

    b.buchungen = BuchungenLesen(m, betreuteId);

    b.rechnungsjahre = RechnungsjahreLesen(m, betreuteId);

    b.vermoegen = VermoegenLesen(m, betreuteId);

    {
        const S s(m.cdsBericht);
        const int id = s.spalte({"BetrichtID"}), bid = s.spalte({"BetreuteID"}), fin = s.spalte({"Finanzen"}),
                  sonst = s.spalte({"Sonstiges"}), ges = s.spalte({"Gesundheit"}), sit = s.spalte({"Situation"});
        lesen(m.cdsBericht, betreuteId, bid, b.berichte, [&](const RowTable &t, size_t r) {
            akte::Berichtsnotiz w;
            w.id = S::zahl(t, r, id);
            w.betreuteId = S::zahl(t, r, bid);
            w.finanzen = S::text(t, r, fin);
            w.sonstiges = S::text(t, r, sonst);
            w.gesundheit = S::text(t, r, ges);
            w.situation = S::text(t, r, sit);
            return w;
        });
    }
    return b;
}

QVector<akte::Konto> KontenLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QVector<akte::Konto> konten;
    const S s(m.cdsKonten);
    const int id = s.spalte({"KontoID"}), bid = s.spalte({"BetreuteID"}), art = s.spalte({"KontoArt"}),
              inst = s.spalte({"Kreditinstitut"}), iban = s.spalte({"IBAN"}), stand = s.spalte({"KontoStand"}),
              tag = s.spalte({"Stichtag"});
    lesen(m.cdsKonten, betreuteId, bid, konten, [&](const RowTable &t, size_t r) {
        akte::Konto w;
        w.id = S::zahl(t, r, id);
        w.betreuteId = S::zahl(t, r, bid);
        w.art = S::text(t, r, art);
        w.kreditinstitut = S::text(t, r, inst);
        w.iban = S::klartext(t, r, iban);
        w.stand = S::geld(t, r, stand);
        w.stichtag = S::datum(t, r, tag);
        return w;
    });
    // Bank names come from KontoBanken keyed by account ID; an account missing there gets an empty
    // name, QHash::value's default.
    const QHash<int, QString> banken = KontoBanken(m);
    for (akte::Konto &k : konten)
        k.bank = banken.value(k.id);
    return konten;
}

QVector<akte::Buchung> BuchungenLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QVector<akte::Buchung> buchungen;
    // Without a booking protocol there are no bookings, and zuordnungLesen is not reached.
    if (!m.cdsBuchgProtok)
        return buchungen;
    // The booking protocol carries the ward's key in RechnungID. The key is looked at
    // first: a ward's bookings are a small part of all.
    const S s(m.cdsBuchgProtok);
    // Each spalte call lists alternative column names, so the reader works with either spelling of
    // the ward key and of the date column.
    const int id = s.spalte({"ID"}), bid = s.spalte({"RechnungID", "BetreuteID"}),
              dat = s.spalte({"Datum", "Buchungsdatum"}), art = s.spalte({"Art"}), ein = s.spalte({"Einnahme"}),
              aus = s.spalte({"Ausgabe"}), beleg = s.spalte({"BelegNr"}), text = s.spalte({"Text"});
    m.cdsBuchgProtok->forEachStored([&](const RowTable &t, size_t r) {
        const int ward = S::zahl(t, r, bid);
        if (!akte::gehoertZu(ward, betreuteId))
            return;
        akte::Buchung w;
        w.id = S::zahl(t, r, id);
        w.betreuteId = ward;
        w.datum = S::zeitpunkt(t, r, dat);
        w.art = S::text(t, r, art);
        // An empty income or expense cell becomes a zero amount, so every booking carries both
        // figures.
        w.einnahme = S::geld(t, r, ein).value_or(akte::Geld());
        w.ausgabe = S::geld(t, r, aus).value_or(akte::Geld());
        w.belegNr = S::text(t, r, beleg);
        w.text = S::text(t, r, text);
        buchungen.append(std::move(w));
    });
    // The side tables are joined only after all of the ward's bookings are collected, because the
    // ID index is built from the finished vector.
    zuordnungLesen(m, buchungen);
    return buchungen;
}

QVector<akte::Vermoegenswert> VermoegenLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QVector<akte::Vermoegenswert> werte;
    const S s(m.cdsVermoegen);
    const int id = s.spalte({"ID"}), bid = s.spalte({"BetreuteID"}), art = s.spalte({"Art"}),
              bez = s.spalte({"Bezeichnung"}), betrag = s.spalte({"Betrag"}), besch = s.spalte({"Beschreibung"});
    lesen(m.cdsVermoegen, betreuteId, bid, werte, [&](const RowTable &t, size_t r) {
        akte::Vermoegenswert w;
        w.id = S::zahl(t, r, id);
        w.betreuteId = S::zahl(t, r, bid);
        w.art = S::text(t, r, art);
        w.bezeichnung = S::text(t, r, bez);
        w.betrag = S::geld(t, r, betrag);
        w.beschreibung = S::text(t, r, besch);
        return w;
    });
    return werte;
}

// Returns the default total when there is no global module, or when its accounts dataset is closed
// or holds no record; otherwise it reads the accounts through KontenLesen for `betreuteId` and
// totals them.
akte::KontenSumme KontenSummeFuerBetreute(int betreuteId) {
    const Dataset *konten = DataModule3 ? DataModule3->cdsKonten : nullptr;
    if (!konten || !konten->isActive() || konten->isEmpty())
        return {};
    return akte::kontenSumme(KontenLesen(*DataModule3, betreuteId), betreuteId);
}

akte::Briefkopf BriefkopfLesen(const TDataModule3 &m, int betreuteId) {
    akte::Briefkopf k;
    if (betreuteId > 0) {
        QVector<akte::Betreuter> betreute;
        betreuteLesen(m, betreuteId, betreute);
        if (!betreute.isEmpty())
            k.betreute = betreute.constFirst();
        // The ward's own court record; one naming no ward belongs to none.
        QVector<akte::Gerichtsakte> akten;
        gerichtsaktenLesen(m, betreuteId, akten);
        // Takes the first court record that names this ward, skipping the records naming no ward
        // that `lesen` also returns; without one, `gericht` keeps its default.
        for (const akte::Gerichtsakte &g : std::as_const(akten))
            if (g.betreuteId == betreuteId) {
                k.gericht = g;
                break;
            }
    } else if (const Dataset *ds = m.cdsBetreute; ds && ds->isActive() && !ds->isEmpty()) {
        // A ward record without a key keeps its name on paper; nothing else belongs to it.
        const Field *id = ds->findField(QStringLiteral("BetreuteID"));
        const Field *geboren = ds->findField(QStringLiteral("Geburtstag"));
        // Name and birthday are taken only when the current record has no key field or its key is
        // null; a keyed current record leaves the ward part empty.
        if (!id || id->isNull()) {
            k.betreute.vorname = aktuellerText(ds, "Vorname");
            k.betreute.nachname = aktuellerText(ds, "Nachname");
            if (geboren && !geboren->isNull())
                k.betreute.geburtstag = geboren->asDate();
        }
    }
    akte::Betreuerangaben &b = k.betreuer;
    // The guardian's address comes from the profile's current record and the bank and tax data
    // from the login's; a closed or empty dataset gives blanks through aktuellerText.
    const Dataset *profil = m.cdsUserDat, *login = m.cdsLogin;
    b.vorname = aktuellerText(profil, "Vorname");
    b.nachname = aktuellerText(profil, "Nachname");
    b.strasse = aktuellerText(profil, "Strasse");
    b.plz = aktuellerText(profil, "PLZ");
    b.ort = aktuellerText(profil, "Ort");
    b.telefon = aktuellerText(profil, "Telefon");
    b.mobil = aktuellerText(profil, "Mobil");
    b.fax = aktuellerText(profil, "Fax");
    b.bank = aktuellerText(login, "Bank");
    b.iban = aktuellerText(login, "IBAN");
    b.bic = aktuellerText(login, "BIC");
    b.steuerNummer = aktuellerText(login, "SteuerNR");
    b.steuerId = aktuellerText(login, "SteuerID");
    return k;
}

akte::Bestand AkteLesen(int betreuteId) {
    return DataModule3 ? AkteLesen(*DataModule3, betreuteId) : akte::Bestand();
}

// Reads the whole case, bookings and years included, although only assets, accounts and residences
// feed the calculation.
akte::Vermoegen VermoegenFuerBetreute(int betreuteId) {
    const akte::Bestand b = AkteLesen(betreuteId);
    return akte::vermoegenBerechnen(b.vermoegen, b.konten, b.wohnorte, betreuteId);
}

// The contact log and the deadlines have files of their own (kontaktdaten.h).
QVector<akte::Kontakt> KontakteLesen(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QVector<akte::Kontakt> r;
    const Dataset *ds = KontakteDataset(m);
    // A closed contacts dataset gives no contacts, in addition to the missing dataset that `lesen`
    // already handles.
    if (!ds || !ds->isActive())
        return r;
    const S s(ds);
    const int id = s.spalte({"KontaktID"}), bt = s.spalte({"BetreuteID"}), zp = s.spalte({"Zeitpunkt"}),
              art = s.spalte({"Art"}), mit = s.spalte({"MitWem"}), ort = s.spalte({"Ort"}), dauer = s.spalte({"Dauer"}),
              km = s.spalte({"Kilometer"}), notiz = s.spalte({"Notiz"});
    lesen(ds, betreuteId, bt, r, [&](const RowTable &t, size_t z) {
        akte::Kontakt k;
        k.id = S::zahl(t, z, id);
        k.betreuteId = S::zahl(t, z, bt);
        k.zeitpunkt = S::zeitpunkt(t, z, zp);
        k.art = S::text(t, z, art).trimmed();
        k.mit = S::text(t, z, mit);
        k.ort = S::text(t, z, ort);
        k.notiz = S::text(t, z, notiz);
        // The duration stays empty when the cell is null, so "no duration" differs from zero
        // minutes.
        k.dauerMinuten = S::zahlOderNichts(t, z, dauer);
        double d = 0;
        // Kilometres are set only when the column exists, the cell is not null and the value reads
        // as a number; otherwise `kilometer` keeps its default.
        if (km >= 0 && !t.isNull(z, km) && t.readDouble(z, km, d))
            k.kilometer = d;
        return k;
    });
    return r;
}

QDate LetzterBerichtAm(const TDataModule3 &m, int betreuteId) {
    using S = Spalten;
    QDate letzter;
    const Dataset *ds = m.cdsFristen;
    // No dataset, a closed one or a missing ward key gives an invalid date.
    if (!ds || !ds->isActive() || betreuteId <= 0)
        return letzter;
    const S s(ds);
    const int bt = s.spalte({"BetreuteID"}), art = s.spalte({"Art"}), erl = s.spalte({"Erledigt"});
    ds->forEachStored([&](const RowTable &t, size_t z) {
        // Exact match, not akte::gehoertZu: deadlines naming no ward never count as this ward's
        // report.
        if (S::zahl(t, z, bt) != betreuteId)
            return;
        const auto a = FristArtAusSchluessel(S::text(t, z, art));
        if (a == FristArt::Anfangsbericht || a == FristArt::Jahresbericht)
            letzter = qMax(letzter, S::datum(t, z, erl));
    });
    return letzter;
}
