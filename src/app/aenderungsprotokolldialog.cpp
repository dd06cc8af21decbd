/*
 * Shows one ward's change-log entries in a read-only table and hands exporting to a callback
 * supplied by the caller. The constructor fills the table once from the entries it is given and
 * keeps only the callback and the proposed file name. ExportierenClick asks for a target file with
 * that name proposed, passes the path to the callback and reports the row count it returns. Any
 * std::exception raised while asking or exporting ends in an error message instead.
 */
#include "aenderungsprotokolldialog.h"

#include "speicherort.h"
#include "basis/apperror.h"
#include "buero/protokollexport.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

AenderungsProtokollDialog::AenderungsProtokollDialog(const QString &betreuter, const QList<buero::ProtokollEintrag> &eintraege,
                                                     std::function<int(const QString &)> exportieren,
                                                     const QString &vorschlag, QWidget *parent)
    : QDialog(parent), m_exportieren(std::move(exportieren)), m_vorschlag(vorschlag) {
    setObjectName(QStringLiteral("AenderungsProtokollDialog"));
    setWindowTitle(QStringLiteral("Änderungsprotokoll – ") + betreuter);
    auto *layout = new QVBoxLayout(this);
    // The heading depends only on the list passed in: an empty list gives the fixed "no change"
    // text, and three entries give "3 Änderungen, die älteste zuerst.". The rows keep the order of
    // the list, because nothing here sorts them.
    auto *kopf = new QLabel(eintraege.isEmpty() ? QStringLiteral("Für diesen Betreuten ist keine Änderung verzeichnet.")
                                                : QStringLiteral("%1 Änderungen, die älteste zuerst.").arg(eintraege.size()),
                            this);
    kopf->setObjectName(QStringLiteral("LabelProtokoll"));
    layout->addWidget(kopf);

    // The table has one row per entry and six columns, which must match the six header labels and
    // the six cells built for each row below.
    TabelleProtokoll = new QTableWidget(int(eintraege.size()), 6, this);
    TabelleProtokoll->setObjectName(QStringLiteral("TabelleProtokoll"));
    TabelleProtokoll->setHorizontalHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Person"), QStringLiteral("Tabelle"),
                                                 QStringLiteral("Art"), QStringLiteral("Vorher"), QStringLiteral("Nachher")});
    TabelleProtokoll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabelleProtokoll->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabelleProtokoll->verticalHeader()->hide();
    for (int z = 0; z < eintraege.size(); ++z) {
        const buero::ProtokollEintrag &e = eintraege[z];
        const QStringList zellen{e.zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), e.person, e.tabelle,
                                 buero::protokollArtText(e.art), e.alt, e.neu};
        for (int s = 0; s < zellen.size(); ++s) {
            auto *zelle = new QTableWidgetItem(zellen[s]);
            zelle->setToolTip(zellen[s]); // the old and new values are long
            TabelleProtokoll->setItem(z, s, zelle);
        }
    }
    // Columns are first sized to their content. Then "Vorher" and "Nachher" (columns 4 and 5) are
    // capped at 320 pixels, so a column that would be 500 wide becomes 320 and one of 200 stays
    // 200. The full text stays readable in each cell's tooltip.
    TabelleProtokoll->resizeColumnsToContents();
    for (int s : {4, 5})
        TabelleProtokoll->setColumnWidth(s, std::min(TabelleProtokoll->columnWidth(s), 320));
    layout->addWidget(TabelleProtokoll, 1);

    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Close, this);
    knoepfe->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    ButtonExportieren = knoepfe->addButton(QStringLiteral("Exportieren..."), QDialogButtonBox::ActionRole);
    ButtonExportieren->setObjectName(QStringLiteral("ButtonExportieren"));
    // Not auto-default, so pressing Enter in the dialog does not start an export.
    ButtonExportieren->setAutoDefault(false);
    connect(ButtonExportieren, &QPushButton::clicked, this, &AenderungsProtokollDialog::ExportierenClick);
    // Only the box's rejected signal is wired: the Close button has the reject role, so it closes
    // the dialog through reject().
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(knoepfe);
    resize(960, 520);
}

void AenderungsProtokollDialog::ExportierenClick() {
    FileDialogRequest r;
    r.title = QStringLiteral("Änderungsprotokoll exportieren");
    r.filter = QStringLiteral("CSV-Datei (*.csv);;Alle Dateien (*)");
    r.defaultExtension = QStringLiteral("csv");
    r.proposedName = m_vorschlag;
    try {
        const QString datei = SpeicherortErfragen(r);
        // An empty path means the file question was cancelled: nothing is exported and no message
        // is shown.
        if (datei.isEmpty())
            return;
        // The callback does the writing and returns the number of rows written, which goes into
        // the success message. An exception from it skips that message and is reported by the
        // handler below.
        const int n = m_exportieren(datei);
        messages().showMessage(QStringLiteral("Das Änderungsprotokoll (%1 Einträge) wurde gespeichert:\n%2")
                                   .arg(n)
                                   .arg(QDir::toNativeSeparators(datei)));
    } catch (const std::exception &e) {
        messages().showError(QStringLiteral("Das Änderungsprotokoll konnte nicht exportiert werden:\n\n") + failureText(e));
    }
}
