/*
 * Turns grouped counts from a DatabaseCounter into the atoms and edges of the intersection graph.
 * The node step must come first: the edge step looks its pair counts up among the atoms in the
 * state's AtomVec and takes the fields from NumNodeFields and NodeColumns. Both steps convert
 * database text from UTF-8 to cp1252 in the same way, because atoms are found again by their
 * converted value. Each step gathers its results in local containers and hands them to the state
 * near its end.
 */
#include "graph/DatabaseGraph.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/TableFile.h"
#include "data/TableReaders.h"
#include "graph/Edges.h"
#include "graph/Nodes.h"

namespace vorn {

namespace {

// Brings a 64-bit count into the 32-bit fields of atoms and edges, throwing rather than wrapping:
// 2,147,483,647 passes, 2,147,483,648 does not.
int32_t Narrow(int64_t count, const std::string& what) {
  if (count > std::numeric_limits<int32_t>::max())
    throw VornError(what + " holds " + std::to_string(count) +
                    " rows, more than an atom or an edge can count (2,147,483,647).");
  return static_cast<int32_t>(count);
}

}  // namespace

void CreateNodesInDatabase(AnalysisState& state, DatabaseCounter& counter, const NodeFieldChoice& choice) {
  const int64_t rows = counter.RowCount();
  const int32_t fieldCount = CountOf(choice.indices);
  CodePage utf8("UTF-8");
  const std::string where = counter.SourceName() + " (table " + counter.TableName() + ")";
  struct Found {
    int64_t firstRow;
    int32_t fieldPos;
    std::string value;
    int32_t count;
  };
  std::vector<Found> found;
  // Counted vectors keep their entries from 1 on, so j serves both as the index into the choice
  // and as the atom's FieldPos.
  for (int32_t j = 1; j <= fieldCount; ++j) {
    const int col = choice.indices[static_cast<size_t>(j)];
    const std::string& name = choice.names[static_cast<size_t>(j)];
    for (GroupCount& group : counter.Count({col})) {
      std::string value =
          readers::ConvertTextToCp1252(group.values[0], utf8, where, "field " + Cp1252ToUtf8(name));
      found.push_back(
          {group.firstRow, j, std::move(value), Narrow(group.count, "field " + Cp1252ToUtf8(name))});
    }
  }
  // First appearance: rows in order and, within a row, fields in column order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // A group first seen in row 1 of field 2 comes before one first seen in row 3 of field 1; the
    // field position decides only between groups that start in the same row.
    return std::tie(a.firstRow, a.fieldPos) < std::tie(b.firstRow, b.fieldPos);
  });
  auto list = std::make_shared<TCAtomList>();
  list->reserve(found.size());
  for (Found& f : found) {
    TCAtom atom;
    // Ids run from 1 in sorted order, so the first atom, added to an empty list, gets 1.
    atom.Id = static_cast<int32_t>(list->size()) + 1;
    atom.Flag = true;
    atom.FieldPos = f.fieldPos;
    // The symbol must be put together before the next line moves the value out of f.
    atom.Symbol = choice.names[static_cast<size_t>(f.fieldPos)] + " = " + f.value;
    atom.Value = std::move(f.value);
    atom.Count = f.count;
    atom.Support = SharedVectI(EmptyVectI());
    list->push_back(std::move(atom));
  }

  // Everything is built; now the state changes.
  auto table = std::make_shared<WorkTable>(counter.Fields());
  table->SetOrigin({IsPostgresUri(counter.SourceName()) ? "postgresql" : "sqlite", "utf-8"});
  SetWorkDataSet(state, std::move(table), counter.TableName());
  state.NumObs = Narrow(rows, "The table");
  BuiltNodes built;
  built.obsIds = EmptyVectI();
  built.choice = choice;
  // The counted array is made from the list before the list's pointer is moved away below.
  built.atomVec = AtomListToVec(*list);
  built.atomList = std::move(list);
  CommitNodes(state, std::move(built));
}

