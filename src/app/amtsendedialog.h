#pragma once
// "Betreuung beenden...": the main window's entry in the ward menu, the dialog that
// asks for the reason and the date, and the message with the outcome.
#include "akte/amtsende.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class TDataModule3;
class TForm4;

struct AmtsendeErgebnis {
    bool beendet = false;
    QStringList dokumente; // the ODT files written
    QString meldung;       // German: what was done and where the files are, or why not
};

// The end of the office of the current ward: checks, writes the documents of the
// reason (OpenDocument in the documents folder, the PDF/A beside them when the profile
// asks for it), marks the case and calls `fertig` once the PDFs are made (or could not
// be made); a refusal calls it at once. Shows nothing itself.
void BetreuungBeenden(TDataModule3 &modul, AmtsendeGrund grund, QDate ende,
                      const std::function<void(const AmtsendeErgebnis &)> &fertig);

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
