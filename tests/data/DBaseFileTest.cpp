#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "data/DBaseFile.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

const std::string kTitanic = std::string(VORN_EXAMPLES_DIR) + "/titanic.dbf";
const std::string kHairEye = std::string(VORN_EXAMPLES_DIR) + "/haireye.dbf";

class DBaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = fs::temp_directory_path() /
           ("vorn-dbase-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  fs::path dir_;
};

TCampos Fields(std::vector<TCampo> definitions) {
  TCampos fields(1);
  fields[0].Number = static_cast<int32_t>(definitions.size());
  for (TCampo& d : definitions) fields.push_back(std::move(d));
  return fields;
}

std::map<std::string, int> Counts(const WorkTable& table, int col) {
  std::map<std::string, int> counts;
  for (int32_t row = 1; row <= table.RowCount(); ++row) ++counts[table.Value(col, row)];
  return counts;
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
  EXPECT_EQ(titanic->Distinct(0), (std::vector<std::string>{"3rd", "1st", "2nd", "Crew"}));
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

TEST_F(DBaseFileTest, RoundTripsCharacterAndRealFields) {
  CreateDBaseTable(4,
                   Fields({{0, "NAME", "C", 8}, {0, "VAL", "R", 0}, {0, "NOTE", "C", 3}, {0, "LOW", "r", 5}}),
                   dir_.string(), "round.dbf");
  {
    DBaseAppender appender(PathOf("round.dbf"));
    appender.AppendRow({"Ana", "1.5", "\xE9t\xE9", "x"});
    appender.AppendRow({"", "", "abcdef", ""});        // empty values; text cut to the width
    appender.AppendRow({"  lead", "-2", "a ", "12"});  // leading blanks are kept
    appender.AppendRow({"big", "123456789012345678", "", ""});
    EXPECT_THROW(appender.AppendRow({"bad", "1,5", "", ""}), VornError);
    EXPECT_THROW(appender.AppendRow({"short"}), VornError);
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
  CreateDBaseTable(2, Fields({{0, "A", "C", 4}, {0, "B", "R", 0}}), dir_.string() + "/", "t.dbf");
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
  const struct {
    TCampos fields;
    std::string directory;
  } cases[] = {
      {Fields({{0, "A", "C", 4}}), (dir_ / "missing" / "deeper").string()},
      {Fields({{0, "A", "C", 0}}), dir_.string()},
      {Fields({{0, "", "C", 3}}), dir_.string()},
      {Fields({{0, "LONGNAME_01", "C", 3}, {0, "LONGNAME_02", "C", 3}}), dir_.string()},
  };
  for (const auto& c : cases) {
    const int32_t count = static_cast<int32_t>(c.fields.size() - 1);
    try {
      CreateDBaseTable(count, c.fields, c.directory, "bad.dbf");
      ADD_FAILURE() << "no error for a table in " << c.directory;
    } catch (const VornError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos) << e.what();
    }
  }
}

// A directory that is not there must not end up as part of a file name in the
// working directory. The test runs in its own directory to see what is made.
TEST_F(DBaseFileTest, CreateRefusesADirectoryThatDoesNotExist) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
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
  fs::current_path(previous);
}

// Paths are UTF-8 bytes on disk but cp1252 in messages, like every text.
TEST_F(DBaseFileTest, MessagesShowPathsInCp1252AndFilesOpenByTheirOwnBytes) {
  const std::string name = "Bad-\xC3\xA7\xC3\xA3o.dbf";  // "Bad-ção.dbf" in UTF-8
  try {
    ReadDBaseTable(PathOf(name));
    ADD_FAILURE() << "no error for a missing file";
  } catch (const VornError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Bad-\xE7\xE3o.dbf\" cannot be opened"), std::string::npos) << message;
    EXPECT_EQ(message.find("\xC3"), std::string::npos) << message;
  }
  CreateDBaseTable(1, Fields({{0, "A", "C", 4}}), dir_.string(), name);
  DBaseAppender(PathOf(name)).AppendRow({"x"});
  EXPECT_EQ(ReadDBaseTable(PathOf(name))->Value(0, 1), "x");
}

