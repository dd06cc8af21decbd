/*
 * Builds the reminder texts shown after login: wards whose birthday falls within
 * kGeburtstagVorwarnTage days, and court key dates up to kFristVorschauTage ahead plus all overdue
 * ones, followed by the statutory deadlines. Wards are read from a copy made by
 * gespeicherteBetreute and court data from its saved file, so the live datasets keep their cursor
 * and filter. FeldDatumAny, FeldIntAny and FeldTextAny find a field under any of several names and
 * turn a missing field, a null value or a conversion exception into an empty result, so an odd
 * file yields fewer lines rather than an error.
 */
#include "erinnerungen.h"

#include "platform/clock.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/fristenliste.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// With today the 10th, a birthday on the 13th (3 days) is listed and one on the 14th is not.
constexpr int kGeburtstagVorwarnTage = 3;

// Alternative field names, tried in list order; the first field that exists wins even when its
// value is null, and later names are then not consulted.
const QStringList kGeburtstagNamen = {QStringLiteral("Geburtstag"), QStringLiteral("Geburtsdatum"),
                                      QStringLiteral("cdsBetreuteGeburtstag")};
const QStringList kVornameNamen = {QStringLiteral("Vorname"), QStringLiteral("cdsBetreuteVorname")};
const QStringList kNachnameNamen = {QStringLiteral("Nachname"), QStringLiteral("cdsBetreuteNachname")};
const QStringList kErsatzNamen = {QStringLiteral("Name"), QStringLiteral("Betreuter"),
                                  QStringLiteral("BetreutePerson")};
const QStringList kStichtagNamen = {QStringLiteral("Stichtag")};
const QStringList kBetreuteIdNamen = {QStringLiteral("BetreuteID")};
const QStringList kAktenzeichenNamen = {QStringLiteral("NZS"), QStringLiteral("Aktenzeichen"),
                                        QStringLiteral("Geschaeftszeichen"), QStringLiteral("Geschäftszeichen")};

// Lines of a reminder end in CR LF, as the message shows them.
QString meldungsText(const QString &kopf, const QStringList &zeilen) {
    // Every line, the last included, gets CR LF; the header carries its own line breaks.
    QString text = kopf;
    for (const QString &z : zeilen)
        text += z + QStringLiteral("\r\n");
    return text;
}

// The key-date message; the statutory deadlines of the wards and of the guardian follow
// the court's key dates in it, under a heading of their own.
QStringList stichtagHinweise(QStringList zeilen) {
    const QStringList fristen = FristHinweisZeilen(clockToday());
    // A blank line separates the key dates from the deadlines only when there are key dates; with
    // neither, the result is empty and no message is shown.
    if (!fristen.isEmpty()) {
        if (!zeilen.isEmpty())
            zeilen << QString();
        zeilen << QStringLiteral("Gesetzliche Fristen:") << fristen;
    }
    if (zeilen.isEmpty())
        return {};
    return {meldungsText(
        QStringLiteral("Stichtag-Hinweise der nächsten %1 Tage und Überfälliges:\n\n").arg(kFristVorschauTage), zeilen)};
}

// The last component of a stored file name, whichever separator it uses.
QString letzteKomponente(const QString &pfad) {
    // lastIndexOf gives -1 for an absent separator, so with neither separator pos + 1 is 0 and the
    // whole name is returned; "C:\Daten\cdsBetreute.xml" gives "cdsBetreute.xml".
    const qsizetype pos = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    return pfad.mid(pos + 1);
}

// True when the wards were saved to the data folder at least once.
bool GespeicherteBetreuteDa(const QString &basis) {
    // The default file name is checked along with the last component of the name the wards dataset
    // was loaded from, both inside the data folder `basis`.
    QStringList dateien{basis + QStringLiteral("cdsBetreute.xml")};
    if (const Dataset *betreute = DataModule3 ? DataModule3->cdsBetreute : nullptr) {
        const QString letzte = letzteKomponente(betreute->fileName().trimmed());
        if (!letzte.isEmpty())
            dateien << basis + letzte;
    }
    for (const QString &d : std::as_const(dateien))
        if (QFileInfo(d).isFile())
            return true;
    return false;
}

// The wards as stored, in a dataset of their own and in the wards' order (by surname),
// so that the reminders walk them without moving the wards' cursor or touching their
// filter and display. A record being edited counts as last posted.
std::unique_ptr<Dataset> gespeicherteBetreute(const Dataset *betreute) {
    auto kopie = std::make_unique<Dataset>(nullptr, betreute->name());
    // The copy takes all records through a data packet, so moving or locating in it leaves the
    // wards dataset itself untouched.
    kopie->loadFromPacket(betreute->toPacket());
    try {
        kopie->setIndexFieldNames(betreute->indexFieldNames());
    } catch (const std::exception &) {
        // an order the copy cannot take: stored order
    }
    return kopie;
}

} // namespace

