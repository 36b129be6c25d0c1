#include "graph/Atoms.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Errors.h"
#include "core/Parallel.h"
#include "core/Progress.h"

namespace vorn {

namespace {

// Below this many cells a single thread is faster than starting others.
constexpr size_t kParallelCells = size_t{1} << 18;

constexpr int32_t kNoAtom = -1;

// What the first pass learns about one node field.
struct FieldScan {
  CodeColumn codes{nullptr, 0, 4};     // the column's codes in load order
  std::vector<int32_t> count;          // per code: rows holding it
  std::vector<uint32_t> firstSeen;     // per code: scan position of its first row
  std::vector<uint32_t> codesInOrder;  // codes in order of first appearance
  std::vector<int32_t> atomOfCode;     // per code: 0-based atom index, or kNoAtom
};

// The loops of both passes, once per code width. Everything they touch is
// handed in as a plain pointer: reached through a lambda's captures, the
// pointers were read again after every store, which made them twice as slow.

// Pass 1 over one field: rows per code, and where each code is first met.
template <class Code>
void CountCodes(const Code* codes, const uint32_t* phys, size_t n, FieldScan& s) {
  int32_t* count = s.count.data();
  uint32_t* firstSeen = s.firstSeen.data();
  for (size_t i = 0; i < n; ++i) {
    const uint32_t code = codes[phys ? phys[i] : i];
    if (count[code]++ == 0) {
      firstSeen[code] = static_cast<uint32_t>(i);
      s.codesInOrder.push_back(code);
    }
  }
}

// Pass 2 over one field: each scanned row number into its atom's support.
template <class Code>
void FillSupports(const Code* codes, const uint32_t* phys, size_t n, const int32_t* rowNumbers,
                  VectI* const* support) {
  for (size_t i = 0; i < n; ++i) support[codes[phys ? phys[i] : i]]->push_back(rowNumbers[i]);
}

}  // namespace

TCAtomList BuildAtoms(const WorkTable& table, const NodeFieldChoice& choice, const VectI& rows,
                      StepProgress* progress) {
  const VectS& names = choice.names;
  const VectI& indices = choice.indices;
  const int32_t fieldCount = UsableCount(indices);
  const int32_t rowCount = UsableCount(rows);
  if (fieldCount == 0 || rowCount == 0) return {};

  for (int32_t j = 1; j <= fieldCount; ++j) {
    const int32_t col = indices[static_cast<size_t>(j)];
    if (col < 0 || col >= table.FieldCount())
      throw VornError("Node field " + std::to_string(j) + " names column " + std::to_string(col) +
                      ", but the table has only " + std::to_string(table.FieldCount()) + " columns.");
  }
  if (UsableCount(names) < fieldCount)
    throw VornError("There are " + std::to_string(fieldCount) + " node fields but only " +
                    std::to_string(CountOf(names)) + " field names.");

  // The physical row of each scanned row number; none needed when the scan is
  // the table in load order, which is what node creation asks for.
  bool identity = table.InLoadOrder();
  for (int32_t i = 1; i <= rowCount && identity; ++i) identity = rows[static_cast<size_t>(i)] == i;
  std::vector<uint32_t> physical;
  if (!identity) {
    physical.resize(static_cast<size_t>(rowCount));
    for (int32_t i = 1; i <= rowCount; ++i) {
      const int32_t r = rows[static_cast<size_t>(i)];
      if (r < 1 || r > table.RowCount())
        throw VornError("Row number " + std::to_string(r) + " is outside the table's rows 1.." +
                        std::to_string(table.RowCount()) + ".");
      physical[static_cast<size_t>(i - 1)] = table.PhysicalRow(r);
    }
  } else if (rowCount > table.RowCount()) {
    throw VornError("Row number " + std::to_string(rowCount) + " is outside the table's rows 1.." +
                    std::to_string(table.RowCount()) + ".");
  }
  const uint32_t* phys = identity ? nullptr : physical.data();
  const size_t n = static_cast<size_t>(rowCount);
  const bool parallel = n * static_cast<size_t>(fieldCount) >= kParallelCells;

  // Pass 1, field by field: how many rows hold each code, and where each code
  // is first met.
  std::vector<FieldScan> scans(static_cast<size_t>(fieldCount));
  // Two passes over each field: Cancel is heard between fields.
  SetStage(progress, "Creating the nodes", 2 * scans.size());
  ForEachIndex(scans.size(), parallel ? HardwareThreads() : 1, [&](size_t f, size_t) {
    CheckStop(progress);
    FieldScan& s = scans[f];
    const int col = indices[f + 1];
    s.codes = table.PhysicalCodes(col);
    const size_t distinct = table.Distinct(col).size();
    s.count.assign(distinct, 0);
    s.firstSeen.resize(distinct);
    s.codes.Visit([&](const auto* codes) { CountCodes(codes, phys, n, s); });
    s.atomOfCode.assign(distinct, kNoAtom);
    AdvanceProgress(progress, 1);
  });
  CheckStop(progress);

  // Atom numbers: order of first appearance, rows first, then node fields in
  // column order within a row. Merge the fields' first-appearance lists.
  size_t atomCount = 0;
  for (const FieldScan& s : scans) atomCount += s.codesInOrder.size();
  using Head = std::tuple<uint32_t, int32_t, size_t>;  // (first row, field, position in its list)
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  for (int32_t f = 0; f < fieldCount; ++f) {
    const FieldScan& s = scans[static_cast<size_t>(f)];
    if (!s.codesInOrder.empty()) heads.emplace(s.firstSeen[s.codesInOrder[0]], f, 0);
  }

  TCAtomList atoms;
  atoms.reserve(atomCount);
  while (!heads.empty()) {
    const auto [first, f, position] = heads.top();
    heads.pop();
    FieldScan& s = scans[static_cast<size_t>(f)];
    const uint32_t code = s.codesInOrder[position];
    const int col = indices[static_cast<size_t>(f) + 1];
    s.atomOfCode[code] = static_cast<int32_t>(atoms.size());

    TCAtom& atom = atoms.emplace_back();
    atom.Id = static_cast<int32_t>(atoms.size());
    atom.Flag = true;
    atom.FieldPos = f + 1;
    atom.Value = table.Distinct(col)[code];
    atom.Symbol = names[static_cast<size_t>(f) + 1] + " = " + atom.Value;
    atom.Count = s.count[code];

    if (position + 1 < s.codesInOrder.size())
      heads.emplace(s.firstSeen[s.codesInOrder[position + 1]], f, position + 1);
  }

  // A scan of every row in order leaves the supports to be made from the
  // codes when first read: node creation and the edges need only the counts.
  // The codes and the order are frozen as they are now, so that what is made
  // later is what a support made here would hold.
  bool allRows = rowCount == table.RowCount();
  for (int32_t i = 1; i <= rowCount && allRows; ++i) allRows = rows[static_cast<size_t>(i)] == i;
  if (allRows) {
    auto frame = std::make_shared<RowFrame>();
    frame->rows = n;
    frame->order = table.FreezeOrder();
    for (size_t f = 0; f < scans.size(); ++f) {
      FieldScan& s = scans[f];
      std::vector<int32_t> localOfCode(s.atomOfCode.size(), -1);
      std::vector<int32_t> counts;
      counts.reserve(s.codesInOrder.size());
      for (uint32_t code : s.codesInOrder) {
        localOfCode[code] = static_cast<int32_t>(counts.size());
        counts.push_back(s.count[code]);
      }
      auto field = std::make_shared<const FieldSupports>(table.FreezeCodes(indices[f + 1]), frame,
                                                         std::move(localOfCode), std::move(counts));
      for (size_t local = 0; local < s.codesInOrder.size(); ++local)
        atoms[static_cast<size_t>(s.atomOfCode[s.codesInOrder[local]])].Support =
            SharedVectI(field, static_cast<int32_t>(local));
      s = FieldScan{};
    }
    AdvanceProgress(progress, scans.size());
    CheckStop(progress);
    return atoms;
  }

  // Pass 2, field by field: the row numbers into the supports, ascending
  // because rows are scanned in order. Each field fills only its own atoms,
  // in vectors of its own: the vectors of neighbouring atoms belong to other
  // fields, and sharing their cache lines between threads halved the speed.
  // Exact room, no growth slack; the pages are touched by the fill, on the
  // workers.
  ForEachIndex(scans.size(), parallel ? HardwareThreads() : 1, [&](size_t f, size_t) {
    CheckStop(progress);
    FieldScan& s = scans[f];
    std::vector<VectI> supports(s.atomOfCode.size());
    std::vector<VectI*> support(s.atomOfCode.size(), nullptr);
    for (size_t code = 0; code < support.size(); ++code) {
      if (s.atomOfCode[code] == kNoAtom) continue;
      supports[code].reserve(static_cast<size_t>(s.count[code]) + 1);
      supports[code].push_back(s.count[code]);
      support[code] = &supports[code];
    }
    s.codes.Visit([&](const auto* codes) { FillSupports(codes, phys, n, rows.data() + 1, support.data()); });
    for (size_t code = 0; code < support.size(); ++code)
      if (s.atomOfCode[code] != kNoAtom)
        atoms[static_cast<size_t>(s.atomOfCode[code])].Support = SharedVectI(std::move(supports[code]));
    s = FieldScan{};
    AdvanceProgress(progress, 1);
  });
  CheckStop(progress);

  return atoms;
}

bool FindAtom(const TCAtomList& list, std::string_view value, int32_t fieldPos, int32_t& index) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].FieldPos == fieldPos && list[i].Value == value) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  index = -1;
  return false;
}

TCAtoms AtomListToVec(const TCAtomList& list) {
  TCAtoms vec;
  vec.reserve(list.size() + 1);
  TCAtom& header = vec.emplace_back();
  header.Id = static_cast<int32_t>(list.size());
  vec.insert(vec.end(), list.begin(), list.end());  // the supports are shared, not copied
  return vec;
}

}  // namespace vorn
