/*
 * Checks the delimited-text reader by writing small files to a temporary directory, reading them
 * back, and comparing names, rows, codes, field types, code page and notes, or the text of the
 * error. Tables of cases drive the plain readings and the refusals. The tests of reading in blocks
 * take the result for one very large block and one worker as the reference, and require small
 * blocks and several workers to give the same table or message. Other tests cover cancelling, the
 * guess of the delimiter, and the choice of reader for files with other names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/DelimitedText.h"
#include "data/TableFile.h"
#include "data/TableReaders.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using readers::DelimitedOptions;

// VORN_EXAMPLES_DIR has to come from the build or a header as something std::string can be made
// from; the readme is looked up one directory above it.
const std::string kTitanic = std::string(VORN_EXAMPLES_DIR) + "/titanic.dbf";
const std::string kReadme = std::string(VORN_EXAMPLES_DIR) + "/../README.md";

class DelimitedTextTest : public TempDirTest {
 protected:
  // Returns the full path so that a caller can write and read in one expression. Several tests
  // write the same name again and again, so they rely on WriteBytes replacing what the file held
  // before.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = PathOf(name);
    WriteBytes(path, bytes);
    return path;
  }
};

std::vector<std::string> Names(const WorkTable& table) {
  std::vector<std::string> names;
  FieldNamesToList(table, names);
  return names;
}

// Rows are numbered from 1 up to and including RowCount, columns from 0. A table without rows
// gives an empty list, which is what the header-only cases expect.
std::vector<std::vector<std::string>> Rows(const WorkTable& table) {
  std::vector<std::vector<std::string>> rows;
  for (int32_t row = 1; row <= table.RowCount(); ++row) {
    rows.emplace_back();
    for (int col = 0; col < table.FieldCount(); ++col) rows.back().push_back(table.Value(col, row));
  }
  return rows;
}

// Two tables hold the same fields, values and codes (first-appearance order).
void ExpectSameTable(const WorkTable& expected, const WorkTable& actual) {
  // The names are compared first, and fatally, because the loop below uses the column numbers of
  // the expected table on the actual one. The same holds for the row count. A fatal failure here
  // leaves only this function, and the calling test goes on.
  ASSERT_EQ(Names(actual), Names(expected));
  ASSERT_EQ(actual.RowCount(), expected.RowCount());
  for (int col = 0; col < expected.FieldCount(); ++col) {
    SCOPED_TRACE("field " + expected.Field(col).Name);
    // Comparing the distinct values as well as the codes pins the order of the codes: two tables
    // with equal cells could still have numbered their values differently.
    EXPECT_EQ(actual.Distinct(col), expected.Distinct(col));
    for (int32_t row = 1; row <= expected.RowCount(); ++row) {
      ASSERT_EQ(actual.Code(col, row), expected.Code(col, row)) << "row " << row;
      ASSERT_EQ(actual.Value(col, row), expected.Value(col, row)) << "row " << row;
    }
  }
}

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> names;  // cp1252, as the table holds them
  std::vector<std::vector<std::string>> rows;
  // The code page the table must report as its origin. Cases that leave it out expect utf-8, and
  // that includes texts of plain ASCII.
  const char* codepage = "utf-8";
};

// Where a hex escape is followed by a letter such as "a", the literal is split in two, since the
// compiler would otherwise read "\xBFa" as one escape. Expected values are single cp1252 bytes:
// the UTF-8 bytes C3 A3 come back as E3, and E2 82 AC as 80.
const ReadCase kReadCases[] = {
    {"comma", "a,b\n1,x\n2,y\n", {"a", "b"}, {{"1", "x"}, {"2", "y"}}},
    {"semicolon with commas in values", "a;b\nx,1;y\n", {"a", "b"}, {{"x,1", "y"}}},
    {"tab", "a\tb\nx y\tz\n", {"a", "b"}, {{"x y", "z"}}},
    {"vertical bar", "a|b\n1|2\n", {"a", "b"}, {{"1", "2"}}},
    {"quotes and doubled quotes",
     "name,note\n\"Smith, J\",\"said \"\"hi\"\"\"\n\"\"\"\",\"\"\n",
     {"name", "note"},
     {{"Smith, J", "said \"hi\""}, {"\"", ""}}},
    {"line end inside quotes", "a,b\n\"line1\nline2\",x\n", {"a", "b"}, {{"line1\nline2", "x"}}},
    {"CR LF line ends; a CR LF inside quotes is kept",
     "a,b\r\n\"x\r\ny\",z\r\n1,2\r\n",
     {"a", "b"},
     {{"x\r\ny", "z"}, {"1", "2"}}},
    {"a lone CR inside quotes is kept", "a,b\n\"x\ry\",z\n", {"a", "b"}, {{"x\ry", "z"}}},
    {"byte-order mark",
     "\xEF\xBB\xBF"
     "a,b\n1,2\n",
     {"a", "b"},
     {{"1", "2"}}},
    {"UTF-8 into cp1252",
     "nome,cidade\nJo\xC3\xA3o,S\xC3\xA3o Paulo \xE2\x82\xAC\n",
     {"nome", "cidade"},
     {{"Jo\xE3o", "S\xE3o Paulo \x80"}}},
    {"cp1252 bytes", "nom,ville\nJo\xE3o,\x80 5\n", {"nom", "ville"}, {{"Jo\xE3o", "\x80 5"}}, "cp1252"},
    {"no final line end", "a,b\n1,2", {"a", "b"}, {{"1", "2"}}},
    {"header only", "a,b\n", {"a", "b"}, {}},
    {"header only without a line end", "a;b", {"a", "b"}, {}},
    {"empty lines are skipped", "\n\na,b\n\n1,2\n\r\n3,4\n\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
    {"one column: an empty line is an empty value, except at the end",
     "name\nx\n\ny\r\n\r\n\n",
     {"name"},
     {{"x"}, {""}, {"y"}}},
    {"one column, header only", "name\n\n\n", {"name"}, {}},
    {"empty values, values not trimmed",
     "a,b,c,d\n,\"\",  x , y\n",
     {"a", "b", "c", "d"},
     {{"", "", "  x ", " y"}}},
    {"names kept as written", "\"First name\",,a\"b\nx,y,z\n", {"First name", "", "a\"b"}, {{"x", "y", "z"}}},
};

// Each case plain and compressed, in a file named for its compression
// ("case.csv.gz") or not ("case.csv" holding gzip), in one member or two.
struct Packing {
  // How the bytes are really packed, which the name need not tell: several entries put compressed
  // data in "case.csv", so the reader has to find the compression from the contents.
  Compression compression;
  const char* name;
  // Number of compressed members the text is spread over; with two, a reader that stopped after
  // the first would lose the rest of the rows.
  size_t members = 1;
};
const Packing kPackings[] = {
    {Compression::None, "case.csv"},    {Compression::Gzip, "case.csv.gz"},
    {Compression::Gzip, "case.csv", 2}, {Compression::Xz, "case.csv.xz"},
    {Compression::Xz, "case.csv", 2},   {Compression::Zstd, "case.csv.zst"},
    {Compression::Zstd, "case.csv", 2},
};

// Runs every reading case through every packing, so one expected table serves the plain and the
// compressed forms of a text.
TEST_F(DelimitedTextTest, ReadsTheCases) {
  for (const Packing& packing : kPackings) {
    for (const ReadCase& c : kReadCases) {
      SCOPED_TRACE(std::string(c.what) + " in " + packing.name + ", " + std::to_string(packing.members) +
                   " member(s)");
      const std::string path =
          Write(packing.name, testing::Compress(c.bytes, packing.compression, packing.members));
      auto table = readers::ReadDelimitedText(path, nullptr, nullptr);
      EXPECT_EQ(Names(*table), c.names);
      EXPECT_EQ(Rows(*table), c.rows);
      EXPECT_EQ(table->Origin().reader, "delimited");
      EXPECT_EQ(table->Origin().codepage, c.codepage);
      // Several packings share the name "case.csv", so the file is removed before the next case
      // writes its own.
      fs::remove(path);
    }
  }
}

// The fields are typed from their values as a whole, so each column mixes values that together
// decide its type, width and decimals.
TEST_F(DelimitedTextTest, TypesFieldsFromTheirValues) {
  const std::string path = Write("types.csv",
                                 "num,code,empty,text,blanks,dot\n"
                                 " 1.5 ,x,,Yes,  7,5.\n"
                                 "-2,10,,,7,.5\n"
                                 "+.25,,,No,7 ,3\n"
                                 "10.125,7,,Maybe,,4\n");
  auto table = readers::ReadDelimitedText(path, nullptr, nullptr);
  struct Expected {
    char type;
    int width;
    int decimals;
  };
  // One entry per column, in header order. For num, "10.125" sets both the width 6 and the 3
  // decimals, and the blanks around "1.5" do not count. A column with nothing but empty values
  // becomes character of width 1. In dot, "5." has no digit after its point and keeps the column
  // character, whereas "+.25" in num shows that a missing digit before the point is accepted.
  const Expected expected[] = {{'N', 6, 3}, {'C', 2, 0}, {'C', 1, 0}, {'C', 5, 0}, {'N', 1, 0}, {'C', 2, 0}};
  for (int col = 0; col < table->FieldCount(); ++col) {
    SCOPED_TRACE(table->Field(col).Name);
    EXPECT_EQ(table->Field(col).Type, expected[col].type);
    EXPECT_EQ(table->Field(col).Width, expected[col].width);
    EXPECT_EQ(table->Field(col).Decimals, expected[col].decimals);
  }
  // Numbers are stored without their blanks; values that differed only in
  // them become one value, with the code of the first to appear.
  EXPECT_EQ(table->Distinct(0), (std::vector<std::string>{"1.5", "-2", "+.25", "10.125"}));
  // The column holds "  7", "7", "7 " and an empty value. Without blanks the first three are one
  // value with code 0, and the empty one, first met in row 4, gets code 1.
  EXPECT_EQ(table->Distinct(4), (std::vector<std::string>{"7", ""}));
  EXPECT_EQ(table->Code(4, 1), 0u);
  EXPECT_EQ(table->Code(4, 3), 0u);
  EXPECT_EQ(table->Code(4, 4), 1u);
  // Other fields keep their codes in first-appearance order.
  EXPECT_EQ(table->Distinct(1), (std::vector<std::string>{"x", "10", "", "7"}));
  // A column that stays character keeps its text exactly, the trailing point included.
  EXPECT_EQ(table->Value(5, 1), "5.");
}

struct RefusalCase {
  const char* what;
  std::string bytes;
  // Phrases that must each occur somewhere in the message; the rest of its wording is left free.
  std::vector<std::string> says;
};

const RefusalCase kRefusals[] = {
    {"a longer row",
     "a,b\n1,2\n1,2,3\n",
     {"row 2 (line 3 of the file) has 3 fields where the header has 2", "Nothing"}},
    {"a shorter row after a line end inside quotes",
     "a,b\n\"x\ny\",1\n2\n",
     {"row 2 (line 4 of the file) has 1 field where the header has 2"}},
    {"text after a closing quote",
     "a,b\n1,2\n\"x\"y,1\n",
     {"row 2 (line 3 of the file) has text after the closing quote"}},
    {"a quote left open",
     "a,b\n1,\"open\n2,3\n",
     {"the quoted field that starts in row 1 (line 2 of the file)", "end of the file"}},
    {"empty lines count as lines of the file, not as rows",
     "a,b\n\n1,2\n\n3\n",
     {"row 2 (line 5 of the file) has 1 field where the header has 2"}},
    {"text after a quote in the header",
     "\"a\"x,b\n1,2\n",
     {"the header (line 1 of the file) has text after"}},
    {"an empty file", "", {"it is empty"}},
    {"only a byte-order mark", "\xEF\xBB\xBF", {"it is empty"}},
    {"only empty lines", "\n\r\n\n", {"only empty lines"}},
    {"lines ended by CR alone", "a,b\r1,2\r", {"carriage return alone"}},
    {"a NUL byte", std::string("a,b\n1,\0\n", 8), {"row 1 (line 2 of the file) holds a NUL byte"}},
    {"UTF-16",
     "\xFF\xFE"
     "a\0,\0b\0",
     {"UTF-16"}},
    {"a character cp1252 lacks",
     "name,letter\nAlpha,a\nGreek,\xCE\xB1\n",
     {"row 2, field letter", "\"\xCE\xB1\" (U+03B1)",
      "which Vorn's tables cannot hold (they use the Western European character set, Windows-1252)",
      "Nothing was loaded"}},
    {"a field name cp1252 lacks", "\xCE\xB1,b\n1,2\n", {"the name of field 1", "U+03B1"}},
    {"invalid UTF-8 after a byte-order mark",
     "\xEF\xBB\xBF"
     "a\nx\xC3(\n",
     {"row 1, field a", "0xC3"}},
};

TEST_F(DelimitedTextTest, RefusesBadFilesNamingWhatIsWrong) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("bad.csv", c.bytes);
    try {
      readers::ReadDelimitedText(path, nullptr, nullptr);
      // Reached only when the reader returned normally, which for these inputs is the failure. An
      // exception of a type other than FileError is not caught here and fails the test through the
      // framework.
      ADD_FAILURE() << "read without a complaint";
    } catch (const FileError& error) {
      const std::string message = error.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with the quoted path.
      EXPECT_EQ(message.rfind("\"" + path + "\" cannot be read: ", 0), 0u) << message;
      for (const std::string& phrase : c.says) EXPECT_THAT(message, ::testing::HasSubstr(phrase));
    }
  }
}

// A file of many short rows whose quoted fields hold line ends, delimiters
// and doubled quotes, so that small blocks start inside quoted fields; a
// ragged row at the end when asked.
std::string QuotedRows(int rows, bool raggedAtEnd) {
  std::string text = "id,note,group\n";
  for (int r = 0; r < rows; ++r) {
    text += std::to_string(r % 13) + ",";
    // Five shapes in turn: line ends with a delimiter and a doubled quote, doubled quotes around a
    // comma, a plain value, a run of line ends and commas, and an empty quoted value. In the
    // second, the inner "",""  looks like the border between two fields to a block that starts in
    // the middle of it.
    switch (r % 5) {
      case 0:
        text += "\"first\nsecond,\n\"\"\n" + std::to_string(r % 7) + "\"";
        break;
      case 1:
        text += "\"a\"\",\"\"b\nc\"\"\"";
        break;
      case 2:
        text += "plain " + std::to_string(r % 3);
        break;
      case 3:
        text += "\"\n\n\n,,,\n\"";
        break;
      default:
        text += "\"\"";
    }
    // Line ends alternate between LF and CR LF, so a block border can also fall between a CR and
    // its LF.
    text += r % 2 ? ",odd\n" : ",even\r\n";
  }
  // Two fields under a header of three, placed last so that the error depends on counting the rows
  // and lines of all the blocks before it.
  if (raggedAtEnd) text += "1,2\n";
  return text;
}

TEST_F(DelimitedTextTest, BlocksStartingInsideQuotedFieldsGiveTheSameTable) {
  const std::string path = Write("quoted.csv", QuotedRows(400, false));
  // The options are the block size in bytes and the number of workers. A block of 1 GiB holds the
  // whole file, so this reading has no borders between blocks and serves as the reference.
  auto whole = readers::ReadDelimitedText(path, nullptr, nullptr, {size_t{1} << 30, 1});
  ASSERT_EQ(whole->RowCount(), 400);
  // Row 1 comes from r = 0: the doubled quote has become a single one, and the last character is 0
  // % 7. Checking two values by hand keeps the reference itself from being wrong unnoticed.
  EXPECT_EQ(whole->Value(1, 1), "first\nsecond,\n\"\n0");
  EXPECT_EQ(whole->Value(1, 2), "a\",\"b\nc\"");
  // With blocks of one byte, a border falls between any two neighbouring bytes of the file, inside
  // doubled quotes and CR LF pairs too.
  for (const size_t chunk : {1, 7, 64, 333, 4096}) {
    for (const size_t workers : {1, 4}) {
      SCOPED_TRACE("blocks of " + std::to_string(chunk) + " bytes, " + std::to_string(workers) + " workers");
      ExpectSameTable(*whole, *readers::ReadDelimitedText(path, nullptr, nullptr, {chunk, workers}));
    }
  }
}

// What reading gives: the table's names, values and codes, or the message.
std::string Outcome(const std::string& path, const DelimitedOptions& options) {
  // Turning both results into one string lets a caller compare a table with a table, or a message
  // with a message, by a single equality. Messages contain the path, so the outcomes compared must
  // come from the same file.
  try {
    auto table = readers::ReadDelimitedText(path, nullptr, nullptr, options);
    std::string shown;
    for (const std::string& name : Names(*table)) shown += name + "|";
    for (int col = 0; col < table->FieldCount(); ++col) {
      // Type and width are part of the string, so a difference in the typing of a field shows even
      // where codes and values agree.
      shown += "\n" + std::string(1, table->Field(col).Type) + std::to_string(table->Field(col).Width) + ":";
      for (int32_t row = 1; row <= table->RowCount(); ++row)
        shown += std::to_string(table->Code(col, row)) + "=" + table->Value(col, row) + "|";
    }
    return shown;
  } catch (const FileError& error) {
    return error.what();
  }
}

TEST_F(DelimitedTextTest, BlocksGiveWhatOneBlockGivesOnRandomTexts) {
  // Texts of the bytes that matter, read as one block and in blocks of a few
  // bytes: the same table or the same message. Half the texts are rows of
  // two fields, most of them well formed, the others any bytes.
  std::mt19937 random(20261221);
  // The delimiter, the quote and the line feed are listed twice to double their share among the
  // random bytes.
  const char bytes[] = {',', ',', '"', '"', '\n', '\n', '\r', 'a', 'b', '1', ' ', ';'};
  const char* const fields[] = {"a", "1", "", "\"\"", "\"q,\n\"\"\"", "\"\n\n\"", " 2 ", "a\"b"};
  // The last ending adds a third field and so makes a ragged row; it is drawn about once in 128
  // rows, the other three evenly otherwise.
  const char* const ends[] = {"\n", "\r\n", "\n\n", ",b\n"};
  int tables = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::string text = "x,y\n";
    const int length = static_cast<int>(random() % 30);
    for (int k = 0; k < length; ++k) {
      // Even trials string together random bytes, odd trials whole rows. The header "x,y" stays in
      // front in both, and a length of 0 leaves it alone in the file.
      if (trial % 2 == 0) {
        text += bytes[random() % sizeof bytes];
      } else {
        text += std::string(fields[random() % 8]) + "," + fields[random() % 8];
        text += ends[random() % 128 == 0 ? 3 : random() % 3];
      }
    }
    const std::string path = Write("random.csv", text);
    const std::string whole = Outcome(path, {size_t{1} << 30, 1});
    // Adds 1 when the outcome is a table, told by the missing phrase that the reader's refusals
    // carry.
    tables += whole.find("cannot be read") == std::string::npos;
    for (const size_t chunk : {1, 3, 8}) {
      ASSERT_EQ(Outcome(path, {chunk, 3}), whole)
          << "blocks of " << chunk << " bytes on " << ::testing::PrintToString(text);
    }
  }
  // Without this the comparisons could pass on error messages alone; more than 60 of the 200 texts
  // must have been read as tables.
  EXPECT_GT(tables, 60);
}

TEST_F(DelimitedTextTest, ErrorsInBlocksNameTheLineOfTheWholeFile) {
  const std::string text = QuotedRows(300, true);
  const std::string path = Write("ragged.csv", text);
  // The ragged row is the last line and ends with the last LF, so the number of LFs in the text is
  // its line number. A CR LF pair counts once, and LFs inside quotes count too.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  // The row as the browser counts it, however the blocks fall.
  const std::string says =
      "row 301 (line " + std::to_string(lines) + " of the file) has 2 fields where the header has 3";
  for (const size_t chunk : {size_t{1}, size_t{50}, size_t{1} << 30}) {
    SCOPED_TRACE("blocks of " + std::to_string(chunk) + " bytes");
    try {
      readers::ReadDelimitedText(path, nullptr, nullptr, {chunk, 4});
      ADD_FAILURE() << "read without a complaint";
    } catch (const FileError& error) {
      EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr(says));
    }
  }
}

TEST_F(DelimitedTextTest, ACancelStopsTheReadingThreads) {
  const std::string path = Write("cancel.csv", QuotedRows(2000, false));
  StepProgress progress;
  // Asked for before the reading starts, so the outcome does not depend on how fast the threads
  // are.
  progress.RequestStop();
  EXPECT_THROW(readers::ReadDelimitedText(path, nullptr, &progress, {256, 4}), StepCancelled);
  // A new object, since the first one already carries the request to stop. The same file and
  // options now give the full table, and the progress must end with its total reached.
  StepProgress watched;
  EXPECT_EQ(readers::ReadDelimitedText(path, nullptr, &watched, {256, 4})->RowCount(), 2000);
  EXPECT_EQ(watched.Stage(), "Reading the table");
  EXPECT_EQ(watched.Done(), watched.Total());
}

// Quotes a value only if it holds a comma, a quote, a CR or an LF, and doubles the quotes inside:
// a"b becomes "a""b". Blanks at the ends need no quotes because the reader keeps them in character
// fields.
std::string CsvValue(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

TEST_F(DelimitedTextTest, ATableReadsTheSameFromDBaseAndFromCsv) {
  // Read as delimited text directly: through ReadTableFile its first byte,
  // "C", would be taken for a dBase version byte.
  auto dbase = ReadDBaseTable(kTitanic);
  std::string text;
  for (int col = 0; col < dbase->FieldCount(); ++col)
    text += (col ? "," : "") + CsvValue(dbase->Field(col).Name);
  text += "\r\n";
  // The rows are written in table order, so values appear first in the same order in the text and
  // the codes can be compared one by one.
  for (int32_t row = 1; row <= dbase->RowCount(); ++row) {
    for (int col = 0; col < dbase->FieldCount(); ++col)
      text += (col ? "," : "") + CsvValue(dbase->Value(col, row));
    text += "\r\n";
  }
  const std::string path = Write("titanic.csv", text);
  ExpectSameTable(*dbase, *readers::ReadDelimitedText(path, nullptr, nullptr));
  // The same file again in blocks of 512 bytes with 4 workers, to set the joined blocks against
  // the dBase table as well.
  ExpectSameTable(*dbase, *readers::ReadDelimitedText(path, nullptr, nullptr, {512, 4}));
}

TEST_F(DelimitedTextTest, GuessesTheDelimiterFromTheFirstLines) {
  // Counts are taken per line and outside quotes. In the second text the semicolon stands twice
  // and the comma once on both lines, so both are consistent and the higher count decides. In the
  // fourth, only the comma after the closing quote counts, one per line as in the header. A NUL
  // character as the answer means a single column.
  const struct {
    std::string text;
    char delimiter;
  } cases[] = {
      {"a,b;c\n1,2;3\n", ','},      // both on every line: the first candidate
      {"a;b;c,d\n1;2;3,4\n", ';'},  // the most frequent
      {"a;b\nx,y;1\n", ';'},        // the comma is not on the header line
      {"a,b\n\"x,y,z\",1\n", ','},  // quoted delimiters do not count
      {"a|b|c\n1|2\n", '|'},        // none consistent: the header line's most frequent
      {"a\tb\n1\t2\n", '\t'},       //
      {"name\nx, y\n", '\0'},       // none on the header line: one column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readers::GuessDelimiter(c.text, true), c.delimiter);
  }
}

// Readings that would go wrong without a word: a header longer than the
// lines sampled for the delimiter, a tie in a .tsv file, UTF-8 spoilt by a
// cp1252 byte; compressed too, where the name and the lines are those of the
// uncompressed twin.
TEST_F(DelimitedTextTest, ReadsWideHeadersTsvTiesAndSaysWhenUtf8IsSpoilt) {
  std::string wideHeader;
  std::string wideRow;
  for (int k = 1; k <= 20000; ++k) {
    wideHeader += (k > 1 ? "," : "") + std::string("field") + std::to_string(k);
    wideRow += (k > 1 ? "," : "") + std::to_string(k % 7);
  }
  // Guards the premise of the first case: the header has to stay above 160 KiB if someone changes
  // the number or the names of the fields.
  ASSERT_GT(wideHeader.size(), size_t{160} << 10);
  // The tie files hold one tab and one comma on each line: under .csv the comma wins, under .tsv
  // the tab, whatever the case of the letters and also with .gz behind. In the spoilt files the
  // lone byte E9 makes the whole text cp1252, so the valid pair C3 A9 stays two bytes in the first
  // row. The last file has no valid UTF-8 sequence beyond ASCII, and no note is expected.
  const struct {
    const char* file;
    std::string bytes;
    int fields;
    // Left empty where the first row is not to be checked, as for the 20000 columns.
    std::vector<std::string> firstRow;
    std::string codepage;
    std::string noted;  // part of the one note, "" for none
  } cases[] = {
      {"wide.csv", wideHeader + "\n" + wideRow + "\n" + wideRow + "\n", 20000, {}, "utf-8", ""},
      {"tie.csv", "a\tb,c\n1\t2,3\n", 2, {"1\t2", "3"}, "utf-8", ""},
      {"tie.tsv", "a\tb,c\n1\t2,3\n", 2, {"1", "2,3"}, "utf-8", ""},
      {"TIE.TSV", "a\tb,c\n1\t2,3\n", 2, {"1", "2,3"}, "utf-8", ""},
      {"tie.tsv.gz", testing::Compress("a\tb,c\n1\t2,3\n", Compression::Gzip), 2, {"1", "2,3"}, "utf-8", ""},
      {"spoilt.csv",
       "name,town\nJos\xC3\xA9,K\xC3\xB6ln\nAnn,Lyon\nRen\xE9,Oslo\n",
       2,
       {"Jos\xC3\xA9", "K\xC3\xB6ln"},
       "cp1252",
       "line 4 of the file has bytes that are no UTF-8, so the whole file was read as cp1252"},
      {"spoilt.csv.zst",
       testing::Compress("name,town\nJos\xC3\xA9,K\xC3\xB6ln\nRen\xE9,Oslo\n", Compression::Zstd),
       2,
       {"Jos\xC3\xA9", "K\xC3\xB6ln"},
       "cp1252",
       "line 3 of the file has bytes that are no UTF-8"},
      {"plain.csv", "name\nRen\xE9\n", 1, {"Ren\xE9"}, "cp1252", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> notes;
    const auto table = readers::ReadDelimitedText(Write(c.file, c.bytes), &notes, nullptr);
    EXPECT_EQ(table->FieldCount(), c.fields);
    ASSERT_GE(table->RowCount(), 1);
    if (!c.firstRow.empty()) EXPECT_EQ(Rows(*table)[0], c.firstRow);
    EXPECT_EQ(table->Origin().codepage, c.codepage);
    if (c.noted.empty()) {
      EXPECT_TRUE(notes.empty());
    } else {
      // Fatal, because the next line takes the first note and there must be one.
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_THAT(notes[0], ::testing::HasSubstr(c.noted));
    }
  }
}

TEST_F(DelimitedTextTest, FilesOfOtherNamesAreTakenForTablesOnlyWhenTheyLookLikeOne) {
  const std::string readme = ReadBytes(kReadme);
  // An unreadable or empty readme would make the checks below pass or fail for the wrong reason.
  ASSERT_FALSE(readme.empty());
  EXPECT_FALSE(readers::LooksLikeDelimitedText(readme.substr(0, 4096)));
  EXPECT_FALSE(readers::LooksLikeDelimitedText("# Notes\n\nSome prose, with a comma; and more.\n"));
  EXPECT_FALSE(readers::LooksLikeDelimitedText(std::string("a,b\n1,\0\n", 8)));
  EXPECT_FALSE(readers::LooksLikeDelimitedText("one sentence, with a comma\n"));
  EXPECT_TRUE(readers::LooksLikeDelimitedText("a,b\n1,2\n3,4\n"));
  EXPECT_TRUE(
      readers::LooksLikeDelimitedText("\xEF\xBB\xBF"
                                      "a;b;c\r\n1;2;3"));
  // A single column has no delimiter to go by, yet short lines of one word each are taken for a
  // table, while the single sentence with a comma above is not.
  EXPECT_TRUE(readers::LooksLikeDelimitedText("colour\nred\nblue\n"));

  // The extension says nothing here, so ReadTableFile has to choose the delimited reader from the
  // contents; the readme's text under another name must be refused in the same way.
  const std::string table = Write("export.dat", "a|b\n1|2\n");
  EXPECT_EQ(ReadTableFile(table)->Origin().reader, "delimited");
  const std::string notes = Write("notes.md", readme);
  EXPECT_THROW(ReadTableFile(notes), FileError);
}

}  // namespace
}  // namespace vorn
