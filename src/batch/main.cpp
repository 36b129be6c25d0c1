// vorn-batch: the analysis steps of the windows from the command line.
//
// It reads a dBase table, runs the very functions the graph window's buttons
// run, and prints the grids they fill, tab-separated and in UTF-8, one grid
// row per line. It has no logic of its own beyond reading its arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/Session.h"
#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/GridText.h"
#include "core/Parallel.h"
#include "core/Parse.h"
#include "core/StringGrid.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Edges.h"
#include "graph/NodeGrid.h"
#include "graph/Nodes.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  vorn-batch info TABLE [--timings]\n"
    "  vorn-batch nodes TABLE --fields F1,F2,... [--order var|atom|freq] [--support] [--timings]\n"
    "  vorn-batch edges TABLE --fields F1,F2,... [--limit L] [--timings]\n"
    "  vorn-batch --help\n"
    "\n"
    "TABLE is a dBase file. Output is UTF-8, tab-separated, one grid row per line;\n"
    "a tab, line feed, carriage return or backslash inside a cell is written as\n"
    "\\t, \\n, \\r or \\\\ (linear TSV), so one line is always one row.\n"
    "--timings (any command) prints each step's wall time on stderr: the step\n"
    "(read, nodes, edges), a tab, the seconds.\n"
    "\n"
    "info   the number of rows (line \"n\"), of fields (line \"p\"), then one line per\n"
    "       field: name, dBase type letter, width, decimals.\n"
    "nodes  Create Nodes on the given fields (taken in column order), then the node\n"
    "       grid in the given order (default var): the title row and one row per\n"
    "       atom, columns 0-5 (i, atom number, field, value, symbol, count).\n"
    "       With --support every column of the grid is printed: column 6 (empty)\n"
    "       and the support's row numbers after it; trailing empty cells of a row\n"
    "       are left out, so each line ends with the atom's last support row.\n"
    "edges  Create Nodes, then Create Edges with the intersection limit L (default\n"
    "       1), then the edge grid: the title row and one row per edge, all ten\n"
    "       columns as the grid shows them (columns 5 and 9 are empty).\n"
    "\n"
    "--fields names fields by name (UTF-8; a name must exist in the table's code\n"
    "       page, cp1252) or by column number, #1 for the first column: #3 reaches\n"
    "       the third field even when another field has the same name or its name\n"
    "       holds a comma.\n"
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

// With --timings, each step's wall time on stderr as the step ends: its
// name, a tab, the seconds with 6 decimals.
class StepTimer {
 public:
  explicit StepTimer(bool enabled) : enabled_(enabled) {}

  template <typename Step>
  void Run(const char* name, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    if (!enabled_) return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%s\t%.6f\n", name, took.count());
  }

 private:
  bool enabled_;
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
};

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
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    specs.push_back(
        ParseFieldSpec(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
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

Arguments ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command given"};
  Arguments parsed;
  parsed.command = args[0];
  if (parsed.command != "info" && parsed.command != "nodes" && parsed.command != "edges")
    throw UsageError{"unknown command \"" + parsed.command + "\""};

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
      allowed({"nodes", "edges"});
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
      allowed({"edges"});
      try {
        parsed.limit = vorn::ParseLimit(takeValue());
      } catch (const vorn::VornError& error) {
        throw UsageError{std::string("--limit: ") + error.what()};
      }
    } else if (option.rfind("--", 0) == 0) {
      throw UsageError{"unknown option " + option};
    } else if (!haveTable) {
      parsed.table = option;
      haveTable = true;
    } else {
      throw UsageError{"unexpected argument \"" + option + "\""};
    }
  }
  if (!haveTable) throw UsageError{"no TABLE given"};
  if (parsed.command != "info" && !parsed.haveFields) throw UsageError{parsed.command + " needs --fields"};
  return parsed;
}

void Run(const Arguments& args) {
  vorn::Session session;
  vorn::AnalysisState& state = session.Analysis;
  StepTimer steps(args.timings);
  std::vector<std::string> notes;
  steps.Run("read", [&] { notes = vorn::LoadWorkDataSet(state, args.table); });
  for (std::string note : notes) {
    std::replace(note.begin(), note.end(), '\n', ' ');  // one line per note
    std::fprintf(stderr, "vorn-batch: %s\n", note.c_str());
  }
  Printer out;

  if (args.command == "info") {
    out.Line({"n", std::to_string(state.NumObs)});
    out.Line({"p", std::to_string(state.NumVars)});
    for (const vorn::FieldDef& field : state.WorkDataSet->Fields())
      out.Line({field.Name, std::string(1, field.Type), std::to_string(field.Width),
                std::to_string(field.Decimals)});
    return;
  }

  steps.Run("nodes", [&] { vorn::CreateNodes(state, ChosenFields(*state.WorkDataSet, args.fields)); });

  vorn::StringGrid grid;
  if (args.command == "nodes") {
    const vorn::GridExtent atoms = vorn::ShowNodeGrid(grid, state.AtomList, args.order, state.NodeFieldNames);
    // The title row, then each atom's row: columns 0-5, or with --support
    // up to its last support row.
    const int lastColumn = args.support ? -1 : 5;
    out.Rows(grid, 0, 0, lastColumn);
    out.Rows(grid, atoms.FirstRow, atoms.FirstRow + atoms.RowCount - 1, lastColumn);
    return;
  }

  steps.Run("edges", [&] { vorn::CreateEdges(state, args.limit); });
  // The title row and the edges, all ten columns (the spacer row is left out).
  const vorn::GridExtent edges = vorn::ShowEdgeGrid(grid, state.ArcVec, state.AtomVec);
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
