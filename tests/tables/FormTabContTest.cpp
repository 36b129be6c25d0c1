// The contingency-table window walked through on the Titanic table: opened
// from the main window, fields chosen, See Table, every view, the test and
// the meaning of cells, the picture, saving, and reopening.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

#include "TestProgram.h"
#include "app/FormKalimor.h"
#include "data/DBaseFile.h"
#include "graph/FormNodara.h"
#include "tables/FormTabCont.h"
#include "tables/IndependenceTest.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;

namespace {

// The window is reached through windows, so the reference tables() returns is good only while this
// Program lives.
struct Program : TestProgram {
  TFormTabCont& tables() { return *windows->FormTabCont; }

  // The table is read first because the nodes are made from its fields. The order of the names
  // counts too: the tests expect a field's number to be its place in this list, from 1.
  void ReadTitanicWithNodes(const QStringList& fields) {
    ReadData(kTitanic);
    CreateNodes(fields);
  }
};

// Each text must stand in the list exactly as shown, suffix included, as in "SEX ( C)": front()
// needs at least one match. The selection signals run inside setSelected, so the window has
// already reacted when this returns.
void Select(QListWidget* list, const QStringList& texts) {
  for (const QString& text : texts) list->findItems(text, Qt::MatchExactly).front()->setSelected(true);
}

// The Pearson text of the test grid's line with this label.
QString TestLine(const vorn::StringGrid& grid, const std::string& label) {
  // A negative row means that no line has the label. The text returned then names the label, so a
  // failed comparison tells which line was looked for. Cell takes the column before the row, so
  // this reads column 1.
  const int32_t row = vorn::Chi2GridRow(grid, label);
  return row < 0 ? QStringLiteral("(no line %1)").arg(ToQString(label)) : Cell(grid, 1, row);
}

}  // namespace

// Each test builds its own Program, so no window, session or scripted answer passes from one test
// to the next.
class FormTabContTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void walksFieldsTableViewsTestAndSave();
  void refusesBeforeATableAndWithoutVariables();
  void drawsTheGoldenPictureOfATwoByTwoTable();
  void refusesTheTestOnEveryViewThatIsNotCounts();
  void paintsALargePictureWhenItsPageOpens();
  void refusesToSaveThePictureOfAnOlderTable();
};

