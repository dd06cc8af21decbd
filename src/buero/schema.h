#pragma once
// The office database's schema: one table per dataset with the dataset's fields as
// typed columns, the people of the office as database roles, the wards assigned to
// guardians and the assistants working for guardians. The server itself decides who
// sees which rows (row-level security), keeps each row's version and who changed it
// last, records every change in the audit trail and tells the other connections.
#include "dataset/fieldtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace buero {

class PgVerbindung;

// The channel on which the server announces a change of a data row; the text is only
// the table's name, a hint to read the changes through one's own rows. Anyone may
// send on it, so nothing is taken from it but that hint.
inline const QString AENDERUNGSKANAL = QStringLiteral("kuravio_aenderung");

// One dataset's table.
struct Tabelle {
    QString dataset;        // component name, e.g. "cdsKonten"
    QList<FieldDef> felder; // the stored columns, in the dataset's order
    QString schluessel;     // the record's key field (an integer)
    QString betreuter;      // the field holding the ward's key
    // Without a ward's key: the field holding the key of the row of `ueber` (key field
    // `ueberSchluessel`) this row belongs to, whose ward it follows (a booking's receipt).
    // Without either: a row of its writer and the people working with them.
    QString verweis, ueber, ueberSchluessel;
    QStringList sensibel;   // fields stored sealed only

    QString sqlName() const { return dataset.toLower(); }
    int feldIndex(const QString &name) const;
};

// The table of a dataset with these stored columns: the key is the first
// auto-increment field, else the first integer field; the ward's key is
// "BetreuteID" (the ward table's own key) or, in the booking protocol, "RechnungID";
// a table with "BuchungID" instead follows the booking, one with "KontoID" the account.
// Sensitive fields come from the protection catalogue. AppError without an integer key.
Tabelle tabelleFuer(const QString &dataset, const QList<FieldDef> &felder);

// Creates the shared part (the office's roles, people, assignments, audit trail,
// helper functions) and every table, in one transaction. Run once by the server's
// superuser on an empty database; `verwaltung` (a role without the right to create
// roles), when given, becomes an administrator of the office.
void legeSchemaAn(PgVerbindung &verwalter, const QList<Tabelle> &tabellen, const QString &verwaltung = {});

enum class Einrichtung { Neu, Aktualisiert, Umgestellt };

// `kuravio-buero einrichten`, by the server's superuser: an empty database gets the
// schema (legeSchemaAn); an office of this version gets the tables of datasets added
// since and the shared part as this version has it; an office set up by an earlier
// version (roles shared by every office of the server) is moved whole to roles of its
// own. Each in one transaction, all or nothing.
Einrichtung richteEin(PgVerbindung &verwalter, const QList<Tabelle> &tabellen, const QString &verwaltung = {});

enum class PersonArt { Betreuer, Assistenz };

// Makes a person of the office: a login role (with the password when one is given)
// in the office's group and a row in the list of people with the shown name.
void legePersonAn(PgVerbindung &verwalter, const QString &rolle, PersonArt art, const QString &anzeigeName,
                  const QString &passwort = {});
// Assigns a ward to a guardian (several guardians may share one ward); by the
// administration only.
void ordneBetreutenZu(PgVerbindung &verwalter, qint64 betreuteId, const QString &betreuer);
// Lets an assistant see and edit the wards of a guardian.
void setzeAssistenz(PgVerbindung &verwalter, const QString &assistent, const QString &betreuer);

} // namespace buero
