// Save Study and Open Study: a study opened again gives the same grids, a
// table changed since is reported before anything is replayed; `vorn FILE`
// and the recent tables read a table as Read Data does.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "TestProgram.h"
#include "app/Study.h"
#include "query/FDefFormulas.h"
#include "tables/FormTabCont.h"
#include "tables/TableGrid.h"

using namespace vorn::ui;

namespace {

// Every cell of a model as text, row by row.
QString ModelText(const QAbstractItemModel* model) {
  QString text;
  for (int r = 0; r < model->rowCount(); ++r) {
    for (int c = 0; c < model->columnCount(); ++c) text += model->index(r, c).data().toString() + u'\t';
    text += u'\n';
  }
  return text;
}

// The first error box's text, for a failure message; empty when none showed.
QString FirstError(const ScriptedPrompts& prompts) {
  return prompts.errors.empty() ? QString() : prompts.errors.front();
}

void SelectEntry(QListWidget& list, const QString& prefix) {
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->text().startsWith(prefix)) list.item(i)->setSelected(true);
}

// A study of the sample table: all its fields, limit 2, a query, a group and
// a table in its relative view.
void MakeStudy(TestProgram& p, const QString& table) {
  p.ReadData(table);
  p.ChooseAllFields();
  p.graph().BitBtnGeraGrafo->click();
  p.graph().Edit5->setText(QStringLiteral("2"));
  p.graph().BitBtnGeraArcos->click();
  TFDefQuery& query = *p.windows->FDefQuery;
  query.BitBtn1Click();
  SelectEntry(*query.ListBox1, QStringLiteral("SEX"));
  query.ListBox1Click();
  SelectEntry(*query.ListBox2, QStringLiteral("Female"));
  query.BitBtnActualizaClick();
  vorn::SetClusterObs(p.state, vorn::MakeVectI({3, 5, 9}), p.state.Versions.Current());
  TFormTabCont& tables = *p.windows->FormTabCont;
  tables.BitBtReiniciarClick();
  SelectEntry(*tables.LbX, QStringLiteral("CLASS"));
  tables.LbXClick();
  SelectEntry(*tables.LbY, QStringLiteral("SURVIVED"));
  tables.LbYClick();
  tables.BitBtn2Click();
  tables.BitBtnFrqRelatClick();
}

}  // namespace

class StudyWindowTest : public QObject {
  Q_OBJECT
 public:
  explicit StudyWindowTest(QString dir) : dir_(std::move(dir)) {}

 private Q_SLOTS:
  void init();
  void savedAndOpenedAgainGivesTheSameGrids();
  void aChangedTableIsReportedBeforeTheReplay();
  void aFileGivenFromOutsideIsReadAsReadDataReadsIt();

 private:
  QString dir_;
  QString table_;
};

void StudyWindowTest::init() {
  // A copy of its own, so that its time can be changed.
  table_ = dir_ + QStringLiteral("/titanic.dbf");
  QFile::remove(table_);
  QVERIFY(QFile::copy(kTitanic, table_));
}

