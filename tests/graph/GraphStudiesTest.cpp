// The graph window's studies on the Titanic table: the weight and degree
// distributions, the edge sorts, the neighbourhood of a group with its
// picture, the DOT and GraphML saves and the rendered graph.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

#include "TestProgram.h"
#include "app/FormKalimor.h"
#include "core/Errors.h"
#include "graph/FormGraphViz.h"
#include "graph/FormNodara.h"
#include "graph/TestaGraphViz.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;

namespace {

struct Program : TestProgram {
  // Read Data, Create Nodes on every field and Create Edges at limit 1.
  void BuildGraph() {
    ReadData(kTitanic);
    CreateNodes();
    CreateEdges(QStringLiteral("1"));
  }
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class GraphStudiesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void distributionsAndSorts();
  void neighbourhoodAndItsPicture();
  void savesAndRendering();
  void saveBeforeCreateEdgesWritesNothing();
  void renderingWindowSaysItsGraphIsOfTheTableBefore();
  void picturesBesideTheTabsSayTheyAreOfTheTableBefore();
};

void GraphStudiesTest::distributionsAndSorts() {
  qputenv("LC_ALL", "en_US.UTF-8");
  Program s;
  s.BuildGraph();
  TFormNodara& g = s.graph();
  const int edges = g.Edit3->text().toInt();
  QVERIFY(edges > 0);
  QAbstractItemModelTester tester(g.StrGrdTabFreqs->model(),
                                  QAbstractItemModelTester::FailureReportingMode::QtTest);

  g.BitBtConect->click();
  QVERIFY(s.prompts.errors.empty());
  const vorn::StringGrid& freqs = g.FreqGrid();
  QCOMPARE(Cell(freqs, 1, 0), QStringLiteral("Arch Wheigt"));
  const int m = freqs.RowCount() - 5;
  QCOMPARE(Cell(freqs, 0, m + 3), QStringLiteral(" TOTAL : "));
  QCOMPARE(Cell(freqs, 2, m + 3), QString::number(edges));
  QCOMPARE(Cell(freqs, 0, 1), QString::number(m));
  QVERIFY(Cell(freqs, 3, 1).contains(QLatin1Char('.')));
  QCOMPARE(g.PageControl1->currentWidget(), g.TbShtFreqs);
  QCOMPARE(g.PageControl2->currentWidget(), g.TbShtGrafBarras);
  QCOMPARE(g.Chart1->chart()->title(), QStringLiteral("Conectividade dos atomos"));
  QCOMPARE(g.Series1->count(), 1);
  QBarSet* bars = g.Series1->barSets().front();
  QCOMPARE(bars->count(), m);
  QCOMPARE(bars->color(), QColor(255, 0, 0));
  // Bars go up in count; the table's last value row has the smallest.
  QCOMPARE(bars->at(0), Cell(freqs, 2, m).toDouble());
  QCOMPARE(bars->at(m - 1), Cell(freqs, 2, 1).toDouble());

  g.BtBtDistGraus->click();
  QCOMPARE(Cell(g.FreqGrid(), 1, 0), QStringLiteral(" Vertice "));
  const int atoms = g.FreqGrid().RowCount() - 5;
  QCOMPARE(Cell(g.FreqGrid(), 2, atoms + 3), QString::number(2 * edges));

  // A count that is not an integer changes nothing.
  const QString before = Cell(g.FreqGrid(), 1, 1);
  g.Edit3->setText(QStringLiteral("12x"));
  g.BitBtConect->click();
  QCOMPARE(s.prompts.errors.size(), size_t(1));
  QVERIFY(s.prompts.errors.back().contains(QStringLiteral("'12x' is not a valid integer value")));
  QCOMPARE(Cell(g.FreqGrid(), 1, 1), before);
  g.Edit3->setText(QString::number(edges));

  // Each edge's number stays with its row through the sorts.
  std::map<QString, QString> ends;
  for (int r = 2; r <= edges + 1; ++r)
    ends[Cell(g.EdgeGrid(), 0, r)] = Cell(g.EdgeGrid(), 2, r) + "|" + Cell(g.EdgeGrid(), 4, r);
  g.Button3->click();
  for (int r = 3; r <= edges + 1; ++r)
    QVERIFY(Cell(g.EdgeGrid(), 6, r - 1).toInt() <= Cell(g.EdgeGrid(), 6, r).toInt());
  g.Button2->click();
  g.Button1->click();
  for (int r = 3; r <= edges + 1; ++r)
    QVERIFY(vorn::ui::FromQString(Cell(g.EdgeGrid(), 2, r - 1)) <=
            vorn::ui::FromQString(Cell(g.EdgeGrid(), 2, r)));
  for (int r = 2; r <= edges + 1; ++r)
    QCOMPARE(Cell(g.EdgeGrid(), 2, r) + "|" + Cell(g.EdgeGrid(), 4, r), ends[Cell(g.EdgeGrid(), 0, r)]);
  QCOMPARE(g.StrGrdArcos->model()->rowCount(), g.EdgeGrid().RowCount() - 1);
  QVERIFY(s.prompts.errors.size() == 1);
}

void GraphStudiesTest::neighbourhoodAndItsPicture() {
  Program s;
  s.BuildGraph();
  TFormNodara& g = s.graph();

  QString told;
  s.CaptureMessage(told);
  g.BitBtDegree->click();
  QCOMPARE(told,
           QStringLiteral("No group is defined yet: select rows in the data grid or hand over a query."));
  QCOMPARE(g.NeighbourGrid().LastFilledRow(), -1);
  QVERIFY(g.Image1->pixmap().isNull());

  // The group is the support of the first atom: it is its own nearest atom.
  vorn::SetClusterObs(s.state, s.state.AtomVec[1].Support, s.state.Versions.Current());
  g.BitBtDegree->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(g.PageControl1->currentWidget(), g.TbShVizinhos);
  const vorn::StringGrid& near = g.NeighbourGrid();
  QCOMPARE(Cell(near, 1, 1), QString::number(s.state.AtomVec[1].Count));
  QCOMPARE(Cell(near, 3, 5), ToQString(s.state.AtomVec[1].Symbol));
  QCOMPARE(Cell(near, 4, 5), QStringLiteral("   0.000"));
  QCOMPARE(Cell(near, 6, 5), QString::number(s.state.AtomVec[1].Count));
  QCOMPARE(g.Image1->pixmap().size(), QSize(750, 750));
  // Something is drawn at the centre, where the atom itself stands.
  QVERIFY(g.Image1->pixmap().toImage().pixelColor(375, 375) != QColor(Qt::white));

  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("near.png"));
  const QString svg = dir.filePath(QStringLiteral("near.svg"));
  s.prompts.saveAnswers = {png, svg};
  g.SaveRadialPicture();
  g.SaveRadialPicture();
  QCOMPARE(QImage(png).size(), QSize(750, 750));
  QVERIFY(ReadFile(svg).contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  QVERIFY(ReadFile(svg).contains(vorn::ui::ToQString(s.state.AtomVec[1].Symbol).toUtf8()));

  // Of an older table the drawing is marked on its tab and not saved: no
  // file is asked for, none is written.
  s.ReadData(kHairEye);
  QCOMPARE(g.PageControl2->tabText(g.PageControl2->indexOf(g.TbShtInselb2)),
           QStringLiteral("RADIAL Graph *"));
  const QString old = dir.filePath(QStringLiteral("old.png"));
  s.prompts.saveAnswers = {old};
  const size_t asked = s.prompts.saveSuggestions.size();
  QString refusal;
  try {
    g.SaveRadialPicture();
  } catch (const vorn::VornError& error) {
    refusal = QString::fromUtf8(error.what());
  }
  QCOMPARE(refusal, QStringLiteral("The radial drawing was built on the table read before haireye.dbf: press "
                                   "IG- Neihbourhood first. Nothing was changed."));
  QCOMPARE(s.prompts.saveSuggestions.size(), asked);
  QVERIFY(!QFile::exists(old));
}

void GraphStudiesTest::savesAndRendering() {
  Program s;
  s.BuildGraph();
  TFormNodara& g = s.graph();
  QTemporaryDir dir;
  const QString dot = dir.filePath(QStringLiteral("titanic.dot"));

  // The parameters: a renamed title and a chosen shape.
  s.prompts.dialogActions.push_back([](QDialog& dialog) {
    auto& params = dynamic_cast<TFGraphViz&>(dialog);
    params.Edit1->setText(QStringLiteral("My Graph 2"));
    params.ListBox3->item(1)->setSelected(true);
    params.BitBtn1->click();
    return params.result();
  });
  s.prompts.saveAnswers = {dot};
  s.prompts.confirmAnswers = {true};
  g.BTNGuardaGraf->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(s.prompts.confirmQuestions.back(), QStringLiteral("Save") + dot + QStringLiteral("?"));
  QVERIFY(ReadFile(dot).startsWith("Graph IntGraph  { \r\n       node [shape = ellipse"));
  const std::string styled = s.session.Drawing.GraphDotText;
  QVERIFY(
      QString::fromStdString(styled).startsWith(QStringLiteral("Graph MyGraph2  { graph[size=\"25,25\" ]")));
  QVERIFY(styled.find("node [shape = box, color = Yellow") != std::string::npos);
  QVERIFY(s.windows->ExampleForm->isVisible());
  s.windows->ExampleForm->hide();

  // GraphML by its extension; the dialog keeps what was chosen.
  const QString graphml = dir.filePath(QStringLiteral("titanic.graphml"));
  s.prompts.saveAnswers = {graphml};
  s.prompts.confirmAnswers = {true};
  g.BTNGuardaGraf->click();
  QVERIFY(ReadFile(graphml).contains("<graph id=\"IntGraph\" edgedefault=\"undirected\">"));
  QCOMPARE(s.windows->FGraphViz->Edit1->text(), QStringLiteral("My Graph 2"));

  // No: nothing written; a file that cannot be written: "File Error", the
  // file and the reason, and the styled text of the last save stays.
  const QString refused = dir.filePath(QStringLiteral("no.dot"));
  s.prompts.saveAnswers = {refused};
  s.prompts.confirmAnswers = {false};
  g.BTNGuardaGraf->click();
  QVERIFY(!QFile::exists(refused));
  s.prompts.dialogActions.push_back([](QDialog& dialog) {
    dynamic_cast<TFGraphViz&>(dialog).Edit1->setText(QStringLiteral("Other"));
    dynamic_cast<TFGraphViz&>(dialog).BitBtn1->click();
    return int(QDialog::Accepted);
  });
  s.prompts.saveAnswers = {dir.filePath(QStringLiteral("missing/dir/g.dot"))};
  s.prompts.confirmAnswers = {true};
  g.BTNGuardaGraf->click();
  QCOMPARE(s.prompts.errors.size(), size_t{1});
  QVERIFY2(s.prompts.errors[0].startsWith(QStringLiteral("File Error: \"")) &&
               s.prompts.errors[0].contains(
                   QStringLiteral("g.dot\" cannot be written: the folder does not exist")),
           qPrintable(s.prompts.errors[0]));
  QCOMPARE(s.session.Drawing.GraphDotText, styled);
  QVERIFY(s.windows->ExampleForm->isVisible());

  // Draw Graph writes image.gif in the working directory and shows it.
  const QString former = QDir::currentPath();
  QDir::setCurrent(dir.path());
  s.windows->ExampleForm->BotDesenhaGrafo->click();
  QDir::setCurrent(former);
  QCOMPARE(s.prompts.errors.size(), size_t(1));
  QVERIFY(ReadFile(dir.filePath(QStringLiteral("image.gif"))).startsWith("GIF8"));
  QVERIFY(!s.windows->ExampleForm->Image1->pixmap().isNull());
  const QString pdf = dir.filePath(QStringLiteral("drawn.pdf"));
  s.prompts.saveAnswers = {pdf};
  s.windows->ExampleForm->BitBtnSave->click();
  QVERIFY(ReadFile(pdf).startsWith("%PDF"));
}

void GraphStudiesTest::saveBeforeCreateEdgesWritesNothing() {
  Program s;
  QString told;
  s.CaptureMessage(told);
  s.graph().BTNGuardaGraf->click();
  QCOMPARE(told, QStringLiteral("No edges have been created yet: press IG - Create Edges first."));
  QVERIFY(s.prompts.saveSuggestions.empty());
  QVERIFY(s.windows->ExampleForm->isVisible());
  QVERIFY(s.session.Drawing.GraphDotText.empty());
}

// The rendering window draws the text of the last save: once another table
// is read (or the rows change) it says that its graph is of the table
// before, until a save on the table there is.
void GraphStudiesTest::renderingWindowSaysItsGraphIsOfTheTableBefore() {
  Program s;
  s.BuildGraph();
  TExampleForm& rendering = *s.windows->ExampleForm;
  QTemporaryDir dir;
  const QString title = QStringLiteral("Produced With WinGraphViz");
  s.prompts.saveAnswers = {dir.filePath(QStringLiteral("titanic.dot"))};
  s.prompts.confirmAnswers = {true};
  s.graph().BTNGuardaGraf->click();
  QVERIFY(s.prompts.errors.empty());
  QVERIFY(rendering.isVisible());
  QCOMPARE(rendering.windowTitle(), title);
  QVERIFY(rendering.Image1->toolTip().isEmpty());

  s.ReadData(kHairEye);
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(rendering.windowTitle(), title + QStringLiteral(" *"));
  QCOMPARE(rendering.Image1->toolTip(),
           QStringLiteral("Built on the table read before haireye.dbf; press Save Graf (GraphVis-Dot)"));
  QVERIFY(rendering.BotDesenhaGrafo->toolTip().contains(rendering.Image1->toolTip()));
  // A save of the new graph that is not confirmed keeps the old text, and so
  // the mark, also when the window is shown again.
  s.CreateNodes();
  s.graph().BitBtnGeraArcos->click();
  rendering.hide();
  s.prompts.saveAnswers = {dir.filePath(QStringLiteral("haireye.dot"))};
  s.prompts.confirmAnswers = {false};
  s.graph().BTNGuardaGraf->click();
  QVERIFY(rendering.isVisible());
  QCOMPARE(rendering.windowTitle(), title + QStringLiteral(" *"));

  s.prompts.saveAnswers = {dir.filePath(QStringLiteral("haireye.dot"))};
  s.prompts.confirmAnswers = {true};
  s.graph().BTNGuardaGraf->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(rendering.windowTitle(), title);
  QVERIFY(rendering.Image1->toolTip().isEmpty());
  QCOMPARE(rendering.BotDesenhaGrafo->toolTip(), QStringLiteral("Draw Graph"));
}

// The bar chart and the radial drawing stand beside every tab: after another
// read their own tabs say that they are of the table before, as soon as they
// are drawn on the graph of that table.
void GraphStudiesTest::picturesBesideTheTabsSayTheyAreOfTheTableBefore() {
  Program s;
  s.BuildGraph();
  TFormNodara& g = s.graph();
  QTabWidget& pictures = *g.PageControl2;
  const int chart = pictures.indexOf(g.TbShtGrafBarras);
  const int radial = pictures.indexOf(g.TbShtInselb2);
  s.ReadData(kHairEye);
  // Drawn on the old edges after the read: marked at once.
  g.BtBtDistGraus->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(pictures.tabText(chart), QStringLiteral("Bar Chart *"));
  QCOMPARE(pictures.tabToolTip(chart),
           QStringLiteral("Built on the table read before haireye.dbf; press IG- Degrees distribution"));
  QCOMPARE(pictures.tabText(radial), QStringLiteral("RADIAL Graph"));  // nothing drawn there
  // The chart's own title too, so that a copy or a saved picture says it.
  QVERIFY2(g.Chart1->chart()->title().contains(QStringLiteral(" *")), qPrintable(g.Chart1->chart()->title()));

  s.CreateNodes();
  g.BitBtnGeraArcos->click();
  g.BtBtDistGraus->click();
  QVERIFY(s.prompts.errors.empty());
  QCOMPARE(pictures.tabText(chart), QStringLiteral("Bar Chart"));
  QVERIFY(pictures.tabToolTip(chart).isEmpty());
  QVERIFY(!g.Chart1->chart()->title().contains(QLatin1Char('*')));
}

QTEST_MAIN(GraphStudiesTest)
#include "GraphStudiesTest.moc"
