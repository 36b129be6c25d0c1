#include "tables/ContingencyTable.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Numerics.h"
#include "core/Progress.h"
#include "core/SetOps.h"
#include "data/DBaseFile.h"

namespace vorn {

namespace {

constexpr int64_t kTabledFactorials = 1 << 20;

// A dense count matrix past this many cells would not fit in memory on the
// machines the program runs on; the table is refused instead.
constexpr int64_t kMaxCells = int64_t{1} << 24;

const TCAtom& AtomById(const TCAtoms& atoms, int32_t id) {
  if (id < 1 || id > UsableCount(atoms))
    throw VornError("Atom " + std::to_string(id) + " does not exist; create the nodes again.");
  return atoms[static_cast<size_t>(id)];
}

std::string KeyPart(const TCAtom& atom) { return RemoveBlanks(atom.Symbol + " , "); }

std::string WithoutLast(const std::string& key) { return key.empty() ? key : key.substr(0, key.size() - 1); }

// Groups texts that compare equal in the collation. order lists the texts in
// the order in which they are met (the first of a group is the one kept);
// returns, per text, the 0-based position of its group in collation order,
// and the kept texts in that order.
std::vector<int32_t> GroupKeys(const std::vector<std::string>& texts, const std::vector<int32_t>& order,
                               const TextCollator& collator, std::vector<std::string>& kept) {
  std::vector<std::string> sortKeys(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) sortKeys[k] = collator.SortKey(texts[k]);
  std::vector<int32_t> metAt(texts.size());
  for (size_t k = 0; k < order.size(); ++k) metAt[static_cast<size_t>(order[k])] = static_cast<int32_t>(k);
  std::vector<int32_t> sorted(texts.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  std::sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) {
    const int c = sortKeys[static_cast<size_t>(a)].compare(sortKeys[static_cast<size_t>(b)]);
    return c != 0 ? c < 0 : metAt[static_cast<size_t>(a)] < metAt[static_cast<size_t>(b)];
  });
  std::vector<int32_t> group(texts.size(), -1);
  kept.clear();
  for (size_t k = 0; k < sorted.size(); ++k) {
    const auto t = static_cast<size_t>(sorted[k]);
    if (k == 0 || sortKeys[t] != sortKeys[static_cast<size_t>(sorted[k - 1])]) kept.push_back(texts[t]);
    group[t] = static_cast<int32_t>(kept.size()) - 1;
  }
  return group;
}

// The totals of a count matrix whose cells are filled.
void AddTotals(MatR& counts, int32_t rows, int32_t cols) {
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= cols; ++j) {
      const double v = counts[static_cast<size_t>(i)][static_cast<size_t>(j)];
      counts[static_cast<size_t>(i)][0] += v;
      counts[0][static_cast<size_t>(j)] += v;
      counts[0][0] += v;
    }
}

void CheckSize(int64_t rows, int64_t cols) {
  if ((rows + 1) * (cols + 1) > kMaxCells)
    throw VornError("The table would have " + std::to_string(rows) + " row and " + std::to_string(cols) +
                    " column categories, more cells than can be held in memory; choose fewer fields or "
                    "fields with fewer values.");
}

// The combinations of one side: every row's combination (-1: the row lacks a
// variable of the side) numbered in lexicographic atom order, and the atom
// ids of each combination.
struct SideCombinations {
  std::vector<int32_t> ofRow;
  std::vector<std::vector<int32_t>> atomIds;
};

SideCombinations CombineSide(const std::vector<const std::vector<int32_t>*>& locals,
                             const std::vector<const VectI*>& lists, size_t rowSlots) {
  SideCombinations side;
  side.ofRow.assign(rowSlots, -1);
  // First variable: its atoms in list order, those that occur.
  {
    const std::vector<int32_t>& local = *locals[0];
    const VectI& ids = *lists[0];
    const int32_t n = UsableCount(ids);
    std::vector<int32_t> number(static_cast<size_t>(n), -1);
    for (size_t r = 0; r < rowSlots; ++r)
      if (local[r] >= 0) number[static_cast<size_t>(local[r])] = 0;
    for (int32_t a = 0; a < n; ++a)
      if (number[static_cast<size_t>(a)] == 0) {
        number[static_cast<size_t>(a)] = static_cast<int32_t>(side.atomIds.size());
        side.atomIds.push_back({ids[static_cast<size_t>(a) + 1]});
      }
    for (size_t r = 0; r < rowSlots; ++r)
      if (local[r] >= 0) side.ofRow[r] = number[static_cast<size_t>(local[r])];
  }
  // Each further variable: (combination, atom) pairs that occur, numbered in
  // the order of the pair, which keeps the lexicographic order.
  for (size_t v = 1; v < locals.size(); ++v) {
    const std::vector<int32_t>& local = *locals[v];
    const VectI& ids = *lists[v];
    const int64_t width = std::max<int32_t>(UsableCount(ids), 1);
    const int64_t pairs = static_cast<int64_t>(side.atomIds.size()) * width;
    std::vector<int64_t> pairOfRow(rowSlots, -1);
    std::vector<int64_t> seen;
    for (size_t r = 0; r < rowSlots; ++r) {
      if (side.ofRow[r] < 0 || local[r] < 0) continue;
      pairOfRow[r] = side.ofRow[r] * width + local[r];
    }
    std::vector<int32_t> dense;
    std::unordered_map<int64_t, int32_t> sparse;
    const bool useDense = pairs <= int64_t{4} * static_cast<int64_t>(rowSlots) + 4096;
    if (useDense) {
      dense.assign(static_cast<size_t>(pairs), -1);
      for (size_t r = 0; r < rowSlots; ++r)
        if (pairOfRow[r] >= 0) dense[static_cast<size_t>(pairOfRow[r])] = 0;
      for (int64_t p = 0; p < pairs; ++p)
        if (dense[static_cast<size_t>(p)] == 0) seen.push_back(p);
    } else {
      for (size_t r = 0; r < rowSlots; ++r)
        if (pairOfRow[r] >= 0 && sparse.emplace(pairOfRow[r], 0).second) seen.push_back(pairOfRow[r]);
      std::sort(seen.begin(), seen.end());
    }
    std::vector<std::vector<int32_t>> atomIds;
    atomIds.reserve(seen.size());
    for (size_t k = 0; k < seen.size(); ++k) {
      const int64_t p = seen[k];
      std::vector<int32_t> combination = side.atomIds[static_cast<size_t>(p / width)];
      combination.push_back(ids[static_cast<size_t>(p % width) + 1]);
      atomIds.push_back(std::move(combination));
      if (useDense)
        dense[static_cast<size_t>(p)] = static_cast<int32_t>(k);
      else
        sparse[p] = static_cast<int32_t>(k);
    }
    for (size_t r = 0; r < rowSlots; ++r) {
      const int64_t p = pairOfRow[r];
      side.ofRow[r] = p < 0 ? -1 : (useDense ? dense[static_cast<size_t>(p)] : sparse[p]);
    }
    side.atomIds = std::move(atomIds);
  }
  return side;
}

