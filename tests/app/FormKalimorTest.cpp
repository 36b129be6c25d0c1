// The main window and the about box: places, hints and pictures of the
// buttons, what each button opens, and the end of the program.
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "TestProgram.h"
#include "app/F_Sobre.h"
#include "app/FormKalimor.h"
#include "data/DatabaseChooser.h"
#include "data/FormLerDados.h"
#include "data/SheetChooser.h"
#include "data/WorkTable.h"
#include "graph/FormGraphViz.h"
#include "graph/FormNodara.h"
#include "graph/TestaGraphViz.h"
#include "query/FDefFormulas.h"
#include "query/FDiscretiza.h"
#include "query/FormLClust.h"
#include "query/GeraExpDescrit.h"
#include "query/ResEConcl.h"
#include "tables/FormTabCont.h"
#include "ui/Controls.h"
#include "ui/DataNavigator.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "workbench/F_Hist2.h"

using namespace vorn::ui;

namespace {

using Program = TestProgram;

// A real click, delivered as the window system delivers one: a window that a
// modal window blocks never sees it.
void ClickInWindow(QWidget* target) {
  QWidget* window = target->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    target->mapTo(window, target->rect().center()));
}

// What the graph window saw of the other windows while it was up.
struct WhileShown {
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* parent = nullptr;
  QWidget* activeModal = nullptr;
  bool aboutBoxOpened = false;
  int browserRow = -1;
};

int TopLevelsNamed(const QString& name) {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) count += w->objectName() == name;
  return count;
}

}  // namespace

class FormKalimorTest : public QObject {
  Q_OBJECT

 private slots:
  void buttons_data();
  void buttons();
  void windowAndPictures();
  void graphWindowIsShownModally();
  void graphWindowBlocksTheMainWindowOnly();
  void browserIsShownWithoutWaiting();
  void infoShowsTheSameAboutBoxEveryTime();
  void aboutBoxPlace();
  void closeEndsTheProgramWithOtherWindowsOpen();
  void closingAnyOtherWindowKeepsTheProgramAndItsWork();
  void secondaryWindowsOpenInsideTheScreen();
  void readDataSaysWhatItLeftOutAndShowsPathsAsWritten();
  void readDataAsksWhichSheetOfAWorkbook();
  void readDataFromADatabaseListsItsTablesAndKeys();
  void everyButtonShowsItsWholeCaption();
};

void FormKalimorTest::buttons_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("hint");
  auto row = [](const char* name, QRect place, const char* hint) {
    QTest::newRow(name) << QString::fromLatin1(name) << place << QString::fromLatin1(hint);
  };
  row("BitBtn1", {176, 32, 35, 35}, "Read Data");
  row("BitBtn2", {64, 112, 35, 35}, "Create and Study Graph");
  row("BitBtn4", {192, 296, 35, 35}, "Contingency Tables");
  row("BitBtEstBas", {389, 144, 35, 35}, "");
  row("BitBtn3", {64, 356, 100, 50}, "");
  row("BitBtn5", {351, 356, 100, 50}, "");
}

void FormKalimorTest::buttons() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, hint);
  Program s;
  auto* button = s.main().findChild<QPushButton*>(name);
  QVERIFY(button);
  QCOMPARE(button->geometry(), place);
  QCOMPARE(button->toolTip(), hint);
  QVERIFY(!button->icon().isNull());
  QVERIFY(button->isEnabled());
}

