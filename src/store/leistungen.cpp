#include "leistungen.h"

#include "datamodule.h"
#include "basis/apperror.h"
#include "cdshelfer.h"
#include "einstellungen.h"
#include "fristendaten.h"
#include "aktenlesen.h"
#include "spalten.h"
#include "akte/fall.h"
#include "akte/leistungsrecht.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <QHash>

namespace {
const QString kTraeger = QStringLiteral("cdsLeistungstraeger");
const QString kBescheide = QStringLiteral("cdsBescheide");
const QString kAngaben = QStringLiteral("cdsLeistungsangaben");
const QString kVorlagenSchluessel = QStringLiteral("Briefvorlagen");
const QString kWochenSchluessel = QStringLiteral("FolgeantragWochen");
constexpr int kWochenStandard = 8;

void folgtDemBetreuten(TDataModule3 &modul, Dataset *ds) {
    if (modul.dsBetreute) {
        ds->setIndexFieldNames(QStringLiteral("BetreuteID"));
        ds->setMasterFields(QStringLiteral("BetreuteID"));
        ds->setMasterSource(modul.dsBetreute);
    }
}

QString text(const RowTable &t, size_t r, int c) { return Spalten::text(t, r, c).trimmed(); }
} // namespace

void ErzeugeLeistungenDatasets(TDataModule3 &modul) {
    Dataset *tr = EigenesDataset(modul, kTraeger);
    FeldMitDefinition(tr, QStringLiteral("TraegerID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(tr, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(tr, QStringLiteral("Art"), FieldType::String, 30);
    FeldMitDefinition(tr, QStringLiteral("Name"), FieldType::String, 120);
    FeldMitDefinition(tr, QStringLiteral("Anschrift"), FieldType::String, 200);
    FeldMitDefinition(tr, QStringLiteral("Aktenzeichen"), FieldType::String, 60);
    FeldMitDefinition(tr, QStringLiteral("Kontakt"), FieldType::String, 200);
    folgtDemBetreuten(modul, tr);
    EigeneDateiImDatenordner(tr);

    Dataset *be = EigenesDataset(modul, kBescheide);
    FeldMitDefinition(be, QStringLiteral("BescheidID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(be, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(be, QStringLiteral("TraegerID"), FieldType::Integer);
    FeldMitDefinition(be, QStringLiteral("Datum"), FieldType::Date);
    FeldMitDefinition(be, QStringLiteral("AufgabeZurPost"), FieldType::Date);
    FeldMitDefinition(be, QStringLiteral("Zugang"), FieldType::Date);
    FeldMitDefinition(be, QStringLiteral("Gegenstand"), FieldType::String, 200);
    FeldMitDefinition(be, QStringLiteral("BetragMonat"), FieldType::Currency);
    FeldMitDefinition(be, QStringLiteral("ZeitraumVon"), FieldType::Date);
    FeldMitDefinition(be, QStringLiteral("ZeitraumBis"), FieldType::Date);
    FeldMitDefinition(be, QStringLiteral("OhneRechtsbehelfsbelehrung"), FieldType::Boolean);
    FeldMitDefinition(be, QStringLiteral("Status"), FieldType::String, 30);
    folgtDemBetreuten(modul, be);
    EigeneDateiImDatenordner(be);

    Dataset *an = EigenesDataset(modul, kAngaben);
    FeldMitDefinition(an, QStringLiteral("AngabeID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(an, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(an, QStringLiteral("Bestellungsurkunde"), FieldType::String, 260);
    FeldMitDefinition(an, QStringLiteral("ChronischKrank"), FieldType::Boolean);
    FeldMitDefinition(an, QStringLiteral("Bruttoeinnahmen"), FieldType::Currency);
    folgtDemBetreuten(modul, an);
    EigeneDateiImDatenordner(an);
}

Dataset *LeistungstraegerDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kTraeger, Qt::FindDirectChildrenOnly);
}
Dataset *BescheideDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kBescheide, Qt::FindDirectChildrenOnly);
}

Dataset *LeistungsangabenDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kAngaben, Qt::FindDirectChildrenOnly);
}

QVector<akte::Leistungstraeger> LeistungstraegerLesen(const TDataModule3 &modul, int betreuteId) {
    QVector<akte::Leistungstraeger> liste;
    const Dataset *ds = LeistungstraegerDataset(modul);
    if (!ds || !ds->isActive())
        return liste;
    const Spalten s(ds);
    const int id = s("TraegerID"), bid = s("BetreuteID"), art = s("Art"), name = s("Name"), ans = s("Anschrift"),
              az = s("Aktenzeichen"), kon = s("Kontakt");
    ds->forEachStored([&](const RowTable &t, size_t r) {
        akte::Leistungstraeger l;
        l.betreuteId = Spalten::zahl(t, r, bid);
        if (!akte::gehoertZu(l.betreuteId, betreuteId))
            return;
        l.id = Spalten::zahl(t, r, id);
        const qsizetype a = akte::traegerArten().indexOf(text(t, r, art));
        l.art = a >= 0 ? akte::TraegerArt(a) : akte::TraegerArt::Sonstige;
        l.name = text(t, r, name);
        l.anschrift = text(t, r, ans);
        l.aktenzeichen = text(t, r, az);
        l.kontakt = text(t, r, kon);
        liste.append(l);
    });
    return liste;
}

