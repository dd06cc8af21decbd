#pragma once
// Posting one record to the office database at once, guarded by its row version:
// a record that someone else changed meanwhile is not overwritten; the poster gets
// the current values and who changed them. Also the reading of a table's rows.
#include "schema.h"

#include <QDateTime>
#include <QVariant>
#include <QVector>

#include <optional>

namespace buero {

// One record as the server holds it: the values in the table's field order, its
// version and who wrote it last (the shown name of that person).
struct ServerSatz {
    QVector<QVariant> werte;
    qint64 version = 0;
    QString geaendertVon;
};

struct Buchung {
    enum class Art { Gebucht, Konflikt, Geloescht };
    Art art = Art::Gebucht;
    qint64 schluessel = 0;
    qint64 version = 0; // the record's version after the posting
    // For a conflict: what the server holds now; `meldung` tells the user.
    std::optional<ServerSatz> aktuell;
    QString meldung;
    bool ok() const { return art == Art::Gebucht; }
};

// Posts a record. `version` is the version the record was read with; nullopt for a
// new record (a null key then gets the server's next key). The values are in the
// table's field order; sensitive values must already be sealed.
// AppError when the server refuses otherwise (e.g. a ward the person does not see).
Buchung buche(PgVerbindung &v, const Tabelle &t, const QVector<QVariant> &werte, std::optional<qint64> version);
// A key for a new record of the table from the server's generator, never given twice,
// so that the record can be posted again with it after a lost answer.
qint64 naechsterSchluessel(PgVerbindung &v, const Tabelle &t);
// The server's clock now, as the server writes it, for leseGeaenderte.
QString serverZeit(PgVerbindung &v);
// The rows of the table this person may see that changed since `seit` (a serverZeit;
// with a margin, so rows of postings still running then are not missed), and the keys
// of the rows deleted since then that this person could see.
QList<ServerSatz> leseGeaenderte(PgVerbindung &v, const Tabelle &t, const QString &seit);
QList<qint64> leseGeloeschte(PgVerbindung &v, const Tabelle &t, const QString &seit);

// Deletes a record read with `version`; refused as above when it changed meanwhile.
Buchung loesche(PgVerbindung &v, const Tabelle &t, qint64 schluessel, qint64 version);

// Every row of the table this person may see, ordered by key.
QList<ServerSatz> leseTabelle(PgVerbindung &v, const Tabelle &t);
// One row, or nullopt when it does not exist or is not visible.
std::optional<ServerSatz> leseSatz(PgVerbindung &v, const Tabelle &t, qint64 schluessel);

// One entry of the audit trail: who changed what, when; the fields before and after
// as JSON objects (sensitive values only as "geändert").
struct ProtokollEintrag {
    QString tabelle;
    qint64 satz = 0;
    QString person; // the shown name
    QDateTime zeit;
    QString art; // "INSERT", "UPDATE", "DELETE"
    QString alt, neu;
};
// The audit trail of one ward as far as this person may see it, oldest first.
QList<ProtokollEintrag> leseProtokoll(PgVerbindung &v, qint64 betreuteId);

// The value of a column as the server sends it, as the dataset holds it (fieldtypes.h
// conventions); `istNull` for SQL NULL.
QVariant ausServerWert(const FieldDef &f, QByteArrayView roh, bool istNull);

} // namespace buero
