#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Numerics.h"

namespace vorn {
namespace {

const std::string kNumericTrouble = "Problema en la unidad de calculo numerico";
const std::string kNegativeX = "pause in GSER - x less than 0";

struct Chi2Case {
  int32_t df;
  double stat;
  double probability;
};

class Chi2ProbTest : public ::testing::TestWithParam<Chi2Case> {};

TEST_P(Chi2ProbTest, MatchesTheTables) {
  const Chi2Case& tc = GetParam();
  RecordingMessages messages;
  // The expansions stop at a relative step of 3e-7; table values have 6 digits.
  EXPECT_NEAR(Chi2Prob(tc.df, tc.stat, messages), tc.probability, 1e-7 + 1e-5 * tc.probability)
      << "df " << tc.df << ", statistic " << tc.stat;
  EXPECT_TRUE(messages.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Chi2ProbTest,
    ::testing::Values(Chi2Case{1, 3.841459, 0.05}, Chi2Case{1, 6.634897, 0.01},
                      Chi2Case{2, 5.991465, 0.05},  // continued fraction: x = 2.996 >= a + 1
                      Chi2Case{4, 9.487729, 0.05}, Chi2Case{9, 16.918978, 0.05},
                      Chi2Case{3, 1.0, 0.801252},  // series
                      Chi2Case{10, 10.0, 0.440493}, Chi2Case{2, 2.0, std::exp(-1.0)},
                      // Closed forms for even df: e^(-x/2) and e^(-x/2) (1 + x/2).
                      Chi2Case{2, 20.0, std::exp(-10.0)}, Chi2Case{4, 1.0, 1.5 * std::exp(-0.5)},
                      // No statistic at all: certainly reached, and no trouble.
                      Chi2Case{1, 0.0, 1.0}, Chi2Case{7, 0.0, 1.0}, Chi2Case{500, 0.0, 1.0}));

TEST(NumericsTest, GammaLnOfIntegersIsLogFactorial) {
  EXPECT_NEAR(GammaLn(1.0), 0.0, 1e-10);
  EXPECT_NEAR(GammaLn(10.0), 12.8018275, 1e-7);  // ln 9!
  EXPECT_NEAR(GammaLn(0.5), std::log(std::sqrt(std::acos(-1.0))), 1e-9);
}

TEST(NumericsTest, SeriesThatDoesNotConvergeReportsOnceAndGoesOn) {
  RecordingMessages messages;
  const double p = Chi2Prob(800, 800.0, messages);
  EXPECT_EQ(messages.messages, std::vector<std::string>{kNumericTrouble});
  EXPECT_TRUE(std::isfinite(p));
  EXPECT_GE(p, 0.0);
  EXPECT_LE(p, 1.0);
}

TEST(NumericsTest, NegativeStatisticIsReportedTwiceAndGivesOne) {
  RecordingMessages messages;
  EXPECT_EQ(Chi2Prob(3, -2.0, messages), 1.0);
  EXPECT_EQ(messages.messages, (std::vector<std::string>{kNumericTrouble, kNegativeX}));
}

TEST(NumericsTest, NoDegreesOfFreedomIsReportedAndGivesOne) {
  for (int32_t df : {0, -4}) {
    RecordingMessages messages;
    const double q = Chi2Prob(df, 5.0, messages);
    EXPECT_EQ(q, 1.0) << "df " << df;
    EXPECT_EQ(messages.messages, std::vector<std::string>{kNumericTrouble}) << "df " << df;
  }
}

TEST(NumericsTest, SeriesAndFractionAgreeWhereBothConverge) {
  RecordingMessages messages;
  double glnSeries = 0, glnFraction = 0;
  const double p = GSer(3.0, 3.5, glnSeries, messages);
  const double q = GCF(3.0, 3.5, glnFraction, messages);
  EXPECT_NEAR(p + q, 1.0, 1e-6);
  EXPECT_DOUBLE_EQ(glnSeries, GammaLn(3.0));
  EXPECT_DOUBLE_EQ(glnFraction, GammaLn(3.0));
  EXPECT_TRUE(messages.messages.empty());
}

TEST(NumericsTest, SeriesAtZeroIsZeroWithoutMessage) {
  RecordingMessages messages;
  double gln = 0;
  EXPECT_EQ(GSer(2.0, 0.0, gln, messages), 0.0);
  EXPECT_NEAR(gln, 0.0, 1e-10);  // ln Γ(2) = ln 1
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace vorn
