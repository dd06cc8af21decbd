// The asset statement: values, the asset table, the document and the command.
#include "vermoegensaufstellung.h"

#include "documents/briefsatz.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "akte/vermoegen.h"

#include <QRegularExpression>

namespace {

void anhaengenWennNeu(QStringList &liste, const QString &text) {
    if (!text.isEmpty() && !liste.contains(text, Qt::CaseInsensitive))
        liste << text;
}

QString keineAngabeWennLeer(const QString &text) { return text.isEmpty() ? QStringLiteral("Keine Angabe") : text; }

const QString kKeineGespeichertenAngaben = QStringLiteral("Keine gespeicherten Angaben");

} // namespace

QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator) {
    const QString x = a.trimmed(), y = b.trimmed();
    if (x.isEmpty())
        return y;
    if (y.isEmpty())
        return x;
    return x + separator + y;
}

// ---------------------------------------------------------------- XML

QString OdtP(const QString &style, const QString &text) {
    return text.trimmed().isEmpty() ? brief::leererAbsatz(style) : brief::absatz(style, text);
}

QString OdtRow3(const QString &first, const QString &second, const QString &third, bool head) {
    const QString zelle = head ? QStringLiteral("CellHead") : QStringLiteral("CellNormal");
    const QString absatz = head ? QStringLiteral("TableHead") : QStringLiteral("TableText");
    return brief::zeile({brief::zelle(zelle, absatz, first), brief::zelle(zelle, absatz, second),
                         brief::zelle(zelle, absatz, third)});
}

// ---------------------------------------------------------------- document

