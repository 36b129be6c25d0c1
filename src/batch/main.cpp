// vorn-batch: the analysis steps of the windows from the command line.
//
// It reads a dBase table, runs the very functions the graph window's buttons
// run, and prints the grids they fill, tab-separated and in UTF-8, one grid
// row per line. It has no logic of its own beyond reading its arguments.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/Session.h"
#include "batch/Picture.h"
#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/GridText.h"
#include "core/NumberLocale.h"
#include "core/Parallel.h"
#include "core/Parse.h"
#include "core/Progress.h"
#include "core/StringGrid.h"
#include "data/DBaseFile.h"
#include "data/FieldFreqs.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"
#include "graph/Dot.h"
#include "graph/Edges.h"
#include "graph/GraphStats.h"
#include "graph/Neighbourhood.h"
#include "graph/NodeGrid.h"
#include "graph/Nodes.h"
#include "graph/Render.h"
#include "query/Describe.h"
#include "query/Query.h"
#include "tables/ContingencyTable.h"
#include "tables/IndependenceTest.h"
#include "tables/TableGrid.h"
#include "tables/TableSave.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  vorn-batch info TABLE [--timings]\n"
    "  vorn-batch nodes TABLE --fields F1,F2,... [--order var|atom|freq] [--support] [--timings]\n"
    "  vorn-batch edges TABLE --fields F1,F2,... [--limit L] [--sort node1|node2|weight]... [--timings]\n"
    "  vorn-batch table|chi2|cells TABLE --fields F1,... --rows F,... --cols F,...\n"
    "             [--view build|abs|rel|log|resid] [--timings]\n"
    "  vorn-batch save-table TABLE OUT --fields F1,... --rows F,... --cols F,...\n"
    "             [--view build|abs|rel|log|resid] [--timings]\n"
    "  vorn-batch query TABLE --fields F1,F2,... QUERY [--timings]\n"
    "  vorn-batch describe TABLE --fields F1,F2,... GROUP|QUERY [--timings]\n"
    "  vorn-batch weights|degrees TABLE --fields F1,F2,... [--limit L] [--timings]\n"
    "  vorn-batch neighbours TABLE --fields ... GROUP|QUERY [--picture FILE.png] [--timings]\n"
    "  vorn-batch dot TABLE OUT --fields ... [--limit L] [--styled] [styled options] [--timings]\n"
    "  vorn-batch graphml TABLE OUT --fields ... [--limit L] [--timings]\n"
    "  vorn-batch render TABLE OUT.gif --fields ... [--limit L] [styled options] [--timings]\n"
    "  vorn-batch freq TABLE --field F [--timings]\n"
    "  vorn-batch rows TABLE [--from I] [--to J] [--timings]\n"
    "  vorn-batch --help\n"
    "\n"
    "TABLE is any table Read Data reads: dBase (any declared code page), delimited\n"
    "text (.csv, .tsv, .txt), SPSS (.sav, .zsav, .por), Stata (.dta) or SAS\n"
    "(.sas7bdat, .xpt). Output is UTF-8, tab-separated, one grid row per line;\n"
    "a tab, line feed, carriage return or backslash inside a cell is written as\n"
    "\\t, \\n, \\r or \\\\ (linear TSV), so one line is always one row.\n"
    "--timings (any command) prints each step's wall time on stderr: the step\n"
    "(read, sort, nodes, edges, then the command's own: table, chi2, cells, save,\n"
    "query, describe, neighbours, dot, graphml, render, freq...), a tab, the seconds.\n"
    "--sort-key 'A;B;' (any command) sorts the table by that key right after\n"
    "reading it, as the data browser's double-click does: every field ascending,\n"
    "case ignored; row numbers then follow the sorted order.\n"
    "\n"
    "info   the number of rows (line \"n\"), of fields (line \"p\"), then one line per\n"
    "       field: name, dBase type letter, width, decimals; then \"reader\" and\n"
    "       the reader that read the table (dbase, delimited, spss, stata, sas), and\n"
    "       \"codepage\" and the code page its texts were converted from.\n"
    "nodes  Create Nodes on the given fields (taken in column order), then the node\n"
    "       grid in the given order (default var): the title row and one row per\n"
    "       atom, columns 0-5 (i, atom number, field, value, symbol, count).\n"
    "       With --support every column of the grid is printed: column 6 (empty)\n"
    "       and the support's row numbers after it; trailing empty cells of a row\n"
    "       are left out, so each line ends with the atom's last support row.\n"
    "edges  Create Nodes, then Create Edges with the intersection limit L (default\n"
    "       1), then the edge grid: the title row and one row per edge, all ten\n"
    "       columns as the grid shows them (columns 5 and 9 are empty). Each --sort\n"
    "       re-orders the table as the sort buttons do, in the order given.\n"
    "weights the edge-weight frequency table; degrees the degree table of the\n"
    "       atoms (percentages in the locale's decimal separator).\n"
    "neighbours the neighbourhood grid of the group (row numbers, any order);\n"
    "       --picture also saves the radial drawing (.png, or .svg by extension).\n"
    "dot    writes the DOT file as the save button does (graph IntGraph, cp1252,\n"
    "       CR LF); --styled prints the styled DOT text (UTF-8) instead.\n"
    "graphml writes the graph as GraphML (UTF-8, undirected): node keys field,\n"
    "       value, symbol, count; edge keys number, weight, distance, affinity.\n"
    "render draws the styled DOT text with Graphviz's dot (gif, png, svg or pdf\n"
    "       by the extension of OUT).\n"
    "Styled options (defaults as the drawing dialog's OK): --title T, --size X,Y,\n"
    "       --node-color C, --fill-color C, --shape S, --style S, --edge-color C.\n"
    "table  Create Nodes, then See Table with the row fields --rows and the column\n"
    "       fields --cols (node fields, concatenated in node-field order), shown in\n"
    "       the view --view (default build: the table as See Table leaves it), then\n"
    "       the table grid.\n"
    "chi2   as table, then CHI2 Test on the grid in that view: the test grid. The\n"
    "       numerical routines' messages go to stderr.\n"
    "cells  as table, then the Meaning of Cells grid: one row per cell (observed,\n"
    "       expected, Pearson and adjusted residuals, p and Bonferroni p, * where\n"
    "       the Bonferroni p is at most 0.05), then Cramer's V, the smallest\n"
    "       expected count and, for sparse tables, a Monte Carlo p.\n"
    "save-table  as table, then Save Table to OUT with the TC_ prefix and the\n"
    "       .DBF extension (tab1.dbf -> TC_tab1.DBF); prints the path written.\n"
    "query  Create Nodes, then the query's terms, then the query window's result\n"
    "       grid: the titles, one row per row of the support (number, row number).\n"
    "describe  Create Nodes, then the description of the group (or of the query's\n"
    "       support, as the query window's OK hands it over): the description grid.\n"
    "\n"
    "GROUP  --group 4,9,17 (row numbers, any order, duplicates dropped) or\n"
    "       --group-file FILE (row numbers separated by blanks, commas or line ends);\n"
    "       given more than once, the group is all the rows they name. A row\n"
    "       outside the table, or an empty group, is refused with exit status 1.\n"
    "QUERY  terms applied in order, as presses of \"--->\": --term FIELD starts a\n"
    "       term with no value picked, --term FIELD=VALUE one picking VALUE (an\n"
    "       empty VALUE picks the empty value), --or VALUE picks one more value for\n"
    "       the term just started.\n"
    "freq   the data browser's frequency table of field F: the title row, one row\n"
    "       per distinct value (case ignored, in collation order) with its count\n"
    "       and percentage (in the locale's decimal separator), and the total row.\n"
    "rows   a title row of the field names, then rows I to J (default all) of\n"
    "       the table in its current order, one field per column.\n"
    "\n"
    "--fields names fields by name (UTF-8; a name must exist in the table's code\n"
    "       page, cp1252) or by column number, #1 for the first column: #3 reaches\n"
    "       the third field even when another field has the same name or its name\n"
    "       holds a comma. The names and values of --field, --rows, --cols,\n"
    "       --term, --or and --sort-key must exist in cp1252 too (bad usage else).\n"
    "--limit L joins two atoms of different fields when their supports share at\n"
    "       least L rows; a limit of 0 or less joins every pair of atoms of\n"
    "       different fields.\n"
    "What reading the table left out (records after those its header declares,\n"
    "memo texts without their memo file) is said on stderr, for every command.\n"
    "\n"
    "Exit status: 0 done, 1 the work failed (the reason is on stderr), 2 bad usage.\n";

