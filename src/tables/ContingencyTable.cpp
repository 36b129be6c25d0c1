#include "tables/ContingencyTable.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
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

// The table's row and column keys from the texts of its combinations, in
// the given orders, merged where the collator takes them as one; rowGroup and
// colGroup give each text's category.
void KeyTable(const std::vector<std::string>& rowTexts, const std::vector<int32_t>& rowOrder,
              const std::vector<std::string>& colTexts, const std::vector<int32_t>& colOrder,
              const TextCollator& collator, ContingencyTable& table, std::vector<int32_t>& rowGroup,
              std::vector<int32_t>& colGroup) {
  rowGroup = GroupKeys(rowTexts, rowOrder, collator, table.RowKeys);
  colGroup = GroupKeys(colTexts, colOrder, collator, table.ColKeys);
  table.TcNumRows = static_cast<int32_t>(table.RowKeys.size());
  table.TcNumCols = static_cast<int32_t>(table.ColKeys.size());
  CheckSize(table.TcNumRows, table.TcNumCols);
}

// Scratch held once per range of rows is kept below this many cells in all;
// past it the ranges share one copy.
constexpr size_t kScratchCells = size_t{1} << 24;

// A per-row array that is not cleared when made: the passes over the rows
// write every slot, each on the thread of its range, which also puts the
// pages on that thread's memory.
using RowArray = std::unique_ptr<int32_t[]>;

// A large array written at scattered places (rows placed by line): on huge
// pages where the system grants them, since thousands of places written in
// turn would each need a page of their own in the address cache. Not
// cleared when made.
struct ScatteredArray {
  struct Free {
    void operator()(int32_t* p) const { std::free(p); }
  };
  std::unique_ptr<int32_t[], Free> data;

