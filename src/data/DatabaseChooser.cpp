/*
 * Lets the user name a database, list its tables and pick one with an optional key column, and
 * hands the choice back as a DatabaseRequest. Listing fills the table list, and a change of its
 * current row fills the key columns through DatabaseColumns. listedFor_ ties both lists to the
 * connection text they came from, so Request can tell whether they still apply.
 * ChooseDatabaseTable runs the dialog and passes the request on only after it was accepted.
 */
#include "data/DatabaseChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/Errors.h"
#include "core/Files.h"
#include "ui/Prompts.h"

namespace vorn::ui {

namespace {

// Must stay the first entry of ComboOrderBy: Request takes index 0 as no key column, so this text
// does not end up in orderBy.
const QString kRowOrder = QStringLiteral("(the database's row order)");

}  // namespace

DatabaseChooser::DatabaseChooser(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("DatabaseChooser"));
  setWindowTitle(QStringLiteral("Read Data From a Database"));
  setModal(true);
  auto* layout = new QGridLayout(this);
  LabelConnection = new QLabel(QStringLiteral("&Connection (a PostgreSQL URI or an SQLite file):"), this);
  LabelConnection->setObjectName(QStringLiteral("LabelConnection"));
  EditConnection = new QLineEdit(this);
  EditConnection->setObjectName(QStringLiteral("EditConnection"));
  EditConnection->setPlaceholderText(QStringLiteral("postgresql://user@host:5432/survey"));
  EditConnection->setToolTip(
      QStringLiteral("No password here: libpq takes it from ~/.pgpass, PGPASSWORD or a service file."));
  LabelConnection->setBuddy(EditConnection);
  BitBtnListTables = new QPushButton(QStringLiteral("&List Tables"), this);
  BitBtnListTables->setObjectName(QStringLiteral("BitBtnListTables"));
  LabelTables = new QLabel(QStringLiteral("&Tables and views:"), this);
  LabelTables->setObjectName(QStringLiteral("LabelTables"));
  ListBoxTables = new QListWidget(this);
  ListBoxTables->setObjectName(QStringLiteral("ListBoxTables"));
  ListBoxTables->setSelectionMode(QAbstractItemView::SingleSelection);
  LabelTables->setBuddy(ListBoxTables);
  LabelOrderBy = new QLabel(QStringLiteral("Rows in the order of &key column:"), this);
  LabelOrderBy->setObjectName(QStringLiteral("LabelOrderBy"));
  ComboOrderBy = new QComboBox(this);
  ComboOrderBy->setObjectName(QStringLiteral("ComboOrderBy"));
  ComboOrderBy->addItem(kRowOrder);
  LabelOrderBy->setBuddy(ComboOrderBy);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  layout->addWidget(LabelConnection, 0, 0, 1, 2);
  layout->addWidget(EditConnection, 1, 0);
  layout->addWidget(BitBtnListTables, 1, 1);
  layout->addWidget(LabelTables, 2, 0, 1, 2);
  layout->addWidget(ListBoxTables, 3, 0, 1, 2);
  layout->addWidget(LabelOrderBy, 4, 0, 1, 2);
  layout->addWidget(ComboOrderBy, 5, 0, 1, 2);
  layout->addWidget(Buttons, 6, 0, 1, 2);
  ConnectClick(BitBtnListTables, this, prompts_, &DatabaseChooser::BitBtnListTablesClick);
  // Enter clicks the button instead of calling the handler, so both ways run through the same
  // ConnectClick wiring.
  connect(EditConnection, &QLineEdit::returnPressed, BitBtnListTables, &QPushButton::click);
  // currentRowChanged is also emitted when code changes the row, so the key columns follow the
  // selection made after listing. The handler can throw, which is why it runs inside RunHandler.
  connect(ListBoxTables, &QListWidget::currentRowChanged, this,
          [this] { RunHandler(prompts_, this, [this] { ListBoxTablesClick(); }); });
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ListBoxTables, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Empties both lists before anything can throw, so a failed listing does not leave the tables of
// another database on show.
void DatabaseChooser::BitBtnListTablesClick() {
  ListBoxTables->clear();
  ComboOrderBy->clear();
  ComboOrderBy->addItem(kRowOrder);
  listedFor_.clear();
  const QString text = EditConnection->text().trimmed();
  if (text.isEmpty()) throw VornError("Type a PostgreSQL URI or the path of an SQLite file first.");
  const std::string source = text.toStdString();
  const std::vector<std::string> tables = DatabaseTables(source);
  if (tables.empty())
    throw FileError("The database " + Quoted(ConnectionTextWithoutPassword(source)) +
                    " holds no table or view to read.");
  // Has to be set before the row is selected below: that selection runs ListBoxTablesClick, which
  // fetches no columns while listedFor_ is empty.
  listedFor_ = text;
  for (const std::string& table : tables) ListBoxTables->addItem(QString::fromStdString(table));
  ListBoxTables->setCurrentRow(0);
}

// The combo box is reset first, so when the columns cannot be read, the row order remains as the
// only choice.
void DatabaseChooser::ListBoxTablesClick() {
  ComboOrderBy->clear();
  ComboOrderBy->addItem(kRowOrder);
  const QListWidgetItem* item = ListBoxTables->currentItem();
  // There is no current item after the list was cleared, a change that also triggers this handler.
  if (item == nullptr || listedFor_.isEmpty()) return;
  // Asks the database the list was made from, even if the connection text has been edited since.
  for (const std::string& column : DatabaseColumns(listedFor_.toStdString(), item->text().toStdString()))
    ComboOrderBy->addItem(QString::fromStdString(column));
}

DatabaseRequest DatabaseChooser::Request() const {
  DatabaseRequest request;
  request.source = EditConnection->text().trimmed().toStdString();
  // The lists are of the text they were made for; a text changed since
  // names another database, whose only table is read when it has one.
  if (listedFor_ == EditConnection->text().trimmed()) {
    if (const QListWidgetItem* item = ListBoxTables->currentItem())
      request.table = item->text().toStdString();
    if (ComboOrderBy->currentIndex() > 0) request.orderBy = ComboOrderBy->currentText().toStdString();
  }
  return request;
}

// request is assigned only on success, so the caller's earlier value survives a cancelled dialog.
bool ChooseDatabaseTable(Prompts& prompts, QWidget* parent, DatabaseRequest& request) {
  DatabaseChooser chooser(prompts, parent);
  if (prompts.Exec(chooser) != QDialog::Accepted) return false;
  DatabaseRequest chosen = chooser.Request();
  // Accepting with a blank connection text counts as cancelling, since there is nothing to read
  // from.
  if (chosen.source.empty()) return false;
  request = std::move(chosen);
  return true;
}

}  // namespace vorn::ui
