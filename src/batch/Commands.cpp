/*
 * Runs one command of vorn-batch from parsed arguments to printed result. RunCommand merges a
 * saved study into the arguments, loads the table, sorts it, creates nodes and edges as far as the
 * command's entry in kCommands asks, and then calls that entry's function with a Study that
 * bundles session, arguments, timer and printer. The command functions share the session's state
 * and rely on these steps having run. With --in-database, RunInDatabase takes over before the rows
 * are loaded and fills the same session from counts made there. UsageText builds its list of
 * commands from the same kCommands.
 */
#include "batch/Commands.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Session.h"
#include "app/Study.h"
#include "batch/Output.h"
#include "batch/Picture.h"
#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/NumberLocale.h"
#include "core/Parse.h"
#include "core/Progress.h"
#include "core/StringGrid.h"
#include "data/DBaseFile.h"
#include "data/Database.h"
#include "data/FieldFreqs.h"
#include "data/TableFile.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"
#include "graph/DatabaseGraph.h"
#include "graph/Dot.h"
#include "graph/Edges.h"
#include "graph/GraphStats.h"
#include "graph/Neighbourhood.h"
#include "graph/NodeGrid.h"
#include "graph/Nodes.h"
#include "graph/Render.h"
#include "query/DatabaseQuery.h"
#include "query/Describe.h"
#include "query/Query.h"
#include "tables/ContingencyTable.h"
#include "tables/DatabaseTable.h"
#include "tables/IndependenceTest.h"
#include "tables/TableGrid.h"
#include "tables/TableSave.h"

