/*
 * Checks the chi-square tail probability and the incomplete gamma functions behind such a
 * calculation against tables, closed forms and high-precision references. Trouble is reported as
 * text through a messages object while the function still returns a value, so the tests look at
 * both the number and the recorded list. GSer gives the lower part and GCF the upper part of the
 * same whole, and both hand back the logarithm of gamma through a reference. Chi2Prob corresponds
 * to the upper part with a = df / 2 and x = statistic / 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Numerics.h"

namespace vorn {
namespace {

// Both texts are compared in full, so they must change together with the messages in the numeric
// code.
const std::string kNumericTrouble = "Problema en la unidad de calculo numerico";
const std::string kNegativeX = "pause in GSER - x less than 0";

struct Chi2Case {
  int32_t df;
  double stat;
  double probability;
};

class Chi2ProbTest : public ::testing::TestWithParam<Chi2Case> {};

// The allowed error has a relative part and a fixed one: at 0.05 it is 1e-7 + 5e-7 = 6e-7. The
// fixed part keeps the bound from shrinking to almost nothing for small tails such as e^-10.
TEST_P(Chi2ProbTest, MatchesTheTables) {
  const Chi2Case& tc = GetParam();
  RecordingMessages messages;
  // Table values have 6 digits.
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
  // The gamma function of one half is the square root of pi, and acos(-1) supplies pi.
  EXPECT_NEAR(GammaLn(0.5), std::log(std::sqrt(std::acos(-1.0))), 1e-9);
}

// Large degrees of freedom, where a hundred terms of the classic expansions
// do not converge. References computed with 50 significant digits; in R each
// is pchisq(x, df, lower=FALSE).
class Chi2ProbLargeTest : public ::testing::TestWithParam<Chi2Case> {};

TEST_P(Chi2ProbLargeTest, MatchesHighPrecisionReferencesWithoutAMessage) {
  const Chi2Case& tc = GetParam();
  RecordingMessages messages;
  const double p = Chi2Prob(tc.df, tc.stat, messages);
  // Much tighter than the table test. Where the reference is 0 only the fixed 1e-10 remains,
  // because the true tail is far below the smallest double.
  EXPECT_NEAR(p, tc.probability, 1e-10 + 1e-9 * tc.probability)
      << "df " << tc.df << ", statistic " << tc.stat;
  EXPECT_TRUE(messages.messages.empty()) << "df " << tc.df << ", statistic " << tc.stat;
}

INSTANTIATE_TEST_SUITE_P(
    Reference, Chi2ProbLargeTest,
    ::testing::Values(Chi2Case{2145, 2073.633, 0.86252221262544629},   // pchisq(2073.633, 2145, lower=FALSE)
                      Chi2Case{800, 800.0, 0.49335087016109453},       // pchisq(800, 800, lower=FALSE)
                      Chi2Case{200, 260.0, 0.0027504083673065263},     // pchisq(260, 200, lower=FALSE)
                      Chi2Case{50000, 50500.0, 0.057282192053203986},  // pchisq(50500, 50000, lower=FALSE)
                      Chi2Case{100000, 99000.0, 0.9875216843619172},   // pchisq(99000, 1e5, lower=FALSE)
                      Chi2Case{1000000, 1000000.0, 0.4998119368033945},  // pchisq(1e6, 1e6, lower=FALSE)
                      Chi2Case{1000000, 1002000.0,
                               0.078718661386129633},                    // pchisq(1002000, 1e6, lower=FALSE)
                      Chi2Case{1000000, 998500.0, 0.85559130298487407},  // pchisq(998500, 1e6, lower=FALSE)
                      Chi2Case{5, 0.001, 0.99999999831851228},           // pchisq(0.001, 5, lower=FALSE)
                      Chi2Case{1000, 10000000.0, 0.0},       // pchisq(1e7, 1000, lower=FALSE): 1e-2169262
                      Chi2Case{1000000, 10000000.0, 0.0}));  // pchisq(1e7, 1e6, lower=FALSE)

TEST(NumericsTest, ClassicSeriesThatDoesNotConvergeReportsOnceAndGoesOn) {
  RecordingMessages messages;
  double gln = 0;
  // These are the a and x of 800 degrees of freedom with statistic 800, which Chi2Prob must solve
  // without a message in the table above. Called directly, the series gives up, reports once and
  // returns the finite sum it has.
  const double p = GSer(400.0, 400.0, gln, messages);
  EXPECT_EQ(messages.messages, std::vector<std::string>{kNumericTrouble});
  EXPECT_TRUE(std::isfinite(p));
}

TEST(NumericsTest, AStatisticThatIsNotANumberIsReported) {
  RecordingMessages messages;
  // NaN is unequal even to itself, so the result is tested with isnan and not by comparison.
  EXPECT_TRUE(std::isnan(Chi2Prob(4, std::nan(""), messages)));
  EXPECT_EQ(messages.messages, std::vector<std::string>{kNumericTrouble});
}

TEST(NumericsTest, NegativeStatisticIsReportedTwiceAndGivesOne) {
  RecordingMessages messages;
  EXPECT_EQ(Chi2Prob(3, -2.0, messages), 1.0);
  // The order of the two messages is part of the check. The outer parentheses are needed because
  // the macro would otherwise split its arguments at the comma inside the braces.
  EXPECT_EQ(messages.messages, (std::vector<std::string>{kNumericTrouble, kNegativeX}));
}

TEST(NumericsTest, NoDegreesOfFreedomIsReportedAndGivesOne) {
  for (int32_t df : {0, -4}) {
    // A new recorder for each value, since messages kept from the first round would make the
    // second list too long.
    RecordingMessages messages;
    const double q = Chi2Prob(df, 5.0, messages);
    EXPECT_EQ(q, 1.0) << "df " << df;
    EXPECT_EQ(messages.messages, std::vector<std::string>{kNumericTrouble}) << "df " << df;
  }
}

TEST(NumericsTest, SeriesAndFractionAgreeWhereBothConverge) {
  RecordingMessages messages;
  double glnSeries = 0, glnFraction = 0;
  // With a = 3, x = 3.5 lies just under a + 1 = 4, near the point where the two methods change
  // over, so both converge. Their results are complements and must add up to 1.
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
  // The lower part is empty at x = 0, which agrees with the probability of 1 that the tables
  // expect for a zero statistic.
  EXPECT_EQ(GSer(2.0, 0.0, gln, messages), 0.0);
  EXPECT_NEAR(gln, 0.0, 1e-10);  // ln Γ(2) = ln 1
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace vorn
