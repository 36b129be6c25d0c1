// Reading SPSS, Stata and SAS files into the working table, through ReadStat.
#include "core/Errors.h"
#include "data/DBaseHooks.h"
#include "data/TableReaders.h"

namespace vorn::readers {

using dbase::Quoted;

bool StatFormatOfContent(const std::string&, StatFormat&) { return false; }

std::shared_ptr<WorkTable> ReadStatFile(const std::string& path, StatFormat, std::vector<std::string>*,
                                        StepProgress*) {
  throw FileError(Quoted(path) + " cannot be read: statistics files are not read yet");
}

}  // namespace vorn::readers
