#pragma once
// The preview of a bank statement before its entries become bookings: every entry
// with a tick, entries already in the protocol and pending ones unticked, and a
// notice when the account belongs to another ward or to none.
#include <QDialog>

class KontoauszugModell;
struct KontoauszugVorschau;
class QLabel;
class QPushButton;
class QTableView;

class KontoauszugDialog : public QDialog {
    Q_OBJECT
public:
    // Result besides Accepted and Rejected: the guardian wants to switch to the ward
    // that owns the account (andererBetreuter()).
    static constexpr int Wechseln = 2;

    // `betreuter` and `andererName` are the names shown for the current ward and for
    // the ward that owns the account (empty when there is none).
    KontoauszugDialog(KontoauszugVorschau vorschau, const QString &betreuter, const QString &andererName,
                      QWidget *parent = nullptr);
    ~KontoauszugDialog() override;

    const KontoauszugVorschau &vorschau() const;
    int andererBetreuter() const;

    QTableView *TabelleKontoauszug = nullptr;
    QLabel *LabelKontoauszug = nullptr;
    QLabel *LabelKontoHinweis = nullptr;
    QLabel *LabelAuswahl = nullptr;
    QPushButton *ButtonBetreutenWechseln = nullptr;
    QPushButton *ButtonAlleAuswaehlen = nullptr;
    QPushButton *ButtonKeineAuswaehlen = nullptr;
    QPushButton *ButtonImportieren = nullptr;
    QPushButton *ButtonAbbrechen = nullptr;

private:
    void auswahlZeigen();
    KontoauszugModell *m_modell = nullptr;
};
