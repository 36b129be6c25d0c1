// The graph study window walked through a typical analysis of the Titanic
// table: Read Data, Create Nodes, the three node orders, Create Edges, a group
// chosen in the data grid, and what happens on bad input.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "TestProgram.h"
#include "app/FormKalimor.h"
#include "data/FormLerDados.h"
#include "data/WorkTableModel.h"
#include "graph/FormNodara.h"
#include "ui/DataNavigator.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;

namespace {

using Program = TestProgram;

// A cell as the view shows it, addressed like the grid (row 0 = titles).
QString ViewCell(QTableView* view, int col, int gridRow) {
  // Titles sit in the model's header and not in its rows, so grid row r is model row r - 1:
  // ViewCell(view, 5, 1) reads column 5 of model row 0.
  if (gridRow == 0) return view->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
  return view->model()->index(gridRow - 1, col).data().toString();
}

// Column `col` of grid rows first..first+count-1.
QStringList ViewColumn(QTableView* view, int col, int first, int count) {
  QStringList texts;
  for (int r = first; r < first + count; ++r) texts << ViewCell(view, col, r);
  return texts;
}

// Every cell a view shows, titles first, row by row.
QStringList ViewCells(QTableView* view) {
  QStringList texts;
  const QAbstractItemModel* model = view->model();
  // The bound is inclusive because the grid has one row more than the model. A model without rows
  // still gives its titles.
  for (int r = 0; r <= model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c) texts << ViewCell(view, c, r);
  return texts;
}

// Element 0 of an atom vector holds the count and not an atom, so the symbols start at 1. An empty
// vector gives an empty list.
QStringList AtomSymbols(const vorn::TCAtoms& atoms) {
  QStringList symbols;
  for (size_t k = 1; k < atoms.size(); ++k) symbols << ToQString(atoms[k].Symbol);
  return symbols;
}

// The number of edges is kept in the Id of element 0. The result -1 stands for no edge vector at
// all, which keeps it apart from 0, a vector that exists but holds no edge; the second table's
// test relies on that difference.
int32_t EdgeCount(const vorn::AnalysisState& state) {
  return state.ArcVec && !state.ArcVec->empty() ? (*state.ArcVec)[0].Id : -1;
}

// Focus may arrive only after events have run, so QTRY_VERIFY keeps the event loop going until it
// does. When it gives up it returns from this helper alone: the test is marked as failed, but its
// caller goes on.
void FocusOn(QWidget* widget) {
  widget->setFocus();
  QTRY_VERIFY(widget->hasFocus());
}

// Opens the cell editor of the data grid on (row, col) and types the text.
QLineEdit* TypeIntoCell(TFormNodara& w, int row, int col, const QString& text) {
  // The open editor takes the focus from the grid, which is how it is found here. Row and col are
  // model positions, so row 0 is the first data row. The result is null when no line editor
  // opened, and callers check it before they go on.
  FocusOn(w.DBGrid1);
  w.DBGrid1->edit(w.DataGridModel->index(row, col));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (editor) editor->setText(text);
  return editor;
}

}  // namespace

// Each test builds its own Program, so windows, state and queued answers do not carry over and the
// tests can run in any order or alone.
class FormNodaraTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest pairs this slot with layoutOfTheWindow by the _data suffix and runs that test once per
  // row. The column names and types given here must match its QFETCH lines.
  void layoutOfTheWindow_data();
  void layoutOfTheWindow();
  void startState();
  void activationMovesTheWindowToTheCorner();
  void typicalAnalysis();
  void groupFromTheDataGrid();
  void navigatorAndEditsOfTheDataGrid();
  void unfinishedEditIsDroppedWhenTheGridIsLeft();
  void enterAndEscapePressNoButtonAndKeepTheWindow();
  void secondReadDataKeepsTheGraphOfTheFirstTable();
  void damagedFileKeepsEverything();
  void cancelledStepsKeepTheStudy();
  void cancelBeforeAnyTableShowsAnEmptyBrowser();
  void createNodesBeforeAnyTableTellsTheUser();
};

