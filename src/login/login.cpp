#include "login.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "platform/clock.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "dienste/services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sodium.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

const QString kHashPrefix = QStringLiteral("SHA256$");
constexpr int kMaxLesbarerWert = 120;

// The fields of a login record that are not the login itself; a repair carries them over.
const char *const kUebernommeneFelder[] = {"SteuerNR", "SteuerID", "Bank", "BIC", "IBAN"};

// Equal length and equal bytes, in a time that does not depend on where they differ.
bool gleichKonstanteZeit(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool argon2idPrueft(const QString &gespeichert, const QString &passwort) {
    if (sodium_init() < 0)
        return false;
    const QByteArray wert = gespeichert.mid(kArgon2idPrefix.size()).toLatin1();
    if (wert.isEmpty() || wert.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = passwort.toUtf8();
    return crypto_pwhash_str_verify(wert.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

// A value from which a login can be made on this computer: present, not left in its
// protected form, not longer than any readable password value.
bool istLesbar(const QString &wert) {
    return !wert.isEmpty() && !IstVerschluesseltText(wert) && wert.size() <= kMaxLesbarerWert;
}

Dataset *loginDataset() { return DataModule3 ? DataModule3->cdsLogin : nullptr; }

bool istEditiert(const Dataset *ds) {
    return ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
}

// Stored file names may carry "\" as separator.
QString dateiPfad(const QString &name) {
    QString p = name.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString feldTextGetrimmt(const Dataset *ds, const QString &name) {
    const Field *f = ds->findField(name);
    return f ? f->asString().trimmed() : QString();
}

// cdsLogin is normally open after the start; should it have been closed, its file
// is read the way the start reads it (values unprotected), or it opens empty.
void oeffneLoginWennGeschlossen(Dataset *ds) {
    if (ds->isActive())
        return;
    const QString datei = dateiPfad(ds->fileName());
    if (!datei.isEmpty() && QFileInfo(datei).isFile()) {
        ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
        ds->loadFromFile(datei);
        EntschluessleSensibleFelder(ds);
    } else {
        ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
        ds->createDataSet();
    }
}

// Puts `neu` in place of `ziel` in one step: `ziel` holds the old file or the new
// one, never a part of either.
void ersetzeDatei(const QString &neu, const QString &ziel) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(neu).toStdString()),
                            std::filesystem::path(QFile::encodeName(ziel).toStdString()), ec);
    if (ec)
        throw AppError(QStringLiteral("Die neue Login.xml konnte nicht gespeichert werden: ") +
                       QString::fromLocal8Bit(ec.message()));
}

// The temporary login dataset of the repair. Its component name makes the protected
// write treat Benutzer, PasswortHash, BIC and IBAN as sensitive.
std::unique_ptr<Dataset> neuerLoginDataset() {
    auto ds = std::make_unique<Dataset>(nullptr, QStringLiteral("cdsLogin"));
    ds->addFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    ds->addFieldDef(QStringLiteral("Benutzer"), FieldType::String, 1024);
    ds->addFieldDef(QStringLiteral("PasswortHash"), FieldType::String, 1024);
    ds->addFieldDef(QStringLiteral("SteuerNR"), FieldType::String, 30);
    ds->addFieldDef(QStringLiteral("SteuerID"), FieldType::String, 30);
    ds->addFieldDef(QStringLiteral("Bank"), FieldType::String, 80);
    ds->addFieldDef(QStringLiteral("BIC"), FieldType::String, 1024);
    ds->addFieldDef(QStringLiteral("IBAN"), FieldType::String, 1024);
    ds->createDataSet();
    return ds;
}

// The tax and bank fields of the old login, from its first record that holds any of
// them; values that could not be unprotected are kept in their protected form.
QMap<QString, QString> UebernommeneLoginFelder(Dataset *alt) {
    QMap<QString, QString> werte;
    if (!alt || !alt->isActive())
        return werte;
    const DataPacket paket = alt->toPacket();
    for (const auto &zeile : paket.rows) {
        for (const char *name : kUebernommeneFelder) {
            const int c = alt->findFieldDef(QString::fromLatin1(name));
            const QString wert = c >= 0 ? zeile.value(c).toString() : QString();
            if (!wert.trimmed().isEmpty())
                werte.insert(QString::fromLatin1(name), wert);
        }
        if (!werte.isEmpty())
            break;
    }
    return werte;
}

} // namespace

QString HashPasswortMitSalt(const QString &password, const QString &salt) {
    const QByteArray digest =
        QCryptographicHash::hash((salt + QLatin1Char('|') + password).toUtf8(), QCryptographicHash::Sha256);
    return kHashPrefix + salt + QLatin1Char('$') + QString::fromLatin1(digest.toHex().toUpper());
}

QString HashPasswort(const QString &password) {
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("Das Passwort konnte nicht gesichert werden."));
    char wert[crypto_pwhash_STRBYTES];
    const QByteArray pw = password.toUtf8();
    if (crypto_pwhash_str(wert, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(QStringLiteral("Das Passwort konnte nicht gesichert werden."));
    return kArgon2idPrefix + QString::fromLatin1(wert);
}

bool IstAktuellerPasswortHash(const QString &stored) {
    const QString s = stored.trimmed();
    if (!s.startsWith(kArgon2idPrefix) || sodium_init() < 0)
        return false;
    const QByteArray wert = s.mid(kArgon2idPrefix.size()).toLatin1();
    return crypto_pwhash_str_needs_rehash(wert.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
}

bool PruefePasswortHash(const QString &stored, const QString &password) {
    const QString s = stored.trimmed();
    if (s.startsWith(kArgon2idPrefix))
        return argon2idPrueft(s, password.trimmed());
    if (s.startsWith(kHashPrefix)) {
        const QString rest = s.mid(kHashPrefix.size());
        const qsizetype dollar = rest.indexOf(QLatin1Char('$'));
        if (dollar < 0)
            return false;
        const QString salt = rest.left(dollar);
        return gleichKonstanteZeit(s.toUpper().toUtf8(), HashPasswortMitSalt(password.trimmed(), salt).toUpper().toUtf8());
    }
    // Plain form: the digests are compared, so that not even the length shows.
    return gleichKonstanteZeit(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256),
                               QCryptographicHash::hash(password.trimmed().toUtf8(), QCryptographicHash::Sha256));
}

bool PruefeLoginAusCdsLogin(const QString &user, const QString &password) {
    Dataset *ds = loginDataset();
    if (!ds)
        throw AppError(QStringLiteral("cdsLogin wurde nicht gefunden."));
    oeffneLoginWennGeschlossen(ds);
    if (ds->isEmpty())
        throw AppError(QStringLiteral("In cdsLogin ist kein Benutzer gespeichert."));

    const QString gesucht = user.trimmed();
    bool gefunden = false;
    QString letzterWert;
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString gespeicherterBenutzer = feldTextGetrimmt(ds, QStringLiteral("Benutzer"));
        const QString gespeicherterWert = feldTextGetrimmt(ds, QStringLiteral("PasswortHash"));
        if (gespeicherterBenutzer.compare(gesucht, Qt::CaseInsensitive) != 0)
            continue;
        gefunden = true;
        letzterWert = gespeicherterWert;
        if (PruefePasswortHash(gespeicherterWert, password)) {
            AktualisiereAktuellenLoginAufHash(password);
            return true;
        }
    }
    if (gefunden && letzterWert.size() > kMaxLesbarerWert)
        throw AppError(QStringLiteral(
            "Der Benutzer wurde gefunden, aber der gespeicherte Passwortwert wirkt nicht wie ein normales "
            "Login-Passwort.\n\nWahrscheinlich wurde die Login-Datei von einem anderen Rechner kopiert oder "
            "verschluesselt uebertragen."));
    return false;
}

void AktualisiereAktuellenLoginAufHash(const QString &password) {
    Dataset *ds = loginDataset();
    if (!ds)
        return;
    Field *hash = ds->findField(QStringLiteral("PasswortHash"));
    if (!hash || !ds->isActive() || ds->isEmpty())
        return;
    try {
        if (IstAktuellerPasswortHash(hash->asString()))
            return;
        const QString neu = HashPasswort(password.trimmed());
        if (!istEditiert(ds))
            ds->edit();
        hash->setAsString(neu);
        ds->post();
        // Written at once, so that the plain password is gone from the file; the
        // user name and the hash go to disk in protected form only.
        const QString datei = dateiPfad(ds->fileName());
        if (!datei.isEmpty())
            SpeichereDatasetGeschuetzt(ds, datei);
    } catch (const std::exception &) {
        try {
            if (istEditiert(ds))
                ds->cancel();
        } catch (const std::exception &) {
        }
    }
}

PasswortAenderung AenderePasswort(const QString &aktuell, const QString &neu, const QString &wiederholung) {
    Dataset *ds = loginDataset();
    Field *hash = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("PasswortHash")) : nullptr;
    if (!hash)
        return PasswortAenderung::KeinLogin;
    if (!PruefePasswortHash(hash->asString(), aktuell))
        return PasswortAenderung::AktuellesFalsch;
    if (neu.trimmed().isEmpty())
        return PasswortAenderung::NeuesLeer;
    if (neu.trimmed() != wiederholung.trimmed())
        return PasswortAenderung::NichtGleich;
    const QString neuerHash = HashPasswort(neu.trimmed());
    const QVariant alt = hash->value();
    if (!istEditiert(ds))
        ds->edit();
    hash->setAsString(neuerHash);
    ds->post();
    try {
        SpeichereDatasetGeschuetzt(ds, HoleLoginDatei());
    } catch (...) {
        // The file still holds the old password: the record keeps it too.
        ds->edit();
        hash->setValue(alt);
        ds->post();
        throw;
    }
    return PasswortAenderung::Geaendert;
}

