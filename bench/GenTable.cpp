// vorn-gentable [--short] OUT.dbf ROWS FIELDS [SEED]
//
// Writes a dBase table of ROWS records and FIELDS character fields F01..FNN
// with the program's own writer, for benchmarks and trials. Field k has
// between 2 and 60 distinct values (spread evenly over the fields) drawn with
// Zipf-like frequencies, so a few values are common and many are rare. The
// same arguments always give the same file.
//
// Fields are 10 characters wide and hold labels or short codes. With --short
// they are 3 characters wide and every value is 3 characters ("a07", "v12"),
// the same draws otherwise: a table whose cells are as small as the codes
// that hold them, which is where the working table's memory shows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"

namespace {

constexpr uint64_t kDefaultSeed = 20011997;
constexpr int kWidth = 10;
constexpr int kShortWidth = 3;

const char* const kLabels[] = {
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

FieldPlan PlanField(int index, int fieldCount, bool shortValues) {
  const int cardinality = fieldCount <= 1 ? 2 : 2 + (index * 58) / (fieldCount - 1);
  FieldPlan plan;
  double total = 0;
  for (int k = 0; k < cardinality; ++k) {
    // Every third field carries labels, the others short codes like "v17".
    if (shortValues) {
      char value[8];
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool shortValues = false;
  if (!args.empty() && args[0] == "--short") {
    shortValues = true;
    args.erase(args.begin());
  }
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: vorn-gentable [--short] OUT.dbf ROWS FIELDS [SEED]\n");
    return 2;
  }
  const std::string out = args[0];
  const long long rows = std::atoll(args[1].c_str());
  const int fieldCount = std::atoi(args[2].c_str());
  const uint64_t seed = args.size() == 4 ? std::strtoull(args[3].c_str(), nullptr, 10) : kDefaultSeed;
  if (rows < 0 || rows > INT32_MAX || fieldCount < 1 || fieldCount > 999) {
    std::fprintf(stderr, "vorn-gentable: ROWS must be 0..2147483647 and FIELDS 1..999\n");
    return 2;
  }
  try {
    const int digits = fieldCount > 99 ? 3 : 2;
    vorn::TCampos fields(1);
    fields[0].Number = fieldCount;
    std::vector<FieldPlan> plans;
    for (int f = 0; f < fieldCount; ++f) {
      vorn::TCampo field;
      char name[8];
      std::snprintf(name, sizeof name, "F%0*d", digits, f + 1);
      field.Name = name;
      field.Kind = "C";
      field.Width = shortValues ? kShortWidth : kWidth;
      fields.push_back(field);
      plans.push_back(PlanField(f, fieldCount, shortValues));
    }
    vorn::CreateDBaseTable(fieldCount, fields, "", out);

    vorn::DBaseAppender appender(out);
    std::mt19937_64 random(seed);
    std::vector<std::string> row(static_cast<size_t>(fieldCount));
    for (long long r = 0; r < rows; ++r) {
      for (int f = 0; f < fieldCount; ++f) {
        const double u = static_cast<double>(random() >> 11) * 0x1.0p-53;
        const FieldPlan& plan = plans[static_cast<size_t>(f)];
        size_t lo = 0;
        size_t hi = plan.cumulative.size() - 1;
        while (lo < hi) {  // first value whose cumulative weight exceeds u
          const size_t mid = (lo + hi) / 2;
          if (plan.cumulative[mid] > u)
            hi = mid;
          else
            lo = mid + 1;
        }
        row[static_cast<size_t>(f)] = plan.values[lo];
      }
      appender.AppendRow(row);
    }
    appender.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorn-gentable: %s\n", e.what());
    return 1;
  }
  return 0;
}
