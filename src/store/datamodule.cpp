/*
 * Builds the data module that holds the ward data: it creates the data sources and datasets, gives
 * them stored field definitions and field objects, links the detail datasets to the ward dataset,
 * installs the event handlers, and opens the accounts and the overview from packets held in
 * memory. The constructor runs these build steps in a fixed order, since each step uses what the
 * one before it created. After that it sets the file names and lets the other units add their own
 * datasets. The handlers share one global module pointer and the member m_detailImNeuanlegen. New
 * detail records take the current ward's key. A ward that is still being entered is posted before
 * any detail is added. Calculated fields fill the age, the yearly accounting figures and the
 * booking display, and a filter limits the bookings to the court record's report period and ward.
 */
#include "datamodule.h"

#include "akte/rechnungszahlen.h"

#include "berechnung.h"
#include "betreutesync.h"
#include "buchungsreferenzen.h"
#include "buchungszuordnung.h"
#include "buchungsbuch.h"
#include "kontaktdaten.h"
#include "kontenschluessel.h"
#include "kontobank.h"
#include "gerichtspost.h"
#include "posteingang.h"
#include "leistungen.h"
#include "aufgabenkreise.h"
#include "kontostaende.h"
#include "datafiles.h"
#include "fristendaten.h"
#include "verguetungsdaten.h"
#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "basis/apperror.h"

#include <memory>

// The single module instance. The constructor sets it before its build steps and clears it again
// if one of them throws. The destructor clears it only while it still points to the instance being
// destroyed, so a newer module stays reachable.
TDataModule3 *DataModule3 = nullptr;

namespace {

// Creates the dataset as a QObject child of owner, so the destructor finds it among children(). It
// starts with the layout's relative name, for example "DATA\\cdsBetreute.xml". The constructor's
// file-name step later replaces this with a path in the data folder, and the relative name stays
// if that step fails.
Dataset *datenmenge(QObject *owner, const char *name, const char *layoutDatei) {
    auto *ds = new Dataset(owner, QLatin1String(name));
    ds->setFileName(QLatin1String(layoutDatei));
    return ds;
}

// A named data source, also a child of owner. It is not attached to any dataset until
// verbindeUndOrdne calls setDataSet on it.
DataSource *datenquelle(QObject *owner, const char *name) { return new DataSource(owner, QLatin1String(name)); }

// Adds a stored definition and then edits fieldDefs().last(), which is the entry that addFieldDef
// has just appended. Every BCD definition gets precision 32, the same value the matching field
// object for Betrag sets by hand.
void def(Dataset *ds, const QString &name, FieldType type, int size = 0, bool readOnly = false) {
    ds->addFieldDef(name, type, size);
    FieldDef &d = ds->fieldDefs().last();
    d.readOnly = readOnly;
    if (type == FieldType::BCD)
        d.precision = 32;
}

// A field object named after its dataset and its field name without blanks.
Field *feld(Dataset *ds, const QString &name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data) {
    // The object name is the dataset name plus the field name with its blanks removed. For
    // example, "cdsKonten" and "BIC              " give "cdsKontenBIC", while the field name keeps
    // its blanks. Only Currency-typed fields are marked as currency here; Float and BCD amounts
    // have to be marked by the caller.
    auto *f = new Field(ds, name, type, size, kind, ds->name() + QString(name).remove(QLatin1Char(' ')));
    if (type == FieldType::Currency)
        f->setCurrency(true);
    return f;
}

// An aggregate field is a Float with an expression such as "SUM(Betrag)". It is marked as currency
// and switched on. The sum also depends on setAggregatesActive on its dataset, which
// verbindeUndOrdne and the constructor turn on.
Field *aggregat(Dataset *ds, const QString &name, const QString &ausdruck) {
    Field *f = feld(ds, name, FieldType::Float, 0, FieldKind::Aggregate);
    f->setExpression(ausdruck);
    f->setCurrency(true);
    f->setActive(true);
    return f;
}

// Makes ds follow the current ward. The master side always matches on the ward's BetreuteID, while
// indexFeld names the detail field that is matched and sorted, for example RechnungID for the
// booking protocol.
void anBetreuteBinden(Dataset *ds, DataSource *betreute, const QString &indexFeld) {
    ds->setIndexFieldNames(indexFeld);
    ds->setMasterFields(QStringLiteral("BetreuteID"));
    ds->setMasterSource(betreute);
}

// A date or date-time field's value as a point in time (dates at midnight).
QDateTime zeitpunkt(const Field *f) {
    // A Date field goes through naiveDateTime, so a plain date compares with date-times as
    // midnight of that day. Every other type is read directly as a date-time.
    if (f->dataType() == FieldType::Date)
        return naiveDateTime(f->asDate());
    return f->asDateTime();
}

// A dataset counts as having a current record only if it exists, is open and is not empty. The
// handlers check this before they read the current ward or the current court record.
bool istDatensatzDa(const Dataset *ds) { return ds && ds->isActive() && !ds->isEmpty(); }

} // namespace

// Runs in this order: the four build steps, whose failure clears the global pointer and rethrows;
// the file-name step, where a std::exception is swallowed but other exceptions pass; the setup
// calls of the other units; and last the account total.
TDataModule3::TDataModule3(QObject *owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule3"));
    // The module is reachable while it is being built, as the file-name step needs it.
    DataModule3 = this;

    try {
        erzeugeKomponenten();
        erzeugeFelder();
        verbindeUndOrdne();
        oeffneGespeichertePakete();
    } catch (...) {
        // Whatever the build step threw travels on to the caller, and the global pointer no longer
        // names this partly built module.
        DataModule3 = nullptr;
        throw;
    }

    try {
        // Relies on DataModule3 having been set above. Only std::exception is caught here; any
        // other exception type leaves the constructor.
        SetPortableDataFileNames();
    } catch (const std::exception &) {
        // The datasets keep the relative file names of the layout.
    }

    // Last component: the load and save of all data reach the deadlines after the case files.
    ErzeugeFristenDataset(*this);
    // After them the facts of the fees, in a file of their own as well.
    ErzeugeVerguetungDataset(*this);
    ErzeugeBuchungsReferenzDataset(*this);
    // What the ledger keeps beside each booking: account, category, transfer, receipts.
    ErzeugeBuchungsZuordnungDatasets(*this);
    // The contact log, in a file of its own.
    ErzeugeKontakteDataset(*this);
    // The accounts' dated balances, in a file of their own.
    ErzeugeKontostaendeDataset(*this);
    // The bank of each account, apart from its name.
    ErzeugeKontoBankDataset(*this);
    // The courts' codes and the messages sent to them.
    ErzeugeGerichtspostDatasets(*this);
    // The incoming post of each ward, in a file of its own.
    ErzeugePosteingangDataset(*this);
    // The guardian's tasks for each ward, as the court's order names them.
    ErzeugeAufgabenkreiseDataset(*this);
    // The ward's payers and their decisions.
    ErzeugeLeistungenDatasets(*this);
    // Runs after every Erzeuge… call above, so all the datasets these calls create exist by the
    // time it runs.
    KontoSchluesselEinrichten(*this);

    try {
        // Aggregates on the accounts are already on from verbindeUndOrdne and are switched on
        // again after the other units' setup. TotalKontoStand is activated only when the field is
        // found and really is an aggregate.
        if (cdsKonten) {
            cdsKonten->setAggregatesActive(true);
            Field *total = cdsKonten->findField(QStringLiteral("TotalKontoStand"));
            if (total && total->kind() == FieldKind::Aggregate)
                total->setActive(true);
        }
    } catch (const std::exception &) {
        // Without the aggregate the account total is added up by hand.
    }
}

// Clears every dataset's handlers before QObject deletes the children, because the lambdas
// installed in verbindeUndOrdne capture this. It then cuts each master link so that no dataset
// keeps pointing at a data source that is about to be deleted.
TDataModule3::~TDataModule3() {
    // Handlers and links point across datasets; cut them before the components go.
    for (QObject *c : children()) {
        if (auto *ds = qobject_cast<Dataset *>(c)) {
            ds->beforeInsert = nullptr;
            ds->beforePost = nullptr;
            ds->onNewRecord = nullptr;
            ds->afterScroll = nullptr;
            ds->onCalcFields = nullptr;
            ds->onFilterRecord = nullptr;
            ds->filterRecordKey = nullptr;
            try {
                // A std::exception from cutting the link is ignored, so the loop still reaches the
                // remaining datasets and the destructor completes.
                ds->setMasterSource(nullptr);
            } catch (const std::exception &) {
            }
        }
    }
    if (DataModule3 == this)
        DataModule3 = nullptr;
}

