/*
 * Turns grid cells into delimited text by one path. The entry points fill a GridTextStyle and pick
 * the rows, AppendGridRows clamps the range and asks RowTextLastCol where each row ends, and
 * AppendRowCells writes the cells with their escapes or quotes. CSV and TSV go through WholeGrid,
 * which gives every row the same width and converts the result to UTF-8; the copies keep the
 * cells' own bytes and set a size limit that stops the building with a VornError.
 */
#include "core/GridText.h"

#include <algorithm>
#include <cstring>

#include "core/Errors.h"
#include "core/Format.h"

namespace vorn {

namespace {

constexpr const char* kSeparators[] = {"  ", " , ", " | "};

// Measures the whole buffer, including what the caller had put there before; a text of exactly
// maxCharacters still passes.
void CheckSize(const std::string& text, const GridTextStyle& style) {
  if (style.maxCharacters > 0 && text.size() > style.maxCharacters) throw VornError(kSelectionTooLarge);
}

}  // namespace

void AppendTsvEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char* escape = c == '\t'   ? "\\t"
                         : c == '\n' ? "\\n"
                         : c == '\r' ? "\\r"
                         : c == '\\' ? "\\\\"
                                     : nullptr;
    if (!escape) continue;
    // Plain text is copied in runs: for "a", tab, "b" the "a" goes out here, start becomes 2, and
    // the append after the loop adds "b".
    out.append(text.substr(start, i - start));
    out += escape;
    start = i + 1;
  }
  out.append(text.substr(start));
}

void AppendRowCells(std::string& out, const StringGrid& grid, int row, int firstCol, int lastCol,
                    const GridTextStyle& style) {
  const size_t separatorLength = std::strlen(style.separator);
  // find_first_of matches single characters, so with a separator like " | " a lone blank is enough
  // to have a cell quoted.
  const std::string csvSpecial = std::string(style.separator) + "\"\r\n";
  for (int col = std::max(firstCol, 0); col <= lastCol; ++col) {
    // Tests col > 0, not col > firstCol: a part that starts at column 5 begins with the separator,
    // so parts 0..4 and 5..9 join correctly.
    if (col > 0 && !style.separatorAfterEveryCell) out.append(style.separator, separatorLength);
    const std::string cell = grid.Cell(col, row);
    // Escaping wins when both escapeTsv and quoteCsv are set.
    if (style.escapeTsv) {
      AppendTsvEscaped(out, cell);
    } else if (style.quoteCsv && cell.find_first_of(csvSpecial) != std::string::npos) {
      out += '"';
      for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    } else {
      out += cell;
    }
    if (style.separatorAfterEveryCell) out.append(style.separator, separatorLength);
    // Checked after each cell, so that one very wide row cannot grow far past the limit.
    CheckSize(out, style);
  }
}

int RowTextLastCol(const StringGrid& grid, int row, const GridTextStyle& style) {
  return style.lastColumn >= 0 ? std::min(style.lastColumn, grid.ColCount() - 1) : grid.LastFilledCol(row);
}

void AppendGridRows(std::string& out, const StringGrid& grid, int first, int last,
                    const GridTextStyle& style) {
  first = std::max(first, 0);
  last = std::min(last, grid.RowCount() - 1);
  for (int row = first; row <= last; ++row) {
    AppendRowCells(out, grid, row, 0, RowTextLastCol(grid, row, style), style);
    out += style.lineEnd;
  }
  // Catches the line ends, which the check in AppendRowCells has not yet seen, and rows that wrote
  // no cells.
  CheckSize(out, style);
}

namespace {

int WidestRow(const StringGrid& grid, int lastRow) {
  int widest = -1;
  for (int row = 0; row <= lastRow; ++row) widest = std::max(widest, grid.LastFilledCol(row));
  return widest;
}

std::string WholeGrid(const StringGrid& grid, GridTextStyle style) {
  const int lastRow = grid.LastFilledRow();
  // When no row holds text the widest is -1, which the style would read as "each row to its own
  // end"; 0 keeps a fixed width of one column.
  style.lastColumn = std::max(WidestRow(grid, lastRow), 0);
  std::string text;
  AppendGridRows(text, grid, 0, lastRow, style);
  return Cp1252ToUtf8(text);
}

}  // namespace

std::string GridCsvText(const StringGrid& grid) {
  GridTextStyle style;
  style.separator = ",";
  style.lineEnd = "\r\n";
  style.quoteCsv = true;
  return WholeGrid(grid, style);
}

std::string GridTsvText(const StringGrid& grid) {
  GridTextStyle style;
  style.escapeTsv = true;
  return WholeGrid(grid, style);
}

void AppendClipboardCell(std::string& out, std::string_view cell) {
  if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string GridAllTabText(const StringGrid& grid) {
  GridTextStyle style;
  style.quoteCsv = true;  // the separator is a tab: quoted as AppendClipboardCell does
  style.maxCharacters = kMaxCopyCharacters;
  std::string text;
  AppendGridRows(text, grid, 0, grid.LastFilledRow(), style);
  return text;
}

std::string GridSelectionTabText(const StringGrid& grid) {
  const GridRect& s = grid.Selection();
  const int top = std::max(s.Top, 0);
  const int bottom = std::min(s.Bottom, grid.RowCount() - 1);
  const int columns = grid.ColCount();
  // Counted in 64 bits because the products below can pass the int range: 200,000 rows of 300,000
  // columns are 60,000,000,000 cells.
  const int64_t rows = bottom >= top ? int64_t{bottom} - top + 1 : 0;
  // Rows whose ends are not known are looked at cell by cell, empty or not:
  // refuse at once what would take too long.
  const GridRows* band = grid.Rows();
  // Row 0 of the band answers for all of its rows; a grid with no band, or an empty one, counts as
  // known.
  const bool endsKnown = !band || grid.BandRowCount() == 0 || band->LastCol(0) != GridRows::kUnknownLastCol;
  if (!endsKnown && rows * std::max(columns, 0) > kMaxCopyCells) throw VornError(kSelectionTooLarge);

  GridTextStyle style;
  style.quoteCsv = true;
  style.maxCharacters = kMaxCopyCharacters;
  std::string text;
  AppendGridRows(text, grid, top, bottom, style);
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
  GridTextStyle style;
  style.separatorAfterEveryCell = true;
  style.lastColumn = columns - 1;
  style.lineEnd = "\r\n";
  style.maxCharacters = kMaxCopyCharacters;
  style.separator = separator;
  std::string text;
  // Titles are followed by one blank whatever the mode; their length is first checked inside
  // AppendGridRows, which measures the whole text.
  for (int c = 0; c < columns; ++c) {
    text += grid.Cell(c, 0);
    text += ' ';
  }
  text += "\r\n\r\n";
  AppendGridRows(text, grid, top, bottom, style);
  return text;
}

}  // namespace vorn
