// Query terms applied one after the other, as presses of "--->", and the
// grids that list a support.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridEquality.h"
#include "WorkedExample.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "graph/Nodes.h"
#include "graph/TestTables.h"
#include "query/Membership.h"
#include "query/Query.h"

namespace vorn {
namespace {

// X has two values that differ only in case; rows 1..6.
TCAtoms QueryAtoms() {
  // Read downwards, a holds rows 1 and 4, A rows 2 and 6, b rows 3 and 5, p rows 1, 3 and 4, q
  // rows 2, 5 and 6. Atoms are numbered as their values first appear, row by row: a 1, p 2, A 3, q
  // 4, b 5. The expected supports and ids below rest on this.
  return testing::AtomsOfColumns({"X", "Y"},
                                 {{"a", "A", "b", "a", "b", "A"}, {"p", "q", "p", "p", "q", "q"}});
}

// One press: var counts the fields from 1, and the values are joined by "or". An empty list is a
// term that matches no row.
struct Term {
  int32_t var;
  std::vector<std::string> values;
};

struct TermsCase {
  const char* name;
  std::vector<Term> terms;
  std::vector<int32_t> support;  // the expression's support after the last term
};

class QueryTerms : public ::testing::TestWithParam<TermsCase> {};

// The terms share one QueryState, so each narrows the support the one before it left.
TEST_P(QueryTerms, SupportAfterTheTerms) {
  const TCAtoms atoms = QueryAtoms();
  QueryState query;
  for (const Term& term : GetParam().terms) ApplyQueryTerm(query, term.var, MakeVectS(term.values), atoms);
  EXPECT_EQ(MembersOf(query.QuerySupport), GetParam().support);
  // Slot 0 holds the count, so a support of n rows must have exactly n + 1 slots, with nothing
  // left over behind the members.
  EXPECT_EQ(static_cast<size_t>(CountOf(query.QuerySupport)) + 1, query.QuerySupport.size());
}

// An empty support counts as no expression, so the next term starts afresh: after a, then q, no
// row is left, and b gives {3, 5} rather than nothing. With a variable used twice the terms still
// intersect: {1, 3, 4, 5} and {2, 3, 5, 6} leave {3, 5}.
INSTANTIATE_TEST_SUITE_P(
    Terms, QueryTerms,
    ::testing::Values(TermsCase{"FirstTermIsTheSupport", {{1, {"a"}}}, {1, 4}},
                      TermsCase{"OrWithinATerm", {{1, {"a", "b"}}}, {1, 3, 4, 5}},
                      TermsCase{"AndAcrossTerms", {{1, {"a", "b"}}, {2, {"p"}}}, {1, 3, 4}},
                      TermsCase{"EmptyTermEmptiesTheExpression", {{1, {"a"}}, {2, {}}}, {}},
                      TermsCase{"EmptyExpressionStaysEmpty", {{2, {}}}, {}},
                      TermsCase{"RestartAfterEmpty", {{1, {"a"}}, {2, {}}, {2, {"q"}}}, {2, 5, 6}},
                      TermsCase{"NoRowMatchedThenAFreshStart", {{1, {"a"}}, {2, {"q"}}, {1, {"b"}}}, {3, 5}},
                      TermsCase{"SameVariableTwice", {{1, {"a", "b"}}, {1, {"b", "A"}}}, {3, 5}},
                      TermsCase{"CaseDifferentValuesAreTwoAtoms", {{1, {"A"}}}, {2, 6}},
                      TermsCase{"EveryValueGivesEveryRow", {{1, {"A", "a", "b"}}}, {1, 2, 3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<TermsCase>& info) { return std::string(info.param.name); });

TEST(ApplyQueryTerm, AValueWithNoAtomChangesNothing) {
  const TCAtoms atoms = QueryAtoms();
  QueryState query;
  ApplyQueryTerm(query, 1, MakeVectS({"a"}), atoms);
  // The first value, b, is a valid one of X; the term must still be refused as a whole, leaving
  // the support at {1, 4}.
  EXPECT_THROW(ApplyQueryTerm(query, 1, MakeVectS({"b", "p"}), atoms), VornError);  // p is Y's
  EXPECT_EQ(MembersOf(query.QuerySupport), (std::vector<int32_t>{1, 4}));
  int32_t id = 0;
  VectI support;
  // The look-up goes by variable and value together: a exists, but under variable 1, so asking for
  // it under variable 2 throws.
  EXPECT_THROW(AtomSupportByValue(2, "a", atoms, id, support), VornError);
  AtomSupportByValue(2, "q", atoms, id, support);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(support, MakeVectI({2, 5, 6}));
}

// Atoms of every row give a term's rows from their field's codes, making no
// support: the same rows as the union of the supports, term after term.
TEST(ApplyQueryTerm, CodesOfTheFieldGiveTheRowsOfTheSupports) {
  std::vector<std::vector<std::string>> rows;
  // The fields take the values a0 to a4 and b0 to b3. Row r = 4 gives 28 % 5 = 3 and 52 % 11 % 4 =
  // 0, so it holds a3 and b0 and stays in through all three terms.
  for (int r = 0; r < 70000; ++r)
    rows.push_back({"a" + std::to_string(r * 7 % 5), "b" + std::to_string(r * 13 % 11 % 4)});
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(MakeTable({"A", "B"}, rows));
  state.NumObs = state.WorkDataSet->RowCount();
  state.NumVars = state.WorkDataSet->FieldCount();
  state.Versions.Read("terms.dbf");
  // Columns are counted from 0 here, while the terms count variables from 1: variable 1 is column
  // 0.
  CreateNodes(state, NodeFieldsByColumn(*state.WorkDataSet, {0, 1}));
  // b1 is named twice in one term, which must not change the rows it gives.
  const std::vector<Term> terms = {{1, {"a3"}}, {2, {"b1", "b0", "b1"}}, {1, {"a3", "a0"}}};
  QueryState fromCodes;
  std::vector<VectI> supports;
  for (const Term& term : terms) {
    ApplyQueryTerm(fromCodes, term.var, MakeVectS(term.values), state.AtomVec);
    // Two sets are kept per term, so term k has its own rows at 2k and the expression's rows at 2k
    // + 1.
    supports.push_back(fromCodes.TermSupport);
    supports.push_back(fromCodes.QuerySupport);
  }
  // This has to run before the loop that calls Get: it shows that the three terms were answered
  // without any atom's support being built.
  for (int32_t id = 1; id <= CountOf(state.AtomVec); ++id)
    EXPECT_FALSE(state.AtomVec[static_cast<size_t>(id)].Support.Field()->Built());
  TCAtoms plainAtoms = state.AtomVec;
  // Each support is replaced by the plain set Get returns, so the second run has no field codes to
  // work from and must join the sets themselves.
  for (size_t id = 1; id < plainAtoms.size(); ++id) plainAtoms[id].Support = plainAtoms[id].Support.Get();
  QueryState fromSupports;
  for (size_t k = 0; k < terms.size(); ++k) {
    ApplyQueryTerm(fromSupports, terms[k].var, MakeVectS(terms[k].values), plainAtoms);
    EXPECT_EQ(MembersOf(supports[2 * k]), MembersOf(fromSupports.TermSupport)) << "term " << k;
    EXPECT_EQ(MembersOf(supports[2 * k + 1]), MembersOf(fromSupports.QuerySupport)) << "term " << k;
  }
  // Two empty results would agree as well; this makes sure the comparison was about real rows.
  EXPECT_GT(CountOf(fromSupports.QuerySupport), 0);
}

TEST(PickQueryVariable, ListsTheValuesInAtomOrder) {
  QueryState query;
  PickQueryVariable(query, 1, QueryAtoms());
  EXPECT_EQ(query.QueryVarPos, 1);
  EXPECT_EQ(query.QueryValues, MakeVectS({"a", "A", "b"}));
  EXPECT_EQ(AtomsOfVariable(2, QueryAtoms()), MakeVectI({2, 4}));
  // There is no variable 3. Picking it empties the list, so the values of X do not stay behind.
  PickQueryVariable(query, 3, QueryAtoms());
  EXPECT_EQ(CountOf(query.QueryValues), 0);
}

TEST(ShowQuerySupport, ListsRowsUnderTheTitles) {
  StringGrid grid;
  // Old content well inside the new size, to show that the listing clears what was there.
  grid.SetCell(2, 3, "old");
  const GridExtent rows = ShowQuerySupport(MakeVectI({4, 9, 17}), grid);
  // One title row, three listed rows and four blank ones: 3 + 5 = 8. The extent returned counts
  // the listed rows alone.
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.ColWidth(2), 160);
  EXPECT_EQ(rows.RowCount, 3);
  const std::vector<std::vector<std::string>> expected = {
      {"N\xBA", "Obs.N\xBA", "Identif."}, {"1", "4", ""}, {"2", "9", ""}, {"3", "17", ""}, {"", "", ""}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(grid.Cell(c, r), expected[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  EXPECT_EQ(grid.StoredCellCount(), 3u);  // only the titles are stored
}

TEST(ShowClusterMembers, EmptyGroupChangesNothingOtherwiseColumnOne) {
  StringGrid grid(3, 100, 1, 1);
  grid.SetCell(1, 1, "typed");
  ShowClusterMembers(EmptyVectI(), grid);
  EXPECT_EQ(grid.Cell(1, 1), "typed");
  EXPECT_EQ(grid.RowCount(), 100);
  ShowClusterMembers(MakeVectI({4, 9, 17}), grid);
  // The size is the group's 3 rows plus a title row and a blank one, so a grid of 100 rows shrinks
  // to 5.
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ((std::vector<std::string>{grid.Cell(1, 1), grid.Cell(1, 2), grid.Cell(1, 3), grid.Cell(1, 4)}),
            (std::vector<std::string>{"4", "9", "17", ""}));
  EXPECT_EQ(grid.Cell(0, 1) + grid.Cell(2, 1), "");
  // Nothing is stored, not even the text typed before: the members are read from the group when a
  // cell is asked for.
  EXPECT_EQ(grid.StoredCellCount(), 0u);
}

TEST(ShowQueryValueCounts, CountsEachValueInsideTheSupport) {
  StringGrid grid;
  // Rows 1 to 4 of X read a, A, b, a. The shares are taken of the support's 4 rows, not of the
  // table's 6, so a has 2 / 4 = 0.5000.
  ShowQueryValueCounts(MakeVectI({1, 2, 3, 4}), 1, QueryAtoms(), grid);
  const std::vector<std::vector<std::string>> expected = {{"Value", "N\xBA Of Cases", "Rel.Freq."},
                                                          {"a", "2", "0.5000"},
                                                          {"A", "1", "0.2500"},
                                                          {"b", "1", "0.2500"},
                                                          {"Total", "4", "1.0000"}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(grid.Cell(c, r), expected[static_cast<size_t>(r)][static_cast<size_t>(c)]);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(GroupFromText, SortedRowsWithoutDuplicatesOrTheBadPieceNamed) {
  // Blanks, commas, tabs and line ends all separate; 4 and 9 come twice and are kept once.
  EXPECT_EQ(GroupFromText("17 4,9\n\r\n4, 9\t"), MakeVectI({4, 9, 17}));
  EXPECT_EQ(GroupFromText(" \n"), EmptyVectI());
  // Rows count from 1, so 0 and -3 are refused; the last number does not fit into 32 bits.
  for (const char* bad : {"4,x", "0", "-3", "4.5", "99999999999"}) {
    try {
      GroupFromText(bad);
      ADD_FAILURE() << bad;
    } catch (const VornError& error) {
      EXPECT_NE(std::string(error.what()).find('"'), std::string::npos) << error.what();
    }
  }
}

// The value counts rendered on demand read as the grid written cell by cell,
// on random supports (the empty one among them) of both fields.
TEST(ShowQueryValueCounts, RenderedRowsEqualTheGridWrittenCellByCell) {
  // A fixed seed and plain unsigned arithmetic, which wraps around at 64 bits, give the same
  // supports on every run. The shift drops the low 33 bits, leaving the upper 31 for the draw.
  uint64_t seed = 5;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  const TCAtoms atoms = QueryAtoms();
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Slot 0 is the count, so {0} is a proper empty set. Trial 0 leaves it that way, and each row
    // of the later trials is in or out by the lowest bit drawn.
    VectI support{0};
    for (int32_t r = 1; r <= 6; ++r)
      if (trial > 0 && next() % 2) AppendCounted(support, r);
    // Even trials take X, odd ones Y.
    const int32_t var = 1 + trial % 2;
    StringGrid rendered;
    ShowQueryValueCounts(support, var, atoms, rendered);

    const VectI ids = AtomsOfVariable(var, atoms);
    const int32_t n = UsableCount(ids), total = UsableCount(support);
    const Membership inSupport(support);
    // Without the test for 0 the empty support of trial 0 would divide 0 by 0; every share of it
    // is written as 0.0000 instead, the total's too.
    auto share = [total](int32_t cases) {
      return FormatReal(1, 4, total > 0 ? static_cast<double>(cases) / total : 0.0);
    };
    StringGrid plain;
    plain.SetColCount(3);
    // The titles, n values, the total and one blank row: 6 rows for X with its three values, 5 for
    // Y.
    plain.SetRowCount(n + 3);
    plain.SetCell(0, 0, "Value");
    plain.SetCell(1, 0, "N\xBA Of Cases");
    plain.SetCell(2, 0, "Rel.Freq.");
    plain.SetColWidth(0, 160);
    plain.SetColWidth(1, 90);
    plain.SetColWidth(2, 90);
    for (int32_t i = 1; i <= n; ++i) {
      const TCAtom& atom = atoms[static_cast<size_t>(ids[static_cast<size_t>(i)])];
      const int32_t cases = inSupport.CountIn(atom.Support);
      plain.SetCell(0, i, atom.Value);
      plain.SetCell(1, i, std::to_string(cases));
      plain.SetCell(2, i, share(cases));
    }
    plain.SetCell(0, n + 1, "Total");
    plain.SetCell(1, n + 1, std::to_string(total));
    plain.SetCell(2, n + 1, share(total));
    testing::ExpectSameGridText(rendered, plain);
  }
}

}  // namespace
}  // namespace vorn
