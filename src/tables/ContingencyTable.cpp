#include "tables/ContingencyTable.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/SetOps.h"

namespace vorn {

namespace {

// A dense count matrix past this many cells would not fit in memory on the
// machines the program runs on; the table is refused instead.
constexpr int64_t kMaxCells = int64_t{1} << 24;

const TCAtom& AtomById(const TCAtoms& atoms, int32_t id) {
  if (id < 1 || id > UsableCount(atoms))
    throw VornError("Atom " + std::to_string(id) + " does not exist; create the nodes again.");
  return atoms[static_cast<size_t>(id)];
}

std::string KeyPart(const TCAtom& atom) { return RemoveBlanks(atom.Symbol + " , "); }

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

// The ranges the rows are shared out in: one per core, none of fewer than
// 64K rows, as a thread costs more than counting those.
size_t RowParts(size_t rows, size_t threads) { return std::max<size_t>(1, std::min(threads, rows >> 16)); }

void CheckSize(int64_t rows, int64_t cols) {
  if ((rows + 1) * (cols + 1) > kMaxCells)
    throw VornError("The table would have " + std::to_string(rows) + " row and " + std::to_string(cols) +
                    " column categories, more cells than can be held in memory; choose fewer fields or "
                    "fields with fewer values.");
}

// Scratch held once per range of rows is kept below this many cells in all;
// past it the ranges share one copy.
constexpr size_t kScratchCells = size_t{1} << 24;

// A per-row array that is not cleared when made: the passes over the rows
// write every slot, each on the thread of its range, which also puts the
// pages on that thread's memory.
using RowArray = std::unique_ptr<int32_t[]>;

// The indexes 0..count-1 cut into parts ranges; part p is [Begin(p), Begin(p + 1)).
struct Ranges {
  size_t count;
  size_t parts;
  size_t Begin(size_t part) const { return count * part / parts; }
};

template <typename Body>
void ForRanges(const Ranges& ranges, const Body& body) {
  ForEachIndex(ranges.parts, ranges.parts,
               [&](size_t part, size_t) { body(part, ranges.Begin(part), ranges.Begin(part + 1)); });
}

// Which of the numbers 0..count-1 some row has: numberOf(r) is row r's
// number, or -1 for none.
template <typename NumberOf>
std::vector<char> Occurring(size_t count, const Ranges& rows, const NumberOf& numberOf) {
  std::vector<char> seen(count, 0);
  if (rows.parts == 1 || count * rows.parts > kScratchCells) {
    ForRanges(rows, [&](size_t, size_t begin, size_t end) {
      for (size_t r = begin; r < end; ++r) {
        const int64_t n = numberOf(r);
        if (n < 0) continue;
        std::atomic_ref<char> flag(seen[static_cast<size_t>(n)]);
        if (!flag.load(std::memory_order_relaxed)) flag.store(1, std::memory_order_relaxed);
      }
    });
    return seen;
  }
  std::vector<std::vector<char>> seenIn(rows.parts);
  ForRanges(rows, [&](size_t part, size_t begin, size_t end) {
    std::vector<char>& mine = seenIn[part];
    mine.assign(count, 0);
    for (size_t r = begin; r < end; ++r) {
      const int64_t n = numberOf(r);
      if (n >= 0) mine[static_cast<size_t>(n)] = 1;
    }
  });
  ForRanges(Ranges{count, rows.parts}, [&](size_t, size_t begin, size_t end) {
    for (const std::vector<char>& mine : seenIn)
      for (size_t c = begin; c < end; ++c) seen[c] |= mine[c];
  });
  return seen;
}

// The numbers that occur, renumbered 0.. in ascending order: number[c] is
// the new number of c (-1 where c does not occur), list the old numbers.
struct Renumbering {
  std::vector<int32_t> number;
  std::vector<int64_t> list;
};

Renumbering RenumberOccurring(const std::vector<char>& seen, size_t parts) {
  Renumbering result;
  result.number.resize(seen.size());
  const Ranges ranges{seen.size(), parts};
  std::vector<std::vector<int64_t>> listIn(parts);
  ForRanges(ranges, [&](size_t part, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c)
      if (seen[c]) listIn[part].push_back(static_cast<int64_t>(c));
  });
  std::vector<size_t> offset(parts + 1, 0);
  for (size_t part = 0; part < parts; ++part) offset[part + 1] = offset[part] + listIn[part].size();
  ForRanges(ranges, [&](size_t part, size_t begin, size_t end) {
    auto next = static_cast<int32_t>(offset[part]);
    for (size_t c = begin; c < end; ++c) result.number[c] = seen[c] ? next++ : -1;
  });
  result.list.reserve(offset[parts]);
  for (const std::vector<int64_t>& mine : listIn)
    result.list.insert(result.list.end(), mine.begin(), mine.end());
  return result;
}

// The combinations of one side: every row's combination (-1: the row lacks a
// variable of the side) numbered in lexicographic atom order, and the atom
// ids of each combination.
struct SideCombinations {
  RowArray ofRow;
  std::vector<std::vector<int32_t>> atomIds;
};

SideCombinations CombineSide(const std::vector<const int32_t*>& locals,
                             const std::vector<const VectI*>& lists, bool firstAllHeld, const Ranges& rows) {
  SideCombinations side;
  side.ofRow.reset(new int32_t[rows.count]);
  int32_t* ofRow = side.ofRow.get();
  // Each row's combination so far: while the first variable's atoms all
  // hold rows, its places are the combinations' numbers as they stand.
  const int32_t* current = ofRow;
  // First variable: its atoms in list order, those that occur.
  {
    const int32_t* local = locals[0];
    const VectI& ids = *lists[0];
    const auto n = static_cast<size_t>(UsableCount(ids));
    if (firstAllHeld) {
      for (size_t a = 0; a < n; ++a) side.atomIds.push_back({ids[a + 1]});
      current = local;
    } else {
      const std::vector<char> seen = Occurring(n, rows, [&](size_t r) { return int64_t{local[r]}; });
      std::vector<int32_t> number(n, -1);
      for (size_t a = 0; a < n; ++a)
        if (seen[a]) {
          number[a] = static_cast<int32_t>(side.atomIds.size());
          side.atomIds.push_back({ids[a + 1]});
        }
      ForRanges(rows, [&](size_t, size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
          ofRow[r] = local[r] < 0 ? -1 : number[static_cast<size_t>(local[r])];
      });
    }
  }
  // Each further variable: (combination, atom) pairs that occur, numbered in
  // the order of the pair, which keeps the lexicographic order.
  for (size_t v = 1; v < locals.size(); ++v) {
    const int32_t* local = locals[v];
    const VectI& ids = *lists[v];
    const int64_t width = std::max<int32_t>(UsableCount(ids), 1);
    const int64_t pairs = static_cast<int64_t>(side.atomIds.size()) * width;
    auto pairOf = [&](size_t r) -> int64_t {
      return current[r] < 0 || local[r] < 0 ? -1 : int64_t{current[r]} * width + local[r];
    };
    Renumbering dense;
    std::unordered_map<int64_t, int32_t> sparse;
    const bool useDense = pairs <= int64_t{4} * static_cast<int64_t>(rows.count) + 4096;
    if (useDense) {
      dense = RenumberOccurring(Occurring(static_cast<size_t>(pairs), rows, pairOf), rows.parts);
    } else {
      // More pairs than rows several times over: only those met are held.
      for (size_t r = 0; r < rows.count; ++r) {
        const int64_t p = pairOf(r);
        if (p >= 0 && sparse.emplace(p, 0).second) dense.list.push_back(p);
      }
      std::sort(dense.list.begin(), dense.list.end());
      for (size_t k = 0; k < dense.list.size(); ++k) sparse[dense.list[k]] = static_cast<int32_t>(k);
    }
    std::vector<std::vector<int32_t>> atomIds;
    atomIds.reserve(dense.list.size());
    for (const int64_t p : dense.list) {
      std::vector<int32_t> combination = side.atomIds[static_cast<size_t>(p / width)];
      combination.push_back(ids[static_cast<size_t>(p % width) + 1]);
      atomIds.push_back(std::move(combination));
    }
    ForRanges(rows, [&](size_t, size_t begin, size_t end) {
      for (size_t r = begin; r < end; ++r) {
        const int64_t p = pairOf(r);
        ofRow[r] = p < 0 ? -1 : (useDense ? dense.number[static_cast<size_t>(p)] : sparse.find(p)->second);
      }
    });
    side.atomIds = std::move(atomIds);
    current = ofRow;
  }
  if (current != ofRow)
    ForRanges(rows, [&](size_t, size_t begin, size_t end) {
      std::copy(current + begin, current + end, ofRow + begin);
    });
  return side;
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
                            const VectI& colVars, const VectS& nodeFieldNames, const TextCollator& collator,
                            size_t threads) {
  const int32_t nX = UsableCount(rowVars);
  const int32_t nY = UsableCount(colVars);
  if (nX == 0 || nY == 0) throw VornError("A table needs at least one row and one column variable.");
  std::vector<int32_t> positions;
  for (int32_t k = 1; k <= nX; ++k) positions.push_back(rowVars[static_cast<size_t>(k)]);
  for (int32_t k = 1; k <= nY; ++k) positions.push_back(colVars[static_cast<size_t>(k)]);

  // Every row's atom of each variable, as its place in the variable's list,
  // read from the supports: the rows the atoms were built over, whatever the
  // working table became since.
  // Supports still to be made are made here on every core, not one field
  // after another as the loops below first read them.
  MakeSupports(atoms);
  int32_t lastRow = 0;
  for (int32_t a = 1; a <= UsableCount(atoms); ++a) {
    const VectI& support = atoms[static_cast<size_t>(a)].Support;
    const int32_t n = UsableCount(support);
    if (n > 0) lastRow = std::max(lastRow, support[static_cast<size_t>(n)]);
  }
  const Ranges rowRanges{static_cast<size_t>(lastRow) + 1,
                         RowParts(static_cast<size_t>(lastRow) + 1, threads)};
  std::map<int32_t, RowArray> localOf;
  std::vector<const int32_t*> locals;
  std::vector<const VectI*> lists;
  std::vector<int32_t*> fresh;
  // (variable's array, place in its list, support): one piece of work each.
  struct Scatter {
    int32_t* local;
    int32_t place;
    const VectI* support;
  };
  std::vector<Scatter> scatters;
  for (int32_t pos : positions) {
    if (pos < 1 || static_cast<size_t>(pos) >= varAtomLists.size())
      throw VornError("Variable " + std::to_string(pos) + " is not a node field; choose the fields again.");
    const VectI& ids = varAtomLists[static_cast<size_t>(pos)];
    auto [it, isNew] = localOf.try_emplace(pos);
    if (isNew) {
      it->second.reset(new int32_t[rowRanges.count]);
      fresh.push_back(it->second.get());
      for (int32_t k = 1; k <= UsableCount(ids); ++k)
        scatters.push_back(
            {it->second.get(), k - 1, &AtomById(atoms, ids[static_cast<size_t>(k)]).Support.Get()});
    }
    locals.push_back(it->second.get());
    lists.push_back(&ids);
  }
  ForRanges(rowRanges, [&](size_t, size_t begin, size_t end) {
    for (int32_t* local : fresh) std::fill(local + begin, local + end, -1);
  });
  // The atoms of one node field hold disjoint rows: each writes its own.
  ForEachIndex(scatters.size(), threads, [&](size_t k, size_t) {
    const Scatter& job = scatters[k];
    const VectI& support = *job.support;
    const int32_t n = UsableCount(support);
    for (int32_t s = 1; s <= n; ++s)
      job.local[static_cast<size_t>(support[static_cast<size_t>(s)])] = job.place;
  });

  const std::vector<const int32_t*> rowLocals(locals.begin(), locals.begin() + nX);
  const std::vector<const int32_t*> colLocals(locals.begin() + nX, locals.end());
  const std::vector<const VectI*> rowLists(lists.begin(), lists.begin() + nX);
  const std::vector<const VectI*> colLists(lists.begin() + nX, lists.end());
  auto allHeld = [&](const VectI& ids) {
    for (int32_t k = 1; k <= UsableCount(ids); ++k)
      if (UsableCount(AtomById(atoms, ids[static_cast<size_t>(k)]).Support) == 0) return false;
    return true;
  };
  const SideCombinations rows = CombineSide(rowLocals, rowLists, allHeld(*rowLists[0]), rowRanges);
  const SideCombinations cols = CombineSide(colLocals, colLists, allHeld(*colLists[0]), rowRanges);
  const int32_t* rowOf = rows.ofRow.get();
  const int32_t* colOf = cols.ofRow.get();

  // A column's header is that of the first combination in full combination
  // order (row combination first): the first row combination it meets.
  // Each range of rows marks its own lists while they are small, then the
  // lists are joined; larger ones are shared.
  const size_t parts = rowRanges.parts;
  const size_t rowCombos = rows.atomIds.size(), colCombos = cols.atomIds.size();
  constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
  std::vector<char> rowUsed;
  std::vector<int32_t> firstRowOfCol;
  if (parts > 1 && (rowCombos + colCombos) * parts <= kScratchCells) {
    std::vector<std::vector<char>> rowUsedIn(parts);
    std::vector<std::vector<int32_t>> firstRowOfColIn(parts);
    ForRanges(rowRanges, [&](size_t part, size_t begin, size_t end) {
      std::vector<char>& used = rowUsedIn[part];
      std::vector<int32_t>& firsts = firstRowOfColIn[part];
      used.assign(rowCombos, 0);
      firsts.assign(colCombos, kNever);
      for (size_t r = begin; r < end; ++r) {
        const int32_t rc = rowOf[r], cc = colOf[r];
        if (rc < 0 || cc < 0) continue;
        used[static_cast<size_t>(rc)] = 1;
        int32_t& first = firsts[static_cast<size_t>(cc)];
        first = std::min(first, rc);
      }
    });
    rowUsed = std::move(rowUsedIn[0]);
    firstRowOfCol = std::move(firstRowOfColIn[0]);
    for (size_t part = 1; part < parts; ++part) {
      for (size_t c = 0; c < rowCombos; ++c) rowUsed[c] |= rowUsedIn[part][c];
      for (size_t c = 0; c < colCombos; ++c)
        firstRowOfCol[c] = std::min(firstRowOfCol[c], firstRowOfColIn[part][c]);
    }
  } else {
    rowUsed.assign(rowCombos, 0);
    firstRowOfCol.assign(colCombos, kNever);
    ForRanges(rowRanges, [&](size_t, size_t begin, size_t end) {
      for (size_t r = begin; r < end; ++r) {
        const int32_t rc = rowOf[r], cc = colOf[r];
        if (rc < 0 || cc < 0) continue;
        std::atomic_ref<char> used(rowUsed[static_cast<size_t>(rc)]);
        if (!used.load(std::memory_order_relaxed)) used.store(1, std::memory_order_relaxed);
        std::atomic_ref<int32_t> first(firstRowOfCol[static_cast<size_t>(cc)]);
        int32_t now = first.load(std::memory_order_relaxed);
        while (rc < now && !first.compare_exchange_weak(now, rc, std::memory_order_relaxed)) {
        }
      }
    });
  }
  auto keyOf = [&](const std::vector<int32_t>& ids) {
    std::string key;
    for (int32_t id : ids) key += KeyPart(AtomById(atoms, id));
    return key;
  };
  // Only combinations of both sides that occur together become categories.
  std::vector<int32_t> rowIndex(rowCombos, -1), colIndex(colCombos, -1);
  std::vector<std::string> rowTexts, colTexts;
  std::vector<int32_t> rowOrder, colOrder;
  for (size_t c = 0; c < rowCombos; ++c)
    if (rowUsed[c]) {
      rowIndex[c] = static_cast<int32_t>(rowTexts.size());
      rowTexts.push_back(keyOf(rows.atomIds[c]));
    }
  rowOrder.resize(rowTexts.size());
  std::iota(rowOrder.begin(), rowOrder.end(), 0);
  std::vector<int32_t> colComboOf;
  for (size_t c = 0; c < colCombos; ++c)
    if (firstRowOfCol[c] != kNever) {
      colIndex[c] = static_cast<int32_t>(colTexts.size());
      colTexts.push_back(keyOf(cols.atomIds[c]));
      colComboOf.push_back(static_cast<int32_t>(c));
    }
  colOrder.resize(colTexts.size());
  std::iota(colOrder.begin(), colOrder.end(), 0);
  std::stable_sort(colOrder.begin(), colOrder.end(), [&](int32_t a, int32_t b) {
    return firstRowOfCol[static_cast<size_t>(colComboOf[static_cast<size_t>(a)])] <
           firstRowOfCol[static_cast<size_t>(colComboOf[static_cast<size_t>(b)])];
  });

  ContingencyTable table;
  const std::vector<int32_t> rowGroup = GroupKeys(rowTexts, rowOrder, collator, table.RowKeys);
  const std::vector<int32_t> colGroup = GroupKeys(colTexts, colOrder, collator, table.ColKeys);
  table.TcNumRows = static_cast<int32_t>(table.RowKeys.size());
  table.TcNumCols = static_cast<int32_t>(table.ColKeys.size());
  CheckSize(table.TcNumRows, table.TcNumCols);
  // The category of each combination: -1 where it is no category.
  std::vector<int32_t> rowCategory(rowCombos, -1), colCategory(colCombos, -1);
  for (size_t c = 0; c < rowCombos; ++c)
    if (rowIndex[c] >= 0) rowCategory[c] = rowGroup[static_cast<size_t>(rowIndex[c])];
  for (size_t c = 0; c < colCombos; ++c)
    if (colIndex[c] >= 0) colCategory[c] = colGroup[static_cast<size_t>(colIndex[c])];

  const auto height = static_cast<size_t>(table.TcNumRows);
  const auto width = static_cast<size_t>(table.TcNumCols);
  const size_t cellCount = height * width;
  // The cell of row r: row category i and column category j, or false.
  auto cellOf = [&](size_t r, size_t& i, size_t& j) {
    const int32_t rc = rowOf[r], cc = colOf[r];
    if (rc < 0 || cc < 0) return false;
    const int32_t ci = rowCategory[static_cast<size_t>(rc)], cj = colCategory[static_cast<size_t>(cc)];
    if (ci < 0 || cj < 0) return false;
    i = static_cast<size_t>(ci);
    j = static_cast<size_t>(cj);
    return true;
  };
  // The count matrix, one line per row category, each made, filled and
  // summed by one thread.
  table.TcCounts.resize(height + 1);
  table.TcCounts[0].assign(width + 1, 0);
  const Ranges lineRanges{height, std::max<size_t>(1, std::min(parts * 4, height))};
  auto fillLines = [&](const int64_t* cells) {
    ForRanges(lineRanges, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        VectR& line = table.TcCounts[i + 1];
        line.assign(width + 1, 0);
        for (size_t j = 0; j < width; ++j) line[j + 1] = static_cast<double>(cells[i * width + j]);
      }
    });
  };
  if (parts == 1 || cellCount * parts <= kScratchCells) {
    // Few cells: each range of rows counts into cells of its own.
    std::vector<std::vector<int64_t>> cellsIn(parts);
    ForRanges(rowRanges, [&](size_t part, size_t begin, size_t end) {
      std::vector<int64_t>& cells = cellsIn[part];
      cells.assign(cellCount, 0);
      size_t i = 0, j = 0;
      for (size_t r = begin; r < end; ++r)
        if (cellOf(r, i, j)) ++cells[i * width + j];
    });
    ForRanges(Ranges{cellCount, parts}, [&](size_t, size_t begin, size_t end) {
      for (size_t part = 1; part < parts; ++part)
        for (size_t c = begin; c < end; ++c) cellsIn[0][c] += cellsIn[part][c];
    });
    fillLines(cellsIn[0].data());
  } else if (height * parts <= kScratchCells) {
    // Many cells: the rows are sorted by row category (counted per range,
    // then placed), and each line of the matrix is counted by one thread
    // from its own rows' column categories.
    std::vector<std::vector<int64_t>> placeIn(parts);
    ForRanges(rowRanges, [&](size_t part, size_t begin, size_t end) {
      std::vector<int64_t>& place = placeIn[part];
      place.assign(height, 0);
      size_t i = 0, j = 0;
      for (size_t r = begin; r < end; ++r)
        if (cellOf(r, i, j)) ++place[i];
    });
    std::vector<int64_t> lineStart(height + 1, 0);
    int64_t next = 0;
    for (size_t i = 0; i < height; ++i) {
      lineStart[i] = next;
      for (size_t part = 0; part < parts; ++part) {
        const int64_t here = placeIn[part][i];
        placeIn[part][i] = next;
        next += here;
      }
    }
    lineStart[height] = next;
    std::unique_ptr<int32_t[]> colsByLine(new int32_t[static_cast<size_t>(next)]);
    ForRanges(rowRanges, [&](size_t part, size_t begin, size_t end) {
      std::vector<int64_t>& place = placeIn[part];
      size_t i = 0, j = 0;
      for (size_t r = begin; r < end; ++r)
        if (cellOf(r, i, j)) colsByLine[static_cast<size_t>(place[i]++)] = static_cast<int32_t>(j);
    });
    ForRanges(lineRanges, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        VectR& line = table.TcCounts[i + 1];
        line.assign(width + 1, 0);
        for (int64_t k = lineStart[i]; k < lineStart[i + 1]; ++k)
          ++line[static_cast<size_t>(colsByLine[k]) + 1];
      }
    });
  } else {
    std::vector<int64_t> shared(cellCount, 0);
    ForRanges(rowRanges, [&](size_t, size_t begin, size_t end) {
      size_t i = 0, j = 0;
      for (size_t r = begin; r < end; ++r)
        if (cellOf(r, i, j))
          std::atomic_ref<int64_t>(shared[i * width + j]).fetch_add(1, std::memory_order_relaxed);
    });
    fillLines(shared.data());
  }
  // Totals: the counts are whole numbers, so any order of adding gives them exactly.
  ForRanges(lineRanges, [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      VectR& line = table.TcCounts[i + 1];
      double total = 0;
      for (size_t j = 1; j <= width; ++j) total += line[j];
      line[0] = total;
    }
  });
  ForRanges(Ranges{width, std::max<size_t>(1, std::min(parts, width))},
            [&](size_t, size_t begin, size_t end) {
              VectR& totals = table.TcCounts[0];
              for (size_t i = 1; i <= height; ++i) {
                const VectR& line = table.TcCounts[i];
                for (size_t j = begin; j < end; ++j) totals[j + 1] += line[j + 1];
              }
            });
  for (size_t i = 1; i <= height; ++i) table.TcCounts[0][0] += table.TcCounts[i][0];
  table.Picture = DrawingOf(atoms, locals, lists, positions, nodeFieldNames, rowRanges.count, parts);
  return table;
}