ParallelSets DrawingOf(const TCAtoms& atoms, const std::vector<const std::vector<int32_t>*>& locals,
                       const std::vector<const VectI*>& lists, const std::vector<int32_t>& fieldPositions,
                       const VectS& nodeFieldNames, size_t rowSlots) {
  ParallelSets picture;
  for (size_t k = 0; k < locals.size(); ++k) {
    ParallelAxis axis;
    const int32_t pos = fieldPositions[k];
    if (pos >= 1 && pos <= UsableCount(nodeFieldNames))
      axis.FieldName = nodeFieldNames[static_cast<size_t>(pos)];
    const VectI& ids = *lists[k];
    for (int32_t a = 1; a <= UsableCount(ids); ++a) axis.Values.push_back(AtomById(atoms, ids[a]).Value);
    axis.Counts.assign(axis.Values.size(), 0);
    picture.Axes.push_back(std::move(axis));
  }
  const std::vector<int32_t>& first = *locals[0];
  auto complete = [&](size_t r) {
    for (const auto* local : locals)
      if ((*local)[r] < 0) return false;
    return true;
  };
  std::vector<char> counted(rowSlots, 0);
  for (size_t r = 0; r < rowSlots; ++r) {
    if (!complete(r)) continue;
    counted[r] = 1;
    ++picture.Total;
    for (size_t k = 0; k < locals.size(); ++k) ++picture.Axes[k].Counts[static_cast<size_t>((*locals[k])[r])];
  }
  for (size_t k = 0; k + 1 < locals.size(); ++k) {
    const int64_t nf = static_cast<int64_t>(picture.Axes[0].Values.size());
    const int64_t nl = static_cast<int64_t>(picture.Axes[k].Values.size());
    const int64_t nr = static_cast<int64_t>(picture.Axes[k + 1].Values.size());
    const std::vector<int32_t>& left = *locals[k];
    const std::vector<int32_t>& right = *locals[k + 1];
    // Dense counts while the triples are few (atoms of a node field rarely
    // number more than a few hundred), a map otherwise.
    std::vector<ParallelBand> list;
    auto add = [&](int64_t key, int64_t count) {
      list.push_back({static_cast<int32_t>(key / (nl * nr)), static_cast<int32_t>((key / nr) % nl),
                      static_cast<int32_t>(key % nr), count});
    };
    if (nf * nl * nr <= int64_t{1} << 22) {
      std::vector<int64_t> counts(static_cast<size_t>(nf * nl * nr), 0);
      for (size_t r = 0; r < rowSlots; ++r)
        if (counted[r]) ++counts[static_cast<size_t>((first[r] * nl + left[r]) * nr + right[r])];
      for (size_t key = 0; key < counts.size(); ++key)
        if (counts[key] > 0) add(static_cast<int64_t>(key), counts[key]);
    } else {
      std::map<int64_t, int64_t> bands;
      for (size_t r = 0; r < rowSlots; ++r)
        if (counted[r]) ++bands[(first[r] * nl + left[r]) * nr + right[r]];
      for (const auto& [key, count] : bands) add(key, count);
    }
    picture.Bands.push_back(std::move(list));
  }
  return picture;
}

}  // namespace

TListConj AtomsByVariable(int32_t numVars, const TCAtoms& atoms) {
  const int32_t atomCount = UsableCount(atoms);
  int32_t positions = std::max(numVars, 0);
  for (int32_t a = 1; a <= atomCount; ++a)
    positions = std::max(positions, atoms[static_cast<size_t>(a)].FieldPos);
  TListConj lists(static_cast<size_t>(positions) + 1, EmptyVectI());
  lists[0] = VectI{numVars, 0};
  for (int32_t a = 1; a <= atomCount; ++a) {
    const TCAtom& atom = atoms[static_cast<size_t>(a)];
    if (atom.FieldPos < 1) continue;
    AppendCounted(lists[static_cast<size_t>(atom.FieldPos)], atom.Id);
    ++lists[0][1];
  }
  return lists;
}

TLRgTC FirstCombinations(const VectI& atomIds, const TCAtoms& atoms) {
  TLRgTC list(1);
  list[0].AtomIds = VectI{0};
  for (int32_t k = 1; k <= UsableCount(atomIds); ++k) {
    const TCAtom& atom = AtomById(atoms, atomIds[static_cast<size_t>(k)]);
    TRgTc combination;
    combination.AtomIds = VectI{1, atom.Id};
    combination.SupportSet = atom.Support.Get();
    list.push_back(std::move(combination));
  }
  list[0].AtomIds[0] = static_cast<int32_t>(list.size()) - 1;
  return list;
}

TLRgTC ExpandCombinations(const TLRgTC& list, const VectI& atomIds, const TCAtoms& atoms) {
  TLRgTC result(1);
  result[0].AtomIds = VectI{0};
  const int32_t count = list.empty() ? 0 : std::min<int32_t>(CountOf(list[0].AtomIds), list.size() - 1);
  for (int32_t c = 1; c <= count; ++c) {
    const TRgTc& combination = list[static_cast<size_t>(c)];
    for (int32_t k = 1; k <= UsableCount(atomIds); ++k) {
      const TCAtom& atom = AtomById(atoms, atomIds[static_cast<size_t>(k)]);
      VectI shared;
      IntersectSets(combination.SupportSet, atom.Support, shared);
      if (CountOf(shared) == 0) continue;
      TRgTc grown;
      grown.AtomIds = combination.AtomIds;
      AppendCounted(grown.AtomIds, atom.Id);
      grown.SupportSet = std::move(shared);
      result.push_back(std::move(grown));
    }
  }
  result[0].AtomIds[0] = static_cast<int32_t>(result.size()) - 1;
  return result;
}

