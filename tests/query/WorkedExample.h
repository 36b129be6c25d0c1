// The eight-row table of three fields the description is explained with:
// X = a a a b b a b b, Y = p p q p q p q q, Z = u u v v w w u v, as atoms in
// the order Create Nodes numbers them.
#pragma once

#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn::testing {

// Atoms of a table given column by column (one text per row), numbered in
// order of first appearance row by row, as Create Nodes builds them.
inline TCAtoms AtomsOfColumns(const std::vector<std::string>& names,
                              const std::vector<std::vector<std::string>>& columns) {
  TCAtoms atoms(1);
  const size_t rows = columns.empty() ? 0 : columns[0].size();
  for (size_t r = 0; r < rows; ++r) {
    for (size_t f = 0; f < columns.size(); ++f) {
      const std::string& value = columns[f][r];
      TCAtom* found = nullptr;
      for (size_t i = 1; i < atoms.size(); ++i)
        if (atoms[i].FieldPos == static_cast<int32_t>(f) + 1 && atoms[i].Value == value) found = &atoms[i];
      if (!found) {
        TCAtom atom;
        atom.Id = static_cast<int32_t>(atoms.size());
        atom.FieldPos = static_cast<int32_t>(f) + 1;
        atom.Value = value;
        atom.Symbol = names[f] + " = " + value;
        atom.Support = EmptyVectI();
        atoms.push_back(atom);
        found = &atoms.back();
      }
      VectI support = found->Support.Get();
      AppendCounted(support, static_cast<int32_t>(r) + 1);
      found->Support = support;
      found->Count = CountOf(support);
    }
  }
  atoms[0].Id = static_cast<int32_t>(atoms.size()) - 1;
  return atoms;
}

inline TCAtoms WorkedExampleAtoms() {
  return AtomsOfColumns({"X", "Y", "Z"}, {{"a", "a", "a", "b", "b", "a", "b", "b"},
                                          {"p", "p", "q", "p", "q", "p", "q", "q"},
                                          {"u", "u", "v", "v", "w", "w", "u", "v"}});
}

}  // namespace vorn::testing
