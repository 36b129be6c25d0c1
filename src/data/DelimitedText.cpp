// Reading delimited text (CSV, TSV and the like) into the working table.
#include "core/Errors.h"
#include "data/DBaseHooks.h"
#include "data/TableReaders.h"

namespace vorn::readers {

using dbase::Quoted;

bool LooksLikeDelimitedText(const std::string& head) { return head.find('\0') == std::string::npos; }

std::shared_ptr<WorkTable> ReadDelimitedText(const std::string& path, std::vector<std::string>*,
                                             StepProgress*) {
  throw FileError(Quoted(path) + " cannot be read: delimited text is not read yet");
}

}  // namespace vorn::readers
