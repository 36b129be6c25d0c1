/*
 * Writes small SPSS, Stata and SAS files and checks the WorkTable that the readers make of them.
 * WriteStatFile turns variable specs and rows of cells into a file through ReadStat's writer, and
 * many tests then change its bytes: cut it, patch its header, or add and remove records.
 * ReadStatFile is told the format, while ReadTableFile has to find it from the name or the
 * content. The results are compared as texts in cp1252, field definitions, origin and notes, or as
 * the message of a FileError.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <readstat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/TableFile.h"
#include "data/TableReaders.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using readers::StatFormat;

// A cell as the test writes it: a number, a string, system missing, or
// Stata's tagged missing .a.
struct Cell {
  // The kind decides which member counts: number for Number, text for Text, and neither for the
  // two kinds of missing.
  enum Kind { Number, Text, Missing, TaggedA } kind;
  double number = 0;
  std::string text;
};
Cell N(double value) { return {Cell::Number, value, {}}; }
Cell S(std::string text) { return {Cell::Text, 0, std::move(text)}; }
const Cell kMissing{Cell::Missing, 0, {}};
const Cell kTaggedA{Cell::TaggedA, 0, {}};

struct LabelSpec {
  double value;
  std::string label;
};

// The constructor is not explicit and needs the name alone, so a list of specs can hold {"n"}
// beside {"s", true}. Labels and missing codes are set on the spec afterwards.
struct VariableSpec {
  VariableSpec(std::string variableName, bool holdsStrings = false, std::string displayFormat = {})
      : name(std::move(variableName)), isString(holdsStrings), format(std::move(displayFormat)) {}
  std::string name;
  bool isString = false;
  std::string format;                // "" for the writer's default
  std::string label;                 // the variable's label, "" for none
  std::vector<LabelSpec> labels;     // a label set of its own when not empty
  std::vector<double> missingCodes;  // user-defined missing (SPSS)
  std::string taggedLabel;           // label of .a (Stata)
};

// ReadStat calls this for each piece of output and passes back the pointer given when writing
// began. That is the address of the caller's descriptor, which must stay open and in place until
// writing has ended.
ssize_t WriteBytes(const void* data, size_t length, void* fd) {
  return write(*static_cast<int*>(fd), data, length);
}

// Writes a small SPSS or Stata file through ReadStat's own writer.
// version: the file format version, 0 for the writer's default; table: the
// data set's name.
void WriteStatFile(const std::string& path, StatFormat format, const std::vector<VariableSpec>& specs,
                   const std::vector<std::vector<Cell>>& rows, int version = 0, const char* table = nullptr) {
  // O_TRUNC matters where one test writes the same path more than once: no bytes of a longer
  // earlier file remain.
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  // A failed ASSERT leaves only this helper, not the test that called it, and it needs a function
  // that returns void.
  ASSERT_GE(fd, 0);
  readstat_writer_t* writer = readstat_writer_init();
  readstat_set_data_writer(writer, WriteBytes);
  if (version != 0) readstat_writer_set_file_format_version(writer, static_cast<uint8_t>(version));
  if (table != nullptr) readstat_writer_set_table_name(writer, table);
  const bool stata = format == StatFormat::Dta;
  std::vector<readstat_variable_t*> variables;
  for (const VariableSpec& spec : specs) {
    // Strings get a fixed storage of 32 bytes, so the texts of the tests have to fit in that; for
    // numbers the width is left at 0.
    readstat_variable_t* variable = readstat_add_variable(
        writer, spec.name.c_str(), spec.isString ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE,
        spec.isString ? 32 : 0);
    if (!spec.format.empty()) readstat_variable_set_format(variable, spec.format.c_str());
    if (!spec.label.empty()) readstat_variable_set_label(variable, spec.label.c_str());
    if (!spec.labels.empty() || !spec.taggedLabel.empty()) {
      // The set is named after its variable, as in "sex_labels". The test that cuts an old Stata
      // file searches for that name in the bytes.
      readstat_label_set_t* set = readstat_add_label_set(
          writer, stata ? READSTAT_TYPE_INT32 : READSTAT_TYPE_DOUBLE, (spec.name + "_labels").c_str());
      for (const LabelSpec& label : spec.labels) {
        // Stata's value labels belong to integers, so the value is narrowed to 32 bits there; the
        // other formats keep it as a double.
        if (stata)
          readstat_label_int32_value(set, static_cast<int32_t>(label.value), label.label.c_str());
        else
          readstat_label_double_value(set, label.value, label.label.c_str());
      }
      if (!spec.taggedLabel.empty()) readstat_label_tagged_value(set, 'a', spec.taggedLabel.c_str());
      readstat_variable_set_label_set(variable, set);
    }
    for (double code : spec.missingCodes) readstat_variable_add_missing_double_value(variable, code);
    // Kept in the order of the specs, because the cells of a row find their variable by position
    // alone.
    variables.push_back(variable);
  }
  const auto count = static_cast<long>(rows.size());
  readstat_error_t begun = READSTAT_OK;
  // The format picks the function that starts the file. Everything the writer should know about
  // variables, labels, version and table name has to be set before this point. A format without a
  // case of its own is written as SPSS .sav.
  switch (format) {
    case StatFormat::Dta:
      begun = readstat_begin_writing_dta(writer, &fd, count);
      break;
    case StatFormat::Sas7bdat:
      begun = readstat_begin_writing_sas7bdat(writer, &fd, count);
      break;
    case StatFormat::Xport:
      begun = readstat_begin_writing_xport(writer, &fd, count);
      break;
    default:
      begun = readstat_begin_writing_sav(writer, &fd, count);
      break;
  }
  ASSERT_EQ(begun, READSTAT_OK);
  for (const std::vector<Cell>& row : rows) {
    ASSERT_EQ(readstat_begin_row(writer), READSTAT_OK);
    // Cell k goes to variable k, so a row must not have more cells than there are specs, and the
    // kind of a cell must suit the type of its variable.
    for (size_t k = 0; k < row.size(); ++k) {
      const Cell& cell = row[k];
      switch (cell.kind) {
        case Cell::Number:
          readstat_insert_double_value(writer, variables[k], cell.number);
          break;
        case Cell::Text:
          readstat_insert_string_value(writer, variables[k], cell.text.c_str());
          break;
        case Cell::Missing:
          readstat_insert_missing_value(writer, variables[k]);
          break;
        case Cell::TaggedA:
          readstat_insert_tagged_missing_value(writer, variables[k], 'a');
          break;
      }
    }
    ASSERT_EQ(readstat_end_row(writer), READSTAT_OK);
  }
  // Ending the writing can still send bytes through the descriptor, so it comes before the writer
  // is freed and the file closed.
  ASSERT_EQ(readstat_end_writing(writer), READSTAT_OK);
  readstat_writer_free(writer);
  close(fd);
}

class StatFilesTest : public TempDirTest {};

// Rows of a WorkTable count from 1 and columns from 0, hence the loop that runs up to and
// including RowCount.
std::vector<std::string> Column(const WorkTable& table, int col) {
  std::vector<std::string> values;
  for (int32_t row = 1; row <= table.RowCount(); ++row) values.push_back(table.Value(col, row));
  return values;
}

// Runs a read that should be refused and returns the text of its FileError. If nothing is thrown
// the test is marked as failed and the empty result makes the caller's match fail too; an
// exception of another type passes through to the test framework.
std::string Message(const std::function<void()>& read) {
  try {
    read();
  } catch (const FileError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FileError";
  return {};
}

// One survey, written as SPSS and as Stata: a labelled variable whose
// "Refused" is a missing code (user-defined in SPSS, .a in Stata), a
// labelled variable whose two codes share a label, numbers with two fixed
// decimals, numbers in a general format and a string.
struct SurveyCase {
  StatFormat format;
  const char* file;
  const char* reader;
  std::string fixedFormat;
  std::string generalFormat;
  Cell refused;
  // Both widths come from the display formats: F8.2 gives 8 and %9.2f gives 9, while E10.3 and
  // %10.0g give 10.
  int fixedWidth;
  int generalWidth;
  std::string unlabelled;  // the text of the unlabelled code 3
};

// Gives GoogleTest a readable form of the parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const SurveyCase& c, std::ostream* out) { *out << c.file; }

class SurveyTest : public StatFilesTest, public ::testing::WithParamInterface<SurveyCase> {};

TEST_P(SurveyTest, LabelsNumbersStringsAndMissingCodes) {
  const SurveyCase& c = GetParam();
  const bool stata = c.format == StatFormat::Dta;
  VariableSpec sex{"sex"};
  sex.labels = {{1, "Male"}, {2, "Female"}, {9, "Refused"}};
  if (stata) {
    sex.format = "%8.0g";
    sex.taggedLabel = "Refused";
  } else {
    sex.format = "F8.0";
    sex.missingCodes = {9};
  }
  VariableSpec grade{"grade"};
  grade.labels = {{1, "Low"}, {2, "Low"}, {3, "High"}};
  const VariableSpec income{"income", false, c.fixedFormat};
  const VariableSpec ratio{"ratio", false, c.generalFormat};
  const VariableSpec town{"town", true};
  const std::string path = PathOf(c.file);
  // The rows are chosen for their edge cases: a text with a letter outside ASCII, an empty string,
  // a small negative number that rounds to zero, missing cells in several columns, and the code 3
  // of sex, which has no label.
  WriteStatFile(path, c.format, {sex, grade, income, ratio, town},
                {{N(2), N(3), N(1234.5), N(0.5), S("K\xC3\xB6ln")},
                 {N(1), N(1), N(0), N(1), S("")},
                 {kMissing, N(2), N(-0.001), kMissing, S("Lyon")},
                 {c.refused, N(3), kMissing, N(2.25), S("K\xC3\xB6ln")},
                 {N(2), N(1), N(7.25), N(-3), S("Lyon")},
                 {N(3), kMissing, N(12), N(1), S("Oslo")}});

  std::vector<std::string> notes;
  const auto table = readers::ReadStatFile(path, c.format, &notes, nullptr);
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(table->FieldCount(), 5);
  ASSERT_EQ(table->RowCount(), 6);
  // Widths of text fields follow the longest text shown: 6 for Female, 4 for High. Köln takes five
  // bytes in UTF-8 but four in cp1252, and town is 4 wide, so the converted length counts. For
  // ratio the format fixes no decimals and the 2 comes from the value 2.25.
  const std::vector<std::tuple<std::string, char, int, int>> fields = {{"sex", 'C', 6, 0},
                                                                       {"grade", 'C', 4, 0},
                                                                       {"income", 'N', c.fixedWidth, 2},
                                                                       {"ratio", 'N', c.generalWidth, 2},
                                                                       {"town", 'C', 4, 0}};
  for (int col = 0; col < 5; ++col) {
    SCOPED_TRACE(col);
    const FieldDef& def = table->Field(col);
    EXPECT_EQ(std::tie(def.Name, def.Type, def.Width, def.Decimals), fields[static_cast<size_t>(col)]);
  }
  // Missing cells, the missing code with a label among them, are empty; a
  // code without a label is its number.
  EXPECT_EQ(Column(*table, 0), (std::vector<std::string>{"Female", "Male", "", "", "Female", c.unlabelled}));
  EXPECT_EQ(Column(*table, 1), (std::vector<std::string>{"High", "Low", "Low", "High", "Low", ""}));
  // Two fixed decimals pad 1234.5 to 1234.50, and -0.001 must become 0.00 without a minus sign.
  EXPECT_EQ(Column(*table, 2), (std::vector<std::string>{"1234.50", "0.00", "0.00", "", "7.25", "12.00"}));
  // In the general format each number keeps just the digits it needs, so nothing is padded to two
  // decimals.
  EXPECT_EQ(Column(*table, 3), (std::vector<std::string>{"0.5", "1", "", "2.25", "-3", "1"}));
  // The UTF-8 bytes C3 B6 in the file become the single cp1252 byte F6 in the table.
  EXPECT_EQ(Column(*table, 4), (std::vector<std::string>{"K\xF6ln", "", "Lyon", "K\xF6ln", "Lyon", "Oslo"}));
  // Codes in first-appearance order of the texts; the two codes labelled
  // "Low" share one.
  EXPECT_EQ(table->Distinct(0), (std::vector<std::string>{"Female", "Male", "", c.unlabelled}));
  // A missing cell has an entry of its own, the empty text, after the two labels in order of
  // appearance.
  EXPECT_EQ(table->Distinct(1), (std::vector<std::string>{"High", "Low", ""}));
  // Rows 2 and 3 hold the codes 1 and 2 of grade. Both are labelled Low, so they must end up under
  // one code of the table.
  EXPECT_EQ(table->Code(1, 2), table->Code(1, 3));
  EXPECT_EQ(table->Origin().reader, c.reader);
  EXPECT_EQ(table->Origin().codepage, "utf-8");

  // Compressed ("survey.sav.xz"), the file reads as its uncompressed twin.
  for (const CompressionKind& kind : CompressionKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string packed = path + "." + kind.suffix;
    WriteBytes(packed, testing::Compress(ReadBytes(path), kind.compression));
    // ReadTableFile is not told the format, so this also checks that it is found behind the second
    // suffix.
    const auto twin = ReadTableFile(packed);
    EXPECT_EQ(twin->Origin().reader, c.reader);
    ASSERT_EQ(twin->FieldCount(), table->FieldCount());
    for (int col = 0; col < table->FieldCount(); ++col) EXPECT_EQ(Column(*twin, col), Column(*table, col));
  }
}

// Test names may hold only letters, digits and underscores, so they use the reader's name and not
// the file's, which has a dot.
INSTANTIATE_TEST_SUITE_P(Formats, SurveyTest,
                         ::testing::Values(SurveyCase{StatFormat::Sav, "survey.sav", "spss", "F8.2", "E10.3",
                                                      kMissing, 8, 10, "3"},
                                           SurveyCase{StatFormat::Dta, "survey.dta", "stata", "%9.2f",
                                                      "%10.0g", kTaggedA, 9, 10, "3"}),
                         [](const auto& info) { return std::string(info.param.reader); });

// SAS files: numbers in their formats, strings, missing values.
TEST_F(StatFilesTest, ReadsSasFiles) {
  for (const StatFormat format : {StatFormat::Sas7bdat, StatFormat::Xport}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string path = PathOf(format == StatFormat::Xport ? "t.xpt" : "t.sas7bdat");
    // The three columns cover a format with fixed decimals, one without them and a string, each
    // with an empty or missing cell in a different row.
    WriteStatFile(path, format, {{"PRICE", false, "8.2"}, {"COUNT", false, "BEST12."}, {"NAME", true}},
                  {{N(3.5), N(12), S("Ann")}, {kMissing, N(0.25), S("Bo")}, {N(-1), kMissing, S("")}});
    std::vector<std::string> notes;
    const auto table = readers::ReadStatFile(path, format, &notes, nullptr);
    ASSERT_EQ(table->FieldCount(), 3);
    EXPECT_EQ(Column(*table, 0), (std::vector<std::string>{"3.50", "", "-1.00"}));
    EXPECT_EQ(Column(*table, 1), (std::vector<std::string>{"12", "0.25", ""}));
    EXPECT_EQ(Column(*table, 2), (std::vector<std::string>{"Ann", "Bo", ""}));
    EXPECT_EQ(std::tie(table->Field(0).Type, table->Field(0).Width, table->Field(0).Decimals),
              std::make_tuple('N', 8, 2));
    // BEST12. gives the width 12 but no decimals; the 2 comes from the value 0.25. In the same way
    // NAME is 3 wide because Ann is its longest text.
    EXPECT_EQ(std::tie(table->Field(1).Type, table->Field(1).Width, table->Field(1).Decimals),
              std::make_tuple('N', 12, 2));
    EXPECT_EQ(std::tie(table->Field(2).Type, table->Field(2).Width), std::make_tuple('C', 3));
    EXPECT_EQ(table->Origin().reader, "sas");
    EXPECT_TRUE(notes.empty());
  }
}

// Dates are numbers in these files; the table shows the numbers, and a note
// says which variables hold them.
TEST_F(StatFilesTest, SaysWhichVariablesHoldDates) {
  struct Case {
    StatFormat format;
    const char* file;
    const char* dateFormat;
  };
  for (const Case& c :
       {Case{StatFormat::Sav, "dates.sav", "DATE11"}, Case{StatFormat::Dta, "dates.dta", "%td"}}) {
    SCOPED_TRACE(c.file);
    const std::string path = PathOf(c.file);
    WriteStatFile(path, c.format, {{"born", false, c.dateFormat}, {"weight", false, "F8.1"}},
                  {{N(86400), N(70)}});
    std::vector<std::string> notes;
    const auto table = readers::ReadStatFile(path, c.format, &notes, nullptr);
    // The number is shown as it is stored, not turned into a date.
    EXPECT_EQ(table->Value(0, 1), "86400");
    ASSERT_EQ(notes.size(), 1u);
    // rfind with position 0 finds a match only at the very start, so this tests for a prefix. The
    // single note is about born; weight has an ordinary number format and gets none.
    EXPECT_EQ(notes[0].rfind(std::string("The variable born (") + c.dateFormat + ") holds dates or times", 0),
              0u)
        << notes[0];
  }
}

TEST_F(StatFilesTest, RefusesAValueCp1252CannotHoldNamingRowFieldAndCharacter) {
  const std::string path = PathOf("greek.sav");
  // Paris passes, so the message has to name row 2. The bytes CE 91 at the start of the second
  // city are U+0391, a Greek capital that cp1252 has no place for.
  WriteStatFile(path, StatFormat::Sav, {{"code"}, {"city", true}},
                {{N(1), S("Paris")}, {N(2), S("\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1")}});
  const std::string message =
      Message([&] { readers::ReadStatFile(path, StatFormat::Sav, nullptr, nullptr); });
  EXPECT_THAT(message, ::testing::HasSubstr(path));
  EXPECT_THAT(message, ::testing::HasSubstr("row 2"));
  EXPECT_THAT(message, ::testing::HasSubstr("field city"));
  EXPECT_THAT(message, ::testing::HasSubstr("U+0391"));
}

TEST_F(StatFilesTest, RefusesDamagedFilesByName) {
  const std::string sav = PathOf("whole.sav");
  const std::string dta = PathOf("whole.dta");
  std::vector<std::vector<Cell>> rows;
  // With 200 rows of two variables the files are long enough that cutting them in half loses data
  // rows and not just a trailer.
  for (int r = 0; r < 200; ++r) rows.push_back({N(r % 7), S("row " + std::to_string(r))});
  WriteStatFile(sav, StatFormat::Sav, {{"n"}, {"s", true}}, rows);
  WriteStatFile(dta, StatFormat::Dta, {{"n"}, {"s", true}}, rows);
  const auto Bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* name;
    std::string bytes;
    StatFormat format;
  };
  const std::string savBytes = Bytes(sav);
  const std::string dtaBytes = Bytes(dta);
  std::string scrambled = savBytes;
  // Overwrites up to 200 bytes from offset 200 with one value, so the start of the file still
  // looks like SPSS while what follows makes no sense.
  for (size_t k = 200; k < 400 && k < scrambled.size(); ++k) scrambled[k] = static_cast<char>(0xA5);
  const std::vector<Case> cases = {
      {"half.sav", savBytes.substr(0, savBytes.size() / 2), StatFormat::Sav},
      {"head.sav", savBytes.substr(0, 64), StatFormat::Sav},
      {"scrambled.sav", scrambled, StatFormat::Sav},
      {"half.dta", dtaBytes.substr(0, dtaBytes.size() / 2), StatFormat::Dta},
      {"empty.dta", "", StatFormat::Dta},
      {"text.sav", "name,age\nAnn,3\n", StatFormat::Sav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << c.bytes;
    const std::string message = Message([&] { readers::ReadStatFile(path, c.format, nullptr, nullptr); });
    // Whatever the damage, the message must begin with the quoted path, so that the user knows
    // which file is meant.
    EXPECT_EQ(message.rfind("\"" + path + "\" cannot be read: ", 0), 0u) << message;
  }
}

// A long name that its declared code page cannot read leaves ReadStat
// without a name for the variable: it is then known by its place. In a file
// that declares UTF-8 the name's bytes are read as cp1252 instead, with a note.
TEST_F(StatFilesTest, NamesAVariableWithoutAReadableNameByItsPlace) {
  struct Case {
    int codePage;  // of the machine record
    char byte;     // put in the long name
    const char* name;
    size_t notes;
  };
  // The byte 81 has no character in cp1252, so the second variable becomes V2. B7 alone is not
  // valid UTF-8, because it can only continue a character; read as cp1252 it gives the name \267B,
  // the same byte in octal, and one note.
  const Case cases[] = {{1252, '\x81', "V2", 0}, {65001, '\xB7', "\267B", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    const std::string path = PathOf("names.sav");
    WriteStatFile(path, StatFormat::Sav, {{"AA"}, {"BB"}}, {{N(1), N(2)}});
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The file lists the long names as pairs of short name, equals sign and long name. The long
    // name of BB therefore starts three bytes into the match, and only that copy is changed.
    const size_t at = bytes.find("BB=BB");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = c.byte;  // the long name
    // These 16 bytes are the head of the machine record: type 7, subtype 3, items of 4 bytes, 8
    // items. The code page is the last item, 28 bytes after the head.
    const size_t machine = bytes.find(std::string("\x07\0\0\0\x03\0\0\0\x04\0\0\0\x08\0\0\0", 16));
    ASSERT_NE(machine, std::string::npos);
    // Stores the code page with its lowest byte first: 1252 is hex 04E4 and becomes E4 04 00 00.
    for (int k = 0; k < 4; ++k)
      bytes[machine + 16 + 28 + k] = static_cast<char>((c.codePage >> (8 * k)) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::vector<std::string> notes;
    const auto table = readers::ReadStatFile(path, StatFormat::Sav, &notes, nullptr);
    ASSERT_EQ(table->FieldCount(), 2);
    EXPECT_EQ(table->Field(0).Name, "AA");
    EXPECT_EQ(table->Field(1).Name, c.name);
    // Only the name is affected; the column keeps its place and its value.
    EXPECT_EQ(table->Value(1, 1), "2.00");
    EXPECT_EQ(notes.size(), c.notes);
  }
}

TEST_F(StatFilesTest, RefusesANamedPipeWithoutWaiting) {
  const std::string path = PathOf("pipe.sav");
  // Nothing ever writes to this pipe, so an ordinary open for reading would block for good and the
  // test would hang instead of failing.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_THROW(readers::ReadStatFile(path, StatFormat::Sav, nullptr, nullptr), FileError);
}

TEST_F(StatFilesTest, CancelStopsTheRead) {
  const std::string path = PathOf("long.sav");
  std::vector<std::vector<Cell>> rows(20000, std::vector<Cell>{N(1)});
  WriteStatFile(path, StatFormat::Sav, {{"n"}}, rows);
  StepProgress progress;
  // The stop is asked for before the read begins, so the reader has to notice it on the way and
  // throw StepCancelled, which is not a FileError, before all rows are done.
  progress.RequestStop();
  EXPECT_THROW(readers::ReadStatFile(path, StatFormat::Sav, nullptr, &progress), StepCancelled);
  EXPECT_LT(progress.Done(), 20000u);
  // A second read without a stop shows that the same file is readable, and that both the total and
  // the count done reach the number of rows.
  StepProgress watched;
  EXPECT_EQ(readers::ReadStatFile(path, StatFormat::Sav, nullptr, &watched)->RowCount(), 20000);
  EXPECT_EQ(watched.Total(), 20000u);
  EXPECT_EQ(watched.Done(), 20000u);
}

TEST(StatFormatOfContent, KnowsEachSignatureAndNoText) {
  // Puts the mark of a portable file at offset 456. With a CR LF after each 80 characters there
  // are five line ends before it, so in the second form it stands at 456 + 10 = 466 and must still
  // be found.
  std::string portable(456, '0');
  portable += "SPSSPORT";
  std::string portableLines;  // lines of 80 characters ended by CR LF
  for (size_t k = 0; k < portable.size(); ++k) {
    if (k > 0 && k % 80 == 0) portableLines += "\r\n";
    portableLines += portable[k];
  }
  // The length is given explicitly, because the literal starts with zero bytes and would otherwise
  // make an empty string. It is 32 bytes of signature and the four letters of "more".
  const std::string sas(
      "\0\0\0\0\0\0\0\0\0\0\0\0\xC2\xEA\x81\x60\xB3\x14\x11\xCF\xBD\x92\x08\x00\x09\xC7\x31\x8C\x18\x1F\x10"
      "\x11"
      "more",
      36);
  struct Case {
    std::string head;
    bool shown;
    StatFormat format;
  };
  // The second half holds near misses: signatures cut short, a wrong digit or version byte, and
  // the portable mark at the start of a text or at offset 600. A mark counts only where its format
  // puts it.
  const std::vector<Case> cases = {
      {"$FL2@(#) IBM SPSS STATISTICS", true, StatFormat::Sav},
      {"$FL3@(#) IBM SPSS STATISTICS", true, StatFormat::Sav},
      {portable, true, StatFormat::Por},
      {portableLines, true, StatFormat::Por},
      {"<stata_dta><header><release>118", true, StatFormat::Dta},
      {std::string("\x72\x02\x01\x00", 4), true, StatFormat::Dta},
      {std::string("\x71\x01\x01\x00", 4), true, StatFormat::Dta},
      {sas, true, StatFormat::Sas7bdat},
      {"HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000  ", true,
       StatFormat::Xport},
      {"HEADER RECORD*******LIBV8   HEADER RECORD!!!!!!!000000000000000000000000000000  ", true,
       StatFormat::Xport},
      {"", false, {}},
      {"$FL", false, {}},
      {"$FL4", false, {}},
      {"name;age\nAnn;3\n", false, {}},
      {"fluffy\n", false, {}},
      {std::string("\x72\x03\x01\x00", 4), false, {}},
      {"SPSSPORT is mentioned in this text file\n", false, {}},
      {std::string(600, 'x') + "SPSSPORT", false, {}},
      {sas.substr(0, 20), false, {}},
      {"HEADER RECORD*******", false, {}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    // The format is an output that is looked at only when the content was recognised.
    StatFormat format = StatFormat::Sav;
    EXPECT_EQ(readers::StatFormatOfContent(cases[k].head, format), cases[k].shown);
    if (cases[k].shown) {
      EXPECT_EQ(format, cases[k].format);
    }
  }
}

// The SPSS version of a table reads into the very table the dBase version
// gives: the same texts under the same codes, so every later step gives the
// same output whatever the file type.
TEST_F(StatFilesTest, GivesTheCodesOfTheDBaseVersionOfATable) {
  const std::vector<std::string> labels = {"North", "South", "East", "West", "Low", "High"};
  std::vector<std::vector<int>> codes;  // 1-based, per row and field
  // A fixed start value and unsigned arithmetic, which wraps at 32 bits, give the same 3000 rows
  // in every run and on every platform.
  uint32_t state = 12345;
  for (int r = 0; r < 3000; ++r) {
    std::vector<int> row;
    // In the first 1000 rows field f draws from 2 + f labels, so the fields use two, three and
    // four of them; later rows draw from all six. The codes thus have to be given in order of
    // appearance and not in order of value.
    for (int f = 0; f < 3; ++f) {
      state = state * 1103515245u + 12345u;
      // Skewed, and with codes that first appear late.
      row.push_back(1 + static_cast<int>((state >> 16) % (r < 1000 ? 2 + f : 6)));
    }
    codes.push_back(row);
  }
  // Element 0 holds the number of fields, and the fields themselves are appended after it, from 1
  // on.
  TCampos fields(1);
  fields[0].Number = 3;
  std::vector<VariableSpec> specs;
  for (int f = 0; f < 3; ++f) {
    TCampo field;
    field.Name = "F" + std::to_string(f + 1);
    field.Kind = "C";
    field.Width = 10;
    fields.push_back(field);
    VariableSpec spec{field.Name};
    // The SPSS code k + 1 carries labels[k], the same text that the dBase rows store directly
    // through labels[code - 1].
    for (size_t k = 0; k < labels.size(); ++k) spec.labels.push_back({static_cast<double>(k + 1), labels[k]});
    specs.push_back(spec);
  }
  const std::string dbf = PathOf("same.dbf");
  const std::string sav = PathOf("same.sav");
  CreateDBaseTable(3, fields, "", dbf);
  {
    DBaseAppender appender(dbf);
    for (const auto& row : codes) {
      std::vector<std::string> texts;
      for (int code : row) texts.push_back(labels[static_cast<size_t>(code - 1)]);
      appender.AppendRow(texts);
    }
    // Closes the dBase file before it is read further down.
    appender.Close();
  }
  std::vector<std::vector<Cell>> rows;
  for (const auto& row : codes) {
    std::vector<Cell> cells;
    for (int code : row) cells.push_back(N(code));
    rows.push_back(cells);
  }
  WriteStatFile(sav, StatFormat::Sav, specs, rows);

  const auto fromDBase = ReadTableFile(dbf, nullptr, nullptr);
  const auto fromSpss = ReadTableFile(sav, nullptr, nullptr);
  ASSERT_EQ(fromSpss->RowCount(), fromDBase->RowCount());
  for (int col = 0; col < 3; ++col) {
    SCOPED_TRACE(col);
    // The lists must be equal in order as well as in content, since a code stands for a place in
    // the list of distinct texts.
    EXPECT_EQ(fromSpss->Distinct(col), fromDBase->Distinct(col));
    // The comparison of 3000 rows is gathered in one flag, so a difference gives one failure for
    // the column and not one for each row.
    bool same = true;
    for (int32_t row = 1; row <= fromDBase->RowCount(); ++row)
      same = same && fromSpss->Code(col, row) == fromDBase->Code(col, row);
    EXPECT_TRUE(same);
  }
}

// Read Data's entry point takes an SPSS file by its extension, or by its
// content under another name; vorn-batch reports the reader.
TEST_F(StatFilesTest, ReadDataTakesSpssFilesByExtensionAndContent) {
  const std::string path = PathOf("colours.sav");
  VariableSpec colour{"colour"};
  colour.labels = {{1, "Red"}, {2, "Blue"}};
  WriteStatFile(path, StatFormat::Sav, {colour}, {{N(2)}, {N(1)}, {N(2)}});
  const std::string renamed = PathOf("colours.data");
  // The copy has an extension that says nothing of SPSS, so only its content can lead to the right
  // reader.
  fs::copy_file(path, renamed);
  for (const std::string& file : {path, renamed}) {
    SCOPED_TRACE(file);
    const auto table = ReadTableFile(file, nullptr, nullptr);
    EXPECT_EQ(Column(*table, 0), (std::vector<std::string>{"Blue", "Red", "Blue"}));
    EXPECT_EQ(table->Origin().reader, "spss");
  }

  // The path is quoted for the shell, and 2>&1 adds the error output to the text compared below,
  // so an unexpected warning fails the test as well.
  const std::string command = std::string(VORN_BATCH) + " info '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose gives the exit status of the command; it is 0 only if the program ended normally with
  // 0.
  EXPECT_EQ(pclose(pipe), 0) << output;
  // The lines give 3 rows, 1 field, then the field with its type, width and decimals. Its width is
  // 4 for Blue, the longest label in the data.
  EXPECT_EQ(output, "n\t3\np\t1\ncolour\tC\t4\t0\nreader\tspss\ncodepage\tutf-8\n");
}

// Files written by another statistics program, not by the writer the other
// tests use: plain and zlib-compressed.
TEST(StatFilesOfOtherWriters, ReadTheSurveyExample) {
  // Both files must pass the same checks, so the zlib compression may change nothing in the table.
  for (const char* name : {"survey.sav", "survey.zsav"}) {
    SCOPED_TRACE(name);
    const auto table = ReadTableFile(std::string(VORN_EXAMPLES_DIR) + "/" + name);
    EXPECT_EQ(table->Origin().reader, "spss");
    ASSERT_EQ(table->RowCount(), 5);
    std::vector<std::string> names;
    FieldNamesToList(*table, names);
    EXPECT_EQ(names, (std::vector<std::string>{"id", "sex", "region", "income", "name"}));
    EXPECT_EQ(table->Field(0).Type, 'N');
    EXPECT_EQ(table->Field(1).Type, 'C');
    EXPECT_EQ(table->Field(3).Decimals, 2);
    // The user-missing codes 9 and 99 are empty though they have labels.
    EXPECT_EQ(Column(*table, 1), (std::vector<std::string>{"Male", "Female", "Male", "", "Female"}));
    EXPECT_EQ(Column(*table, 2), (std::vector<std::string>{"North", "South", "", "North", "East"}));
    EXPECT_EQ(Column(*table, 3), (std::vector<std::string>{"1200.50", "980.00", "", "1500.25", "870.75"}));
    EXPECT_EQ(Column(*table, 4), (std::vector<std::string>{"Ana", "Jo\xE3o", "Li", "Eva", ""}));
  }
}

// Files whose reading would lose or invent data without a word: each gives
// what it holds with a note, or is refused.
TEST_F(StatFilesTest, SaysOrRefusesWhatWouldBeMisread) {
  const auto Bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Here 9 is an ordinary labelled code and not a missing one, so a row that holds it shows
  // Unknown.
  VariableSpec sex{"sex"};
  sex.labels = {{1, "Male"}, {2, "Female"}, {9, "Unknown"}};
  const std::vector<VariableSpec> labelled = {sex, {"town", true}};
  const std::vector<std::vector<Cell>> labelledRows = {
      {N(1), S("Oslo")}, {N(2), S("Lyon")}, {N(9), S("Oslo")}};
  const std::vector<std::vector<Cell>> utf8Rows = {{N(1), S("K\xC3\xB6ln")}, {N(2), S("Lyon")}};
  const std::vector<std::vector<Cell>> cp1252Rows = {{N(1), S("K\xF6ln")}, {N(2), S("Lyon")}};

  std::vector<std::vector<Cell>> fiveRows;
  for (int r = 1; r <= 5; ++r) fiveRows.push_back({N(r), S("row " + std::to_string(r))});
  WriteStatFile(PathOf("five.sav"), StatFormat::Sav, {{"n"}, {"s", true}}, fiveRows);
  std::string fewerDeclared = Bytes(PathOf("five.sav"));
  // Overwrites the number of cases in the SPSS header, four bytes at offset 80, with 1. Five rows
  // follow, and all five must be read, with a note about the difference.
  fewerDeclared.replace(80, 4, std::string("\x01\x00\x00\x00", 4));

  // The same table in Stata format 114 and in the writer's default version, because the older
  // format keeps its labels at the end of the file and a cut there is reported in other words.
  WriteStatFile(PathOf("labels114.dta"), StatFormat::Dta, labelled, labelledRows, 114);
  WriteStatFile(PathOf("labels.dta"), StatFormat::Dta, labelled, labelledRows);
  const std::string labels114 = Bytes(PathOf("labels114.dta"));
  const std::string labels = Bytes(PathOf("labels.dta"));

  // The data set names TEST and FORMAT appear in the note expected for the file with two members.
  WriteStatFile(PathOf("first.xpt"), StatFormat::Xport, {{"x"}}, {{N(1)}, {N(2)}}, 0, "TEST");
  WriteStatFile(PathOf("second.xpt"), StatFormat::Xport, {{"y"}, {"z"}}, {{N(3), N(4)}}, 0, "FORMAT");
  const std::string first = Bytes(PathOf("first.xpt"));
  // The second file's members after its library header of three records.
  const std::string twoMembers = first + Bytes(PathOf("second.xpt")).substr(240);

  // An SPSS file that says nothing of its code page: without the record
  // naming it (type 7, subtype 20; ReadStat's writer leaves it out) and
  // without the machine record (subtype 3) whose character code ReadStat
  // would take instead.
  const auto WithoutEncoding = [&](const char* name, const std::vector<std::vector<Cell>>& rows) {
    WriteStatFile(PathOf(name), StatFormat::Sav, labelled, rows);
    std::string bytes = Bytes(PathOf(name));
    // Builds the 16-byte head of an extension record: the type 7, then subtype, item size and item
    // count, each as four bytes with the lowest first.
    const auto Record = [](int subtype, int size, int count) {
      std::string record;
      for (int field : {7, subtype, size, count})
        for (int k = 0; k < 4; ++k) record += static_cast<char>((field >> (8 * k)) & 0xFF);
      return record;
    };
    const size_t machine = bytes.find(Record(3, 4, 8));
    // ASSERT cannot be used in a lambda that returns a value, so the search is checked with EXPECT
    // and the erase has a guard of its own. Erased are the head of 16 bytes and the 8 items of 4
    // bytes.
    EXPECT_NE(machine, std::string::npos);
    if (machine != std::string::npos) bytes.erase(machine, 16 + 32);
    EXPECT_EQ(bytes.find(Record(20, 1, 5)), std::string::npos);  // no "UTF-8" record either
    return bytes;
  };

  // The SAS data set of one variable, with the byte of its column count
  // flipped: ReadStat then parses it without a word and finds no variables.
  WriteStatFile(PathOf("one.sas7bdat"), StatFormat::Sas7bdat, {{"X"}}, {{N(1)}, {N(2)}});
  std::string noVariables = Bytes(PathOf("one.sas7bdat"));
  // Makes sure that the byte changed next lies inside the file; if the writer gave a shorter one,
  // the test stops here.
  ASSERT_GT(noVariables.size(), 8225u);
  noVariables[8225] = static_cast<char>(noVariables[8225] ^ 1);

  struct Case {
    const char* name;
    std::string bytes;  // "" to read the file written above under that name
    StatFormat format;
    // Because an empty list means refusal, a file that reads well but has no rows cannot be
    // described by a Case.
    std::vector<std::vector<std::string>> rows;  // empty when refused
    std::string codepage;
    std::string said;  // part of the note, or of the refusal
  };
  const auto Written = [&](const char* name, StatFormat format, const std::vector<std::vector<Cell>>& rows,
                           int version) {
    WriteStatFile(PathOf(name), format, labelled, rows, version);
    return Bytes(PathOf(name));
  };
  // The files with ö hold it either as C3 B6 or as F6, and both must give F6 in the table; the
  // code page shows which way it was read. A Stata file with ASCII texts alone counts as cp1252.
  // The seven bytes added to ragged.xpt break the rule that the length is a multiple of 80.
  const std::vector<Case> cases = {
      {"utf8.dta",
       Written("utf8.dta", StatFormat::Dta, utf8Rows, 114),
       StatFormat::Dta,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
      {"cp1252.dta",
       Written("cp1252.dta", StatFormat::Dta, cp1252Rows, 114),
       StatFormat::Dta,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "cp1252",
       ""},
      {"utf8-117.dta",
       Written("utf8-117.dta", StatFormat::Dta, utf8Rows, 117),
       StatFormat::Dta,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
      {"cp1252-117.dta",
       Written("cp1252-117.dta", StatFormat::Dta, cp1252Rows, 117),
       StatFormat::Dta,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "cp1252",
       ""},
      {"ascii.dta",
       labels114,
       StatFormat::Dta,
       {{"Male", "Oslo"}, {"Female", "Lyon"}, {"Unknown", "Oslo"}},
       "cp1252",
       ""},
      {"fewer.sav",
       fewerDeclared,
       StatFormat::Sav,
       {{"1.00", "row 1"}, {"2.00", "row 2"}, {"3.00", "row 3"}, {"4.00", "row 4"}, {"5.00", "row 5"}},
       "utf-8",
       "holds 5 cases, more than the 1 its header declares"},
      {"cut.dta", labels.substr(0, labels.size() - 30), StatFormat::Dta, {}, "", "cannot be read"},
      {"cut114.dta",
       labels114.substr(0, labels114.size() - 20),
       StatFormat::Dta,
       {},
       "",
       "ends inside its value labels"},
      {"utf8.sav",
       WithoutEncoding("utf8.sav", utf8Rows),
       StatFormat::Sav,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
      {"cp1252.sav",
       WithoutEncoding("cp1252.sav", cp1252Rows),
       StatFormat::Sav,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "cp1252",
       ""},
      {"novariables.sas7bdat", noVariables, StatFormat::Sas7bdat, {}, "", "it describes no variables"},
      {"two.xpt",
       twoMembers,
       StatFormat::Xport,
       {{"1"}, {"2"}},
       "",
       "only the first, TEST, was read.\nFORMAT was left out"},
      {"ragged.xpt", first + "1234567", StatFormat::Xport, {}, "", "no whole number of the 80-byte records"},
  };
  // Each case also compressed: the header patched as it is read, the end
  // met inside a read and the passes over the texts all work on the
  // decompressed bytes.
  for (const Case& c : cases) {
    for (const Compression compression : {Compression::None, Compression::Gzip, Compression::Zstd}) {
      SCOPED_TRACE(std::string(c.name) + " compressed " + std::to_string(static_cast<int>(compression)));
      std::string path = PathOf(c.name);
      // Taken before the compression suffix is added, while path still names the plain file.
      const std::string bytes = c.bytes.empty() ? Bytes(path) : c.bytes;
      if (compression != Compression::None) path += compression == Compression::Gzip ? ".gz" : ".zst";
      std::ofstream(path, std::ios::binary | std::ios::trunc) << testing::Compress(bytes, compression);
      // A case that should be refused passes no list for notes and ends here; its text is looked
      // for in the error message.
      if (c.rows.empty()) {
        EXPECT_THAT(Message([&] { readers::ReadStatFile(path, c.format, nullptr, nullptr); }),
                    ::testing::HasSubstr(c.said));
        continue;
      }
      std::vector<std::string> notes;
      const auto table = readers::ReadStatFile(path, c.format, &notes, nullptr);
      std::vector<std::vector<std::string>> rows;
      for (int32_t row = 1; row <= table->RowCount(); ++row) {
        rows.emplace_back();
        for (int col = 0; col < table->FieldCount(); ++col) rows.back().push_back(table->Value(col, row));
      }
      EXPECT_EQ(rows, c.rows);
      // Left unchecked where a case names no code page, as in two.xpt.
      if (!c.codepage.empty()) EXPECT_EQ(table->Origin().codepage, c.codepage);
      if (c.said.empty()) {
        EXPECT_TRUE(notes.empty());
      } else {
        // Exactly one note, so a warning repeated for each row or variable would fail the test.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_THAT(notes[0], ::testing::HasSubstr(c.said));
      }
    }
  }
}

// An SPSS file that declares UTF-8 (ReadStat's writer gives code page 65001
// in the machine record; others write an encoding record too) but holds
// cp1252 is read as cp1252 with a note naming the variable and the row; a
// text that ends in such a byte is not cut short. Texts the table does not
// show (variable labels) decide nothing.
TEST_F(StatFilesTest, ASpssFileDeclaringUtf8ThatHoldsCp1252IsReadAsCp1252WithANote) {
  const auto Bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Four bytes with the lowest first: Word(20) is 14 00 00 00.
  const auto Word = [](int value) {
    std::string word;
    for (int k = 0; k < 4; ++k) word += static_cast<char>((value >> (8 * k)) & 0xFF);
    return word;
  };
  struct Case {
    const char* name;
    std::string label;     // of value 1 of sex
    std::string variable;  // the label of town
    std::string town;      // of row 1
    bool encodingRecord;   // an encoding record naming UTF-8 beside the machine record
    std::vector<std::vector<std::string>> rows;
    std::string codepage;
    std::string said;  // part of the one note, "" for none
  };
  // In caf\xE9 the last byte would start a UTF-8 character of three bytes, so the text ends in the
  // middle of one and must still keep that byte. Notes are written in UTF-8, which is why they
  // show it as C3 A9. Straße is split in two literals, since its e is a hex digit and would be
  // taken into the escape before it.
  const std::vector<Case> cases = {
      {"utf8",
       "Caf\xC3\xA9",
       "Stadt",
       "K\xC3\xB6ln",
       false,
       {{"Caf\xE9", "K\xF6ln"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
      {"utf8-record",
       "Male",
       "Stadt",
       "caf\xC3\xA9",
       true,
       {{"Male", "caf\xE9"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
      {"value-ends-in-cp1252",
       "Male",
       "Stadt",
       "caf\xE9",
       false,
       {{"Male", "caf\xE9"}, {"Female", "Lyon"}},
       "cp1252",
       "variable town holds \"caf\xC3\xA9\" in row 1, which is not UTF-8.\nAll its texts were read as "
       "cp1252."},
      {"value-cp1252",
       "Male",
       "Stadt",
       "K\xF6ln",
       false,
       {{"Male", "K\xF6ln"}, {"Female", "Lyon"}},
       "cp1252",
       "variable town holds \"K\xC3\xB6ln\" in row 1"},
      {"value-cp1252-record",
       "Male",
       "Stadt",
       "caf\xE9",
       true,
       {{"Male", "caf\xE9"}, {"Female", "Lyon"}},
       "cp1252",
       "variable town holds \"caf\xC3\xA9\" in row 1"},
      {"label-cp1252",
       "Caf\xE9",
       "Stadt",
       "Oslo",
       false,
       {{"Caf\xE9", "Oslo"}, {"Female", "Lyon"}},
       "cp1252",
       "variable sex holds \"Caf\xC3\xA9\" in row 1"},
      {"variable-label-cp1252",
       "Male",
       "Stra\xDF"
       "e",
       "Oslo",
       false,
       {{"Male", "Oslo"}, {"Female", "Lyon"}},
       "utf-8",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariableSpec sex{"sex"};
    // The label of value 1 is shown in row 1, which is why a label that is not UTF-8 is reported
    // with that row.
    sex.labels = {{1, c.label}, {2, "Female"}};
    VariableSpec town{"town", true};
    town.label = c.variable;
    const std::string path = PathOf(std::string(c.name) + ".sav");
    WriteStatFile(path, StatFormat::Sav, {sex, town}, {{N(1), S(c.town)}, {N(2), S("Lyon")}});
    if (c.encodingRecord) {
      std::string bytes = Bytes(path);
      // Finds the machine record by its head: type 7, subtype 3, item size 4, 8 items.
      const size_t machine = bytes.find(Word(7) + Word(3) + Word(4) + Word(8));
      ASSERT_NE(machine, std::string::npos);
      // Places the encoding record right after the machine record, past its 16 bytes of head and
      // 32 of data. The new record has subtype 20 and five items of one byte, the letters of
      // UTF-8.
      bytes.insert(machine + 16 + 32, Word(7) + Word(20) + Word(1) + Word(5) + "UTF-8");
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::vector<std::string> notes;
    const auto table = readers::ReadStatFile(path, StatFormat::Sav, &notes, nullptr);
    std::vector<std::vector<std::string>> rows;
    for (int32_t row = 1; row <= table->RowCount(); ++row)
      rows.push_back({table->Value(0, row), table->Value(1, row)});
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(table->Origin().codepage, c.codepage);
    if (c.said.empty()) {
      // The note is streamed only when the check fails, and then there is at least one, so front
      // is not called on an empty list.
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      ASSERT_EQ(notes.size(), 1u);
      // The start of the note is the same in all cases, so each case gives only what follows it.
      EXPECT_THAT(notes[0], ::testing::HasSubstr("declares its texts UTF-8, but " + c.said));
    }
  }
}

// A Stata file before format 117 keeps its value labels last, up to the end
// of the file. Cut anywhere in them it is refused, or, cut where one label
// table ends, read with a note naming the labels it lacks.
TEST_F(StatFilesTest, AnOldStataFileCutInItsLabelsIsRefusedOrSaysSo) {
  VariableSpec sex{"sex"};
  sex.labels = {{1, "Male"}, {2, "Female"}, {9, "Unknown"}};
  VariableSpec grade{"grade"};
  grade.labels = {{1, "Low"}, {2, "High"}};
  const std::string path = PathOf("two.dta");
  // Two variables with labels give two label tables, so there is a place between them where a cut
  // leaves one table whole.
  WriteStatFile(path, StatFormat::Dta, {sex, grade}, {{N(1), N(2)}, {N(9), N(1)}}, 114);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Searches only the last 200 bytes, because the name also stands earlier in the file, where the
  // variable names its label set.
  const size_t labelsAt = bytes.find("sex_labels", bytes.size() - 200);
  ASSERT_NE(labelsAt, std::string::npos);
  int refused = 0;
  int noted = 0;
  // A label table starts four bytes before its name, so the first cut leaves no table at all. From
  // there each length is tried, up to one byte less than the whole file.
  for (size_t length = labelsAt - 4; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string cut = PathOf("cut.dta");
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, length);
    std::vector<std::string> notes;
    try {
      const auto table = readers::ReadStatFile(cut, StatFormat::Dta, &notes, nullptr);
      // If the cut file can be read, it must say once which labels are missing; reading it without
      // a note would count as a failure.
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_THAT(notes[0], ::testing::HasSubstr("value labels that the file does not hold"));
      ++noted;
    } catch (const FileError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("ends inside its value labels"));
      ++refused;
    }
  }
  // Cut before the first table or between the two: both variables, or the
  // second, lack their labels.
  EXPECT_EQ(noted, 2);
  // Guards against a loop that hardly ran: nearly all cuts fall inside a table, and more than 100
  // of them must have been refused.
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace vorn