QString BuildContentXml(const VA_Werte &w, const QString &tableRows, const QString &grandTotalText,
                        const QString &assessment, const QDate &heute) {
    QString stile;
    const auto absatzStil = [](const char *name, const char *groesse, bool fett) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:text-properties "
                              "fo:font-size=\"%2\"%3/></style:style>\n")
            .arg(QLatin1String(name), QLatin1String(groesse),
                 fett ? QStringLiteral(" fo:font-weight=\"bold\"") : QString());
    };
    stile += absatzStil("PTitle", "16pt", true);
    stile += absatzStil("PSub", "12pt", true);
    stile += absatzStil("PNormal", "11pt", false);
    stile += absatzStil("PSmall", "9pt", false);
    stile += absatzStil("PGap", "6pt", false);
    stile += absatzStil("TableText", "10pt", false);
    stile += absatzStil("TableHead", "10pt", true);
    stile += QStringLiteral("<style:style style:name=\"CellNormal\" style:family=\"table-cell\"><style:table-cell-properties "
                        "fo:border=\"0.5pt solid #999999\" fo:padding=\"0.08cm\"/></style:style>\n");
    stile += QStringLiteral("<style:style style:name=\"CellHead\" style:family=\"table-cell\"><style:table-cell-properties "
                        "fo:border=\"0.5pt solid #666666\" fo:padding=\"0.08cm\" fo:background-color=\"#eeeeee\"/>"
                        "</style:style>\n");
    for (const auto &[name, breite] : {std::pair{"ColArt", "4.5cm"}, std::pair{"ColBez", "7.8cm"}, std::pair{"ColBetrag", "4.0cm"}})
        stile += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-column\"><style:table-column-properties "
                            "style:column-width=\"%2\"/></style:style>\n")
                 .arg(QLatin1String(name), QLatin1String(breite));

    QString s;
    const QString gap = QStringLiteral("PGap"), normal = QStringLiteral("PNormal"), sub = QStringLiteral("PSub");
    s += OdtP(QStringLiteral("PSmall"), w.absenderName + QStringLiteral(", ") + w.absenderStrasse + QStringLiteral(", ")
                                            + w.absenderPlzOrt);
    s += OdtP(QStringLiteral("PSmall"),
              QStringLiteral("Telefon: ") + w.absenderTelefon + QStringLiteral("    Mobil: ") + w.absenderMobil);
    // The court files the statement under the guardian's tax number, as the expense
    // allowance application does.
    s += OdtP(QStringLiteral("PSmall"), QStringLiteral("Steuernummer: ") + w.steuerNummer);
    s += OdtP(gap, {});
    s += OdtP(normal, w.gerichtName);
    s += OdtP(normal, QStringLiteral("- Betreuungsgericht -"));
    s += OdtP(normal, w.gerichtStrasse);
    s += OdtP(normal, w.gerichtPlzOrt);
    s += OdtP(gap, {});
    s += OdtP(normal, QStringLiteral("Datum: ") + heute.toString(QStringLiteral("dd.MM.yyyy")));
    s += OdtP(normal, QStringLiteral("Geschäftszeichen: ") + w.geschaeftsnummer);
    s += OdtP(gap, {});
    s += OdtP(QStringLiteral("PTitle"), QStringLiteral("Vermögensaufstellung"));
    s += OdtP(normal, QStringLiteral("in der Betreuungssache für ") + w.betreuteName);
    if (!w.stichtag.isEmpty())
        s += OdtP(normal, QStringLiteral("Stichtag: ") + w.stichtag);
    const bool mitGeburt = !w.geburtsdatum.trimmed().isEmpty();
    if (mitGeburt)
        s += OdtP(normal, QStringLiteral("Geburtsdatum: ") + w.geburtsdatum);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Betreute Person"));
    s += OdtP(normal, QStringLiteral("Name: ") + w.betreuteName);
    if (mitGeburt)
        s += OdtP(normal, QStringLiteral("Geburtsdatum: ") + w.geburtsdatum);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Einrichtung"));
    s += OdtP(normal, QStringLiteral("Name: ") + w.einrichtungName);
    s += OdtP(normal, QStringLiteral("Typ: ") + w.einrichtungTyp);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Vermögensübersicht"));

    s += brief::tabelle(QStringLiteral("Vermoegensuebersicht"),
                        {QStringLiteral("ColArt"), QStringLiteral("ColBez"), QStringLiteral("ColBetrag")},
                        OdtRow3(QStringLiteral("Art"), QStringLiteral("Bezeichnung"), QStringLiteral("Betrag"), true)
                            + tableRows + OdtRow3(QStringLiteral("Gesamtvermögen"), {}, grandTotalText, true));
    if (!w.alsKontoHinweis.isEmpty())
        s += OdtP(normal, w.alsKontoHinweis);
    if (!w.erlaeuterungen.isEmpty()) {
        s += OdtP(gap, {});
        s += OdtP(sub, QStringLiteral("Erläuterungen"));
        s += OdtP(normal, w.erlaeuterungen);
    }

    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Abschließende Bewertung"));
    s += OdtP(normal, assessment);
    s += OdtP(gap, {});
    s += OdtP(normal, QStringLiteral("Hochachtungsvoll"));
    s += OdtP(gap, {});
    s += OdtP(normal, w.absenderName);
    return brief::inhalt(brief::Form::Aufstellung,
                         {QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"), QStringLiteral("table"),
                          QStringLiteral("fo")},
                         stile, s);
}

QString BemerkungenAlsSatz(const QStringList &bemerkungen) {
    const auto satzEnde = [](const QString &text) {
        return text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?'));
    };
    QString satz;
    for (const QString &roh : bemerkungen) {
        const QString b = CleanText(roh);
        if (b.isEmpty())
            continue;
        if (!satz.isEmpty())
            satz += satzEnde(satz) || satz.endsWith(QLatin1Char(';')) ? QStringLiteral(" ") : QStringLiteral("; ");
        satz += b;
    }
    if (!satz.isEmpty() && !satzEnde(satz))
        satz += QLatin1Char('.');
    return satz;
}

// ---------------------------------------------------------------- the statement

