#include "amtsende.h"

#include "akte/verguetung.h"
#include "documents/aufwandspauschale.h"
#include "documents/berichtbauer.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"

using akte::datumText;

namespace {

QString luecke(const QString &was) { return QStringLiteral("[bitte ergänzen: ") + was + QLatin1Char(']'); }

// Paragraph helpers in the report builder's styles.
struct Text {
    QString s;
    void titel(const QString &t) { s += BA_OdtAbsatz(t, QStringLiteral("BA_Title")); }
    void kopf(const QString &t) { s += BA_OdtAbsatz(t, QStringLiteral("BA_Heading")); }
    void absatz(const QString &t) { s += BA_OdtAbsatz(t, QStringLiteral("BA_Normal")); }
    void klein(const QString &t) { s += BA_OdtAbsatz(t, QStringLiteral("BA_Small")); }
    void leer() { absatz(QString()); }
};

void kopfBlock(Text &t, const AmtsendeWerte &w, const QString &titel) {
    t.absatz(w.absenderName);
    if (!w.absenderStrasse.isEmpty())
        t.absatz(w.absenderStrasse);
    if (!w.absenderPlzOrt.isEmpty())
        t.absatz(w.absenderPlzOrt);
    t.leer();
    t.absatz(w.gericht.isEmpty() ? luecke(QStringLiteral("Betreuungsgericht")) : w.gericht);
    t.absatz(QStringLiteral("Geschäftszeichen: ") +
             (w.geschaeftszeichen.isEmpty() ? luecke(QStringLiteral("Geschäftszeichen")) : w.geschaeftszeichen));
    t.leer();
    t.titel(titel);
    t.absatz(QStringLiteral("In der Betreuungssache ") + w.betreuteName +
             (w.geburtstag.isEmpty() ? QString() : QStringLiteral(", geboren am ") + w.geburtstag));
    t.absatz(QStringLiteral("Ende der Betreuung durch mich: ") + datumText(w.ende) + QStringLiteral(" (") +
             AmtsendeGrundText(w.grund) + QLatin1Char(')'));
    t.leer();
}

void unterschrift(Text &t, const AmtsendeWerte &w, const QString &wer) {
    t.leer();
    t.absatz((w.absenderOrt.isEmpty() ? QStringLiteral("[Ort]") : w.absenderOrt) + QStringLiteral(", den ") +
             datumText(w.heute));
    t.leer();
    t.absatz(QString(40, QLatin1Char('_')));
    t.absatz(w.absenderName);
    t.absatz(wer);
}

// "Girokonto „Rente“ bei Sparkasse: 1.234,56 € am 15.02.2026 (Schlusssaldo Kontoauszug
// vom 31.01.2026, dazu die Buchungen bis zum 15.02.2026)"; an unknown one says so.
QString kontoZeile(const akte::KontoStandAmTag &k) {
    const QString tag = datumText(k.tag);
    if (!k.stand)
        return k.name + QStringLiteral(": unbekannt – kein Kontostand mit Datum bis zum ") + tag +
               QStringLiteral(" erfasst") +
               (k.ohneDatum ? QStringLiteral(" (erfasster Kontostand ohne Datum: ") + k.ohneDatum->textMitEuro() +
                                  QLatin1Char(')')
                            : QString()) +
               QLatin1Char(' ') + luecke(QStringLiteral("Kontostand am ") + tag);
    const QString herkunft = k.ausAllenBuchungen
                                 ? QStringLiteral("alle Buchungen der Handkasse bis zum ") + tag
                                 : k.herkunft + QStringLiteral(", dazu die Buchungen bis zum ") + tag;
    return k.name + QStringLiteral(": ") + k.stand->textMitEuro() + QStringLiteral(" am ") + tag +
           QStringLiteral(" (") + herkunft + QLatin1Char(')');
}

// One line per asset: rows, accounts on the day the office ended, trust account, the total.
void vermoegenListe(Text &t, const akte::Vermoegen &v, const QVector<akte::KontoStandAmTag> &konten,
                    const QString &marke) {
    bool etwas = false;
    for (const akte::VermoegensPosten &p : v.posten) {
        if (p.alsKonto)
            continue;
        QString zeile = marke + p.wert.art.trimmed();
        if (!p.wert.bezeichnung.trimmed().isEmpty())
            zeile += QStringLiteral(": ") + p.wert.bezeichnung.trimmed();
        if (!p.wert.beschreibung.trimmed().isEmpty())
            zeile += QStringLiteral(" (") + p.wert.beschreibung.trimmed() + QLatin1Char(')');
        zeile += QStringLiteral(" – ") + (p.wert.betrag ? p.wert.betrag->textMitEuro() : luecke(QStringLiteral("Wert")));
        t.absatz(zeile);
        etwas = true;
    }
    akte::Geld summe = v.summe - v.konten.summe;
    bool unbekannt = false;
    for (const akte::KontoStandAmTag &k : konten) {
        t.absatz(marke + kontoZeile(k));
        summe += k.stand.value_or(akte::Geld());
        unbekannt = unbekannt || !k.stand;
        etwas = true;
    }
    if (v.verwahrkonto) {
        t.absatz(marke + QStringLiteral("Verwahrkonto der Einrichtung: ") + v.verwahrkonto->textMitEuro());
        etwas = true;
    }
    if (!etwas)
        t.absatz(QStringLiteral("Im Verzeichnis sind keine Vermögenswerte erfasst. ") +
                 luecke(QStringLiteral("Vermögenswerte, Schulden und Verbindlichkeiten")));
    t.absatz(QStringLiteral("Summe des erfassten Vermögens: ") + summe.textMitEuro() +
             (unbekannt ? QStringLiteral(" (ohne die Konten mit unbekanntem Stand)") : QString()));
}

QString zahl(const std::optional<akte::Geld> &g) { return g ? g->textMitEuro() : luecke(QStringLiteral("Betrag")); }

} // namespace

