#pragma once
// Protection of sensitive fields (bank and login data): which fields are sensitive,
// the protected text form "ENC:v1:" + Base64, the walks over a dataset, the widening
// of field sizes in memory and in dataset files, and the backups made before a file
// with plain bank data is overwritten.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class Dataset;
struct DataPacket;

inline const QString ENC_PREFIX = QStringLiteral("ENC:v1:");

// ---- catalogue
QString FeldNameNormalisiert(const QString &name);
// The datasets that hold sensitive fields, by name.
const QStringList &SensibleDatasetNamen();
bool IstSensiblesFeldName(const QString &datasetName, const QString &fieldName);
bool CdsHatSensibleFelder(const Dataset *dataset);
bool IstVerschluesseltText(const QString &value);

// ---- one value (backed by the per-user protection service)
QString DPAPIEncryptString(const QString &plain);  // AppError on failure
QString DPAPIDecryptString(const QString &value);  // never fails; returns the input when it cannot
// The sealed bytes of a protected value (prefix removed, Base64 read, line breaks
// ignored); nullopt when the value is not in protected form.
std::optional<QByteArray> GeschuetzteBytes(const QString &value);
// True when the protected value holds a blob of the Windows data protection service,
// as the program's Windows version wrote them (recognised by version and provider).
bool IstWindowsWert(const QString &value);

// ---- walks over every record of an open dataset
// Protects every sensitive value of a packet taken from `dataset` (toPacket), which
// stays as it is: what is written is protected, what the user sees stays plain
// throughout. AppError when a protected value does not fit its field.
void VerschluessleSensibleWerte(DataPacket &paket, const Dataset *dataset);
// The same in two steps, for a packet protected away from the dataset's thread: the
// sensitive columns of the packet with the width a protected value must fit and the
// message when it does not, read from the dataset on its thread; then the protection
// of those columns, which touches the packet alone and may run on any thread.
struct SchutzSpalte {
    qsizetype spalte;
    int breite; // 0: no limit
    QString zuKurz;
};
QList<SchutzSpalte> SensibleSpalten(const DataPacket &paket, const Dataset *dataset);
void VerschluessleSensibleWerte(DataPacket &paket, const QList<SchutzSpalte> &spalten);
void EntschluessleSensibleFelder(Dataset *dataset);
// Sets every sensitive value (all records) that is a key of `neu` to the value given
// for it; the records changed are posted, nothing is written.
void ErsetzeSensibleWerte(Dataset *dataset, const QHash<QString, QString> &neu);

// ---- widening and backups
void ErweitereCdsFeldgroessenFuerVerschluesselung(Dataset *dataset);
bool XmlFeldbreitenFuerVerschluesselungSichern(const QString &filePath, const QString &datasetName);
bool XmlFieldTagIstSensibel(const QString &tag, const QString &datasetName);
QString XmlFieldTagMitBreite(const QString &tag, int width);
QString XmlAttributWert(const QString &tag, const QString &name);
// Before a file of a dataset with sensitive fields is overwritten: when the file
// holds a non-empty plain sensitive value, a copy ".klartext_backup_" + time stamp +
// ".bak" is written beside it with those values protected. Failures are ignored.
void BackupDateiWennKlartextVorhanden(const QString &filePath);

// ---- copies in protected form
// The dataset a dataset file (or a copy of one) belongs to, from its name: "Konten"
// and "Login" are the files of cdsKonten and cdsLogin, "cdsX" the file of cdsX;
// empty when the name says nothing.
QString DatasetNameFuerDatei(const QString &filePath);
// True when the file is a data packet holding a non-empty sensitive value that is not
// protected. An empty dataset name takes the one the file name gives, and failing
// that every sensitive field name of the catalogue.
bool DateiHatKlartextSensibleWerte(const QString &filePath, const QString &datasetName = {});
// Writes `quelle` to `ziel` (which may be the same file) with every plain sensitive
// value protected, owner-only. AppError when the file cannot be read, protected or
// written; `ziel` is then unchanged.
void SchreibeGeschuetzteKopie(const QString &quelle, const QString &ziel, const QString &datasetName = {});
// A backup copy that is never plain: protected as above when the file holds plain
// sensitive values, otherwise the bytes. An existing `ziel` is kept. True when the
// copy exists afterwards.
bool SicherungsKopieAnlegen(const QString &quelle, const QString &ziel, const QString &datasetName = {});
// Run at start: every backup below `ordner` (".klartext_backup_", ".schema_backup_",
// the login file's ".backup_") that earlier versions left with plain sensitive values
// is rewritten in place in protected form. Returns how many were converted.
int SchuetzeAlteKlartextSicherungen(const QString &ordner);

// ---- the key backup
// Writes every protection key of this computer to `path` (owner-only), sealed under
// the passphrase. False, with a German text in `fehler`, when it cannot.
bool SchluesselExportieren(const QString &path, const QString &passphrase, QString *fehler = nullptr);
// Reads a key backup with the passphrase and keeps its keys beside the current one:
// values protected under them open from now on. False, with a German text in
// `fehler`, for a wrong passphrase or a damaged file; nothing is changed then.
bool SchluesselImportieren(const QString &path, const QString &passphrase, QString *fehler = nullptr);

// ---- values that could not be opened
// How the datasets with sensitive fields are named for the user.
QString DatasetAnzeigeName(const QString &datasetName);
// How many sensitive values of the dataset (all records) are still in protected
// form, that is, could not be opened with any key.
int ZaehleUngeoeffneteWerte(const Dataset *dataset);
// Of those, how many are Windows blobs ("Von Windows übernehmen..." opens them).
int ZaehleWindowsWerte(const Dataset *dataset);
// The German message that names, per dataset, how many fields could not be opened,
// why, and what to do; empty when every value is open.
QString MeldungUngeoeffneteWerte(const QList<const Dataset *> &datasets);
