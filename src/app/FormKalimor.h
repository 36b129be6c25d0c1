// The main window: a small launcher whose picture buttons read a table, open
// the graph study window, the contingency tables, the data browser and the
// about box. Closing it ends the program, whatever other windows are open.
//
// Its handlers call data/TableFile.h (Read Data) and app/WindowPlacement.h (the browser's place).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/Database.h"

class QLabel;
class QMenu;
class QPushButton;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class Prompts;
class TFormLerDados;

// What the launcher's buttons do to the windows of other subsystems; the
// window set hands these in. Each is called on the main window's handler, so
// what it throws reaches the error box.
struct LauncherSteps {
  std::function<void()> OpenGraphWindow;  // Create and Study Graph
  std::function<void()> OpenTableWindow;  // Contingency Tables
  std::function<void()> ShowAboutBox;     // INFO
  // Read Data read a table of n rows and p fields.
  std::function<void(int32_t numObs, int32_t numVars)> TableRead;
  // After Read Data, also after a cancel: the graph window's grid shows the
  // working table there is.
  std::function<void()> ShowWorkingTable;
  // A table was read from this file, from this sheet of a workbook (UTF-8;
  // empty when none was named), before TableRead.
  std::function<void(const std::string& path, const std::string& sheet)> TableFileRead;
  // A table was read from a database ("From a database..."), before
  // TableRead.
  std::function<void(const vorn::DatabaseRequest& request)> TableFromDatabaseRead;
  // Save Study, and Open Study once its file is chosen (or dropped).
  std::function<void()> SaveStudy;
  std::function<void(const QString& path)> OpenStudy;
};

class TFormKalimor : public QWidget {
  Q_OBJECT
 public:
  TFormKalimor(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);

  // The windows this one opens; they are created after it. The data browser
  // is put beside this window, so it is known by itself.
  void SetSteps(LauncherSteps steps, TFormLerDados* browser);

  QLabel* Image1;
  QPushButton* BitBtn1;
  QPushButton* BitBtnFromDatabase;  // Read Data's "From a database..."
  QPushButton* BitBtn2;
  QPushButton* BitBtn4;
  QPushButton* BitBtEstBas;
  QPushButton* BitBtn3;
  QPushButton* BitBtn5;
  // Beside the prescribed buttons: the study and the recent tables.
  QPushButton* BitBtSaveStudy;
  QPushButton* BitBtOpenStudy;
  QPushButton* BitBtRecent;  // its menu lists the recent tables
  QMenu* RecentTables;

  // Reads the table in this file as Read Data does once a file is chosen;
  // throws when it cannot be read, and the table there was stays. A sheet
  // given (a study's) is read without asking which one.
  void ReadTableFile(const QString& path, const std::string& sheet = {});
  // Reads this table of a database as "From a database..." does once it is
  // chosen; throws when it cannot be read, and the table there was stays.
  void ReadDatabaseTable(const vorn::DatabaseRequest& request);
  // A file given from outside (the command line, a drop): a study is opened,
  // anything else read as a table.
  void OpenFromOutside(const QString& path);
  // The recent tables, newest first: the files among them, and all of them
  // (files, and tables of databases by their connection text without any
  // password, table and key column); and the folder Read Data starts in.
  struct RecentTable {
    QString file;                    // empty for a table of a database
    vorn::DatabaseRequest database;  // its source empty for a file
  };
  QStringList RecentTableFiles() const;
  std::vector<RecentTable> RecentTableList() const;
  QString LastTableFolder() const;

 public Q_SLOTS:
  void BitBtn1Click();
  void BitBtnFromDatabaseClick();
  void BitBtn2Click();
  void BitBtn4Click();
  void BitBtEstBasClick();
  void BitBtn3Click();
  void BitBtSaveStudyClick();
  void BitBtOpenStudyClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceBrowserBeside();
  // What Read Data does after the dialog, also after a cancel (empty path).
  void ReadAndShow(const QString& path, std::string sheet = {});
  // What both readings do once a table was read whole: it becomes the
  // working table, under this name, and its notes are shown.
  void MakeWorkingTable(std::shared_ptr<vorn::WorkTable> table, const std::vector<std::string>& notes,
                        const std::string& name, const std::function<void()>& beforeTableRead);
  // What both readings do last, also after a cancel: the windows show the
  // table there is.
  void ShowReadTable();
  void RememberTable(const QString& path);
  void RememberDatabaseTable(const vorn::DatabaseRequest& request);
  void RememberEntry(const QString& entry);
  void FillRecentTables();

  vorn::AnalysisState& state_;
  Prompts& prompts_;
  LauncherSteps steps_;
  TFormLerDados* browser_ = nullptr;
  bool browserPlaced_ = false;  // the browser is put beside this window once
};

}  // namespace vorn::ui
