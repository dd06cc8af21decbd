#include "suchabgleich.h"

#include "basis/apperror.h"

#include <QThread>

namespace {
std::function<void(const std::atomic_bool &)> g_beginnt;
} // namespace

void setSuchabgleichBeginntForTesting(std::function<void(const std::atomic_bool &)> beginnt) {
    g_beginnt = std::move(beginnt);
}

SuchindexAbgleich::SuchindexAbgleich(QObject *eltern) : QObject(eltern) {}

SuchindexAbgleich::~SuchindexAbgleich() {
    if (!m_faden)
        return;
    m_faden->disconnect(this);
    *m_abbruch = true;
    m_faden->wait();
    delete m_faden;
}

bool SuchindexAbgleich::starte(SuchabgleichAuftrag auftrag, Fertig fertig) {
    if (m_faden)
        return false;
    auto abbruch = std::make_shared<std::atomic_bool>(false);
    auto ergebnis = std::make_shared<SuchabgleichErgebnis>();
    m_faden = QThread::create([a = std::move(auftrag), abbruch, ergebnis, beginnt = g_beginnt]() mutable {
        try {
            if (beginnt)
                beginnt(*abbruch);
            // The mark before the files are read: a document changed meanwhile is read next time.
            ergebnis->dokumentStand = SuchDokumentStand(a.ordner, abbruch.get());
            if (a.ohneDaten) {
                ergebnis->datenNoetig = ergebnis->dokumentStand != a.bekannterDokumentStand;
                return;
            }
            a.daten += SuchbareDokumente(a.ordner, abbruch.get());
            Suchindex index(a.pfad);
            ergebnis->neuAufgebaut = index.abgleichen(a.daten, abbruch.get());
        } catch (const SuchAbgebrochen &) {
            ergebnis->fehler = QStringLiteral("Der Abgleich des Suchindex wurde abgebrochen.");
        } catch (const std::exception &x) {
            ergebnis->fehler = failureText(x);
        }
    });
    m_abbruch = abbruch;
    connect(m_faden, &QThread::finished, this, [this, ergebnis, fertig = std::move(fertig)] {
        m_faden->wait();
        delete m_faden;
        m_faden = nullptr;
        m_abbruch.reset();
        if (fertig)
            fertig(*ergebnis);
    });
    m_faden->start();
    return true;
}
