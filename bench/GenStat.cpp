// vorn-genstat OUT.sav ROWS VARS [SEED]
//
// Writes an SPSS file of ROWS cases and VARS labelled numeric variables
// F01..FNN through ReadStat's writer, for benchmarks and trials. The draws
// are those of vorn-gentable with the same arguments: variable k holds the
// codes 1..n of the values vorn-gentable would write in field k, and each
// code's label is that value, so the file reads into the same table as the
// generated dBase table. A name ending in .zsav gives a zlib-compressed
// file; any other the byte-code compression SPSS writes by default.
#include <fcntl.h>
#include <readstat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TablePlan.h"

namespace {

using vorn::bench::FieldPlan;
using vorn::bench::kDefaultSeed;

ssize_t WriteBytes(const void* data, size_t length, void* fd) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(*static_cast<int*>(fd), static_cast<const char*>(data) + done, length - done);
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(length);
}

bool Check(readstat_error_t error, const char* what) {
  if (error == READSTAT_OK) return true;
  std::fprintf(stderr, "vorn-genstat: %s: %s\n", what, readstat_error_message(error));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: vorn-genstat OUT.sav ROWS VARS [SEED]\n");
    return 2;
  }
  const std::string out = argv[1];
  const long long rows = std::atoll(argv[2]);
  const int count = std::atoi(argv[3]);
  const uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : kDefaultSeed;
  if (rows < 0 || rows > INT32_MAX || count < 1 || count > 999) {
    std::fprintf(stderr, "vorn-genstat: ROWS must be 0..2147483647 and VARS 1..999\n");
    return 2;
  }
  int fd = open(out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) {
    std::perror(("vorn-genstat: " + out).c_str());
    return 1;
  }
  readstat_writer_t* writer = readstat_writer_init();
  readstat_set_data_writer(writer, WriteBytes);
  const bool zlib = out.size() > 5 && out.compare(out.size() - 5, 5, ".zsav") == 0;
  readstat_writer_set_compression(writer, zlib ? READSTAT_COMPRESS_BINARY : READSTAT_COMPRESS_ROWS);

  const int digits = count > 99 ? 3 : 2;
  std::vector<FieldPlan> plans;
  std::vector<readstat_variable_t*> variables;
  for (int v = 0; v < count; ++v) {
    char name[8];
    std::snprintf(name, sizeof name, "F%0*d", digits, v + 1);
    plans.push_back(vorn::bench::PlanField(v, count, false));
    readstat_label_set_t* set = readstat_add_label_set(writer, READSTAT_TYPE_DOUBLE, name);
    for (size_t k = 0; k < plans.back().values.size(); ++k)
      readstat_label_double_value(set, static_cast<double>(k + 1), plans.back().values[k].c_str());
    readstat_variable_t* variable = readstat_add_variable(writer, name, READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_set_format(variable, "F8.0");
    readstat_variable_set_measure(variable, READSTAT_MEASURE_NOMINAL);
    readstat_variable_set_label_set(variable, set);
    variables.push_back(variable);
  }

  bool ok = Check(readstat_begin_writing_sav(writer, &fd, static_cast<long>(rows)), "begin");
  std::mt19937_64 random(seed);
  for (long long r = 0; ok && r < rows; ++r) {
    ok = Check(readstat_begin_row(writer), "row");
    for (int v = 0; ok && v < count; ++v) {
      const size_t lo = vorn::bench::DrawValue(plans[static_cast<size_t>(v)], random);
      ok = Check(readstat_insert_double_value(writer, variables[static_cast<size_t>(v)],
                                              static_cast<double>(lo + 1)),
                 "value");
    }
    ok = ok && Check(readstat_end_row(writer), "row");
  }
  ok = ok && Check(readstat_end_writing(writer), "end");
  readstat_writer_free(writer);
  if (close(fd) != 0) ok = false;
  return ok ? 0 : 1;
}
