// The delimited-text reader's knobs and its delimiter guess, for the tests
// and the benchmarks. Read Data itself goes through ReadDelimitedText of
// TableReaders.h, which uses the defaults.
//
// The reader takes the whole file into one buffer, cuts it into blocks of
// chunkBytes at line ends, parses the blocks on worker threads into
// per-block dictionaries and merges them into the table in file order on the
// calling thread. Peak memory: the file once, the table, and the blocks in
// flight (a few per thread).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/WorkTable.h"

namespace vorn {

class StepProgress;
class TableInput;

namespace readers {

struct DelimitedOptions {
  size_t chunkBytes = size_t{2} << 20;
  // Threads that parse blocks, besides the calling thread that merges them;
  // 0: one fewer than the machine's cores.
  size_t workers = 0;
};

std::shared_ptr<WorkTable> ReadDelimitedText(const std::string& path, std::vector<std::string>* notes,
                                             StepProgress* progress, const DelimitedOptions& options);
std::shared_ptr<WorkTable> ReadDelimitedText(const TableInput& input, std::vector<std::string>* notes,
                                             StepProgress* progress, const DelimitedOptions& options);

// The delimiter the first lines of a text show (',', ';', '\t' or '|'), or
// '\0' when there is none (a one-column table). wholeText says that the text
// is the whole file, so that its last line counts even without a line end.
char GuessDelimiter(std::string_view text, bool wholeText);

}  // namespace readers
}  // namespace vorn
