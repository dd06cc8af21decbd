// Copies of dataset files that hold bank or login data. A copy never holds a plain
// sensitive value: such values are protected on the way into the copy.
#include "protect.h"

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "basis/dateischreiben.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kZielBreite = 1024;

const QStringList kSicherungsMarken = {QStringLiteral(".klartext_backup_"), QStringLiteral(".schema_backup_"),
                                       QStringLiteral(".backup_")};

bool IstTextTyp(FieldType t) { return t == FieldType::String || t == FieldType::WideString; }

// The dataset whose sensitive fields decide; an unknown file counts with every
// sensitive field name of the catalogue, so that nothing plain slips through.
bool IstSensibel(const QString &datasetName, const QString &feld) {
    if (!datasetName.isEmpty())
        return IstSensiblesFeldName(datasetName, feld);
    for (const QString &ds : SensibleDatasetNamen())
        if (IstSensiblesFeldName(ds, feld))
            return true;
    return false;
}

bool HatKlartext(const DataPacket &paket, const QString &datasetName) {
    for (int c = 0; c < paket.fields.size(); ++c) {
        const FieldDef &def = paket.fields.at(c);
        if (!IstTextTyp(def.type) || !IstSensibel(datasetName, def.name))
            continue;
        for (const auto &zeile : paket.rows) {
            if (c >= zeile.size() || zeile.at(c).isNull())
                continue;
            const QString wert = zeile.at(c).toString();
            if (!wert.isEmpty() && !IstVerschluesseltText(wert))
                return true;
        }
    }
    return false;
}

// Protects every plain sensitive value of the packet; the columns are widened so
// that the protected text fits.
void SchuetzePaket(DataPacket &paket, const QString &datasetName) {
    for (int c = 0; c < paket.fields.size(); ++c) {
        FieldDef &def = paket.fields[c];
        if (!IstTextTyp(def.type) || !IstSensibel(datasetName, def.name))
            continue;
        def.size = std::max(def.size, kZielBreite);
        for (auto &zeile : paket.rows) {
            if (c >= zeile.size() || zeile.at(c).isNull())
                continue;
            const QString wert = zeile.at(c).toString();
            if (wert.isEmpty() || IstVerschluesseltText(wert))
                continue;
            const QString geschuetzt = DPAPIEncryptString(wert);
            if (geschuetzt.size() > def.size)
                throw AppError(QStringLiteral("Das Feld ") + def.name +
                               QStringLiteral(" ist fuer die Verschluesselung zu kurz. Bitte Feldbreite pruefen."));
            zeile[c] = geschuetzt;
        }
    }
}

} // namespace

QString DatasetNameFuerDatei(const QString &filePath) {
    QString name = QFileInfo(filePath.trimmed()).fileName();
    for (const QString &marke : kSicherungsMarken) {
        const qsizetype pos = name.indexOf(marke);
        if (pos >= 0)
            name.truncate(pos);
    }
    if (name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.compare(QStringLiteral("Konten"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("cdsKonten");
    if (name.compare(QStringLiteral("Login"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("cdsLogin");
    for (const QString &ds : SensibleDatasetNamen())
        if (name.compare(ds, Qt::CaseInsensitive) == 0)
            return ds;
    return {};
}

bool DateiHatKlartextSensibleWerte(const QString &filePath, const QString &datasetName) {
    try {
        const DataPacket paket = readDataPacketFile(filePath.trimmed());
        return HatKlartext(paket, datasetName.isEmpty() ? DatasetNameFuerDatei(filePath) : datasetName);
    } catch (const std::exception &) {
        return false;
    }
}

void SchreibeGeschuetzteKopie(const QString &quelle, const QString &ziel, const QString &datasetName) {
    const QString name = datasetName.isEmpty() ? DatasetNameFuerDatei(quelle) : datasetName;
    DataPacket paket = readDataPacketFile(quelle.trimmed());
    SchuetzePaket(paket, name);
    SchreibeDateiGanz(ziel, serializeDataPacket(paket, XmlFormat::Utf8));
}

bool SicherungsKopieAnlegen(const QString &quelle, const QString &ziel, const QString &datasetName) {
    if (QFileInfo::exists(ziel))
        return true;
    try {
        if (DateiHatKlartextSensibleWerte(quelle, datasetName)) {
            SchreibeGeschuetzteKopie(quelle, ziel, datasetName);
            return true;
        }
    } catch (const std::exception &) {
        QFile::remove(ziel);
        return false;
    }
    // Nothing plain in it: the bytes can be kept as they are.
    QFile alt(quelle);
    if (!alt.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = alt.readAll();
    if (alt.error() != QFileDevice::NoError)
        return false;
    try {
        SchreibeDateiGanz(ziel, bytes);
    } catch (const AppError &) {
        return false;
    }
    return true;
}

int SchuetzeAlteKlartextSicherungen(const QString &ordner) {
    int umgewandelt = 0;
    if (ordner.trimmed().isEmpty() || !QFileInfo(ordner).isDir())
        return 0;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString datei = it.next();
        const QString name = it.fileName();
        if (std::none_of(kSicherungsMarken.begin(), kSicherungsMarken.end(),
                         [&](const QString &m) { return name.contains(m); }))
            continue;
        const QString dataset = DatasetNameFuerDatei(datei);
        if (!DateiHatKlartextSensibleWerte(datei, dataset))
            continue;
        try {
            // In place and in one step: the file holds either the old or the protected form.
            SchreibeGeschuetzteKopie(datei, datei, dataset);
            ++umgewandelt;
        } catch (const std::exception &) {
        }
    }
    return umgewandelt;
}
