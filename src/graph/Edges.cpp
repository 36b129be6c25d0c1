#include "graph/Edges.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "core/SetOps.h"

namespace vorn {

namespace {

// Below this much row work a single thread is faster than starting others.
constexpr uint64_t kParallelWork = uint64_t{1} << 20;

// Field pairs of at most this many cells are tabulated in four copies.
constexpr size_t kSmallTable = size_t{1} << 14;

// One edge before numbering.
struct Candidate {
  int32_t atom1;
  int32_t atom2;
  int32_t weight;
};

// Row -> local atom index of one node field, in the narrowest type that holds
// the field's atom count plus the "no atom" mark (the atom count itself).
using RowAtoms = std::variant<std::vector<uint8_t>, std::vector<uint16_t>, std::vector<uint32_t>>;

struct Field {
  std::vector<int32_t> atoms;  // positions in the atom array, ascending
  bool regular = true;         // supports ascending, rows >= 1, no row in two atoms
  int32_t maxRow = 0;
  RowAtoms rowAtom;  // filled only for the pairs that need it
  bool needsRows = false;
  // A field whose atoms are every atom of one field's supports still to be
  // made from codes: counted from the codes, its supports never read.
  const FieldSupports* source = nullptr;
  std::vector<uint32_t> codeOfLocal;  // per atom of `atoms`: its code
};

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return uint64_t{8} << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::string WithThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string MemoryText(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (uint64_t{1} << 30));
  if (bytes < (uint64_t{1} << 30))
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1 << 20) + 0.5);
  return text;
}

// Whether an edge list of this size can be held: an Id must number every
// edge, and the list may take at most a quarter of the machine's memory.
bool EdgeCountFits(uint64_t edges) {
  const uint64_t budget = PhysicalMemoryBytes() / 4 / sizeof(TCArcAtom);
  return edges <= std::min<uint64_t>(budget, std::numeric_limits<int32_t>::max());
}

void CheckEdgeCount(uint64_t edges, int32_t limit) {
  if (EdgeCountFits(edges)) return;
  const std::string reason = edges > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                                 ? "more edges than can be numbered (at most 2,147,483,647)"
                                 : "that many edges do not fit in memory";
  if (limit <= 0)
    throw VornError("A limit of " + std::to_string(limit) + " would join " + WithThousands(edges) +
                    " pairs of atoms: " + reason + ". Use a limit of 1 or more.");
  throw VornError("A limit of " + std::to_string(limit) + " would make " + WithThousands(edges) +
                  " edges: " + reason + ". Use a higher limit.");
}

// Whether the atoms of a field are the atoms of one field's supports made
// from codes, each once: then the field is counted from those codes.
bool FromCodes(const TCAtoms& atoms, Field& field) {
  std::vector<int32_t> placeOfLocal;
  const FieldSupports* source = PlacesInFieldSupports(
      field.atoms.size(), [&](size_t k) -> const SharedVectI& { return atoms[field.atoms[k]].Support; },
      placeOfLocal);
  if (!source || source->AtomCount() != field.atoms.size()) return false;
  // Every atom of the field is among them: each one's code.
  std::vector<uint32_t> codeOfLocal(field.atoms.size(), UINT32_MAX);
  const std::vector<int32_t>& localOfCode = source->LocalOfCode();
  for (size_t code = 0; code < localOfCode.size(); ++code)
    if (localOfCode[code] >= 0)
      codeOfLocal[static_cast<size_t>(placeOfLocal[static_cast<size_t>(localOfCode[code])])] =
          static_cast<uint32_t>(code);
  field.source = source;
  field.codeOfLocal = std::move(codeOfLocal);
  field.maxRow = static_cast<int32_t>(source->Frame()->rows);
  return true;
}

