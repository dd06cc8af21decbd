#pragma once
// The audit trail of one ward in the office mode: who changed what, when, with the
// values before and after; "Exportieren..." writes it into a file for an audit.
#include "buero/buchen.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;

class AenderungsProtokollDialog : public QDialog {
    Q_OBJECT
public:
    // `exportieren` writes the trail into the chosen file and returns the rows written
    // (AppError on failure); `vorschlag` is the proposed file name.
    AenderungsProtokollDialog(const QString &betreuter, const QList<buero::ProtokollEintrag> &eintraege,
                              std::function<int(const QString &)> exportieren, const QString &vorschlag,
                              QWidget *parent = nullptr);

    void ExportierenClick();

    QTableWidget *TabelleProtokoll = nullptr;
    QPushButton *ButtonExportieren = nullptr;

private:
    std::function<int(const QString &)> m_exportieren;
    QString m_vorschlag;
};
