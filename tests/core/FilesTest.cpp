#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Files.h"

namespace vorn {
namespace {

using ::testing::HasSubstr;

TEST(FilesTest, ExtensionsAreCutAtTheLastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"data/table.DBF", "data/table", "dbf"},
      {"a.b/table", "a.b/table", ""},
      {"t.tar.Gz", "t.tar", "gz"},
      {"dir\\x.CSV", "dir\\x", "csv"},
      {"noextension", "noextension", ""},
      {"trailing.", "trailing", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutExtension(c.path), c.base) << c.path;
    EXPECT_EQ(LowerExtension(c.path), c.extension) << c.path;
  }
}

TEST(FilesTest, QuotedShowsThePathAsWritten) { EXPECT_EQ(Quoted("нет/x.dbf"), "\"нет/x.dbf\""); }

class OpenRegularFileTest : public TempDirTest {};

TEST_F(OpenRegularFileTest, OpensARegularFileWithItsSize) {
  const std::string path = PathOf("t.txt");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("12345", file);
  std::fclose(file);
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size, "a table");
  const FdCloser closer(fd);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(size, 5u);
}

TEST_F(OpenRegularFileTest, RefusesWhatIsNotARegularFileByName) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {fifo, "is not a group file: it is a named pipe, not a regular file"},
      {"/dev/zero", "is not a group file: it is a character device"},
      {dir_.string(), "is not a group file: it is a directory"},
      {PathOf("missing.txt"), "missing.txt\" cannot be opened: No such file"},
  };
  for (const Case& c : cases) {
    uint64_t size = 0;
    try {
      OpenRegularFile(c.path, size, "a group file");
      ADD_FAILURE() << c.path << " was opened";
    } catch (const FileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.says));
    }
  }
}

}  // namespace
}  // namespace vorn
