#pragma once
// "Betreuung beenden..." driven through its dialog in the window tests.
#include <gtest/gtest.h>

#include "app/amtsendedialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Triggers the menu entry `beenden`, chooses `grund` and types `ende` into the dialog and
// confirms; false when no dialog was asked.
inline bool betreuungImFensterBeenden(QAction *beenden, AmtsendeGrund grund, const QString &ende) {
    bool gefragt = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<BetreuungBeendenDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        gefragt = true;
        d->ComboBoxGrund->setCurrentIndex(d->ComboBoxGrund->findData(int(grund)));
        d->EditEnde->setText(ende);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    beenden->trigger();
    return gefragt;
}
