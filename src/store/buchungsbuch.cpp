/*
 * Booking data is spread over the booking protocol (cdsBuchgProtok) and a ledger dataset keyed by
 * BuchungID. The ledger holds each booking's account, category, transfer flag, counter-booking and
 * counter IBAN. Reads scan stored rows without moving cursors, and writes go through
 * zeileSchreiben, which edits the booking's ledger row or appends one. Before an account is set or
 * a booking is posted, HandkassePruefen compares the cash book as stored with how it would be and
 * refuses a change that makes it worse. An account chosen for an unposted booking waits in a
 * protocol property until NeueBuchungKontoUebernehmen writes it to the ledger.
 */
#include "buchungsbuch.h"

#include "aktenlesen.h"
#include "buchungszuordnung.h"
#include "datamodule.h"

#include "akte/abrechnung.h"
#include "akte/handkasse.h"
#include "basis/apperror.h"
#include "dataset/ladefehler.h"
#include "dataset/dataset.h"
#include "dataset/fieldtypes.h"
#include "dataset/rowtable.h"

#include <QPointer>
#include <algorithm>

namespace {

// Integer cells are read first, and a float cell is truncated, so 12.9 gives 12. A missing column
// or an unreadable cell gives 0.
int zahlIn(const RowTable &t, size_t r, int c) {
    qint64 v = 0;
    if (c >= 0 && t.readInt(r, c, v))
        return int(v);
    double d = 0;
    return c >= 0 && t.readDouble(r, c, d) ? int(d) : 0;
}

QString textIn(const RowTable &t, size_t r, int c) {
    QStringView v;
    return c >= 0 && t.textView(r, c, v) ? v.toString() : QString();
}

// The ward key of a stored booking; nullopt when the protocol holds no such ID.
std::optional<int> betreuterDerBuchung(const TDataModule3 &m, int buchungId) {
    const Dataset *bp = m.cdsBuchgProtok;
    if (!bp || buchungId <= 0)
        return std::nullopt;
    // In the protocol, the ward key is held in RechnungID.
    const int cId = bp->findFieldDef(QStringLiteral("ID"));
    const int cWard = bp->findFieldDef(QStringLiteral("RechnungID"));
    std::optional<int> ward;
    bp->forEachStored([&](const RowTable &t, size_t r) {
        // The first row with the ID wins, although the scan still visits every row.
        if (!ward && zahlIn(t, r, cId) == buchungId)
            ward = zahlIn(t, r, cWard);
    });
    return ward;
}

// The ledger's dataset open, its cursor on the booking's row (false when none).
Dataset *zuordnungen(TDataModule3 &m) {
    Dataset *z = BuchungsZuordnungDataset(m);
    if (!z)
        throw AppError(QStringLiteral("Die Zuordnung der Buchungen ist nicht verfügbar."));
    if (!z->isActive())
        z->createDataSet();
    return z;
}

bool aufZeile(Dataset *z, int buchungId) { return z->locate(QStringLiteral("BuchungID"), buchungId); }

// Without `neu`, an existing row is edited, so a booking keeps a single ledger row; `neu` skips
// the lookup. Any failure while setting fields or posting cancels and rethrows.
void zeileSchreiben(Dataset *z, int buchungId, const Zuordnung &w, bool neu = false) {
    if (!neu && aufZeile(z, buchungId)) {
        z->edit();
    } else {
        z->append();
        z->fieldByName(QStringLiteral("BuchungID"))->setValue(buchungId);
    }
    try {
        // Account and counter-booking keys of zero or below are stored as null.
        z->fieldByName(QStringLiteral("KontoID"))->setValue(w.kontoId > 0 ? QVariant(w.kontoId) : QVariant());
        z->fieldByName(QStringLiteral("Kategorie"))->setValue(w.kategorie.trimmed());
        z->fieldByName(QStringLiteral("Umbuchung"))->setValue(w.umbuchung);
        z->fieldByName(QStringLiteral("GegenBuchungID"))
            ->setValue(w.gegenbuchungId > 0 ? QVariant(w.gegenbuchungId) : QVariant());
        // GegenIBAN is set only when the column exists.
        if (Field *f = z->findField(QStringLiteral("GegenIBAN")))
            f->setValue(w.gegenIban);
        z->post();
    } catch (...) {
        z->cancel();
        throw;
    }
}

const akte::Konto *kontoMitId(const QVector<akte::Konto> &konten, int id) {
    for (const akte::Konto &k : konten)
        if (k.id == id)
            return &k;
    return nullptr;
}

} // namespace

