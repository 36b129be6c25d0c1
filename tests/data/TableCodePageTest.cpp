// Tables whose texts are in other code pages reaching the working table as
// cp1252, and the choice of reader by a file's content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/CodePage.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"
#include "data/TableFile.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kTitanic = std::string(VORN_EXAMPLES_DIR) + "/titanic.dbf";

class CodePageTest : public TempDirTest {
 protected:
  // A table of one character field NOME holding these values byte for byte,
  // its language driver byte set to driver.
  std::string WriteTable(const std::string& name, const std::vector<std::string>& values,
                         unsigned char driver) {
    TCampos fields(2);
    fields[0].Number = 1;
    fields[1].Name = "NOME";
    fields[1].Kind = "C";
    fields[1].Width = 12;
    CreateDBaseTable(1, fields, dir_.string(), name);
    const std::string path = PathOf(name);
    {
      DBaseAppender appender(path);
      for (const std::string& value : values) appender.AppendRow({value});
      appender.Close();
    }
    std::string bytes = ReadBytes(path);
    bytes[29] = static_cast<char>(driver);
    WriteBytes(path, bytes);
    return path;
  }
};

TEST_F(CodePageTest, DBaseTablesAreReadInTheirDeclaredCodePage) {
  // "São João", "Muñoz", "ç" written in cp850.
  const std::vector<std::string> cp850 = {"S\xC6o Jo\xC6o", "Mu\xA4oz", "\x87", "S\xC6o Jo\xC6o"};
  const std::vector<std::string> cp1252 = {"S\xE3o Jo\xE3o", "Mu\xF1oz", "\xE7", "S\xE3o Jo\xE3o"};

  const auto driver = ReadTableFile(WriteTable("driver.dbf", cp850, 0x02));
  EXPECT_EQ(driver->Origin().reader, "dbase");
  EXPECT_EQ(driver->Origin().codepage, "cp850");
  ASSERT_EQ(driver->RowCount(), 4);
  for (int32_t row = 1; row <= 4; ++row) EXPECT_EQ(driver->Value(0, row), cp1252[row - 1]);
  EXPECT_EQ(driver->Distinct(0).size(), 3u);
  EXPECT_EQ(driver->Field(0).Width, 12);

  // A .cpg beside the table wins over the header's byte.
  WriteTable("sidecar.dbf", cp850, 0x57);
  WriteBytes(PathOf("sidecar.cpg"), "850\n");
  const auto sidecar = ReadTableFile(PathOf("sidecar.dbf"));
  EXPECT_EQ(sidecar->Origin().codepage, "cp850");
  EXPECT_EQ(sidecar->Value(0, 2), cp1252[1]);

  WriteTable("utf8.dbf", {"Caf\xC3\xA9"}, 0);
  WriteBytes(PathOf("utf8.cpg"), "UTF-8");
  const auto utf8 = ReadTableFile(PathOf("utf8.dbf"));
  EXPECT_EQ(utf8->Origin().codepage, "utf-8");
  EXPECT_EQ(utf8->Value(0, 1), "Caf\xE9");

  // cp1252, declared or not, is read as it stands.
  for (const unsigned char byte : {0x00, 0x03, 0x57}) {
    const auto plain = ReadTableFile(WriteTable("plain.dbf", cp1252, byte));
    EXPECT_EQ(plain->Origin().codepage, "cp1252");
    EXPECT_EQ(plain->Value(0, 2), cp1252[1]);
  }
}

TEST_F(CodePageTest, TextsCp1252CannotHoldAreRefusedAndUnknownDeclarationsSaidInANote) {
  // Cyrillic in cp866: row 2 holds "Мир".
  const std::string cyrillic = WriteTable("ru.dbf", {"ok", "\x8C\xA8\xE0"}, 0x26);
  AnalysisState state;
  LoadWorkDataSet(state, kTitanic);
  try {
    LoadWorkDataSet(state, cyrillic);
    FAIL() << "a value cp1252 cannot hold was loaded";
  } catch (const FileError& error) {
    EXPECT_THAT(error.what(), AllOf(HasSubstr("ru.dbf"), HasSubstr("row 2"), HasSubstr("field NOME"),
                                    HasSubstr("U+041C"), HasSubstr("Nothing was loaded")));
  }
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.WorkDataSet->FieldCount(), 4);

  WriteTable("odd.dbf", {"\xE9"}, 0xEE);
  std::vector<std::string> notes;
  const auto odd = ReadTableFile(PathOf("odd.dbf"), &notes);
  EXPECT_EQ(odd->Value(0, 1), "\xE9");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], AllOf(HasSubstr("0xEE"), HasSubstr("read as cp1252")));

  WriteTable("oddcpg.dbf", {"x"}, 0);
  WriteBytes(PathOf("oddcpg.cpg"), "klingon\n");
  notes.clear();
  ReadTableFile(PathOf("oddcpg.dbf"), &notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], AllOf(HasSubstr("oddcpg.cpg"), HasSubstr("klingon"), HasSubstr("read as cp1252")));

  // A .cpg that is a pipe is not waited on: said in a note, and the header's
  // own declaration is taken.
  WriteTable("piped.dbf", {"S\xC6o"}, 0x02);
  ASSERT_EQ(mkfifo(PathOf("piped.cpg").c_str(), 0600), 0);
  notes.clear();
  const auto piped = ReadTableFile(PathOf("piped.dbf"), &notes);
  EXPECT_EQ(piped->Origin().codepage, "cp850");
  EXPECT_EQ(piped->Value(0, 1), "S\xE3o");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], AllOf(HasSubstr("piped.cpg"), HasSubstr("not taken")));
}

