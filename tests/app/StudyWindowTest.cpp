// Save Study and Open Study: a study opened again gives the same grids, of a
// file or of a database table, a table changed since is reported before
// anything is replayed; `vorn FILE` and the recent tables read a table as
// Read Data does, a database table as "From a database..." does.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "ExampleDatabase.h"
#include "TestProgram.h"
#include "app/Study.h"
#include "core/Errors.h"
#include "data/Database.h"
#include "data/FormLerDados.h"
#include "data/TableFile.h"
#include "graph/FormGraphViz.h"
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

// A study of the sample table read just now: the browser's sorts by these
// keys, all its fields, limit 2, a query, a group, a table in its relative
// view and drawing parameters of its own.
void MakeStudySteps(TestProgram& p, const QStringList& sortKeys = {}) {
  for (const QString& key : sortKeys) {
    p.browser().EditNomCamps->setText(key);
    p.browser().EditNomCampsDblClick();
  }
  TFGraphViz& drawing = *p.windows->FGraphViz;
  drawing.Edit1->setText(QStringLiteral("Titanic"));
  drawing.Edit2->setText(QStringLiteral("40"));
  drawing.ListBox3->item(3)->setSelected(true);  // diamond
  drawing.BitBtn1Click();
  p.CreateNodes();
  p.CreateEdges(QStringLiteral("2"));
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

// The same study of the sample table in this file.
void MakeStudy(TestProgram& p, const QString& table, const QStringList& sortKeys = {}) {
  p.ReadData(table);
  MakeStudySteps(p, sortKeys);
}

// The sample table in an SQLite file or the test server (an empty path),
// as the table titanic; the request that reads it back in the same order.
vorn::DatabaseRequest TitanicInDatabase(const QString& sqlitePath) {
  const std::string path = PathFromQString(sqlitePath);
  const std::string failure =
      vorn::test::LoadTable(*vorn::ReadTableFile(PathFromQString(kTitanic)), "titanic", path);
  if (!failure.empty()) qWarning("%s", failure.c_str());
  // SQLite's rows in the order of their rowid, the server's by the key.
  if (!path.empty()) return {path, "titanic", ""};
  return {vorn::test::ServerUri(), "titanic", "vorn_key"};
}

}  // namespace

class StudyWindowTest : public QObject {
  Q_OBJECT
 public:
  explicit StudyWindowTest(QString dir) : dir_(std::move(dir)) {}

