#pragma once
// One connection to the office database (libpq): statements with parameters, a
// transaction as a scope, and the notices of other connections (LISTEN/NOTIFY).
// Every failure is an AppError with a German text. Every statement runs with a time
// limit and a limit on waiting for a lock, so that a table locked by someone else never
// holds the program: the statement is refused with a text naming the holder instead.
#include "basis/apperror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

namespace buero {

// The answer of one statement: its rows as texts (a null value is a null QString).
class PgErgebnis {
public:
    explicit PgErgebnis(pg_result *r);
    ~PgErgebnis();
    PgErgebnis(PgErgebnis &&o) noexcept;
    PgErgebnis &operator=(PgErgebnis &&) = delete;
    PgErgebnis(const PgErgebnis &) = delete;

    int zeilen() const;
    int spalten() const;
    QString spaltenName(int spalte) const;
    bool istNull(int zeile, int spalte) const;
    QString text(int zeile, int spalte) const;
    // The value's bytes as the server sent them (empty for null), valid while this answer lives.
    QByteArrayView roh(int zeile, int spalte) const;
    qint64 zahl(int zeile, int spalte) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    int betroffen() const;

private:
    friend class PgVerbindung;
    pg_result *m_r;
};

// A notice of another connection: its channel and text.
struct PgNachricht {
    QString kanal;
    QString text;
};

// True for a server on this computer: a Unix socket (empty, or a folder "/..."),
// "localhost", "127.0.0.1" or "::1", exactly. A host list ("a,b") is on this computer
// only when every entry is.
bool istLokal(const QString &host);
// A value quoted for a libpq connection text.
QString libpqWert(const QString &wert);
// The connection text as it is used: for a server not on this computer (its host or
// hostaddr, or PGHOST when it names none) always with TLS and the server's certificate
// checked ("sslmode=verify-full", whatever the text asks for). AppError, saying what
// to ask for, when the text is not valid or such a server has no CA certificate
// ("sslrootcert") named.
QString gesicherteVerbindungsangabe(const QString &verbindung);

class PgVerbindung {
public:
    // How long a statement may wait for a lock, and run at most.
    static constexpr int kSperreMs = 2000;
    static constexpr int kAnweisungMs = 30000;

    // Connects with a libpq connection string, made safe by gesicherteVerbindungsangabe;
    // AppError naming the server's reason.
    explicit PgVerbindung(const QString &verbindung);
    ~PgVerbindung();
    PgVerbindung(const PgVerbindung &) = delete;
    PgVerbindung &operator=(const PgVerbindung &) = delete;

    // Runs one statement; parameters $1.. as texts (a null QVariant is SQL NULL).
    // AppError with the server's message when it fails.
    PgErgebnis ausfuehren(const QString &sql, const QVariantList &parameter = {});
    // Runs several statements without parameters (schema scripts).
    void skript(const QString &sql);
    // True while the connection is usable.
    bool verbunden() const;
    // Connects again with the same text after the server was lost; true when it is back.
    bool wiederverbinden();
    // Asks the server whether it is there, connecting again when it was lost; true
    // when the connection is usable afterwards.
    bool pruefen();
    // The role this connection works as.
    QString rolle() const;
    // Waits up to `ms` for a notice (0: only what already arrived) and returns those there.
    QList<PgNachricht> nachrichten(int ms = 0);
    // The socket, for an event loop that watches it.
    int socket() const;
    // Quotes a name for SQL.
    QString name(const QString &bezeichner) const;
    // The SCRAM verifier of a new password for `rolle`, made here: the password itself
    // never reaches the server (nor its log).
    QString passwortVerifier(const QString &rolle, const QString &passwort) const;

private:
    // The session's settings, again after each new connection.
    void einstellen();
    [[noreturn]] void abgelehnt(pg_result *r);
    // Who holds a lock on a table of this database, as far as the server tells
    // (through a connection of its own: this one may be in a failed transaction).
    QString sperrendeRollen() const;

    pg_conn *m_c = nullptr;
    QString m_text;
};

// A transaction for its scope: begun at once, rolled back unless commit() was called.
class PgTransaktion {
public:
    explicit PgTransaktion(PgVerbindung &v);
    ~PgTransaktion();
    PgTransaktion(const PgTransaktion &) = delete;
    PgTransaktion &operator=(const PgTransaktion &) = delete;
    void commit();

private:
    PgVerbindung &m_v;
    bool m_offen = true;
};

} // namespace buero
