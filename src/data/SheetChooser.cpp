/*
 * Asks the user which sheet of a file to read. ChooseSheet builds the dialog on the stack, runs it
 * through Prompts and copies the selected name out before the dialog is destroyed. OK and a
 * double-click both end in accept, so the two take the same path.
 */
#include "data/SheetChooser.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Prompts.h"

namespace vorn::ui {

SheetChooser::SheetChooser(const QString& file, const std::vector<std::string>& sheets, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("SheetChooser"));
  setWindowTitle(QStringLiteral("Choose a Sheet"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The label shows the bare file name without its folders.
  LabelSheets = new QLabel(QStringLiteral("\"%1\" holds %2 sheets. Read the table from:")
                               .arg(QFileInfo(file).fileName())
                               .arg(sheets.size()),
                           this);
  LabelSheets->setObjectName(QStringLiteral("LabelSheets"));
  LabelSheets->setWordWrap(true);
  ListBoxSheets = new QListWidget(this);
  ListBoxSheets->setObjectName(QStringLiteral("ListBoxSheets"));
  ListBoxSheets->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBoxSheets->setAccessibleName(QStringLiteral("Sheets"));
  LabelSheets->setBuddy(ListBoxSheets);
  for (const std::string& sheet : sheets) ListBoxSheets->addItem(QString::fromStdString(sheet));
  // The first sheet is preselected, so OK pressed at once already names one. An empty list keeps
  // no current item.
  if (ListBoxSheets->count() > 0) ListBoxSheets->setCurrentRow(0);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  layout->addWidget(LabelSheets);
  layout->addWidget(ListBoxSheets);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double click on a sheet reads it, as OK does.
  connect(ListBoxSheets, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Returns true only with a sheet in chosen; after a cancel, or without a current item, it returns
// false and leaves chosen as the caller had it.
bool ChooseSheet(Prompts& prompts, QWidget* parent, const QString& file,
                 const std::vector<std::string>& sheets, std::string& chosen) {
  SheetChooser chooser(file, sheets, parent);
  if (prompts.Exec(chooser) != QDialog::Accepted) return false;
  const QListWidgetItem* item = chooser.ListBoxSheets->currentItem();
  if (item == nullptr) return false;
  chosen = item->text().toStdString();
  return true;
}

}  // namespace vorn::ui
