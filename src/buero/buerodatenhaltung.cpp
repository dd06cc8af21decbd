#include "buerodatenhaltung.h"

#include "bueroschluessel.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/geschuetztspeichern.h"
#include "verbindung.h"
#include "waechter.h"

#include <QDateTime>
#include <QDir>
#include <QScopedValueRollback>
#include <QTimer>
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

// For its scope: a dataset's controls held back, its afterScroll off and its current
// record kept; after alleZeigen() also its filter and link off, so that every record
// can be found by its key. Shows the server's state without moving what the user sees.
class Ruhig {
public:
    explicit Ruhig(Dataset *ds) : m_ds(ds), m_scroll(std::exchange(ds->afterScroll, nullptr)), m_marke(ds->getBookmark()) {
        ds->disableControls();
    }
    ~Ruhig() {
        try {
            if (m_offen) {
                if (m_filter)
                    m_ds->setFiltered(true);
                if (m_master)
                    m_ds->setMasterSource(m_master);
            }
            if (m_ds->bookmarkValid(m_marke))
                m_ds->gotoBookmark(m_marke);
        } catch (const std::exception &) {
            // The position is lost; the records are right.
        }
        m_ds->afterScroll = std::move(m_scroll);
        m_ds->enableControls();
    }
    Ruhig(const Ruhig &) = delete;
    Ruhig &operator=(const Ruhig &) = delete;
    void alleZeigen() {
        if (m_offen)
            return;
        m_offen = true;
        m_filter = m_ds->isFiltered();
        m_master = m_ds->masterSource();
        if (m_master)
            m_ds->setMasterSource(nullptr);
        if (m_filter)
            m_ds->setFiltered(false);
    }

private:
    Dataset *m_ds;
    std::function<void(Dataset &)> m_scroll;
    Bookmark m_marke;
    bool m_offen = false, m_filter = false;
    DataSource *m_master = nullptr;
};

bool gespeichert(const Dataset *ds, int spalte, qint64 schluessel) {
    for (const QVariant &v : ds->storedColumn(spalte))
        if (!v.isNull() && v.toLongLong() == schluessel)
            return true;
    return false;
}

bool bearbeitet(const Dataset *ds) { return ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert; }

} // namespace

QList<QPair<Dataset *, Tabelle>> tabellenDesModuls(TDataModule3 &modul) {
    QList<QPair<Dataset *, Tabelle>> aus, folgende;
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
            // The wards first: the other tables' rows need their ward on the server; a
            // booking's receipts and the like last, after their booking.
            if (ds == modul.cdsBetreute)
                aus.prepend({ds, std::move(t)});
            else if (!t.verweis.isEmpty())
                folgende.append({ds, std::move(t)});
            else
                aus.append({ds, std::move(t)});
        } catch (const AppError &) {
            // Without an integer key a dataset has no rows to share.
        }
    }
    return aus + folgende;
}

BueroDatenhaltung::BueroDatenhaltung(std::unique_ptr<PgVerbindung> verbindung, TDataModule3 &modul, const BueroSchluessel &bueroSchluessel)
    : m_verbindung(std::move(verbindung)), m_modul(modul), m_schluessel(bueroSchluessel) {}

BueroDatenhaltung::~BueroDatenhaltung() {
    for (const QPointer<Dataset> &ds : std::as_const(m_gebunden))
        if (ds) {
            ds->beforeStore = nullptr;
            ds->afterPost = nullptr;
            ds->afterDelete = nullptr;
        }
}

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

