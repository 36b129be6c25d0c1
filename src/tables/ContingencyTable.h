// ContingencyTable: counting the k-way contingency table of concatenated
// node fields, and the state of the table window. The views of a table are
// in TableGrid.h, the test and the meaning of cells in IndependenceTest.h,
// saving in TableSave.h.
//
// The row categories are the observed combinations of values of the row
// variables, the column categories those of the column variables, each cell
// the number of individuals with both. Categories are keyed by the atoms'
// symbols with every blank removed and compared without regard to case in
// the user's collation, so combinations whose keys fold to the same text are
// one category and their counts are summed.
//
// Cost: when every variable's atoms are atoms of one field's supports still
// to be made from the field's codes (as node creation leaves them), CountTable
// reads each row's atoms from the codes in two or three passes over the rows
// and makes no support and no per-row array of places; otherwise it reads
// each variable's atom supports once to learn every row's atom of that
// variable, then makes one pass over the rows per variable. No set is
// intersected either way, and both give the same table and picture. The plain
// product of intersections (ExpandCombinations) is kept as the definition the
// tests check it against. The count matrix is dense: (I + 1) x (J + 1) doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/Parallel.h"
#include "tables/ParallelSets.h"

namespace vorn {

class StepProgress;

// One candidate cell of the plain product of intersections.
struct TRgTc {
  VectI AtomIds;     // counted; row variables' atoms, then column variables'
  VectI SupportSet;  // sorted set: the rows holding every atom of AtomIds
  std::string RowText;
  std::string ColText;
};
// Element 0 is no combination: its AtomIds[0] holds their number.
using TLRgTC = std::vector<TRgTc>;

// Entry v lists (counted) the ids of the atoms whose FieldPos is v, in atom
// order; entry 0 is {numVars, number of atoms}. The list reaches every
// FieldPos the atoms use, even past numVars.
TListConj AtomsByVariable(int32_t numVars, const TCAtoms& atoms);
// One combination per atom of the first variable, holding that atom's support.
TLRgTC FirstCombinations(const VectI& atomIds, const TCAtoms& atoms);
// One product step: every combination of list with every atom of atomIds
// whose supports intersect, in that order.
TLRgTC ExpandCombinations(const TLRgTC& list, const VectI& atomIds, const TCAtoms& atoms);

// One built table; immutable once built, shared by the grid that shows it.
struct ContingencyTable {
  int32_t TcNumRows = 0;  // I
  int32_t TcNumCols = 0;  // J
  // [i][j] cell counts (0: empty), [i][0] row totals, [0][j] column totals,
  // [0][0] the grand total.
  MatR TcCounts;
  std::vector<std::string> RowKeys;  // I keys in collation order, trailing comma kept
  std::vector<std::string> ColKeys;  // J keys
  ParallelSets Picture;
};

// The table of the given row and column variables (positions in
// NodeFieldNames, counted) over the atoms, in passes over the rows shared
// out on `threads` threads (the table is the same for any number). Throws
// VornError when the table would not fit in memory.
ContingencyTable CountTable(const TCAtoms& atoms, const TListConj& varAtomLists, const VectI& rowVars,
                            const VectI& colVars, const VectS& nodeFieldNames, const TextCollator& collator,
                            size_t threads = HardwareThreads());
// The same table from the plain product of intersections: keys inserted in
// combination order into a sorted list that keeps the first of equal keys,
// counts of combinations with equal keys summed. Slow; the reference.
ContingencyTable TableFromCombinations(const TLRgTC& list, int32_t rowVarCount, const TCAtoms& atoms,
                                       const TextCollator& collator);

// One combination of values that occurs, as the atoms of the row variables
// then those of the column variables, and how many rows hold it: a grouped
// count made elsewhere (in a database) instead of from the supports.
struct CombinationCount {
  std::vector<int32_t> atomIds;
  int64_t count = 0;
};
// The table CountTable builds, from the counts of the combinations that
// occur (each combination once, in any order): the same categories in the
// same order, the same headers and the same cells. Its Picture stays empty,
// as it is drawn from the supports. Throws VornError when the table would
// not fit in memory.
ContingencyTable TableFromCombinationCounts(const std::vector<CombinationCount>& combinations,
                                            int32_t rowVarCount, const TCAtoms& atoms,
                                            const TextCollator& collator);

// The results of the last chi-square test.
struct ChiSquareResult {
  int64_t TcNumObs = 0;  // N: sum of the observed values rounded (halves to even)
  double TcEmptyPct = 0;
  double TcSmallExpPct = 0;
  double G2 = 0;
  double X2 = 0;
};

// The state of the contingency-table window, kept for the whole run.
struct ContingencyState {
  VectI TcRowVars = EmptyVectI();
  VectI TcColVars = EmptyVectI();
  TListConj VarAtomLists;
  int32_t TcNumRows = 0;
  int32_t TcNumCols = 0;
  std::shared_ptr<const ContingencyTable> Table;  // null: none built in this run
  ChiSquareResult Test;                           // of the last test
  // The working table's version each was counted on (0: none yet). A sort
  // keeps every count; a read or a deletion makes them figures of rows that
  // are gone.
  TableVersion TableBuiltOn = 0;  // Table, its grid and its picture
  TableVersion TestBuiltOn = 0;   // Test, its grid and the meaning of cells
};

// The node fields at positions first..last (clipped to those that have a
// name and a kind), as the X and Y lists offer them: their names and kinds.
void NodeFieldsInRange(const AnalysisState& analysis, int32_t first, int32_t last, VectS& names,
                       VectS& kinds);
// The variables of the entries picked in an X or Y list ("name ( kind)"):
// each entry's name (blanks removed, the kind cut off) is looked up in
// nodeFieldNames and its position kept when found (counted, in entry order).
// shown gets "+name" for every entry, found or not, as the window shows it.
VectI VariablesOfEntries(const VectS& entries, const VectS& nodeFieldNames, std::string& shown);

// Throws VornError when no table has been built in this run.
void NeedTable(const ContingencyState& tables);
// NeedTable, and a table that counts rows of the table on screen: one built
// before a read or a deletion is refused (Utf8Error: press See Table).
void NeedCurrentTable(const ContingencyState& tables, const TableVersions& versions);

// What the table window's tabs say of a table or a test counted on rows that
// are gone (UTF-8, it may name a file); empty while they are of the rows on
// screen, or when there is none.
std::string OldTableNote(const ContingencyState& tables, const TableVersions& versions);
std::string OldTestNote(const ContingencyState& tables, const TableVersions& versions);

}  // namespace vorn
