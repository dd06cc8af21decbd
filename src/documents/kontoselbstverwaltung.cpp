/*
 * Builds the ward's declaration on self-managed account use as an ODT letter to the court.
 * SelbstverwaltungWerte turns the letterhead's ward and court record into display strings with
 * fallbacks. SelbstverwaltungInhalt lays these out as styled paragraphs, and
 * SelbstverwaltungSchreiben chains both and writes the file. SelbstverwaltungHindernis is the
 * check to make before writing, and SelbstverwaltungDateiName names the file from the same period
 * phrase the text uses.
 */
#include "kontoselbstverwaltung.h"

#include "documents/berichtbauer.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"

namespace {

// An invalid date gives an empty string, which the callers treat as "no date".
QString tag(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

QString absatz(const QString &text, const char *stil) { return BA_OdtAbsatz(text, QLatin1String(stil)); }

// The blank line on which the ward and the guardian write place, date and signature.
const QString kLinie = QString(46, QLatin1Char('_'));

} // namespace

// Blanks are trimmed first, so "  " counts as missing; "01.01.2025" and "31.12.2025" give "im
// Berichtszeitraum vom 01.01.2025 bis 31.12.2025".
QString SelbstverwaltungZeitraum(const QString &von, const QString &bis) {
    const QString v = von.trimmed(), b = bis.trimmed();
    if (!v.isEmpty() && !b.isEmpty())
        return QStringLiteral("im Berichtszeitraum vom ") + v + QStringLiteral(" bis ") + b;
    if (!v.isEmpty())
        return QStringLiteral("im Berichtszeitraum ab dem ") + v;
    if (!b.isEmpty())
        return QStringLiteral("im Berichtszeitraum bis zum ") + b;
    return QStringLiteral("im maßgeblichen Berichtszeitraum");
}

QString SelbstverwaltungPerson(const SelbstverwaltungAngaben &a) {
    // An empty birth date, as tag gives for an invalid date, leaves only the name.
    return a.Geburtsdatum.isEmpty() ? a.Name : a.Name + QStringLiteral(", geb. am ") + a.Geburtsdatum;
}

// The court, its name always set through the fallback, heads the letter. Street and postcode line
// appear only when present. The date, title, info box, declaration text and signature lines follow
// in this fixed order.
QString SelbstverwaltungInhalt(const SelbstverwaltungAngaben &a, const QDate &heute) {
    const QString person = SelbstverwaltungPerson(a);
    const QString zeitraum = SelbstverwaltungZeitraum(a.BerichtVon, a.BerichtBis);
    QString b;
    b += absatz(QStringLiteral("An das"), "BA_Small");
    b += absatz(a.Amtsgericht, "BA_Small");
    if (!a.Strasse.isEmpty())
        b += absatz(a.Strasse, "BA_Small");
    if (const QString z = BA_ZeilePLZOrt(a.Plz, a.Ort); !z.isEmpty())
        b += absatz(z, "BA_Small");
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Datum: ") + heute.toString(QStringLiteral("dd.MM.yyyy")), "BA_Right");
    b += absatz(QStringLiteral("Eigenerklärung zur Selbstverwaltung des Kontos"), "BA_Title");
    QString kasten = QStringLiteral("Betreuungssache: ") + person;
    // The file number line is left out when the court record has none.
    if (!a.Aktenzeichen.isEmpty())
        kasten += QStringLiteral("\nGeschäftszeichen: ") + a.Aktenzeichen;
    kasten += QStringLiteral("\nZeitraum: ") + zeitraum;
    b += absatz(kasten, "BA_Info");
    b += absatz(QStringLiteral("Erklärung der betreuten Person"), "BA_Heading");
    b += absatz(QStringLiteral("Sehr geehrte Damen und Herren,"), "BA_Normal");
    b += absatz(QStringLiteral("ich, ") + person + QStringLiteral(", erkläre hiermit gegenüber dem Betreuungsgericht, dass ich ")
                    + zeitraum + QStringLiteral(" mein Konto teilweise selbst genutzt habe."),
                "BA_Normal");
    b += absatz(QStringLiteral("Ich konnte im genannten Zeitraum mit meinem Geld im Alltag umgehen. Ich habe selbst "
                               "Bargeld abgehoben, zum Beispiel am Geldautomaten oder auf andere übliche Weise. "
                               "Außerdem habe ich selbst mit meiner Bankkarte bezahlt."),
                "BA_Normal");
    b += absatz(QStringLiteral("Die Bargeldabhebungen und Kartenzahlungen wurden von mir selbst vorgenommen. Ich habe "
                               "das Geld für meine persönlichen Angelegenheiten und meinen täglichen Bedarf verwendet."),
                "BA_Normal");
    b += absatz(QStringLiteral("Mein Betreuer hat die übrigen Bankangelegenheiten geregelt. Dazu gehören insbesondere "
                               "Überweisungen, Lastschriften und das Bezahlen von Rechnungen. Diese Zahlungen habe "
                               "nicht ich selbst erledigt, sondern mein Betreuer im Rahmen der Betreuung."),
                "BA_Normal");
    b += absatz(QStringLiteral("Diese Erklärung soll dem Betreuungsgericht einfach zeigen: Bargeldabhebungen und "
                               "Kartenzahlungen habe ich selbst gemacht. Überweisungen, Lastschriften und Rechnungen "
                               "hat mein Betreuer für mich geregelt."),
                "BA_Warn");
    b += absatz(QStringLiteral("Meine Erklärung"), "BA_Heading");
    b += absatz(QStringLiteral("Ich bestätige mit meiner Unterschrift, dass ich die Bargeldabhebungen und "
                               "Kartenzahlungen im Berichtszeitraum selbst vorgenommen habe. Ich habe diesen Text "
                               "gelesen beziehungsweise er wurde mir erklärt. Ich habe den Inhalt verstanden."),
                "BA_Positive");
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Ort, Datum: ") + kLinie, "BA_Normal");
    b += absatz({}, "BA_Normal");
    b += absatz(kLinie, "BA_Normal");
    b += absatz(QStringLiteral("Unterschrift der betreuten Person"), "BA_Normal");
    b += absatz({}, "BA_Normal");
    // The guardian's signature is offered as optional, in the small style below the ward's.
    b += absatz(QStringLiteral("Optional zur Kenntnis genommen / beigefügt durch den Betreuer:"), "BA_Small");
    b += absatz(kLinie, "BA_Small");
    b += absatz(QStringLiteral("Unterschrift Betreuer"), "BA_Small");
    return b;
}

QString SelbstverwaltungDateiName(const SelbstverwaltungAngaben &a) {
    // The period phrase goes into the name as well, so declarations for different periods of one
    // ward get different names.
    return BA_DateiNameSicher(QStringLiteral("Konto_Selbstverwaltung_") + a.Name + QStringLiteral("_")
                              + SelbstverwaltungZeitraum(a.BerichtVon, a.BerichtBis))
           + QStringLiteral(".odt");
}

SelbstverwaltungAngaben SelbstverwaltungWerte(const akte::Briefkopf &kopf) {
    const akte::Betreuter &p = kopf.betreute;
    const akte::Gerichtsakte &g = kopf.gericht;
    SelbstverwaltungAngaben a;
    // Both name parts are trimmed before joining; if both are empty the generic "betreute Person"
    // stands in.
    a.Name = BA_NameZusammen(p.vorname.trimmed(), p.nachname.trimmed(), {});
    if (a.Name.isEmpty())
        a.Name = QStringLiteral("betreute Person");
    a.Geburtsdatum = tag(p.geburtstag);
    a.Amtsgericht = g.name.trimmed();
    if (a.Amtsgericht.isEmpty())
        a.Amtsgericht = QStringLiteral("Amtsgericht");
    a.Strasse = g.strasse.trimmed();
    a.Plz = g.plz.trimmed();
    a.Ort = g.ort.trimmed();
    // The court's file number is taken from the record's "nzs".
    a.Aktenzeichen = g.nzs.trimmed();
    a.BerichtVon = tag(g.berichtVon);
    a.BerichtBis = tag(g.berichtBis);
    return a;
}

QString SelbstverwaltungHindernis(const akte::Briefkopf &kopf, int betreuteId) {
    // A non-positive id means no ward is chosen.
    if (betreuteId <= 0)
        return QStringLiteral("Kein aktueller Datensatz in cdsBetreute vorhanden.");
    // The court record must belong to this very ward; one loaded for another ward would put a
    // foreign court and file number into the declaration.
    if (kopf.gericht.betreuteId != betreuteId)
        return QStringLiteral("Kein aktueller Datensatz in cdsAmtsgericht vorhanden.");
    return {};
}

void SelbstverwaltungSchreiben(const akte::Briefkopf &kopf, const QString &ziel, const QDate &heute) {
    // The values are taken again from the letterhead at writing time, and the body is built and
    // written in one step.
    brief::schreiben(brief::Form::Brief, ziel,
                     brief::berichtInhalt(SelbstverwaltungInhalt(SelbstverwaltungWerte(kopf), heute)));
}
