#include "bueroschluessel.h"

#include "platform/protection.h"
#include "verbindung.h"

#include <sodium.h>

namespace buero {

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

QString versiegleWert(const QByteArray &bueroSchluessel, const QString &spalte, const QString &klartext) {
    if (klartext.isNull())
        return {};
    return BUERO_PREFIX + QString::fromLatin1(protection::protectWithKey(bueroSchluessel, klartext.toUtf8(), spalte).toBase64());
}

std::optional<QString> oeffneWert(const QByteArray &bueroSchluessel, const QString &spalte, const QString &wert) {
    if (!wert.startsWith(BUERO_PREFIX))
        return wert;
    QString beschreibung;
    const auto plain = protection::unprotectWithKey(
        bueroSchluessel, QByteArray::fromBase64(wert.mid(BUERO_PREFIX.size()).toLatin1()), &beschreibung);
    if (!plain || beschreibung != spalte)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

void hinterlegeOeffentlichenSchluessel(PgVerbindung &v, const QByteArray &oeffentlich) {
    v.ausfuehren(QStringLiteral("SELECT buero_schluessel_hinterlegen($1)"), {oeffentlich});
}

void gibBueroSchluesselWeiter(PgVerbindung &v, const QByteArray &bueroSchluessel, const QString &rolle) {
    const PgErgebnis r = v.ausfuehren(QStringLiteral("SELECT oeffentlicher_schluessel FROM buero_personen WHERE rolle = $1"), {rolle});
    if (r.zeilen() == 0 || r.istNull(0, 0))
        throw AppError(QStringLiteral("%1 hat noch keinen öffentlichen Schlüssel hinterlegt.").arg(rolle));
    const QByteArray oeffentlich = QByteArray::fromHex(r.text(0, 0).mid(2).toLatin1());
    v.ausfuehren(QStringLiteral("SELECT buero_schluessel_weitergeben($1, $2)"), {rolle, versiegleFuer(bueroSchluessel, oeffentlich)});
}

std::optional<QByteArray> holeBueroSchluessel(PgVerbindung &v, const Schluesselpaar &paar) {
    const PgErgebnis r = v.ausfuehren(QStringLiteral("SELECT schluessel_kopie FROM buero_personen WHERE rolle = session_user"));
    if (r.zeilen() == 0 || r.istNull(0, 0))
        return std::nullopt;
    return oeffneKopie(QByteArray::fromHex(r.text(0, 0).mid(2).toLatin1()), paar);
}

} // namespace buero
