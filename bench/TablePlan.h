// The draws of the generated benchmark tables, shared by vorn-gentable and
// vorn-genstat so that a table written by either reads into the same working
// table.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vorn::bench {

constexpr uint64_t kDefaultSeed = 20011997;
inline const char* const kLabels[] = {
    "Male",  "Female", "Child",  "Adult",   "Yes",     "No",     "Black",  "Brown",  "Red",     "Blond",
    "Blue",  "Hazel",  "Green",  "North",   "South",   "East",   "West",   "Low",    "Medium",  "High",
    "Urban", "Rural",  "Single", "Married", "Widowed", "Spring", "Summer", "Autumn", "Winter",  "Alpha",
    "Beta",  "Gamma",  "Delta",  "Epsilon", "Zeta",    "Eta",    "Theta",  "Iota",   "Kappa",   "Lambda",
    "Mu",    "Nu",     "Xi",     "Omicron", "Pi",      "Rho",    "Sigma",  "Tau",    "Upsilon", "Phi",
    "Chi",   "Psi",    "Omega",  "Oak",     "Pine",    "Elm",    "Ash",    "Birch",  "Maple",   "Cedar"};

struct FieldPlan {
  std::vector<std::string> values;
  std::vector<double> cumulative;  // Zipf weights, normalised to end at 1
};

inline FieldPlan PlanField(int index, int fieldCount, bool shortValues) {
  const int cardinality = fieldCount <= 1 ? 2 : 2 + (index * 58) / (fieldCount - 1);
  FieldPlan plan;
  double total = 0;
  for (int k = 0; k < cardinality; ++k) {
    // Every third field carries labels, the others short codes like "v17".
    if (shortValues) {
      char value[16];
      std::snprintf(value, sizeof value, "%c%02d", index % 3 == 0 ? 'a' : 'v', k + 1);
      plan.values.push_back(value);
    } else {
      plan.values.push_back(index % 3 == 0 ? std::string(kLabels[k]) : "v" + std::to_string(k + 1));
    }
    total += 1.0 / std::pow(k + 1.0, 1.1);
    plan.cumulative.push_back(total);
  }
  for (double& c : plan.cumulative) c /= total;
  plan.cumulative.back() = 1.0;
  return plan;
}

// The index of the next value of a field: the first whose cumulative weight
// exceeds a uniform draw.
inline size_t DrawValue(const FieldPlan& plan, std::mt19937_64& random) {
  const double u = static_cast<double>(random() >> 11) * 0x1.0p-53;
  size_t lo = 0;
  size_t hi = plan.cumulative.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (plan.cumulative[mid] > u)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace vorn::bench
