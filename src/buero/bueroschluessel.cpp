#include "bueroschluessel.h"

#include "platform/protection.h"
#include "verbindung.h"

#include <sodium.h>

namespace buero {

namespace {

QString praefix(int generation) { return QStringLiteral("BUERO:v%1:").arg(generation); }

QByteArray bytesDesServers(const QString &text) { return QByteArray::fromHex(text.mid(2).toLatin1()); }

} // namespace

BueroSchluessel::BueroSchluessel(const QByteArray &ersteGeneration) {
    if (!ersteGeneration.isEmpty())
        m_generationen.insert(1, ersteGeneration);
}

Schluesselpaar neuesSchluesselpaar() {
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("Der Schutzdienst für Bankdaten konnte nicht geladen werden."));
    Schluesselpaar p;
    p.oeffentlich.resize(crypto_box_PUBLICKEYBYTES);
    p.geheim.resize(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(reinterpret_cast<unsigned char *>(p.oeffentlich.data()), reinterpret_cast<unsigned char *>(p.geheim.data()));
    return p;
}

QByteArray versiegleFuer(const QByteArray &bueroSchluessel, const QByteArray &oeffentlich) {
    if (oeffentlich.size() != crypto_box_PUBLICKEYBYTES || sodium_init() < 0)
        throw AppError(QStringLiteral("Der öffentliche Schlüssel dieser Person ist ungültig."));
    QByteArray kopie(bueroSchluessel.size() + qsizetype(crypto_box_SEALBYTES), Qt::Uninitialized);
    if (crypto_box_seal(reinterpret_cast<unsigned char *>(kopie.data()), reinterpret_cast<const unsigned char *>(bueroSchluessel.constData()),
                        static_cast<unsigned long long>(bueroSchluessel.size()),
                        reinterpret_cast<const unsigned char *>(oeffentlich.constData())) != 0)
        throw AppError(QStringLiteral("Der Büroschlüssel konnte nicht versiegelt werden."));
    return kopie;
}

std::optional<QByteArray> oeffneKopie(const QByteArray &kopie, const Schluesselpaar &paar) {
    if (kopie.size() <= qsizetype(crypto_box_SEALBYTES) || paar.oeffentlich.size() != crypto_box_PUBLICKEYBYTES
        || paar.geheim.size() != crypto_box_SECRETKEYBYTES || sodium_init() < 0)
        return std::nullopt;
    QByteArray schluessel(kopie.size() - qsizetype(crypto_box_SEALBYTES), Qt::Uninitialized);
    if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(schluessel.data()), reinterpret_cast<const unsigned char *>(kopie.constData()),
                             static_cast<unsigned long long>(kopie.size()), reinterpret_cast<const unsigned char *>(paar.oeffentlich.constData()),
                             reinterpret_cast<const unsigned char *>(paar.geheim.constData())) != 0)
        return std::nullopt;
    return schluessel;
}

QString versiegleWert(const BueroSchluessel &bueroSchluessel, const QString &spalte, const QString &klartext) {
    if (klartext.isNull())
        return {};
    const int generation = bueroSchluessel.neueste();
    if (generation == 0)
        throw AppError(QStringLiteral("Ohne Büroschlüssel können Bank- und Zugangsdaten nicht gespeichert werden."));
    return praefix(generation)
        + QString::fromLatin1(protection::protectWithKey(bueroSchluessel.schluessel(generation), klartext.toUtf8(), spalte).toBase64());
}

int generationDesWerts(const QString &wert) {
    static const QString anfang = QStringLiteral("BUERO:v");
    if (!wert.startsWith(anfang))
        return 0;
    const qsizetype ende = wert.indexOf(QLatin1Char(':'), anfang.size());
    bool ok = false;
    const int generation = ende > anfang.size() && ende <= anfang.size() + 9 ? wert.mid(anfang.size(), ende - anfang.size()).toInt(&ok) : 0;
    return ok && generation > 0 ? generation : 0;
}

