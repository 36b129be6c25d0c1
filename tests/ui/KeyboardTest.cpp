// The keyboard and the colours every window shares: Tab leaves each grid
// (also from an open cell editor), Ctrl+Tab and Ctrl+PageDown switch tabs
// wherever the focus is, Ctrl+W and Esc close what they should, and every
// coloured cell keeps readable text under a dark desktop palette.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

#include "TestProgram.h"
#include "tables/FormTabCont.h"
#include "ui/FormNomeCamps.h"
#include "ui/HelpWindow.h"
#include "ui/Keyboard.h"
#include "workbench/F_Hist2.h"
#include "workbench/F_Verdados.h"

using namespace vorn::ui;

namespace {

using WindowOf = std::function<QWidget&(TestProgram&)>;

// These are plain functions so that their addresses fit in the constant table kGrids; they turn
// into WindowOf when the test rows are made.
QWidget& GraphWindow(TestProgram& p) { return p.graph(); }
QWidget& Browser(TestProgram& p) { return p.browser(); }
QWidget& TableWindow(TestProgram& p) { return *p.windows->FormTabCont; }
QWidget& WorkbenchDataView(TestProgram& p) {
  TF_Verdados& view = *p.windows->F_Hist2->F_Verdados;
  // The view is loaded from the session on each call, so that its grid has cells to edit when the
  // test looks for it.
  view.Load(p.session.Workbench);
  return view;
}

// Brings the grid's page to the front, through every tab widget around it.
void ShowPageOf(QWidget& window, QWidget* grid) {
  // QTabWidget keeps its pages in an inner stack, so a widget is a page when its grandparent is
  // the tab widget. The walk goes on up to the window after a match, which brings the outer page
  // forward as well when tab widgets are nested.
  for (QWidget* child = grid; child && child != &window; child = child->parentWidget())
    if (auto* stack = child->parentWidget())
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(child);
}

// The window shown and active with its grid's page in front; null when the
// window has no grid of that name.
QTableView* ShownGrid(QWidget& window, const QString& grid) {
  // The window has to be active before a test sets the focus: in an inactive window hasFocus()
  // stays false.
  ShowActive(window);
  auto* view = window.findChild<QTableView*>(grid);
  if (view) ShowPageOf(window, view);
  return view;
}

// A program with a table read and its nodes and edges built, so that the
// grids hold rows.
void Prepare(TestProgram& p) {
  // Each step works on the result of the one before: nodes need a table, and edges need nodes.
  p.ReadData();
  p.CreateNodes({QStringLiteral("CLASS"), QStringLiteral("SEX")});
  p.CreateEdges();
}

// The grids of the windows, and which of the tests below each one takes.
enum GridTest { TabLeaves = 1, ColouredCells = 2 };
struct GridOfWindow {
  const char* name;
  QWidget& (*window)(TestProgram&);
  const char* grid;
  int tests;
};
// A grid's name is unique only within its window: DBGrid1 and StringGrid1 each occur in two of
// them, so a row always gives the window and the name together. The first column becomes the name
// of the test row and should differ from the others.
const GridOfWindow kGrids[] = {
    {"data grid (cream)", GraphWindow, "DBGrid1", TabLeaves | ColouredCells},
    {"node grid (green)", GraphWindow, "StringGrid1", TabLeaves | ColouredCells},
    {"edge grid (cream)", GraphWindow, "StrGrdArcos", TabLeaves | ColouredCells},
    {"weights", GraphWindow, "StrGrdTabFreqs", ColouredCells},
    {"neighbourhood", GraphWindow, "StrGrdVizinhos", ColouredCells},
    {"browser's data grid", Browser, "DBGrid1", TabLeaves},
    {"frequencies", Browser, "GradeFreqs", TabLeaves | ColouredCells},
    {"contingency table", TableWindow, "StgrdTabCont", TabLeaves | ColouredCells},
    {"chi-square", TableWindow, "StrGrdChi2", TabLeaves | ColouredCells},
    {"significant cells", TableWindow, "StringGrid1", ColouredCells},
};

// The rows (window, grid) of the grids that take the test.
void GridRows(GridTest test) {
  QTest::addColumn<WindowOf>("window");
  QTest::addColumn<QString>("grid");
  // The tests are bits, so one entry can take both: 1 | 2 = 3, and 3 & 1 and 3 & 2 are both
  // non-zero. TabLeaves gives seven rows and ColouredCells nine. The explicit WindowOf makes the
  // stored type match the column's type, which QTest checks.
  for (const GridOfWindow& g : kGrids)
    if (g.tests & test) QTest::newRow(g.name) << WindowOf(g.window) << QString::fromLatin1(g.grid);
}

// A model may answer a colour role with a brush, a plain colour or nothing. Nothing means that the
// view paints with its palette, so the caller passes that palette colour as the fallback.
QColor ColourOf(const QVariant& value, const QColor& otherwise) {
  if (!value.isValid()) return otherwise;
  if (value.typeId() == QMetaType::QBrush) return value.value<QBrush>().color();
  return value.value<QColor>();
}

// Base and Text give about 14 to 1 here, so cells without colours of their own pass easily. The
// palette exposes a cell that sets only its background: this light text on cream would have a
// contrast of about 1.2.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

}  // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(WindowOf)

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void contrastRatioFollowsTheFormula();
  // QTest pairs a test with its data by name: the function ending in _data runs first, and the
  // test then runs once for each row it added.
  void tabLeavesEveryGrid_data();
  void tabLeavesEveryGrid();
  void tabLeavesTheGridFromACellEditor_data();
  void tabLeavesTheGridFromACellEditor();
  void ctrlTabSwitchesTabsFromInsideAGrid();
  void closeKeys();
  void colouredCellsReadUnderADarkPalette_data();
  void colouredCellsReadUnderADarkPalette();
  void mainWindowKeys();
  void fieldChooserTakesKeysInItsListEveryTime();
};

