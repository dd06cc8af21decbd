#include "waechter.h"

#include "schema.h"
#include "verbindung.h"

#include <QSocketNotifier>

namespace buero {

BueroWaechter::BueroWaechter(PgVerbindung &verbindung, int pruefMs, QObject *parent) : QObject(parent), m_verbindung(verbindung) {
    m_wiederholen.setInterval(pruefMs);
    connect(&m_wiederholen, &QTimer::timeout, this, &BueroWaechter::versuchen);
    lauschen();
}

BueroWaechter::~BueroWaechter() = default;

QString BueroWaechter::verlorenText() {
    return QStringLiteral("Die Bürodatenbank ist nicht erreichbar. Ihre Eingaben bleiben erhalten und werden gebucht, "
                          "sobald sie wieder erreichbar ist.");
}

void BueroWaechter::lauschen() {
    delete m_notifier;
    m_notifier = nullptr;
    try {
        m_verbindung.ausfuehren(QStringLiteral("LISTEN ") + AENDERUNGSKANAL);
    } catch (const AppError &) {
        verloren();
        return;
    }
    // The socket may be a new one after connecting again.
    m_notifier = new QSocketNotifier(m_verbindung.socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BueroWaechter::lesen);
}

void BueroWaechter::lesen() {
    const QList<PgNachricht> nachrichten = m_verbindung.nachrichten();
    for (const PgNachricht &n : nachrichten)
        emit geaendert(n.text.left(64));
    if (!m_verbindung.verbunden())
        verloren();
}

bool BueroWaechter::pruefen() {
    if (m_erreichbar && m_notifier) {
        try {
            m_verbindung.ausfuehren(QStringLiteral("SELECT 1"));
            lesen();
            return true;
        } catch (const AppError &) {
            // lost: below
        }
    }
    verloren();
    versuchen();
    return m_erreichbar;
}

void BueroWaechter::verloren() {
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (!m_wiederholen.isActive())
        m_wiederholen.start();
    if (m_erreichbar) {
        m_erreichbar = false;
        emit verbindungVerloren();
    }
}

void BueroWaechter::versuchen() {
    if (!m_verbindung.wiederverbinden())
        return;
    m_wiederholen.stop();
    lauschen();
    if (m_notifier && !m_erreichbar) {
        m_erreichbar = true;
        emit verbindungZurueck();
    }
}

} // namespace buero
