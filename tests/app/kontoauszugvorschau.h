#pragma once
// The statement preview of the window tests, driven while its dialog runs.
#include <gtest/gtest.h>

#include "app/kontoauszugdialog.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `schritt` on the preview once it is open (a progress bar may come first).
inline void beiVorschau(std::function<void(KontoauszugDialog *)> schritt, int versuche = 500) {
    QTimer::singleShot(10, [schritt, versuche] {
        auto *d = qobject_cast<KontoauszugDialog *>(QApplication::activeModalWidget());
        if (!d && versuche > 0)
            return beiVorschau(schritt, versuche - 1);
        ASSERT_NE(d, nullptr);
        schritt(d);
    });
}