ContingencyTable TableFromCombinationCounts(const std::vector<CombinationCount>& combinations,
                                            int32_t rowVarCount, const TCAtoms& atoms,
                                            const TextCollator& collator) {
  const auto split = static_cast<size_t>(rowVarCount);
  // A variable's atoms stand in its list in id order, so ordering the
  // combinations by their ids is the lexicographic order of the product
  // that CountTable numbers them in.
  std::map<std::vector<int32_t>, int32_t> rowNumber;
  std::map<std::vector<int32_t>, int32_t> firstRowOfCol;
  for (const CombinationCount& combination : combinations) {
    if (combination.atomIds.size() <= split || split == 0)
      throw VornError("A table needs at least one row and one column variable.");
    rowNumber.emplace(
        std::vector<int32_t>(combination.atomIds.begin(), combination.atomIds.begin() + rowVarCount), 0);
  }
  int32_t next = 0;
  for (auto& [ids, number] : rowNumber) number = next++;
  std::vector<std::pair<std::vector<int32_t>, int32_t>> keyed;  // row part's number, column part
  keyed.reserve(combinations.size());
  for (const CombinationCount& combination : combinations) {
    const std::vector<int32_t> rowIds(combination.atomIds.begin(), combination.atomIds.begin() + rowVarCount);
    const std::vector<int32_t> colIds(combination.atomIds.begin() + rowVarCount, combination.atomIds.end());
    const int32_t row = rowNumber.at(rowIds);
    auto [at, fresh] = firstRowOfCol.try_emplace(colIds, row);
    if (!fresh) at->second = std::min(at->second, row);
  }
  auto keyOf = [&](const std::vector<int32_t>& ids) {
    std::string key;
    for (int32_t id : ids) key += KeyPart(AtomById(atoms, id));
    return key;
  };
  std::vector<std::string> rowTexts, colTexts;
  for (const auto& [ids, number] : rowNumber) rowTexts.push_back(keyOf(ids));
  std::vector<int32_t> rowOrder(rowTexts.size());
  std::iota(rowOrder.begin(), rowOrder.end(), 0);
  // Columns are met in the order of the first row combination that holds
  // them, ties in their own combination order (as CountTable meets them).
  std::map<std::vector<int32_t>, int32_t> colNumber;
  std::vector<int32_t> firsts;
  for (const auto& [ids, first] : firstRowOfCol) {
    colNumber.emplace(ids, static_cast<int32_t>(colTexts.size()));
    colTexts.push_back(keyOf(ids));
    firsts.push_back(first);
  }
  std::vector<int32_t> colOrder(colTexts.size());
  std::iota(colOrder.begin(), colOrder.end(), 0);
  std::stable_sort(colOrder.begin(), colOrder.end(), [&](int32_t a, int32_t b) {
    return firsts[static_cast<size_t>(a)] < firsts[static_cast<size_t>(b)];
  });

  ContingencyTable table;
  const std::vector<int32_t> rowGroup = GroupKeys(rowTexts, rowOrder, collator, table.RowKeys);
  const std::vector<int32_t> colGroup = GroupKeys(colTexts, colOrder, collator, table.ColKeys);
  table.TcNumRows = static_cast<int32_t>(table.RowKeys.size());
  table.TcNumCols = static_cast<int32_t>(table.ColKeys.size());
  CheckSize(table.TcNumRows, table.TcNumCols);
  table.TcCounts.assign(static_cast<size_t>(table.TcNumRows) + 1,
                        VectR(static_cast<size_t>(table.TcNumCols) + 1, 0));
  for (const CombinationCount& combination : combinations) {
    const std::vector<int32_t> rowIds(combination.atomIds.begin(), combination.atomIds.begin() + rowVarCount);
    const std::vector<int32_t> colIds(combination.atomIds.begin() + rowVarCount, combination.atomIds.end());
    const auto i = static_cast<size_t>(rowGroup[static_cast<size_t>(rowNumber.at(rowIds))]);
    const auto j = static_cast<size_t>(colGroup[static_cast<size_t>(colNumber.at(colIds))]);
    table.TcCounts[i + 1][j + 1] += static_cast<double>(combination.count);
  }
  AddTotals(table.TcCounts, table.TcNumRows, table.TcNumCols);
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

void NeedTable(const ContingencyState& tables) {
  if (!tables.Table) throw VornError("No table has been built yet: press See Table first.");
}

void NeedCurrentTable(const ContingencyState& tables, const TableVersions& versions) {
  NeedTable(tables);
  RequireSameRows(versions, tables.TableBuiltOn, "The contingency table", "See Table");
}

std::string OldTableNote(const ContingencyState& tables, const TableVersions& versions) {
  if (!tables.Table || versions.SameRows(tables.TableBuiltOn)) return {};
  return versions.OldNote(versions.LastWithSameRows(tables.TableBuiltOn), "See Table");
}

std::string OldTestNote(const ContingencyState& tables, const TableVersions& versions) {
  if (tables.TestBuiltOn == 0 || versions.SameRows(tables.TestBuiltOn)) return {};
  // The test of an older table is redone on a new one, built first when
  // the table on its tab is old too.
  const bool tableCurrent = tables.Table && versions.SameRows(tables.TableBuiltOn);
  return versions.OldNote(versions.LastWithSameRows(tables.TestBuiltOn),
                          tableCurrent ? "CHI2 Test" : "See Table, then CHI2 Test");
}

}  // namespace vorn
