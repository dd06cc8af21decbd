#pragma once
// The searchable PDF/A of a scanned letter, made on this machine by ocrmypdf with
// Tesseract's German language data (a separate program, started in the background;
// the letters are a ward's health and money data, so they never leave the machine).
// The window never waits: the result comes through a callback on the user-interface
// thread; a recognition still running after the time limit is ended, and the user
// may end it sooner.
#include "basis/hintergrundende.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

struct TexterkennungErgebnis {
    bool ok = false;
    QByteArray pdfA; // the searchable PDF/A
    QString text;    // the recognised text
    QString grund;   // why there is none (German, one sentence)
};
using TexterkennungFertig = std::function<void(const TexterkennungErgebnis &)>;

// The program looked for on the PATH; empty when it is not installed.
QString TexterkennungProgramm();
// What to install when it is missing (German).
QString TexterkennungFehltHinweis();

// The time after which a running recognition is ended.
int TexterkennungZeitlimitMs();
void setTexterkennungZeitlimitForTesting(std::optional<int> ms);

// One recognition. Owned by the application object, removed after it reported.
class HintergrundProzess;
struct ProzessAusgang;

class Texterkennung : public QObject {
public:
    // Starts recognising `inhalt` (PDF, JPEG or PNG) and calls `fertig` once: with the
    // PDF/A and its text, or with the reason there is none. Without the program,
    // without a working folder or for another kind of file `fertig` is called before
    // this returns (and nullptr is returned).
    static Texterkennung *starte(const QByteArray &inhalt, TexterkennungFertig fertig);
    // Ends the recognition; `fertig` hears "abgebrochen".
    void abbrechen();
    ~Texterkennung() override;

private:
    explicit Texterkennung(TexterkennungFertig fertig);
    bool los(const QByteArray &inhalt, QString &grund);
    void beendet(const ProzessAusgang &ausgang);
    void melde(TexterkennungErgebnis ergebnis);

    TexterkennungFertig m_fertig;
    QTemporaryDir m_arbeit;
    QPointer<HintergrundProzess> m_lauf;
    bool m_gemeldet = false;
    // Ending the program ends the recognition unreported.
    HintergrundAnmeldung m_ende{[this] { delete this; }};
};
