#include "belege.h"

#include "buchungsbuch.h"
#include "buchungszuordnung.h"
#include "datamodule.h"

#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A receipt number as a file name: letters, digits, '-', '_' and '.', nothing else.
QString dateiName(const QString &belegNr) {
    QString n;
    for (const QChar c : belegNr.trimmed()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            n += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            n += c;
        else if (!n.endsWith(QLatin1Char('_')))
            n += QLatin1Char('_');
    }
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    n = n.left(60);
    return n.isEmpty() ? QStringLiteral("Beleg") : n;
}

QString relativ(const QString &datenOrdner, const QString &pfad) {
    return QDir(datenOrdner).relativeFilePath(pfad);
}

} // namespace

BelegTyp BelegTypErkennen(QByteArrayView kopf) {
    if (kopf.startsWith(QByteArrayView("%PDF-")))
        return BelegTyp::Pdf;
    if (kopf.size() >= 3 && quint8(kopf[0]) == 0xFF && quint8(kopf[1]) == 0xD8 && quint8(kopf[2]) == 0xFF)
        return BelegTyp::Jpeg;
    if (kopf.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n")))
        return BelegTyp::Png;
    return BelegTyp::Unbekannt;
}

QString BelegEndung(BelegTyp typ) {
    switch (typ) {
    case BelegTyp::Pdf: return QStringLiteral(".pdf");
    case BelegTyp::Jpeg: return QStringLiteral(".jpg");
    case BelegTyp::Png: return QStringLiteral(".png");
    case BelegTyp::Unbekannt: break;
    }
    return {};
}

BelegErgebnis BelegHinzufuegen(TDataModule3 &m, const QString &datenOrdner, int buchungId, const QString &quelle) {
    BelegErgebnis e;
    const QString name = QFileInfo(quelle).fileName();
    const auto fehler = [&](const QString &grund) {
        e.fehler = QStringLiteral("Der Beleg „%1“ wurde nicht übernommen: %2").arg(name, grund);
        return e;
    };
    const std::optional<akte::Buchung> b = BuchungLesen(m, buchungId);
    if (!b)
        return fehler(QStringLiteral("Die Buchung ist nicht (mehr) vorhanden. Bitte speichern Sie die Buchung zuerst."));
    Dataset *belege = BelegeDataset(m);
    if (!belege)
        return fehler(QStringLiteral("Die Belegliste ist nicht verfügbar."));

    const QString endung = QFileInfo(quelle).suffix().toLower();
    if (endung != QLatin1String("pdf") && endung != QLatin1String("jpg") && endung != QLatin1String("jpeg") &&
        endung != QLatin1String("png"))
        return fehler(QStringLiteral("Als Beleg sind nur PDF-, JPEG- und PNG-Dateien möglich."));
    if (QFileInfo(quelle).isSymLink())
        return fehler(QStringLiteral("Die Datei ist keine gewöhnliche Datei."));
    QByteArray inhalt;
    try {
        inhalt = LeseGewoehnlicheDatei(quelle, kBelegMaxBytes, Verknuepfungen::Ablehnen);
    } catch (const DateiZuGross &) {
        return fehler(QStringLiteral("Die Datei ist größer als %1 MB.").arg(kBelegMaxBytes / (1024 * 1024)));
    } catch (const AppError &e) {
        return fehler(e.text());
    }
    const BelegTyp typ = BelegTypErkennen(inhalt);
    if (typ == BelegTyp::Unbekannt)
        return fehler(QStringLiteral("Der Inhalt ist keine PDF-, JPEG- oder PNG-Datei."));
    const bool bild = endung == QLatin1String("jpg") || endung == QLatin1String("jpeg") || endung == QLatin1String("png");
    if ((typ == BelegTyp::Pdf) == bild || (typ == BelegTyp::Png) != (endung == QLatin1String("png")))
        return fehler(QStringLiteral("Der Inhalt passt nicht zur Endung „.%1“.").arg(endung));

    const int jahr = b->datum.isValid() ? b->datum.date().year() : QDate::currentDate().year();
    const QString ordner = QDir(datenOrdner).filePath(
        QStringLiteral("Betreute/%1/Belege/%2").arg(b->betreuteId > 0 ? b->betreuteId : 0).arg(jahr));
    QString ziel;
    try {
        ErstellePrivatenOrdner(ordner);
        const QString basis = dateiName(b->belegNr);
        for (int n = 1;; ++n) {
            ziel = QDir(ordner).filePath(basis + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) +
                                         BelegEndung(typ));
            if (!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink())
                break;
        }
        // Never over another receipt, even one that appeared just now.
        SchreibeDateiGanz(ziel, inhalt, Dateirechte::NurBesitzer, Vorhandene::Behalten);
    } catch (const SchreibFehler &s) {
        return fehler(s.grund());
    } catch (const std::exception &x) {
        return fehler(failureText(x));
    }

    try {
        if (!belege->isActive())
            belege->createDataSet();
        Field *fName = belege->fieldByName(QStringLiteral("Name"));
        belege->append();
        belege->fieldByName(QStringLiteral("BuchungID"))->setValue(buchungId);
        belege->fieldByName(QStringLiteral("Datei"))->setValue(relativ(datenOrdner, ziel));
        fName->setValue(fName->size() > 0 ? name.left(fName->size()) : name);
        belege->post();
        e.beleg = {belege->fieldByName(QStringLiteral("BelegID"))->asInteger(), buchungId, relativ(datenOrdner, ziel),
                   name};
    } catch (const std::exception &x) {
        if (belege->state() == DatasetState::Insert)
            belege->cancel();
        QFile::remove(ziel);
        return fehler(failureText(x));
    }
    e.ok = true;
    return e;
}

