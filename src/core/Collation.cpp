#include "core/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "core/Format.h"

namespace vorn {

namespace {

// Every cp1252 character lies in the BMP: one UTF-16 unit per byte.
std::u16string ToUtf16(std::string_view cp1252) {
  std::u16string out(cp1252.size(), u'\0');
  for (size_t i = 0; i < cp1252.size(); ++i)
    out[i] = static_cast<char16_t>(Cp1252CodePoint(static_cast<unsigned char>(cp1252[i])));
  return out;
}

// The text with its case folded (full folding: "ß" becomes "ss"): two texts
// that differ only in letter case fold to the same text, and nothing else
// is made equal.
icu::UnicodeString Folded(std::string_view cp1252) {
  const std::u16string utf16 = ToUtf16(cp1252);
  icu::UnicodeString text(utf16.data(), static_cast<int32_t>(utf16.size()));
  text.foldCase(U_FOLD_CASE_DEFAULT);
  return text;
}

std::unique_ptr<icu::Collator> MakeCollator(const std::string& localeId) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale =
      localeId.empty() ? icu::Locale::getRoot() : icu::Locale::createCanonical(localeId.c_str());
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (U_FAILURE(status) || !collator)
    throw std::runtime_error(std::string("No collation is available (") + u_errorName(status) + ").");
  // Tertiary, the locale's full order: case is taken away by folding before
  // the collator sees a text, while ª and a, ² and 2, … and ... stay apart.
  collator->setStrength(icu::Collator::TERTIARY);
  return collator;
}

}  // namespace

std::string IcuLocaleFromPosix(std::string_view posixName) {
  const std::string_view name = posixName.substr(0, posixName.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return {};
  return std::string(name);
}

std::string UserLocaleOf(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return IcuLocaleFromPosix(value);
  }
  return {};
}

std::string UserCollationLocale() { return UserLocaleOf("LC_COLLATE"); }

struct TextCollator::Impl {
  std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(const std::string& localeId)
    : impl_(std::make_unique<Impl>(Impl{MakeCollator(localeId)})) {}

TextCollator TextCollator::ForUser() { return TextCollator(UserCollationLocale()); }

TextCollator::~TextCollator() = default;
TextCollator::TextCollator(const TextCollator& other)
    : impl_(std::make_unique<Impl>(Impl{std::unique_ptr<icu::Collator>(other.impl_->collator->clone())})) {
  if (!impl_->collator) throw std::bad_alloc();
}
TextCollator& TextCollator::operator=(const TextCollator& other) {
  if (this != &other) *this = TextCollator(other);
  return *this;
}
TextCollator::TextCollator(TextCollator&&) noexcept = default;
TextCollator& TextCollator::operator=(TextCollator&&) noexcept = default;

int TextCollator::Compare(std::string_view a, std::string_view b) const {
  const icu::UnicodeString fa = Folded(a);
  const icu::UnicodeString fb = Folded(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = impl_->collator->compare(fa, fb, status);
  if (result != UCOL_EQUAL) return static_cast<int>(result);
  // The collator may still call two different texts equal (characters it
  // ignores); only identical folded texts are one value.
  const int8_t units = fa.compare(fb);  // UTF-16 unit order, as in SortKey
  return (units > 0) - (units < 0);
}

std::string TextCollator::SortKey(std::string_view text) const {
  const icu::UnicodeString folded = Folded(text);
  std::string key(static_cast<size_t>(folded.length()) * 2 + 8, '\0');
  for (;;) {
    // The size ICU reports includes the terminating zero byte.
    const int32_t needed = impl_->collator->getSortKey(folded, reinterpret_cast<uint8_t*>(key.data()),
                                                       static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed > 0 ? static_cast<size_t>(needed) - 1 : 0);
      break;
    }
    key.resize(static_cast<size_t>(needed));
  }
  // A collation key holds no zero byte: after one, the folded text itself
  // (UTF-16 code units, big-endian) breaks the ties of the collator, so that
  // equal keys are exactly identical folded texts, ordered as Compare does.
  key.push_back('\0');
  for (int32_t i = 0; i < folded.length(); ++i) {
    const char16_t unit = folded.charAt(i);
    key.push_back(static_cast<char>(unit >> 8));
    key.push_back(static_cast<char>(unit & 0xFF));
  }
  return key;
}

std::vector<CollatedValue> DistinctValues(const std::vector<std::string>& texts,
                                          const TextCollator& collator) {
  return DistinctValues(texts, std::vector<int32_t>(texts.size(), 1), collator);
}

std::vector<CollatedValue> DistinctValues(const std::vector<std::string>& texts,
                                          const std::vector<int32_t>& counts, const TextCollator& collator) {
  if (counts.size() != texts.size())
    throw std::invalid_argument("DistinctValues: one count per text is needed.");

  // Equal bytes first, by hashing: a column of a million rows holds few
  // distinct texts, and only those need a sort key.
  struct Distinct {
    size_t first;
    int32_t count;
    std::string key;
  };
  std::vector<Distinct> distinct;
  std::unordered_map<std::string_view, size_t> seen;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto [place, added] = seen.try_emplace(texts[i], distinct.size());
    if (added)
      distinct.push_back({i, counts[i], {}});
    else
      distinct[place->second].count += counts[i];
  }
  for (Distinct& d : distinct) d.key = collator.SortKey(texts[d.first]);

  // Equal keys are texts that compare equal: after sorting by key, and by
  // first position among equal keys, each run is one value led by the text
  // met first.
  std::vector<size_t> order(distinct.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (distinct[a].key != distinct[b].key) return distinct[a].key < distinct[b].key;
    return distinct[a].first < distinct[b].first;
  });
  std::vector<CollatedValue> values;
  for (size_t k = 0; k < order.size(); ++k) {
    const Distinct& d = distinct[order[k]];
    if (k > 0 && d.key == distinct[order[k - 1]].key) {
      values.back().Count += d.count;
    } else {
      values.push_back({texts[d.first], d.count, d.first});
    }
  }
  return values;
}

}  // namespace vorn
