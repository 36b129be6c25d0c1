// Counting straight from a field's codes against the supports made from the
// same codes: the shares of a group, the rows of a term and of a
// conjunction, and the counts of every subset of a few atoms, on random
// fields of each code width, in load order and in a shuffled order, past
// the size of one chunk of rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/FieldSupports.h"
#include "core/SetOps.h"

namespace vorn {
namespace {

struct Field {
  std::shared_ptr<const FieldSupports> counted;  // counted from, never made
  std::shared_ptr<const FieldSupports> made;     // the same codes, supports made
};

// Random codes over `rows` rows (a few frequent, some rare), every third
// code standing for no atom when `gaps`, in the given frame.
Field MakeField(size_t rows, uint32_t distinct, int bytes, bool gaps, std::shared_ptr<const RowFrame> frame,
                uint64_t seed) {
  auto data = std::make_shared<std::vector<uint8_t>>(rows * static_cast<size_t>(bytes));
  std::vector<uint32_t> codes(rows);
  for (size_t r = 0; r < rows; ++r) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const uint32_t draw = static_cast<uint32_t>(seed >> 33);
    codes[r] = draw % 4 == 0 ? (draw >> 3) % distinct : (draw >> 3) % std::min<uint32_t>(distinct, 3);
    if (bytes == 1) (*data)[r] = static_cast<uint8_t>(codes[r]);
    if (bytes == 2) reinterpret_cast<uint16_t*>(data->data())[r] = static_cast<uint16_t>(codes[r]);
    if (bytes == 4) reinterpret_cast<uint32_t*>(data->data())[r] = codes[r];
  }
  std::vector<int32_t> localOfCode;
  int32_t atoms = 0;
  for (uint32_t code = 0; code < distinct; ++code)
    localOfCode.push_back(gaps && code % 3 == 1 ? -1 : atoms++);
  std::vector<int32_t> counts(static_cast<size_t>(atoms), 0);
  for (size_t r = 0; r < rows; ++r)
    if (localOfCode[codes[r]] >= 0) ++counts[static_cast<size_t>(localOfCode[codes[r]])];
  const FrozenCodes frozen{data, data->data(), rows, bytes};
  Field field;
  field.counted = std::make_shared<const FieldSupports>(frozen, frame, localOfCode, counts);
  field.made = std::make_shared<const FieldSupports>(frozen, frame, localOfCode, counts);
  field.made->Build();
  return field;
}

std::shared_ptr<const RowFrame> Frame(size_t rows, bool shuffled) {
  auto frame = std::make_shared<RowFrame>();
  frame->rows = rows;
  if (shuffled) {
    auto order = std::make_shared<std::vector<uint32_t>>(rows);
    for (size_t k = 0; k < rows; ++k) (*order)[k] = static_cast<uint32_t>((k * 7919ULL + 13) % rows);
    frame->order = order;
  }
  return frame;
}

int32_t Shared(const VectI& a, const VectI& b) {
  VectI both;
  IntersectSets(a, b, both);
  return UsableCount(both);
}

struct Case {
  size_t rows;
  int bytes;
  bool gaps;
  bool shuffled;
};

class FromCodes : public ::testing::TestWithParam<Case> {};

TEST_P(FromCodes, CountWhatTheSupportsHold) {
  const Case& c = GetParam();
  const std::shared_ptr<const RowFrame> frame = Frame(c.rows, c.shuffled);
  const uint32_t distinct = c.bytes == 1 ? 7 : c.bytes == 2 ? 300 : 70000;
  const Field a = MakeField(c.rows, distinct, c.bytes, c.gaps, frame, 11);
  const Field b = MakeField(c.rows, 5, 1, false, frame, 29);
  VectI group = EmptyVectI();
  for (size_t r = 1; r <= c.rows; r += 1 + r % 5) AppendCounted(group, static_cast<int32_t>(r));
  ASSERT_TRUE(IsSetOfRows(group, c.rows));

  std::vector<bool> inGroup(c.rows + 1, false);
  for (int32_t t = 1; t <= CountOf(group); ++t)
    inGroup[static_cast<size_t>(group[static_cast<size_t>(t)])] = true;
  const auto shares = GroupCountsOfFields({a.counted.get(), b.counted.get()}, group, 8);
  for (const auto& [f, field] : {std::pair{0, &a}, std::pair{1, &b}})
    for (size_t local = 0; local < field->made->AtomCount(); ++local) {
      int32_t expected = 0;
      for (int32_t row : MembersOf(field->made->Support(static_cast<int32_t>(local))))
        expected += inGroup[static_cast<size_t>(row)];
      ASSERT_EQ(shares[static_cast<size_t>(f)][local], expected) << "field " << f << ", atom " << local;
    }

  // A term of the two most frequent atoms and a rare one (or a repeated one).
  const int32_t last = static_cast<int32_t>(a.made->AtomCount()) - 1;
  VectI term;
  UnionSets(a.made->Support(0), a.made->Support(1), term);
  UnionSets(term, a.made->Support(last), term);
  EXPECT_EQ(MembersOf(RowsOfAnyAtom(*a.counted, {0, 1, last, 1}, 8)), MembersOf(term));

  // Every subset of three atoms of a and two of b (two of one field share
  // no row), against intersections of their supports.
  const std::vector<FieldAtom> atoms = {{a.counted.get(), 0},
                                        {b.counted.get(), 1},
                                        {a.counted.get(), last},
                                        {b.counted.get(), 0},
                                        {a.counted.get(), 1}};
  const std::vector<const VectI*> supports = {&a.made->Support(0), &b.made->Support(1),
                                              &a.made->Support(last), &b.made->Support(0),
                                              &a.made->Support(1)};
  const AtomSubsetCounts subsets = CountAtomSubsets(atoms, group, 8);
  for (uint32_t bits = 1; bits < 32; ++bits) {
    VectI rows;
    std::vector<FieldAtom> chosen;
    for (size_t k = 0; k < atoms.size(); ++k) {
      if (!(bits & (1u << k))) continue;
      if (chosen.empty())
        rows = *supports[k];
      else
        IntersectSets(rows, *supports[k], rows);
      chosen.push_back(atoms[k]);
    }
    SCOPED_TRACE("atoms " + std::to_string(bits));
    EXPECT_EQ(subsets.RowsHolding(bits), UsableCount(rows));
    EXPECT_EQ(subsets.GroupRowsHolding(bits), Shared(rows, group));
    if (bits == 3 || bits == 5 || bits == 11)
      EXPECT_EQ(MembersOf(RowsOfAllAtoms(chosen, 8)), MembersOf(rows));
  }
  EXPECT_EQ(subsets.RowsHolding(0), static_cast<int64_t>(c.rows));
  EXPECT_EQ(subsets.GroupRowsHolding(0), CountOf(group));
  // Nothing was made for the counts.
  EXPECT_FALSE(a.counted->Built());
  EXPECT_FALSE(b.counted->Built());
  EXPECT_TRUE(a.made->Built());
}

INSTANTIATE_TEST_SUITE_P(Fields, FromCodes,
                         ::testing::Values(Case{200, 1, false, false}, Case{200, 2, true, true},
                                           Case{150001, 1, true, true}, Case{150001, 2, false, false},
                                           Case{140000, 4, true, false}, Case{70000, 4, false, true}));

TEST(IsSetOfRows, OnlyStrictlyAscendingRowsOfTheFrame) {
  const struct {
    VectI group;
    bool set;
  } cases[] = {{EmptyVectI(), true},        {MakeVectI({1, 2, 10}), true}, {MakeVectI({0, 3}), false},
               {MakeVectI({-4, 3}), false}, {MakeVectI({2, 2}), false},    {MakeVectI({3, 1}), false},
               {MakeVectI({4, 11}), false}, {MakeVectI({10}), true},       {VectI(), true}};
  for (const auto& c : cases) EXPECT_EQ(IsSetOfRows(c.group, 10), c.set) << ::testing::PrintToString(c.group);
}

TEST(RowsOfAllAtoms, NoAtomHoldsNoRow) { EXPECT_EQ(RowsOfAllAtoms({}, 4), EmptyVectI()); }

}  // namespace
}  // namespace vorn