int BescheidAnlegen(TDataModule3 &modul, const akte::Bescheid &b) {
    if (b.betreuteId <= 0 || b.traegerId <= 0)
        throw AppError(QStringLiteral("Bitte den Leistungsträger wählen, von dem der Bescheid ist."));
    Dataset *ds = BescheideDataset(modul);
    if (!ds)
        throw AppError(QStringLiteral("Die Liste der Bescheide ist nicht verfügbar."));
    if (!ds->isActive())
        ds->createDataSet();
    CheckBrowseModeWennAktiv(ds);
    const auto datum = [&](const char *feld, QDate d) {
        if (d.isValid())
            ds->fieldByName(QLatin1String(feld))->setValue(d);
    };
    try {
        ds->append();
        ds->fieldByName(QStringLiteral("BetreuteID"))->setValue(b.betreuteId);
        ds->fieldByName(QStringLiteral("TraegerID"))->setValue(b.traegerId);
        datum("Datum", b.datum);
        datum("AufgabeZurPost", b.aufgabeZurPost);
        datum("Zugang", b.zugang);
        datum("ZeitraumVon", b.zeitraumVon);
        datum("ZeitraumBis", b.zeitraumBis);
        ds->fieldByName(QStringLiteral("Gegenstand"))->setValue(b.gegenstand.simplified().left(200));
        ds->fieldByName(QStringLiteral("OhneRechtsbehelfsbelehrung"))->setValue(!b.mitRechtsbehelfsbelehrung);
        ds->fieldByName(QStringLiteral("Status"))->setValue(akte::bescheidStatusTexte().at(int(b.status)));
        ds->post();
    } catch (...) {
        if (ds->state() != DatasetState::Browse)
            ds->cancel();
        throw;
    }
    return ds->fieldByName(QStringLiteral("BescheidID"))->asInteger();
}

QVector<akte::Bescheid> BescheideLesen(const TDataModule3 &modul, int betreuteId) {
    QVector<akte::Bescheid> liste;
    const Dataset *ds = BescheideDataset(modul);
    if (!ds || !ds->isActive())
        return liste;
    const Spalten s(ds);
    const int id = s("BescheidID"), bid = s("BetreuteID"), tid = s("TraegerID"), dat = s("Datum"),
              auf = s("AufgabeZurPost"), zug = s("Zugang"), geg = s("Gegenstand"), bet = s("BetragMonat"),
              von = s("ZeitraumVon"), bis = s("ZeitraumBis"), rbb = s("OhneRechtsbehelfsbelehrung"), sta = s("Status");
    ds->forEachStored([&](const RowTable &t, size_t r) {
        akte::Bescheid b;
        b.betreuteId = Spalten::zahl(t, r, bid);
        if (!akte::gehoertZu(b.betreuteId, betreuteId))
            return;
        b.id = Spalten::zahl(t, r, id);
        b.traegerId = Spalten::zahl(t, r, tid);
        b.datum = Spalten::datum(t, r, dat);
        b.aufgabeZurPost = Spalten::datum(t, r, auf);
        b.zugang = Spalten::datum(t, r, zug);
        b.gegenstand = text(t, r, geg);
        double betrag = 0;
        if (bet >= 0 && t.readDouble(r, bet, betrag))
            b.betragJeMonat = akte::Geld::ausFliesskommaFeld(betrag);
        b.zeitraumVon = Spalten::datum(t, r, von);
        b.zeitraumBis = Spalten::datum(t, r, bis);
        // An empty field counts as with instructions: the shorter period, never too late.
        bool ohne = false;
        b.mitRechtsbehelfsbelehrung = !(rbb >= 0 && t.readBool(r, rbb, ohne) && ohne);
        const qsizetype st = akte::bescheidStatusTexte().indexOf(text(t, r, sta));
        b.status = st >= 0 ? akte::BescheidStatus(st) : akte::BescheidStatus::Offen;
        liste.append(b);
    });
    return liste;
}

int FolgeantragWochen() {
    bool ok = false;
    const int w = EinstellungLesen(kWochenSchluessel).value_or(QString()).toInt(&ok);
    return ok && w >= 1 && w <= 52 ? w : kWochenStandard;
}

void FolgeantragWochenSetzen(int wochen) { EinstellungSetzen(kWochenSchluessel, QString::number(wochen)); }