ContingencyTable TableFromCombinations(const TLRgTC& list, int32_t rowVarCount, const TCAtoms& atoms,
                                       const TextCollator& collator) {
  // Sorted key lists that ignore duplicates: the first key inserted is kept.
  std::map<std::string, std::string> rowKeys;
  std::map<std::string, std::string> colKeys;
  struct Cell {
    std::string row, col;
    int32_t count;
  };
  std::vector<Cell> cells;
  const int32_t count = list.empty() ? 0 : CountOf(list[0].AtomIds);
  for (int32_t c = 1; c <= count; ++c) {
    const TRgTc& combination = list[static_cast<size_t>(c)];
    std::string rowText, colText;
    for (int32_t k = 1; k <= CountOf(combination.AtomIds); ++k) {
      const TCAtom& atom = AtomById(atoms, combination.AtomIds[static_cast<size_t>(k)]);
      (k <= rowVarCount ? rowText : colText) += atom.Symbol + " , ";
    }
    const std::string rowKey = RemoveBlanks(rowText);
    const std::string colKey = RemoveBlanks(colText);
    rowKeys.emplace(collator.SortKey(rowKey), rowKey);
    colKeys.emplace(collator.SortKey(colKey), colKey);
    cells.push_back({collator.SortKey(rowKey), collator.SortKey(colKey), CountOf(combination.SupportSet)});
  }
  ContingencyTable table;
  std::map<std::string, int32_t> rowAt, colAt;
  for (const auto& [sortKey, key] : rowKeys) {
    rowAt[sortKey] = static_cast<int32_t>(table.RowKeys.size()) + 1;
    table.RowKeys.push_back(key);
  }
  for (const auto& [sortKey, key] : colKeys) {
    colAt[sortKey] = static_cast<int32_t>(table.ColKeys.size()) + 1;
    table.ColKeys.push_back(key);
  }
  table.TcNumRows = static_cast<int32_t>(table.RowKeys.size());
  table.TcNumCols = static_cast<int32_t>(table.ColKeys.size());
  table.TcCounts.assign(static_cast<size_t>(table.TcNumRows) + 1,
                        VectR(static_cast<size_t>(table.TcNumCols) + 1, 0));
  for (const Cell& cell : cells)
    table.TcCounts[static_cast<size_t>(rowAt[cell.row])][static_cast<size_t>(colAt[cell.col])] += cell.count;
  AddTotals(table.TcCounts, table.TcNumRows, table.TcNumCols);
  return table;
}

ContingencyTable CountTable(const TCAtoms& atoms, const TListConj& varAtomLists, const VectI& rowVars,
                            const VectI& colVars, const VectS& nodeFieldNames, const TextCollator& collator) {
  const int32_t nX = UsableCount(rowVars);
  const int32_t nY = UsableCount(colVars);
  if (nX == 0 || nY == 0) throw VornError("A table needs at least one row and one column variable.");
  std::vector<int32_t> positions;
  for (int32_t k = 1; k <= nX; ++k) positions.push_back(rowVars[static_cast<size_t>(k)]);
  for (int32_t k = 1; k <= nY; ++k) positions.push_back(colVars[static_cast<size_t>(k)]);

  // Every row's atom of each variable, as its place in the variable's list,
  // read from the supports: the rows the atoms were built over, whatever the
  // working table became since.
  int32_t lastRow = 0;
  for (int32_t a = 1; a <= UsableCount(atoms); ++a) {
    const VectI& support = atoms[static_cast<size_t>(a)].Support;
    const int32_t n = UsableCount(support);
    if (n > 0) lastRow = std::max(lastRow, support[static_cast<size_t>(n)]);
  }
  const size_t rowSlots = static_cast<size_t>(lastRow) + 1;
  std::map<int32_t, std::vector<int32_t>> localOf;
  std::vector<const std::vector<int32_t>*> locals;
  std::vector<const VectI*> lists;
  for (int32_t pos : positions) {
    if (pos < 1 || static_cast<size_t>(pos) >= varAtomLists.size())
      throw VornError("Variable " + std::to_string(pos) + " is not a node field; choose the fields again.");
    const VectI& ids = varAtomLists[static_cast<size_t>(pos)];
    auto [it, fresh] = localOf.try_emplace(pos);
    if (fresh) {
      it->second.assign(rowSlots, -1);
      for (int32_t k = 1; k <= UsableCount(ids); ++k) {
        const VectI& support = AtomById(atoms, ids[static_cast<size_t>(k)]).Support;
        for (int32_t s = 1; s <= UsableCount(support); ++s)
          it->second[static_cast<size_t>(support[s])] = k - 1;
      }
    }
    locals.push_back(&it->second);
    lists.push_back(&ids);
  }

  const std::vector<const std::vector<int32_t>*> rowLocals(locals.begin(), locals.begin() + nX);
  const std::vector<const std::vector<int32_t>*> colLocals(locals.begin() + nX, locals.end());
  const std::vector<const VectI*> rowLists(lists.begin(), lists.begin() + nX);
  const std::vector<const VectI*> colLists(lists.begin() + nX, lists.end());
  SideCombinations rows = CombineSide(rowLocals, rowLists, rowSlots);
  SideCombinations cols = CombineSide(colLocals, colLists, rowSlots);

  // A column's header is that of the first combination in full combination
  // order (row combination first): the first row combination it meets.
  std::vector<char> rowUsed(rows.atomIds.size(), 0);
  std::vector<int32_t> firstRowOfCol(cols.atomIds.size(), std::numeric_limits<int32_t>::max());
  for (size_t r = 0; r < rowSlots; ++r) {
    const int32_t rc = rows.ofRow[r], cc = cols.ofRow[r];
    if (rc < 0 || cc < 0) continue;
    rowUsed[static_cast<size_t>(rc)] = 1;
    int32_t& first = firstRowOfCol[static_cast<size_t>(cc)];
    first = std::min(first, rc);
  }
  auto keyOf = [&](const std::vector<int32_t>& ids) {
    std::string key;
    for (int32_t id : ids) key += KeyPart(AtomById(atoms, id));
    return key;
  };
  // Only combinations of both sides that occur together become categories.
  std::vector<int32_t> rowIndex(rows.atomIds.size(), -1), colIndex(cols.atomIds.size(), -1);
  std::vector<std::string> rowTexts, colTexts;
  std::vector<int32_t> rowOrder, colOrder;
  for (size_t c = 0; c < rows.atomIds.size(); ++c)
    if (rowUsed[c]) {
      rowIndex[c] = static_cast<int32_t>(rowTexts.size());
      rowTexts.push_back(keyOf(rows.atomIds[c]));
    }
  rowOrder.resize(rowTexts.size());
  std::iota(rowOrder.begin(), rowOrder.end(), 0);
  std::vector<int32_t> colCombos;
  for (size_t c = 0; c < cols.atomIds.size(); ++c)
    if (firstRowOfCol[c] != std::numeric_limits<int32_t>::max()) {
      colIndex[c] = static_cast<int32_t>(colTexts.size());
      colTexts.push_back(keyOf(cols.atomIds[c]));
      colCombos.push_back(static_cast<int32_t>(c));
    }
  colOrder.resize(colTexts.size());
  std::iota(colOrder.begin(), colOrder.end(), 0);
  std::stable_sort(colOrder.begin(), colOrder.end(), [&](int32_t a, int32_t b) {
    return firstRowOfCol[static_cast<size_t>(colCombos[static_cast<size_t>(a)])] <
           firstRowOfCol[static_cast<size_t>(colCombos[static_cast<size_t>(b)])];
  });

  ContingencyTable table;
  const std::vector<int32_t> rowGroup = GroupKeys(rowTexts, rowOrder, collator, table.RowKeys);
  const std::vector<int32_t> colGroup = GroupKeys(colTexts, colOrder, collator, table.ColKeys);
  table.TcNumRows = static_cast<int32_t>(table.RowKeys.size());
  table.TcNumCols = static_cast<int32_t>(table.ColKeys.size());
  CheckSize(table.TcNumRows, table.TcNumCols);

  const size_t width = static_cast<size_t>(table.TcNumCols);
  std::vector<int64_t> cells(static_cast<size_t>(table.TcNumRows) * width, 0);
  for (size_t r = 0; r < rowSlots; ++r) {
    const int32_t rc = rows.ofRow[r], cc = cols.ofRow[r];
    if (rc < 0 || cc < 0) continue;
    const auto i = static_cast<size_t>(rowGroup[static_cast<size_t>(rowIndex[static_cast<size_t>(rc)])]);
    const auto j = static_cast<size_t>(colGroup[static_cast<size_t>(colIndex[static_cast<size_t>(cc)])]);
    ++cells[i * width + j];
  }
  table.TcCounts.assign(static_cast<size_t>(table.TcNumRows) + 1, VectR(width + 1, 0));
  for (size_t i = 0; i < static_cast<size_t>(table.TcNumRows); ++i)
    for (size_t j = 0; j < width; ++j)
      table.TcCounts[i + 1][j + 1] = static_cast<double>(cells[i * width + j]);
  AddTotals(table.TcCounts, table.TcNumRows, table.TcNumCols);
  table.Picture = DrawingOf(atoms, locals, lists, positions, nodeFieldNames, rowSlots);
  return table;
}

