#pragma once
// The fee overview: every ward's billing quarters with amount and state (running,
// due, lapsing soon, lapsed, claimed, paid, facts missing), and the claim for the
// selected quarter of the current ward.
#include "store/verguetungsdaten.h"

#include <QDialog>
#include <QList>

class QLabel;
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

private:
    void antragErstellen();

    TDataModule3 &m_modul;
    QList<VerguetungsQuartalZeile> m_zeilen;
};

// Opens the overview beside the main window (one at a time).
void VerguetungsFensterZeigen(TDataModule3 &modul, QWidget *parent);
