#include "buerodatenhaltung.h"

#include "bueroschluessel.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "dienste/services.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/geschuetztspeichern.h"
#include "verbindung.h"
#include "waechter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace buero {

namespace {

QList<FieldDef> definitionen(const Dataset *ds) {
    if (!ds->fieldDefs().isEmpty())
        return ds->fieldDefs();
    // A dataset that never opened: its data fields are its columns.
    QList<FieldDef> defs;
    for (const Field *f : ds->fields()) {
        if (f->kind() != FieldKind::Data && f->kind() != FieldKind::InternalCalc)
            continue;
        FieldDef d;
        d.name = f->fieldName();
        d.type = f->dataType();
        d.size = f->size();
        // As the dataset declares them in its files, so that a file written from the office's rows is the folder's.
        d.precision = f->dataType() == FieldType::BCD ? (f->precision() > 0 ? f->precision() : 32) : 0;
        d.required = f->isRequired();
        d.readOnly = f->isReadOnly();
        defs.append(d);
    }
    return defs;
}

QString spalte(const Tabelle &t, int i) { return t.dataset + QLatin1Char('.') + t.felder[i].name; }

// The values of a packet row in the table's field order.
QVector<int> spaltenIm(const DataPacket &p, const Tabelle &t) {
    QVector<int> index(t.felder.size(), -1);
    for (int i = 0; i < t.felder.size(); ++i)
        for (int j = 0; j < p.fields.size(); ++j)
            if (p.fields[j].name.compare(t.felder[i].name, Qt::CaseInsensitive) == 0) {
                index[i] = j;
                break;
            }
    return index;
}

QVector<QVariant> zeileIn(const QVector<QVariant> &zeile, const QVector<int> &index) {
    QVector<QVariant> werte(index.size());
    for (int i = 0; i < index.size(); ++i)
        if (index[i] >= 0)
            werte[i] = zeile[index[i]];
    return werte;
}

QJsonValue alsJson(const QVariant &v) {
    if (v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QJsonValue::fromVariant(v);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return QString::fromLatin1("\\x" + v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

} // namespace

QList<QPair<Dataset *, Tabelle>> tabellenDesModuls(TDataModule3 &modul) {
    QList<QPair<Dataset *, Tabelle>> aus;
    for (QObject *c : modul.children()) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty() || ds->fileName().isEmpty())
            continue;
        // This computer's login (the password's hash) and the person's own profile stay
        // in the data folder, where the login window and the profile read and write them.
        if (ds == modul.cdsLogin || ds == modul.cdsUserDat)
            continue;
        try {
            Tabelle t = tabelleFuer(ds->name(), definitionen(ds));
            // The wards first: the other tables' rows need their ward on the server.
            if (ds == modul.cdsBetreute)
                aus.prepend({ds, std::move(t)});
            else
                aus.append({ds, std::move(t)});
        } catch (const AppError &) {
            // Without an integer key a dataset has no rows to share.
        }
    }
    return aus;
}

BueroDatenhaltung::BueroDatenhaltung(std::unique_ptr<PgVerbindung> verbindung, TDataModule3 &modul, const BueroSchluessel &bueroSchluessel)
    : m_verbindung(std::move(verbindung)), m_modul(modul), m_schluessel(bueroSchluessel) {}

BueroDatenhaltung::~BueroDatenhaltung() = default;

QString BueroDatenhaltung::bezeichnung() const { return QStringLiteral("Bürodatenbank"); }

QVector<QVariant> BueroDatenhaltung::versiegelt(const Tabelle &t, QVector<QVariant> werte) const {
    for (const QString &s : t.sensibel) {
        const int i = t.feldIndex(s);
        if (i >= 0 && !werte[i].isNull())
            werte[i] = versiegleWert(m_schluessel, spalte(t, i), werte[i].toString());
    }
    return werte;
}

QVector<QVariant> BueroDatenhaltung::geoeffnet(const Tabelle &t, QVector<QVariant> werte) const {
    for (const QString &s : t.sensibel) {
        const int i = t.feldIndex(s);
        // A value that does not open stays sealed: it is shown as such and never written back.
        if (i >= 0 && !werte[i].isNull())
            if (const auto klar = oeffneWert(m_schluessel, spalte(t, i), werte[i].toString()))
                werte[i] = *klar;
    }
    return werte;
}

void BueroDatenhaltung::ladeAlles() {
    m_stand.clear();
    for (auto &[ds, t] : tabellenDesModuls(m_modul)) {
        try {
            const int k = t.feldIndex(t.schluessel);
            Stand stand{t, {}};
            DataPacket p;
            p.fields = t.felder;
            for (const ServerSatz &s : leseTabelle(*m_verbindung, t)) {
                QVector<QVariant> werte = geoeffnet(t, s.werte);
                stand.saetze.insert(werte[k].toLongLong(), {s.version, werte});
                p.rows.append(std::move(werte));
            }
            if (ds->isActive())
                ds->close();
            // Sensitive fields get the width their protected form needs in files, as
            // the data folder's loading gives them.
            ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
            for (FieldDef &f : p.fields)
                if (t.sensibel.contains(f.name))
                    if (const int i = ds->findFieldDef(f.name); i >= 0)
                        f.size = std::max(f.size, std::as_const(*ds).fieldDefs()[i].size);
            ds->loadFromPacket(std::move(p));
            m_stand[ds] = std::move(stand);
        } catch (const std::exception &e) {
            messages().showMessage(QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") + failureText(e));
        }
    }
}

QString BueroDatenhaltung::speichere(Dataset *ds, Stand &stand) {
    const Tabelle &t = stand.tabelle;
    PostIfNeeded(ds);
    const DataPacket p = ds->toPacket();
    const QVector<int> index = spaltenIm(p, t);
    const int k = t.feldIndex(t.schluessel);
    QStringList fehler;
    auto abgelehnt = [&](const Buchung &b) {
        m_konflikte.append({t.dataset, b});
        fehler << t.dataset + QStringLiteral(": ") + b.meldung;
    };
    QSet<qint64> vorhanden;
    for (const QVector<QVariant> &zeile : p.rows) {
        const QVector<QVariant> werte = zeileIn(zeile, index);
        const auto it = werte[k].isNull() ? stand.saetze.end() : stand.saetze.find(werte[k].toLongLong());
        if (it != stand.saetze.end())
            vorhanden.insert(it.key());
        if (it != stand.saetze.end() && it->werte == werte)
            continue;
        try {
            const std::optional<qint64> version = it != stand.saetze.end() ? std::optional(it->version) : std::nullopt;
            const Buchung b = buche(*m_verbindung, t, versiegelt(t, werte), version);
            if (!b.ok()) {
                abgelehnt(b);
                continue;
            }
            vorhanden.insert(b.schluessel);
            stand.saetze.insert(b.schluessel, {b.version, werte});
        } catch (const std::exception &e) {
            if (!m_verbindung->verbunden())
                return fehler.join(QLatin1Char('\n'));
            fehler << t.dataset + QStringLiteral(": ") + failureText(e);
        }
    }
    for (auto it = stand.saetze.begin(); it != stand.saetze.end();) {
        if (vorhanden.contains(it.key())) {
            ++it;
            continue;
        }
        try {
            const Buchung b = loesche(*m_verbindung, t, it.key(), it->version);
            if (!b.ok())
                abgelehnt(b);
            it = stand.saetze.erase(it);
        } catch (const std::exception &e) {
            if (!m_verbindung->verbunden())
                break;
            fehler << t.dataset + QStringLiteral(": ") + failureText(e);
            ++it;
        }
    }
    return fehler.join(QLatin1Char('\n'));
}

bool BueroDatenhaltung::speichereAlles(QStringList *fehler) {
    m_konflikte.clear();
    QStringList alle;
    const QString unerreichbar = QStringLiteral("Die Bürodatenbank ist nicht erreichbar. Die Änderungen sind noch nicht gebucht.");
    if (!m_verbindung->pruefen()) {
        alle << unerreichbar;
    } else {
        for (auto &[ds, stand] : m_stand) {
            if (!ds->isActive())
                continue;
            if (const QString f = speichere(ds, stand); !f.isEmpty())
                alle << f;
            // Lost midway: what is not posted yet stays in memory and is tried again.
            if (!m_verbindung->verbunden()) {
                alle << unerreichbar;
                break;
            }
        }
    }
    if (!fehler)
        for (const QString &f : alle)
            messages().showMessage(f);
    else
        *fehler += alle;
    return alle.isEmpty();
}

QString BueroDatenhaltung::sichereInWiederherstellungsordner() {
    const QString ordner = BasisOrdner() + QStringLiteral("/Wiederherstellung/")
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    if (!OrdnerNurFuerBesitzer(ordner))
        throw AppError(QStringLiteral("Der Wiederherstellungsordner %1 kann nicht angelegt werden.").arg(ordner));
    for (const auto &[ds, stand] : m_stand) {
        if (!ds->isActive())
            continue;
        const QString datei = QString(ds->fileName()).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        SpeichereDatasetGeschuetzt(ds, ordner + QLatin1Char('/') + (datei.isEmpty() ? ds->name() + QStringLiteral(".xml") : datei));
    }
    return ordner;
}

QList<QPair<QString, int>> uebertrageInBuerodatenbank(PgVerbindung &v, const QList<QPair<Dataset *, Tabelle>> &tabellen,
                                                      const BueroSchluessel &bueroSchluessel) {
    QStringList namen;
    for (const auto &[ds, t] : tabellen)
        namen << t.sqlName();
    PgTransaktion tx(v);
    const PgErgebnis voll = v.ausfuehren(QStringLiteral("SELECT buero_erste_volle_tabelle($1::text[])"),
                                         {QStringLiteral("{") + namen.join(QLatin1Char(',')) + QStringLiteral("}")});
    if (!voll.istNull(0, 0))
        throw AppError(QStringLiteral("Die Bürodatenbank ist nicht leer (%1 enthält schon Einträge). Es wurde nichts übertragen.")
                           .arg(voll.text(0, 0)));
    // A record of a ward that is not in the data would be refused by the server with a
    // message nobody understands; it is named here instead.
    QSet<qint64> betreute;
    for (const auto &[ds, t] : tabellen)
        if (t.betreuter == t.schluessel && ds->isActive())
            for (const QVariant &id : ds->storedColumn(ds->findFieldDef(t.schluessel)))
                betreute.insert(id.toLongLong());
    QList<QPair<QString, int>> anzahl;
    for (const auto &[ds, t] : tabellen) {
        if (!ds->isActive()) {
            anzahl.append({t.dataset, 0});
            continue;
        }
        const DataPacket p = ds->toPacket();
        const QVector<int> index = spaltenIm(p, t);
        const int w = t.feldIndex(t.betreuter);
        int fremde = 0;
        QJsonArray zeilen;
        for (const QVector<QVariant> &zeile : p.rows) {
            const QVector<QVariant> werte = zeileIn(zeile, index);
            if (w >= 0 && !werte[w].isNull() && !betreute.contains(werte[w].toLongLong()))
                ++fremde;
            QJsonObject o;
            for (int i = 0; i < werte.size(); ++i) {
                QVariant wert = werte[i];
                if (!wert.isNull() && t.sensibel.contains(t.felder[i].name))
                    wert = versiegleWert(bueroSchluessel, spalte(t, i), wert.toString());
                o.insert(t.felder[i].name, alsJson(wert));
            }
            zeilen.append(o);
        }
        if (fremde > 0)
            throw AppError(QStringLiteral("%1: %2 Einträge gehören zu keinem Betreuten des Datenordners. Es wurde nichts übertragen.")
                               .arg(t.dataset)
                               .arg(fremde));
        QStringList spalten;
        for (const FieldDef &f : t.felder)
            spalten << v.name(f.name);
        const PgErgebnis r = v.ausfuehren(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM jsonb_populate_recordset(NULL::%1, $1::jsonb)")
                                              .arg(v.name(t.sqlName()), spalten.join(QStringLiteral(", "))),
                                          {QString::fromUtf8(QJsonDocument(zeilen).toJson(QJsonDocument::Compact))});
        anzahl.append({t.dataset, r.betroffen()});
    }
    v.ausfuehren(QStringLiteral("SELECT buero_schluessel_nachziehen()"));
    tx.commit();
    return anzahl;
}

QString uebertragungsBericht(const QList<QPair<QString, int>> &anzahl) {
    QStringList zeilen{QStringLiteral("In die Bürodatenbank übertragen:")};
    for (const auto &[name, n] : anzahl)
        zeilen << QStringLiteral("%1: %2").arg(DatasetAnzeigeName(name)).arg(n);
    return zeilen.join(QLatin1Char('\n'));
}

} // namespace buero