QString SchlussberichtInhalt(const AmtsendeWerte &w) {
    Text t;
    kopfBlock(t, w, QStringLiteral("Schlussbericht"));
    t.absatz(QStringLiteral("Berichtszeitraum: seit %1 am %2 bis zum %3 (§ 1863 Abs. 4 BGB)")
                 .arg(w.letzterBerichtArt, datumText(w.letzterBericht), datumText(w.ende)));
    t.kopf(QStringLiteral("1. Veränderungen seit dem letzten Bericht"));
    for (const QString &v : w.veraenderungen)
        t.absatz(v);
    t.absatz(luecke(QStringLiteral("Veränderungen der persönlichen und wirtschaftlichen Verhältnisse seit dem "
                                   "letzten Bericht")));
    t.kopf(QStringLiteral("2. Persönliche Kontakte"));
    if (w.kontakte.isEmpty()) {
        t.absatz(QStringLiteral("Im Kontaktprotokoll sind für diesen Zeitraum keine Kontakte erfasst. ") +
                 luecke(QStringLiteral("Art, Umfang und Anlass der persönlichen Kontakte")));
    } else {
        t.absatz(QStringLiteral("Im Zeitraum %1 Kontakt(e):").arg(w.kontakte.size()));
        for (const akte::Kontakt &k : w.kontakte)
            t.absatz(QStringLiteral("%1 – %2%3")
                         .arg(k.zeitpunkt.toString(QStringLiteral("dd.MM.yyyy")),
                              k.art.isEmpty() ? QStringLiteral("Kontakt") : k.art,
                              k.mit.trimmed().isEmpty() ? QString() : QStringLiteral(" – ") + k.mit.trimmed()));
    }
    t.kopf(QStringLiteral("3. Ziele und durchgeführte Maßnahmen"));
    for (const QString &z : w.ziele)
        t.absatz(z);
    if (w.ziele.isEmpty())
        t.absatz(luecke(QStringLiteral("erreichte Ziele, durchgeführte und noch offene Maßnahmen")));
    t.kopf(QStringLiteral("4. Sichtweise der betreuten Person"));
    t.absatz(luecke(QStringLiteral("Sichtweise der betreuten Person zum Betreuerwechsel und zur bisherigen Betreuung")));
    t.kopf(QStringLiteral("5. Übergabe von Vermögen und Unterlagen"));
    t.absatz(QStringLiteral("Die Übergabe des Vermögens und der Unterlagen an die neue Betreuerin / den neuen Betreuer "
                            "ist im Übergabeprotokoll festgehalten."));
    t.absatz(QStringLiteral("Vermögen übergeben: ") + luecke(QStringLiteral("ja, am … / noch nicht, weil …")));
    t.absatz(QStringLiteral("Unterlagen übergeben: ") + luecke(QStringLiteral("ja, am … / noch nicht, weil …")));
    unterschrift(t, w, QStringLiteral("bisherige Betreuerin / bisheriger Betreuer"));
    return t.s;
}

