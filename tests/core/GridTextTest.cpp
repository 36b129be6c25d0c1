#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardText.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/GridText.h"
#include "core/StringGrid.h"

namespace vorn {
namespace {

// A band whose row r holds "v<r>" in columns 0..r (so rows are ragged) and
// knows where each row ends, except that row 2 is empty.
class RaggedRows : public GridRows {
 public:
  std::string Cell(int col, int row) const override {
    if (row == 2 || col > row) return {};
    return "v" + std::to_string(row);
  }
  int LastCol(int row) const override { return row == 2 ? -1 : row; }
};

// Titles in row 0, the ragged band in rows 1..4, an empty row 5, one stored
// text in row 6 after an empty cell; the grid is wider than any row.
StringGrid RaggedGrid() {
  StringGrid grid(8, 9, 1, 1);
  grid.SetCell(0, 0, "A");
  grid.SetCell(1, 0, "B");
  grid.SetRows(1, 4, std::make_shared<RaggedRows>());
  grid.SetCell(2, 6, "late");
  return grid;
}

class GridText : public TempDirTest {};

TEST_F(GridText, RowsEndAtTheirLastTextAndEmptyRowsStay) {
  const StringGrid grid = RaggedGrid();
  EXPECT_EQ(grid.LastFilledRow(), 6);
  EXPECT_EQ(grid.LastFilledCol(0), 1);
  EXPECT_EQ(grid.LastFilledCol(3), -1);
  EXPECT_EQ(grid.LastFilledCol(6), 2);
  EXPECT_EQ(grid.LastFilledCol(7), -1);

  std::string text;
  AppendGridRows(text, grid, 0, grid.LastFilledRow(), GridTextStyle{});
  EXPECT_EQ(text, "A\tB\nv0\nv1\tv1\n\nv3\tv3\tv3\tv3\n\n\t\tlate\n");
}

TEST_F(GridText, FixedColumnsAndSeparatorsAfterEveryCell) {
  const StringGrid grid = RaggedGrid();
  GridTextStyle columns;
  columns.lastColumn = 2;
  std::string text;
  AppendGridRows(text, grid, 1, 3, columns);
  EXPECT_EQ(text, "v0\t\t\nv1\tv1\t\n\t\t\n");

  GridTextStyle after;
  after.separator = " | ";
  after.separatorAfterEveryCell = true;
  after.lastColumn = 1;
  after.lineEnd = "\r\n";
  text.clear();
  AppendGridRows(text, grid, 0, 1, after);
  EXPECT_EQ(text, "A | B | \r\nv0 |  | \r\n");
}

TEST_F(GridText, EscapesKeepOneRowPerLine) {
  StringGrid grid(2, 2, 0, 0);
  grid.SetCell(0, 0, "a\tb");
  grid.SetCell(1, 0, "line\nnext\rback\\slash");
  grid.SetCell(0, 1, "plain \xE9");
  GridTextStyle style;
  style.escapeTsv = true;
  std::string text;
  AppendGridRows(text, grid, 0, 1, style);
  EXPECT_EQ(text, "a\\tb\tline\\nnext\\rback\\\\slash\nplain \xE9\n");

  // Without escapes the texts go out as they stand.
  text.clear();
  AppendGridRows(text, grid, 0, 0, GridTextStyle{});
  EXPECT_EQ(text, "a\tb\tline\nnext\rback\\slash\n");
}

// A wide row rendered in parts, each part appended in turn, is the row's text
// as AppendGridRows writes it, in every style.
TEST_F(GridText, PartsOfARowMakeTheRow) {
  StringGrid grid(9, 2, 0, 0);
  const char* cells[] = {"a\tb", "", "q\"uote", "x,y", "line\nend", "plain", "", "last"};
  for (int col = 0; col < 8; ++col) grid.SetCell(col, 1, cells[col]);
  GridTextStyle tsv, csv, after, fixed;
  tsv.escapeTsv = true;
  csv.quoteCsv = true;
  csv.separator = ",";
  after.separatorAfterEveryCell = true;
  after.separator = "  ";
  fixed.lastColumn = 8;
  for (const GridTextStyle& style : {tsv, csv, after, fixed}) {
    std::string whole;
    AppendGridRows(whole, grid, 1, 1, style);
    const int last = RowTextLastCol(grid, 1, style);
    EXPECT_EQ(last, style.lastColumn >= 0 ? 8 : 7);
    for (int split : {1, 3, 8}) {
      std::string parts;
      for (int col = 0; col <= last; col += split)
        AppendRowCells(parts, grid, 1, col, std::min(last, col + split - 1), style);
      parts += style.lineEnd;
      EXPECT_EQ(parts, whole) << "parts of " << split << " cells, separator \"" << style.separator << "\"";
    }
  }
}

TEST_F(GridText, RowsOutsideTheGridAndTheCharacterLimit) {
  const StringGrid grid = RaggedGrid();
  std::string text;
  AppendGridRows(text, grid, -3, 0, GridTextStyle{});
  AppendGridRows(text, grid, 50, 60, GridTextStyle{});
  EXPECT_EQ(text, "A\tB\n");

  GridTextStyle small;
  small.maxCharacters = 10;
  text.clear();
  EXPECT_THROW(AppendGridRows(text, grid, 0, 6, small), VornError);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A reader of RFC 4180 text, to read back what the CSV writer wrote.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& cell = rows.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      rows.emplace_back(1);
    } else {
      cell += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

TEST_F(GridText, CsvReadsBackAsTheGridHoldsIt) {
  StringGrid grid(3, 5, 1, 1);
  const std::vector<std::vector<std::string>> cells{
      {"i", "Name, first", "Note"},
      {"1", "Said \"no\"", "line\r\nbreak"},
      {"2", "Jos\xE9", ""},
      {"3", "", "plain"},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) grid.SetCell(c, r, cells[static_cast<size_t>(r)][static_cast<size_t>(c)]);

  std::vector<std::vector<std::string>> expected = cells;
  expected[2][1] = "Jos\xC3\xA9";  // written as UTF-8
  EXPECT_EQ(ReadCsv(GridCsvText(grid)), expected);
  // Every row as wide as the widest, even where its last cells are empty.
  EXPECT_EQ(GridCsvText(grid).substr(0, 26), "i,\"Name, first\",Note\r\n1,\"S");

  EXPECT_EQ(GridTsvText(grid),
            "i\tName, first\tNote\n1\tSaid \"no\"\tline\\r\\nbreak\n2\tJos\xC3\xA9\t\n3\t\tplain\n");
}

TEST_F(GridText, FilesAreWrittenWholeOrNotAtAll) {
  const std::string path = PathOf("vorn-grid-text.csv");
  WriteFileAtomically(path, "old");
  WriteFileAtomically(path, "new text");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char buffer[32] = {};
  const size_t read = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer, read), "new text");
  std::remove(path.c_str());