void NodeFieldsInRange(const AnalysisState& analysis, int32_t first, int32_t last, VectS& names,
                       VectS& kinds) {
  names = EmptyVectS();
  kinds = EmptyVectS();
  const int32_t named = std::min(UsableCount(analysis.NodeFieldNames), UsableCount(analysis.NodeFieldKinds));
  for (int32_t p = std::max(first, 1); p <= std::min(last, named); ++p) {
    AppendCounted(names, analysis.NodeFieldNames[static_cast<size_t>(p)]);
    AppendCounted(kinds, analysis.NodeFieldKinds[static_cast<size_t>(p)]);
  }
}

VectI VariablesOfEntries(const VectS& entries, const VectS& nodeFieldNames, std::string& shown) {
  VectI positions = EmptyVectI();
  shown.clear();
  for (int32_t k = 1; k <= UsableCount(entries); ++k) {
    std::string name = RemoveBlanks(entries[static_cast<size_t>(k)]);
    // The blanks are gone already: the name ends where the kind begins, at
    // the last bracket, as a name read from a text file may hold brackets.
    const size_t bracket = name.rfind('(');
    if (bracket != std::string::npos) name.erase(bracket);
    shown += "+" + name;
    const int32_t position = FindTextInList(nodeFieldNames, name);
    if (position > 0) AppendCounted(positions, position);
  }
  return positions;
}

// --- the grid -----------------------------------------------------------------

namespace {

// Renders rows 1..I+1 of a table grid from the counts, in one view.
class TableRows : public GridRows {
 public:
  TableRows(std::shared_ptr<const ContingencyTable> table, TableView view)
      : table_(std::move(table)), view_(view) {}

  std::string Cell(int col, int bandRow) const override {
    const ContingencyTable& t = *table_;
    const int row = bandRow + 1;
    if (col == 0)
      return row <= t.TcNumRows ? WithoutLast(t.RowKeys[static_cast<size_t>(row - 1)]) : ColumnTotalsLabel();
    if (col < 0 || col > t.TcNumCols + 1) return {};
    double value = 0;
    if (!Value(col, row, value)) return {};
    const bool margin = col == t.TcNumCols + 1 || row == t.TcNumRows + 1;
    if (margin) {
      if (view_ == TableView::Relative) {
        if (col == t.TcNumCols + 1 && row == t.TcNumRows + 1) return FormatReal(8, 0, value);
        return FormatReal(8, 4, value);
      }
      return FormatReal(8, 0, value);
    }
    switch (view_) {
      case TableView::Build: {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value)).ptr;
        return std::string(buffer, end);
      }
      case TableView::Absolute:
        return FormatReal(8, 0, value);
      case TableView::Relative:
      case TableView::Logarithm:
        return FormatReal(8, 4, value);
      case TableView::Residuals:
        return FormatReal(8, 2, value);
    }
    return {};
  }

  int LastCol(int bandRow) const override {
    (void)bandRow;
    return table_->TcNumCols + 1;
  }

  // The number behind a cell, margin or corner; false for an empty cell.
  bool Value(int col, int row, double& value) const {
    const ContingencyTable& t = *table_;
    if (col < 1 || col > t.TcNumCols + 1 || row < 1 || row > t.TcNumRows + 1) return false;
    const size_t i = row == t.TcNumRows + 1 ? 0 : static_cast<size_t>(row);
    const size_t j = col == t.TcNumCols + 1 ? 0 : static_cast<size_t>(col);
    const double o = t.TcCounts[i][j];
    const double n = t.TcCounts[0][0];
    if (i == 0 || j == 0) {
      value = view_ == TableView::Relative ? (i == 0 && j == 0 ? 1.0 : o / n) : o;
      return true;
    }
    switch (view_) {
      case TableView::Build:
      case TableView::Absolute:
        value = o;
        return o != 0;
      case TableView::Relative:
        value = o / n;
        return o != 0;
      case TableView::Logarithm:
        value = std::log(o + 0.5);
        return true;
      case TableView::Residuals:
        value = o - (t.TcCounts[i][0] * t.TcCounts[0][j]) / n;
        return true;
    }
    return false;
  }

  const char* RowTotalsLabel() const {
    switch (view_) {
      case TableView::Build:
        return " ni.";
      case TableView::Absolute:
        return "   ni. = ";
      case TableView::Relative:
        return "   fi. = ";
      case TableView::Logarithm:
        return "ni. = ";
      case TableView::Residuals:
        return " ni.= ";
    }
    return "";
  }
  const char* ColumnTotalsLabel() const {
    switch (view_) {
      case TableView::Build:
        return " n.j";
      case TableView::Absolute:
        return "   n.j = ";
      case TableView::Relative:
        return "   f.j = ";
      case TableView::Logarithm:
        return "n.j = ";
      case TableView::Residuals:
        return " n.j = ";
    }
    return "";
  }

 private:
  std::shared_ptr<const ContingencyTable> table_;
  TableView view_;
};

}  // namespace

