#pragma once
// A small wards-like dataset for the control tests, with one field of each kind
// the controls meet.
#include "dataset/dataset.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

struct TestRecord {
    QString name;
    QVariant betrag; // Currency
    QVariant datum;  // Date
    QVariant aktiv;  // Boolean
    QVariant flag;   // Integer
};

class TestData {
public:
    Dataset ds{nullptr, QStringLiteral("cdsTest")};
    DataSource src{nullptr, QStringLiteral("dsTest")};
    Field *id = new Field(&ds, QStringLiteral("ID"), FieldType::AutoInc, 0, FieldKind::Data, QStringLiteral("cdsTestID"));
    Field *name = new Field(&ds, QStringLiteral("Nachname"), FieldType::String, 20);
    Field *betrag = new Field(&ds, QStringLiteral("Betrag"), FieldType::Currency);
    Field *datum = new Field(&ds, QStringLiteral("Datum"), FieldType::Date);
    Field *aktiv = new Field(&ds, QStringLiteral("Aktiv"), FieldType::Boolean);
    Field *flag = new Field(&ds, QStringLiteral("Flag"), FieldType::Integer);
    Field *notiz = new Field(&ds, QStringLiteral("Notiz"), FieldType::Memo);
    Field *fest = new Field(&ds, QStringLiteral("Fest"), FieldType::String, 10);

    explicit TestData(const QList<TestRecord> &records = {}) {
        betrag->setCurrency(true);
        fest->setReadOnly(true);
        ds.createDataSet();
        for (const TestRecord &r : records) {
            ds.append();
            name->setValue(r.name);
            betrag->setValue(r.betrag);
            datum->setValue(r.datum);
            aktiv->setValue(r.aktiv);
            flag->setValue(r.flag);
            ds.post();
        }
        ds.first();
        src.setDataSet(&ds);
    }
};

inline QList<TestRecord> threeWards() {
    return {{QStringLiteral("Schmidt"), 1234.5, QDate(2026, 2, 1), true, 1},
            {QStringLiteral("Müller"), 10.0, QDate(2025, 12, 24), false, 0},
            {QStringLiteral("Meier"), QVariant(), QVariant(), QVariant(), QVariant()}};
}

// A shown, active top-level window, so that focus changes happen as on a desktop.
class TestWindow : public QWidget {
public:
    TestWindow() { new QVBoxLayout(this); }
    template <class W>
    W *add(W *w) {
        layout()->addWidget(w);
        return w;
    }
    void showActive() {
        show();
        activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QApplication::setActiveWindow(this);
#endif
        QApplication::processEvents();
    }
};