struct UsageError {
  std::string message;
};

// A cp1252 text as UTF-8; most grids are plain ASCII and need no copy.
void AppendUtf8(std::string& out, const std::string& cp1252) {
  const bool ascii = std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return (c & 0x80) == 0; });
  out += ascii ? cp1252 : vorn::Cp1252ToUtf8(cp1252);
}

// Grid rows rendered into large buffers and written with fwrite. Big grids
// are rendered in blocks of rows on several threads (rendering a cell only
// reads the grid) and written in row order. Every cell text goes out with
// the escapes of linear TSV, so that one line is always one grid row.
class Printer {
 public:
  ~Printer() { Flush(); }

  // One line of cells.
  void Line(const std::vector<std::string>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += '\t';
      vorn::AppendTsvEscaped(text, cells[i]);
    }
    text += '\n';
    AppendUtf8(pending_, text);
  }

  // Rows first..last of the grid: cells 0..lastColumn of each row, or, with
  // lastColumn -1, each row up to its last non-empty cell.
  void Rows(const vorn::StringGrid& grid, int first, int last, int lastColumn = -1) {
    if (last < first) return;
    vorn::GridTextStyle style;
    style.lastColumn = lastColumn;
    style.escapeTsv = true;
    // Blocks of whole rows holding about kBlockCells cells each, so that a
    // few very wide rows are shared out as well as many narrow ones.
    std::vector<int> blockStart;
    size_t cells = kBlockCells;
    for (int row = first; row <= last; ++row) {
      if (cells >= kBlockCells) {
        blockStart.push_back(row);
        cells = 0;
      }
      const int width = lastColumn >= 0 ? lastColumn : grid.LastFilledCol(row);
      cells += static_cast<size_t>(std::max(width, 0)) + 1;
    }
    blockStart.push_back(last + 1);
    const size_t blocks = blockStart.size() - 1;
    const size_t threads = std::min(vorn::HardwareThreads(), blocks);
    std::vector<std::string> texts(threads);
    for (size_t wave = 0; wave < blocks; wave += threads) {
      const size_t inWave = std::min(threads, blocks - wave);
      vorn::ForEachIndex(inWave, inWave, [&](size_t slot, size_t) {
        std::string text;
        vorn::AppendGridRows(text, grid, blockStart[wave + slot], blockStart[wave + slot + 1] - 1, style);
        texts[slot].clear();
        AppendUtf8(texts[slot], text);
      });
      for (size_t slot = 0; slot < inWave; ++slot) {
        pending_ += texts[slot];
        if (pending_.size() >= kChunk) Flush();
      }
    }
  }

  // A whole grid as the window shows it: rows 0 to the last that holds any
  // text, each to its last non-empty cell.
  void Grid(const vorn::StringGrid& grid) { Rows(grid, 0, grid.LastFilledRow()); }

  void Flush() {
    if (pending_.empty()) return;
    std::fwrite(pending_.data(), 1, pending_.size(), stdout);
    pending_.clear();
  }

 private:
  static constexpr size_t kBlockCells = size_t{1} << 16;
  static constexpr size_t kChunk = size_t{1} << 22;
  std::string pending_;  // UTF-8, not yet written
};