// The atoms grouped by node field; whether each field is regular, and which
// are counted from their codes.
std::vector<Field> GroupByField(const TCAtoms& atoms, int32_t n) {
  std::map<int32_t, size_t> fieldOf;
  std::vector<Field> fields;
  for (int32_t p = 1; p <= n; ++p) {
    auto [it, added] = fieldOf.emplace(atoms[p].FieldPos, fields.size());
    if (added) fields.emplace_back();
    fields[it->second].atoms.push_back(p);
  }

  uint64_t members = 0;
  for (int32_t p = 1; p <= n; ++p) members += static_cast<uint64_t>(UsableCount(atoms[p].Support));
  const size_t threads = members >= kParallelWork ? HardwareThreads() : 1;

  // Fields counted from codes are counted together over physical rows, so
  // they must all be of one frame; otherwise their supports are read.
  const RowFrame* frame = nullptr;
  bool oneFrame = true;
  for (Field& field : fields) {
    if (!FromCodes(atoms, field)) continue;
    const RowFrame* own = field.source->Frame().get();
    if (frame && own != frame) oneFrame = false;
    frame = own;
  }
  if (!oneFrame)
    for (Field& field : fields) field.source = nullptr;

  ForEachIndex(fields.size(), threads, [&](size_t f, size_t) {
    Field& field = fields[f];
    if (field.source) return;  // a partition of the frame's rows by construction
    field.maxRow = 0;
    for (int32_t p : field.atoms) {
      const VectI& support = atoms[p].Support;
      const int32_t count = UsableCount(support);
      if (support.empty() || support[0] != count) field.regular = false;
      int32_t previous = 0;
      for (int32_t t = 1; t <= count; ++t) {
        field.regular &= support[t] > previous;
        previous = support[t];
      }
      if (count > 0) field.maxRow = std::max(field.maxRow, support[count]);
    }
  });
  int32_t maxRow = 0;
  for (const Field& field : fields)
    if (field.regular) maxRow = std::max(maxRow, field.maxRow);
  // Row arrays only pay when the rows are dense; scattered row numbers go the
  // pairwise way instead of costing an array the size of the largest one.
  if (static_cast<uint64_t>(maxRow) > 4 * members + 65536)
    for (Field& field : fields) {
      field.regular = false;
      field.source = nullptr;
    }
  for (Field& field : fields)
    if (field.regular) field.maxRow = maxRow;
  return fields;
}

// The atom of each row number, for the regular fields whose pairs need it:
// from the codes in row-number order, or from the supports.
void FillRowAtoms(std::vector<Field>& fields, const TCAtoms& atoms, size_t threads) {
  ForEachIndex(fields.size(), threads, [&](size_t f, size_t) {
    Field& field = fields[f];
    if (!field.regular || !field.needsRows) return;
    auto fill = [&](auto& rows) {
      using Local = typename std::decay_t<decltype(rows)>::value_type;
      const Local none = static_cast<Local>(field.atoms.size());
      rows.assign(static_cast<size_t>(field.maxRow) + 1, none);
      if (field.source) {
        std::vector<Local> localOfCode(field.source->LocalOfCode().size(), none);
        for (size_t local = 0; local < field.codeOfLocal.size(); ++local)
          localOfCode[field.codeOfLocal[local]] = static_cast<Local>(local);
        const RowFrame& frame = *field.source->Frame();
        field.source->Codes().Visit([&](const auto* codes) {
          for (size_t r = 1; r <= frame.rows; ++r) rows[r] = localOfCode[codes[frame.PhysicalRow(r)]];
        });
        return;
      }
      for (size_t local = 0; local < field.atoms.size(); ++local) {
        const VectI& support = atoms[field.atoms[local]].Support;
        const int32_t count = support[0];
        for (int32_t t = 1; t <= count; ++t) {
          Local& slot = rows[static_cast<size_t>(support[t])];
          if (slot != none) {  // a row in two atoms of one field
            field.regular = false;
            rows = {};
            return;
          }
          slot = static_cast<Local>(local);
        }
      }
    };
    const size_t atomsHere = field.atoms.size();
    if (atomsHere < 0xFF) {
      field.rowAtom.emplace<std::vector<uint8_t>>();
    } else if (atomsHere < 0xFFFF) {
      field.rowAtom.emplace<std::vector<uint16_t>>();
    } else {
      field.rowAtom.emplace<std::vector<uint32_t>>();
    }
    std::visit(fill, field.rowAtom);
  });
}

// The limit of cells above which a pair is not cross-tabulated in one table.
uint64_t DenseLimit(const Field& f) {
  return std::max<uint64_t>(uint64_t{1} << 18, std::min<uint64_t>(f.maxRow, uint64_t{1} << 22));
}

// Whether a pair is cross-tabulated from the two fields' codes.
bool CountedFromCodes(const Field& f, const Field& g) {
  if (!f.source || !g.source) return false;
  const uint64_t cells = (f.source->LocalOfCode().size() + 1) * (g.source->LocalOfCode().size() + 1);
  return cells <= DenseLimit(f);
}