void FormNodaraTest::layoutOfTheWindow_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<bool>("shown");
  // The name serves twice, as the tag of the row in the test report and as the object name by
  // which the control is looked up. The place reads x, y, width, height: Edit5 at {60, 31, 58, 28}
  // covers x from 60 to 117.
  auto row = [](const char* name, QRect place, const char* hint, bool shown) {
    QTest::newRow(name) << QString::fromLatin1(name) << place << QString::fromLatin1(hint) << shown;
  };
  row("BitBtnGeraGrafo", {4, 9, 50, 50}, "IG- Create Nodes ", true);
  row("Label5", {60, 9, 113, 25}, "", true);
  row("Edit5", {60, 31, 58, 28}, "", true);
  row("BitBtnGeraArcos", {175, 9, 50, 50}, "IG - Create Edges", true);
  row("BTNGuardaGraf", {231, 9, 50, 50}, "Save Graf (GraphVis-Dot)", true);
  row("BtBtDistGraus", {287, 9, 50, 50}, "IG- Degrees distribution", true);
  row("BitBtConect", {343, 11, 50, 48}, "IG - Edges Wheigths ", true);
  row("BitBtCaminhos", {408, 9, 50, 50}, "IG - Show The Support Of A Query", true);
  row("BtBtGeraInterp", {464, 9, 50, 50}, "", true);
  row("BitBtDegree", {520, 11, 50, 48}, "IG- Neihbourhood", true);
  row("BitBtRel2Atom", {618, 8, 59, 52}, "IG - Compare Two Nodes", false);
  row("BitBtn4", {699, 10, 50, 50}, "IG - Relations Between Two Variables Atoms", true);
}

void FormNodaraTest::layoutOfTheWindow() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, hint);
  QFETCH(bool, shown);
  Program s;
  TFormNodara& w = s.graph();
  // A child counts as visible only when its window is shown too, so the window must be shown
  // before the shown column can be checked.
  w.show();
  QCOMPARE(w.windowTitle(), QStringLiteral("Vorn- Tessaly"));
  QCOMPARE(w.size(), QSize(1112, 533));
  QCOMPARE(w.Panel4->height(), 65);

  // findChild also finds hidden controls, so BitBtRel2Atom, the one row with shown = false, still
  // has its place and hint checked.
  auto* control = w.Panel4->findChild<QWidget*>(name);
  QVERIFY(control);
  QCOMPARE(control->geometry(), place);
  QCOMPARE(control->toolTip(), hint);
  QCOMPARE(control->isVisible(), shown);
  // The label and the edit field fail the cast and skip the icon check.
  if (auto* button = qobject_cast<QPushButton*>(control)) QVERIFY(!button->icon().isNull());
}

void FormNodaraTest::startState() {
  Program s;
  TFormNodara& w = s.graph();
  w.show();
  QStringList tabs;
  for (int i = 0; i < w.PageControl1->count(); ++i) tabs << w.PageControl1->tabText(i);
  QCOMPARE(tabs, (QStringList{"Data", "Nodes", "Edges", "Frequency Table", "IG-NeighBourHood"}));
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
  QCOMPARE(w.PageControl2->tabText(0), QStringLiteral("Bar Chart"));
  QCOMPARE(w.PageControl2->tabText(1), QStringLiteral("RADIAL Graph"));
  QCOMPARE(w.PageControl2->currentWidget(), w.TbShtInselb2);
  QVERIFY(w.Panel5->width() >= 800);  // wider where the edge grid needs it
  QCOMPARE(w.Splitter1->handleWidth(), 8);

  // Edit1, Edit2 and Edit4 show their own names until a step writes a number into them. Later
  // tests use these texts as proof that a step has written nothing.
  QCOMPARE(w.Edit1->text(), QStringLiteral("Edit1"));
  QCOMPARE(w.Edit2->text(), QStringLiteral("Edit2"));
  QCOMPARE(w.Edit3->text(), QStringLiteral("0"));
  QCOMPARE(w.Edit4->text(), QStringLiteral("Edit4"));
  QCOMPARE(w.Edit5->text(), QStringLiteral("1"));
  QCOMPARE(w.Label1->text(), QStringLiteral("n      =  "));
  QCOMPARE(w.Label2->text(), QStringLiteral("p= "));
  QCOMPARE(w.Label4->text(), QStringLiteral("  | Verices | ="));
  // The comparison is made on the program's one-byte text, where the accented letter is the single
  // byte \xfa. The escape ends there because the following m is no hex digit.
  QCOMPARE(FromQString(w.Label3->text()), std::string("N\xfamero de ARCOS : "));
  QCOMPARE(w.BitBtn2->text(), QStringLiteral("Sort By  Frequency"));
  QCOMPARE(w.Button2->text(), QStringLiteral("Sort By NODE 2"));
  QCOMPARE(w.Chart1->objectName(), QStringLiteral("Chart1"));
  QCOMPARE(w.Chart1->chart()->series(), QList<QAbstractSeries*>{w.Series1});
  QVERIFY(!w.Chart1->chart()->legend()->isVisible());
}

