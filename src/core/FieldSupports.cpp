#include "core/FieldSupports.h"

#include <algorithm>
#include <utility>

#include "core/ClasFund.h"
#include "core/Parallel.h"

namespace vorn {

namespace {

// One pass over the rows in row-number order: each row number into the
// support of its code's atom, ascending because rows are taken in order.
// Plain pointers in, so that the loop is compiled once per code width and
// reads nothing through captures.
template <class Code>
void FillSupports(const Code* codes, const uint32_t* order, size_t rows, const int32_t* localOfCode,
                  VectI* supports) {
  for (size_t r = 1; r <= rows; ++r) {
    const int32_t local = localOfCode[codes[order ? order[r - 1] : r - 1]];
    if (local >= 0) supports[local].push_back(static_cast<int32_t>(r));
  }
}

}  // namespace

std::shared_ptr<const RowFrame> RowFrame::Renumbered(const std::vector<int32_t>& newRowOf) const {
  if (newRowOf.size() != rows) return nullptr;
  auto order = std::make_shared<std::vector<uint32_t>>(rows, 0);
  std::vector<bool> taken(rows, false);
  for (size_t r = 1; r <= rows; ++r) {
    const int32_t now = newRowOf[r - 1];
    if (now < 1 || static_cast<size_t>(now) > rows || taken[static_cast<size_t>(now) - 1]) return nullptr;
    taken[static_cast<size_t>(now) - 1] = true;
    (*order)[static_cast<size_t>(now) - 1] = PhysicalRow(r);
  }
  auto frame = std::make_shared<RowFrame>();
  frame->rows = rows;
  frame->order = std::move(order);
  return frame;
}

FieldSupports::FieldSupports(FrozenCodes codes, std::shared_ptr<const RowFrame> frame,
                             std::vector<int32_t> localOfCode, std::vector<int32_t> counts)
    : codes_(std::move(codes)),
      frame_(std::move(frame)),
      localOfCode_(std::move(localOfCode)),
      counts_(std::move(counts)) {}

const VectI& FieldSupports::Support(int32_t local) const {
  Build();
  return supports_[static_cast<size_t>(local)];
}

void FieldSupports::Make() const {
  std::vector<VectI> supports(counts_.size());
  for (size_t local = 0; local < counts_.size(); ++local) {
    supports[local].reserve(static_cast<size_t>(counts_[local]) + 1);
    supports[local].push_back(counts_[local]);
  }
  const uint32_t* order = frame_->order ? frame_->order->data() : nullptr;
  codes_.Visit([&](const auto* codes) {
    FillSupports(codes, order, frame_->rows, localOfCode_.data(), supports.data());
  });
  supports_ = std::move(supports);
  built_.store(true, std::memory_order_release);
}

std::shared_ptr<const FieldSupports> FieldSupports::InFrame(std::shared_ptr<const RowFrame> frame) const {
  return std::make_shared<const FieldSupports>(codes_, std::move(frame), localOfCode_, counts_);
}

namespace {

// Rows are marked and selected in chunks that stay in a core's cache, and a
// thread is started for every four chunks at most: on a small table the
// threads would cost more to start than the work they share.
constexpr size_t kChunkRows = size_t{1} << 16;
constexpr size_t kChunksPerThread = 4;

size_t ThreadsFor(size_t chunks, size_t threads) {
  return std::max<size_t>(1, std::min(threads, (chunks + kChunksPerThread - 1) / kChunksPerThread));
}

// The bits one field gives to the rows of each of its codes.
struct FieldMarks {
  const FieldSupports* field = nullptr;
  std::vector<uint8_t> bitsOfCode;
};

// Groups atoms by field: bit k for atoms[k].
std::vector<FieldMarks> MarksOf(const std::vector<FieldAtom>& atoms) {
  std::vector<FieldMarks> marks;
  for (size_t k = 0; k < atoms.size(); ++k) {
    const FieldSupports* field = atoms[k].field;
    auto it = std::find_if(marks.begin(), marks.end(), [&](const FieldMarks& m) { return m.field == field; });
    if (it == marks.end()) {
      marks.push_back({field, std::vector<uint8_t>(field->LocalOfCode().size(), 0)});
      it = marks.end() - 1;
    }
    const std::vector<int32_t>& localOfCode = field->LocalOfCode();
    for (size_t code = 0; code < localOfCode.size(); ++code)
      if (localOfCode[code] == atoms[k].local) it->bitsOfCode[code] |= static_cast<uint8_t>(1u << k);
  }
  return marks;
}

// The rows every field's frame has.
size_t CommonRows(const std::vector<FieldMarks>& marks) {
  if (marks.empty()) return 0;
  size_t rows = marks[0].field->Frame()->rows;
  for (const FieldMarks& m : marks) rows = std::min(rows, m.field->Frame()->rows);
  return rows;
}

// The marks go through a pointer the compiler may take as the only one to
// them: bytes may alias anything, and one-byte codes would be read again
// after every mark.
template <class Code>
void MarkRows(const Code* codes, const uint32_t* order, const uint8_t* bitsOfCode, size_t begin, size_t end,
              uint8_t* __restrict mask) {
  if (order) {
    for (size_t r = begin; r < end; ++r) mask[r - begin] |= bitsOfCode[codes[order[r]]];
  } else {
    for (size_t r = begin; r < end; ++r) mask[r - begin] |= bitsOfCode[codes[r]];
  }
}

// mask[i]: the bits of the atoms that row number begin + 1 + i holds.
void MarkChunk(const std::vector<FieldMarks>& marks, size_t begin, size_t end, uint8_t* mask) {
  std::fill(mask, mask + (end - begin), uint8_t{0});
  for (const FieldMarks& m : marks) {
    const std::shared_ptr<const RowFrame>& frame = m.field->Frame();
    const uint32_t* order = frame->order ? frame->order->data() : nullptr;
    m.field->Codes().Visit(
        [&](const auto* codes) { MarkRows(codes, order, m.bitsOfCode.data(), begin, end, mask); });
  }
}

// The rows whose marks hold every bit of `need`, counted and ascending.
VectI RowsWithBits(const std::vector<FieldMarks>& marks, uint8_t need, size_t threads) {
  const size_t rows = CommonRows(marks);
  const size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
  threads = ThreadsFor(chunks, threads);
  std::vector<std::vector<uint8_t>> scratch(threads, std::vector<uint8_t>(kChunkRows));
  std::vector<size_t> counts(chunks + 1, 0);
  ForEachIndex(chunks, threads, [&](size_t chunk, size_t thread) {
    const size_t begin = chunk * kChunkRows, end = std::min(rows, begin + kChunkRows);
    uint8_t* mask = scratch[thread].data();
    MarkChunk(marks, begin, end, mask);
    size_t kept = 0;
    for (size_t i = 0; i < end - begin; ++i) kept += (mask[i] & need) == need;
    counts[chunk + 1] = kept;
  });
  for (size_t chunk = 1; chunk <= chunks; ++chunk) counts[chunk] += counts[chunk - 1];
  VectI result(counts[chunks] + 1);
  result[0] = static_cast<int32_t>(counts[chunks]);
  // Every row number is written and the end moves on only for the kept
  // ones (no branch to mispredict), into the thread's own place first: the
  // one write past a chunk's last kept row would land in the next chunk's.
  std::vector<std::vector<int32_t>> picked(threads, std::vector<int32_t>(kChunkRows));
  ForEachIndex(chunks, threads, [&](size_t chunk, size_t thread) {
    if (counts[chunk + 1] == counts[chunk]) return;
    const size_t begin = chunk * kChunkRows, end = std::min(rows, begin + kChunkRows);
    uint8_t* mask = scratch[thread].data();
    MarkChunk(marks, begin, end, mask);
    int32_t* out = picked[thread].data();
    size_t kept = 0;
    for (size_t i = 0; i < end - begin; ++i) {
      out[kept] = static_cast<int32_t>(begin + i + 1);
      kept += (mask[i] & need) == need;
    }
    std::copy(out, out + kept, result.data() + 1 + counts[chunk]);
  });
  return result;
}

}  // namespace

bool IsSetOfRows(const VectI& group, size_t rows) {
  const size_t g = static_cast<size_t>(UsableCount(group));
  if (g == 0) return true;
  const int32_t* members = group.data() + 1;
  // Strictly ascending, so within 1..rows when the first and last are;
  // checked without a branch per member, so that the loop vectorises.
  if (members[0] < 1 || static_cast<size_t>(members[g - 1]) > rows) return false;
  bool ascending = true;
  for (size_t t = 1; t < g; ++t) ascending &= members[t] > members[t - 1];
  return ascending;
}

std::vector<std::vector<int32_t>> GroupCountsOfFields(const std::vector<const FieldSupports*>& fields,
                                                      const VectI& group, size_t threads) {
  // Enough ranges of the group for every core twice over, none of fewer
  // than 32K rows. Four sets of counts taken in turn keep a run of equal
  // codes from waiting on one counter.
  const size_t g = static_cast<size_t>(UsableCount(group));
  const size_t fieldCount = std::max<size_t>(fields.size(), 1);
  const size_t ranges =
      std::max<size_t>(1, std::min((2 * threads + fieldCount - 1) / fieldCount, g / 32768 + 1));
  std::vector<std::vector<uint32_t>> countsIn(fields.size() * ranges);
  const int32_t* rows = group.data() + 1;
  ForEachIndex(countsIn.size(), threads, [&](size_t piece, size_t) {
    const FieldSupports& field = *fields[piece / ranges];
    const size_t range = piece % ranges;
    const size_t begin = g * range / ranges, end = g * (range + 1) / ranges;
    const size_t distinct = field.LocalOfCode().size();
    std::vector<uint32_t> counts(4 * distinct, 0);
    uint32_t* const sets[4] = {counts.data(), counts.data() + distinct, counts.data() + 2 * distinct,
                               counts.data() + 3 * distinct};
    const uint32_t* order = field.Frame()->order ? field.Frame()->order->data() : nullptr;
    field.Codes().Visit([&](const auto* codes) {
      size_t t = begin;
      if (order) {
        for (; t + 4 <= end; t += 4)
          for (size_t k = 0; k < 4; ++k) ++sets[k][codes[order[static_cast<size_t>(rows[t + k]) - 1]]];
        for (; t < end; ++t) ++sets[0][codes[order[static_cast<size_t>(rows[t]) - 1]]];
      } else {
        for (; t + 4 <= end; t += 4)
          for (size_t k = 0; k < 4; ++k) ++sets[k][codes[static_cast<size_t>(rows[t + k]) - 1]];
        for (; t < end; ++t) ++sets[0][codes[static_cast<size_t>(rows[t]) - 1]];
      }
    });
    for (size_t code = 0; code < distinct; ++code)
      counts[code] += sets[1][code] + sets[2][code] + sets[3][code];
    counts.resize(distinct);
    countsIn[piece] = std::move(counts);
  });
  std::vector<std::vector<int32_t>> shared(fields.size());
  for (size_t f = 0; f < fields.size(); ++f) {
    const std::vector<int32_t>& localOfCode = fields[f]->LocalOfCode();
    shared[f].assign(fields[f]->AtomCount(), 0);
    for (size_t range = 0; range < ranges; ++range) {
      const std::vector<uint32_t>& counts = countsIn[f * ranges + range];
      for (size_t code = 0; code < localOfCode.size(); ++code)
        if (localOfCode[code] >= 0)
          shared[f][static_cast<size_t>(localOfCode[code])] += static_cast<int32_t>(counts[code]);
    }
  }
  return shared;
}

VectI RowsOfAnyAtom(const FieldSupports& field, const std::vector<int32_t>& locals, size_t threads) {
  FieldMarks marks{&field, std::vector<uint8_t>(field.LocalOfCode().size(), 0)};
  const std::vector<int32_t>& localOfCode = field.LocalOfCode();
  for (size_t code = 0; code < localOfCode.size(); ++code)
    if (localOfCode[code] >= 0 && std::find(locals.begin(), locals.end(), localOfCode[code]) != locals.end())
      marks.bitsOfCode[code] = 1;
  return RowsWithBits({marks}, 1, threads);
}

VectI RowsOfAllAtoms(const std::vector<FieldAtom>& atoms, size_t threads) {
  if (atoms.empty()) return EmptyVectI();
  return RowsWithBits(MarksOf(atoms), static_cast<uint8_t>((1u << atoms.size()) - 1), threads);
}

int64_t AtomSubsetCounts::RowsHolding(uint32_t atoms) const {
  int64_t total = 0;
  for (uint32_t subset = 0; subset < rows.size(); ++subset)
    if ((subset & atoms) == atoms) total += rows[subset];
  return total;
}

int64_t AtomSubsetCounts::GroupRowsHolding(uint32_t atoms) const {
  int64_t total = 0;
  for (uint32_t subset = 0; subset < inGroup.size(); ++subset)
    if ((subset & atoms) == atoms) total += inGroup[subset];
  return total;
}

AtomSubsetCounts CountAtomSubsets(const std::vector<FieldAtom>& atoms, const VectI& group, size_t threads) {
  const size_t subsets = size_t{1} << atoms.size();
  const std::vector<FieldMarks> marks = MarksOf(atoms);
  const size_t rows = CommonRows(marks);
  const size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
  threads = ThreadsFor(chunks, threads);
  std::vector<std::vector<uint8_t>> scratch(threads, std::vector<uint8_t>(kChunkRows));
  // Per chunk: its counts over all rows, then over the group's rows.
  std::vector<int64_t> counts(chunks * 2 * subsets, 0);
  const int32_t g = UsableCount(group);
  const int32_t* members = group.data() + 1;
  ForEachIndex(chunks, threads, [&](size_t chunk, size_t thread) {
    const size_t begin = chunk * kChunkRows, end = std::min(rows, begin + kChunkRows);
    uint8_t* mask = scratch[thread].data();
    MarkChunk(marks, begin, end, mask);
    int64_t* all = counts.data() + chunk * 2 * subsets;
    int64_t* in = all + subsets;
    for (size_t i = 0; i < end - begin; ++i) ++all[mask[i]];
    // The group's rows in this chunk: row numbers begin + 1 .. end.
    const int32_t* first = std::upper_bound(members, members + g, static_cast<int32_t>(begin));
    const int32_t* last = std::upper_bound(first, members + g, static_cast<int32_t>(end));
    for (const int32_t* row = first; row < last; ++row) ++in[mask[static_cast<size_t>(*row) - 1 - begin]];
  });
  AtomSubsetCounts result;
  result.rows.assign(subsets, 0);
  result.inGroup.assign(subsets, 0);
  for (size_t chunk = 0; chunk < chunks; ++chunk)
    for (size_t s = 0; s < subsets; ++s) {
      result.rows[s] += counts[chunk * 2 * subsets + s];
      result.inGroup[s] += counts[chunk * 2 * subsets + subsets + s];
    }
  return result;
}

}  // namespace vorn
