// Reading delimited text (CSV, TSV and the like) into the working table.
//
// The file is read whole into one buffer and cut into blocks at line ends.
// Worker threads parse the blocks, each into its own per-column dictionaries
// (texts in the order they first appear in the block) and local codes; the
// calling thread merges the blocks in file order, so that the table's codes
// come out in first-appearance order over the whole file, exactly as a
// sequential reader (and the dBase reader) gives them.
//
// A block's start is a guess: the first line start after its nominal offset.
// A guess that falls inside a quoted field spanning lines is found when the
// block before it has been merged: that block's last row then ends somewhere
// else, and the block is parsed again from there on the calling thread.
// Errors found in a block count only once its start is known to be right.
#include "data/DelimitedText.h"

#include <fcntl.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "data/TableInput.h"
#include "data/TableReaders.h"

namespace vorn::readers {

namespace {

constexpr char kCandidates[4] = {',', ';', '\t', '|'};
// Lines looked at to find the delimiter, and how many bytes of them suffice:
// the first line is looked at whole, however long, since a wide table's
// header alone can be longer than that.
constexpr size_t kSampleLines = 20;
constexpr size_t kSampleBytes = size_t{64} << 10;
// The input's kPadding zero bytes after the file's own (TableInput.h) let
// the scanners stop on a sentinel and the hash read whole words.
static_assert(kPadding >= 16);
// The delimiter of a one-column table: no byte equals it.
constexpr int kNoDelimiter = 256;

// --- the delimiter ------------------------------------------------------------

struct SampledLines {
  std::vector<std::array<int, 4>> counts;  // per non-empty line, each candidate outside quotes
  bool emptyLine = false;                  // an empty line among them
  size_t longest = 0;                      // bytes of the longest line
};

SampledLines SampleLines(std::string_view text, bool wholeText) {
  SampledLines sample;
  std::array<int, 4> counts{};
  size_t length = 0;
  bool quoted = false;
  // A quote opens a quoted field only at the start of a field (any candidate
  // may be the delimiter); elsewhere it is part of the text.
  bool fieldStart = true;
  for (size_t at = 0; at < text.size(); ++at) {
    // Past the budget, once a line is whole: the line being read then is
    // not all seen, and does not count.
    if (at >= kSampleBytes && !sample.counts.empty()) return sample;
    const char c = text[at];
    if (quoted) {
      if (c == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          ++at;
          length += 2;
          continue;
        }
        quoted = false;
      }
      ++length;
      continue;
    }
    if (c == '\n') {
      if (length == 0) {
        sample.emptyLine = true;
      } else {
        sample.counts.push_back(counts);
        sample.longest = std::max(sample.longest, length);
        if (sample.counts.size() == kSampleLines) return sample;
      }
      counts = {};
      length = 0;
      fieldStart = true;
      continue;
    }
    if (c == '"' && fieldStart) quoted = true;
    fieldStart = false;
    for (int k = 0; k < 4; ++k) {
      if (c == kCandidates[k]) {
        ++counts[static_cast<size_t>(k)];
        fieldStart = true;
      }
    }
    // A CR that ends a line is no part of it.
    if (c != '\r' || (at + 1 < text.size() && text[at + 1] != '\n')) ++length;
  }
  // The last line counts only when the text shows all of it.
  if (wholeText && length > 0 && !quoted) {
    sample.counts.push_back(counts);
    sample.longest = std::max(sample.longest, length);
  }
  return sample;
}

// The order in which the candidates win ties: a .tsv file says it is tab
// separated, so there the tab goes first.
using CandidateOrder = std::array<int, 4>;
constexpr CandidateOrder kUsualOrder = {0, 1, 2, 3};
constexpr CandidateOrder kTabFirst = {2, 0, 1, 3};

// The candidate found the same number of times, and at least once, on every
// sampled line; the most frequent wins, ties going to the earlier candidate.
// -1 when there is none.
int ConsistentCandidate(const SampledLines& sample, const CandidateOrder& order = kUsualOrder) {
  int best = -1;
  int bestCount = 0;
  if (sample.counts.empty()) return best;
  for (const int k : order) {
    const int count = sample.counts[0][static_cast<size_t>(k)];
    if (count <= bestCount) continue;
    if (std::all_of(sample.counts.begin(), sample.counts.end(),
                    [&](const std::array<int, 4>& line) { return line[static_cast<size_t>(k)] == count; })) {
      best = k;
      bestCount = count;
    }
  }
  return best;
}

char ChooseDelimiter(const SampledLines& sample, const CandidateOrder& order = kUsualOrder) {
  int best = ConsistentCandidate(sample, order);
  if (best < 0 && !sample.counts.empty()) {
    // No candidate agrees on every line: the header line's most frequent one,
    // so that the ragged line is named when the rows are read.
    int bestCount = 0;
    for (const int k : order) {
      if (sample.counts[0][static_cast<size_t>(k)] > bestCount) {
        best = k;
        bestCount = sample.counts[0][static_cast<size_t>(k)];
      }
    }
  }
  return best < 0 ? '\0' : kCandidates[best];
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// --- parsing ------------------------------------------------------------------

inline uint64_t Word(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The first min(n, 8) bytes of a text as a number, the rest zero. Reads 8
// bytes at p: within the file's buffer its padding makes that safe.
inline uint64_t Prefix(const char* p, size_t n) {
  const uint64_t word = Word(p);
  return n >= 8 ? word : word & ((uint64_t{1} << (8 * n)) - 1);
}

// The same for a text that may end anywhere in memory.
inline uint64_t SafePrefix(std::string_view text) {
  uint64_t word = 0;
  std::memcpy(&word, text.data(), std::min<size_t>(text.size(), 8));
  return word;
}

// Bytes of a word that are zero: the lowest set bit marks the first one.
inline uint64_t ZeroBytes(uint64_t word) {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}

// Most values are at most 8 bytes: their hash is that of their prefix.
uint64_t HashText(uint64_t prefix, std::string_view text) {
  uint64_t h = (prefix + text.size() * 0xC2B2AE3D27D4EB4Full) * 0xFF51AFD7ED558CCDull;
  for (size_t at = 8; at < text.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, std::min<size_t>(text.size() - at, 8));
    h = ((h ^ (h >> 29)) + word) * 0xC4CEB9FE1A85EC53ull;
  }
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// A block's dictionary of one column: its texts in first-appearance order
// (views into the file's buffer, or into the block's own store for texts
// that had doubled quotes) and the local code of each of its rows, in the
// narrowest type that numbers its texts, so that the blocks waiting to be
// merged cost little more than the table they will become.
struct LocalColumn {
  std::vector<std::string_view> texts;
  std::vector<uint64_t> prefixes;  // of texts[k], for a compare without a call
  std::vector<uint64_t> hashes;
  std::vector<uint32_t> slots;  // code + 1, 0 = free; size a power of two
  std::vector<uint8_t> codes8;
  std::vector<uint16_t> codes16;
  std::vector<uint32_t> codes32;
  int width = 1;

  size_t Rows() const { return width == 1 ? codes8.size() : width == 2 ? codes16.size() : codes32.size(); }

  void Push(uint32_t code) {
    if (width == 1)
      codes8.push_back(static_cast<uint8_t>(code));
    else if (width == 2)
      codes16.push_back(static_cast<uint16_t>(code));
    else
      codes32.push_back(code);
  }

  CodeColumn Codes() const {
    return width == 1   ? CodeColumn(codes8.data(), codes8.size(), 1)
           : width == 2 ? CodeColumn(codes16.data(), codes16.size(), 2)
                        : CodeColumn(codes32.data(), codes32.size(), 4);
  }

  void Widen() {
    if (width == 1) {
      codes16.assign(codes8.begin(), codes8.end());
      std::vector<uint8_t>().swap(codes8);
      width = 2;
    } else {
      codes32.assign(codes16.begin(), codes16.end());
      std::vector<uint16_t>().swap(codes16);
      width = 4;
    }
  }

  // prefix: Prefix of the text.
  uint32_t Encode(std::string_view text, uint64_t prefix, bool transient, std::deque<std::string>& store) {
    if (slots.empty()) slots.assign(64, 0);
    const uint64_t hash = HashText(prefix, text);
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (uint32_t slot; (slot = slots[i]) != 0; i = (i + 1) & mask) {
      const uint32_t code = slot - 1;
      if (prefixes[code] == prefix && texts[code].size() == text.size() &&
          (text.size() <= 8 || std::memcmp(texts[code].data() + 8, text.data() + 8, text.size() - 8) == 0))
        return code;
    }
    const auto code = static_cast<uint32_t>(texts.size());
    if ((code == 256 && width == 1) || (code == 65536 && width == 2)) Widen();
    if (transient) text = store.emplace_back(text);
    texts.push_back(text);
    prefixes.push_back(prefix);
    hashes.push_back(hash);
    slots[i] = code + 1;
    if (texts.size() * 2 > slots.size()) {
      slots.assign(slots.size() * 2, 0);
      mask = slots.size() - 1;
      for (size_t k = 0; k < hashes.size(); ++k) {
        size_t j = hashes[k] & mask;
        while (slots[j] != 0) j = (j + 1) & mask;
        slots[j] = static_cast<uint32_t>(k + 1);
      }
    }
    return code;
  }
};

struct ParseError {
  enum Kind { None, Ragged, AfterQuote, Unclosed, NulByte };
  Kind kind = None;
  size_t line = 0;   // 0-based, counted from the start of the parse
  size_t found = 0;  // fields found on a ragged line
};

// What parsing one block gave.
struct Block {
  size_t start = 0;       // where its parse began
  size_t stopBefore = 0;  // rows starting here or later belong to the next block
  size_t end = 0;         // just after the last row parsed
  bool complete = false;  // parsed up to stopBefore (or the end of the file) without giving up
  size_t rows = 0;
  size_t lineEnds = 0;  // LF bytes in [start, end), inside quotes too
  ParseError error;
  std::vector<LocalColumn> columns;
  std::deque<std::string> store;  // texts that had doubled quotes
  std::exception_ptr failure;     // what the worker could not survive (memory)
};

// Scans delimited text: the file's bytes followed by kPadding zero bytes.
class Scanner {
 public:
  Scanner(const char* buffer, size_t size, int delimiter, int fieldCount)
      : buffer_(buffer), end_(buffer + size), delimiter_(delimiter), fieldCount_(fieldCount) {
    const unsigned char byte = delimiter == kNoDelimiter ? '\n' : static_cast<unsigned char>(delimiter);
    delimiterBytes_ = 0x0101010101010101ull * byte;
  }

  enum class FieldEnd { Delimiter, Row, Error, GaveUp };

  // Reads the field at p and what ends it (moving p past a delimiter or the
  // line end). value may point into scratch (transient) when the field had
  // doubled quotes; prefix is its Prefix. A quoted field still open on a line
  // past giveUp is left unread (GaveUp).
  __attribute__((always_inline)) inline FieldEnd Field(const char*& p, size_t& lines, std::string& scratch,
                                                       std::string_view& value, bool& transient,
                                                       uint64_t& prefix, ParseError& error,
                                                       const char* giveUp) const {
    transient = false;
    if (*p == '"' && p < end_) return QuotedField(p, lines, scratch, value, transient, prefix, error, giveUp);
    // Eight bytes at a time: the first delimiter, LF or NUL ends the field.
    const char* q = p;
    for (;;) {
      const uint64_t word = Word(q);
      const uint64_t ends =
          ZeroBytes(word ^ delimiterBytes_) | ZeroBytes(word ^ kLineFeeds) | ZeroBytes(word);
      if (ends != 0) {
        q += __builtin_ctzll(ends) >> 3;
        break;
      }
      q += 8;
    }
    size_t length = static_cast<size_t>(q - p);
    if (*q == '\n' && length > 0 && q[-1] == '\r') --length;
    value = {p, length};
    prefix = Prefix(p, length);
    if (*q == '\0') {
      if (q < end_) return Fail(error, ParseError::NulByte, lines);
      p = q;
      return FieldEnd::Row;
    }
    if (*q == '\n') {
      p = q + 1;
      ++lines;
      return FieldEnd::Row;
    }
    p = q + 1;
    return FieldEnd::Delimiter;
  }

  // Field for a field that starts with a quote.
  __attribute__((noinline)) FieldEnd QuotedField(const char*& p, size_t& lines, std::string& scratch,
                                                 std::string_view& value, bool& transient, uint64_t& prefix,
                                                 ParseError& error, const char* giveUp) const {
    const size_t firstLine = lines;
    const char* q = p + 1;
    bool doubled = false;
    for (;;) {
      while (*q != '"') {
        if (*q == '\n') {
          ++lines;
          if (q > giveUp) return FieldEnd::GaveUp;
        } else if (*q == '\0') {
          if (q >= end_) return Fail(error, ParseError::Unclosed, firstLine);
          return Fail(error, ParseError::NulByte, lines);
        }
        ++q;
      }
      if (q >= end_) return Fail(error, ParseError::Unclosed, firstLine);
      if (q[1] == '"' && q + 1 < end_) {
        doubled = true;
        q += 2;
        continue;
      }
      break;
    }
    value = {p + 1, static_cast<size_t>(q - p - 1)};
    prefix = Prefix(value.data(), value.size());
    if (doubled) {
      scratch.clear();
      for (size_t k = 0; k < value.size(); ++k) {
        scratch += value[k];
        if (value[k] == '"') ++k;
      }
      value = scratch;
      prefix = SafePrefix(value);
      transient = true;
    }
    p = q + 1;
    if (p >= end_) return FieldEnd::Row;
    if (static_cast<unsigned char>(*p) == delimiter_) {
      ++p;
      return FieldEnd::Delimiter;
    }
    if (*p == '\r' && p[1] == '\n' && p + 1 < end_) ++p;
    if (*p == '\n') {
      ++p;
      ++lines;
      return FieldEnd::Row;
    }
    if (*p == '\0') return Fail(error, ParseError::NulByte, lines);
    return Fail(error, ParseError::AfterQuote, lines);
  }

  // True when p starts an empty line (LF or CR LF); moves past it.
  bool SkipEmptyLine(const char*& p, size_t& lines) const {
    if (p >= end_) return false;
    if (*p == '\n') {
      ++p;
    } else if (*p == '\r' && p[1] == '\n' && p + 1 < end_) {
      p += 2;
    } else {
      return false;
    }
    ++lines;
    return true;
  }

  // Parses the rows that start in [block.start, block.stopBefore). limit > 0
  // makes it give up on a quoted field that runs on past limit: a block whose
  // start was guessed inside a quoted field can take a closing quote for an
  // opening one and run on to the end of the file.
  void Rows(Block& block, size_t limit) const {
    block.columns.assign(static_cast<size_t>(fieldCount_), LocalColumn{});
    block.rows = 0;
    block.error = {};
    block.complete = false;
    const char* p = buffer_ + block.start;
    const char* stop = buffer_ + std::min(block.stopBefore, static_cast<size_t>(end_ - buffer_));
    size_t lines = 0;
    const char* giveUp = limit > 0 && limit < static_cast<size_t>(end_ - buffer_) ? buffer_ + limit : end_;
    std::string scratch;
    bool gaveUp = false;
    while (p < stop) {
      const size_t rowLine = lines;
      if (fieldCount_ > 1 && SkipEmptyLine(p, lines)) continue;
      int col = 0;
      Scanner::FieldEnd ended;
      do {
        std::string_view value;
        bool transient;
        uint64_t prefix;
        ended = Field(p, lines, scratch, value, transient, prefix, block.error, giveUp);
        if (ended == FieldEnd::Error || ended == FieldEnd::GaveUp) break;
        if (col < fieldCount_) {
          LocalColumn& column = block.columns[static_cast<size_t>(col)];
          column.Push(column.Encode(value, prefix, transient, block.store));
        }
        ++col;
      } while (ended == FieldEnd::Delimiter);
      if (ended == FieldEnd::GaveUp) gaveUp = true;
      if (ended == FieldEnd::Error || gaveUp) break;
      if (col != fieldCount_) {
        block.error = {ParseError::Ragged, rowLine, static_cast<size_t>(col)};
        break;
      }
      ++block.rows;
    }
    block.end = static_cast<size_t>(p - buffer_);
    block.lineEnds = lines;
    block.complete = !gaveUp && block.error.kind == ParseError::None;
    for (LocalColumn& column : block.columns) {
      // The look-up is done with; the texts and codes are merged.
      std::vector<uint32_t>().swap(column.slots);
      std::vector<uint64_t>().swap(column.hashes);
    }
  }

 private:
  static FieldEnd Fail(ParseError& error, ParseError::Kind kind, size_t line) {
    error.kind = kind;
    error.line = line;
    return FieldEnd::Error;
  }

  const char* buffer_;
  const char* end_;
  int delimiter_;
  int fieldCount_;
  uint64_t delimiterBytes_;
  static constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
};

// Where an error is, as the user finds it: a data row is numbered as the
// browser numbers it, and its line of the file follows for an editor.
// dataRow 0 is the header.
std::string ErrorPlace(size_t dataRow, size_t fileLine) {
  const std::string line = "line " + std::to_string(fileLine) + " of the file";
  if (dataRow == 0) return "the header (" + line + ")";
  return "row " + std::to_string(dataRow) + " (" + line + ")";
}

std::string ErrorText(const ParseError& error, size_t lineBase, int fieldCount, size_t dataRow) {
  const std::string place = ErrorPlace(dataRow, lineBase + error.line + 1);
  switch (error.kind) {
    case ParseError::Ragged:
      return place + " has " + std::to_string(error.found) + (error.found == 1 ? " field" : " fields") +
             " where the header has " + std::to_string(fieldCount) + ".\nNothing was loaded.";
    case ParseError::AfterQuote:
      return place +
             " has text after the closing quote of a quoted field, where a delimiter or the line's end "
             "belongs.\nNothing was loaded.";
    case ParseError::Unclosed:
      return "the quoted field that starts in " + place +
             " has no closing quote before the end of the file.\nNothing was loaded.";
    case ParseError::NulByte:
      return place + " holds a NUL byte, which no text holds: the file is not delimited text.";
    case ParseError::None:
      break;
  }
  return {};
}

// --- the file -----------------------------------------------------------------

// --- types ----------------------------------------------------------------------

// A decimal number, blanks around it allowed: an optional sign, then digits
// with an optional point and digits, or a point and digits. trimmed is the
// number without the blanks.
bool IsDecimal(std::string_view text, std::string_view& trimmed, int& decimals) {
  size_t from = 0;
  size_t to = text.size();
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  trimmed = text.substr(from, to - from);
  size_t k = 0;
  if (k < trimmed.size() && (trimmed[k] == '+' || trimmed[k] == '-')) ++k;
  size_t digits = 0;
  while (k < trimmed.size() && trimmed[k] >= '0' && trimmed[k] <= '9') ++k, ++digits;
  decimals = 0;
  if (k < trimmed.size() && trimmed[k] == '.') {
    ++k;
    while (k < trimmed.size() && trimmed[k] >= '0' && trimmed[k] <= '9') ++k, ++decimals;
    if (decimals == 0) return false;
  } else if (digits == 0) {
    return false;
  }
  return k == trimmed.size();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text, bool& ascii) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t p = 0; p < length;) {
    if (bytes[p] < 0x80) {
      ++p;
      continue;
    }
    ascii = false;
    UChar32 cp;
    U8_NEXT(bytes, p, length, cp);
    if (cp < 0) return false;
  }
  return true;
}

// The table again with some columns' texts merged (numbers that differed
// only in their blanks): newCode[col] maps each old code to the code of its
// new text, newTexts[col] (empty for columns that keep theirs).
std::shared_ptr<WorkTable> Rebuilt(const WorkTable& table, const std::vector<std::vector<uint32_t>>& newCode,
                                   const std::vector<std::vector<std::string>>& newTexts) {
  auto rebuilt = std::make_shared<WorkTable>(table.Fields());
  std::vector<uint32_t> same;
  for (int col = 0; col < table.FieldCount(); ++col) {
    const auto c = static_cast<size_t>(col);
    const std::vector<std::string>& texts = newCode[c].empty() ? table.Distinct(col) : newTexts[c];
    for (const std::string& text : texts) rebuilt->Encode(col, text);
    if (newCode[c].empty()) {
      same.resize(texts.size());
      std::iota(same.begin(), same.end(), uint32_t{0});
    }
    rebuilt->AppendMappedCodes(col, table.PhysicalCodes(col), newCode[c].empty() ? same : newCode[c]);
  }
  rebuilt->CommitColumnRows();
  rebuilt->FinishLoading();
  return rebuilt;
}

// Gives every field its type and width from its distinct texts; numbers are
// stored without their blanks.
std::shared_ptr<WorkTable> TypeFields(std::shared_ptr<WorkTable> table) {
  const auto fieldCount = static_cast<size_t>(table->FieldCount());
  std::vector<std::vector<uint32_t>> newCode(fieldCount);
  std::vector<std::vector<std::string>> newTexts(fieldCount);
  bool merged = false;
  for (int col = 0; col < table->FieldCount(); ++col) {
    const std::vector<std::string>& texts = table->Distinct(col);
    FieldDef def = table->Field(col);
    bool numbers = true;
    bool anyValue = false;
    bool blanks = false;
    size_t width = 0;
    int decimals = 0;
    for (const std::string& text : texts) {
      if (text.empty()) continue;
      anyValue = true;
      std::string_view trimmed;
      int places;
      if (!IsDecimal(text, trimmed, places)) {
        numbers = false;
        break;
      }
      width = std::max(width, trimmed.size());
      decimals = std::max(decimals, places);
      blanks = blanks || trimmed.size() != text.size();
    }
    if (anyValue && numbers) {
      def.Type = 'N';
      def.Width = static_cast<int>(std::min<size_t>(width, INT_MAX));
      def.Decimals = decimals;
      if (blanks) {
        std::vector<std::string> trimmedTexts;
        trimmedTexts.reserve(texts.size());
        for (const std::string& text : texts) {
          std::string_view trimmed;
          int places;
          if (!text.empty()) IsDecimal(text, trimmed, places);
          trimmedTexts.emplace_back(trimmed);
        }
        // Texts that differ only in their blanks become one value: its code
        // is that of the first of them to appear.
        std::unordered_map<std::string_view, uint32_t> codeOf;
        std::vector<uint32_t> remap(texts.size());
        std::vector<std::string> distinct;
        for (size_t code = 0; code < trimmedTexts.size(); ++code) {
          const auto [at, added] = codeOf.emplace(trimmedTexts[code], static_cast<uint32_t>(codeOf.size()));
          remap[code] = at->second;
          if (added) distinct.push_back(trimmedTexts[code]);
        }
        if (distinct.size() == texts.size()) {
          table->ReplaceTexts(col, std::move(trimmedTexts));
        } else {
          newCode[static_cast<size_t>(col)] = std::move(remap);
          newTexts[static_cast<size_t>(col)] = std::move(distinct);
          merged = true;
        }
      }
    } else {
      def.Type = 'C';
      size_t longest = 1;
      for (const std::string& text : texts) longest = std::max(longest, text.size());
      def.Width = static_cast<int>(std::min<size_t>(longest, INT_MAX));
      def.Decimals = 0;
    }
    table->SetFieldDef(col, std::move(def));
  }
  if (!merged) return table;
  auto rebuilt = Rebuilt(*table, newCode, newTexts);
  rebuilt->SetOrigin(table->Origin());
  return rebuilt;
}

// --- the pipeline ---------------------------------------------------------------

// Appends a block's rows to the table: its texts are encoded in local-code
// order, which keeps the table's first-appearance order, then its codes are
// mapped onto the table's.
void MergeBlock(WorkTable& table, const Block& block, std::vector<uint32_t>& lut) {
  for (int col = 0; col < table.FieldCount(); ++col) {
    const LocalColumn& column = block.columns[static_cast<size_t>(col)];
    lut.resize(column.texts.size());
    for (size_t k = 0; k < column.texts.size(); ++k) lut[k] = table.Encode(col, column.texts[k]);
    table.AppendMappedCodes(col, column.Codes(), lut);
  }
  table.CommitColumnRows();
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", std::ceil(static_cast<double>(bytes) / (1 << 20)));
  return text;
}

// True when the path ends in .tsv, in any case, seen through a compression
// suffix ("t.tsv.gz").
bool NamedTabSeparated(const std::string& path) { return TableExtension(path) == "tsv"; }

// True when the text holds a well-formed multi-byte UTF-8 character: a file
// that does is likely UTF-8 spoilt by a few bytes of another code page.
bool HoldsUtf8Sequence(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const auto continuation = [&](size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
  for (size_t at = 0; at < n; ++at) {
    const unsigned char c = p[at];
    if (c < 0xC2 || c > 0xF4) continue;
    const size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    bool whole = true;
    for (size_t k = 1; k < length && whole; ++k) whole = continuation(at + k);
    if (whole) return true;
  }
  return false;
}

// The 1-based number of the first line that is not valid UTF-8, 0 for none.
size_t FirstNonUtf8Line(std::string_view text) {
  size_t line = 1;
  bool ascii = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view current = text.substr(0, end);
    if (!IsUtf8(current, ascii)) return line;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++line;
  }
  return 0;
}

std::shared_ptr<WorkTable> Read(const TableInput& input, std::vector<std::string>* notes,
                                StepProgress* progress, const DelimitedOptions& options) {
  const std::string& path = input.Path();
  const auto Refuse = [&path](const std::string& reason) {
    return FileError(Quoted(path) + " cannot be read: " + reason);
  };
  const PaddedBytes file = input.ReadPadded();
  SetStage(progress, "Reading the table", file.size);
  CheckStop(progress);
  const char* buffer = file.data.get();
  const std::string_view text(buffer, file.size);

  size_t at = 0;
  const bool bom = StartsWith(text, kUtf8Bom);
  if (bom) at = kUtf8Bom.size();
  if (StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF")) {
    throw Refuse(
        "it begins with a UTF-16 byte-order mark; delimited text is read as UTF-8 or cp1252.\nSave it as "
        "UTF-8 and read it again.");
  }
  if (at == file.size) throw Refuse("it is empty");

  const char guessed =
      ChooseDelimiter(SampleLines(text.substr(at), true), NamedTabSeparated(path) ? kTabFirst : kUsualOrder);
  const int delimiter = guessed == '\0' ? kNoDelimiter : static_cast<unsigned char>(guessed);

  // The header: the first line that is not empty.
  const Scanner probe(buffer, file.size, delimiter, 1);
  const char* p = buffer + at;
  size_t lines = 0;
  while (probe.SkipEmptyLine(p, lines)) {
  }
  if (p == buffer + file.size) throw Refuse("it holds only empty lines, not even a line of field names");
  std::vector<FieldDef> fields;
  {
    std::string scratch;
    ParseError error;
    Scanner::FieldEnd ended;
    do {
      std::string_view value;
      bool transient;
      uint64_t prefix;
      ended = probe.Field(p, lines, scratch, value, transient, prefix, error, buffer + file.size);
      if (ended == Scanner::FieldEnd::Error) throw Refuse(ErrorText(error, 0, 0, 0));
      FieldDef def;
      def.Name.assign(value);
      fields.push_back(std::move(def));
    } while (ended == Scanner::FieldEnd::Delimiter);
  }
  const auto fieldCount = static_cast<int>(fields.size());
  std::vector<std::string> names;
  for (const FieldDef& def : fields) names.push_back(def.Name);
  auto table = std::make_shared<WorkTable>(std::move(fields));

  const size_t dataStart = static_cast<size_t>(p - buffer);
  // Lines ended by CR alone (old Mac text) would read as one long header.
  const std::string_view afterBom = text.substr(at);
  if (dataStart == file.size && afterBom.find('\n') == std::string_view::npos &&
      afterBom.substr(0, afterBom.size() - 1).find('\r') != std::string_view::npos) {
    const std::string reason = "its lines end in a carriage return alone, which delimited text does not use.";
    throw Refuse(reason + "\nSave it with LF or CR LF line ends and read it again.");
  }

  // Empty lines at the end of the file are no rows, even in a one-column
  // table (where other empty lines are empty values): the rows end with the
  // first line end of the file's closing run of CR and LF bytes.
  size_t dataEnd = file.size;
  while (dataEnd > at && (buffer[dataEnd - 1] == '\n' || buffer[dataEnd - 1] == '\r')) --dataEnd;
  if (const void* lf = std::memchr(buffer + dataEnd, '\n', file.size - dataEnd); lf != nullptr) {
    dataEnd = std::max(dataStart, static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1);
  } else {
    dataEnd = file.size;
  }

  // The blocks: each starts at the first line start at or after its nominal
  // offset.
  const size_t chunk = std::max<size_t>(options.chunkBytes, 1);
  std::vector<Block> blocks;
  for (size_t start = dataStart; start < dataEnd;) {
    Block block;
    block.start = start;
    size_t next = dataEnd;
    if (dataEnd - start > chunk) {
      const void* lf = std::memchr(buffer + start + chunk - 1, '\n', dataEnd - (start + chunk - 1));
      if (lf != nullptr) next = static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1;
    }
    block.stopBefore = next;
    blocks.push_back(std::move(block));
    start = next;
  }

  const Scanner scanner(buffer, file.size, delimiter, fieldCount);
  size_t workers = options.workers;
  if (workers == 0) workers = HardwareThreads() - 1;
  workers = std::min(workers, blocks.size() > 1 ? blocks.size() : size_t{0});
  {
    // Workers parse blocks ahead of the merge; a block parsed after a stop
    // request is left unparsed, as the merge stops before it.
    OrderedBlockWorkers pool(blocks.size(), workers, [&](size_t k) {
      if (workers > 0 && progress != nullptr && progress->StopRequested()) return;
      try {
        scanner.Rows(blocks[k], blocks[k].stopBefore + chunk);
      } catch (...) {
        blocks[k].failure = std::current_exception();
      }
    });
    std::vector<uint32_t> lut;
    size_t trueStart = dataStart;
    size_t lineBase = lines;
    uint64_t rows = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      pool.Wait(k);
      CheckStop(progress);
      Block& block = blocks[k];
      if (block.failure) std::rethrow_exception(block.failure);
      if (block.start != trueStart || !block.complete) {
        // Its start was guessed inside a quoted field, or it gave up: parse
        // it again from where the rows before it really end.
        block.start = trueStart;
        block.store.clear();
        scanner.Rows(block, 0);
      }
      if (block.error.kind != ParseError::None)
        throw Refuse(ErrorText(block.error, lineBase, fieldCount, rows + block.rows + 1));
      rows += block.rows;
      if (rows > static_cast<uint64_t>(INT32_MAX)) {
        throw Refuse("it holds more than " + std::to_string(INT32_MAX) + " rows, more than a table can hold");
      }
      // Room for the rows the first block promises, so that the columns are
      // not copied as they grow.
      if (k == 0 && blocks.size() > 1 && block.end > dataStart) {
        const double share =
            static_cast<double>(dataEnd - dataStart) / static_cast<double>(block.end - dataStart);
        table->ReserveRows(static_cast<size_t>(
            std::min(1.05 * share * static_cast<double>(block.rows) + 1024, double{INT32_MAX})));
      }
      MergeBlock(*table, block, lut);
      trueStart = block.end;
      lineBase += block.lineEnds;
      block = Block{};
      pool.Taken(k);
      if (progress) progress->SetDone(trueStart);
    }
  }
  table->FinishLoading();
  if (progress) progress->SetDone(file.size);