QStringList BueroDatenhaltung::ladeAlles() {
    QStringList meldungen;
    m_stand.clear();
    QString jetzt = QStringLiteral("-infinity");
    try {
        jetzt = serverZeit(*m_verbindung);
    } catch (const AppError &) {
        // The tables say why below.
    }
    // An office set up by an older version lacks the tables of datasets added since:
    // said once, with what to do, instead of a server error per table.
    QSet<QString> vorhanden;
    try {
        const PgErgebnis r = m_verbindung->ausfuehren(
            QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = 'public' AND c.relkind = 'r'"));
        for (int z = 0; z < r.zeilen(); ++z)
            vorhanden.insert(r.text(z, 0));
    } catch (const AppError &) {
        // The tables say why below.
    }
    QStringList fehlende;
    for (auto &[ds, t] : tabellenDesModuls(m_modul)) {
        if (!vorhanden.isEmpty() && !vorhanden.contains(t.sqlName())) {
            fehlende << DatasetAnzeigeName(t.dataset);
            continue;
        }
        try {
            const int k = t.feldIndex(t.schluessel);
            Stand stand{t, {}, jetzt};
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
            bindeAn(ds);
        } catch (const std::exception &e) {
            meldungen << QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") + failureText(e);
        }
    }
    if (!fehlende.isEmpty())
        meldungen << QStringLiteral("Die Bürodatenbank ist älter als dieses Programm: ihr fehlen die Tabellen für %1. "
                                    "Bitte lassen Sie die Verwaltung „kuravio-buero einrichten“ als Superuser des Servers "
                                    "auf dieser Datenbank ausführen; das ergänzt sie, ohne Einträge zu ändern.")
                         .arg(fehlende.join(QStringLiteral(", ")));
    if (!m_waechter) {
        m_waechter = std::make_unique<BueroWaechter>(*m_verbindung);
        QObject::connect(m_waechter.get(), &BueroWaechter::geaendert, m_waechter.get(),
                         [this](const QString &tabelle) { planeNachholen(tabelle); });
        // Queued: the return may be noticed in the middle of a posting.
        QObject::connect(
            m_waechter.get(), &BueroWaechter::verbindungZurueck, m_waechter.get(),
            [this] {
                sendeUngesendetes();
                planeNachholen({});
            },
            Qt::QueuedConnection);
    }
    return meldungen;
}

void BueroDatenhaltung::bindeAn(Dataset *ds) {
    ds->beforeStore = [this](Dataset &d, QVector<QVariant> &werte) { vorDemSpeichern(d, werte); };
    // A hook the dataset had before it was bound (the contact log moves the ward's last
    // visit) runs too; bound again, it keeps the hook it has.
    if (!m_gebunden.contains(ds))
        ds->afterPost = [this, vorher = ds->afterPost](Dataset &d) {
            nachDemBuchen(d);
            if (vorher)
                vorher(d);
        };
    ds->afterDelete = [this](Dataset &d, const QVector<QVariant> &werte) { nachDemLoeschen(d, werte); };
    if (!m_gebunden.contains(ds))
        m_gebunden.append(ds);
}

bool BueroDatenhaltung::erreichbar() const { return m_waechter ? m_waechter->erreichbar() : m_verbindung->verbunden(); }

bool BueroDatenhaltung::verloren() {
    // libpq does not always notice at once that the server went away: asking tells a
    // refusal from a loss.
    if (m_verbindung->verbunden())
        return m_waechter && !m_waechter->pruefen();
    if (m_waechter)
        m_waechter->pruefen();
    return true;
}

void BueroDatenhaltung::melde(const Konflikt &k) {
    m_konflikte.append(k);
    if (m_melder)
        m_melder(k);
}

Buchung BueroDatenhaltung::sende(Dataset *ds, Stand &stand, qint64 schluessel, const std::optional<QVector<QVariant>> &werte,
                                 const std::optional<QVector<QVariant>> &gesendet) {
    const Tabelle &t = stand.tabelle;
    const auto bekannt = stand.saetze.find(schluessel);
    Buchung b;
    b.schluessel = schluessel;
    if (!werte) {
        if (bekannt == stand.saetze.end())
            return b; // never reached the server
        b = loesche(*m_verbindung, t, schluessel, bekannt->version);
        if (b.art == Buchung::Art::Konflikt) {
            stand.saetze.insert(schluessel, {b.aktuell->version, geoeffnet(t, b.aktuell->werte)});
            return b;
        }
        // Gone, by this posting or another: what the user wanted.
        stand.saetze.remove(schluessel);
        b.art = Buchung::Art::Gebucht;
        return b;
    }
    const std::optional<qint64> version = bekannt != stand.saetze.end() ? std::optional(bekannt->version) : std::nullopt;
    b = buche(*m_verbindung, t, versiegelt(t, *werte), version);
    if (b.ok()) {
        stand.saetze.insert(b.schluessel, {b.version, *werte});
        return b;
    }
    if (!b.aktuell) {
        stand.saetze.remove(schluessel);
        return b;
    }
    QVector<QVariant> jetzt = geoeffnet(t, b.aktuell->werte);
    // This very posting, sent again after its answer was lost: the server holds what
    // was sent (a new record's key was reserved for it alone).
    if ((!version || b.aktuell->version == *version + 1) && jetzt == *werte) {
        b.art = Buchung::Art::Gebucht;
        b.version = b.aktuell->version;
        b.meldung.clear();
        b.aktuell.reset();
    } else if ((!version || b.aktuell->version == *version + 1) && gesendet && jetzt == *gesendet) {
        // An earlier attempt whose answer was lost did reach the server, and the user
        // changed the record since: the server's row is this program's own; the newer
        // values go on top of it.
        stand.saetze.insert(schluessel, {b.aktuell->version, std::move(jetzt)});
        return sende(ds, stand, schluessel, werte);
    }
    stand.saetze.insert(schluessel, {b.version, std::move(jetzt)});
    return b;
}

void BueroDatenhaltung::halte(Dataset *ds, qint64 schluessel, const std::optional<QVector<QVariant>> &werte, bool versucht) {
    const bool aufDemServer = m_stand[ds].saetze.contains(schluessel);
    for (qsizetype i = 0; i < m_ausstehend.size(); ++i)
        if (m_ausstehend[i].ds == ds && m_ausstehend[i].schluessel == schluessel) {
            if (!werte && !aufDemServer)
                m_ausstehend.removeAt(i); // made and deleted while the server was lost
            else
                m_ausstehend[i].werte = werte;
            return;
        }
    if (werte || aufDemServer)
        m_ausstehend.append({ds, schluessel, werte, versucht ? werte : std::nullopt});
}

BueroDatenhaltung::Stand *BueroDatenhaltung::standVon(Dataset &ds, const QVector<QVariant> &werte) {
    const auto it = m_stand.find(&ds);
    if (it == m_stand.end() || werte.size() != it->second.tabelle.felder.size())
        return nullptr;
    return &it->second;
}

void BueroDatenhaltung::vorDemSpeichern(Dataset &ds, QVector<QVariant> &werte) {
    if (m_still) {
        if (m_vorgabe)
            werte = *m_vorgabe;
        return;
    }
    Stand *s = standVon(ds, werte);
    if (!s)
        return;
    Stand &stand = *s;
    const Tabelle &t = stand.tabelle;
    const int k = t.feldIndex(t.schluessel);
    if (werte[k].isNull()) {
        // A new record's key is the server's, so that no two programs give the same.
        qint64 neu = 0;
        if (m_ausstehend.isEmpty() && erreichbar()) {
            try {
                neu = naechsterSchluessel(*m_verbindung, t);
            } catch (const AppError &) {
                if (!verloren())
                    throw;
            }
        }
        werte[k] = neu != 0 ? neu : --m_vorlaeufig;
    }
    const qint64 schluessel = werte[k].toLongLong();
    if (const auto bekannt = stand.saetze.constFind(schluessel); bekannt != stand.saetze.cend() && bekannt->werte == werte)
        return; // nothing changed
    // Held postings go first, in order.
    if (schluessel < 0 || !m_ausstehend.isEmpty() || !erreichbar()) {
        halte(&ds, schluessel, werte);
        return;
    }
    try {
        const Buchung b = sende(&ds, stand, schluessel, werte);
        if (b.ok())
            return;
        if (b.art == Buchung::Art::Konflikt)
            werte = stand.saetze.value(schluessel).werte; // the dataset shows the server's values
        m_nachDemBuchen.append({&ds, {t.dataset, b}});
    } catch (const AppError &) {
        if (!verloren())
            throw; // refused: the record stays in edit
        halte(&ds, schluessel, werte, true);
    }
}

void BueroDatenhaltung::nachDemBuchen(Dataset &ds) {
    if (m_still)
        return;
    const auto liste = std::exchange(m_nachDemBuchen, {});
    for (const auto &[d, k] : liste) {
        if (k.buchung.art == Buchung::Art::Geloescht && m_stand.count(d))
            zeige(d, k.buchung.schluessel, std::nullopt);
        melde(k);
    }
    if (m_waechter)
        m_waechter->abholen();
    // Changes that waited for the end of an edit, and postings held meanwhile.
    if (!m_ausstehend.isEmpty() && !bearbeitet(&ds) && erreichbar())
        planeNachholen({});
    else if (!m_nachholen.isEmpty())
        planeNachholen(QString(*m_nachholen.cbegin()));
}

void BueroDatenhaltung::nachDemLoeschen(Dataset &ds, const QVector<QVariant> &werte) {
    Stand *s = m_still ? nullptr : standVon(ds, werte);
    if (!s)
        return;
    Stand &stand = *s;
    const Tabelle &t = stand.tabelle;
    const QVariant &k = werte[t.feldIndex(t.schluessel)];
    if (k.isNull())
        return;
    const qint64 schluessel = k.toLongLong();
    if (schluessel < 0 || !m_ausstehend.isEmpty() || !erreichbar()) {
        halte(&ds, schluessel, std::nullopt);
        return;
    }
    try {
        const Buchung b = sende(&ds, stand, schluessel, std::nullopt);
        if (b.art == Buchung::Art::Konflikt) {
            // Changed meanwhile: it stays, as the server holds it now.
            zeige(&ds, schluessel, stand.saetze.value(schluessel).werte);
            melde({t.dataset, b});
        }
    } catch (const AppError &) {
        if (verloren()) {
            halte(&ds, schluessel, std::nullopt);
            return;
        }
        if (const auto bekannt = stand.saetze.constFind(schluessel); bekannt != stand.saetze.cend())
            zeige(&ds, schluessel, bekannt->werte);
        throw;
    }
}

void BueroDatenhaltung::zeige(Dataset *ds, qint64 schluessel, const std::optional<QVector<QVariant>> &werte, qint64 alterSchluessel) {
    const Tabelle &t = m_stand.at(ds).tabelle;
    const int k = t.feldIndex(t.schluessel);
    const qint64 suche = alterSchluessel != 0 ? alterSchluessel : schluessel;
    QScopedValueRollback still(m_still, true);
    Ruhig ruhig(ds);
    bool da = ds->locate(t.schluessel, suche);
    if (!da && gespeichert(ds, k, suche)) {
        ruhig.alleZeigen();
        da = ds->locate(t.schluessel, suche);
    }
    if (!werte) {
        if (da)
            ds->remove();
        return;
    }
    if (da)
        ds->edit();
    else
        ds->append();
    try {
        // Writable fields as the user would, so that required ones are filled; the
        // rest, the key among them, as the server gave them.
        for (int i = 0; i < t.felder.size() && i < werte->size(); ++i)
            if (Field *f = ds->findField(t.felder[i].name); f && f->kind() == FieldKind::Data && !f->isReadOnly())
                f->setValue((*werte)[i]);
        m_vorgabe = *werte;
        ds->post();
    } catch (...) {
        m_vorgabe.reset();
        ds->cancel();
        throw;
    }
    m_vorgabe.reset();
}

void BueroDatenhaltung::ersetzeSchluessel(Dataset *ds, const Tabelle &t, qint64 alt, qint64 neu) {
    for (Ausstehend &a : m_ausstehend) {
        if (!a.werte)
            continue;
        const Tabelle &at = m_stand.at(a.ds).tabelle;
        int r = at.feldIndex(t.schluessel);
        // A ward is also referred to by each table's ward field under another name (the
        // booking protocol's "RechnungID").
        if (r < 0 && ds == m_modul.cdsBetreute && !at.betreuter.isEmpty())
            r = at.feldIndex(at.betreuter);
        if (r < 0)
            continue;
        const bool selbst = a.ds == ds && a.schluessel == alt;
        if (!selbst && ((*a.werte)[r].isNull() || (*a.werte)[r].toLongLong() != alt))
            continue;
        // The record itself, or one that refers to it.
        (*a.werte)[r] = neu;
        const qint64 vorher = a.schluessel;
        if (selbst)
            a.schluessel = neu;
        zeige(a.ds, a.schluessel, *a.werte, vorher);
    }
}

bool BueroDatenhaltung::sendeUngesendetes() {
    if (m_ausstehend.isEmpty())
        return true;
    for (const Ausstehend &a : std::as_const(m_ausstehend))
        if (bearbeitet(a.ds))
            return false; // once the edit is done
    if (!(m_waechter ? m_waechter->pruefen() : m_verbindung->pruefen()))
        return false;
    while (!m_ausstehend.isEmpty()) {
        const Ausstehend a = m_ausstehend.first();
        const auto it = m_stand.find(a.ds);
        if (it == m_stand.end()) {
            m_ausstehend.removeFirst();
            continue;
        }
        Stand &stand = it->second;
        const Tabelle &t = stand.tabelle;
        try {
            if (a.schluessel < 0) {
                // The key is the server's from now on, also if the answer gets lost.
                ersetzeSchluessel(a.ds, t, a.schluessel, naechsterSchluessel(*m_verbindung, t));
                continue;
            }
            const Buchung b = sende(a.ds, stand, a.schluessel, a.werte, a.gesendet);
            m_ausstehend.removeFirst();
            if (b.ok())
                continue;
            zeige(a.ds, a.schluessel, b.art == Buchung::Art::Konflikt ? std::optional(stand.saetze.value(a.schluessel).werte) : std::nullopt);
            melde({t.dataset, b});
        } catch (const AppError &e) {
            if (verloren()) {
                if (a.werte)
                    m_ausstehend.first().gesendet = a.werte;
                return false;
            }
            // Refused otherwise: told like a conflict; the record as the server has it.
            // What the user typed is kept first, with everything in memory, in the
            // recovery folder: the record is about to show the server's state.
            m_ausstehend.removeFirst();
            Buchung b;
            b.art = Buchung::Art::Konflikt;
            b.schluessel = a.schluessel;
            b.meldung = e.text();
            try {
                b.meldung += QStringLiteral("\n\nDie abgelehnte Eingabe ist mit allen Daten dieses Programms gesichert in:\n")
                             + QDir::toNativeSeparators(sichereInWiederherstellungsordner());
            } catch (const std::exception &) {
                b.meldung += QStringLiteral("\n\nDie abgelehnte Eingabe konnte nicht gesichert werden.");
            }
            const auto bekannt = stand.saetze.constFind(a.schluessel);
            try {
                zeige(a.ds, a.schluessel, bekannt != stand.saetze.cend() ? std::optional(bekannt->werte) : std::nullopt);
            } catch (const std::exception &) {
                // The message below says what matters.
            }
            melde({t.dataset, b});
        }
    }
    if (m_waechter)
        m_waechter->abholen();
    return true;
}

void BueroDatenhaltung::planeNachholen(const QString &tabelle) {
    if (tabelle.isEmpty()) {
        for (const auto &[ds, stand] : m_stand)
            m_nachholen.insert(stand.tabelle.sqlName());
    } else if (tabelle == QLatin1String("buero_betreuung")) {
        for (auto &[ds, stand] : m_stand) {
            stand.allesLesen = true;
            m_nachholen.insert(stand.tabelle.sqlName());
        }
    } else {
        // A hint only: a name of no table of this program is no reason to read.
        for (const auto &[ds, stand] : m_stand)
            if (stand.tabelle.sqlName() == tabelle)
                m_nachholen.insert(tabelle);
    }
    if (m_nachholenGeplant || m_nachholen.isEmpty() || !m_waechter)
        return;
    m_nachholenGeplant = true;
    // Notices come in bursts (one per row): read once for them all, and, however many
    // arrive (anyone of the office may send them), not more often than every 200 ms.
    const qint64 seitDemLetzten = m_zuletztGeholt.isValid() ? m_zuletztGeholt.elapsed() : kNachholAbstandMs;
    QTimer::singleShot(int(std::max<qint64>(30, kNachholAbstandMs - seitDemLetzten)), m_waechter.get(), [this] {
        m_nachholenGeplant = false;
        holeAenderungen(QStringList(m_nachholen.begin(), m_nachholen.end()));
    });
}

void BueroDatenhaltung::holeAenderungen(const QStringList &tabellen) {
    m_zuletztGeholt.start();
    ++m_nachgeholt;
    QSet<QString> welche(tabellen.begin(), tabellen.end());
    if (welche.isEmpty())
        for (const auto &[ds, stand] : m_stand)
            welche.insert(stand.tabelle.sqlName());
    m_nachholen -= welche;
    auto spaeter = [&] {
        m_nachholen += welche;
        // A dataset in edit gets its changes once the edit ends; a lost server once it is back.
        if (erreichbar() && m_waechter && !m_nachholenGeplant) {
            m_nachholenGeplant = true;
            QTimer::singleShot(300, m_waechter.get(), [this] {
                m_nachholenGeplant = false;
                holeAenderungen(QStringList(m_nachholen.begin(), m_nachholen.end()));
            });
        }
    };
    if (!m_ausstehend.isEmpty() && !sendeUngesendetes()) {
        spaeter();
        return;
    }
    QString jetzt;
    try {
        jetzt = serverZeit(*m_verbindung);
    } catch (const AppError &) {
        verloren();
        spaeter();
        return;
    }
    QSet<QString> offen;
    for (auto &[ds, stand] : m_stand) {
        const Tabelle &t = stand.tabelle;
        if (!welche.contains(t.sqlName()) || !ds->isActive())
            continue;
        if (bearbeitet(ds)) {
            offen.insert(t.sqlName());
            continue;
        }
        const int k = t.feldIndex(t.schluessel);
        try {
            const QString ab = stand.allesLesen ? QStringLiteral("-infinity") : stand.seit;
            const QList<ServerSatz> geaendert = leseGeaenderte(*m_verbindung, t, ab);
            QList<qint64> geloescht;
            if (stand.allesLesen) {
                // Every visible row was read: a known one not among them is no longer this person's.
                QSet<qint64> sichtbar;
                for (const ServerSatz &s : geaendert)
                    sichtbar.insert(s.werte[k].toLongLong());
                for (auto it = stand.saetze.cbegin(); it != stand.saetze.cend(); ++it)
                    if (!sichtbar.contains(it.key()))
                        geloescht << it.key();
            } else {
                geloescht = leseGeloeschte(*m_verbindung, t, ab);
            }
            for (const ServerSatz &s : geaendert) {
                QVector<QVariant> werte = geoeffnet(t, s.werte);
                const qint64 schluessel = werte[k].toLongLong();
                if (const auto bekannt = stand.saetze.constFind(schluessel); bekannt != stand.saetze.cend() && bekannt->version >= s.version)
                    continue;
                stand.saetze.insert(schluessel, {s.version, werte});
                zeige(ds, schluessel, werte);
            }
            for (const qint64 schluessel : geloescht)
                if (stand.saetze.remove(schluessel))
                    zeige(ds, schluessel, std::nullopt);
            stand.seit = jetzt;
            stand.allesLesen = false;
        } catch (const std::exception &e) {
            if (verloren()) {
                spaeter();
                return;
            }
            if (m_lesefehlerMelder)
                m_lesefehlerMelder(QStringLiteral("Fehler beim Lesen der Änderungen von ") + ds->name() + QStringLiteral(": ") +
                                   failureText(e));
        }
    }
    welche = offen;
    if (!welche.isEmpty())
        spaeter();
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
        if (!werte[k].isNull() && werte[k].toLongLong() < 0)
            continue; // held until the server is back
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

bool BueroDatenhaltung::speichereAlles(QStringList &fehler) {
    m_konflikte.clear();
    QStringList alle;
    // What is being typed is posted first (and so sent, or held). A posting the server
    // refuses (a table locked by someone else) leaves the record in edit, as typed, and
    // is told with the rest.
    QSet<Dataset *> inBearbeitung;
    for (auto &[ds, stand] : m_stand) {
        if (!ds->isActive())
            continue;
        try {
            PostIfNeeded(ds);
        } catch (const std::exception &e) {
            alle << ds->name() + QStringLiteral(": ") + failureText(e);
            inBearbeitung.insert(ds);
        }
    }
    const QString unerreichbar = QStringLiteral("Die Bürodatenbank ist nicht erreichbar. Die Änderungen sind noch nicht gebucht.");
    if (!(m_waechter ? m_waechter->pruefen() : m_verbindung->pruefen()) || !sendeUngesendetes()) {
        alle << unerreichbar;
        for (const Konflikt &k : std::as_const(m_konflikte))
            alle << k.dataset + QStringLiteral(": ") + k.buchung.meldung;
    } else {
        for (const Konflikt &k : std::as_const(m_konflikte))
            alle << k.dataset + QStringLiteral(": ") + k.buchung.meldung;
        for (auto &[ds, stand] : m_stand) {
            if (!ds->isActive() || inBearbeitung.contains(ds))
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
    fehler += alle;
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
    // Rows of others, which this person cannot see, stop it on the server.
    v.ausfuehren(QStringLiteral("SELECT buero_uebernahme_beginnen()"));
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
