/*
 * Compares BuildAtoms with a slow reference scan on large tables and with hand-worked results on
 * small ones, then checks FindAtom and AtomListToVec. A test makes a table, pairs field names with
 * column indices through Choice, adds a list of rows and passes all three to BuildAtoms. Counted
 * vectors hold their members from index 1. Columns count from 0 and rows from 1, while FieldPos is
 * the 1-based place of a field within the choice, not its column. Supports may be made late, so
 * some tests change the table between building the atoms and reading them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "TestTables.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"

namespace vorn {
namespace {

// Rows are numbered from 1, so AllRows(4) holds 1, 2, 3, 4; AllRows(0) gives a vector without
// members, which the empty-table test relies on.
VectI AllRows(int32_t n) {
  std::vector<int32_t> rows(static_cast<size_t>(n));
  std::iota(rows.begin(), rows.end(), 1);
  return MakeVectI(rows);
}

// Columns start at 0, unlike rows: a table of four fields gives 0, 1, 2, 3.
VectI AllColumns(const WorkTable& table) {
  std::vector<int32_t> cols(static_cast<size_t>(table.FieldCount()));
  std::iota(cols.begin(), cols.end(), 0);
  return MakeVectI(cols);
}

// Keeps names[j] in step with indices[j]; ReferenceAtoms reads both with the same j when it
// composes a symbol.
VectS NamesOf(const WorkTable& table, const VectI& indices) {
  VectS names = EmptyVectS();
  for (int32_t j = 1; j <= CountOf(indices); ++j) AppendCounted(names, table.Field(indices[j]).Name);
  return names;
}

// The atoms exactly as the plain definition builds them: scan the rows in
// order and the fields in order, look each value up among the atoms made so
// far, and grow supports one row at a time.
TCAtomList ReferenceAtoms(const WorkTable& table, const VectS& names, const VectI& indices,
                          const VectI& rows) {
  TCAtomList list;
  std::vector<VectI> supports;  // grown here, handed to the atoms at the end
  for (int32_t i = 1; i <= CountOf(rows); ++i) {
    const int32_t r = rows[i];
    for (int32_t j = 1; j <= CountOf(indices); ++j) {
      const std::string& v = table.Value(indices[j], r);
      // FindAtom reports a 0-based place in the list, one less than the atom's Id.
      int32_t index = -1;
      // The search uses the place j within the choice, so the same text under another field is a
      // different atom.
      if (FindAtom(list, v, j, index)) {
        TCAtom& atom = list[static_cast<size_t>(index)];
        ++atom.Count;
        AppendCounted(supports[static_cast<size_t>(index)], r);
      } else {
        TCAtom atom;
        atom.Id = static_cast<int32_t>(list.size()) + 1;
        atom.Flag = true;
        atom.FieldPos = j;
        atom.Value = v;
        atom.Symbol = names[j] + " = " + v;
        atom.Count = 1;
        // supports and list grow together, one entry each per new atom, so a single index serves
        // both; a push to only one of them would attach rows to the wrong atom.
        supports.push_back(MakeVectI({r}));
        list.push_back(atom);
      }
    }
  }
  // The vectors move into the atoms only after the last row, when no support can grow any more.
  for (size_t k = 0; k < list.size(); ++k) list[k].Support = std::move(supports[k]);
  return list;
}

void ExpectSameAtoms(const TCAtomList& expected, const TCAtomList& actual) {
  // A size mismatch leaves this helper at once, because the loop would otherwise index past the
  // shorter list.
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("atom " + std::to_string(k + 1));
    EXPECT_EQ(expected[k].Id, actual[k].Id);
    EXPECT_TRUE(actual[k].Flag);
    EXPECT_EQ(expected[k].FieldPos, actual[k].FieldPos);
    EXPECT_EQ(expected[k].Value, actual[k].Value);
    EXPECT_EQ(expected[k].Symbol, actual[k].Symbol);
    EXPECT_EQ(expected[k].Count, actual[k].Count);
    EXPECT_EQ(MembersOf(expected[k].Support), MembersOf(actual[k].Support));
    // Index 0 is part of the vector but holds no row, so an atom counted in 2 rows must have a
    // support of size 3.
    EXPECT_EQ(actual[k].Support.size(), static_cast<size_t>(actual[k].Count) + 1)
        << "support not reserved exactly";
  }
}

TEST(BuildAtoms, TitanicMatchesThePlainScan) {
  const auto table = ReadDBaseTable(VORN_EXAMPLES_DIR "/titanic.dbf");
  const VectI rows = AllRows(table->RowCount());
  // All fields, and a subset whose node fields are not the first columns.
  for (const VectI& indices : {AllColumns(*table), MakeVectI({1, 3})}) {
    // For the subset {1, 3}, column 1 becomes FieldPos 1 and column 3 becomes FieldPos 2, which
    // shows up any mix-up of column and position.
    const VectS names = NamesOf(*table, indices);
    const TCAtomList atoms = BuildAtoms(*table, Choice(names, indices), rows);
    ExpectSameAtoms(ReferenceAtoms(*table, names, indices, rows), atoms);

    // Every scanned row has exactly one value in each field, so the counts of a field's atoms must
    // add up to the row count. The extra element is there because FieldPos starts at 1.
    std::vector<int64_t> perField(static_cast<size_t>(CountOf(indices)) + 1, 0);
    for (const TCAtom& atom : atoms) perField[static_cast<size_t>(atom.FieldPos)] += atom.Count;
    for (int32_t j = 1; j <= CountOf(indices); ++j)
      EXPECT_EQ(perField[static_cast<size_t>(j)], table->RowCount());
  }
}

TEST(BuildAtoms, LargeReorderedTableMatchesThePlainScan) {
  // Enough cells that the fields are scanned on several threads, and a
  // current order that is not the load order.
  std::vector<FieldDef> fields;
  for (const char* name : {"A", "B", "C", "D"}) fields.push_back(FieldDef{name, 'C', 4, 0});
  WorkTable table(fields);
  const int32_t n = 80000;
  // A fixed seed gives the same table on every run; the unsigned arithmetic wraps at 64 bits by
  // definition.
  uint64_t state = 3;
  for (int32_t r = 0; r < n; ++r) {
    std::vector<std::string> row;
    for (uint32_t card : {3u, 10u, 17u, 40u}) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes the high bits of the state, since the low bits of a generator of this kind repeat
      // after short periods.
      row.push_back(std::to_string((state >> 33) % card));
    }
    table.AppendRow(row);
  }
  std::vector<uint32_t> order(static_cast<size_t>(n));
  // 7919 shares no factor with 80000, so the products modulo n reach each row once and form a
  // permutation: k = 1 gives 7919, k = 11 gives 87109 - 80000 = 7109.
  for (int32_t k = 0; k < n; ++k) order[static_cast<size_t>(k)] = static_cast<uint32_t>((k * 7919LL) % n);
  table.SetOrder(order);

  // FieldPos 1, 2 and 3 stand for columns D, A and C here; B is left out, so neither order nor
  // number of fields agrees with the table.
  const VectI indices = MakeVectI({3, 0, 2});
  const VectS names = NamesOf(table, indices);
  // The second list is short and has gaps, so supports must hold the listed row numbers and not
  // places in the list.
  for (const VectI& rows : {AllRows(n), MakeVectI({5, 9, 10, 70000})}) {
    ExpectSameAtoms(ReferenceAtoms(table, names, indices, rows),
                    BuildAtoms(table, Choice(names, indices), rows));
  }
}

// Supports are made from the codes when first read; whatever happens to the
// table in between, they hold the rows of the table the atoms were built on.
TEST(BuildAtoms, SupportsReadAfterTheTableChangedAreThoseOfNodeCreation) {
  struct Change {
    const char* what;
    std::function<void(WorkTable&)> apply;
  };
  // Each entry alters the table after BuildAtoms has returned and before this test reads a
  // support.
  const Change changes[] = {
      {"an edit to a value the field holds", [](WorkTable& t) { t.SetValue(1, 2, t.Value(1, 3)); }},
      {"an edit to a new value", [](WorkTable& t) { t.SetValue(0, 1, "new"); }},
      {"an edit taking the last row of a value",
       [](WorkTable& t) {
         // Rewrites each "0" in the third column, so that value has no row left in the table
         // although its atom must keep its support.
         for (int32_t r = 1; r <= t.RowCount(); ++r)
           if (t.Value(2, r) == "0") t.SetValue(2, r, "1");
       }},
      {"deleted rows",
       [](WorkTable& t) {
         t.DeleteRows({1, 7, 300});
       }},
      {"a new order",
       [](WorkTable& t) {
         std::vector<uint32_t> order(static_cast<size_t>(t.RowCount()));
         // Filling from the back gives 1999, 1998, ..., 0 for 2000 rows, the exact reverse of the
         // current positions.
         std::iota(order.rbegin(), order.rend(), 0u);
         t.SetOrder(order);
       }},
      {"rows appended",
       [](WorkTable& t) {
         t.AppendRow({"x", "y", "z"});
       }},
  };
  // Both starting states matter: with a sorted table, the current row numbers already differ from
  // the load order when the atoms are built.
  for (const bool sortedFirst : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (sortedFirst ? ", table sorted before the nodes" : ""));
      WorkTable table = MakeTable({"A", "B", "C"}, {});
      uint64_t state = 11;
      for (int32_t r = 0; r < 2000; ++r) {
        std::vector<std::string> row;
        for (uint32_t card : {4u, 9u, 300u}) {
          state = state * 6364136223846793005ULL + 1442695040888963407ULL;
          row.push_back(std::to_string((state >> 33) % card));
        }
        table.AppendRow(row);
      }
      if (sortedFirst) {
        std::vector<uint32_t> order(2000);
        // 7 and 2000 have no common factor, so no position repeats: k = 285 gives 1995 and k = 286
        // wraps to 2.
        for (uint32_t k = 0; k < 2000; ++k) order[k] = (k * 7u) % 2000u;
        table.SetOrder(order);
      }
      const VectI indices = MakeVectI({0, 1, 2});
      const VectS names = NamesOf(table, indices);
      const VectI rows = AllRows(table.RowCount());
      // Must run before the change, because the reference reads the values from the table itself.
      const TCAtomList expected = ReferenceAtoms(table, names, indices, rows);
      const TCAtomList atoms = BuildAtoms(table, Choice(names, indices), rows);
      change.apply(table);
      // Read from several threads at once: every field is made once.
      TCAtoms vec = AtomListToVec(atoms);
      // Works on the array while the comparison below reads the list; this fits together because
      // the copies in the array share their supports with the list.
      MakeSupports(vec);
      ExpectSameAtoms(expected, atoms);
    }
  }
}

TEST(BuildAtoms, TitanicFirstAtomsInOrderOfFirstAppearance) {
  const auto table = ReadDBaseTable(VORN_EXAMPLES_DIR "/titanic.dbf");
  const VectI indices = AllColumns(*table);
  const TCAtomList atoms =
      BuildAtoms(*table, Choice(NamesOf(*table, indices), indices), AllRows(table->RowCount()));
  // Stops the test before the loop can index a missing atom.
  ASSERT_GE(atoms.size(), 4u);
  // Row 1 gives atoms 1..4, one per field in column order.
  for (int32_t j = 1; j <= 4; ++j) {
    EXPECT_EQ(atoms[static_cast<size_t>(j) - 1].FieldPos, j);
    // Support[1] is the first member, so this says that each of the four atoms begins at row 1.
    EXPECT_EQ(atoms[static_cast<size_t>(j) - 1].Support[1], 1);
    EXPECT_EQ(atoms[static_cast<size_t>(j) - 1].Symbol,
              table->Field(j - 1).Name + " = " + table->Value(j - 1, 1));
  }
}

// Neither case nor a trailing blank is ignored: "A", "a" and "A " are three atoms, and only rows 1
// and 4 share one.
TEST(BuildAtoms, ValuesCompareByteForByte) {
  const WorkTable table = MakeTable({"X"}, {{"A"}, {"a"}, {"A "}, {"A"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(4));
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].Symbol, "X = A");
  EXPECT_EQ(MembersOf(atoms[0].Support), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(atoms[1].Value, "a");
  EXPECT_EQ(atoms[2].Value, "A ");
  EXPECT_EQ(atoms[2].Symbol, "X = A ");
}

// Equal text does not merge atoms across fields; the field position belongs to an atom's identity.
TEST(BuildAtoms, SameTextInTwoFieldsGivesTwoAtoms) {
  const WorkTable table = MakeTable({"X", "Y"}, {{"1", "1"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X", "Y"}), MakeVectI({0, 1})), AllRows(1));
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].Symbol, "X = 1");
  EXPECT_EQ(atoms[0].FieldPos, 1);
  EXPECT_EQ(atoms[1].Symbol, "Y = 1");
  EXPECT_EQ(atoms[1].FieldPos, 2);
}

// An empty text counts as a value like others: rows 1 and 3 share one atom, whose symbol ends
// right after the equals sign and blank.
TEST(BuildAtoms, EmptyValueIsAnAtom) {
  const WorkTable table = MakeTable({"X"}, {{""}, {"b"}, {""}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(3));
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].Value, "");
  EXPECT_EQ(atoms[0].Symbol, "X = ");
  EXPECT_EQ(MembersOf(atoms[0].Support), (std::vector<int32_t>{1, 3}));
}

// "b" comes before "a" because it is met first; the atoms are not sorted by value.
TEST(BuildAtoms, NumberedInOrderOfFirstAppearance) {
  const WorkTable table = MakeTable({"X"}, {{"b"}, {"a"}, {"b"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(3));
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].Id, 1);
  EXPECT_EQ(atoms[0].Symbol, "X = b");
  EXPECT_EQ(atoms[0].Support, MakeVectI({1, 3}));
  EXPECT_EQ(atoms[0].Count, 2);
  EXPECT_EQ(atoms[1].Id, 2);
  EXPECT_EQ(atoms[1].Symbol, "X = a");
  EXPECT_EQ(atoms[1].Support, MakeVectI({2}));
}

TEST(BuildAtoms, WithinARowFieldsGoInTheirNodeOrder) {
  // Ids follow (row, field): row 1 gives X = p and Y = q, row 2 adds X = r,
  // row 3 adds Y = s (numbering field by field would put Y = q third).
  const WorkTable table = MakeTable({"X", "Y"}, {{"p", "q"}, {"r", "q"}, {"p", "s"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X", "Y"}), MakeVectI({0, 1})), AllRows(3));
  std::vector<std::string> symbols;
  for (const TCAtom& atom : atoms) symbols.push_back(atom.Symbol);
  EXPECT_EQ(symbols, (std::vector<std::string>{"X = p", "Y = q", "X = r", "Y = s"}));
}

TEST(BuildAtoms, SupportsUseTheCurrentOrder) {
  WorkTable table = MakeTable({"X"}, {{"a"}, {"b"}, {"a"}, {"c"}});
  // Supports carry current row numbers: "a" was loaded as rows 1 and 3, which now stand at 4 and
  // 2, hence the support {2, 4}.
  table.SetOrder({3, 2, 1, 0});  // rows now read c, a, b, a
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(4));
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].Value, "c");
  EXPECT_EQ(atoms[0].Support, MakeVectI({1}));
  EXPECT_EQ(atoms[1].Value, "a");
  EXPECT_EQ(atoms[1].Support, MakeVectI({2, 4}));
  EXPECT_EQ(atoms[2].Value, "b");
  EXPECT_EQ(atoms[2].Support, MakeVectI({3}));
}

TEST(BuildAtoms, ScansOnlyTheGivenRows) {
  const WorkTable table = MakeTable({"X", "Y"}, {{"a", "1"}, {"b", "2"}, {"a", "2"}, {"c", "1"}});
  // Row 2 gives X = b and Y = 2, row 3 adds X = a and joins Y = 2. "c" and "1" occur only in rows
  // outside the list and get no atom.
  const VectI rows = MakeVectI({2, 3});
  const VectS names = MakeVectS({"X", "Y"});
  const VectI indices = MakeVectI({0, 1});
  const TCAtomList atoms = BuildAtoms(table, Choice(names, indices), rows);
  ExpectSameAtoms(ReferenceAtoms(table, names, indices, rows), atoms);
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[1].Support, MakeVectI({2, 3}));  // Y = 2 in rows 2 and 3
}

// Three ways to have nothing to scan: no field chosen, no row listed, and a table without rows.
// Each yields an empty list and no exception.
TEST(BuildAtoms, NoFieldsOrNoRowsGiveNoAtoms) {
  const WorkTable table = MakeTable({"X"}, {{"a"}});
  EXPECT_TRUE(BuildAtoms(table, Choice(EmptyVectS(), EmptyVectI()), AllRows(1)).empty());
  EXPECT_TRUE(BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), EmptyVectI()).empty());
  const WorkTable empty = MakeTable({"X"}, {});
  EXPECT_TRUE(BuildAtoms(empty, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(0)).empty());
}

// With one column and two rows the valid column is 0 and the valid rows are 1 and 2. Column 1, row
// 3 and row 0 lie just outside, and row 0 is refused even after a valid row 2.
TEST(BuildAtoms, RejectsColumnsAndRowsOutsideTheTable) {
  const WorkTable table = MakeTable({"X"}, {{"a"}, {"b"}});
  EXPECT_THROW(BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({1})), AllRows(2)), VornError);
  EXPECT_THROW(BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(3)), VornError);
  EXPECT_THROW(BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), MakeVectI({2, 0})), VornError);
}

TEST(FindAtom, FirstAtomWithFieldAndValue) {
  const WorkTable table = MakeTable({"X", "Y"}, {{"1", "1"}, {"2", "1"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X", "Y"}), MakeVectI({0, 1})), AllRows(2));
  // Starts at a value no atom here can have, so the checks below prove that FindAtom wrote the
  // index.
  int32_t index = 99;
  EXPECT_TRUE(FindAtom(atoms, "1", 2, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(FindAtom(atoms, "2", 1, index));
  EXPECT_EQ(index, 2);
  // "2" exists, but only under the first field; a match needs both the value and the position.
  EXPECT_FALSE(FindAtom(atoms, "2", 2, index));
  EXPECT_FALSE(FindAtom(atoms, "1 ", 1, index));
}

// The list and the array hold each support once between them: the array's
// atoms are copies whose supports are the list's own vectors.
TEST(AtomListToVec, CountedArraySharingTheListsSupports) {
  const WorkTable table = MakeTable({"X"}, {{"b"}, {"a"}, {"b"}});
  const TCAtomList atoms = BuildAtoms(table, Choice(MakeVectS({"X"}), MakeVectI({0})), AllRows(3));
  TCAtoms vec = AtomListToVec(atoms);
  ASSERT_EQ(vec.size(), 3u);
  // Element 0 is no atom: its Id holds the number of atoms. The atoms follow from index 1, so an
  // atom's Id is also its index.
  EXPECT_EQ(vec[0].Id, 2);
  EXPECT_EQ(vec[1].Symbol, "X = b");
  EXPECT_EQ(vec[2].Id, 2);
  for (size_t k = 0; k < atoms.size(); ++k) {
    EXPECT_TRUE(vec[k + 1].Support.SharesWith(atoms[k].Support)) << "atom " << k + 1;
    // Equal addresses show one vector in memory, where equal contents would also fit two copies.
    EXPECT_EQ(&vec[k + 1].Support.Get(), &atoms[k].Support.Get());
  }
  EXPECT_EQ(vec[1].Support, MakeVectI({1, 3}));
  // A support given anew to one copy leaves the other as it was.
  vec[1].Support = MakeVectI({2});
  EXPECT_EQ(atoms[0].Support, MakeVectI({1, 3}));

  // An empty list still gives element 0, with the count 0, so callers can read vec[0].Id without a
  // size check.
  const TCAtoms none = AtomListToVec({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].Id, 0);
}

}  // namespace
}  // namespace vorn