namespace vorn::batch {

// What a command works with: the session its steps fill, its arguments,
// the step timer and the output.
struct Study {
  // References: the session, arguments, timer and printer belong to the caller and must outlive
  // this value, which lasts for one run of a command.
  vorn::Session& session;
  const Arguments& args;
  StepTimer& steps;
  Printer& out;
  // The table the counts are made in, with --in-database; null when the
  // rows were read.
  vorn::DatabaseCounter* database = nullptr;
  vorn::AnalysisState& State() { return session.Analysis; }
};

namespace {

// --- fields and groups --------------------------------------------------------

// The node fields the references name, in the table's column order.
vorn::NodeFieldChoice ChosenFields(const vorn::WorkTable& table, const std::vector<FieldRef>& refs) {
  // References are settled to column numbers first, so that names and #N may be mixed in one list.
  // An unknown name ends the run inside the loop, a column too far in the last call.
  std::vector<int> columns;
  for (const FieldRef& ref : refs) {
    if (ref.column >= 0) {
      columns.push_back(ref.column);  // a column past the last is named by NodeFieldsByColumn
    } else if (const int col = vorn::ColumnOf(table, ref); col >= 0) {
      columns.push_back(col);
    } else {
      vorn::NodeFieldsByName(table, {ref.name});  // throws, naming the fields there are
    }
  }
  return vorn::NodeFieldsByColumn(table, std::move(columns));
}

// The 1-based node-field position of the field the reference names; 0 when
// it is not a node field. A name must be the node field's exact name; #N is
// the node field in column N.
int32_t NodePosition(const vorn::AnalysisState& state, const FieldRef& ref) {
  // Both ways give a position counted from 1, as the lists are 1-based, which leaves 0 free to
  // mean no match. With node fields in columns 2, 5 and 7, a reference to column 5 gives position
  // 2 and one to column 3 gives 0.
  if (ref.column >= 0) {
    for (int32_t p = 1; p <= vorn::UsableCount(state.NodeFieldIdx); ++p)
      if (state.NodeFieldIdx[static_cast<size_t>(p)] == ref.column) return p;
    return 0;
  }
  const int32_t position = vorn::FindTextInList(state.NodeFieldNames, ref.name);
  // A name that RemoveBlanks would change is treated as no match even when the search found a
  // position, which keeps the name exact about its blanks.
  if (position < 1 || vorn::RemoveBlanks(ref.name) != ref.name) return 0;
  return position;
}

// The 1-based node-field positions of the named fields, in node-field order.
vorn::VectI NodePositions(const vorn::AnalysisState& state, const std::vector<FieldRef>& refs,
                          const char* option) {
  std::vector<int32_t> positions;
  for (const FieldRef& ref : refs) {
    const int32_t position = NodePosition(state, ref);
    if (position < 1)
      throw vorn::VornError(std::string(option) + ": " + vorn::FieldRefText(ref) +
                            " is not one of the node fields (--fields)");
    // Repeats are dropped before sorting: with node fields A, B and C, --rows C,A,C collects 3 and
    // 1, skips the second 3 and ends as 1, 3. The order typed thus has no effect on the table.
    if (std::find(positions.begin(), positions.end(), position) == positions.end())
      positions.push_back(position);
  }
  std::sort(positions.begin(), positions.end());
  return vorn::MakeVectI(positions);
}

// A group file is opened as a table is: only a regular file, so that a
// named pipe or a device cannot hold the run up or feed it without end. It
// is read up to what a group of the table's rows can take (a row number
// and a separator or two each), so that a wrong file is refused at once.
std::string ReadGroupFile(const std::string& path, int32_t rowCount) {
  uint64_t size = 0;
  const int fd = vorn::OpenRegularFile(path, size, "a group file");
  const vorn::FdCloser closer(fd);
  // One mebibyte plus 32 bytes a row: 1000 rows allow 1,048,576 + 32,000 = 1,080,576 bytes. A
  // negative count is raised to 0 first, as its conversion to unsigned would wrap round.
  const uint64_t limit = (uint64_t{1} << 20) + uint64_t{32} * static_cast<uint64_t>(std::max(rowCount, 0));
  // The size known from opening refuses a file that is too large before its text is read;
  // ReadToEnd applies the same limit again while reading.
  if (size > limit) {
    throw vorn::FileError("The group file " + vorn::Quoted(path) +
                          " is too large for a group of rows of this table (" + std::to_string(size) +
                          " bytes; at most " + std::to_string(limit) + ").");
  }
  std::string text;
  if (!vorn::ReadToEnd(fd, limit, text, "The group file", path))  // it grew while it was read
    throw vorn::FileError("The group file " + vorn::Quoted(path) +
                          " is too large for a group of rows of this table.");
  return text;
}

// The group of --group and --group-file as the data grid makes it: each row
// once, ascending; every row must be a row of the table.
vorn::VectI GivenGroup(const Arguments& args, int32_t rowCount) {
  // The set does the sorting and the dropping of repeats: --group 9,4 and a file holding 4 17 give
  // 4, 9, 17.
  std::set<int32_t> rows(args.groupRows.begin(), args.groupRows.end());
  for (const std::string& path : args.groupFiles) {
    const std::string text = ReadGroupFile(path, rowCount);
    // ReadGroupFile stays outside the try, so that its own messages are not wrapped in a second
    // one. The errors of ParseRows name the piece but not the file, which is added here.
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

// A term's variable: the node field of exactly that name, or in that column.
int32_t TermVariable(const vorn::AnalysisState& state, const Arguments::Term& term) {
  int32_t var = 0;
  if (term.field.column >= 0) {
    var = NodePosition(state, term.field);
  } else {
    // Stops at the first node field of that name, so among fields with equal names a later one is
    // reached through its column. The comparison is plain equality, with case and blanks counting.
    for (int32_t f = 1; f <= vorn::UsableCount(state.NodeFieldNames) && var == 0; ++f)
      if (state.NodeFieldNames[static_cast<size_t>(f)] == term.field.name) var = f;
  }
  if (var == 0)
    throw vorn::VornError("--term: \"" + vorn::FieldRefText(term.field) +
                          "\" is not one of the node fields.");
  return var;
}

// The query's terms applied in order, as presses of "--->"; the support.
vorn::VectI ApplyQuery(Study& study) {
  vorn::AnalysisState& state = study.State();
  vorn::QueryState& query = study.session.Query;
  // Each term works on the query as the terms before it left it, so the loop must keep their
  // order. The result stays in the session's Query as well as being returned.
  study.steps.Run("query", [&] {
    for (const Arguments::Term& term : study.args.terms)
      vorn::ApplyQueryTerm(query, TermVariable(state, term), vorn::MakeVectS(term.values), state.AtomVec);
  });
  return query.QuerySupport;
}

// The same counted in the database: the expression's condition and, when
// asked for, its support, fetched in the same step as ApplyQuery makes it.
vorn::DatabaseQuery ApplyQueryInDatabase(Study& study, vorn::VectI* support = nullptr) {
  // Starts from an expression of its own instead of the session's Query and returns it, since
  // Describe goes on to count with it. A null support saves fetching the rows: Describe needs just
  // the query and its count.
  vorn::DatabaseQuery query;
  study.steps.Run("query", [&] {
    for (const Arguments::Term& term : study.args.terms)
      vorn::ApplyQueryTermInDatabase(query, *study.database, study.State(), TermVariable(study.State(), term),
                                     vorn::MakeVectS(term.values));
    if (support != nullptr) *support = vorn::QuerySupportInDatabase(*study.database, query);
  });
  return query;
}

// The group of the arguments, or the support of their query, as the query
// window's OK hands it over.
vorn::VectI GroupOrQuery(Study& study) {
  // A study holds both: its group is the one under study.
  return study.args.haveGroup ? GivenGroup(study.args, study.State().NumObs) : ApplyQuery(study);
}

// --- the commands -------------------------------------------------------------

void Info(Study& study) {
  const vorn::WorkTable& table = *study.State().WorkDataSet;
  study.out.Line({"n", std::to_string(study.State().NumObs)});
  study.out.Line({"p", std::to_string(study.State().NumVars)});
  for (const vorn::FieldDef& field : table.Fields())
    study.out.Line({field.Name, std::string(1, field.Type), std::to_string(field.Width),
                    std::to_string(field.Decimals)});
  study.out.Line({"reader", table.Origin().reader});
  study.out.Line({"codepage", table.Origin().codepage});
}

void Freq(Study& study) {
  const vorn::WorkTable& table = *study.State().WorkDataSet;
  const FieldRef& field = study.args.field;
  vorn::StringGrid grid;
  study.steps.Run("freq", [&] {
    // Both the order of the values and the decimal sign follow the user's locale, so the printed
    // grid can differ between machines.
    const vorn::TextCollator collator = vorn::TextCollator::ForUser();
    // A column reference goes by position and a name by lookup, so that of two fields with one
    // name the second can be counted too.
    const vorn::ValueFreqs freqs = field.column >= 0 ? vorn::FieldValueFreqs(table, field.column, collator)
                                                     : vorn::FieldValueFreqs(table, field.name, collator);
    vorn::FreqTableInOrder(freqs.distinct, freqs.counts, grid, vorn::UserDecimalSeparatorText());
  });
  study.out.Grid(grid);
}

// The title row and rows I to J, every cell of each, so that each line has
// as many cells as the title row; a J past the last row stops there.
void Rows(Study& study) {
  const vorn::WorkTable& table = *study.State().WorkDataSet;
  const Arguments& args = study.args;
  const int32_t n = table.RowCount();
  // 0 stands for not given, which ParseCommand ensures by refusing numbers below 1. With 10 rows,
  // --from 8 --to 20 prints 8 to 10, since the end is cut to the last row.
  const int32_t from = args.from > 0 ? args.from : 1;
  const int32_t to = args.to > 0 ? std::min(args.to, n) : n;
  // The end is compared as given, not as cut: --from 11 of 10 rows is refused by the first test,
  // --from 5 --to 3 by the second. With no rows and neither option, from is 1 and to is 0, so the
  // title row alone is printed.
  if (args.from > n || (args.to > 0 && from > args.to)) {
    throw vorn::VornError("rows " + std::to_string(from) + " to " +
                          std::to_string(args.to > 0 ? args.to : n) +
                          " are not rows of the table, which has " + std::to_string(n));
  }
  std::vector<std::string> cells;
  for (const vorn::FieldDef& field : table.Fields()) cells.push_back(field.Name);
  study.out.Line(cells);
  for (int32_t row = from; row <= to; ++row) {
    cells.clear();
    for (int col = 0; col < table.FieldCount(); ++col) cells.push_back(table.Value(col, row));
    study.out.Line(cells);
  }
}

void Nodes(Study& study) {
  vorn::AnalysisState& state = study.State();
  vorn::StringGrid grid;
  const vorn::GridExtent atoms =
      vorn::ShowNodeGrid(grid, state.AtomList, study.args.order, state.NodeFieldNames);
  // The title row, then each atom's row: columns 0-5, or with --support
  // up to its last support row.
  const int lastColumn = study.args.support ? -1 : 5;
  // The title row and the atoms are printed apart because the atoms need not start right below the
  // titles: ShowNodeGrid tells in FirstRow where they do. The last row is included, so 3 atoms
  // from row 2 are rows 2 to 4.
  study.out.Rows(grid, 0, 0, lastColumn);
  study.out.Rows(grid, atoms.FirstRow, atoms.FirstRow + atoms.RowCount - 1, lastColumn);
}

// See Table with the arguments' rows, columns and view: the table grid.
vorn::StringGrid BuildTable(Study& study) {
  vorn::ContingencyState& tables = study.session.Tables;
  // The chosen fields and the built table stay in session.Tables, which ChiSquare, Cells and
  // SaveTable read after this call. Both lists are node-field positions, so the nodes must exist
  // before.
  tables.TcRowVars = NodePositions(study.State(), study.args.rows, "--rows");
  tables.TcColVars = NodePositions(study.State(), study.args.cols, "--cols");
  vorn::StringGrid grid;
  study.steps.Run("table", [&] {
    if (study.database != nullptr)
      vorn::BuildContingencyTableInDatabase(tables, study.State(), *study.database, grid,
                                            vorn::TextCollator::ForUser());
    else
      vorn::BuildContingencyTable(tables, study.State(), grid, vorn::TextCollator::ForUser());
    // The build leaves the grid in the Build view, so just another view has to be drawn over it.
    // This must come second, as ShowView is given the state and the grid that the build filled.
    if (study.args.view != vorn::TableView::Build) vorn::ShowView(tables, grid, study.args.view);
  });
  return grid;
}

void Table(Study& study) { study.out.Grid(BuildTable(study)); }

void ChiSquare(Study& study) {
  // The test runs on the grid in the view asked for, so --view bears on what is tested, not merely
  // on what is printed.
  const vorn::StringGrid grid = BuildTable(study);
  vorn::StringGrid chi2;
  // Messages are collected during the step and printed afterwards, to stderr, so that stdout holds
  // the grid and nothing else. They are held in cp1252 and converted for the terminal.
  vorn::RecordingMessages messages;
  study.steps.Run("chi2", [&] { vorn::RunChiSquareTest(study.session.Tables, grid, chi2, messages); });
  for (const std::string& message : messages.messages)
    std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(message).c_str());
  study.out.Grid(chi2);
}

void Cells(Study& study) {
  // The returned grid is dropped: the cells are worked out from tables.Table, which this call
  // fills and which is dereferenced below.
  BuildTable(study);
  const vorn::ContingencyState& tables = study.session.Tables;
  vorn::StringGrid cells;
  study.steps.Run("cells", [&] {
    const vorn::CellMeanings meanings = vorn::MeaningOfCells(*tables.Table);
    vorn::ShowCellMeanings(cells, tables.Table, meanings);
  });
  study.out.Grid(cells);
}

void SaveTable(Study& study) {
  const vorn::StringGrid grid = BuildTable(study);
  const vorn::ContingencyState& tables = study.session.Tables;
  // The path is settled before the step because the final name, with prefix and extension, is what
  // the command prints; OUT as typed would not name the file written.
  const std::string path = vorn::MakeDbfFileName(study.args.out, "TC");
  study.steps.Run("save", [&] { vorn::SaveTableAsDbf(grid, tables.TcNumRows, tables.TcNumCols, path); });
  study.out.Line({vorn::Utf8ToCp1252(path)});
}

void Query(Study& study) {
  vorn::StringGrid grid;
  if (study.database != nullptr) {
    vorn::VectI support;
    ApplyQueryInDatabase(study, &support);
    vorn::ShowQuerySupport(support, grid);
  } else {
    // The query window's result: the query's support, even where a study
    // also holds a group.
    vorn::ShowQuerySupport(ApplyQuery(study), grid);
  }
  study.out.Grid(grid);
}

void Describe(Study& study) {
  vorn::AnalysisState& state = study.State();
  if (study.database != nullptr) {
    const vorn::DatabaseQuery query = ApplyQueryInDatabase(study);
    // Tested on the count the query already has, before the describing counts are run in the
    // database.
    if (query.count == 0) throw vorn::VornError("The group is empty: there is nothing to describe.");
    vorn::ConjDescription description;
    study.steps.Run("describe",
                    [&] { description = vorn::DescribeQueryInDatabase(*study.database, query, state); });
    vorn::StringGrid grid;
    vorn::ShowConjDescription(description, state.AtomVec, grid);
    study.out.Grid(grid);
    return;
  }
  const vorn::VectI group = GroupOrQuery(study);
  if (vorn::CountOf(group) == 0) throw vorn::VornError("The group is empty: there is nothing to describe.");
  // The group is stored in the session before the step, which then takes it from state.ClusterObs
  // rather than from the local variable.
  vorn::SetClusterObs(state, group, state.Versions.Current());
  vorn::ConjDescription description;
  study.steps.Run("describe", [&] { description = vorn::DescribeGroup(state.ClusterObs, state); });
  vorn::StringGrid grid;
  vorn::ShowConjDescription(description, state.AtomVec, grid);
  study.out.Grid(grid);
}

void Neighbours(Study& study) {
  vorn::AnalysisState& state = study.State();
  // As in Describe, the group goes into the session first; the sorting and the grid then work on
  // one and the same ClusterObs.
  vorn::SetClusterObs(state, GroupOrQuery(study), state.Versions.Current());
  vorn::Neighbourhood neighbourhood;
  vorn::StringGrid grid;
  study.steps.Run("neighbours", [&] {
    neighbourhood = vorn::SortedNeighbourhood(state.ClusterObs, state);
    vorn::ShowNeighbourhood(state.ClusterObs, state.AtomVec, neighbourhood, grid);
  });
  const std::string& picture = study.args.picture;
  if (!picture.empty()) {
    const vorn::RadialLayout layout = vorn::DrawRadialGraph(state.AtomVec, neighbourhood, 750, 750);
    // svg is the single extension looked for; a name with another one, or none, is written as PNG.
    if (vorn::LowerExtension(picture) == "svg") {
      vorn::WriteFileAtomically(picture, vorn::RadialSvg(layout));
    } else {
      SaveRadialPng(layout, picture);
    }
  }
  // Printed last, so that a picture whose writing throws leaves no grid on stdout.
  study.out.Grid(grid);
}

void Dot(Study& study) {
  const vorn::AnalysisState& state = study.State();
  const vorn::TArcsCAtom& arcs = *state.ArcVec;
  if (study.args.styled) {
    std::string text;
    study.steps.Run("dot", [&] { text = vorn::BuildDotText(arcs, state.AtomVec, study.args.params); });
    // The text goes straight to stdout, past Printer, which would escape its line feeds as it does
    // inside cells. Flush first puts out what Printer still holds, so that the two keep their
    // order.
    study.out.Flush();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } else {
    study.steps.Run("dot", [&] { vorn::WriteDotFile("IntGraph", study.args.out, arcs, state.AtomVec); });
  }
}

void GraphMl(Study& study) {
  // ArcVec is dereferenced below, so the edges step must have run; the entry in kCommands asks for
  // it.
  const vorn::AnalysisState& state = study.State();
  study.steps.Run("graphml", [&] {
    vorn::WriteGraphMLFile(study.args.out, *state.ArcVec, state.AtomVec, state.NodeFieldNames);
  });
}

void Render(Study& study) {
  const vorn::AnalysisState& state = study.State();
  // The format is found outside the timed step and before the drawing starts, so that an extension
  // that is refused costs no drawing.
  const std::string format = vorn::PictureFormatOf(study.args.out);
  study.steps.Run("render", [&] {
    vorn::RenderDot(vorn::BuildDotText(*state.ArcVec, state.AtomVec, study.args.params), format,
                    study.args.out);
  });
}

// The edge grid: the title row and the edges, all ten columns (the spacer
// row is left out), or its weight or degree distribution.
void EdgeGrid(Study& study, const char* distribution) {
  // The full edge grid is built in each case, since the two distributions are counted from the
  // grid and not from ArcVec. A null distribution asks for the grid itself; otherwise the name is
  // both the choice and the step's label in the timings.
  vorn::AnalysisState& state = study.State();
  const int32_t edgeCount = vorn::CountOf(*state.ArcVec);
  vorn::StringGrid grid;
  const vorn::GridExtent edges = vorn::ShowEdgeGrid(grid, state.ArcVec, state.AtomVec);
  if (distribution != nullptr) {
    // Compared as a string: == on the pointers would compare addresses.
    const bool degrees = std::string(distribution) == "degrees";
    vorn::StringGrid freqs;
    study.steps.Run(distribution, [&] {
      const vorn::TextCollator collator = vorn::TextCollator::ForUser();
      const vorn::Distribution d = degrees ? vorn::DegreeDistribution(grid, edgeCount, collator)
                                           : vorn::EdgeWeightDistribution(grid, edgeCount, collator);
      vorn::FreqTableByCount(d.Distinct, d.Counts, freqs,
                             degrees ? vorn::kDegreeHeaders : vorn::kWeightHeaders,
                             vorn::UserDecimalSeparator());
    });
    study.out.Grid(freqs);
    return;
  }
  if (!study.args.edgeSorts.empty())
    study.steps.Run("edge-sort", [&] {
      // Each key reorders the rows as the previous one left them, so the last key given has the
      // strongest say: --sort node1 --sort weight ends ordered by weight.
      for (int key : study.args.edgeSorts) vorn::SortEdgeTable(grid, edgeCount, key);
    });
  study.out.Rows(grid, 0, 0, 9);
  study.out.Rows(grid, edges.FirstRow, edges.FirstRow + edges.RowCount - 1, 9);
}

void Edges(Study& study) { EdgeGrid(study, nullptr); }
void Weights(Study& study) { EdgeGrid(study, "weights"); }
void Degrees(Study& study) { EdgeGrid(study, "degrees"); }

// table, chi2 and cells take the same options, so this text is shown once for all three: the
// entries for chi2 and cells have a null synopsis.
constexpr const char* kTableOptions =
    "TABLE --fields F1,... --rows F,... --cols F,...\n"
    "             [--view build|abs|rel|log|resid] [--timings]";

// Each entry holds the name, the synopsis, then whether the command needs fields, needs edges and
// writes a file, and last its function. These flags steer ParseCommand and RunCommand, so a wrong
// one skips a step the function relies on. An entry with a null synopsis shares the line of the
// one above it, so chi2 and cells must stay right after table, and degrees right after weights.
const Command kCommands[] = {
    {"info", "TABLE [--timings]", false, false, false, Info},
    {"nodes", "TABLE --fields F1,F2,... [--order var|atom|freq] [--support] [--timings]", true, false, false,
     Nodes},
    {"edges", "TABLE --fields F1,F2,... [--limit L] [--sort node1|node2|weight]... [--timings]", true, true,
     false, Edges},
    {"table", kTableOptions, true, false, false, Table},
    {"chi2", nullptr, true, false, false, ChiSquare},
    {"cells", nullptr, true, false, false, Cells},
    {"save-table",
     "TABLE OUT --fields F1,... --rows F,... --cols F,...\n"
     "             [--view build|abs|rel|log|resid] [--timings]",
     true, false, true, SaveTable},
    {"query", "TABLE --fields F1,F2,... QUERY [--timings]", true, false, false, Query},
    {"describe", "TABLE --fields F1,F2,... GROUP|QUERY [--timings]", true, false, false, Describe},
    {"weights", "TABLE --fields F1,F2,... [--limit L] [--timings]", true, true, false, Weights},
    {"degrees", nullptr, true, true, false, Degrees},
    {"neighbours", "TABLE --fields ... GROUP|QUERY [--picture FILE.png] [--timings]", true, false, false,
     Neighbours},
    {"dot", "TABLE OUT|--styled --fields ... [--limit L] [styled options] [--timings]", true, true, true,
     Dot},
    {"graphml", "TABLE OUT --fields ... [--limit L] [--timings]", true, true, true, GraphMl},
    {"render", "TABLE OUT.gif --fields ... [--limit L] [styled options] [--timings]", true, true, true,
     Render},
    {"freq", "TABLE --field F [--timings]", false, false, false, Freq},
    {"rows", "TABLE [--from I] [--to J] [--timings]", false, false, false, Rows},
};

// Words filled into lines of at most width characters.
std::string Wrapped(const std::string& text, size_t width) {
  // Fills greedily: with width 10, the text one two three four starts with one two (7 characters);
  // three would make it 13 and opens a new line, and four brings that line to exactly 10, which
  // still fits.
  std::string wrapped;
  size_t lineLength = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    // A word longer than width is not split; the test for lineLength > 0 keeps it from causing an
    // empty line before it.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      wrapped += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      wrapped += ' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
    at = end + 1;
  }
  return wrapped + '\n';
}

// What TABLE may be, from the table of the kinds of file Read Data reads.
std::string TableWords() {
  // The kinds of file and the compressions are asked for at run time, so the help follows the
  // readers. Its length is not known in advance, which is why the text is wrapped here.
  return Wrapped("TABLE is any table Read Data reads: " + vorn::TableKindsInWords() +
                     "; each but a workbook or a database may also be compressed with " +
                     vorn::CompressionsInWords() +
                     ". --sheet NAME reads that sheet of a workbook (by default its first). A dBase table "
                     "is read in any code page it declares.",
                 78);
}

// What the usage text says after the list of commands.
constexpr const char* kUsageDetails =
    "\n"
    "A database TABLE is an SQLite file or a PostgreSQL URI\n"
    "(postgresql://user@host:port/db; a password only through ~/.pgpass,\n"
    "PGPASSWORD or a service file). --table NAME names the database's table or\n"
    "view, --order-by COLUMN the key column that orders its rows (default the\n"
    "database's row identity where it has one, such as SQLite's rowid; a table\n"
    "without one needs it). --in-database (nodes without --support, edges,\n"
    "weights, degrees, freq, table, chi2, cells, and query and describe given a\n"
    "query) counts with SQL in the database instead of reading the rows; the\n"
    "output is the same.\n"
    "Output is UTF-8, tab-separated, one grid row per line;\n"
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
    "       the reader that read the table (dbase, delimited, spss, stata, sas,\n"
    "       xlsx, ods, sqlite, postgresql), and \"codepage\" and the code page\n"
    "       its texts were converted from.\n"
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
    "       CR LF); --styled prints the styled DOT text (UTF-8) instead, and\n"
    "       takes no OUT.\n"
    "graphml writes the graph as GraphML (UTF-8, undirected): node keys field,\n"
    "       value, symbol, count; edge keys number, weight, distance, affinity.\n"
    "render draws the styled DOT text with Graphviz's dot in the format of OUT's\n"
    "       extension (gif, png, jpg, bmp, svg, pdf, ps, ...; another is refused).\n"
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
    "rows   a title row of the field names, then rows I to J (default all; a J\n"
    "       past the last row stops at the last row) of the table in its current\n"
    "       order, one field per column, every cell printed, empty ones too.\n"
    "\n"
    "--fields, --field, --rows, --cols and --term name fields by name (UTF-8; a\n"
    "       name must exist in the table's code page, cp1252) or by column number,\n"
    "       #1 for the first column: #3 reaches the third field even when another\n"
    "       field has the same name or its name holds a comma. The values of\n"
    "       --term and --or and the key of --sort-key must exist in cp1252 too\n"
    "       (bad usage else). An option that takes one value may be given once.\n"
    "--limit L joins two atoms of different fields when their supports share at\n"
    "       least L rows; a limit of 0 or less joins every pair of atoms of\n"
    "       different fields.\n"
    "What reading the table left out (records after those its header declares,\n"
    "memo texts without their memo file) is said on stderr, for every command.\n"
    "study  runs COMMAND on the state a study saved by Vorn holds: its table (and\n"
    "       sheet, or database table and key column), the browser's sorts (made\n"
    "       first, in order), node fields, interpretation variables, limit,\n"
    "       group, query, contingency fields and view, and drawing parameters\n"
    "       stand for TABLE and the options that give them (--sheet, --table,\n"
    "       --order-by, --sort-key, --fields, --limit, --group, --term, --rows,\n"
    "       --cols, --view, the styled options: bad usage with a study). The\n"
    "       command's other options (OUT, --sort, --order, --picture,\n"
    "       --in-database, ...) apply. query prints its query's support;\n"
    "       describe and neighbours take its group where it holds one, else\n"
    "       its query's support.\n"
    "       A study whose table changed since it was saved (size or time) is\n"
    "       refused, as is a damaged study or one of a newer Vorn.\n"
    "\n"
    "Exit status: 0 done, 1 the work failed (the reason is on stderr), 2 bad usage.\n";

}  // namespace

// A plain search of the table, in which case counts. The pointer is into kCommands, which lasts as
// long as the program, so Arguments may keep it; null means that there is no such command.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

std::string UsageText() {
  std::string text = "Usage:\n";
  const size_t count = std::size(kCommands);
  for (size_t i = 0; i < count; ++i) {
    if (kCommands[i].synopsis == nullptr) continue;
    text += "  vorn-batch ";
    text += kCommands[i].name;
    // Collects the entries without a synopsis that follow directly: for table it adds chi2 and
    // cells and stops at save-table, giving table|chi2|cells before the shared options.
    for (size_t j = i + 1; j < count && kCommands[j].synopsis == nullptr; ++j)
      text += std::string("|") + kCommands[j].name;
    text += std::string(" ") + kCommands[i].synopsis + "\n";
  }
  text += "  vorn-batch study FILE.vornstudy COMMAND [OUT] [command options]\n";
  text += "  vorn-batch --help\n";
  return text + "\n" + TableWords() + kUsageDetails;
}

namespace {

// The name is left out: a study's fields are found again by column, so that fields with equal
// names cannot be mixed up.
FieldRef ColumnRef(const vorn::StudyField& field) {
  FieldRef ref;
  ref.column = field.Column;
  return ref;
}

std::vector<FieldRef> ColumnRefs(const std::vector<vorn::StudyField>& fields) {
  std::vector<FieldRef> refs;
  for (const vorn::StudyField& field : fields) refs.push_back(ColumnRef(field));
  return refs;
}

// The command's arguments with the study's state in place of the options
// it gives. The study is refused when its table changed since it was saved:
// nobody is there to be asked whether its steps still mean the same.
Arguments WithStudy(const Arguments& given, const vorn::StudyFile& study) {
  // Compares the file as it is now with what the study recorded, before a single argument is
  // replaced.
  const vorn::TableFileMark now = vorn::MarkOfFile(study.Table.Path);
  if (vorn::TableChanged(study.Table, now))
    throw vorn::FileError(vorn::TableChangedText(study.Table, now) +
                          " Open the study in Vorn, which asks before replaying it, and save it again.");
  // Starts from what was typed, so OUT, --order, --sort, --picture and --in-database stay.
  // ParseCommand has refused the options overwritten below, so none that was typed gets lost.
  Arguments args = given;
  const std::string name = args.command->name;
  args.table = study.Table.Path;
  args.sheet = study.Sheet;
  args.dbTable = study.DatabaseTable;
  args.orderBy = study.OrderBy;
  args.fields = ColumnRefs(study.NodeFields);
  args.haveFields = !study.NodeFields.empty();
  args.limit = study.Limit;
  // An empty group counts as none, so describe and neighbours fall back on the query.
  if (study.Group && !study.Group->empty()) {
    args.groupRows = *study.Group;
    args.haveGroup = true;
  }
  for (const vorn::StudyTerm& term : study.QueryTerms)
    args.terms.push_back({ColumnRef(term.Field), term.Values});
  args.rows = ColumnRefs(study.TableRows);
  args.cols = ColumnRefs(study.TableCols);
  args.view = study.View;
  args.params = study.Drawing;
  // Checked here rather than in ParseCommand, which has not read the study. These tests throw
  // VornError, not UsageError: the command line was right, but the study lacks something the
  // command needs.
  if (args.command->needsFields && !args.haveFields)
    throw vorn::VornError("The study holds no node fields: " + name + " needs them.");
  if (name == "query" && args.terms.empty()) throw vorn::VornError("The study holds no query.");
  // Unlike a typed command, a study may hold both; haveGroup then decides, in GroupOrQuery.
  if ((name == "describe" || name == "neighbours") && !args.haveGroup && args.terms.empty())
    throw vorn::VornError("The study holds neither a group nor a query.");
  if ((name == "table" || name == "chi2" || name == "cells" || name == "save-table") && !study.HaveTable)
    throw vorn::VornError("The study holds no contingency table.");
  return args;
}

}  // namespace

// The command counted in the database (--in-database): the grouped counts
// run as SQL there and the same grids are built from them.
void RunInDatabase(const Arguments& args, vorn::Session& session, StepTimer& steps) {
  vorn::AnalysisState& state = session.Analysis;
  // Owns the counter for the whole run; study.database and the command borrow it, so it is
  // declared before them and outlives them.
  std::unique_ptr<vorn::DatabaseCounter> counter;
  steps.Run("read", [&] {
    counter = std::make_unique<vorn::DatabaseCounter>(
        vorn::DatabaseRequest{args.table, args.dbTable, args.orderBy});
  });
  const Command& command = *args.command;
  const std::string name = command.name;
  Printer out;
  Study study{session, args, steps, out};
  study.database = counter.get();
  // A table with the fields and no rows, enough for turning names into columns with the same code
  // as the other route.
  const vorn::WorkTable fieldsOnly(counter->Fields());
  // freq counts one field and needs no nodes, so it is answered here and leaves; its ordinary
  // function, Freq, works on the loaded rows.
  if (name == "freq") {
    const int col = args.field.column >= 0 ? args.field.column : vorn::ColumnOf(fieldsOnly, args.field);
    if (col < 0) throw vorn::VornError("The table has no field \"" + args.field.name + "\".");
    vorn::StringGrid grid;
    steps.Run("freq", [&] {
      const vorn::ValueFreqs freqs =
          vorn::FieldValueFreqsInDatabase(*counter, col, vorn::TextCollator::ForUser());
      vorn::FreqTableInOrder(freqs.distinct, freqs.counts, grid, vorn::UserDecimalSeparatorText());
    });
    out.Grid(grid);
    return;
  }
  // The commands that go on from here use the atoms, the edge grid or study.database. With freq,
  // handled above, the list matches the one for --in-database in ParseCommand, so the two have to
  // be changed together.
  if (name != "nodes" && name != "edges" && name != "weights" && name != "degrees" && name != "table" &&
      name != "chi2" && name != "cells" && name != "query" && name != "describe")
    throw vorn::VornError("--in-database: " + name +
                          " is not counted in the database yet; leave --in-database out "
                          "to read the rows.");
  // ParseCommand refuses this for a typed --group; a study's group becomes known after it, so the
  // test is needed again.
  if (args.haveGroup && name == "describe")
    throw vorn::VornError(
        "--in-database counts the rows of a query in the database, and the study holds a group of row "
        "numbers, which describe takes in place of the query and which needs the rows read: leave "
        "--in-database out.");
  steps.Run("nodes",
            [&] { vorn::CreateNodesInDatabase(state, *counter, ChosenFields(fieldsOnly, args.fields)); });
  if (command.needsEdges)
    steps.Run("edges", [&] { vorn::CreateEdgesInDatabase(state, *counter, args.limit); });
  // The same function as on the other route; it finds the database through study.database where it
  // has more to count.
  command.run(study);
}

void RunCommand(const Arguments& args) {
  vorn::Session session;
  RunCommand(args, session);
}

void RunCommand(const Arguments& given, vorn::Session& session) {
  std::optional<vorn::StudyFile> saved;
  // Read before anything else, because the study names the table.
  if (!given.studyFile.empty()) saved = vorn::ReadStudyFile(given.studyFile);
  Arguments args = saved ? WithStudy(given, *saved) : given;
  vorn::AnalysisState& state = session.Analysis;
  StepTimer steps(args.timings);
  std::vector<std::string> notes;
  // Decided on args after the merge, so that a database named by a study is treated as one that
  // was typed.
  const bool database = vorn::IsDatabaseSource(args.table);
  if (!database && (!args.dbTable.empty() || !args.orderBy.empty() || args.inDatabase)) {
    throw vorn::FileError(vorn::Quoted(args.table) +
                          " is no database (a postgresql:// URI or an SQLite file): --table, --order-by and "
                          "--in-database apply to databases only.");
  }
  // A database URI may hold a password, so the message shows it without.
  if (database && !args.sheet.empty())
    throw vorn::FileError(vorn::Quoted(vorn::ConnectionTextWithoutPassword(args.table)) +
                          " is a database, which has tables rather than sheets: name one with --table.");
  // ParseCommand refuses --sort-key with --in-database; sorts that come with a study are caught
  // here.
  if (args.inDatabase && saved && !saved->SortKeys.empty())
    throw vorn::FileError(
        "The study sorts the table, and --in-database does not read the rows, so it cannot sort them: "
        "leave --in-database out.");
  if (args.inDatabase) {
    RunInDatabase(args, session, steps);
    return;
  }
  steps.Run("read", [&](vorn::StepProgress& progress) {
    notes = database ? vorn::LoadDatabaseTable(state, {args.table, args.dbTable, args.orderBy}, &progress)
                     : vorn::LoadWorkDataSet(state, args.table, &progress, args.sheet);
  });
  // A copy, because the line ends are replaced in it. The notes go to stderr, which keeps stdout
  // free for the command's output.
  for (std::string note : notes) {
    std::replace(note.begin(), note.end(), '\n', ' ');  // one line per note
    std::fprintf(stderr, "vorn-batch: %s\n", note.c_str());
  }
  // Before any step: the study's columns must still hold its fields.
  if (saved) vorn::CheckStudyFitsTable(*saved, *state.WorkDataSet);
  // A study's sorts, in the order they were made, or --sort-key.
  std::vector<std::string> sortKeys;
  if (saved)
    sortKeys = saved->SortKeys;
  else if (args.haveSortKey)
    sortKeys.push_back(args.sortKey);
  // Sorting comes before the nodes, as their supports hold row numbers and would point at other
  // rows after a sort. Each sort is a step of its own in the timings.
  for (const std::string& key : sortKeys) {
    steps.Run("sort",
              [&] { vorn::SortWorkDataSet(state, session.Browser, key, vorn::TextCollator::ForUser()); });
  }
  // The study's group is numbered as the file is read; the sorts renumbered it.
  if (saved && args.haveGroup)
    args.groupRows = vorn::MembersOf(vorn::GroupInTableOrder(*state.WorkDataSet, args.groupRows));
  const Command& command = *args.command;
  // For a command that needs neither, such as info, freq or rows, both steps are skipped and the
  // session holds just the table.
  if (command.needsFields) {
    steps.Run("nodes", [&](vorn::StepProgress& progress) {
      vorn::CreateNodes(state, ChosenFields(*state.WorkDataSet, args.fields), &progress);
    });
  }
  if (command.needsEdges)
    steps.Run("edges",
              [&](vorn::StepProgress& progress) { vorn::CreateEdges(state, args.limit, &progress); });
  if (saved) {
    // The interpretation variables chosen in the study describe its group.
    if (command.needsFields && saved->InterpretationColumns)
      state.NodeFieldIdx = vorn::MakeVectI(*saved->InterpretationColumns);
  }
  Printer out;
  // Built last, when the session holds what the command's function reads. database stays null,
  // which sends BuildTable, Query and Describe to the rows.
  Study study{session, args, steps, out};
  command.run(study);
}

}  // namespace vorn::batch