// What Read Data says first, and which readers' reasons follow.
struct UnreadCase {
  const char* name;
  std::string bytes;
  std::string first;  // after the quoted path
  std::vector<std::string> says;
  std::vector<std::string> never;
};

TEST_F(CodePageTest, AFileNoReaderReadsSaysThePlainThingFirst) {
  const std::string notATable =
      " is not a table that Vorn reads (dBase, CSV or other delimited text, SPSS, Stata, SAS, Excel or "
      "OpenDocument workbook, PostgreSQL or SQLite database).";
  const UnreadCase cases[] = {
      {"empty.csv", "", " is empty.", {"Nothing was loaded."}, {"As "}},
      {"empty.dbf", "", " is empty.", {}, {"As "}},
      {"ragged.csv",
       "a,b\n1,2\n3\n",
       " cannot be read as delimited text: row 2 (line 3 of the file) has 1 field where the header has 2.",
       {"Nothing was loaded."},
       {"dBase"}},
      {"words.dbf", "just some words\n", notATable, {"As a dBase table: "}, {"As delimited"}},
      {"words.sav", "just some words\n", " cannot be read as an SPSS file: ", {}, {"dBase"}},
      // Named through a compression suffix, as the uncompressed twin.
      {"ragged.csv.gz",
       testing::Compress("a,b\n1,2\n3\n", Compression::Gzip),
       " cannot be read as delimited text: row 2",
       {},
       {"dBase"}},
      {"words.dbf.xz",
       testing::Compress("just some words\n", Compression::Xz),
       notATable,
       {"As a dBase table: "},
       {}},
      {"empty.csv.gz", testing::Compress("", Compression::Gzip), " is empty.", {}, {"As "}},
      {"blob",
       std::string("\x01\x00\x7F\xFE", 4) + std::string(40, '\0'),
       notATable,
       {"Its name ends in none of .dbf"},
       {"As a dBase table"}},
  };
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(PathOf(c.name), c.bytes);
    try {
      ReadTableFile(PathOf(c.name));
      ADD_FAILURE() << "read as a table";
    } catch (const FileError& error) {
      const std::string message = error.what();
      EXPECT_THAT(message, StartsWith("\"" + PathOf(c.name) + "\"" + c.first));
      for (const std::string& part : c.says) EXPECT_THAT(message, HasSubstr(part));
      for (const std::string& part : c.never) EXPECT_THAT(message, Not(HasSubstr(part)));
    }
  }
}

TEST_F(CodePageTest, TheReaderIsChosenByContentAndEveryFailureIsNamed) {
  // A dBase table is read as one whatever its name says.
  fs::copy_file(kTitanic, PathOf("titanic.csv"));
  EXPECT_EQ(ReadTableFile(PathOf("titanic.csv"))->Origin().reader, "dbase");

  // Binary bytes of no kind: one message, naming the file and each reader's reason.
  WriteBytes(PathOf("blob.bin"), std::string("\x01\x00\x7F\xFE", 4) + std::string(100, '\0'));
  try {
    ReadTableFile(PathOf("blob.bin"));
    FAIL() << "a file of no kind was read";
  } catch (const FileError& error) {
    EXPECT_THAT(
        error.what(),
        AllOf(StartsWith("\"" + PathOf("blob.bin") +
                         "\" is not a table that Vorn reads (dBase, CSV or other delimited text, SPSS, "
                         "Stata, SAS, Excel or OpenDocument workbook, PostgreSQL or SQLite database)."),
              HasSubstr(".csv"), Not(HasSubstr("As a dBase table"))));
  }

  // Text can start like a dBase header by chance: here a CR at byte 32 ends
  // the field descriptors and the "header" promises far more records than
  // there are. It is still read as the text it is.
  std::string header = "Cxxxxxxx  ,f2,f3,f4,f5,f6,f7,f8";
  header += std::string(32 - header.size(), 'z');
  std::string text = header + "\r\n";
  while (text.size() < 9000) text += "1,2,3,4,5,6,7,8\r\n";
  for (const char* name : {"lookalike.csv", "lookalike.dat"}) {
    WriteBytes(PathOf(name), text);
    const auto table = ReadTableFile(PathOf(name));
    EXPECT_EQ(table->Origin().reader, "delimited") << name;
    EXPECT_EQ(table->FieldCount(), 8) << name;
  }

  // A damaged dBase table keeps its own message: it starts like one.
  std::string titanic = ReadBytes(kTitanic);
  WriteBytes(PathOf("cut.dbf"), titanic.substr(0, titanic.size() / 2));
  EXPECT_THROW(
      {
        try {
          ReadTableFile(PathOf("cut.dbf"));
        } catch (const FileError& error) {
          EXPECT_THAT(error.what(), HasSubstr("is truncated"));
          throw;
        }
      },
      FileError);
}

}  // namespace
}  // namespace vorn
