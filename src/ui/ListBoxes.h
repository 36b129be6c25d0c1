// List-box fillers and selection readers shared by the windows, and the copy
// of a grid's selected rows to the clipboard.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/GridText.h"
#include "core/StringGrid.h"

class QListWidget;

namespace vorn::ui {

void FillListBoxFromList(QListWidget& list, bool sorted, bool multiple,
                         const std::vector<std::string>& texts);
void FillListBoxFromVectS(QListWidget& list, bool sorted, bool multiple, const vorn::VectS& texts);
void FillListBoxNameKind(QListWidget& list, bool sorted, bool multiple, const vorn::VectS& names,
                         const vorn::VectS& kinds);
// The first selected entry (or the first entry when none is selected) and
// its 1-based position; the empty text and 0 for an empty list.
std::string FirstSelectedItem(const QListWidget& list, int32_t& position);
vorn::VectS SelectedItems(const QListWidget& list);
void SelectedItemsWithIndex(const QListWidget& list, vorn::VectS& texts, vorn::VectI& positions);

// Puts GridClipboardText on the clipboard; a refused copy leaves it untouched.
void CopyGridToClipboard(const vorn::StringGrid& grid, const vorn::ClipboardSettings& settings);

}  // namespace vorn::ui
