#pragma once
// One page from an attached scanner, through SANE's "scanimage" (a separate program,
// in the background with a time limit; the user may cancel). Without scanner the
// result says how a scan gets in otherwise.
#include "basis/hintergrundende.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class HintergrundProzess;
struct ProzessAusgang;

struct ScanErgebnis {
    bool ok = false;
    QByteArray png; // the page, 300 dpi, grey
    QString grund;  // why there is none (German)
};
using ScanFertig = std::function<void(const ScanErgebnis &)>;

// The first device of a listing of "scanimage -L" ("device `xyz' is a …"); empty for none.
QString ErsterScanner(const QString &liste);

class Scan : public QObject {
public:
    // Looks for a scanner and scans one page with the first; `fertig` is called once.
    // Without "scanimage" it is called before this returns (and nullptr is returned).
    static Scan *starte(ScanFertig fertig);
    void abbrechen();
    ~Scan() override;

private:
    explicit Scan(ScanFertig fertig);
    void gefunden(const ProzessAusgang &a);
    void gescannt(const ProzessAusgang &a);
    void melde(const ScanErgebnis &e);
    bool abgebrochenOderZuLang(const ProzessAusgang &a);

    ScanFertig m_fertig;
    QTemporaryDir m_arbeit;
    QPointer<HintergrundProzess> m_lauf;
    QString m_programm;
    bool m_gemeldet = false;
    // Ending the program ends the scan unreported.
    HintergrundAnmeldung m_ende{[this] { delete this; }};
};