// Runs the steps. With --timings, each step's wall time on stderr as the step
// ends: its name, a tab, the seconds with 6 decimals. When stderr is a
// terminal, a progress line shows what a long step is doing meanwhile, and
// is wiped before anything else is written; otherwise nothing is shown.
class StepTimer {
 public:
  explicit StepTimer(bool timings) : timings_(timings), terminal_(isatty(STDERR_FILENO) == 1) {}

  template <typename Step>
  void Run(const char* name, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    vorn::StepProgress progress;
    if (!terminal_) {
      Call(step, progress);
    } else {
      std::mutex mutex;
      std::condition_variable ended;
      bool finished = false;
      std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(mutex);
        bool shown = false;
        // Half a second before the first line: short steps show nothing.
        while (
            !ended.wait_for(lock, std::chrono::milliseconds(shown ? 200 : 500), [&] { return finished; })) {
          const uint64_t total = progress.Total();
          std::string line = progress.Stage();
          if (line.empty()) line = name;
          if (total > 0) line += " " + std::to_string(progress.Done() * 100 / total) + "%";
          std::fprintf(stderr, "\r%-60s", line.c_str());
          shown = true;
        }
        if (shown) std::fprintf(stderr, "\r%-60s\r", "");
      });
      struct Stop {
        std::mutex& mutex;
        std::condition_variable& ended;
        bool& finished;
        std::thread& watcher;
        ~Stop() {
          {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
          }
          ended.notify_all();
          watcher.join();
        }
      } stop{mutex, ended, finished, watcher};
      Call(step, progress);
    }
    if (!timings_) return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%s\t%.6f\n", name, took.count());
  }

 private:
  // Steps that report progress take the token; the others run as they are.
  template <typename Step>
  static void Call(Step& step, vorn::StepProgress& progress) {
    if constexpr (std::is_invocable_v<Step&, vorn::StepProgress&>) {
      step(progress);
    } else {
      step();
    }
  }

  bool timings_;
  bool terminal_;
};

// A field named on the command line: by its name (cp1252) or, as #N, by its
// 1-based column number.
struct FieldSpec {
  std::string name;
  int column = -1;  // 0-based; -1 when named
};

