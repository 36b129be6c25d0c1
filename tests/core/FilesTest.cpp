// The file helpers and the one whole-file writer: what it replaces, what it
// keeps, and what it says when it cannot write.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Files.h"

namespace vorn {
namespace {

using ::testing::HasSubstr;

// The base keeps its letter case and only the extension is lowered: "t.tar.Gz" gives "t.tar" and
// "gz". In "a.b/table" the only dot belongs to a folder, so nothing is cut. "trailing." loses its
// dot although its extension is empty, so an empty extension does not mean that the base equals
// the path.
TEST(FileHelpersTest, ExtensionsAreCutAtTheLastDotOfTheLastComponent) {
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

TEST(FileHelpersTest, QuotedShowsThePathAsWritten) { EXPECT_EQ(Quoted("нет/x.dbf"), "\"нет/x.dbf\""); }

class OpenRegularFileTest : public TempDirTest {};

TEST_F(OpenRegularFileTest, OpensARegularFileWithItsSize) {
  const std::string path = PathOf("t.txt");
  WriteBytes(path, "12345");
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size, "a table");
  const FdCloser closer(fd);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(size, 5u);
}

// The whole file up to the limit; one byte past it is refused, and a read
// that fails names the file.
TEST_F(OpenRegularFileTest, ReadToEndStopsPastTheLimit) {
  const std::string path = PathOf("t.txt");
  WriteBytes(path, "12345");
  for (const uint64_t limit : {5, 4}) {
    uint64_t size = 0;
    // Opened anew for each limit, because reading moves the file offset and a second read on the
    // same descriptor would not start at the first byte.
    const int fd = OpenRegularFile(path, size, "a table");
    const FdCloser closer(fd);
    std::string text;
    EXPECT_EQ(ReadToEnd(fd, limit, text, "The table", path), limit == 5) << limit;
    // What the text holds after a refusal is left open; only an accepted read promises its
    // content.
    if (limit == 5) EXPECT_EQ(text, "12345");
  }
  // A folder can be opened for reading, but read() on it fails with EISDIR, which gives a
  // dependable read error. It is opened directly here because OpenRegularFile refuses folders.
  const int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const FdCloser closeFolder(folder);
  try {
    std::string text;
    ReadToEnd(folder, 10, text, "The table", "dir");
    FAIL() << "a folder was read";
  } catch (const FileError& error) {
    // Both the words "The table" and the name "dir" come from the arguments, not from the
    // descriptor, so the caller decides how the file is named.
    EXPECT_THAT(error.what(), HasSubstr("The table \"dir\" cannot be read: Is a directory"));
  }
}

// A plain blocking open of a pipe that has no writer would wait, so this test would hang, not
// fail, if OpenRegularFile opened the pipe that way. /dev/zero has no end, so it must be refused
// before anything is read from it.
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
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << c.path << " was opened";
    } catch (const FileError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.says));
    }
  }
}

namespace fs = std::filesystem;
using ::testing::AllOf;

class FilesTest : public TempDirTest {
 protected:
  // The message of the failed write, or "" when it did not fail.
  static std::string FailureOf(const std::string& path, const std::string& bytes) {
    // Only FileError becomes a message. An exception of another type passes through and fails the
    // test that called.
    try {
      WriteFileAtomically(path, bytes);
    } catch (const FileError& error) {
      return error.what();
    }
    return "";
  }
  // Counts the direct entries of the test folder: a subfolder or a link counts as one and is not
  // entered. A temporary file left beside the target shows up as one entry too many.
  size_t EntryCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++n;
    return n;
  }
};

TEST_F(FilesTest, ASaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
  fs::create_directories(dir_ / "real");
  const std::string target = PathOf("real/table.csv");
  WriteBytes(target, "old");
  // The link text is relative, so it is resolved from the folder of the link and not from the
  // working directory of the process. A writer that used the text as it stands would look for
  // "real" in the wrong place.
  fs::create_symlink("real/table.csv", dir_ / "link.csv");
  WriteFileAtomically(PathOf("link.csv"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));
  EXPECT_EQ(ReadBytes(target), "new");

  // A link whose file does not exist yet: the file is made where it points.
  fs::create_symlink("real/later.csv", dir_ / "dangling.csv");
  WriteFileAtomically(PathOf("dangling.csv"), "made");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.csv"));
  EXPECT_EQ(ReadBytes(PathOf("real/later.csv")), "made");
  // Nothing left behind in either folder.
  EXPECT_EQ(EntryCount(), 3u);
  // The three entries above are real, link.csv and dangling.csv; the two here are table.csv and
  // later.csv. A temporary file would be most likely to stay in this folder, next to the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 2);
}

// Two modes are tried so that no single default can pass for both: 0600 is closed to group and
// others, while 0754 has execute bits that a file created with 0666 cannot have. chmod ignores the
// umask, so the starting modes are exact.
TEST_F(FilesTest, AReplacedFileKeepsItsPermissions) {
  const std::string path = PathOf("private.dot");
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  WriteFileAtomically(path, "new");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadBytes(path), "new");

  ASSERT_EQ(chmod(path.c_str(), 0754), 0);
  WriteFileAtomically(path, "again");
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0754u);
}

TEST_F(FilesTest, APipeIsWrittenInPlaceAndNeverReplaced) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nobody reads it: refused at once rather than waited on.
  EXPECT_THAT(FailureOf(fifo, "x"), AllOf(HasSubstr("pipe"), HasSubstr("nobody reads")));

  std::string read;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[64];
    // read() returns 0 only when the last writing end is closed, so the loop also relies on the
    // writer closing the pipe after its text.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
    close(fd);
  });
  // The writer may come before the reader has opened its end: try a while.
  std::string failure;
  // At most 500 tries with 2 ms between them, so about one second of waiting. The loop stops at
  // the first success, as a second write could add the text again.
  for (int attempt = 0; attempt < 500; ++attempt) {
    failure = FailureOf(fifo, "through the pipe");
    if (failure.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The reader thread fills the string without a lock, so it may be looked at only after the join.
  reader.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(read, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(EntryCount(), 1u);
}

// /dev/stdout on a pipe: the kernel's link names "pipe:[...]", no path.
TEST_F(FilesTest, AnOpenPipeNamedThroughProcIsWrittenInPlace) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The 11 bytes fit into the pipe's buffer, so the write can finish before anyone reads. The
  // reading end is already open in this process, so the pipe does have a reader.
  WriteFileAtomically("/proc/self/fd/" + std::to_string(ends[1]), "to the pipe");
  // With the writing end closed, a pipe that received nothing gives end of file below and does not
  // block the test.
  close(ends[1]);
  char buffer[64];
  const ssize_t n = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "to the pipe");
}

TEST_F(FilesTest, EveryFailureNamesTheFileAndTheReason) {
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {PathOf("no-such-folder/g.dot"), "the folder does not exist"},
      {PathOf("folder"), "it is a folder"},
  };
  // /dev/full accepts an open but fails each write with ENOSPC. It is not present on every system,
  // hence the check.
  if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "the disk is full"});
  if (geteuid() != 0) {  // root writes into read-only folders all the same
    fs::create_directories(dir_ / "locked");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({PathOf("locked/g.graphml"), "permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The whole message is compared, not a part of it, so a change of wording in the writer must
    // be made here too.
    EXPECT_EQ(FailureOf(c.path, "bytes"), "\"" + c.path + "\" cannot be written: " + c.reason);
  }
  // The owner gets write access back so that anything inside the folder can be deleted afterwards.
  if (fs::exists(dir_ / "locked")) fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

}  // namespace
}  // namespace vorn
