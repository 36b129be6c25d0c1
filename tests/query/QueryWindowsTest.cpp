// The query and interpretation windows on the Titanic table, driven through
// the graph window as a user would: a query built term by term, OK, the
// cluster dialog, the description, the output window and its save, and the
// choice of the variables a description may use.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "TestProgram.h"
#include "app/FormKalimor.h"
#include "core/Format.h"
#include "core/SetOps.h"
#include "graph/FormNodara.h"
#include "query/FDefFormulas.h"
#include "query/FDiscretiza.h"
#include "query/FormLClust.h"
#include "query/GeraExpDescrit.h"
#include "query/Output.h"
#include "query/ResEConcl.h"
#include "tables/FormTabCont.h"
#include "ui/DataNavigator.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;

namespace {

// The test program with short names for three of its windows. They return references, so a test
// sees the live window at each call and not a copy.
struct Program : TestProgram {
  TFDefQuery& query() { return *windows->FDefQuery; }
  TFormGeraDesc& description() { return *windows->FormGeraDesc; }
  TResEConc& output() { return *windows->ResEConc; }

  // Clicks the variable's entry, then selects the values and presses "--->".
  void ApplyTerm(const QString& variable, const QStringList& values) {
    // The whole entry must match, kind included, as in "SEX ( C)". A failed QVERIFY2 returns from
    // this helper only; the test that called it goes on, already marked as failed.
    const auto entries = query().ListBox1->findItems(variable, Qt::MatchExactly);
    QVERIFY2(!entries.isEmpty(), qPrintable(variable));
    // Making the entry current is what fills ListBox2 with the variable's values, so it has to
    // come before the values are looked up.
    query().ListBox1->setCurrentItem(entries.front());
    for (const QString& value : values) {
      const auto found = query().ListBox2->findItems(value, Qt::MatchExactly);
      QVERIFY2(!found.isEmpty(), qPrintable(value));
      // Selecting adds to what is selected already, so several values go into one term and are
      // joined by "or".
      found.front()->setSelected(true);
    }
    query().BitBtnActualiza->click();
  }
};

// The support of the atoms with these symbols, intersected.
vorn::VectI SupportOf(const vorn::TCAtoms& atoms, const std::vector<std::string>& symbols) {
  vorn::VectI support;
  // The first matching atom starts the set. Intersecting with the empty start value instead would
  // leave every result empty.
  bool first = true;
  for (const std::string& symbol : symbols)
    for (size_t i = 1; i < atoms.size(); ++i)
      if (atoms[i].Symbol == symbol) {
        if (first) {
          support = atoms[i].Support.Get();
          first = false;
        } else {
          vorn::IntersectSets(support, atoms[i].Support, support);
          // The intersection is written over its own input, which may be longer than the result.
          // Cutting it to the count and its members lets whole vectors be compared with ==.
          support.resize(static_cast<size_t>(vorn::CountOf(support)) + 1);
        }
      }
  return support;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared. Each one makes its own Program,
// so no table, group or window state passes from one to the next.
class QueryWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void queryBeforeAnyNodesTellsTheUser();
  void queryOkInterpretDescriptionOutput();
  void interpretWithoutAGroupShowsTheEmptyDescription();
  void failedDescriptionShowsNoWindow();
  void stepsRefuseStateOfAnOlderTable();
};

// With a table read but no nodes made, there are no variables to list. The press of "--->" must
// then name the missing step in a message and not in an error box.
void QueryWindowsTest::queryBeforeAnyNodesTellsTheUser() {
  Program s;
  s.ReadData();
  s.graph().BitBtCaminhos->click();
  QVERIFY(s.query().isVisible());
  s.query().BitBtn1->click();
  QCOMPARE(s.query().ListBox1->count(), 0);
  QString told;
  // Set up before the click, because the message appears while the click is being handled.
  s.CaptureMessage(told);
  s.query().BitBtnActualiza->click();
  QVERIFY(told.contains(QStringLiteral("press IG- Create Nodes in the graph window")));
  QCOMPARE(vorn::CountOf(s.session.Query.QuerySupport), 0);
  QVERIFY(s.prompts.errors.empty());
}

// One long walk, in which each step uses the result of the one before: the query's support becomes
// the group on OK, the group is described, the description is listed in the output window, and
// that listing is saved. A step moved or left out changes the numbers expected further down.
void QueryWindowsTest::queryOkInterpretDescriptionOutput() {
  Program s;
  s.ReadData();
  s.CreateNodes();
  QCOMPARE(s.graph().BitBtSaida->toolTip(), QStringLiteral("Output"));
  QCOMPARE(s.graph().BitBtVarsInterp->toolTip(), QStringLiteral("Variables for interpretation"));
  s.graph().BitBtCaminhos->click();
  QVERIFY(s.query().isVisible());
  QCOMPARE(s.query().windowTitle(), QStringLiteral("Vorn - Tessaly - k-Way Tables"));

  s.query().BitBtn1->click();  // New Expression
  QCOMPARE(Items(s.query().ListBox1), (QStringList{"CLASS ( C)", "SEX ( C)", "AGE ( C)", "SURVIVED ( C)"}));
  s.ApplyTerm(QStringLiteral("SEX ( C)"), {QStringLiteral("Female")});
  QCOMPARE(Items(s.query().ListBox2), (QStringList{"Female", "Male"}));
  QCOMPARE(vorn::CountOf(s.session.Query.QuerySupport), 470);
  s.ApplyTerm(QStringLiteral("CLASS ( C)"), {QStringLiteral("1st"), QStringLiteral("2nd")});
  // The expected rows are worked out from the atoms alone, (1st or 2nd) and Female, without going
  // through the query code. The result is cut to its count so that it can be compared slot by slot
  // with the query's support.
  const vorn::VectI expected = [&] {
    vorn::VectI classes;
    vorn::UnionSets(SupportOf(s.state.AtomVec, {"CLASS = 1st"}), SupportOf(s.state.AtomVec, {"CLASS = 2nd"}),
                    classes);
    vorn::VectI both;
    vorn::IntersectSets(classes, SupportOf(s.state.AtomVec, {"SEX = Female"}), both);
    both.resize(static_cast<size_t>(vorn::CountOf(both)) + 1);
    return both;
  }();
  QCOMPARE(s.session.Query.QuerySupport, expected);
  const int count = vorn::CountOf(expected);
  const vorn::StringGrid& result = s.query().ResultGrid();
  // One title row and four blank rows around the listed ones. The view's model leaves the title
  // row to its header, hence one row fewer below.
  QCOMPARE(result.RowCount(), count + 5);
  QCOMPARE(Cell(result, 1, 0), QStringLiteral("Obs.Nº"));
  // Slot 0 is the count, so the last member stands at index count, which is also its row in the
  // grid.
  QCOMPARE(Cell(result, 1, count), QString::number(expected[static_cast<size_t>(count)]));
  QCOMPARE(s.query().StrGrdResult->model()->rowCount(), count + 4);

  // Basic Statistics (Ctrl+E): the picked variable's values inside the support.
  s.query().EstBas->trigger();
  QVERIFY(s.query().EstBasWindow->isVisible());
  // CLASS's values in atom order; no woman of the third class is left.
  QCOMPARE(Cell(s.query().BasicStatisticsGrid(), 0, 1), QStringLiteral("3rd"));
  QCOMPARE(Cell(s.query().BasicStatisticsGrid(), 1, 1), QStringLiteral("0"));
  // Row 5 after the titles: CLASS has four values, and the total follows them.
  QCOMPARE(Cell(s.query().BasicStatisticsGrid(), 0, 5), QStringLiteral("Total"));
  QCOMPARE(Cell(s.query().BasicStatisticsGrid(), 1, 5), QString::number(count));

  s.query().BitBtTerminar->click();  // OK
  QVERIFY(!s.query().isVisible());
  // OK hands the query's support over as the group to be described.
  QCOMPARE(s.state.ClusterObs, expected);

  // Interpretation: the dialog shows the group, the description follows.
  int dialogRows = 0;
  QString firstMember;
  int shownRows = 0;
  // Queued before the click, because the click does not return until the dialog has closed. The
  // cast to a reference throws if some other dialog comes up.
  s.prompts.dialogActions.push_back([&](QDialog& dialog) {
    auto& cluster = dynamic_cast<TFormLerCluster&>(dialog);
    dialogRows = cluster.ClusterGrid().RowCount();
    cluster.BitBtn5->click();  // Read SELECTED  Objects
    firstMember = ToQString(cluster.ClusterGrid().Cell(1, 1));
    shownRows = cluster.ClusterGrid().RowCount();
    cluster.BitBtn4->click();  // Erase Grid: the group stays
    cluster.BitBtn2->click();
    return int(QDialog::Accepted);
  });
  // Set to the first tab so that the check further down can tell that the description moved the
  // window to its own tab.
  s.graph().PageControl2->setCurrentIndex(0);
  s.graph().BtBtGeraInterp->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(dialogRows, count + 2);  // the dialog opens on the group it will describe
  // The count, plus a title row and a blank one. Reading the selected objects shows the same group
  // again.
  QCOMPARE(shownRows, count + 2);
  QCOMPARE(firstMember, QString::number(expected[1]));
  QVERIFY(s.description().isVisible());
  QCOMPARE(s.graph().PageControl2->currentWidget(), s.graph().TbShtInselb2);

  const vorn::StringGrid& desc = s.description().DescriptionGrid();
  // Describing the same group directly gives the answer the window has to show, whatever atoms it
  // chooses.
  const vorn::ConjDescription answer = vorn::DescribeGroup(expected, s.state);
  // The width follows the number of atoms chosen, ten columns more than that.
  QCOMPARE(desc.ColCount(), vorn::CountOf(answer.Chosen) + 10);
  QCOMPARE(Cell(desc, 0, 1), QStringLiteral(" Conj.Expression   :  "));
  // Chosen holds atom ids from slot 1 on, and an id is the atom's index in AtomVec.
  QCOMPARE(Cell(desc, 1, 1), ToQString(s.state.AtomVec[static_cast<size_t>(answer.Chosen[1])].Symbol));
  QCOMPARE(Cell(desc, 1, 5), QString::number(count));
  QCOMPARE(Cell(desc, 1, 7), ToQString(vorn::FormatReal(4, 2, answer.Affinity)));

  // The output window lists the description as group 1.
  s.graph().BitBtSaida->click();
  QVERIFY(s.output().isVisible());
  const vorn::StringGrid& conj = s.output().TabGrid(2);
  QCOMPARE(Cell(conj, 0, 1), QStringLiteral("1"));
  QCOMPARE(Cell(conj, 3, 1), QString::number(count));
  const vorn::StringGrid& modes = s.output().TabGrid(1);
  // The modes are listed in the order of the variables, so row 2 is SEX. Every member is a woman,
  // which makes the mode's count the whole group.
  QCOMPARE(Cell(modes, 1, 2), QStringLiteral("SEX"));
  QCOMPARE(Cell(modes, 3, 2), QStringLiteral("Female"));
  QCOMPARE(Cell(modes, 4, 2), QString::number(count));

  // Save writes the selected rows of the tab in front.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  // Save takes the tab in front, so the tab and its selection are set first. View row 0 is grid
  // row 1, as the titles are no row of the view; the file therefore starts with "1 | ".
  s.output().ResEConc->setCurrentIndex(2);
  s.output().StGrdExpConj->selectRow(0);
  // The file name is queued in advance as the answer to the save prompt the click brings up.
  s.prompts.saveAnswers.push_back(path);
  s.output().BitBtn6->click();
  QVERIFY(s.prompts.errors.empty());
  QFile saved(path);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  QCOMPARE(text, QByteArray(vorn::OutputSaveText(conj, " | ").c_str()));
  QVERIFY(text.startsWith("1 | "));
  QVERIFY(text.endsWith(QByteArray(" | ") + QByteArray::number(count) + " | " +
                        QByteArray(vorn::FormatReal(4, 2, answer.Affinity).c_str()) + "\r\n"));
  QVERIFY(!s.output().BitBtn5->isEnabled());

  // Only SEX may describe the group now; the next description is group 2.
  s.prompts.dialogActions.push_back([](QDialog& dialog) {
    auto& discret = dynamic_cast<TFormDiscret&>(dialog);
    for (int i = 0; i < discret.LBxVars->count(); ++i) {
      QListWidgetItem* item = discret.LBxVars->item(i);
      // Selects the one entry and clears the others, which start out selected because their
      // columns are in use.
      item->setSelected(item->text() == QStringLiteral("1 -> SEX ( C)"));
    }
    discret.BitBtn2->click();
    return discret.result();
  });
  s.graph().BitBtVarsInterp->click();
  QVERIFY(s.prompts.errors.empty());
  // The column of SEX counted from 0, not its position in the list counted from 1.
  QCOMPARE(s.state.NodeFieldIdx, vorn::MakeVectI({1}));
  // No action is queued for the cluster dialog this time; the group set by OK is still there and
  // is described again.
  s.graph().BtBtGeraInterp->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(Cell(s.description().DescriptionGrid(), 1, 1), QStringLiteral("SEX = Female"));
  // With one variable allowed there is one term, and the cell of a second term has to be empty.
  QCOMPARE(Cell(s.description().DescriptionGrid(), 2, 1), QString());
  QCOMPARE(Cell(s.output().TabGrid(2), 0, 2), QStringLiteral("2"));
  QCOMPARE(Cell(s.output().TabGrid(2), 1, 2), QStringLiteral("SEX = Female"));
}

// No query was confirmed, so there is no group. That is no error: the window opens with an empty
// grid, and no row is added to the output.
void QueryWindowsTest::interpretWithoutAGroupShowsTheEmptyDescription() {
  Program s;
  s.ReadData();
  s.CreateNodes();
  s.graph().BtBtGeraInterp->click();    // the dialog closes at once
  QCOMPARE(s.prompts.dialogsShown, 2);  // the field chooser, the cluster dialog
  QVERIFY(s.prompts.errors.empty());
  QVERIFY(s.description().isVisible());
  QCOMPARE(s.description().DescriptionGrid().LastFilledRow(), -1);
  QCOMPARE(s.output().TabGrid(2).LastFilledRow(), -1);
}

// A first run that succeeds leaves something on screen and in the output, so that the failed
// second run can be seen to have touched neither.
void QueryWindowsTest::failedDescriptionShowsNoWindow() {
  Program s;
  s.ReadData();
  s.CreateNodes();
  // The group is recorded with the current table version; the steps tested further down refuse a
  // group of an older one.
  vorn::SetClusterObs(s.state, vorn::MakeVectI({4, 9, 17}), s.state.Versions.Current());
  s.graph().BtBtGeraInterp->click();
  QVERIFY(s.prompts.errors.empty());
  // A copy and not a reference: it has to keep the first description while the live grid goes
  // through the second run.
  const vorn::StringGrid before = s.description().DescriptionGrid();
  // Hidden, and below set back to the first tab, so that a window shown or a tab changed by the
  // failed run would be noticed.
  s.description().hide();
  // No variable left for interpretation: the error box, nothing else.
  s.state.NodeFieldIdx = vorn::EmptyVectI();
  s.graph().PageControl2->setCurrentIndex(0);
  s.graph().BtBtGeraInterp->click();
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  QVERIFY(s.prompts.errors.front().contains(QStringLiteral("interpretation")));
  QVERIFY(!s.description().isVisible());
  QCOMPARE(s.graph().PageControl2->currentIndex(), 0);
  QCOMPARE(s.description().DescriptionGrid().Cell(1, 1), before.Cell(1, 1));
  QCOMPARE(Cell(s.output().TabGrid(2), 0, 2), QString());  // only the first run is listed
}

// Everything is built on the Titanic table first: nodes, edges, query, group, description,
// contingency table, test and summary. Then another table is read. The old results must stay but
// be marked with a star, and the steps that would use them must refuse and change nothing.
void QueryWindowsTest::stepsRefuseStateOfAnOlderTable() {
  Program s;
  s.ReadData();
  s.CreateNodes();
  // The edges are needed below, where Save Graf must refuse them as built on the older table.
  s.graph().BitBtnGeraArcos->click();
  s.graph().BitBtCaminhos->click();
  s.query().BitBtn1->click();
  s.ApplyTerm(QStringLiteral("SEX ( C)"), {QStringLiteral("Female")});
  QCOMPARE(s.query().LabelResultSize->text(), QStringLiteral("470 rows"));
  s.query().BitBtTerminar->click();
  QCOMPARE(vorn::CountOf(s.state.ClusterObs), 470);
  s.graph().BtBtGeraInterp->click();
  // The table window: SEX by SURVIVED and its test. The browser: a key and
  // a summary of a field the next table lacks, and a key it keeps.
  TFormTabCont& tableWindow = *s.windows->FormTabCont;
  tableWindow.show();
  tableWindow.BitBtReiniciar->click();
  tableWindow.LbX->findItems(QStringLiteral("SEX ( C)"), Qt::MatchExactly).front()->setSelected(true);
  tableWindow.LbY->findItems(QStringLiteral("SURVIVED ( C)"), Qt::MatchExactly).front()->setSelected(true);
  tableWindow.BitBtn2->click();
  tableWindow.BitBtnTestChi2->click();
  // The summary is made of CLASS, which the next table lacks, while the key typed later is SEX,
  // which it has. The one must be cleared and the other kept.
  s.ChooseFields({QStringLiteral("CLASS")});
  s.browser().BitBtn1->click();
  QCOMPARE(Cell(s.browser().FreqGrid(), 1, 1), QStringLiteral("1st"));
  QVERIFY(s.prompts.errors.empty());

  s.browser().EditNomCamps->setText(QStringLiteral("SEX;"));
  s.ReadData(kHairEye);
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(s.browser().EditNomCamps->text(), QStringLiteral("SEX;"));  // haireye has a text field SEX
  QTabWidget& tableTabs = *tableWindow.PageControl1;
  // The notes differ in the buttons they name. The table and its graph need See Table; the test
  // and the meaning of the cells need CHI2 Test after it.
  const QString readBefore = QStringLiteral("Built on the table read before haireye.dbf; press ");
  struct Mark {
    QWidget* tab;
    QString title;
    QString note;
  };
  const Mark marks[] = {
      {tableWindow.TabSheet2, QStringLiteral("Table *"), readBefore + QStringLiteral("See Table")},
      {tableWindow.TabSheet3, QStringLiteral("Chi2 *"),
       readBefore + QStringLiteral("See Table, then CHI2 Test")},
      {tableWindow.TbShtGrafCParall, QStringLiteral("|| Coord.Graph *"),
       readBefore + QStringLiteral("See Table")},
      {tableWindow.TbShtSignifCel, QStringLiteral("Meaning of Cells *"),
       readBefore + QStringLiteral("See Table, then CHI2 Test")},
  };
  for (const Mark& mark : marks) {
    QCOMPARE(tableTabs.tabText(tableTabs.indexOf(mark.tab)), mark.title);
    QCOMPARE(tableTabs.tabToolTip(tableTabs.indexOf(mark.tab)), mark.note);
  }
  QCOMPARE(s.description().windowTitle(), QStringLiteral("Vorn - Generate Conjunctive Description *"));
  QCOMPARE(s.description().StrGrdConjDesc->toolTip(),
           readBefore + QStringLiteral("Describe the group in the graph window"));
  // CLASS is gone: its summary is cleared, not shown beside haireye.
  QCOMPARE(s.browser().FreqGrid().LastFilledRow(), -1);
  // The bar chart belongs to the cleared summary and goes with it. The tab bears no star, since
  // nothing old is left on it.
  QVERIFY(s.browser().GarfBarras->isHidden());
  QCOMPARE(s.browser().PgCtrlDados->tabText(s.browser().PgCtrlDados->indexOf(s.browser().TbShtTabFreqs)),
           QStringLiteral("Frequency Table"));
  QTabWidget& tabs = *s.graph().PageControl1;
  const QString nodesNote =
      QStringLiteral("Built on the table read before haireye.dbf; press IG - Create Nodes");
  QCOMPARE(tabs.tabText(tabs.indexOf(s.graph().TabSheet2)), QStringLiteral("Nodes *"));
  QCOMPARE(tabs.tabToolTip(tabs.indexOf(s.graph().TabSheet2)), nodesNote);
  QCOMPARE(tabs.tabText(tabs.indexOf(s.graph().TabSheet3)), QStringLiteral("Edges *"));
  // The size of the result stays readable and the note is added after it.
  QVERIFY(s.query().LabelResultSize->text().startsWith(
      QStringLiteral("470 rows (Built on the table read before")));

  const QString before = QStringLiteral(" built on the table read before haireye.dbf: press ");
  // One press that must be refused, with the part of the message to look for. Some messages end at
  // "press " and leave the step that follows unchecked.
  struct Step {
    const char* name;
    std::function<void()> press;
    QString message;
  };
  // The lambdas hold references to the program and the table window, so the steps act on the same
  // state one after the other. A step that did change something would also upset the ones after
  // it.
  const Step steps[] = {
      {"Create Edges", [&] { s.graph().BitBtnGeraArcos->click(); },
       "The nodes were" + before + "IG - Create Nodes first."},
      {"neighbourhood", [&] { s.graph().BitBtDegree->click(); }, "The nodes were" + before},
      {"description", [&] { s.graph().BtBtGeraInterp->click(); }, "The nodes were" + before},
      {"query OK", [&] { s.query().BitBtTerminar->click(); },
       "The query's result was" + before + "New Expression and build it again first."},
      {"Save Graf", [&] { s.graph().BTNGuardaGraf->click(); }, "The edges were" + before},
      {"See Table", [&] { s.windows->FormTabCont->BitBtn2->click(); }, "The nodes were" + before},
      {"CHI2 Test", [&] { tableWindow.BitBtnTestChi2->click(); },
       "The contingency table was" + before + "See Table first."},
      {"Save Table", [&] { tableWindow.GuardaTC->click(); },
       "The contingency table was" + before + "See Table first."},
  };
  for (const Step& step : steps) {
    // Copies taken before the press: the group, the edges, the table, its test value and what the
    // grids show. The checks below compare them with the live state.
    const vorn::VectI group = s.state.ClusterObs;
    const auto edges = s.state.ArcVec;
    const auto table = s.session.Tables.Table;
    const double x2 = s.session.Tables.Test.X2;
    const QString chi2 = Cell(tableWindow.Chi2Grid(), 1, 1);
    const vorn::StringGrid neighbours = s.graph().NeighbourGrid();
    const size_t errors = s.prompts.errors.size();
    step.press();
    // Exactly one new error: none would mean the step ran, two that it went on after refusing.
    QVERIFY2(s.prompts.errors.size() == errors + 1, step.name);
    QVERIFY2(s.prompts.errors.back().contains(step.message), qPrintable(s.prompts.errors.back()));
    QVERIFY2(s.prompts.errors.back().endsWith(QStringLiteral("Nothing was changed.")), step.name);
    QVERIFY2(s.state.ClusterObs == group && s.state.ArcVec == edges, step.name);
    QVERIFY2(s.graph().NeighbourGrid().LastFilledRow() == neighbours.LastFilledRow(), step.name);
    QVERIFY2(s.session.Tables.Table == table && s.session.Tables.Test.X2 == x2, step.name);
    QVERIFY2(Cell(tableWindow.Chi2Grid(), 1, 1) == chi2, step.name);
  }
  QVERIFY(s.prompts.saveSuggestions.empty());  // no save was asked for
  // The group is older than the table too: new nodes alone do not make it current.
  s.CreateNodes();
  const size_t errors = s.prompts.errors.size();
  s.graph().BitBtDegree->click();
  QCOMPARE(s.prompts.errors.size(), errors + 1);
  QVERIFY(s.prompts.errors.back().startsWith(
      QStringLiteral("The group was built on the table read before haireye.dbf")));

  // A summary of the rows on screen, then a row deleted in the browser: the
  // summary says what it counted, its chart too; a new table made by a sort
  // would not (a sort keeps every count).
  s.ChooseFields({QStringLiteral("SEX")});
  // Made on the current table, so the tab has no star until the row is deleted.
  s.browser().BitBtn1->click();
  QTabWidget& browserTabs = *s.browser().PgCtrlDados;
  const int freqTab = browserTabs.indexOf(s.browser().TbShtTabFreqs);
  QCOMPARE(browserTabs.tabText(freqTab), QStringLiteral("Frequency Table"));
  s.browser().DBGrid1->selectRow(0);
  // The answer to the delete question is queued before the click that asks it.
  s.prompts.confirmAnswers = {true};
  s.browser().DBNavigator1->Delete->click();
  // One less than the 592 rows read. The summary still counts 592, which is why it gets the star
  // and a note telling how many rows have gone.
  QCOMPARE(s.state.NumObs, 591);
  QCOMPARE(browserTabs.tabText(freqTab), QStringLiteral("Frequency Table *"));
  QCOMPARE(browserTabs.tabToolTip(freqTab),
           QStringLiteral("Built on the table before 1 row was deleted; press Basic statistics"));
  // The chart is drawn from the same counts, so its title carries the star as well.
  QCOMPARE(s.browser().GarfBarras->chart()->title(), QStringLiteral("SEX *"));
}

// Supplies main with the QApplication the windows need. The test class is declared in a .cpp file,
// so its moc output has to be included here, after the class.
QTEST_MAIN(QueryWindowsTest)
#include "QueryWindowsTest.moc"
