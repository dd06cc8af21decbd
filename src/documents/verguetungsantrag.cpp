/*
 * Makes a guardian's remuneration claim for one accounting quarter. `VerguetungsantragErstellen`
 * reads the case and computes the quarter's remuneration, then rejects claims that are early,
 * overlapping or without recorded time. It then builds the letter with `VA_BriefKoerper`, writes
 * it and records the claim, so later number and overlap checks see it. Every way out, including
 * exceptions, ends in one call of `fertig`. On failure that call carries the reason after a fixed
 * first sentence.
 */
#include "verguetungsantrag.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "documents/briefsatz.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/datamodule.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

using akte::datumText;

// Only Antrag entries matching "V-yyyy-n" for `jahr` count, whichever ward they belong to. For
// example, V-2024-0003, V-2024-0012 and V-2023-0050 with jahr 2024 give "V-2024-0013". The field
// width pads to four digits but does not cut longer numbers.
QString VA_NaechsteNummer(const QList<VerguetungsAngabe> &angaben, int jahr) {
    static const QRegularExpression muster(QStringLiteral("^V-(\\d{4})-(\\d+)$"));
    int hoechste = 0;
    for (const VerguetungsAngabe &a : angaben) {
        if (a.art != VerguetungsArt::Antrag)
            continue;
        const QRegularExpressionMatch m = muster.match(a.wert);
        if (m.hasMatch() && m.captured(1).toInt() == jahr)
            hoechste = std::max(hoechste, m.captured(2).toInt());
    }
    return QStringLiteral("V-%1-%2").arg(jahr).arg(hoechste + 1, 4, 10, QLatin1Char('0'));
}

// Both ranges are closed, so sharing a single day counts as an overlap. An existing claim for
// 01.01.–31.03. and a new one for 31.03.–30.06. overlap. Entries lacking either date are never
// matched.
QList<VerguetungsAngabe> VA_Ueberschneidungen(const QList<VerguetungsAngabe> &angaben, int betreuteId, QDate von,
                                              QDate bis) {
    QList<VerguetungsAngabe> treffer;
    for (const VerguetungsAngabe &a : angaben)
        if (a.art == VerguetungsArt::Antrag && a.betreuteId == betreuteId && a.ab.isValid() && a.bis.isValid() &&
            a.ab <= bis && a.bis >= von)
            treffer << a;
    return treffer;
}

// The name is made safe for the file system; for example "Verguetungsantrag_V-2024-0013_" followed
// by the made-safe "Nachname_Vorname".
QString VA_BasisName(const AP_Werte &w, const QString &nummer) {
    return QStringLiteral("Verguetungsantrag_") + nummer + QLatin1Char('_')
           + AP_DateiNameSicher(w.betreuteNachname + QLatin1Char('_') + w.betreuteVorname);
}

