// Grid rows as text: one renderer for everything that takes a grid out of
// the program (vorn-batch's output, Ctrl+C in the grid views, the output
// grids' copy). Copies for the clipboard refuse a selection too large to copy
// rather than build gigabytes of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/StringGrid.h"

namespace vorn {

// How rows become text.
struct GridTextStyle {
  const char* separator = "\t";
  // The separator follows every cell, the last one included, instead of
  // standing between cells.
  bool separatorAfterEveryCell = false;
  // Columns 0..lastColumn of every row; -1: each row up to its last
  // non-empty cell (trailing empty cells are left out, an empty row is an
  // empty line).
  int lastColumn = -1;
  const char* lineEnd = "\n";
  // Cell texts with the escapes of linear TSV (\t, \n, \r, \\), so that a
  // line is always one row and a reader can restore the texts exactly.
  bool escapeTsv = false;
  // Cell texts quoted as RFC 4180 says where they hold the separator, a
  // quote or a line end (quotes doubled).
  bool quoteCsv = false;
  // Past this many characters the text is refused with VornError
  // (kSelectionTooLarge); 0: no limit.
  size_t maxCharacters = 0;
};

// Appends rows first..last of the grid (clamped to the grid) to out.
void AppendGridRows(std::string& out, const StringGrid& grid, int first, int last,
                    const GridTextStyle& style);
// The last column of a row that AppendGridRows writes.
int RowTextLastCol(const StringGrid& grid, int row, const GridTextStyle& style);
// Cells firstCol..lastCol of one row as AppendGridRows writes them, without
// the line end: consecutive parts of a row, appended in turn, make the row's
// text, so that a very wide row can be rendered in parts on several threads.
void AppendRowCells(std::string& out, const StringGrid& grid, int row, int firstCol, int lastCol,
                    const GridTextStyle& style);
// Appends text with the escapes of linear TSV.
void AppendTsvEscaped(std::string& out, std::string_view text);
// Appends one cell of tab-separated clipboard text as spreadsheets write and
// read it: a cell that holds a tab, a line end or a quote is put in quotes,
// its quotes doubled; any other cell as it is.
void AppendClipboardCell(std::string& out, std::string_view cell);

// A whole grid, its header row and column included, as a file's text in
// UTF-8: every row from 0 to the last that holds text, every row as wide as
// the widest. CSV: RFC 4180, comma-separated, CR LF lines, quoted where
// needed. TSV: tab-separated, LF lines, the escapes of linear TSV.
std::string GridCsvText(const StringGrid& grid);
std::string GridTsvText(const StringGrid& grid);
// Every row of the grid, tab-separated and quoted as Ctrl+C copies a
// selection (the grid's own code page). Throws VornError (kSelectionTooLarge) past
// kMaxCopyCharacters.
std::string GridAllTabText(const StringGrid& grid);

// Copies of grid text are refused, with kSelectionTooLarge, past this many
// characters or cells to look at: a node grid can be hundreds of thousands of
// columns wide, and all its selected rows in full would be gigabytes.
inline constexpr size_t kMaxCopyCharacters = 20'000'000;
inline constexpr int64_t kMaxCopyCells = 20'000'000;
inline constexpr const char* kSelectionTooLarge = "The selection is too large to copy: select fewer rows.";

// The rows of the grid's Selection, cells joined by tabs (quoted as
// AppendClipboardCell does), each row ending after its last non-empty cell
// with a line feed: what Ctrl+C in a bound view copies. Throws VornError (kSelectionTooLarge) past the copy
// limits.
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