QString SchlussrechnungInhalt(const AmtsendeWerte &w) {
    Text t;
    kopfBlock(t, w, QStringLiteral("Schlussrechnung"));
    const SchlussrechnungsZahlen &z = w.rechnung;
    t.absatz(QStringLiteral("Zeitraum: %1 bis %2 (seit der letzten Rechnungslegung)")
                 .arg(datumText(z.von), datumText(z.bis)));
    t.kopf(QStringLiteral("Einnahmen und Ausgaben"));
    if (!z.hatZahlen) {
        t.absatz(QStringLiteral("Für diesen Zeitraum sind keine Zahlen der Rechnungslegung erfasst. ") +
                 luecke(QStringLiteral("Anfangsbestand, Einnahmen, Ausgaben und Endbestand")));
    } else if (z.ausBuchungen) {
        const auto bestand = [](const std::optional<akte::Geld> &g) {
            return g ? g->textMitEuro() : akte::kAnfangUnbekannt + QLatin1Char(' ') + luecke(QStringLiteral("Betrag"));
        };
        const QString zeitraum = QStringLiteral(" vom %1 bis %2: ").arg(datumText(z.von), datumText(z.bis));
        t.absatz(QStringLiteral("Anfangsbestand zu Beginn des ") + datumText(z.von) + QStringLiteral(": ") +
                 bestand(z.anfangsbestand));
        t.absatz(QStringLiteral("Einnahmen") + zeitraum + zahl(z.einnahmen));
        t.absatz(QStringLiteral("Ausgaben") + zeitraum + zahl(z.ausgaben));
        if (!z.umbuchungenSaldo.istNull())
            t.absatz(QStringLiteral("Umbuchungen ohne Gegenbuchung (Saldo): ") + z.umbuchungenSaldo.textMitEuro() +
                     QLatin1Char(' ') + luecke(QStringLiteral("fehlende Gegenbuchung")));
        t.absatz(QStringLiteral("Endbestand am ") + datumText(z.bis) + QStringLiteral(": ") + bestand(z.endbestand));
        if (z.ohneKonto > 0)
            t.absatz((z.ohneKonto == 1 ? QStringLiteral("1 Buchung ohne Konto ist in diesen Zahlen nicht enthalten. ")
                                       : QStringLiteral("%1 Buchungen ohne Konto sind in diesen Zahlen nicht enthalten. ")
                                             .arg(z.ohneKonto)) +
                     luecke(QStringLiteral("Konto dieser Buchungen")));
        t.klein(QStringLiteral("Quelle der Zahlen: ") + z.quelle);
        for (const QString &h : z.herkunft)
            t.klein(h);
    } else {
        t.absatz(QStringLiteral("Anfangsbestand: ") + zahl(z.anfangsbestand));
        t.absatz(QStringLiteral("Einnahmen: ") + zahl(z.einnahmen));
        t.absatz(QStringLiteral("Ausgaben: ") + zahl(z.ausgaben));
        t.absatz(QStringLiteral("Rechnerischer Endbestand: ") + z.rechnerischerEndbestand.textMitEuro());
        if (z.eingetragenerEndbestand)
            t.absatz(QStringLiteral("Eingetragener Endbestand: ") + z.eingetragenerEndbestand->textMitEuro());
        t.klein(QStringLiteral("Quelle der Zahlen: ") + z.quelle);
    }
    t.kopf(QStringLiteral("Vermögen am Ende der Betreuung"));
    vermoegenListe(t, w.vermoegen, w.kontenAmEnde, QString());
    t.absatz(QStringLiteral("Die Belege liegen bei. ") + luecke(QStringLiteral("Anzahl der Belege")));
    unterschrift(t, w, QStringLiteral("bisherige Betreuerin / bisheriger Betreuer"));
    return t.s;
}

QString UebergabeprotokollInhalt(const AmtsendeWerte &w) {
    Text t;
    kopfBlock(t, w, QStringLiteral("Übergabeprotokoll"));
    t.absatz(QStringLiteral("Bisherige Betreuerin / bisheriger Betreuer: ") + w.absenderName);
    t.absatz(QStringLiteral("Neue Betreuerin / neuer Betreuer: ") + luecke(QStringLiteral("Name und Anschrift")));
    t.absatz(QStringLiteral("Tag der Übergabe: ") + luecke(QStringLiteral("Datum")));
    t.kopf(QStringLiteral("Übergebenes Vermögen"));
    vermoegenListe(t, w.vermoegen, w.kontenAmEnde, QStringLiteral("[ ] "));
    t.kopf(QStringLiteral("Übergebene Unterlagen"));
    for (const char *u : {"Bestellungsurkunde (Betreuerausweis)", "Ausweisdokumente der betreuten Person",
                          "Kontounterlagen, Karten und Zugangsdaten", "Bescheide (Rente, Sozialleistungen, Pflegekasse)",
                          "Verträge (Miete, Heim, Versicherungen)", "Schlüssel"})
        t.absatz(QStringLiteral("[ ] ") + QString::fromUtf8(u));
    t.absatz(luecke(QStringLiteral("weitere Unterlagen")));
    t.leer();
    t.absatz(QStringLiteral("Die Übergabe der oben angekreuzten Vermögenswerte und Unterlagen wird bestätigt."));
    unterschrift(t, w, QStringLiteral("bisherige Betreuerin / bisheriger Betreuer"));
    t.leer();
    t.absatz(QString(40, QLatin1Char('_')));
    t.absatz(QStringLiteral("neue Betreuerin / neuer Betreuer"));
    return t.s;
}

