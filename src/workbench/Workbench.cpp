/*
 * Holds the logic of the two-sample histogram workbench: checking scale and classes, placing class
 * bounds in pixels, collecting values, and producing bars, notes, statistics, grid texts and the
 * data file. Almost everything works on one WorkbenchState, where values, their plot heights and
 * the object list are filled together. Class i runs from bound i-1, included, to bound i,
 * excluded. The checks only return a result, which a separate step applies. Bounds and pixels must
 * be laid out before the histogram, labels or hit test use them.
 */
#include "workbench/Workbench.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/ChartLabels.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/Parse.h"
#include "core/Sorting.h"
#include "data/WorkTable.h"

namespace vorn {

namespace {

// The workbench's texts are written here in UTF-8 and held in cp1252.
std::string Cp(const char* utf8) { return Utf8ToCp1252(utf8); }

// Strips spaces only, so a tab stays in the text; text made only of spaces becomes empty.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A number as the workbench's boxes and cells take it: blanks around it
// allowed, nothing else.
bool ReadsAsNumber(const std::string& text, double& value) { return ParseReal(Trimmed(text), value); }

// Text already longer than the width is kept whole, so it pushes later columns to the right
// instead of losing characters.
std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4. Clamping
// first keeps the conversion to int defined for huge values. NaN passes through the clamp, so
// callers must rule it out, as ScaledPixel does.
int RoundHalfEven(double v) {
  const double r = std::nearbyint(std::clamp(v, -32000.0, 32000.0));
  return static_cast<int>(r);
}

// The fixed-point text of a value in the data file: two decimals, at least 6
// characters.
std::string FileValueText(double v) {
  // The largest double has 309 digits before the point, so 400 characters hold any value with sign
  // and decimals.
  std::array<char, 400> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%6.2f", v);
  return buffer.data();
}

}  // namespace

// Linear from the scale's lower end: on a scale of 0 to 10 and a width of 200, x = 50 gives 2.5. A
// width of 0 gives the lower end instead of dividing by zero.
double ValueAtPixel(const WorkbenchState& s, double x, int width) {
  if (width == 0) return s.ScaleMin;
  return s.ScaleMin + x / width * (s.ScaleMax - s.ScaleMin);
}

// The reverse mapping: 2.5 between 0 and 10 over a span of 200 gives 50. A value outside the range
// gives a pixel below 0 or beyond the span, limited only by the clamp in RoundHalfEven. An empty
// range or a NaN gives 0.
int ScaledPixel(double v, double lo, double hi, int span) {
  if (hi == lo) return 0;
  const double p = (v - lo) / (hi - lo) * span;
  if (std::isnan(p)) return 0;
  return RoundHalfEven(p);
}

// Returns the width the classes really cover. Automatic classes get equal whole-pixel widths, so
// 15 classes in 500 pixels take 33 each and cover 495. With manual classes the bounds are the
// input and only their pixels are recomputed, over the full width.
int LayOutClasses(WorkbenchState& s, int k, int width) {
  k = std::clamp(k, kMinClasses, kMaxClasses);
  if (!s.ManualClasses) {
    const int t = width / k;
    for (int i = 0; i <= k; ++i) {
      s.ClassBounds[i] = s.ScaleMin + (s.ScaleMax - s.ScaleMin) * i / k;
      s.ClassPixels[i] = i * t;
    }
    return k * t;
  }
  for (int i = 0; i <= k; ++i) s.ClassPixels[i] = PixelOfValue(s, s.ClassBounds[i], width);
  return width;
}

// Only inner bounds get a label, so four classes give three; the two ends are left out.
std::vector<std::pair<int, std::string>> ClassLabels(const WorkbenchState& s) {
  std::vector<std::pair<int, std::string>> labels;
  for (int i = 1; i < s.ClassCount; ++i)
    labels.emplace_back(s.ClassPixels[i], FormatReal(4, 3, s.ClassBounds[i]));
  return labels;
}

// Stops at the first problem, minimum before maximum, and FocusField = 1 points to the maximum.
// Until both texts have passed, the result carries them back as typed.
ScaleCheck CheckScale(const std::string& minText, const std::string& maxText) {
  ScaleCheck check;
  check.MinText = minText;
  check.MaxText = maxText;
  double min = 0, max = 0;
  if (!ReadsAsNumber(minText, min)) {
    check.Message = Cp("Introduza um valor mínimo correcto!");
    return check;
  }
  // Each end is tested only against its outer limit. A minimum above 1.0E15 cannot slip through,
  // because the maximum is at most 1.0E15 and the difference test below then fails.
  if (min < -1.0E15) {
    check.Message = Cp("Valor mínimo não pode ser menor que -1.0E15!");
    return check;
  }
  if (!ReadsAsNumber(maxText, max)) {
    check.Message = Cp("Introduza um valor máximo correcto!");
    check.FocusField = 1;
    return check;
  }
  if (max > 1.0E15) {
    check.Message = Cp("Valor máximo não pode ser maior que 1.0E15!");
    check.FocusField = 1;
    return check;
  }
  check.MinText = FormatReal(4, 2, min);
  check.MaxText = FormatReal(4, 2, max);
  // The scale takes the values as rewritten, so it has two decimals.
  if (!ReadsAsNumber(check.MinText, check.Min) || !ReadsAsNumber(check.MaxText, check.Max)) {
    // Reached when a rewritten number no longer reads back.
    check.Message = "Introduziu valores muito elevados!";
    check.MessageIsError = true;
    return check;
  }
  // Tested on the rewritten values: 1.004 and 1.096 become 1.00 and 1.10 and pass, though the
  // typed numbers are only 0.092 apart. A maximum below the minimum gives a negative difference
  // and is refused here too.
  if (check.Max - check.Min < 0.1) {
    check.Message = Cp("Diferença entre máximo e mínimo não pode ser menor que 0.1!");
    return check;
  }
  check.Ok = true;
  return check;
}

// With fewer than two values in both samples together the scale stays as it was. Otherwise the new
// scale is stored even when the result is false because it spans less than 1, so a caller that
// wants the old one back must keep it. SampleStats also leaves both samples sorted.
bool FitScaleToPoints(WorkbenchState& s) {
  if (s.Sample1Values.size() + s.Sample2Values.size() < 2) return false;
  double lo = 0, hi = 0;
  bool any = false;
  for (int sample : {1, 2}) {
    std::vector<double>& values = s.Values(sample);
    if (values.empty()) continue;
    const SampleStatistics stats = SampleStats(values, static_cast<int32_t>(values.size()));
    // The first sample with values sets both ends; otherwise the starting 0 would count as a value
    // and stretch a range of 5 to 8 down to 0.
    lo = any ? std::min(lo, stats.Min) : stats.Min;
    hi = any ? std::max(hi, stats.Max) : stats.Max;
    any = true;
  }
  // Values of 2 to 5 give a scale of 1.99 to 5.01. The margin matters at the top: the last class
  // excludes its upper bound, so a maximum lying exactly on it would fall in no class.
  s.ScaleMin = lo - 0.01;
  s.ScaleMax = hi + 0.01;
  return s.ScaleMax - s.ScaleMin >= 1;
}

// Shortens the text from its end until the rest reads as a number, so "3.5x" gives 3.5. Text with
// no number at its start gives 0, which a caller cannot tell from a typed 0.
double LeadingNumber(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  // The longest prefix that reads as a number.
  for (size_t end = text.size(); end > start; --end) {
    double value = 0;
    if (ParseReal(std::string_view(text).substr(start, end - start), value)) return value;
  }
  return 0;
}

std::string BoundText(double bound) {
  std::array<char, 400> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%4.2f", bound);
  return buffer.data();
}

// The bound i of n equal classes: 0 to 10 in 4 classes gives "2.50" for i = 1. n must not be 0.
std::string AutomaticBoundText(double min, double max, int i, int n) {
  return BoundText(min + i * (max - min) / n);
}

// Count is stored before the bounds are looked at, so only Ok tells whether the result may be
// applied. With automatic classes the bound texts are ignored.
ClassCheck CheckClasses(const std::string& countText, bool manual,
                        const std::vector<std::string>& boundTexts) {
  ClassCheck check;
  int32_t n = 0;
  try {
    // ParseLimit reports an unreadable count by throwing; it is turned into a message here so that
    // the dialog gets one kind of answer.
    n = ParseLimit(Trimmed(countText));
  } catch (const VornError&) {
    check.Message = Cp("Valor não aceitável !");
    return check;
  }
  if (n < kMinClasses || n > kMaxClasses) {
    check.Message = Cp("Máximo de 15 classes e mínimo de 2 !");
    return check;
  }
  check.Count = n;
  if (manual) {
    for (int i = 0; i <= n; ++i) {
      // n classes need n + 1 bounds, and a missing text counts as 0. With 0 and 5 given for two
      // classes, the third bound becomes 0 and is refused as not above 5, with the focus on field
      // 2.
      const double bound = i < static_cast<int>(boundTexts.size()) ? LeadingNumber(boundTexts[i]) : 0;
      if (!std::isfinite(bound)) {
        check.Message = Cp("Valor não aceitável !");
        check.FocusField = i;
        return check;
      }
      // Bounds must rise strictly, as two equal ones would make a class that can hold nothing. The
      // bound before has already been accepted and stored.
      if (i > 0 && !(bound > check.Bounds[i - 1])) {
        check.Message = Cp("Limite superior duma classe não pode ser menor que limite inferior !");
        check.FocusField = i;
        return check;
      }
      check.Bounds[i] = bound;
    }
  }
  check.Ok = true;
  return check;
}

// Does not look at check.Ok, so call it only with a check that passed. Automatic bounds are not
// set here; LayOutClasses computes them.
void ApplyClasses(WorkbenchState& s, const ClassCheck& check, bool manual) {
  s.ClassCount = check.Count;
  s.ManualClasses = manual;
  if (manual) {
    s.ClassBounds = check.Bounds;
    // A full counter makes the next call of MarkClassBound start a new round at mark 1.
    s.MarkCounter = s.ClassCount;
  }
}

// Takes one click per inner bound, so k classes need k - 1 clicks. With four classes the first two
// only store a mark and the third fixes all bounds and returns Done. The counter then stays at 3,
// and the next click wraps it to 1 and returns Restarted.
MarkResult MarkClassBound(WorkbenchState& s, int x, int width) {
  const int k = s.ClassCount;
  s.MarkingClasses = true;
  MarkResult result = MarkResult::Marked;
  if (++s.MarkCounter > k - 1) {
    s.MarkCounter = 1;
    result = MarkResult::Restarted;
  }
  s.Marks[s.MarkCounter] = x;
  if (s.MarkCounter < k - 1) return result;
  s.MarkingClasses = false;
  // Clicks may come in any order: 120, 40, 80 become 40, 80, 120. Entry 0 is not a mark, so the
  // sort begins at 1.
  std::sort(s.Marks.begin() + 1, s.Marks.begin() + k);
  s.ClassPixels[0] = 0;
  s.ClassBounds[0] = ValueAtPixel(s, 0, width);
  for (int i = 1; i < k; ++i) {
    s.ClassPixels[i] = s.Marks[i];
    s.ClassBounds[i] = ValueAtPixel(s, s.Marks[i], width);
  }
  s.ClassPixels[k] = width;
  // The outer bounds are not clicked; they are the two ends of the scale.
  s.ClassBounds[k] = ValueAtPixel(s, width, width);
  return MarkResult::Done;
}

bool AddClickedValue(WorkbenchState& s, double v, int y) {
  const int sample = s.CurrentSample;
  std::vector<double>& values = s.Values(sample);
  // Tested before anything is stored, so a full sample leaves values, heights and objects
  // unchanged.
  if (values.size() >= static_cast<size_t>(kMaxSampleValues)) return false;
  values.push_back(v);
  s.Heights(sample).push_back(y);
  CompObject object;
  (sample == 1 ? object.Value1 : object.Value2) = v;
  object.Kind = sample;
  object.Mark = "x";
  // Numbered by the objects of both samples together: with three in the list the next is "obj4".
  object.Name = "obj" + std::to_string(s.CompObjects.size() + 1);
  s.CompObjects.push_back(std::move(object));
  return true;
}

// Removes the data only; scale, classes and sample names stay.
void ClearData(WorkbenchState& s) {
  s.CompObjects.clear();
  s.Sample1Values.clear();
  s.Sample2Values.clear();
  s.Sample1Heights.clear();
  s.Sample2Heights.clear();
  s.SamplesBuiltOn = 0;
}

Histogram ComputeHistogram(const WorkbenchState& s, int plotHeight) {
  Histogram h;
  const int k = s.ClassCount;
  h.Classes = k;
  // One entry more than there are classes, so that class numbers index directly; entry 0 stays 0.
  for (auto* v : {&h.Freq1, &h.Freq2, &h.Bar1, &h.Bar2}) v->assign(k + 1, 0.0);
  h.Top1.assign(k + 1, 0);
  h.Top2.assign(k + 1, 0);
  for (int sample : {1, 2}) {
    const std::vector<double>& values = s.Values(sample);
    if (values.empty()) continue;
    std::vector<double>& freq = sample == 1 ? h.Freq1 : h.Freq2;
    std::vector<int> counts(k + 1, 0);
    for (double v : values) {
      for (int i = 1; i <= k; ++i) {
        // With bounds 0, 5 and 10, a value of 5 counts in class 2 and a value of 10 in none.
        if (s.ClassBounds[i - 1] <= v && v < s.ClassBounds[i]) {
          ++counts[i];
          break;
        }
      }
    }
    std::vector<double>& bar = sample == 1 ? h.Bar1 : h.Bar2;
    for (int i = 1; i <= k; ++i) {
      // The share is of all the sample's values, including those in no class: 2 of 8 give 25, and
      // the shares can add up to less than 100.
      freq[i] = static_cast<double>(counts[i]) / static_cast<double>(values.size()) * 100;
      if (s.ManualClasses) {
        // A class narrower than two pixels has no half-bar width to divide
        // by; it is taken as one pixel wide.
        const int half = std::max(1, (s.ClassPixels[i] - s.ClassPixels[i - 1]) / 2);
        // A share of 30 gives a bar of 50 when the half bar is 60 pixels wide, and 150 when it is
        // 20.
        bar[i] = freq[i] / half * 100;
      } else {
        bar[i] = freq[i];
      }
    }
  }
  for (int i = 1; i <= k; ++i) h.Largest = std::max({h.Largest, h.Bar1[i], h.Bar2[i]});
  // Rounding after adding 1 keeps the top above the largest bar, 37.4 giving 38. It is at least 1,
  // so ScaledPixel never gets an empty range even without data.
  h.TopValue = static_cast<int>(std::nearbyint(h.Largest + 1));
  for (int i = 1; i <= k; ++i) {
    h.Top1[i] = ScaledPixel(h.Bar1[i], 0, h.TopValue, plotHeight);
    h.Top2[i] = ScaledPixel(h.Bar2[i], 0, h.TopValue, plotHeight);
  }
  if (h.Largest != 0) {
    std::array<std::string, 4> labels;
    const double parts[4] = {1.0, 0.75, 0.5, 0.25};
    for (int j = 0; j < 4; ++j) {
      // The labels are parts of the largest bar, not of TopValue: a largest bar of 40 is labelled
      // at 40, 30, 20 and 10.
      labels[j] = PadLeft(AxisValueText(h.Largest * parts[j]), 3);
    }
    h.Labels = labels;
  }
  return h;
}

BarUnit BarUnitOf(const WorkbenchState& s) {
  if (!s.ManualClasses)
    return {"% of each sample's values",
            "A bar's height is the share of its sample's values that fall in its class."};
  return {
      "% per 100 px of bar width",
      "With manual classes a bar's height is the share of its sample's values in its class, divided by the "
      "bar's width in pixels and multiplied by 100, so that a wide class does not stand tall for its width "
      "alone."};
}

namespace {

// A number as a reader writes it: at most two decimals, no trailing zeros.
std::string PlainNumber(double v) {
  std::string text = FormatReal(1, 2, v);
  // Gives 2.5 for 2.50 and 3 for 3.00. A text with an exponent is left alone, since cutting its
  // final zeros would change the value.
  if (text.find('.') != std::string::npos && text.find_first_of("eE") == std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A small negative number such as -0.001 can round to a zero that keeps its sign.
  if (text == "-0") text = "0";
  return text;
}

std::string ValuesWord(size_t n) { return n == 1 ? "value" : "values"; }

}  // namespace

// Looks for the first reason why the plot is empty: no scale, no values, then classes against
// scale and values. LeftOut is filled only when some bar can show, so the two notes never appear
// together.
PlotNotes NotesOnPlot(const WorkbenchState& s) {
  PlotNotes notes;
  if (!HasScale(s)) {
    notes.WhyEmpty =
        "No scale yet: set one with \"Definir escalas\", or type values in \"Ver valores\" and press "
        "\"Ajustar "
        "escala aos pontos\".";
    return notes;
  }
  const size_t total = s.Sample1Values.size() + s.Sample2Values.size();
  if (total == 0) {
    notes.WhyEmpty =
        "No values yet: click the grey strip below the plot to add one, or type them in \"Ver valores\".";
    return notes;
  }
  const int k = std::min(s.ClassCount, kMaxClasses);
  const double low = s.ClassBounds[0], high = s.ClassBounds[static_cast<size_t>(k)];
  const std::string classes = "the classes run from " + PlainNumber(low) + " to " + PlainNumber(high);
  const std::string scale = "the scale from " + PlainNumber(s.ScaleMin) + " to " + PlainNumber(s.ScaleMax);
  const std::string remedy =
      s.ManualClasses
          ? "Set classes inside the scale with \"Definir classes\" (or choose \"Autom\xC3\xA1tico\" there)."
          : "Fit the scale to the values with \"Ajustar escala aos pontos\" or set it with \"Definir "
            "escalas\".";
  // A class shows when some of it lies within the scale; a value counts in
  // the first class that holds it, as the histogram counts it.
  std::array<bool, 16> shown{};
  bool anyClassShown = false, anyBarShown = false;
  for (int i = 1; i <= k; ++i) {
    // Touching is not enough: on a scale of 0 to 10, a class from 10 to 12 does not show.
    shown[static_cast<size_t>(i)] = s.ClassBounds[static_cast<size_t>(i)] > s.ScaleMin &&
                                    s.ClassBounds[static_cast<size_t>(i - 1)] < s.ScaleMax;
    anyClassShown = anyClassShown || shown[static_cast<size_t>(i)];
  }
  size_t counted = 0;
  for (const std::vector<double>* values : {&s.Sample1Values, &s.Sample2Values})
    for (double v : *values)
      for (int i = 1; i <= k; ++i)
        if (s.ClassBounds[static_cast<size_t>(i - 1)] <= v && v < s.ClassBounds[static_cast<size_t>(i)]) {
          ++counted;
          anyBarShown = anyBarShown || shown[static_cast<size_t>(i)];
          break;
        }
  double least = 0, most = 0;
  bool first = true;
  for (const std::vector<double>* values : {&s.Sample1Values, &s.Sample2Values})
    for (double v : *values) {
      least = first ? v : std::min(least, v);
      most = first ? v : std::max(most, v);
      first = false;
    }
  // Compares the written numbers, so 2.001 and 2.004 read as one number and not as "2 to 2".
  const std::string range = PlainNumber(least) == PlainNumber(most)
                                ? PlainNumber(least)
                                : PlainNumber(least) + " to " + PlainNumber(most);
  if (!anyClassShown) {
    notes.WhyEmpty = "No bar can show: " + classes + ", all outside " + scale + ". " + remedy;
  } else if (counted == 0) {
    notes.WhyEmpty = "No bar can show: none of the " + std::to_string(total) + " " + ValuesWord(total) +
                     " (" + range + ") lies in a class; " + classes + ". " + remedy;
  } else if (!anyBarShown) {
    notes.WhyEmpty =
        "No bar can show: the values that lie in a class lie in classes outside " + scale + ". " + remedy;
  }
  if (!notes.WhyEmpty.empty()) {
    // The remedy may hold a UTF-8 letter, so the finished text is converted once here; the notes
    // returned earlier are plain ASCII.
    notes.WhyEmpty = Utf8ToCp1252(notes.WhyEmpty);
    return notes;
  }
  if (counted < total) {
    const size_t out = total - counted;
    notes.LeftOut = std::to_string(out) + " of the " + std::to_string(total) + " values " +
                    (out == 1 ? "lies" : "lie") + " in no class and in no bar";
  }
  return notes;
}

// Finds the half bar under a point, sample 1 on the left and sample 2 on the right. A pixel shared
// by two classes goes to the lower one, since the loop stops there.
std::optional<HalfBar> HitHalfBar(const WorkbenchState& s, const Histogram& h, int x, int y, int plotHeight) {
  for (int i = 1; i <= h.Classes; ++i) {
    const int left = s.ClassPixels[i - 1];
    const int right = s.ClassPixels[i];
    if (x < left || x > right) continue;
    // For a class from pixel 100 to 150 the middle is 125: x = 124 belongs to sample 1 and x = 125
    // to sample 2.
    const int mid = left + (right - left) / 2;
    const int sample = x < mid ? 1 : 2;
    if (s.Values(sample).empty()) return std::nullopt;
    // y grows downwards while Top is a height above the base: a bar of 50 in a plot of 200 begins
    // at y = 150.
    if (y < plotHeight - h.Top(sample, i)) return std::nullopt;
    return HalfBar{i, sample};
  }
  return std::nullopt;
}

// Sorts the first n values of the caller's vector as a side effect; pass a copy where the order
// matters. An n beyond the vector is cut to its size, and n of 0 or less returns the default
// statistics.
SampleStatistics SampleStats(std::vector<double>& values, int32_t n) {
  SampleStatistics stats;
  n = std::min<int32_t>(n, static_cast<int32_t>(values.size()));
  if (n <= 0) return stats;
  VectR keys(static_cast<size_t>(n) + 1);
  VectI companion(static_cast<size_t>(n) + 1);
  // These vectors keep their count in entry 0 and their data from entry 1. The companion goes
  // through the sort but is not read afterwards.
  keys[0] = n;
  companion[0] = n;
  for (int32_t i = 1; i <= n; ++i) {
    keys[i] = values[i - 1];
    companion[i] = i;
  }
  QuickSortRI(keys, companion, n);
  double sum = 0;
  for (int32_t i = 1; i <= n; ++i) {
    values[i - 1] = keys[i];
    sum += keys[i];
  }
  stats.N = n;
  stats.Mean = sum / n;
  double squares = 0;
  for (int32_t i = 1; i <= n; ++i) squares += (keys[i] - stats.Mean) * (keys[i] - stats.Mean);
  // Divides by n, not n - 1: the values 2, 4, 4, 4, 5, 5, 7, 9 have mean 5 and deviation 2.
  stats.StdDev = std::sqrt(squares / n);
  stats.Min = keys[1];
  stats.Max = keys[n];
  // An even count takes the mean of the middle two: 1, 3, 5, 8 gives 4.
  stats.Median = n % 2 == 1 ? keys[(n + 1) / 2] : (keys[n / 2] + keys[n / 2 + 1]) / 2;
  return stats;
}

// Kind 3 marks an object with a value in both samples, so it can be listed for either. The result
// points into s.CompObjects and is invalid once that list changes.
std::vector<ListedObject> ClassObjects(const WorkbenchState& s, int sample, int i) {
  std::vector<ListedObject> listed;
  for (const CompObject& object : s.CompObjects) {
    if (object.Kind != sample && object.Kind != 3) continue;
    const double v = sample == 1 ? object.Value1 : object.Value2;
    if (s.ClassBounds[i - 1] <= v && v < s.ClassBounds[i]) listed.push_back({&object, v});
  }
  return listed;
}

std::vector<std::array<std::string, 4>> ClassListRows(const WorkbenchState& s, int sample, int i) {
  std::vector<std::array<std::string, 4>> rows;
  rows.push_back({"", " Objecto", Cp(" Símb."), " " + (sample == 1 ? s.Sample1Name : s.Sample2Name)});
  int r = 0;
  for (const ListedObject& item : ClassObjects(s, sample, i)) {
    rows.push_back({PadLeft(std::to_string(++r), 4), item.Object->Name, PadLeft(item.Object->Mark, 4),
                    PadLeft(FormatReal(4, 3, item.Value), 9)});
  }
  return rows;
}

// The frequency comes from the histogram and so refers to the whole sample, while n, mean and
// deviation come from the objects listed in the class.
std::array<std::array<std::string, 2>, 4> ClassSummaryRows(const WorkbenchState& s, const Histogram& h,
                                                           int sample, int i) {
  const std::vector<ListedObject> listed = ClassObjects(s, sample, i);
  std::vector<double> values;
  for (const ListedObject& item : listed) values.push_back(item.Value);
  const SampleStatistics stats = SampleStats(values, static_cast<int32_t>(values.size()));
  // A class that lists nothing has no mean or deviation to show.
  const bool any = stats.N > 0;
  return {{{" Freq. (%)", PadLeft(FormatReal(4, 3, h.Freq(sample, i)), 10)},
           {" n", PadLeft(std::to_string(listed.size()), 12)},
           {Cp(" Média"), PadLeft(any ? FormatReal(4, 3, stats.Mean) : "-", 10)},
           {Cp(" D. padrão"), PadLeft(any ? FormatReal(4, 3, stats.StdDev) : "-", 10)}}};
}

// Order of the column: count, mean, variance, deviation, maximum, median, minimum. The state is
// not const because SampleStats sorts the sample.
std::array<std::string, 7> StatisticsColumn(WorkbenchState& s, int sample) {
  std::vector<double>& values = s.Values(sample);
  const SampleStatistics st = SampleStats(values, static_cast<int32_t>(values.size()));
  if (st.N == 0) return {"0", "-", "-", "-", "-", "-", "-"};
  return {FormatReal(4, 3, st.N),      FormatReal(4, 3, st.Mean), FormatReal(4, 3, st.StdDev * st.StdDev),
          FormatReal(4, 3, st.StdDev), FormatReal(4, 3, st.Max),  FormatReal(4, 3, st.Median),
          FormatReal(4, 3, st.Min)};
}

// The side an object lacks shows as "-", which FirstBadValueCell accepts and RebuildFromDataView
// reads as missing, so rows survive the way back.
std::vector<DataViewRow> DataViewRows(const WorkbenchState& s) {
  std::vector<DataViewRow> rows;
  for (const CompObject& o : s.CompObjects) {
    rows.push_back({o.Name, o.Mark, o.Kind != 2 ? FormatReal(4, 3, o.Value1) : "-",
                    o.Kind != 1 ? FormatReal(4, 3, o.Value2) : "-"});
  }
  if (rows.empty()) rows.push_back(NewDataViewRow(1));
  return rows;
}

std::string RowNumberText(int r) { return PadLeft(std::to_string(r), 4); }

DataViewRow NewDataViewRow(int r) { return {"obj" + std::to_string(r), "x", "", ""}; }

// Returns the row, counted from 0, and column 3 or 4 for the first or second value. Blank and "-"
// count as missing, not bad. Rows beyond kMaxSampleValues are not checked, as RebuildFromDataView
// does not take them either.
std::optional<std::pair<int, int>> FirstBadValueCell(const std::vector<DataViewRow>& rows) {
  const size_t last = std::min(rows.size(), static_cast<size_t>(kMaxSampleValues));
  for (size_t r = 0; r < last; ++r) {
    int col = 3;
    for (const std::string* cell : {&rows[r].Value1, &rows[r].Value2}) {
      const std::string text = Trimmed(*cell);
      double value = 0;
      if (!text.empty() && text != "-" && !ParseReal(text, value)) return std::pair{static_cast<int>(r), col};
      ++col;
    }
  }
  return std::nullopt;
}

// Replaces all data by the rows of the view. A cell that does not read as a number is dropped
// without a message, so run FirstBadValueCell first to report it.
void RebuildFromDataView(WorkbenchState& s, const std::string& header1, const std::string& header2,
                         const std::vector<DataViewRow>& rows, const std::function<int(int)>& height) {
  s.Sample1Name = RemoveBlanks(header1).substr(0, 12);
  s.Sample2Name = RemoveBlanks(header2).substr(0, 12);
  ClearData(s);
  const size_t last = std::min(rows.size(), static_cast<size_t>(kMaxSampleValues));
  for (size_t r = 0; r < last; ++r) {
    const DataViewRow& row = rows[r];
    CompObject object;
    const bool has1 = ReadsAsNumber(row.Value1, object.Value1);
    const bool has2 = ReadsAsNumber(row.Value2, object.Value2);
    if (has1) {
      s.Sample1Values.push_back(object.Value1);
      s.Sample1Heights.push_back(height(1));
    }
    if (has2) {
      s.Sample2Values.push_back(object.Value2);
      s.Sample2Heights.push_back(height(2));
    }
    // A row without any number leaves no object; nothing was added to the samples for it either.
    if (!has1 && !has2) continue;
    object.Kind = has1 && has2 ? 3 : (has1 ? 1 : 2);
    object.Name = row.Name.substr(0, 20);
    object.Mark = row.Mark.substr(0, 1);
    s.CompObjects.push_back(std::move(object));
  }
}

std::string ConfirmedSampleName(const std::string& typed) { return RemoveBlanks(typed).substr(0, 10); }

// Writes a title line, the object count, the number of variables, one line per variable and then
// one per object. An object line has 44 characters if its fields fit: 20 for the name, 1 for the
// mark, 10 for each value and a blank between fields.
std::string CompDataFileText(const WorkbenchState& s, const std::string& fileName, int count) {
  count = std::clamp(count, 0, static_cast<int>(s.CompObjects.size()));
  std::string text = Utf8ToCp1252(fileName) + " - Pelmora 1.0 (1998)\r\n";
  text += std::to_string(count) + "\r\n";
  text += "2\r\n";
  text += PadRight(s.Sample1Name, 12) + "N\r\n";
  text += PadRight(s.Sample2Name, 12) + "N\r\n";
  for (int i = 0; i < count; ++i) {
    const CompObject& o = s.CompObjects[i];
    const std::string v1 = o.Kind != 2 ? FileValueText(o.Value1) : "-";
    const std::string v2 = o.Kind != 1 ? FileValueText(o.Value2) : "-";
    text += PadRight(o.Name, 20) + " " + PadRight(o.Mark, 1) + " " + PadLeft(v1, 10) + " " + PadLeft(v2, 10) +
            "\r\n";
  }
  return text;
}

// Returns nothing on success and otherwise the message to show. Only a FileError is turned into a
// message; other exceptions reach the caller.
std::optional<std::string> WriteCompDataFile(const WorkbenchState& s, const std::string& fileName,
                                             int count) {
  const std::string failure = Cp("Não foi possível guardar os dados no ficheiro.");
  try {
    WriteFileAtomically(fileName, CompDataFileText(s, fileName, count));
  } catch (const FileError& error) {
    // The file and the reason after the message of old; the box shows cp1252.
    const std::string said = failure + "\n" + Utf8ToCp1252(error.what());
    return error.ErrorNumber() == ENOSPC ? "Disco cheio. " + said : said;
  }
  return std::nullopt;
}

// With a second field, each column fills its own sample. With second below 0, the rows in the
// group go to sample 1 and the others to sample 2, both under the field's name. Throws VornError
// for a missing or non-numeric field, or when no number is found.
TableSamples TakeSamplesFromTable(WorkbenchState& s, const WorkTable& table, int field, int second,
                                  const VectI& group, const std::function<int(int)>& height) {
  auto numeric = [&](int col) {
    if (col < 0 || col >= table.FieldCount()) throw VornError("Campo inexistente.");
    if (!HoldsNumbers(table.Field(col))) {
      throw VornError("O campo " + table.Field(col).Name + Cp(" não é numérico."));
    }
  };
  numeric(field);
  if (second >= 0) numeric(second);

  // All work is done on a copy that replaces the state only at the end, so an exception leaves the
  // old data in place.
  WorkbenchState next = s;
  ClearData(next);
  const std::string name = table.Field(field).Name.substr(0, 12);
  next.Sample1Name = name;
  next.Sample2Name = second >= 0 ? table.Field(second).Name.substr(0, 12) : name;
  std::vector<char> inGroup;
  if (second < 0) {
    inGroup.assign(static_cast<size_t>(table.RowCount()) + 1, 0);
    for (int32_t i = 1; i <= UsableCount(group); ++i) {
      // Row numbers outside the table are ignored, and a repeated one only sets its flag again.
      if (group[i] >= 1 && group[i] <= table.RowCount()) inGroup[group[i]] = 1;
    }
  }
  bool over[3] = {false, false, false};
  // Returns false once the sample is full and notes the overflow for the message at the end.
  auto take = [&](int sample, double v) {
    if (next.Values(sample).size() >= static_cast<size_t>(kMaxSampleValues)) {
      over[sample] = true;
      return false;
    }
    next.Values(sample).push_back(v);
    next.Heights(sample).push_back(height(sample));
    return true;
  };
  for (int32_t row = 1; row <= table.RowCount(); ++row) {
    CompObject object;
    bool has1 = false, has2 = false;
    if (second >= 0) {
      // A number that does not fit leaves has1 false although Value1 is already set; Kind, not the
      // value, tells which side counts.
      has1 = ReadsAsNumber(table.Value(field, row), object.Value1) && take(1, object.Value1);
      has2 = ReadsAsNumber(table.Value(second, row), object.Value2) && take(2, object.Value2);
    } else {
      double v = 0;
      if (ReadsAsNumber(table.Value(field, row), v)) {
        if (inGroup[row]) {
          object.Value1 = v;
          has1 = take(1, v);
        } else {
          object.Value2 = v;
          has2 = take(2, v);
        }
      }
    }
    if (!has1 && !has2) continue;
    object.Kind = has1 && has2 ? 3 : (has1 ? 1 : 2);
    // The object is named after its table row, so row 17 becomes "17" even when earlier rows were
    // skipped.
    object.Name = std::to_string(row);
    next.CompObjects.push_back(std::move(object));
  }
  if (next.CompObjects.empty())
    throw VornError(Cp("Nenhum valor numérico encontrado nas linhas escolhidas."));
  TableSamples result;
  for (int sample : {1, 2}) {
    if (over[sample]) {
      result.Notes.push_back(
          "A amostra " + std::to_string(sample) +
          " tem mais de 1000 valores: foram tomados os primeiros 1000 na ordem da tabela.");
    }
  }
  s = std::move(next);
  return result;
}

}  // namespace vorn
