// The item model over the records a dataset shows.
#include "dataset/datasetmodel.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

using namespace enginetest;

namespace {

// Each test gets a fresh fixture. It declares six fields on one dataset, loads three bookings into
// it, and links the dataset through a DataSource to the model under test.
class Model : public ::testing::Test {
protected:
    void SetUp() override {
        // The fields exist before the packet loads. The model shows only the visible,
        // non-aggregate ones, in creation order: ID, Art, Einnahme, Text. RechnungID is hidden and
        // Summe is an aggregate.
        id = new Field(&ds, "ID", FieldType::AutoInc);
        art = new Field(&ds, "Art", FieldType::String, 20);
        art->setDisplayLabel("Buchungsart");
        art->setDisplayWidth(30);
        in = new Field(&ds, "Einnahme", FieldType::Float);
        in->setCurrency(true);
        hidden = new Field(&ds, "RechnungID", FieldType::Integer);
        hidden->setVisible(false);
        label = new Field(&ds, "Text", FieldType::String, 40, FieldKind::Calculated);
        total = new Field(&ds, "Summe", FieldType::Float, 0, FieldKind::Aggregate);
        // The calculated Text is Art plus "!", so booking 3 ("Müll") shows "Müll!".
        ds.onCalcFields = [this](Dataset &) { label->setValue(art->asString() + "!"); };
        // Booking 2 has a null Einnahme, so its cell displays "". The RechnungID values are 17, 3
        // and 17, so the filter later in the tests keeps two rows.
        ds.loadFromPacket(packet(bookingDefs(), {booking(1, 17, QDate(2025, 1, 2), "Miete", 1234.5, {}),
                                                 booking(2, 3, QDate(2025, 1, 3), "Rente", {}, 7.0),
                                                 booking(3, 17, QDate(2025, 1, 4), "Müll", 2.0, {})}));
        source.setDataSet(&ds);
        model = new DatasetModel(&source);
        // Checks every change the model announces against Qt's model contract.
        tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester is deleted before the model it watches, so it never checks a model that is
    // already gone.
    void TearDown() override {
        delete tester;
        delete model;
    }

    Dataset ds{nullptr, "cdsBuchgProtok"};
    DataSource source{nullptr, "dsBuchgProtok"};
    DatasetModel *model = nullptr;
    QAbstractItemModelTester *tester = nullptr;
    Field *id, *art, *in, *hidden, *label, *total;
};

TEST_F(Model, RowsColumnsAndData) {
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 4); // visible, not aggregate: ID, Art, Einnahme, Text
    EXPECT_EQ(model->fieldAt(3), label);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Buchungsart");
    // WidthRole returns the field's display width, 30, not its size of 20.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, DatasetModel::WidthRole).toInt(), 30);
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), "1.234,50 €");
    EXPECT_EQ(model->data(model->index(0, 2), Qt::EditRole), QVariant(1234.5));
    EXPECT_EQ(model->data(model->index(1, 2), Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model->data(model->index(2, 3), Qt::DisplayRole).toString(), "Müll!");
    EXPECT_TRUE(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // recNo counts from 1, and the cursor stays on the first record while every row is read.
    EXPECT_EQ(ds.recNo(), 1); // reading rows does not move the cursor
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable); // auto-increment
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable); // calculated

    // Each entry gives a field name, a header, a width and a flag. A name that matches no field
    // ("Nix") still takes a column, but its cells hold no value.
    model->setColumns({{"Art", "Was", 5, true}, {"Nix", {}, 0, false}});
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Was");
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::DisplayRole).isValid());
}

TEST_F(Model, FollowsTheDataset) {
    int resets = 0, changes = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // Moving the cursor is reported as dataChanged, never as a reset.
    ds.next();
    EXPECT_EQ(model->currentRow(), 1);
    EXPECT_EQ(resets, 0);
    EXPECT_GE(changes, 1);
    // Only bookings 1 and 3 match. Switching the filtered view on resets the model once.
    ds.setFilter("RechnungID = 17");
    ds.setFiltered(true);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->rowCount(), 2);
    ds.append(); // the new row shows while it is inserted
    EXPECT_EQ(model->rowCount(), 3);
    // The appended row sits after the two filtered rows, at model row 2. Cancelling removes it
    // again.
    EXPECT_EQ(model->currentRow(), 2);
    ds.cancel();
    EXPECT_EQ(model->rowCount(), 2);
    // A closed dataset leaves the model with no rows.
    ds.close();
    EXPECT_EQ(model->rowCount(), 0);
}

// The grid writes through the field; the model shows the record being edited, its
// calculated fields computed again, and keeps showing it once posted.
TEST_F(Model, ShowsTheRecordBeingEditedWithItsCalculatedFields) {
    // recNo 3 is booking "Müll", which is model row 2.
    ds.setRecNo(3);
    ds.edit();
    int changes = 0;
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    art->setValue("Strom");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(model->data(model->index(2, 1), Qt::DisplayRole).toString(), "Strom");
    EXPECT_EQ(model->data(model->index(2, 3), Qt::DisplayRole).toString(), "Strom!");
    // Rows that are not being edited keep their own calculated values.
    EXPECT_EQ(model->data(model->index(0, 3), Qt::DisplayRole).toString(), "Miete!");
    ds.first(); // leaving the record posts it
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(model->data(model->index(2, 1), Qt::DisplayRole).toString(), "Strom");
    EXPECT_EQ(model->data(model->index(2, 3), Qt::DisplayRole).toString(), "Strom!");
}

} // namespace