void ShowTableGrid(StringGrid& grid, std::shared_ptr<const ContingencyTable> table, TableView view) {
  const ContingencyTable& t = *table;
  const int I = t.TcNumRows, J = t.TcNumCols;
  auto rows = std::make_shared<const TableRows>(table, view);
  if (view == TableView::Build) {
    ClearGridColumns(grid);
    grid.SetRows(0, 0, nullptr);
    grid.SetColCount(J + 2);
    grid.SetRowCount(I + 2);
    if (I > 0) grid.SetColWidth(0, 8 * static_cast<int>(t.RowKeys[0].size()));
    for (int c = 1; c <= J; ++c) {
      grid.SetColWidth(c, 6 * static_cast<int>(t.ColKeys[static_cast<size_t>(c - 1)].size()));
      grid.SetCell(c, 0, WithoutLast(t.ColKeys[static_cast<size_t>(c - 1)]));
    }
  }
  grid.SetCell(J + 1, 0, rows->RowTotalsLabel());
  grid.SetRows(1, I + 1, rows);
}

bool ExactCellValue(const StringGrid& grid, int col, int row, double& value) {
  const auto* rows = dynamic_cast<const TableRows*>(grid.Rows());
  if (!rows || row < grid.BandFirstRow() || row >= grid.BandFirstRow() + grid.BandRowCount()) return false;
  return rows->Value(col, row - grid.BandFirstRow() + 1, value);
}

void BuildContingencyTable(ContingencyState& tables, const AnalysisState& analysis, StringGrid& grid,
                           const TextCollator& collator, StepProgress* progress) {
  const bool noNodes = CountOf(analysis.AtomVec) == 0;
  const bool noRows = CountOf(tables.TcRowVars) == 0;
  const bool noCols = CountOf(tables.TcColVars) == 0;
  if (noNodes)
    throw VornError("No nodes have been created: create the nodes in the graph window before See Table.");
  if (noRows && noCols)
    throw VornError("No row variable and no column variable are chosen: select fields in the X and Y lists.");
  if (noRows) throw VornError("No row variable is chosen: select one or more fields in the X list.");
  if (noCols) throw VornError("No column variable is chosen: select one or more fields in the Y list.");

  SetStage(progress, "Counting the table");
  TListConj lists = AtomsByVariable(analysis.NumVars, analysis.AtomVec);
  auto table = std::make_shared<const ContingencyTable>(CountTable(
      analysis.AtomVec, lists, tables.TcRowVars, tables.TcColVars, analysis.NodeFieldNames, collator));
  CheckStop(progress);
  StringGrid filled = grid;
  ShowTableGrid(filled, table, TableView::Build);
  CheckStop(progress);

  tables.VarAtomLists = std::move(lists);
  tables.TcNumRows = table->TcNumRows;
  tables.TcNumCols = table->TcNumCols;
  tables.Table = std::move(table);
  grid = std::move(filled);
}

void NeedTable(const ContingencyState& tables) {
  if (!tables.Table) throw VornError("No table has been built yet: press See Table first.");
}

void ShowView(const ContingencyState& tables, StringGrid& grid, TableView view) {
  NeedTable(tables);
  ShowTableGrid(grid, tables.Table, view);
}

// --- the test -------------------------------------------------------------------

ChiSquareResult ChiSquareStats(const StringGrid& grid, int32_t rowCount, int32_t colCount) {
  const auto I = static_cast<size_t>(rowCount), J = static_cast<size_t>(colCount);
  MatR o(I + 1, VectR(J + 1, 0));
  ChiSquareResult result;
  for (size_t r = 1; r <= I; ++r)
    for (size_t c = 1; c <= J; ++c) {
      const std::string text = grid.Cell(static_cast<int>(c), static_cast<int>(r));
      double value = TextToReal(text);
      // The short exponent form keeps four digits; the grid knows the number.
      double exact = 0;
      if (text.find('E') != std::string::npos &&
          ExactCellValue(grid, static_cast<int>(c), static_cast<int>(r), exact))
        value = exact;
      o[r][c] = value;
      o[r][0] += value;
      o[0][c] += value;
      result.TcNumObs += static_cast<int64_t>(std::nearbyint(value));
    }
  const double n = static_cast<double>(result.TcNumObs);
  if (result.TcNumObs == 0)
    throw VornError(
        "The values shown in the table sum to N = 0, so no count is expected: show the absolute frequencies "
        "before the test.");
  o[0][0] = n;
  int64_t small = 0, empty = 0;
  double g = 0;
  for (size_t r = 1; r <= I; ++r)
    for (size_t c = 1; c <= J; ++c) {
      const double e = (o[r][0] * o[0][c]) / n;
      if (e < 5) ++small;
      const double d = o[r][c] - e;
      result.X2 += d * d / e;
      if (o[r][c] != 0) {
        g += o[r][c] * std::log(o[r][c] / e);
      } else {
        ++empty;
        g += 0.0001 * std::log(0.0001 / e);
      }
    }
  result.G2 = 2 * g;
  const double cells = static_cast<double>(I * J);
  result.TcEmptyPct = 100.0 * static_cast<double>(empty) / cells;
  result.TcSmallExpPct = 100.0 * static_cast<double>(small) / cells;
  return result;
}

