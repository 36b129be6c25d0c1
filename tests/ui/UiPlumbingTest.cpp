// The shared window plumbing: text crossing, prompts and the error box, the
// grid model, list boxes, clipboard text and the message window.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QtTest>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "core/StringGrid.h"
#include "ui/BarChart.h"
#include "ui/F_mens.h"
#include "ui/GridModel.h"
#include "ui/ListBoxes.h"
#include "ui/PictureMenu.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn;
using namespace vorn::ui;

namespace {

// Renders "<column letter><row number>" for a band of rows.
class LetterRows : public GridRows {
 public:
  std::string Cell(int col, int row) const override {
    return std::string(1, char('a' + col % 26)) + std::to_string(row + 1);
  }
};

// Three texts in a row of any width: "r<row number>" in column 0, "x" in
// column 2 and "z" in column 3 + row % 4; every other cell is empty.
class SparseRows : public GridRows {
 public:
  std::string Cell(int col, int row) const override {
    if (col == 0) return "r" + std::to_string(row + 1);
    if (col == 2) return "x";
    if (col == 3 + row % 4) return "z";
    return {};
  }
};

QStringList Entries(const QListWidget& list) {
  QStringList texts;
  for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
  return texts;
}

// A 4 × 4 grid: titles in row 0, "<col><row>" below; rows 1..2 selected.
StringGrid ClipboardGrid() {
  StringGrid grid(3, 4, 1, 1);
  const char* titles[] = {"A", "B", "C"};
  for (int c = 0; c < 3; ++c) {
    grid.SetCell(c, 0, titles[c]);
    for (int r = 1; r < 4; ++r) grid.SetCell(c, r, std::string(1, char('a' + c)) + std::to_string(r));
  }
  grid.SetSelection(GridRect{1, 1, 2, 2});
  return grid;
}

struct DialogSeen {
  int width = 0;
  int b1Left = -1;
  int b2Left = -1;
  bool b2Hidden = false;
  int labelTop = -1;
  int labelRight = 0;
  QString title;
  QString b1Text, b2Text;
  bool hasIcon = false;
  bool escClosed = false;
};

// A scripted action that notes the window's geometry, then presses Esc and,
// when that did not close the window, clicks the given button.
std::function<int(QDialog&)> Inspect(DialogSeen& seen, bool pressEsc, int clickButton) {
  return [&seen, pressEsc, clickButton](QDialog& d) {
    auto& dialog = static_cast<TF_mens&>(d);
    seen.width = dialog.width();
    seen.b1Left = dialog.B_1->x();
    seen.b2Left = dialog.B_2->x();
    seen.b2Hidden = dialog.B_2->isHidden();
    seen.labelTop = dialog.Label_M->y();
    seen.labelRight = dialog.Label_M->x() + dialog.Label_M->width();
    seen.title = dialog.windowTitle();
    seen.b1Text = dialog.B_1->text();
    seen.b2Text = dialog.B_2->text();
    seen.hasIcon = !dialog.Imagem->pixmap().isNull();
    dialog.setResult(-1);
    if (pressEsc) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
      seen.escClosed = dialog.result() != -1;
      if (seen.escClosed) return dialog.result();
    }
    if (clickButton == 1) dialog.B_1->click();
    if (clickButton == 2) dialog.B_2->click();
    return dialog.result();
  };
}

}  // namespace

class UiPlumbingTest : public QObject {
  Q_OBJECT

 private slots:
  void textCrossing();
  void runHandlerShowsErrorsAndKeepsWhatWasDone_data();
  void runHandlerShowsErrorsAndKeepsWhatWasDone();
  void scriptedPromptsRunDry();
  void stringGridModelUnderTester();
  void stringGridModelOverAMillionRows();
  void stringGridViewSelectionAndLayout();
  void fixedColumnsStayInPlaceWhenScrolled();
  void columnsWidenToTheirTextsAndANewResultStartsAtItsFirstColumn();
  void longStepShowsItsProgressAndCancels();
  void picturesLeaveAsPngAndSvg();
  void listBoxFilling();
  void listBoxSelections();
  void gridClipboardText_data();
  void gridClipboardText();
  void copiesOfAWideGridStopAtTheLastTextOrAreRefused();
  void msgDialogShortMessage();
  void msgDialogLongAndMultiLineMessages();
  void msgDialogKindsAndButtons_data();
  void msgDialogKindsAndButtons();
  void dialogMessagesUsePlainWindow();
  void barChartTicksAreWholeCounts();
  void barChartLabelsKeepTheirValues();
};

