#include "core/GridText.h"

#include <algorithm>
#include <cstring>

#include "core/Errors.h"

namespace vorn {

namespace {

constexpr const char* kSeparators[] = {"  ", " , ", " | "};

}  // namespace

std::string GridSelectionTabText(const StringGrid& grid) {
  const GridRect& s = grid.Selection();
  const int top = std::max(s.Top, 0);
  const int bottom = std::min(s.Bottom, grid.RowCount() - 1);
  const int columns = grid.ColCount();
  const int64_t rows = bottom >= top ? int64_t{bottom} - top + 1 : 0;
  // Every cell of the rows is looked at, empty or not: refuse at once what
  // would take too long.
  if (rows * std::max(columns, 0) > kMaxCopyCells) throw VornError(kSelectionTooLarge);

  std::string text;
  for (int r = top; r <= bottom; ++r) {
    // Tabs wait for the next non-empty cell, so that a row ends with its
    // last text and not with the empty columns of a wide grid.
    size_t pendingTabs = 0;
    for (int c = 0; c < columns; ++c) {
      if (c > 0) ++pendingTabs;
      const std::string cell = grid.Cell(c, r);
      if (cell.empty()) continue;
      text.append(pendingTabs, '\t');
      pendingTabs = 0;
      text += cell;
      if (text.size() > kMaxCopyCharacters) throw VornError(kSelectionTooLarge);
    }
    text += '\n';
  }
  if (text.size() > kMaxCopyCharacters) throw VornError(kSelectionTooLarge);
  return text;
}

std::string GridClipboardText(const StringGrid& grid, const ClipboardSettings& settings) {
  const int mode = settings.separatorMode;
  const char* separator = mode >= 0 && mode <= 2 ? kSeparators[mode] : kSeparators[0];
  const int columns = grid.ColCount();

  const GridRect& s = grid.Selection();
  const int top = std::max(s.Top, 0);
  const int bottom = std::min(s.Bottom, grid.RowCount() - 1);
  const int64_t rows = bottom >= top ? int64_t{bottom} - top + 1 : 0;
  // Every cell of the selected rows is written with its separator, empty or
  // not: refuse at once a text that could not be copied anyway.
  const int64_t leastSize = int64_t{std::max(columns, 0)} * (1 + rows * int64_t(std::strlen(separator)));
  if (leastSize > int64_t(kMaxCopyCharacters)) throw VornError(kSelectionTooLarge);

  // Every line, the last one included, ends in CR LF, as the lines of a
  // multi-line text box do when it is copied whole.
  std::string text;
  for (int c = 0; c < columns; ++c) {
    text += grid.Cell(c, 0);
    text += ' ';
  }
  text += "\r\n\r\n";
  for (int r = top; r <= bottom; ++r) {
    for (int c = 0; c < columns; ++c) {
      text += grid.Cell(c, r);
      text += separator;
    }
    text += "\r\n";
    if (text.size() > kMaxCopyCharacters) throw VornError(kSelectionTooLarge);
  }
  return text;
}

}  // namespace vorn
