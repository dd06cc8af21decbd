/*
 * Holds a fixed table of component names with the German labels to show for them, and writes those
 * labels into the data module's field objects. FeldBeschriftungenSetzen looks each name up among
 * the module's child objects and sets the label of each field it finds, skipping any name it does
 * not find. MitDoppelpunkt and KnopfOhneEnter are small helpers for form labels and buttons that
 * do not use the table.
 */
#include "beschriftungen.h"

#include <QPushButton>

#include "store/datamodule.h"

namespace {

// One entry of the table: the object name searched for under the module, and the label as a UTF-8
// literal.
struct Beschriftung {
    const char *komponente; // the field object's component name
    const char *text;
};

// Only names a guardian would not read at once; plain words ("Vorname", "Ort") stay.
const Beschriftung kBeschriftungen[] = {
    {"cdsBetreuteLetzterBesuch", "Letzter Besuch"},
    {"cdsBetreuteStrasse", "Straße"},
    {"cdsBetreuteNameArzt", "Name Hausarzt"},
    {"cdsBetreuteOrtArzt", "Anschrift Hausarzt"},
    {"cdsBetreuteTelefonArzt", "Telefon Hausarzt"},
    {"cdsBetreuteVorsorgeLast", "Letzte Vorsorge"},
    {"cdsAmtsgerichtNZS", "Geschäftszeichen"},
    {"cdsAmtsgerichtStrasse", "Straße"},
    {"cdsAmtsgerichtTelefDurchwahl", "Durchwahl"},
    {"cdsAmtsgerichtBerichtVon", "Bericht von"},
    {"cdsAmtsgerichtBerichtBis", "Bericht bis"},
    {"cdsAmtsgerichtBetreuungSEIT", "Betreuung seit"},
    {"cdsEinrichtungStrasse", "Straße"},
    {"cdsEinrichtungEmail", "E-Mail"},
    {"cdsEinrichtungTraeger", "Träger der Einrichtung"},
    {"cdsEinrichtungWohntSeit", "Bewohner seit"},
    {"cdsEinrichtungVerwahrIBAN", "Verwahrkonto IBAN"},
    {"cdsEinrichtungVerwahrKntStand", "Kontostand"},
    {"cdsFinanzenBankName", "Name der Bank"},
    {"cdsFinanzenLoginName", "Login-Name"},
    {"cdsFinanzenLoginPasswort", "Passwort"},
    {"cdsFinanzenOnlinebankingURL", "Online-Banking"},
    {"cdsFinanzenKtoVerwaltung", "Kontoverwaltung"},
    {"cdsKontenKontoArt", "Kontoart"},
    {"cdsKontenKreditinstitut", "Kontobezeichnung"},
    {"cdsKontenKontoStand", "Kontostand"},
    {"cdsKontenTotalKontoStand", "Summe Kontostände"},
    {"cdsRechLegungAnfangsbestand", "Anfangsbestand"},
    {"cdsRechLegungVermoegensbestand", "Vermögensbestand"},
    {"cdsRechLegungEndBestand", "Endbestand"},
    {"cdsBuchgProtokBelegNr", "Beleg-Nr."},
    {"cdsBuchgProtokText", "Buchungstext"},
    {"cdsBuchgProtokTotalEinnahme", "Summe Einnahmen"},
    {"cdsBuchgProtokTotalAusgabe", "Summe Ausgaben"},
    {"cdsBuchgProtokTotalSaldo", "Saldo"},
    {"cdsVermoegenBetrag", "Betrag/Wert"},
    {"cdsVermoegenTotalBetrag", "Summe Vermögen"},
    {"cdsPAVerfuegungArztName", "Name Hausarzt"},
    {"cdsPAVerfuegungArztTelefon", "Telefon Hausarzt"},
    {"cdsPAVerfuegungErstelltAm", "Erstellt am"},
    {"cdsPAVerfuegungGeaendertAm", "Geändert am"},
    {"cdsLoginBenutzer", "Benutzername"},
    {"cdsLoginPasswortHash", "Passwort"},
    {"cdsLoginSteuerNR", "Steuernummer"},
    {"cdsLoginSteuerID", "Steuer-ID"},
};

} // namespace

void FeldBeschriftungenSetzen(TDataModule3 *modul) {
    if (!modul)
        return;
    // findChild searches the module's children recursively by object name. Several components may
    // share a label (three get "Straße"), and each is set on its own.
    for (const Beschriftung &b : kBeschriftungen)
        if (auto *f = modul->findChild<Field *>(QLatin1String(b.komponente)))
            f->setDisplayLabel(QString::fromUtf8(b.text));
}

// The text is trimmed first, and an empty text stays empty with no colon. "Kontoart" becomes
// "Kontoart:", and "Kontoart: " becomes "Kontoart:" without a second colon.
QString MitDoppelpunkt(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.endsWith(QLatin1Char(':')))
        return t;
    return t + QLatin1Char(':');
}

QPushButton *KnopfOhneEnter(const char *name, const QString &text) {
    // The button is created without a parent; it gets one when the caller adds it to a layout or
    // widget.
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