  explicit ScatteredArray(size_t count) {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes =
        std::max<size_t>(kHugePage, (count * sizeof(int32_t) + kHugePage - 1) / kHugePage * kHugePage);
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (!memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint only: plain pages work the same
#endif
    data.reset(static_cast<int32_t*>(memory));
  }
};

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

// The key text of a side's combination, by its number.
using KeyOfCombination = std::function<std::string(size_t)>;

// The table of the rows' cells. cells(pass, thread, begin, end, f) calls
// f(rowCombination, colCombination) for every row of [begin, end) of
// rowRanges.count, on thread `thread` (below rowRanges.parts, one range at
// a time on each); -1 stands for no combination of that side. The numbers
// are below rowCombos and colCombos and their order is the lexicographic
// order of their atoms' places, so any such numbering gives the same table.
// Pass 0 is the first pass over the rows, passes 1 and 2 see the same rows
// again.
// runs.Wanted() asks for the runs of rows of each row combination, if the
// matrix is counted line by line: runs(thread, rowCombination,
// colCombinations, count) is then called once per row combination that
// occurs, on one of rowRanges.parts threads, and *ranRunsOut is set.
struct NoRuns {
  bool Wanted() const { return false; }
  void operator()(size_t, int32_t, const int32_t*, size_t) const {}
};

template <class Cells, class Runs = NoRuns>
ContingencyTable TableOfCells(const Ranges& rowRanges, size_t rowCombos, size_t colCombos,
                              const KeyOfCombination& rowKeyOf, const KeyOfCombination& colKeyOf,
                              const TextCollator& collator, const Cells& cells, const Runs& runs = {},
                              bool* ranRunsOut = nullptr) {
  bool ranRuns = false;
  // A column's header is that of the first combination in full combination
  // order (row combination first): the first row combination it meets.
  // Each range of rows marks its own lists while they are small, then the
  // lists are joined; larger ones are shared. The ranges' own lists count
  // the rows of each row combination, which places the rows by line below.
  const size_t parts = rowRanges.parts;
  // The rows go in more ranges than threads, each taken by the next thread
  // that is free, so that a thread held up by other work on the machine
  // delays a pass by less than a whole share. What a range counts goes to its
  // thread's lists where a sum or a least value is all that is kept.
  const Ranges pieces{rowRanges.count,
                      std::max(parts, std::min(parts * 4, std::max<size_t>(1, rowRanges.count >> 14)))};
  auto forPieces = [&](const auto& body) {
    ForEachIndex(pieces.parts, parts, [&](size_t piece, size_t thread) {
      body(piece, thread, pieces.Begin(piece), pieces.Begin(piece + 1));
    });
  };
  constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
  std::vector<char> rowUsed;
  std::vector<int32_t> firstRowOfCol;
  std::vector<std::vector<uint32_t>> rowRowsIn;  // empty: the lists were shared
  if ((rowCombos + colCombos) * pieces.parts <= kScratchCells) {
    rowRowsIn.resize(pieces.parts);
    std::vector<std::vector<int32_t>> firstRowOfColIn(parts);
    forPieces([&](size_t piece, size_t thread, size_t begin, size_t end) {
      std::vector<uint32_t>& held = rowRowsIn[piece];
      std::vector<int32_t>& firsts = firstRowOfColIn[thread];
      held.assign(rowCombos, 0);
      if (firsts.empty()) firsts.assign(colCombos, kNever);
      uint32_t* heldOf = held.data();
      int32_t* firstOf = firsts.data();
      cells(0, thread, begin, end, [&](int32_t rc, int32_t cc) {
        if (rc < 0 || cc < 0) return;
        ++heldOf[rc];
        int32_t& first = firstOf[cc];
        first = std::min(first, rc);
      });
    });
    rowUsed.assign(rowCombos, 0);
    firstRowOfCol.assign(colCombos, kNever);
    for (const std::vector<uint32_t>& held : rowRowsIn)
      for (size_t c = 0; c < rowCombos; ++c) rowUsed[c] |= static_cast<char>(held[c] != 0);
    for (const std::vector<int32_t>& firsts : firstRowOfColIn)
      if (!firsts.empty())
        for (size_t c = 0; c < colCombos; ++c) firstRowOfCol[c] = std::min(firstRowOfCol[c], firsts[c]);
  } else {
    rowUsed.assign(rowCombos, 0);
    firstRowOfCol.assign(colCombos, kNever);
    forPieces([&](size_t, size_t thread, size_t begin, size_t end) {
      cells(0, thread, begin, end, [&](int32_t rc, int32_t cc) {
        if (rc < 0 || cc < 0) return;
        std::atomic_ref<char> used(rowUsed[static_cast<size_t>(rc)]);
        if (!used.load(std::memory_order_relaxed)) used.store(1, std::memory_order_relaxed);
        std::atomic_ref<int32_t> first(firstRowOfCol[static_cast<size_t>(cc)]);
        int32_t now = first.load(std::memory_order_relaxed);
        while (rc < now && !first.compare_exchange_weak(now, rc, std::memory_order_relaxed)) {
        }
      });
    });
  }
  // Only combinations of both sides that occur together become categories.
  std::vector<int32_t> rowIndex(rowCombos, -1), colIndex(colCombos, -1);
  std::vector<std::string> rowTexts, colTexts;
  std::vector<int32_t> rowOrder, colOrder;
  for (size_t c = 0; c < rowCombos; ++c)
    if (rowUsed[c]) {
      rowIndex[c] = static_cast<int32_t>(rowTexts.size());
      rowTexts.push_back(rowKeyOf(c));
    }
  rowOrder.resize(rowTexts.size());
  std::iota(rowOrder.begin(), rowOrder.end(), 0);
  std::vector<int32_t> colComboOf;
  for (size_t c = 0; c < colCombos; ++c)
    if (firstRowOfCol[c] != kNever) {
      colIndex[c] = static_cast<int32_t>(colTexts.size());
      colTexts.push_back(colKeyOf(c));
      colComboOf.push_back(static_cast<int32_t>(c));
    }
  colOrder.resize(colTexts.size());
  std::iota(colOrder.begin(), colOrder.end(), 0);
  std::stable_sort(colOrder.begin(), colOrder.end(), [&](int32_t a, int32_t b) {
    return firstRowOfCol[static_cast<size_t>(colComboOf[static_cast<size_t>(a)])] <
           firstRowOfCol[static_cast<size_t>(colComboOf[static_cast<size_t>(b)])];
  });

  ContingencyTable table;
  std::vector<int32_t> rowGroup, colGroup;
  KeyTable(rowTexts, rowOrder, colTexts, colOrder, collator, table, rowGroup, colGroup);
  // The category of each combination: -1 where it is no category.
  std::vector<int32_t> rowCategory(rowCombos, -1), colCategory(colCombos, -1);
  for (size_t c = 0; c < rowCombos; ++c)
    if (rowIndex[c] >= 0) rowCategory[c] = rowGroup[static_cast<size_t>(rowIndex[c])];
  for (size_t c = 0; c < colCombos; ++c)
    if (colIndex[c] >= 0) colCategory[c] = colGroup[static_cast<size_t>(colIndex[c])];

  const auto height = static_cast<size_t>(table.TcNumRows);
  const auto width = static_cast<size_t>(table.TcNumCols);
  const size_t cellCount = height * width;
  const int32_t* rowCategoryOf = rowCategory.data();
  const int32_t* colCategoryOf = colCategory.data();
  // The cell of a row's combinations: row category i and column category j,
  // or false.
  auto cellOf = [rowCategoryOf, colCategoryOf](int32_t rc, int32_t cc, size_t& i, size_t& j) {
    if (rc < 0 || cc < 0) return false;
    const int32_t ci = rowCategoryOf[rc], cj = colCategoryOf[cc];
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
  auto fillLines = [&](const int64_t* counts) {
    ForRanges(lineRanges, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        VectR& line = table.TcCounts[i + 1];
        line.assign(width + 1, 0);
        for (size_t j = 0; j < width; ++j) line[j + 1] = static_cast<double>(counts[i * width + j]);
      }
    });
  };
  bool totalsDone = false;
  if (parts == 1 || cellCount * parts <= kScratchCells) {
    // Few cells: each thread counts into cells of its own.
    std::vector<std::vector<int64_t>> cellsIn(parts);
    forPieces([&](size_t, size_t thread, size_t begin, size_t end) {
      std::vector<int64_t>& mine = cellsIn[thread];
      if (mine.empty()) mine.assign(cellCount, 0);
      int64_t* counts = mine.data();
      size_t i = 0, j = 0;
      cells(1, thread, begin, end, [&](int32_t rc, int32_t cc) {
        if (cellOf(rc, cc, i, j)) ++counts[i * width + j];
      });
    });
    std::vector<int64_t> summed(cellCount, 0);
    ForRanges(Ranges{cellCount, parts}, [&](size_t, size_t begin, size_t end) {
      for (const std::vector<int64_t>& mine : cellsIn)
        if (!mine.empty())
          for (size_t c = begin; c < end; ++c) summed[c] += mine[c];
    });
    fillLines(summed.data());
  } else if (height * parts <= kScratchCells) {
    // Many cells: the rows are sorted by line (counted per range, then
    // placed), and each line of the matrix is counted by one thread from its
    // own rows' column categories. When runs are wanted the rows are placed
    // by row combination (the combinations of a line next to each other)
    // with their column combinations, and each combination's rows are
    // handed to runs as well.
    const bool raw = runs.Wanted() && rowCombos * parts <= kScratchCells;
    std::vector<int32_t> slotOfCombo(rowCombos, -1);
    std::vector<int32_t> comboOfSlot;
    std::vector<size_t> lineFirstSlot(height + 1, 0);
    if (raw) {
      for (size_t c = 0; c < rowCombos; ++c)
        if (rowCategory[c] >= 0) comboOfSlot.push_back(static_cast<int32_t>(c));
      std::stable_sort(comboOfSlot.begin(), comboOfSlot.end(), [&](int32_t x, int32_t y) {
        return rowCategory[static_cast<size_t>(x)] < rowCategory[static_cast<size_t>(y)];
      });
      for (size_t slot = 0; slot < comboOfSlot.size(); ++slot) {
        slotOfCombo[static_cast<size_t>(comboOfSlot[slot])] = static_cast<int32_t>(slot);
        ++lineFirstSlot[static_cast<size_t>(rowCategory[static_cast<size_t>(comboOfSlot[slot])]) + 1];
      }
      for (size_t i = 0; i < height; ++i) lineFirstSlot[i + 1] += lineFirstSlot[i];
    } else {
      for (size_t c = 0; c < rowCombos; ++c) slotOfCombo[c] = rowCategory[c];
      for (size_t i = 0; i <= height; ++i) lineFirstSlot[i] = i;
    }
    const size_t slots = lineFirstSlot[height];
    const int32_t* slotOf = slotOfCombo.data();
    std::vector<std::vector<int64_t>> placeIn(pieces.parts);
    if (!rowRowsIn.empty()) {
      // Every row that has both combinations has a cell: the lists of the
      // first pass hold how many each range places in each slot.
      ForEachIndex(pieces.parts, rowCombos * pieces.parts > (size_t{1} << 20) ? parts : 1,
                   [&](size_t piece, size_t) {
                     std::vector<int64_t>& place = placeIn[piece];
                     place.assign(slots, 0);
                     const std::vector<uint32_t>& held = rowRowsIn[piece];
                     for (size_t c = 0; c < rowCombos; ++c)
                       if (held[c] != 0) place[static_cast<size_t>(slotOf[c])] += held[c];
                   });
    } else {
      forPieces([&](size_t piece, size_t thread, size_t begin, size_t end) {
        std::vector<int64_t>& place = placeIn[piece];
        place.assign(slots, 0);
        size_t i = 0, j = 0;
        cells(1, thread, begin, end, [&](int32_t rc, int32_t cc) {
          if (cellOf(rc, cc, i, j)) ++place[static_cast<size_t>(slotOf[rc])];
        });
      });
    }
    std::vector<int64_t> slotStart(slots + 1, 0);
    int64_t next = 0;
    for (size_t slot = 0; slot < slots; ++slot) {
      slotStart[slot] = next;
      for (std::vector<int64_t>& place : placeIn) {
        const int64_t here = place[slot];
        place[slot] = next;
        next += here;
      }
    }
    slotStart[slots] = next;
    const ScatteredArray placedRows(static_cast<size_t>(next));
    forPieces([&](size_t piece, size_t thread, size_t begin, size_t end) {
      int64_t* place = placeIn[piece].data();
      int32_t* placed = placedRows.data.get();
      size_t i = 0, j = 0;
      cells(2, thread, begin, end, [&](int32_t rc, int32_t cc) {
        if (cellOf(rc, cc, i, j)) placed[place[slotOf[rc]]++] = raw ? cc : static_cast<int32_t>(j);
      });
    });
    // Chunks of lines of about equal work (their rows and their width),
    // each line counted with its total; each thread adds up the column
    // totals of its lines while they are few.
    const auto lineStart = [&](size_t i) { return slotStart[lineFirstSlot[i]]; };
    const size_t chunks = std::max<size_t>(1, std::min(parts * 4, height));
    std::vector<size_t> chunkStart(chunks + 1, height);
    chunkStart[0] = 0;
    const auto work = [&](size_t i) { return lineStart(i) + static_cast<int64_t>(i * width); };
    const int64_t allWork = work(height);
    for (size_t c = 1, i = 0; c < chunks; ++c) {
      const int64_t target = allWork / static_cast<int64_t>(chunks) * static_cast<int64_t>(c);
      while (i < height && work(i) < target) ++i;
      chunkStart[c] = i;
    }
    const bool ownTotals = parts * width <= kScratchCells;
    std::vector<std::vector<int64_t>> colTotalsIn(ownTotals ? parts : 0);
    ForEachIndex(chunks, parts, [&](size_t c, size_t thread) {
      int64_t* colTotals = nullptr;
      if (ownTotals) {
        if (colTotalsIn[thread].empty()) colTotalsIn[thread].assign(width, 0);
        colTotals = colTotalsIn[thread].data();
      }
      const int32_t* placed = placedRows.data.get();
      for (size_t i = chunkStart[c]; i < chunkStart[c + 1]; ++i) {
        VectR& line = table.TcCounts[i + 1];
        line.assign(width + 1, 0);
        double* counts = line.data() + 1;
        for (size_t slot = lineFirstSlot[i]; slot < lineFirstSlot[i + 1]; ++slot) {
          const int64_t first = slotStart[slot], last = slotStart[slot + 1];
          if (raw) {
            for (int64_t k = first; k < last; ++k) {
              const int32_t j = colCategoryOf[placed[k]];
              ++counts[j];
              if (colTotals) ++colTotals[j];
            }
            runs(thread, comboOfSlot[slot], placed + first, static_cast<size_t>(last - first));
          } else {
            for (int64_t k = first; k < last; ++k) ++counts[placed[k]];
            if (colTotals)
              for (int64_t k = first; k < last; ++k) ++colTotals[placed[k]];
          }
        }
        line[0] = static_cast<double>(lineStart(i + 1) - lineStart(i));
      }
    });
    ranRuns = raw;
    if (ownTotals) {
      VectR& totals = table.TcCounts[0];
      for (const std::vector<int64_t>& mine : colTotalsIn)
        for (size_t j = 0; j < mine.size(); ++j) totals[j + 1] += static_cast<double>(mine[j]);
      totals[0] = static_cast<double>(next);
      totalsDone = true;
    }
  } else {
    std::vector<int64_t> shared(cellCount, 0);
    forPieces([&](size_t, size_t thread, size_t begin, size_t end) {
      size_t i = 0, j = 0;
      cells(1, thread, begin, end, [&](int32_t rc, int32_t cc) {
        if (cellOf(rc, cc, i, j))
          std::atomic_ref<int64_t>(shared[i * width + j]).fetch_add(1, std::memory_order_relaxed);
      });
    });
    fillLines(shared.data());
  }
  if (ranRunsOut) *ranRunsOut = ranRuns;
  if (totalsDone) return table;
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
  return table;
}

