#include "data/TableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/DBaseHooks.h"
#include "data/Database.h"
#include "data/TableReaders.h"

namespace vorn {

namespace {

using readers::StatFormat;

// The first bytes of a file, enough for every reader's signature.
std::string FileHead(const std::string& path) {
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size, "a table");
  const FdCloser closer(fd);
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, readers::kHeadBytes)), '\0');
  size_t done = 0;
  while (done < head.size()) {
    const ssize_t n = pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
    // An interrupted read is tried again: a head cut short would pass for
    // the whole file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  head.resize(done);
  return head;
}

enum class Kind { Delimited, Stat };
struct Candidate {
  Kind kind;
  StatFormat format = StatFormat::Sav;
};

const char* KindName(const Candidate& candidate) {
  return candidate.kind == Kind::Delimited ? "delimited text" : readers::StatFormatKind(candidate.format);
}

bool ByExtension(const std::string& extension, Candidate& candidate) {
  if (extension == "csv" || extension == "tsv" || extension == "txt") {
    candidate = {Kind::Delimited};
  } else if (extension == "sav" || extension == "zsav") {
    candidate = {Kind::Stat, StatFormat::Sav};
  } else if (extension == "por") {
    candidate = {Kind::Stat, StatFormat::Por};
  } else if (extension == "dta") {
    candidate = {Kind::Stat, StatFormat::Dta};
  } else if (extension == "sas7bdat") {
    candidate = {Kind::Stat, StatFormat::Sas7bdat};
  } else if (extension == "xpt") {
    candidate = {Kind::Stat, StatFormat::Xport};
  } else {
    return false;
  }
  return true;
}

bool Same(const Candidate& a, const Candidate& b) {
  return a.kind == b.kind && (a.kind == Kind::Delimited || a.format == b.format);
}

// A reader's message without the file's name in front, to stand in a list.
std::string Reason(const std::string& message, const std::string& path) {
  std::string reason = message;
  const std::string named = Quoted(path);
  if (reason.rfind(named, 0) == 0) {
    reason.erase(0, named.size());
    const std::string cannot = " cannot be read: ";
    if (reason.rfind(cannot, 0) == 0) {
      reason.erase(0, cannot.size());
    } else {
      reason = "it" + reason;
    }
  }
  // The list ends by saying that nothing was loaded, once for all.
  const std::string said = "\nNothing was loaded.";
  for (size_t at = reason.find(said); at != std::string::npos; at = reason.find(said))
    reason.erase(at, said.size());
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  return reason;
}

// The kinds of table Vorn reads, named as a user knows them.
constexpr const char* kKindsRead = "dBase, CSV or other delimited text, SPSS, Stata, SAS";

std::string EmptyFileMessage(const std::string& path) {
  return Quoted(path) + " is empty.\nNothing was loaded.";
}

// The message for a file that no reader could read. failures holds what
// each reader that the name or the first bytes pointed to found wrong; the
// dBase reader's reason is listed only when the file was pointed to it, so
// that a .csv file's message does not explain dBase headers.
std::string NoReaderMessage(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& failures,
                            bool namedByExtension, const std::string& dbaseReason, bool dbasePointed) {
  // One reader the name chose, which found the file damaged: say so plainly.
  if (failures.size() == 1 && namedByExtension && !dbasePointed) {
    return Quoted(path) + " cannot be read as " + failures.front().first + ": " + failures.front().second +
           ".\nNothing was loaded.";
  }
  std::string message = Quoted(path) + " is not a table that Vorn reads (" + kKindsRead + ").";
  for (const auto& [kind, reason] : failures) message += "\nAs " + kind + ": " + reason + ".";
  if (dbasePointed) message += "\nAs a dBase table: " + dbaseReason + ".";
  if (failures.empty() && !dbasePointed) {
    message +=
        "\nIts name ends in none of .dbf (dBase), .csv, .tsv, .txt (delimited text), .sav, .zsav, .por "
        "(SPSS), .dta (Stata), .sas7bdat, .xpt (SAS), and its first bytes show none of these kinds.";
  }
  message += "\nNothing was loaded.";
  return message;
}

}  // namespace

std::shared_ptr<WorkTable> ReadTableFile(const std::string& path, std::vector<std::string>* notes,
                                         StepProgress* progress) {
  if (IsDatabaseSource(path)) return ReadDatabaseTable({path, "", ""}, notes, progress);
  // What the dBase reader found wrong: that the file is no dBase table, or,
  // for a file that looked like one, that it is damaged. Text that happens
  // to start like a dBase header can look damaged, so the other readers
  // still get their turn when the file's name or bytes point to them.
  std::string dbaseReason;
  std::string dbaseDamage;
  try {
    return ReadDBaseTable(path, notes, progress);
  } catch (const dbase::NotDBaseTable& notDBase) {
    dbaseReason = notDBase.Detail();
  } catch (const StepCancelled&) {
    throw;
  } catch (const FileError& damaged) {
    dbaseDamage = damaged.what();
    dbaseReason = Reason(dbaseDamage, path);
  }

  const std::string head = FileHead(path);
  if (head.empty()) throw FileError(EmptyFileMessage(path));
  const std::string extension = LowerExtension(path);
  // The dBase reader's reason matters when the name says dBase or the
  // bytes looked like a damaged dBase table.
  const bool dbasePointed = extension == "dbf" || !dbaseDamage.empty();
  std::vector<Candidate> candidates;
  Candidate candidate{Kind::Delimited};
  const bool namedByExtension = ByExtension(extension, candidate);
  if (namedByExtension) candidates.push_back(candidate);
  StatFormat format;
  if (readers::StatFormatOfContent(head, format)) {
    const Candidate shown{Kind::Stat, format};
    if (candidates.empty() || !Same(candidates.front(), shown)) candidates.push_back(shown);
  }
  if (candidates.empty() && readers::LooksLikeDelimitedText(head)) candidates.push_back({Kind::Delimited});
  if (candidates.empty() && !dbaseDamage.empty()) throw FileError(dbaseDamage);

  std::vector<std::pair<std::string, std::string>> failures;  // kind, reason
  for (const Candidate& c : candidates) {
    try {
      std::vector<std::string> found;
      auto table = c.kind == Kind::Delimited ? readers::ReadDelimitedText(path, &found, progress)
                                             : readers::ReadStatFile(path, c.format, &found, progress);
      if (notes != nullptr) *notes = std::move(found);
      return table;
    } catch (const StepCancelled&) {
      throw;
    } catch (const FileError& error) {
      failures.emplace_back(KindName(c), Reason(error.what(), path));
    }
  }
  throw FileError(NoReaderMessage(path, failures, namedByExtension, dbaseReason, dbasePointed));
}

void ForgetAtomsBeforeRead(AnalysisState& state) {
  state.AtomList.reset();
  state.ObsIds = EmptyVectI();
}

std::vector<std::string> LoadWorkDataSet(AnalysisState& state, const std::string& path,
                                         StepProgress* progress) {
  std::vector<std::string> notes;
  SetWorkDataSet(state, ReadTableFile(path, &notes, progress), path);
  return notes;
}

void SetWorkDataSet(AnalysisState& state, std::shared_ptr<WorkTable> table, const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  state.Versions.Read(slash == std::string::npos ? path : path.substr(slash + 1));
  state.NumObs = table->RowCount();
  state.NumVars = table->FieldCount();
  state.WorkDataSet = std::move(table);
}

}  // namespace vorn
