#include "personen.h"

#include "platform/protection.h"
#include "verbindung.h"

namespace buero {

namespace {

QString artText(PersonArt art) { return art == PersonArt::Betreuer ? QStringLiteral("betreuer") : QStringLiteral("assistenz"); }

// The text of a list of keys as a PostgreSQL array.
QString alsArray(const QList<qint64> &zahlen) {
    QStringList teile;
    for (qint64 z : zahlen)
        teile << QString::number(z);
    return QLatin1Char('{') + teile.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Seals every sensitive value of the rows of `betreute` in `t` again under the newest
// generation of `neu`; a row without a sealed value is left alone.
void versiegleNeu(PgVerbindung &v, const Tabelle &t, const QList<qint64> &betreute, const BueroSchluessel &neu) {
    QStringList spalten{v.name(t.schluessel)};
    for (const QString &s : t.sensibel)
        spalten << v.name(s);
    const PgErgebnis r = v.ausfuehren(QStringLiteral("SELECT %1 FROM %2 WHERE kv_betreute_id = ANY($1::bigint[]) ORDER BY 1 FOR UPDATE")
                                          .arg(spalten.join(QStringLiteral(", ")), v.name(t.sqlName())),
                                      {alsArray(betreute)});
    QStringList zuweisungen;
    for (int i = 0; i < t.sensibel.size(); ++i)
        zuweisungen << QStringLiteral("%1 = $%2").arg(v.name(t.sensibel[i])).arg(i + 2);
    const QString aendern = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = $1")
                                .arg(v.name(t.sqlName()), zuweisungen.join(QStringLiteral(", ")), v.name(t.schluessel));
    for (int z = 0; z < r.zeilen(); ++z) {
        QVariantList werte{r.zahl(z, 0)};
        bool versiegelt = false;
        for (int i = 0; i < t.sensibel.size(); ++i) {
            const QString wert = r.text(z, i + 1);
            const QString spalte = t.dataset + QLatin1Char('.') + t.sensibel[i];
            if (generationDesWerts(wert) == 0) {
                werte << (r.istNull(z, i + 1) ? QVariant() : QVariant(wert));
                continue;
            }
            const auto klar = oeffneWert(neu, spalte, wert);
            if (!klar)
                throw AppError(QStringLiteral("Ein Wert in %1 (Eintrag %2) lässt sich mit Ihrem Büroschlüssel nicht öffnen. "
                                              "Es wurde nichts geändert.")
                                   .arg(t.dataset)
                                   .arg(r.zahl(z, 0)));
            werte << versiegleWert(neu, spalte, *klar);
            versiegelt = true;
        }
        if (versiegelt)
            v.ausfuehren(aendern, werte);
    }
}

} // namespace

void nimmPersonAuf(PgVerbindung &verwalter, const NeuePerson &person) {
    if (person.rolle.trimmed().isEmpty() || person.anzeigeName.trimmed().isEmpty())
        throw AppError(QStringLiteral("Für eine neue Person des Büros sind Benutzername und Name nötig."));
    PgTransaktion tx(verwalter);
    // The server receives only the password's verifier: a password in a statement
    // would stand in its log.
    const QVariant verifier = person.passwort.isEmpty() ? QVariant() : QVariant(verwalter.passwortVerifier(person.rolle, person.passwort));
    verwalter.ausfuehren(QStringLiteral("SELECT buero_person_aufnehmen($1, $2, $3, $4)"),
                         {person.rolle, artText(person.art), person.anzeigeName, verifier});
    for (qint64 b : person.betreute)
        ordneBetreutenZu(verwalter, b, person.rolle);
    for (const QString &b : person.betreuer)
        setzeAssistenz(verwalter, person.rolle, b);
    tx.commit();
}

BueroSchluessel entfernePerson(PgVerbindung &verwalter, PgVerbindung &inhaber, const BueroSchluessel &schluessel,
                               const QString &rolle, const QList<Tabelle> &tabellen) {
    if (rolle == inhaber.rolle())
        throw AppError(QStringLiteral("Sie können sich nicht selbst aus dem Büro entfernen."));
    const PgErgebnis person = inhaber.ausfuehren(QStringLiteral("SELECT entfernt IS NOT NULL FROM buero_personen WHERE rolle = $1"), {rolle});
    const int neueste = neuesteGenerationAufDemServer(inhaber);
    // Let go before, but the generation opened then is not founded yet (the re-sealing
    // failed): it is founded now, and everything this holder sees is sealed again.
    const int unvollendet =
        int(inhaber.ausfuehren(QStringLiteral("SELECT coalesce(max(generation), 0) FROM buero_generationen WHERE gruender = session_user"))
                .zahl(0, 0));
    const bool nachholen = person.zeilen() > 0 && person.text(0, 0) == QLatin1String("t") && unvollendet > neueste;
    if (person.zeilen() == 0 || (person.text(0, 0) == QLatin1String("t") && !nachholen))
        throw AppError(QStringLiteral("%1 gehört nicht zum Büro.").arg(rolle));
    if (neueste != schluessel.neueste())
        throw AppError(QStringLiteral("Sie haben nicht den neuesten Büroschlüssel. Bitte melden Sie sich neu an."));
    QList<qint64> betreute;
    int offen = unvollendet;
    if (nachholen) {
        const PgErgebnis sichtbar = inhaber.ausfuehren(QStringLiteral("SELECT DISTINCT buero_meine_betreuten()"));
        for (int z = 0; z < sichtbar.zeilen(); ++z)
            betreute << sichtbar.zahl(z, 0);
    } else {
        // What the leaving person sees, as the administration knows it; re-sealed by
        // someone who sees all of it.
        const PgErgebnis sichtbar = verwalter.ausfuehren(QStringLiteral("SELECT buero_betreute_von($1)"), {rolle});
        for (int z = 0; z < sichtbar.zeilen(); ++z)
            betreute << sichtbar.zahl(z, 0);
        if (inhaber.ausfuehren(QStringLiteral("SELECT 1 FROM unnest($1::bigint[]) b WHERE b NOT IN (SELECT buero_meine_betreuten())"),
                               {alsArray(betreute)})
                .zeilen()
            > 0)
            throw AppError(QStringLiteral("Nicht alle Betreuten, die %1 sehen kann, sind auch Ihnen zugeordnet. Es wurde nichts geändert.")
                               .arg(rolle));
        // The administration lets the person go and, when they held the key, opens its
        // next generation for this holder to found (nobody else can found it meanwhile).
        offen = int(verwalter.ausfuehren(QStringLiteral("SELECT buero_person_entfernen($1, $2)"), {rolle, inhaber.rolle()}).zahl(0, 0));
    }
    if (offen <= neueste)
        return schluessel;
    BueroSchluessel neu = schluessel;
    try {
        PgTransaktion tx(inhaber);
        BueroSchluessel nurNeue;
        nurNeue.setze(offen, protection::newKey());
        neu.setze(offen, nurNeue.schluessel(offen));
        // The giver founds the generation; then everyone who held the newest one.
        gibBueroSchluesselWeiter(inhaber, nurNeue, inhaber.rolle());
        const PgErgebnis andere = inhaber.ausfuehren(
            QStringLiteral("SELECT k.rolle FROM buero_schluesselkopien k JOIN buero_personen p ON p.rolle = k.rolle "
                           "WHERE k.generation = $1 AND p.entfernt IS NULL AND p.oeffentlicher_schluessel IS NOT NULL "
                           "AND k.rolle <> session_user"),
            {neueste});
        for (int z = 0; z < andere.zeilen(); ++z)
            gibBueroSchluesselWeiter(inhaber, nurNeue, andere.text(z, 0));
        if (!betreute.isEmpty())
            for (const Tabelle &t : tabellen)
                if (!t.sensibel.isEmpty() && !t.betreuter.isEmpty())
                    versiegleNeu(inhaber, t, betreute, neu);
        tx.commit();
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1 ist aus dem Büro entfernt, aber die Daten, die %1 sehen konnte, sind nicht neu versiegelt. "
                                      "Bitte wiederholen Sie das Entfernen.\n%2")
                           .arg(rolle, e.text()));
    }
    return neu;
}

} // namespace buero
