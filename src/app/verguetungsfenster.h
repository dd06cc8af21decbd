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
    void angabenZeigen();
    void werteFuerArt();
    void angabeHinzufuegen();
    void angabeEntfernen();

    QList<VerguetungsAngabe> m_angaben; // rows of TabelleAngaben

    TDataModule3 &m_modul;
    QList<VerguetungsQuartalZeile> m_zeilen;
};

// The fee tables in use, every amount with its table's validity and source; changed
// amounts are kept in the guardian's own table file (claims written keep theirs).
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
    akte::VerguetungsTabellen m_tabellen;
};

// Opens the overview beside the main window (one at a time).
void VerguetungsFensterZeigen(TDataModule3 &modul, QWidget *parent);
