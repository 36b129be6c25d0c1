/*
 * Turns the choices of a session into a JSON study and back, and checks a study against the table
 * it is to be replayed on. The way out is CaptureStudy, then WriteStudyFile, which passes the text
 * from StudyToJson to the file writer. The way in is ReadStudyFile, then StudyFromJson, then
 * CheckStudyFitsTable before columns and rows serve as indexes. The Json and From helpers come in
 * pairs that must agree on their key names. A From helper that meets a bad part throws BadPart,
 * which StudyFromJson turns into a FileError naming the file, so a caller gets a whole study or
 * none.
 */
#include "app/Study.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "data/Database.h"
#include "data/WorkTable.h"

namespace vorn {

namespace {

using Json = nlohmann::json;

// What says that a JSON text is a study, before its version is looked at.
constexpr const char* kStudyKind = "vorn-study";
// A study holds choices, not data: anything larger is not one of ours.
constexpr uint64_t kLargestStudy = uint64_t{256} << 20;

// A part of the file that is not what it must be: the message names it.
struct BadPart {
  // A clause without a capital or full stop: StudyFromJson puts it between "is damaged: " and ".
  // Nothing was opened."
  std::string what;
};

// Throws where a plain lookup would give an end iterator, so callers need no test of their own.
// The result refers into the parsed document and is good only as long as that lives.
const Json& Part(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw BadPart{std::string("\"") + key + "\" is missing"};
  return *found;
}

// Turns the JSON library's conversion error into a BadPart with the key's name. Without this the
// library's exception would pass the handler in StudyFromJson, which catches BadPart alone.
template <class T>
T Get(const Json& object, const char* key) {
  const Json& value = Part(object, key);
  try {
    return value.get<T>();
  } catch (const Json::exception&) {
    throw BadPart{std::string("\"") + key + "\" is not what a study holds there"};
  }
}

const Json& ObjectPart(const Json& object, const char* key) {
  const Json& value = Part(object, key);
  if (!value.is_object()) throw BadPart{std::string("\"") + key + "\" is not an object"};
  return value;
}

// The test matters because the library also lets a loop run over an object's members, or once over
// a single number. A wrong kind of part would then be read as if it were list items.
const Json& ArrayPart(const Json& object, const char* key) {
  const Json& value = Part(object, key);
  if (!value.is_array()) throw BadPart{std::string("\"") + key + "\" is not a list"};
  return value;
}

// Texts of the table are cp1252 in memory; the file holds them as UTF-8.
std::string TableText(const Json& object, const char* key) {
  return Utf8ToCp1252(Get<std::string>(object, key));
}

// The name goes along with the column so that CheckStudyFitsTable can tell when another field has
// taken that place.
Json FieldJson(const StudyField& field) {
  return {{"column", field.Column}, {"name", Cp1252ToUtf8(field.Name)}};
}

StudyField FieldFrom(const Json& json) {
  if (!json.is_object()) throw BadPart{"a field is not an object"};
  StudyField field;
  field.Column = Get<int>(json, "column");
  // CheckStudyFitsTable tests a field's column against the upper end alone, so negative ones have
  // to be stopped here.
  if (field.Column < 0) throw BadPart{"a field's column is negative"};
  field.Name = TableText(json, "name");
  return field;
}

Json FieldsJson(const std::vector<StudyField>& fields) {
  // Started as an explicit array so that no fields give [] and not null, which ArrayPart would
  // refuse on reading.
  Json list = Json::array();
  for (const StudyField& field : fields) list.push_back(FieldJson(field));
  return list;
}

std::vector<StudyField> FieldsFrom(const Json& object, const char* key) {
  std::vector<StudyField> fields;
  for (const Json& item : ArrayPart(object, key)) fields.push_back(FieldFrom(item));
  return fields;
}

Json DrawingJson(const TGraphViz& p) {
  return {{"title", Cp1252ToUtf8(p.Title)},
          {"size_x", p.SizeX},
          {"size_y", p.SizeY},
          {"node_color", Cp1252ToUtf8(p.NodeColor)},
          {"fill_color", Cp1252ToUtf8(p.FillColor)},
          {"shape", Cp1252ToUtf8(p.Shape)},
          {"style", Cp1252ToUtf8(p.Style)},
          {"edge_color", Cp1252ToUtf8(p.EdgeColor)}};
}

// Each key is required, and a missing one makes the study damaged instead of leaving the default.
// A parameter added here later must be optional or tied to a higher format, or studies already
// saved will no longer open.
TGraphViz DrawingFrom(const Json& json) {
  TGraphViz p;
  p.Title = TableText(json, "title");
  p.SizeX = Get<double>(json, "size_x");
  p.SizeY = Get<double>(json, "size_y");
  p.NodeColor = TableText(json, "node_color");
  p.FillColor = TableText(json, "fill_color");
  p.Shape = TableText(json, "shape");
  p.Style = TableText(json, "style");
  p.EdgeColor = TableText(json, "edge_color");
  return p;
}

// The counterpart of WorkbenchFrom. MarkingClasses is not written, since it is not part of what a
// study keeps.
Json WorkbenchJson(const WorkbenchState& w) {
  Json objects = Json::array();
  for (const CompObject& o : w.CompObjects)
    objects.push_back({{"value1", o.Value1},
                       {"value2", o.Value2},
                       {"kind", o.Kind},
                       {"mark", Cp1252ToUtf8(o.Mark)},
                       {"name", Cp1252ToUtf8(o.Name)}});
  return {
      {"objects", objects},
      {"sample1",
       {{"name", Cp1252ToUtf8(w.Sample1Name)}, {"values", w.Sample1Values}, {"heights", w.Sample1Heights}}},
      {"sample2",
       {{"name", Cp1252ToUtf8(w.Sample2Name)}, {"values", w.Sample2Values}, {"heights", w.Sample2Heights}}},
      {"current_sample", w.CurrentSample},
      {"scale_min", w.ScaleMin},
      {"scale_max", w.ScaleMax},
      {"class_count", w.ClassCount},
      {"manual_classes", w.ManualClasses},
      {"class_bounds", w.ClassBounds},
      {"class_pixels", w.ClassPixels}};
}

// Fills three separate targets because WorkbenchState keeps its two samples as plain fields, not
// as a type of their own. They may be partly filled when a BadPart is thrown; the caller's state
// is dropped then.
void SampleFrom(const Json& json, std::string& name, std::vector<double>& values, std::vector<int>& heights) {
  if (!json.is_object()) throw BadPart{"a workbench sample is not an object"};
  name = TableText(json, "name");
  values = Get<std::vector<double>>(json, "values");
  heights = Get<std::vector<int>>(json, "heights");
  if (heights.size() != values.size()) throw BadPart{"a workbench sample has as many heights as values"};
}

WorkbenchState WorkbenchFrom(const Json& json) {
  WorkbenchState w;
  for (const Json& item : ArrayPart(json, "objects")) {
    if (!item.is_object()) throw BadPart{"a workbench object is not an object"};
    CompObject o;
    o.Value1 = Get<double>(item, "value1");
    o.Value2 = Get<double>(item, "value2");
    o.Kind = Get<int32_t>(item, "kind");
    // The number comes from a file that may have been edited by hand, so it is held to the three
    // known kinds before it enters the state.
    if (o.Kind < 1 || o.Kind > 3) throw BadPart{"a workbench object's kind is not 1, 2 or 3"};
    o.Mark = TableText(item, "mark");
    o.Name = TableText(item, "name");
    w.CompObjects.push_back(std::move(o));
  }
  SampleFrom(Part(json, "sample1"), w.Sample1Name, w.Sample1Values, w.Sample1Heights);
  SampleFrom(Part(json, "sample2"), w.Sample2Name, w.Sample2Values, w.Sample2Heights);
  w.CurrentSample = Get<int>(json, "current_sample");
  if (w.CurrentSample != 1 && w.CurrentSample != 2) throw BadPart{"\"current_sample\" is not 1 or 2"};
  w.ScaleMin = Get<double>(json, "scale_min");
  w.ScaleMax = Get<double>(json, "scale_max");
  w.ClassCount = Get<int>(json, "class_count");
  // The upper end goes with the fixed arrays of 16 read below: a larger count could lead past
  // their end wherever it serves as an index.
  if (w.ClassCount < 1 || w.ClassCount > 15) throw BadPart{"\"class_count\" is not 1 to 15"};
  w.ManualClasses = Get<bool>(json, "manual_classes");
  // The library reads 16 items one by one, so a shorter list fails the conversion and is reported
  // as a bad part.
  w.ClassBounds = Get<std::array<double, 16>>(json, "class_bounds");
  w.ClassPixels = Get<std::array<int, 16>>(json, "class_pixels");
  return w;
}

// The position in this list is the numeric value of the TableView, so the order must follow the
// enum. The words are also stored in study files: changing one makes studies saved with it
// unreadable.
constexpr const char* kViewNames[] = {"build", "abs", "rel", "log", "resid"};

// The inverse of ViewName. "log" stands at index 3 and becomes the TableView with value 3; a word
// not in the list is refused, with no fallback view.
TableView ViewFrom(const std::string& name) {
  for (int v = 0; v < 5; ++v)
    if (name == kViewNames[v]) return static_cast<TableView>(v);
  throw BadPart{"\"view\" is not build, abs, rel, log or resid"};
}

// For messages only: local time, with the part below a second cut off, so 1500000000 ns shows as
// second 1. Comparisons must use the nanoseconds themselves.
std::string TimeText(int64_t ns) {
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The node-field columns as Create Nodes recorded them.
std::vector<StudyField> NodeFieldsOf(const AnalysisState& state, const WorkTable& table) {
  std::vector<StudyField> fields;
  const VectI columns = RecordedNodeColumns(state);
  // Counted vectors hold their first item in slot 1, so the loop starts there and runs up to and
  // including the count. Columns the table does not have are left out.
  for (int32_t f = 1; f <= UsableCount(columns); ++f) {
    const int column = columns[static_cast<size_t>(f)];
    if (column >= 0 && column < table.FieldCount()) fields.push_back({column, table.Field(column).Name});
  }
  return fields;
}

// The fields at these node-field positions (counted).
std::vector<StudyField> FieldsAtPositions(const std::vector<StudyField>& nodeFields, const VectI& positions) {
  std::vector<StudyField> fields;
  for (int32_t k = 1; k <= UsableCount(positions); ++k) {
    const int32_t p = positions[static_cast<size_t>(k)];
    if (p >= 1 && p <= static_cast<int32_t>(nodeFields.size()))
      fields.push_back(nodeFields[static_cast<size_t>(p - 1)]);
  }
  return fields;
}

}  // namespace

const char* ViewName(TableView view) { return kViewNames[static_cast<int>(view)]; }

TableFileMark MarkOfFile(const std::string& path) {
  // Tested before stat, which would take the connection text for a file name and fail.
  if (IsPostgresUri(path)) return {ConnectionTextWithoutPassword(path), 0, 0};
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    throw FileError("The table " + Quoted(path) + " cannot be found: " + std::strerror(errno), errno);
  TableFileMark mark;
  mark.Path = path;
  mark.Size = static_cast<uint64_t>(info.st_size);
  // The seconds are widened to 64 bits before the multiplication, which would overflow 32 bits. 2
  // s and 5 ns give 2000000005.
  mark.ModifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return mark;
}

// Builds the document part by part and turns it into text at the end. Choices that were not made
// are written as null, except for the sheet, the database keys and the sorts, whose keys are left
// out.
std::string StudyToJson(const StudyFile& study) {
  Json json;
  json["kind"] = kStudyKind;
  // What only format 2 holds is written only when the study has it.
  const bool needsFormat2 = !study.Sheet.empty() || !study.SortKeys.empty();
  const bool needsFormat3 = !study.DatabaseTable.empty() || !study.OrderBy.empty();
  // The lowest format that can hold the study. A sheet alone gives 2; a database table gives 3,
  // with or without sorts; a study with none of these gives 1.
  json["version"] = needsFormat3 ? 3 : needsFormat2 ? 2 : 1;
  // A password never reaches a study file, even one typed into the text.
  const std::string path =
      IsPostgresUri(study.Table.Path) ? ConnectionTextWithoutPassword(study.Table.Path) : study.Table.Path;
  json["table"] = {{"path", path}, {"size", study.Table.Size}, {"modified_ns", study.Table.ModifiedNs}};
  // Left out when empty, as are the two database keys below: StudyFromJson refuses such a key if
  // it is there with an empty text.
  if (!study.Sheet.empty()) json["table"]["sheet"] = study.Sheet;
  if (!study.DatabaseTable.empty()) json["table"]["database_table"] = study.DatabaseTable;
  if (!study.OrderBy.empty()) json["table"]["order_by"] = study.OrderBy;
  if (!study.SortKeys.empty()) {
    Json keys = Json::array();
    for (const std::string& key : study.SortKeys) keys.push_back(Cp1252ToUtf8(key));
    json["sort_keys"] = keys;
  }
  json["node_fields"] = FieldsJson(study.NodeFields);
  json["interpretation_columns"] =
      study.InterpretationColumns ? Json(*study.InterpretationColumns) : Json(nullptr);
  json["limit"] = study.Limit;
  json["edges"] = study.HaveEdges;
  // Null means no group was saved; a group that is there but has no rows would be written as [].
  // The interpretation columns above make the same distinction.
  json["group"] = study.Group ? Json(*study.Group) : Json(nullptr);
  Json terms = Json::array();
  for (const StudyTerm& term : study.QueryTerms) {
    Json values = Json::array();
    for (const std::string& value : term.Values) values.push_back(Cp1252ToUtf8(value));
    terms.push_back({{"field", FieldJson(term.Field)}, {"values", values}});
  }
  json["query"] = terms;
  json["contingency"] = study.HaveTable ? Json{{"rows", FieldsJson(study.TableRows)},
                                               {"cols", FieldsJson(study.TableCols)},
                                               {"view", ViewName(study.View)}}
                                        : Json(nullptr);
  json["drawing"] = DrawingJson(study.Drawing);
  json["workbench"] = WorkbenchJson(study.Workbench);
  try {
    // The library checks UTF-8 when it writes the text, not when a string is put in, so a bad text
    // comes to light only here.
    return json.dump(2) + "\n";
  } catch (const Json::exception&) {
    // Only the path is taken as it stands; every other text was converted.
    throw FileError("The study cannot be saved: the table's path " + Quoted(study.Table.Path) +
                    " is not valid UTF-8.");
  }
}

// Works from the outside in: JSON syntax, then the kind, then the version, then the parts. A file
// of another sort is thus called no study, not a damaged one. The study is returned only after its
// last part was read.
StudyFile StudyFromJson(std::string_view text, const std::string& fileName) {
  const std::string name = Quoted(fileName);
  Json json;
  try {
    json = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& error) {
    throw FileError("The study " + name + " is damaged: it is not a JSON text (byte " +
                    std::to_string(error.byte) + ").");
  }
  // The order of the tests counts: on a document that is not const, looking up a missing key with
  // [] would add it, and on a list or number it would throw.
  if (!json.is_object() || !json.contains("kind") || json["kind"] != kStudyKind)
    throw FileError("The file " + name + " is not a Vorn study.");
  try {
    const int version = Get<int>(json, "version");
    // Looked at before the other parts, because a later format may have changed them and would be
    // called damaged. This FileError is not a BadPart, so it passes the handler below with its own
    // text.
    if (version > kStudyFormatVersion)
      throw FileError("The study " + name + " was saved by a newer version of Vorn (study format " +
                      std::to_string(version) + "; this version reads up to format " +
                      std::to_string(kStudyFormatVersion) + "). Nothing was opened.");
    if (version < 1) throw BadPart{"\"version\" is not a format number"};
    StudyFile study;
    const Json& table = ObjectPart(json, "table");
    study.Table.Path = Get<std::string>(table, "path");
    study.Table.Size = Get<uint64_t>(table, "size");
    study.Table.ModifiedNs = Get<int64_t>(table, "modified_ns");
    if (study.Table.Path.empty()) throw BadPart{"the table's \"path\" is empty"};
    // Keys are read only from the format that brought them in. In a file marked as format 1, a
    // sheet or sort keys would be ignored.
    if (version >= 2) {
      if (table.contains("sheet")) {
        study.Sheet = Get<std::string>(table, "sheet");
        if (study.Sheet.empty()) throw BadPart{"the table's \"sheet\" is empty"};
      }
      if (json.contains("sort_keys"))
        for (const std::string& key : Get<std::vector<std::string>>(json, "sort_keys")) {
          // A key made up of nothing but semicolons and blanks, such as "; ;", or an empty one, is
          // refused here and not when the sort is made again.
          if (key.find_first_not_of("; ") == std::string::npos) throw BadPart{"a sort key names no field"};
          study.SortKeys.push_back(Utf8ToCp1252(key));
        }
    }
    if (version >= 3) {
      if (table.contains("database_table")) {
        study.DatabaseTable = Get<std::string>(table, "database_table");
        if (study.DatabaseTable.empty()) throw BadPart{"the table's \"database_table\" is empty"};
      }
      if (table.contains("order_by")) {
        study.OrderBy = Get<std::string>(table, "order_by");
        if (study.OrderBy.empty()) throw BadPart{"the table's \"order_by\" is empty"};
      }
    }
    study.NodeFields = FieldsFrom(json, "node_fields");
    // The key itself must be there; null is how "not chosen" is written. The group and the
    // contingency table below follow the same rule.
    if (!Part(json, "interpretation_columns").is_null())
      study.InterpretationColumns = Get<std::vector<int>>(json, "interpretation_columns");
    study.Limit = Get<int32_t>(json, "limit");
    study.HaveEdges = Get<bool>(json, "edges");
    if (!Part(json, "group").is_null()) study.Group = Get<std::vector<int32_t>>(json, "group");
    for (const Json& item : ArrayPart(json, "query")) {
      if (!item.is_object()) throw BadPart{"a query term is not an object"};
      StudyTerm term;
      term.Field = FieldFrom(Part(item, "field"));
      for (const std::string& value : Get<std::vector<std::string>>(item, "values"))
        term.Values.push_back(Utf8ToCp1252(value));
      study.QueryTerms.push_back(std::move(term));
    }
    const Json& contingency = Part(json, "contingency");
    if (!contingency.is_null()) {
      if (!contingency.is_object()) throw BadPart{"\"contingency\" is not an object"};
      // Not stored under a key of its own: a contingency part that is not null is what says there
      // was a table.
      study.HaveTable = true;
      study.TableRows = FieldsFrom(contingency, "rows");
      study.TableCols = FieldsFrom(contingency, "cols");
      study.View = ViewFrom(Get<std::string>(contingency, "view"));
    }
    study.Drawing = DrawingFrom(ObjectPart(json, "drawing"));
    study.Workbench = WorkbenchFrom(ObjectPart(json, "workbench"));
    return study;
  } catch (const BadPart& bad) {
    throw FileError("The study " + name + " is damaged: " + bad.what + ". Nothing was opened.");
  }
}

StudyFile ReadStudyFile(const std::string& path) {
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size, "a study");
  const FdCloser closer(fd);
  // Refuses by the size found on opening, before any text is read into memory. ReadToEnd gets the
  // same limit again, since the file can grow between the two.
  if (size > kLargestStudy)
    throw FileError("The file " + Quoted(path) + " is too large to be a study (" + std::to_string(size) +
                    " bytes).");
  std::string text;
  if (!ReadToEnd(fd, kLargestStudy, text, "The study", path))
    throw FileError("The file " + Quoted(path) + " is too large to be a study.");
  return StudyFromJson(text, path);
}

void WriteStudyFile(const std::string& path, const StudyFile& study) {
  // The text is complete before the writer is called, so a study that cannot be turned into JSON
  // throws while the file at this path is still untouched.
  WriteFileAtomically(path, StudyToJson(study));
}

// Changes nothing in the session. What was built on an older table version is left out, with a
// note for the user, and does not stop the save; only a missing table or source throws.
CapturedStudy CaptureStudy(const Session& session, const StudySource& source, int32_t limit, TableView view) {
  const AnalysisState& state = session.Analysis;
  if (!state.WorkDataSet || source.ReadVersion == 0 || source.Table.Path.empty())
    throw VornError("There is no study to save: read a table first.");
  const WorkTable& table = *state.WorkDataSet;
  CapturedStudy captured;
  StudyFile& study = captured.Study;
  study.Table = source.Table;
  study.Sheet = source.Sheet;
  study.DatabaseTable = source.DatabaseTable;
  study.OrderBy = source.OrderBy;
  // Taken from the read onwards, because the replay starts from the file's own order.
  study.SortKeys = state.Versions.SortKeysSince(source.ReadVersion);
  study.Limit = limit;
  // The study replays on the file as it is read, so what came after the read
  // must be of rows the file still has in the same places.
  const bool rowsAsRead = state.Versions.SameRows(source.ReadVersion);
  if (!rowsAsRead)
    captured.Notes.push_back(
        "Rows were deleted since the table was read; the study will replay on the file, which still holds "
        "them, and the group was not saved.");

  // Version 0 means no nodes were built, which leaves NodeFields empty without a note. Nodes of an
  // older version get the note below. The edges, the query and the contingency table also depend
  // on this flag.
  const bool atomsCurrent = state.AtomsBuiltOn != 0 && state.AtomsBuiltOn == state.Versions.Current();
  if (atomsCurrent)
    study.NodeFields = NodeFieldsOf(state, table);
  else if (state.AtomsBuiltOn != 0)
    captured.Notes.push_back("The nodes were built on an older table and were not saved.");
  if (atomsCurrent && state.NumNodeFields > 0) {
    // The interpretation variables, when they differ from the node fields.
    const VectI recorded = RecordedNodeColumns(state);
    // The counts are compared first, so std::equal runs only over lists of the same length. With
    // nodes recorded on columns 2, 5 and the same two in NodeFieldIdx nothing is stored; with 2, 7
    // there, the list 2, 7 is.
    if (UsableCount(state.NodeFieldIdx) != UsableCount(recorded) ||
        !std::equal(state.NodeFieldIdx.begin() + 1, state.NodeFieldIdx.begin() + 1 + UsableCount(recorded),
                    recorded.begin() + 1)) {
      std::vector<int> columns;
      for (int32_t k = 1; k <= UsableCount(state.NodeFieldIdx); ++k)
        columns.push_back(state.NodeFieldIdx[static_cast<size_t>(k)]);
      study.InterpretationColumns = columns;
    }
  }
  // Edges need both current nodes and their own version to match, as edges left from an earlier
  // table may still be in memory.
  study.HaveEdges = atomsCurrent && state.ArcVec && state.EdgesBuiltOn == state.Versions.Current();

  const int32_t groupSize = CountOf(state.ClusterObs);
  if (groupSize > 0) {
    // If the group is current but rows were deleted, neither branch runs: the note on deleted rows
    // has already said that the group was not saved.
    if (state.ClusterBuiltOn != state.Versions.Current()) {
      captured.Notes.push_back("The group was built on an older table and was not saved.");
    } else if (rowsAsRead) {
      // Numbered as the file is read, whatever order the table is in now.
      std::vector<int32_t> rows;
      for (int32_t k = 1; k <= groupSize; ++k) {
        // The table's row becomes the file's row: PhysicalRow counts from 0 and the study from 1.
        // If a sort has put the file's third row first, row 1 has physical row 2 and is saved as
        // 3.
        const int32_t row = state.ClusterObs[static_cast<size_t>(k)];
        if (row >= 1 && row <= table.RowCount())
          rows.push_back(static_cast<int32_t>(table.PhysicalRow(row)) + 1);
      }
      std::sort(rows.begin(), rows.end());
      study.Group = std::move(rows);
    }
  }

  if (atomsCurrent) {
    for (const QueryState::AppliedTerm& applied : session.Query.Terms) {
      // Var is a position among the node fields, counted from 1, so this relies on NodeFields
      // having been filled above. A term that points outside them is dropped.
      if (applied.Var < 1 || applied.Var > static_cast<int32_t>(study.NodeFields.size())) continue;
      StudyTerm term;
      term.Field = study.NodeFields[static_cast<size_t>(applied.Var - 1)];
      for (int32_t k = 1; k <= UsableCount(applied.Values); ++k)
        term.Values.push_back(applied.Values[static_cast<size_t>(k)]);
      study.QueryTerms.push_back(std::move(term));
    }
    if (session.Tables.Table) {
      study.HaveTable = true;
      study.TableRows = FieldsAtPositions(study.NodeFields, session.Tables.TcRowVars);
      study.TableCols = FieldsAtPositions(study.NodeFields, session.Tables.TcColVars);
      study.View = view;
    }
  }
  // The drawing and the workbench are taken whatever version the nodes are of, as they do not name
  // columns of the table.
  study.Drawing = session.Drawing.GraphVizParams;
  study.Workbench = session.Workbench;
  // Only what the user entered and chose; the rest is rebuilt as it is used.
  study.Workbench.MarkingClasses = false;
  return captured;
}

// The way back from CaptureStudy's numbering. The result fits the order the table has at the time
// of the call, so the study's sorts must have been made first.
VectI GroupInTableOrder(const WorkTable& table, const std::vector<int32_t>& fileRows) {
  const int32_t n = table.RowCount();
  // Inverts PhysicalRow, with one slot per row, so physical rows must lie below the row count, as
  // in a table with no rows deleted. Physical rows 2, 0, 1 give the slots 2, 3, 1; file rows 1 and
  // 3 then become rows 2 and 1, returned as 1, 2.
  std::vector<int32_t> rowOfPhysical(static_cast<size_t>(n), 0);
  for (int32_t row = 1; row <= n; ++row) rowOfPhysical[table.PhysicalRow(row)] = row;
  std::vector<int32_t> rows;
  for (int32_t fileRow : fileRows)
    if (fileRow >= 1 && fileRow <= n) rows.push_back(rowOfPhysical[static_cast<size_t>(fileRow - 1)]);
  std::sort(rows.begin(), rows.end());
  // unique removes only neighbours that are equal, so it needs the sort above. A file row listed
  // twice thus counts once in the group.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return MakeVectI(rows);
}

bool TableChanged(const TableFileMark& saved, const TableFileMark& now) {
  // The path is not compared, so a table that was moved with its size and time kept counts as
  // unchanged. Two marks of a database are 0 and 0 on both sides and compare equal.
  return saved.Size != now.Size || saved.ModifiedNs != now.ModifiedNs;
}

// Meant for marks that TableChanged found to differ; with equal ones the brackets would stay
// empty. The "; " is added only when both size and time are named.
std::string TableChangedText(const TableFileMark& saved, const TableFileMark& now) {
  std::string text = "The table " + Quoted(saved.Path) + " changed since the study was saved (";
  if (saved.Size != now.Size)
    text += "size " + std::to_string(saved.Size) + " bytes, now " + std::to_string(now.Size);
  if (saved.Size != now.Size && saved.ModifiedNs != now.ModifiedNs) text += "; ";
  if (saved.ModifiedNs != now.ModifiedNs)
    text += "modified " + TimeText(saved.ModifiedNs) + ", now " + TimeText(now.ModifiedNs);
  return text + ").";
}

void CheckStudyFitsTable(const StudyFile& study, const WorkTable& table) {
  auto check = [&table](const StudyField& field) {
    // The bound is tested before table.Field is asked for the column. Messages count columns from
    // 1, so column 0 is reported as column 1.
    if (field.Column >= table.FieldCount())
      throw VornError("The study names column " + std::to_string(field.Column + 1) + " (" + field.Name +
                      "), but the table has " + std::to_string(table.FieldCount()) + " fields.");
    if (table.Field(field.Column).Name != field.Name)
      throw VornError("The study names the field " + field.Name + " in column " +
                      std::to_string(field.Column + 1) + ", but the table holds " +
                      table.Field(field.Column).Name + " there.");
  };
  for (const StudyField& field : study.NodeFields) check(field);
  for (const StudyField& field : study.TableRows) check(field);
  for (const StudyField& field : study.TableCols) check(field);
  for (const StudyTerm& term : study.QueryTerms) check(term.Field);
  // These columns carry no names, so only their range can be checked. Both ends are tested,
  // because they were read as plain numbers without FieldFrom's test for negative ones.
  if (study.InterpretationColumns)
    for (int column : *study.InterpretationColumns)
      if (column < 0 || column >= table.FieldCount())
        throw VornError("The study's interpretation variables name column " + std::to_string(column + 1) +
                        ", but the table has " + std::to_string(table.FieldCount()) + " fields.");
  if (study.Group)
    for (int32_t row : *study.Group)
      if (row < 1 || row > table.RowCount())
        throw VornError("The study's group holds row " + std::to_string(row) + ", but the table has " +
                        std::to_string(table.RowCount()) + " rows.");
}

}  // namespace vorn