  // The code page, from the bytes: a byte-order mark says UTF-8; otherwise
  // UTF-8 when the names and every distinct text are valid UTF-8, else cp1252.
  bool utf8 = true;
  bool ascii = true;
  for (const std::string& name : names) utf8 = utf8 && IsUtf8(name, ascii);
  for (int col = 0; col < fieldCount && utf8; ++col) {
    for (const std::string& value : table->Distinct(col)) {
      if (!IsUtf8(value, ascii)) {
        utf8 = false;
        break;
      }
    }
  }
  utf8 = utf8 || bom;
  if (utf8 && (!ascii || bom)) {
    CodePage codePage("UTF-8");
    ConvertTableToCp1252(*table, codePage, path);
  }
  if (!utf8 && notes != nullptr && HoldsUtf8Sequence(afterBom)) {
    const size_t line = FirstNonUtf8Line(afterBom);
    notes->push_back(Quoted(path) + " holds UTF-8 characters, but line " + std::to_string(line) +
                     " of the file has bytes that are no UTF-8, so the whole file was read as cp1252.\n"
                     "Letters written in UTF-8 show as two or three characters each; save the file as "
                     "UTF-8 throughout and read it again.");
  }
  table->SetOrigin({"delimited", utf8 ? "utf-8" : "cp1252"});
  return TypeFields(std::move(table));
}

}  // namespace

