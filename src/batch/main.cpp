// vorn-batch: the analysis steps of the windows from the command line.
//
// It reads a dBase table, runs the very functions the graph window's buttons
// run, and prints the grids they fill, tab-separated and in UTF-8, one grid
// row per line. It has no logic of its own beyond reading its arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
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
    "  vorn-batch info TABLE\n"
    "  vorn-batch nodes TABLE --fields F1,F2,... [--order var|atom|freq] [--support]\n"
    "  vorn-batch edges TABLE --fields F1,F2,... [--limit L]\n"
    "  vorn-batch --help\n"
    "\n"
    "TABLE is a dBase file. Output is UTF-8, tab-separated, one grid row per line.\n"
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
// reads the grid) and written in row order.
class Printer {
 public:
  ~Printer() { Flush(); }

  void Line(const std::string& cp1252) { AppendUtf8(pending_, cp1252 + '\n'); }

  // Rows first..last, each with its cells 0..lastCol(row), tab-separated.
  template <typename LastCol>
  void Rows(const vorn::StringGrid& grid, int first, int last, const LastCol& lastCol) {
    if (last < first) return;
    // Blocks of whole rows holding about kBlockCells cells each, so that a
    // few very wide rows are shared out as well as many narrow ones.
    std::vector<int> cols;
    std::vector<int> blockStart;
    size_t cells = kBlockCells;
    for (int row = first; row <= last; ++row) {
      cols.push_back(lastCol(row));
      if (cells >= kBlockCells) {
        blockStart.push_back(row);
        cells = 0;
      }
      cells += static_cast<size_t>(std::max(cols.back(), 0)) + 1;
    }
    blockStart.push_back(last + 1);
    const size_t blocks = blockStart.size() - 1;
    const size_t threads = std::min(vorn::HardwareThreads(), blocks);
    std::vector<std::string> texts(threads);
    for (size_t wave = 0; wave < blocks; wave += threads) {
      const size_t inWave = std::min(threads, blocks - wave);
      auto render = [&](size_t slot) {
        std::string text;
        for (int row = blockStart[wave + slot]; row < blockStart[wave + slot + 1]; ++row) {
          const int lastColumn = cols[static_cast<size_t>(row - first)];
          for (int col = 0; col <= lastColumn; ++col) {
            if (col > 0) text += '\t';
            text += grid.Cell(col, row);
          }
          text += '\n';
        }
        texts[slot].clear();
        AppendUtf8(texts[slot], text);
      };
      vorn::ForEachIndex(inWave, inWave, [&](size_t slot, size_t) { render(slot); });
      for (size_t slot = 0; slot < inWave; ++slot) {
        pending_ += texts[slot];
        if (pending_.size() >= kChunk) Flush();
      }
    }
  }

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

// The last column of a grid row that holds text, looking left from `from`;
// -1 for an empty row.
int LastFilledCol(const vorn::StringGrid& grid, int row, int from) {
  for (int col = std::min(from, grid.ColCount() - 1); col >= 0; --col)
    if (!grid.Cell(col, row).empty()) return col;
  return -1;
}

struct Arguments {
  std::string command;
  std::string table;
  std::vector<std::string> fields;  // cp1252
  bool haveFields = false;
  int order = vorn::ByVariable;
  bool support = false;
  int32_t limit = 1;
};

std::vector<std::string> SplitFields(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    names.push_back(vorn::Utf8ToCp1252(
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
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

    if (option == "--fields") {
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
  vorn::AnalysisState state;
  vorn::LoadWorkDataSet(state, args.table);
  Printer out;

  if (args.command == "info") {
    out.Line("n\t" + std::to_string(state.NumObs));
    out.Line("p\t" + std::to_string(state.NumVars));
    for (const vorn::FieldDef& field : state.WorkDataSet->Fields())
      out.Line(field.Name + '\t' + field.Type + '\t' + std::to_string(field.Width) + '\t' +
               std::to_string(field.Decimals));
    return;
  }

  vorn::CreateNodes(state, vorn::NodeFieldsByName(*state.WorkDataSet, args.fields));

  if (args.command == "nodes") {
    vorn::StringGrid grid;
    vorn::ShowNodeGrid(grid, state.AtomList, args.order, state.NodeFieldNames);
    const int atoms = grid.RowCount() - 5;
    if (!args.support) {
      out.Rows(grid, 0, atoms, [](int) { return 5; });
      return;
    }
    // An atom row ends with its support: column 6 + the count it shows in
    // column 5. Looking only from there keeps wide grids cheap.
    out.Rows(grid, 0, atoms, [&grid](int row) {
      if (row == 0) return LastFilledCol(grid, 0, grid.ColCount() - 1);
      const long count = std::strtol(grid.Cell(5, row).c_str(), nullptr, 10);
      return LastFilledCol(grid, row, 6 + static_cast<int>(std::max(count, 0L)));
    });
    return;
  }

  vorn::CreateEdges(state, args.limit);
  vorn::StringGrid grid;
  vorn::ShowEdgeGrid(grid, state.ArcVec, state.AtomVec);
  const int edges = grid.RowCount() - 5;
  out.Rows(grid, 0, 0, [](int) { return 9; });
  out.Rows(grid, 2, edges + 1, [](int) { return 9; });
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