// Per-thread working storage, kept from one field pair to the next.
struct Scratch {
  std::vector<uint32_t> cells;
  std::vector<Candidate> out;
  std::vector<uint32_t> touched;
};

// The edges between the atoms of two node fields (or, when `emit` is false,
// only their number).
class PairWorker {
 public:
  PairWorker(const TCAtoms& atoms, int32_t limit) : atoms_(atoms), limit_(limit) {}

  uint64_t Run(const Field& f, const Field& g, bool emit, Scratch& scratch,
               std::vector<Candidate>& result) const {
    if (CountedFromCodes(f, g)) return Codes(f, g, emit, scratch, result);
    if (!f.regular || !g.regular) return Pairwise(f, g, emit, result);
    const uint64_t cf = f.atoms.size();
    const uint64_t cg = g.atoms.size();
    const uint64_t denseCells = (cf + 1) * (cg + 1);
    if (denseCells <= DenseLimit(f)) return Dense(f, g, emit, scratch, result);
    return Sparse(f, g, emit, scratch, result);
  }

  // Whether Run needs the atom of each row of both fields.
  static bool NeedsRows(const Field& f, const Field& g) {
    return !CountedFromCodes(f, g) && f.regular && g.regular;
  }

 private:
  bool Keeps(uint32_t weight) const { return limit_ <= 0 || weight >= static_cast<uint32_t>(limit_); }

  static Candidate Edge(int32_t a, int32_t b, uint32_t weight) {
    return a < b ? Candidate{a, b, static_cast<int32_t>(weight)}
                 : Candidate{b, a, static_cast<int32_t>(weight)};
  }

  // The zeroed table of counts, in four copies where Tabulate takes them.
  static uint32_t* TableCells(Scratch& scratch, size_t tableCells) {
    const size_t copies = tableCells <= kSmallTable ? 4 : 1;
    scratch.cells.assign(tableCells * copies, 0);
    return scratch.cells.data();
  }

  // Counts rows first..rows-1 into cells[a[r] * stride + b[r]]. Runs of rows
  // in the same cell make each increment wait for the last one; a small
  // table is counted in four copies, taken in turn, and summed.
  template <typename CodeA, typename CodeB>
  static void Tabulate(const CodeA* a, const CodeB* b, size_t first, size_t rows, size_t stride,
                       size_t tableCells, uint32_t* cells) {
    size_t r = first;
    if (tableCells <= kSmallTable) {
      uint32_t* c1 = cells + tableCells;
      uint32_t* c2 = c1 + tableCells;
      uint32_t* c3 = c2 + tableCells;
      for (; r + 3 < rows; r += 4) {
        ++cells[a[r] * stride + b[r]];
        ++c1[a[r + 1] * stride + b[r + 1]];
        ++c2[a[r + 2] * stride + b[r + 2]];
        ++c3[a[r + 3] * stride + b[r + 3]];
      }
      for (size_t k = 0; k < tableCells; ++k) cells[k] += c1[k] + c2[k] + c3[k];
    }
    for (; r < rows; ++r) ++cells[a[r] * stride + b[r]];
  }

  // The number of (atom of f, atom of g) pairs whose count cell(i, j) the
  // limit keeps and, with `emit`, their edges.
  template <typename Cell>
  uint64_t KeptPairs(const Field& f, const Field& g, bool emit, std::vector<Candidate>& result,
                     const Cell& cell) const {
    const size_t cf = f.atoms.size();
    const size_t cg = g.atoms.size();
    uint64_t kept = 0;
    for (size_t i = 0; i < cf; ++i)
      for (size_t j = 0; j < cg; ++j) kept += Keeps(cell(i, j));
    if (!emit) return kept;
    result.reserve(kept);
    for (size_t i = 0; i < cf; ++i)
      for (size_t j = 0; j < cg; ++j)
        if (Keeps(cell(i, j))) result.push_back(Edge(f.atoms[i], g.atoms[j], cell(i, j)));
    return kept;
  }