void UiPlumbingTest::textCrossing() {
  QCOMPARE(ToQString("a\xe7\xe3o"), QString::fromUtf8("ação"));
  QCOMPARE(FromQString(QString::fromUtf8("ação")), std::string("a\xe7\xe3o"));
  QCOMPARE(ToQString("\xba"), QString::fromUtf8("º"));
  QCOMPARE(FromQString(QString::fromUtf8("º")), std::string("\xba"));
  QCOMPARE(ToQString("\x80"), QString::fromUtf8("€"));
  // Every byte survives the round trip, the five unassigned ones included.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  QCOMPARE(FromQString(ToQString(all)), all);
  // What cp1252 lacks becomes '?', one per character; a real SUB stays.
  QCOMPARE(FromQString(QString::fromUtf8("x中\U0001F600y")), std::string("x??y"));
  QCOMPARE(FromQString(QString::fromUtf8("\x1a中")), std::string("\x1a?"));
  QCOMPARE(PathFromQString(QStringLiteral("/tmp/a b.dbf")), std::string("/tmp/a b.dbf"));
}

void UiPlumbingTest::runHandlerShowsErrorsAndKeepsWhatWasDone_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("shown");
  QTest::newRow("VornError, cp1252 text") << 0 << QString::fromUtf8("Campo NOME: valor ação");
  QTest::newRow("std::exception") << 1 << QStringLiteral("plain failure");
  QTest::newRow("bad_alloc") << 2 << QStringLiteral("Not enough memory for this step");
  QTest::newRow("anything else") << 3 << QStringLiteral("Unexpected error");
}

void UiPlumbingTest::runHandlerShowsErrorsAndKeepsWhatWasDone() {
  QFETCH(int, kind);
  QFETCH(QString, shown);
  ScriptedPrompts prompts;
  int done = 0;
  RunHandler(prompts, nullptr, [&] {
    done = 1;
    switch (kind) {
      case 0:
        throw VornError("Campo NOME: valor a\xe7\xe3o");
      case 1:
        throw std::runtime_error("plain failure");
      case 2:
        throw std::bad_alloc();
      default:
        throw 42;
    }
  });
  QCOMPARE(done, 1);
  QCOMPARE(prompts.errors.size(), size_t(1));
  QCOMPARE(prompts.errors[0], shown);

  RunHandler(prompts, nullptr, [&] { done = 2; });
  QCOMPARE(done, 2);
  QCOMPARE(prompts.errors.size(), size_t(1));
}

void UiPlumbingTest::scriptedPromptsRunDry() {
  ScriptedPrompts prompts;
  prompts.openAnswers = {QStringLiteral("/a.dbf")};
  prompts.confirmAnswers = {true};
  QCOMPARE(prompts.OpenFileName(nullptr), QStringLiteral("/a.dbf"));
  QCOMPARE(prompts.OpenFileName(nullptr), QString());
  QCOMPARE(prompts.SaveFileName(nullptr, QStringLiteral("x.dot")), QString());
  QCOMPARE(prompts.saveSuggestions, std::vector<QString>{QStringLiteral("x.dot")});
  QVERIFY(prompts.Confirm(nullptr, QStringLiteral("q1")));
  QVERIFY(!prompts.Confirm(nullptr, QStringLiteral("q2")));
  QCOMPARE(prompts.confirmQuestions.size(), size_t(2));
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Chooser"));
  QCOMPARE(prompts.Exec(dialog), int(QDialog::Accepted));
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QVERIFY(!dialog.isVisible());
  QCOMPARE(prompts.dialogsShown, 1);
  QCOMPARE(prompts.dialogTitles, std::vector<QString>{QStringLiteral("Chooser")});
}