namespace {
// A deadline of a decision and the last day it matters: the objection's end, or the
// end of the benefit period the next application is for.
struct LeistungsTermin {
    FristTermin termin;
    QDate bis;
};

// Per ward key the deadlines of its decisions, from the payers and decisions read once.
QHash<int, QList<LeistungsTermin>> fristenJeBetreuten(const TDataModule3 &modul, int betreuteId, const QString &land,
                                                  int wochenVorher) {
    QHash<int, QList<LeistungsTermin>> jeBetreuten;
    QHash<int, akte::Leistungstraeger> traeger;
    for (const akte::Leistungstraeger &t : LeistungstraegerLesen(modul, betreuteId))
        traeger.insert(t.id, t);
    for (const akte::Bescheid &b : BescheideLesen(modul, betreuteId)) {
        QList<LeistungsTermin> &termine = jeBetreuten[b.betreuteId];
        const akte::Leistungstraeger tr = traeger.value(b.traegerId);
        const QString wer = tr.name.isEmpty() ? akte::traegerArten().at(int(tr.art)) : tr.name;
        const QString worum = b.gegenstand.isEmpty() ? wer : wer + QStringLiteral(": ") + b.gegenstand;
        if (b.status == akte::BescheidStatus::Offen) {
            akte::BescheidDaten daten;
            daten.aufgabeZurPost = b.aufgabeZurPost;
            daten.zugang = b.zugang;
            daten.mitRechtsbehelfsbelehrung = b.mitRechtsbehelfsbelehrung;
            daten.rechtsweg = tr.art == akte::TraegerArt::Wohngeldstelle ? akte::Rechtsweg::Verwaltungsgericht
                                                                         : akte::Rechtsweg::Sozialgericht;
            akte::BescheidFristen f = akte::BescheidFristenBerechnen(daten, land);
            QString grundlage = f.widerspruch.rechtsgrundlage;
            if (!f.ok() && f.bekanntgabe.isValid() && f.widerspruch.rechnerisch.isValid()) {
                // No state known: the end as counted, not moved, is never later than the real one.
                f.widerspruch.ende = f.widerspruch.rechnerisch;
                grundlage = f.fehler;
            }
            if (f.widerspruch.ende.isValid()) {
                FristTermin t;
                t.art = FristArt::Widerspruch;
                t.faellig = f.widerspruch.ende;
                t.zeitraum = worum;
                t.rechtsgrundlage = QStringLiteral("Bekanntgabe am %1 (%2); %3")
                                        .arg(f.bekanntgabe.toString(QStringLiteral("dd.MM.yyyy")),
                                             f.bekanntgabeGrundlage, grundlage);
                termine << LeistungsTermin{t, t.faellig};
            }
        }
        if (b.zeitraumBis.isValid()) {
            const akte::FolgeantragErinnerung e = akte::FolgeantragErinnern(b.zeitraumBis, wochenVorher);
            if (e.ok()) {
                FristTermin t;
                t.art = FristArt::Folgeantrag;
                t.faellig = e.erinnerung;
                t.zeitraum = worum + QStringLiteral(", Bewilligungszeitraum bis ") +
                             b.zeitraumBis.toString(QStringLiteral("dd.MM.yyyy"));
                t.rechtsgrundlage = e.rechtsgrundlage;
                termine << LeistungsTermin{t, b.zeitraumBis};
            }
        }
    }
    return jeBetreuten;
}
QList<FristTermin> nurTermine(const QList<LeistungsTermin> &liste) {
    QList<FristTermin> termine;
    for (const LeistungsTermin &t : liste)
        termine << t.termin;
    return termine;
}
} // namespace

QList<FristTermin> LeistungsFristen(const TDataModule3 &modul, int betreuteId, const QString &land,
                                    int wochenVorher) {
    return betreuteId > 0 ? nurTermine(fristenJeBetreuten(modul, betreuteId, land, wochenVorher).value(betreuteId))
                          : QList<FristTermin>();
}

QHash<int, QList<FristTermin>> LeistungsFristenAllerBetreuten(const TDataModule3 &modul, const QString &land,
                                                              int wochenVorher) {
    QHash<int, QList<FristTermin>> alle;
    const QHash<int, QList<LeistungsTermin>> je = fristenJeBetreuten(modul, 0, land, wochenVorher);
    for (auto it = je.cbegin(); it != je.cend(); ++it)
        alle.insert(it.key(), nurTermine(it.value()));
    return alle;
}

