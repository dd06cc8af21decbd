// The report builder's dataset side: preparing datasets, reading fields as text and
// rendering a record as running text.
#include "berichtbauer.h"

#include "akte/geld.h"
#include "dataset/dataset.h"
#include "dataset/fieldvalue.h"
#include "protect/protect.h"
#include "store/cdshelfer.h"
#include "textrand.h"

namespace {

// The data module's lookup unless a test installs its own.
CdsResolver standardResolver() {
    return [](const QString &name) { return FindeCDS(name); };
}

CdsResolver &resolver() {
    static CdsResolver r = standardResolver();
    return r;
}

// A field of this dataset by field name or component name, letter case and
// surrounding blanks ignored (field objects are children of their dataset, so the
// data module's field components are found here as well).
Field *feldSuchen(const Dataset *dataset, const QString &name) {
    if (!dataset || !dataset->isActive())
        return nullptr;
    const QString gesucht = name.trimmed();
    if (gesucht.isEmpty())
        return nullptr;
    if (Field *f = dataset->findField(name))
        return f;
    for (Field *f : dataset->fields())
        if (f->fieldName().trimmed().compare(gesucht, Qt::CaseInsensitive) == 0
            || f->objectName().trimmed().compare(gesucht, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

QString alsText(const Field *field) {
    try {
        return trimmeRand(field->asString());
    } catch (...) {
        return {};
    }
}

// A float field's money in whole cents (rounded half away from zero), written the
// German way; a value no cents can hold is no text.
QString geldText(double wert) {
    const std::optional<akte::Geld> g = akte::Geld::ausFliesskomma(wert);
    return g ? g->text() : QString();
}

// The text of `wert` as a value of `field`, by BA_FeldTextDirekt's rules.
QString wertText(const Field *field, const QVariant &wert) {
    if (dsvalue::isNull(wert))
        return {};
    try {
        switch (field->dataType()) {
        case FieldType::Boolean:
            return dsvalue::asBoolean(wert) ? QStringLiteral("ja") : QStringLiteral("nein");
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            return geldText(dsvalue::asFloat(wert));
        case FieldType::Date:
            return dsvalue::asDate(wert).toString(QStringLiteral("dd.MM.yyyy"));
        case FieldType::DateTime:
            return dsvalue::asDateTime(wert).date().toString(QStringLiteral("dd.MM.yyyy"));
        default:
            break;
        }
    } catch (...) {
    }
    try {
        return trimmeRand(dsvalue::toText(wert, field->dataType()));
    } catch (...) {
        return {};
    }
}

// "Label: value; ..." of the values `wertVon` gives for the dataset's fields.
template <class WertVon>
QString fliesstext(const Dataset *dataset, int maxAnzahl, WertVon &&wertVon) {
    QString ergebnis;
    try {
        int anzahl = 0;
        for (const Field *f : dataset->fields()) {
            if (BA_FeldAuslassen(f))
                continue;
            // A value that cannot be read is left out, as a field without value is.
            QVariant v;
            try {
                v = wertVon(f);
            } catch (...) {
                continue;
            }
            QString wert = wertText(f, v);
            if (wert.isEmpty())
                continue;
            if (wert.size() > 700)
                wert = wert.left(700) + QStringLiteral("...");
            const QString label = BA_FeldAnzeigeName(f);
            if (label.isEmpty())
                continue;
            if (!ergebnis.isEmpty())
                ergebnis += QStringLiteral("; ");
            ergebnis += label + QStringLiteral(": ") + wert;
            if (++anzahl >= maxAnzahl)
                break;
        }
    } catch (...) {
    }
    return ergebnis;
}

} // namespace

void BA_SetCdsResolverForTesting(CdsResolver r) { resolver() = r ? std::move(r) : standardResolver(); }

const QStringList &BA_VorbereitungsDatasets() {
    static const QStringList namen = {
        QStringLiteral("cdsUserDat"),   QStringLiteral("cdsBetreute"), QStringLiteral("cdsAmtsgericht"),
        QStringLiteral("cdsEinrichtung"), QStringLiteral("cdsFinanzen"), QStringLiteral("cdsKonten"),
        QStringLiteral("cdsBericht"),   QStringLiteral("cdsRechLegung"), QStringLiteral("cdsVermoegen"),
        QStringLiteral("cdsBuchgProtok"),
    };
    return namen;
}

Dataset *BA_FindeCDS(const QString &componentName) {
    try {
        return resolver() ? resolver()(componentName) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void BA_Vorbereiten() {
    for (const QString &name : BA_VorbereitungsDatasets()) {
        Dataset *ds = BA_FindeCDS(name);
        if (!ds)
            continue;
        BA_DatasetOeffnenWennMoeglich(ds);
        BA_CheckBrowseMode(ds);
    }
}

void BA_DatasetOeffnenWennMoeglich(Dataset *dataset) {
    if (!dataset || dataset->isActive())
        return;
    try {
        dataset->open();
    } catch (...) {
    }
}

void BA_CheckBrowseMode(Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return;
    try {
        dataset->checkBrowseMode();
    } catch (...) {
        const DatasetState st = dataset->state();
        if (st == DatasetState::Edit || st == DatasetState::Insert) {
            try {
                dataset->post();
            } catch (...) {
            }
        }
    }
}

QString BA_FeldTextDirekt(const Field *field) {
    if (!field)
        return {};
    const Dataset *ds = field->dataset();
    try {
        if (!ds || !ds->isActive() || ds->isEmpty())
            return {};
        return wertText(field, field->value());
    } catch (...) {
        return alsText(field);
    }
}

QString BA_FeldText(const Dataset *dataset, const QStringList &kandidaten) {
    try {
        if (!dataset || !dataset->isActive() || dataset->isEmpty())
            return {};
        for (const QString &name : kandidaten) {
            const QString text = BA_FeldTextDirekt(feldSuchen(dataset, name));
            if (!text.isEmpty())
                return text;
        }
    } catch (...) {
    }
    return {};
}

QString BA_DatensatzAlsFliesstext(const Dataset *dataset, int maxAnzahl) {
    if (!dataset || !dataset->isActive() || dataset->isEmpty())
        return {};
    return fliesstext(dataset, maxAnzahl, [](const Field *f) { return f->value(); });
}

QString BA_ZeileAlsFliesstext(const Dataset *dataset, int zeile, int maxAnzahl) {
    if (!dataset || !dataset->isActive() || zeile < 0 || zeile >= dataset->shownCount())
        return {};
    return fliesstext(dataset, maxAnzahl, [&](const Field *f) { return dataset->valueAt(zeile, f); });
}

bool BA_FeldAuslassen(const Field *field) {
    if (!field)
        return true;
    QString quelle = trimmeRand(field->fieldName());
    if (quelle.isEmpty())
        quelle = trimmeRand(field->objectName());
    const QString key = quelle.toUpper();
    if (key.isEmpty())
        return true;
    if (key == QLatin1String("BETREUTEID") || key == QLatin1String("ID") || key == QLatin1String("UEBERSICHTID"))
        return true;
    const auto enthaelt = [&](const char *teil) { return key.contains(QLatin1String(teil)); };
    if (enthaelt("PASSWORT") || enthaelt("PASSWORD"))
        return true;
    if (enthaelt("BENUTZERNAME") || enthaelt("LOGIN"))
        return true;
    if (enthaelt("KI_URL") || key == QLatin1String("URL") || enthaelt("ONLINEBANKING"))
        return true;
    if (enthaelt("PFAD") || enthaelt("DATEI"))
        return true;
    if (field->dataType() == FieldType::Blob)
        return true;
    // Bank and access data (IBANs, BICs, login data) must never reach the running
    // text: it goes into the AI prompt, a plain file meant for an outside service.
    if (const Dataset *ds = field->dataset(); ds && IstSensiblesFeldName(ds->name(), quelle))
        return true;
    return false;
}

QString BA_FeldAnzeigeName(const Field *field) {
    if (!field)
        return {};
    QString label = trimmeRand(field->displayLabel());
    if (label.isEmpty())
        label = trimmeRand(field->fieldName());
    if (label.isEmpty())
        label = trimmeRand(field->objectName());
    for (const char *prefix : {"cdsBetreute", "cdsAmtsgericht", "cdsEinrichtung", "cdsFinanzen", "cdsUserDat",
                               "cdsBericht", "cdsRechLegung", "cdsVermoegen"})
        label = BA_PrefixEntfernen(label, QLatin1String(prefix));
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    return trimmeRand(label);
}
