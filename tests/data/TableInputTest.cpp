/*
 * Exercises the route from a stored file to table bytes: a fixture writes plain or compressed text
 * into a temporary directory, TableInput opens it, and the tests compare sizes, leading bytes,
 * padded content and error messages with the text they started from. The compression cases loop
 * over CompressionKinds() and the file type cases over TableKinds(), so an entry added to either
 * list is tested without a change here. Failures are checked by their wording, through a helper
 * that turns a FileError into its message. The last tests hold the extension lookup, the
 * documentation pages and the unknown-file message to those same lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Compress.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Progress.h"
#include "data/TableFile.h"
#include "data/TableInput.h"

namespace vorn {
namespace {

class TableInputTest : public TempDirTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = PathOf(name);
    WriteBytes(path, bytes);
    return path;
  }
};

// A text of many short lines, so that it compresses well.
std::string Lines(size_t count) {
  std::string text = "id,colour\n";
  // Multiples of 3 get the longer word: 0 is blue, 1 and 2 are red, 3 is blue again.
  for (size_t i = 0; i < count; ++i) text += std::to_string(i) + (i % 3 ? ",red\n" : ",blue\n");
  return text;
}

// Only a FileError becomes text; an exception of another type passes through and fails the calling
// test.
std::string FileErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const FileError& error) {
    return error.what();
  }
  // Work that succeeds yields this marker, so a missing error shows up as a readable mismatch in
  // the caller's comparison.
  return "(no error)";
}

TEST_F(TableInputTest, DecompressesWhatItsFirstBytesShow) {
  const std::string text = Lines(5000);
  for (const CompressionKind& kind : CompressionKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string path =
        Write(std::string("t.csv.") + kind.suffix, testing::Compress(text, kind.compression, 4));
    const TableInput input = TableInput::Open(path, "a table");
    EXPECT_EQ(input.GetCompression(), kind.compression);
    EXPECT_EQ(input.Size(), text.size());
    EXPECT_LT(input.StoredSize(), text.size());
    // Ten bytes are exactly the header line, "id,colour" and its newline.
    EXPECT_EQ(input.Head(10), text.substr(0, 10));
    EXPECT_EQ(input.NamedPath(), PathOf("t.csv"));
    const PaddedBytes bytes = input.ReadPadded();
    EXPECT_EQ(bytes.View(), text);
    // Reads beyond the reported size on purpose: the buffer must go on for kPadding zero bytes
    // after the text. The explicit length is needed because a string built from the pointer alone
    // would stop at the first zero.
    EXPECT_EQ(std::string(bytes.data.get() + bytes.size, kPadding), std::string(kPadding, '\0'));
  }
  const TableInput plain = TableInput::Open(Write("p.csv", text), "a table");
  EXPECT_EQ(plain.GetCompression(), Compression::None);
  EXPECT_EQ(plain.ReadPadded().View(), text);
}

TEST_F(TableInputTest, RefusesCutDamagedAndOversizedStreamsByName) {
  const std::string text = Lines(20000);
  for (const CompressionKind& kind : CompressionKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string packed = testing::Compress(text, kind.compression);
    // Its check (zstd's as its command writes it) no longer matches.
    std::string damaged = packed;
    // Inverting all bits guarantees a byte different from the one stored, whatever its value was.
    damaged[damaged.size() - 2] = static_cast<char>(~damaged[damaged.size() - 2]);
    struct Case {
      const char* name;
      std::string bytes;
      uint64_t limit;
      std::string words;
    };
    // The first two cases keep the default limit so that only the stream is at fault. The third is
    // an intact stream whose limit is one byte less than its text.
    const Case cases[] = {
        {"cut", packed.substr(0, packed.size() / 2), DefaultDecompressedLimit(), " stream is cut short"},
        {"damaged", damaged, DefaultDecompressedLimit(), " stream is damaged"},
        {"large", packed, text.size() - 1, " stream would take more than"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = Write(std::string(c.name) + ".csv." + kind.suffix, c.bytes);
      const std::string message = FileErrorOf([&] { TableInput::Open(path, "a table", nullptr, c.limit); });
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // message begins with the quoted path and the compression's name.
      EXPECT_EQ(message.rfind(Quoted(path) + " cannot be read: its " + kind.name, 0), 0u) << message;
      EXPECT_THAT(message, ::testing::HasSubstr(c.words));
      // Read Data refuses it with the same words, and loads nothing.
      if (c.limit == DefaultDecompressedLimit()) {
        // ReadTableFile is given no limit here, so the case with a lowered limit is left out.
        EXPECT_THAT(FileErrorOf([&] { ReadTableFile(path); }), ::testing::HasSubstr(c.words));
      }
    }
    // Exactly at the limit is still read.
    EXPECT_EQ(TableInput::Open(Write("exact.csv", packed), "a table", nullptr, text.size()).Size(),
              text.size());
  }
}

TEST_F(TableInputTest, ACancelStopsTheDecompression) {
  const std::string path = Write("t.csv.gz", testing::Compress(Lines(1000), Compression::Gzip));
  StepProgress progress;
  // The stop is requested before the open begins, so the outcome doesn't depend on timing.
  progress.RequestStop();
  EXPECT_THROW(TableInput::Open(path, "a table", &progress), StepCancelled);
  StepProgress watched;
  TableInput::Open(path, "a table", &watched);
  EXPECT_EQ(watched.Stage(), "Decompressing the table");
  EXPECT_EQ(watched.Done(), watched.Total());
}

TEST(TableExtension, SeesThroughACompressionSuffix) {
  // Case is folded and one compression suffix is removed first: "t.CSV.GZ" loses ".GZ" and gives
  // "csv", while "t.gz" has nothing left. A dot in a directory name, as in "/d.x/t", doesn't
  // count.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/t.csv", "csv"}, {"/d/t.CSV.GZ", "csv"}, {"/d/t.dbf.xz", "dbf"}, {"/d/s.sav.zst", "sav"},
      {"/d/t.gz", ""},     {"/d.x/t", ""},         {"t.tar.gz", "tar"},    {"/d/t.txt", "txt"},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(TableExtension(path), extension) << path;
}

// The help pages and the README list every kind of file and every
// compression the program reads.
TEST(TableKinds, AreAllListedInTheReadmeAndTheHelp) {
  for (const char* page : {"/../README.md", "/../docs/help/read-data.md"}) {
    const std::string path = std::string(VORN_EXAMPLES_DIR) + page;
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A page that can't be opened also reads as empty, so this stops here instead of reporting
    // every extension as missing.
    ASSERT_FALSE(text.empty());
    for (const TableKind& kind : TableKinds()) {
      for (const std::string& extension : kind.extensions)
        EXPECT_THAT(text, ::testing::HasSubstr("`." + extension + "`")) << kind.family << " ." << extension;
    }
    for (const CompressionKind& kind : CompressionKinds())
      EXPECT_THAT(text, ::testing::HasSubstr(std::string("`.") + kind.suffix + "`")) << kind.name;
  }
}

TEST_F(TableInputTest, AFileOfNoKindIsToldEveryKindByName) {
  // The length is given because the third byte is zero and would otherwise end the string after
  // two bytes.
  const std::string path = Write("mystery.bin", std::string("\x01\x02\x00\x03", 4));
  const std::string message = FileErrorOf([&] { ReadTableFile(path); });
  for (const TableKind& kind : TableKinds()) {
    if (kind.triedFirst) continue;
    for (const std::string& extension : kind.extensions)
      EXPECT_THAT(message, ::testing::HasSubstr("." + extension)) << extension << "\n" << message;
  }
}

}  // namespace
}  // namespace vorn