TEST_F(DBaseFileTest, ReadsExactlyTheChosenFileWhateverItsExtension) {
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
  DBFHandle dbf = DBFCreate(path.c_str());
  ASSERT_NE(dbf, nullptr);
  DBFAddNativeFieldType(dbf, "N", 'N', 8, 2);
  DBFAddNativeFieldType(dbf, "D", 'D', 8, 0);
  DBFAddNativeFieldType(dbf, "L", 'L', 1, 0);
  DBFAddNativeFieldType(dbf, "M", 'M', 10, 0);
  const char* rows[][4] = {
      {"   12.50", "20240131", "y", "12        "},
      {"        ", "        ", "n", "          "},
      {" -3     ", "19991231", "?", " 7        "},
      {"1.5e3   ", "2024    ", "T", "          "},
  };
  for (int r = 0; r < 4; ++r) {
    for (int f = 0; f < 4; ++f) DBFWriteAttributeDirectly(dbf, r, f, const_cast<char*>(rows[r][f]));
  }
  DBFClose(dbf);

  auto table = ReadDBaseTable(path);
  ASSERT_EQ(table->RowCount(), 4);
  EXPECT_EQ(table->Field(0).Decimals, 2);
  EXPECT_FALSE(table->IsCharacterField(1));
  const std::vector<std::vector<std::string>> expected = {
      {"12.50", "2024-01-31", "T", "12"},
      {"", "", "F", ""},
      {"-3", "1999-12-31", "", " 7"},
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
    DBaseAppender appender(PathOf("del.dbf"));
    for (const char* k : {"a", "b", "c", "d"}) appender.AppendRow({k});
  }
  DBFHandle dbf = DBFOpen(PathOf("del.dbf").c_str(), "rb+");
  ASSERT_NE(dbf, nullptr);
  DBFMarkRecordDeleted(dbf, 1, 1);
  DBFMarkRecordDeleted(dbf, 3, 1);
  DBFClose(dbf);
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
  auto patched = [&titanic](size_t at, char byte) {
    std::string bytes = titanic;
    bytes.at(at) = byte;
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::vector<const char*> said;  // parts of the message
  } cases[] = {
      {"cut.dbf", titanic.substr(0, 161 + 25 * 100 + 10), {"truncated", "2201", "100"}},
      {"version.dbf", patched(0, 'A'), {"not a dBase table", "0x41"}},
      {"reclen.dbf", patched(10, 20), {"not a dBase table", "record length 20"}},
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
      EXPECT_NE(message.find(path), std::string::npos) << message;
      for (const char* part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
  for (const std::string& path : {PathOf("missing.dbf"), dir_.string()}) {
    try {
      ReadDBaseTable(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const VornError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  try {
    ReadDBaseTable(PathOf("missing.dbf"));
  } catch (const VornError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
}

TEST_F(DBaseFileTest, FailedLoadLeavesTheWorkingTableAsItWas) {
  AnalysisState state;
  LoadWorkDataSet(state, kTitanic);
  const std::shared_ptr<WorkTable> first = state.WorkDataSet;
  ASSERT_TRUE(first);
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.NumVars, 4);

  const std::string cut = PathOf("cut.dbf");
  WriteBytes(cut, ReadBytes(kHairEye).substr(0, 500));
  EXPECT_THROW(LoadWorkDataSet(state, cut), VornError);
  EXPECT_EQ(state.WorkDataSet, first);
  EXPECT_EQ(state.WorkDataSet->RowCount(), 2201);
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.NumVars, 4);

  LoadWorkDataSet(state, kHairEye);
  EXPECT_NE(state.WorkDataSet, first);
  EXPECT_EQ(state.NumObs, 592);
  EXPECT_EQ(state.NumVars, 3);
}

TEST_F(DBaseFileTest, ForgetAtomsBeforeReadDropsOnlyTheAtomListAndObsIds) {
  AnalysisState state;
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

}  // namespace
}  // namespace vorn