void FormKalimorTest::windowAndPictures() {
  Program s;
  TFormKalimor& w = s.main();
  QCOMPARE(w.windowTitle(), QStringLiteral("Vorn -  Tessaly"));
  QCOMPARE(w.size(), QSize(503, 408));
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.Image1->geometry(), QRect(0, 0, 503, 408));
  QCOMPARE(w.Image1->pixmap().size(), QSize(503, 408));
  // The captions as prescribed, each with the Alt key its "&" marks.
  QCOMPARE(QString(w.BitBtn3->text()).remove(QLatin1Char('&')), QStringLiteral("INFO"));
  QCOMPARE(w.BitBtn3->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
  QCOMPARE(QString(w.BitBtn5->text()).remove(QLatin1Char('&')),
           QString(QDialogButtonBox(QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text())
               .remove(QLatin1Char('&')));
  QVERIFY(!w.BitBtn5->shortcut().isEmpty());

  // Every button carries a picture of its own.
  const QList<QPushButton*> buttons{w.BitBtn1, w.BitBtn2, w.BitBtn4, w.BitBtEstBas, w.BitBtn3, w.BitBtn5};
  for (int i = 0; i < buttons.size(); ++i)
    for (int j = i + 1; j < buttons.size(); ++j)
      QVERIFY2(buttons[i]->icon().pixmap(32, 32).toImage() != buttons[j]->icon().pixmap(32, 32).toImage(),
               qPrintable(buttons[i]->objectName() + " and " + buttons[j]->objectName()));
}

void FormKalimorTest::graphWindowIsShownModally() {
  Program s;
  s.main().BitBtn2->click();
  QCOMPARE(s.prompts.dialogsShown, 1);
  QCOMPARE(s.prompts.dialogTitles.back(), QStringLiteral("Vorn- Tessaly"));
}

void FormKalimorTest::graphWindowBlocksTheMainWindowOnly() {
  Program s;
  s.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&s.main()));
  s.ReadData();  // Read Data opens the browser on the table
  TFormLerDados& browser = *s.windows->FormLerDados;
  QVERIFY(QTest::qWaitForWindowExposed(&browser));
  QCOMPARE(browser.parentWidget(), nullptr);
  QCOMPARE(s.windows->F_Sobre->parentWidget(), nullptr);

  WhileShown seen;
  s.prompts.dialogActions.push_back([&](QDialog& dialog) {
    // Shown as exec() shows a dialog, without its event loop.
    const bool wasShowModal = dialog.testAttribute(Qt::WA_ShowModal);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.show();
    seen.modality = dialog.windowModality();
    seen.parent = dialog.parentWidget();
    seen.activeModal = QApplication::activeModalWidget();
    ClickInWindow(s.main().BitBtn3);  // INFO
    seen.aboutBoxOpened = s.windows->F_Sobre->isVisible();
    ClickInWindow(browser.DBNavigator1->Last);
    seen.browserRow = browser.DBGrid1->currentIndex().row();
    dialog.hide();
    dialog.setAttribute(Qt::WA_ShowModal, wasShowModal);
    return int(QDialog::Accepted);
  });
  s.main().BitBtn2->click();
  QCOMPARE(s.prompts.dialogsShown, 1);
  QCOMPARE(seen.modality, Qt::WindowModal);
  QCOMPARE(seen.parent, &s.main());
  QCOMPARE(seen.activeModal, s.windows->FormNodara);
  QVERIFY(!seen.aboutBoxOpened);    // the main window took no input
  QCOMPARE(seen.browserRow, 2200);  // the browser went on working

  // Once the graph window is closed the main window answers again.
  ClickInWindow(s.main().BitBtn3);
  QVERIFY(s.windows->F_Sobre->isVisible());
}

void FormKalimorTest::browserIsShownWithoutWaiting() {
  Program s;
  s.main().BitBtEstBas->click();
  QVERIFY(s.windows->FormLerDados->isVisible());
  QCOMPARE(s.windows->FormLerDados->windowTitle(), QStringLiteral("Vorn - Tessaly - Read Data"));
  QCOMPARE(s.prompts.dialogsShown, 0);
}

