#pragma once
// Watches one connection to the office database in the event loop: hands on the
// server's change notices, notices when the server is lost and connects again
// (listening again) once it is back. The program shows the loss in its status bar
// and keeps what the user typed in memory meanwhile.
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace buero {

class PgVerbindung;

class BueroWaechter : public QObject {
    Q_OBJECT
public:
    // `verbindung` must outlive the watcher. `pruefMs`: how often a lost server is tried again.
    explicit BueroWaechter(PgVerbindung &verbindung, int pruefMs = 1000, QObject *parent = nullptr);
    ~BueroWaechter() override;

    bool erreichbar() const { return m_erreichbar; }
    // Asks the server whether it is there; when it is not, reports the loss (and tries
    // again as usual); when it was lost, connects again at once and reports its return.
    // Also hands on notices that arrived during other statements on the connection.
    bool pruefen();
    // Hands on the notices that arrived during other statements on the connection.
    void abholen() { lesen(); }
    // The status bar's text while the server is lost.
    static QString verlorenText();

signals:
    // Something of `tabelle` may have changed: a hint only, as anyone may send it; what
    // changed is read through this person's own rows.
    void geaendert(const QString &tabelle);
    void verbindungVerloren();
    void verbindungZurueck();

private:
    void lauschen();
    void lesen();
    void verloren();
    void versuchen();

    PgVerbindung &m_verbindung;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_wiederholen;
    bool m_erreichbar = true;
};

} // namespace buero