char GuessDelimiter(std::string_view text, bool wholeText) {
  if (StartsWith(text, kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  return ChooseDelimiter(SampleLines(text, wholeText));
}

bool LooksLikeDelimitedText(const std::string& head) {
  // Text: no NUL and no control bytes but tab, CR and LF.
  for (const char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  std::string_view text = head;
  if (StartsWith(text, kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  const SampledLines sample = SampleLines(text, head.size() < kHeadBytes);
  // A header and at least one row: a single line of text (a sentence with a
  // comma) is no evidence of a table.
  if (sample.counts.size() < 2) return false;
  if (ConsistentCandidate(sample) >= 0) return true;
  // One column: short lines without any candidate delimiter and without
  // empty lines between them (prose has both, a list of values neither).
  const bool noDelimiters = std::all_of(sample.counts.begin(), sample.counts.end(),
                                        [](const auto& counts) { return counts == std::array<int, 4>{}; });
  return noDelimiters && !sample.emptyLine && sample.longest <= 200;
}

std::shared_ptr<WorkTable> ReadDelimitedText(const TableInput& input, std::vector<std::string>* notes,
                                             StepProgress* progress, const DelimitedOptions& options) {
  try {
    return Read(input, notes, progress, options);
  } catch (const std::bad_alloc&) {
    // The size that has to fit is the decompressed one.
    const uint64_t size = input.Size();
    const bool compressed = input.GetCompression() != Compression::None;
    throw FileError(Quoted(input.Path()) + " cannot be read: there is not enough memory for it (its " +
                    Megabytes(size) + (compressed ? " decompressed" : "") + " need about " +
                    Megabytes(2 * size) + " while they are read).");
  }
}

std::shared_ptr<WorkTable> ReadDelimitedText(const std::string& path, std::vector<std::string>* notes,
                                             StepProgress* progress, const DelimitedOptions& options) {
  return ReadDelimitedText(TableInput::Open(path, "delimited text", progress), notes, progress, options);
}

std::shared_ptr<WorkTable> ReadDelimitedText(const TableInput& input, std::vector<std::string>* notes,
                                             StepProgress* progress) {
  return ReadDelimitedText(input, notes, progress, DelimitedOptions{});
}

std::shared_ptr<WorkTable> ReadDelimitedText(const std::string& path, std::vector<std::string>* notes,
                                             StepProgress* progress) {
  return ReadDelimitedText(path, notes, progress, DelimitedOptions{});
}

}  // namespace vorn::readers