QVector<BelegEintrag> BelegeDerBuchung(const TDataModule3 &m, int buchungId) {
    QVector<BelegEintrag> liste;
    const Dataset *belege = BelegeDataset(m);
    if (!belege || buchungId <= 0)
        return liste;
    const int id = belege->findFieldDef(QStringLiteral("BelegID")), bu = belege->findFieldDef(QStringLiteral("BuchungID")),
              da = belege->findFieldDef(QStringLiteral("Datei")), na = belege->findFieldDef(QStringLiteral("Name"));
    const auto zahl = [](const RowTable &t, size_t r, int c) {
        qint64 v = 0;
        return c >= 0 && t.readInt(r, c, v) ? int(v) : 0;
    };
    const auto text = [](const RowTable &t, size_t r, int c) {
        QStringView v;
        return c >= 0 && t.textView(r, c, v) ? v.toString() : QString();
    };
    belege->forEachStored([&](const RowTable &t, size_t r) {
        if (zahl(t, r, bu) == buchungId)
            liste.append({zahl(t, r, id), buchungId, text(t, r, da), text(t, r, na)});
    });
    return liste;
}

QString BelegPfad(const QString &datenOrdner, const BelegEintrag &beleg) {
    const QString rel = QDir::fromNativeSeparators(beleg.datei.trimmed());
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    return QDir::cleanPath(QDir(datenOrdner).filePath(rel));
}

bool BelegEntfernen(TDataModule3 &m, const QString &datenOrdner, int belegId, QString *fehler, bool dateiLoeschen) {
    Dataset *belege = BelegeDataset(m);
    if (!belege || !belege->isActive() || !belege->locate(QStringLiteral("BelegID"), belegId))
        return true;
    BelegEintrag e;
    e.datei = belege->fieldByName(QStringLiteral("Datei"))->asString();
    const QString pfad = BelegPfad(datenOrdner, e);
    if (dateiLoeschen && !pfad.isEmpty() && (QFileInfo::exists(pfad) || QFileInfo(pfad).isSymLink())) {
        QFile f(pfad);
        if (!f.remove()) {
            if (fehler)
                *fehler = QStringLiteral("Die Belegdatei „%1“ konnte nicht gelöscht werden (%2).")
                              .arg(QDir::toNativeSeparators(pfad), f.errorString());
            return false;
        }
    }
    belege->remove();
    return true;
}