// The ward is found first so that AkteLesen reads only that ward's records.
std::optional<akte::Buchung> BuchungLesen(const TDataModule3 &m, int buchungId) {
    const std::optional<int> ward = betreuterDerBuchung(m, buchungId);
    if (!ward)
        return std::nullopt;
    // A booking naming no ward is read with every ward's records.
    const akte::Bestand b = AkteLesen(m, *ward > 0 ? *ward : 0);
    for (const akte::Buchung &w : b.buchungen)
        if (w.id == buchungId)
            return w;
    return std::nullopt;
}

// When several ledger rows name the booking, the last stored one wins. If none does, the Zuordnung
// stays empty.
Zuordnung ZuordnungLesen(const TDataModule3 &m, int buchungId) {
    Zuordnung w;
    const Dataset *z = BuchungsZuordnungDataset(m);
    if (!z || buchungId <= 0)
        return w;
    const int bu = z->findFieldDef(QStringLiteral("BuchungID")), ko = z->findFieldDef(QStringLiteral("KontoID")),
              ka = z->findFieldDef(QStringLiteral("Kategorie")), um = z->findFieldDef(QStringLiteral("Umbuchung")),
              ge = z->findFieldDef(QStringLiteral("GegenBuchungID")), gi = z->findFieldDef(QStringLiteral("GegenIBAN"));
    z->forEachStored([&](const RowTable &t, size_t r) {
        if (zahlIn(t, r, bu) != buchungId)
            return;
        w.kontoId = zahlIn(t, r, ko);
        w.kategorie = textIn(t, r, ka).trimmed();
        bool b = false;
        w.umbuchung = um >= 0 && t.readBool(r, um, b) && b;
        w.gegenbuchungId = zahlIn(t, r, ge);
        w.gegenIban = textIn(t, r, gi).trimmed();
    });
    return w;
}

BuchungsErgebnis ZuordnungSetzen(TDataModule3 &m, int buchungId, const Zuordnung &neu) {
    std::optional<akte::Buchung> b = BuchungLesen(m, buchungId);
    if (!b)
        return BuchungsErgebnis::Fehler(QStringLiteral("Die Buchung ist nicht (mehr) vorhanden. Bitte speichern Sie "
                                                       "eine neue Buchung zuerst."));
    // The account must be among those KontenLesen returns for the ward. When both sides carry a
    // ward key, the keys must match.
    if (neu.kontoId > 0) {
        const QVector<akte::Konto> konten = KontenLesen(m, b->betreuteId);
        const akte::Konto *k = kontoMitId(konten, neu.kontoId);
        if (!k || (b->betreuteId > 0 && k->betreuteId > 0 && k->betreuteId != b->betreuteId))
            return BuchungsErgebnis::Fehler(QStringLiteral("Das gewählte Konto gehört nicht zu diesem Betreuten."));
    }
    Zuordnung w = neu;
    w.kategorie = w.kategorie.trimmed();
    if (!w.kategorie.isEmpty()) {
        const std::optional<akte::Kategorie> k = KategorieFinden(m, w.kategorie);
        if (!k)
            return BuchungsErgebnis::Fehler(
                QStringLiteral("Die Kategorie „%1“ gibt es nicht. Bitte legen Sie sie zuerst an.").arg(w.kategorie));
        w.kategorie = k->name; // as the category list spells it
    }
    // This is a self-reference check; a counter-booking that does not exist is not checked here.
    if (w.gegenbuchungId == buchungId)
        return BuchungsErgebnis::Fehler(QStringLiteral("Eine Buchung kann nicht ihre eigene Gegenbuchung sein."));

    // The new account is checked with the booking placed on it (entfernt false). When the account
    // changes, the old account is then checked with the booking taken out (entfernt true).
    akte::Buchung danach = *b;
    danach.kontoId = w.kontoId;
    if (const std::optional<QString> fehler = HandkassePruefen(m, danach, false, true))
        return BuchungsErgebnis::Fehler(*fehler);
    // Leaving the cash book may take money out of it that later entries need.
    if (b->kontoId > 0 && b->kontoId != w.kontoId)
        if (const std::optional<QString> fehler = HandkassePruefen(m, *b, true, true))
            return BuchungsErgebnis::Fehler(*fehler);

    try {
        // zuordnungen throws when the ledger is unavailable, and that surfaces as a Fehler like
        // any write failure.
        zeileSchreiben(zuordnungen(m), buchungId, w);
    } catch (const std::exception &e) {
        return BuchungsErgebnis::Fehler(failureText(e));
    }
    return {};
}

