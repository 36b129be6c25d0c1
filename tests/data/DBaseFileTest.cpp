/*
 * Tests reading, creating and appending to dBase tables, with the example tables, tables made
 * through CreateDBaseTable and DBaseAppender, and files built byte by byte. For the last kind a
 * RawTable describes the file, DbfBytes lays it out, and the test writes it below dir_ and reads
 * it back. Tables are compared by value, by distinct list and code, or by the notes and messages
 * they cause. The tests on many threads take a read on one thread as their reference. In a table
 * that was read, rows count from 1 and columns from 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The example tables are just read from here; tests that need damaged or renamed ones work on
// copies.
const std::string kTitanic = std::string(VORN_EXAMPLES_DIR) + "/titanic.dbf";
const std::string kHairEye = std::string(VORN_EXAMPLES_DIR) + "/haireye.dbf";

class DBaseFileTest : public TempDirTest {};

// Builds the field list that CreateDBaseTable takes: element 0 carries the number of fields, and
// the definitions follow from element 1. The list is taken by value so that its elements can be
// moved out.
TCampos Fields(std::vector<TCampo> definitions) {
  TCampos fields(1);
  fields[0].Number = static_cast<int32_t>(definitions.size());
  for (TCampo& d : definitions) fields.push_back(std::move(d));
  return fields;
}

// Tallies a column over its rows. The map sorts by value, so a comparison does not depend on the
// order in which values appear in the file.
std::map<std::string, int> Counts(const WorkTable& table, int col) {
  std::map<std::string, int> counts;
  for (int32_t row = 1; row <= table.RowCount(); ++row) ++counts[table.Value(col, row)];
  return counts;
}

// One rule for every field name written: valid characters, ten at most,
// unique without regard to case as dBase programs compare them.
TEST(DBaseFieldName, MakesValidNamesUniqueWithoutRegardToCase) {
  // The names in taken are in upper case, the form in which DBaseFieldName compares and records
  // them. The fallback replaces a wanted name that is empty.
  struct Case {
    std::vector<std::string> taken;
    std::string wanted;
    std::string name;
    std::string fallback = "F7";
  };
  // A number goes behind a short name but replaces the end of a full one: COLUMNNAME has ten
  // characters, so its second use becomes COLUMNNAM2. Numbers start at 2 and skip those in use, so
  // with SEX and SEX2 taken, Sex becomes Sex3. A fallback is numbered in the same way.
  const Case cases[] = {
      {{}, "SEX", "SEX"},
      {{}, "x-1 y", "x_1_y"},
      {{}, "COLUMNNAME_LONG", "COLUMNNAME"},
      {{"COLUMNNAME"}, "COLUMNNAME_LONG", "COLUMNNAM2"},
      {{"SEX"}, "sex", "sex2"},  // case folded: "sex" is taken by "SEX"
      {{"SEX", "SEX2"}, "Sex", "Sex3"},
      {{"NOMFILAS"}, "NomFilas", "NomFilas2"},
      {{}, "", "F7"},
      {{"F"}, "", "F2", "F"},
  };
  for (const Case& c : cases) {
    // A copy, because the call appends the chosen name to the list.
    std::vector<std::string> taken = c.taken;
    EXPECT_EQ(DBaseFieldName(c.wanted, taken, c.fallback), c.name) << c.wanted;
    // The name is returned in its own case but recorded in upper case, which is what lets the next
    // call find a clash such as "sex" with "SEX".
    EXPECT_EQ(taken.back(), [&] {
      std::string upper = c.name;
      // toupper is undefined for negative values, so the character goes through unsigned char
      // first.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return upper;
    }());
  }
}

TEST_F(DBaseFileTest, ReadsTheExampleTablesWhole) {
  auto titanic = ReadDBaseTable(kTitanic);
  ASSERT_EQ(titanic->RowCount(), 2201);
  std::vector<std::string> names;
  FieldNamesToList(*titanic, names);
  EXPECT_EQ(names, (std::vector<std::string>{"CLASS", "SEX", "AGE", "SURVIVED"}));
  EXPECT_EQ(titanic->Field(3).Type, 'C');
  EXPECT_EQ(titanic->Field(3).Width, 8);
  EXPECT_EQ(titanic->Value(0, 1), "3rd");
  EXPECT_EQ(titanic->Value(3, 1), "No");
  EXPECT_EQ(titanic->Value(0, 2201), "Crew");
  EXPECT_EQ(titanic->Value(1, 2201), "Female");
  // Distinct values come in the order in which the file first shows them, not sorted: row 1 holds
  // "3rd".
  EXPECT_EQ(titanic->Distinct(0), (std::vector<std::string>{"3rd", "1st", "2nd", "Crew"}));
  // The counts add up to the 2201 records, 1490 + 711 here and 2092 + 109 below, so no row may be
  // lost or read as another value.
  EXPECT_EQ(Counts(*titanic, 3), (std::map<std::string, int>{{"No", 1490}, {"Yes", 711}}));
  EXPECT_EQ(Counts(*titanic, 2), (std::map<std::string, int>{{"Adult", 2092}, {"Child", 109}}));

  auto hairEye = ReadDBaseTable(kHairEye);
  ASSERT_EQ(hairEye->RowCount(), 592);
  ASSERT_EQ(hairEye->FieldCount(), 3);
  EXPECT_EQ(hairEye->Field(1).Name, "EYE");
  EXPECT_EQ(Counts(*hairEye, 0),
            (std::map<std::string, int>{{"Black", 108}, {"Blond", 127}, {"Brown", 286}, {"Red", 71}}));
  EXPECT_EQ(Counts(*hairEye, 2), (std::map<std::string, int>{{"Female", 313}, {"Male", 279}}));
}

// A compressed table, named for its compression or not, in one member or
// two, reads as its uncompressed twin, alone and through Read Data.
TEST_F(DBaseFileTest, CompressedTablesReadAsTheirTwins) {
  const auto plain = ReadDBaseTable(kTitanic);
  const std::string bytes = ReadBytes(kTitanic);
  for (const CompressionKind& kind : CompressionKinds()) {
    // Without the suffix the compressed bytes sit under a plain .dbf name, so the reader has to
    // recognise the compression from the content.
    for (const bool named : {true, false}) {
      // With three members the cuts fall wherever the division puts them, not between records, so
      // a reader that stops after the first member, or treats each one as a table, fails here.
      for (const size_t members : {size_t{1}, size_t{3}}) {
        const std::string path = PathOf(named ? std::string("titanic.dbf.") + kind.suffix : "titanic.dbf");
        SCOPED_TRACE(path + ", " + std::to_string(members) + " member(s)");
        WriteBytes(path, testing::Compress(bytes, kind.compression, members));
        // Both reads are done before the loop body runs, one through the dBase reader and one
        // through the general entry that has to pick the reader itself.
        for (const auto& table : {ReadDBaseTable(path), ReadTableFile(path)}) {
          ASSERT_EQ(table->RowCount(), plain->RowCount());
          ASSERT_EQ(table->FieldCount(), plain->FieldCount());
          for (int col = 0; col < plain->FieldCount(); ++col) {
            // The lists are compared before the codes because a code stands for a value through
            // its column's list; equal codes mean equal values only if the lists agree.
            EXPECT_EQ(table->Distinct(col), plain->Distinct(col));
            for (int32_t row = 1; row <= plain->RowCount(); ++row)
              ASSERT_EQ(table->Code(col, row), plain->Code(col, row)) << "row " << row;
          }
          EXPECT_EQ(table->Origin().reader, "dbase");
        }
        // The path without a suffix is the same for every kind, so each pass clears its file away.
        fs::remove(path);
      }
    }
  }
}

TEST_F(DBaseFileTest, RoundTripsCharacterAndRealFields) {
  // An "R" field gets its own width and decimals, so the 0 given here is not used: it reads back
  // as 'N' with width 20 and 6 decimals. The lower-case "r" makes a text field, which does need
  // its width.
  CreateDBaseTable(4,
                   Fields({{0, "NAME", "C", 8}, {0, "VAL", "R", 0}, {0, "NOTE", "C", 3}, {0, "LOW", "r", 5}}),
                   dir_.string(), "round.dbf");
  {
    DBaseAppender appender(PathOf("round.dbf"));
    appender.AppendRow({"Ana", "1.5", "\xE9t\xE9", "x"});
    appender.AppendRow({"", "", "abcdef", ""});        // empty values; text cut to the width
    appender.AppendRow({"  lead", "-2", "a ", "12"});  // leading blanks are kept
    // With six decimals this number would take 18 + 1 + 6 = 25 characters. It is written with an
    // exponent instead, and 1.23456789012346e+17 fills the 20 characters exactly.
    appender.AppendRow({"big", "123456789012345678", "", ""});
    // A decimal comma and a row with too few values are both refused, and neither may leave a
    // record behind: the table must hold four rows afterwards.
    EXPECT_THROW(appender.AppendRow({"bad", "1,5", "", ""}), VornError);
    EXPECT_THROW(appender.AppendRow({"short"}), VornError);
    // The table is closed before it is read back, so that its rows and record count are in the
    // file.
    appender.Close();
  }
  auto table = ReadDBaseTable(PathOf("round.dbf"));
  ASSERT_EQ(table->RowCount(), 4);
  ASSERT_EQ(table->FieldCount(), 4);
  EXPECT_EQ(table->Field(1).Type, 'N');
  EXPECT_EQ(table->Field(1).Width, 20);
  EXPECT_EQ(table->Field(1).Decimals, 6);
  EXPECT_EQ(table->Field(3).Type, 'C');  // only "R" selects a numeric field
  EXPECT_EQ(table->Field(3).Width, 5);
  // The blank at the end of "a " is gone because it cannot be told from the padding of a text
  // field, while blanks in front are content. Empty texts and empty numbers both come back empty.
  const std::vector<std::vector<std::string>> expected = {
      {"Ana", "1.500000", "\xE9t\xE9", "x"},
      {"", "", "abc", ""},
      {"  lead", "-2.000000", "a", "12"},
      {"big", "1.23456789012346e+17", "", ""},
  };
  for (int32_t row = 1; row <= 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(table->Value(col, row), expected[static_cast<size_t>(row - 1)][static_cast<size_t>(col)])
          << "row " << row << ", column " << col;
    }
  }
}

TEST_F(DBaseFileTest, CreatesAnEmptyTableAndReplacesAnExistingOne) {
  // This directory ends in a slash and the next one does not; both must lead to the same file.
  CreateDBaseTable(2, Fields({{0, "A", "C", 4}, {0, "B", "R", 0}}), dir_.string() + "/", "t.dbf");
  // The appender is a temporary, destroyed at the end of this statement, so the file is no longer
  // open when it is replaced. The row is there to show that replacing drops old records as well as
  // old fields.
  DBaseAppender(PathOf("t.dbf")).AppendRow({"x", "1"});
  CreateDBaseTable(1, Fields({{0, "ONLY", "C", 2}}), dir_.string(), "t.dbf");
  auto table = ReadDBaseTable(PathOf("t.dbf"));
  EXPECT_EQ(table->RowCount(), 0);
  ASSERT_EQ(table->FieldCount(), 1);
  EXPECT_EQ(table->Field(0).Name, "ONLY");

  // An absolute table name keeps its own directory.
  CreateDBaseTable(1, Fields({{0, "Z", "C", 1}}), "/nonexistent-dir", PathOf("abs.dbf"));
  EXPECT_EQ(ReadDBaseTable(PathOf("abs.dbf"))->FieldCount(), 1);
}

TEST_F(DBaseFileTest, CreateFailuresNameTheFile) {
  // The first case fails for its directory, the second for a text field of width 0 in a directory
  // that exists.
  const struct {
    TCampos fields;
    std::string directory;
  } cases[] = {
      {Fields({{0, "A", "C", 4}}), (dir_ / "missing" / "deeper").string()},
      {Fields({{0, "A", "C", 0}}), dir_.string()},
  };
  for (const auto& c : cases) {
    // Element 0 is no field, so the count is one less than the size.
    const int32_t count = static_cast<int32_t>(c.fields.size() - 1);
    try {
      CreateDBaseTable(count, c.fields, c.directory, "bad.dbf");
      ADD_FAILURE() << "no error for a table in " << c.directory;
    } catch (const VornError& e) {
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("bad.dbf"));
    }
  }
}

// Names are cut to the ten bytes dBase holds; one that is then empty or equal
// to an earlier one gets a number, so that no field is lost.
TEST_F(DBaseFileTest, CreateCutsLongNamesAndKeepsThemApart) {
  // LONGNAME_01 and LONGNAME_02 are both cut to LONGNAME_0. The second gets the number 2 in place
  // of its last character, giving LONGNAME_2. The empty name is called after its position, F3. The
  // fourth is cut to LONGNAME_0 too, finds 2 in use and takes 3; the digit does not come from its
  // own ending.
  CreateDBaseTable(4,
                   Fields({{0, "LONGNAME_01", "C", 3},
                           {0, "LONGNAME_02", "C", 3},
                           {0, "", "C", 3},
                           {0, "LONGNAME_03", "C", 3}}),
                   dir_.string(), "names.dbf");
  const auto table = ReadDBaseTable(PathOf("names.dbf"));
  std::vector<std::string> names;
  FieldNamesToList(*table, names);
  EXPECT_EQ(names, (std::vector<std::string>{"LONGNAME_0", "LONGNAME_2", "F3", "LONGNAME_3"}));
}

// A directory that is not there must not end up as part of a file name in the
// working directory. The test runs in its own directory to see what is made.
TEST_F(DBaseFileTest, CreateRefusesADirectoryThatDoesNotExist) {
  const fs::path previous = fs::current_path();
  // A backslash is an ordinary character in a POSIX file name, so a Windows directory joined to a
  // table name would quietly make one oddly named file here.
  fs::current_path(dir_);
  // The cases cover a directory given apart, one that is part of the table name, and both at once,
  // where the table name's own directory counts and the other is not mentioned.
  const struct {
    std::string directory;
    std::string tableName;
    std::string error;
  } cases[] = {
      {"c:\\Kestrum\\BDD\\", "TC_x.DBF",
       "The directory \"c:\\Kestrum\\BDD\\\" does not exist: the table TC_x.DBF cannot be created there."},
      {"", PathOf("gone") + "/abs.dbf",
       "The directory \"" + PathOf("gone") +
           "/\" does not exist: the table abs.dbf cannot be created there."},
      {"c:\\Kestrum\\BDD\\", "c:\\Other\\TC_y.DBF",
       "The directory \"c:\\Other\\\" does not exist: the table TC_y.DBF cannot be created there."},
  };
  for (const auto& c : cases) {
    try {
      CreateDBaseTable(1, Fields({{0, "A", "C", 4}}), c.directory, c.tableName);
      ADD_FAILURE() << "no error for " << c.directory << " and " << c.tableName;
    } catch (const VornError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_));
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  fs::current_path(previous);
}

// Paths are shown as the user wrote them (UTF-8 here), whatever cp1252 holds.
TEST_F(DBaseFileTest, MessagesShowPathsAsTheUserWroteThem) {
  // The accented letters of the first name exist in cp1252; the Cyrillic ones of the second do
  // not, so a path sent through that code page would lose them.
  for (const std::string name : {"Bad-\xC3\xA7\xC3\xA3o.dbf",
                                 "\xD0\xBD\xD0\xB5\xD1\x82_\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0.dbf"}) {
    try {
      ReadDBaseTable(PathOf(name));
      ADD_FAILURE() << "no error for a missing file";
    } catch (const FileError& e) {
      const std::string message = e.what();
      EXPECT_THAT(message, ::testing::HasSubstr(name + "\" cannot be opened"));
      EXPECT_EQ(message.find('?'), std::string::npos) << message;
    }
    // The same names must also work for creating, appending and reading, not just in messages.
    CreateDBaseTable(1, Fields({{0, "A", "C", 4}}), dir_.string(), name);
    DBaseAppender(PathOf(name)).AppendRow({"x"});
    EXPECT_EQ(ReadDBaseTable(PathOf(name))->Value(0, 1), "x");
  }
}

TEST_F(DBaseFileTest, ReadsExactlyTheChosenFileWhateverItsExtension) {
  // The two tables differ in size, so a reader that swaps the extension for .dbf, as shapelib's
  // own open call does, would show 592 rows here instead of 2201.
  fs::copy_file(kTitanic, PathOf("x.txt"));
  fs::copy_file(kHairEye, PathOf("x.dbf"));
  auto table = ReadDBaseTable(PathOf("x.txt"));
  EXPECT_EQ(table->RowCount(), 2201);
  EXPECT_EQ(table->Field(0).Name, "CLASS");
  fs::copy_file(kHairEye, PathOf("noext"));
  EXPECT_EQ(ReadDBaseTable(PathOf("noext"))->RowCount(), 592);
}

TEST_F(DBaseFileTest, ReadsOtherFieldTypesInTheirTextForms) {
  const std::string path = PathOf("types.dbf");
  // Made with shapelib directly, because the test needs date, logical and memo fields with exact
  // content.
  DBFHandle dbf = DBFCreate(path.c_str());
  ASSERT_NE(dbf, nullptr);
  DBFAddNativeFieldType(dbf, "N", 'N', 8, 2);
  DBFAddNativeFieldType(dbf, "D", 'D', 8, 0);
  DBFAddNativeFieldType(dbf, "L", 'L', 1, 0);
  DBFAddNativeFieldType(dbf, "M", 'M', 10, 0);
  // Each text fills its field exactly: 8, 8, 1 and 10 characters.
  const char* rows[][4] = {
      {"   12.50", "20240131", "y", "12        "},
      {"        ", "        ", "n", "          "},
      {" -3     ", "19991231", "?", " 7        "},
      {"1.5e3   ", "2024    ", "T", "          "},
  };
  for (int r = 0; r < 4; ++r) {
    // Writes the bytes without formatting them, so that forms such as 1.5e3 or a date with the
    // year alone reach the file.
    for (int f = 0; f < 4; ++f) DBFWriteAttributeDirectly(dbf, r, f, const_cast<char*>(rows[r][f]));
  }
  DBFClose(dbf);

  auto table = ReadDBaseTable(path);
  ASSERT_EQ(table->RowCount(), 4);
  EXPECT_EQ(table->Field(0).Decimals, 2);
  EXPECT_FALSE(table->IsCharacterField(1));
  // Numbers lose their padding but keep their spelling. A complete date gets dashes, while "2024"
  // stays as it is. The logical letters y and T both become T, and a question mark means missing.
  const std::vector<std::vector<std::string>> expected = {
      {"12.50", "2024-01-31", "T", ""},  // no memo file: no texts, and never block numbers
      {"", "", "F", ""},
      {"-3", "1999-12-31", "", ""},
      {"1.5e3", "2024", "T", ""},
  };
  for (int32_t row = 1; row <= 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(table->Value(col, row), expected[static_cast<size_t>(row - 1)][static_cast<size_t>(col)])
          << "row " << row << ", column " << col;
    }
  }
}

TEST_F(DBaseFileTest, LeavesDeletedRecordsOut) {
  CreateDBaseTable(1, Fields({{0, "K", "C", 3}}), dir_.string(), "del.dbf");
  {
    // The appender's scope ends before the file is opened again below to mark records.
    DBaseAppender appender(PathOf("del.dbf"));
    for (const char* k : {"a", "b", "c", "d"}) appender.AppendRow({k});
  }
  DBFHandle dbf = DBFOpen(PathOf("del.dbf").c_str(), "rb+");
  ASSERT_NE(dbf, nullptr);
  // shapelib counts records from 0, so 1 and 3 are the rows "b" and "d".
  DBFMarkRecordDeleted(dbf, 1, 1);
  DBFMarkRecordDeleted(dbf, 3, 1);
  DBFClose(dbf);
  // The remaining rows are numbered without gaps, which makes "c" row 2, and values that occur in
  // deleted records alone stay out of the distinct list.
  auto table = ReadDBaseTable(PathOf("del.dbf"));
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->Value(0, 1), "a");
  EXPECT_EQ(table->Value(0, 2), "c");
  EXPECT_EQ(table->Distinct(0), (std::vector<std::string>{"a", "c"}));
}

// Byte offsets in titanic.dbf: 32-byte file header, four field descriptors,
// terminator at 160, header length 161, records of 25 bytes.
TEST_F(DBaseFileTest, BadFilesThrowNamingTheFileAndTheFault) {
  const std::string titanic = ReadBytes(kTitanic);
  // Returns the table with one byte changed; at() throws if the offset lies outside it.
  auto patched = [&titanic](size_t at, char byte) {
    std::string bytes = titanic;
    bytes.at(at) = byte;
    return bytes;
  };
  // The cut table keeps 100 whole records and 10 bytes of the next, so the message must give both
  // the declared 2201 and the 100 found. Byte 0 is the version and byte 10 the low byte of the
  // record length, 25 in the sound file. Byte 161 + 25 · 7 is the deletion flag of the eighth
  // record, since messages count records from 1.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<const char*> said;  // parts of the message
  } cases[] = {
      {"cut.dbf", titanic.substr(0, 161 + 25 * 100 + 10), {"truncated", "2201", "100"}},
      {"version.dbf", patched(0, 'A'), {"not a dBase table", "0x41"}},
      {"reclen.dbf", patched(10, 20), {"damaged", "record length 20"}},
      {"noterm.dbf", patched(160, 'X'), {"not a dBase table", "terminator"}},
      {"flag.dbf", patched(161 + 25 * 7, 'X'), {"damaged", "record 8"}},
      {"text.dbf",
       "CLASS,SEX,AGE,SURVIVED\n1st,Male,Adult,Yes\n2nd,Female,Child,No\n",
       {"not a dBase table"}},
      {"tiny.dbf", "\x03\x01", {"not a dBase table"}},
  };
  for (const auto& c : cases) {
    const std::string path = PathOf(c.name);
    WriteBytes(path, c.bytes);
    try {
      ReadDBaseTable(path);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const VornError& e) {
      const std::string message = e.what();
      EXPECT_THAT(message, ::testing::HasSubstr(path));
      for (const char* part : c.said) EXPECT_THAT(message, ::testing::HasSubstr(part));
    }
  }
  // A directory is a path that exists but is no table, so it has to be refused by name as well.
  for (const std::string& path : {PathOf("missing.dbf"), dir_.string()}) {
    try {
      ReadDBaseTable(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const VornError& e) {
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(path));
    }
  }
  try {
    // For a missing file the message must also give the system's reason.
    ReadDBaseTable(PathOf("missing.dbf"));
  } catch (const VornError& e) {
    EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("No such file"));
  }
}

// --- hostile and unusual files, made byte by byte -----------------------------

struct RawField {
  std::string name;
  char type;
  int width;
  int decimals = 0;
};

// A description of a file that may contradict itself: setting declared or recordLength writes that
// number into the header in place of the true one.
struct RawTable {
  unsigned char version = 0x03;
  std::vector<RawField> fields;
  std::vector<std::string> records;  // each without its deletion flag
  int declared = -1;                 // record count in the header; -1: as many as there are
  int recordLength = -1;             // -1: the flag and the fields
};

// Gives the low bytes of the value, lowest first, whatever the byte order of the machine. Le(161,
// 2) is A1 00, and a negative number cast to unsigned keeps its two's complement form: -42 in four
// bytes is D6 FF FF FF.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  return out;
}

// The same bytes, highest first: Be(64, 2) is 00 40.
std::string Be(uint64_t value, int bytes) {
  std::string out = Le(value, bytes);
  return {out.rbegin(), out.rend()};
}

// Lays out a 32-byte file header, 32 bytes for each field, the terminator, the records with their
// flags, and the end mark. It checks nothing, so that it can also build files that a reader must
// refuse.
std::string DbfBytes(const RawTable& t) {
  // Starts at 1 for the deletion flag in front of each record.
  int length = 1;
  for (const RawField& f : t.fields) length += f.width;
  if (t.recordLength >= 0) length = t.recordLength;
  const size_t headerLength = 32 + 32 * t.fields.size() + 1;
  std::string out;
  out.push_back(static_cast<char>(t.version));
  out += std::string("\x7C\x01\x01", 3);
  out += Le(static_cast<uint64_t>(t.declared >= 0 ? t.declared : static_cast<int>(t.records.size())), 4);
  // The header length and the record length take two bytes each, and 20 zero bytes fill the file
  // header up to 32.
  out += Le(headerLength, 2) + Le(static_cast<uint64_t>(length), 2) + std::string(20, '\0');
  for (const RawField& f : t.fields) {
    std::string d(32, '\0');
    // Replaces the first zero bytes without changing the length of 32. A name may have ten bytes
    // at most, so that a zero still stands between it and the type at offset 11.
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.width & 0xFF);
    // A text field has no decimals, so this byte holds the high part of its width: 300 is 0x012C,
    // stored as 2C in byte 16 and 01 here.
    d[17] = static_cast<char>(f.type == 'C' ? f.width >> 8 : f.decimals);
    out += d;
  }
  out.push_back('\x0D');
  for (const std::string& r : t.records) {
    // The blank in front marks a record that is not deleted.
    std::string record = " " + r;
    // Short records are filled with blanks and long ones cut, so that the records lie at the
    // distance the header gives, even when that length is a wrong one.
    record.resize(static_cast<size_t>(length), ' ');
    out += record;
  }
  out.push_back('\x1A');
  return out;
}

std::string Double(double value) {
  // Copying the bits through memcpy is the defined way to get at them, and Le then fixes the byte
  // order.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Le(bits, 8);
}

// A FoxPro date-time: Julian day number and milliseconds since midnight.
std::string DateTime(uint32_t julian, uint32_t millis) { return Le(julian, 4) + Le(millis, 4); }

// dBase III memo file: a header block, then texts of 512-byte blocks ending in 0x1A.
std::string DbtBytes(const std::vector<std::string>& texts) {
  // The header names the next free block. Block 0 is the header itself, so the first text is block
  // 1, and two texts make 3 the next free one.
  std::string out = Le(1 + texts.size(), 4);
  out.resize(512, '\0');
  for (const std::string& text : texts) {
    std::string block = text + "\x1A\x1A";
    // Each text gets exactly one block, so it must stay within 510 bytes beside its two end marks;
    // a longer one would be cut.
    block.resize(512, '\0');
    out += block;
  }
  return out;
}

// FoxPro memo file of 64-byte blocks: big-endian block size in the header,
// each text after its type and big-endian length, the first at block 8.
std::string FptBytes(const std::vector<std::string>& texts) {
  std::string out = Be(0, 4) + std::string(2, '\0') + Be(64, 2);
  // Padding the header to 512 bytes is what puts the first text at block 512 / 64 = 8.
  out.resize(512, '\0');
  for (const std::string& text : texts) {
    std::string block = Be(1, 4) + Be(text.size(), 4) + text;
    // Rounds up to whole blocks: "first text" takes 8 + 10 = 18 bytes and so one block of 64,
    // which makes the next text block 9.
    block.resize((block.size() + 63) / 64 * 64, '\0');
    out += block;
  }
  return out;
}

// 300 characters, more than one byte can count; the different last one shows whether the end of
// the field was reached.
const std::string kWide = std::string(299, 'w') + "!";

// One file and what reading it must give. An empty noted list is a demand too: such a file may
// cause no notes at all. When fails is set, rows is not looked at.
struct HostileCase {
  const char* name;
  RawTable table;
  std::string memoName;  // beside the table, when not empty
  std::string memoBytes;
  std::vector<std::vector<std::string>> rows;  // what Read Data must give
  std::vector<const char*> noted;              // parts of the notes, or of the error when failed
  bool fails = false;
};

std::vector<HostileCase> HostileCases() {
  // A record is two characters of ID and a block number set to the right in ten. The third record
  // has a blank number, which means no text. In the case that runs past the end, the file has
  // block 1 but not the block 2 that record 2 asks for.
  const std::vector<RawField> memoFields = {{"ID", 'C', 2}, {"NOTE", 'M', 10}};
  const std::vector<std::string> memoRecords = {"a          1", "b          2", "c           "};
  const std::vector<std::vector<std::string>> memoTexts = {{"a", "first text"}, {"b", "second"}, {"c", ""}};
  // In the binary case a Y field counts ten-thousandths, so 123456 reads 12.3456 and -5 reads
  // -0.0005. 47109000 milliseconds are 13:05:09. Blanks in a binary field mean missing, and an '@'
  // value that is no date-time comes back as its bytes in hex. Impossible dates such as 20230229
  // keep their digits, and zeros mean missing. Fields of 1 + 5 + 5 = 11 bytes cannot lie in a
  // record of 8, but a record longer than its fields is read.
  return {
      // A number too wide for its field is written as asterisks: missing,
      // counted per field in one note.
      {"asterisks.dbf",
       {0x03, {{"N", 'N', 5}, {"M", 'N', 4, 1}}, {"   12 1.5", "*********", "    7****", "     ** "}},
       "",
       "",
       {{"12", "1.5"}, {"", ""}, {"7", ""}, {"", ""}},
       {"holds 4 numbers written as asterisks", "N (1), M (3)", "read as missing values"}},
      {"nul-padding.dbf",
       {0x03,
        {{"K", 'C', 5}},
        {std::string("ab\0\0\0", 5), "ab", std::string(5, '\0'), std::string("a\0b", 3)}},
       "",
       "",
       {{"ab"}, {"ab"}, {""}, {std::string("a\0b", 3)}},
       {}},
      {"binary-types.dbf",
       {0x30,
        {{"I", 'I', 4},
         {"B", 'B', 8, 4},
         {"Y", 'Y', 8, 4},
         {"T", 'T', 8},
         {"A", '+', 4},
         {"O", 'O', 8},
         {"S", '@', 8}},
        {Le(static_cast<uint32_t>(-42), 4) + Double(0.1) + Le(123456, 8) + DateTime(2460311, 47109000) +
             Le(7, 4) + Double(-2.5e-300) + DateTime(2451545, 0),
         Le(0, 4) + Double(0) + Le(static_cast<uint64_t>(-5), 8) + DateTime(0, 0) + Le(8, 4) + Double(1e21) +
             DateTime(99, 5),
         std::string(44, ' ')}},
       "",
       "",
       {{"-42", "0.1", "12.3456", "2024-01-01 13:05:09", "7", "-2.5e-300", "2000-01-01 00:00:00"},
        {"0", "0", "-0.0005", "", "8", "1e+21", "0x6300000005000000"},
        {"", "", "", "", "", "", ""}},
       {}},
      {"memo-dbt.dbf",
       {0x83, memoFields, memoRecords},
       "memo-dbt.dbt",
       DbtBytes({"first text", "second"}),
       memoTexts,
       {}},
      {"memo-fpt.dbf",
       {0x30, {{"ID", 'C', 2}, {"NOTE", 'M', 4}}, {"a " + Le(8, 4), "b " + Le(9, 4), "c " + Le(0, 4)}},
       "memo-fpt.FPT",
       FptBytes({"first text", "second"}),
       memoTexts,
       {}},
      {"memo-missing.dbf",
       {0x83, memoFields, memoRecords},
       "",
       "",
       {{"a", ""}, {"b", ""}, {"c", ""}},
       {"NOTE", "lost its texts", "memo-missing.dbt"}},
      {"memo-past-end.dbf",
       {0x83, memoFields, memoRecords},
       "memo-past-end.dbt",
       DbtBytes({"only one"}),
       {},
       {"NOTE", "record 2", "past the end"},
       true},
      {"wide.dbf", {0x03, {{"W", 'C', 300}, {"K", 'C', 1}}, {kWide + "k"}}, "", "", {{kWide, "k"}}, {}},
      {"widths-exceed.dbf",
       {0x03, {{"A", 'C', 5}, {"B", 'C', 5}}, {"aaaaabbbbb"}, -1, 8},
       "",
       "",
       {},
       {"damaged", "record length 8", "11 bytes"},
       true},
      {"padding-after.dbf", {0x03, {{"A", 'C', 2}}, {"xy"}, -1, 9}, "", "", {{"xy"}}, {}},
      {"dates.dbf",
       {0x03, {{"D", 'D', 8}}, {"20231399", "00000000", "        ", "20240229", "20230229", "20240131"}},
       "",
       "",
       {{"20231399"}, {""}, {""}, {"2024-02-29"}, {"20230229"}, {"2024-01-31"}},
       {}},
      {"logicals.dbf",
       {0x03, {{"L", 'L', 1}}, {"T", "y", "N", "f", "?", " ", "X", "1"}},
       "",
       "",
       {{"T"}, {"T"}, {"F"}, {"F"}, {""}, {""}, {"X"}, {"1"}},
       {}},
      {"extra-records.dbf",
       {0x03, {{"K", 'C', 1}}, {"a", "b", "c", "d"}, 2},
       "",
       "",
       {{"a"}, {"b"}},
       {"2 more complete records", "after the 2 its header declares", "left out"}},
  };
}

TEST_F(DBaseFileTest, HostileAndUnusualFilesReadAsTheyHold) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    WriteBytes(path, DbfBytes(c.table));
    if (!c.memoName.empty()) WriteBytes(PathOf(c.memoName), c.memoBytes);
    // A fresh state for each case, so that after a failure an empty WorkDataSet shows that nothing
    // was set.
    AnalysisState state;
    if (c.fails) {
      try {
        LoadWorkDataSet(state, path);
        ADD_FAILURE() << "no error";
      } catch (const FileError& e) {
        const std::string message = e.what();
        for (const char* part : c.noted) EXPECT_THAT(message, ::testing::HasSubstr(part));
      }
      EXPECT_FALSE(state.WorkDataSet);
      continue;
    }
    const std::vector<std::string> notes = LoadWorkDataSet(state, path);
    // The notes are joined because a case lists parts of the text without saying which note holds
    // them.
    std::string said;
    for (const std::string& note : notes) said += note + "\n";
    for (const char* part : c.noted) EXPECT_THAT(said, ::testing::HasSubstr(part));
    if (c.noted.empty()) {
      EXPECT_TRUE(notes.empty()) << said;
    }
    const WorkTable& table = *state.WorkDataSet;
    ASSERT_EQ(table.RowCount(), static_cast<int32_t>(c.rows.size()));
    for (int32_t row = 1; row <= table.RowCount(); ++row) {
      const auto& want = c.rows[static_cast<size_t>(row - 1)];
      ASSERT_EQ(table.FieldCount(), static_cast<int>(want.size()));
      for (int col = 0; col < table.FieldCount(); ++col) {
        EXPECT_EQ(table.Value(col, row), want[static_cast<size_t>(col)])
            << "row " << row << ", column " << col;
      }
    }
  }
  // Trailing NULs and blanks pad alike: one value, not two.
  const auto padded = ReadDBaseTable(PathOf("nul-padding.dbf"));
  // The loop above left this file in place. A NUL between two letters is content, so "a", NUL, "b"
  // stays a value of its own.
  EXPECT_EQ(padded->Distinct(0), (std::vector<std::string>{"ab", "", std::string("a\0b", 3)}));
  EXPECT_EQ(ReadDBaseTable(PathOf("wide.dbf"))->Field(0).Width, 300);
}

// Files that are no tables must be refused at once, never waited on or
// allocated for.
TEST_F(DBaseFileTest, SpecialFilesAndLyingCountsAreRefusedWithoutWaiting) {
  const std::string fifo = PathOf("pipe.dbf");
  // Opening a named pipe to read normally waits for a writer, and none ever comes here, so a
  // reader that opens before it looks at the kind of file would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A record count of 100 million on a sparse file of 20 GB that holds zeros.
  const std::string sparse = PathOf("sparse.dbf");
  // The field of 199 bytes and the flag make records of 200 bytes.
  RawTable lying{0x03, {{"A", 'C', 199}}, {}, 100000000};
  std::string header = DbfBytes(lying);
  // Without the mark the records would begin one byte late; now the zeros added below start right
  // where the first record's flag belongs.
  header.pop_back();  // the end mark
  WriteBytes(sparse, header);
  // The size agrees with the declared count, so comparing the two reveals nothing. The reader must
  // stop at the zero flag of record 1 and not set aside memory for the count first.
  ASSERT_EQ(truncate(sparse.c_str(), static_cast<off_t>(header.size() + uint64_t{200} * 100000000)), 0);
  // A memo file that is a named pipe.
  const std::string memoTable = PathOf("memo-pipe.dbf");
  // The record refers to memo block 1, so the table does need the pipe beside it.
  WriteBytes(memoTable, DbfBytes({0x83, {{"NOTE", 'M', 10}}, {"         1"}}));
  ASSERT_EQ(mkfifo(PathOf("memo-pipe.dbt").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::vector<const char*> said;
  } cases[] = {
      {fifo, {"pipe.dbf", "named pipe", "not a regular file"}},
      {memoTable, {"memo-pipe.dbt", "not a memo file", "named pipe"}},
      {"/dev/null", {"/dev/null", "character device"}},
      {sparse, {"sparse.dbf", "damaged", "record 1", "0x00"}},
  };
  for (const auto& c : cases) {
    AnalysisState state;
    // A good table is loaded first, so that each refusal can be seen to leave its 2201
    // observations in place.
    LoadWorkDataSet(state, kTitanic);
    try {
      LoadWorkDataSet(state, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const FileError& e) {
      const std::string message = e.what();
      for (const char* part : c.said) EXPECT_THAT(message, ::testing::HasSubstr(part));
    }
    EXPECT_EQ(state.NumObs, 2201);
  }
  // A code-page sidecar that is a named pipe is passed over, not waited on.
  fs::copy_file(kTitanic, PathOf("sidecar.dbf"));
  ASSERT_EQ(mkfifo(PathOf("sidecar.cpg").c_str(), 0600), 0);
  EXPECT_EQ(ReadDBaseTable(PathOf("sidecar.dbf"))->RowCount(), 2201);
}

TEST_F(DBaseFileTest, FailedLoadLeavesTheWorkingTableAsItWas) {
  AnalysisState state;
  LoadWorkDataSet(state, kTitanic);
  // Keeps the table object itself: comparing pointers later tells the same table from an equal one
  // that was loaded again.
  const std::shared_ptr<WorkTable> first = state.WorkDataSet;
  ASSERT_TRUE(first);
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.NumVars, 4);

  const std::string cut = PathOf("cut.dbf");
  // 500 bytes cannot hold the 592 records the table declares.
  WriteBytes(cut, ReadBytes(kHairEye).substr(0, 500));
  EXPECT_THROW(LoadWorkDataSet(state, cut), VornError);
  EXPECT_EQ(state.WorkDataSet, first);
  EXPECT_EQ(state.WorkDataSet->RowCount(), 2201);
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.NumVars, 4);

  // A load that succeeds does replace the table and both counts, so the checks above do not pass
  // merely because nothing ever changes.
  LoadWorkDataSet(state, kHairEye);
  EXPECT_NE(state.WorkDataSet, first);
  EXPECT_EQ(state.NumObs, 592);
  EXPECT_EQ(state.NumVars, 3);
}

TEST_F(DBaseFileTest, ForgetAtomsBeforeReadDropsOnlyTheAtomListAndObsIds) {
  AnalysisState state;
  // Each member gets some content, and the parts need not agree with each other; the test looks at
  // which of them are emptied and which survive.
  state.AtomList = std::make_shared<const TCAtomList>(TCAtomList(2));
  state.ObsIds = MakeVectI({1, 2, 3});
  state.AtomVec = TCAtoms(3);
  state.NumObs = 3;
  state.ClusterObs = MakeVectI({2});
  ForgetAtomsBeforeRead(state);
  EXPECT_EQ(state.AtomList, nullptr);
  EXPECT_EQ(CountOf(state.ObsIds), 0);
  EXPECT_EQ(state.AtomVec.size(), 3u);
  EXPECT_EQ(state.NumObs, 3);
  EXPECT_EQ(state.ClusterObs, MakeVectI({2}));
}

// --- reading on many threads -----------------------------------------------------

// A random table of every field type, with repeats, deleted records and memo
// texts, so that ranges of a few records meet values in every order.
struct RandomDbf {
  std::string bytes;
  std::string memo;
};

RandomDbf RandomTable(unsigned seed, int records, bool withMemo) {
  // The seed settles the sequence of picks and so the whole table. Adding, removing or moving a
  // pick changes every value after it.
  std::srand(seed);
  const auto pick = [](int n) { return std::rand() % n; };
  const std::vector<RawField> fields = {{"C", 'C', 3}, {"WIDE", 'C', 20}, {"N", 'N', 6, 2}, {"D", 'D', 8},
                                        {"L", 'L', 1}, {"I", 'I', 4},     {"B", 'B', 8},    {"Y", 'Y', 8},
                                        {"T", 'T', 8}, {"M", 'M', 10},    {"U", 'C', 7}};
  std::vector<std::string> texts;
  // 40 blocks hold 30 different texts, so two block numbers can lead to the same text. Values must
  // be matched by text, not by block.
  for (int k = 0; k < 40; ++k) texts.push_back("memo text " + std::to_string(k % 30));
  RawTable table{0x83, fields, {}};
  for (int r = 0; r < records; ++r) {
    std::string record;
    const int c = pick(60);
    record +=
        std::string(c < 50 ? std::string(1, static_cast<char>('a' + c % 26)) + "x" : "  ").substr(0, 2) + " ";
    std::string wide = "value " + std::to_string(pick(500));
    // The same text is padded now with NULs, now with blanks, and both must end as one value even
    // when different threads read them.
    wide.resize(20, pick(3) == 0 ? '\0' : ' ');
    record += wide;
    // pick(90) / 4.0 is at most 22.25, so the six characters and the closing zero fit.
    char number[8];
    std::snprintf(number, sizeof number, "%6.2f", pick(90) / 4.0);
    record += pick(10) == 0 ? std::string(6, ' ') : number;
    const char* dates[] = {"20240131", "19991231", "        ", "20230230", "00000000"};
    record += dates[pick(5)];
    record += "TFY?x "[pick(6)];
    record += pick(8) == 0 ? std::string(4, ' ') : Le(static_cast<uint64_t>(pick(20) - 10), 4);
    record += pick(8) == 0 ? std::string(8, ' ') : Double(pick(30) / 8.0 - 1);
    // Whole multiples of 2500 ten-thousandths, which are steps of 0.25 from -6.25 to 6.
    record += Le(static_cast<uint64_t>(static_cast<int64_t>(pick(50) - 25) * 2500), 8);
    record += pick(6) == 0 ? std::string(8, ' ') : DateTime(2460000 + pick(5), pick(3) * 1000);
    // 0 to 39 lead to blocks 1 to 40; 40 to 44 leave the number blank, for a record without a
    // text.
    const int memo = pick(45);
    std::string block = memo < 40 ? std::to_string(1 + memo) : "";
    record += std::string(10 - block.size(), ' ') + block;
    // Most rows repeat the numbers 0 to 12, but each 97th holds its own row number, so new values
    // keep turning up far into the file. This is the last field, so DbfBytes can fill it up with
    // blanks.
    record += std::to_string(r % 97 == 0 ? r : r % 13);
    table.records.push_back(record);
  }
  RandomDbf out{DbfBytes(table), withMemo ? DbtBytes(texts) : std::string()};
  // Deleted records: the flag of about one record in seven.
  int length = 1;
  for (const RawField& f : fields) length += f.width;
  // The flags are changed in the finished bytes, because a RawTable holds its records without
  // them. Record r starts at header + r · length, and its flag is the first byte.
  const size_t header = 32 + 32 * fields.size() + 1;
  for (int r = 0; r < records; ++r)
    if (pick(7) == 0) out.bytes[header + static_cast<size_t>(r) * length] = '*';
  return out;
}

// A way of dividing the records among threads: the first number is how many threads, and a larger
// second one makes longer ranges. The empty braces leave both to the defaults.
struct SharingCase {
  const char* name;
  RecordRanges ranges;
};

TEST_F(DBaseFileTest, ReadingOnManyThreadsGivesTheOneThreadTable) {
  const std::vector<SharingCase> sharings = {
      {"ranges of one record", {4, 1}},
      {"ranges of a few records on many threads", {16, 500}},
      {"uneven ranges on two threads", {2, 7777}},
      {"every core", {}},
  };
  // Without the memo file its field loses its texts and the reader says so in a note, which gives
  // the comparison of notes something to compare.
  for (const bool withMemo : {true, false}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const RandomDbf made = RandomTable(seed, 300 * static_cast<int>(seed), withMemo);
      const std::string path = PathOf("random" + std::to_string(seed) + (withMemo ? "m" : "") + ".dbf");
      WriteBytes(path, made.bytes);
      if (withMemo) WriteBytes(fs::path(path).replace_extension(".dbt").string(), made.memo);
      std::vector<std::string> oneNotes;
      // The reference read: one thread, and a range size far above the size of these files, so
      // that nothing is divided.
      const auto one = ReadDBaseTable(path, &oneNotes, nullptr, {1, size_t{1} << 30});
      ASSERT_GT(one->RowCount(), 0);
      for (const SharingCase& sharing : sharings) {
        SCOPED_TRACE(std::string(sharing.name) + ", seed " + std::to_string(seed) +
                     (withMemo ? ", memo" : ""));
        std::vector<std::string> notes;
        const auto many = ReadDBaseTable(path, &notes, nullptr, sharing.ranges);
        EXPECT_EQ(notes, oneNotes);
        ASSERT_EQ(many->RowCount(), one->RowCount());
        for (int col = 0; col < one->FieldCount(); ++col) {
          // Each range meets the values in its own order, but the joined list must have the order
          // of first appearance in the whole file. Equal lists and codes together show that the
          // ranges were renumbered correctly.
          ASSERT_EQ(many->Distinct(col), one->Distinct(col)) << "field " << one->Field(col).Name;
          for (int32_t row = 1; row <= one->RowCount(); ++row)
            ASSERT_EQ(many->Code(col, row), one->Code(col, row)) << "field " << col << " row " << row;
        }
      }
    }
  }
}

TEST_F(DBaseFileTest, ReadingOnManyThreadsReportsTheFirstFaultOfTheFile) {
  const std::vector<RawField> fields = {{"ID", 'C', 4}, {"NOTE", 'M', 10}};
  std::vector<std::string> records;
  // Four characters of ID and ten of block number make 14, or 15 with the flag. Each record starts
  // out valid and refers to the single memo text.
  for (int r = 0; r < 400; ++r) records.push_back(std::to_string(r % 10) + "   " + "         1");
  const size_t header = 32 + 32 * fields.size() + 1;
  struct Fault {
    const char* name;
    std::vector<std::pair<int, std::string>> changes;  // record, its new bytes with the flag
    const char* expected;
  };
  // The indexes count from 0 and the messages from 1, so index 120 is record 121. '!' is 0x21 and
  // '#' is 0x23. Each table has two faults far apart, of the same or of different kinds; a thread
  // may well find the later one first, but the earlier one in the file must be reported.
  const std::vector<Fault> faults = {
      {"bad flags", {{350, "#0            1"}, {120, "!0            1"}}, "record 121 starts with 0x21"},
      {"memo past the end then a bad flag", {{90, " 0          999"}, {300, "#0            1"}}, "record 91"},
      {"a bad flag then a memo past the end",
       {{210, "#0            1"}, {300, " 0          999"}},
       "record 211 starts with 0x23"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    std::string bytes = DbfBytes({0x83, fields, records});
    // Each change is 15 bytes, the length of a record, so the records after it stay where they
    // are.
    for (const auto& [record, change] : fault.changes) bytes.replace(header + 15 * record, 15, change);
    const std::string path = PathOf("faulty.dbf");
    WriteBytes(path, bytes);
    WriteBytes(PathOf("faulty.dbt"), DbtBytes({"the text"}));
    // Stays empty if nothing is thrown, and then the check for the expected part fails.
    std::string oneMessage;
    try {
      ReadDBaseTable(path, nullptr, nullptr, {1, size_t{1} << 30});
    } catch (const FileError& e) {
      oneMessage = e.what();
    }
    EXPECT_THAT(oneMessage, ::testing::HasSubstr(fault.expected));
    for (const RecordRanges ranges : {RecordRanges{8, 15}, RecordRanges{3, 450}, RecordRanges{}}) {
      try {
        ReadDBaseTable(path, nullptr, nullptr, ranges);
        ADD_FAILURE() << "read a faulty table";
      } catch (const FileError& e) {
        // The whole message must be the same, so a user sees one answer however the work was
        // divided.
        EXPECT_EQ(std::string(e.what()), oneMessage);
      }
    }
  }
}

}  // namespace
}  // namespace vorn
