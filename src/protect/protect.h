#pragma once
// Protection of sensitive fields (bank and login data): which fields are sensitive,
// the protected text form "ENC:v1:" + Base64, the walks over a dataset, the widening
// of field sizes in memory and in dataset files, and the backups made before a file
// with plain bank data is overwritten.
#include <QString>

class Dataset;

inline const QString ENC_PREFIX = QStringLiteral("ENC:v1:");

// ---- catalogue
QString FeldNameNormalisiert(const QString &name);
bool IstSensiblesFeldName(const QString &datasetName, const QString &fieldName);
bool CdsHatSensibleFelder(const Dataset *dataset);
bool IstVerschluesseltText(const QString &value);

// ---- one value (backed by the per-user protection service)
QString DPAPIEncryptString(const QString &plain);  // AppError on failure
QString DPAPIDecryptString(const QString &value);  // never fails; returns the input when it cannot

// ---- walks over every record of an open dataset
void BearbeiteSensibleFelder(Dataset *dataset, bool encrypt);
void VerschluessleSensibleFelder(Dataset *dataset);
void EntschluessleSensibleFelder(Dataset *dataset);

// ---- widening and backups
void ErweitereCdsFeldgroessenFuerVerschluesselung(Dataset *dataset);
bool XmlFeldbreitenFuerVerschluesselungSichern(const QString &filePath, const QString &datasetName);
bool XmlFieldTagIstSensibel(const QString &tag, const QString &datasetName);
QString XmlFieldTagMitBreite(const QString &tag, int width);
QString XmlAttributWert(const QString &tag, const QString &name);
void BackupDateiWennKlartextVorhanden(const QString &filePath);