Field *FeldAny(Dataset *dataset, const QStringList &names) {
    if (!dataset || !dataset->isActive())
        return nullptr;
    // For each name an exact findField lookup comes first, then a case-insensitive match on the
    // fields' component names; an earlier name in the list beats a later one.
    for (const QString &name : names) {
        if (Field *f = dataset->findField(name))
            return f;
        for (Field *f : dataset->fields())
            if (f->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return f;
    }
    return nullptr;
}

bool FeldDatumAny(Dataset *dataset, const QStringList &names, QDate &date) {
    try {
        // `date` is written only on success; on false it keeps the caller's value.
        const Field *f = FeldAny(dataset, names);
        if (!f || f->isNull())
            return false;
        const QDate d = f->asDate();
        if (!d.isValid())
            return false;
        date = d;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

int FeldIntAny(Dataset *dataset, const QStringList &names) {
    try {
        const Field *f = FeldAny(dataset, names);
        if (!f || f->isNull())
            return 0;
        return f->asInteger();
    } catch (const std::exception &) {
        return 0;
    }
}

QString FeldTextAny(Dataset *dataset, const QStringList &names) {
    try {
        const Field *f = FeldAny(dataset, names);
        if (!f || f->isNull())
            return {};
        return f->asString().trimmed();
    } catch (const std::exception &) {
        return {};
    }
}

// Counts calendar days only: from 10.03. to 05.03. gives -5.
int TagesDifferenz(const QDate &von, const QDate &bis) { return static_cast<int>(von.daysTo(bis)); }

QString NameAusBetreuteDataset(Dataset *dataset) {
    // With both parts empty the joined text is a single blank, which trimmed() empties so the
    // fallback names are tried; with only one part present that part alone remains.
    QString name =
        (FeldTextAny(dataset, kVornameNamen) + QLatin1Char(' ') + FeldTextAny(dataset, kNachnameNamen)).trimmed();
    if (name.isEmpty())
        name = FeldTextAny(dataset, kErsatzNamen);
    if (name.isEmpty())
        name = QStringLiteral("Betreute Person");
    return name;
}

QString NameFuerBetreuteID(Dataset *dataset, int betreuteId) {
    // A key of 0 or below, as FeldIntAny gives for a missing or null field, gets the generic name
    // without a lookup.
    if (!dataset || !dataset->isActive() || dataset->isEmpty() || betreuteId <= 0)
        return QStringLiteral("Betreute Person");
    try {
        // A ward that is not found, or a lookup that throws, is named by its key, for example
        // "BetreuteID 17".
        if (dataset->locate(QStringLiteral("BetreuteID"), betreuteId))
            return NameAusBetreuteDataset(dataset);
    } catch (const std::exception &) {
    }
    return QStringLiteral("BetreuteID ") + QString::number(betreuteId);
}

QString PruefeGeburtstag() {
    if (!DataModule3 || !DataModule3->cdsBetreute || !DataModule3->cdsBetreute->isActive())
        return {};
    // The live dataset is only checked for being open; every read below goes to the copy.
    const std::unique_ptr<Dataset> betreute = gespeicherteBetreute(DataModule3->cdsBetreute);
    Dataset *ds = betreute.get();

    QStringList zeilen;
    {
        if (!ds->isEmpty()) {
            const QDate heute = clockToday();
            for (ds->first(); !ds->eof(); ds->next()) {
                QDate geburt;
                if (!FeldDatumAny(ds, kGeburtstagNamen, geburt))
                    continue;
                // A birthday on 29 February has no date in a year without it.
                QDate naechster(heute.year(), geburt.month(), geburt.day());
                // A 29 February birthday is skipped in every year that is not a leap year, even
                // when the following year would be one.
                if (!naechster.isValid())
                    continue;
                // A birthday already passed this year moves to next year's date: on 30 December a
                // birthday on 1 January gives 2 days and is listed.
                if (naechster < heute) {
                    naechster = QDate(heute.year() + 1, geburt.month(), geburt.day());
                    if (!naechster.isValid())
                        continue;
                }
                const int tage = TagesDifferenz(heute, naechster);
                if (tage < 0 || tage > kGeburtstagVorwarnTage)
                    continue;
                QString wann;
                if (tage == 0)
                    wann = QStringLiteral("hat heute Geburtstag");
                else if (tage == 1)
                    wann = QStringLiteral("hat morgen Geburtstag");
                else
                    wann = QStringLiteral("hat in ") + QString::number(tage) + QStringLiteral(" Tagen Geburtstag");
                zeilen << NameAusBetreuteDataset(ds) + QStringLiteral(" - ") + wann;
            }
        }
    }

    if (zeilen.isEmpty())
        return {};
    return meldungsText(QStringLiteral("Geburtstag-Hinweise der nächsten 3 Tage:\n\n"), zeilen);
}

QStringList PruefeStichtag() {
    if (!DataModule3)
        return {};

    // Candidates in order of preference: the usual file names in the data folder, then the court
    // dataset's own file name if absolute, then its last component in the data folder; the first
    // existing file is used.
    const QString basis = PortableDataDir();
    QStringList kandidaten;
    AddDateiKandidat(kandidaten, basis + QStringLiteral("cdsAmtsgericht.xml"));
    AddDateiKandidat(kandidaten, basis + QStringLiteral("Amtsgericht.xml"));
    if (const Dataset *gericht = DataModule3->cdsAmtsgericht) {
        QString f = gericht->fileName().trimmed();
        if (!f.isEmpty()) {
            const QString letzte = letzteKomponente(f);
            // Separators become forward slashes before the absolute-path test; `letzte` was taken
            // beforehand and handles both forms anyway.
            f.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (PfadIstAbsolut(f))
                AddDateiKandidat(kandidaten, f);
            if (!letzte.isEmpty())
                AddDateiKandidat(kandidaten, basis + letzte);
        }
    }

    QString datei;
    for (const QString &k : std::as_const(kandidaten)) {
        if (QFileInfo(k).isFile()) {
            datei = k;
            break;
        }
    }
    if (datei.isEmpty()) {
        // A data folder without saved wards never held court records either (first
        // start): nothing is missing, so nothing is reported.
        if (!GespeicherteBetreuteDa(basis))
            return {};
        return QStringList{QStringLiteral("Stichtag-Pruefung: cdsAmtsgericht.xml wurde im DATA-Ordner nicht gefunden.")} +
               stichtagHinweise({});
    }

    // A dataset of its own: the reminder sees the court data as last saved, and the
    // court dataset in memory is not moved.
    Dataset gerichte;
    gerichte.loadFromFile(datei);
    // An empty court file yields the deadlines alone, without key-date lines.
    if (gerichte.isEmpty())
        return stichtagHinweise({});

    std::unique_ptr<Dataset> kopie;
    // Without an open wards dataset there is no copy, and each line names the ward by its key.
    if (const Dataset *inMemory = DataModule3->cdsBetreute; inMemory && inMemory->isActive())
        kopie = gespeicherteBetreute(inMemory);
    Dataset *betreute = kopie.get();

    QStringList zeilen;
    {
        const QDate heute = clockToday();
        for (gerichte.first(); !gerichte.eof(); gerichte.next()) {
            QDate stichtag;
            // Court records without a readable key date are skipped.
            if (!FeldDatumAny(&gerichte, kStichtagNamen, stichtag))
                continue;
            // With today 10.03. and a key date of 05.03., tage is -5, giving "überfällig seit 5
            // Tag(en)"; on 10.03. itself the line reads "heute".
            const int tage = TagesDifferenz(heute, stichtag);
            // A key date that passed stays until the court record gets the next one.
            if (tage > kFristVorschauTage)
                continue;
            const int id = FeldIntAny(&gerichte, kBetreuteIdNamen);
            // NameFuerBetreuteID moves the cursor of the copy only, so nothing needs restoring
            // here.
            const QString name =
                betreute ? NameFuerBetreuteID(betreute, id) : QStringLiteral("BetreuteID ") + QString::number(id);
            QString zeile = name + QStringLiteral(" - Stichtag ") + stichtag.toString(QStringLiteral("dd.MM.yyyy"));
            // The file number is added only when one of the listed field names holds a non-blank
            // value.
            const QString az = FeldTextAny(&gerichte, kAktenzeichenNamen);
            if (!az.isEmpty())
                zeile += QStringLiteral(" - Geschäftszeichen: ") + az;
            if (tage < 0)
                zeile += QStringLiteral(" - überfällig seit %1 Tag(en)").arg(-tage);
            else if (tage > 0)
                zeile += QStringLiteral(" - in ") + QString::number(tage) + QStringLiteral(" Tag(en)");
            else
                zeile += QStringLiteral(" - heute");
            zeilen << zeile;
        }
    }

    // The key-date lines go through stichtagHinweise, so the deadlines are appended and an empty
    // result means no message.
    return stichtagHinweise(zeilen);
}