  // Cross-tabulation: one pass over the rows counts every (atom of f, atom of g).
  uint64_t Dense(const Field& f, const Field& g, bool emit, Scratch& scratch,
                 std::vector<Candidate>& result) const {
    const size_t cf = f.atoms.size();
    const size_t cg = g.atoms.size();
    const size_t stride = cg + 1;
    const size_t tableCells = (cf + 1) * stride;
    const size_t rows = static_cast<size_t>(f.maxRow) + 1;
    uint32_t* cells = TableCells(scratch, tableCells);
    std::visit([&](const auto& ra,
                   const auto& rb) { Tabulate(ra.data(), rb.data(), 1, rows, stride, tableCells, cells); },
               f.rowAtom, g.rowAtom);
    return KeptPairs(f, g, emit, result, [&](size_t i, size_t j) { return cells[i * stride + j]; });
  }

  // Cross-tabulation of the two fields' codes in one pass over the frame's
  // physical rows (a count does not depend on the order of the rows), then
  // each atom pair's cell is read at its two codes.
  uint64_t Codes(const Field& f, const Field& g, bool emit, Scratch& scratch,
                 std::vector<Candidate>& result) const {
    const size_t df = f.source->LocalOfCode().size();
    const size_t dg = g.source->LocalOfCode().size();
    const size_t stride = dg;
    const size_t tableCells = std::max<size_t>(df * dg, 1);
    const size_t rows = f.source->Frame()->rows;
    uint32_t* cells = TableCells(scratch, tableCells);
    f.source->Codes().Visit([&](const auto* a) {
      g.source->Codes().Visit([&](const auto* b) { Tabulate(a, b, 0, rows, stride, tableCells, cells); });
    });
    return KeptPairs(f, g, emit, result,
                     [&](size_t i, size_t j) { return cells[f.codeOfLocal[i] * stride + g.codeOfLocal[j]]; });
  }

  // For fields with many atoms: per atom of f, count the atoms of g its rows
  // fall in. Memory is one counter per atom of g.
  uint64_t Sparse(const Field& f, const Field& g, bool emit, Scratch& scratch,
                  std::vector<Candidate>& result) const {
    const size_t cg = g.atoms.size();
    scratch.cells.assign(cg + 1, 0);
    scratch.out.clear();
    uint64_t kept = 0;
    if (emit && limit_ <= 0) result.reserve(f.atoms.size() * cg);
    std::visit(
        [&](const auto& rb) {
          const auto* b = rb.data();
          uint32_t* counts = scratch.cells.data();
          for (int32_t pa : f.atoms) {
            const VectI& support = atoms_[pa].Support;
            const int32_t count = support[0];
            scratch.touched.clear();
            for (int32_t t = 1; t <= count; ++t) {
              const uint32_t local = b[support[t]];
              if (counts[local]++ == 0) scratch.touched.push_back(local);
            }
            if (limit_ <= 0) {
              kept += cg;
              if (emit)
                for (size_t j = 0; j < cg; ++j) result.push_back(Edge(pa, g.atoms[j], counts[j]));
            } else {
              for (uint32_t local : scratch.touched) {
                if (local == cg || !Keeps(counts[local])) continue;
                ++kept;
                if (emit) scratch.out.push_back(Edge(pa, g.atoms[local], counts[local]));
              }
            }
            for (uint32_t local : scratch.touched) counts[local] = 0;
          }
        },
        g.rowAtom);
    if (emit && limit_ > 0) result.assign(scratch.out.begin(), scratch.out.end());
    return kept;
  }

  // Supports that are not a partition of dense rows: the plain definition,
  // one intersection per pair of atoms.
  uint64_t Pairwise(const Field& f, const Field& g, bool emit, std::vector<Candidate>& result) const {
    uint64_t kept = 0;
    std::vector<Candidate> out;
    for (int32_t pa : f.atoms) {
      for (int32_t pb : g.atoms) {
        const int32_t c = IntersectionCount(atoms_[pa].Support, atoms_[pb].Support);
        if (!Keeps(static_cast<uint32_t>(c))) continue;
        ++kept;
        if (emit) out.push_back(Edge(pa, pb, static_cast<uint32_t>(c)));
      }
    }
    if (emit) result.assign(out.begin(), out.end());
    return kept;
  }

  const TCAtoms& atoms_;
  int32_t limit_;
};

}  // namespace

uint64_t CountCrossFieldPairs(const TCAtoms& atoms) {
  const int32_t n = UsableCount(atoms);
  std::map<int32_t, uint64_t> perField;
  for (int32_t p = 1; p <= n; ++p) ++perField[atoms[p].FieldPos];
  const uint64_t total = static_cast<uint64_t>(n);
  uint64_t within = 0;
  for (const auto& [fieldPos, count] : perField) within += count * count;
  return (total * total - within) / 2;
}