QString GerichtOhneBetreuungsgericht(const QString &name) {
    // "Amtsgericht Köln – Betreuungsgericht", "… - Betreuungsgericht -", "… (Betreuungsgericht)",
    // "… / Betreuungsgericht": the separator before the word is required, so a court
    // named only "Betreuungsgericht" keeps its name.
    static const QRegularExpression zusatz(
        QStringLiteral(R"([\s,]*[-–—/(]\s*Betreuungsgericht\s*[-–—)]?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString n = name;
    n.remove(zusatz);
    return n.trimmed();
}

const QString kVermoegenOhneProfil =
    QStringLiteral("Bitte legen Sie zuerst Ihr Profil mit Namen und Anschrift an: Die Vermögensaufstellung braucht "
                   "einen Absender und eine Unterschrift.");

namespace {

struct Tabelle {
    QString zeilen;
    int anzahl = 0;
    QStringList bemerkungen;
};

// The rows of the table from the one computation of the ward's assets.
void tabelleAufnehmen(const akte::Vermoegen &v, Tabelle &t) {
    for (const akte::VermoegensPosten &p : v.posten) {
        const akte::Vermoegenswert &w = p.wert;
        QString betrag = w.betrag ? w.betrag->textMitEuro() : QStringLiteral("Keine Angabe");
        // Shown, but its money is the account's below.
        if (p.alsKonto)
            betrag = QStringLiteral("als Konto gezählt (") + betrag + QLatin1Char(')');
        t.zeilen += OdtRow3(keineAngabeWennLeer(CleanText(w.art)), keineAngabeWennLeer(CleanText(w.bezeichnung)), betrag,
                            false);
        ++t.anzahl;
        anhaengenWennNeu(t.bemerkungen, CleanText(w.beschreibung));
    }
    if (!v.konten.summe.istNull()) {
        t.zeilen += OdtRow3(QStringLiteral("Konten"), QStringLiteral("Summe der gespeicherten Finanzkonten"),
                            v.konten.summe.textMitEuro(), false);
        ++t.anzahl;
        // One remark per account, so that the accounts read as separate items.
        for (const QString &zeile : v.konten.zeilen)
            anhaengenWennNeu(t.bemerkungen, zeile);
    }
    if (v.verwahrkonto) {
        const QString iban = OhneGeschuetztenWert(CleanText(v.verwahrIban));
        t.zeilen += OdtRow3(QStringLiteral("Verwahrkonto"),
                            JoinNonEmpty(QStringLiteral("Verwahrkonto der Einrichtung"),
                                         iban.isEmpty() ? QString() : QStringLiteral("IBAN ") + iban, QStringLiteral(", ")),
                            v.verwahrkonto->textMitEuro(), false);
        ++t.anzahl;
    }
    if (t.anzahl == 0)
        t.zeilen += OdtRow3(kKeineGespeichertenAngaben, kKeineGespeichertenAngaben, kKeineGespeichertenAngaben, false);
}

} // namespace

VA_Werte VermoegenWerte(const akte::Briefkopf &kopf) {
    const akte::Betreuerangaben &b = kopf.betreuer;
    VA_Werte w;
    w.absenderName = JoinNonEmpty(CleanText(b.vorname), CleanText(b.nachname), QStringLiteral(" "));
    w.absenderStrasse = CleanText(b.strasse);
    w.absenderPlzOrt = JoinNonEmpty(CleanText(b.plz), CleanText(b.ort), QStringLiteral(" "));
    w.absenderTelefon = CleanText(b.telefon);
    w.absenderMobil = CleanText(b.mobil);
    w.steuerNummer = CleanText(b.steuerNummer);
    w.betreuteName = JoinNonEmpty(CleanText(kopf.betreute.vorname), CleanText(kopf.betreute.nachname), QStringLiteral(" "));
    w.geburtsdatum = kopf.betreute.geburtstag.toString(QStringLiteral("dd.MM.yyyy"));
    w.gerichtName = GerichtOhneBetreuungsgericht(CleanText(kopf.gericht.name));
    if (w.gerichtName.isEmpty())
        w.gerichtName = QStringLiteral("Amtsgericht");
    w.geschaeftsnummer = CleanText(kopf.gericht.nzs);
    w.gerichtStrasse = CleanText(kopf.gericht.strasse);
    w.gerichtPlzOrt = JoinNonEmpty(CleanText(kopf.gericht.plz), CleanText(kopf.gericht.ort), QStringLiteral(" "));
    return w;
}

QString VermoegensaufstellungDateiName(const akte::Briefkopf &kopf, const QDateTime &zeit) {
    return QStringLiteral("Vermoegensaufstellung_")
           + SafeFilePart(CleanText(kopf.betreute.nachname) + QLatin1Char('_') + CleanText(kopf.betreute.vorname))
           + QLatin1Char('_') + zeit.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".odt");
}

QString VermoegensaufstellungInhalt(const akte::Briefkopf &kopf, const akte::Bestand &akte, const QDate &heute) {
    const int betreuteId = kopf.betreute.id;
    VA_Werte w = VermoegenWerte(kopf);
    // The first residence of the ward; one naming no ward belongs to none.
    for (const akte::Wohnort &o : akte.wohnorte)
        if (o.betreuteId == betreuteId && betreuteId > 0) {
            w.einrichtungName = CleanText(o.name);
            w.einrichtungTyp = CleanText(o.typ);
            break;
        }
    w.einrichtungName = keineAngabeWennLeer(w.einrichtungName);
    w.einrichtungTyp = keineAngabeWennLeer(w.einrichtungTyp);

    const akte::Vermoegen vermoegen = akte::vermoegenBerechnen(akte.vermoegen, akte.konten, akte.wohnorte, betreuteId);
    Tabelle t;
    tabelleAufnehmen(vermoegen, t);
    if (const QString alsKonto = CleanText(vermoegen.alsKontoGezaehlt()); !alsKonto.isEmpty())
        w.alsKontoHinweis = QStringLiteral("Als Konto gezählt und nur einmal im Gesamtvermögen enthalten: ") + alsKonto
                            + QLatin1Char('.');
    w.erlaeuterungen = BemerkungenAlsSatz(t.bemerkungen);
    w.stichtag = heute.toString(QStringLiteral("dd.MM.yyyy"));

    // The guardian's own assessment of the finances, from the notes for the report.
    QString bewertung;
    for (const akte::Berichtsnotiz &b : akte.berichte)
        if (b.betreuteId == betreuteId && bewertung.isEmpty())
            bewertung = CleanText(b.finanzen);
    if (bewertung.isEmpty())
        bewertung = QStringLiteral("Die Vermögenswerte wurden anhand der vorliegenden gespeicherten Angaben "
                                   "zusammengestellt. Eine weitergehende Bewertung ist anhand der derzeit gespeicherten "
                                   "Angaben nicht möglich.");
    return BuildContentXml(w, t.zeilen, vermoegen.summe.textMitEuro(), bewertung, heute);
}

QString VermoegensaufstellungHindernis(const akte::Briefkopf &kopf) {
    // Without the guardian's name the statement would carry no sender and no signature.
    return VermoegenWerte(kopf).absenderName.isEmpty() ? kVermoegenOhneProfil : QString();
}

VermoegensaufstellungErgebnis VermoegensaufstellungSchreiben(const akte::Briefkopf &kopf, const akte::Bestand &akte,
                                                             const QString &ziel, const QDate &heute) {
    VermoegensaufstellungErgebnis e;
    e.hindernis = VermoegensaufstellungHindernis(kopf);
    if (!e.hindernis.isEmpty())
        return e;
    brief::schreiben(brief::Form::Aufstellung, ziel, VermoegensaufstellungInhalt(kopf, akte, heute));
    e.pfad = ziel;
    return e;
}
