#include "bueroanmeldung.h"

#include "bueroschluessel.h"
#include "platform/protection.h"
#include "verbindung.h"

namespace buero {

namespace {

// This person's row of the office: the shown name, the public key left and whether a
// copy of the office key is there. AppError when the database is no office database
// or the role no person of it.
struct Person {
    QString anzeigeName;
    QByteArray oeffentlich;
    bool hatKopie = false;
};

Person person(PgVerbindung &v) {
    PgErgebnis r = [&] {
        try {
            return v.ausfuehren(QStringLiteral("SELECT anzeigename, oeffentlicher_schluessel, EXISTS (SELECT 1 FROM "
                                               "buero_schluesselkopien k WHERE k.rolle = session_user) "
                                               "FROM buero_personen WHERE rolle = session_user"));
        } catch (const AppError &) {
            throw AppError(QStringLiteral("Die Datenbank ist keine Bürodatenbank von Kuravio, oder \"%1\" darf sie nicht lesen.")
                               .arg(v.rolle()));
        }
    }();
    if (r.zeilen() == 0)
        throw AppError(QStringLiteral("\"%1\" ist keine Person dieses Büros. Bitte die Verwaltung des Büros bitten, "
                                      "Sie als Person anzulegen.")
                           .arg(v.rolle()));
    Person p;
    p.anzeigeName = r.text(0, 0);
    if (!r.istNull(0, 1))
        p.oeffentlich = QByteArray::fromHex(r.text(0, 1).mid(2).toLatin1()); // bytea as "\x..."
    p.hatKopie = r.text(0, 2) == QLatin1String("t");
    return p;
}

} // namespace

std::unique_ptr<PgVerbindung> verbindeMitBuero(const BueroEinstellungen &e, const std::optional<QString> &passwort) {
    if (e.datenbank.trimmed().isEmpty() || e.benutzer.trimmed().isEmpty())
        throw AppError(QStringLiteral("Für den Bürobetrieb fehlen Datenbank oder Benutzer. Bitte im Profil unter "
                                      "\"Bürobetrieb\" angeben."));
    const std::optional<QString> gespeichert = passwort ? passwort : ladePasswort(e);
    try {
        return std::make_unique<PgVerbindung>(verbindungsText(e, gespeichert.value_or(QString())));
    } catch (const AppError &fehler) {
        QString text = fehler.text();
        if (!gespeichert || gespeichert->isEmpty())
            text += QStringLiteral("\n\nFür diese Verbindung ist kein Passwort im Schlüsselbund gespeichert.");
        throw AppError(text);
    }
}

QString pruefeBueroVerbindung(const BueroEinstellungen &e, const std::optional<QString> &passwort) {
    const std::unique_ptr<PgVerbindung> v = verbindeMitBuero(e, passwort);
    const Person p = person(*v);
    return QStringLiteral("Verbindung hergestellt: angemeldet als %1 (%2).").arg(p.anzeigeName, v->rolle());
}

namespace {

BueroZugang oeffnen(const BueroEinstellungen &e, bool anlegenErlaubt) {
    BueroZugang z;
    z.verbindung = verbindeMitBuero(e);
    PgVerbindung &v = *z.verbindung;
    Person p = person(v);

    std::optional<Schluesselpaar> paar = ladeSchluesselpaar(e);
    const QString nurImProgramm = QStringLiteral("\n\nBitte auf dem Computer ausführen, auf dem \"%1\" mit Kuravio im "
                                                 "Bürobetrieb arbeitet, nachdem Kuravio dort einmal mit dieser "
                                                 "Bürodatenbank gestartet wurde.")
                                      .arg(v.rolle());
    if (!paar && !anlegenErlaubt)
        throw AppError(QStringLiteral("Für \"%1\" ist auf diesem Computer kein Schlüsselpaar des Büros im Schlüsselbund. "
                                      "Ein neues würde die Kopie des Büroschlüssels dieser Person unbrauchbar machen.")
                           .arg(v.rolle()) +
                       nurImProgramm);
    if (!paar) {
        paar = neuesSchluesselpaar();
        if (!speichereSchluesselpaar(e, *paar))
            throw AppError(QStringLiteral("Das Schlüsselpaar für den Büroschlüssel kann nicht im Schlüsselbund "
                                          "gespeichert werden. Bitte den Schlüsselbund des Desktops entsperren und "
                                          "erneut starten."));
    }
    // A key the office does not know yet (a new pair, or a new office database): it is
    // left there; a copy made for an earlier key could not be opened anyway.
    if (p.oeffentlich != paar->oeffentlich) {
        if (!anlegenErlaubt)
            throw AppError(QStringLiteral("Das Schlüsselpaar im Schlüsselbund dieses Computers ist nicht das, das \"%1\" beim "
                                          "Büro hinterlegt hat.")
                               .arg(v.rolle()) +
                           nurImProgramm);
        hinterlegeOeffentlichenSchluessel(v, paar->oeffentlich);
        p.hatKopie = false;
    }
    if (!p.hatKopie) {
        if (!anlegenErlaubt)
            throw AppError(QStringLiteral("\"%1\" hat noch keine Kopie des Büroschlüssels.").arg(v.rolle()) + nurImProgramm);
        if (neuesteGenerationAufDemServer(v) > 0)
            throw AppError(QStringLiteral("Sie haben noch keine Kopie des Büroschlüssels. Bitte eine Person des Büros, "
                                          "die ihn schon hat, bitten, ihn an Sie weiterzugeben (\"Backup\" > \"Büroschlüssel "
                                          "weitergeben...\"); danach Kuravio neu starten.\n\nDer Fingerabdruck Ihres Schlüssels, "
                                          "den diese Person vergleicht: %1")
                               .arg(fingerabdruck(paar->oeffentlich)));
        // The first person of a new office makes its key; the server lets only one do so.
        gibBueroSchluesselWeiter(v, BueroSchluessel(protection::newKey()), v.rolle());
    }
    const std::optional<BueroSchluessel> schluessel = holeBueroSchluessel(v, *paar);
    if (!schluessel)
        throw AppError(QStringLiteral("Ihre Kopie des Büroschlüssels lässt sich mit dem Schlüssel dieses Computers nicht "
                                      "öffnen. Bitte eine Person des Büros bitten, ihn erneut an Sie weiterzugeben."));
    z.bueroSchluessel = *schluessel;
    return z;
}

} // namespace

BueroZugang oeffneBuero(const BueroEinstellungen &e) { return oeffnen(e, true); }

BueroZugang oeffneBueroMitVorhandenemSchluessel(const BueroEinstellungen &e) { return oeffnen(e, false); }

} // namespace buero
