#pragma once
// The ledger's controls below the booking protocol's fields: the ward's account and
// the category of the current booking, the transfer mark, and its receipt files. They
// follow the protocol's cursor and write through the ledger's commands; this is where
// the guardian is asked and told.
#include "store/datamodule.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class BuchungsZuordnungLeiste : public QWidget {
    Q_OBJECT
public:
    explicit BuchungsZuordnungLeiste(TDataModule3 *modul, QWidget *parent = nullptr);
    ~BuchungsZuordnungLeiste() override;

    // Shows what the ledger keeps for the booking the protocol's cursor is on.
    void zeigen();

    // The guardian's actions, as the controls run them.
    void kontoWaehlen(int kontoId);
    void kategorieWaehlen(const QString &name);
    void umbuchungSetzen(bool an);
    void belegHinzufuegen();
    void belegOeffnen();
    void belegEntfernen();

    QComboBox *ComboBuchungKonto = nullptr;
    QComboBox *ComboBuchungKategorie = nullptr;
    QCheckBox *CheckBuchungUmbuchung = nullptr;
    QComboBox *ComboBuchungBelege = nullptr;
    QPushButton *ButtonBelegHinzufuegen = nullptr;
    QPushButton *ButtonBelegOeffnen = nullptr;
    QPushButton *ButtonBelegEntfernen = nullptr;
    QLabel *LabelBuchungHinweis = nullptr;

private:
    // Asked before a booking is deleted: its receipts, its ledger row, the cash book.
    void buchungWirdGeloescht();
    bool zuordnen(int kontoId, const QString &kategorie, bool umbuchung);
    int m_buchungId = 0;
    // A new booking being entered: the stored IDs when it began, so that the booking
    // it became is known when it is posted.
    bool m_neueBuchung = false;
    QSet<int> m_idsVorher;
    // The module may go before the window (at the end of the program, in tests).
    QPointer<TDataModule3> m_modul;
};
