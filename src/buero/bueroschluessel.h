#pragma once
// The office key: one random key under which the sensitive fields are sealed in the
// program before they go to the server. The server keeps, per person, only a copy of
// it sealed for that person's public key (libsodium sealed boxes), so it never holds
// a plain value or a usable key. Adding a person needs someone who has the key.
#include <QByteArray>
#include <QString>

#include <optional>

namespace buero {

class PgVerbindung;

// A person's key pair for receiving the office key.
struct Schluesselpaar {
    QByteArray oeffentlich;
    QByteArray geheim;
};
Schluesselpaar neuesSchluesselpaar();

// The office key sealed for a public key, and opened with the matching pair.
QByteArray versiegleFuer(const QByteArray &bueroSchluessel, const QByteArray &oeffentlich);
std::optional<QByteArray> oeffneKopie(const QByteArray &kopie, const Schluesselpaar &paar);

// A sensitive value in sealed form ("BUERO:v1:" + Base64); the column it belongs to
// is sealed with it, so that a value cannot be moved to another column unnoticed.
inline const QString BUERO_PREFIX = QStringLiteral("BUERO:v1:");
QString versiegleWert(const QByteArray &bueroSchluessel, const QString &spalte, const QString &klartext);
// The plain value; a value not in sealed form comes back as it is; nullopt when it
// is sealed but does not open (another key, damaged, another column).
std::optional<QString> oeffneWert(const QByteArray &bueroSchluessel, const QString &spalte, const QString &wert);

// ---- on the server
// Leaves this person's public key with the office (a copy of the office key made for
// an earlier key is dropped).
void hinterlegeOeffentlichenSchluessel(PgVerbindung &v, const QByteArray &oeffentlich);
// Gives `rolle` a copy of the office key, sealed for the public key that person left.
// AppError when that person has left none, or when the giver holds no copy (except
// for the very first copy of an office).
void gibBueroSchluesselWeiter(PgVerbindung &v, const QByteArray &bueroSchluessel, const QString &rolle);
// This person's copy of the office key, opened; nullopt when there is none or it
// does not open with `paar`.
std::optional<QByteArray> holeBueroSchluessel(PgVerbindung &v, const Schluesselpaar &paar);

} // namespace buero
