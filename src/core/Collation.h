// Collation: the case-insensitive, locale-aware order of value texts, and the
// distinct-value list built on it (frequency tables, graph statistics and
// contingency keys list their values this way).
//
// Case is ignored and nothing else: both texts are case-folded (ICU full
// case folding), then ordered by the locale's collator; two texts are equal
// exactly when their folded texts are identical. So "Alfa" equals "alfa",
// while accents ("e" before "é"), ª and a, ² and 2, … and ..., ™ and TM stay
// distinct values; digits are text ("10" comes before "9"). Texts are
// cp1252 bytes. ICU carries its own locale data, so a locale that the C
// library has not installed still collates as it should.
//
// Cost: a comparison converts and folds both texts; the distinct-value list
// makes one ICU sort key per distinct byte text and sorts those keys, so
// repeated values cost a hash look-up each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// The ICU locale id of a POSIX locale name: "pt_BR.UTF-8" -> "pt_BR",
// "de_DE@euro" -> "de_DE"; "C", "POSIX" and "" -> "" (ICU's root locale).
std::string IcuLocaleFromPosix(std::string_view posixName);
// The user's locale for a category ("LC_COLLATE", "LC_NUMERIC") as an ICU
// id: the first of LC_ALL, that category's variable and LANG that is set and
// not empty, read each time it is asked for.
std::string UserLocaleOf(const char* category);
// The user's collation locale: UserLocaleOf("LC_COLLATE").
std::string UserCollationLocale();

// A collator of one locale. One object serves one thread at a time.
class TextCollator {
 public:
  // localeId is an ICU locale id ("en_US", "sv"); "" and ids ICU does not
  // know collate as the root locale.
  explicit TextCollator(const std::string& localeId);
  // The collator of UserCollationLocale().
  static TextCollator ForUser();
  ~TextCollator();
  // A copy has a collator of its own (std::sort copies its comparator).
  TextCollator(const TextCollator& other);
  TextCollator& operator=(const TextCollator& other);
  TextCollator(TextCollator&&) noexcept;
  TextCollator& operator=(TextCollator&&) noexcept;

  // Negative, zero or positive as a comes before, equals or comes after b.
  int Compare(std::string_view a, std::string_view b) const;
  // The strict order, for std::sort and ordered containers.
  bool operator()(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
  // Bytes whose plain byte order is the collation order: equal keys for
  // texts that compare equal.
  std::string SortKey(std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One value of a distinct-value list.
struct CollatedValue {
  std::string Text;   // the first met of the texts that compare equal
  int32_t Count = 0;  // how many texts it stands for (their weights' sum)
  size_t First = 0;   // 0-based position of Text in the input

  bool operator==(const CollatedValue&) const = default;
};

// The distinct values of texts, taken in the order they were met, in
// collation order; texts that compare equal (differ only in case) are one
// value, shown as the one met first.
std::vector<CollatedValue> DistinctValues(const std::vector<std::string>& texts,
                                          const TextCollator& collator);
// The same with a weight per text (counts[i] for texts[i]), for callers that
// have already counted equal texts, such as a column's dictionary of codes.
std::vector<CollatedValue> DistinctValues(const std::vector<std::string>& texts,
                                          const std::vector<int32_t>& counts, const TextCollator& collator);

}  // namespace vorn
