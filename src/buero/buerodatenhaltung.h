#pragma once
// The office database as the keeping of a data module's datasets: loading fills each
// file-bound dataset with the rows this person may see; saving posts each record that
// changed, with the version it was read with, so that nobody's change is overwritten.
// Sensitive values are plain in memory and sealed under the office key on the server.
#include "buchen.h"
#include "bueroschluessel.h"
#include "store/datenhaltung.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <functional>
#include <map>
#include <memory>

class Dataset;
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
    void ladeAlles() override;
    bool speichereAlles(QStringList *fehler = nullptr) override;

    // Writes every dataset of the module, as it is in memory, into a new folder below
    // the base folder's "Wiederherstellung" (owner-only, sensitive values protected as
    // in the data folder), for when the server cannot be reached and the program must
    // end. The files are data-packet files like the data folder's. Returns the folder;
    // AppError when it cannot be written.
    QString sichereInWiederherstellungsordner();

    // The refusals of the last save, with the values the server holds now.
    const QList<Konflikt> &konflikte() const { return m_konflikte; }
    PgVerbindung &verbindung() { return *m_verbindung; }

    // Told of every posting refused at post time because someone else changed or
    // deleted the record meanwhile; the dataset already shows the server's values
    // then. The windows show it to the user; nothing below them asks anything.
    void setzeKonfliktMelder(std::function<void(const Konflikt &)> melder) { m_melder = std::move(melder); }
    // The watcher of this keeping's connection (change notices, loss and return of
    // the server); null before the first load.
    BueroWaechter *waechter() const { return m_waechter.get(); }
    // True while postings are held in memory because the server could not be reached.
    bool hatUngesendetes() const { return m_ungesendet > 0; }

private:
    struct Geladen {
        qint64 version = 0;
        QVector<QVariant> werte; // plain, in the table's order
    };
    struct Stand {
        Tabelle tabelle;
        QHash<qint64, Geladen> saetze;
    };
    QVector<QVariant> versiegelt(const Tabelle &t, QVector<QVariant> werte) const;
    QVector<QVariant> geoeffnet(const Tabelle &t, QVector<QVariant> werte) const;
    QString speichere(Dataset *ds, Stand &stand);

    std::unique_ptr<PgVerbindung> m_verbindung;
    TDataModule3 &m_modul;
    BueroSchluessel m_schluessel;
    std::map<Dataset *, Stand> m_stand;
    QList<Konflikt> m_konflikte;
    std::function<void(const Konflikt &)> m_melder;
    std::unique_ptr<BueroWaechter> m_waechter;
    int m_ungesendet = 0;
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
