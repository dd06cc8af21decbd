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
    const QString r = verwalter.name(person.rolle);
    // A role's password cannot be a statement parameter; it is quoted by the server's
    // own quoting function instead. Roles belong to the whole server: a person who
    // already has one (in another office database there) keeps it.
    QString mitPasswort;
    if (!person.passwort.isEmpty())
        mitPasswort = " PASSWORD " + verwalter.ausfuehren(QStringLiteral("SELECT quote_literal($1)"), {person.passwort}).text(0, 0);
    const bool vorhanden =
        verwalter.ausfuehren(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {person.rolle}).zeilen() > 0;
    if (!vorhanden)
        verwalter.skript(QStringLiteral("CREATE ROLE %1 LOGIN%2").arg(r, mitPasswort));
    else
        verwalter.skript(QStringLiteral("ALTER ROLE %1 LOGIN%2").arg(r, mitPasswort));
    verwalter.skript(QStringLiteral("GRANT kuravio_buero TO %1").arg(r));
    // A person who left the office may come back under the same name.
    const PgErgebnis neu = verwalter.ausfuehren(
        QStringLiteral("INSERT INTO buero_personen AS p (rolle, art, anzeigename) VALUES ($1, $2, $3) "
                       "ON CONFLICT (rolle) DO UPDATE SET art = EXCLUDED.art, anzeigename = EXCLUDED.anzeigename, "
                       "entfernt = NULL, oeffentlicher_schluessel = NULL WHERE p.entfernt IS NOT NULL"),
        {person.rolle, artText(person.art), person.anzeigeName});
    if (neu.betroffen() == 0)
        throw AppError(QStringLiteral("%1 gehört schon zum Büro.").arg(person.rolle));
    for (qint64 b : person.betreute)
        ordneBetreutenZu(verwalter, b, person.rolle);
    for (const QString &b : person.betreuer) {
        const PgErgebnis art = verwalter.ausfuehren(
            QStringLiteral("SELECT 1 FROM buero_personen WHERE rolle = $1 AND art = 'betreuer' AND entfernt IS NULL"), {b});
        if (art.zeilen() == 0)
            throw AppError(QStringLiteral("%1 ist keine Betreuerin und kein Betreuer dieses Büros.").arg(b));
        setzeAssistenz(verwalter, person.rolle, b);
    }
    tx.commit();
}

BueroSchluessel entfernePerson(PgVerbindung &verwalter, PgVerbindung &inhaber, const BueroSchluessel &schluessel,
                               const QString &rolle, const QList<Tabelle> &tabellen) {
    if (rolle == inhaber.rolle())
        throw AppError(QStringLiteral("Sie können sich nicht selbst aus dem Büro entfernen."));
    BueroSchluessel neu = schluessel;
    {
        PgTransaktion tx(inhaber);
        if (inhaber.ausfuehren(QStringLiteral("SELECT 1 FROM buero_personen WHERE rolle = $1 AND entfernt IS NULL"), {rolle}).zeilen() == 0)
            throw AppError(QStringLiteral("%1 gehört nicht zum Büro.").arg(rolle));
        const int neueste = neuesteGenerationAufDemServer(inhaber);
        if (schluessel.istLeer() || neueste != schluessel.neueste())
            throw AppError(QStringLiteral("Sie haben nicht den neuesten Büroschlüssel. Bitte melden Sie sich neu an."));
        QList<qint64> betreute;
        const PgErgebnis sichtbar = inhaber.ausfuehren(QStringLiteral("SELECT buero_betreute_von($1)"), {rolle});
        for (int z = 0; z < sichtbar.zeilen(); ++z)
            betreute << sichtbar.zahl(z, 0);

        BueroSchluessel nurNeue;
        nurNeue.setze(neueste + 1, protection::newKey());
        neu.setze(neueste + 1, nurNeue.schluessel(neueste + 1));
        // The giver founds the generation; then everyone who held the newest one, but the leaving person.
        // The server takes one new generation at a time: a second removal meanwhile is refused there.
        gibBueroSchluesselWeiter(inhaber, nurNeue, inhaber.rolle());
        const PgErgebnis andere = inhaber.ausfuehren(
            QStringLiteral("SELECT k.rolle FROM buero_schluesselkopien k JOIN buero_personen p ON p.rolle = k.rolle "
                           "WHERE k.generation = $1 AND p.entfernt IS NULL AND p.oeffentlicher_schluessel IS NOT NULL "
                           "AND k.rolle <> $2 AND k.rolle <> session_user"),
            {neueste, rolle});
        for (int z = 0; z < andere.zeilen(); ++z)
            gibBueroSchluesselWeiter(inhaber, nurNeue, andere.text(z, 0));
        if (!betreute.isEmpty())
            for (const Tabelle &t : tabellen)
                if (!t.sensibel.isEmpty() && !t.betreuter.isEmpty())
                    versiegleNeu(inhaber, t, betreute, neu);
        tx.commit();
    }
    try {
        PgTransaktion tx(verwalter);
        const QString r = verwalter.name(rolle);
        verwalter.skript(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(r));
        verwalter.skript(QStringLiteral("REVOKE kuravio_buero FROM %1").arg(r));
        verwalter.ausfuehren(QStringLiteral("DELETE FROM buero_schluesselkopien WHERE rolle = $1"), {rolle});
        verwalter.ausfuehren(QStringLiteral("DELETE FROM buero_betreuung WHERE betreuer = $1"), {rolle});
        verwalter.ausfuehren(QStringLiteral("DELETE FROM buero_assistenz WHERE assistent = $1 OR betreuer = $1"), {rolle});
        verwalter.ausfuehren(
            QStringLiteral("UPDATE buero_personen SET entfernt = now(), oeffentlicher_schluessel = NULL WHERE rolle = $1"), {rolle});
        tx.commit();
    } catch (const AppError &e) {
        // The new generation is on the server already (holeBueroSchluessel); repeating the removal is safe.
        throw AppError(QStringLiteral("Die Daten, die %1 sehen konnte, sind neu versiegelt, aber %1 konnte nicht aus dem Büro "
                                      "entfernt werden. Bitte wiederholen Sie das Entfernen als Verwalter.\n%2")
                           .arg(rolle, e.text()));
    }
    return neu;
}

} // namespace buero