namespace {

// A 2 x 2 table of Titanic: SEX by SURVIVED.
void BuildSexBySurvived(Program& p) {
  p.ReadTitanicWithNodes({"CLASS", "SEX", "AGE", "SURVIVED"});
  TFormTabCont& w = p.tables();
  w.show();
  // On its first opening the window offers only part of the fields, and SEX would not be among
  // them. This button puts the whole list back, which the selections below depend on.
  w.BitBtReiniciar->click();
  Select(w.LbX, {"SEX ( C)"});
  Select(w.LbY, {"SURVIVED ( C)"});
  w.BitBtn2->click();
}

// The SVG text with its line ends and the blanks around them normalised.
QString NormalisedSvg(QByteArray text) {
  // Only differences at the ends of lines are dropped: "  <g>\r\n\r\n</g>" and "<g>\n</g>" give
  // the same text. Blanks inside a line still count, as do the order of the elements and every
  // number.
  QString svg = QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines;
  for (const QString& line : svg.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

void FormTabContTest::drawsTheGoldenPictureOfATwoByTwoTable() {
  Program p;
  BuildSexBySurvived(p);
  TFormTabCont& w = p.tables();
  QVERIFY(p.prompts.errors.empty());
  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("sets.svg"));
  // The answer is queued before the click, because the scripted dialog takes it while the click is
  // being handled.
  p.prompts.saveAnswers.push_back(svg);
  w.SavePicture->click();
  QVERIFY(p.prompts.errors.empty());
  QFile saved(svg);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QFile golden(QStringLiteral(VORN_TABLES_GOLDEN_DIR "/parallel_sets_2x2.svg"));
  QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
  // The whole picture is compared, so a deliberate change to the drawing also needs a new golden
  // file.
  QCOMPARE(NormalisedSvg(saved.readAll()), NormalisedSvg(golden.readAll()));
  w.hide();
}

void FormTabContTest::refusesTheTestOnEveryViewThatIsNotCounts() {
  Program p;
  BuildSexBySurvived(p);
  TFormTabCont& w = p.tables();
  // Each button is paired with the words the refusal must use for the view it puts on show.
  const std::pair<QPushButton*, QString> refused[] = {
      {w.BitBtnFrqRelat, QStringLiteral("relative frequencies")},
      {w.BitBtnLog, QStringLiteral("logarithms")},
      {w.BitBtnResid, QStringLiteral("residuals")},
  };
  for (const auto& [button, shown] : refused) {
    // Earlier refusals are cleared so that the count of exactly one below belongs to this view
    // alone.
    p.prompts.errors.clear();
    button->click();
    // A copy, not a reference: it has to keep the state from before the click for the comparison
    // of last rows.
    const vorn::StringGrid before = w.Chi2Grid();
    w.BitBtnTestChi2->click();
    QCOMPARE(p.prompts.errors.size(), size_t{1});
    QVERIFY2(p.prompts.errors.front().contains(shown), qPrintable(p.prompts.errors.front()));
    QVERIFY(p.prompts.errors.front().contains(QStringLiteral("Absolute Freq.")));
    QCOMPARE(w.Chi2Grid().LastFilledRow(), before.LastFilledRow());  // nothing shown
  }
  // Counts are tested: right after See Table and in the absolute view.
  for (QPushButton* button : {w.BitBtn2, w.BitBtnFrqAbs}) {
    p.prompts.errors.clear();
    button->click();
    w.BitBtnTestChi2->click();
    QVERIFY(p.prompts.errors.empty());
    QCOMPARE(TestLine(w.Chi2Grid(), "Al  Nivel 0.05  :"), QStringLiteral("DEPENDENCIA"));
  }
  w.hide();
}

void FormTabContTest::walksFieldsTableViewsTestAndSave() {
  Program p;
  p.ReadTitanicWithNodes({"CLASS", "SEX", "AGE", "SURVIVED"});
  TFormTabCont& w = p.tables();

  // The main window's button opens this window modally.
  QDialog* opened = nullptr;
  // The action takes the place of the modal loop: it notes which dialog was passed and returns at
  // once, so the click on BitBtn4 comes back without a user.
  p.prompts.dialogActions.push_back([&opened](QDialog& dialog) {
    opened = &dialog;
    return int(QDialog::Accepted);
  });
  p.main().BitBtn4->click();
  QCOMPARE(opened, static_cast<QDialog*>(&w));
  QCOMPARE(p.main().BitBtn4->toolTip(), QStringLiteral("Contingency Tables"));

  // First opening: the parallel-sets tab, and only the fields between the
  // first two and the last node field.
  w.show();
  QCOMPARE(w.PageControl1->currentWidget(), w.TbShtGrafCParall);
  QCOMPARE(Items(w.LbX), QStringList{"AGE ( C)"});
  QCOMPARE(Items(w.LbY), QStringList{"AGE ( C)"});
  w.BitBtReiniciar->click();
  const QStringList all = {"CLASS ( C)", "SEX ( C)", "AGE ( C)", "SURVIVED ( C)"};
  QCOMPARE(Items(w.LbX), all);

  Select(w.LbX, {"SEX ( C)", "AGE ( C)"});
  QCOMPARE(w.Edit1->text(), QStringLiteral("+SEX+AGE"));
  // Variables are numbered from 1 in the order of the fields: CLASS is 1, SEX 2, AGE 3 and
  // SURVIVED 4. Selecting SEX and AGE therefore stores 2 and 3, and LbY is left with the other
  // two.
  QCOMPARE(p.session.Tables.TcRowVars, vorn::MakeVectI({2, 3}));
  QCOMPARE(Items(w.LbY), (QStringList{"CLASS ( C)", "SURVIVED ( C)"}));
  Select(w.LbY, {"SURVIVED ( C)"});
  QCOMPARE(w.Edit2->text(), QStringLiteral("+SURVIVED"));
  QCOMPARE(p.session.Tables.TcColVars, vorn::MakeVectI({4}));
  QCOMPARE(Items(w.LbX), QStringList{"CLASS ( C)"});  // refilled from Y's unselected items
  // SEX and AGE are no longer in LbX after the refill, yet the row variables stay 2 and 3. The
  // choice is held in the session, and refilling a list must not clear it.
  QCOMPARE(p.session.Tables.TcRowVars, vorn::MakeVectI({2, 3}));

  // The tester listens to the model's signals and fails the test when they break the rules of Qt
  // models. It is made before the click so that it sees the grid being filled, and it stays on
  // watch through the later views.
  QAbstractItemModelTester tester(w.StgrdTabCont->model());
  w.BitBtn2->click();
  QVERIFY(p.prompts.errors.empty());
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
  const vorn::StringGrid& table = w.TableGrid();
  QCOMPARE(Cell(table, 0, 1), QStringLiteral("SEX=Female,AGE=Adult"));
  QCOMPARE(Cell(table, 0, 4), QStringLiteral("SEX=Male,AGE=Child"));
  QCOMPARE(Cell(table, 1, 0), QStringLiteral("SURVIVED=No"));
  // Row 0 and column 0 hold the headings. The two values of SEX and two of AGE take rows 1 to 4
  // and the two of SURVIVED take columns 1 and 2, so the totals fall in row 5 and column 3, and
  // their corner holds all 2201 individuals.
  QCOMPARE(Cell(table, 3, 5), QStringLiteral("    2201"));
  QCOMPARE(w.StgrdTabCont->verticalHeader()->defaultSectionSize(), 24);
  QVERIFY(!w.Image1->pixmap().isNull());
  QCOMPARE(w.Drawing().segments.size(), size_t{6});

  // Every view, then back to the counts for the test.
  const std::pair<QPushButton*, QString> views[] = {{w.BitBtnFrqRelat, "   fi. = "},
                                                    {w.BitBtnLog, "ni. = "},
                                                    {w.BitBtnResid, " ni.= "},
                                                    {w.BitBtnFrqAbs, "   ni. = "}};
  // The heading of the totals column differs from view to view, blanks included, so it shows which
  // view is in the grid. The counts come last because the count read below and the test both need
  // them.
  for (const auto& [button, label] : views) {
    button->click();
    QCOMPARE(Cell(w.TableGrid(), 3, 0), label);
  }
  QCOMPARE(Cell(w.TableGrid(), 1, 1), QStringLiteral("     109"));  // women, adults, lost

  w.BitBtnTestChi2->click();
  QVERIFY(p.prompts.errors.empty());
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
  QCOMPARE(TestLine(w.Chi2Grid(), "Al  Nivel 0.05  :"), QStringLiteral("DEPENDENCIA"));
  QCOMPARE(TestLine(w.Chi2Grid(), "Num. Observaciones = "), QStringLiteral("2201"));
  QCOMPARE(TestLine(w.Chi2Grid(), "   I = "), QStringLiteral("4"));
  QCOMPARE(TestLine(w.Chi2Grid(), "   J = "), QStringLiteral("2"));
  QCOMPARE(Cell(w.CellsGrid(), 0, 1), QStringLiteral("SEX=Female,AGE=Adult"));
  QCOMPARE(Cell(w.CellsGrid(), 2, 1).trimmed(), QStringLiteral("109"));
  QVERIFY(w.CellSummary->text().contains(QStringLiteral("Cramér's V")));

  // Saving: a cancelled dialog saves nothing and asks nothing.
  QTemporaryDir dir;
  // An empty path stands for a cancelled dialog. It must end the save before the confirmation is
  // reached.
  p.prompts.saveAnswers.push_back(QString());
  w.GuardaTC->click();
  QVERIFY(p.prompts.confirmQuestions.empty());
  const QString chosen = dir.filePath(QStringLiteral("tab1.dbf"));
  p.prompts.saveAnswers.push_back(chosen);
  p.prompts.confirmAnswers.push_back(true);
  w.GuardaTC->click();
  // The file written is not the one typed: tab1.dbf becomes TC_tab1.DBF in the same folder. The
  // question has to show the changed name, since that is the file that would be written.
  QCOMPARE(p.prompts.confirmQuestions.back(),
           QStringLiteral("Save") + dir.filePath(QStringLiteral("TC_tab1.DBF")) + QStringLiteral("?"));
  QVERIFY(p.prompts.errors.empty());
  const auto saved = vorn::ReadDBaseTable(PathFromQString(dir.filePath(QStringLiteral("TC_tab1.DBF"))));
  // One row for each combination of SEX and AGE; the grid's totals row is not saved as a fifth.
  QCOMPARE(saved->RowCount(), 4);
  QCOMPARE(saved->FieldCount(), 5);
  QCOMPARE(ToQString(saved->Field(2).Name), QStringLiteral("SURVIVED_N"));
  QCOMPARE(ToQString(saved->Value(4, 1)), QStringLiteral("F1 = SEX=Female,AGE=Adult"));
  QCOMPARE(p.prompts.saveSuggestions.back(), QString());  // the first time; the next one remembers
  // This dialog is cancelled too: it is opened only to see what it suggests, which is the path as
  // typed and not the TC_ name.
  p.prompts.saveAnswers.push_back(QString());
  w.GuardaTC->click();
  QCOMPARE(p.prompts.saveSuggestions.back(), chosen);

  // The picture as SVG.
  const QString svg = dir.filePath(QStringLiteral("sets.svg"));
  p.prompts.saveAnswers.push_back(svg);
  w.SavePicture->click();
  QFile picture(svg);
  QVERIFY(picture.open(QIODevice::ReadOnly));
  QVERIFY(picture.readAll().contains("SURVIVED"));

  // Closed and opened again: the same table, variables and edits.
  w.BitBtn1->click();
  QVERIFY(!w.isVisible());
  // Closing only hides the window, so its state survives. LbX still holds CLASS alone, which shows
  // that reopening does not go back to the short list of the first opening.
  w.show();
  QCOMPARE(Cell(w.TableGrid(), 1, 1), QStringLiteral("     109"));
  QCOMPARE(w.Edit1->text(), QStringLiteral("+SEX+AGE"));
  QCOMPARE(Items(w.LbX), QStringList{"CLASS ( C)"});
  w.hide();
}

// A table of 40 x 40 values, every pair present: 1,600 bands, more than are
// painted at once. The table shows without its picture; opening the
// picture page paints it as a step, which Cancel leaves unpainted.
void FormTabContTest::paintsALargePictureWhenItsPageOpens() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pairs.csv"));
  {
    // The inner block matters: at its end the stream is flushed and the file closed, so ReadData
    // finds all the lines on disk.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out << "A,B\n";
    // 40 x 40 = 1600 lines, each pair once. Every band therefore stands for one individual, which
    // is why the status bar ends with the same 1600 as the number of bands.
    for (int a = 0; a < 40; ++a)
      for (int b = 0; b < 40; ++b) out << "a" << a << ",b" << b << "\n";
  }
  Program p;
  p.ReadData(path);
  p.CreateNodes();
  QVERIFY(p.prompts.errors.empty());
  TFormTabCont& w = p.tables();
  w.show();
  w.BitBtReiniciar->click();
  Select(w.LbX, {"A ( C)"});
  Select(w.LbY, {"B ( C)"});
  w.BitBtn2->click();
  QVERIFY(p.prompts.errors.empty());
  QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
  // The bands are worked out as soon as the table is built; only the painting waits, so the pixmap
  // is still null on the next line.
  QCOMPARE(w.Drawing().bands.size(), size_t{1600});
  QVERIFY(w.Image1->pixmap().isNull());
  QVERIFY(w.StatusBar1->currentMessage().contains(QStringLiteral("painted when this page opens")));

  p.prompts.cancelSteps = {true};
  w.PageControl1->setCurrentWidget(w.TbShtGrafCParall);
  QVERIFY(p.prompts.errors.empty());  // a cancel is no error
  QVERIFY(w.Image1->pixmap().isNull());
  QVERIFY(w.StatusBar1->currentMessage().contains(QStringLiteral("cancelled")));

  // The other page has to come forward first: setting the page that is already current sends no
  // change signal, and nothing would start the painting again. This second opening is not
  // cancelled.
  w.PageControl1->setCurrentWidget(w.TabSheet2);
  w.PageControl1->setCurrentWidget(w.TbShtGrafCParall);
  QVERIFY(p.prompts.errors.empty());
  QVERIFY(!w.Image1->pixmap().isNull());
  QCOMPARE(p.prompts.stepTitles.back(), QStringLiteral("Parallel sets"));
  QCOMPARE(w.StatusBar1->currentMessage(), QStringLiteral("2 axes, 1600 individuals"));
}

void FormTabContTest::refusesBeforeATableAndWithoutVariables() {
  Program p;
  TFormTabCont& w = p.tables();
  w.show();
  // BitBtn2 stands last on purpose: the errors are cleared before each click, so the message
  // checked after the loop is the one from See Table.
  for (QPushButton* button : {w.BitBtnFrqAbs, w.BitBtnTestChi2, w.GuardaTC, w.BitBtn2}) {
    p.prompts.errors.clear();
    button->click();
    QCOMPARE(p.prompts.errors.size(), size_t{1});
  }
  QVERIFY(p.prompts.errors.front().contains(QStringLiteral("No nodes")));
  QVERIFY(p.prompts.confirmQuestions.empty());
  // -1 is the last filled row of an empty grid: none of the refused clicks wrote anything.
  QCOMPARE(w.TableGrid().LastFilledRow(), -1);
  p.ReadTitanicWithNodes({"CLASS", "SEX"});
  p.prompts.errors.clear();
  w.BitBtReiniciar->click();
  Select(w.LbX, {"SEX ( C)"});
  w.BitBtn2->click();
  QCOMPARE(p.prompts.errors.size(), size_t{1});
  QVERIFY(p.prompts.errors.front().contains(QStringLiteral("No column variable")));
  w.hide();
}

// The picture of a table built on an older version of the table is marked
// on its tab, and Save Picture refuses it as Save Table does, before any
// file is asked for.
void FormTabContTest::refusesToSaveThePictureOfAnOlderTable() {
  Program p;
  BuildSexBySurvived(p);
  TFormTabCont& w = p.tables();
  // Reading another table leaves the window's contingency table in place but out of date, which
  // the asterisk on the tab shows.
  p.ReadData(kHairEye);
  QVERIFY(p.prompts.errors.empty());
  QCOMPARE(w.PageControl1->tabText(w.PageControl1->indexOf(w.TbShtGrafCParall)),
           QStringLiteral("|| Coord.Graph *"));
  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("old.svg"));
  // This answer should stay unused. If the window did ask for a file, it would get a usable path,
  // and the checks on the suggestions and on the file would both fail.
  p.prompts.saveAnswers.push_back(svg);
  w.SavePicture->click();
  QCOMPARE(p.prompts.errors.size(), size_t{1});
  QCOMPARE(p.prompts.errors.front(),
           QStringLiteral("The contingency table was built on the table read before haireye.dbf: press See "
                          "Table first. Nothing was changed."));
  QVERIFY(p.prompts.saveSuggestions.empty());
  QVERIFY(!QFile::exists(svg));
  w.hide();
}

QTEST_MAIN(FormTabContTest)
#include "FormTabContTest.moc"