TArcsCAtom BuildEdges(const TCAtoms& atoms, int32_t limit, StepProgress* progress) {
  const int32_t n = UsableCount(atoms);
  if (limit <= 0) CheckEdgeCount(CountCrossFieldPairs(atoms), limit);

  std::vector<Field> fields = GroupByField(atoms, n);

  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t f = 0; f < fields.size(); ++f)
    for (size_t g = f + 1; g < fields.size(); ++g) pairs.emplace_back(f, g);

  uint64_t rowWork = 0;
  for (const Field& field : fields) rowWork = std::max<uint64_t>(rowWork, field.maxRow);
  rowWork *= pairs.size();
  const size_t threads = rowWork >= kParallelWork ? HardwareThreads() : 1;

  // The row arrays cost a byte or more per row and field: made only for the
  // fields of pairs not counted from their codes.
  for (const auto& [f, g] : pairs) {
    if (!PairWorker::NeedsRows(fields[f], fields[g])) continue;
    fields[f].needsRows = true;
    fields[g].needsRows = true;
  }
  FillRowAtoms(fields, atoms, threads);

  const PairWorker worker(atoms, limit);
  std::vector<Scratch> scratch(std::min(threads, std::max<size_t>(pairs.size(), 1)));
  std::vector<std::vector<Candidate>> found(pairs.size());

  if (limit > 0) {
    // Each pair's edges weigh at least `limit` and its cells split the rows,
    // so it has at most rows / limit of them. Only when that bound is too big
    // to hold are the edges counted first, to refuse before storing them.
    uint64_t bound = 0;
    for (const auto& [f, g] : pairs) {
      const uint64_t cells = static_cast<uint64_t>(fields[f].atoms.size()) * fields[g].atoms.size();
      const uint64_t rows = static_cast<uint64_t>(std::max(fields[f].maxRow, fields[g].maxRow));
      const uint64_t byRows =
          fields[f].regular && fields[g].regular ? rows / static_cast<uint64_t>(limit) : cells;
      bound += std::min(cells, byRows);
    }
    if (!EdgeCountFits(bound)) {
      std::vector<uint64_t> counts(pairs.size(), 0);
      ForEachIndex(pairs.size(), threads, [&](size_t p, size_t thread) {
        CheckStop(progress);
        std::vector<Candidate> none;
        counts[p] = worker.Run(fields[pairs[p].first], fields[pairs[p].second], false, scratch[thread], none);
      });
      uint64_t total = 0;
      for (uint64_t c : counts) total += c;
      CheckEdgeCount(total, limit);
    }
  }

  // One pair of fields is one pass over the rows: Cancel is heard between pairs.
  SetStage(progress, "Creating the edges", pairs.size());
  ForEachIndex(pairs.size(), threads, [&](size_t p, size_t thread) {
    CheckStop(progress);
    worker.Run(fields[pairs[p].first], fields[pairs[p].second], true, scratch[thread], found[p]);
    AdvanceProgress(progress, 1);
  });
  CheckStop(progress);
  scratch.clear();

  uint64_t total = 0;
  for (const auto& list : found) total += list.size();
  CheckEdgeCount(total, limit);

  // Order by (Atom1, Atom2): bucket by Atom1, then sort each small bucket.
  std::vector<uint32_t> start(static_cast<size_t>(n) + 2, 0);
  for (const auto& list : found)
    for (const Candidate& c : list) ++start[static_cast<size_t>(c.atom1) + 1];
  for (size_t a = 1; a < start.size(); ++a) start[a] += start[a - 1];

  TArcsCAtom edges;
  try {
    edges.resize(static_cast<size_t>(total) + 1);
  } catch (const std::bad_alloc&) {
    throw VornError("Not enough memory to build the edges: " + WithThousands(total) + " edges need " +
                    MemoryText((total + 1) * sizeof(TCArcAtom)) + ".");
  }
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (auto& list : found) {
      for (const Candidate& c : list) {
        TCArcAtom& edge = edges[1 + next[static_cast<size_t>(c.atom1)]++];
        edge.Atom1 = c.atom1;
        edge.Atom2 = c.atom2;
        edge.Weight = c.weight;
      }
      list = {};
    }
  }
  for (int32_t a = 1; a <= n; ++a) {
    auto first = edges.begin() + 1 + start[static_cast<size_t>(a)];
    auto last = edges.begin() + 1 + start[static_cast<size_t>(a) + 1];
    if (last - first > 1)
      std::sort(first, last, [](const TCArcAtom& x, const TCArcAtom& y) { return x.Atom2 < y.Atom2; });
  }
  for (size_t e = 1; e < edges.size(); ++e) edges[e].Id = static_cast<int32_t>(e);
  edges[0].Id = static_cast<int32_t>(total);
  return edges;
}