void FormKalimorTest::infoShowsTheSameAboutBoxEveryTime() {
  Program s;
  TF_Sobre& about = *s.windows->F_Sobre;
  for (int round = 0; round < 3; ++round) {
    s.main().BitBtn3->click();
    QVERIFY(about.isVisible());
    QCOMPARE(TopLevelsNamed(QStringLiteral("F_Sobre")), 1);
    about.B_ok->click();
    QVERIFY(!about.isVisible());
  }
  QCOMPARE(about.windowTitle(), QStringLiteral("Acerca del programa"));
  QCOMPARE(about.size(), QSize(382, 311));
  QCOMPARE(about.Label1->text(), QStringLiteral("Vorn"));
  QVERIFY(about.Label1->font().bold());
  QCOMPARE(about.Label7->text(), QStringLiteral("Tessaly"));
  QCOMPARE(about.Label7->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::blue));
  QVERIFY(!about.PainelInfo->isEnabled());
  QVERIFY(!about.ProgramIcon->pixmap().isNull());
  QCOMPARE(about.B_ok->size(), QSize(74, 25));
}

void FormKalimorTest::aboutBoxPlace() {
  QCOMPARE(TF_Sobre::PlaceForScreenWidth(640), QPoint(150, 110));
  QCOMPARE(TF_Sobre::PlaceForScreenWidth(800), QPoint(349, 135));
  QCOMPARE(TF_Sobre::PlaceForScreenWidth(1920), QPoint(349, 135));
  // The offscreen screen is not 640 pixels wide: the box keeps its usual place.
  Program s;
  QVERIFY(QGuiApplication::primaryScreen()->geometry().width() != 640);
  QCOMPARE(s.windows->F_Sobre->pos(), QPoint(349, 135));
}

void FormKalimorTest::closeEndsTheProgramWithOtherWindowsOpen() {
  Program s;
  s.main().show();
  s.main().BitBtEstBas->click();
  s.main().BitBtn3->click();
  QVERIFY(s.windows->FormLerDados->isVisible());
  QVERIFY(s.windows->F_Sobre->isVisible());

  // The event loop must end by itself once Close is pressed.
  QTimer::singleShot(0, s.main().BitBtn5, &QPushButton::click);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  const int status = QCoreApplication::exec();
  QCOMPARE(status, 0);  // 1: the guard had to end the loop
  QVERIFY(!s.main().isVisible());
}

void FormKalimorTest::closingAnyOtherWindowKeepsTheProgramAndItsWork() {
  Program s;
  s.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&s.main()));
  s.ReadData();  // Read Data: the browser opens on the table

  // A study in the graph window, shown beside the main window so that it can
  // be closed like any window.
  TFormNodara& graph = *s.windows->FormNodara;
  graph.show();
  s.prompts.dialogActions.push_back([](QDialog& dialog) {
    dynamic_cast<TFormNomeCamps&>(dialog).ListBox1->selectAll();
    return int(QDialog::Accepted);
  });
  graph.BitBtnGeraGrafo->click();
  graph.BitBtnGeraArcos->click();
  QCOMPARE(graph.Edit3->text(), QStringLiteral("35"));

  TFormLerDados& browser = *s.windows->FormLerDados;
  TF_Sobre& about = *s.windows->F_Sobre;
  TFormNomeCamps& chooser = *s.windows->FormNomeCamps;
  // Every way a user can close each of them: the close box, and Esc where the
  // window takes it. The graph window keeps Esc for its cell editors.
  std::vector<std::pair<QWidget*, bool>> closings{
      {&graph, false},   {&graph, true},   {&about, false},   {&about, true},
      {&chooser, false}, {&chooser, true}, {&browser, false}, {&browser, true},
  };
  // Esc closes every other secondary window too.
  for (QWidget* other : std::initializer_list<QWidget*>{
           s.windows->FormTabCont, s.windows->F_Hist2.get(), s.windows->FDefQuery.get(),
           s.windows->FormDiscret.get(), s.windows->ResEConc.get(), s.windows->FormGeraDesc.get(),
           s.windows->FormLerCluster.get(), s.windows->ExampleForm.get(), s.windows->FGraphViz.get()})
    closings.emplace_back(other, true);
  QStringList stillOpen;
  QTimer::singleShot(0, [&] {
    for (auto [window, byEscape] : closings) {
      window->show();
      QApplication::processEvents();
      if (byEscape) {
        QTest::keyClick(window, Qt::Key_Escape);
      } else {
        window->close();
      }
      QApplication::processEvents();
      if (window->isVisible() && window != &graph) stillOpen << window->objectName();
    }
    graph.close();
    browser.close();
    // Whatever the windows did, the program must still be running now.
    QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
  });
  QCOMPARE(QCoreApplication::exec(), 7);  // 0: closing a window ended the program
  QVERIFY(s.main().isVisible());
  QCOMPARE(stillOpen, QStringList{});  // Esc closes the browser as well

  // The work is intact and shows again where it was.
  QCOMPARE(s.state.NumObs, 2201);
  QCOMPARE(s.state.AtomVec[0].Id, 10);
  QCOMPARE((*s.state.ArcVec)[0].Id, 35);
  graph.show();
  QCOMPARE(graph.Edit3->text(), QStringLiteral("35"));
  QCOMPARE(graph.StrGrdArcos->model()->rowCount(), 35 + 4);
  QCOMPARE(browser.DBGrid1->model()->rowCount(), 2201);
}