// The row is always appended without a lookup, and exceptions reach the caller.
void NeueBuchungZuordnen(TDataModule3 &m, int buchungId, const Zuordnung &w) {
    zeileSchreiben(zuordnungen(m), buchungId, w, true);
}

// Only bookings with a non-empty IBAN are included; when a booking has several rows, insert keeps
// the last.
QHash<int, QString> GegenIbanDerBuchungen(const TDataModule3 &m) {
    QHash<int, QString> r;
    const Dataset *z = BuchungsZuordnungDataset(m);
    if (!z)
        return r;
    const int bu = z->findFieldDef(QStringLiteral("BuchungID")), gi = z->findFieldDef(QStringLiteral("GegenIBAN"));
    if (gi < 0)
        return r;
    z->forEachStored([&](const RowTable &t, size_t row) {
        const QString iban = textIn(t, row, gi).trimmed();
        if (!iban.isEmpty())
            r.insert(zahlIn(t, row, bu), iban);
    });
    return r;
}

// The first dataset with a load error gives its text, the ledger being checked before the
// receipts.
QString BuchungsbuchLadeFehler(const TDataModule3 &m) {
    for (const Dataset *ds : {BuchungsZuordnungDataset(m), BelegeDataset(m)})
        if (ds && !LadeFehler(*ds).isEmpty())
            return LadeFehler(*ds);
    return {};
}

// AppError is thrown while either file failed to load, so nothing is removed from an incomplete
// list.
void ZuordnungEntfernen(TDataModule3 &m, int buchungId) {
    if (const QString grund = BuchungsbuchLadeFehler(m); !grund.isEmpty())
        throw AppError(grund);
    Dataset *z = BuchungsZuordnungDataset(m);
    if (!z || !z->isActive() || buchungId <= 0)
        return;
    // The counter key is read before the rows go, since afterwards it cannot be found.
    const int gegen = ZuordnungLesen(m, buchungId).gegenbuchungId;
    // Every ledger row of the booking is removed. The counter-booking's back link is then cleared
    // only if it still points here.
    while (aufZeile(z, buchungId))
        z->remove();
    if (gegen > 0 && aufZeile(z, gegen)) {
        Field *f = z->fieldByName(QStringLiteral("GegenBuchungID"));
        if (f->asInteger() == buchungId) {
            z->edit();
            f->setValue(QVariant());
            z->post();
        }
    }
}

// The built-in categories come first. A stored name equal to one already listed, ignoring case, is
// skipped, so the first spelling wins. Any direction other than "Einnahme" (in any case) counts as
// Ausgabe.
QVector<akte::Kategorie> KategorienLesen(const TDataModule3 &m) {
    QVector<akte::Kategorie> liste = akte::standardKategorien();
    const Dataset *k = KategorienDataset(m);
    if (!k)
        return liste;
    const int na = k->findFieldDef(QStringLiteral("Name")), ri = k->findFieldDef(QStringLiteral("Richtung"));
    k->forEachStored([&](const RowTable &t, size_t r) {
        const QString name = textIn(t, r, na).trimmed();
        if (name.isEmpty())
            return;
        for (const akte::Kategorie &vorhanden : std::as_const(liste))
            if (vorhanden.name.compare(name, Qt::CaseInsensitive) == 0)
                return;
        const bool einnahme = textIn(t, r, ri).trimmed().compare(QLatin1String("Einnahme"), Qt::CaseInsensitive) == 0;
        liste.append({name, einnahme ? akte::Richtung::Einnahme : akte::Richtung::Ausgabe});
    });
    return liste;
}