namespace {

// Titles of the edge grid, cp1252 ("\xBA" is the masculine ordinal).
constexpr const char* kEdgeTitles[10] = {"ArcoN\xBA",
                                         "Vertice N\xBA"
                                         "1",
                                         "Simb.Vert.N\xBA"
                                         "1",
                                         "Vertice N\xBA"
                                         "2",
                                         "Simb.VertN\xBA"
                                         "2",
                                         "",
                                         "# Intersec.",
                                         "Distance:",
                                         "Affinity",
                                         ""};

// The edge grid's rows, rendered on demand from the shared edge list and a
// copy of the atoms' symbols and counts.
class EdgeRows : public GridRows {
 public:
  EdgeRows(std::shared_ptr<const TArcsCAtom> edges, const TCAtoms& atoms) : edges_(std::move(edges)) {
    const int32_t n = UsableCount(atoms);
    symbols_.reserve(static_cast<size_t>(n) + 1);
    counts_.reserve(static_cast<size_t>(n) + 1);
    for (int32_t p = 0; p <= n; ++p) {
      symbols_.push_back(p == 0 ? std::string() : atoms[p].Symbol);
      counts_.push_back(p == 0 ? 0 : atoms[p].Count);
    }
  }

  // Column 9 stays empty: an edge's row ends with its affinity.
  int LastCol(int row) const override {
    return row < 0 || static_cast<size_t>(row) + 1 >= edges_->size() ? -1 : 8;
  }

  std::string Cell(int col, int row) const override {
    const size_t e = static_cast<size_t>(row) + 1;
    if (row < 0 || e >= edges_->size()) return {};
    const TCArcAtom& edge = (*edges_)[e];
    switch (col) {
      case 0:
        return std::to_string(edge.Id);
      case 1:
        return std::to_string(edge.Atom1);
      case 2:
        return Symbol(edge.Atom1);
      case 3:
        return std::to_string(edge.Atom2);
      case 4:
        return Symbol(edge.Atom2);
      case 6:
        return std::to_string(edge.Weight);
      case 7:
        return FormatReal(6, 3, 1.0 - AffinityOf(edge));
      case 8:
        return FormatReal(6, 3, AffinityOf(edge));
      default:
        return {};
    }
  }

 private:
  bool Known(int32_t atom) const { return atom >= 1 && static_cast<size_t>(atom) < symbols_.size(); }
  std::string Symbol(int32_t atom) const {
    return Known(atom) ? symbols_[static_cast<size_t>(atom)] : std::string();
  }
  int32_t CountOfAtom(int32_t atom) const { return Known(atom) ? counts_[static_cast<size_t>(atom)] : 0; }

  double AffinityOf(const TCArcAtom& edge) const {
    return vorn::AffinityOf(edge.Weight, CountOfAtom(edge.Atom1), CountOfAtom(edge.Atom2));
  }

  std::shared_ptr<const TArcsCAtom> edges_;
  std::vector<std::string> symbols_;
  std::vector<int32_t> counts_;
};

}  // namespace

GridExtent ShowEdgeGrid(StringGrid& grid, std::shared_ptr<const TArcsCAtom> edges, const TCAtoms& atoms) {
  ClearGridColumns(grid);
  grid.SetRowCount(5);
  grid.SetColCount(10);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.SetFixedColor(colors::Yellow);
  grid.SetOptions(goFixedVertLine | goFixedHorzLine | goColSizing | goColMoving | goRowSelect);
  grid.SetColWidth(2, 150);
  grid.SetColWidth(4, 150);
  for (int col = 0; col < 10; ++col) grid.SetCell(col, 0, kEdgeTitles[col]);

  const int32_t count = edges ? UsableCount(*edges) : 0;
  if (count == 0) return GridExtent{2, 0};
  grid.SetRowCount(5 + count);
  grid.SetRows(2, count, std::make_shared<EdgeRows>(std::move(edges), atoms));
  return GridExtent{2, count};
}

}  // namespace vorn
