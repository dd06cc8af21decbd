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

bool SuchindexAbgleich::starte(const QString &pfad, QVector<SuchStelle> daten, QVector<SuchOrdner> ordner,
                               Fertig fertig) {
    if (m_faden)
        return false;
    auto abbruch = std::make_shared<std::atomic_bool>(false);
    auto ergebnis = std::make_shared<SuchabgleichErgebnis>();
    m_faden = QThread::create([pfad, abbruch, ergebnis, beginnt = g_beginnt, daten = std::move(daten),
                               ordner = std::move(ordner)]() mutable {
        try {
            if (beginnt)
                beginnt(*abbruch);
            daten += SuchbareDokumente(ordner, abbruch.get());
            Suchindex index(pfad);
            ergebnis->neuAufgebaut = index.abgleichen(daten, abbruch.get());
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