 private Q_SLOTS:
  void init();
  void savedAndOpenedAgainGivesTheSameGrids_data();
  void savedAndOpenedAgainGivesTheSameGrids();
  void aStudyOfAWorkbookReadsItsSheetAgain();
  void aChangedTableIsReportedBeforeTheReplay();
  void aFileGivenFromOutsideIsReadAsReadDataReadsIt();
  void aStudyOfADatabaseTableReadsItAgainAndReplays_data();
  void aStudyOfADatabaseTableReadsItAgainAndReplays();
  void theRecentTablesReopenADatabaseTable();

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

void StudyWindowTest::savedAndOpenedAgainGivesTheSameGrids_data() {
  QTest::addColumn<QStringList>("sortKeys");
  QTest::newRow("in the file's order") << QStringList{};
  // The group and the grids number rows in the sorted order.
  QTest::newRow("sorted twice in the browser")
      << QStringList{QStringLiteral("SEX;"), QStringLiteral("AGE;CLASS;")};
}

void StudyWindowTest::savedAndOpenedAgainGivesTheSameGrids() {
  QFETCH(QStringList, sortKeys);
  const QString studyPath = dir_ + QStringLiteral("/titanic.vornstudy");
  TestProgram first;
  MakeStudy(first, table_, sortKeys);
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
  QCOMPARE(ModelText(second.browser().DBGrid1->model()), ModelText(first.browser().DBGrid1->model()));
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

  // The drawing dialog shows what was restored, and its OK keeps it.
  TFGraphViz& drawing = *second.windows->FGraphViz;
  QCOMPARE(drawing.Edit1->text(), QStringLiteral("Titanic"));
  QCOMPARE(drawing.Edit2->text(), QStringLiteral("40"));
  QCOMPARE(drawing.ListBox3->selectedItems().size(), 1);
  QCOMPARE(drawing.ListBox3->selectedItems().front()->text(), QStringLiteral("diamond"));
  drawing.BitBtn1Click();
  const vorn::TGraphViz& kept = second.session.Drawing.GraphVizParams;
  const vorn::TGraphViz& saved = first.session.Drawing.GraphVizParams;
  QCOMPARE(kept.Title, saved.Title);
  QCOMPARE(kept.SizeX, 40.0);
  QCOMPARE(kept.Shape, std::string("diamond"));
  QCOMPARE(kept.NodeColor, saved.NodeColor);
  QCOMPARE(kept.EdgeColor, saved.EdgeColor);
}

void StudyWindowTest::aStudyOfAWorkbookReadsItsSheetAgain() {
  const QString workbook = dir_ + QStringLiteral("/two-sheets.xlsx");
  QFile::remove(workbook);
  QVERIFY(QFile::copy(QStringLiteral(VORN_EXAMPLES_DIR "/../tests/app/two-sheets.xlsx"), workbook));
  const QString studyPath = dir_ + QStringLiteral("/sheet.vornstudy");
  TestProgram first;
  first.prompts.openAnswers = {workbook};
  first.prompts.dialogActions.push_back([](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBoxSheets"));
    if (list == nullptr) return int(QDialog::Rejected);
    list->setCurrentRow(1);  // Survey, the second sheet
    return int(QDialog::Accepted);
  });
  first.main().BitBtn1->click();
  QCOMPARE(first.state.WorkDataSet->Field(0).Name, std::string("Town"));
  first.ChooseAllFields();
  first.graph().BitBtnGeraGrafo->click();
  first.prompts.saveAnswers = {studyPath};
  first.main().BitBtSaveStudy->click();
  QVERIFY2(first.prompts.errors.empty(), qPrintable(FirstError(first.prompts)));

  // Opened again: the same sheet, without asking which.
  TestProgram second;
  second.prompts.openAnswers = {studyPath};
  second.main().BitBtOpenStudy->click();
  QVERIFY2(second.prompts.errors.empty(), qPrintable(FirstError(second.prompts)));
  QCOMPARE(second.prompts.dialogsShown, 0);
  QCOMPARE(second.state.NumObs, 3);
  QCOMPARE(second.state.WorkDataSet->Field(0).Name, std::string("Town"));
  QCOMPARE(ModelText(second.graph().StringGrid1->model()), ModelText(first.graph().StringGrid1->model()));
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

void StudyWindowTest::aStudyOfADatabaseTableReadsItAgainAndReplays_data() {
  QTest::addColumn<bool>("server");
  QTest::newRow("SQLite") << false;
  QTest::newRow("PostgreSQL") << true;
}

void StudyWindowTest::aStudyOfADatabaseTableReadsItAgainAndReplays() {
  QFETCH(bool, server);
  if (server && vorn::test::ServerUri().empty()) QSKIP("no test server (VORN_TEST_PG_DIR)");
  const QString lite = dir_ + QStringLiteral("/study.sqlite");
  QFile::remove(lite);
  const vorn::DatabaseRequest request = TitanicInDatabase(server ? QString() : lite);
  const QString studyPath = dir_ + QStringLiteral("/database.vornstudy");
  TestProgram first;
  first.main().ReadDatabaseTable(request);
  QCOMPARE(first.state.NumObs, 2201);
  MakeStudySteps(first, {QStringLiteral("SEX;")});
  first.prompts.saveAnswers = {studyPath};
  first.main().BitBtSaveStudy->click();
  QVERIFY2(first.prompts.errors.empty(), qPrintable(FirstError(first.prompts)));

  TestProgram second;
  second.prompts.openAnswers = {studyPath};
  second.main().BitBtOpenStudy->click();
  QVERIFY2(second.prompts.errors.empty(), qPrintable(FirstError(second.prompts)));
  QVERIFY(second.prompts.confirmQuestions.empty());
  QCOMPARE(second.prompts.dialogsShown, 0);  // no table to choose, no key to name
  QCOMPARE(second.state.WorkDataSet->Origin().reader, std::string(server ? "postgresql" : "sqlite"));
  QCOMPARE(ModelText(second.browser().DBGrid1->model()), ModelText(first.browser().DBGrid1->model()));
  QCOMPARE(ModelText(second.graph().StringGrid1->model()), ModelText(first.graph().StringGrid1->model()));
  QCOMPARE(ModelText(second.graph().StrGrdArcos->model()), ModelText(first.graph().StrGrdArcos->model()));
  QCOMPARE(ModelText(second.windows->FDefQuery->StrGrdResult->model()),
           ModelText(first.windows->FDefQuery->StrGrdResult->model()));
  QCOMPARE(second.state.ClusterObs, vorn::MakeVectI({3, 5, 9}));
  QCOMPARE(ModelText(second.windows->FormTabCont->StgrdTabCont->model()),
           ModelText(first.windows->FormTabCont->StgrdTabCont->model()));
}

void StudyWindowTest::theRecentTablesReopenADatabaseTable() {
  const QString lite = dir_ + QStringLiteral("/recent.sqlite");
  QFile::remove(lite);
  vorn::DatabaseRequest request = TitanicInDatabase(lite);
  request.orderBy = "vorn_key";
  TestProgram p;
  p.main().ReadDatabaseTable(request);
  p.main().ReadDatabaseTable(request);  // listed once
  // A text with a password is refused, and nothing of it is kept.
  QVERIFY_THROWS_EXCEPTION(
      vorn::FileError, p.main().ReadDatabaseTable({"postgresql://ann:s3cr3t@127.0.0.1:1/survey", "t", "id"}));
  p.ReadData(table_);
  const std::vector<TFormKalimor::RecentTable> recent = p.main().RecentTableList();
  QVERIFY(recent.size() >= 2);
  QCOMPARE(recent[0].file, table_);
  QCOMPARE(recent[1].database.source, request.source);
  QCOMPARE(recent[1].database.table, std::string("titanic"));
  QCOMPARE(recent[1].database.orderBy, std::string("vorn_key"));
  QVERIFY(recent.size() < 3 || recent[2].database.source != request.source);
  QFile settings(QSettings(QStringLiteral("Vorn"), QStringLiteral("vorn")).fileName());
  QVERIFY(settings.open(QIODevice::ReadOnly));
  QVERIFY(!settings.readAll().contains("s3cr3t"));

  // Chosen from the list, the table is read again at once, in its order.
  p.main().RecentTables->aboutToShow();
  QAction* action = p.main().RecentTables->actions().at(1);
  QCOMPARE(action->text(), QStringLiteral("titanic in recent.sqlite"));
  const int shown = p.prompts.dialogsShown;
  action->trigger();
  QVERIFY2(p.prompts.errors.empty(), qPrintable(FirstError(p.prompts)));
  QCOMPARE(p.prompts.dialogsShown, shown);
  QCOMPARE(p.state.NumObs, 2201);
  QCOMPARE(p.state.WorkDataSet->Origin().reader, std::string("sqlite"));
  QCOMPARE(p.state.WorkDataSet->Value(0, 7), std::string("7"));
  QCOMPARE(p.main().RecentTableList().front().database.table, std::string("titanic"));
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