std::optional<QString> oeffneWert(const BueroSchluessel &bueroSchluessel, const QString &spalte, const QString &wert) {
    const int generation = generationDesWerts(wert);
    if (generation == 0)
        return wert;
    const QByteArray schluessel = bueroSchluessel.schluessel(generation);
    if (schluessel.isEmpty())
        return std::nullopt;
    QString beschreibung;
    const auto plain = protection::unprotectWithKey(
        schluessel, QByteArray::fromBase64(wert.mid(praefix(generation).size()).toLatin1()), &beschreibung);
    if (!plain || beschreibung != spalte)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

void hinterlegeOeffentlichenSchluessel(PgVerbindung &v, const QByteArray &oeffentlich) {
    v.ausfuehren(QStringLiteral("SELECT buero_schluessel_hinterlegen($1)"), {oeffentlich});
}

QString fingerabdruck(const QByteArray &oeffentlich) {
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("Der Schutzdienst für Bankdaten konnte nicht geladen werden."));
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(oeffentlich.constData()),
                       static_cast<unsigned long long>(oeffentlich.size()), nullptr, 0);
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toHex().toUpper());
    QStringList gruppen;
    for (int i = 0; i < hex.size(); i += 4)
        gruppen << hex.mid(i, 4);
    return gruppen.join(QLatin1Char(' '));
}

void gibBueroSchluesselWeiter(PgVerbindung &v, const BueroSchluessel &bueroSchluessel, const QString &rolle,
                              const QString &erwartet) {
    const PgErgebnis r = v.ausfuehren(
        QStringLiteral("SELECT oeffentlicher_schluessel FROM buero_personen WHERE rolle = $1 AND entfernt IS NULL"), {rolle});
    if (r.zeilen() == 0 || r.istNull(0, 0))
        throw AppError(QStringLiteral("%1 hat noch keinen öffentlichen Schlüssel hinterlegt.").arg(rolle));
    const QByteArray oeffentlich = bytesDesServers(r.text(0, 0));
    if (!erwartet.isEmpty() && QString(erwartet).remove(QLatin1Char(' ')).compare(QString(fingerabdruck(oeffentlich)).remove(QLatin1Char(' ')),
                                                                                  Qt::CaseInsensitive) != 0)
        throw AppError(QStringLiteral("Der öffentliche Schlüssel von %1 hat nicht den genannten Fingerabdruck. "
                                      "Der Büroschlüssel wurde nicht weitergegeben.")
                           .arg(rolle));
    // Oldest first: the very first copy of an office founds its first generation.
    for (auto it = bueroSchluessel.generationen().cbegin(); it != bueroSchluessel.generationen().cend(); ++it)
        v.ausfuehren(QStringLiteral("SELECT buero_schluessel_weitergeben($1, $2, $3)"),
                     {rolle, it.key(), versiegleFuer(it.value(), oeffentlich)});
}

QStringList wartenAufBueroSchluessel(PgVerbindung &v) {
    const PgErgebnis r = v.ausfuehren(QStringLiteral(
        "SELECT p.rolle FROM buero_personen p WHERE p.entfernt IS NULL AND p.oeffentlicher_schluessel IS NOT NULL "
        "AND EXISTS (SELECT DISTINCT g.generation FROM buero_schluesselkopien g "
        "            EXCEPT SELECT k.generation FROM buero_schluesselkopien k WHERE k.rolle = p.rolle) ORDER BY p.rolle"));
    QStringList rollen;
    for (int z = 0; z < r.zeilen(); ++z)
        rollen << r.text(z, 0);
    return rollen;
}

QList<WartendePerson> wartendeMitFingerabdruck(PgVerbindung &v) {
    QList<WartendePerson> aus;
    for (const QString &rolle : wartenAufBueroSchluessel(v)) {
        const PgErgebnis r = v.ausfuehren(
            QStringLiteral("SELECT anzeigename, oeffentlicher_schluessel FROM buero_personen WHERE rolle = $1"), {rolle});
        if (r.zeilen() == 0 || r.istNull(0, 1))
            continue;
        aus.append({rolle, r.text(0, 0), fingerabdruck(bytesDesServers(r.text(0, 1)))});
    }
    return aus;
}

std::optional<BueroSchluessel> holeBueroSchluessel(PgVerbindung &v, const Schluesselpaar &paar) {
    const PgErgebnis r = v.ausfuehren(
        QStringLiteral("SELECT generation, kopie FROM buero_schluesselkopien WHERE rolle = session_user ORDER BY generation"));
    if (r.zeilen() == 0)
        return std::nullopt;
    BueroSchluessel aus;
    for (int z = 0; z < r.zeilen(); ++z) {
        const auto schluessel = oeffneKopie(bytesDesServers(r.text(z, 1)), paar);
        if (!schluessel)
            return std::nullopt;
        aus.setze(int(r.zahl(z, 0)), *schluessel);
    }
    return aus;
}

int neuesteGenerationAufDemServer(PgVerbindung &v) {
    return int(v.ausfuehren(QStringLiteral("SELECT coalesce(max(generation), 0) FROM buero_schluesselkopien")).zahl(0, 0));
}

} // namespace buero