std::optional<akte::Kategorie> KategorieFinden(const TDataModule3 &m, const QString &name) {
    // simplified() also collapses inner blanks, so " Miete  Neben " finds a stored "Miete Neben".
    const QString gesucht = name.simplified();
    if (gesucht.isEmpty())
        return std::nullopt;
    for (const akte::Kategorie &k : KategorienLesen(m))
        if (k.name.compare(gesucht, Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

BuchungsErgebnis KategorieHinzufuegen(TDataModule3 &m, const QString &name, akte::Richtung richtung) {
    const QString n = name.simplified();
    if (n.isEmpty())
        return BuchungsErgebnis::Fehler(QStringLiteral("Bitte geben Sie einen Namen für die Kategorie ein."));
    Dataset *k = KategorienDataset(m);
    if (!k)
        return BuchungsErgebnis::Fehler(QStringLiteral("Die Kategorien sind nicht verfügbar."));
    try {
        if (!k->isActive())
            k->createDataSet(); // refused while its file did not load
    } catch (const std::exception &e) {
        return BuchungsErgebnis::Fehler(failureText(e));
    }
    Field *fName = k->fieldByName(QStringLiteral("Name"));
    // The length is checked against the field's size, when one is set, before anything is
    // appended.
    if (fName->size() > 0 && n.size() > fName->size())
        return BuchungsErgebnis::Fehler(
            QStringLiteral("Der Name der Kategorie ist zu lang (höchstens %1 Zeichen).").arg(fName->size()));
    // Duplicates are refused ignoring case, including the no-category name.
    if (n.compare(akte::kOhneKategorie, Qt::CaseInsensitive) == 0 || KategorieFinden(m, n))
        return BuchungsErgebnis::Fehler(QStringLiteral("Die Kategorie „%1“ gibt es bereits.").arg(n));
    try {
        k->append();
        fName->setValue(n);
        k->fieldByName(QStringLiteral("Richtung"))
            ->setValue(richtung == akte::Richtung::Einnahme ? QStringLiteral("Einnahme") : QStringLiteral("Ausgabe"));
        k->post();
    } catch (const std::exception &e) {
        k->cancel();
        return BuchungsErgebnis::Fehler(failureText(e));
    }
    return {};
}

QStringList HandkassenUnterNull(const TDataModule3 &m) {
    // Ward 0 reads every ward. Bookings are grouped by account, and each cash account whose
    // bookings go below zero gives one message.
    const akte::Bestand bestand = AkteLesen(m, 0);
    QHash<int, QVector<akte::Buchung>> proKonto;
    for (const akte::Buchung &b : bestand.buchungen)
        if (b.kontoId > 0)
            proKonto[b.kontoId].append(b);
    QHash<int, QString> namen;
    for (const akte::Betreuter &b : bestand.betreute)
        namen.insert(b.id, (b.vorname.trimmed() + QLatin1Char(' ') + b.nachname.trimmed()).trimmed());
    QStringList meldungen;
    for (const akte::Konto &k : bestand.konten) {
        if (!k.istHandkasse())
            continue;
        if (const std::optional<akte::KassenFehlbetrag> f = akte::handkasseUnterNull(proKonto.value(k.id))) {
            // The label is the institution, or the account's kind when there is none, prefixed
            // with "first last: " when the ward is known.
            const QString name = k.kreditinstitut.trimmed().isEmpty() ? k.art.trimmed() : k.kreditinstitut.trimmed();
            const QString wer = namen.value(k.betreuteId);
            meldungen << akte::handkasseStandMeldung(wer.isEmpty() ? name : wer + QStringLiteral(": ") + name, *f);
        }
    }
    return meldungen;
}

// The stored bookings of one cash account are compared with the same bookings plus the batch. An
// unknown account, a non-cash account or an empty batch passes.
std::optional<QString> HandkasseNeueBuchungenPruefen(const TDataModule3 &m, int betreuteId, int kontoId,
                                                    const QVector<akte::Buchung> &neue) {
    const QVector<akte::Konto> konten = KontenLesen(m, betreuteId);
    const akte::Konto *k = kontoMitId(konten, kontoId);
    if (!k || !k->istHandkasse() || neue.isEmpty())
        return std::nullopt;
    QVector<akte::Buchung> vorher;
    for (const akte::Buchung &b : AkteLesen(m, betreuteId).buchungen)
        if (b.kontoId == kontoId)
            vorher.append(b);
    if (const std::optional<akte::KassenFehlbetrag> f = akte::handkasseVerschlechtert(vorher, vorher + neue))
        return akte::handkasseMeldung(*f);
    return std::nullopt;
}

std::optional<QString> HandkassePruefen(const TDataModule3 &m, const akte::Buchung &buchung, bool entfernt,
                                       bool nurZuordnung) {
    if (buchung.kontoId <= 0)
        return std::nullopt;
    const akte::Konto *k = nullptr;
    const QVector<akte::Konto> konten = KontenLesen(m, buchung.betreuteId);
    if (k = kontoMitId(konten, buchung.kontoId); !k || !k->istHandkasse())
        return std::nullopt;
    const akte::Bestand bestand = AkteLesen(m, buchung.betreuteId);
    // The cash book as stored and as it would be: refused is what makes some day worse,
    // so that a cash book stored below zero can still be mended.
    QVector<akte::Buchung> vorher, nachher;
    for (const akte::Buchung &b : bestand.buchungen) {
        if (b.kontoId != buchung.kontoId)
            continue;
        vorher.append(b);
        // The stored version of the booking (same positive id) is left out. Unless `entfernt` is
        // set, the given version is added, so an edited booking counts once.
        if (buchung.id <= 0 || b.id != buchung.id)
            nachher.append(b);
    }
    if (!entfernt)
        nachher.append(buchung);
    if (const std::optional<akte::KassenFehlbetrag> f = akte::handkasseVerschlechtert(vorher, nachher))
        return akte::handkasseMeldung(*f, nurZuordnung);
    return std::nullopt;
}

std::optional<Gegenbuchung> BarabhebungGegenbuchung(const TDataModule3 &m, int buchungId) {
    const std::optional<akte::Buchung> b = BuchungLesen(m, buchungId);
    // Only a transfer on a known, non-cash account, without a counter-booking and with more paid
    // out than in, qualifies. For example, Ausgabe 200.00 and Einnahme 0 give a betrag of 200.00.
    if (!b || !b->umbuchung || b->gegenbuchungId > 0 || b->kontoId <= 0)
        return std::nullopt;
    const akte::Geld betrag = b->ausgabe - b->einnahme;
    if (betrag <= akte::Geld())
        return std::nullopt;
    const QVector<akte::Konto> konten = KontenLesen(m, b->betreuteId);
    const akte::Konto *von = kontoMitId(konten, b->kontoId);
    if (!von || von->istHandkasse())
        return std::nullopt;
    // The first of the ward's cash accounts, in KontenLesen's order, receives the amount.
    for (const akte::Konto &k : konten) {
        if (!k.istHandkasse() || (b->betreuteId > 0 && k.betreuteId != b->betreuteId))
            continue;
        Gegenbuchung g;
        g.buchungId = buchungId;
        g.betreuteId = b->betreuteId;
        g.kontoId = k.id;
        g.datum = b->datum;
        g.betrag = betrag;
        g.text = QStringLiteral("Barabhebung");
        if (!b->text.trimmed().isEmpty())
            g.text += QStringLiteral(": ") + b->text.trimmed();
        g.belegNr = b->belegNr;
        return g;
    }
    return std::nullopt;
}

int GegenbuchungAnlegen(TDataModule3 &m, const Gegenbuchung &g) {
    // The proposal is worked out again. A withdrawal that already has a counter-booking, or a
    // proposal for a different cash account, returns 0 with nothing written.
    const std::optional<Gegenbuchung> nochOffen = BarabhebungGegenbuchung(m, g.buchungId);
    if (!nochOffen || nochOffen->kontoId != g.kontoId)
        return 0;
    Dataset *bp = m.cdsBuchgProtok;
    if (!bp || !bp->isActive())
        throw AppError(QStringLiteral("Das Buchungsprotokoll ist nicht geöffnet."));
    Dataset *z = zuordnungen(m);
    // The ledger row is read before any write, so it can be restored if linking fails.
    const Zuordnung vorher = ZuordnungLesen(m, g.buchungId);

    // A pending protocol record is posted first, and the cursor is remembered so it can return
    // after the append.
    if (bp->state() == DatasetState::Edit || bp->state() == DatasetState::Insert)
        bp->post();
    const Bookmark zurueck = bp->isEmpty() ? Bookmark() : bp->getBookmark();
    int neueId = 0;
    bp->append();
    try {
        Field *text = bp->fieldByName(QStringLiteral("Text"));
        Field *beleg = bp->fieldByName(QStringLiteral("BelegNr"));
        Field *art = bp->fieldByName(QStringLiteral("Art"));
        bp->fieldByName(QStringLiteral("RechnungID"))->setValue(g.betreuteId);
        bp->fieldByName(QStringLiteral("Datum"))->setValue(g.datum);
        // The cash book receives the withdrawn amount as income, with Ausgabe left null.
        bp->fieldByName(QStringLiteral("Einnahme"))->setValue(g.betrag.alsFliesskomma());
        bp->fieldByName(QStringLiteral("Ausgabe"))->setValue(QVariant());
        text->setValue(text->size() > 0 ? g.text.left(text->size()) : g.text);
        beleg->setValue(beleg->size() > 0 ? g.belegNr.left(beleg->size()) : g.belegNr);
        // Art is cut to the field size, or to 20 characters when no size is set.
        art->setValue(QStringLiteral("Umbuchung").left(art->size() > 0 ? art->size() : 20));
        bp->post();
        // The ID is read after post, from the record just added.
        neueId = bp->fieldByName(QStringLiteral("ID"))->asInteger();
    } catch (...) {
        bp->cancel();
        throw;
    }
    try {
        Zuordnung kasse;
        kasse.kontoId = g.kontoId;
        kasse.umbuchung = true;
        kasse.gegenbuchungId = g.buchungId;
        // The cash booking points back to the withdrawal, and then the withdrawal's row takes the
        // new key while its other values stay.
        zeileSchreiben(z, neueId, kasse);
        Zuordnung abhebung = vorher;
        abhebung.gegenbuchungId = neueId;
        zeileSchreiben(z, g.buchungId, abhebung);
    } catch (...) {
        // The entry goes again, so that no half transfer remains.
        try {
            ZuordnungEntfernen(m, neueId);
            if (bp->locate(QStringLiteral("ID"), neueId))
                bp->remove();
            zeileSchreiben(z, g.buchungId, vorher);
        } catch (...) {
        }
        // Errors from the undo are swallowed, and the original exception is rethrown.
        throw;
    }
    if (!zurueck.isNull() && bp->bookmarkValid(zurueck))
        bp->gotoBookmark(zurueck);
    return neueId;
}

namespace {

// The account chosen for the booking being entered, kept with the protocol until it is
// posted or cancelled.
constexpr const char *kNeueBuchungKonto = "kuravioNeueBuchungKonto";

// The result is 0 when no account was chosen or there is no protocol.
int neueBuchungKonto(const TDataModule3 &m) {
    return m.cdsBuchgProtok ? m.cdsBuchgProtok->property(kNeueBuchungKonto).toInt() : 0;
}

} // namespace

akte::Buchung AktuelleBuchung(const TDataModule3 &m) {
    akte::Buchung b;
    Dataset *bp = m.cdsBuchgProtok;
    // An unposted insert is read even when the protocol is empty.
    if (!bp || !bp->isActive() || (bp->isEmpty() && bp->state() != DatasetState::Insert))
        return b;
    const auto feld = [bp](const char *name) { return bp->findField(QString::fromLatin1(name)); };
    const auto geld = [](const Field *f) {
        return f && !f->isNull() ? akte::Geld::ausFliesskommaFeld(f->asFloat()) : akte::Geld();
    };
    if (const Field *f = feld("ID"); f && !f->isNull())
        b.id = f->asInteger();
    if (const Field *f = feld("RechnungID"); f && !f->isNull())
        b.betreuteId = f->asInteger();
    if (const Field *f = feld("Datum"); f && !f->isNull())
        b.datum = f->asDateTime();
    if (const Field *f = feld("Text"))
        b.text = f->asString();
    if (const Field *f = feld("BelegNr"))
        b.belegNr = f->asString();
    if (const Field *f = feld("Art"))
        b.art = f->asString();
    b.einnahme = geld(feld("Einnahme"));
    b.ausgabe = geld(feld("Ausgabe"));
    // A stored ID takes ledger values from ZuordnungLesen, while an insert without an ID takes
    // only the account waiting in the property.
    if (b.id > 0) {
        const Zuordnung z = ZuordnungLesen(m, b.id);
        b.kontoId = z.kontoId;
        b.kategorie = z.kategorie;
        b.umbuchung = z.umbuchung;
        b.gegenbuchungId = z.gegenbuchungId;
    } else if (bp->state() == DatasetState::Insert) {
        b.kontoId = neueBuchungKonto(m);
    }
    return b;
}

BuchungsErgebnis NeueBuchungKontoWaehlen(TDataModule3 &m, int kontoId) {
    Dataset *bp = m.cdsBuchgProtok;
    if (!bp || !bp->isActive() || bp->state() != DatasetState::Insert)
        return BuchungsErgebnis::Fehler(QStringLiteral("Es wird gerade keine neue Buchung erfasst."));
    akte::Buchung b = AktuelleBuchung(m);
    if (kontoId > 0) {
        const QVector<akte::Konto> konten = KontenLesen(m, b.betreuteId);
        const akte::Konto *k = kontoMitId(konten, kontoId);
        if (!k || (b.betreuteId > 0 && k->betreuteId > 0 && k->betreuteId != b.betreuteId))
            return BuchungsErgebnis::Fehler(QStringLiteral("Das gewählte Konto gehört nicht zu diesem Betreuten."));
    }
    b.kontoId = kontoId;
    // The record as entered is checked with the chosen account, and the choice is kept only if it
    // passes. kontoId 0 passes the check and clears the choice.
    if (const std::optional<QString> fehler = HandkassePruefen(m, b))
        return BuchungsErgebnis::Fehler(*fehler);
    m.cdsBuchgProtok->setProperty(kNeueBuchungKonto, kontoId);
    return {};
}

QSet<int> GespeicherteBuchungsIds(const TDataModule3 &m) {
    QSet<int> ids;
    const Dataset *bp = m.cdsBuchgProtok;
    if (!bp || !bp->isActive())
        return ids;
    const int id = bp->findFieldDef(QStringLiteral("ID"));
    bp->forEachStored([&](const RowTable &t, size_t r) { ids.insert(zahlIn(t, r, id)); });
    return ids;
}

void NeueBuchungKontoUebernehmen(TDataModule3 &m, int buchungId) {
    // The property is cleared on every call. The account is written only for a positive booking
    // key whose ledger row has no account yet.
    const int konto = neueBuchungKonto(m);
    if (m.cdsBuchgProtok)
        m.cdsBuchgProtok->setProperty(kNeueBuchungKonto, 0);
    if (konto > 0 && buchungId > 0 && ZuordnungLesen(m, buchungId).kontoId == 0) {
        Zuordnung z;
        z.kontoId = konto;
        zeileSchreiben(zuordnungen(m), buchungId, z, true);
    }
}

void BuchungsbuchPruefungEinrichten(TDataModule3 &m) {
    if (!m.cdsBuchgProtok)
        return;
    // The handler keeps a raw pointer, so the module must outlive the protocol's handler.
    TDataModule3 *modul = &m;
    // Before each post of the protocol, AppError is thrown for a booking whose cash book would get
    // worse.
    m.cdsBuchgProtok->beforePost = [modul](Dataset &) {
        const akte::Buchung b = AktuelleBuchung(*modul);
        if (b.kontoId <= 0)
            return; // a booking the ledger does not place on an account
        if (const std::optional<QString> fehler = HandkassePruefen(*modul, b))
            throw AppError(*fehler);
    };
}

const QHash<int, BuchungsAnzeige> &BuchungsAnzeigen(const TDataModule3 &m) {
    // One cache for the module in use; rebuilt when the ledger's or the accounts' records changed.
    struct Stand {
        // The module, both data versions and the map live in one static, shared by all callers.
        QPointer<TDataModule3> modul; // null once that module is gone, whatever comes at its address
        quint64 zuordnung = 0, konten = 0;
        QHash<int, BuchungsAnzeige> anzeigen;
    };
    static Stand stand;
    const Dataset *z = BuchungsZuordnungDataset(m);
    // A ledger or accounts dataset that is not open counts as version 0. A change of module or of
    // either version rebuilds the map, so a reference returned earlier holds only until the next
    // rebuild.
    const quint64 zv = z && z->isActive() ? z->dataVersion() : 0;
    const quint64 kv = m.cdsKonten && m.cdsKonten->isActive() ? m.cdsKonten->dataVersion() : 0;
    if (stand.modul.data() == &m && stand.zuordnung == zv && stand.konten == kv)
        return stand.anzeigen;
    stand = Stand{const_cast<TDataModule3 *>(&m), zv, kv, {}};
    QHash<int, QString> kontoNamen;
    for (const akte::Konto &k : KontenLesen(m, 0)) {
        // For example, the kind "Girokonto" with the institution "Stadtbank" gives "Girokonto
        // „Stadtbank“". An empty kind gives "Konto", and an institution equal to the kind is left
        // out.
        QString n = k.art.simplified().isEmpty() ? QStringLiteral("Konto") : k.art.simplified();
        if (const QString b = k.kreditinstitut.simplified(); !b.isEmpty() && b != k.art.simplified())
            n += QStringLiteral(" „") + b + QStringLiteral("“");
        kontoNamen.insert(k.id, n);
    }
    // Without an open ledger, the names are built but the map stays empty.
    if (!z || !z->isActive())
        return stand.anzeigen;
    const int bu = z->findFieldDef(QStringLiteral("BuchungID")), ko = z->findFieldDef(QStringLiteral("KontoID")),
              ka = z->findFieldDef(QStringLiteral("Kategorie")), um = z->findFieldDef(QStringLiteral("Umbuchung"));
    z->forEachStored([&](const RowTable &t, size_t r) {
        const int id = zahlIn(t, r, bu);
        if (id <= 0)
            return;
        BuchungsAnzeige a;
        const int konto = zahlIn(t, r, ko);
        a.konto = konto > 0 ? kontoNamen.value(konto) : QString();
        bool b = false;
        a.umbuchung = um >= 0 && t.readBool(r, um, b) && b;
        // A transfer shows the transfer category instead of its stored one.
        a.kategorie = a.umbuchung ? akte::kUmbuchung : textIn(t, r, ka).trimmed();
        stand.anzeigen.insert(id, a);
    });
    return stand.anzeigen;
}

// The rows shown (after the filter) are summed in cents, skipping rows that the cached ledger
// flags mark as transfers.
BuchungsSummen SummenDerAngezeigtenBuchungen(const TDataModule3 &m) {
    BuchungsSummen s;
    const Dataset *bp = m.cdsBuchgProtok;
    if (!bp || !bp->isActive())
        return s;
    const Field *id = bp->findField(QStringLiteral("ID")), *ein = bp->findField(QStringLiteral("Einnahme")),
                *aus = bp->findField(QStringLiteral("Ausgabe"));
    if (!ein || !aus)
        return s;
    const QHash<int, BuchungsAnzeige> &anzeigen = BuchungsAnzeigen(m);
    const int n = bp->shownCount();
    for (int r = 0; r < n; ++r) {
        // Without an ID field, no row is skipped.
        if (id && anzeigen.value(bp->valueAt(r, id).toInt()).umbuchung)
            continue;
        const QVariant e = bp->valueAt(r, ein), a = bp->valueAt(r, aus);
        if (!e.isNull())
            s.einnahmen += akte::Geld::ausFliesskommaFeld(e.toDouble());
        if (!a.isNull())
            s.ausgaben += akte::Geld::ausFliesskommaFeld(a.toDouble());
    }
    return s;
}