struct Arguments {
  std::string command;
  std::string table;
  std::vector<FieldSpec> fields;
  bool haveFields = false;
  int order = vorn::ByVariable;
  bool support = false;
  int32_t limit = 1;
  bool timings = false;
  std::vector<std::string> rows;  // cp1252
  std::vector<std::string> cols;
  vorn::TableView view = vorn::TableView::Build;
  std::string out;  // OUT of save-table, dot, graphml and render
  // The group: the rows of --group and the files of --group-file (read
  // when the study runs), or the query's terms.
  std::vector<int32_t> groupRows;
  std::vector<std::string> groupFiles;
  bool haveGroup = false;
  struct Term {
    std::string field;                // cp1252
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
  std::string field;  // cp1252; freq
  bool haveField = false;
  int32_t from = 0;  // rows; 0: not given
  int32_t to = 0;
};

// The commands: whether each builds nodes (and so needs --fields) and
// whether it takes OUT, the file it writes.
struct Command {
  const char* name;
  bool needsFields;
  bool writesFile;
};
constexpr Command kCommands[] = {
    {"info", false, false},     {"nodes", true, false},   {"edges", true, false},
    {"table", true, false},     {"chi2", true, false},    {"cells", true, false},
    {"save-table", true, true}, {"query", true, false},   {"describe", true, false},
    {"weights", true, false},   {"degrees", true, false}, {"neighbours", true, false},
    {"dot", true, true},        {"graphml", true, true},  {"render", true, true},
    {"freq", false, false},     {"rows", false, false},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

bool IsTableCommand(const std::string& command) {
  return command == "table" || command == "chi2" || command == "cells" || command == "save-table";
}

// Row numbers separated by blanks, commas or line ends, as given: whether
// they are rows of the table is checked once the table is read. Throws
// VornError naming the first piece that is not an integer.
std::vector<int32_t> ParseRows(const std::string& text) {
  std::vector<int32_t> rows;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    try {
      rows.push_back(vorn::ParseLimit(word));
    } catch (const vorn::VornError&) {
      throw vorn::VornError("\"" + word + "\" is not a row number.");
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return rows;
}

int32_t SizeValue(const std::string& text) {
  try {
    return vorn::ParseLimit(text);
  } catch (const vorn::VornError& error) {
    throw UsageError{std::string("--size: ") + error.what()};
  }
}

// The pieces of a list separated by commas.
std::vector<std::string> SplitAtCommas(const std::string& list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// An argument that is matched against the table's names or values, in
// cp1252. A character cp1252 lacks would become '?' and could match the
// wrong text, so such an argument is refused.
std::string MatchedText(const std::string& option, const std::string& utf8) {
  std::string text;
  if (!vorn::Utf8ToCp1252Exact(utf8, text))
    throw UsageError{option + ": \"" + utf8 +
                     "\" is not valid UTF-8 or holds a character that the table's code page (cp1252) lacks"};
  return text;
}

// Names separated by commas (the table command's --rows and --cols), in cp1252.
std::vector<std::string> SplitNames(const std::string& list, const std::string& option) {
  std::vector<std::string> names;
  for (const std::string& piece : SplitAtCommas(list)) names.push_back(MatchedText(option, piece));
  return names;
}

FieldSpec ParseFieldSpec(const std::string& text) {
  FieldSpec spec;
  if (!text.empty() && text[0] == '#') {
    const std::string digits = text.substr(1);
    const bool number =
        !digits.empty() && digits.size() <= 9 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!number || std::stoi(digits) < 1)
      throw UsageError{"--fields: \"" + text + "\" is not a column number (#1 is the first column)"};
    spec.column = std::stoi(digits) - 1;
    return spec;
  }
  // A name with a character the table's code page lacks can name no field;
  // turned into '?' it could match the wrong one.
  if (!vorn::Utf8ToCp1252Exact(text, spec.name)) {
    throw UsageError{"--fields: \"" + text +
                     "\" cannot be the name of a field: it is not valid UTF-8 or holds a character that the "
                     "table's code page (cp1252) lacks; name the field by its column number (#1, #2, ...)"};
  }
  return spec;
}

std::vector<FieldSpec> SplitFields(const std::string& list) {
  std::vector<FieldSpec> specs;
  for (const std::string& piece : SplitAtCommas(list)) specs.push_back(ParseFieldSpec(piece));
  return specs;
}

// The node fields the specs name, in the table's column order.
vorn::NodeFieldChoice ChosenFields(const vorn::WorkTable& table, const std::vector<FieldSpec>& specs) {
  std::vector<int> columns;
  for (const FieldSpec& spec : specs) {
    if (spec.column >= 0) {
      columns.push_back(spec.column);
    } else if (const int col = table.FieldIndex(spec.name); col >= 0) {
      columns.push_back(col);
    } else {
      vorn::NodeFieldsByName(table, {spec.name});  // throws, naming the fields there are
    }
  }
  return vorn::NodeFieldsByColumn(table, std::move(columns));
}

std::string ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw vorn::FileError("The group file \"" + path + "\" cannot be read.");
  std::string text;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw vorn::FileError("The group file \"" + path + "\" cannot be read.");
  return text;
}

// The group of --group and --group-file as the data grid makes it: each row
// once, ascending; every row must be a row of the table.
vorn::VectI GivenGroup(const Arguments& args, int32_t rowCount) {
  std::set<int32_t> rows(args.groupRows.begin(), args.groupRows.end());
  for (const std::string& path : args.groupFiles) {
    const std::string text = ReadWholeFile(path);
    try {
      const std::vector<int32_t> read = ParseRows(text);
      rows.insert(read.begin(), read.end());
    } catch (const vorn::VornError& error) {
      throw vorn::FileError("The group file \"" + path + "\" cannot be read: " + error.what());
    }
  }
  for (int32_t row : rows)
    if (row < 1 || row > rowCount)
      throw vorn::VornError("Row " + std::to_string(row) + " is not a row of the table (1.." +
                            std::to_string(rowCount) + ").");
  return vorn::MakeVectI(std::vector<int32_t>(rows.begin(), rows.end()));
}

Arguments ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command given"};
  Arguments parsed;
  parsed.command = args[0];
  const Command* command = FindCommand(parsed.command);
  if (!command) throw UsageError{"unknown command \"" + parsed.command + "\""};
  const bool writesFile = command->writesFile;

  bool haveTable = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool inlineValue = false;
    if (option.rfind("--", 0) == 0) {
      const size_t equals = option.find('=');
      if (equals != std::string::npos) {
        value = option.substr(equals + 1);
        option = option.substr(0, equals);
        inlineValue = true;
      }
    }
    auto takeValue = [&]() -> std::string {
      if (inlineValue) return value;
      if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
      return args[++i];
    };
    auto allowed = [&](std::initializer_list<const char*> commands) {
      for (const char* c : commands)
        if (parsed.command == c) return;
      throw UsageError{option + " does not apply to \"" + parsed.command + "\""};
    };

    if (option == "--timings") {
      if (inlineValue) throw UsageError{"--timings takes no value"};
      parsed.timings = true;
    } else if (option == "--fields") {
      if (!command->needsFields) throw UsageError{option + " does not apply to \"" + parsed.command + "\""};
      parsed.fields = SplitFields(takeValue());
      parsed.haveFields = true;
    } else if (option == "--order") {
      allowed({"nodes"});
      const std::string order = takeValue();
      if (order == "var") {
        parsed.order = vorn::ByVariable;
      } else if (order == "atom") {
        parsed.order = vorn::ByAtom;
      } else if (order == "freq") {
        parsed.order = vorn::ByFrequency;
      } else {
        throw UsageError{"--order must be var, atom or freq, not \"" + order + "\""};
      }
    } else if (option == "--support") {
      allowed({"nodes"});
      if (inlineValue) throw UsageError{"--support takes no value"};
      parsed.support = true;
    } else if (option == "--limit") {
      allowed({"edges", "weights", "degrees", "dot", "graphml", "render"});
      try {
        parsed.limit = vorn::ParseLimit(takeValue());
      } catch (const vorn::VornError& error) {
        throw UsageError{std::string("--limit: ") + error.what()};
      }
    } else if (option == "--rows") {
      allowed({"table", "chi2", "cells", "save-table"});
      parsed.rows = SplitNames(takeValue(), option);
    } else if (option == "--cols") {
      allowed({"table", "chi2", "cells", "save-table"});
      parsed.cols = SplitNames(takeValue(), option);
    } else if (option == "--view") {
      allowed({"table", "chi2", "cells", "save-table"});
      const std::string view = takeValue();
      if (view == "build") {
        parsed.view = vorn::TableView::Build;
      } else if (view == "abs") {
        parsed.view = vorn::TableView::Absolute;
      } else if (view == "rel") {
        parsed.view = vorn::TableView::Relative;
      } else if (view == "log") {
        parsed.view = vorn::TableView::Logarithm;
      } else if (view == "resid") {
        parsed.view = vorn::TableView::Residuals;
      } else {
        throw UsageError{"--view must be build, abs, rel, log or resid, not \"" + view + "\""};
      }
    } else if (option == "--group" || option == "--group-file") {
      allowed({"describe", "neighbours"});
      const std::string text = takeValue();
      if (option == "--group-file") {
        parsed.groupFiles.push_back(text);
      } else {
        try {
          const std::vector<int32_t> rows = ParseRows(text);
          parsed.groupRows.insert(parsed.groupRows.end(), rows.begin(), rows.end());
        } catch (const vorn::VornError& error) {
          throw UsageError{"--group: " + std::string(error.what())};
        }
      }
      parsed.haveGroup = true;
    } else if (option == "--term") {
      allowed({"query", "describe", "neighbours"});
      const std::string term = takeValue();
      const size_t equals = term.find('=');
      Arguments::Term started;
      started.field = MatchedText(option, term.substr(0, equals));
      if (equals != std::string::npos) started.values.push_back(MatchedText(option, term.substr(equals + 1)));
      parsed.terms.push_back(std::move(started));
    } else if (option == "--or") {
      allowed({"query", "describe", "neighbours"});
      if (parsed.terms.empty()) throw UsageError{"--or needs a --term before it"};
      parsed.terms.back().values.push_back(MatchedText(option, takeValue()));
    } else if (option == "--sort") {
      allowed({"edges"});
      const std::string key = takeValue();
      if (key == "node1") {
        parsed.edgeSorts.push_back(vorn::ByFirstSymbol);
      } else if (key == "node2") {
        parsed.edgeSorts.push_back(vorn::BySecondSymbol);
      } else if (key == "weight") {
        parsed.edgeSorts.push_back(vorn::ByWeight);
      } else {
        throw UsageError{"--sort must be node1, node2 or weight, not \"" + key + "\""};
      }
    } else if (option == "--picture") {
      allowed({"neighbours"});
      parsed.picture = takeValue();
    } else if (option == "--styled") {
      allowed({"dot"});
      if (inlineValue) throw UsageError{"--styled takes no value"};
      parsed.styled = true;
    } else if (option == "--title" || option == "--size" || option == "--node-color" ||
               option == "--fill-color" || option == "--shape" || option == "--style" ||
               option == "--edge-color") {
      allowed({"dot", "render"});
      const std::string text = vorn::Utf8ToCp1252(takeValue());
      if (option == "--title") parsed.params.Title = text;
      if (option == "--node-color") parsed.params.NodeColor = text;
      if (option == "--fill-color") parsed.params.FillColor = text;
      if (option == "--shape") parsed.params.Shape = text;
      if (option == "--style") parsed.params.Style = text;
      if (option == "--edge-color") parsed.params.EdgeColor = text;
      if (option == "--size") {
        const size_t comma = text.find(',');
        if (comma == std::string::npos) throw UsageError{"--size must be X,Y"};
        parsed.params.SizeX = SizeValue(text.substr(0, comma));
        parsed.params.SizeY = SizeValue(text.substr(comma + 1));
      }
    } else if (option == "--sort-key") {
      parsed.sortKey = MatchedText(option, takeValue());
      parsed.haveSortKey = true;
    } else if (option == "--field") {
      allowed({"freq"});
      parsed.field = MatchedText(option, takeValue());
      parsed.haveField = true;
    } else if (option == "--from" || option == "--to") {
      allowed({"rows"});
      const std::string text = takeValue();
      int32_t number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size() || number < 1)
        throw UsageError{option + " must be a row number (1 or more), not \"" + text + "\""};
      (option == "--from" ? parsed.from : parsed.to) = number;
    } else if (option.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + option};
    } else if (!haveTable) {
      parsed.table = option;
      haveTable = true;
    } else if (writesFile && !parsed.haveOut) {
      parsed.out = option;
      parsed.haveOut = true;
    } else {
      throw UsageError{"unexpected argument \"" + option + "\""};
    }
  }
  if (!haveTable) throw UsageError{"no TABLE given"};
  if (command->needsFields && !parsed.haveFields) throw UsageError{parsed.command + " needs --fields"};
  if (parsed.command == "freq" && !parsed.haveField) throw UsageError{"freq needs --field"};
  if (parsed.command == "query" && parsed.terms.empty()) throw UsageError{"query needs at least one --term"};
  if (parsed.command == "describe" && parsed.haveGroup == !parsed.terms.empty())
    throw UsageError{"describe needs a group (--group or --group-file) or a query (--term), not both"};
  if (parsed.command == "neighbours" && parsed.haveGroup == !parsed.terms.empty())
    throw UsageError{"neighbours needs a group (--group or --group-file) or a query (--term), not both"};
  if (writesFile && !parsed.haveOut && !parsed.styled) throw UsageError{parsed.command + " needs OUT"};
  return parsed;
}

