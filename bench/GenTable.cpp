// vorn-gentable [--short] [--csv] OUT ROWS FIELDS [SEED]
//
// Writes a dBase table of ROWS records and FIELDS character fields F01..FNN
// with the program's own writer, for benchmarks and trials; with --csv the
// same table (the same draws) as comma-separated text instead: a header line
// of the field names, then one line per record, LF line ends. Field k has
// between 2 and 60 distinct values (spread evenly over the fields) drawn with
// Zipf-like frequencies, so a few values are common and many are rare. The
// same arguments always give the same file.
//
// Fields are 10 characters wide and hold labels or short codes. With --short
// they are 3 characters wide and every value is 3 characters ("a07", "v12"),
// the same draws otherwise: a table whose cells are as small as the codes
// that hold them, which is where the working table's memory shows.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TablePlan.h"
#include "core/ClasFund.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"

namespace {

constexpr int kWidth = 10;
constexpr int kShortWidth = 3;

using vorn::bench::FieldPlan;
using vorn::bench::kDefaultSeed;
using vorn::bench::PlanField;

// The rows as comma-separated text, written to a file beside OUT that takes
// its name only once it is complete.
class CsvWriter {
 public:
  explicit CsvWriter(std::string path) : path_(std::move(path)), partial_(path_ + ".partial") {
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error(partial_ + ": " + std::strerror(errno));
  }
  ~CsvWriter() {
    if (file_ != nullptr) {
      std::fclose(file_);
      std::remove(partial_.c_str());
    }
  }
  void AppendRow(const std::vector<std::string>& values) {
    line_.clear();
    for (size_t k = 0; k < values.size(); ++k) {
      if (k > 0) line_ += ',';
      const std::string& value = values[k];
      if (value.find_first_of(",\"\r\n") == std::string::npos) {
        line_ += value;
        continue;
      }
      line_ += '"';
      for (const char c : value) {
        if (c == '"') line_ += '"';
        line_ += c;
      }
      line_ += '"';
    }
    line_ += '\n';
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) Fail();
  }
  void Close() {
    FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0 || std::rename(partial_.c_str(), path_.c_str()) != 0) {
      std::remove(partial_.c_str());
      throw std::runtime_error(path_ + ": " + std::strerror(errno));
    }
  }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error(partial_ + ": " + std::strerror(errno)); }

  std::string path_;
  std::string partial_;
  std::string line_;
  FILE* file_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool shortValues = false;
  bool csv = false;
  while (!args.empty() && (args[0] == "--short" || args[0] == "--csv")) {
    (args[0] == "--short" ? shortValues : csv) = true;
    args.erase(args.begin());
  }
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: vorn-gentable [--short] [--csv] OUT ROWS FIELDS [SEED]\n");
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
    std::unique_ptr<CsvWriter> csvWriter;
    std::unique_ptr<vorn::DBaseAppender> appender;
    if (csv) {
      csvWriter = std::make_unique<CsvWriter>(out);
      std::vector<std::string> names;
      for (int f = 1; f <= fieldCount; ++f) names.push_back(fields[static_cast<size_t>(f)].Name);
      csvWriter->AppendRow(names);
    } else {
      vorn::CreateDBaseTable(fieldCount, fields, "", out);
      appender = std::make_unique<vorn::DBaseAppender>(out);
    }
    std::mt19937_64 random(seed);
    std::vector<std::string> row(static_cast<size_t>(fieldCount));
    for (long long r = 0; r < rows; ++r) {
      for (int f = 0; f < fieldCount; ++f) {
        const FieldPlan& plan = plans[static_cast<size_t>(f)];
        row[static_cast<size_t>(f)] = plan.values[vorn::bench::DrawValue(plan, random)];
      }
      if (csv)
        csvWriter->AppendRow(row);
      else
        appender->AppendRow(row);
    }
    if (csv)
      csvWriter->Close();
    else
      appender->Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorn-gentable: %s\n", e.what());
    return 1;
  }
  return 0;
}