void FormKalimorTest::readDataSaysWhatItLeftOutAndShowsPathsAsWritten() {
  Program program;
  // Its header declares 1 record of the 3 it holds.
  program.prompts.openAnswers = {QStringLiteral(VORN_EXAMPLES_DIR "/../tests/batch/extra.dbf")};
  QString said;
  program.prompts.dialogActions.push_back([&said](QDialog& dialog) {
    if (auto* message = qobject_cast<TF_mens*>(&dialog)) said = message->Label_M->text();
    return int(QDialog::Accepted);
  });
  program.main().BitBtn1->click();
  QCOMPARE(program.state.NumObs, 1);
  QVERIFY2(said.contains(QStringLiteral("2 more complete records")), qPrintable(said));
  QVERIFY(program.prompts.errors.empty());

  const QString missing =
      QString::fromUtf8("/no/such/dir/\u043D\u0435\u0442_\u0444\u0430\u0439\u043B\u0430.dbf");
  program.prompts.openAnswers = {missing};
  program.main().BitBtn1->click();
  QCOMPARE(program.prompts.errors.size(), size_t{1});
  QVERIFY2(program.prompts.errors.front().contains(missing), qPrintable(program.prompts.errors.front()));
  QCOMPARE(program.state.NumObs, 1);
}