  // A directory that does not exist: an error naming the file, nothing written.
  const std::string missing = PathOf("no-such-directory/table.csv");
  try {
    WriteFileAtomically(missing, "x");
    ADD_FAILURE() << "no error";
  } catch (const VornError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("table.csv"));
  }
}

// Cells that a paste into a spreadsheet would split or misread unless they
// are quoted; plain cells stay as they are.
TEST(ClipboardTextTest, CopiedCellsReadBackAsTheSameCells) {
  const std::vector<std::string> cells{"plain",      "two\twords", "line\nend", "cr\r\nlf", "say \"hi\"",
                                       "\"quoted\"", "",           "a,b",       "x\r"};
  StringGrid grid;
  grid.SetColCount(static_cast<int>(cells.size()) + 1);
  grid.SetRowCount(3);
  for (size_t k = 0; k < cells.size(); ++k) {
    grid.SetCell(static_cast<int>(k), 0, "T" + std::to_string(k));
    grid.SetCell(static_cast<int>(k), 1, cells[k]);
  }
  grid.SetCell(static_cast<int>(cells.size()), 1, "last");
  grid.SetSelection(GridRect{0, 1, static_cast<int>(cells.size()), 1});
  std::vector<std::string> expected = cells;
  expected.push_back("last");
  const auto selected = testing_text::ParseClipboardTsv(GridSelectionTabText(grid));
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], expected);
  const auto all = testing_text::ParseClipboardTsv(GridAllTabText(grid));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], expected);

  std::string out;
  AppendClipboardCell(out, "plain");
  AppendClipboardCell(out, "a\"b");
  EXPECT_EQ(out, "plain\"a\"\"b\"");
}

}  // namespace
}  // namespace vorn
