#pragma once
// The office database as the keeping of a data module's datasets: loading fills each
// file-bound dataset with the rows this person may see; saving posts each record that
// changed, with the version it was read with, so that nobody's change is overwritten.
// Sensitive values are plain in memory and sealed under the office key on the server.
#include "buchen.h"
#include "bueroschluessel.h"
#include "dataset/dataset.h"
#include "store/datenhaltung.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QElapsedTimer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class TDataModule3;

namespace buero {

class PgVerbindung;
class BueroWaechter;

// The tables of a data module's file-bound datasets (those with an integer key), but
// for the login and the profile, which stay in the data folder.
QList<QPair<Dataset *, Tabelle>> tabellenDesModuls(TDataModule3 &modul);

// A posting refused because someone else changed or deleted the record meanwhile.
struct Konflikt {
    QString dataset;
    Buchung buchung;
};

class BueroDatenhaltung final : public Datenhaltung {
public:
    BueroDatenhaltung(std::unique_ptr<PgVerbindung> verbindung, TDataModule3 &modul, const BueroSchluessel &bueroSchluessel);
    ~BueroDatenhaltung() override;

    QString bezeichnung() const override;
    QStringList ladeAlles() override;
    bool speichereAlles(QStringList &fehler) override;

    // Writes every dataset of the module, as it is in memory, into a new folder below
    // the base folder's "Wiederherstellung" (owner-only, sensitive values protected as
    // in the data folder), for when the server cannot be reached and the program must
    // end. The files are data-packet files like the data folder's. Returns the folder;
    // AppError when it cannot be written.
    QString sichereInWiederherstellungsordner();

    PgVerbindung &verbindung() { return *m_verbindung; }
    // The office key this person holds, for passing it on.
    const BueroSchluessel &bueroSchluessel() const { return m_schluessel; }

    // Told of every posting refused at post time because someone else changed or
    // deleted the record meanwhile; the dataset already shows the server's values
    // then. The windows show it to the user; nothing below them asks anything.
    void setzeKonfliktMelder(std::function<void(const Konflikt &)> melder) { m_melder = std::move(melder); }
    // Told of a dataset whose changes could not be read when they were fetched by
    // themselves (on the watcher's notices); the windows show the text.
    void setzeLesefehlerMelder(std::function<void(const QString &)> melder) { m_lesefehlerMelder = std::move(melder); }
    // The watcher of this keeping's connection (change notices, loss and return of
    // the server); null before the first load.
    BueroWaechter *waechter() const { return m_waechter.get(); }
    // True while postings are held in memory because the server could not be reached.
    bool hatUngesendetes() const { return !m_ausstehend.isEmpty(); }
    // Sends the held postings in order (conflicts reported as at post time); false when
    // the server is still lost or a dataset is still being edited. Done by itself when
    // the watcher reports the server back.
    bool sendeUngesendetes();
    // Reads what changed on the server since the last look and shows it in the datasets
    // (empty: every table); a dataset being edited gets it once its edit ends. Done by
    // itself on the watcher's notices.
    void holeAenderungen(const QStringList &tabellen = {});
    // How often changes were read so far.
    int nachgeholt() const { return m_nachgeholt; }
    // The shortest time between two readings the notices cause.
    static constexpr int kNachholAbstandMs = 200;

private:
    struct Geladen {
        qint64 version = 0;
        QVector<QVariant> werte; // plain, in the table's order
    };
    struct Stand {
        Tabelle tabelle;
        QHash<qint64, Geladen> saetze;
        QString seit; // the server's time of the last look at the table
        // The rows this person may see changed without a row changing (a ward assigned
        // or taken away): the next look reads every visible row and drops the others.
        bool allesLesen = false;
    };
    // A posting held while the server is lost: the record's values, or nullopt for a deletion.
    struct Ausstehend {
        Dataset *ds = nullptr;
        qint64 schluessel = 0;
        std::optional<QVector<QVariant>> werte;
        // The values of an attempt whose answer was lost: the server may hold them as this
        // program's own change.
        std::optional<QVector<QVariant>> gesendet;
    };
    void bindeAn(Dataset *ds);
    // The state of a bound dataset whose record has these values; null for another.
    Stand *standVon(Dataset &ds, const QVector<QVariant> &werte);
    void vorDemSpeichern(Dataset &ds, QVector<QVariant> &werte);
    void nachDemLoeschen(Dataset &ds, const QVector<QVariant> &werte);
    // Posts one record or deletion; the result is in the keeping's state and, but for
    // the record as posted, in the dataset. AppError when the server refuses otherwise
    // or is lost (verbunden() false then).
    Buchung sende(Dataset *ds, Stand &stand, qint64 schluessel, const std::optional<QVector<QVariant>> &werte,
                  const std::optional<QVector<QVariant>> &gesendet = std::nullopt);
    void halte(Dataset *ds, qint64 schluessel, const std::optional<QVector<QVariant>> &werte, bool versucht = false);
    bool verloren();
    // Shows the server's state of one record in the dataset without posting it back.
    void zeige(Dataset *ds, qint64 schluessel, const std::optional<QVector<QVariant>> &werte, qint64 alterSchluessel = 0);
    void melde(const Konflikt &k);
    void ersetzeSchluessel(Dataset *ds, const Tabelle &t, qint64 alt, qint64 neu);
    bool erreichbar() const;
    void nachDemBuchen(Dataset &ds);
    void planeNachholen(const QString &tabelle);
    QVector<QVariant> versiegelt(const Tabelle &t, QVector<QVariant> werte) const;
    QVector<QVariant> geoeffnet(const Tabelle &t, QVector<QVariant> werte) const;
    QString speichere(Dataset *ds, Stand &stand);

    std::unique_ptr<PgVerbindung> m_verbindung;
    TDataModule3 &m_modul;
    BueroSchluessel m_schluessel;
    std::map<Dataset *, Stand> m_stand;
    QList<QPointer<Dataset>> m_gebunden;
    QList<Konflikt> m_konflikte; // the refusals since the last save began, listed with its errors
    std::function<void(const Konflikt &)> m_melder;
    std::function<void(const QString &)> m_lesefehlerMelder;
    std::unique_ptr<BueroWaechter> m_waechter;
    QList<Ausstehend> m_ausstehend;
    qint64 m_vorlaeufig = 0; // keys of records made while the server is lost: -1, -2, ...
    bool m_still = false;    // the server's state is being shown: nothing is posted
    std::optional<QVector<QVariant>> m_vorgabe;
    QList<std::pair<Dataset *, Konflikt>> m_nachDemBuchen; // refusals told once the post is done
    QSet<QString> m_nachholen;       // tables to read again
    bool m_nachholenGeplant = false;
    QElapsedTimer m_zuletztGeholt;
    int m_nachgeholt = 0;
};

// "In die Bürodatenbank übertragen": every record of the datasets into the empty
// tables of the office database, sensitive values sealed, all or nothing. Returns the
// count per dataset; AppError (nothing written) when a table is not empty, a record
// belongs to no ward of the data, or the server refuses.
QList<QPair<QString, int>> uebertrageInBuerodatenbank(PgVerbindung &v, const QList<QPair<Dataset *, Tabelle>> &tabellen,
                                                      const BueroSchluessel &bueroSchluessel);
// The closing text of the transfer, one line per table.
QString uebertragungsBericht(const QList<QPair<QString, int>> &anzahl);

} // namespace buero