void StudyWindowTest::savedAndOpenedAgainGivesTheSameGrids() {
  const QString studyPath = dir_ + QStringLiteral("/titanic.vornstudy");
  TestProgram first;
  MakeStudy(first, table_);
  first.prompts.saveAnswers = {studyPath};
  first.main().BitBtSaveStudy->click();
  QVERIFY2(first.prompts.errors.empty(), qPrintable(FirstError(first.prompts)));
  QVERIFY(first.prompts.saveSuggestions.back().endsWith(QStringLiteral("titanic.vornstudy")));

  TestProgram second;
  second.prompts.openAnswers = {studyPath};
  second.main().BitBtOpenStudy->click();
  QVERIFY2(second.prompts.errors.empty(), qPrintable(FirstError(second.prompts)));
  QVERIFY(second.prompts.confirmQuestions.empty());  // the table is as it was

  QCOMPARE(second.state.NumObs, 2201);
  QCOMPARE(ModelText(second.graph().StringGrid1->model()), ModelText(first.graph().StringGrid1->model()));
  QCOMPARE(ModelText(second.graph().StrGrdArcos->model()), ModelText(first.graph().StrGrdArcos->model()));
  QCOMPARE(second.graph().Edit5->text(), QStringLiteral("2"));
  QCOMPARE(ModelText(second.windows->FDefQuery->StrGrdResult->model()),
           ModelText(first.windows->FDefQuery->StrGrdResult->model()));
  QCOMPARE(second.state.ClusterObs, vorn::MakeVectI({3, 5, 9}));
  QCOMPARE(ModelText(second.windows->FormTabCont->StgrdTabCont->model()),
           ModelText(first.windows->FormTabCont->StgrdTabCont->model()));
  QVERIFY(second.windows->FormTabCont->ShownView() == vorn::TableView::Relative);
  QVERIFY(second.session.Query.QuerySupport.size() > 1);
}

void StudyWindowTest::aChangedTableIsReportedBeforeTheReplay() {
  const QString studyPath = dir_ + QStringLiteral("/changed.vornstudy");
  {
    TestProgram first;
    MakeStudy(first, table_);
    first.prompts.saveAnswers = {studyPath};
    first.main().BitBtSaveStudy->click();
  }
  const std::filesystem::path table = PathFromQString(table_);
  std::filesystem::last_write_time(table, std::filesystem::last_write_time(table) + std::chrono::seconds(90));

  TestProgram refused;
  refused.prompts.openAnswers = {studyPath};
  refused.prompts.confirmAnswers = {false};
  refused.main().BitBtOpenStudy->click();
  QCOMPARE(refused.prompts.confirmQuestions.size(), size_t{1});
  QVERIFY2(
      !refused.prompts.confirmQuestions.empty() && refused.prompts.confirmQuestions.front().contains(
                                                       QStringLiteral("changed since the study was saved")),
      qPrintable(refused.prompts.confirmQuestions.empty() ? QString()
                                                          : refused.prompts.confirmQuestions.front()));
  QVERIFY(!refused.state.WorkDataSet);  // nothing read, nothing replayed

  TestProgram accepted;
  accepted.prompts.openAnswers = {studyPath};
  accepted.prompts.confirmAnswers = {true};
  accepted.main().BitBtOpenStudy->click();
  QVERIFY(accepted.prompts.errors.empty());
  QCOMPARE(accepted.state.NumObs, 2201);
  QVERIFY(vorn::CountOf(accepted.state.AtomVec) > 0);
}

void StudyWindowTest::aFileGivenFromOutsideIsReadAsReadDataReadsIt() {
  TestProgram p;
  OpenFromCommandLine(*p.windows, p.prompts, {table_});
  QVERIFY(p.prompts.errors.empty());
  QCOMPARE(p.state.NumObs, 2201);
  QVERIFY(p.browser().isVisible());
  QCOMPARE(p.main().RecentTableFiles().front(), table_);
  // Read Data then starts in its folder, and the recent list opens it at once.
  p.main().BitBtn1->click();
  QCOMPARE(p.prompts.openFolders.back(), dir_);
  p.state.NumObs = 0;
  p.main().RecentTables->aboutToShow();
  QVERIFY(!p.main().RecentTables->actions().isEmpty());
  p.main().RecentTables->actions().front()->trigger();
  QCOMPARE(p.state.NumObs, 2201);

  OpenFromCommandLine(*p.windows, p.prompts, {table_, table_});
  QCOMPARE(p.prompts.errors.size(), size_t{1});
  QVERIFY(p.prompts.errors.front().contains(QStringLiteral("one table at a time")));
}

int main(int argc, char** argv) {
  // The recent tables go to settings of the test's own.
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
  QApplication app(argc, argv);
  StudyWindowTest test(dir.path());
  return QTest::qExec(&test, argc, argv);
}

#include "StudyWindowTest.moc"