void UiPlumbingTest::stringGridModelUnderTester() {
  // The tester visits every cell, so the million rows come with few columns.
  StringGrid grid(3, 1'000'001, 1, 1);
  grid.SetRows(1, 1'000'000, std::make_shared<LetterRows>());
  StringGridModel model(grid);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QTableView view;
  BindGridView(view, model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.scrollToBottom();

  // A grid of another shape swapped in while the view shows the old one's
  // last rows: the view and the tester see one reset, never a half grid.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  StringGrid other(5, 11, 1, 1);
  other.SetRows(1, 10, std::make_shared<LetterRows>());
  model.SetGrid(other);
  QCOMPARE(resets.count(), 1);
  QCOMPARE(model.rowCount(), 10);
  QCOMPARE(model.columnCount(), 5);
  QCOMPARE(view.model()->index(9, 4).data().toString(), QStringLiteral("e10"));
  QVERIFY(!view.selectionModel()->hasSelection());
  QApplication::processEvents();
}

void UiPlumbingTest::stringGridModelOverAMillionRows() {
  constexpr int kRows = 1'000'000;
  constexpr int kCols = 3000;
  StringGrid grid(kCols, kRows + 1, 1, 1);
  for (int c = 0; c < kCols; ++c) grid.SetCell(c, 0, "T" + std::to_string(c));
  for (int c = 0; c < kCols; c += 2) grid.SetColWidth(c, 40 + c % 7);
  grid.SetFixedColor(colors::MoneyGreen);
  grid.SetColor(colors::Cream);
  grid.SetRows(1, kRows, std::make_shared<LetterRows>());

  StringGridModel model(grid);
  QCOMPARE(model.rowCount(), kRows);
  QCOMPARE(model.columnCount(), kCols);
  QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("T1"));
  QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("a1"));
  QCOMPARE(model.data(model.index(kRows - 1, 2), Qt::DisplayRole).toString(), QStringLiteral("c1000000"));
  QCOMPARE(model.data(model.index(5, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xDC, 0xC0));
  QCOMPARE(model.data(model.index(5, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFB, 0xF0));

  // Bound and shown: widths of the non-default columns only, the rest by the
  // header's default; the view draws without asking for every row.
  QTableView view;
  view.resize(600, 400);
  BindGridView(view, model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.scrollToBottom();
  QCoreApplication::processEvents();
  // The row labels widen to the labels of the first rows, which are all that
  // is measured: "a10000" fits, "a1000000" of the last row does not.
  const QFontMetrics metrics(view.font());
  QVERIFY(view.columnWidth(0) >= metrics.horizontalAdvance(QStringLiteral("a10000")));
  QVERIFY(view.columnWidth(0) < metrics.horizontalAdvance(QStringLiteral("a1000000")));
  const int labelWidth = view.columnWidth(0);
  QCOMPARE(view.columnWidth(1), StringGrid::DefaultColWidth);
  QCOMPARE(view.columnWidth(kCols - 2), 40 + (kCols - 2) % 7);
  QVERIFY(view.horizontalHeader()->isVisible());
  QVERIFY(!view.verticalHeader()->isVisible());

  // Refresh after logic refilled the grid keeps working at this size.
  grid.SetRowCount(kRows / 2 + 1);
  grid.SetRows(1, kRows / 2, std::make_shared<LetterRows>());
  model.SetGrid(grid);
  QCOMPARE(model.rowCount(), kRows / 2);
  QCOMPARE(view.columnWidth(0), labelWidth);
}

void UiPlumbingTest::stringGridViewSelectionAndLayout() {
  StringGrid grid(4, 21, 1, 1);
  grid.SetOptions(grid.Options() | goRowSelect | goColSizing);
  for (int c = 0; c < 4; ++c) grid.SetCell(c, 0, "H" + std::to_string(c));
  grid.SetRows(1, 20, std::make_shared<LetterRows>());
  StringGridModel model(grid);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

  QTableView view;
  BindGridView(view, model);
  QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
  QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  QVERIFY(view.showGrid());
  // The grid's starting selection (row 1) shows in the view.
  QVERIFY(view.selectionModel()->isRowSelected(0, {}));

  // View rows 4..9 are grid rows 5..10; a whole row spans the body columns.
  view.selectionModel()->select(QItemSelection(model.index(4, 0), model.index(9, 0)),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(model.Grid().Selection().Top, 5);
  QCOMPARE(model.Grid().Selection().Bottom, 10);
  QCOMPARE(model.Grid().Selection().Left, 1);
  QCOMPARE(model.Grid().Selection().Right, 3);
  QCOMPARE(GridSelectedRows(model.Grid()), MakeVectI({5, 6, 7, 8, 9, 10}));

  // Ctrl+C copies those rows, tab-separated, and not only the current cell.
  view.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(2, 0)),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a2\tb2\tc2\td2\na3\tb3\tc3\td3\n"));

  // New widths and options reach the view on Refresh alone.
  grid.SetColWidth(2, 150);
  grid.SetOptions(grid.Options() & ~(goRowSelect | goRangeSelect | goVertLine | goHorzLine | goColSizing));
  model.SetGrid(grid);
  QCOMPARE(view.columnWidth(2), 150);
  QCOMPARE(view.columnWidth(1), StringGrid::DefaultColWidth);
  QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectItems);
  QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  QVERIFY(!view.showGrid());

  // Without fixed rows there is no title row to show.
  grid.SetFixedRows(0);
  model.SetGrid(grid);
  QCOMPARE(model.rowCount(), 21);
  QVERIFY(view.horizontalHeader()->isHidden());
}

void UiPlumbingTest::fixedColumnsStayInPlaceWhenScrolled() {
  // A wide grid with two fixed columns in the fixed colour.
  StringGrid grid(200, 101, 2, 1);
  grid.SetFixedColor(colors::Yellow);
  for (int c = 0; c < 200; ++c) grid.SetCell(c, 0, "T" + std::to_string(c));
  grid.SetRows(1, 100, std::make_shared<LetterRows>());
  StringGridModel model(grid);
  QTableView view;
  view.resize(400, 300);
  BindGridView(view, model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  // What the user sees at a point of the view's body.
  auto shownAt = [&](QPoint where) {
    const QPoint global = view.viewport()->mapToGlobal(where);
    QWidget* under = QApplication::widgetAt(global);
    auto* table = under ? qobject_cast<QTableView*>(under->parentWidget()) : nullptr;
    if (!table) return std::make_pair(QString(), QColor());
    const QModelIndex index = table->indexAt(table->viewport()->mapFromGlobal(global));
    return std::make_pair(index.data().toString(), index.data(Qt::BackgroundRole).value<QColor>());
  };
  const QPoint firstCell(5, view.rowHeight(0) / 2);
  QCOMPARE(shownAt(firstCell).first, QStringLiteral("a1"));

  // Far to the right and down: the fixed columns still show, in their colour,
  // the rows that are in view; the other columns have scrolled.
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
  view.verticalScrollBar()->setValue(40);
  QApplication::processEvents();
  const int top = view.rowAt(firstCell.y());
  QCOMPARE(top, 40);
  QCOMPARE(shownAt(firstCell).first, QStringLiteral("a%1").arg(top + 1));
  QCOMPARE(shownAt(firstCell).second, QColor(Qt::yellow));
  const QPoint secondFixed(view.columnWidth(0) + 5, firstCell.y());
  QCOMPARE(shownAt(secondFixed).first, QStringLiteral("b%1").arg(top + 1));
  const QPoint body(view.columnWidth(0) + view.columnWidth(1) + 5, firstCell.y());
  QVERIFY(shownAt(body).first != QStringLiteral("c%1").arg(top + 1));
  QCOMPARE(shownAt(body).second, QColor(Qt::white));

  // The fixed columns' titles stay over them.
  auto* fixed = view.findChild<QTableView*>();
  QVERIFY(fixed && fixed->isVisible());
  QCOMPARE(fixed->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("T0"));
  QCOMPARE(fixed->mapTo(&view, QPoint(0, 0)).x(), view.viewport()->x());

  // A grid without fixed columns has nothing laid over it.
  grid.SetFixedCols(0);
  model.SetGrid(grid);
  QVERIFY(!fixed->isVisible());
}

void UiPlumbingTest::columnsWidenToTheirTextsAndANewResultStartsAtItsFirstColumn() {
  // Column 1 has no width of its own, column 2 was given 40 pixels, column 3
  // holds only a short text.
  StringGrid grid(4, 4, 1, 1);
  grid.SetColWidth(2, 40);
  grid.SetCell(0, 1, "CLASS=Crew,SEX=Female,AGE=Adult");
  grid.SetCell(1, 1, Utf8ToCp1252("S\xC3\xA3o Paulo"));
  grid.SetCell(1, 2, "multiple choice answers");
  grid.SetCell(2, 1, "a text longer than forty pixels");
  grid.SetCell(3, 1, "x");
  StringGridModel model(grid);
  QTableView view;
  BindGridView(view, model);
  const QFontMetrics metrics(view.font());
  QVERIFY(view.columnWidth(0) >=
          metrics.horizontalAdvance(QStringLiteral("CLASS=Crew,SEX=Female,AGE=Adult")));
  QVERIFY(view.columnWidth(1) >= metrics.horizontalAdvance(QStringLiteral("multiple choice answers")));
  QVERIFY(view.columnWidth(1) >= metrics.horizontalAdvance(QString::fromUtf8("S\xC3\xA3o Paulo")));
  QCOMPARE(view.columnWidth(2), 40);
  QCOMPARE(view.columnWidth(3), StringGrid::DefaultColWidth);

  // A wide result scrolled to its far right.
  StringGrid wide(60, 11, 1, 1);
  wide.SetRows(1, 10, std::make_shared<LetterRows>());
  model.SetGrid(wide);
  view.resize(300, 200);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QScrollBar* sideways = view.horizontalScrollBar();
  QVERIFY(sideways->maximum() > 0);
  sideways->setValue(sideways->maximum());
  const int scrolled = sideways->value();
  QVERIFY(scrolled > 0);
  // The same columns filled again keep the place; another result starts at
  // its first column.
  model.SetGrid(wide);
  QApplication::processEvents();
  QCOMPARE(sideways->value(), scrolled);
  wide.SetColCount(50);
  model.SetGrid(wide);
  QApplication::processEvents();
  QCOMPARE(sideways->value(), 0);
  QCOMPARE(view.columnAt(view.columnWidth(0) + 2), 1);
}

void UiPlumbingTest::picturesLeaveAsPngAndSvg() {
  // A red bar and a label, drawn by the same code for every format.
  PictureSource bars{[](QPainter& painter, const QRect& place) {
                       painter.fillRect(QRect(10, 10, place.width() / 2, 20), Qt::red);
                       painter.drawText(QPoint(10, 60), QStringLiteral("CLASS = 1st"));
                     },
                     [] { return QSize(200, 100); }};
  const QImage twice = PictureImage(bars, 2);
  QCOMPARE(twice.size(), QSize(400, 200));
  QCOMPARE(QColor(twice.pixel(40, 40)), QColor(Qt::red));
  QCOMPARE(QColor(twice.pixel(399, 199)), QColor(Qt::white));

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("bars.svg"));
  SavePictureSvg(bars, path, QStringLiteral("Bars"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QXmlStreamReader svg(&file);
  int texts = 0;
  QString root;
  while (!svg.atEnd()) {
    if (svg.readNext() == QXmlStreamReader::StartElement) {
      if (root.isEmpty()) root = svg.name().toString();
      texts += svg.name() == QLatin1String("text");
    }
  }
  QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
  QCOMPARE(root, QStringLiteral("svg"));
  QCOMPARE(texts, 1);  // the label is text in the vector form, not pixels

  // No picture yet: a clear refusal, no file.
  PictureSource none{[](QPainter&, const QRect&) {}, [] { return QSize(); }};
  QVERIFY_THROWS_EXCEPTION(VornError, SavePictureSvg(none, dir.filePath(QStringLiteral("none.svg")), {}));
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.svg"))));

  // A picture of an older result: its window's refusal, in every format, no file.
  PictureSource old = bars;
  old.requireCurrent = [] {
    throw VornError("The drawing was built on an older table. Nothing was changed.");
  };
  for (const QString name : {QStringLiteral("old.svg"), QStringLiteral("old.png")}) {
    QVERIFY_THROWS_EXCEPTION(VornError, SavePictureFile(old, dir.filePath(name), {}));
    QVERIFY(!QFile::exists(dir.filePath(name)));
  }
}

void UiPlumbingTest::longStepShowsItsProgressAndCancels() {
  QtPrompts prompts;
  prompts.stepDialogDelay = 50;
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // A short step shows no dialog and hands back what it made.
  int made = 0;
  prompts.RunStep(&window, QStringLiteral("Short"), [&](StepProgress&) { made = 7; });
  QCOMPARE(made, 7);

  // A long one: the dialog comes up modal with the stage and the bar; its
  // Cancel stops the work, and the step ends with StepCancelled.
  QString label;
  bool modal = false;
  int maximum = -1;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != QStringLiteral("StepProgressDialog")) return;
    label = dialog->labelText();
    modal = dialog->isModal();
    maximum = dialog->maximum();
    if (auto* cancel = dialog->findChild<QPushButton*>()) cancel->click();
  });
  press.start(100);
  bool stopped = false;
  QVERIFY_THROWS_EXCEPTION(StepCancelled,
                           prompts.RunStep(&window, QStringLiteral("Long"), [&](StepProgress& p) {
                             p.SetStage("Counting", 1000);
                             for (int i = 0; !p.StopRequested(); ++i) {
                               p.SetDone(static_cast<uint64_t>(i % 1000));
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                             }
                             stopped = true;
                             p.Check();
                           }));
  QVERIFY(stopped);
  QCOMPARE(label, QStringLiteral("Counting"));
  QVERIFY(modal);
  QCOMPARE(maximum, 1000);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);  // the dialog is gone

  // A step that never looks at the token is cancelled all the same once it
  // ends: what it made is not to be used.
  bool ended = false;
  QVERIFY_THROWS_EXCEPTION(StepCancelled,
                           prompts.RunStep(&window, QStringLiteral("Deaf"), [&](StepProgress&) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(400));
                             ended = true;
                           }));
  QVERIFY(ended);

  // An error of the step reaches the caller as it was thrown.
  QVERIFY_THROWS_EXCEPTION(VornError, prompts.RunStep(&window, QStringLiteral("Failing"), [](StepProgress&) {
    throw VornError("the file is damaged");
  }));
}