// A variable whose atoms are atoms of one field's supports still made from
// the field's codes: each row's place in the variable's list is read from
// its code, without making a support.
struct CodedVariable {
  const FieldSupports* field = nullptr;
  std::vector<int32_t> placeOfCode;  // -1: the code is no atom of the list
  int32_t places = 0;                // atoms in the list
};

// The variables at `positions` read from their codes; none when a
// variable's atoms are not each an atom of one field's supports, or the
// fields do not share one frame (then the supports are read).
std::vector<CodedVariable> CodedVariables(const TCAtoms& atoms, const TListConj& varAtomLists,
                                          const std::vector<int32_t>& positions) {
  std::vector<CodedVariable> variables;
  const RowFrame* frame = nullptr;
  for (int32_t pos : positions) {
    const VectI& ids = varAtomLists[static_cast<size_t>(pos)];
    const int32_t n = UsableCount(ids);
    if (n == 0) return {};
    std::vector<int32_t> placeOfLocal;
    const FieldSupports* field = PlacesInFieldSupports(
        static_cast<size_t>(n),
        [&](size_t k) -> const SharedVectI& { return AtomById(atoms, ids[k + 1]).Support; }, placeOfLocal);
    if (!field || (frame && field->Frame().get() != frame)) return {};
    frame = field->Frame().get();
    if (!frame->order && field->Codes().size < frame->rows) return {};
    CodedVariable variable;
    variable.field = field;
    variable.places = n;
    const std::vector<int32_t>& localOfCode = field->LocalOfCode();
    variable.placeOfCode.resize(localOfCode.size());
    for (size_t code = 0; code < localOfCode.size(); ++code)
      variable.placeOfCode[code] =
          localOfCode[code] < 0 ? -1 : placeOfLocal[static_cast<size_t>(localOfCode[code])];
    variables.push_back(std::move(variable));
  }
  return variables;
}