// The 1-based node-field positions of the named fields, in node-field order.
vorn::VectI NodePositions(const vorn::AnalysisState& state, const std::vector<std::string>& names,
                          const char* option) {
  std::vector<int32_t> positions;
  for (const std::string& name : names) {
    const int32_t position = vorn::FindTextInList(state.NodeFieldNames, name);
    if (position < 1 || vorn::RemoveBlanks(name) != name)
      throw vorn::VornError(std::string(option) + ": " + name + " is not one of the node fields (--fields)");
    if (std::find(positions.begin(), positions.end(), position) == positions.end())
      positions.push_back(position);
  }
  std::sort(positions.begin(), positions.end());
  return vorn::MakeVectI(positions);
}

void RunTableCommand(vorn::Session& session, const Arguments& args, StepTimer& steps, Printer& out) {
  vorn::ContingencyState& tables = session.Tables;
  tables.TcRowVars = NodePositions(session.Analysis, args.rows, "--rows");
  tables.TcColVars = NodePositions(session.Analysis, args.cols, "--cols");
  vorn::StringGrid grid;
  steps.Run("table", [&] {
    vorn::BuildContingencyTable(tables, session.Analysis, grid, vorn::TextCollator::ForUser());
    if (args.view != vorn::TableView::Build) vorn::ShowView(tables, grid, args.view);
  });
  if (args.command == "table") {
    out.Grid(grid);
  } else if (args.command == "chi2") {
    vorn::StringGrid chi2;
    vorn::RecordingMessages messages;
    steps.Run("chi2", [&] { vorn::RunChiSquareTest(tables, grid, chi2, messages); });
    for (const std::string& message : messages.messages)
      std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(message).c_str());
    out.Grid(chi2);
  } else if (args.command == "cells") {
    vorn::StringGrid cells;
    steps.Run("cells", [&] {
      const vorn::CellMeanings meanings = vorn::MeaningOfCells(*tables.Table);
      vorn::ShowCellMeanings(cells, tables.Table, meanings);
    });
    out.Grid(cells);
  } else {
    const std::string path = vorn::MakeDbfFileName(args.out, "TC");
    steps.Run("save", [&] { vorn::SaveTableAsDbf(grid, tables.TcNumRows, tables.TcNumCols, path); });
    out.Line({vorn::Utf8ToCp1252(path)});
  }
}

