// The data browser on the Titanic table: the sort key built in the field
// chooser and edited by hand, sorting by double-click, deleting records in
// both data grids, and the frequency table and bar chart of a field.
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "TestProgram.h"
#include "app/FormKalimor.h"
#include "data/FormLerDados.h"
#include "data/WorkTable.h"
#include "graph/FormNodara.h"
#include "ui/DataNavigator.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;

namespace {

// Adds sorting to the shared test program. Setting the text of the key box sorts nothing by
// itself; the double-click on the box starts the sort, as it does for a user.
struct Program : TestProgram {
  void Sort(const QString& key) {
    browser().EditNomCamps->setText(key);
    QTest::mouseDClick(browser().EditNomCamps, Qt::LeftButton);
  }
};

// Rows count from 1 here and columns from 0, so Cell(view, 1, 470) is the second field of the
// 470th row shown.
QString Cell(QTableView* view, int col, int row) {
  return view->model()->index(row - 1, col).data().toString();
}

// The old selection is cleared first, so exactly the given rows, counted from 1, are selected
// afterwards. The Rows flag widens each index in column 0 to its whole row.
void SelectRows(QTableView* grid, std::initializer_list<int> rows) {
  grid->clearSelection();
  for (int row : rows)
    grid->selectionModel()->select(grid->model()->index(row - 1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The bars run horizontally, so their categories stand on the vertical axis. A chart without a
// category axis there gives an empty list.
QStringList Categories(QChart* chart) {
  for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
    if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) return categories->categories();
  return {};
}

}  // namespace

class FormLerDadosTest : public QObject {
  Q_OBJECT
 private slots:
  // QTest calls init before each test function, so the German locale set by frequencyTableAndChart
  // does not reach the tests after it.
  void init() { qputenv("LC_ALL", "en_US.UTF-8"); }
  void keyFromTheChooserInColumnOrder();
  void sortByAnEditedKey();
  void refusedKeysKeepTheOrder_data();
  void refusedKeysKeepTheOrder();
  void deleteRecordsInBothGrids();
  void frequencyTableAndChart();
  void frequencyTableOfAnEmptyTable();
  void chartIsSavedAsPngOrSvg();
};

void FormLerDadosTest::keyFromTheChooserInColumnOrder() {
  Program s;
  s.ReadData(kTitanic);
  // Starts from the other page, so that the check below sees the sort button bring the data page
  // forward.
  s.browser().PgCtrlDados->setCurrentWidget(s.browser().TbShtTabFreqs);
  // Chosen as SURVIVED then SEX, but the key comes out as SEX;SURVIVED; because it follows the
  // order of the columns.
  s.ChooseFields({QStringLiteral("SURVIVED"), QStringLiteral("SEX")});
  s.browser().BitBtOrdenar->click();
  QCOMPARE(s.browser().EditNomCamps->text(), QStringLiteral("SEX;SURVIVED;"));
  QCOMPARE(s.browser().PgCtrlDados->currentWidget(), s.browser().TbshtDados);
  QCOMPARE(Cell(s.browser().DBGrid1, 1, 1), QStringLiteral("Male"));  // nothing sorted yet
  s.ChooseFields({});
  s.browser().BitBtOrdenar->click();
  QCOMPARE(s.browser().EditNomCamps->text(), QString());
}

void FormLerDadosTest::sortByAnEditedKey() {
  Program s;
  s.ReadData(kTitanic);
  // This key has no closing separator and the later "CLASS;" has one; both forms are accepted.
  s.Sort(QStringLiteral("SEX;CLASS"));
  QVERIFY(s.prompts.errors.empty());
  // Female comes first, and within it 1st class; the graph window's grid
  // shows the same order.
  for (QTableView* grid : {s.browser().DBGrid1, s.graph().DBGrid1}) {
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("Female"));
    QCOMPARE(Cell(grid, 0, 1), QStringLiteral("1st"));
    // The table has 470 women, so row 470 is the last of them, in the last class, and row 471 is
    // the first man.
    QCOMPARE(Cell(grid, 1, 470), QStringLiteral("Female"));
    QCOMPARE(Cell(grid, 0, 470), QStringLiteral("Crew"));
    QCOMPARE(Cell(grid, 1, 471), QStringLiteral("Male"));
  }
  // Each sort adds an index to the session instead of replacing the last one, and the two need
  // different names.
  QCOMPARE(s.session.Browser.Indexes.size(), size_t{1});
  s.Sort(QStringLiteral("CLASS;"));
  QCOMPARE(s.session.Browser.Indexes.size(), size_t{2});
  QVERIFY(s.session.Browser.Indexes[0].Name != s.session.Browser.Indexes[1].Name);
  // Ties keep the order they had: 1st-class women before 1st-class men.
  QCOMPARE(Cell(s.browser().DBGrid1, 1, 1), QStringLiteral("Female"));
  QCOMPARE(Cell(s.browser().DBGrid1, 0, 1), QStringLiteral("1st"));
}

// The column told holds a part of the expected message: the quoted field name for an unknown
// field, the advice on choosing a key for a key that names no field.
void FormLerDadosTest::refusedKeysKeepTheOrder_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("told");
  QTest::newRow("unknown field") << QStringLiteral("SEX;NOPE;") << QStringLiteral("\"NOPE\"");
  QTest::newRow("empty key") << QString()
                             << QStringLiteral(
                                    "Choose the key fields first: press the sort button beside the key box, "
                                    "click the fields in the list, then double-click the key box.");
  QTest::newRow("only separators") << QStringLiteral(" ;;") << QStringLiteral("press the sort button");
}

