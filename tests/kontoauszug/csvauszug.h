// A CSV statement read as the program reads a chosen file.
#pragma once

#include "kontoauszug/kontoauszug.h"
#include "testsupport.h"

#include <gtest/gtest.h>

inline Kontoauszug csvAuszug(const QByteArray &csv, const QString &name = QStringLiteral("auszug.csv")) {
    const QString datei = testsupport::freshDir(QStringLiteral("csv")) + QLatin1Char('/') + name;
    testsupport::writeAll(datei, csv);
    const QList<Kontoauszug> a = KontoauszugLesen(datei);
    EXPECT_EQ(a.size(), 1) << datei.toStdString();
    return a.value(0);
}