void UiPlumbingTest::listBoxFilling() {
  QListWidget list;
  list.addItem(QStringLiteral("old"));
  list.item(0)->setSelected(true);

  FillListBoxFromList(list, false, true, {"b", "C", "a\xe7"});
  QCOMPARE(Entries(list), (QStringList{"b", "C", QString::fromUtf8("aç")}));
  QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(!list.isSortingEnabled());
  QVERIFY(list.selectedItems().isEmpty());

  // Sorted: the list's own order, ignoring case.
  FillListBoxFromList(list, true, false, {"b", "C", "a"});
  QCOMPARE(Entries(list), (QStringList{"a", "b", "C"}));
  QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
  QVERIFY(list.isSortingEnabled());
  QVERIFY(list.selectedItems().isEmpty());

  // Counted vectors: the count decides, not the length.
  FillListBoxFromVectS(list, false, false, VectS{"2", "x", "y", "stale"});
  QCOMPARE(Entries(list), (QStringList{"x", "y"}));
  FillListBoxNameKind(list, false, true, VectS{"2", "SEXO", "IDADE"}, VectS{"2", "C", "N"});
  QCOMPARE(Entries(list), (QStringList{"SEXO ( C)", "IDADE ( N)"}));
  FillListBoxFromVectS(list, true, true, EmptyVectS());
  QCOMPARE(list.count(), 0);
}