void CreateEdgesInDatabase(AnalysisState& state, DatabaseCounter& counter, int32_t limit) {
  const TCAtoms& atoms = state.AtomVec;
  const int32_t fieldCount = state.NumNodeFields;
  // The atom of each (field, value).
  std::vector<std::unordered_map<std::string, int32_t>> atomOf(static_cast<size_t>(fieldCount) + 1);
  // One map per field keeps equal texts of different fields apart; slot 0 stays unused.
  for (int32_t a = 1; a <= UsableCount(atoms); ++a)
    atomOf[static_cast<size_t>(atoms[static_cast<size_t>(a)].FieldPos)][atoms[static_cast<size_t>(a)].Value] =
        a;
  // Checked before any pair query runs: two fields of 50,000 atoms each would give 2,500,000,000
  // pairs and are refused here.
  if (limit <= 0 && CountCrossFieldPairs(atoms) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw VornError("A limit of " + std::to_string(limit) + " would join " +
                    std::to_string(CountCrossFieldPairs(atoms)) + " pairs of atoms, more than can be held.");

  CodePage utf8("UTF-8");
  const std::string where = counter.SourceName() + " (table " + counter.TableName() + ")";
  // Keyed by (lower atom, higher atom); the map's ordering is also the edge order that the
  // positive-limit branch relies on.
  std::map<std::pair<int32_t, int32_t>, int64_t> weights;
  for (int32_t j = 1; j <= fieldCount; ++j)
    for (int32_t k = j + 1; k <= fieldCount; ++k) {
      const int cj = state.NodeColumns[static_cast<size_t>(j)];
      const int ck = state.NodeColumns[static_cast<size_t>(k)];
      for (const GroupCount& group : counter.Count({cj, ck})) {
        const std::string vj = readers::ConvertTextToCp1252(group.values[0], utf8, where, "a value");
        const std::string vk = readers::ConvertTextToCp1252(group.values[1], utf8, where, "a value");
        const auto aj = atomOf[static_cast<size_t>(j)].find(vj);
        const auto ak = atomOf[static_cast<size_t>(k)].find(vk);
        if (aj == atomOf[static_cast<size_t>(j)].end() || ak == atomOf[static_cast<size_t>(k)].end())
          throw VornError(
              "The table changed since the nodes were counted in the database; create the nodes again.");
        // Numbering follows first appearance, not field order, so field j may hold the higher
        // number: atoms 5 and 2 are stored as {2, 5}.
        const int32_t a1 = std::min(aj->second, ak->second), a2 = std::max(aj->second, ak->second);
        weights[{a1, a2}] += group.count;
      }
    }
  // Starts with the header element in place, so the size before each push is the next edge's Id,
  // beginning at 1.
  auto edges = std::make_shared<TArcsCAtom>(1);
  auto add = [&](int32_t a1, int32_t a2, int64_t weight) {
    TCArcAtom edge;
    edge.Id = static_cast<int32_t>(edges->size());
    edge.Atom1 = a1;
    edge.Atom2 = a2;
    edge.Weight = Narrow(weight, "An edge");
    edges->push_back(edge);
  };
  if (limit <= 0) {
    // Every pair of atoms of different fields, in (Atom1, Atom2) order.
    for (int32_t a1 = 1; a1 <= UsableCount(atoms); ++a1)
      for (int32_t a2 = a1 + 1; a2 <= UsableCount(atoms); ++a2) {
        if (atoms[static_cast<size_t>(a1)].FieldPos == atoms[static_cast<size_t>(a2)].FieldPos) continue;
        // Atoms that share no row have no entry in the map and still get an edge, of weight 0.
        const auto it = weights.find({a1, a2});
        add(a1, a2, it == weights.end() ? 0 : it->second);
      }
  } else {
    // With a positive limit, pairs without an entry could not qualify, so walking the map is
    // enough: a limit of 2 drops weight 1 and keeps weight 2.
    for (const auto& [pair, weight] : weights)
      if (weight >= limit) add(pair.first, pair.second, weight);
  }
  (*edges)[0].Id = static_cast<int32_t>(edges->size()) - 1;
  CommitEdges(state, std::move(edges));
}

}  // namespace vorn