QString VA_BriefKoerper(const AP_Werte &w, const VA_Antrag &a) {
    const QString links = QStringLiteral("left");
    QString s;
    const auto zeile = [&](const QString &text) { s += AP_OdtAbsatz(text, false, 10, links); };
    const auto fett = [&](const QString &text) { s += AP_OdtAbsatz(text, true, 10, links); };
    const auto klein = [&](const QString &text) { s += AP_OdtAbsatz(text, false, 8, links); };
    const auto leer = [&] { s += AP_OdtAbsatz({}, false, 10, links); };
    const auto euro = [](akte::Geld g) { return g.textMitEuro(); };

    s += AP_AbsenderAbsaetze(w);
    if (!w.absenderTelefon.isEmpty())
        zeile(QStringLiteral("Telefon: ") + w.absenderTelefon);
    leer();
    s += AP_GerichtAbsaetze(w);
    leer();
    zeile(QStringLiteral("Geschäftsnummer: ") + w.geschaeftsnummer);
    zeile(QStringLiteral("Antragsnummer: ") + a.nummer);
    leer();
    s += AP_OdtAbsatz(QStringLiteral("Vergütungsantrag"), true, 14, QStringLiteral("center"));
    leer();
    fett(QStringLiteral("In der Betreuungssache"));
    zeile(QStringLiteral("für: ") + w.betreuteName());
    if (!w.betreuteGeburtstag.isEmpty())
        zeile(QStringLiteral("geboren am: ") + w.betreuteGeburtstag);
    zeile(QStringLiteral("Betreuer/in: ") + w.absenderName());
    for (const akte::StufeAb &st : a.stufen) {
        QString entscheidung;
        if (!st.gericht.isEmpty() || !st.aktenzeichen.isEmpty())
            entscheidung = QStringLiteral(", festgestellt durch %1, Az. %2").arg(st.gericht, st.aktenzeichen);
        zeile(QStringLiteral("Vergütungsstufe/Tabelle %1 ab %2%3").arg(st.stufe, datumText(st.ab), entscheidung));
    }
    leer();
    QStringList quellen;
    // The hourly layout is chosen only when there are no months but some hours. When both are
    // empty, the monthly text is used and names months 0 to 0.
    if (a.monate.empty() && !a.stunden.empty()) {
        zeile(QStringLiteral("Hiermit beantrage ich nach § 11 VBVG die Festsetzung meiner Vergütung nach Zeitaufwand für den "
                             "Abrechnungszeitraum %1 bis %2:")
                  .arg(datumText(a.quartal.von), datumText(a.quartal.bis)));
        leer();
        for (const akte::StundenPosten &p : a.stunden) {
            zeile(QStringLiteral("%1: %2 × %3 je Stunde (%4) = %5")
                      .arg(datumText(p.tag), akte::stundenText(p.minuten), euro(p.jeStunde), p.satz, euro(p.betrag)));
            if (!quellen.contains(p.quelle))
                quellen << p.quelle;
        }
    } else {
        const int ersterMonat = a.monate.empty() ? 0 : a.monate.front().nummer;
        const int letzterMonat = a.monate.empty() ? 0 : a.monate.back().nummer;
        zeile(QStringLiteral("Hiermit beantrage ich nach §§ 8 ff., 14 VBVG die Festsetzung meiner Vergütung für den "
                             "Abrechnungszeitraum %1 bis %2 (Abrechnungsmonate %3 bis %4):")
                  .arg(datumText(a.quartal.von), datumText(a.quartal.bis))
                  .arg(ersterMonat)
                  .arg(letzterMonat));
        // With an own appointment and either no first appointment or the same date, one date is
        // named. With a different first appointment, both dates are named. Without an own
        // appointment, no sentence is printed.
        if (a.eigeneBestellung.isValid() && (!a.erstbestellung.isValid() || a.erstbestellung == a.eigeneBestellung))
            zeile(QStringLiteral("Die Abrechnungsmonate und die Dauer der Betreuung zählen ab meiner Bestellung am %1 "
                                 "(§ 9 VBVG).")
                      .arg(datumText(a.eigeneBestellung)));
        else if (a.eigeneBestellung.isValid())
            zeile(QStringLiteral("Die Abrechnungsmonate zählen ab meiner Bestellung am %1, die Dauer der Betreuung ab der "
                                 "ersten Bestellung im Verfahren am %2 (§ 9 VBVG).")
                      .arg(datumText(a.eigeneBestellung), datumText(a.erstbestellung)));
    }
    leer();
    QStringList zitate;
    for (const akte::Abrechnungsmonat &m : a.monate) {
        fett(QStringLiteral("Monat %1: %2 bis %3: %4")
                 .arg(m.nummer)
                 .arg(datumText(m.von), datumText(m.bis), euro(m.betrag)));
        for (const akte::MonatsTeil &t : m.teile) {
            // %3 occurs twice, so .arg(t.tage) fills both: "(10 Tage) … × 10 / 30". The amount
            // after "=" is the stored t.betrag and is not computed here.
            if (m.geteilt)
                zeile(QStringLiteral("    %1 bis %2 (%3 Tage): %4, %5 × %3 / 30 = %6")
                          .arg(datumText(t.von), datumText(t.bis))
                          .arg(t.tage)
                          .arg(t.schluessel, euro(t.monatsbetrag), euro(t.betrag)));
            else
                zeile(QStringLiteral("    %1: %2").arg(t.schluessel, euro(t.betrag)));
            // Sources and citations are kept once each, in first-seen order. The sources are
            // printed small at the very end.
            if (!quellen.contains(t.quelle))
                quellen << t.quelle;
            if (!t.zitat.isEmpty() && !zitate.contains(t.zitat))
                zitate << t.zitat;
        }
        // A surcharge's source serves both as a source line and as a legal-basis citation.
        if (!m.zuschlag.istNull()) {
            zeile(QStringLiteral("    %1: %2").arg(m.zuschlagName, euro(m.zuschlag)));
            if (!quellen.contains(m.zuschlagQuelle))
                quellen << m.zuschlagQuelle;
            if (!zitate.contains(m.zuschlagQuelle))
                zitate << m.zuschlagQuelle;
        }
    }
    if (!zitate.isEmpty()) {
        leer();
        for (const QString &z : std::as_const(zitate))
            zeile(QStringLiteral("Rechtsgrundlage: ") + z);
    }
    leer();
    fett(QStringLiteral("Summe: ") + euro(a.quartal.summe));
    leer();
    // Only Mittel::Mittellos directs the claim against the state treasury; any other value directs
    // it against the person.
    if (a.quartal.mittelAmEnde == akte::Mittel::Mittellos)
        zeile(QStringLiteral("Die betroffene Person ist am Ende des Abrechnungszeitraums mittellos im Sinne von § 1880 BGB. "
                             "Ich beantrage die Festsetzung gegen die Staatskasse."));
    else
        zeile(QStringLiteral("Die betroffene Person ist am Ende des Abrechnungszeitraums nicht mittellos. Ich beantrage die "
                             "Festsetzung gegen die betroffene Person; soweit mir die Vermögenssorge übertragen ist, "
                             "entnehme ich den festgesetzten Betrag ihrem Konto."));
    leer();
    fett(QStringLiteral("Ich bitte um Überweisung auf folgendes Konto:"));
    zeile(QStringLiteral("Kreditinstitut: ") + w.bank);
    zeile(QStringLiteral("IBAN: ") + w.iban);
    zeile(QStringLiteral("BIC: ") + w.bic);
    leer();
    // After the end of office there is nothing future to fix.
    if (a.amtsende.isValid())
        zeile(QStringLiteral("Mein Amt endete am %1. Dies ist der letzte Vergütungsantrag in dieser Betreuungssache.")
                  .arg(datumText(a.amtsende)));
    else
        zeile(QStringLiteral("[ ] Ich beantrage, die Vergütung auch für künftige Zeiträume festzusetzen (§ 292 Abs. 2 "
                             "FamFG). Änderungen des gewöhnlichen Aufenthalts oder der Vermögenslage teile ich "
                             "unverzüglich mit."));
    leer();
    const QString ort = w.absenderOrt.isEmpty() ? QStringLiteral("[Ort]") : w.absenderOrt;
    zeile(ort + QStringLiteral(", den ") + datumText(a.datum));
    leer();
    leer();
    // Forty underscores give the signature line.
    zeile(QString(40, QLatin1Char('_')));
    zeile(w.absenderName());
    zeile(QStringLiteral("Unterschrift der Betreuerin / des Betreuers"));
    leer();
    for (const QString &q : std::as_const(quellen))
        klein(QStringLiteral("Quelle der Beträge: ") + q);
    return s;
}