// The places of the rows in slots begin..end-1 of a frame (slot s is row
// number s + 1) into out: one loop per code width.
template <class Code>
void PlacesOfSlots(const Code* codes, const uint32_t* order, size_t begin, size_t end,
                   const int32_t* placeOfCode, int32_t* out) {
  if (order)
    for (size_t s = begin; s < end; ++s) *out++ = placeOfCode[codes[order[s]]];
  else
    for (size_t s = begin; s < end; ++s) *out++ = placeOfCode[codes[s]];
}

void PlacesOfSlots(const CodedVariable& variable, const uint32_t* order, size_t begin, size_t end,
                   int32_t* out) {
  variable.field->Codes().Visit(
      [&](const auto* codes) { PlacesOfSlots(codes, order, begin, end, variable.placeOfCode.data(), out); });
}

// A side's combinations numbered by their places in mixed radix (the first
// variable's place the most significant), which is their lexicographic
// order: every combination has its number, met or not.
struct MixedRadix {
  std::vector<int64_t> strides;  // per variable of the side
  int64_t size = 1;
};

MixedRadix RadixOf(const std::vector<CodedVariable>& variables, size_t first, size_t last) {
  MixedRadix radix;
  radix.strides.assign(last - first, 0);
  for (size_t v = last; v-- > first;) {
    radix.strides[v - first] = radix.size;
    // Past 2^40 the size stays there: no dense numbering goes that far.
    constexpr int64_t kFar = int64_t{1} << 40;
    radix.size = radix.size > kFar / variables[v].places ? kFar : radix.size * variables[v].places;
  }
  return radix;
}

