/*
 * Builds the text of the two court reports as OpenDocument paragraphs and writes them as letters.
 * An Absaetze object collects the paragraphs in order. kopf opens each report, the section helpers
 * then append lines from the case file, or a marked gap where it holds nothing, and unterschrift
 * closes it. The public …Inhalt functions wrap that body in content.xml for the letterhead values
 * from BriefWerte. The …Schreiben functions build it only when the report's fehlt list is empty,
 * and hand it to schreiben, which picks a free path in the folder and writes it there.
 */
#include "gerichtsberichte.h"

#include "akte/verguetung.h"
#include "documents/aufwandspauschale.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"

#include <QRegularExpression>

using akte::datumText;

namespace {

// The gap marker the guardian searches for in LibreOffice.
QString luecke(const QString &was) { return QStringLiteral("[bitte ergänzen: ") + was + QLatin1Char(']'); }

// The parts that hold more than blanks, simplified and joined.
QString verbunden(const QStringList &teile, const QString &trenner) {
    // Each part is tested and kept in simplified form, so inner runs of blanks collapse and an
    // all-blank part is dropped. For {"Weg 3", "  ", "12345 Musterstadt"} with ", " the result is
    // "Weg 3, 12345 Musterstadt"; all-blank input gives an empty string.
    QStringList r;
    for (const QString &t : teile)
        if (!t.simplified().isEmpty())
            r << t.simplified();
    return r.join(trenner);
}

// Paragraphs of one document; typed text is escaped by AP_OdtAbsatz, a typed line
// break starts a new paragraph.
class Absaetze {
public:
    // Splits on \r\n before \r and \n, so a Windows line end counts as one break and not two with
    // an empty paragraph between them. Every piece, empty ones included, becomes its own 10-point
    // left-aligned paragraph.
    void zeile(const QString &text) {
        for (const QString &z : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            m_s += AP_OdtAbsatz(z, false, 10, QStringLiteral("left"));
    }
    // Bold and title paragraphs are not split at line breaks: the whole text goes to one
    // AP_OdtAbsatz call.
    void fett(const QString &text) { m_s += AP_OdtAbsatz(text, true, 10, QStringLiteral("left")); }
    void titel(const QString &text) { m_s += AP_OdtAbsatz(text, true, 14, QStringLiteral("center")); }
    void abschnitt(const QString &text) {
        // The empty paragraph before each section heading sets the sections apart, so callers
        // don't add one themselves.
        leer();
        m_s += AP_OdtAbsatz(text, true, 11, QStringLiteral("left"));
    }
    void leer() { m_s += AP_OdtAbsatz({}, false, 10, QStringLiteral("left")); }
    // Appends paragraph markup as it stands, with no escaping; used for the blocks that
    // AP_AbsenderAbsaetze and AP_GerichtAbsaetze have already built.
    void roh(const QString &absaetze) { m_s += absaetze; }
    // The note under its caption, or the gap when the case file holds none.
    void notizOderLuecke(const QString &beschriftung, const QString &notiz, const QString &was) {
        // A note that is blank after OhneGeschuetztenWert and trimming counts as missing and
        // yields the gap marker after the caption.
        const QString n = OhneGeschuetztenWert(notiz).trimmed();
        if (n.isEmpty())
            zeile(beschriftung + QStringLiteral(": ") + luecke(was));
        else
            zeile(beschriftung + QStringLiteral(": ") + n);
    }
    const QString &text() const { return m_s; }

private:
    // The paragraphs so far, only ever appended to; text() hands them on to AP_ContentXml.
    QString m_s;
};

// Writes the opening common to both reports: sender block, telephone only when given, court block,
// case number, title and the ward's particulars. The case number is the court's trimmed nzs; with
// no court or a blank nzs the gap marker stands in its place. Birthday and the date the
// guardianship began appear only when they are valid dates.
void kopf(Absaetze &a, const AP_Werte &w, const akte::BerichtsGrundlage &g, const QString &titel) {
    a.roh(AP_AbsenderAbsaetze(w));
    if (!w.absenderTelefon.isEmpty())
        a.zeile(QStringLiteral("Telefon: ") + w.absenderTelefon);
    a.leer();
    a.roh(AP_GerichtAbsaetze(w));
    a.leer();
    a.zeile(QStringLiteral("Geschäftsnummer: ") + (g.gericht && !g.gericht->nzs.trimmed().isEmpty()
                                                      ? g.gericht->nzs.trimmed()
                                                      : luecke(QStringLiteral("Geschäftsnummer"))));
    a.leer();
    a.titel(titel);
    a.leer();
    a.fett(QStringLiteral("In der Betreuungssache"));
    a.zeile(QStringLiteral("für: ") + g.name());
    if (g.betreuter.geburtstag.isValid())
        a.zeile(QStringLiteral("geboren am: ") + datumText(g.betreuter.geburtstag));
    a.zeile(QStringLiteral("Betreuer/in: ") + w.absenderName());
    if (g.gericht && g.gericht->betreuungSeit.isValid())
        a.zeile(QStringLiteral("Betreuung seit: ") + datumText(g.gericht->betreuungSeit));
}

// A missing residence, or one without a name, turns the whole line into a gap. Otherwise the line
// is name, type in brackets, street and place, then move-in date. For example, name "Haus Linde",
// type "Pflegeheim", street "Weg 3", PLZ "12345", place "Musterstadt" and no date give
// "Wohnsituation: Haus Linde (Pflegeheim), Weg 3, 12345 Musterstadt".
void wohnortZeile(Absaetze &a, const akte::BerichtsGrundlage &g) {
    if (!g.wohnort || g.wohnort->name.trimmed().isEmpty()) {
        a.zeile(QStringLiteral("Wohnsituation: ") + luecke(QStringLiteral("wo und wie die betreute Person lebt")));
        return;
    }
    const akte::Wohnort &o = *g.wohnort;
    QString t = QStringLiteral("Wohnsituation: ") + o.name.simplified();
    if (!o.typ.trimmed().isEmpty())
        t += QStringLiteral(" (") + o.typ.simplified() + QLatin1Char(')');
    // PLZ and place are joined and trimmed, so two blanks leave an empty string and a single one
    // leaves no stray blank.
    const QString ort = (o.plz.simplified() + QLatin1Char(' ') + o.ort.simplified()).trimmed();
    if (!o.strasse.trimmed().isEmpty() || !ort.isEmpty())
        t += QStringLiteral(", ") + verbunden({o.strasse, ort}, QStringLiteral(", "));
    if (o.wohntSeit.isValid())
        t += QStringLiteral(", seit ") + datumText(o.wohntSeit);
    a.zeile(t);
}

// One contact as "dd.MM.yyyy HH:mm – kind – mit who – where (n Min.)". A blank kind reads "ohne
// Art", other blank parts are left out, and the duration shows only when it is present and above
// zero.
QString kontaktZeile(const akte::Kontakt &k) {
    QString t = k.zeitpunkt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(" – ")
                + (k.art.trimmed().isEmpty() ? QStringLiteral("ohne Art") : k.art.trimmed());
    if (!k.mit.trimmed().isEmpty())
        t += QStringLiteral(" – mit ") + k.mit.simplified();
    if (!k.ort.trimmed().isEmpty())
        t += QStringLiteral(" – ") + k.ort.simplified();
    if (k.dauerMinuten && *k.dauerMinuten > 0)
        t += QStringLiteral(" (%1 Min.)").arg(*k.dauerMinuten);
    return t;
}

// The contacts one a line and their number per kind; `zeitraum` "im Berichtszeitraum".
void kontaktListe(Absaetze &a, const QVector<akte::Kontakt> &kontakte, const QString &zeitraum) {
    // With no contacts there is a single line that says so and asks for them, and no count block.
    if (kontakte.isEmpty()) {
        a.zeile(QStringLiteral("Kontakte %1: keine erfasst. ").arg(zeitraum)
                + luecke(QStringLiteral("Art, Umfang und Anlass der persönlichen Kontakte")));
        return;
    }
    // The header carries the number of contacts, then one bullet line each, then the counts per
    // kind from akte::kontakteJeArt.
    a.zeile(QStringLiteral("Kontakte %1 (%2):").arg(zeitraum).arg(kontakte.size()));
    for (const akte::Kontakt &k : kontakte)
        a.zeile(QStringLiteral("• ") + kontaktZeile(k));
    a.leer();
    a.fett(QStringLiteral("Anzahl nach Art:"));
    for (const akte::KontaktAnzahl &n : akte::kontakteJeArt(kontakte))
        if (n.anzahl > 0) // a kind never used says nothing to the court
            a.zeile(QStringLiteral("%1: %2").arg(n.art).arg(n.anzahl));
}

// Closes a report with place and date, room for the signature, a 40-character signing line and the
// sender's name. A missing sender place leaves "[Ort]" to fill in.
void unterschrift(Absaetze &a, const AP_Werte &w, const QDate &datum) {
    a.leer();
    const QString ort = w.absenderOrt.isEmpty() ? QStringLiteral("[Ort]") : w.absenderOrt;
    a.zeile(ort + QStringLiteral(", den ") + datumText(datum));
    a.leer();
    a.leer();
    a.zeile(QString(40, QLatin1Char('_')));
    a.zeile(w.absenderName());
    a.zeile(QStringLiteral("Unterschrift der Betreuerin / des Betreuers"));
}

// An absent amount becomes a gap naming what is missing; a present amount, zero included, is
// printed with its euro sign via textMitEuro.
QString betragOderLuecke(const std::optional<akte::Geld> &g, const QString &was) {
    return g ? g->textMitEuro() : luecke(was);
}

// The initial report has five sections: personal situation, goals, wishes, the asset inventory at
// the cut-off date, and regular monthly income and spending. The assurance and the signature
// follow. Sections 2 and 3 are mostly gaps that the case file cannot fill.
QString anfangsberichtKoerper(const AP_Werte &w, const akte::Anfangsbericht &b, const QDate &datum) {
    Absaetze a;
    const akte::BerichtsGrundlage &g = b.grundlage;
    const akte::Vermoegensverzeichnis &v = b.verzeichnis;
    kopf(a, w, g, QStringLiteral("Anfangsbericht mit Vermögensverzeichnis"));

    a.abschnitt(QStringLiteral("1. Persönliche Verhältnisse"));
    wohnortZeile(a, g);
    a.notizOderLuecke(QStringLiteral("Persönliche Situation"), g.notiz.situation,
                      QStringLiteral("persönliche Situation, Familie, soziale Kontakte"));
    a.notizOderLuecke(QStringLiteral("Gesundheit"), g.notiz.gesundheit, QStringLiteral("gesundheitliche Situation"));
    kontaktListe(a, b.kontakte, QStringLiteral("seit der Bestellung"));

    a.abschnitt(QStringLiteral("2. Ziele und Maßnahmen"));
    a.notizOderLuecke(QStringLiteral("Bereits durchgeführt"), g.notiz.sonstiges,
                      QStringLiteral("bereits durchgeführte Maßnahmen"));
    a.zeile(QStringLiteral("Geplant: ") + luecke(QStringLiteral("Ziele der Betreuung und geplante Maßnahmen")));

    a.abschnitt(QStringLiteral("3. Wünsche der betreuten Person"));
    a.zeile(luecke(QStringLiteral("Wünsche der betreuten Person, auch zur Lebensgestaltung und zu den Maßnahmen")));

    // The inventory is dated by the cut-off date stichtag, and the same date labels the gaps for
    // asset values below.
    a.abschnitt(QStringLiteral("4. Vermögensverzeichnis zum %1").arg(datumText(v.stichtag)));
    a.fett(QStringLiteral("Konten"));
    // With no account there is one line with the gap, and the loop below adds nothing; the sum
    // line still follows.
    if (v.konten.isEmpty())
        a.zeile(QStringLiteral("Keine Konten erfasst. ") + luecke(QStringLiteral("Konten der betreuten Person")));
    for (const akte::KontoAmStichtag &k : v.konten) {
        a.zeile(QStringLiteral("• %1: %2").arg(k.bezeichnung, betragOderLuecke(k.stand, QStringLiteral("Kontostand"))));
        a.zeile(QStringLiteral("   Quelle: ") + k.quelle);
    }
    // The sums come ready-made from the inventory; nothing here adds up the listed balances.
    a.zeile(QStringLiteral("Summe der Konten: ") + v.summeKonten.textMitEuro());
    // Each asset group lists its values and then its own sum. An empty group prints "keine
    // erfasst" and moves on without a sum line.
    for (const akte::VermoegensGruppe &gr : v.gruppen) {
        a.leer();
        a.fett(gr.titel);
        if (gr.werte.isEmpty()) {
            a.zeile(QStringLiteral("keine erfasst"));
            continue;
        }
        for (const akte::Vermoegenswert &x : gr.werte) {
            // Kind and name are joined with ": ", leaving out whichever is blank.
            QString t = QStringLiteral("• ") + verbunden({x.art, x.bezeichnung}, QStringLiteral(": "));
            if (!x.beschreibung.trimmed().isEmpty())
                t += QStringLiteral(" (") + x.beschreibung.simplified() + QLatin1Char(')');
            t += QStringLiteral(": ") + betragOderLuecke(x.betrag, QStringLiteral("Wert am ") + datumText(v.stichtag));
            a.zeile(t);
        }
        a.zeile(QStringLiteral("Summe: ") + gr.summe.textMitEuro());
    }
    a.zeile(QStringLiteral("Die Werte der Vermögensgegenstände stammen aus der Vermögensübersicht der Akte."));
    a.leer();
    // Total assets are the account sum plus the sum of all other values; the net amount comes from
    // reinvermoegen().
    a.fett(QStringLiteral("Vermögen insgesamt: ") + (v.summeKonten + v.summeWerte).textMitEuro());
    a.fett(QStringLiteral("Verbindlichkeiten: ") + v.verbindlichkeiten.textMitEuro());
    a.fett(QStringLiteral("Reinvermögen: ") + v.reinvermoegen().textMitEuro());

    a.abschnitt(QStringLiteral("5. Regelmäßige monatliche Einnahmen und Ausgaben"));
    // With neither income nor spending known, a single gap takes the place of both lists.
    if (v.einnahmen.isEmpty() && v.ausgaben.isEmpty()) {
        a.zeile(luecke(QStringLiteral("regelmäßige monatliche Einnahmen (z. B. Rente, Pflegegeld) und Ausgaben "
                                             "(z. B. Heimkosten, Miete)")));
    } else {
        // The two dates fill %1 and %2 together, then %3 and %4 follow one at a time. The last
        // argument makes "Monat" plural: 1 month reads "1 Monat", 3 months read "3 Monate".
        a.zeile(QStringLiteral("Aus den kategorisierten Buchungen vom %1 bis %2 (%3 Monat%4); regelmäßig ist, was in "
                               "mindestens zwei Monaten gebucht ist, mit seinem Durchschnitt je Monat:")
                    .arg(datumText(v.stichtag), datumText(v.monateBis))
                    .arg(v.monate)
                    .arg(v.monate == 1 ? QString() : QStringLiteral("e")));
        // Lists the items of one kind and adds up their monthly amounts itself. An empty list
        // still prints a gap line and a sum of zero.
        const auto liste = [&](const QString &titel, const QVector<akte::MonatsPosten> &posten) {
            a.fett(titel);
            if (posten.isEmpty())
                a.zeile(QStringLiteral("keine gebucht ") + luecke(titel));
            akte::Geld summe;
            for (const akte::MonatsPosten &p : posten) {
                a.zeile(QStringLiteral("• %1: %2").arg(p.kategorie, p.monatlich.textMitEuro()));
                summe += p.monatlich;
            }
            a.zeile(QStringLiteral("Summe monatlich: ") + summe.textMitEuro());
        };
        liste(QStringLiteral("Einnahmen"), v.einnahmen);
        liste(QStringLiteral("Ausgaben"), v.ausgaben);
    }
    // Shown only when there are one-off items.
    if (!v.einzeln.isEmpty()) {
        // A refund or a purchase is no monthly amount: named apart, with its day.
        a.fett(QStringLiteral("Einmalige Einnahmen und Ausgaben"));
        a.zeile(QStringLiteral("Vom %1 bis %2 nur in einem Monat gebucht, daher nicht als monatlich gerechnet:")
                    .arg(datumText(v.stichtag), datumText(v.monateBis)));
        // Each one-off item shows its income amount unless that is zero, otherwise its spending
        // amount, and is labelled the same way. The free text is added after a dash only when
        // present.
        for (const akte::EinzelPosten &p : v.einzeln)
            a.zeile(QStringLiteral("• %1 %2%3: %4 (%5)")
                        .arg(datumText(p.datum), p.kategorie,
                             p.text.isEmpty() ? QString() : QStringLiteral(" – ") + p.text,
                             (p.einnahme.istNull() ? p.ausgabe : p.einnahme).textMitEuro(),
                             p.einnahme.istNull() ? QStringLiteral("Ausgabe") : QStringLiteral("Einnahme")));
    }

    a.leer();
    a.zeile(QStringLiteral("Ich versichere, dass ich dieses Vermögensverzeichnis nach bestem Wissen richtig und "
                           "vollständig erstellt habe."));
    unterschrift(a, w, datum);
    return a.text();
}

// The benefits the ward received in the period and the objections against decisions, as
// the benefits tab records them; nothing when none is recorded.
void leistungenAbsatz(Absaetze &a, const akte::LeistungenImBericht &l) {
    // Shows a provider with its file number in brackets when one is given, e.g.
    // "Rentenversicherung (Az. 12 345)"; without one, just the name.
    const auto traeger = [](const QString &name, const QString &az) {
        return az.isEmpty() ? name : QStringLiteral("%1 (Az. %2)").arg(name, az);
    };
    // Each benefit becomes one dash line made of the parts it has: provider, subject, monthly
    // amount unless zero, period and decision date. An open end of the period shows as "…".
    if (!l.leistungen.isEmpty()) {
        a.zeile(QStringLiteral("Bezogene Leistungen im Berichtszeitraum:"));
        for (const akte::BezogeneLeistung &b : l.leistungen) {
            QStringList teile{traeger(b.traeger, b.aktenzeichen)};
            if (!b.gegenstand.isEmpty())
                teile << b.gegenstand;
            if (!b.jeMonat.istNull())
                teile << QStringLiteral("%1 monatlich").arg(b.jeMonat.textMitEuro());
            if (b.von.isValid() || b.bis.isValid())
                teile << QStringLiteral("Zeitraum %1 bis %2")
                             .arg(b.von.isValid() ? datumText(b.von) : QStringLiteral("…"),
                                  b.bis.isValid() ? datumText(b.bis) : QStringLiteral("…"));
            if (b.bescheidVom.isValid())
                teile << QStringLiteral("Bescheid vom %1").arg(datumText(b.bescheidVom));
            a.zeile(QStringLiteral("– ") + teile.join(QStringLiteral(", ")));
        }
    }
    // Objections are listed the same way, ending with the status text looked up by the status's
    // int value in bescheidStatusTexte().
    if (!l.widersprueche.isEmpty()) {
        a.zeile(QStringLiteral("Widersprüche im Berichtszeitraum:"));
        for (const akte::WiderspruchImZeitraum &w : l.widersprueche) {
            QString z = QStringLiteral("– ") + traeger(w.traeger, w.aktenzeichen);
            if (w.bescheidVom.isValid())
                z += QStringLiteral(", Bescheid vom %1").arg(datumText(w.bescheidVom));
            if (!w.gegenstand.isEmpty())
                z += QStringLiteral(" (%1)").arg(w.gegenstand);
            z += QStringLiteral(": ") + akte::bescheidStatusTexte().value(int(w.status));
            a.zeile(z);
        }
    }
}

// The yearly report holds the period, the contacts in it, residence and the notes, benefits and
// objections, then the sections the guardian must write, as gaps. Here the situation note is
// captioned "Persönlicher Eindruck", while the initial report calls it "Persönliche Situation".
QString jahresberichtKoerper(const AP_Werte &w, const akte::Jahresbericht &j, const QDate &datum) {
    Absaetze a;
    const akte::BerichtsGrundlage &g = j.grundlage;
    kopf(a, w, g, QStringLiteral("Jahresbericht"));
    a.zeile(QStringLiteral("Berichtszeitraum: %1 bis %2").arg(datumText(j.von), datumText(j.bis)));

    a.abschnitt(QStringLiteral("1. Art, Umfang und Anlass der persönlichen Kontakte und persönlicher Eindruck"));
    kontaktListe(a, j.kontakte, QStringLiteral("im Berichtszeitraum"));
    a.leer();
    wohnortZeile(a, g);
    a.notizOderLuecke(QStringLiteral("Persönlicher Eindruck"), g.notiz.situation,
                      QStringLiteral("persönlicher Eindruck von der betreuten Person"));
    a.notizOderLuecke(QStringLiteral("Gesundheit"), g.notiz.gesundheit, QStringLiteral("gesundheitliche Situation"));

    a.abschnitt(QStringLiteral("2. Stand der Ziele, durchgeführte und geplante Maßnahmen"));
    a.notizOderLuecke(QStringLiteral("Finanzen"), g.notiz.finanzen, QStringLiteral("Maßnahmen der Vermögenssorge"));
    // Benefits and objections of the period sit between the finance note and the other measures;
    // with none recorded, this adds nothing.
    leistungenAbsatz(a, j.leistungen);
    a.notizOderLuecke(QStringLiteral("Sonstiges"), g.notiz.sonstiges,
                      QStringLiteral("erreichte Ziele, durchgeführte und geplante Maßnahmen"));
    // Always a gap: the case file holds nothing on measures taken against the ward's will.
    a.zeile(QStringLiteral("Maßnahmen gegen den Willen der betreuten Person: ")
            + luecke(QStringLiteral("solche Maßnahmen oder „keine“")));

    a.abschnitt(QStringLiteral("3. Weitere Erforderlichkeit der Betreuung und eines Einwilligungsvorbehalts"));
    a.zeile(luecke(QStringLiteral("Gründe, warum die Betreuung in diesem Umfang und ein etwaiger "
                                         "Einwilligungsvorbehalt weiter erforderlich sind")));

    a.abschnitt(QStringLiteral("4. Ehrenamtliche Führung der Betreuung"));
    a.zeile(luecke(QStringLiteral("ob die Betreuung ehrenamtlich geführt werden kann")));

    a.abschnitt(QStringLiteral("5. Sichtweise der betreuten Person"));
    a.zeile(luecke(QStringLiteral("wie die betreute Person ihre Lage und die Betreuung sieht")));

    unterschrift(a, w, datum);
    return a.text();
}

// Surname and first name, each simplified, are joined by "_" and passed through AP_DateiNameSicher
// for use in a file name.
QString namensTeil(const akte::BerichtsGrundlage &g) {
    return AP_DateiNameSicher(g.betreuter.nachname.simplified() + QLatin1Char('_') + g.betreuter.vorname.simplified());
}

// With a non-empty fehlt list nothing is written, and the result carries only that list with an
// empty pfad. Otherwise FreierDokumentPfad picks the path in ordner from basis, and the letter is
// written there.
GerichtsberichtErgebnis schreiben(const QStringList &fehlt, const QString &ordner, const QString &basis,
                                  const QString &inhalt) {
    GerichtsberichtErgebnis e;
    e.fehlt = fehlt;
    if (!fehlt.isEmpty())
        return e;
    e.pfad = FreierDokumentPfad(ordner, basis);
    // Owner-only: the report carries the ward's health and assets.
    brief::schreiben(brief::Form::Brief, e.pfad, inhalt);
    return e;
}

} // namespace

// The body is built from the letterhead values that BriefWerte derives from kopf, then wrapped as
// content.xml by AP_ContentXml.
QString AnfangsberichtInhalt(const akte::Briefkopf &kopf, const akte::Anfangsbericht &a, const QDate &datum) {
    return AP_ContentXml(anfangsberichtKoerper(BriefWerte(kopf), a, datum));
}

QString JahresberichtInhalt(const akte::Briefkopf &kopf, const akte::Jahresbericht &j, const QDate &datum) {
    return AP_ContentXml(jahresberichtKoerper(BriefWerte(kopf), j, datum));
}

GerichtsberichtErgebnis AnfangsberichtSchreiben(const akte::Briefkopf &kopf, const akte::Anfangsbericht &a,
                                                const QString &ordner, const QDate &datum) {
    // The content is built only when the report lacks nothing. Otherwise an empty string is
    // passed, and schreiben returns before using it.
    return schreiben(a.fehlt, ordner, QStringLiteral("Anfangsbericht_") + namensTeil(a.grundlage),
                     a.fehlt.isEmpty() ? AnfangsberichtInhalt(kopf, a, datum) : QString());
}

GerichtsberichtErgebnis JahresberichtSchreiben(const akte::Briefkopf &kopf, const akte::Jahresbericht &j,
                                               const QString &ordner, const QDate &datum) {
    // The name holds the period as two yyyyMMdd dates, e.g.
    // "Jahresbericht_Nachname_Vorname_20250101-20251231", so reports for different periods of one
    // ward don't share a base name.
    return schreiben(j.fehlt, ordner,
                     QStringLiteral("Jahresbericht_%1_%2-%3")
                         .arg(namensTeil(j.grundlage), j.von.toString(QStringLiteral("yyyyMMdd")),
                              j.bis.toString(QStringLiteral("yyyyMMdd"))),
                     j.fehlt.isEmpty() ? JahresberichtInhalt(kopf, j, datum) : QString());
}
