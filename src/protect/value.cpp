// One value in both directions: plain text <-> "ENC:v1:" + Base64 of the sealed blob.
#include "protect.h"

#include "platform/protection.h"
#include "windowsschutz/windowsschutz.h"

#include <QStringDecoder>

namespace {

const QString kBeschreibung = QStringLiteral("Kuravio26 Bankdaten");
constexpr qsizetype kZeilenLaenge = 76;

QString Base64InZeilen(const QByteArray &bytes) {
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    out.reserve(b64.size() + (b64.size() / kZeilenLaenge) * 2);
    for (qsizetype i = 0; i < b64.size(); i += kZeilenLaenge) {
        if (i > 0)
            out.append("\r\n");
        out.append(b64.mid(i, kZeilenLaenge));
    }
    return QString::fromLatin1(out);
}

} // namespace

QString DPAPIEncryptString(const QString &plain) {
    if (plain.isEmpty() || IstVerschluesseltText(plain))
        return plain;
    const QByteArray bytes = plain.toUtf8();
    if (bytes.isEmpty())
        return plain;
    return ENC_PREFIX + Base64InZeilen(protection::protect(bytes, kBeschreibung));
}

std::optional<QByteArray> GeschuetzteBytes(const QString &value) {
    if (!IstVerschluesseltText(value))
        return std::nullopt;
    QString b64 = value.mid(ENC_PREFIX.size());
    b64.remove(QLatin1Char('\r'));
    b64.remove(QLatin1Char('\n'));
    // Anything that is not clean Base64 is no protected value.
    for (const QChar c : std::as_const(b64))
        if (c.unicode() > 0x7F)
            return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

bool IstWindowsWert(const QString &value) {
    const std::optional<QByteArray> bytes = GeschuetzteBytes(value);
    return bytes && windowsschutz::IstWindowsBlob(*bytes);
}

QString DPAPIDecryptString(const QString &value) {
    const std::optional<QByteArray> blob = GeschuetzteBytes(value);
    if (!blob)
        return value;
    const std::optional<QByteArray> plain = protection::unprotect(*blob);
    if (!plain)
        return value;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(*plain);
    if (utf8.hasError())
        return value;
    return text;
}
