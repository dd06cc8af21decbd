#include "betreutenfilter.h"

#include "akte/verguetungstabellen.h"
#include "store/aktenlesen.h"
#include "store/aufgabenkreise.h"
#include "store/einstellungen.h"
#include "store/fristenliste.h"
#include "store/verguetungsdaten.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kSchluessel = QStringLiteral("BetreutenFilter");

QString gleich(const QString &s) { return s.simplified().toCaseFolded(); }

bool enthaelt(const QStringList &liste, const QString &gesucht) {
    if (gleich(gesucht).isEmpty())
        return true;
    for (const QString &s : liste)
        if (gleich(s) == gleich(gesucht))
            return true;
    return false;
}
} // namespace

bool PasstZumFilter(const BetreutenMerkmale &m, const BetreutenFilter &f, QDate heute) {
    if ((f.stand == BetreutenFilter::Stand::Aktiv && !m.aktiv) || (f.stand == BetreutenFilter::Stand::Beendet && m.aktiv))
        return false;
    if (!enthaelt(m.gerichte, f.gericht) || !enthaelt(m.aufgabenkreise, f.aufgabenkreis)
        || !enthaelt(m.wohnortArten, f.wohnortArt))
        return false;
    if (f.ohneMittel && !m.ohneMittel)
        return false;
    if (f.ueberfaellig && !m.ueberfaellig)
        return false;
    if (f.fristInTagen >= 0 && (!m.naechsteFrist.isValid() || heute.daysTo(m.naechsteFrist) > f.fristInTagen))
        return false;
    return true;
}

QVector<BetreutenMerkmale> BetreutenMerkmaleLesen(const TDataModule3 &modul, QDate heute) {
    const akte::Bestand b = StammdatenLesen(modul, 0);
    QHash<int, int> stelle;
    QVector<BetreutenMerkmale> liste;
    for (const akte::Betreuter &x : b.betreute) {
        stelle.insert(x.id, int(liste.size()));
        BetreutenMerkmale m;
        m.betreuteId = x.id;
        liste.append(m);
    }
    const auto von = [&](int id) -> BetreutenMerkmale * {
        const auto it = stelle.constFind(id);
        return it == stelle.constEnd() ? nullptr : &liste[*it];
    };
    const QSet<int> beendet = BeendeteBetreuungen();
    for (BetreutenMerkmale &m : liste) {
        m.aktiv = !beendet.contains(m.betreuteId);
        m.aufgabenkreise = AufgabenkreiseLesen(modul, m.betreuteId);
    }
    for (const akte::Gerichtsakte &g : b.gerichtsakten)
        if (BetreutenMerkmale *m = von(g.betreuteId); m && !g.name.trimmed().isEmpty())
            m->gerichte.append(g.name);
    for (const akte::Wohnort &w : b.wohnorte)
        if (BetreutenMerkmale *m = von(w.betreuteId); m && !w.typ.trimmed().isEmpty())
            m->wohnortArten.append(w.typ);
    // Without means: the latest fact of the fees in force today.
    QHash<int, QDate> mittelAb;
    for (const VerguetungsAngabe &a : VerguetungsAngabenLesen(modul))
        if (BetreutenMerkmale *m = von(a.betreuteId);
            m && a.art == VerguetungsArt::Mittel && (!a.ab.isValid() || a.ab <= heute)
            && (!mittelAb.contains(a.betreuteId) || a.ab >= mittelAb.value(a.betreuteId))) {
            mittelAb.insert(a.betreuteId, a.ab);
            m->ohneMittel = gleich(a.wert) == gleich(VerguetungsWert(akte::Mittel::Mittellos));
        }
    for (const FristEintrag &e : AlleFristen(heute))
        if (BetreutenMerkmale *m = von(e.betreuteId); m && !e.erledigt.isValid() && e.faellig.isValid()) {
            if (!m->naechsteFrist.isValid() || e.faellig < m->naechsteFrist)
                m->naechsteFrist = e.faellig;
            if (e.faellig < heute)
                m->ueberfaellig = true;
        }
    return liste;
}

QString FilterAlsText(const BetreutenFilter &f) {
    QJsonObject o{{QStringLiteral("stand"), int(f.stand)},
                  {QStringLiteral("gericht"), f.gericht},
                  {QStringLiteral("aufgabenkreis"), f.aufgabenkreis},
                  {QStringLiteral("wohnortArt"), f.wohnortArt},
                  {QStringLiteral("ohneMittel"), f.ohneMittel},
                  {QStringLiteral("fristInTagen"), f.fristInTagen},
                  {QStringLiteral("ueberfaellig"), f.ueberfaellig},
                  {QStringLiteral("sortierSpalte"), f.sortierSpalte},
                  {QStringLiteral("absteigend"), f.absteigend}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

BetreutenFilter FilterAusText(const QString &text) {
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    BetreutenFilter f;
    const int stand = o.value(QStringLiteral("stand")).toInt(0);
    f.stand = stand == 1 ? BetreutenFilter::Stand::Aktiv
              : stand == 2 ? BetreutenFilter::Stand::Beendet
                           : BetreutenFilter::Stand::Alle;
    f.gericht = o.value(QStringLiteral("gericht")).toString();
    f.aufgabenkreis = o.value(QStringLiteral("aufgabenkreis")).toString();
    f.wohnortArt = o.value(QStringLiteral("wohnortArt")).toString();
    f.ohneMittel = o.value(QStringLiteral("ohneMittel")).toBool();
    f.fristInTagen = o.value(QStringLiteral("fristInTagen")).toInt(-1);
    f.ueberfaellig = o.value(QStringLiteral("ueberfaellig")).toBool();
    f.sortierSpalte = o.value(QStringLiteral("sortierSpalte")).toInt(-1);
    f.absteigend = o.value(QStringLiteral("absteigend")).toBool();
    return f;
}

BetreutenFilter GemerkterBetreutenFilter() {
    const std::optional<QString> wert = EinstellungLesen(kSchluessel);
    return wert ? FilterAusText(*wert) : BetreutenFilter{};
}

void BetreutenFilterMerken(const BetreutenFilter &f) { EinstellungSetzen(kSchluessel, FilterAlsText(f)); }
