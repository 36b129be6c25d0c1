// Hand-made atoms and edges for the graph studies' tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

// Atoms (counted) with these symbols, each of its own field; supports are
// given or left empty with the count given.
struct AtomSpec {
  AtomSpec(std::string symbol, VectI support = {}, int32_t fieldPos = 1)  // NOLINT: brace lists of atoms
      : Symbol(std::move(symbol)), Support(std::move(support)), FieldPos(fieldPos) {}
  std::string Symbol;
  VectI Support;  // counted; may be empty
  int32_t FieldPos;
};

inline TCAtoms MakeAtoms(const std::vector<AtomSpec>& specs) {
  TCAtoms atoms(1);
  atoms[0].Id = static_cast<int32_t>(specs.size());
  for (const AtomSpec& spec : specs) {
    TCAtom atom;
    atom.Id = static_cast<int32_t>(atoms.size());
    atom.FieldPos = spec.FieldPos;
    atom.Symbol = spec.Symbol;
    const size_t eq = spec.Symbol.find(" = ");
    atom.Value = eq == std::string::npos ? spec.Symbol : spec.Symbol.substr(eq + 3);
    atom.Count = CountOf(spec.Support);
    atom.Support = spec.Support.empty() ? EmptyVectI() : spec.Support;
    atoms.push_back(std::move(atom));
  }
  return atoms;
}

// Edges (counted) between atom ids with weights, numbered 1.. in order.
struct EdgeSpec {
  int32_t Atom1, Atom2, Weight;
};
inline std::shared_ptr<const TArcsCAtom> MakeEdges(const std::vector<EdgeSpec>& specs) {
  auto edges = std::make_shared<TArcsCAtom>(1);
  (*edges)[0].Id = static_cast<int32_t>(specs.size());
  for (const EdgeSpec& e : specs)
    edges->push_back(TCArcAtom{static_cast<int32_t>(edges->size()), e.Atom1, e.Atom2, e.Weight});
  return edges;
}

}  // namespace vorn