void FillChi2Grid(StringGrid& grid, const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                  bool hasDegrees, double pPearson, double pRatio) {
  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  grid.SetRowCount(15);
  grid.SetColCount(5);
  const int widths[] = {120, 130, 10, 130};
  for (int c = 0; c < 4; ++c) grid.SetColWidth(c, widths[c]);
  auto decision = [](double p, double level) { return p <= level ? "DEPENDENCIA" : "INDEPENDENCIA"; };
  grid.SetCell(1, 0, " X2 (Pearson)");
  grid.SetCell(3, 0, " G2 (ML)");
  grid.SetCell(0, 1, " Valor observado =");
  grid.SetCell(1, 1, FormatReal(12, 3, result.X2));
  grid.SetCell(3, 1, FormatReal(12, 3, result.G2));
  grid.SetCell(0, 3, " Significancia   =");
  grid.SetCell(0, 5, "Al  Nivel 0.05  :");
  grid.SetCell(0, 6, "Al  Nivel 0.01  :");
  if (hasDegrees) {
    grid.SetCell(1, 3, FormatReal(12, 4, pPearson));
    grid.SetCell(3, 3, FormatReal(12, 4, pRatio));
    grid.SetCell(1, 5, decision(pPearson, 0.05));
    grid.SetCell(3, 5, decision(pRatio, 0.05));
    grid.SetCell(1, 6, decision(pPearson, 0.01));
    grid.SetCell(3, 6, decision(pRatio, 0.01));
  } else {
    grid.SetCell(1, 3, "-");
    grid.SetCell(3, 3, "-");
  }
  grid.SetCell(0, 8, "Celdas Vacias = ");
  grid.SetCell(1, 8, FormatReal(12, 3, result.TcEmptyPct) + " %");
  grid.SetCell(0, 9, "Valores Esperados < 5 = ");
  grid.SetCell(1, 9, FormatReal(12, 3, result.TcSmallExpPct) + " %");
  grid.SetCell(0, 10, "Num. Observaciones = ");
  grid.SetCell(1, 10, std::to_string(result.TcNumObs));
  grid.SetCell(0, 11, "   I = ");
  grid.SetCell(1, 11, std::to_string(rowCount));
  grid.SetCell(0, 12, "   J = ");
  grid.SetCell(1, 12, std::to_string(colCount));
}

void RunChiSquareTest(ContingencyState& tables, const StringGrid& tableGrid, StringGrid& chi2Grid,
                      MessageSink& messages) {
  NeedTable(tables);
  const int32_t I = tables.TcNumRows, J = tables.TcNumCols;
  const ChiSquareResult result = ChiSquareStats(tableGrid, I, J);
  const int32_t df = (I - 1) * (J - 1);
  double pX = 0, pG = 0;
  if (df > 0) {
    pX = Chi2Prob(df, result.X2, messages);
    pG = Chi2Prob(df, result.G2, messages);
  } else {
    // No degrees of freedom: the tail is not defined (ln Γ(0) would divide
    // by zero), so the numerical routines' message is shown and no
    // significance is computed.
    messages.ShowMessage("Problema en la unidad de calculo numerico");
  }
  StringGrid filled = chi2Grid;
  FillChi2Grid(filled, result, I, J, df > 0, pX, pG);
  tables.Test = result;
  chi2Grid = std::move(filled);
}

// --- the meaning of cells -------------------------------------------------------

double PearsonX2(const std::vector<int64_t>& counts, const std::vector<int64_t>& rowTotals,
                 const std::vector<int64_t>& colTotals) {
  const double n = static_cast<double>(std::accumulate(rowTotals.begin(), rowTotals.end(), int64_t{0}));
  double x2 = 0;
  const size_t J = colTotals.size();
  for (size_t i = 0; i < rowTotals.size(); ++i)
    for (size_t j = 0; j < J; ++j) {
      const double e = static_cast<double>(rowTotals[i]) * static_cast<double>(colTotals[j]) / n;
      if (e <= 0) continue;
      const double d = static_cast<double>(counts[i * J + j]) - e;
      x2 += d * d / e;
    }
  return x2;
}