void FormLerDadosTest::refusedKeysKeepTheOrder() {
  QFETCH(QString, key);
  QFETCH(QString, told);
  Program s;
  s.ReadData(kTitanic);
  s.Sort(key);
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  QVERIFY2(s.prompts.errors.front().contains(told), qPrintable(s.prompts.errors.front()));
  // The first record in load order is a man, while a sort by SEX would have put a woman first.
  QCOMPARE(Cell(s.browser().DBGrid1, 1, 1), QStringLiteral("Male"));
  QVERIFY(s.state.WorkDataSet->InLoadOrder());
}

void FormLerDadosTest::deleteRecordsInBothGrids() {
  Program s;
  s.ReadData(kTitanic);
  s.Sort(QStringLiteral("SEX"));
  s.ChooseFields({QStringLiteral("SEX")});
  s.graph().BitBtnGeraGrafo->click();
  // Asks for the tab's text anew at each call, because the title changes between Nodes and Nodes *
  // as records are deleted and the graph is built again.
  const auto nodesTab = [&] {
    return s.graph().PageControl1->tabText(s.graph().PageControl1->indexOf(s.graph().TabSheet2));
  };
  QCOMPARE(nodesTab(), QStringLiteral("Nodes"));

  // The navigator's delete button in the browser; "no" keeps everything.
  SelectRows(s.browser().DBGrid1, {1, 2});
  s.prompts.confirmAnswers = {false};
  s.browser().DBNavigator1->Delete->click();
  QCOMPARE(s.state.NumObs, 2201);
  s.prompts.confirmAnswers = {true};
  // Selects the rows again, so the second attempt does not depend on what the refused one left
  // selected.
  SelectRows(s.browser().DBGrid1, {1, 2});
  s.browser().DBNavigator1->Delete->click();
  QCOMPARE(s.prompts.confirmQuestions,
           (std::vector<QString>{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
  // Two of 2201 records are gone. The count in the state, the table, both grids and the edit box
  // of the graph window must all agree on 2199.
  QCOMPARE(s.state.NumObs, 2199);
  QCOMPARE(s.state.WorkDataSet->RowCount(), 2199);
  QCOMPARE(s.browser().DBGrid1->model()->rowCount(), 2199);
  QCOMPARE(s.graph().DBGrid1->model()->rowCount(), 2199);
  QCOMPARE(s.graph().Edit1->text(), QStringLiteral("2199"));
  // The atoms keep the supports they were built on, and their tabs say so.
  QCOMPARE((*s.state.AtomList)[0].Count, 470);
  QCOMPARE(nodesTab(), QStringLiteral("Nodes *"));

  // Ctrl+Del in the graph window's data grid; the browser follows.
  SelectRows(s.graph().DBGrid1, {1});
  s.prompts.confirmAnswers = {true};
  QTest::keyClick(s.graph().DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(s.state.NumObs, 2198);
  QCOMPARE(s.browser().DBGrid1->model()->rowCount(), 2198);
  // The table is still sorted by SEX and three women were deleted, 470 - 3 = 467, so the border
  // between Female and Male lies between rows 467 and 468.
  QCOMPARE(Cell(s.browser().DBGrid1, 1, 467), QStringLiteral("Female"));
  QCOMPARE(Cell(s.browser().DBGrid1, 1, 468), QStringLiteral("Male"));

  // Building the graph again counts the atoms on the records left, so the two supports add up to
  // 2198 and the star goes from the tab.
  s.ChooseFields({QStringLiteral("SEX")});
  s.graph().BitBtnGeraGrafo->click();
  QCOMPARE((*s.state.AtomList)[0].Count + (*s.state.AtomList)[1].Count, 2198);
  QCOMPARE(nodesTab(), QStringLiteral("Nodes"));
}

void FormLerDadosTest::frequencyTableAndChart() {
  // Replaces the locale from init before the program is made, so the percentages below carry a
  // decimal comma.
  qputenv("LC_ALL", "de_DE.UTF-8");
  Program s;
  s.ReadData(kTitanic);
  s.ChooseFields({QStringLiteral("SEX")});
  s.browser().BitBtn1->click();
  TFormLerDados& b = s.browser();
  QCOMPARE(b.PgCtrlDados->currentWidget(), b.TbShtTabFreqs);
  QCOMPARE(b.Splitter1->sizes().front(), 400);
  const vorn::StringGrid& grid = b.FreqGrid();
  // Two values give seven rows: titles, two values, two blank rows, the total in row 5 and a blank
  // one.
  QCOMPARE(grid.RowCount(), 7);
  QCOMPARE(ToQString(grid.Cell(0, 0)), QStringLiteral(u"Nº Do Valor"));
  QCOMPARE(ToQString(grid.Cell(1, 1)), QStringLiteral("Female"));
  QCOMPARE(ToQString(grid.Cell(2, 1)), QStringLiteral("470"));
  // 470 of 2201 is 21.3539 percent to four decimals, and the other 1731 make 78.6461.
  QCOMPARE(ToQString(grid.Cell(3, 1)), QStringLiteral("21,3539"));
  QCOMPARE(ToQString(grid.Cell(3, 2)), QStringLiteral("78,6461"));
  QCOMPARE(ToQString(grid.Cell(2, 5)), QStringLiteral("2201"));
  QCOMPARE(b.GradeFreqs->model()->index(0, 1).data().toString(), QStringLiteral("Female"));

  // isHidden tells whether the chart itself was hidden; isVisible would also be false while its
  // window is not shown.
  QVERIFY(!b.GarfBarras->isHidden());
  QCOMPARE(b.GarfBarras->chart()->title(), QStringLiteral("SEX"));
  QCOMPARE(b.Series1->count(), 1);
  QBarSet* bars = b.Series1->barSets().front();
  QCOMPARE(bars->count(), 2);
  QCOMPARE(bars->at(0), 470.0);
  QCOMPARE(bars->at(1), 1731.0);
  QCOMPARE(bars->color(), QColor(255, 0, 0));
  QCOMPARE(Categories(b.GarfBarras->chart()),
           (QStringList{QStringLiteral("Female"), QStringLiteral("Male")}));

  // No field picked: the first one of the list.
  s.ChooseFields({});
  b.BitBtn1->click();
  QCOMPARE(b.GarfBarras->chart()->title(), QStringLiteral("CLASS"));
  QCOMPARE(Categories(b.GarfBarras->chart()), (QStringList{QStringLiteral("1st"), QStringLiteral("2nd"),
                                                           QStringLiteral("3rd"), QStringLiteral("Crew")}));
  // Four classes take five rows more than their number, as the two sexes did: 4 + 5 = 9.
  QCOMPARE(b.FreqGrid().RowCount(), 9);
}

// No file is read here: the table without rows is put into the state and bound to the browser by
// hand. The frequency grid stays a blank seven by seven, and the chart gets its title but no bar
// set.
void FormLerDadosTest::frequencyTableOfAnEmptyTable() {
  Program s;
  s.state.WorkDataSet = std::make_shared<vorn::WorkTable>(std::vector<vorn::FieldDef>{{"SEX", 'C', 1, 0}});
  s.browser().BindTable(s.state.WorkDataSet);
  s.ChooseFields({QStringLiteral("SEX")});
  s.browser().BitBtn1->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(s.browser().FreqGrid().RowCount(), 7);
  QCOMPARE(s.browser().FreqGrid().ColCount(), 7);
  QCOMPARE(s.browser().FreqGrid().LastFilledRow(), -1);
  QCOMPARE(s.browser().GarfBarras->chart()->title(), QStringLiteral("SEX"));
  QCOMPARE(s.browser().Series1->count(), 0);
}

void FormLerDadosTest::chartIsSavedAsPngOrSvg() {
  Program s;
  s.ReadData(kTitanic);
  s.ChooseFields({QStringLiteral("AGE")});
  s.browser().BitBtn1->click();
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("age.png"));
  const QString svg = dir.filePath(QStringLiteral("age.svg"));
  // One answer for each of the four clicks below: two names that can be saved, an extension that
  // is refused, and a folder that was never made. The two errors must come in that order.
  s.prompts.saveAnswers = {png, svg, dir.filePath(QStringLiteral("age.bmp")),
                           dir.filePath(QStringLiteral("none/age.png"))};
  for (int k = 0; k < 4; ++k) s.browser().BtSaveChart->click();
  QFile pngFile(png);
  QVERIFY(pngFile.open(QIODevice::ReadOnly));
  QVERIFY(pngFile.read(8).startsWith("\x89PNG"));
  QFile svgFile(svg);
  QVERIFY(svgFile.open(QIODevice::ReadOnly));
  const QByteArray text = svgFile.readAll();
  QVERIFY(text.contains("<svg"));
  QVERIFY(text.contains("AGE"));
  QCOMPARE(s.prompts.errors.size(), size_t{2});
  QVERIFY(s.prompts.errors[0].contains(QStringLiteral(".bmp")));
  QVERIFY(s.prompts.errors[1].contains(QStringLiteral("could not be saved")));
}

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// after it; without that its meta-object would be missing at link time.
QTEST_MAIN(FormLerDadosTest)
#include "FormLerDadosTest.moc"