bool LoginReparaturMoeglich() {
    Dataset *ds = loginDataset();
    if (!ds)
        return false;
    try {
        oeffneLoginWennGeschlossen(ds);
    } catch (const std::exception &) {
        return true; // the login file cannot even be read
    }
    const DataPacket paket = ds->toPacket();
    const int benutzer = ds->findFieldDef(QStringLiteral("Benutzer"));
    const int hash = ds->findFieldDef(QStringLiteral("PasswortHash"));
    if (benutzer < 0 || hash < 0)
        return true;
    for (const auto &zeile : paket.rows)
        if (istLesbar(zeile.value(benutzer).toString().trimmed()) && istLesbar(zeile.value(hash).toString().trimmed()))
            return false;
    return true;
}

bool FrageLoginReparatur(const QString &user, const QString &password, const QString &reason, const JaNeinFrage &fragen,
                         QStringList &meldungen) {
    // A login that works on this computer is never replaced from the login window:
    // a wrong password is just a wrong password.
    if (!LoginReparaturMoeglich())
        return false;
    const QString frage =
        QStringLiteral("Login war nicht erfolgreich.\n\n") + reason +
        QStringLiteral("\n\nWenn diese Meldung direkt nach dem Kopieren per Data Link auf den Laptop kommt, "
                       "ist sehr wahrscheinlich nur die lokale Login-Datei nicht passend lesbar.\n\n"
                       "Soll jetzt NUR die lokale DATA\\Login.xml gesichert und mit dem gerade eingegebenen "
                       "Benutzer/Passwort neu angelegt werden?\n\n"
                       "Wichtig: Das repariert nur den Login. Andere verschluesselte Bankdaten bleiben unveraendert.");
    if (!fragen || !fragen(frage, MsgIcon::Warning))
        return false;

    QString info;
    if (LegeLokalenLoginNeuAn(user, password, info)) {
        meldungen << info + QStringLiteral("\n\nBitte jetzt noch einmal mit denselben Daten anmelden.");
        return true;
    }
    meldungen << QStringLiteral("Login-Reparatur ist fehlgeschlagen:\n\n") + info;
    return false;
}

