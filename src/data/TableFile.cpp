#include "data/TableFile.h"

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
#include "data/TableInput.h"
#include "data/TableReaders.h"
#include "data/Workbook.h"

namespace vorn {

namespace {

using readers::StatFormat;

using Evidence = TableKind::Evidence;

std::shared_ptr<WorkTable> ReadDBase(const TableInput& input, const std::string&,
                                     std::vector<std::string>* notes, StepProgress* progress) {
  return ReadDBaseTable(input, notes, progress);
}
std::shared_ptr<WorkTable> ReadDelimited(const TableInput& input, const std::string&,
                                         std::vector<std::string>* notes, StepProgress* progress) {
  return readers::ReadDelimitedText(input, notes, progress);
}
template <StatFormat format>
std::shared_ptr<WorkTable> ReadStat(const TableInput& input, const std::string&,
                                    std::vector<std::string>* notes, StepProgress* progress) {
  return readers::ReadStatFile(input, format, notes, progress);
}
template <StatFormat format>
bool StatSignature(std::string_view head) {
  StatFormat shown;
  return readers::StatFormatOfContent(std::string(head), shown) && shown == format;
}
bool DelimitedSignature(std::string_view head) { return readers::LooksLikeDelimitedText(std::string(head)); }

// A workbook is a zip archive, which its reader opens by itself; one that
// was compressed once more is refused by name rather than taken for a
// damaged archive.
void RefuseCompressedWorkbook(const TableInput& input) {
  if (input.GetCompression() == Compression::None) return;
  std::string with = "compression";
  for (const CompressionKind& kind : CompressionKinds())
    if (kind.compression == input.GetCompression()) with = kind.name;
  throw FileError(
      Quoted(input.Path()) + " cannot be read: it is a workbook compressed with " + with +
      ", and a workbook is a compressed zip archive already.\nDecompress it and read the workbook "
      "itself.");
}
template <readers::WorkbookKind kind>
std::shared_ptr<WorkTable> ReadSheet(const TableInput& input, const std::string& sheet,
                                     std::vector<std::string>* notes, StepProgress* progress) {
  RefuseCompressedWorkbook(input);
  return readers::ReadWorkbook(input.Path(), kind, sheet, notes, progress);
}
template <readers::WorkbookKind kind>
std::vector<std::string> SheetsOf(const TableInput& input, StepProgress* progress) {
  RefuseCompressedWorkbook(input);
  return readers::WorkbookSheets(input.Path(), kind, progress);
}
// The zip archive of a workbook's parts, whatever the file's name (a
// workbook named .xlsx but not a zip archive is found by its name).
template <readers::WorkbookKind kind>
bool WorkbookSignature(std::string_view head) {
  readers::WorkbookKind shown;
  return readers::WorkbookKindOf(std::string(head), {}, shown) && shown == kind;
}

constexpr std::string_view kSqliteSignature{"SQLite format 3\0", 16};

bool SqliteSignature(std::string_view head) {
  return head.substr(0, kSqliteSignature.size()) == kSqliteSignature;
}

std::shared_ptr<WorkTable> ReadSqlite(const TableInput& input, const std::string&,
                                      std::vector<std::string>* notes, StepProgress* progress) {
  if (!SqliteSignature(input.Head(kSqliteSignature.size())))
    throw FileError(Quoted(input.Path()) +
                    " cannot be read: its first bytes are not those of an SQLite database.");
  if (input.GetCompression() != Compression::None)
    throw FileError(Quoted(input.Path()) +
                    " cannot be read: it is a compressed SQLite database, which SQLite cannot open.\n"
                    "Decompress it and read the database itself.");
  return ReadDatabaseTable({input.Path(), "", ""}, notes, progress);
}

// The kinds of table file, in the order they are tried and listed.
const TableKind kKinds[] = {
    {"a dBase table", "dBase", "dBase", {"dbf"}, nullptr, Evidence::Strong, true, ReadDBase, nullptr},
    {"delimited text",
     "delimited text",
     "CSV or other delimited text",
     {"csv", "tsv", "txt"},
     DelimitedSignature,
     Evidence::Weak,
     false,
     ReadDelimited,
     nullptr},
    {"an SPSS file",
     "SPSS",
     "SPSS",
     {"sav", "zsav"},
     StatSignature<StatFormat::Sav>,
     Evidence::Strong,
     false,
     ReadStat<StatFormat::Sav>,
     nullptr},
    {"an SPSS file",
     "SPSS",
     "SPSS",
     {"por"},
     StatSignature<StatFormat::Por>,
     Evidence::Strong,
     false,
     ReadStat<StatFormat::Por>,
     nullptr},
    {"a Stata file",
     "Stata",
     "Stata",
     {"dta"},
     StatSignature<StatFormat::Dta>,
     Evidence::Strong,
     false,
     ReadStat<StatFormat::Dta>,
     nullptr},
    {"a SAS file",
     "SAS",
     "SAS",
     {"sas7bdat"},
     StatSignature<StatFormat::Sas7bdat>,
     Evidence::Strong,
     false,
     ReadStat<StatFormat::Sas7bdat>,
     nullptr},
    {"a SAS file",
     "SAS",
     "SAS",
     {"xpt"},
     StatSignature<StatFormat::Xport>,
     Evidence::Strong,
     false,
     ReadStat<StatFormat::Xport>,
     nullptr},
    {"an Excel workbook",
     "workbook",
     "Excel or OpenDocument workbook",
     {"xlsx"},
     WorkbookSignature<readers::WorkbookKind::Xlsx>,
     Evidence::Decisive,
     false,
     ReadSheet<readers::WorkbookKind::Xlsx>,
     SheetsOf<readers::WorkbookKind::Xlsx>},
    {"an OpenDocument spreadsheet",
     "workbook",
     "Excel or OpenDocument workbook",
     {"ods"},
     WorkbookSignature<readers::WorkbookKind::Ods>,
     Evidence::Decisive,
     false,
     ReadSheet<readers::WorkbookKind::Ods>,
     SheetsOf<readers::WorkbookKind::Ods>},
    // An SQLite file that is read whole is met before the file kinds, as a
    // database (ReadTableFile); this entry names the kind in help texts and
    // messages and refuses a compressed one, which SQLite cannot open.
    {"an SQLite database",
     "SQLite",
     "PostgreSQL or SQLite database",
     {"sqlite", "sqlite3", "db"},
     SqliteSignature,
     Evidence::Decisive,
     false,
     ReadSqlite,
     nullptr},
};

const TableKind* ByExtension(const std::string& extension) {
  for (const TableKind& kind : kKinds) {
    if (kind.triedFirst) continue;
    if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end())
      return &kind;
  }
  return nullptr;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& items, const char* last) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}

