#include "zeitraumabfrage.h"

#include "dienste/services.h"
#include "platform/clock.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

bool ZeitraumErfragen(QWidget *parent, const QString &titel, QDate &von, QDate &bis) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("ZeitraumDialog"));
    d.setWindowTitle(titel);
    auto *form = new QFormLayout(&d);
    form->addRow(new QLabel(QStringLiteral("Die Gerichtsakte nennt keinen Berichtszeitraum. "
                                           "Für welchen Zeitraum soll abgerechnet werden?")));
    const QDate heute = clockToday();
    auto *vonEdit = new QDateEdit(von.isValid() ? von : QDate(heute.year() - 1, 1, 1));
    auto *bisEdit = new QDateEdit(bis.isValid() ? bis : QDate(heute.year() - 1, 12, 31));
    vonEdit->setObjectName(QStringLiteral("DateVon"));
    bisEdit->setObjectName(QStringLiteral("DateBis"));
    for (QDateEdit *e : {vonEdit, bisEdit}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    form->addRow(QStringLiteral("Von:"), vonEdit);
    form->addRow(QStringLiteral("Bis:"), bisEdit);
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(knoepfe);
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, [&] {
        if (bisEdit->date() < vonEdit->date()) {
            messages().showMessage(QStringLiteral("Das Ende des Zeitraums liegt vor seinem Beginn."));
            return;
        }
        d.accept();
    });
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return false;
    von = vonEdit->date();
    bis = bisEdit->date();
    return true;
}
