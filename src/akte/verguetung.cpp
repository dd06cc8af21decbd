/*
 * Computes a professional guardian's fee for one ward over a billing period [von, bis].
 * VerguetungBerechnen first checks the period and the case dates. It then either hands a case paid
 * by the hour to nachStundenBerechnen or walks the billing months counted from the guardian's own
 * appointment. Each month takes its table from its first day and its residence and means from its
 * last day, is split at changes of Stufe or of the table's month bracket, and is grouped into
 * quarters built by quartalDaten. Every fault becomes a German message both in the result and in
 * the affected quarter, and a month or hour entry whose table, facts, Stufe, row or amount fails
 * is left out of the sums instead of stopping the run.
 */
#include "akte/verguetung.h"

#include <QRegularExpression>
#include <algorithm>

namespace akte {

QString datumText(QDate d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Accepts "h:mm" (minutes 00–59) or hours with up to two decimals after a comma or point. The
// decimals are padded to hundredths and rounded to the nearest minute, so "2,5" gives
// (50·60+50)/100 = 30, that is 150 minutes, and "1,33" gives 60 + 20 = 80.
std::optional<int> minutenAusText(const QString &text) {
    const QString t = text.trimmed();
    static const QRegularExpression uhr(QStringLiteral("^(\\d{1,4}):([0-5]\\d)$"));
    static const QRegularExpression dezimal(QStringLiteral("^(\\d{1,4})(?:[.,](\\d{1,2}))?$"));
    int minuten = -1;
    if (const QRegularExpressionMatch m = uhr.match(t); m.hasMatch()) {
        minuten = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    } else if (const QRegularExpressionMatch m = dezimal.match(t); m.hasMatch()) {
        const QString bruch = m.captured(2).leftJustified(2, QLatin1Char('0'));
        minuten = m.captured(1).toInt() * 60 + (bruch.toInt() * 60 + 50) / 100;
    }
    // Both no match (-1) and zero time such as "0:00" or "0,0" give none.
    if (minuten <= 0)
        return std::nullopt;
    return minuten;
}

// Minutes are padded to two digits, so 65 gives "1:05 Std.".
QString stundenText(int minuten) {
    return QStringLiteral("%1:%2 Std.").arg(minuten / 60).arg(minuten % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// The value of a history on a day: the last entry that began on or before it.
template <typename T>
const T *amTag(const std::vector<AbDatum<T>> &verlauf, QDate tag) {
    // Entries without a valid date are ignored, and a day before every entry gives null. On equal
    // start dates the later entry in the vector wins, because >= replaces the current hit.
    const AbDatum<T> *treffer = nullptr;
    for (const AbDatum<T> &e : verlauf)
        if (e.ab.isValid() && e.ab <= tag && (!treffer || e.ab >= treffer->ab))
            treffer = &e;
    return treffer ? &treffer->wert : nullptr;
}

// The guardian's Stufe on a day among the Stufen the table knows: a table of the
// former law looks only at the former tables A–C, the new one only at its Stufen.
const StufeAb *stufeAm(const std::vector<StufeAb> &stufen, const PauschalTabelle &t, QDate tag) {
    // Same rule as amTag, except that a Stufe the table does not know is passed over as if absent,
    // so an older Stufe the table knows can still apply.
    const StufeAb *treffer = nullptr;
    for (const StufeAb &s : stufen)
        if (s.ab.isValid() && s.ab <= tag && t.kennt(s.stufe) && (!treffer || s.ab >= treffer->ab))
            treffer = &s;
    return treffer;
}

// Month number n of a period that began with the event on `ereignis` (§§ 187 Abs. 1,
// 188 Abs. 2 and 3 BGB): month n runs from the day after ereignis + (n-1) months to
// ereignis + n months, the last day of a shorter month standing in for a missing day.
int monatNummer(QDate ereignis, QDate tag) {
    // Starts from the calendar month difference and corrects it in both directions. With ereignis
    // 31.01. and tag 01.03., n = 2: ereignis + 1 month is the last day of February, before tag,
    // and ereignis + 2 months (31.03.) is not before it. With tag 28.02. of a common year, n = 1.
    int n = std::max(1, (tag.year() - ereignis.year()) * 12 + tag.month() - ereignis.month());
    while (ereignis.addMonths(n) < tag)
        ++n;
    while (n > 1 && ereignis.addMonths(n - 1) >= tag)
        --n;
    return n;
}

// A month counts as 30 days (§ 191 BGB); the share rounds as every share (Geld::anteil).
// None: beyond what cents in 64 bits hold.
std::optional<Geld> nachTagen(Geld monatsbetrag, int tage) { return monatsbetrag.anteil(tage, 30); }

QString zuGross() { return QStringLiteral("der Betrag ist größer, als das Programm rechnen kann."); }

QString monatText(int n, QDate von, QDate bis) {
    return QStringLiteral("Abrechnungsmonat %1 (%2–%3)").arg(n).arg(datumText(von), datumText(bis));
}

// A claim not made within this many months after it arose lapses (§ 15 Abs. 3 VBVG).
constexpr int kErlischtNachMonaten = 15;

// Quarter k of the billing months counted from the own appointment `A`: § 14 claimable
// once the period has ended; § 15 Abs. 3 lost 15 months later.
Abrechnungsquartal quartalDaten(QDate A, QDate amtsende, int k) {
    // For A = 15.01.2026 and k = 1 this gives 16.01.–15.04.2026, claimable after 15.04.2026 and
    // lapsing after 15.07.2027. An earlier end of office shortens bis and moves both dates with
    // it.
    Abrechnungsquartal q;
    q.nummer = k;
    const Quartalsgrenzen g = quartalsGrenzen(A, k);
    q.von = g.von;
    q.bis = g.bis;
    if (amtsende.isValid())
        q.bis = std::min(q.bis, amtsende);
    q.entstehtMitAblauf = q.bis;
    q.erlischtMitAblauf = q.bis.addMonths(kErlischtNachMonaten);
    return q;
}

// The time of a case paid by the hour, by quarter, each day at the rate in force on it.
void nachStundenBerechnen(Verguetung &v, const VerguetungsFall &fall, QDate von, QDate bis,
                          const VerguetungsTabellen &tabellen) {
    v.hinweis = QStringLiteral("Diese Betreuung wird nach § 11 VBVG nach Zeitaufwand (Stunden) vergütet; "
                               "Fallpauschalen entstehen nicht.");
    // The quarters come from the appointment dates alone, so a quarter is listed even when no time
    // falls in it.
    v.quartale = Abrechnungsquartale(fall, von, bis);
    std::vector<StundenEintrag> eintraege = fall.stunden;
    // The stable sort keeps entries of the same day in their typed order, and the posts of that
    // day come out in that order.
    std::stable_sort(eintraege.begin(), eintraege.end(), [](const auto &x, const auto &y) { return x.tag < y.tag; });
    // Time outside the office belongs to no claim: said, not dropped.
    for (const StundenEintrag &e : eintraege)
        if (e.tag.isValid() && e.tag >= von && e.tag <= bis &&
            (e.tag < fall.eigeneBestellung || (fall.amtsende.isValid() && e.tag > fall.amtsende)))
            v.fehler << QStringLiteral("Zeitaufwand am %1: der Tag liegt außerhalb des Amtes (Bestellung am %2%3).")
                            .arg(datumText(e.tag), datumText(fall.eigeneBestellung),
                                 fall.amtsende.isValid() ? QStringLiteral(", Ende am ") + datumText(fall.amtsende)
                                                         : QString());
    // Each entry is tested against every quarter. Quarters neither overlap nor leave gaps (see
    // quartalsGrenzen), so an entry lands in at most one.
    for (Abrechnungsquartal &q : v.quartale) {
        for (const StundenEintrag &e : eintraege) {
            // Time on the day of the appointment itself goes with the first quarter.
            const QDate ab = q.nummer == 1 ? fall.eigeneBestellung : q.von;
            // Days before the appointment or after the end of office also fail this test: quarter
            // 1 starts at the appointment, and the last quarter's bis is capped at the end. Such
            // days therefore appear only in the message above.
            if (!e.tag.isValid() || e.tag < ab || e.tag > q.bis || e.tag < von || e.tag > bis)
                continue;
            // Each fault goes to the overall list and to this quarter, which makes the quarter
            // incomplete below. The entry is then skipped and adds nothing.
            const auto fehler = [&](const QString &was) {
                v.fehler << QStringLiteral("Zeitaufwand am %1: ").arg(datumText(e.tag)) + was;
                q.fehler << v.fehler.back();
            };
            // The rate table is chosen by the day of the work, so entries in one quarter may use
            // different tables.
            const StundenSaetze *saetze = tabellen.stundenSaetzeAm(e.tag);
            if (!saetze) {
                fehler(QStringLiteral("die Vergütungstabellen enthalten für diesen Tag keinen Stundensatz nach § 11 VBVG. "
                                      "Bitte tragen Sie die Stundensätze mit ihrer Quelle in den Vergütungstabellen ein."));
                continue;
            }
            // The guardian's rate key is the one in force on that day. Without a key, or with a
            // key the table lacks, the message lists the captions the table does know.
            const QString *schluessel = amTag(fall.stundensatz, e.tag);
            const StundenSatz *satz = schluessel ? saetze->satz(*schluessel) : nullptr;
            if (!satz) {
                QStringList bekannt;
                for (const StundenSatz &st : saetze->saetze)
                    bekannt << st.bezeichnung;
                fehler(QStringLiteral("der Stundensatz des Betreuers fehlt (Stundensätze „%1“: %2).")
                           .arg(saetze->name, bekannt.join(QStringLiteral(", "))));
                continue;
            }
            StundenPosten p;
            p.tag = e.tag;
            p.minuten = e.minuten;
            p.satz = satz->bezeichnung;
            p.jeStunde = satz->jeStunde;
            // The amount is the share minuten/60 of the hourly rate, so 90 minutes at 60,00 per
            // hour give 90,00. It is none when the result is beyond what Geld holds.
            const std::optional<Geld> betrag = satz->jeStunde.anteil(e.minuten, 60);
            if (!betrag) {
                fehler(zuGross());
                continue;
            }
            p.betrag = *betrag;
            // The rate's own source wins, and an empty one falls back to the source of the whole
            // rate table.
            p.quelle = satz->quelle.isEmpty() ? saetze->quelle : satz->quelle;
            q.summe += p.betrag;
            v.summe += p.betrag;
            v.stunden.push_back(std::move(p));
        }
        // A quarter is complete only when it lies wholly inside [von, bis] and none of its entries
        // failed. A quarter cut by the period's edges stays incomplete even without faults.
        q.vollstaendig = q.von >= von && q.bis <= bis && q.fehler.isEmpty();
    }
}

} // namespace

Quartalsgrenzen quartalsGrenzen(QDate bestellt, int k) {
    // Quarters join without gap or overlap. For 31.01.2026, k = 1 runs 01.02.–30.04.2026, because
    // QDate::addMonths takes the last day of April; k = 2 starts the day after, on 01.05., and
    // ends on 31.07.2026.
    return {bestellt.addMonths(3 * (k - 1)).addDays(1), bestellt.addMonths(3 * k)};
}

std::vector<Abrechnungsquartal> Abrechnungsquartale(const VerguetungsFall &fall, QDate von, QDate bis) {
    std::vector<Abrechnungsquartal> liste;
    const QDate A = fall.eigeneBestellung;
    if (!A.isValid() || !von.isValid() || !bis.isValid() || von > bis)
        return liste;
    // Starts one quarter before the one the month difference suggests, never below 1, so a quarter
    // reaching into von is not missed. With A = 15.01.2026 and von = 01.01.2027, k = 12/3 − 1 = 3.
    // Quarter 3 (16.07.–15.10.2026) ends before von and is dropped, and quarter 4
    // (16.10.2026–15.01.2027) is kept.
    int k = std::max(1, ((von.year() - A.year()) * 12 + von.month() - A.month()) / 3 - 1);
    for (;; ++k) {
        const Abrechnungsquartal q = quartalDaten(A, fall.amtsende, k);
        // Stops at the first quarter that starts after bis or after the end of office.
        // quartalDaten has already cut the last kept quarter's bis at that end.
        if (q.von > bis || (fall.amtsende.isValid() && q.von > fall.amtsende))
            break;
        if (q.bis >= von)
            liste.push_back(q);
    }
    return liste;
}

Verguetung VerguetungBerechnen(const VerguetungsFall &fall, QDate von, QDate bis, const VerguetungsTabellen &tabellen) {
    Verguetung v;
    // Range errors return at once. The case checks below are all collected first, so several
    // missing dates are reported together.
    if (!von.isValid() || !bis.isValid()) {
        v.fehler << QStringLiteral("Der Abrechnungszeitraum braucht einen Beginn und ein Ende.");
        return v;
    }
    if (von > bis) {
        v.fehler << QStringLiteral("Der Abrechnungszeitraum ist ungültig: der Beginn (%1) liegt nach dem Ende (%2).")
                        .arg(datumText(von), datumText(bis));
        return v;
    }
    const QDate A = fall.eigeneBestellung, F = fall.erstbestellung;
    if (!A.isValid())
        v.fehler << QStringLiteral("Das Datum der eigenen Bestellung fehlt.");
    if (!F.isValid())
        v.fehler << QStringLiteral("Das Datum der ersten Bestellung im Verfahren fehlt.");
    if (A.isValid() && F.isValid() && F > A)
        v.fehler << QStringLiteral("Die erste Bestellung im Verfahren (%1) liegt nach der eigenen Bestellung (%2).")
                        .arg(datumText(F), datumText(A));
    if (A.isValid() && fall.amtsende.isValid() && fall.amtsende <= A)
        v.fehler << QStringLiteral("Das Ende des Amtes (%1) liegt nicht nach der eigenen Bestellung (%2).")
                        .arg(datumText(fall.amtsende), datumText(A));
    if (!v.ok())
        return v;
    // Cases of Sterilisation or Ergaenzungsbetreuung get no flat-fee months at all, only hour
    // posts.
    if (fall.nachStunden()) {
        nachStundenBerechnen(v, fall, von, bis, tabellen);
        return v;
    }

    const bool verhinderung = fall.sonderfall == Sonderfall::Verhinderungsbetreuung;
    // Month n runs from the day after A + (n−1) months to A + n months. The start value is one
    // below the month difference, at least 1, so the month overlapping von is reached, and months
    // that end before von are skipped below.
    int n = std::max(1, (von.year() - A.year()) * 12 + von.month() - A.month() - 1);
    for (;; ++n) {
        const QDate s = A.addMonths(n - 1).addDays(1);
        const QDate ende = A.addMonths(n);
        if (s > bis || (fall.amtsende.isValid() && s > fall.amtsende))
            break;
        if (ende < von)
            continue;
        const QDate e = fall.amtsende.isValid() ? std::min(ende, fall.amtsende) : ende;
        // Months 1–3 form quarter 1 and months 4–6 quarter 2. Months come in ascending order, so
        // each quarter is appended once, at its first month that reaches into the period.
        const int quartal = (n - 1) / 3 + 1;
        if (v.quartale.empty() || v.quartale.back().nummer != quartal)
            v.quartale.push_back(quartalDaten(A, fall.amtsende, quartal));
        Abrechnungsquartal &q = v.quartale.back();
        const QString wo = monatText(n, s, e);
        const auto fehler = [&](const QString &was) {
            v.fehler << wo + QStringLiteral(": ") + was;
            q.fehler << v.fehler.back();
        };

        // § 19: a billing month is paid by the law in force when it began.
        const PauschalTabelle *t = tabellen.tabelleAm(s);
        // Without a table the month is dropped. Its quarter, already appended, carries the message
        // and so stays incomplete.
        if (!t) {
            fehler(QStringLiteral("für einen am %1 begonnenen Monat gilt keine Vergütungstabelle.").arg(datumText(s)));
            continue;
        }
        // § 9 Abs. 4: residence and means at the month's end decide for the whole month.
        const Aufenthalt *aufenthalt = amTag(fall.aufenthalt, e);
        const Mittel *mittel = amTag(fall.mittel, e);
        // Both facts are checked before skipping, so a month lacking both reports both.
        if (!aufenthalt)
            fehler(QStringLiteral("der gewöhnliche Aufenthalt am %1 fehlt (stationäre Einrichtung oder andere Wohnform).")
                       .arg(datumText(e)));
        if (!mittel)
            fehler(QStringLiteral("die Vermögenslage am %1 fehlt (mittellos oder nicht mittellos).").arg(datumText(e)));
        if (!aufenthalt || !mittel)
            continue;

        // Other changes inside the month split it: a new bracket of the months counted
        // from the first appointment, a new Stufe.
        std::vector<QDate> teilAnfaenge{s};
        // A bracket starts on the first day of month monatVon counted from the first appointment
        // F. F = 10.03.2025 with monatVon = 13 gives 11.03.2026, which splits the billing month
        // 01.03.–31.03.2026 into 01.03.–10.03. and 11.03.–31.03.
        for (const PauschalZeile &z : t->zeilen) {
            const QDate d = F.addMonths(z.monatVon - 1).addDays(1);
            if (z.monatVon > 1 && d > s && d <= e)
                teilAnfaenge.push_back(d);
        }
        // Only Stufe changes the table knows split the month. A change on s itself needs no split,
        // because s already starts a part.
        for (const StufeAb &st : fall.stufen)
            if (st.ab > s && st.ab <= e && t->kennt(st.stufe))
                teilAnfaenge.push_back(st.ab);
        // Sorting and removing duplicates turns a bracket and a Stufe change on the same day into
        // a single boundary.
        std::sort(teilAnfaenge.begin(), teilAnfaenge.end());
        teilAnfaenge.erase(std::unique(teilAnfaenge.begin(), teilAnfaenge.end()), teilAnfaenge.end());

        Abrechnungsmonat m;
        m.nummer = n;
        m.von = s;
        m.bis = e;
        // Split months, months cut short by the end of office, and every month of a
        // Verhinderungsbetreuung are paid by days: each part gets tage/30 of its monthly amount.
        // In the example above the parts get 10/30 and 21/30.
        m.geteilt = teilAnfaenge.size() > 1 || e < ende || verhinderung;
        m.aufenthalt = *aufenthalt;
        m.mittel = *mittel;
        m.tabelle = t->name;
        m.quelle = t->quelle;
        bool gut = true;
        for (size_t i = 0; i < teilAnfaenge.size(); ++i) {
            MonatsTeil teil;
            teil.von = teilAnfaenge[i];
            teil.bis = i + 1 < teilAnfaenge.size() ? teilAnfaenge[i + 1].addDays(-1) : e;
            teil.tage = int(teil.von.daysTo(teil.bis)) + 1;
            // The Stufe and the month of the case are taken at each part's first day, so a part
            // has one Stufe and one bracket. A missing Stufe, row or amount drops the whole month,
            // not just the part.
            const StufeAb *stufe = stufeAm(fall.stufen, *t, teil.von);
            if (!stufe) {
                QStringList bekannt;
                for (const PauschalStufe &ps : t->stufen)
                    bekannt << ps.bezeichnung;
                fehler(QStringLiteral("die Vergütungsstufe des Betreuers am %1 fehlt (Tabelle „%2“: %3).")
                           .arg(datumText(teil.von), t->name, bekannt.join(QStringLiteral(", "))));
                gut = false;
                break;
            }
            // Counted from the first appointment in the case, not the guardian's own, so the
            // brackets run on across a change of guardian.
            const int dauer = monatNummer(F, teil.von);
            const PauschalZeile *z = t->zeile(stufe->stufe, dauer);
            if (!z) {
                fehler(QStringLiteral("die Tabelle „%1“ hat keinen Betrag für %2 im %3. Monat der Betreuung.")
                           .arg(t->name, t->bezeichnung(stufe->stufe))
                           .arg(dauer));
                gut = false;
                break;
            }
            teil.schluessel = QStringLiteral("%1 / %2 / %3 / %4 / %5")
                                  .arg(t->name, t->bezeichnung(stufe->stufe), z->monate(), text(*aufenthalt), text(*mittel));
            teil.monatsbetrag = z->fuer(*aufenthalt, *mittel);
            teil.quelle = z->quelle.isEmpty() ? t->quelle : z->quelle;
            teil.zitat = t->zitatFuer(stufe->stufe, z->nummer(*aufenthalt, *mittel));
            const std::optional<Geld> betrag = m.geteilt ? nachTagen(teil.monatsbetrag, teil.tage) : teil.monatsbetrag;
            if (!betrag) {
                fehler(zuGross());
                gut = false;
                break;
            }
            teil.betrag = *betrag;
            m.betrag += teil.betrag;
            m.teile.push_back(std::move(teil));
        }
        // A month with any failed part is left out entirely: it gets no entry in monate and adds
        // nothing to the sums.
        if (!gut)
            continue;
        // Each supplement valid on the month's first day is added. Only a cut by the end of office
        // or a Verhinderungsbetreuung prorates it over the days s..e; a split by Stufe or bracket
        // does not. With several supplements the amounts add up, but the name and source are those
        // of the last one.
        for (const Zuschlag &z : tabellen.zuschlaege) {
            if (!z.giltAm(s))
                continue;
            const bool anteilig = e < ende || verhinderung;
            const std::optional<Geld> betrag = anteilig ? nachTagen(z.jeMonat, int(s.daysTo(e)) + 1) : z.jeMonat;
            // An overflowing supplement is reported, but the month is still counted without it.
            if (!betrag) {
                fehler(zuGross());
                continue;
            }
            m.zuschlag += *betrag;
            m.zuschlagName = z.name;
            m.zuschlagQuelle = z.quelle;
        }
        m.betrag += m.zuschlag;
        v.summe += m.betrag;

        q.summe += m.betrag;
        // Each counted month of the quarter overwrites this, so the quarter keeps the means of its
        // last counted month.
        q.mittelAmEnde = m.mittel;
        v.monate.push_back(std::move(m));
    }
    // The completeness rule is the same as for hours: the quarter lies inside [von, bis] and
    // carries no messages.
    for (Abrechnungsquartal &q : v.quartale)
        q.vollstaendig = q.von >= von && q.bis <= bis && q.fehler.isEmpty();
    return v;
}

} // namespace akte