RandomTables::RandomTables(std::vector<int64_t> rowTotals, std::vector<int64_t> colTotals, uint64_t seed)
    : rowTotals_(std::move(rowTotals)), colTotals_(std::move(colTotals)) {
  const int64_t n = std::accumulate(rowTotals_.begin(), rowTotals_.end(), int64_t{0});
  // A table of ln k! up to a million; beyond, ln Γ(k + 1) when asked, so a
  // table of a hundred million rows does not cost a gigabyte here.
  const int64_t tabled = std::min<int64_t>(n, kTabledFactorials);
  logFactorials_.assign(static_cast<size_t>(tabled) + 1, 0);
  for (int64_t k = 2; k <= tabled; ++k)
    logFactorials_[static_cast<size_t>(k)] =
        logFactorials_[static_cast<size_t>(k - 1)] + std::log(static_cast<double>(k));
  // splitmix64 seeds xoshiro256**: the same seed gives the same tables everywhere.
  uint64_t s = seed;
  for (uint64_t& word : state_) {
    s += 0x9E3779B97F4A7C15ULL;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
}

double RandomTables::Uniform() {
  auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return static_cast<double>(result >> 11) * 0x1.0p-53;
}

// Patefield (1981), algorithm AS 159: each cell of a row drawn in turn from
// its conditional distribution given the margins left, the last row and
// column following from the margins.
void RandomTables::Next(std::vector<int64_t>& out) {
  const size_t I = rowTotals_.size(), J = colTotals_.size();
  out.assign(I * J, 0);
  if (I == 0 || J == 0) return;
  auto fact = [this](int64_t k) {
    return k < static_cast<int64_t>(logFactorials_.size()) ? logFactorials_[static_cast<size_t>(k)]
                                                           : std::lgamma(static_cast<double>(k) + 1.0);
  };
  remaining_ = colTotals_;
  int64_t jc = std::accumulate(rowTotals_.begin(), rowTotals_.end(), int64_t{0});
  for (size_t l = 0; l + 1 < I; ++l) {
    int64_t ia = rowTotals_[l];
    int64_t ic = jc;
    jc -= ia;
    for (size_t m = 0; m + 1 < J; ++m) {
      const int64_t id = remaining_[m];
      const int64_t ie = ic;
      ic -= id;
      const int64_t ib = ie - ia;
      const int64_t ii = ib - id;
      if (ie == 0) {
        ia = 0;
        break;
      }
      double u = Uniform();
      int64_t nlm;
      while (true) {
        nlm = static_cast<int64_t>(
            static_cast<double>(ia) * (static_cast<double>(id) / static_cast<double>(ie)) + 0.5);
        double x = std::exp(fact(ia) + fact(ib) + fact(ic) + fact(id) - fact(ie) - fact(nlm) -
                            fact(id - nlm) - fact(ia - nlm) - fact(ii + nlm));
        if (x >= u) break;
        if (x == 0.0) break;  // underflow: keep the conditional mean
        double sumprb = x, y = x;
        int64_t nll = nlm;
        bool done = false;
        bool lsp = false;
        do {
          // One step up from the mean...
          const double j1 = static_cast<double>(id - nlm) * static_cast<double>(ia - nlm);
          lsp = j1 == 0;
          if (!lsp) {
            ++nlm;
            x = x * j1 / (static_cast<double>(nlm) * static_cast<double>(ii + nlm));
            sumprb += x;
            if (sumprb >= u) {
              done = true;
              break;
            }
          }
          bool lsm = false;
          do {
            // ... and one down.
            const double j2 = static_cast<double>(nll) * static_cast<double>(ii + nll);
            lsm = j2 == 0;
            if (!lsm) {
              --nll;
              y = y * j2 / (static_cast<double>(id - nll) * static_cast<double>(ia - nll));
              sumprb += y;
              if (sumprb >= u) {
                nlm = nll;
                done = true;
                break;
              }
              if (!lsp) break;
            }
          } while (!lsm);
          if (done) break;
        } while (!lsp);
        if (done) break;
        u = sumprb * Uniform();
      }
      out[l * J + m] = nlm;
      ia -= nlm;
      remaining_[m] -= nlm;
    }
    out[l * J + J - 1] = ia;
  }
  int64_t lastRow = rowTotals_[I - 1];
  for (size_t m = 0; m + 1 < J; ++m) {
    out[(I - 1) * J + m] = remaining_[m];
    lastRow -= remaining_[m];
  }
  out[(I - 1) * J + J - 1] = lastRow;
}

CellMeanings MeaningOfCells(const ContingencyTable& table, int32_t monteCarloTables, StepProgress* progress) {
  const int32_t I = table.TcNumRows, J = table.TcNumCols;
  const MatR& o = table.TcCounts;
  const double n = o[0][0];
  CellMeanings m;
  m.MinExpected = std::numeric_limits<double>::infinity();
  const double cells = static_cast<double>(I) * static_cast<double>(J);
  int64_t small = 0;
  for (int32_t i = 1; i <= I; ++i)
    for (int32_t j = 1; j <= J; ++j) {
      CellMeaning c;
      c.Row = i;
      c.Col = j;
      const double ni = o[static_cast<size_t>(i)][0], nj = o[0][static_cast<size_t>(j)];
      c.Observed = o[static_cast<size_t>(i)][static_cast<size_t>(j)];
      c.Expected = ni * nj / n;
      const double d = c.Observed - c.Expected;
      c.Pearson = d / std::sqrt(c.Expected);
      const double variance = c.Expected * (1 - ni / n) * (1 - nj / n);
      if (variance > 0) {
        c.Adjusted = d / std::sqrt(variance);
        c.P = std::erfc(std::fabs(c.Adjusted) / std::sqrt(2.0));
        c.PBonferroni = std::min(1.0, c.P * cells);
      } else {
        c.Adjusted = c.P = c.PBonferroni = std::numeric_limits<double>::quiet_NaN();
      }
      m.X2 += d * d / c.Expected;
      m.MinExpected = std::min(m.MinExpected, c.Expected);
      if (c.Expected < 5) ++small;
      m.Cells.push_back(c);
    }
  const int32_t k = std::min(I, J);
  m.CramersV = k > 1 ? std::sqrt(m.X2 / (n * (k - 1))) : std::numeric_limits<double>::quiet_NaN();
  m.SmallExpectedShare = cells > 0 ? static_cast<double>(small) / cells : 0;
  const bool sparse = static_cast<double>(small) * 5 > cells && k > 1 && monteCarloTables > 0;
  // Drawing a table costs about one step per cell and per unit of the
  // spread of its count; past the budget (about a second) the window would
  // freeze for minutes, so the p is not drawn and the summary says why.
  double work = 0;
  for (const CellMeaning& c : m.Cells) work += 1 + std::sqrt(c.Expected);
  m.MonteCarloTooLarge = sparse && work * monteCarloTables > kMonteCarloBudget;
  m.HasMonteCarlo = sparse && !m.MonteCarloTooLarge;
  if (m.HasMonteCarlo) {
    std::vector<int64_t> rowTotals, colTotals;
    for (int32_t i = 1; i <= I; ++i) rowTotals.push_back(static_cast<int64_t>(o[static_cast<size_t>(i)][0]));
    for (int32_t j = 1; j <= J; ++j) colTotals.push_back(static_cast<int64_t>(o[0][static_cast<size_t>(j)]));
    RandomTables tables(rowTotals, colTotals, kMonteCarloSeed);
    std::vector<int64_t> drawn;
    // As R counts them: a statistic within rounding of the observed one is
    // at least as large.
    const double bar = m.X2 * (1 - 64 * std::numeric_limits<double>::epsilon());
    int64_t atLeast = 0;
    SetStage(progress, "Drawing random tables with the same margins",
             static_cast<uint64_t>(std::max(monteCarloTables, 0)));
    for (int32_t t = 0; t < monteCarloTables; ++t) {
      // One table is a small fraction of a millisecond: Cancel is heard at once.
      if ((t & 63) == 0) {
        CheckStop(progress);
        if (progress) progress->SetDone(static_cast<uint64_t>(t));
      }
      tables.Next(drawn);
      if (PearsonX2(drawn, rowTotals, colTotals) >= bar) ++atLeast;
    }
    m.MonteCarloTables = monteCarloTables;
    m.MonteCarloP = static_cast<double>(1 + atLeast) / static_cast<double>(monteCarloTables + 1);
  }
  return m;
}

namespace {
std::string TrimStart(std::string text) { return text.erase(0, text.find_first_not_of(' ')); }
std::string Number(int width, int decimals, double x) {
  return std::isnan(x) ? std::string(static_cast<size_t>(width) - 1, ' ') + "-"
                       : FormatReal(width, decimals, x);
}
}  // namespace

std::string CellMeaningsSummary(const CellMeanings& m) {
  std::string text = "Cram\xE9r's V = " + TrimStart(Number(8, 4, m.CramersV));
  text += "    Smallest expected count = " + TrimStart(FormatReal(8, 3, m.MinExpected));
  text += "    Expected counts below 5 = " + TrimStart(FormatReal(8, 3, 100 * m.SmallExpectedShare)) + " %";
  if (m.MonteCarloTooLarge)
    text += "    Monte Carlo p: not drawn, the table is too large to draw " +
            std::to_string(kMonteCarloTables) + " tables in reasonable time";
  if (m.HasMonteCarlo)
    text += "    Monte Carlo p of X2 = " + TrimStart(FormatReal(8, 4, m.MonteCarloP)) + " (" +
            std::to_string(m.MonteCarloTables) + " tables)";
  return text;
}

namespace {

// Renders one row per cell of a table from its meanings.
class CellMeaningRows : public GridRows {
 public:
  CellMeaningRows(std::shared_ptr<const ContingencyTable> table, std::shared_ptr<const CellMeanings> meanings)
      : table_(std::move(table)), meanings_(std::move(meanings)) {}

  std::string Cell(int col, int row) const override {
    if (row < 0 || static_cast<size_t>(row) >= meanings_->Cells.size()) return {};
    const CellMeaning& c = meanings_->Cells[static_cast<size_t>(row)];
    switch (col) {
      case 0:
        return WithoutLast(table_->RowKeys[static_cast<size_t>(c.Row - 1)]);
      case 1:
        return WithoutLast(table_->ColKeys[static_cast<size_t>(c.Col - 1)]);
      case 2:
        return FormatReal(10, 0, c.Observed);
      case 3:
        return FormatReal(10, 3, c.Expected);
      case 4:
        return FormatReal(10, 3, c.Pearson);
      case 5:
        return Number(10, 3, c.Adjusted);
      case 6:
        return Number(10, 4, c.P);
      case 7:
        return Number(10, 4, c.PBonferroni);
      case 8:
        return Marked(c) ? "*" : "";
      default:
        return {};
    }
  }
  int LastCol(int row) const override {
    if (row < 0 || static_cast<size_t>(row) >= meanings_->Cells.size()) return -1;
    return Marked(meanings_->Cells[static_cast<size_t>(row)]) ? 8 : 7;
  }

 private:
  static bool Marked(const CellMeaning& c) { return !std::isnan(c.PBonferroni) && c.PBonferroni <= 0.05; }
  std::shared_ptr<const ContingencyTable> table_;
  std::shared_ptr<const CellMeanings> meanings_;
};

}  // namespace

void ShowCellMeanings(StringGrid& grid, std::shared_ptr<const ContingencyTable> table,
                      CellMeanings meanings) {
  auto m = std::make_shared<const CellMeanings>(std::move(meanings));
  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  const int cellRows = static_cast<int>(m->Cells.size());
  grid.SetColCount(9);
  grid.SetRowCount(cellRows + 7);
  grid.SetFixedCols(0);
  const char* titles[] = {"Row",         "Column",        "Observed",       "Expected", "Pearson resid.",
                          "Adj. resid.", "p (two-sided)", "p (Bonferroni)", "p <= 0.05"};
  const int widths[] = {150, 150, 80, 80, 100, 90, 100, 110, 70};
  for (int c = 0; c < 9; ++c) {
    grid.SetCell(c, 0, titles[c]);
    grid.SetColWidth(c, widths[c]);
  }
  // The category columns as wide as their longest header, within reason.
  size_t rowWidth = 3, colWidth = 6;
  for (const std::string& key : table->RowKeys) rowWidth = std::max(rowWidth, key.size());
  for (const std::string& key : table->ColKeys) colWidth = std::max(colWidth, key.size());
  grid.SetColWidth(0, static_cast<int>(std::min<size_t>(rowWidth, 40) * 8));
  grid.SetColWidth(1, static_cast<int>(std::min<size_t>(colWidth, 40) * 8));
  int row = cellRows + 2;
  grid.SetCell(0, row, "Cram\xE9r's V =");
  grid.SetCell(1, row++, Number(10, 4, m->CramersV));
  grid.SetCell(0, row, "Smallest expected count =");
  grid.SetCell(1, row++, FormatReal(10, 3, m->MinExpected));
  grid.SetCell(0, row, "Expected counts below 5 =");
  grid.SetCell(1, row++, FormatReal(10, 3, 100 * m->SmallExpectedShare) + " %");
  if (m->MonteCarloTooLarge) {
    grid.SetCell(0, row, "Monte Carlo p of X2 =");
    grid.SetCell(1, row, "not drawn: too large a table");
  }
  if (m->HasMonteCarlo) {
    grid.SetCell(0, row, "Monte Carlo p of X2 =");
    grid.SetCell(1, row, FormatReal(10, 4, m->MonteCarloP));
    grid.SetCell(2, row, std::to_string(m->MonteCarloTables) + " tables");
  }
  grid.SetRows(1, cellRows, std::make_shared<const CellMeaningRows>(std::move(table), std::move(m)));
}

// --- saving ---------------------------------------------------------------------

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A valid dBase field name made from text, unique (without regard to case)
// among taken, which it joins.
std::string ValidFieldName(const std::string& text, std::vector<std::string>& taken) {
  std::string base;
  for (char c : text) {
    const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    base.push_back(valid ? c : '_');
  }
  if (base.empty()) base = "C";
  base = base.substr(0, 10);
  std::string name = base;
  for (int k = 2; std::find(taken.begin(), taken.end(), Upper(name)) != taken.end(); ++k) {
    const std::string suffix = std::to_string(k);
    name = base.substr(0, 10 - suffix.size()) + suffix;
  }
  taken.push_back(Upper(name));
  return name;
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::vector<std::string> ColumnFieldNames(const StringGrid& grid, int32_t colCount) {
  std::vector<std::string> taken = {"NOMFILAS", "SIMBFILAS", "SIGNFILAS"};
  const bool headers = grid.Cell(1, 0).size() <= 15;
  std::vector<std::string> names;
  for (int32_t c = 1; c <= colCount; ++c)
    names.push_back(ValidFieldName(headers ? grid.Cell(c, 0) : "C" + std::to_string(c), taken));
  return names;
}

void SaveTableAsDbf(const StringGrid& grid, int32_t rowCount, int32_t colCount, const std::string& path) {
  const std::vector<std::string> names = ColumnFieldNames(grid, colCount);
  TCampos fields(1);
  auto add = [&](std::string name, std::string kind, int32_t width) {
    TCampo field;
    field.Name = std::move(name);
    field.Kind = std::move(kind);
    field.Width = width;
    fields.push_back(std::move(field));
  };
  add("NomFilas", "C", 15);
  add("SimbFilas", "C", 4);
  for (const std::string& name : names) add(name, "R", 8);
  add("SignFilas", "C", 45);
  fields[0].Number = static_cast<int32_t>(fields.size()) - 1;

  // Written beside the final file and renamed over it once complete, so that
  // a failure leaves the earlier file (or none), never half a table.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  try {
    CreateDBaseTable(fields[0].Number, fields, "", temporary);
    DBaseAppender appender(temporary);
    std::vector<std::string> values;
    for (int32_t r = 1; r <= rowCount; ++r) {
      const std::string symbol = "F" + std::to_string(r);
      const std::string header = grid.Cell(0, r);
      values.clear();
      values.push_back(header.size() <= 15 ? header : symbol);
      values.push_back(symbol);
      for (int32_t c = 1; c <= colCount; ++c) values.push_back(ShortestText(TextToReal(grid.Cell(c, r))));
      values.push_back(symbol + " = " + header);
      appender.AppendRow(values);
    }
    appender.Close();
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
      throw VornError("The table cannot be saved as " + path + ": " + std::strerror(errno));
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
}

}  // namespace vorn