void FormKalimorTest::readDataAsksWhichSheetOfAWorkbook() {
  Program program;
  const QString workbook = QStringLiteral(VORN_EXAMPLES_DIR "/../tests/app/two-sheets.xlsx");
  // The list shows the sheets in the workbook's order, the first chosen;
  // the user takes the second.
  QStringList listed;
  int chosenAtFirst = -1;
  const auto takeSecond = [&](QDialog& dialog) {
    auto* chooser = qobject_cast<SheetChooser*>(&dialog);
    if (chooser == nullptr) return int(QDialog::Rejected);
    for (int k = 0; k < chooser->ListBoxSheets->count(); ++k)
      listed << chooser->ListBoxSheets->item(k)->text();
    chosenAtFirst = chooser->ListBoxSheets->currentRow();
    chooser->ListBoxSheets->setCurrentRow(1);
    return int(QDialog::Accepted);
  };
  program.prompts.openAnswers = {workbook};
  program.prompts.dialogActions.push_back(takeSecond);
  program.main().BitBtn1->click();
  QVERIFY(program.prompts.errors.empty());
  QCOMPARE(listed, (QStringList{QStringLiteral("Notes"), QStringLiteral("Survey")}));
  QCOMPARE(chosenAtFirst, 0);
  QCOMPARE(program.state.NumObs, 3);
  QCOMPARE(program.state.NumVars, 2);
  QCOMPARE(program.state.WorkDataSet->Field(0).Name, std::string("Town"));
  QCOMPARE(program.state.WorkDataSet->Value(1, 2), std::string("5"));

  // Cancel in the list reads nothing: the second sheet's table stays.
  program.prompts.openAnswers = {workbook};
  program.prompts.dialogActions.push_back([](QDialog&) { return int(QDialog::Rejected); });
  program.main().BitBtn1->click();
  QVERIFY(program.prompts.errors.empty());
  QCOMPARE(program.state.WorkDataSet->Field(0).Name, std::string("Town"));

  // The sheets are listed as a step of its own, on the worker with Cancel,
  // so that a large workbook does not freeze the window; Cancel there reads
  // nothing and asks nothing.
  program.prompts.stepTitles.clear();
  const int asked = program.prompts.dialogsShown;
  program.prompts.openAnswers = {workbook};
  program.prompts.cancelSteps = {true};
  program.main().BitBtn1->click();
  QVERIFY(program.prompts.errors.empty());
  QCOMPARE(program.prompts.stepTitles, (std::vector<QString>{QStringLiteral("Read Data")}));
  QCOMPARE(program.prompts.dialogsShown, asked);
  QCOMPARE(program.state.WorkDataSet->Field(0).Name, std::string("Town"));

  // A table of one sheet, or no workbook, is read without the question.
  const int shown = program.prompts.dialogsShown;
  program.prompts.openAnswers = {QStringLiteral(VORN_EXAMPLES_DIR "/titanic.xlsx")};
  program.main().BitBtn1->click();
  QCOMPARE(program.prompts.dialogsShown, shown);
  QCOMPARE(program.state.NumObs, 2201);
  // A file of no workbook kind is not listed at all: one step, the reading.
  program.prompts.stepTitles.clear();
  program.prompts.openAnswers = {QStringLiteral(VORN_EXAMPLES_DIR "/titanic.dbf")};
  program.main().BitBtn1->click();
  QCOMPARE(program.prompts.stepTitles, (std::vector<QString>{QStringLiteral("Read Data")}));
}