bool LegeLokalenLoginNeuAn(const QString &user, const QString &password, QString &info) {
    info.clear();
    Dataset *login = loginDataset();
    if (!login) {
        info = QStringLiteral("cdsLogin wurde nicht gefunden.");
        return false;
    }

    // Order of the steps: the new file is complete on disk before the old one is
    // touched, the old one is copied to its backup name, and only then does the new
    // file take the place of the old one in a single rename. Whatever fails, the
    // login file is whole (old or new), and cdsLogin keeps its records until the new
    // file is in place.
    QString neueDatei;
    try {
        const QString pfad = HoleLoginDatei();
        QDir().mkpath(QFileInfo(pfad).absolutePath());

        {
            const QMap<QString, QString> uebernommen = UebernommeneLoginFelder(login);
            std::unique_ptr<Dataset> neu = neuerLoginDataset();
            neu->append();
            SetzeFeldText(neu.get(), QStringLiteral("Benutzer"), user.trimmed());
            SetzeFeldText(neu.get(), QStringLiteral("PasswortHash"), HashPasswort(password.trimmed()));
            for (auto it = uebernommen.cbegin(); it != uebernommen.cend(); ++it)
                SetzeFeldText(neu.get(), it.key(), it.value());
            neu->post();
            neueDatei = pfad + QStringLiteral(".neu_") + QUuid::createUuid().toString(QUuid::Id128);
            SpeichereDatasetGeschuetzt(neu.get(), neueDatei);
        }

        if (QFileInfo::exists(pfad)) {
            const QString sicherung =
                pfad + QStringLiteral(".backup_") + clockNow().toString(QStringLiteral("yyyyMMdd_hhmmss"));
            // The backup never holds a plain value of the old file.
            if (QFileInfo::exists(sicherung) || !SicherungsKopieAnlegen(pfad, sicherung, QStringLiteral("cdsLogin")))
                throw AppError(QStringLiteral("Die alte Login.xml konnte nicht gesichert/umbenannt werden."));
        }
        ersetzeDatei(neueDatei, pfad);
        neueDatei.clear();

        login->close();
        login->setFileName(pfad);
        ErweitereCdsFeldgroessenFuerVerschluesselung(login);
        login->loadFromFile(pfad);
        EntschluessleSensibleFelder(login);

        info = QStringLiteral("Die lokale Login-Datei wurde neu angelegt:\n") + pfad +
               QStringLiteral("\n\nDie alte Datei wurde als .backup_... gesichert.");
        return true;
    } catch (const std::exception &e) {
        if (!neueDatei.isEmpty())
            QFile::remove(neueDatei);
        info = failureText(e);
        return false;
    }
}