// Creates the data sources and datasets in pairs. File names use "\" as separator and are read as
// "/" later. Some files are named differently from their dataset: cdsLogin uses Login.xml,
// cdsKonten uses Konten.xml and cdsBuchgProtok uses cdsRechnungBuchung.xml.
void TDataModule3::erzeugeKomponenten() {
    dsAmtsgericht = datenquelle(this, "dsAmtsgericht");
    cdsAmtsgericht = datenmenge(this, "cdsAmtsgericht", "DATA\\cdsAmtsgericht.xml");
    dsEinrichtung = datenquelle(this, "dsEinrichtung");
    cdsEinrichtung = datenmenge(this, "cdsEinrichtung", "DATA\\cdsEinrichtung.xml");
    cdsBetreute = datenmenge(this, "cdsBetreute", "DATA\\cdsBetreute.xml");
    dsBetreute = datenquelle(this, "dsBetreute");
    dsFinanzen = datenquelle(this, "dsFinanzen");
    cdsFinanzen = datenmenge(this, "cdsFinanzen", "DATA\\cdsFinanzen.xml");
    dsBericht = datenquelle(this, "dsBericht");
    cdsBericht = datenmenge(this, "cdsBericht", "DATA\\cdsBericht.xml");
    dsRechLegung = datenquelle(this, "dsRechLegung");
    cdsRechLegung = datenmenge(this, "cdsRechLegung", "DATA\\cdsRechLegung.xml");
    dsUserDat = datenquelle(this, "dsUserDat");
    cdsUserDat = datenmenge(this, "cdsUserDat", "DATA\\cdsUserDat.xml");
    dsLogin = datenquelle(this, "dsLogin");
    cdsLogin = datenmenge(this, "cdsLogin", "DATA\\Login.xml");
    dsBuchgProtok = datenquelle(this, "dsBuchgProtok");
    cdsBuchgProtok = datenmenge(this, "cdsBuchgProtok", "DATA\\cdsRechnungBuchung.xml");
    dsVermoegen = datenquelle(this, "dsVermoegen");
    cdsVermoegen = datenmenge(this, "cdsVermoegen", "DATA\\cdsVermoegen.xml");
    dsKonten = datenquelle(this, "dsKonten");
    cdsKonten = datenmenge(this, "cdsKonten", "DATA\\Konten.xml");
    dsUebersicht = datenquelle(this, "dsUebersicht");
    cdsUebersicht = datenmenge(this, "cdsUebersicht", "DATA\\cdsUebersicht.xml");
    dsPAVerfuegung = datenquelle(this, "dsPAVerfuegung");
    cdsPAVerfuegung = datenmenge(this, "cdsPAVerfuegung", "DATA\\cdsPAVerfuegung.xml");
}

