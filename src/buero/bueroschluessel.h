#pragma once
// The office key: one random key under which the sensitive fields are sealed in the
// program before they go to the server. The server keeps, per person, only a copy of
// it sealed for that person's public key (libsodium sealed boxes), so it never holds
// a plain value or a usable key. Adding a person needs someone who has the key.
//
// When a person who held the key leaves, a new generation of the key is made: the
// values that person could see are sealed again under it, the others stay under the
// generation they were sealed with. So the office holds a key per generation, and
// every sealed value names the generation it was sealed under.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace buero {

class PgVerbindung;

// The office key's generations this person holds; new values are sealed under the
// newest. A single key (as an office's first) is its first generation.
class BueroSchluessel {
public:
    BueroSchluessel() = default;
    BueroSchluessel(const QByteArray &ersteGeneration); // NOLINT: an office's one key is its first generation
    void setze(int generation, const QByteArray &schluessel) { m_generationen.insert(generation, schluessel); }
    // The newest generation held; 0 when none is.
    int neueste() const { return m_generationen.isEmpty() ? 0 : m_generationen.lastKey(); }
    // The key of a generation; empty when it is not held.
    QByteArray schluessel(int generation) const { return m_generationen.value(generation); }
    const QMap<int, QByteArray> &generationen() const { return m_generationen; }
    bool operator==(const BueroSchluessel &) const = default;

private:
    QMap<int, QByteArray> m_generationen;
};

// A person's key pair for receiving the office key.
struct Schluesselpaar {
    QByteArray oeffentlich;
    QByteArray geheim;
};
Schluesselpaar neuesSchluesselpaar();

// The office key sealed for a public key, and opened with the matching pair.
QByteArray versiegleFuer(const QByteArray &bueroSchluessel, const QByteArray &oeffentlich);
std::optional<QByteArray> oeffneKopie(const QByteArray &kopie, const Schluesselpaar &paar);

// A sensitive value in sealed form ("BUERO:v<generation>:" + Base64, "BUERO:v1:" for
// the first generation); the column it belongs to is sealed with it, so that a value
// cannot be moved to another column unnoticed. Sealed under the newest generation;
// AppError when no generation is held.
inline const QString BUERO_PREFIX = QStringLiteral("BUERO:v1:");
QString versiegleWert(const BueroSchluessel &bueroSchluessel, const QString &spalte, const QString &klartext);
// The generation a value is sealed under; 0 when it is not in sealed form.
int generationDesWerts(const QString &wert);
// The plain value; a value not in sealed form comes back as it is; nullopt when it
// is sealed but does not open (a generation not held, another key, damaged, another
// column).
std::optional<QString> oeffneWert(const BueroSchluessel &bueroSchluessel, const QString &spalte, const QString &wert);

// ---- on the server
// Leaves this person's public key with the office (copies of the office key made for
// an earlier key are dropped).
void hinterlegeOeffentlichenSchluessel(PgVerbindung &v, const QByteArray &oeffentlich);
// Gives `rolle` a copy of every generation of the office key the giver holds, each
// sealed for the public key that person left. AppError when that person has left
// none, or when the giver does not hold a generation (except for the very first copy
// of an office), or holds not the newest one for a new generation.
// With `fingerabdruck` (as the person read it off their own program), AppError unless
// the public key on the server has it: a key put there by someone else is not served.
void gibBueroSchluesselWeiter(PgVerbindung &v, const BueroSchluessel &bueroSchluessel, const QString &rolle,
                              const QString &fingerabdruck = {});
// A short check text of a public key ("A1B2 C3D4 …", eight groups of four), for comparing
// it out of band before the office key is given for it.
QString fingerabdruck(const QByteArray &oeffentlich);
// The people of the office (not removed) who left a public key but lack a copy of a
// generation of the office key, by role.
QStringList wartenAufBueroSchluessel(PgVerbindung &v);
// The same people with their shown name and the fingerprint of the public key the
// server holds for them, for comparing with what they read off their own program.
struct WartendePerson {
    QString rolle;
    QString anzeigeName;
    QString fingerabdruck;
};
QList<WartendePerson> wartendeMitFingerabdruck(PgVerbindung &v);
// This person's copies of the office key, opened; nullopt when there is none or one
// does not open with `paar`.
std::optional<BueroSchluessel> holeBueroSchluessel(PgVerbindung &v, const Schluesselpaar &paar);
// The newest generation of the office key on the server (0 before the first copy).
int neuesteGenerationAufDemServer(PgVerbindung &v);

} // namespace buero