void FormNodaraTest::activationMovesTheWindowToTheCorner() {
  Program s;
  TFormNodara& w = s.graph();
  // The window is first put somewhere else, so that (1, 1) can only come from showing it and not
  // from a default position.
  w.move(300, 200);
  w.show();
  QCOMPARE(w.pos(), QPoint(1, 1));
  w.move(250, 120);
  // The browser has to become the active window in between. Otherwise activating the study window
  // would change nothing and no second activation would take place.
  s.browser().show();
  s.browser().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&s.browser()));
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QCOMPARE(w.pos(), QPoint(1, 1));
}

void FormNodaraTest::typicalAnalysis() {
  Program s;
  TFormNodara& w = s.graph();
  // These testers listen to the signals of the four models and check the models' consistency at
  // each change. They are attached before Read Data so that they watch every later filling and
  // sorting, and being declared after the Program they go before the models do.
  QAbstractItemModelTester dataTester(w.DataGridModel,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester nodeTester(w.StringGrid1->model(),
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester browserTester(s.browser().DataGridModel,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester edgeTester(w.StrGrdArcos->model(),
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);

  // Read Data: n and p, the "Data" tab, the browser on the table.
  s.ReadData(kTitanic);
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(w.Edit1->text(), QStringLiteral("2201"));
  QCOMPARE(w.Edit2->text(), QStringLiteral("4"));
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
  QCOMPARE(w.DBGrid1->model()->rowCount(), 2201);
  QCOMPARE(w.DBGrid1->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("SURVIVED"));
  QVERIFY(s.browser().isVisible());
  QCOMPARE(s.browser().Panel2->width(), 750);
  QCOMPARE(s.browser().PgCtrlDados->currentWidget(), s.browser().TbshtDados);
  QCOMPARE(s.browser().DBGrid1->model()->rowCount(), 2201);

  // Create Nodes, clicking SURVIVED, SEX, CLASS: the node fields come in
  // column order whatever the order of clicking.
  QStringList offered;
  // The answer must be queued before the click, since the click opens the dialog and gets its
  // result from this function. If another kind of dialog came up, the cast to a reference would
  // throw instead of working on the wrong window.
  s.prompts.dialogActions.push_back([&offered](QDialog& dialog) {
    auto& chooser = dynamic_cast<TFormNomeCamps&>(dialog);
    for (int i = 0; i < chooser.ListBox1->count(); ++i) offered << chooser.ListBox1->item(i)->text();
    for (int i : {3, 1, 0}) chooser.ListBox1->item(i)->setSelected(true);
    return int(QDialog::Accepted);
  });
  w.BitBtnGeraGrafo->click();
  QCOMPARE(s.prompts.dialogTitles.back(), QStringLiteral("Vorn - Available Fields"));
  QCOMPARE(offered, (QStringList{"CLASS", "SEX", "AGE", "SURVIVED"}));
  QCOMPARE(s.state.NodeFieldNames, vorn::MakeVectS({"CLASS", "SEX", "SURVIVED"}));
  // The chosen list rows 3, 1, 0 come out as field positions 0, 1, 3, counted from 0; AGE at
  // position 2 was not chosen.
  QCOMPARE(s.state.NodeFieldIdx, vorn::MakeVectI({0, 1, 3}));
  // Eight nodes: four values of CLASS, two of SEX and two of SURVIVED.
  QCOMPARE(w.Edit4->text(), QStringLiteral("8"));
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);

  // The node grid by variable (the first order shown), with the ties of one
  // field as the sort leaves them, then by atom and by frequency.
  QCOMPARE(ViewCell(w.StringGrid1, 4, 0), QStringLiteral("Atomo"));
  QCOMPARE(w.StringGrid1->columnWidth(4), 120);
  // Column 1 holds the atom ids. The fields stay together: 6, 5, 1, 7 are CLASS, 2 and 4 are SEX,
  // 8 and 3 are SURVIVED. Inside a field the values are not in order (2nd comes before 1st), so
  // this list pins the exact behaviour of the sort on ties.
  QCOMPARE(ViewColumn(w.StringGrid1, 1, 1, 8), (QStringList{"6", "5", "1", "7", "2", "4", "8", "3"}));
  QCOMPARE(ViewCell(w.StringGrid1, 4, 1), QStringLiteral("CLASS = 2nd"));
  QCOMPARE(ViewCell(w.StringGrid1, 5, 1), QStringLiteral("285"));
  QCOMPARE(ViewCell(w.StringGrid1, 7, 3), QStringLiteral("1"));  // first row of CLASS = 3rd
  w.BitBtn3->click();
  // By atom the whole text counts, so the CLASS values now read 1st, 2nd, 3rd, Crew, and Female
  // (4) comes before Male (2).
  QCOMPARE(ViewColumn(w.StringGrid1, 1, 1, 8), (QStringList{"5", "6", "1", "7", "4", "2", "3", "8"}));
  QCOMPARE(ViewCell(w.StringGrid1, 4, 5), QStringLiteral("SEX = Female"));
  w.BitBtn2->click();
  QCOMPARE(ViewColumn(w.StringGrid1, 1, 1, 8), (QStringList{"6", "5", "4", "1", "8", "7", "3", "2"}));
  // The values of one field share out all 2201 rows, which helps when checking these numbers: SEX
  // gives 470 + 1731 = 2201 and SURVIVED gives 711 + 1490 = 2201.
  QCOMPARE(ViewColumn(w.StringGrid1, 5, 1, 8),
           (QStringList{"285", "325", "470", "706", "711", "885", "1490", "1731"}));
  // Column 0 numbers the grid rows and not the atoms, so it reads 8 on the last row although the
  // atom there has id 2.
  QCOMPARE(ViewCell(w.StringGrid1, 0, 8), QStringLiteral("8"));

  // Create Edges with the start limit 1.
  s.CreateEdges(QStringLiteral("1"));
  QVERIFY(s.prompts.errors.empty());
  // Edges join values of different fields: 4 x 2 for CLASS and SEX, 4 x 2 for CLASS and SURVIVED,
  // 2 x 2 for SEX and SURVIVED, in all 20. Each of these pairs shares at least one row, so limit 1
  // drops none.
  QCOMPARE(w.Edit3->text(), QStringLiteral("20"));
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
  // The grid has 5 rows more than it has edges, and the model counts one less because the titles
  // are its header: 24 rows for 20 edges. The first edge stands on grid row 2.
  QCOMPARE(w.StrGrdArcos->model()->rowCount(), 5 + 20 - 1);
  QCOMPARE(ViewColumn(w.StrGrdArcos, 0, 0, 1), QStringList{QStringLiteral(u"ArcoNº")});
  QCOMPARE(ViewColumn(w.StrGrdArcos, 0, 2, 1), QStringList{"1"});
  QStringList firstEdge;
  for (int col = 1; col <= 8; ++col) firstEdge << ViewCell(w.StrGrdArcos, col, 2);
  QCOMPARE(firstEdge, (QStringList{"1", "CLASS = 3rd", "2", "SEX = Male", "", "510", " 0.787", " 0.213"}));
  // Keeping the pointer lets the check after the bad limit show that the very same edge vector is
  // still in place, and not merely one with equal contents.
  const auto edgesOfLimitOne = s.state.ArcVec;
  // At the window's first size every column of the edge grid is in sight.
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  // A scroll bar whose maximum is 0 has nothing to scroll. The range is settled by the layout,
  // hence the wait until the window is exposed.
  QCOMPARE(w.StrGrdArcos->horizontalScrollBar()->maximum(), 0);
  w.hide();

  // A limit that is no integer: the error box, and nothing changes.
  s.CreateEdges(QStringLiteral("abc"));
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  // The message has to quote the typed text and begin with the name of the input, so that the user
  // can tell which value was refused.
  QVERIFY2(s.prompts.errors[0].contains(QStringLiteral("'abc'")), qPrintable(s.prompts.errors[0]));
  QVERIFY2(s.prompts.errors[0].startsWith(QStringLiteral("Limit (for intersection)")),
           qPrintable(s.prompts.errors[0]));
  QCOMPARE(s.state.ArcVec, edgesOfLimitOne);
  QCOMPARE(w.Edit3->text(), QStringLiteral("20"));
  QCOMPARE(ViewCell(w.StrGrdArcos, 6, 2), QStringLiteral("510"));

  // A limit above the number of rows: no edge, titles only.
  s.CreateEdges(QStringLiteral("2202"));
  // The one error is still that of 'abc': a limit of 2202 on 2201 rows is a valid integer and
  // simply finds nothing.
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  QCOMPARE(w.Edit3->text(), QStringLiteral("0"));
  QCOMPARE(w.EdgeGrid().RowCount(), 5);
  QCOMPARE(ViewCell(w.StrGrdArcos, 6, 0), QStringLiteral("# Intersec."));
  QCOMPARE(ViewCell(w.StrGrdArcos, 0, 2), QString());
}

void FormNodaraTest::groupFromTheDataGrid() {
  Program s;
  s.ReadData(kTitanic);
  TFormNodara& w = s.graph();
  ShowActive(w);

  // Takes row numbers counted from 1, while the model counts from 0. The group is formed when the
  // focus leaves the grid, so each call enters the grid, replaces the selection and then moves on
  // to Edit5.
  auto select = [&](std::initializer_list<int> rowNumbers) {
    w.DBGrid1->setFocus();
    QTRY_VERIFY(w.DBGrid1->hasFocus());
    w.DBGrid1->clearSelection();
    for (int row : rowNumbers)
      w.DBGrid1->selectionModel()->select(w.DataGridModel->index(row - 1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.Edit5->setFocus();
    QTRY_VERIFY(w.Edit5->hasFocus());
  };
  select({3, 7, 5});
  // The rows were selected as 3, 7, 5, but the group lists them in ascending order.
  QCOMPARE(s.state.ClusterObs, vorn::MakeVectI({3, 5, 7}));
  QCOMPARE(w.DBGrid1->currentIndex().row(), 6);  // the grid ends on the last selected row

  // Ctrl+C copies the selected rows, under a line of field names.
  QApplication::clipboard()->clear();
  w.DBGrid1->setFocus();
  QTRY_VERIFY(w.DBGrid1->hasFocus());
  QTest::keyClick(w.DBGrid1, Qt::Key_C, Qt::ControlModifier);
  // Rows 3, 5 and 7 happen to hold the same values, so one line repeated three times is the
  // expected copy. Fields are parted by tabs and each line ends with a line feed.
  const QString row = QStringLiteral("3rd\tMale\tChild\tNo\n");
  QCOMPARE(QApplication::clipboard()->text(),
           QStringLiteral("CLASS\tSEX\tAGE\tSURVIVED\n") + row + row + row);
  w.Edit5->setFocus();
  QTRY_VERIFY(w.Edit5->hasFocus());

  // Leaving the grid with nothing selected keeps the group.
  select({});
  QCOMPARE(s.state.ClusterObs, vorn::MakeVectI({3, 5, 7}));
  QVERIFY(s.prompts.errors.empty());
}

void FormNodaraTest::navigatorAndEditsOfTheDataGrid() {
  Program s;
  s.ReadData(kTitanic);
  TFormNodara& w = s.graph();
  ShowActive(w);
  QTableView* grid = w.DBGrid1;
  // Model row 4 is selected while the navigator moves the current row elsewhere, so the two can be
  // told apart at the end.
  grid->selectionModel()->select(w.DataGridModel->index(4, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);

  // The navigator moves the current row and keeps the selection.
  DataNavigator& navigator = *w.DBNavigator1;
  navigator.Last->click();
  // Model rows count from 0, so the last of 2201 rows is 2200.
  QCOMPARE(grid->currentIndex().row(), 2200);
  navigator.Prior->click();
  QCOMPARE(grid->currentIndex().row(), 2199);
  navigator.First->click();
  QCOMPARE(grid->currentIndex().row(), 0);
  navigator.Next->click();
  QCOMPARE(grid->currentIndex().row(), 1);
  QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
  QCOMPARE(grid->selectionModel()->selectedRows().front().row(), 4);

  // Cancel drops an unfinished edit; a finished one changes the working table.
  auto editCell = [&](const QString& text) {
    grid->setFocus();
    grid->edit(w.DataGridModel->index(1, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(text);
  };
  // Zeppelin is a value that this field refuses when it is committed. With no error box by the end
  // of the test, Cancel has dropped the edit without trying to store it.
  editCell(QStringLiteral("Zeppelin"));
  navigator.Cancel->click();
  QCOMPARE(w.DataGridModel->index(1, 0).data().toString(), QStringLiteral("3rd"));
  editCell(QStringLiteral("4th"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_COMPARE(s.state.WorkDataSet->Value(0, 2), std::string("4th"));  // the delegate commits queued
  // Value takes the field from 0 and the row from 1, so model row 1 is row 2 here. Row 3 is read
  // as well, to show that the edit changed its own row only.
  QCOMPARE(s.state.WorkDataSet->Value(0, 3), std::string("3rd"));
  QVERIFY(s.prompts.errors.empty());
}

void FormNodaraTest::unfinishedEditIsDroppedWhenTheGridIsLeft() {
  Program s;
  s.ReadData(kTitanic);
  TFormNodara& w = s.graph();
  ShowActive(w);
  // The reference stays valid because no further Read Data in this test puts another table in its
  // place.
  const vorn::WorkTable& table = *s.state.WorkDataSet;

  // Typed, then another control: the edit is dropped.
  QVERIFY(TypeIntoCell(w, 1, 0, QStringLiteral("1st")));
  FocusOn(w.Edit5);
  // Commits are queued, so an unwanted one would arrive only when events run. Without this line
  // the checks below could pass too early.
  QCoreApplication::processEvents();
  QCOMPARE(table.Value(0, 2), std::string("3rd"));
  QCOMPARE(w.DataGridModel->index(1, 0).data().toString(), QStringLiteral("3rd"));
  QVERIFY(!w.DBGrid1->findChild<QLineEdit*>());  // the editor is closed

  // Enter commits; so does moving on inside the grid itself.
  QLineEdit* editor = TypeIntoCell(w, 1, 0, QStringLiteral("1st"));
  QVERIFY(editor);
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_COMPARE(table.Value(0, 2), std::string("1st"));
  QVERIFY(TypeIntoCell(w, 2, 1, QStringLiteral("Female")));
  // Here the focus goes from the editor to its own grid, which stores the text, while going to
  // Edit5 above dropped it.
  FocusOn(w.DBGrid1);
  QTRY_COMPARE(table.Value(1, 3), std::string("Female"));

  // A value the field cannot hold: the error box, and nothing changes.
  QVERIFY(s.prompts.errors.empty());
  editor = TypeIntoCell(w, 3, 0, QStringLiteral("Zeppelin"));
  QVERIFY(editor);
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_COMPARE(s.prompts.errors.size(), size_t{1});
  QVERIFY2(s.prompts.errors[0].contains(QStringLiteral("Zeppelin")), qPrintable(s.prompts.errors[0]));
  QCOMPARE(table.Value(0, 4), std::string("3rd"));
  // The view must return to the old value too, and not keep showing the refused text.
  QTRY_COMPARE(w.DataGridModel->index(3, 0).data().toString(), QStringLiteral("3rd"));
  QCOMPARE(s.prompts.dialogsShown, 0);  // no Enter ever reached a toolbar button
}

void FormNodaraTest::enterAndEscapePressNoButtonAndKeepTheWindow() {
  Program s;
  s.ReadData(kTitanic);
  TFormNodara& w = s.graph();
  ShowActive(w);
  // In a Qt dialog Enter presses the default button, and a button with autoDefault can take that
  // part when focused. With both off, Enter in a field or in the grid cannot start a step.
  for (QPushButton* button : w.findChildren<QPushButton*>())
    QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));

  FocusOn(w.Edit5);
  // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both
  // are tried at each place, followed by Escape.
  QTest::keyClick(w.Edit5, Qt::Key_Return);
  QTest::keyClick(w.Edit5, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(w.Edit5, Qt::Key_Escape);
  FocusOn(w.DBGrid1);
  w.DBGrid1->setCurrentIndex(w.DataGridModel->index(2, 1));
  QTest::keyClick(w.DBGrid1, Qt::Key_Return);
  QTest::keyClick(w.DBGrid1, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
  QTest::keyClick(&w, Qt::Key_Escape);
  QCoreApplication::processEvents();

  QVERIFY(w.isVisible());
  QCOMPARE(s.prompts.dialogsShown, 0);
  QVERIFY(s.prompts.errors.empty());
  // Had a key pressed Create Nodes or Create Edges, it would show here: in the atoms, in the
  // edges, in the two counts or in the tab, which Read Data left on TabSheet1.
  QVERIFY(s.state.AtomVec.empty());
  QVERIFY(!s.state.ArcVec);
  QCOMPARE(w.Edit3->text(), QStringLiteral("0"));
  QCOMPARE(w.Edit4->text(), QStringLiteral("Edit4"));
  QCOMPARE(w.Edit5->text(), QStringLiteral("1"));
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
}

void FormNodaraTest::secondReadDataKeepsTheGraphOfTheFirstTable() {
  Program s;
  TFormNodara& w = s.graph();
  s.ReadData(kTitanic);
  s.CreateNodes({"CLASS", "SEX"});
  s.CreateEdges(QStringLiteral("1"));
  // Texts are saved and not pointers, because the atoms and both grids must still read the same
  // after the other table has come in.
  const QStringList atoms = AtomSymbols(s.state.AtomVec);
  const QStringList nodeCells = ViewCells(w.StringGrid1);
  const QStringList edgeCells = ViewCells(w.StrGrdArcos);
  QCOMPARE(w.Edit4->text(), QStringLiteral("6"));
  QCOMPARE(w.Edit3->text(), QStringLiteral("8"));

  // Another table: n and p are new; the atoms, grids and counts stay.
  s.ReadData(kHairEye);
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(w.Edit1->text(), QStringLiteral("592"));
  QCOMPARE(w.Edit2->text(), QStringLiteral("3"));
  // The atom list is dropped while the atom vector stays. That is why the graph can still be shown
  // but the node grid can no longer be put in another order.
  QVERIFY(!s.state.AtomList);
  QCOMPARE(AtomSymbols(s.state.AtomVec), atoms);
  QCOMPARE(EdgeCount(s.state), 8);
  QCOMPARE(ViewCells(w.StringGrid1), nodeCells);
  QCOMPARE(ViewCells(w.StrGrdArcos), edgeCells);
  QCOMPARE(w.Edit4->text(), QStringLiteral("6"));
  QCOMPARE(w.Edit3->text(), QStringLiteral("8"));

  // Without the atom list the order buttons show the titles alone.
  for (QPushButton* order : {w.BitBtn1, w.BitBtn3, w.BitBtn2}) {
    order->click();
    // The order buttons refill the node grid from the atom list; with none, 0 atoms leave the 5
    // spare rows. This comes after the comparison with nodeCells since it wipes those rows.
    QCOMPARE(w.NodeGrid().RowCount(), 5);
    QCOMPARE(ViewCell(w.StringGrid1, 4, 0), QStringLiteral("Atomo"));
    QCOMPARE(ViewColumn(w.StringGrid1, 4, 1, 4), (QStringList{"", "", "", ""}));
  }

  // Create Nodes on the new table: new atoms, no edges; the edge grid and
  // its count stay until Create Edges runs.
  s.CreateNodes({"HAIR", "EYE"});
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(s.state.NodeFieldNames, vorn::MakeVectS({"HAIR", "EYE"}));
  QCOMPARE(w.Edit4->text(), QStringLiteral("8"));
  QCOMPARE(ViewCell(w.StringGrid1, 4, 1).left(7), QStringLiteral("HAIR = "));
  // The state now has an edge vector without edges, while the grid and Edit3 still show the 8
  // edges of the first table. The two agree again only after the next Create Edges.
  QCOMPARE(EdgeCount(s.state), 0);
  QCOMPARE(ViewCells(w.StrGrdArcos), edgeCells);
  QCOMPARE(w.Edit3->text(), QStringLiteral("8"));
  QVERIFY(s.prompts.errors.empty());
}

void FormNodaraTest::cancelledStepsKeepTheStudy() {
  Program s;
  TFormNodara& w = s.graph();
  s.ReadData(kTitanic);
  s.CreateNodes({"CLASS", "SEX"});
  s.CreateEdges(QStringLiteral("1"));
  const auto table = s.state.WorkDataSet;
  const auto edges = s.state.ArcVec;
  const QStringList edgeRows = ViewColumn(w.StrGrdArcos, 2, 2, 8);
  QCOMPARE(s.prompts.stepTitles, (std::vector<QString>{"Read Data", "Create Nodes", "Create Edges"}));

  // Cancel each long step as it starts: nothing changes, and no error box.
  s.prompts.cancelSteps = {true};
  s.ReadData(kHairEye);
  s.prompts.cancelSteps = {true};
  s.CreateNodes({"CLASS"});
  s.prompts.cancelSteps = {true};
  s.CreateEdges(QStringLiteral("0"));
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(s.state.WorkDataSet, table);
  QCOMPARE(w.Edit1->text(), QStringLiteral("2201"));
  QCOMPARE(vorn::CountOf(s.state.AtomVec), 6);  // Read Data drops only the atom list, as it always does
  QCOMPARE(s.state.ArcVec, edges);
  QCOMPARE(w.Edit4->text(), QStringLiteral("6"));
  QCOMPARE(w.Edit3->text(), QString::number(vorn::CountOf(*edges)));
  QCOMPARE(ViewColumn(w.StrGrdArcos, 2, 2, 8), edgeRows);
}

void FormNodaraTest::damagedFileKeepsEverything() {
  Program s;
  TFormNodara& w = s.graph();
  s.ReadData(kTitanic);
  s.CreateNodes({"CLASS", "SEX"});
  s.CreateEdges(QStringLiteral("1"));
  const auto table = s.state.WorkDataSet;
  const QStringList nodesBefore = ViewColumn(w.StringGrid1, 4, 1, 6);
  const QString edgeCountBefore = w.Edit3->text();

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString broken = dir.filePath(QStringLiteral("broken.dbf"));
  QFile file(broken);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("this is no dBase table, only a few words of text\n");
  // The file is closed before Read Data opens it, so that the whole text is on disk by then. The
  // folder and the file go when dir leaves scope.
  file.close();

  s.ReadData(broken);
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  QVERIFY2(s.prompts.errors[0].contains(QStringLiteral("broken.dbf")), qPrintable(s.prompts.errors[0]));
  // The pointers are compared: the state and both models must hold the very table that was read
  // first, not a fresh one with equal contents.
  QCOMPARE(s.state.WorkDataSet, table);
  QCOMPARE(s.state.NumObs, 2201);
  QCOMPARE(w.Edit1->text(), QStringLiteral("2201"));
  QCOMPARE(w.Edit2->text(), QStringLiteral("4"));
  QCOMPARE(w.DataGridModel->Table(), table);
  QCOMPARE(s.browser().DataGridModel->Table(), table);
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);  // the handler stopped before the tabs
  QCOMPARE(ViewColumn(w.StringGrid1, 4, 1, 6), nodesBefore);
  QCOMPARE(w.Edit3->text(), edgeCountBefore);
  // Read Data forgets the atom list before it asks for the file, whatever follows.
  QVERIFY(!s.state.AtomList);
}

void FormNodaraTest::cancelBeforeAnyTableShowsAnEmptyBrowser() {
  Program s;
  s.main().BitBtn1->click();  // no answer queued: the open dialog is cancelled
  QVERIFY(s.prompts.errors.empty());
  QVERIFY(s.browser().isVisible());
  QCOMPARE(s.browser().DBGrid1->model()->rowCount(), 0);
  QCOMPARE(s.browser().Panel2->width(), 750);
  // A cancelled open dialog is no error, so the handler goes on to show the browser and the Data
  // tab. A damaged file stops it before that point.
  QCOMPARE(s.graph().PageControl1->currentWidget(), s.graph().TabSheet1);
  QCOMPARE(s.graph().DBGrid1->model()->rowCount(), 0);
  QCOMPARE(s.graph().Edit1->text(), QStringLiteral("Edit1"));
  QCOMPARE(s.graph().Edit2->text(), QStringLiteral("Edit2"));
}

void FormNodaraTest::createNodesBeforeAnyTableTellsTheUser() {
  Program s;
  QString told;
  // The message box opens inside the click, so its capture is set up first. The text arrives in
  // told, which has to live until then.
  s.CaptureMessage(told);
  s.graph().BitBtnGeraGrafo->click();
  QCOMPARE(s.prompts.dialogsShown, 1);
  QCOMPARE(told, QStringLiteral("No table has been read yet: press Read Data in the main window first."));
  QVERIFY(s.prompts.errors.empty());
  QVERIFY(s.state.AtomVec.empty());
  QVERIFY(s.state.NodeFieldNames.empty());
  QCOMPARE(s.graph().Edit4->text(), QStringLiteral("Edit4"));
  QCOMPARE(s.graph().PageControl1->currentWidget(), s.graph().TabSheet3);
}

// QTEST_MAIN supplies main with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(FormNodaraTest)
#include "FormNodaraTest.moc"
