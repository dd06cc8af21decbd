#pragma once
// An outside program run in the background for the windows: never waited for on the
// user-interface thread, ended (with every process it started) after a time limit or
// when the user cancels, and reported once through a callback.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

struct ProzessAusgang {
    enum class Art { Beendet, NichtGestartet, Zeitlimit, Abgebrochen };
    Art art = Art::Beendet;
    int code = -1;         // the exit code when it ended normally
    QByteArray ausgabe;       // the first 64 KB of what it wrote to stdout
    QByteArray fehlerausgabe; // the last part of what it wrote to stderr
};
using ProzessFertig = std::function<void(const ProzessAusgang &)>;

class HintergrundProzess : public QObject {
public:
    // Starts `programm` with `argumente` in `ordner`, with `umgebung` (name → value)
    // set over the environment it inherits; `fertig` is called once on the
    // user-interface thread. The object belongs to `eltern` and goes after reporting.
    static HintergrundProzess *starte(QObject *eltern, const QString &programm, const QStringList &argumente,
                                      const QString &ordner, int zeitlimitMs, ProzessFertig fertig,
                                      const QHash<QString, QString> &umgebung = {});
    // Ends the program; `fertig` hears Abgebrochen.
    void abbrechen();
    ~HintergrundProzess() override;

private:
    HintergrundProzess(QObject *eltern, ProzessFertig fertig);
    void melde(ProzessAusgang::Art art, int code = -1);
    void beende();

    ProzessFertig m_fertig;
    QProcess *m_prozess = nullptr;
    QTimer m_zeitlimit;
    QByteArray m_ausgabe, m_fehlerausgabe;
    bool m_zeitUeberschritten = false, m_abgebrochen = false, m_gemeldet = false;
};