QString SchlussVermoegensverzeichnisInhalt(const AmtsendeWerte &w) {
    Text t;
    kopfBlock(t, w, QStringLiteral("Vermögensverzeichnis zum Ende der Betreuung"));
    t.absatz(QStringLiteral("Stand: ") + datumText(w.ende));
    t.kopf(QStringLiteral("Vermögen"));
    vermoegenListe(t, w.vermoegen, w.kontenAmEnde, QString());
    t.kopf(QStringLiteral("Schulden und Verbindlichkeiten"));
    t.absatz(luecke(QStringLiteral("Schulden und Verbindlichkeiten am Ende der Betreuung")));
    t.leer();
    t.absatz(QStringLiteral("Ich versichere die Richtigkeit und Vollständigkeit dieses Vermögensverzeichnisses "
                            "(§ 1872 Abs. 2 BGB)."));
    unterschrift(t, w, QStringLiteral("Betreuerin / Betreuer"));
    return t.s;
}

QString HerausgabemitteilungInhalt(const AmtsendeWerte &w) {
    Text t;
    kopfBlock(t, w, QStringLiteral("Schlussmitteilung über die Herausgabe"));
    QString an;
    switch (w.grund) {
    case AmtsendeGrund::Tod:
        an = QStringLiteral("an die Erben ") + luecke(QStringLiteral("Namen und Anschriften der Erben oder das "
                                                                     "Nachlassgericht"));
        break;
    case AmtsendeGrund::Aufhebung:
    case AmtsendeGrund::Ablauf:
    case AmtsendeGrund::Betreuerwechsel:
        an = QStringLiteral("an die betroffene Person ") + w.betreuteName;
        break;
    }
    t.absatz(QStringLiteral("Die Betreuung ist am %1 beendet (%2). Ich teile mit (§ 1873 Abs. 1 BGB), dass ich das "
                            "verwaltete Vermögen und die im Rahmen der Betreuung erlangten Unterlagen %3 herausgegeben "
                            "habe.")
                 .arg(datumText(w.ende), AmtsendeGrundText(w.grund), an));
    t.absatz(QStringLiteral("Tag der Herausgabe: ") + luecke(QStringLiteral("Datum")));
    t.absatz(QStringLiteral("Das Vermögensverzeichnis zum Ende der Betreuung liegt bei."));
    t.absatz(QStringLiteral("Den Betreuerausweis gebe ich zurück. ") + luecke(QStringLiteral("beigefügt / folgt")));
    unterschrift(t, w, QStringLiteral("Betreuerin / Betreuer"));
    return t.s;
}

QStringList AmtsendeDokumenteSchreiben(const akte::Briefkopf &kopf, AmtsendeWerte w, const QString &ordner) {
    const AP_Werte ap = BriefWerte(kopf);
    w.gericht = ap.gerichtName;
    w.geschaeftszeichen = ap.geschaeftsnummer;
    w.absenderName = ap.absenderName();
    w.absenderStrasse = ap.absenderStrasse;
    w.absenderPlzOrt = (ap.absenderPlz + QLatin1Char(' ') + ap.absenderOrt).trimmed();
    w.absenderOrt = ap.absenderOrt;
    const QString name = AP_DateiNameSicher(ap.betreuteNachname + QLatin1Char('_') + ap.betreuteVorname) +
                         QLatin1Char('_') + w.ende.toString(QStringLiteral("yyyyMMdd"));
    struct Dokument {
        QString basis;  // file name without ending
        QString inhalt; // body
    };
    QList<Dokument> dokumente;
    if (w.grund == AmtsendeGrund::Betreuerwechsel)
        dokumente = {{QStringLiteral("Schlussbericht_") + name, SchlussberichtInhalt(w)},
                     {QStringLiteral("Schlussrechnung_") + name, SchlussrechnungInhalt(w)},
                     {QStringLiteral("Uebergabeprotokoll_") + name, UebergabeprotokollInhalt(w)}};
    else
        dokumente = {{QStringLiteral("Vermoegensverzeichnis_Ende_") + name, SchlussVermoegensverzeichnisInhalt(w)},
                     {QStringLiteral("Schlussmitteilung_Herausgabe_") + name, HerausgabemitteilungInhalt(w)}};
    QStringList geschrieben;
    for (const Dokument &d : dokumente) {
        const QString pfad = FreierDokumentPfad(ordner, d.basis);
        // Owner-only from the first byte: the documents carry the ward's assets and health.
        brief::schreiben(brief::Form::Brief, pfad, brief::berichtInhalt(d.inhalt));
        geschrieben << pfad;
    }
    return geschrieben;
}
