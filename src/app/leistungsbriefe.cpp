#include "leistungsbriefe.h"

#include "tabseite.h"
#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "dienste/services.h"
#include "documents/dokumentablage.h"
#include "documents/leistungsbriefe.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/aktenlesen.h"
#include "store/aufgabenkreise.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "store/kontaktdaten.h"
#include "store/leistungen.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

using leistungsbrief::Vorlage;

// The current ward's key, with everything being typed posted (the letters read what
// the datasets store); 0, and said so, without a ward.
int betreuterMitAllemGebucht() {
    TDataModule3 *m = DataModule3;
    const int betreuteId = AktuelleBetreuteIdImFenster();
    if (!m || betreuteId <= 0) {
        messages().showMessage(QStringLiteral("Es ist kein aktueller Betreuter ausgewählt."));
        return 0;
    }
    for (Dataset *ds : {m->cdsUserDat, m->cdsLogin, m->cdsBetreute, m->cdsAmtsgericht, m->cdsEinrichtung, m->cdsKonten,
                        LeistungstraegerDataset(*m), LeistungsangabenDataset(*m), AufgabenkreiseDataset(*m)})
        if (ds)
            PostIfNeeded(ds);
    return betreuteId;
}

leistungsbrief::Briefdaten briefdaten(const TDataModule3 &m, int betreuteId) {
    leistungsbrief::Briefdaten d;
    d.kopf = BriefkopfLesen(m, betreuteId);
    d.aufgabenkreise = AufgabenkreiseLesen(m, betreuteId);
    d.heute = clockNow().date();
    return d;
}

// The payer the tab shows; none: nullopt.
std::optional<akte::Leistungstraeger> aktuellerTraeger(const TDataModule3 &m, int betreuteId) {
    const Dataset *ds = LeistungstraegerDataset(m);
    const Field *id = ds && ds->isActive() && !ds->isEmpty() ? ds->findField(QStringLiteral("TraegerID")) : nullptr;
    if (!id || id->isNull())
        return std::nullopt;
    for (const akte::Leistungstraeger &t : LeistungstraegerLesen(m, betreuteId))
        if (t.id == id->asInteger())
            return t;
    return std::nullopt;
}

// The certificate as attachment: its file, or why the letter cannot go with it.
QString urkundeOderHindernis(const TDataModule3 &m, int betreuteId, QString &hindernis) {
    const QString urkunde = BestellungsurkundeLesen(m, betreuteId);
    if (!urkunde.isEmpty() && !QFileInfo(urkunde).isFile())
        hindernis = QStringLiteral("Die eingetragene Bestellungsurkunde „%1“ ist nicht vorhanden. Bitte die Datei neu "
                                   "wählen oder den Eintrag leeren.")
                        .arg(QDir::toNativeSeparators(urkunde));
    return urkunde;
}

leistungsbrief::Vorlagentext vorlageZu(const QString &schluessel, bool mitUrkunde) {
    bool eigene = false;
    const int nr = schluessel.toInt(&eigene);
    if (eigene && nr >= 0 && nr < leistungsbrief::vorlagenTitel().size())
        return leistungsbrief::eigeneVorlage(
            Vorlage(nr), Vorlage(nr) == Vorlage::Bestellungsanzeige && mitUrkunde
                             ? QStringList{QStringLiteral("Kopie der Bestellungsurkunde")}
                             : QStringList());
    return leistungsbrief::vorlageLesen(schluessel);
}

// Puts a PDF beside each letter, one after the other, and then shows `text` with what
// became of them.
void pdfsUndMelden(std::shared_ptr<QStringList> offen, QString text) {
    if (offen->isEmpty()) {
        messages().showMessage(text);
        return;
    }
    const QString pfad = offen->takeFirst();
    PdfBeilegen(pfad, [offen, text](const QString &zusatz) { pdfsUndMelden(offen, text + zusatz); });
}

} // namespace

QList<QPair<QString, QString>> BriefvorlagenZurWahl() {
    QList<QPair<QString, QString>> wahl;
    for (int i = 0; i < leistungsbrief::vorlagenTitel().size(); ++i)
        wahl.append({leistungsbrief::vorlagenTitel().at(i), QString::number(i)});
    for (const QString &pfad : leistungsbrief::vorlagenImOrdner(BriefvorlagenOrdner()))
        wahl.append({QStringLiteral("Eigene Vorlage: ") + QFileInfo(pfad).completeBaseName(), pfad});
    return wahl;
}

