/*
 * Checks how atoms are counted into a contingency table and how that table is shown, tested for
 * independence and saved. Study takes rows of text through a working table and node creation to
 * BuildContingencyTable, which leaves the counts in a ContingencyState and their display in a
 * grid; ShowView, RunChiSquareTest and SaveTableAsDbf then work from that display, so Build has to
 * run before them. HandStudy enters at the atoms instead, where a working table would be costly or
 * could not hold the case. Expected values are either fixed figures or, for random data, the
 * result of a second way of counting. The random data come from generators with fixed seeds, so a
 * failure repeats on the next run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../graph/GraphFixtures.h"
#include "../graph/TestTables.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "graph/Nodes.h"
#include "tables/ContingencyTable.h"
#include "tables/IndependenceTest.h"
#include "tables/TableGrid.h"
#include "tables/TableSave.h"

namespace vorn {
namespace {

// A table built in code, with nodes on every field, and the table of the
// given row and column fields (positions among the node fields).
struct Study {
  // The state of the analysis and that of the table are separate members, so a test can alter a
  // copy of the one and still pass the other to a build.
  AnalysisState analysis;
  ContingencyState tables;
  StringGrid grid;
  TextCollator collator{"en_US"};

  // The same names make the header and choose the node fields, so the k-th name, counted from 1,
  // is variable k in the lists given to Build.
  Study(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
    analysis.WorkDataSet = std::make_shared<WorkTable>(MakeTable(names, rows));
    analysis.NumObs = analysis.WorkDataSet->RowCount();
    analysis.NumVars = analysis.WorkDataSet->FieldCount();
    CreateNodes(analysis, NodeFieldsByName(*analysis.WorkDataSet, names));
  }
  // Can be called again on the same study: the variable lists are replaced and the grid is filled
  // anew, as the tests with several shapes rely on.
  void Build(std::initializer_list<int32_t> rowVars, std::initializer_list<int32_t> colVars) {
    tables.TcRowVars = MakeVectI(rowVars);
    tables.TcColVars = MakeVectI(colVars);
    BuildContingencyTable(tables, analysis, grid, collator);
  }
};

// Rows holding each pair of values the given number of times.
std::vector<std::vector<std::string>> Repeat(
    const std::vector<std::pair<std::vector<std::string>, int>>& cells) {
  // Rows of one cell follow each other in the order of the list, so the list also decides which
  // value appears first and thereby the numbering of the atoms. A pair with 0 times adds no row.
  std::vector<std::vector<std::string>> rows;
  for (const auto& [values, times] : cells)
    for (int k = 0; k < times; ++k) rows.push_back(values);
  return rows;
}

// The 10, 0 / 5, 5 table: A = x, y are the rows, B = p, q the columns.
Study TenZeroFiveFive() {
  // The pair (x, q) is left out, so its zero comes from never being observed: 10 + 5 + 5 = 20 rows
  // fill three of the four cells.
  Study s({"A", "B"}, Repeat({{{"x", "p"}, 10}, {{"y", "p"}, 5}, {{"y", "q"}, 5}}));
  s.Build({1}, {2});
  return s;
}

// Positions are (column, row), the order StringGrid::Cell takes them in and the reverse of the
// [row][column] used on TcCounts.
std::vector<std::string> Texts(const StringGrid& grid, const std::vector<std::pair<int, int>>& cells) {
  std::vector<std::string> texts;
  for (auto [c, r] : cells) texts.push_back(grid.Cell(c, r));
  return texts;
}

TEST(SeeTable, LaysOutKeysCellsTotalsAndWidths) {
  Study s = TenZeroFiveFive();
  EXPECT_EQ(s.tables.TcNumRows, 2);
  EXPECT_EQ(s.tables.TcNumCols, 2);
  // Two categories, one line of headers and one line of totals make 4 in each direction.
  EXPECT_EQ(s.grid.ColCount(), 4);
  EXPECT_EQ(s.grid.RowCount(), 4);
  // Keys end in a comma inside the table ("A=x,"), but the headers show them without it.
  EXPECT_EQ(Texts(s.grid, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}}),
            (std::vector<std::string>{"", "B=p", "B=q", " ni.", "A=x", "A=y", " n.j"}));
  // The position {2, 1} is row x under column q: its count of 0 is shown as an empty text. A fresh
  // build writes the inner cells bare and pads the totals to eight characters.
  EXPECT_EQ(Texts(s.grid, {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}),
            (std::vector<std::string>{"10", "", "5", "5", "      10", "      10", "      15", "       5",
                                      "      20"}));
  EXPECT_EQ(s.grid.ColWidth(0), 8 * 4);  // "A=x,"
  // "B=p," has four characters as well; the comma of the key counts for the width although it is
  // not shown.
  EXPECT_EQ(s.grid.ColWidth(1), 6 * 4);
  // Index 0 holds the totals and the categories start at 1: 20 is the grand total, 15 and 5 the
  // column totals, and the leading 10 of each further line its row total.
  const MatR expected = {{20, 15, 5}, {10, 10, 0}, {10, 5, 5}};
  EXPECT_EQ(s.tables.Table->TcCounts, expected);
  EXPECT_EQ(s.grid.StoredCellCount(), 3u) << "cells are rendered from the counts, not stored";
}

struct ViewCase {
  TableView view;
  std::vector<std::string> texts;  // cells, row margin, column margin, corner, labels
};

TEST(Views, ShowTheCountsInFourWays) {
  // Four inner cells, two row totals, two column totals, the corner and the two total labels. The
  // texts of each ViewCase stand in this order, so a position added here needs a text in all four
  // cases.
  const std::vector<std::pair<int, int>> where = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 2},
                                                  {1, 3}, {2, 3}, {3, 3}, {0, 3}, {3, 0}};
  // For the cell (x, p) with count 10: the relative view gives 10 / 20 = 0.5; the logarithm view
  // ln(10 + 0.5) = 2.3514, and the added half is why the empty cell has ln(0.5) = -0.6931; the
  // residual is 10 - 10 * 15 / 20 = 2.50. The last two views leave the totals as counts, and the
  // first two leave an empty cell blank.
  const ViewCase cases[] = {
      {TableView::Absolute,
       {"      10", "", "       5", "       5", "      10", "      10", "      15", "       5", "      20",
        "   n.j = ", "   ni. = "}},
      {TableView::Relative,
       {"  0.5000", "", "  0.2500", "  0.2500", "  0.5000", "  0.5000", "  0.7500", "  0.2500", "       1",
        "   f.j = ", "   fi. = "}},
      {TableView::Logarithm,
       {"  2.3514", " -0.6931", "  1.7047", "  1.7047", "      10", "      10", "      15", "       5",
        "      20", "n.j = ", "ni. = "}},
      {TableView::Residuals,
       {"    2.50", "   -2.50", "   -2.50", "    2.50", "      10", "      10", "      15", "       5",
        "      20", " n.j = ", " ni.= "}},
  };
  // One study serves all the views, so each is drawn over the one before it and a text left behind
  // by the earlier view would show up.
  Study s = TenZeroFiveFive();
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.view));
    ShowView(s.tables, s.grid, c.view);
    EXPECT_EQ(Texts(s.grid, where), c.texts);
    EXPECT_EQ(Texts(s.grid, {{0, 1}, {1, 0}}), (std::vector<std::string>{"A=x", "B=p"})) << "headers stay";
  }
  // Back to the counts after another view.
  ShowView(s.tables, s.grid, TableView::Absolute);
  // The absolute view pads the count to eight characters, unlike the bare "10" that a fresh build
  // shows in this cell.
  EXPECT_EQ(s.grid.Cell(1, 1), "      10");
  EXPECT_EQ(s.grid.Cell(3, 0), "   ni. = ");
}

// Observed minus row total times column total over the grand total sums to zero along any line.
// The sums here are taken from the texts, which have two decimals: three cells can each be off by
// 0.005, together 0.015, hence the bound of 0.02. The pairs never observed take part too, since
// their residual is not zero.
TEST(Views, ResidualsSumToZeroOnEveryRowAndColumn) {
  Study s({"A", "B"},
          Repeat({{{"a", "u"}, 7}, {{"a", "v"}, 3}, {{"b", "v"}, 11}, {{"c", "u"}, 2}, {{"c", "w"}, 5}}));
  s.Build({1}, {2});
  ShowView(s.tables, s.grid, TableView::Residuals);
  for (int r = 1; r <= 3; ++r) {
    double sum = 0;
    for (int c = 1; c <= 3; ++c) sum += TextToReal(s.grid.Cell(c, r));
    EXPECT_NEAR(sum, 0, 0.02);
  }
  for (int c = 1; c <= 3; ++c) {
    double sum = 0;
    for (int r = 1; r <= 3; ++r) sum += TextToReal(s.grid.Cell(c, r));
    EXPECT_NEAR(sum, 0, 0.02);
  }
}

TEST(SeeTable, KeysDropBlanksOrderAsTextAndFoldCase) {
  // Values with spaces, numbers as text, an empty value, and two spellings
  // of one city that fold to the same key: their counts are summed and the
  // header shows the spelling of the first combination.
  Study s({"CITY", "N", "C"},
          {{"new york", "9", "u"}, {"New York", "10", ""}, {"NewYork", "9", "u"}, {"Paris", "10", "u"}});
  s.Build({1}, {2});
  // Keys are compared as text, so "N=10" comes before "N=9". "new york", "New York" and "NewYork"
  // share one line, headed by the first spelling without its blank.
  EXPECT_EQ(Texts(s.grid, {{0, 1}, {0, 2}, {1, 0}, {2, 0}}),
            (std::vector<std::string>{"CITY=newyork", "CITY=Paris", "N=10", "N=9"}));
  EXPECT_EQ(Texts(s.grid, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}), (std::vector<std::string>{"1", "2", "1", ""}));
  s.Build({1}, {3});
  // An empty value is a category like any other, with a key that ends at the equals sign and sorts
  // before "C=u".
  EXPECT_EQ(Texts(s.grid, {{1, 0}, {2, 0}}), (std::vector<std::string>{"C=", "C=u"}));
}

TEST(SeeTable, ColumnHeaderIsThatOfTheFirstCombinationInRowOrder) {
  // Atoms: R=x 1, C=b 2, R=y 3, C=a 4, C=A 5. The first combination whose
  // column key folds to "C=a," is (R=x, C=A), though C=a is the older atom.
  Study s({"R", "C"}, {{"x", "b"}, {"y", "a"}, {"x", "A"}});
  s.Build({1}, {2});
  // Column 1 collects (x, A) and (y, a). Row x comes first, so its spelling gives the header, and
  // choosing by the lower atom number would show "C=a" instead.
  EXPECT_EQ(Texts(s.grid, {{1, 0}, {2, 0}}), (std::vector<std::string>{"C=A", "C=b"}));
  EXPECT_EQ(Texts(s.grid, {{1, 1}, {1, 2}}), (std::vector<std::string>{"1", "1"}));
}

// Two values of SEX and two of AGE could make four lines, but (M, 30) occurs in no row and gets
// none: the lines are the combinations observed, not the product of the values.
TEST(SeeTable, TwoRowVariablesGiveTheObservedPairs) {
  Study s({"SEX", "AGE", "COL"},
          {{"M", "20", "red"}, {"F", "20", "blue"}, {"F", "30", "red"}, {"M", "20", "red"}});
  s.Build({1, 2}, {3});
  EXPECT_EQ(s.tables.TcNumRows, 3);
  EXPECT_EQ(Texts(s.grid, {{0, 1}, {0, 2}, {0, 3}}),
            (std::vector<std::string>{"SEX=F,AGE=20", "SEX=F,AGE=30", "SEX=M,AGE=20"}));
  EXPECT_EQ(s.grid.Cell(2, 3), "2");
}

TEST(SeeTable, RefusesWithoutNodesOrVariablesAndChangesNothing) {
  Study s = TenZeroFiveFive();
  // Only the revision of this copy is used later: if it still equals that of the grid, nothing was
  // drawn in between.
  const StringGrid before = s.grid;
  // Holding a second reference keeps the old table alive, so a new table cannot be given the same
  // address and pass the pointer comparison by chance.
  const auto table = s.tables.Table;
  struct Case {
    std::vector<int32_t> rows, cols;
    bool nodes;
    const char* says;
  };
  const Case cases[] = {{{1}, {}, true, "No column variable"},
                        {{}, {2}, true, "No row variable"},
                        {{}, {}, true, "No row variable and no column variable"},
                        {{1}, {2}, false, "No nodes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // A fresh copy for each case, so that clearing the atoms in one does not carry over to
    // another.
    AnalysisState analysis = s.analysis;
    if (!c.nodes) analysis.AtomVec.clear();
    s.tables.TcRowVars = MakeVectI(c.rows);
    s.tables.TcColVars = MakeVectI(c.cols);
    // A try block instead of EXPECT_THROW, because the wording is checked too: the message has to
    // name what is lacking, and both things when both are.
    try {
      BuildContingencyTable(s.tables, analysis, s.grid, s.collator);
      ADD_FAILURE() << "no refusal";
    } catch (const VornError& error) {
      EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr(c.says));
    }
    EXPECT_EQ(s.tables.Table, table);
    EXPECT_EQ(s.grid.Revision(), before.Revision());
  }
}

// The X and Y lists: the node fields of a range of positions, clipped to
// those with both a name and a kind.
TEST(NodeFieldsInRange, ClipsTheRangeToTheNamedFields) {
  AnalysisState analysis;
  // Five names against four kinds: the usable positions end at the shorter of the two lists, so E
  // can never be returned.
  analysis.NodeFieldNames = MakeVectS({"A", "B", "C", "D", "E"});
  analysis.NodeFieldKinds = MakeVectS({"C", "N", "C", "C"});  // E has no kind
  struct Case {
    const char* name;
    int32_t first, last;
    std::vector<std::string> names, kinds;
  };
  // Ranges count from 1 with both ends included. Ends outside the fields are moved inwards, so
  // -3..2 gives A and B, while 5..5 and the reversed range 4..3 give empty lists and no error.
  const Case cases[] = {
      {"All", 1, 5, {"A", "B", "C", "D"}, {"C", "N", "C", "C"}},
      {"Inner", 2, 3, {"B", "C"}, {"N", "C"}},
      {"StartsBeforeTheFirst", -3, 2, {"A", "B"}, {"C", "N"}},
      {"EndsPastTheLast", 3, 100, {"C", "D"}, {"C", "C"}},
      {"OnlyTheOneWithoutAKind", 5, 5, {}, {}},
      {"Reversed", 4, 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start with an old entry, so the cases that find nothing also prove that both
    // lists are emptied and not merely left alone.
    VectS names = MakeVectS({"old"}), kinds = MakeVectS({"old"});
    NodeFieldsInRange(analysis, c.first, c.last, names, kinds);
    EXPECT_EQ(names, MakeVectS(c.names));
    EXPECT_EQ(kinds, MakeVectS(c.kinds));
  }
}

// An entry of those lists, "name ( kind)", back to its node field.
TEST(VariablesOfEntries, FindsEachEntrysFieldAndShowsEveryEntry) {
  const VectS fields = MakeVectS({"SEX", "AGE", "HAIR COLOR", "AGE(Y)"});
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::vector<int32_t> positions;
    const char* shown;
  };
  // Positions follow the order of the entries, not that of the fields. An unknown name gets no
  // position but still appears in the shown text, where blanks inside names are dropped. For
  // "AGE(Y) ( N)" only the final bracket is the kind: cutting at the first one would find AGE,
  // position 2, instead of position 4.
  const Case cases[] = {
      {"InEntryOrder", {"AGE ( N)", "SEX ( C)"}, {2, 1}, "+AGE+SEX"},
      {"UnknownShownNotKept", {"SEX ( C)", "NOPE ( C)", "AGE ( N)"}, {1, 2}, "+SEX+NOPE+AGE"},
      {"NameWithABlank", {"HAIR COLOR ( C)"}, {3}, "+HAIRCOLOR"},
      {"NameWithABracket", {"AGE(Y) ( N)", "AGE ( N)"}, {4, 2}, "+AGE(Y)+AGE"},
      {"NoKind", {"AGE"}, {2}, "+AGE"},
      {"KindOnly", {" ( C)"}, {}, "+"},
      {"None", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a text that has to be replaced, even when there are no entries and the result is
    // empty.
    std::string shown = "old";
    EXPECT_EQ(VariablesOfEntries(MakeVectS(c.entries), fields, shown), MakeVectI(c.positions));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(BuildTable, CancelledBuildsAndDrawsChangeNothing) {
  Study s = TenZeroFiveFive();
  const StringGrid before = s.grid;
  // Kept as a second reference for the pointer comparison below, and used again for the Monte
  // Carlo call after the cancelled build.
  const auto table = s.tables.Table;
  StepProgress stop;
  // The stop is requested before the work starts, so the build has to notice it by itself and
  // throw before it stores or draws anything.
  stop.RequestStop();
  // The two sides are exchanged, so that a build that did run to its end would have a different
  // table to put in place.
  s.tables.TcColVars = MakeVectI({1});
  s.tables.TcRowVars = MakeVectI({2});
  EXPECT_THROW(BuildContingencyTable(s.tables, s.analysis, s.grid, s.collator, &stop), StepCancelled);
  EXPECT_EQ(s.tables.Table, table);
  EXPECT_EQ(s.tables.TcNumRows, 2);
  EXPECT_EQ(s.grid.Revision(), before.Revision());
  // The Monte Carlo draws of a sparse table stop too.
  EXPECT_THROW(MeaningOfCells(*table, kMonteCarloTables, &stop), StepCancelled);
}

TEST(Views, AndTestRefuseBeforeAnyTable) {
  ContingencyState tables;
  StringGrid grid, chi2;
  RecordingMessages messages;
  EXPECT_THROW(ShowView(tables, grid, TableView::Relative), VornError);
  EXPECT_THROW(RunChiSquareTest(tables, grid, chi2, messages), VornError);
  // A grid just made gives the revision of an untouched one, so equality means the refusal came
  // before anything was written.
  EXPECT_EQ(grid.Revision(), StringGrid().Revision());
  EXPECT_EQ(chi2.Revision(), StringGrid().Revision());
}

// Random tables: the one-pass table equals the product of intersections,
// with case variants and blanks among the values so that keys fold.
TEST(SeeTable, OnePassAndGroupedCountsEqualTheProductOfIntersections) {
  // "a" and "A" fold to one key by case, "B b" and "Bb" by the dropped blank; the numbers and the
  // empty value test the order of the keys.
  const std::vector<std::string> values = {"a", "A", "b", "B b", "Bb", "10", "9", "", "c"};
  uint64_t seed = 12345;
  // A linear congruential generator: unsigned overflow wraps modulo 2^64 by the rules of the
  // language, so the sequence is the same everywhere. The shift keeps the upper 31 bits, because
  // the low bits of such a generator repeat after short periods.
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  struct Shape {
    std::vector<int32_t> rows, cols;
  };
  // Besides plain pairs, the shapes take variables against their order in the table, as in {2, 1}
  // x {4, 3}, and one variable on both sides at once.
  const Shape shapes[] = {{{1}, {2}}, {{1, 2}, {3}}, {{3}, {1, 4}}, {{2, 1}, {4, 3}}, {{1}, {1}}};
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<std::vector<std::string>> rows;
    // The last trial has rows enough to be counted in ranges on several threads.
    const int rowCount = trial == 5 ? 300000 : 20 + static_cast<int>(next() % 300);
    for (int r = 0; r < rowCount; ++r) {
      std::vector<std::string> row;
      // Field 1 draws from the first 3 values, field 2 from 5, field 3 from 7 and field 4 from all
      // 9, so the empty value and "c" occur in the last field only.
      for (int f = 0; f < 4; ++f) row.push_back(values[next() % (3 + static_cast<uint32_t>(f) * 2)]);
      rows.push_back(row);
    }
    Study s({"F1", "F2", "F3", "F4"}, rows);
    for (const Shape& shape : shapes) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(shape.rows.size()) + " x " +
                   std::to_string(shape.cols.size()));
      // Indexed by variable number from 1, like the shapes; each list holds its own length in
      // element 0 and atom numbers after it.
      const TListConj lists = AtomsByVariable(s.analysis.NumVars, s.analysis.AtomVec);
      // The slow way, used as the reference: start from the atoms of the first row variable and
      // intersect with one further variable at a time. Row variables have to come before column
      // variables, because the table is afterwards told only how many leading atoms belong to the
      // rows.
      TLRgTC combinations = FirstCombinations(lists[static_cast<size_t>(shape.rows[0])], s.analysis.AtomVec);
      for (size_t k = 1; k < shape.rows.size(); ++k)
        combinations =
            ExpandCombinations(combinations, lists[static_cast<size_t>(shape.rows[k])], s.analysis.AtomVec);
      for (int32_t v : shape.cols)
        combinations = ExpandCombinations(combinations, lists[static_cast<size_t>(v)], s.analysis.AtomVec);
      const ContingencyTable plain = TableFromCombinations(
          combinations, static_cast<int32_t>(shape.rows.size()), s.analysis.AtomVec, s.collator);
      // The one-pass count gets the same atoms and lists but never sees the combinations, so
      // agreement is not due to shared intermediate results.
      const ContingencyTable fast = CountTable(s.analysis.AtomVec, lists, MakeVectI(shape.rows),
                                               MakeVectI(shape.cols), s.analysis.NodeFieldNames, s.collator);
      EXPECT_EQ(fast.RowKeys, plain.RowKeys);
      EXPECT_EQ(fast.ColKeys, plain.ColKeys);
      EXPECT_EQ(fast.TcCounts, plain.TcCounts);
      // Each row has an atom in every field, the empty value included, so no row may be missing
      // from the grand total.
      EXPECT_EQ(fast.TcCounts[0][0], rowCount);

      // The same combinations counted elsewhere (a database's GROUP BY),
      // given in no particular order, make the same table.
      std::vector<CombinationCount> counted;
      // Element 0 is no combination: the length of its AtomIds is the number of combinations,
      // which themselves start at 1.
      for (int32_t c = 1; c <= CountOf(combinations[0].AtomIds); ++c) {
        const TRgTc& combination = combinations[static_cast<size_t>(c)];
        CombinationCount count;
        // These lists count from 1 as well, with their length in element 0, while count.atomIds is
        // an ordinary vector from 0.
        for (int32_t k = 1; k <= CountOf(combination.AtomIds); ++k)
          count.atomIds.push_back(combination.AtomIds[static_cast<size_t>(k)]);
        count.count = CountOf(combination.SupportSet);
        counted.push_back(std::move(count));
      }
      // A Fisher-Yates shuffle from the end: the last of the k entries still open changes places
      // with one of those k. Headers and order of the keys must not depend on the order in which
      // the counts arrive.
      for (size_t k = counted.size(); k > 1; --k) std::swap(counted[k - 1], counted[next() % k]);
      const ContingencyTable grouped = TableFromCombinationCounts(
          counted, static_cast<int32_t>(shape.rows.size()), s.analysis.AtomVec, s.collator);
      EXPECT_EQ(grouped.RowKeys, plain.RowKeys);
      EXPECT_EQ(grouped.ColKeys, plain.ColKeys);
      EXPECT_EQ(grouped.TcCounts, plain.TcCounts);
    }
  }
}

// Tables shared out on many threads against the same table on one: many
// values per field make tables of millions of cells, counted through rows
// sorted by category, and pairs of row values too many for dense marking.
TEST(SeeTable, EveryCoreCountsWhatOneThreadCounts) {
  uint64_t seed = 777;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  struct Case {
    int rows;
    std::vector<uint32_t> values;  // per field
    std::vector<int32_t> rowVars, colVars;
  };
  // The sizes are chosen to reach different ways of counting: 2100 x 2100 allows up to 4.4 million
  // cells, and 800 x 800 allows 640,000 row pairs against 140,000 rows. Making them smaller could
  // leave a way of counting untested while the test still passes.
  const Case cases[] = {
      {300000, {7, 5, 40, 3}, {1, 2}, {3, 4}},     // few cells: a copy per range
      {300000, {2100, 2100, 9, 2}, {1}, {2}},      // millions of cells
      {140000, {800, 800, 9, 2}, {1, 2}, {3, 4}},  // more row pairs than rows
      {200000, {60, 60, 60, 60}, {3, 4}, {1, 2}},  // the shape of the window's tables
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < c.rows; ++r) {
      // Two draws below n are multiplied and divided by n: for n = 7 the largest result is 6 * 6 /
      // 7 = 5 in whole numbers, and small results have many more pairs that lead to them. The
      // order in which the two draws are evaluated does not matter, as the product is the same.
      std::vector<std::string> row;
      // Skewed: low values are met far more often.
      for (uint32_t n : c.values) row.push_back("v" + std::to_string((next() % n) * (next() % n) / n));
      rows.push_back(row);
    }
    Study s({"F1", "F2", "F3", "F4"}, rows);
    SCOPED_TRACE(std::to_string(c.values[0]) + " values, " + std::to_string(c.rowVars.size()) + " x " +
                 std::to_string(c.colVars.size()));
    const TListConj lists = AtomsByVariable(s.analysis.NumVars, s.analysis.AtomVec);
    auto count = [&](size_t threads) {
      return CountTable(s.analysis.AtomVec, lists, MakeVectI(c.rowVars), MakeVectI(c.colVars),
                        s.analysis.NodeFieldNames, s.collator, threads);
    };
    // The table made on one thread is the reference for the comparisons below, so its picture is
    // first checked against a plain count over the rows.
    const ContingencyTable one = count(1);
    // The picture's bands by their definition: rows counted by the places
    // of their values on the first axis and on axes k and k + 1.
    std::vector<int32_t> vars = c.rowVars;
    vars.insert(vars.end(), c.colVars.begin(), c.colVars.end());
    // One map per axis, from a value to its place in the variable's list of atoms. The list counts
    // from 1 and places from 0, hence the a - 1.
    std::vector<std::map<std::string, int32_t>> placeOf(vars.size());
    for (size_t k = 0; k < vars.size(); ++k) {
      const VectI& ids = lists[static_cast<size_t>(vars[k])];
      for (int32_t a = 1; a <= CountOf(ids); ++a) placeOf[k][s.analysis.AtomVec[ids[a]].Value] = a - 1;
    }
    // Each pair of neighbouring axes has its own bands, one set fewer than there are axes. At k =
    // 0 the first and the left axis are the same, so both places of a band are equal there.
    for (size_t k = 0; k + 1 < vars.size(); ++k) {
      // The map keeps its keys sorted by first, left and right place, so walking it beside the
      // vector of bands also checks that the picture holds them in that order.
      std::map<std::tuple<int32_t, int32_t, int32_t>, int64_t> bands;
      for (const auto& row : rows) {
        // Variables are numbered from 1 but the texts of a row from 0. A value without an atom
        // would make at() throw instead of adding a place.
        auto place = [&](size_t axis) { return placeOf[axis].at(row[static_cast<size_t>(vars[axis]) - 1]); };
        ++bands[{place(0), place(k), place(k + 1)}];
      }
      // Has to stop the test on a difference, since the loop below indexes the bands by the number
      // of keys in the map.
      ASSERT_EQ(one.Picture.Bands[k].size(), bands.size());
      size_t b = 0;
      for (const auto& [key, n] : bands) {
        const ParallelBand& band = one.Picture.Bands[k][b++];
        EXPECT_EQ(std::tie(band.First, band.Left, band.Right, band.Count),
                  std::tie(std::get<0>(key), std::get<1>(key), std::get<2>(key), n));
      }
    }
    // Three threads split the rows into few large shares and sixteen into many small ones; neither
    // may show in the order of keys, the counts or the picture.
    for (size_t threads : {size_t{3}, size_t{16}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const ContingencyTable many = count(threads);
      EXPECT_EQ(many.RowKeys, one.RowKeys);
      EXPECT_EQ(many.ColKeys, one.ColKeys);
      EXPECT_EQ(many.TcCounts, one.TcCounts);
      EXPECT_EQ(many.TcCounts[0][0], c.rows);
      EXPECT_EQ(many.Picture.Total, one.Picture.Total);
      ASSERT_EQ(many.Picture.Axes.size(), one.Picture.Axes.size());
      for (size_t k = 0; k < one.Picture.Axes.size(); ++k)
        EXPECT_EQ(many.Picture.Axes[k].Counts, one.Picture.Axes[k].Counts);
      // Sizes are asserted before the loops, which would otherwise read past the end of the
      // shorter picture.
      ASSERT_EQ(many.Picture.Bands.size(), one.Picture.Bands.size());
      for (size_t k = 0; k < one.Picture.Bands.size(); ++k) {
        ASSERT_EQ(many.Picture.Bands[k].size(), one.Picture.Bands[k].size());
        for (size_t b = 0; b < one.Picture.Bands[k].size(); ++b) {
          const ParallelBand &x = many.Picture.Bands[k][b], &y = one.Picture.Bands[k][b];
          EXPECT_EQ(std::tie(x.First, x.Left, x.Right, x.Count), std::tie(y.First, y.Left, y.Right, y.Count));
        }
      }
    }
  }
}

// Compares keys, counts and the whole picture. A failed ASSERT leaves only this helper, so the
// calling test goes on with its next comparison; that form of ASSERT also requires the function to
// return void.
void ExpectSameTable(const ContingencyTable& x, const ContingencyTable& y) {
  EXPECT_EQ(x.RowKeys, y.RowKeys);
  EXPECT_EQ(x.ColKeys, y.ColKeys);
  EXPECT_EQ(x.TcCounts, y.TcCounts);
  EXPECT_EQ(x.Picture.Total, y.Picture.Total);
  ASSERT_EQ(x.Picture.Axes.size(), y.Picture.Axes.size());
  for (size_t k = 0; k < x.Picture.Axes.size(); ++k) {
    EXPECT_EQ(x.Picture.Axes[k].FieldName, y.Picture.Axes[k].FieldName);
    EXPECT_EQ(x.Picture.Axes[k].Values, y.Picture.Axes[k].Values);
    EXPECT_EQ(x.Picture.Axes[k].Counts, y.Picture.Axes[k].Counts);
  }
  ASSERT_EQ(x.Picture.Bands.size(), y.Picture.Bands.size());
  for (size_t k = 0; k < x.Picture.Bands.size(); ++k) {
    ASSERT_EQ(x.Picture.Bands[k].size(), y.Picture.Bands[k].size()) << "band " << k;
    for (size_t b = 0; b < x.Picture.Bands[k].size(); ++b) {
      const ParallelBand &p = x.Picture.Bands[k][b], &q = y.Picture.Bands[k][b];
      EXPECT_EQ(std::tie(p.First, p.Left, p.Right, p.Count), std::tie(q.First, q.Left, q.Right, q.Count));
    }
  }
}

// The same atoms with their supports made and held as they are, so that the
// table is counted from the supports instead of the fields' codes.
TCAtoms WithHeldSupports(const TCAtoms& atoms) {
  TCAtoms held = atoms;
  // The list is copied into a vector of its own, which cuts the tie to the codes of the field.
  // Element 0 of the atoms is no atom and stays as it is.
  for (size_t a = 1; a < held.size(); ++a) held[a].Support = SharedVectI(VectI(atoms[a].Support.Get()));
  return held;
}

// The same atoms over the rows in a shuffled order, as a sort leaves them.
TCAtoms InShuffledFrame(const TCAtoms& atoms, uint64_t seed) {
  // Needs at least one atom, and supports that come from the codes of a field, as node creation
  // leaves them. The frame of the first atom stands for all of them.
  const FieldSupports& first = *atoms[1].Support.Field();
  std::vector<uint32_t> order(first.Frame()->rows);
  // Starts from the order the atoms have now, so an order already in force is shuffled further and
  // not discarded. Rows are asked for from 1 and stored from 0.
  for (size_t r = 0; r < order.size(); ++r) order[r] = first.Frame()->PhysicalRow(r + 1);
  for (size_t k = order.size(); k > 1; --k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::swap(order[k - 1], order[(seed >> 33) % k]);
  }
  auto frame = std::make_shared<RowFrame>();
  // Set before the next statement moves the vector away, after which its size could no longer be
  // relied on.
  frame->rows = order.size();
  frame->order = std::make_shared<const std::vector<uint32_t>>(std::move(order));
  // Atoms of one field share one FieldSupports. The map moves each of them once, so the atoms of a
  // field go on sharing a single object in the new frame.
  std::map<const FieldSupports*, std::shared_ptr<const FieldSupports>> moved;
  TCAtoms result = atoms;
  for (size_t a = 1; a < result.size(); ++a) {
    const auto& field = atoms[a].Support.Field();
    // A reference into the map: null the first time a field is met, filled just below and found
    // ready for its further atoms.
    auto& now = moved[field.get()];
    if (!now) now = field->InFrame(frame);
    // The atom keeps its place within the field; only the rows behind it are in a new order.
    result[a].Support = SharedVectI(now, atoms[a].Support.Local());
  }
  return result;
}

// Random tables counted from their fields' codes (on one thread and on
// many) and from the same atoms' supports: the same categories, counts and
// picture, whatever the codes' width, the frame's order, the number of
// variables per side and the way the cells are counted.
TEST(SeeTable, CodesAndSupportsCountTheSameTable) {
  uint64_t seed = 4242;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  struct Case {
    std::string name;
    int rows;
    std::vector<uint32_t> values;  // drawn from, per field
    std::vector<int32_t> rowVars, colVars;
    bool shuffled = false;  // the rows in a sorted frame
    bool leaveOut = false;  // the second atom of the first row variable out of its list
  };
  // The number of values decides the width of the codes: 7 fit in one byte, 2600 need two, and
  // 140,000 draws from 200,000 values give about 100,000 different ones, more than the 65,536 that
  // two bytes can tell apart. The cases by line allow 55^4 = 9.2 million and 30^3 * 300 = 8.1
  // million cells.
  const Case cases[] = {
      {"codes of one byte", 150000, {5, 7, 3, 4}, {1}, {2}},
      {"codes of two bytes, millions of cells", 300000, {2600, 2400, 3, 2}, {1}, {2}},
      {"codes of four bytes", 140000, {200000, 3, 5, 2}, {1}, {2, 3}},
      {"two variables a side in a sorted frame", 200000, {9, 8, 7, 6}, {1, 2}, {3, 4}, true},
      {"rows without an atom of a variable", 200000, {9, 8, 7, 6}, {2, 1, 3}, {4}, false, true},
      {"many cells counted by line", 260000, {55, 55, 55, 55}, {1, 2}, {3, 4}},
      {"three row variables by line, sorted", 300000, {30, 30, 30, 300}, {1, 2, 3}, {4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < c.rows; ++r) {
      std::vector<std::string> row;
      for (uint32_t n : c.values) row.push_back("v" + std::to_string(next() % n));
      rows.push_back(row);
    }
    Study s({"F1", "F2", "F3", "F4"}, rows);
    const TCAtoms coded = c.shuffled ? InShuffledFrame(s.analysis.AtomVec, next()) : s.analysis.AtomVec;
    // Derived from the coded atoms after any shuffle, so that both sets number the rows alike and
    // differ only in how the supports are kept.
    const TCAtoms held = WithHeldSupports(coded);
    TListConj lists = AtomsByVariable(s.analysis.NumVars, coded);
    int64_t withAtoms = c.rows;
    if (c.leaveOut) {
      // Taking an atom out of the list leaves its rows without a category on that variable, so
      // they belong to no cell and the expected total shrinks by its support. That support is read
      // before the erase, while list[2] is still the second atom; element 0 is the length and has
      // to be lowered by hand.
      VectI& list = lists[static_cast<size_t>(c.rowVars[0])];
      withAtoms -= CountOf(coded[static_cast<size_t>(list[2])].Support);
      list.erase(list.begin() + 2);
      --list[0];
    }
    auto count = [&](const TCAtoms& atoms, size_t threads) {
      return CountTable(atoms, lists, MakeVectI(c.rowVars), MakeVectI(c.colVars), s.analysis.NodeFieldNames,
                        s.collator, threads);
    };
    // The count from the supports is the reference; its total is checked first, so that two equal
    // but wrong tables would not pass.
    const ContingencyTable fromSupports = count(held, 16);
    EXPECT_EQ(fromSupports.TcCounts[0][0], withAtoms);
    for (size_t threads : {size_t{1}, size_t{16}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      ExpectSameTable(count(coded, threads), fromSupports);
    }
  }
}

// Atoms made by hand: large tables without building a working table.
TCAtoms HandAtoms(const std::vector<std::tuple<int32_t, std::string, std::vector<int32_t>>>& atoms) {
  // Atoms are numbered in the order of the list, which therefore matters. Any field other than 1
  // is given the name C, so two fields are all this helper is made for.
  std::vector<AtomSpec> specs;
  for (const auto& [field, value, rows] : atoms)
    specs.emplace_back((field == 1 ? "R = " : "C = ") + value, MakeVectI(rows), field);
  return MakeAtoms(specs);
}

// Two fields over atoms made by hand: field 1 gives the rows of the table,
// field 2 its columns.
struct HandStudy {
  AnalysisState analysis;
  ContingencyState tables;
  StringGrid grid;

  // There is no working table here, only atoms and the number of variables. Tests that need field
  // names set NodeFieldNames before they call Build.
  explicit HandStudy(const std::vector<std::tuple<int32_t, std::string, std::vector<int32_t>>>& atoms) {
    analysis.NumVars = 2;
    analysis.AtomVec = HandAtoms(atoms);
    tables.TcRowVars = MakeVectI({1});
    tables.TcColVars = MakeVectI({2});
  }
  void Build() { BuildContingencyTable(tables, analysis, grid, TextCollator("en_US")); }
};

// Both ends are included: Range(1, 9, 2) gives 1, 3, 5, 7, 9. A last below the first gives an
// empty list.
std::vector<int32_t> Range(int32_t first, int32_t last, int32_t step = 1) {
  std::vector<int32_t> rows;
  for (int32_t r = first; r <= last; r += step) rows.push_back(r);
  return rows;
}

// An atom that holds no row (made by hand; node creation makes none) is
// no category, whichever side it stands on.
TEST(SeeTable, AnAtomWithoutRowsIsNoCategory) {
  // Rows 1, 2 and 4 have x and row 3 has y; rows 1 and 3 have p, rows 2 and 4 have q. The cells
  // are thus x, p = 1, x, q = 2 and y, p = 1, and neither "none" nor "gone" may appear as a line
  // of zeros.
  const TCAtoms atoms = HandAtoms({{1, "x", {1, 2, 4}},
                                   {1, "none", {}},
                                   {1, "y", {3}},
                                   {2, "p", {1, 3}},
                                   {2, "gone", {}},
                                   {2, "q", {2, 4}}});
  const TListConj lists = AtomsByVariable(2, atoms);
  const TextCollator collator("en_US");
  const ContingencyTable fast =
      CountTable(atoms, lists, MakeVectI({1}), MakeVectI({2}), MakeVectS({"R", "C"}), collator);
  // The intersections serve as the second opinion here too: an atom without rows has nothing to
  // intersect, so it has to vanish on this way as well.
  TLRgTC combinations = FirstCombinations(lists[1], atoms);
  combinations = ExpandCombinations(combinations, lists[2], atoms);
  const ContingencyTable plain = TableFromCombinations(combinations, 1, atoms, collator);
  EXPECT_EQ(fast.RowKeys, (std::vector<std::string>{"R=x,", "R=y,"}));
  EXPECT_EQ(fast.ColKeys, (std::vector<std::string>{"C=p,", "C=q,"}));
  EXPECT_EQ(fast.RowKeys, plain.RowKeys);
  EXPECT_EQ(fast.ColKeys, plain.ColKeys);
  EXPECT_EQ(fast.TcCounts, plain.TcCounts);
}

TEST(SeeTable, TotalsOfAMillionAndAboveStayExact) {
  struct Case {
    int32_t rows;
    std::string total;
  };
  // The first total just fills the eight characters with a leading blank. The second is two
  // larger, to show that no digit is lost in the count when the last places matter.
  for (const Case& c : {Case{1000000, " 1000000"}, Case{1000002, FormatReal(8, 0, 1000002)}}) {
    SCOPED_TRACE(c.rows);
    // R = x on all but the last row, R = y on the last; C = p on the odd
    // rows, C = q on the even ones: the cell (x, p) passes 500,000.
    HandStudy s({{1, "x", Range(1, c.rows - 1)},
                 {2, "p", Range(1, c.rows, 2)},
                 {1, "y", {c.rows}},
                 {2, "q", Range(2, c.rows, 2)}});
    s.analysis.NodeFieldNames = MakeVectS({"R", "C"});
    s.Build();
    EXPECT_EQ(s.tables.Table->TcCounts[0][0], c.rows);
    EXPECT_EQ(s.grid.Cell(3, 3), c.total);
    // The test must arrive at the exact number of rows, whatever form the text of the corner
    // takes.
    const ChiSquareResult result = ChiSquareStats(s.grid, 2, 2);
    EXPECT_EQ(result.TcNumObs, c.rows);
  }
}

TEST(SeeTable, ATableTooLargeForMemoryIsRefused) {
  // 4,100 individuals, each with a value of its own on both sides: 4,100 x
  // 4,100 cells would not be held.
  std::vector<std::tuple<int32_t, std::string, std::vector<int32_t>>> atoms;
  // Row r holds the pair (r, c) of its own number, so only 4,100 of the 16.8 million cells would
  // be filled. The refusal depends on the number of categories, not on that of the observations.
  for (int32_t r = 1; r <= 4100; ++r) {
    atoms.emplace_back(1, "r" + std::to_string(r), std::vector<int32_t>{r});
    atoms.emplace_back(2, "c" + std::to_string(r), std::vector<int32_t>{r});
  }
  HandStudy s(atoms);
  try {
    s.Build();
    ADD_FAILURE() << "no refusal";
  } catch (const VornError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("4100 row and 4100 column categories"));
  }
  // No table had been built before, so the pointer is still null: the refusal comes before
  // anything is stored.
  EXPECT_EQ(s.tables.Table, nullptr);
}

TEST(Chi2, ACellInTheExponentFormCountsAsTheNumberBehindIt) {
  // Cells of 1,500,001 and 1,500,002 show as "1.5000E6" in the absolute view.
  HandStudy s({{1, "x", Range(1, 1500101)},
               {2, "p", Range(1, 1500001)},
               {2, "q", Range(1500002, 3000103)},
               {1, "y", Range(1500102, 3000103)}});
  s.analysis.NodeFieldNames = MakeVectS({"R", "C"});
  s.Build();
  ShowView(s.tables, s.grid, TableView::Absolute);
  // Guards the premise of the test: if the cell were shown in full, the comparison below would say
  // nothing about the exponent form.
  ASSERT_NE(s.grid.Cell(1, 1).find('E'), std::string::npos) << s.grid.Cell(1, 1);
  StringGrid chi2;
  RecordingMessages messages;
  RunChiSquareTest(s.tables, s.grid, chi2, messages);
  // Reading the shown texts back would round both large cells to 1,500,000 and give a total of
  // 3,000,100.
  EXPECT_EQ(s.tables.Test.TcNumObs, 3000103);
  // The second argument is the number of random tables to draw; 0 leaves the simulation out, as
  // only the statistic is wanted.
  EXPECT_NEAR(s.tables.Test.X2, MeaningOfCells(*s.tables.Table, 0).X2, 1e-6 * s.tables.Test.X2);
}

// The line of the test grid with this label: its Pearson, likelihood-ratio
// and note texts (columns 1, 3 and 4); nothing when the grid has no such line.
std::vector<std::string> TestLine(const StringGrid& grid, const std::string& label) {
  // A missing label gives row -1 and an empty result, which differs from any expected triple, so
  // ExpectLines reports it as a failure under that label.
  const int32_t row = Chi2GridRow(grid, label);
  if (row < 0) return {};
  return Texts(grid, {{1, row}, {3, row}, {4, row}});
}
using Lines = std::vector<std::pair<std::string, std::vector<std::string>>>;
void ExpectLines(const StringGrid& grid, const Lines& lines) {
  for (const auto& [label, texts] : lines) EXPECT_EQ(TestLine(grid, label), texts) << label;
}

struct Chi2Case {
  const char* name;
  std::vector<std::pair<std::vector<std::string>, int>> cells;
  Lines lines;
};

TEST(Chi2, WorkedTables) {
  // In the first table the expected counts are 7.5 and 2.5 on both lines and each cell is 2.5 away
  // from them: X2 = 2 * 6.25 / 7.5 + 2 * 6.25 / 2.5 = 6.667. One empty cell of four is 25 %, two
  // expected counts of 2.5 are 50 %, and df = (2 - 1) * (2 - 1) = 1. In the second, df = (3 - 1) *
  // (2 - 1) = 2, and 0.0812 lies above both levels.
  const Chi2Case cases[] = {
      {"10, 0 / 5, 5",
       {{{"x", "p"}, 10}, {{"y", "p"}, 5}, {{"y", "q"}, 5}},
       {{" Valor observado =", {"       6.667", "       8.628", ""}},
        {" Significancia   =", {"      0.0098", "      0.0033", ""}},
        {"Al  Nivel 0.05  :", {"DEPENDENCIA", "DEPENDENCIA", "df = 1"}},
        {"Al  Nivel 0.01  :", {"DEPENDENCIA", "DEPENDENCIA", ""}},
        {"Celdas Vacias = ", {"      25.000 %", "", ""}},
        {"Valores Esperados < 5 = ", {"      50.000 %", "", ""}},
        {"Num. Observaciones = ", {"20", "", ""}},
        {"   I = ", {"2", "", ""}},
        {"   J = ", {"2", "", ""}}}},
      {"12, 8 / 5, 15 / 9, 11",
       {{{"a", "u"}, 12},
        {{"a", "v"}, 8},
        {{"b", "u"}, 5},
        {{"b", "v"}, 15},
        {{"c", "u"}, 9},
        {{"c", "v"}, 11}},
       {{" Valor observado =", {"       5.023", "       5.168", ""}},
        {" Significancia   =", {"      0.0812", "      0.0755", ""}},
        {"Al  Nivel 0.05  :", {"INDEPENDENCIA", "INDEPENDENCIA", "df = 2"}},
        {"Al  Nivel 0.01  :", {"INDEPENDENCIA", "INDEPENDENCIA", ""}},
        {"Celdas Vacias = ", {"       0.000 %", "", ""}},
        {"Valores Esperados < 5 = ", {"       0.000 %", "", ""}},
        {"Num. Observaciones = ", {"60", "", ""}},
        {"   I = ", {"3", "", ""}},
        {"   J = ", {"2", "", ""}}}},
  };
  for (const Chi2Case& c : cases) {
    SCOPED_TRACE(c.name);
    Study s({"A", "B"}, Repeat(c.cells));
    s.Build({1}, {2});
    StringGrid chi2;
    RecordingMessages messages;
    RunChiSquareTest(s.tables, s.grid, chi2, messages);
    // Messages are kept for tables that cannot be tested; an ordinary one must not produce any.
    EXPECT_TRUE(messages.messages.empty());
    ExpectLines(chi2, c.lines);
    EXPECT_EQ(Texts(chi2, {{0, 0}, {1, 0}, {3, 0}}),
              (std::vector<std::string>{"", " X2 (Pearson)", " G2 (ML)"}));
    EXPECT_EQ(chi2.ColCount(), 5);
    EXPECT_EQ(chi2.ColWidth(2), 10);
  }
}

TEST(Chi2, TheGridIsDrawnAndSizedFromItsLines) {
  // Both calls take the same arguments, so the lines worked out as data can be held against the
  // grid drawn from them.
  const std::vector<TestGridRow> rows = Chi2GridRows(ChiSquareResult{}, 2, 2, true, 0.5, 0.5);
  StringGrid grid;
  FillChi2Grid(grid, ChiSquareResult{}, 2, 2, true, 0.5, 0.5);
  // Two empty lines after the last.
  EXPECT_EQ(grid.RowCount(), static_cast<int>(rows.size()) + 2);
  // Lines count from 0, so the last filled one is the number of lines less one; the two empty ones
  // after it do not count as filled.
  EXPECT_EQ(grid.LastFilledRow(), static_cast<int>(rows.size()) - 1);
  for (const TestGridRow& row : rows) {
    // Spacer lines have no label, so a search by label could not tell one from another.
    if (row.Label.empty()) continue;
    SCOPED_TRACE(row.Label);
    EXPECT_EQ(TestLine(grid, row.Label), (std::vector<std::string>{row.Pearson, row.Ratio, row.Note}));
  }
  EXPECT_EQ(Chi2GridRow(grid, "no such line"), -1);
}

TEST(Chi2, LevelsAndSmallExpectedCountsAtTheirBounds) {
  // An expected count of exactly 5 is not small: 5, 5 / 5, 5.
  Study s({"A", "B"}, Repeat({{{"x", "p"}, 5}, {{"x", "q"}, 5}, {{"y", "p"}, 5}, {{"y", "q"}, 5}}));
  s.Build({1}, {2});
  // Each expected count is 10 * 10 / 20 = 5, and only counts below 5 are small, so the share is 0.
  EXPECT_EQ(ChiSquareStats(s.grid, 2, 2).TcSmallExpPct, 0);
  // A significance of exactly the level is dependence.
  StringGrid grid;
  // Pearson gets a significance of 0.05 and the likelihood ratio one of 0.01. At level 0.05 both
  // are at or below it; at level 0.01 only the ratio is, so a comparison that leaves out equality
  // would change two of the four decisions.
  FillChi2Grid(grid, ChiSquareResult{}, 2, 2, true, 0.05, 0.01);
  ExpectLines(grid, {{"Al  Nivel 0.05  :", {"DEPENDENCIA", "DEPENDENCIA", "df = 1"}},
                     {"Al  Nivel 0.01  :", {"INDEPENDENCIA", "DEPENDENCIA", ""}}});
}

TEST(Chi2, NoDegreesOfFreedomShowsTheMessageAndNoDecision) {
  // A single row category gives df = (1 - 1) * (2 - 1) = 0. The sizes and the 7 observations are
  // still listed, but the significances become dashes and the decisions stay empty.
  Study s({"A", "B"}, Repeat({{{"x", "p"}, 3}, {{"x", "q"}, 4}}));
  s.Build({1}, {2});
  StringGrid chi2;
  RecordingMessages messages;
  RunChiSquareTest(s.tables, s.grid, chi2, messages);
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Problema en la unidad de calculo numerico"});
  ExpectLines(chi2, {{" Significancia   =", {"-", "-", ""}},
                     {"Al  Nivel 0.05  :", {"", "", "df = 0"}},
                     {"Al  Nivel 0.01  :", {"", "", ""}},
                     {"Num. Observaciones = ", {"7", "", ""}},
                     {"   I = ", {"1", "", ""}},
                     {"   J = ", {"2", "", ""}}});
}

TEST(Chi2, ResidualViewSumsToNothingAndIsRefused) {
  Study s = TenZeroFiveFive();
  // The test takes its figures from the view on show. The residuals 2.50, -2.50, -2.50 and 2.50
  // add up to 0, which leaves no number of observations to divide by.
  ShowView(s.tables, s.grid, TableView::Residuals);
  StringGrid chi2;
  RecordingMessages messages;
  EXPECT_THROW(RunChiSquareTest(s.tables, s.grid, chi2, messages), VornError);
  EXPECT_EQ(chi2.Revision(), StringGrid().Revision());
}

// Adjusted residuals and Cramér's V against R:
//   t <- matrix(c(12, 5, 9, 8, 15, 11), 3); r <- chisq.test(t, correct = FALSE)
//   r$stdres; sqrt(r$statistic / (sum(t) * (min(dim(t)) - 1)))
//   t <- matrix(c(20, 10, 5, 15, 25, 10, 5, 10, 30), 3)   # the same calls
// and the two-sided p of every cell as R gives it: 2*pnorm(-abs(r$stdres)),
// worked out to 17 digits.
TEST(MeaningOfCells, AdjustedResidualsAndCramersVAsR) {
  struct Case {
    std::vector<std::pair<std::vector<std::string>, int>> cells;
    std::vector<double> adjusted;  // row by row
    double cramersV;
    std::vector<double> p;  // 2*pnorm(-abs(z)), row by row
  };
  // Cells are listed row by row without gaps, because the results are compared by index. For (a,
  // u): expected 20 * 26 / 60 = 8.667, difference 3.333, divided by the root of 8.667 * (1 -
  // 20/60) * (1 - 26/60) = 3.274, which gives 1.842. Cramér's V of that table is the root of 5.023
  // / 60 = 0.2893.
  const Case cases[] = {
      {{{{"a", "u"}, 12},
        {{"a", "v"}, 8},
        {{"b", "u"}, 5},
        {{"b", "v"}, 15},
        {{"c", "u"}, 9},
        {{"c", "v"}, 11}},
       {1.8421903155, -1.8421903155, -2.0264093470, 2.0264093470, 0.1842190315, -0.1842190315},
       0.2893275086,
       {0.065447316541092649, 0.065447316541092649, 0.042722853904343358, 0.042722853904343358,
        0.85384162996743275, 0.85384162996743275}},
      {{{{"a", "u"}, 20},
        {{"a", "v"}, 15},
        {{"a", "w"}, 5},
        {{"b", "u"}, 10},
        {{"b", "v"}, 25},
        {{"b", "w"}, 10},
        {{"c", "u"}, 5},
        {{"c", "v"}, 10},
        {{"c", "w"}, 30}},
       {3.9546299124, -0.1502313031, -3.5334792587, -0.8792104178, 2.9149154407, -2.1611168188, -2.9573441326,
        -2.7691696686, 5.5890952211},
       0.3921209231,
       {7.6653212220309948e-5, 0.88058212980764324, 0.00041012826892610063, 0.37928719688780289,
        0.0035578492689191158, 0.030686316692987992, 0.0031030158677932795, 0.0056199360467795219,
        2.2825577029289953e-8}},
  };
  for (const Case& c : cases) {
    Study s({"A", "B"}, Repeat(c.cells));
    s.Build({1}, {2});
    const CellMeanings m = MeaningOfCells(*s.tables.Table);
    ASSERT_EQ(m.Cells.size(), c.adjusted.size());
    for (size_t k = 0; k < c.adjusted.size(); ++k) EXPECT_NEAR(m.Cells[k].Adjusted, c.adjusted[k], 1e-6);
    EXPECT_NEAR(m.CramersV, c.cramersV, 1e-6);
    // The smallest expected counts of the two tables are 8.67 and 10.77, so no simulation is made
    // although the call allows for one.
    EXPECT_FALSE(m.HasMonteCarlo);
    ASSERT_EQ(m.Cells.size(), c.p.size());
    for (size_t k = 0; k < c.p.size(); ++k) {
      const CellMeaning& cell = m.Cells[k];
      // The bound grows with p, and the fixed part only covers rounding near zero: with a flat
      // 1e-6, the last p of 2.28e-8 would pass even if it came out as 0.
      EXPECT_NEAR(cell.P, c.p[k], 1e-12 + 1e-9 * c.p[k]);
      // Each p is multiplied by the number of cells and capped at 1: in the first table 0.0654 * 6
      // = 0.393, while 0.854 * 6 becomes 1.
      EXPECT_NEAR(cell.PBonferroni, std::min(1.0, c.p[k] * static_cast<double>(m.Cells.size())), 1e-9);
    }
  }
}

TEST(MeaningOfCells, GridMarksTheCellsThatDriveTheDependence) {
  Study s({"A", "B"}, Repeat({{{"a", "u"}, 20},
                              {{"a", "v"}, 15},
                              {{"a", "w"}, 5},
                              {{"b", "u"}, 10},
                              {{"b", "v"}, 25},
                              {{"b", "w"}, 10},
                              {{"c", "u"}, 5},
                              {{"c", "v"}, 10},
                              {{"c", "w"}, 30}}));
  s.Build({1}, {2});
  StringGrid grid;
  const CellMeanings m = MeaningOfCells(*s.tables.Table);
  ShowCellMeanings(grid, s.tables.Table, m);
  EXPECT_EQ(Texts(grid, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {8, 1}, {8, 2}, {8, 9}}),
            (std::vector<std::string>{"A=a", "B=u", "        20", "    10.769", "*", "", "*"}));
  // The label is in a single-byte encoding, with E9 for the accented e. The escape ends there
  // because the next letter, r, is no hexadecimal digit; a letter from a to f would be taken into
  // it.
  const int32_t cramer = SummaryGridRow(grid, "Cram\xE9r's V");
  // The summary has to lie below the nine lines of the cells.
  ASSERT_GT(cramer, 9);
  EXPECT_EQ(grid.Cell(1, cramer), "    0.3921");
  // The grid holds every summary row, and the text above it says the same.
  for (const SummaryRow& row : CellMeaningsSummaryRows(m)) {
    const int32_t at = SummaryGridRow(grid, row.Label);
    ASSERT_GE(at, 0) << row.Label;
    EXPECT_EQ(grid.Cell(1, at), row.Value);
    EXPECT_THAT(CellMeaningsSummary(m), ::testing::HasSubstr(row.Label + " = ")) << row.Label;
  }
}

// Random tables: the test reads the counts a grid shows exactly as it reads
// their texts, and the meaning-of-cells grid, rendered on demand from the
// counts, shows what the meanings worked out cell by cell say.
TEST(Chi2, CountsReadFromTheTableEqualTheTextsShown) {
  uint64_t seed = 99;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  const std::vector<std::string> values = {"a", "b", "c", "d", "e", "f", "g"};
  struct Shape {
    std::vector<int32_t> rows, cols;
  };
  const Shape shapes[] = {{{1}, {2}}, {{1, 2}, {3}}, {{3}, {1, 2}}};
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<std::vector<std::string>> rows;
    const int rowCount = 30 + static_cast<int>(next() % 400);
    for (int r = 0; r < rowCount; ++r)
      rows.push_back({values[next() % 3], values[next() % 5], values[next() % 7]});
    Study s({"F1", "F2", "F3"}, rows);
    for (const Shape& shape : shapes) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(shape.rows.size()) + " x " +
                   std::to_string(shape.cols.size()));
      s.tables.TcRowVars = MakeVectI(shape.rows);
      s.tables.TcColVars = MakeVectI(shape.cols);
      BuildContingencyTable(s.tables, s.analysis, s.grid, s.collator);
      const int32_t I = s.tables.TcNumRows, J = s.tables.TcNumCols;
      // The two views that show plain counts; they differ in how the texts are padded, which must
      // not matter to the test.
      for (TableView view : {TableView::Build, TableView::Absolute}) {
        ShowView(s.tables, s.grid, view);
        // A text written over the first cell (the same text) makes the test
        // read every cell as text.
        StringGrid asTexts = s.grid;
        asTexts.SetCell(1, 1, s.grid.Cell(1, 1));
        const ChiSquareResult fast = ChiSquareStats(s.grid, I, J);
        const ChiSquareResult read = ChiSquareStats(asTexts, I, J);
        // Compared for exact equality, also where the values are floating point: both ways of
        // reading have to feed the same numbers into the same calculation.
        EXPECT_EQ(fast.TcNumObs, read.TcNumObs);
        EXPECT_EQ(fast.X2, read.X2);
        EXPECT_EQ(fast.G2, read.G2);
        EXPECT_EQ(fast.TcEmptyPct, read.TcEmptyPct);
        EXPECT_EQ(fast.TcSmallExpPct, read.TcSmallExpPct);
      }

      const CellMeanings kept = MeaningOfCells(*s.tables.Table, 0);
      // The last argument asks for the summary figures without a list of cells, which spares
      // memory on large tables; the figures must be identical to those worked out with the list.
      const CellMeanings figures = MeaningOfCells(*s.tables.Table, 0, nullptr, false);
      EXPECT_TRUE(figures.Cells.empty());
      EXPECT_EQ(figures.X2, kept.X2);
      EXPECT_EQ(figures.MinExpected, kept.MinExpected);
      EXPECT_EQ(figures.SmallExpectedShare, kept.SmallExpectedShare);
      EXPECT_EQ(CellMeaningsSummary(figures), CellMeaningsSummary(kept));
      StringGrid grid;
      // Given the meanings without cells, so each line of this grid has to be worked out from the
      // table when it is read.
      ShowCellMeanings(grid, s.tables.Table, figures);
      ASSERT_EQ(kept.Cells.size(), static_cast<size_t>(I) * static_cast<size_t>(J));
      for (size_t k = 0; k < kept.Cells.size(); ++k) {
        const CellMeaning& c = kept.Cells[k];
        const int row = static_cast<int>(k) + 1;
        // Row and Col count from 1 like the lines of TcCounts, while the lists of keys start at 0.
        EXPECT_EQ(grid.Cell(0, row), CategoryText(s.tables.Table->RowKeys[static_cast<size_t>(c.Row - 1)]));
        EXPECT_EQ(grid.Cell(1, row), CategoryText(s.tables.Table->ColKeys[static_cast<size_t>(c.Col - 1)]));
        EXPECT_EQ(grid.Cell(2, row), FormatReal(10, 0, c.Observed));
        EXPECT_EQ(grid.Cell(3, row), FormatReal(10, 3, c.Expected));
        EXPECT_EQ(grid.Cell(4, row), FormatReal(10, 3, c.Pearson));
        // The star follows the corrected p, with 0.05 itself included.
        EXPECT_EQ(grid.Cell(8, row), c.PBonferroni <= 0.05 ? "*" : "");
      }
    }
  }
}

TEST(MeaningOfCells, SparseTablesGetAMonteCarloP) {
  // 3 x 3 with most expected counts below 5. R:
  //   chisq.test(matrix(c(3, 0, 1, 0, 4, 1, 1, 1, 5), 3), simulate.p.value = TRUE, B = 1e5)$p.value
  //   0.0049 (with set.seed(1), by its own random tables)
  Study s({"A", "B"}, Repeat({{{"a", "u"}, 3},
                              {{"a", "w"}, 1},
                              {{"b", "v"}, 4},
                              {{"b", "w"}, 1},
                              {{"c", "u"}, 1},
                              {{"c", "v"}, 1},
                              {{"c", "w"}, 5}}));
  s.Build({1}, {2});
  // The margins are 4, 5, 7 on both sides with 16 observations, so even the largest expected
  // count, 7 * 7 / 16 = 3.06, is below 5 and the simulation runs by default.
  const CellMeanings m = MeaningOfCells(*s.tables.Table);
  ASSERT_TRUE(m.HasMonteCarlo);
  EXPECT_EQ(m.MonteCarloTables, 10000);
  // With 10,000 tables the standard error of a p near 0.0049 is about 0.0007, so the bound leaves
  // some four standard errors for the difference between two random number generators.
  EXPECT_NEAR(m.MonteCarloP, 0.0049, 0.003);
  // The same table has to give the same p each time, or the figure would change between one
  // display and the next.
  EXPECT_EQ(MeaningOfCells(*s.tables.Table).MonteCarloP, m.MonteCarloP) << "a fixed seed";
  EXPECT_THAT(CellMeaningsSummary(m), ::testing::HasSubstr("(10000 tables)"));
  StringGrid grid;
  ShowCellMeanings(grid, s.tables.Table, m);
  const int32_t monteCarlo = SummaryGridRow(grid, "Monte Carlo p of X2");
  ASSERT_GE(monteCarlo, 0);
  EXPECT_EQ(grid.Cell(2, monteCarlo), "10000 tables");
  // The grid has to be sized for the extra line of the simulation too.
  EXPECT_LT(monteCarlo, grid.RowCount());
}

TEST(MeaningOfCells, TooLargeASparseTableIsNotDrawnAndSaysSo) {
  // 70 x 70 values over 10,000 rows: every expected count about 2.
  std::vector<std::vector<int32_t>> rowsOf(140);
  // The remainder of r picks the row value, kept in places 0 to 69, and the second formula the
  // column value in places 70 to 139. Since r only rises, each list of rows is in ascending order.
  for (int32_t r = 1; r <= 10000; ++r) {
    rowsOf[static_cast<size_t>(r % 70)].push_back(r);
    rowsOf[static_cast<size_t>(70 + (r * 37 / 7) % 70)].push_back(r);
  }
  std::vector<std::tuple<int32_t, std::string, std::vector<int32_t>>> atoms;
  for (size_t k = 0; k < 140; ++k) atoms.emplace_back(k < 70 ? 1 : 2, "v" + std::to_string(k), rowsOf[k]);
  HandStudy s(atoms);
  s.Build();
  const CellMeanings m = MeaningOfCells(*s.tables.Table);
  // This share of small expected counts is what would call for a simulation; the size of 4,900
  // cells rules it out. The flag and the summary must say so, lest the lack of a p be read as no
  // need for one.
  EXPECT_GT(m.SmallExpectedShare, 0.2);
  EXPECT_TRUE(m.MonteCarloTooLarge);
  EXPECT_FALSE(m.HasMonteCarlo);
  EXPECT_THAT(CellMeaningsSummary(m), ::testing::HasSubstr("not drawn"));
}

TEST(RandomTables, KeepTheMargins) {
  // In each pair both lists have the same sum, without which no table could fit them: 3 + 5 + 7 =
  // 6 + 9 = 15. A total of 0, totals of 1 and a very uneven pair are among them.
  const std::vector<std::pair<std::vector<int64_t>, std::vector<int64_t>>> margins = {
      {{3, 5, 7}, {6, 9}}, {{100, 1, 40, 0}, {70, 70, 1}}, {{1}, {1}}, {{500, 500}, {10, 990}}};
  for (const auto& [rows, cols] : margins) {
    RandomTables tables(rows, cols, 7);
    // One vector is used for all the draws, so Next has to overwrite what the previous table left
    // in it.
    std::vector<int64_t> t;
    for (int k = 0; k < 200; ++k) {
      tables.Next(t);
      for (size_t i = 0; i < rows.size(); ++i) {
        int64_t sum = 0;
        for (size_t j = 0; j < cols.size(); ++j) {
          ASSERT_GE(t[i * cols.size() + j], 0);
          // The table is stored row after row: cell (i, j) is at i times the number of columns
          // plus j.
          sum += t[i * cols.size() + j];
        }
        ASSERT_EQ(sum, rows[i]);
      }
      for (size_t j = 0; j < cols.size(); ++j) {
        int64_t sum = 0;
        for (size_t i = 0; i < rows.size(); ++i) sum += t[i * cols.size() + j];
        ASSERT_EQ(sum, cols[j]);
      }
    }
  }
}

// --- saving ---------------------------------------------------------------------

class SaveTable : public TempDirTest {};

TEST_F(SaveTable, WritesNamesSymbolsAndTheValuesShown) {
  Study s({"SEX", "COLOUR"}, Repeat({{{"F", "red"}, 3}, {{"M", "red"}, 2}, {{"M", "dark blue"}, 4}}));
  s.Build({1}, {2});
  // The name gets the prefix and an extension in capitals, while the folder in front stays as it
  // is.
  const std::string path = MakeDbfFileName(PathOf("tab1.dbf"), "TC");
  EXPECT_EQ(path, PathOf("TC_tab1.DBF"));
  SaveTableAsDbf(s.grid, 2, 2, path);
  auto saved = ReadDBaseTable(path);
  std::vector<std::string> names;
  for (const FieldDef& f : saved->Fields()) names.push_back(f.Name);
  // Field names hold at most ten characters and no equals sign, so "COLOUR=darkblue" becomes
  // "COLOUR_dar". The category columns stand between the two leading fields and SignFilas, which
  // is why the values below are read from fields 2, 3 and 4.
  EXPECT_EQ(names,
            (std::vector<std::string>{"NomFilas", "SimbFilas", "COLOUR_dar", "COLOUR_red", "SignFilas"}));
  ASSERT_EQ(saved->RowCount(), 2);
  // Fields are addressed from 0 but records from 1: (1, 2) is the second field of the second
  // record.
  EXPECT_EQ(saved->Value(0, 1), "SEX=F");
  EXPECT_EQ(saved->Value(1, 2), "F2");
  EXPECT_EQ(TextToReal(saved->Value(2, 1)), 0) << "an empty cell is stored as 0";
  EXPECT_EQ(TextToReal(saved->Value(3, 1)), 3);
  EXPECT_EQ(saved->Value(4, 2), "F2 = SEX=M");
  // After the relative view the fractions are stored, replacing the file.
  ShowView(s.tables, s.grid, TableView::Relative);
  SaveTableAsDbf(s.grid, 2, 2, path);
  saved = ReadDBaseTable(path);
  // M with dark blue is 4 of 9 observations. What is stored is the text on show, rounded to four
  // decimals, so the value is 0.4444 almost exactly and not 4 / 9.
  EXPECT_NEAR(TextToReal(saved->Value(2, 2)), 0.4444, 1e-9);
  // Both saves wrote to the same path, so one entry in the folder also shows that the short
  // headers made no list of columns.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file left";
}

TEST_F(SaveTable, LongHeadersGiveSymbolsAndInvalidNamesAreMadeValidAndUnique) {
  // First column header 16 characters long: every column is C1..CJ.
  Study wide({"LONGNAME", "WHERE"}, {{"abcdefghijklmnop", "abcdefghijklm"}, {"x", "b"}});
  wide.Build({2}, {1});
  // One header that is too long changes all the columns to symbols, including "LONGNAME=x", which
  // would be short enough alone.
  EXPECT_EQ(ColumnFieldNames(wide.grid, 2), (std::vector<std::string>{"C1", "C2"}));
  // Row header of 16 characters: the symbol in NomFilas, the whole in SignFilas.
  const SavedTable written = SaveTableAsDbf(wide.grid, 2, 2, PathOf("w.dbf"));
  auto saved = ReadDBaseTable(PathOf("w.dbf"));
  // The categories the symbols stand for, beside the table.
  EXPECT_EQ(written.ColumnsPath, PathOf("w.columns.csv"));
  // Opened in binary so that the line ends are compared exactly as they were written.
  std::ifstream columns(written.ColumnsPath, std::ios::binary);
  const std::string list((std::istreambuf_iterator<char>(columns)), std::istreambuf_iterator<char>());
  EXPECT_EQ(list, "column,category\nC1,LONGNAME=abcdefghijklmnop\nC2,LONGNAME=x\n");
  // The first field falls back to the symbol of the row, and SignFilas keeps the full text, so the
  // category can still be recovered from the file alone.
  EXPECT_EQ(saved->Value(0, 1), "F1");
  EXPECT_EQ(saved->Value(4, 1), "F1 = WHERE=abcdefghijklm");
  // Headers holding characters a field name cannot, and headers that clash
  // once cut to ten characters.
  Study clash({"R", "CC"}, {{"a", "x-1y"}, {"a", "x-1z"}, {"b", "x-1y"}, {"b", "NomFilas"}});
  clash.Build({1}, {2});
  // The equals sign and the hyphen both become underscores, and the first name is cut to ten
  // characters.
  EXPECT_EQ(ColumnFieldNames(clash.grid, 3), (std::vector<std::string>{"CC_NomFila", "CC_x_1y", "CC_x_1z"}));
  Study cut({"R", "COLUMNNAME"}, {{"a", "1"}, {"a", "2"}});
  cut.Build({1}, {2});
  // "COLUMNNAME=1" and "COLUMNNAME=2" are the same once cut to ten characters. The second gets a 2
  // in place of its last letter, which keeps the names distinct without passing the limit.
  EXPECT_EQ(ColumnFieldNames(cut.grid, 2), (std::vector<std::string>{"COLUMNNAME", "COLUMNNAM2"}));
}

TEST_F(SaveTable, AFailedSaveLeavesNoTable) {
  Study s = TenZeroFiveFive();
  // The folder does not exist: the save has to fail with an error and must not create the folder
  // on the way.
  EXPECT_THROW(SaveTableAsDbf(s.grid, 2, 2, PathOf("missing/TC_x.DBF")), VornError);
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
  // What is not a regular file is never replaced by a table.
  const std::string path = PathOf("TC_t.DBF");
  // A folder with the name of the target: replacing the target by a finished file must not remove
  // it.
  std::filesystem::create_directory(path);
  EXPECT_THROW(SaveTableAsDbf(s.grid, 2, 2, path), VornError);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace vorn