// The combination of each row of a block from its variables' places: -1
// where one is missing.
void CombinationsOfBlock(const int32_t* const* places, const std::vector<int64_t>& strides, size_t rows,
                         int32_t* out) {
  std::fill(out, out + rows, 0);
  for (size_t v = 0; v < strides.size(); ++v) {
    const int32_t* place = places[v];
    const auto stride = static_cast<int32_t>(strides[v]);
    for (size_t r = 0; r < rows; ++r) out[r] = out[r] < 0 || place[r] < 0 ? -1 : out[r] + place[r] * stride;
  }
}

// The picture counted from the runs of rows of each row combination: the
// places of a row combination are its digits, those of a column
// combination read from tables made once, and each band's triple is a part
// fixed by the row combination plus a part read per column combination, so
// the counts a run touches lie close together.
class CodedRuns {
 public:
  CodedRuns(ParallelSetsCounter& picture, const std::vector<CodedVariable>& variables, size_t rowVarCount,
            const MixedRadix& rowRadix, const MixedRadix& colRadix)
      : picture_(picture), variables_(variables), split_(rowVarCount), rowRadix_(rowRadix) {
    // Column tables only while the column combinations are few.
    wanted_ = picture.OwnDense() && colRadix.size <= (int64_t{1} << 22);
    if (!wanted_) return;
    const size_t axes = variables.size();
    const auto colCombos = static_cast<size_t>(colRadix.size);
    auto digit = [&](size_t axis, size_t cc) {
      return static_cast<int64_t>(cc) / colRadix.strides[axis - split_] % variables[axis].places;
    };
    valueOf_.assign(axes - split_, std::vector<int32_t>(colCombos));
    for (size_t axis = split_; axis < axes; ++axis)
      for (size_t cc = 0; cc < colCombos; ++cc)
        valueOf_[axis - split_][cc] = static_cast<int32_t>(picture.ValueStart(axis) + digit(axis, cc));
    for (size_t k = 0; k + 1 < axes; ++k) {
      if (k + 1 < split_) continue;  // both axes of the row side: fixed by the row combination
      std::vector<int32_t>& part = tripleOf_.emplace_back(colCombos);
      for (size_t cc = 0; cc < colCombos; ++cc)
        part[cc] =
            static_cast<int32_t>((k >= split_ ? digit(k, cc) * picture.Rights(k) : 0) + digit(k + 1, cc));
    }
  }

