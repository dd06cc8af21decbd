#include "fristen.h"

#include <algorithm>

namespace {

// Period in months from the base date to the due date.
struct FristRegel {
    FristArt art;
    const char *schluessel;
    const char *text;
    const char *rechtsgrundlage;
    int monate;
};

const FristRegel kRegeln[] = {
    {FristArt::Anfangsbericht, "Anfangsbericht", "Anfangsbericht mit Vermögensverzeichnis",
     "BGB § 1863 Abs. 1, § 1835", 3},
    {FristArt::Jahresbericht, "Jahresbericht", "Jahresbericht", "BGB § 1863 Abs. 3", 12},
    {FristArt::Rechnungslegung, "Rechnungslegung", "Rechnungslegung", "BGB § 1865", 1},
    {FristArt::Verguetung, "Verguetung", "Vergütungsantrag", "VBVG §§ 14, 15", 3},
    {FristArt::Aufwandspauschale, "Aufwandspauschale", "Aufwandspauschale", "BGB § 1878", 12},
    {FristArt::Ueberpruefung, "Ueberpruefung", "Überprüfung der Betreuung", "FamFG §§ 286, 294, 295", 84},
    {FristArt::Fallzahlmeldung, "Fallzahlmeldung", "Meldung der Betreuungen an die Stammbehörde", "BtOG § 25", 6},
    {FristArt::Nachweise, "Nachweise", "Führungszeugnis und Schuldnerverzeichnis-Auskunft an die Stammbehörde",
     "BtOG § 25", 36},
    // Computed per decision (store/leistungen.h), each entry with its own legal basis.
    {FristArt::Widerspruch, "Widerspruch", "Widerspruchsfrist", "§ 84 Abs. 1 SGG, § 70 VwGO", 0},
    {FristArt::Folgeantrag, "Folgeantrag", "Folgeantrag für den nächsten Bewilligungszeitraum",
     "§ 44 Abs. 3 SGB XII, § 41 Abs. 3 SGB II", 0},
    // To be given without delay once the document is taken note of: no period of its own.
    {FristArt::Empfangsbekenntnis, "Empfangsbekenntnis", "Empfangsbekenntnis abgeben",
     "ZPO § 173 Abs. 3 i. V. m. FamFG § 15 Abs. 2", 0},
    {FristArt::Beschwerdefrist, "Beschwerdefrist", "Beschwerdefrist", "FamFG §§ 63, 16 Abs. 2", 0},
    // Set by the sender of a letter: the letter itself is its source.
    {FristArt::Post, "Posteingang", "Frist aus dem Posteingang", "laut Schreiben", 0},
};

// An open claim warns this many months after it arose (when it lapses is the fee
// computation's: Abrechnungsquartal::erlischtMitAblauf).
constexpr int kVerguetungWarnungMonate = 12;
// An open allowance is listed this many days before its cut-off.
constexpr int kPauschaleVorlaufTage = 30;

const FristRegel &regel(FristArt art) {
    for (const FristRegel &r : kRegeln)
        if (r.art == art)
            return r;
    return kRegeln[0];
}

QDate plusMonate(const QDate &d, FristArt art) { return d.addMonths(regel(art).monate); }

FristTermin termin(FristArt art, const QDate &faellig) {
    FristTermin t;
    t.art = art;
    t.faellig = faellig;
    return t;
}

QString datum(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

QString FristArtSchluessel(FristArt art) { return QString::fromUtf8(regel(art).schluessel); }
QString FristArtText(FristArt art) { return QString::fromUtf8(regel(art).text); }
QString FristRechtsgrundlage(FristArt art) { return QString::fromUtf8(regel(art).rechtsgrundlage); }

std::optional<FristArt> FristArtAusSchluessel(const QString &schluessel) {
    const QString s = schluessel.trimmed();
    for (const FristRegel &r : kRegeln)
        if (s.compare(QLatin1String(r.schluessel), Qt::CaseInsensitive) == 0)
            return r.art;
    return std::nullopt;
}

bool IstEigeneFrist(FristArt art) { return art == FristArt::Fallzahlmeldung || art == FristArt::Nachweise; }

FristTermin FristAnfangsbericht(const QDate &bestellt) {
    return termin(FristArt::Anfangsbericht, plusMonate(bestellt, FristArt::Anfangsbericht));
}

FristTermin FristJahresbericht(const QDate &bestellt, const QDate &letzterBericht) {
    const QDate basis = letzterBericht.isValid() ? letzterBericht : bestellt;
    return termin(FristArt::Jahresbericht, plusMonate(basis, FristArt::Jahresbericht));
}

FristTermin FristRechnungslegung(const QDate &berichtBis) {
    return termin(FristArt::Rechnungslegung, plusMonate(berichtBis, FristArt::Rechnungslegung));
}

QList<FristTermin> FristenVerguetung(const akte::VerguetungsFall &fall, const QDate &bis) {
    QList<FristTermin> liste;
    if (!fall.eigeneBestellung.isValid() || !bis.isValid())
        return liste;
    // The quarters of the fee computation itself, so that the list and the claims never
    // disagree about a period (each counted from the appointment, a 31st not lost).
    for (const akte::Abrechnungsquartal &q : akte::Abrechnungsquartale(fall, fall.eigeneBestellung.addDays(1), bis)) {
        const QDate faellig = q.entstehtMitAblauf.addDays(1);
        if (faellig > bis)
            break;
        // Paid by the hour: a quarter without time spent gives no claim.
        if (fall.nachStunden() && std::none_of(fall.stunden.begin(), fall.stunden.end(), [&](const akte::StundenEintrag &e) {
                return e.tag >= (q.nummer == 1 ? fall.eigeneBestellung : q.von) && e.tag <= q.bis;
            }))
            continue;
        FristTermin t = termin(FristArt::Verguetung, faellig);
        t.bezug = q.entstehtMitAblauf;
        t.ablauf = q.erlischtMitAblauf;
        t.warnungAb = q.entstehtMitAblauf.addMonths(kVerguetungWarnungMonate);
        t.zeitraum = datum(q.von) + QStringLiteral(" bis ") + datum(q.bis);
        liste.append(t);
    }
    return liste;
}

QList<FristTermin> FristenVerguetung(const QDate &bestellt, const QDate &bis) {
    akte::VerguetungsFall fall;
    fall.eigeneBestellung = bestellt;
    return FristenVerguetung(fall, bis);
}

QList<FristTermin> FristenAufwandspauschale(const QDate &bestellt, const QDate &bis) {
    QList<FristTermin> liste;
    if (!bestellt.isValid() || !bis.isValid())
        return liste;
    for (int k = 1;; ++k) {
        const QDate entstanden = bestellt.addMonths(regel(FristArt::Aufwandspauschale).monate * k);
        if (entstanden > bis)
            break;
        FristTermin t = termin(FristArt::Aufwandspauschale, entstanden);
        t.ablauf = QDate(entstanden.year() + 1, 6, 30);
        t.warnungAb = t.ablauf.addDays(-kPauschaleVorlaufTage);
        t.zeitraum = datum(bestellt.addMonths(12 * (k - 1))) + QStringLiteral(" bis ") + datum(entstanden.addDays(-1));
        liste.append(t);
    }
    return liste;
}

FristTermin FristUeberpruefung(const QDate &anordnung, const QDate &eingetragen) {
    const QDate spaetestens = plusMonate(anordnung, FristArt::Ueberpruefung);
    FristTermin t = termin(FristArt::Ueberpruefung,
                           eingetragen.isValid() && eingetragen <= spaetestens ? eingetragen : spaetestens);
    t.ablauf = spaetestens;
    return t;
}

std::optional<FristTermin> FristFallzahlmeldung(const QDate &letzte) {
    if (!letzte.isValid())
        return std::nullopt;
    return termin(FristArt::Fallzahlmeldung, plusMonate(letzte, FristArt::Fallzahlmeldung));
}

std::optional<FristTermin> FristNachweise(const QDate &letzte) {
    if (!letzte.isValid())
        return std::nullopt;
    return termin(FristArt::Nachweise, plusMonate(letzte, FristArt::Nachweise));
}

QList<FristArt> FristArtenFuerDokument(FristDokument dokument) {
    switch (dokument) {
    case FristDokument::Anfangsbericht:
    case FristDokument::Vermoegensaufstellung:
        return {FristArt::Anfangsbericht};
    case FristDokument::Jahresbericht:
        return {FristArt::Jahresbericht};
    case FristDokument::Rechnungslegung:
        return {FristArt::Rechnungslegung};
    case FristDokument::Aufwandspauschale:
        return {FristArt::Aufwandspauschale};
    }
    return {};
}

QString FristStatusText(const QDate &faellig, const QDate &erledigt, const QDate &ablauf, const QDate &warnungAb,
                        const QDate &heute) {
    if (erledigt.isValid())
        return QStringLiteral("erledigt am ") + datum(erledigt);
    if (warnungAb.isValid() && ablauf.isValid()) {
        if (heute > ablauf)
            return QStringLiteral("Anspruch erloschen seit ") + datum(ablauf.addDays(1));
        if (heute >= warnungAb)
            return QStringLiteral("Anspruch erlischt nach dem ") + datum(ablauf);
    }
    const qint64 tage = heute.daysTo(faellig);
    if (tage < 0)
        return QStringLiteral("überfällig seit %1 Tag(en)").arg(-tage);
    if (tage == 0)
        return QStringLiteral("heute fällig");
    return QStringLiteral("fällig in %1 Tag(en)").arg(tage);
}
