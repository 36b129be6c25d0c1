// The case-insensitive, locale-aware order and the distinct-value list. Every
// collator is made for an explicit locale, so the results do not depend on
// the machine's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "core/Collation.h"

namespace vorn {

// Found by gtest beside the type, for readable failures.
void PrintTo(const CollatedValue& v, std::ostream* out) {
  *out << "{\"" << v.Text << "\", " << v.Count << ", " << v.First << "}";
}

namespace {

int Sign(int x) { return (x > 0) - (x < 0); }

struct OrderCase {
  const char* locale;
  std::string a;
  std::string b;
  int expected;  // sign of Compare(a, b)
};

class CollationOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CollationOrder, ComparesAsTheLocaleDoesIgnoringCase) {
  const OrderCase& c = GetParam();
  const TextCollator collator(c.locale);
  EXPECT_EQ(Sign(collator.Compare(c.a, c.b)), c.expected);
  EXPECT_EQ(Sign(collator.Compare(c.b, c.a)), -c.expected);
  EXPECT_EQ(collator.SortKey(c.a) < collator.SortKey(c.b), c.expected < 0);
  EXPECT_EQ(collator.SortKey(c.a) == collator.SortKey(c.b), c.expected == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollationOrder,
    ::testing::Values(OrderCase{"en_US", "Alfa", "alfa", 0},            // case ignored
                      OrderCase{"en_US", "ALFA", "alfa", 0},            //
                      OrderCase{"en_US", "b", "C", -1},                 // not byte order
                      OrderCase{"en_US", "e", "\xE9", -1},              // accent kept
                      OrderCase{"en_US", "\xC9t\xE9", "\xE9T\xC9", 0},  // É/é
                      OrderCase{"en_US", "", "a", -1},                  // empty first
                      OrderCase{"en_US", "", "", 0},                    //
                      OrderCase{"en_US", "10", "9", -1},                // digits as text
                      // cp1252's own letters, not Latin-1's controls: Š/š.
                      OrderCase{"en_US", "\x8A", "\x9A", 0}, OrderCase{"en_US", "S", "\x8A", -1},
                      // The locale counts: ö is a letter after z in Swedish.
                      OrderCase{"en_US", "\xF6", "z", -1}, OrderCase{"sv_SE", "\xF6", "z", 1},
                      // Unknown and empty ids: the root order.
                      OrderCase{"", "Alfa", "alfa", 0}, OrderCase{"xx_YY", "\xF6", "z", -1},
                      // Only case is ignored: ordinals, superscripts, the
                      // ellipsis and the trade mark sign are values of their own.
                      OrderCase{"en_US", "a", "\xAA", -1}, OrderCase{"en_US", "o", "\xBA", -1},
                      OrderCase{"en_US", "2", "\xB2", -1}, OrderCase{"en_US", "3", "\xB3", -1},
                      OrderCase{"en_US", "1", "\xB9", -1}, OrderCase{"en_US", "...", "\x85", -1},
                      OrderCase{"en_US", "TM", "\x99", -1}, OrderCase{"en_US", "A", "\xAA", -1},
                      OrderCase{"en_US", "a", "\xE0", -1},  // à
                      // Full case folding: ß is ss in any case.
                      OrderCase{"de_DE",
                                "Stra\xDF"
                                "e",
                                "STRASSE", 0}));

TEST(CollationTest, SortsWithTheCollatorAsLessThan) {
  std::vector<std::string> texts{"beta", "Alfa", "\xE9t\xE9", "ete", "10", "9", ""};
  std::stable_sort(texts.begin(), texts.end(), TextCollator("en_US"));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "10", "9", "Alfa", "beta", "ete", "\xE9t\xE9"}));
}

TEST(DistinctValuesTest, OneValuePerCaseClassInCollationOrderFirstMetKept) {
  //                                0       1       2       3             4      5     6    7   8       9
  const std::vector<std::string> texts{"beta", "alfa", "Alfa", "\xE9t\xE9", "ete",
                                       "10",   "9",    "",     "ALFA",      "beta"};
  const std::vector<CollatedValue> expected{
      {"", 1, 7},     {"10", 1, 5},  {"9", 1, 6},         {"alfa", 3, 1},
      {"beta", 2, 0}, {"ete", 1, 4}, {"\xE9t\xE9", 1, 3},
  };
  EXPECT_EQ(DistinctValues(texts, TextCollator("en_US")), expected);
}

TEST(DistinctValuesTest, WeightsAreSummedPerValue) {
  const std::vector<std::string> texts{"Nein", "ja", "nein", "JA"};
  const std::vector<CollatedValue> expected{{"ja", 7, 1}, {"Nein", 5, 0}};
  EXPECT_EQ(DistinctValues(texts, {3, 4, 2, 3}, TextCollator("de_DE")), expected);
  EXPECT_THROW(DistinctValues(texts, {1, 2}, TextCollator("de_DE")), std::invalid_argument);
}

TEST(DistinctValuesTest, ValuesThatDifferInMoreThanCaseAreNotMerged) {
  const std::vector<std::string> texts{"2", "\xB2", "Alfa", "alfa", "\xAA", "a"};
  const std::vector<CollatedValue> expected{
      {"2", 1, 0}, {"\xB2", 1, 1}, {"a", 1, 5}, {"\xAA", 1, 4}, {"Alfa", 2, 2}};
  EXPECT_EQ(DistinctValues(texts, TextCollator("en_US")), expected);
}

TEST(DistinctValuesTest, NoTextsNoValues) { EXPECT_TRUE(DistinctValues({}, TextCollator("en_US")).empty()); }

TEST(UserCollationLocaleTest, PosixNamesBecomeIcuIds) {
  EXPECT_EQ(IcuLocaleFromPosix("pt_BR.UTF-8"), "pt_BR");
  EXPECT_EQ(IcuLocaleFromPosix("de_DE@euro"), "de_DE");
  EXPECT_EQ(IcuLocaleFromPosix("sv_SE.ISO-8859-1@x"), "sv_SE");
  EXPECT_EQ(IcuLocaleFromPosix("fr"), "fr");
  EXPECT_EQ(IcuLocaleFromPosix("C"), "");
  EXPECT_EQ(IcuLocaleFromPosix("C.UTF-8"), "");
  EXPECT_EQ(IcuLocaleFromPosix("POSIX"), "");
  EXPECT_EQ(IcuLocaleFromPosix(""), "");
}

TEST(UserCollationLocaleTest, LcAllThenLcCollateThenLang) {
  ScopedEnv all("LC_ALL", nullptr), collate("LC_COLLATE", "sv_SE.UTF-8"), lang("LANG", "en_US.UTF-8");
  EXPECT_EQ(UserCollationLocale(), "sv_SE");
  {
    ScopedEnv set("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(UserCollationLocale(), "pt_BR");
  }
  {
    ScopedEnv empty("LC_COLLATE", "");  // set but empty: not a choice
    EXPECT_EQ(UserCollationLocale(), "en_US");
    ScopedEnv none("LANG", nullptr);
    EXPECT_EQ(UserCollationLocale(), "");
  }
  EXPECT_GT(TextCollator::ForUser().Compare("\xF6", "z"), 0);  // Swedish
}

}  // namespace
}  // namespace vorn