  bool Wanted() const { return wanted_; }

  void operator()(size_t thread, int32_t rc, const int32_t* ccs, size_t n) const {
    int64_t* values = picture_.Values(thread);
    uint32_t* triples = picture_.Triples(thread);
    const size_t axes = variables_.size();
    auto digit = [&](size_t axis) { return int64_t{rc} / rowRadix_.strides[axis] % variables_[axis].places; };
    picture_.AddRows(thread, static_cast<int64_t>(n));
    for (size_t axis = 0; axis < split_; ++axis)
      values[picture_.ValueStart(axis) + static_cast<size_t>(digit(axis))] += static_cast<int64_t>(n);
    for (const std::vector<int32_t>& valueOf : valueOf_)
      for (size_t r = 0; r < n; ++r) ++values[valueOf[static_cast<size_t>(ccs[r])]];
    const int64_t first = digit(0);
    size_t mixed = 0;
    for (size_t k = 0; k + 1 < axes; ++k) {
      const int64_t lefts = picture_.Lefts(k), rights = picture_.Rights(k);
      const int64_t head = k == 0 ? 0 : first;
      if (k + 1 < split_) {
        triples[picture_.TripleStart(k) + static_cast<size_t>((head * lefts + digit(k)) * rights +
                                                              digit(k + 1))] += static_cast<uint32_t>(n);
        continue;
      }
      const int64_t fixed = (head * lefts + (k < split_ ? digit(k) : 0)) * rights;
      uint32_t* band = triples + picture_.TripleStart(k) + fixed;
      const int32_t* part = tripleOf_[mixed++].data();
      for (size_t r = 0; r < n; ++r) ++band[part[ccs[r]]];
    }
  }

 private:
  ParallelSetsCounter& picture_;
  const std::vector<CodedVariable>& variables_;
  size_t split_;
  const MixedRadix& rowRadix_;
  bool wanted_ = false;
  std::vector<std::vector<int32_t>> valueOf_;   // per column axis: by column combination
  std::vector<std::vector<int32_t>> tripleOf_;  // per band reaching the column side
};