// Stored definitions (where the dataset keeps them) and field objects, each in its order.
void TDataModule3::erzeugeFelder() {
    // ---- cdsBetreute
    def(cdsBetreute, QStringLiteral("BetreuteID"), FieldType::AutoInc, 0, true);
    // For each dataset, the definitions come first and then the field objects, each set in its own
    // order. A def and its feld are paired only by name.
    def(cdsBetreute, QStringLiteral("Vorname"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Nachname"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Geburtsname"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Geburtstag"), FieldType::Date);
    def(cdsBetreute, QStringLiteral("Geburtsort"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Strasse"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("PLZ"), FieldType::String, 10);
    def(cdsBetreute, QStringLiteral("Ort"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Telefon"), FieldType::String, 30);
    def(cdsBetreute, QStringLiteral("NameArzt"), FieldType::String, 80);
    def(cdsBetreute, QStringLiteral("OrtArzt"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("TelefonArzt"), FieldType::String, 30);
    def(cdsBetreute, QStringLiteral("Pflegegrad"), FieldType::Integer);
    def(cdsBetreute, QStringLiteral("Aktenzeichen"), FieldType::String, 50);
    def(cdsBetreute, QStringLiteral("Bemerkung"), FieldType::Memo);
    def(cdsBetreute, QStringLiteral("Aktiv"), FieldType::Boolean);
    def(cdsBetreute, QStringLiteral("LetzterBesuch"), FieldType::Date);
    def(cdsBetreute, QStringLiteral("VorsorgeLast"), FieldType::Date);
    def(cdsBetreute, QStringLiteral("VorsorgeNein"), FieldType::Boolean);
    // The ward key is AutoInc and read-only twice: once in its stored definition through def's
    // readOnly flag and once on the field object.
    cdsBetreuteBetreuteID = feld(cdsBetreute, QStringLiteral("BetreuteID"), FieldType::AutoInc);
    cdsBetreuteBetreuteID->setReadOnly(true);
    cdsBetreuteVorname = feld(cdsBetreute, QStringLiteral("Vorname"), FieldType::String, 50);
    cdsBetreuteNachname = feld(cdsBetreute, QStringLiteral("Nachname"), FieldType::String, 50);
    cdsBetreuteGeburtsname = feld(cdsBetreute, QStringLiteral("Geburtsname"), FieldType::String, 50);
    cdsBetreuteGeburtstag = feld(cdsBetreute, QStringLiteral("Geburtstag"), FieldType::Date);
    cdsBetreuteGeburtsort = feld(cdsBetreute, QStringLiteral("Geburtsort"), FieldType::String, 50);
    cdsBetreuteStrasse = feld(cdsBetreute, QStringLiteral("Strasse"), FieldType::String, 50);
    cdsBetreutePLZ = feld(cdsBetreute, QStringLiteral("PLZ"), FieldType::String, 10);
    cdsBetreuteOrt = feld(cdsBetreute, QStringLiteral("Ort"), FieldType::String, 50);
    cdsBetreuteTelefon = feld(cdsBetreute, QStringLiteral("Telefon"), FieldType::String, 30);
    cdsBetreuteNameArzt = feld(cdsBetreute, QStringLiteral("NameArzt"), FieldType::String, 80);
    cdsBetreuteOrtArzt = feld(cdsBetreute, QStringLiteral("OrtArzt"), FieldType::String, 50);
    cdsBetreuteTelefonArzt = feld(cdsBetreute, QStringLiteral("TelefonArzt"), FieldType::String, 30);
    cdsBetreutePflegegrad = feld(cdsBetreute, QStringLiteral("Pflegegrad"), FieldType::Integer);
    cdsBetreuteAktenzeichen = feld(cdsBetreute, QStringLiteral("Aktenzeichen"), FieldType::String, 50);
    cdsBetreuteBemerkung = feld(cdsBetreute, QStringLiteral("Bemerkung"), FieldType::Memo);
    cdsBetreuteAktiv = feld(cdsBetreute, QStringLiteral("Aktiv"), FieldType::Boolean);
    cdsBetreuteLetzterBesuch = feld(cdsBetreute, QStringLiteral("LetzterBesuch"), FieldType::Date);
    cdsBetreuteVorsorgeLast = feld(cdsBetreute, QStringLiteral("VorsorgeLast"), FieldType::Date);
    cdsBetreuteVorsorgeNein = feld(cdsBetreute, QStringLiteral("VorsorgeNein"), FieldType::Boolean);
    // Alter has no stored definition. It is a calculated field that cdsBetreuteCalcFields fills
    // from Geburtstag on each calculation.
    cdsBetreuteAlter = feld(cdsBetreute, QStringLiteral("Alter"), FieldType::Integer, 0, FieldKind::Calculated);

    // ---- cdsAmtsgericht
    def(cdsAmtsgericht, QStringLiteral("AmtsgerichtID"), FieldType::Integer);
    // BetreuteID in this and the other detail datasets is the field that anBetreuteBinden matches
    // against the current ward's BetreuteID.
    def(cdsAmtsgericht, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsAmtsgericht, QStringLiteral("Name"), FieldType::String, 100);
    def(cdsAmtsgericht, QStringLiteral("NZS"), FieldType::String, 50);
    def(cdsAmtsgericht, QStringLiteral("Strasse"), FieldType::String, 80);
    def(cdsAmtsgericht, QStringLiteral("PLZ"), FieldType::String, 10);
    def(cdsAmtsgericht, QStringLiteral("Ort"), FieldType::String, 50);
    def(cdsAmtsgericht, QStringLiteral("Telefon"), FieldType::String, 30);
    def(cdsAmtsgericht, QStringLiteral("TelefDurchwahl"), FieldType::String, 30);
    def(cdsAmtsgericht, QStringLiteral("Fax"), FieldType::String, 30);
    def(cdsAmtsgericht, QStringLiteral("Stichtag"), FieldType::Date);
    def(cdsAmtsgericht, QStringLiteral("BerichtVon"), FieldType::Date);
    def(cdsAmtsgericht, QStringLiteral("BerichtBis"), FieldType::Date);
    def(cdsAmtsgericht, QStringLiteral("BetreuungSEIT"), FieldType::Date);
    def(cdsAmtsgericht, QStringLiteral("Bemerkung"), FieldType::Memo);
    cdsAmtsgerichtAmtsgerichtID = feld(cdsAmtsgericht, QStringLiteral("AmtsgerichtID"), FieldType::Integer);
    cdsAmtsgerichtBetreuteID = feld(cdsAmtsgericht, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsAmtsgerichtName = feld(cdsAmtsgericht, QStringLiteral("Name"), FieldType::String, 100);
    cdsAmtsgerichtNZS = feld(cdsAmtsgericht, QStringLiteral("NZS"), FieldType::String, 50);
    cdsAmtsgerichtStrasse = feld(cdsAmtsgericht, QStringLiteral("Strasse"), FieldType::String, 80);
    cdsAmtsgerichtPLZ = feld(cdsAmtsgericht, QStringLiteral("PLZ"), FieldType::String, 10);
    cdsAmtsgerichtOrt = feld(cdsAmtsgericht, QStringLiteral("Ort"), FieldType::String, 50);
    cdsAmtsgerichtTelefon = feld(cdsAmtsgericht, QStringLiteral("Telefon"), FieldType::String, 30);
    cdsAmtsgerichtTelefDurchwahl = feld(cdsAmtsgericht, QStringLiteral("TelefDurchwahl"), FieldType::String, 30);
    cdsAmtsgerichtFax = feld(cdsAmtsgericht, QStringLiteral("Fax"), FieldType::String, 30);
    cdsAmtsgerichtStichtag = feld(cdsAmtsgericht, QStringLiteral("Stichtag"), FieldType::Date);
    cdsAmtsgerichtBerichtVon = feld(cdsAmtsgericht, QStringLiteral("BerichtVon"), FieldType::Date);
    cdsAmtsgerichtBerichtBis = feld(cdsAmtsgericht, QStringLiteral("BerichtBis"), FieldType::Date);
    cdsAmtsgerichtBetreuungSEIT = feld(cdsAmtsgericht, QStringLiteral("BetreuungSEIT"), FieldType::Date);
    cdsAmtsgerichtBemerkung = feld(cdsAmtsgericht, QStringLiteral("Bemerkung"), FieldType::Memo);

    // ---- cdsEinrichtung
    def(cdsEinrichtung, QStringLiteral("EinrichtungsID"), FieldType::Integer);
    def(cdsEinrichtung, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsEinrichtung, QStringLiteral("Name"), FieldType::String, 100);
    def(cdsEinrichtung, QStringLiteral("Typ"), FieldType::String, 30);
    def(cdsEinrichtung, QStringLiteral("Strasse"), FieldType::String, 80);
    def(cdsEinrichtung, QStringLiteral("PLZ"), FieldType::String, 10);
    def(cdsEinrichtung, QStringLiteral("Ort"), FieldType::String, 50);
    def(cdsEinrichtung, QStringLiteral("Telefon"), FieldType::String, 30);
    def(cdsEinrichtung, QStringLiteral("Durchwahl"), FieldType::String, 30);
    def(cdsEinrichtung, QStringLiteral("Station"), FieldType::String, 30);
    def(cdsEinrichtung, QStringLiteral("Fax"), FieldType::String, 30);
    def(cdsEinrichtung, QStringLiteral("Email"), FieldType::String, 80);
    def(cdsEinrichtung, QStringLiteral("Internet"), FieldType::String, 120);
    def(cdsEinrichtung, QStringLiteral("Ansprechpartner"), FieldType::String, 80);
    def(cdsEinrichtung, QStringLiteral("Leitung"), FieldType::String, 80);
    def(cdsEinrichtung, QStringLiteral("Wohnbereich"), FieldType::String, 50);
    def(cdsEinrichtung, QStringLiteral("Zimmer"), FieldType::String, 20);
    def(cdsEinrichtung, QStringLiteral("WohntSeit"), FieldType::Date);
    def(cdsEinrichtung, QStringLiteral("Traeger"), FieldType::String, 100);
    def(cdsEinrichtung, QStringLiteral("Bemerkung"), FieldType::Memo);
    def(cdsEinrichtung, QStringLiteral("VerwahrIBAN"), FieldType::String, 1024);
    def(cdsEinrichtung, QStringLiteral("VerwahrKntStand"), FieldType::Currency);
    cdsEinrichtungEinrichtungsID = feld(cdsEinrichtung, QStringLiteral("EinrichtungsID"), FieldType::Integer);
    cdsEinrichtungBetreuteID = feld(cdsEinrichtung, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsEinrichtungName = feld(cdsEinrichtung, QStringLiteral("Name"), FieldType::String, 100);
    cdsEinrichtungTyp = feld(cdsEinrichtung, QStringLiteral("Typ"), FieldType::String, 30);
    cdsEinrichtungStrasse = feld(cdsEinrichtung, QStringLiteral("Strasse"), FieldType::String, 80);
    cdsEinrichtungPLZ = feld(cdsEinrichtung, QStringLiteral("PLZ"), FieldType::String, 10);
    cdsEinrichtungOrt = feld(cdsEinrichtung, QStringLiteral("Ort"), FieldType::String, 50);
    cdsEinrichtungTelefon = feld(cdsEinrichtung, QStringLiteral("Telefon"), FieldType::String, 30);
    cdsEinrichtungDurchwahl = feld(cdsEinrichtung, QStringLiteral("Durchwahl"), FieldType::String, 30);
    cdsEinrichtungStation = feld(cdsEinrichtung, QStringLiteral("Station"), FieldType::String, 30);
    cdsEinrichtungFax = feld(cdsEinrichtung, QStringLiteral("Fax"), FieldType::String, 30);
    cdsEinrichtungEmail = feld(cdsEinrichtung, QStringLiteral("Email"), FieldType::String, 80);
    cdsEinrichtungInternet = feld(cdsEinrichtung, QStringLiteral("Internet"), FieldType::String, 120);
    cdsEinrichtungAnsprechpartner = feld(cdsEinrichtung, QStringLiteral("Ansprechpartner"), FieldType::String, 80);
    cdsEinrichtungLeitung = feld(cdsEinrichtung, QStringLiteral("Leitung"), FieldType::String, 80);
    cdsEinrichtungWohnbereich = feld(cdsEinrichtung, QStringLiteral("Wohnbereich"), FieldType::String, 50);
    cdsEinrichtungZimmer = feld(cdsEinrichtung, QStringLiteral("Zimmer"), FieldType::String, 20);
    cdsEinrichtungWohntSeit = feld(cdsEinrichtung, QStringLiteral("WohntSeit"), FieldType::Date);
    cdsEinrichtungTraeger = feld(cdsEinrichtung, QStringLiteral("Traeger"), FieldType::String, 100);
    cdsEinrichtungBemerkung = feld(cdsEinrichtung, QStringLiteral("Bemerkung"), FieldType::Memo);
    cdsEinrichtungVerwahrIBAN = feld(cdsEinrichtung, QStringLiteral("VerwahrIBAN"), FieldType::String, 1024);
    cdsEinrichtungVerwahrKntStand = feld(cdsEinrichtung, QStringLiteral("VerwahrKntStand"), FieldType::Currency);

    // ---- cdsFinanzen
    def(cdsFinanzen, QStringLiteral("FinanzenID"), FieldType::Integer);
    def(cdsFinanzen, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsFinanzen, QStringLiteral("BankName"), FieldType::String, 100);
    def(cdsFinanzen, QStringLiteral("BIC"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("OnlinebankingURL"), FieldType::String, 150);
    def(cdsFinanzen, QStringLiteral("LoginName"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("LoginPasswort"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("LetztePruefung"), FieldType::Date);
    def(cdsFinanzen, QStringLiteral("GiroKtnBezeichnung"), FieldType::String, 100);
    def(cdsFinanzen, QStringLiteral("SparKtnBezeichnung"), FieldType::String, 100);
    def(cdsFinanzen, QStringLiteral("TgKtnBezeichnung"), FieldType::String, 100);
    def(cdsFinanzen, QStringLiteral("GiroIBAN"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("GiroKontostand"), FieldType::Currency);
    def(cdsFinanzen, QStringLiteral("GiroDispo"), FieldType::Currency);
    def(cdsFinanzen, QStringLiteral("GiroLetzteAbfrage"), FieldType::Date);
    def(cdsFinanzen, QStringLiteral("SparIBAN"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("SparKontostand"), FieldType::Currency);
    def(cdsFinanzen, QStringLiteral("SparLetzteAbfrage"), FieldType::Date);
    def(cdsFinanzen, QStringLiteral("TGIBAN"), FieldType::String, 1024);
    def(cdsFinanzen, QStringLiteral("TGKontostand"), FieldType::Currency);
    def(cdsFinanzen, QStringLiteral("TGLetzteAbfrage"), FieldType::Date);
    def(cdsFinanzen, QStringLiteral("Bemerkungen"), FieldType::Memo);
    def(cdsFinanzen, QStringLiteral("KtoVerwaltung"), FieldType::String, 80);
    def(cdsFinanzen, QStringLiteral("EinwVorbehalt"), FieldType::Boolean);
    // Only part of the stored definitions get a field object here. The account names, balances and
    // query dates are defined, but no member field is created for them.
    cdsFinanzenFinanzenID = feld(cdsFinanzen, QStringLiteral("FinanzenID"), FieldType::Integer);
    cdsFinanzenBetreuteID = feld(cdsFinanzen, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsFinanzenBankName = feld(cdsFinanzen, QStringLiteral("BankName"), FieldType::String, 100);
    cdsFinanzenBIC = feld(cdsFinanzen, QStringLiteral("BIC"), FieldType::String, 1024);
    cdsFinanzenOnlinebankingURL = feld(cdsFinanzen, QStringLiteral("OnlinebankingURL"), FieldType::String, 150);
    cdsFinanzenLoginName = feld(cdsFinanzen, QStringLiteral("LoginName"), FieldType::String, 1024);
    cdsFinanzenLoginPasswort = feld(cdsFinanzen, QStringLiteral("LoginPasswort"), FieldType::String, 1024);
    cdsFinanzenGiroIBAN = feld(cdsFinanzen, QStringLiteral("GiroIBAN"), FieldType::String, 1024);
    cdsFinanzenSparIBAN = feld(cdsFinanzen, QStringLiteral("SparIBAN"), FieldType::String, 1024);
    cdsFinanzenTGIBAN = feld(cdsFinanzen, QStringLiteral("TGIBAN"), FieldType::String, 1024);
    cdsFinanzenLetztePruefung = feld(cdsFinanzen, QStringLiteral("LetztePruefung"), FieldType::Date);
    cdsFinanzenBemerkungen = feld(cdsFinanzen, QStringLiteral("Bemerkungen"), FieldType::Memo);
    cdsFinanzenKtoVerwaltung = feld(cdsFinanzen, QStringLiteral("KtoVerwaltung"), FieldType::String, 80);
    cdsFinanzenEinwVorbehalt = feld(cdsFinanzen, QStringLiteral("EinwVorbehalt"), FieldType::Boolean);

    // ---- cdsBericht
    def(cdsBericht, QStringLiteral("BetrichtID"), FieldType::AutoInc, 0, true);
    def(cdsBericht, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsBericht, QStringLiteral("Finanzen"), FieldType::Memo);
    def(cdsBericht, QStringLiteral("Sonstiges"), FieldType::Memo);
    def(cdsBericht, QStringLiteral("Gesundheit"), FieldType::Memo);
    def(cdsBericht, QStringLiteral("Situation"), FieldType::Memo);
    // The key's name is spelled BetrichtID both in the definition and in the field object, and any
    // lookup by name has to use that exact text.
    cdsBerichtBetrichtID = feld(cdsBericht, QStringLiteral("BetrichtID"), FieldType::AutoInc);
    cdsBerichtBetreuteID = feld(cdsBericht, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsBerichtFinanzen = feld(cdsBericht, QStringLiteral("Finanzen"), FieldType::Memo);
    cdsBerichtSonstiges = feld(cdsBericht, QStringLiteral("Sonstiges"), FieldType::Memo);
    cdsBerichtGesundheit = feld(cdsBericht, QStringLiteral("Gesundheit"), FieldType::Memo);
    cdsBerichtSituation = feld(cdsBericht, QStringLiteral("Situation"), FieldType::Memo);

    // ---- cdsRechLegung
    def(cdsRechLegung, QStringLiteral("ID"), FieldType::AutoInc, 0, true);
    def(cdsRechLegung, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsRechLegung, QStringLiteral("Jahr"), FieldType::Integer);
    def(cdsRechLegung, QStringLiteral("Einnahmen"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Ausgaben"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Anfangsbestand"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Konten"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Bargeld"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Wertpapiere"), FieldType::Currency);
    // The definition carries an umlaut in its name. cdsRechLegungCalcFields reads it first and
    // falls back to "Grundstuecke" when no amount comes from it.
    def(cdsRechLegung, QStringLiteral("Grundstücke"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("EndBestand"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Vermoegensbestand"), FieldType::Currency);
    def(cdsRechLegung, QStringLiteral("Differenz"), FieldType::Currency);
    cdsRechLegungID = feld(cdsRechLegung, QStringLiteral("ID"), FieldType::AutoInc);
    cdsRechLegungID->setReadOnly(true);
    cdsRechLegungJahr = feld(cdsRechLegung, QStringLiteral("Jahr"), FieldType::Integer);
    cdsRechLegungBetreuteID = feld(cdsRechLegung, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsRechLegungEinnahmen = feld(cdsRechLegung, QStringLiteral("Einnahmen"), FieldType::Currency);
    cdsRechLegungAusgaben = feld(cdsRechLegung, QStringLiteral("Ausgaben"), FieldType::Currency);
    cdsRechLegungAnfangsbestand = feld(cdsRechLegung, QStringLiteral("Anfangsbestand"), FieldType::Currency);
    cdsRechLegungKonten = feld(cdsRechLegung, QStringLiteral("Konten"), FieldType::Currency);
    cdsRechLegungBargeld = feld(cdsRechLegung, QStringLiteral("Bargeld"), FieldType::Currency);
    cdsRechLegungWertpapiere = feld(cdsRechLegung, QStringLiteral("Wertpapiere"), FieldType::Currency);
    cdsRechLegungGrundstücke = feld(cdsRechLegung, QStringLiteral("Grundstücke"), FieldType::Currency);
    // The three result fields are InternalCalc fields with stored definitions. Only
    // cdsRechLegungCalcFields writes them, through SetzeGeldfeld, after a successful yearly
    // calculation.
    cdsRechLegungEndBestand = feld(cdsRechLegung, QStringLiteral("EndBestand"), FieldType::Currency, 0, FieldKind::InternalCalc);
    cdsRechLegungVermoegensbestand = feld(cdsRechLegung, QStringLiteral("Vermoegensbestand"), FieldType::Currency, 0, FieldKind::InternalCalc);
    cdsRechLegungDifferenz = feld(cdsRechLegung, QStringLiteral("Differenz"), FieldType::Currency, 0, FieldKind::InternalCalc);

    // ---- cdsUserDat
    cdsUserDatID = feld(cdsUserDat, QStringLiteral("ID"), FieldType::AutoInc);
    cdsUserDatVorname = feld(cdsUserDat, QStringLiteral("Vorname"), FieldType::String, 60);
    cdsUserDatNachname = feld(cdsUserDat, QStringLiteral("Nachname"), FieldType::String, 80);
    cdsUserDatEMail = feld(cdsUserDat, QStringLiteral("EMail"), FieldType::String, 100);
    cdsUserDatTelefon = feld(cdsUserDat, QStringLiteral("Telefon"), FieldType::String, 30);
    cdsUserDatMobil = feld(cdsUserDat, QStringLiteral("Mobil"), FieldType::String, 30);
    cdsUserDatKI_Url = feld(cdsUserDat, QStringLiteral("KI_Url"), FieldType::String, 100);
    cdsUserDatBenutzername = feld(cdsUserDat, QStringLiteral("Benutzername"), FieldType::String, 50);
    cdsUserDatPasswortHash = feld(cdsUserDat, QStringLiteral("PasswortHash"), FieldType::String, 255);
    cdsUserDatStrasse = feld(cdsUserDat, QStringLiteral("Strasse"), FieldType::String, 100);
    cdsUserDatPLZ = feld(cdsUserDat, QStringLiteral("PLZ"), FieldType::String, 10);
    cdsUserDatOrt = feld(cdsUserDat, QStringLiteral("Ort"), FieldType::String, 80);
    cdsUserDatFax = feld(cdsUserDat, QStringLiteral("Fax"), FieldType::String, 30);

    // ---- cdsLogin
    cdsLoginID = feld(cdsLogin, QStringLiteral("ID"), FieldType::AutoInc);
    cdsLoginID->setReadOnly(true);
    cdsLoginBenutzer = feld(cdsLogin, QStringLiteral("Benutzer"), FieldType::String, 1024);
    cdsLoginPasswortHash = feld(cdsLogin, QStringLiteral("PasswortHash"), FieldType::String, 1024);
    cdsLoginSteuerNR = feld(cdsLogin, QStringLiteral("SteuerNR"), FieldType::String, 30);
    cdsLoginSteuerID = feld(cdsLogin, QStringLiteral("SteuerID"), FieldType::String, 30);
    cdsLoginBank = feld(cdsLogin, QStringLiteral("Bank"), FieldType::String, 80);
    cdsLoginBIC = feld(cdsLogin, QStringLiteral("BIC"), FieldType::String, 1024);
    cdsLoginIBAN = feld(cdsLogin, QStringLiteral("IBAN"), FieldType::String, 1024);

    // ---- cdsBuchgProtok
    cdsBuchgProtokID = feld(cdsBuchgProtok, QStringLiteral("ID"), FieldType::AutoInc);
    cdsBuchgProtokID->setReadOnly(true);
    // RechnungID holds the ward's key, and the master link matches on it. Einnahme and Ausgabe are
    // Float fields, so they are marked as currency by hand; feld does that only for Currency-typed
    // fields.
    cdsBuchgProtokRechnungID = feld(cdsBuchgProtok, QStringLiteral("RechnungID"), FieldType::Integer);
    cdsBuchgProtokDatum = feld(cdsBuchgProtok, QStringLiteral("Datum"), FieldType::DateTime);
    cdsBuchgProtokArt = feld(cdsBuchgProtok, QStringLiteral("Art"), FieldType::String, 20);
    cdsBuchgProtokEinnahme = feld(cdsBuchgProtok, QStringLiteral("Einnahme"), FieldType::Float);
    cdsBuchgProtokEinnahme->setCurrency(true);
    cdsBuchgProtokAusgabe = feld(cdsBuchgProtok, QStringLiteral("Ausgabe"), FieldType::Float);
    cdsBuchgProtokAusgabe->setCurrency(true);
    cdsBuchgProtokBelegNr = feld(cdsBuchgProtok, QStringLiteral("BelegNr"), FieldType::String, 40);
    cdsBuchgProtokText = feld(cdsBuchgProtok, QStringLiteral("Text"), FieldType::String, 100);
    cdsBuchgProtokTotalEinnahme = aggregat(cdsBuchgProtok, QStringLiteral("TotalEinnahme"), QStringLiteral("SUM(Einnahme)"));
    cdsBuchgProtokTotalAusgabe = aggregat(cdsBuchgProtok, QStringLiteral("TotalAusgabe"), QStringLiteral("SUM(Ausgabe)"));
    // The balance is income sum minus expense sum. For example, 500.00 in and 120.50 out give
    // 379.50.
    cdsBuchgProtokTotalSaldo = aggregat(cdsBuchgProtok, QStringLiteral("TotalSaldo"), QStringLiteral("SUM(Einnahme) - SUM(Ausgabe)"));
    // The booking's account and category as the ledger keeps them beside the protocol (shown in the grid).
    feld(cdsBuchgProtok, QStringLiteral("KontoAnzeige"), FieldType::String, 120, FieldKind::Calculated)
        ->setDisplayLabel(QStringLiteral("Konto"));
    feld(cdsBuchgProtok, QStringLiteral("KategorieAnzeige"), FieldType::String, 60, FieldKind::Calculated)
        ->setDisplayLabel(QStringLiteral("Kategorie"));

    // ---- cdsVermoegen
    def(cdsVermoegen, QStringLiteral("ID"), FieldType::AutoInc, 0, true);
    def(cdsVermoegen, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsVermoegen, QStringLiteral("Art"), FieldType::String, 40);
    def(cdsVermoegen, QStringLiteral("Bezeichnung"), FieldType::String, 100);
    // A BCD definition with size 2; def also sets its precision to 32. The field object below
    // repeats the precision and adds the currency mark, since feld marks only Currency-typed
    // fields.
    def(cdsVermoegen, QStringLiteral("Betrag"), FieldType::BCD, 2);
    def(cdsVermoegen, QStringLiteral("Beschreibung"), FieldType::Memo);
    cdsVermoegenID = feld(cdsVermoegen, QStringLiteral("ID"), FieldType::AutoInc);
    cdsVermoegenBetreuteID = feld(cdsVermoegen, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsVermoegenArt = feld(cdsVermoegen, QStringLiteral("Art"), FieldType::String, 40);
    cdsVermoegenBezeichnung = feld(cdsVermoegen, QStringLiteral("Bezeichnung"), FieldType::String, 100);
    cdsVermoegenBetrag = feld(cdsVermoegen, QStringLiteral("Betrag"), FieldType::BCD, 2);
    cdsVermoegenBetrag->setCurrency(true);
    cdsVermoegenBetrag->setPrecision(32);
    cdsVermoegenBeschreibung = feld(cdsVermoegen, QStringLiteral("Beschreibung"), FieldType::Memo);
    cdsVermoegenTotalBetrag = aggregat(cdsVermoegen, QStringLiteral("TotalBetrag"), QStringLiteral("SUM(Betrag)"));

    // ---- cdsKonten
    def(cdsKonten, QStringLiteral("KontoID"), FieldType::Integer);
    def(cdsKonten, QStringLiteral("BetreuteID"), FieldType::Integer);
    def(cdsKonten, QStringLiteral("KontoArt"), FieldType::String, 30);
    def(cdsKonten, QStringLiteral("Kreditinstitut"), FieldType::String, 80);
    def(cdsKonten, QStringLiteral("IBAN"), FieldType::String, 100);
    // The definition name carries trailing blanks, and the field object uses the same text so the
    // two match. feld strips the blanks only from the object name, which gives cdsKontenBIC.
    def(cdsKonten, QStringLiteral("BIC              "), FieldType::String, 20);
    def(cdsKonten, QStringLiteral("KontoStand"), FieldType::Currency);
    def(cdsKonten, QStringLiteral("Stichtag"), FieldType::Date);
    def(cdsKonten, QStringLiteral("Bemerkung"), FieldType::Memo);
    cdsKontenKontoID = feld(cdsKonten, QStringLiteral("KontoID"), FieldType::Integer);
    cdsKontenBetreuteID = feld(cdsKonten, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsKontenKontoArt = feld(cdsKonten, QStringLiteral("KontoArt"), FieldType::String, 30);
    cdsKontenKontoArt->setDisplayWidth(50);
    cdsKontenKreditinstitut = feld(cdsKonten, QStringLiteral("Kreditinstitut"), FieldType::String, 80);
    cdsKontenKreditinstitut->setDisplayWidth(100);
    cdsKontenIBAN = feld(cdsKonten, QStringLiteral("IBAN"), FieldType::String, 1024);
    cdsKontenIBAN->setDisplayWidth(250);
    cdsKontenBIC = feld(cdsKonten, QStringLiteral("BIC              "), FieldType::String, 1024);
    cdsKontenKontoStand = feld(cdsKonten, QStringLiteral("KontoStand"), FieldType::Currency);
    cdsKontenStichtag = feld(cdsKonten, QStringLiteral("Stichtag"), FieldType::Date);
    // Sums KontoStand over the accounts. The constructor switches this field on again at the end
    // when it is really an aggregate.
    cdsKontenTotalKontoStand = aggregat(cdsKonten, QStringLiteral("TotalKontoStand"), QStringLiteral("SUM(KontoStand)"));

    // ---- cdsUebersicht
    cdsUebersichtUebersichtID = feld(cdsUebersicht, QStringLiteral("UebersichtID          "), FieldType::Integer);
    cdsUebersichtBetreuteID = feld(cdsUebersicht, QStringLiteral("BetreuteID            "), FieldType::Integer);
    cdsUebersichtNZS = feld(cdsUebersicht, QStringLiteral("NZS                   "), FieldType::String, 60);
    cdsUebersichtNZS->setAlignment(Qt::AlignRight);
    cdsUebersichtAmtsgericht = feld(cdsUebersicht, QStringLiteral("Amtsgericht"), FieldType::String, 120);
    cdsUebersichtVorname = feld(cdsUebersicht, QStringLiteral("Vorname"), FieldType::String, 60);
    cdsUebersichtNachname = feld(cdsUebersicht, QStringLiteral("Nachname              "), FieldType::String, 60);
    cdsUebersichtEinrichtung = feld(cdsUebersicht, QStringLiteral("Einrichtung"), FieldType::String, 120);
    cdsUebersichtPlz = feld(cdsUebersicht, QStringLiteral("Plz"), FieldType::String, 10);
    cdsUebersichtOrt = feld(cdsUebersicht, QStringLiteral("Ort"), FieldType::String, 60);
    cdsUebersichtAgTelefon = feld(cdsUebersicht, QStringLiteral("AgTelefon"), FieldType::String, 30);
    cdsUebersichtHeimTelefon = feld(cdsUebersicht, QStringLiteral("HeimTelefon"), FieldType::String, 30);

    // ---- cdsPAVerfuegung
    cdsPAVerfuegungPaVerfuegungID = feld(cdsPAVerfuegung, QStringLiteral("PaVerfuegungID"), FieldType::Integer);
    cdsPAVerfuegungBetreuteID = feld(cdsPAVerfuegung, QStringLiteral("BetreuteID"), FieldType::Integer);
    cdsPAVerfuegungDatum = feld(cdsPAVerfuegung, QStringLiteral("Datum"), FieldType::Date);
    cdsPAVerfuegungOrt = feld(cdsPAVerfuegung, QStringLiteral("Ort"), FieldType::String, 100);
    cdsPAVerfuegungKeineOrganspende = feld(cdsPAVerfuegung, QStringLiteral("KeineOrganspende"), FieldType::Boolean);
    cdsPAVerfuegungOrganspendeJa = feld(cdsPAVerfuegung, QStringLiteral("OrganspendeJa"), FieldType::Boolean);
    cdsPAVerfuegungKeineLebensverlaengerung = feld(cdsPAVerfuegung, QStringLiteral("KeineLebensverlaengerung"), FieldType::Boolean);
    cdsPAVerfuegungKeineWiederbelebung = feld(cdsPAVerfuegung, QStringLiteral("KeineWiederbelebung"), FieldType::Boolean);
    cdsPAVerfuegungKeineBeatmung = feld(cdsPAVerfuegung, QStringLiteral("KeineBeatmung"), FieldType::Boolean);
    cdsPAVerfuegungKeineKuenstlicheErnaehrung = feld(cdsPAVerfuegung, QStringLiteral("KeineKuenstlicheErnaehrung"), FieldType::Boolean);
    cdsPAVerfuegungKeineKuenstlicheFluessigkeit = feld(cdsPAVerfuegung, QStringLiteral("KeineKuenstlicheFluessigkeit"), FieldType::Boolean);
    cdsPAVerfuegungKeineDialyse = feld(cdsPAVerfuegung, QStringLiteral("KeineDialyse"), FieldType::Boolean);
    cdsPAVerfuegungKeineIntensivmedizin = feld(cdsPAVerfuegung, QStringLiteral("KeineIntensivmedizin"), FieldType::Boolean);
    // The field name ends with a blank, and lookups by name have to include it. The object name
    // drops it.
    cdsPAVerfuegungSchmerzLindgLebensverkuerzend = feld(cdsPAVerfuegung, QStringLiteral("SchmerzLindgLebensverkuerzend "), FieldType::Boolean);
    cdsPAVerfuegungPalliativeBehandlung = feld(cdsPAVerfuegung, QStringLiteral("PalliativeBehandlung"), FieldType::Boolean);
    cdsPAVerfuegungHospizOderPalliativstation = feld(cdsPAVerfuegung, QStringLiteral("HospizOderPalliativstation"), FieldType::Boolean);
    cdsPAVerfuegungBeiUnheilbarerKrankheit = feld(cdsPAVerfuegung, QStringLiteral("BeiUnheilbarerKrankheit"), FieldType::Boolean);
    cdsPAVerfuegungBeiDauerhaftemKoma = feld(cdsPAVerfuegung, QStringLiteral("BeiDauerhaftemKoma"), FieldType::Boolean);
    cdsPAVerfuegungBeiSchwererDemenz = feld(cdsPAVerfuegung, QStringLiteral("BeiSchwererDemenz"), FieldType::Boolean);
    cdsPAVerfuegungBeiSterbeprozess = feld(cdsPAVerfuegung, QStringLiteral("BeiSterbeprozess"), FieldType::Boolean);
    cdsPAVerfuegungBeiSchweremHirnschaden = feld(cdsPAVerfuegung, QStringLiteral("BeiSchweremHirnschaden"), FieldType::Boolean);
    cdsPAVerfuegungKrankenhVermeidWenMgh = feld(cdsPAVerfuegung, QStringLiteral("KrankenhVermeidWenMgh"), FieldType::Boolean);
    cdsPAVerfuegungZuHauseSterbenWennMoeglich = feld(cdsPAVerfuegung, QStringLiteral("ZuHauseSterbenWennMoeglich"), FieldType::Boolean);
    cdsPAVerfuegungSeelsorgeGewuenscht = feld(cdsPAVerfuegung, QStringLiteral("SeelsorgeGewuenscht"), FieldType::Boolean);
    cdsPAVerfuegungBestattungErdbestattung = feld(cdsPAVerfuegung, QStringLiteral("BestattungErdbestattung"), FieldType::Boolean);
    cdsPAVerfuegungBestattungFeuerbestattung = feld(cdsPAVerfuegung, QStringLiteral("BestattungFeuerbestattung"), FieldType::Boolean);
    cdsPAVerfuegungBestattungSeebestattung = feld(cdsPAVerfuegung, QStringLiteral("BestattungSeebestattung"), FieldType::Boolean);
    cdsPAVerfuegungBestattungMitAngehoerigen = feld(cdsPAVerfuegung, QStringLiteral("BestattungMitAngehoerigen"), FieldType::Boolean);
    cdsPAVerfuegungVertrauenspersonName = feld(cdsPAVerfuegung, QStringLiteral("VertrauenspersonName"), FieldType::String, 150);
    cdsPAVerfuegungVertrauenspersonTelefon = feld(cdsPAVerfuegung, QStringLiteral("VertrauenspersonTelefon"), FieldType::String, 50);
    cdsPAVerfuegungVertrauenspersonAdresse = feld(cdsPAVerfuegung, QStringLiteral("VertrauenspersonAdresse"), FieldType::String, 200);
    cdsPAVerfuegungArztName = feld(cdsPAVerfuegung, QStringLiteral("ArztName"), FieldType::String, 150);
    cdsPAVerfuegungArztTelefon = feld(cdsPAVerfuegung, QStringLiteral("ArztTelefon"), FieldType::String, 50);
    cdsPAVerfuegungFreitextWuensche = feld(cdsPAVerfuegung, QStringLiteral("FreitextWuensche"), FieldType::Memo);
    cdsPAVerfuegungErstelltAm = feld(cdsPAVerfuegung, QStringLiteral("ErstelltAm"), FieldType::DateTime);
    cdsPAVerfuegungGeaendertAm = feld(cdsPAVerfuegung, QStringLiteral("GeaendertAm"), FieldType::DateTime);
}

// Attaches each data source to its dataset before the details are bound. That way dsBetreute
// already shows cdsBetreute when the detail datasets take it as their master source.
void TDataModule3::verbindeUndOrdne() {
    dsAmtsgericht->setDataSet(cdsAmtsgericht);
    dsEinrichtung->setDataSet(cdsEinrichtung);
    dsBetreute->setDataSet(cdsBetreute);
    dsFinanzen->setDataSet(cdsFinanzen);
    dsBericht->setDataSet(cdsBericht);
    dsRechLegung->setDataSet(cdsRechLegung);
    dsUserDat->setDataSet(cdsUserDat);
    dsBuchgProtok->setDataSet(cdsBuchgProtok);
    dsVermoegen->setDataSet(cdsVermoegen);
    dsKonten->setDataSet(cdsKonten);
    dsUebersicht->setDataSet(cdsUebersicht);
    dsPAVerfuegung->setDataSet(cdsPAVerfuegung);

    const QString betreuteId = QStringLiteral("BetreuteID");
    // The ward list is kept in last-name order.
    cdsBetreute->setIndexFieldNames(QStringLiteral("Nachname"));
    // These seven detail datasets follow the current ward by BetreuteID and are sorted by it.
    for (Dataset *ds : {cdsAmtsgericht, cdsEinrichtung, cdsFinanzen, cdsBericht, cdsRechLegung, cdsKonten, cdsPAVerfuegung})
        anBetreuteBinden(ds, dsBetreute, betreuteId);
    // The booking protocol carries the ward's key in RechnungID.
    anBetreuteBinden(cdsBuchgProtok, dsBetreute, QStringLiteral("RechnungID"));
    // The assets are sorted by ward key, but no master source is set for them here, so they are
    // not bound to the current ward.
    cdsVermoegen->setIndexFieldNames(betreuteId);

    // Switches on aggregates for these four datasets. The SUM fields of the bookings, the assets
    // and the accounts only compute with this on.
    for (Dataset *ds : {cdsRechLegung, cdsVermoegen, cdsKonten, cdsBuchgProtok})
        ds->setAggregatesActive(true);

    // In these six datasets a new record gets the ward key and the default values from
    // DetailCDSNewRecord. That handler may post the ward first.
    for (Dataset *ds : {cdsAmtsgericht, cdsEinrichtung, cdsFinanzen, cdsBericht, cdsRechLegung, cdsVermoegen})
        ds->onNewRecord = [this](Dataset &d) { DetailCDSNewRecord(d); };
    // The linked details take the ward's key from the link; none is added for a ward
    // that has no key yet.
    cdsBuchgProtok->beforeInsert = [this](Dataset &d) { VerknuepftenDetailsatzAnlegen(d); };
    // The living will, like the booking protocol, is handled before the insert, so a ward that
    // cannot be posted stops the record before it exists.
    cdsPAVerfuegung->beforeInsert = [this](Dataset &d) { VerknuepftenDetailsatzAnlegen(d); };
    cdsBetreute->onCalcFields = [this](Dataset &d) { cdsBetreuteCalcFields(d); };
    cdsRechLegung->onCalcFields = [this](Dataset &d) { cdsRechLegungCalcFields(d); };
    cdsBuchgProtok->onCalcFields = [this](Dataset &d) { cdsBuchgProtokCalcFields(d); };
    cdsBuchgProtok->onFilterRecord = [this](Dataset &d, bool &accept) { cdsBuchgProtokFilterRecord(d, accept); };
    // The booking filter accepts only bookings of the court record's ward, so the
    // engine asks it about those alone (a ward switch then touches one ward's bookings).
    cdsBuchgProtok->filterRecordKey = [this](QString &feld, QVariant &wert) {
        // Offers the court record's current BetreuteID as the filter key, but only while the court
        // dataset is open. If either dataset lacks a BetreuteID field, it returns false and offers
        // no key.
        const Field *gerichtWard = cdsAmtsgericht && cdsAmtsgericht->isActive()
                                       ? cdsAmtsgericht->findField(QStringLiteral("BetreuteID"))
                                       : nullptr;
        if (!gerichtWard || !cdsBuchgProtok->findField(QStringLiteral("BetreuteID")))
            return false;
        feld = QStringLiteral("BetreuteID");
        wert = gerichtWard->value();
        return true;
    };
    // The booking protocol's calculated fields are not recalculated automatically; the engine's
    // automatic calc is switched off for this dataset.
    cdsBuchgProtok->setAutoCalcFields(false);
    // A cash-book booking may not take the cash book below zero.
    BuchungsbuchPruefungEinrichten(*this);
}

// The accounts and the overview are open from packets stored with the module, before
// any file is read: the accounts with their (narrow) stored definitions and no records,
// the overview with its eleven columns.
void TDataModule3::oeffneGespeichertePakete() {
    // Builds a packet from cdsKonten's own definitions with no records, so the accounts open empty
    // with exactly those columns.
    DataPacket konten;
    konten.fields = cdsKonten->fieldDefs();
    cdsKonten->loadFromPacket(konten);

    DataPacket uebersicht;
    // The overview has no definitions, so the packet is built from its field objects: name, type
    // and size. For example, "UebersichtID          " keeps its blanks, with type Integer and size
    // 0.
    for (const Field *f : cdsUebersicht->fields()) {
        FieldDef d;
        d.name = f->fieldName();
        d.type = f->dataType();
        d.size = f->size();
        uebersicht.fields.append(d);
    }
    cdsUebersicht->loadFromPacket(uebersicht);
}

// ---- event handlers

void TDataModule3::DetailCDSNewRecord(Dataset &dataSet) {
    // A ward being entered has no key until it is posted; a detail record added now
    // would belong to nobody. The ward is posted first, or the new record is refused.
    if (cdsBetreute && (cdsBetreute->state() == DatasetState::Insert || cdsBetreute->state() == DatasetState::Edit))
        BetreuteVorDetailBuchen(dataSet);
    // After a possible post, the key is copied only when the ward has a current record with a
    // non-null BetreuteID and the new record has a writable BetreuteID field. Otherwise the record
    // is left untouched.
    if (!istDatensatzDa(cdsBetreute))
        return;
    const Field *wardId = cdsBetreute->findField(QStringLiteral("BetreuteID"));
    if (!wardId || wardId->isNull())
        return;
    Field *id = dataSet.findField(QStringLiteral("BetreuteID"));
    if (!id || id->isReadOnly())
        return;
    id->setValue(wardId->value());

    // Returns a field only when it exists, is writable and is still null, so a default never
    // overwrites a value that is already set.
    auto leer = [&](const char *name) -> Field * {
        Field *f = dataSet.findField(QLatin1String(name));
        return f && !f->isReadOnly() && f->isNull() ? f : nullptr;
    };
    // New amounts and balances start at 0.0 instead of null.
    if (Field *f = leer("Betrag"))
        f->setValue(0.0);
    if (Field *f = leer("KontoStand"))
        f->setValue(0.0);
    // Jahr defaults to the current year. When the court record has a BerichtBis, the year of that
    // date is used instead, so a report period ending in the previous year gives that year.
    if (Field *f = leer("Jahr")) {
        int jahr = clockToday().year();
        if (istDatensatzDa(cdsAmtsgericht)) {
            const Field *bis = cdsAmtsgericht->findField(QStringLiteral("BerichtBis"));
            if (bis && !bis->isNull())
                jahr = zeitpunkt(bis).date().year();
        }
        f->setValue(jahr);
    }
}

// Runs before an insert into the booking protocol or the living will. It does nothing unless the
// ward is in insert or edit state; otherwise it posts the ward.
void TDataModule3::VerknuepftenDetailsatzAnlegen(Dataset &detail) {
    // The record follows the ward through its link and takes the ward's key when it is
    // begun: a ward being entered is posted before the record exists, so that the link
    // already shows the new ward; a ward that cannot be posted refuses the record.
    if (!cdsBetreute || (cdsBetreute->state() != DatasetState::Insert && cdsBetreute->state() != DatasetState::Edit))
        return;
    // The detail record is not touched here; its key arrives through the master link once the ward
    // is posted.
    Q_UNUSED(detail);
    try {
        // Only a std::exception from the post is turned into an AppError carrying the original
        // failure text. Any other exception type passes through unchanged.
        cdsBetreute->post();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Der Betreute ist noch nicht gespeichert, darum kann hier noch nichts "
                                      "eingetragen werden:\n") +
                       failureText(e) +
                       QStringLiteral("\n\nBitte zuerst die Angaben auf der Seite \"Betreute\" vervollständigen."));
    }
}

// Called from DetailCDSNewRecord while the ward is in insert or edit state. It marks the detail in
// m_detailImNeuanlegen during the post and clears the mark on both outcomes. For a new ward it
// then arranges a single follow-up of the detail through DetailNachziehenWennNoetig.
void TDataModule3::BetreuteVorDetailBuchen(Dataset &detail) {
    // The state is read before posting because the post ends the Insert state. A ward in Insert
    // gives neu = true even though it is no longer inserting afterwards.
    const bool neu = cdsBetreute->state() == DatasetState::Insert;
    // The detail tabs follow the posted ward; the dataset that is just adding its
    // record follows once that record is posted or given up.
    m_detailImNeuanlegen = &detail;
    try {
        cdsBetreute->post();
    } catch (const std::exception &e) {
        m_detailImNeuanlegen = nullptr;
        throw AppError(QStringLiteral("Der Betreute ist noch nicht gespeichert, darum kann hier noch nichts "
                                      "eingetragen werden:\n") +
                       failureText(e) +
                       QStringLiteral("\n\nBitte zuerst die Angaben auf der Seite \"Betreute\" vervollständigen."));
    }
    m_detailImNeuanlegen = nullptr;
    // A ward that was only being edited already had its key, so nothing needs to follow up.
    if (!neu)
        return;
    DataSource *quelle = nullptr;
    // Looks for the module's data source that shows this detail; when several match, the last one
    // found wins. Without one, the follow-up runs at once.
    for (QObject *c : children())
        if (auto *s = qobject_cast<DataSource *>(c); s && s->dataSet() == &detail)
            quelle = s;
    if (!quelle) {
        DetailNachziehenWennNoetig(&detail);
        return;
    }
    // The connection is held in a shared_ptr that the lambda captures, so the lambda can
    // disconnect itself. It fires on every state change but acts only once the detail leaves
    // Insert, whether the record was posted or given up.
    auto verbindung = std::make_shared<QMetaObject::Connection>();
    *verbindung = connect(quelle, &DataSource::stateChanged, this, [verbindung, ds = &detail] {
        if (ds->state() == DatasetState::Insert)
            return;
        QObject::disconnect(*verbindung);
        DetailNachziehenWennNoetig(ds);
    });
}

// Computes whole years of age from Geburtstag to today and clears Alter when there is no birthday.
void TDataModule3::cdsBetreuteCalcFields(Dataset &dataSet) {
    Field *alter = dataSet.findField(QStringLiteral("Alter"));
    if (!alter)
        return;
    const Field *geburtstag = dataSet.findField(QStringLiteral("Geburtstag"));
    if (!geburtstag || geburtstag->isNull()) {
        alter->clear();
        return;
    }
    const QDate geb = zeitpunkt(geburtstag).date();
    const QDate heute = clockToday();
    // Counts the calendar years, then takes one off if this year's birthday is still ahead. For
    // someone born on 29 February, on 28 February of a common year the month is equal and 28 < 29,
    // so the count drops by one; from 1 March it does not.
    int jahre = heute.year() - geb.year();
    if (heute.month() < geb.month() || (heute.month() == geb.month() && heute.day() < geb.day()))
        --jahre;
    alter->setValue(jahre);
}

// Reads the stored amounts into an akte::Rechnungsjahr and decides whether there is a current
// account figure. It then lets akte::jahrBerechnen derive the results and writes them to the three
// result fields.
void TDataModule3::cdsRechLegungCalcFields(Dataset &dataSet) {
    Dataset *ds = &dataSet;
    akte::Rechnungsjahr j;
    try {
        j.anfangsbestand = FeldAlsGeld(ds, QStringLiteral("Anfangsbestand"));
        j.einnahmen = FeldAlsGeld(ds, QStringLiteral("Einnahmen"));
        j.ausgaben = FeldAlsGeld(ds, QStringLiteral("Ausgaben"));
        j.konten = FeldAlsGeld(ds, QStringLiteral("Konten"));
        // The accounts as they stand now replace the stored figure of the ward's most
        // recent year, unless they add up to nothing; older years keep what was stored.
        // Each record is calculated with its own ward's accounts, also when the save
        // shows every ward's records.
        std::optional<akte::Geld> kontenJetzt;
        // Without a BetreuteID field, the sum of all accounts is offered to every record. With
        // such a field but a null ward, no current figure is offered, and the stored Konten stays
        // in use.
        const Field *ward = ds->findField(QStringLiteral("BetreuteID"));
        if (!ward) {
            const akte::Geld summeKonten = SummeKontenAusCdsKonten();
            if (!summeKonten.istNull())
                kontenJetzt = summeKonten;
        } else if (!ward->isNull()) {
            const int betreuteId = ward->asInteger();
            const akte::Geld summeKonten = SummeKontenDesBetreuten(betreuteId);
            if (!summeKonten.istNull() && IstJuengstesRechnungsjahr(ds, betreuteId))
                kontenJetzt = summeKonten;
        }
        j.bargeld = FeldAlsGeld(ds, QStringLiteral("Bargeld"));
        j.wertpapiere = FeldAlsGeld(ds, QStringLiteral("Wertpapiere"));
        j.grundstuecke = FeldAlsGeld(ds, QStringLiteral("Grundstücke"));
        // When the umlaut field gives an amount for which istNull() holds, the same amount is read
        // from the spelling without an umlaut.
        if (j.grundstuecke->istNull())
            j.grundstuecke = FeldAlsGeld(ds, QStringLiteral("Grundstuecke"));
        akte::jahrBerechnen(j, kontenJetzt);
    } catch (const akte::GeldFehler &) {
        // A total that cannot be made is shown as none, never as a wrong figure. A value
        // being typed is refused with the reason; a stored record (written before such
        // totals were refused) is still shown and can be corrected.
        const DatasetState zustand = ds->state();
        // A GeldFehler is passed on to the caller only while a record is in edit or insert state.
        // In every other state the method returns without writing the three result fields.
        if (zustand == DatasetState::Edit || zustand == DatasetState::Insert)
            throw;
        return;
    }
    // The results are written only after jahrBerechnen has returned without throwing.
    SetzeGeldfeld(ds, QStringLiteral("EndBestand"), *j.endbestand);
    SetzeGeldfeld(ds, QStringLiteral("Vermoegensbestand"), *j.vermoegensbestand);
    SetzeGeldfeld(ds, QStringLiteral("Differenz"), *j.differenz);
}

// Fills the account and category display from BuchungsAnzeigen for this record's ID. A record
// without an ID, or a dataset missing one of the three fields, is left unchanged.
void TDataModule3::cdsBuchgProtokCalcFields(Dataset &dataSet) {
    Field *konto = dataSet.findField(QStringLiteral("KontoAnzeige"));
    Field *kategorie = dataSet.findField(QStringLiteral("KategorieAnzeige"));
    const Field *id = dataSet.findField(QStringLiteral("ID"));
    if (!konto || !kategorie || !id || id->isNull())
        return;
    const BuchungsAnzeige a = BuchungsAnzeigen(*this).value(id->asInteger());
    konto->setValue(a.konto);
    kategorie->setValue(a.kategorie);
}

// Hides the booking by default, and any std::exception raised while checking it keeps it hidden.
void TDataModule3::cdsBuchgProtokFilterRecord(Dataset &dataSet, bool &accept) {
    accept = false;
    try {
        accept = buchungImBerichtszeitraum(dataSet);
    } catch (const std::exception &) {
        // A booking whose values cannot be read is not shown.
        accept = false;
    }
}

// Accepts a booking only when the court dataset is open, both of its period dates are set, and the
// booking has a date in Datum, or in Buchungsdatum when there is no Datum. If both sides have a
// BetreuteID field, the two must also be non-null and equal.
bool TDataModule3::buchungImBerichtszeitraum(Dataset &dataSet) const {
    if (!cdsAmtsgericht || !cdsAmtsgericht->isActive())
        return false;
    const Field *von = cdsAmtsgericht->findField(QStringLiteral("BerichtVon"));
    const Field *bis = cdsAmtsgericht->findField(QStringLiteral("BerichtBis"));
    if (!von || !bis || von->isNull() || bis->isNull())
        return false;
    const Field *datum = dataSet.findField(QStringLiteral("Datum"));
    if (!datum)
        datum = dataSet.findField(QStringLiteral("Buchungsdatum"));
    if (!datum || datum->isNull())
        return false;

    // The whole last day belongs to the period, whatever the time of the booking.
    const QDateTime zeit = zeitpunkt(datum);
    // The period runs from the start of BerichtVon up to but not including midnight after
    // BerichtBis. A booking at 23:59 on the last day is inside; one at 00:00 on the next day is
    // outside.
    if (zeit < zeitpunkt(von) || zeit >= zeitpunkt(bis).addDays(1))
        return false;

    const Field *buchungWard = dataSet.findField(QStringLiteral("BetreuteID"));
    const Field *gerichtWard = cdsAmtsgericht->findField(QStringLiteral("BetreuteID"));
    // When either side lacks a BetreuteID field, the period alone decides.
    if (!buchungWard || !gerichtWard)
        return true;
    return !buchungWard->isNull() && !gerichtWard->isNull() && buchungWard->asInteger() == gerichtWard->asInteger();
}