QString HoleLoginDatei() {
    if (const Dataset *ds = loginDataset()) {
        const QString datei = dateiPfad(ds->fileName());
        if (!datei.isEmpty())
            return datei;
    }
    return PortableDataDir() + QStringLiteral("Login.xml");
}

void SetzeFeldText(Dataset *dataset, const QString &fieldName, const QString &value) {
    if (!dataset)
        return;
    Field *f = dataset->findField(fieldName);
    if (!f || f->isReadOnly())
        return;
    f->setAsString(value);
}

bool KeinLoginGespeichert() {
    Dataset *ds = loginDataset();
    if (!ds)
        return false;
    if (ds->isActive())
        return ds->isEmpty();
    const QString datei = dateiPfad(ds->fileName());
    return datei.isEmpty() || !QFileInfo(datei).isFile();
}

bool FrageErstenLoginAnlegen(const QString &user, const QString &password, const JaNeinFrage &fragen,
                             QStringList &meldungen) {
    const QString frage =
        QStringLiteral("Willkommen bei Kuravio!\n\nEs ist noch keine Anmeldung gespeichert. Soll „") + user.trimmed() +
        QStringLiteral("“ mit dem eingegebenen Passwort als Ihre Anmeldung angelegt werden?\n\n"
                       "Mit diesem Benutzernamen und Passwort melden Sie sich künftig an.");
    if (!fragen || !fragen(frage, MsgIcon::Question))
        return false;
    QString info;
    if (LegeLokalenLoginNeuAn(user, password, info)) {
        meldungen << QStringLiteral("Ihre Anmeldung wurde angelegt.\n\n"
                                    "Bitte geben Sie zur Bestätigung das Passwort noch einmal ein.");
        return true;
    }
    meldungen << QStringLiteral("Die Anmeldung konnte nicht angelegt werden:\n\n") + info;
    return false;
}

LoginAntwort LoginVersuch(const QString &user, const QString &password, const JaNeinFrage &fragen) {
    LoginAntwort antwort{LoginErgebnis::Fehlgeschlagen, {}};
    // The first start is a welcome, not a failed login that needs a repair.
    if (KeinLoginGespeichert()) {
        FrageErstenLoginAnlegen(user, password, fragen, antwort.meldungen);
        return antwort;
    }
    bool ok = false;
    try {
        ok = PruefeLoginAusCdsLogin(user, password);
    } catch (const std::exception &e) {
        const QString grund = failureText(e);
        if (!FrageLoginReparatur(user, password, grund, fragen, antwort.meldungen))
            antwort.meldungen << QStringLiteral("Fehler beim Login:\n\n") + grund;
        return antwort;
    }
    if (ok)
        antwort.ergebnis = LoginErgebnis::Erfolg;
    else if (!FrageLoginReparatur(user, password, QStringLiteral("Benutzername oder Passwort ist falsch."), fragen,
                                  antwort.meldungen))
        antwort.ergebnis = LoginErgebnis::FehlgeschlagenPasswortFalsch;
    return antwort;
}