// Each family once, with the extensions of its kinds: "SPSS (.sav, .zsav, .por)".
std::vector<std::pair<std::string, std::string>> Families(bool withFirst) {
  std::vector<std::pair<std::string, std::string>> families;  // family, extensions
  for (const TableKind& kind : kKinds) {
    if (kind.triedFirst && !withFirst) continue;
    auto at =
        std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.first == kind.family; });
    if (at == families.end()) at = families.insert(families.end(), {kind.family, ""});
    for (const std::string& extension : kind.extensions)
      at->second += (at->second.empty() ? "." : ", .") + extension;
  }
  return families;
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

// The kinds of table Vorn reads, named as a user knows them: "dBase, CSV or
// other delimited text, SPSS, ...", each family once.
std::string KindsKnownToUsers() {
  std::vector<std::string> words;
  for (const TableKind& kind : kKinds) {
    if (std::find(words.begin(), words.end(), kind.knownAs) == words.end()) words.emplace_back(kind.knownAs);
  }
  return Listed(words, ", ");
}

std::string EmptyFileMessage(const std::string& path) {
  return Quoted(path) + " is empty.\nNothing was loaded.";
}

// What a reader found wrong with a file, for the message that lists them.
struct Failure {
  std::string kind;
  std::string reason;
};

// The message for a file that no reader could read. failures holds what
// each reader that the name or the first bytes pointed to found wrong, and
// pointedFirst what those tried on every file found, when the name named
// them or the bytes looked like a damaged table of theirs: a .csv file's
// message does not explain dBase headers.
std::string NoReaderMessage(const std::string& path, const std::vector<Failure>& failures,
                            bool namedByExtension, const std::vector<Failure>& pointedFirst) {
  // One reader the name chose, which found the file damaged: say so plainly.
  if (failures.size() == 1 && namedByExtension && pointedFirst.empty()) {
    return Quoted(path) + " cannot be read as " + failures.front().kind + ": " + failures.front().reason +
           ".\nNothing was loaded.";
  }
  std::string message = Quoted(path) + " is not a table that Vorn reads (" + KindsKnownToUsers() + ").";
  for (const Failure& failure : failures) message += "\nAs " + failure.kind + ": " + failure.reason + ".";
  for (const Failure& failure : pointedFirst) message += "\nAs " + failure.kind + ": " + failure.reason + ".";
  if (failures.empty() && pointedFirst.empty()) {
    std::vector<std::string> items;
    for (const auto& [family, extensions] : Families(true)) items.push_back(extensions + " (" + family + ")");
    message += "\nIts name ends in none of " + Listed(items, ", ") +
               ", and its first bytes show none of these kinds.";
  }
  message += "\nNothing was loaded.";
  return message;
}

}  // namespace

