// vorn-batch's arguments: the command, its table and its options, read and
// checked before the table is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/WorkTable.h"
#include "graph/Dot.h"
#include "graph/NodeGrid.h"
#include "tables/ContingencyTable.h"
#include "tables/TableGrid.h"

namespace vorn::batch {

struct Command;

// Bad usage: exit status 2, with the usage text.
struct UsageError {
  std::string message;
};

struct Arguments {
  const Command* command = nullptr;
  std::string table;
  std::string sheet;  // --sheet: a workbook's sheet (empty: the first)
  std::vector<FieldRef> fields;
  bool haveFields = false;
  int order = vorn::ByVariable;
  bool support = false;
  int32_t limit = 1;
  bool timings = false;
  std::vector<FieldRef> rows;  // --rows and --cols of the table commands
  std::vector<FieldRef> cols;
  vorn::TableView view = vorn::TableView::Build;
  std::string out;  // OUT of save-table, dot, graphml and render
  // The group: the rows of --group and the files of --group-file (read
  // when the study runs), or the query's terms.
  std::vector<int32_t> groupRows;
  std::vector<std::string> groupFiles;
  bool haveGroup = false;
  struct Term {
    FieldRef field;
    std::vector<std::string> values;  // cp1252
  };
  std::vector<Term> terms;
  std::vector<int> edgeSorts;
  bool haveOut = false;
  bool styled = false;
  vorn::TGraphViz params = vorn::DefaultGraphVizParams();
  std::string picture;
  std::string sortKey;  // cp1252
  bool haveSortKey = false;
  FieldRef field;  // freq
  bool haveField = false;
  // A database TABLE: the table or view to read (--table), the key column
  // that orders its rows (--order-by), both UTF-8 as the database names
  // them, and whether the counting runs in the database (--in-database).
  std::string dbTable;
  std::string orderBy;
  bool inDatabase = false;
  int32_t from = 0;  // rows; 0: not given
  int32_t to = 0;
  // `study FILE COMMAND`: the study file whose state stands for the table and
  // the options it gives; empty for a command run on its own.
  std::string studyFile;
};

// The arguments after the program's name. Throws UsageError.
Arguments ParseArguments(const std::vector<std::string>& args);

// Row numbers separated by blanks, commas or line ends, as given: whether
// they are rows of the table is checked once the table is read. Throws
// VornError naming the first piece that is not an integer, its control
// characters shown escaped.
std::vector<int32_t> ParseRows(const std::string& text);

}  // namespace vorn::batch