void LeistungsbriefSchreiben(const QString &schluessel) {
    try {
        TDataModule3 *m = DataModule3;
        const int betreuteId = betreuterMitAllemGebucht();
        if (betreuteId <= 0)
            return;
        const std::optional<akte::Leistungstraeger> traeger = aktuellerTraeger(*m, betreuteId);
        if (!traeger) {
            messages().showMessage(QStringLiteral("Bitte zuerst den Leistungsträger wählen, an den der Brief geht."));
            return;
        }
        QString hindernis;
        const bool anzeige = schluessel == QString::number(int(Vorlage::Bestellungsanzeige));
        const QString urkunde = anzeige ? urkundeOderHindernis(*m, betreuteId, hindernis) : QString();
        if (!hindernis.isEmpty()) {
            messages().showMessage(hindernis);
            return;
        }
        const leistungsbrief::Vorlagentext vorlage = vorlageZu(schluessel, !urkunde.isEmpty());
        leistungsbrief::Briefdaten d = briefdaten(*m, betreuteId);
        d.empfaenger = AlsEmpfaenger(*traeger);
        const leistungsbrief::Brief b = leistungsbrief::schreiben(
            vorlage, d, BetreutenAblage(), leistungsbrief::dateiBasis(vorlage.name, d.empfaenger, d.heute), urkunde);
        if (!b.ok()) {
            messages().showMessage(b.fehler);
            return;
        }
        const QString pfad = QDir::toNativeSeparators(b.pfad);
        QString text = DokumentOeffnen(b.pfad)
                           ? QStringLiteral("Der Brief „%1“ wurde erstellt und geöffnet:\n\n%2").arg(vorlage.name, pfad)
                           : QStringLiteral("Der Brief „%1“ wurde erstellt, konnte aber nicht automatisch geöffnet "
                                            "werden:\n\n%2").arg(vorlage.name, pfad);
        if (!b.anlagePfad.isEmpty())
            text += QStringLiteral("\n\nAnlage:\n") + QDir::toNativeSeparators(b.anlagePfad);
        pdfsUndMelden(std::make_shared<QStringList>(QStringList{b.pfad}), text);
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen des Briefs:\n\n") + failureText(e));
    }
}

void BestellungsanzeigeAnAlle() {
    try {
        TDataModule3 *m = DataModule3;
        const int betreuteId = betreuterMitAllemGebucht();
        if (betreuteId <= 0)
            return;
        const QVector<akte::Briefempfaenger> empfaenger = BestellungsanzeigeEmpfaenger(*m, betreuteId);
        if (empfaenger.isEmpty()) {
            messages().showMessage(QStringLiteral("Für die Bestellungsanzeige ist kein Empfänger eingetragen: weder ein "
                                                  "Leistungsträger noch ein Konto mit Bank noch eine Einrichtung."));
            return;
        }
        QString hindernis;
        const QString urkunde = urkundeOderHindernis(*m, betreuteId, hindernis);
        if (!hindernis.isEmpty()) {
            messages().showMessage(hindernis);
            return;
        }
        const leistungsbrief::Vorlagentext vorlage =
            vorlageZu(QString::number(int(Vorlage::Bestellungsanzeige)), !urkunde.isEmpty());
        const QString ordner = BetreutenAblage();
        auto geschrieben = std::make_shared<QStringList>();
        QStringList zeilen;
        for (const akte::Briefempfaenger &an : empfaenger) {
            leistungsbrief::Briefdaten d = briefdaten(*m, betreuteId);
            d.empfaenger = an;
            const leistungsbrief::Brief b = leistungsbrief::schreiben(
                vorlage, d, ordner, leistungsbrief::dateiBasis(vorlage.name, an, d.heute), urkunde);
            if (!b.ok()) {
                zeilen << QStringLiteral("%1: nicht erstellt – %2").arg(an.name, b.fehler);
                continue;
            }
            *geschrieben << b.pfad;
            zeilen << QStringLiteral("%1: %2").arg(an.name, QDir::toNativeSeparators(b.pfad));
            // The log shows whom the office was made known to, and when.
            akte::Kontakt k;
            k.betreuteId = betreuteId;
            k.zeitpunkt = clockNow();
            k.art = QStringLiteral("Brief/E-Mail");
            k.mit = an.name;
            k.notiz = QStringLiteral("Bestellungsanzeige (Serienbrief): ") + QFileInfo(b.pfad).fileName();
            KontaktEintragen(*m, k);
        }
        const QString text = QStringLiteral("Bestellungsanzeige: %1 von %2 Briefen erstellt und im Kontaktprotokoll "
                                            "eingetragen.\n\n%3")
                                 .arg(geschrieben->size())
                                 .arg(empfaenger.size())
                                 .arg(zeilen.join(QLatin1Char('\n')));
        pdfsUndMelden(geschrieben, text);
    } catch (const std::exception &e) {
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Bestellungsanzeigen:\n\n") + failureText(e));
    }
}
