// The text of a grid's selected rows, as the clipboard gets it: the copy of
// the output grids (separators, CR LF lines) and the tab-separated copy of
// Ctrl+C. Both refuse a selection too large to copy rather than build
// gigabytes of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/StringGrid.h"

namespace vorn {

// Copies of grid text are refused, with kSelectionTooLarge, past this many
// characters or cells to look at: a node grid can be hundreds of thousands of
// columns wide, and all its selected rows in full would be gigabytes.
inline constexpr size_t kMaxCopyCharacters = 20'000'000;
inline constexpr int64_t kMaxCopyCells = 20'000'000;
inline constexpr const char* kSelectionTooLarge = "The selection is too large to copy: select fewer rows.";

// The rows of the grid's Selection, cells joined by tabs, each row ending
// after its last non-empty cell with a line feed: what Ctrl+C in a bound view
// copies. Throws VornError (kSelectionTooLarge) past the copy limits.
std::string GridSelectionTabText(const StringGrid& grid);

struct ClipboardSettings {
  int textSize = 10;
  int separatorMode = 0;  // 0: two blanks, 1: " , ", 2: " | "
  bool courier = false;
  bool selectedRowsOnly = true;
  bool showText = false;
};
// The text the output grids' copy puts on the clipboard: the titles of row 0,
// an empty line, then the selected rows with the mode's separator after every
// cell; CR LF lines. Throws VornError (kSelectionTooLarge) past
// kMaxCopyCharacters.
std::string GridClipboardText(const StringGrid& grid, const ClipboardSettings& settings);

}  // namespace vorn
