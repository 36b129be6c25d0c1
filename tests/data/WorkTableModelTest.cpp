// The data grid's model over the working table: what it shows, edits that go
// into the table only, and the group read from the grid's selection.
#include <QAbstractItemModelTester>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <string>

#include "data/WorkTableModel.h"

using namespace vorn;
using namespace vorn::ui;

namespace {

// Row r holds "p" followed by r and the age 20 + r, so row 2 is "p2", 22. The pointer is shared,
// so a test can hand the table to a model and still look into it.
std::shared_ptr<WorkTable> SmallTable(int rows) {
  auto table = std::make_shared<WorkTable>(std::vector<FieldDef>{{"NOME", 'C', 10, 0}, {"IDADE", 'N', 3, 0}});
  for (int r = 1; r <= rows; ++r) table->AppendRow({"p" + std::to_string(r), std::to_string(20 + r)});
  return table;
}

}  // namespace

class WorkTableModelTest : public QObject {
  Q_OBJECT

 private slots:
  void workTableModelEditsTheTable();
  void dbGridSelectedRows();
};

void WorkTableModelTest::workTableModelEditsTheTable() {
  auto table = SmallTable(3);
  WorkTableModel model;
  // Attached before the first SetTable, so the checks on the model's signals and indexes also run
  // while tables are swapped, null included.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(model.rowCount(), 0);
  model.SetTable(table);
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.columnCount(), 2);
  QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("IDADE"));
  QCOMPARE(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
  QCOMPARE(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("p2"));

  QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QVERIFY(model.setData(model.index(1, 0), QString::fromUtf8("João"), Qt::EditRole));
  QCOMPARE(changed.count(), 1);
  // The table holds cp1252, where ã is the one byte E3; the model converts on the way in and back.
  QCOMPARE(table->Value(0, 2), std::string("Jo\xe3o"));
  QCOMPARE(table->Value(0, 1), std::string("p1"));
  QCOMPARE(model.data(model.index(1, 0), Qt::EditRole).toString(), QString::fromUtf8("João"));

  model.SetReadOnly(true);
  QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
  // A caller can reach setData without asking flags, so it must refuse by itself.
  QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x"), Qt::EditRole));
  QCOMPARE(table->Value(0, 1), std::string("p1"));

  model.SetTable(nullptr);
  QCOMPARE(model.rowCount(), 0);
  QCOMPARE(model.columnCount(), 0);
}

void WorkTableModelTest::dbGridSelectedRows() {
  WorkTableModel model;
  model.SetTable(SmallTable(10));
  QTableView view;
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::MultiSelection);

  VectI rows{2, 9, 10};
  DBGridSelectedRows(view, rows);  // nothing selected: the old group stays
  QCOMPARE(rows, (VectI{2, 9, 10}));

  // Row numbers 3, 7, 5 picked in that order, one of them by a single cell.
  auto* selection = view.selectionModel();
  selection->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(model.index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Without the Rows flag this selects one cell, which selectedRows() does not count: hence 2
  // there but three rows in the group.
  selection->select(model.index(4, 1), QItemSelectionModel::Select);
  // The vector's first element is its count, here 9; a result of three rows must leave none of the
  // old ones behind.
  rows = VectI{9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  DBGridSelectedRows(view, rows);
  QCOMPARE(rows, MakeVectI({3, 5, 7}));
  // select() leaves the current index alone, so the call above moved it: to row number 7, the
  // group's highest, not 5, the last picked.
  QCOMPARE(view.currentIndex().row(), 6);
  QCOMPARE(selection->selectedRows().size(), 2);  // the selection itself is untouched
}

QTEST_MAIN(WorkTableModelTest)
#include "WorkTableModelTest.moc"