void UiPlumbingTest::listBoxSelections() {
  QListWidget list;
  int32_t position = -1;
  QCOMPARE(FirstSelectedItem(list, position), std::string());
  QCOMPARE(position, 0);
  QCOMPARE(SelectedItems(list), EmptyVectS());

  FillListBoxFromList(list, false, true, {"um", "dois", "tr\xeas", "quatro"});
  QCOMPARE(FirstSelectedItem(list, position), std::string("um"));  // none selected: the first entry
  QCOMPARE(position, 1);

  list.item(3)->setSelected(true);
  list.item(2)->setSelected(true);
  QCOMPARE(FirstSelectedItem(list, position), std::string("tr\xeas"));
  QCOMPARE(position, 3);
  QCOMPARE(SelectedItems(list), MakeVectS({"tr\xeas", "quatro"}));
  VectS texts;
  VectI positions;
  SelectedItemsWithIndex(list, texts, positions);
  QCOMPARE(texts, MakeVectS({"tr\xeas", "quatro"}));
  QCOMPARE(positions, MakeVectI({2, 3}));
}

void UiPlumbingTest::gridClipboardText_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray head = "A B C \r\n\r\n";
  QTest::newRow("two blanks") << 0 << head + "a1  b1  c1  \r\na2  b2  c2  \r\n";
  QTest::newRow("comma") << 1 << head + "a1 , b1 , c1 , \r\na2 , b2 , c2 , \r\n";
  QTest::newRow("bar") << 2 << head + "a1 | b1 | c1 | \r\na2 | b2 | c2 | \r\n";
}