std::span<const TableKind> TableKinds() { return kKinds; }

std::string TableKindsInWords() {
  std::vector<std::string> items;
  for (const auto& [family, extensions] : Families(true)) items.push_back(family + " (" + extensions + ")");
  return Listed(items, " or ");
}

std::string CompressionsInWords() {
  std::vector<std::string> items;
  for (const CompressionKind& kind : CompressionKinds())
    items.push_back(std::string(kind.name) + " (." + kind.suffix + ")");
  return Listed(items, " or ");
}

namespace {

// The kinds that the file's name and first bytes point to, in the order
// they are tried: decisive signatures, the kind the name says, strong
// signatures, and a weak one only when nothing else points anywhere.
std::vector<const TableKind*> Candidates(const std::string& head, const TableKind* named) {
  std::vector<const TableKind*> candidates;
  const auto Add = [&](Evidence evidence) {
    for (const TableKind& kind : kKinds) {
      if (kind.triedFirst || kind.signature == nullptr || kind.evidence != evidence) continue;
      if (std::find(candidates.begin(), candidates.end(), &kind) != candidates.end()) continue;
      if (kind.signature(head)) candidates.push_back(&kind);
    }
  };
  Add(Evidence::Decisive);
  if (named != nullptr && std::find(candidates.begin(), candidates.end(), named) == candidates.end())
    candidates.push_back(named);
  Add(Evidence::Strong);
  if (candidates.empty()) Add(Evidence::Weak);
  return candidates;
}

}  // namespace

