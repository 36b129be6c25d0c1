// Read Data's "From a database...": the connection text (a PostgreSQL URI
// or the path of an SQLite file), the database's tables and views listed to
// choose from, and the key column whose order the rows take (none: the
// database's own row order, SQLite's rowid). OK reads the chosen table,
// Cancel reads nothing.
//
// A password is never typed here: the readers refuse a connection text that
// holds one, and libpq takes it from ~/.pgpass, PGPASSWORD or a service file.
//
// Logic: none; the lists come from DatabaseTables and DatabaseColumns, and
// the table is read by ReadDatabaseTable like any other source.
#pragma once

#include <QDialog>
#include <string>

#include "data/Database.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn::ui {

class Prompts;

class DatabaseChooser : public QDialog {
  Q_OBJECT
 public:
  DatabaseChooser(Prompts& prompts, QWidget* parent = nullptr);

  QLabel* LabelConnection;
  QLineEdit* EditConnection;
  QPushButton* BitBtnListTables;
  QLabel* LabelTables;
  QListWidget* ListBoxTables;
  QLabel* LabelOrderBy;
  QComboBox* ComboOrderBy;  // item 0: the database's row order
  QDialogButtonBox* Buttons;

  // What the dialog names now: the connection text, the chosen table (empty
  // when none is chosen) and key column (empty: the row order).
  DatabaseRequest Request() const;

 public Q_SLOTS:
  // Lists the tables and views of the database the text names; a failure
  // is shown and leaves the lists empty.
  void BitBtnListTablesClick();
  // A table chosen: its columns are offered as keys.
  void ListBoxTablesClick();

 private:
  Prompts& prompts_;
  QString listedFor_;  // the connection text the lists are of
};

// Asks through prompts for a database table. True with request set when the
// user named one and pressed OK; false when cancelled.
bool ChooseDatabaseTable(Prompts& prompts, QWidget* parent, DatabaseRequest& request);

}  // namespace vorn::ui
