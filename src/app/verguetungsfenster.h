#pragma once
// The fee overview: every ward's billing quarters with amount and state (running,
// due, lapsing soon, lapsed, claimed, paid, facts missing), and the claim for the
// selected quarter of the current ward.
#include "store/verguetungsdaten.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataModule3;

class VerguetungsFenster : public QDialog {
    Q_OBJECT
public:
    explicit VerguetungsFenster(TDataModule3 &modul, QWidget *parent = nullptr);

    // Computes the rows again from the stored facts and claims.
    void aktualisieren();
    const QList<VerguetungsQuartalZeile> &zeilen() const { return m_zeilen; }

    QTableWidget *TabelleVerguetung = nullptr;
    QLabel *LabelVerguetung = nullptr;
    QPushButton *ButtonAntrag = nullptr;
    QPushButton *ButtonSchliessen = nullptr;
    QPushButton *ButtonBezahlt = nullptr;
    QPushButton *ButtonTabellen = nullptr;
    // The ward's bookings of the fee category whose amount equals the selected claim's
    // total; taking one marks the claim paid with its date and amount.
    QComboBox *ComboZahlung = nullptr;
    QPushButton *ButtonZahlung = nullptr;

    // The facts of the current ward and the guardian's Stufe rows, entered one by one.
    QTableWidget *TabelleAngaben = nullptr;
    QComboBox *ComboArt = nullptr;
    QDateEdit *EditAb = nullptr;
    QComboBox *ComboWert = nullptr;
    QLineEdit *EditGericht = nullptr;
    QLineEdit *EditAktenzeichen = nullptr;
    QPushButton *ButtonHinzufuegen = nullptr;
    QPushButton *ButtonEntfernen = nullptr;

private:
    void antragErstellen();
    void bezahltMarkieren();
    void zahlungenAnbieten();
    void zahlungUebernehmen();
    void angabenZeigen();
    void werteFuerArt();
    void angabeHinzufuegen();
    void angabeEntfernen();

    QList<VerguetungsAngabe> m_angaben; // rows of TabelleAngaben
    QList<akte::Buchung> m_zahlungen;   // entries of ComboZahlung

    TDataModule3 &m_modul;
    QList<VerguetungsQuartalZeile> m_zeilen;
};

// The fee tables in use: flat fees, supplements and hourly rates, every amount with its
// validity and source; a changed amount is kept in the guardian's own table file with
// the change as its source (claims written keep their amounts).
class VerguetungsTabellenDialog : public QDialog {
    Q_OBJECT
public:
    explicit VerguetungsTabellenDialog(QWidget *parent = nullptr);
    // Reads the amounts back and keeps them; false (with a message) for a cell that is
    // no amount.
    bool speichern();

    QTableWidget *TabelleBetraege = nullptr;
    QPushButton *ButtonSpeichern = nullptr;

private:
    // What a row of TabelleBetraege shows: a flat-fee row (four amounts), a supplement
    // or an hourly rate (one amount each).
    struct Zeile {
        enum Art { Pauschale, Zuschlag, Stundensatz } art;
        size_t i, j;
    };
    akte::VerguetungsTabellen m_tabellen;
    std::vector<Zeile> m_zeilen;
};

// Opens the overview beside the main window (one at a time).
void VerguetungsFensterZeigen(TDataModule3 &modul, QWidget *parent);