void FormKalimorTest::readDataFromADatabaseListsItsTablesAndKeys() {
  Program program;
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("survey.sqlite")).toStdString();
  sqlite3* db = nullptr;
  QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The rows are stored out of the key's order, so the key shows in the
  // table read.
  QCOMPARE(sqlite3_exec(db,
                        "CREATE TABLE answers (id INTEGER, town TEXT, n INTEGER);"
                        "INSERT INTO answers VALUES (3, 'C', 30), (1, 'A', 10), (2, 'B', 20);"
                        "CREATE TABLE notes (x TEXT);"
                        "CREATE VIEW big AS SELECT * FROM answers WHERE n > 15;",
                        nullptr, nullptr, nullptr),
           SQLITE_OK);
  sqlite3_close(db);

  QStringList tables, keys;
  const auto choose = [&](const QString& connection, const QString& table, const QString& key) {
    return [&, connection, table, key](QDialog& dialog) {
      auto* chooser = qobject_cast<DatabaseChooser*>(&dialog);
      if (chooser == nullptr) return int(QDialog::Rejected);
      chooser->EditConnection->setText(connection);
      chooser->BitBtnListTables->click();
      tables.clear();
      for (int k = 0; k < chooser->ListBoxTables->count(); ++k)
        tables << chooser->ListBoxTables->item(k)->text();
      const auto found = chooser->ListBoxTables->findItems(table, Qt::MatchExactly);
      if (found.isEmpty()) return int(QDialog::Rejected);
      chooser->ListBoxTables->setCurrentItem(found.front());
      keys.clear();
      for (int k = 0; k < chooser->ComboOrderBy->count(); ++k) keys << chooser->ComboOrderBy->itemText(k);
      chooser->ComboOrderBy->setCurrentIndex(chooser->ComboOrderBy->findText(key));
      return int(QDialog::Accepted);
    };
  };

  // A table in the order of a key column.
  program.prompts.dialogActions.push_back(choose(QString::fromStdString(file), "answers", "id"));
  program.main().BitBtnFromDatabase->click();
  QVERIFY2(program.prompts.errors.empty(),
           program.prompts.errors.empty() ? "" : qPrintable(program.prompts.errors.front()));
  QCOMPARE(tables, (QStringList{"answers", "big", "notes"}));
  QCOMPARE(keys, (QStringList{"(the database's row order)", "id", "town", "n"}));
  QCOMPARE(program.state.NumObs, 3);
  QCOMPARE(program.state.NumVars, 3);
  QCOMPARE(program.state.WorkDataSet->Value(1, 1), std::string("A"));
  QCOMPARE(program.state.WorkDataSet->Origin().reader, std::string("sqlite"));
  // A study saved now reads the same table in the same order again.
  QCOMPARE(program.session.Study.DatabaseTable, std::string("answers"));
  QCOMPARE(program.session.Study.OrderBy, std::string("id"));

  // A view has no row order of its own: it needs a key column.
  program.prompts.dialogActions.push_back(
      choose(QString::fromStdString(file), "big", "(the database's row order)"));
  program.main().BitBtnFromDatabase->click();
  QCOMPARE(program.prompts.errors.size(), size_t{1});
  QVERIFY2(program.prompts.errors.front().contains(QStringLiteral("key column")),
           qPrintable(program.prompts.errors.front()));
  QCOMPARE(program.state.NumObs, 3);
  program.prompts.errors.clear();
  program.prompts.dialogActions.push_back(choose(QString::fromStdString(file), "big", "n"));
  program.main().BitBtnFromDatabase->click();
  QVERIFY(program.prompts.errors.empty());
  QCOMPARE(program.state.NumObs, 2);
  QCOMPARE(program.state.WorkDataSet->Value(1, 1), std::string("B"));

  // A password typed into the text is refused when the tables are listed,
  // and never shown; Cancel then reads nothing and the table stays.
  program.prompts.dialogActions.push_back(
      choose(QStringLiteral("postgresql://ann:s3cr3t@127.0.0.1:1/survey"), "answers", "id"));
  program.main().BitBtnFromDatabase->click();
  QCOMPARE(program.prompts.errors.size(), size_t{1});
  QVERIFY2(program.prompts.errors.front().contains(QStringLiteral("password")),
           qPrintable(program.prompts.errors.front()));
  QVERIFY(!program.prompts.errors.front().contains(QStringLiteral("s3cr3t")));
  QCOMPARE(program.state.NumObs, 2);
  QCOMPARE(program.state.WorkDataSet->Value(1, 1), std::string("B"));
}

void FormKalimorTest::everyButtonShowsItsWholeCaption() {
  Program s;
  TFormKalimor& w = s.main();
  w.show();
  for (QPushButton* button : w.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    if (button->text().isEmpty()) continue;
    // The caption's lines, its picture and the menu's arrow, beside each other
    // inside the button's frame.
    const QStyle* style = button->style();
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    int needed = text.width() + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
    if (button->menu()) needed += style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    QVERIFY2(needed <= button->width() && text.height() <= button->height(),
             qPrintable(button->objectName() +
                        QStringLiteral(" needs %1 px, has %2").arg(needed).arg(button->width())));
  }
}

QTEST_MAIN(FormKalimorTest)
void FormKalimorTest::secondaryWindowsOpenInsideTheScreen() {
  Program s;
  for (QWidget* window :
       std::initializer_list<QWidget*>{s.windows->F_Hist2.get(), s.windows->ExampleForm.get()}) {
    // Placed as the program shows it, even from a corner that leaves no room.
    window->move(window->screen()->availableGeometry().bottomRight() - QPoint(100, 100));
    ShowInFront(*window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    qInfo() << window->objectName() << window->frameGeometry() << "on" << area;
    QVERIFY2(area.contains(window->frameGeometry()), qPrintable(window->objectName()));
    window->close();
  }
}

#include "FormKalimorTest.moc"
