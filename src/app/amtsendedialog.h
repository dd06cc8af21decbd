#pragma once
// "Betreuung beenden...": the main window's entry in the ward menu, the dialog that
// asks for the reason and the date, and the message with the outcome.
#include <QDate>
#include <QDialog>

#include "finance/amtsende.h"

class QComboBox;
class QLineEdit;
class TForm4;

class BetreuungBeendenDialog : public QDialog {
    Q_OBJECT
public:
    BetreuungBeendenDialog(const QString &name, QWidget *parent = nullptr);
    AmtsendeGrund grund() const;
    QDate ende() const;
    void accept() override; // refuses a text that is no date

    QComboBox *ComboBoxGrund = nullptr;
    QLineEdit *EditEnde = nullptr;
};

// The entry "Betreuung beenden..." in the menu "Betreuung" (made when missing).
void BetreuungBeendenEintragEinrichten(TForm4 *form);
// The command of the entry: refuses an ended ward, asks, runs and shows the outcome.
void BetreuungBeendenClick(TForm4 *form);