// The query's terms applied in order, as presses of "--->"; the support.
vorn::VectI ApplyQuery(vorn::QueryState& query, const vorn::AnalysisState& state,
                       const std::vector<Arguments::Term>& terms, StepTimer& steps) {
  steps.Run("query", [&] {
    for (const Arguments::Term& term : terms) {
      // The term's variable: the node field of exactly that name.
      int32_t var = 0;
      for (int32_t f = 1; f <= vorn::UsableCount(state.NodeFieldNames) && var == 0; ++f)
        if (state.NodeFieldNames[static_cast<size_t>(f)] == term.field) var = f;
      if (var == 0) throw vorn::VornError("--term: \"" + term.field + "\" is not one of the node fields.");
      vorn::ApplyQueryTerm(query, var, vorn::MakeVectS(term.values), state.AtomVec);
    }
  });
  return query.QuerySupport;
}

void Run(const Arguments& args) {
  vorn::Session session;
  vorn::AnalysisState& state = session.Analysis;
  StepTimer steps(args.timings);
  std::vector<std::string> notes;
  steps.Run("read", [&](vorn::StepProgress& progress) {
    notes = vorn::LoadWorkDataSet(state, args.table, &progress);
  });
  for (std::string note : notes) {
    std::replace(note.begin(), note.end(), '\n', ' ');  // one line per note
    std::fprintf(stderr, "vorn-batch: %s\n", note.c_str());
  }
  if (args.haveSortKey) {
    steps.Run("sort", [&] {
      vorn::SortWorkDataSet(state, session.Browser, args.sortKey, vorn::TextCollator::ForUser());
    });
  }
  Printer out;

  if (args.command == "info") {
    out.Line({"n", std::to_string(state.NumObs)});
    out.Line({"p", std::to_string(state.NumVars)});
    for (const vorn::FieldDef& field : state.WorkDataSet->Fields())
      out.Line({field.Name, std::string(1, field.Type), std::to_string(field.Width),
                std::to_string(field.Decimals)});
    out.Line({"reader", state.WorkDataSet->Origin().reader});
    out.Line({"codepage", state.WorkDataSet->Origin().codepage});
    return;
  }

  if (args.command == "freq") {
    vorn::StringGrid grid;
    steps.Run("freq", [&] {
      const vorn::ValueFreqs freqs =
          vorn::FieldValueFreqs(*state.WorkDataSet, args.field, vorn::TextCollator::ForUser());
      vorn::FreqTableInOrder(freqs.distinct, freqs.counts, grid, vorn::UserDecimalSeparatorText());
    });
    out.Grid(grid);
    return;
  }

  if (args.command == "rows") {
    const vorn::WorkTable& table = *state.WorkDataSet;
    const int32_t n = table.RowCount();
    const int32_t from = args.from > 0 ? args.from : 1;
    const int32_t to = args.to > 0 ? args.to : n;
    if (args.from > n || args.to > n || (args.to > 0 && from > to)) {
      throw vorn::VornError("rows " + std::to_string(from) + " to " + std::to_string(to) +
                            " are not rows of the table, which has " + std::to_string(n));
    }
    std::vector<std::string> cells;
    // A line is a grid row: trailing empty cells are left out.
    auto line = [&] {
      while (!cells.empty() && cells.back().empty()) cells.pop_back();
      out.Line(cells);
    };
    for (const vorn::FieldDef& field : table.Fields()) cells.push_back(field.Name);
    line();
    for (int32_t row = from; row <= to; ++row) {
      cells.clear();
      for (int col = 0; col < table.FieldCount(); ++col) cells.push_back(table.Value(col, row));
      line();
    }
    return;
  }

  steps.Run("nodes", [&](vorn::StepProgress& progress) {
    vorn::CreateNodes(state, ChosenFields(*state.WorkDataSet, args.fields), &progress);
  });

  vorn::StringGrid grid;
  if (IsTableCommand(args.command)) {
    RunTableCommand(session, args, steps, out);
    return;
  }
  if (args.command == "query" || args.command == "describe") {
    const vorn::VectI group = args.terms.empty() ? GivenGroup(args, state.NumObs)
                                                 : ApplyQuery(session.Query, state, args.terms, steps);
    if (args.command == "query") {
      vorn::ShowQuerySupport(group, grid);
      out.Grid(grid);
      return;
    }
    if (vorn::CountOf(group) == 0) throw vorn::VornError("The group is empty: there is nothing to describe.");
    state.ClusterObs = group;
    vorn::ConjDescription description;
    steps.Run("describe", [&] { description = vorn::DescribeGroup(state.ClusterObs, state); });
    vorn::ShowConjDescription(description, state.AtomVec, grid);
    out.Grid(grid);
    return;
  }
  if (args.command == "nodes") {
    const vorn::GridExtent atoms = vorn::ShowNodeGrid(grid, state.AtomList, args.order, state.NodeFieldNames);
    // The title row, then each atom's row: columns 0-5, or with --support
    // up to its last support row.
    const int lastColumn = args.support ? -1 : 5;
    out.Rows(grid, 0, 0, lastColumn);
    out.Rows(grid, atoms.FirstRow, atoms.FirstRow + atoms.RowCount - 1, lastColumn);
    return;
  }

  if (args.command == "neighbours") {
    // The given group, or the support of the query, as the query window's
    // OK hands it over.
    state.ClusterObs = args.terms.empty() ? GivenGroup(args, state.NumObs)
                                          : ApplyQuery(session.Query, state, args.terms, steps);
    vorn::Neighbourhood study;
    steps.Run("neighbours", [&] {
      study = vorn::SortedNeighbourhood(state.ClusterObs, state.AtomVec, state.NodeFieldIdx);
      vorn::ShowNeighbourhood(state.ClusterObs, state.AtomVec, study, grid);
    });
    if (!args.picture.empty()) {
      const vorn::RadialLayout layout = vorn::DrawRadialGraph(state.AtomVec, study, 750, 750);
      const bool svg =
          args.picture.size() >= 4 && args.picture.compare(args.picture.size() - 4, 4, ".svg") == 0;
      if (svg) {
        vorn::WriteFileAtomically(args.picture, vorn::RadialSvg(layout));
      } else {
        vorn::batch::SaveRadialPng(layout, args.picture);
      }
    }
    out.Grid(grid);
    return;
  }

  steps.Run("edges", [&](vorn::StepProgress& progress) { vorn::CreateEdges(state, args.limit, &progress); });
  const vorn::TArcsCAtom& arcs = *state.ArcVec;
  const int32_t edgeCount = vorn::CountOf(arcs);
  if (args.command == "dot" || args.command == "graphml" || args.command == "render") {
    if (args.command == "dot" && args.styled) {
      std::string text;
      steps.Run("dot", [&] { text = vorn::BuildDotText(arcs, state.AtomVec, args.params); });
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
    } else if (args.command == "dot") {
      steps.Run("dot", [&] { vorn::WriteDotFile("IntGraph", args.out, arcs, state.AtomVec); });
    } else if (args.command == "graphml") {
      steps.Run("graphml",
                [&] { vorn::WriteGraphMLFile(args.out, arcs, state.AtomVec, state.NodeFieldNames); });
    } else {
      const size_t dot = args.out.rfind('.');
      std::string format = dot == std::string::npos ? "gif" : args.out.substr(dot + 1);
      for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (format != "gif" && format != "png" && format != "svg" && format != "pdf") format = "gif";
      steps.Run("render", [&] {
        vorn::RenderDot(vorn::BuildDotText(arcs, state.AtomVec, args.params), format, args.out);
      });
    }
    return;
  }

  // The title row and the edges, all ten columns (the spacer row is left out).
  const vorn::GridExtent edges = vorn::ShowEdgeGrid(grid, state.ArcVec, state.AtomVec);
  if (args.command == "weights" || args.command == "degrees") {
    const bool degrees = args.command == "degrees";
    vorn::StringGrid freqs;
    steps.Run(degrees ? "degrees" : "weights", [&] {
      const vorn::TextCollator collator = vorn::TextCollator::ForUser();
      const vorn::Distribution d = degrees ? vorn::DegreeDistribution(grid, edgeCount, collator)
                                           : vorn::EdgeWeightDistribution(grid, edgeCount, collator);
      vorn::FreqTableByCount(d.Distinct, d.Counts, freqs,
                             degrees ? vorn::kDegreeHeaders : vorn::kWeightHeaders,
                             vorn::UserDecimalSeparator());
    });
    out.Grid(freqs);
    return;
  }
  if (!args.edgeSorts.empty())
    steps.Run("edge-sort", [&] {
      for (int key : args.edgeSorts) vorn::SortEdgeTable(grid, edgeCount, key);
    });
  // The title row and the edges, all ten columns (the spacer row is left out).
  out.Rows(grid, 0, 0, 9);
  out.Rows(grid, edges.FirstRow, edges.FirstRow + edges.RowCount - 1, 9);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Arguments parsed;
  try {
    parsed = ParseArguments(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "vorn-batch: %s\n\n%s", error.message.c_str(), kUsage);
    return 2;
  }
  try {
    Run(parsed);
  } catch (const vorn::FileError& error) {
    // Names a path: already in the file system's encoding.
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: not enough memory for this step\n");
    return 1;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(error.what()).c_str());
    return 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vorn-batch: could not write the output\n");
    return 1;
  }
  return 0;
}