QHash<int, FristTermin> NaechsteLeistungsfristen(const TDataModule3 &modul, const QString &land, int wochenVorher,
                                                 QDate heute) {
    QHash<int, FristTermin> naechste;
    const QHash<int, QList<LeistungsTermin>> je = fristenJeBetreuten(modul, 0, land, wochenVorher);
    for (auto it = je.cbegin(); it != je.cend(); ++it) {
        if (it.key() <= 0)
            continue;
        for (const LeistungsTermin &t : it.value()) {
            if (t.bis < heute)
                continue;
            const auto vorher = naechste.constFind(it.key());
            if (vorher == naechste.cend() || t.termin.faellig < vorher->faellig)
                naechste.insert(it.key(), t.termin);
        }
    }
    return naechste;
}

QString BestellungsurkundeLesen(const TDataModule3 &modul, int betreuteId) {
    QString datei;
    const Dataset *ds = LeistungsangabenDataset(modul);
    if (!ds || !ds->isActive() || betreuteId <= 0)
        return datei;
    const Spalten s(ds);
    const int bid = s("BetreuteID"), urk = s("Bestellungsurkunde");
    ds->forEachStored([&](const RowTable &t, size_t r) {
        if (Spalten::zahl(t, r, bid) == betreuteId && datei.isEmpty())
            datei = text(t, r, urk);
    });
    return datei;
}

QString BriefvorlagenOrdner() { return EinstellungLesen(kVorlagenSchluessel).value_or(QString()).trimmed(); }

void BriefvorlagenOrdnerSetzen(const QString &ordner) { EinstellungSetzen(kVorlagenSchluessel, ordner.trimmed()); }

akte::Briefempfaenger AlsEmpfaenger(const akte::Leistungstraeger &t) {
    return {t.name.isEmpty() ? akte::traegerArten().at(int(t.art)) : t.name, t.anschrift, t.aktenzeichen};
}

QVector<akte::Briefempfaenger> BestellungsanzeigeEmpfaenger(const TDataModule3 &modul, int betreuteId) {
    QVector<akte::Briefempfaenger> liste;
    if (betreuteId <= 0)
        return liste;
    for (const akte::Leistungstraeger &t : LeistungstraegerLesen(modul, betreuteId))
        liste << AlsEmpfaenger(t);
    const akte::Bestand akte = AkteLesen(modul, betreuteId);
    QStringList banken;
    for (const akte::Konto &k : akte.konten) {
        if (k.istHandkasse())
            continue;
        const QString bank = (k.bank.trimmed().isEmpty() ? k.kreditinstitut : k.bank).trimmed();
        if (bank.isEmpty() || banken.contains(bank, Qt::CaseInsensitive))
            continue;
        banken << bank;
        liste << akte::Briefempfaenger{bank, QString(), k.iban.trimmed()};
    }
    for (const akte::Wohnort &w : akte.wohnorte)
        // A flat of the ward's own has no one to notify.
        if (!w.name.trimmed().isEmpty() && w.typ.trimmed() != QLatin1String("Eigene Wohnung"))
            liste << akte::Briefempfaenger{w.name.trimmed(),
                                           (w.strasse.trimmed() + QLatin1Char('\n') + w.plz.trimmed() +
                                            QLatin1Char(' ') + w.ort.trimmed()).trimmed(),
                                           QString()};
    return liste;
}

akte::Zuzahlungsstand ZuzahlungsstandLesen(const TDataModule3 &modul, int betreuteId, int jahr) {
    bool chronisch = false;
    std::optional<akte::Geld> brutto;
    if (const Dataset *ds = LeistungsangabenDataset(modul); ds && ds->isActive() && betreuteId > 0) {
        const Spalten s(ds);
        const int bid = s("BetreuteID"), chr = s("ChronischKrank"), bru = s("Bruttoeinnahmen");
        bool gefunden = false;
        ds->forEachStored([&](const RowTable &t, size_t r) {
            if (gefunden || Spalten::zahl(t, r, bid) != betreuteId)
                return;
            gefunden = true;
            bool wahr = false;
            chronisch = chr >= 0 && t.readBool(r, chr, wahr) && wahr;
            double betrag = 0;
            if (bru >= 0 && t.readDouble(r, bru, betrag))
                brutto = akte::Geld::ausFliesskommaFeld(betrag);
        });
    }
    const bool regelbedarf = akte::RegelbedarfMassgeblich(LeistungstraegerLesen(modul, betreuteId),
                                                          BescheideLesen(modul, betreuteId), jahr);
    return akte::ZuzahlungenGegenGrenze(BuchungenLesen(modul, betreuteId), betreuteId, jahr, brutto, chronisch,
                                        regelbedarf);
}

akte::LeistungenImBericht LeistungenFuerBerichtLesen(const TDataModule3 &modul, int betreuteId, QDate von, QDate bis) {
    if (betreuteId <= 0)
        return {};
    return akte::LeistungenImZeitraum(LeistungstraegerLesen(modul, betreuteId), BescheideLesen(modul, betreuteId),
                                      betreuteId, von, bis);
}