void KeyboardTest::contrastRatioFollowsTheFormula() {
  // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on black gives
  // 1.05 / 0.05 = 21, and two equal colours give 1, the lowest value possible.
  QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
  QCOMPARE(ContrastRatio(Qt::red, Qt::red), 1.0);
  // This grey has a luminance of about 0.184, and 1.05 / 0.234 is about 4.48. It lies just under
  // the 4.5 asked of the cells below, where a small error in the formula would change the verdict.
  QVERIFY(qAbs(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) - 4.48) < 0.01);
  QCOMPARE(ReadableTextOn(QColor(0xFF, 0xFB, 0xF0)), QColor(Qt::black));  // cream
  // Blue has a luminance of only 0.072: white on it reaches about 8.6 and black about 2.4.
  QCOMPARE(ReadableTextOn(Qt::blue), QColor(Qt::white));
}

void KeyboardTest::tabLeavesEveryGrid_data() { GridRows(TabLeaves); }

void KeyboardTest::tabLeavesEveryGrid() {
  QFETCH(WindowOf, window);
  QFETCH(QString, grid);
  TestProgram p;
  Prepare(p);
  QWidget& w = window(p);
  QTableView* view = ShownGrid(w, grid);
  QVERIFY(view);
  view->setFocus(Qt::OtherFocusReason);
  QVERIFY(view->hasFocus());
  // A grid without rows keeps an invalid current index. The comparison after each key still holds,
  // since two invalid indexes are equal.
  if (view->model() && view->model()->rowCount() > 0) view->setCurrentIndex(view->model()->index(0, 0));
  const QModelIndex before = view->currentIndex();
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
    // The focus is put back on every turn because the key before has just moved it away.
    view->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget* now = QApplication::focusWidget();
    // Leaving means leaving the whole grid: focus on a child, such as a cell editor or a header,
    // would count as staying. No focus at all is a failure too.
    QVERIFY2(now && now != view && !view->isAncestorOf(now), qPrintable(grid));
    QCOMPARE(view->currentIndex(), before);  // no cell was stepped over
  }
}

void KeyboardTest::tabLeavesTheGridFromACellEditor_data() {
  QTest::addColumn<WindowOf>("window");
  QTest::addColumn<QString>("grid");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("typed");
  QTest::newRow("data grid") << WindowOf(GraphWindow) << "DBGrid1" << 0 << "Crew";
  QTest::newRow("workbench data view") << WindowOf(WorkbenchDataView) << "G" << 3 << "2.5";
}

