#include "verwaltung.h"

#include "basis/apperror.h"
#include "bueroanmeldung.h"
#include "buerodatenhaltung.h"
#include "bueroeinstellungen.h"
#include "buerosicherung.h"
#include "personen.h"
#include "schema.h"
#include "store/datamodule.h"
#include "verbindung.h"

#include <QTextStream>

namespace buero {

namespace {

const char *const kAufruf =
    "Aufruf:\n"
    "  kuravio-buero einrichten VERBINDUNG [VERWALTER-ROLLE]\n"
    "      legt in einer leeren Datenbank die Tabellen des Büros an (als Superuser des Servers);\n"
    "      VERWALTER-ROLLE (ohne CREATEROLE) verwaltet danach das Büro. In einer schon eingerichteten\n"
    "      Bürodatenbank ergänzt es, was diese Version braucht; die einer früheren Version stellt es um\n"
    "  kuravio-buero person VERBINDUNG ROLLE betreuer|assistenz \"ANZEIGENAME\" [--betreute ID,ID] [--betreuer ROLLE,ROLLE]\n"
    "                [--passwort-aus-eingabe]\n"
    "      nimmt eine Person auf; ihr Passwort mit --passwort-aus-eingabe als eine Zeile von der Standardeingabe\n"
    "  kuravio-buero zuordnen VERBINDUNG BETREUTE-ID BETREUER-ROLLE\n"
    "      ordnet einen Betreuten einem Betreuer zu\n"
    "  kuravio-buero entfernen VERBINDUNG ROLLE\n"
    "      lässt eine Person gehen; ihr sichtbare Bankdaten werden mit einem neuen Büroschlüssel versiegelt.\n"
    "      Auf dem Computer einer Person mit dem Büroschlüssel ausführen (Bürobetrieb im Profil eingerichtet).\n"
    "  kuravio-buero wiederherstellen VERBINDUNG ARCHIV\n"
    "      überträgt ein XML-Backup (des Büros oder eines Datenordners) in die leere Bürodatenbank, alles oder nichts.\n"
    "      Auf dem Computer einer Person mit dem Büroschlüssel ausführen (Bürobetrieb im Profil eingerichtet).\n"
    "VERBINDUNG ist eine libpq-Verbindungsangabe, z. B. \"host=buero-server dbname=kanzlei user=verwaltung\".\n";

QList<Tabelle> tabellenDesProgramms(TDataModule3 &modul) {
    QList<Tabelle> aus;
    for (const auto &[ds, t] : tabellenDesModuls(modul))
        aus << t;
    return aus;
}

QStringList liste(const QString &text) {
    QStringList aus;
    for (const QString &teil : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        aus << teil.trimmed();
    return aus;
}

} // namespace

int bueroVerwaltung(const QStringList &argumente, QTextStream &aus, QTextStream &fehler) {
    const QString befehl = argumente.value(0);
    const auto falsch = [&] {
        fehler << kAufruf;
        fehler.flush();
        return 2;
    };
    const qsizetype n = argumente.size();
    const bool bekannt = (befehl == QLatin1String("einrichten") && (n == 2 || n == 3)) || (befehl == QLatin1String("person") && n >= 5) ||
                         (befehl == QLatin1String("zuordnen") && n == 4) || (befehl == QLatin1String("entfernen") && n == 3) ||
                         (befehl == QLatin1String("wiederherstellen") && n == 3);
    if (!bekannt)
        return falsch();
    try {
        PgVerbindung verwalter(argumente[1]);
        TDataModule3 modul;
        if (befehl == QLatin1String("einrichten")) {
            switch (richteEin(verwalter, tabellenDesProgramms(modul), argumente.value(2))) {
            case Einrichtung::Neu:
                aus << "Die Bürodatenbank ist eingerichtet.\n";
                break;
            case Einrichtung::Aktualisiert:
                aus << "Die Bürodatenbank ist auf dem Stand dieser Version.\n";
                break;
            case Einrichtung::Umgestellt:
                aus << "Die Bürodatenbank einer früheren Version ist auf eigene Rollen des Büros umgestellt; alle Einträge sind übernommen.\n"
                       "Die frühere Verwaltung verwaltet das Büro weiter, außer Rollen mit CREATEROLE: eine Rolle ohne dieses Recht "
                       "wird mit „kuravio-buero einrichten VERBINDUNG VERWALTER-ROLLE“ Verwaltung des Büros.\n";
                break;
            }
        } else if (befehl == QLatin1String("person")) {
            NeuePerson p;
            p.rolle = argumente[2];
            if (argumente[3] == QLatin1String("betreuer"))
                p.art = PersonArt::Betreuer;
            else if (argumente[3] == QLatin1String("assistenz"))
                p.art = PersonArt::Assistenz;
            else
                return falsch();
            p.anzeigeName = argumente[4];
            bool passwortLesen = false;
            for (qsizetype i = 5; i < n; i += 2) {
                if (argumente[i] == QLatin1String("--passwort-aus-eingabe")) {
                    passwortLesen = true;
                    --i;
                    continue;
                }
                if (i + 1 >= n)
                    return falsch();
                if (argumente[i] == QLatin1String("--betreute")) {
                    for (const QString &id : liste(argumente[i + 1])) {
                        bool ok = false;
                        p.betreute << id.toLongLong(&ok);
                        if (!ok)
                            throw AppError(QStringLiteral("\"%1\" ist keine Nummer eines Betreuten.").arg(id));
                    }
                } else if (argumente[i] == QLatin1String("--betreuer")) {
                    p.betreuer << liste(argumente[i + 1]);
                } else {
                    return falsch();
                }
            }
            // The password is never an argument: others on the computer could read it.
            if (passwortLesen) {
                QTextStream eingabe(stdin);
                p.passwort = eingabe.readLine();
            }
            nimmPersonAuf(verwalter, p);
            aus << QStringLiteral("%1 (%2) ist aufgenommen. Den Büroschlüssel gibt eine Person weiter, die ihn hat "
                                  "(\"Backup\" > \"Büroschlüssel weitergeben...\"), sobald %1 das Programm einmal gestartet hat.\n")
                       .arg(p.anzeigeName, p.rolle);
        } else if (befehl == QLatin1String("zuordnen")) {
            bool ok = false;
            const qint64 id = argumente[2].toLongLong(&ok);
            if (!ok)
                throw AppError(QStringLiteral("\"%1\" ist keine Nummer eines Betreuten.").arg(argumente[2]));
            ordneBetreutenZu(verwalter, id, argumente[3]);
            aus << QStringLiteral("Betreute(r) %1 ist %2 zugeordnet.\n").arg(id).arg(argumente[3]);
        } else if (befehl == QLatin1String("wiederherstellen")) {
            BueroZugang inhaber = oeffneBueroMitVorhandenemSchluessel(ladeBueroEinstellungen());
            // The administration's connection names the database meant; the rows go in as
            // the person of this computer, so that they are hers and sealed with the office key.
            const QString gemeint = verwalter.ausfuehren(QStringLiteral("SELECT current_database()")).text(0, 0);
            const QString eigene = inhaber.verbindung->ausfuehren(QStringLiteral("SELECT current_database()")).text(0, 0);
            if (gemeint != eigene)
                throw AppError(QStringLiteral("Die Verbindung nennt die Datenbank \"%1\", Kuravio arbeitet auf diesem Computer "
                                              "mit \"%2\". Es wurde nichts übertragen.")
                                   .arg(gemeint, eigene));
            const auto anzahl = stelleBueroXmlBackupWiederHer(*inhaber.verbindung, modul, inhaber.bueroSchluessel, argumente[2]);
            aus << uebertragungsBericht(anzahl) << '\n';
        } else {
            BueroZugang inhaber = oeffneBueroMitVorhandenemSchluessel(ladeBueroEinstellungen());
            const BueroSchluessel neu =
                entfernePerson(verwalter, *inhaber.verbindung, inhaber.bueroSchluessel, argumente[2], tabellenDesProgramms(modul));
            // Only someone who held the office key leaves a new generation behind; say
            // what was done, not more.
            if (neu.neueste() > inhaber.bueroSchluessel.neueste())
                aus << QStringLiteral("%1 kann sich nicht mehr anmelden; die Bankdaten, die %1 sehen konnte, sind neu versiegelt.\n")
                           .arg(argumente[2]);
            else
                aus << QStringLiteral("%1 kann sich nicht mehr anmelden; %1 hatte den Büroschlüssel nicht, neu zu versiegeln war nichts.\n")
                           .arg(argumente[2]);
        }
        aus.flush();
        return 0;
    } catch (const AppError &e) {
        fehler << e.text() << '\n';
        fehler.flush();
        return 1;
    }
}

} // namespace buero
