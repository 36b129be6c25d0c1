// Read Data's question for a workbook of several sheets: which sheet holds
// the table. A list of the workbook's sheets, in its order, the first chosen
// at first; OK reads the chosen one, Cancel reads nothing.
//
// Logic: none; Read Data lists the sheets (TableSheets) and reads the
// chosen one through the same ReadTableFile as any other table.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace vorn::ui {

class Prompts;

class SheetChooser : public QDialog {
  Q_OBJECT
 public:
  // file is the workbook's path as the user sees it; sheets its sheet names
  // (UTF-8).
  SheetChooser(const QString& file, const std::vector<std::string>& sheets, QWidget* parent = nullptr);

  QLabel* LabelSheets;
  QListWidget* ListBoxSheets;
  QDialogButtonBox* Buttons;
};

// Asks through prompts which of the sheets to read. True with chosen set to
// its name when the user chose one and pressed OK; false when cancelled.
bool ChooseSheet(Prompts& prompts, QWidget* parent, const QString& file,
                 const std::vector<std::string>& sheets, std::string& chosen);

}  // namespace vorn::ui
