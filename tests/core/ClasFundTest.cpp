#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {
namespace {

TEST(ClasFundTest, VectSCountIsDecimalText) {
  VectS v = EmptyVectS();
  for (int k = 1; k <= 12; ++k) AppendCounted(v, "f" + std::to_string(k));
  EXPECT_EQ(v[0], "12");
  EXPECT_EQ(CountOf(v), 12);
  EXPECT_EQ(CountOf(VectS{"12", "a"}), 12);  // read by its text, not by the length
  EXPECT_EQ(MembersOf(v).back(), "f12");
}

TEST(ClasFundTest, EmptyAndNotBuiltAreDifferent) {
  const VectI unbuilt;
  const VectI empty = EmptyVectI();
  EXPECT_TRUE(unbuilt.empty());
  EXPECT_EQ(empty.size(), 1u);
  EXPECT_EQ(CountOf(empty), 0);
  EXPECT_EQ(CountOf(unbuilt), 0);
  EXPECT_TRUE(MembersOf(unbuilt).empty());
  EXPECT_EQ(EmptyVectS(), VectS{"0"});
  EXPECT_EQ(CountOf(VectS{}), 0);
}

TEST(ClasFundTest, CountedVectorsFromMembers) {
  EXPECT_EQ(MakeVectI({3, 5}), (VectI{2, 3, 5}));
  EXPECT_EQ(MakeVectS({"a", "b"}), (VectS{"2", "a", "b"}));
  VectI grown;  // appending to a vector that was never built starts its count
  AppendCounted(grown, 9);
  EXPECT_EQ(grown, (VectI{1, 9}));
  // Room past the count is reused, and the count alone says what is in.
  VectI roomy{1, 4, 0, 0};
  AppendCounted(roomy, 6);
  EXPECT_EQ(roomy, (VectI{2, 4, 6, 0}));
  EXPECT_EQ(MembersOf(roomy), (std::vector<int32_t>{4, 6}));
}

TEST(ClasFundTest, FreshStateHasTheStartValues) {
  const AnalysisState state;
  EXPECT_EQ(state.NumObs, 0);
  EXPECT_EQ(state.NumNodeFields, 0);
  EXPECT_TRUE(state.ObsIds.empty());
  EXPECT_TRUE(state.AtomVec.empty());
  EXPECT_EQ(state.ClusterObs, EmptyVectI());
  EXPECT_EQ(state.DefaultDataDir, "c:\\Kestrum\\BDD\\");
}

}  // namespace
}  // namespace vorn