namespace {

VerguetungsantragErgebnis abgelehnt(const QString &grund) {
    VerguetungsantragErgebnis e;
    e.meldung = QStringLiteral("Der Vergütungsantrag wurde nicht erstellt.\n\n") + grund;
    return e;
}

} // namespace

void VerguetungsantragErstellen(TDataModule3 &modul, int quartal,
                                const std::function<void(const VerguetungsantragErgebnis &)> &fertig) {
    try {
        const Dataset *betreute = modul.cdsBetreute;
        // Without an active, non-empty dataset or its id field, the id is 0 and the request is
        // rejected.
        const int betreuteId = betreute && betreute->isActive() && !betreute->isEmpty() && modul.cdsBetreuteBetreuteID
                                   ? modul.cdsBetreuteBetreuteID->asInteger()
                                   : 0;
        if (betreuteId <= 0)
            return fertig(abgelehnt(QStringLiteral("Es ist keine betreute Person ausgewählt.")));
        if (quartal < 1)
            return fertig(abgelehnt(QStringLiteral("Das Abrechnungsquartal ist ungültig.")));
        const akte::VerguetungsFall fall = VerguetungsFallLesen(modul, betreuteId);
        if (!fall.eigeneBestellung.isValid())
            return fertig(abgelehnt(QStringLiteral("Das Datum der eigenen Bestellung fehlt.")));
        const auto [von, bis] = akte::quartalsGrenzen(fall.eigeneBestellung, quartal);
        // The guardian's own tables when kept, as the overview uses them.
        const akte::VerguetungsTabellen tabellen = VerguetungsTabellenLaden();
        // The first quarter from the appointment's day: time spent on that day counts.
        const akte::Verguetung v = akte::VerguetungBerechnen(fall, quartal == 1 ? fall.eigeneBestellung : von, bis, tabellen);
        if (!v.ok())
            return fertig(abgelehnt(v.fehler.join(QLatin1Char('\n'))));
        // The calculation may yield no quarter with the requested number; then there are no
        // accounting months to claim.
        const auto q = std::find_if(v.quartale.begin(), v.quartale.end(),
                                    [&](const akte::Abrechnungsquartal &x) { return x.nummer == quartal; });
        if (q == v.quartale.end())
            return fertig(abgelehnt(QStringLiteral("Für den Zeitraum %1 bis %2 gibt es keine Abrechnungsmonate.")
                                        .arg(datumText(von), datumText(bis))));
        const QDate heute = clockToday();
        // The claim is allowed from the day after the quarter ends. With an end of 31.03.2024, a
        // request on 31.03. is rejected with "ab dem 01.04.2024".
        if (heute <= q->bis)
            return fertig(abgelehnt(QStringLiteral("Der Abrechnungszeitraum %1 bis %2 ist noch nicht abgelaufen; der "
                                                   "Antrag kann ab dem %3 gestellt werden.")
                                        .arg(datumText(q->von), datumText(q->bis), datumText(q->bis.addDays(1)))));
        const QList<VerguetungsAngabe> angaben = VerguetungsAngabenLesen(modul);
        // Only the first overlapping claim is named in the message.
        const QList<VerguetungsAngabe> frueher = VA_Ueberschneidungen(angaben, betreuteId, q->von, q->bis);
        if (!frueher.isEmpty()) {
            const VerguetungsAngabe &f = frueher.constFirst();
            return fertig(abgelehnt(QStringLiteral("Der Zeitraum %1 bis %2 überschneidet sich mit dem Vergütungsantrag %3 "
                                                   "(%4 bis %5, gestellt am %6).")
                                        .arg(datumText(q->von), datumText(q->bis), f.wert, datumText(f.ab),
                                             datumText(f.bis), datumText(f.datum))));
        }

        VA_Antrag a;
        a.nummer = VA_NaechsteNummer(angaben, heute.year());
        a.datum = heute;
        a.quartal = *q;
        a.erstbestellung = fall.erstbestellung;
        a.eigeneBestellung = fall.eigeneBestellung;
        // An end of office after the quarter does not make this the last claim.
        if (fall.amtsende.isValid() && fall.amtsende <= q->bis)
            a.amtsende = fall.amtsende;
        // Month numbers map to quarters in threes: month 5 gives (5-1)/3+1 = 2.
        for (const akte::Abrechnungsmonat &m : v.monate)
            if ((m.nummer - 1) / 3 + 1 == quartal)
                a.monate.push_back(m);
        a.stunden = v.stunden; // computed for this quarter alone
        if (fall.nachStunden() && a.stunden.empty())
            return fertig(abgelehnt(QStringLiteral("Für den Zeitraum %1 bis %2 ist kein Zeitaufwand eingetragen (§ 11 VBVG).")
                                        .arg(datumText(q->von), datumText(q->bis))));
        // The decisions in force at the start and those taking effect within the period.
        std::vector<akte::StufeAb> stufen = fall.stufen;
        // Keeps a level that starts by the period end and is not replaced by a later level
        // starting on or before the period start. Take levels from 01.01.2023, 01.02.2024 and
        // 15.05.2024 and a period of 01.04.–30.06.2024. The first is dropped, while the second and
        // third are printed.
        std::sort(stufen.begin(), stufen.end(), [](const auto &x, const auto &y) { return x.ab < y.ab; });
        for (size_t i = 0; i < stufen.size(); ++i) {
            const bool folgtVorBeginn = i + 1 < stufen.size() && stufen[i + 1].ab <= q->von;
            if (stufen[i].ab <= q->bis && !folgtVorBeginn)
                a.stufen.push_back(stufen[i]);
        }

        const AP_Werte w = BriefWerte(BriefkopfLesen(modul, betreuteId));
        const QString pfad = FreierDokumentPfad(BetreutenAblage(), VA_BasisName(w, a.nummer));
        // The letter is written before the claim is recorded. If writing throws, the catch below
        // reports it and no claim is recorded.
        brief::schreiben(brief::Form::Brief, pfad, AP_ContentXml(VA_BriefKoerper(w, a)));

        VerguetungsAngabe antrag;
        antrag.betreuteId = betreuteId;
        antrag.art = VerguetungsArt::Antrag;
        antrag.ab = q->von;
        antrag.bis = q->bis;
        antrag.wert = a.nummer;
        antrag.datum = heute;
        antrag.betrag = q->summe;
        // The recorded claim is what `VA_NaechsteNummer` and `VA_Ueberschneidungen` count for
        // every later request.
        VerguetungsAngabeEintragen(modul, antrag);

        VerguetungsantragErgebnis e;
        e.erstellt = true;
        e.nummer = a.nummer;
        e.odtPfad = pfad;
        QString text = QStringLiteral("Der Vergütungsantrag %1 über %2 wurde erstellt:\n\n%3")
                           .arg(a.nummer, q->summe.textMitEuro(), QDir::toNativeSeparators(pfad));
        // A claim past its expiry is still created, and the message warns about it.
        if (heute > q->erlischtMitAblauf)
            text += QStringLiteral("\n\nAchtung: Der Anspruch ist mit Ablauf des %1 erloschen (§ 15 Abs. 3 VBVG).")
                        .arg(datumText(q->erlischtMitAblauf));
        // Where the state prescribes its own form, only a claim on it counts as made: said
        // on screen every time, the figures above being the same.
        e.formularHinweis = VerguetungsFormularHinweis(tabellen, VerguetungsBundesland(modul), heute);
        if (!e.formularHinweis.isEmpty())
            text += QStringLiteral("\n\n") + e.formularHinweis;
        e.meldung = text;
        // The result is copied into the callback, which is mutable so it can append the PDF step's
        // text. `fertig` is called only from there on this path.
        PdfBeilegen(pfad, [e, fertig](const QString &zusatz) mutable {
            e.meldung += zusatz;
            fertig(e);
        });
    } catch (const std::exception &ex) {
        // Any std::exception from reading, calculating or writing ends in a rejection built from
        // failureText.
        fertig(abgelehnt(failureText(ex)));
    }
}
