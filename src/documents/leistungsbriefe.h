#pragma once
// Letters to payers, banks and homes from the case file: templates (the program's own
// and the guardian's ODT files) with placeholders such as {{Betreuter}}, filled from the
// case and written through the letter kit. Values in, result out; nothing is shown.
#include "akte/briefkopf.h"
#include "akte/leistungen.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace leistungsbrief {

// What the placeholders are filled from.
struct Briefdaten {
    akte::Briefkopf kopf;
    QStringList aufgabenkreise;
    akte::Briefempfaenger empfaenger;
    QDate heute;
};

// The placeholder names as written between "{{" and "}}", in the order a message lists them.
const QStringList &platzhalterNamen();
// Each name with its value (lines separated by "\n"; empty when the case holds nothing).
QHash<QString, QString> platzhalterWerte(const Briefdaten &daten);

enum class Vorlage { Bestellungsanzeige, Widerspruch, Folgeantrag, Zuzahlungsbefreiung, Adressaenderung };
// The German titles in the order of the enum; also the start of the file names.
const QStringList &vorlagenTitel();

// A template: its name for messages, content.xml with placeholders, and styles.xml
// (empty: the letter kit's A4 styles).
struct Vorlagentext {
    QString name, inhalt, stile;
};

// One of the program's own templates. `anlagen` are listed under the text.
Vorlagentext eigeneVorlage(Vorlage vorlage, const QStringList &anlagen = {});

// A guardian's template file, read as an archive from outside (entry count, size,
// names checked); content.xml and styles.xml taken. AppError (German) naming the file
// and why it is refused: no ODT, too large, a document type declaration, ...
Vorlagentext vorlageLesen(const QString &pfad);

// The ODT files (".odt", not hidden) of the guardian's template folder, sorted by name.
QStringList vorlagenImOrdner(const QString &ordner);

struct Ausgefuellt {
    QString inhalt; // content.xml with every placeholder replaced
    QString stile;  // styles.xml (letterhead, footer) likewise; empty when the template has none
    QString fehler; // German, names the template and the placeholder; empty: filled
    bool ok() const { return fehler.isEmpty(); }
};

// Replaces every placeholder of text and styles by its escaped value (line breaks as
// line breaks). An
// unknown name, or a "{{" or "}}" left over (a placeholder the office program split by
// formatting), gives the error instead: no letter shows a placeholder raw.
Ausgefuellt ausfuellen(const Vorlagentext &vorlage, const Briefdaten &daten);

struct Brief {
    QString pfad;           // the ODT written
    QString anlagePfad;     // the copy of the certificate beside it; empty: none
    QString fehler;         // German; empty: written
    bool ok() const { return fehler.isEmpty(); }
};

// Fills the template and writes the letter as "<basis>.odt" (or "<basis>_2.odt", ...)
// into `ordner`, owner-only. A certificate file `urkunde` (empty: none) is copied beside
// it as "<letter>_Anlage_Bestellungsurkunde.<ext>". Never raises.
Brief schreiben(const Vorlagentext &vorlage, const Briefdaten &daten, const QString &ordner, const QString &basis,
                const QString &urkunde = {});

// "Bestellungsanzeige_<Empfänger>_<yyyy-MM-dd>", as a file name may carry it.
QString dateiBasis(const QString &titel, const akte::Briefempfaenger &an, const QDate &heute);

} // namespace leistungsbrief