void UiPlumbingTest::gridClipboardText() {
  QFETCH(int, mode);
  QFETCH(QByteArray, expected);
  const StringGrid grid = ClipboardGrid();
  ClipboardSettings settings;
  settings.separatorMode = mode;
  settings.courier = mode == 1;
  settings.textSize = 14;
  QCOMPARE(QByteArray::fromStdString(GridClipboardText(grid, settings)), expected);
  CopyGridToClipboard(grid, settings);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(expected));
}

void UiPlumbingTest::copiesOfAWideGridStopAtTheLastTextOrAreRefused() {
  constexpr int kRows = 1000;
  constexpr int kCols = 500'000;
  StringGrid grid(kCols, kRows + 1, 1, 1);
  grid.SetRows(1, kRows, std::make_shared<SparseRows>());
  StringGridModel model(grid);
  QTableView view;
  ScriptedPrompts prompts;
  BindGridView(view, model, &prompts);

  // Ten rows: each ends after its last text; the empty cells between texts
  // keep their tabs.
  model.SetSelection(GridRect{1, 11, kCols - 1, 20});
  QString expected;
  for (int row = 11; row <= 20; ++row) {
    const int band = row - 1;
    expected += QStringLiteral("r%1\t\tx").arg(row);
    expected += QString(1 + band % 4, QLatin1Char('\t')) + QStringLiteral("z\n");
  }
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  QVERIFY(prompts.errors.empty());

  // Every row of the band: refused with a message, the clipboard untouched.
  model.SetSelection(GridRect{1, 1, kCols - 1, kRows});
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(prompts.errors, std::vector<QString>{QString::fromLatin1(kSelectionTooLarge)});
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);

  // The clipboard text with its separators after every cell is refused
  // before it is built.
  model.SetSelection(GridRect{1, 1, kCols - 1, 100});
  ClipboardSettings settings;
  QVERIFY_THROWS_EXCEPTION(VornError, GridClipboardText(model.Grid(), settings));
  QVERIFY_THROWS_EXCEPTION(VornError, CopyGridToClipboard(model.Grid(), settings));
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void UiPlumbingTest::msgDialogShortMessage() {
  ScriptedPrompts prompts;
  DialogSeen seen;
  prompts.dialogActions.push_back(Inspect(seen, true, 1));
  std::string reply = "unset";
  MsgDialog(prompts, "Hi", MessageKind::Plain, MessageButtons::Ok, reply);
  QCOMPARE(seen.width, 200);
  QCOMPARE(seen.b1Left, 61);
  QVERIFY(seen.b2Hidden);
  QCOMPARE(seen.labelTop, 28);
  QCOMPARE(seen.title, QString());
  QVERIFY(!seen.hasIcon);
  QVERIFY(!seen.escClosed);  // one OK button: Esc does not close
  QCOMPARE(reply, std::string("Ok"));
}