void KeyboardTest::tabLeavesTheGridFromACellEditor() {
  QFETCH(WindowOf, window);
  QFETCH(QString, grid);
  QFETCH(int, column);
  QFETCH(QString, typed);
  TestProgram p;
  Prepare(p);
  QWidget& w = window(p);
  QTableView* view = ShownGrid(w, grid);
  QVERIFY(view);
  view->setFocus();
  const QModelIndex cell = view->model()->index(0, column);
  view->setCurrentIndex(cell);
  view->edit(cell);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor && view->isAncestorOf(editor));
  editor->setText(typed);
  // The key goes to the editor, which holds the focus while a cell is edited. Qt's default there
  // is to keep the text and open the next cell's editor, so the checks below ask for the focus
  // outside the grid and no editor left open.
  QTest::keyClick(editor, Qt::Key_Tab);
  QWidget* now = QApplication::focusWidget();
  QVERIFY2(now && now != view && !view->isAncestorOf(now), qPrintable(grid));
  QVERIFY(!view->isPersistentEditorOpen(cell));
  QCOMPARE(view->indexWidget(cell), nullptr);
  // The index was taken before the edit and is not a persistent one, so this reading relies on the
  // edit leaving the model's rows and columns in place.
  QCOMPARE(cell.data().toString(), typed);  // the edit was kept
  w.hide();
}

