// Read Data's one entry point: the reader is chosen by the file's content.
//
// A file that starts like a dBase table is read as one. Otherwise its
// extension and its first bytes decide: .csv, .tsv and .txt are delimited
// text; .sav, .zsav and .por SPSS files; .dta Stata files; .sas7bdat and .xpt
// SAS files; .xlsx and .ods workbooks (the sheet named by sheet, or the
// first); a file of another name is tried by what its first bytes show.
// A file that no reader can read gives one FileError naming the file and
// what each reader found wrong with it; nothing of a previous table is
// touched unless the whole file was read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "data/WorkTable.h"

namespace vorn {

class StepProgress;

// Reads the table at exactly this path into a new working table, whose
// Origin() says which reader read it and from which code page. Notes, as
// for ReadDBaseTable, go into notes when given; with a progress token the
// reading can be followed and cancelled (StepCancelled).
std::shared_ptr<WorkTable> ReadTableFile(const std::string& path, std::vector<std::string>* notes = nullptr,
                                         StepProgress* progress = nullptr, const std::string& sheet = {});

// Read Data, before the file is asked for (also when the user then cancels):
// drops AtomList and empties ObsIds; nothing else changes.
void ForgetAtomsBeforeRead(AnalysisState& state);

// Reads the table at path (ReadTableFile) and, only when it was read whole,
// makes it the working table with its NumObs and NumVars; returns the
// reader's notes (UTF-8), which Read Data shows. On failure it throws
// FileError and the state is exactly as it was (also when cancelled).
std::vector<std::string> LoadWorkDataSet(AnalysisState& state, const std::string& path,
                                         StepProgress* progress = nullptr, const std::string& sheet = {});
// Makes a table read whole the working table, with its NumObs and NumVars.
void SetWorkDataSet(AnalysisState& state, std::shared_ptr<WorkTable> table);

}  // namespace vorn