void UiPlumbingTest::msgDialogLongAndMultiLineMessages() {
  ScriptedPrompts prompts;
  DialogSeen wide, tall;
  prompts.dialogActions.push_back(Inspect(wide, false, 1));
  prompts.dialogActions.push_back(Inspect(tall, false, 1));
  std::string reply;
  MsgDialog(prompts, std::string(120, 'W'), MessageKind::Plain, MessageButtons::Ok, reply);
  QVERIFY(wide.width > 200);
  QCOMPARE(wide.width, wide.labelRight + 10);
  QCOMPARE(wide.b1Left, (wide.width - 78) / 2);
  QCOMPARE(wide.labelTop, 28);

  MsgDialog(prompts, "one\r\ntwo\r\nthree", MessageKind::Plain, MessageButtons::Ok, reply);
  QCOMPARE(tall.labelTop, 21);
  QCOMPARE(tall.width, 200);
}

void UiPlumbingTest::msgDialogKindsAndButtons_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("buttons");
  QTest::addColumn<bool>("pressEsc");
  QTest::addColumn<int>("click");
  QTest::addColumn<QString>("title");
  QTest::addColumn<int>("b1Left");
  QTest::addColumn<int>("b2Left");
  QTest::addColumn<QString>("b1Text");
  QTest::addColumn<QString>("b2Text");
  QTest::addColumn<QString>("reply");
  // Width 200: code 2 and 3 put the pair at (200 - 166) / 2 = 17 and 17 + 88.
  QTest::newRow("error, OK/Cancel, Cancel") << 11 << 2 << false << 2 << "Error" << 17 << 105 << "OK"
                                            << "Cancelar"
                                            << "Cancelar";
  QTest::newRow("information, OK/Cancel, Esc")
      << 12 << 2 << true << 0 << QString::fromUtf8("Informaçión") << 17 << 105 << "OK"
      << "Cancelar"
      << "Cancelar";
  QTest::newRow("question, yes/no, Esc") << 13 << 3 << true << 0 << QString::fromUtf8("Confirmación") << 17
                                         << 105 << "&Sim" << QString::fromUtf8("&Não") << "Nao";
  QTest::newRow("warning, yes/no, yes") << 14 << 3 << false << 1 << QString::fromUtf8("Atençión") << 17 << 105
                                        << "&Sim" << QString::fromUtf8("&Não") << "Sim";
  QTest::newRow("plain, buttons as designed") << 0 << 0 << false << 1 << "" << 80 << 168 << "OK"
                                              << "Cancelar"
                                              << "Ok";
}