std::shared_ptr<WorkTable> ReadTableFile(const std::string& path, std::vector<std::string>* notes,
                                         StepProgress* progress, const std::string& sheet) {
  // A connection text is not a file: a database is read before any file
  // kind is tried (and before a compressed file would be decompressed).
  if (IsDatabaseSource(path)) {
    if (!sheet.empty())
      throw FileError(Quoted(ConnectionTextWithoutPassword(path)) +
                      " is a database, which has tables rather than sheets.\nNothing was loaded.");
    return ReadDatabaseTable({path, "", ""}, notes, progress);
  }
  // A compressed file is decompressed once, here, for every reader tried.
  const TableInput input = TableInput::Open(path, "a table", progress);

  // What the first readers (dBase) found wrong: that the file is no table of
  // their kind, or, for a file that looked like one, that it is damaged.
  // Text that happens to start like a dBase header can look damaged, so the
  // other readers still get their turn when the file's name or bytes point
  // to them. A first reader's reason is told when the name names its kind or
  // the file looked damaged to it. A sheet is asked for only of a workbook:
  // they are not tried then.
  const std::string extension = TableExtension(path);
  std::vector<Failure> pointedFirst;
  std::string firstDamage;
  for (const TableKind& kind : kKinds) {
    if (!kind.triedFirst || !sheet.empty()) continue;
    const bool named =
        std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end();
    try {
      std::vector<std::string> found;
      auto table = kind.read(input, {}, &found, progress);
      if (notes != nullptr) *notes = std::move(found);
      return table;
    } catch (const dbase::NotDBaseTable& notDBase) {
      if (named) pointedFirst.push_back({kind.name, notDBase.Detail()});
    } catch (const StepCancelled&) {
      throw;
    } catch (const FileError& damaged) {
      if (firstDamage.empty()) firstDamage = damaged.what();
      pointedFirst.push_back({kind.name, Reason(damaged.what(), path)});
    }
  }

  const std::string head = input.Head(readers::kHeadBytes);
  if (head.empty()) throw FileError(EmptyFileMessage(path));
  const TableKind* named = ByExtension(extension);
  std::vector<const TableKind*> candidates = Candidates(head, named);
  if (!sheet.empty()) {
    std::erase_if(candidates, [](const TableKind* kind) { return kind->sheets == nullptr; });
    if (candidates.empty()) {
      throw FileError(Quoted(path) + " is not a workbook, so it has no sheet \"" + sheet +
                      "\" to read.\nNothing was loaded.");
    }
  }
  if (candidates.empty() && !firstDamage.empty()) throw FileError(firstDamage);

  std::vector<Failure> failures;
  for (const TableKind* kind : candidates) {
    try {
      std::vector<std::string> found;
      auto table = kind->read(input, kind->sheets != nullptr ? sheet : std::string(), &found, progress);
      if (notes != nullptr) *notes = std::move(found);
      return table;
    } catch (const StepCancelled&) {
      throw;
    } catch (const FileError& error) {
      failures.push_back({kind->name, Reason(error.what(), path)});
    }
  }
  throw FileError(
      NoReaderMessage(path, failures, named != nullptr && candidates.front() == named, pointedFirst));
}

namespace {

// The kind with sheets that the file's first bytes and name point to, or
// null. Only the file's own first bytes are looked at: a compressed file
// holds no workbook that is read, and is not decompressed twice for nothing.
const TableKind* SheetKindOf(const std::string& path) {
  std::string head;
  {
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size, "a table");
    const FdCloser closer(fd);
    head.resize(static_cast<size_t>(std::min<uint64_t>(size, readers::kHeadBytes)));
    size_t done = 0;
    while (done < head.size()) {
      const ssize_t n = pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    head.resize(done);
  }
  if (CompressionOfContent(head) != Compression::None) return nullptr;
  for (const TableKind* kind : Candidates(head, ByExtension(TableExtension(path)))) {
    if (kind->sheets != nullptr) return kind;
  }
  return nullptr;
}

}  // namespace

bool HoldsSheets(const std::string& path) { return SheetKindOf(path) != nullptr; }

std::vector<std::string> TableSheets(const std::string& path, StepProgress* progress) {
  const TableKind* kind = SheetKindOf(path);
  if (kind == nullptr) return {};
  SetStage(progress, "Listing the sheets");
  return kind->sheets(TableInput::Open(path, "a table"), progress);
}

void ForgetAtomsBeforeRead(AnalysisState& state) {
  state.AtomList.reset();
  state.ObsIds = EmptyVectI();
}

std::vector<std::string> LoadWorkDataSet(AnalysisState& state, const std::string& path,
                                         StepProgress* progress, const std::string& sheet) {
  std::vector<std::string> notes;
  SetWorkDataSet(state, ReadTableFile(path, &notes, progress, sheet), path);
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
