#include "graph/NodeGrid.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Sorting.h"

namespace vorn {

namespace {

// Titles of the node grid, cp1252 ("\xBA" is the masculine ordinal).
constexpr const char* kNodeTitles[6] = {"i",     "Vertice N\xBA", "Variable    ",
                                        "Valor", "Atomo",         "N\xBA Observ."};

// The node grid's atom rows, rendered on demand from the shared atom list in
// the display order the sort left.
class NodeRows : public GridRows {
 public:
  NodeRows(std::shared_ptr<const TCAtomList> list, VectI order, const VectS& fieldNames)
      : list_(std::move(list)), order_(std::move(order)), fieldNames_(MembersOf(fieldNames)) {}

  // An atom's row ends with its last support member, column 6 + Count
  // (column 5, the count, when the support is empty).
  int LastCol(int row) const override {
    const size_t k = static_cast<size_t>(row) + 1;
    if (row < 0 || k >= order_.size()) return -1;
    const int32_t members = SupportMembers((*list_)[static_cast<size_t>(order_[k])]);
    return members > 0 ? 6 + members : 5;
  }

  std::string Cell(int col, int row) const override {
    const size_t k = static_cast<size_t>(row) + 1;
    if (row < 0 || k >= order_.size()) return {};
    const TCAtom& atom = (*list_)[static_cast<size_t>(order_[k])];
    switch (col) {
      case 0:
        return std::to_string(k);
      case 1:
        return std::to_string(atom.Id);
      case 2:
        return atom.FieldPos >= 1 && static_cast<size_t>(atom.FieldPos) <= fieldNames_.size()
                   ? fieldNames_[static_cast<size_t>(atom.FieldPos) - 1]
                   : std::string();
      case 3:
        return atom.Value;
      case 4:
        return atom.Symbol;
      case 5:
        return std::to_string(atom.Count);
      case 6:
        return {};
      default: {
        const int32_t t = col - 6;
        if (t > SupportMembers(atom)) return {};
        return std::to_string(atom.Support[static_cast<size_t>(t)]);
      }
    }
  }

 private:
  // The support members a row shows: as many as Count says and the support holds.
  static int32_t SupportMembers(const TCAtom& atom) {
    return std::max(0, std::min<int32_t>(atom.Count, UsableCount(atom.Support)));
  }

  std::shared_ptr<const TCAtomList> list_;
  VectI order_;  // counted: display row k shows list index order_[k]
  std::vector<std::string> fieldNames_;
};

}  // namespace

GridExtent ShowNodeGrid(StringGrid& grid, std::shared_ptr<const TCAtomList> list, int order,
                        const VectS& fieldNames) {
  const int32_t n = list ? static_cast<int32_t>(list->size()) : 0;

  // Keys and companions over positions 1..n; the companion is the list index.
  VectI companion(static_cast<size_t>(n) + 1);
  companion[0] = n;
  for (int32_t k = 1; k <= n; ++k) companion[static_cast<size_t>(k)] = k - 1;
  if (order == ByAtom) {
    VectS keys(static_cast<size_t>(n) + 1);
    keys[0] = std::to_string(n);
    for (int32_t k = 1; k <= n; ++k)
      keys[static_cast<size_t>(k)] = (*list)[static_cast<size_t>(k) - 1].Symbol;
    QuickSortSI(keys, companion, n);
  } else {
    VectI keys(static_cast<size_t>(n) + 1);
    keys[0] = n;
    for (int32_t k = 1; k <= n; ++k) {
      const TCAtom& atom = (*list)[static_cast<size_t>(k) - 1];
      keys[static_cast<size_t>(k)] = order == ByFrequency ? atom.Count : atom.FieldPos;
    }
    QuickSortII(keys, companion, n);
  }

  ClearGridColumns(grid);
  grid.SetRowCount(5);
  grid.SetColCount(7);
  grid.SetColWidth(4, 120);
  for (int col = 0; col < 6; ++col) grid.SetCell(col, 0, kNodeTitles[col]);
  if (n == 0) return GridExtent{1, 0};

  int32_t largest = 0;
  for (const TCAtom& atom : *list) largest = std::max(largest, atom.Count);
  grid.SetRowCount(5 + n);
  grid.SetColCount(7 + largest);
  grid.SetRows(1, n, std::make_shared<NodeRows>(std::move(list), std::move(companion), fieldNames));
  return GridExtent{1, n};
}

}  // namespace vorn