void UiPlumbingTest::msgDialogKindsAndButtons() {
  QFETCH(int, kind);
  QFETCH(int, buttons);
  QFETCH(bool, pressEsc);
  QFETCH(int, click);
  ScriptedPrompts prompts;
  DialogSeen seen;
  prompts.dialogActions.push_back(Inspect(seen, pressEsc, click));
  std::string reply = "unset";
  MsgDialog(prompts, "Pergunta?", static_cast<MessageKind>(kind), static_cast<MessageButtons>(buttons),
            reply);
  QTEST(seen.title, "title");
  QVERIFY(seen.hasIcon == (kind >= 11 && kind <= 14));
  QVERIFY(!seen.b2Hidden);
  QTEST(seen.b1Left, "b1Left");
  QTEST(seen.b2Left, "b2Left");
  QTEST(seen.b1Text, "b1Text");
  QTEST(seen.b2Text, "b2Text");
  QTEST(QString::fromStdString(reply), "reply");
}

void UiPlumbingTest::dialogMessagesUsePlainWindow() {
  ScriptedPrompts prompts;
  DialogMessages messages(prompts);
  messages.ShowMessage("Series did not converge");
  QCOMPARE(prompts.dialogsShown, 1);
  QCOMPARE(prompts.dialogTitles, std::vector<QString>{QString()});

  // A result none of the buttons gives leaves the reply as it was.
  prompts.dialogActions.push_back([](QDialog&) { return 42; });
  std::string reply = "before";
  MsgDialog(prompts, "x", MessageKind::Plain, MessageButtons::OkCancel, reply);
  QCOMPARE(reply, std::string("before"));
}

namespace {

struct ChartOnScreen {
  QChartView view{new QChart()};
  QHorizontalBarSeries* series = new QHorizontalBarSeries();
  ChartOnScreen() {
    view.chart()->addSeries(series);
    view.resize(420, 600);
    view.show();
  }
  template <class Axis>
  Axis* AxisOf(Qt::Orientation orientation) {
    const QList<QAbstractAxis*> axes = view.chart()->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<Axis*>(axes.front());
  }
};

}  // namespace

void UiPlumbingTest::barChartTicksAreWholeCounts() {
  // Largest counts 1, 2 and 3 once drew "0 0 0 0 0 1" and "0 0 1 1 2".
  for (const int largest : {1, 2, 3}) {
    ChartOnScreen chart;
    FillBarChart(chart.view, *chart.series, {QStringLiteral("SEX")},
                 {ChartBar{"F", 1}, ChartBar{"M", static_cast<double>(largest)}}, BarChartStyle{});
    auto* counts = chart.AxisOf<QValueAxis>(Qt::Horizontal);
    QVERIFY(counts);
    QCOMPARE(counts->max(), static_cast<double>(largest));
    QCOMPARE(counts->tickCount(), largest + 1);  // 0, 1, ..., largest
  }
}

void UiPlumbingTest::barChartLabelsKeepTheirValues() {
  ChartOnScreen chart;
  std::vector<ChartBar> bars;
  for (int i = 1; i <= 21; ++i)
    bars.push_back(ChartBar{"A RATHER LONG FIELD NAME FOR A CITY = Value " + std::to_string(i), 1.0 * i});
  FillBarChart(chart.view, *chart.series, {QStringLiteral("CIDADE")}, bars, BarChartStyle{});
  auto* categories = chart.AxisOf<QBarCategoryAxis>(Qt::Vertical);
  QVERIFY(categories);
  const QStringList labels = categories->categories();
  QCOMPARE(labels.size(), 21);
  const QFontMetrics metrics(categories->labelsFont());
  for (int i = 0; i < 21; ++i) {
    const QString value = QStringLiteral(" = Value %1").arg(i + 1);
    QVERIFY2(labels[i].endsWith(value), qPrintable(labels[i]));
    QVERIFY2(labels[i].contains(QChar(0x2026)), qPrintable(labels[i]));
    QVERIFY(metrics.horizontalAdvance(labels[i]) <= chart.view.width() * 3 / 10);
  }
  // A wider chart gives the labels back their whole text.
  chart.view.resize(1600, 600);
  QCoreApplication::processEvents();
  QCOMPARE(categories->categories().front(), QStringLiteral("A RATHER LONG FIELD NAME FOR A CITY = Value 1"));
  // Every value has a line of its own: the view grows with the bars.
  BarChartStyle tall;
  tall.GrowToLabels = true;
  FillBarChart(chart.view, *chart.series, {QStringLiteral("CIDADE")}, bars, tall);
  QVERIFY(chart.view.minimumHeight() >= 21 * metrics.height());
}

QTEST_MAIN(UiPlumbingTest)
#include "UiPlumbingTest.moc"