// The table counted straight from the variables' codes, in passes over the
// frame's rows that hold no per-row array: each block of rows has its
// places read from the codes and its combinations of both sides made from
// them; the first pass also counts the picture.
ContingencyTable CountFromCodes(const TCAtoms& atoms, const TListConj& varAtomLists,
                                const std::vector<int32_t>& positions, size_t rowVarCount,
                                const std::vector<CodedVariable>& variables, const MixedRadix& rowRadix,
                                const MixedRadix& colRadix, const VectS& nodeFieldNames,
                                const TextCollator& collator, size_t threads) {
  const RowFrame& frame = *variables[0].field->Frame();
  const uint32_t* order = frame.order ? frame.order->data() : nullptr;
  const Ranges rowRanges{frame.rows, RowParts(frame.rows, threads)};
  std::vector<const VectI*> lists;
  for (int32_t pos : positions) lists.push_back(&varAtomLists[static_cast<size_t>(pos)]);
  ParallelSetsCounter picture(atoms, lists, positions, nodeFieldNames, rowRanges.parts);

  // The picture is counted in the first pass where the matrix is sure to be
  // counted range by range (it has few cells), else from the runs of rows of
  // each row combination if the matrix is counted line by line, else in a
  // pass of its own.
  const size_t parts = rowRanges.parts;
  const auto rowCombos = static_cast<size_t>(rowRadix.size);
  const auto colCombos = static_cast<size_t>(colRadix.size);
  const bool pictureFirst =
      parts == 1 || !picture.OwnDense() || rowCombos * colCombos <= kScratchCells / parts;
  bool addPicture = pictureFirst;
  const size_t count = variables.size();
  auto cells = [&](int pass, size_t thread, size_t begin, size_t end, const auto& f) {
    constexpr size_t kBlock = 2048;
    std::vector<int32_t> scratch((count + 2) * kBlock);
    std::vector<const int32_t*> places(count);
    for (size_t v = 0; v < count; ++v) places[v] = scratch.data() + v * kBlock;
    int32_t* rowOf = scratch.data() + count * kBlock;
    int32_t* colOf = rowOf + kBlock;
    for (size_t at = begin; at < end; at += kBlock) {
      const size_t rows = std::min(kBlock, end - at);
      for (size_t v = 0; v < count; ++v)
        PlacesOfSlots(variables[v], order, at, at + rows, scratch.data() + v * kBlock);
      if (pass == 0 && addPicture) picture.Add(thread, places.data(), 0, rows);
      CombinationsOfBlock(places.data(), rowRadix.strides, rows, rowOf);
      CombinationsOfBlock(places.data() + rowVarCount, colRadix.strides, rows, colOf);
      for (size_t r = 0; r < rows; ++r) f(rowOf[r], colOf[r]);
    }
  };
  // A combination's key from its number, read digit by digit.
  auto keyOf = [&](size_t first, size_t last, const MixedRadix& radix) {
    return [&atoms, &lists, &variables, first, last, strides = radix.strides](size_t number) {
      std::string key;
      for (size_t v = first; v < last; ++v) {
        const int64_t place = static_cast<int64_t>(number) / strides[v - first] % variables[v].places;
        key += KeyPart(AtomById(atoms, (*lists[v])[static_cast<size_t>(place) + 1]));
      }
      return key;
    };
  };
  CodedRuns runs(picture, variables, rowVarCount, rowRadix, colRadix);
  bool ranRuns = false;
  ContingencyTable table =
      pictureFirst || !runs.Wanted()
          ? TableOfCells(rowRanges, rowCombos, colCombos, keyOf(0, rowVarCount, rowRadix),
                         keyOf(rowVarCount, count, colRadix), collator, cells)
          : TableOfCells(rowRanges, rowCombos, colCombos, keyOf(0, rowVarCount, rowRadix),
                         keyOf(rowVarCount, count, colRadix), collator, cells, runs, &ranRuns);
  if (!pictureFirst && !ranRuns) {
    addPicture = true;
    ForRanges(rowRanges, [&](size_t part, size_t begin, size_t end) {
      cells(0, part, begin, end, [](int32_t, int32_t) {});
    });
  }
  table.Picture = picture.Take();
  return table;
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
  for (int32_t pos : positions) {
    if (pos < 1 || static_cast<size_t>(pos) >= varAtomLists.size())
      throw VornError("Variable " + std::to_string(pos) + " is not a node field; choose the fields again.");
    const VectI& ids = varAtomLists[static_cast<size_t>(pos)];
    for (int32_t k = 1; k <= UsableCount(ids); ++k) AtomById(atoms, ids[static_cast<size_t>(k)]);
  }
  const auto split = static_cast<size_t>(nX);

  // Variables whose supports are still to be made from their fields' codes
  // are counted from the codes. While each side's combinations can be
  // numbered densely, no per-row array is made at all; past that each
  // variable's places are read from the codes into one.
  const std::vector<CodedVariable> coded = CodedVariables(atoms, varAtomLists, positions);
  if (!coded.empty()) {
    const size_t frameRows = coded[0].field->Frame()->rows;
    const MixedRadix rowRadix = RadixOf(coded, 0, split);
    const MixedRadix colRadix = RadixOf(coded, split, coded.size());
    const int64_t denseLimit = std::max<int64_t>(int64_t{1} << 20, static_cast<int64_t>(frameRows));
    if (rowRadix.size <= denseLimit && colRadix.size <= denseLimit)
      return CountFromCodes(atoms, varAtomLists, positions, split, coded, rowRadix, colRadix, nodeFieldNames,
                            collator, threads);
  }

  // Every row's atom of each variable, as its place in the variable's list:
  // from the codes, or read from the supports (the rows the atoms were
  // built over, whatever the working table became since).
  Ranges rowRanges{0, 1};
  std::map<int32_t, RowArray> localOf;
  std::vector<const int32_t*> locals;
  std::vector<const VectI*> lists;
  if (!coded.empty()) {
    const RowFrame& frame = *coded[0].field->Frame();
    const uint32_t* order = frame.order ? frame.order->data() : nullptr;
    rowRanges = Ranges{frame.rows, RowParts(frame.rows, threads)};
    for (size_t v = 0; v < positions.size(); ++v) {
      auto [it, isNew] = localOf.try_emplace(positions[v]);
      if (isNew) {
        it->second.reset(new int32_t[rowRanges.count]);
        int32_t* local = it->second.get();
        ForRanges(rowRanges, [&](size_t, size_t begin, size_t end) {
          PlacesOfSlots(coded[v], order, begin, end, local + begin);
        });
      }
      locals.push_back(it->second.get());
      lists.push_back(&varAtomLists[static_cast<size_t>(positions[v])]);
    }
  } else {
    // Supports still to be made are made here on every core, not one field
    // after another as the loops below first read them.
    MakeSupports(atoms);
    int32_t lastRow = 0;
    for (int32_t a = 1; a <= UsableCount(atoms); ++a) {
      const VectI& support = atoms[static_cast<size_t>(a)].Support;
      const int32_t n = UsableCount(support);
      if (n > 0) lastRow = std::max(lastRow, support[static_cast<size_t>(n)]);
    }
    rowRanges = Ranges{static_cast<size_t>(lastRow) + 1, RowParts(static_cast<size_t>(lastRow) + 1, threads)};
    std::vector<int32_t*> fresh;
    // (variable's array, place in its list, support): one piece of work each.
    struct Scatter {
      int32_t* local;
      int32_t place;
      const VectI* support;
    };
    std::vector<Scatter> scatters;
    for (int32_t pos : positions) {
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
  }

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
  auto keyOf = [&atoms](const std::vector<std::vector<int32_t>>& combinations) {
    return [&atoms, list = &combinations](size_t c) {
      std::string key;
      for (int32_t id : (*list)[c]) key += KeyPart(AtomById(atoms, id));
      return key;
    };
  };
  ContingencyTable table =
      TableOfCells(rowRanges, rows.atomIds.size(), cols.atomIds.size(), keyOf(rows.atomIds),
                   keyOf(cols.atomIds), collator, [&](int, size_t, size_t begin, size_t end, const auto& f) {
                     for (size_t r = begin; r < end; ++r) f(rowOf[r], colOf[r]);
                   });
  table.Picture =
      DrawingOf(atoms, locals, lists, positions, nodeFieldNames, rowRanges.count, rowRanges.parts);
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
  std::vector<int32_t> rowGroup, colGroup;
  KeyTable(rowTexts, rowOrder, colTexts, colOrder, collator, table, rowGroup, colGroup);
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