void KeyboardTest::ctrlTabSwitchesTabsFromInsideAGrid() {
  TestProgram p;
  Prepare(p);
  TFormNodara& w = p.graph();
  ShowActive(w);
  QTabWidget* tabs = w.PageControl1;
  tabs->setCurrentIndex(0);
  w.DBGrid1->setFocus();
  // From here on the keys go to whatever has the focus, not to DBGrid1: changing the page hides
  // the grid, and the focus has to move to something else inside the tabs.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(tabs->currentIndex(), 1);
  QVERIFY(tabs->isAncestorOf(QApplication::focusWidget()));  // the focus stays in the tabs
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  // The remainder allows for wrapping round. With two tabs this step lands on 0, and Ctrl+PageUp
  // from there wraps back to 1; with three or more it lands on 2 and steps back to 1.
  QCOMPARE(tabs->currentIndex(), 2 % tabs->count());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  QCOMPARE(tabs->currentIndex(), 1);
  // From outside the tabs (a toolbar button), the window's tabs switch too.
  TFormLerDados& browser = p.browser();
  ShowActive(browser);
  browser.EditNomCamps->setFocus();
  const int start = browser.PgCtrlDados->currentIndex();
  QTest::keyClick(browser.EditNomCamps, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(browser.PgCtrlDados->currentIndex(), (start + 1) % browser.PgCtrlDados->count());
}

void KeyboardTest::closeKeys() {
  TestProgram p;
  TFormLerDados& browser = p.browser();
  // The focus is in a line edit on both turns, so the keys must close the window even while a text
  // field is receiving them. ShowActive opens it again for the second key.
  for (int key : {int(Qt::Key_W), int(Qt::Key_Escape)}) {
    ShowActive(browser);
    browser.EditNomCamps->setFocus();
    QTest::keyClick(browser.EditNomCamps, Qt::Key(key),
                    key == Qt::Key_W ? Qt::ControlModifier : Qt::NoModifier);
    QVERIFY(!browser.isVisible());
  }
  THelpWindow help;
  ShowActive(help);
  QTest::keyClick(&help, Qt::Key_W, Qt::ControlModifier);
  QVERIFY(!help.isVisible());
  // The graph window closes on Ctrl+W; Esc leaves it open.
  TFormNodara& graph = p.graph();
  ShowActive(graph);
  graph.Edit5->setFocus();
  // Esc is tried first, because the window must still be open for Ctrl+W to have something to
  // close.
  QTest::keyClick(graph.Edit5, Qt::Key_Escape);
  QVERIFY(graph.isVisible());
  QTest::keyClick(graph.Edit5, Qt::Key_W, Qt::ControlModifier);
  QVERIFY(!graph.isVisible());
}

void KeyboardTest::colouredCellsReadUnderADarkPalette_data() { GridRows(ColouredCells); }

void KeyboardTest::colouredCellsReadUnderADarkPalette() {
  QFETCH(WindowOf, window);
  QFETCH(QString, grid);
  const QPalette saved = QApplication::palette();
  // The palette belongs to the whole application and is set before the program is built, so that
  // its windows are made under the dark colours. The saved one is put back at the end for the
  // tests that follow.
  QApplication::setPalette(DarkPalette());
  {
    TestProgram p;
    Prepare(p);
    QWidget& w = window(p);
    auto* view = w.findChild<QTableView*>(grid);
    QVERIFY(view);
    QAbstractItemModel* model = view->model();
    QVERIFY(model);
    const QPalette shown = view->palette();
    // Fixed column, body cell and title, each against what it is drawn on.
    for (int column : {0, std::min(1, model->columnCount() - 1)}) {
      // Not every grid needs to have rows at this point; one without them has no cell to measure,
      // and only its title is checked. With a single column both turns look at column 0, and with
      // none the second would be -1.
      if (model->rowCount() == 0 || column < 0) break;
      const QModelIndex cell = model->index(0, column);
      const QColor back = ColourOf(cell.data(Qt::BackgroundRole), shown.color(QPalette::Base));
      const QColor text = ColourOf(cell.data(Qt::ForegroundRole), shown.color(QPalette::Text));
      QVERIFY2(
          ContrastRatio(back, text) >= 4.5,
          qPrintable(
              QStringLiteral("%1 column %2: %3 on %4").arg(grid).arg(column).arg(text.name(), back.name())));
    }
    if (model->columnCount() > 0) {
      const QVariant back = model->headerData(0, Qt::Horizontal, Qt::BackgroundRole);
      // A title without a background of its own is drawn by the style from the palette, so only
      // titles coloured by the model are measured.
      if (back.isValid()) {
        const QColor text = ColourOf(model->headerData(0, Qt::Horizontal, Qt::ForegroundRole),
                                     view->horizontalHeader()->palette().color(QPalette::ButtonText));
        QVERIFY2(ContrastRatio(ColourOf(back, {}), text) >= 4.5, qPrintable(grid + QStringLiteral(" title")));
      }
    }
  }
  QApplication::setPalette(saved);
}

void KeyboardTest::mainWindowKeys() {
  TestProgram p;
  TFormKalimor& w = p.main();
  ShowActive(w);
  QCOMPARE(w.BitBtn1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
  QCOMPARE(w.BitBtEstBas->accessibleName(), QStringLiteral("Browse Data"));
  QCOMPARE(w.BitBtn1->accessibleName(), QStringLiteral("Read Data"));
  // Ctrl+O reads data, as the button does.
  p.prompts.openAnswers.push_back(kTitanic);
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  // A shortcut may press its button through a timed click, so the result can come after keyClick
  // has returned. QTRY_VERIFY keeps the events running until the condition holds or its time is
  // up.
  QTRY_VERIFY(p.state.NumObs > 0);
  // Alt+B opens the browser.
  p.browser().hide();
  ShowActive(w);
  QTest::keyClick(&w, Qt::Key_B, Qt::AltModifier);
  QTRY_VERIFY(p.browser().isVisible());
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"

void KeyboardTest::fieldChooserTakesKeysInItsListEveryTime() {
  TFormNomeCamps chooser;
  chooser.ListBox1->addItems({QStringLiteral("CLASS"), QStringLiteral("SEX"), QStringLiteral("AGE")});
  // Ctrl+A can select all three lines only in a mode that allows several.
  chooser.ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int opening = 1; opening <= 2; ++opening) {
    ShowActive(chooser);
    QCOMPARE(chooser.focusWidget(), chooser.ListBox1);
    // The key is sent to the window and not to the list, so it goes where the focus really is.
    // Sent straight to ListBox1, it would select the lines even if the focus were elsewhere.
    QTest::keyClick(chooser.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(chooser.ListBox1->selectedItems().size(), 3);
    // Closed from OK, as a user does; the next opening starts in the list again.
    chooser.ListBox1->clearSelection();
    // click() does not move the focus as a mouse press can, so it is put on the button by hand.
    // The second opening then starts from a focus outside the list and has to bring it back. The
    // selection is cleared above so that its three lines come from its own Ctrl+A.
    chooser.BitBtn1->setFocus();
    chooser.BitBtn1->click();
    QVERIFY(!chooser.isVisible());
  }
}
