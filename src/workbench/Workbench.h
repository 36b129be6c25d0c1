// Workbench: the two-sample histogram workbench's data and arithmetic, apart
// from any drawing. The objects and the two value arrays (kept in step), the
// value scale and its pixel mapping, automatic and manual classes, the class
// frequencies and bar heights, the hit tests on half bars, the statistics of
// a sample, the rows of the data view and the PAE data file. The windows only
// paint and read what these give. Everything is small (1000 values a sample
// at most), so nothing here is tuned for speed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

class WorkTable;

constexpr int kMaxSampleValues = 1000;
constexpr int kMinClasses = 2;
constexpr int kMaxClasses = 15;

struct CompObject {
  double Value1 = 0;
  double Value2 = 0;
  int32_t Kind = 1;  // 1: only Value1, 2: only Value2, 3: both
  std::string Mark;  // at most 1 character
  std::string Name;  // at most 20 characters
};

// The workbench's whole state, alive for the run.
struct WorkbenchState {
  std::vector<CompObject> CompObjects;
  // Each holds n_s values; the statistics sort them in place, so their order
  // is not the order of the objects.
  std::vector<double> Sample1Values, Sample2Values;
  // The marker height on the reference strip of each value, in step with the
  // values as entered (sorting the values does not move them).
  std::vector<int> Sample1Heights, Sample2Heights;
  std::string Sample1Name, Sample2Name;
  int CurrentSample = 1;
  // The working table's version the samples were taken from (0: none taken
  // from the table, or cleared since). Values typed or clicked in later
  // stand beside them and keep it.
  TableVersion SamplesBuiltOn = 0;

  double ScaleMin = 0;
  double ScaleMax = 0;
  int ClassCount = 5;
  bool ManualClasses = false;
  std::array<double, 16> ClassBounds{};
  std::array<int, 16> ClassPixels{};
  bool MarkingClasses = false;
  int MarkCounter = 5;
  std::array<int, 16> Marks{};  // marks 1..k-1 of the current marking pass

  std::vector<double>& Values(int sample) { return sample == 1 ? Sample1Values : Sample2Values; }
  const std::vector<double>& Values(int sample) const { return sample == 1 ? Sample1Values : Sample2Values; }
  std::vector<int>& Heights(int sample) { return sample == 1 ? Sample1Heights : Sample2Heights; }
  const std::vector<int>& Heights(int sample) const { return sample == 1 ? Sample1Heights : Sample2Heights; }
};

// --- scale and pixels --------------------------------------------------------

// The scale has a width to divide by. At start it is 0 to 0, and nothing may
// be placed or drawn against it until the user sets one.
inline bool HasScale(const WorkbenchState& s) { return s.ScaleMax > s.ScaleMin; }
// ScaleMin + X / W * (ScaleMax - ScaleMin); ScaleMin when W is 0.
double ValueAtPixel(const WorkbenchState& s, double x, int width);
// (v - lo) / (hi - lo) * span rounded half to even and limited to
// -32000..32000; 0 when hi == lo.
int ScaledPixel(double v, double lo, double hi, int span);
inline int PixelOfValue(const WorkbenchState& s, double v, int width) {
  return ScaledPixel(v, s.ScaleMin, s.ScaleMax, width);
}

// Lays out the classes for a strip of the width: automatic classes get equal
// bounds and x(i) = i * trunc(W / k); manual classes keep their bounds and get
// their pixels. Returns the width the strip is to take (k * trunc(W / k) for
// automatic classes, W otherwise).
int LayOutClasses(WorkbenchState& s, int k, int width);
// The labels of the inner bounds 1..k-1: (x(i), FormatReal(4, 3, b(i))).
std::vector<std::pair<int, std::string>> ClassLabels(const WorkbenchState& s);

// --- the scale dialog ----------------------------------------------------------

struct ScaleCheck {
  bool Ok = false;
  std::string Message;           // the refusal
  bool MessageIsError = false;   // "Erro" rather than "Informação"
  int FocusField = 0;            // 0 the minimum, 1 the maximum
  std::string MinText, MaxText;  // the fields as rewritten (when they were)
  double Min = 0, Max = 0;
};
// The scale dialog's checks, in order, on the two fields' texts.
ScaleCheck CheckScale(const std::string& minText, const std::string& maxText);
// Fits the scale to the values of both samples (nothing with fewer than two
// values in all). Returns true when the view is to be redrawn at once (the
// new scale is at least 1 wide).
bool FitScaleToPoints(WorkbenchState& s);

// --- the class dialog ----------------------------------------------------------

// The number formed before the first unusable character of the text (after
// leading blanks); 0 when there is none.
double LeadingNumber(const std::string& text);
// The text of automatic bound i of n on min..max as the dialog shows it.
std::string AutomaticBoundText(double min, double max, int i, int n);
std::string BoundText(double bound);

struct ClassCheck {
  bool Ok = false;
  std::string Message;
  int FocusField = -1;  // -1 the number of classes, else the bound field
  int Count = 0;
  std::array<double, 16> Bounds{};
};
ClassCheck CheckClasses(const std::string& countText, bool manual,
                        const std::vector<std::string>& boundTexts);
// Takes a checked dialog: k, manual or automatic, the bounds and the mark
// counter. The caller lays the classes out again.
void ApplyClasses(WorkbenchState& s, const ClassCheck& check, bool manual);

// A right click on the reference strip while marking manual bounds.
enum class MarkResult { Marked, Restarted, Done };
MarkResult MarkClassBound(WorkbenchState& s, int x, int width);

// --- data --------------------------------------------------------------------

// A left click on the strip adding value v with marker height y to the current
// sample; false when the sample already holds 1000 values.
bool AddClickedValue(WorkbenchState& s, double v, int y);
// Empties both samples and the objects; names, classes and scale stay.
void ClearData(WorkbenchState& s);

// --- the histogram --------------------------------------------------------------

struct Histogram {
  int Classes = 0;
  // Index i = 1..k (element 0 unused).
  std::vector<double> Freq1, Freq2;  // percentages of each sample's values
  std::vector<double> Bar1, Bar2;    // bar values
  std::vector<int> Top1, Top2;       // heights in pixels above the bottom
  double Largest = 0;                // m
  int TopValue = 1;                  // round(m + 1)
  // The four vertical labels (top, 3/4, 1/2, 1/4) when m != 0.
  std::optional<std::array<std::string, 4>> Labels;
  double Freq(int sample, int i) const { return sample == 1 ? Freq1[i] : Freq2[i]; }
  int Top(int sample, int i) const { return sample == 1 ? Top1[i] : Top2[i]; }
};
// Counts, bar values and heights for a plot of the height, over the current
// classes (laid out beforehand).
Histogram ComputeHistogram(const WorkbenchState& s, int plotHeight);

// What the bars measure, for the y axis: a share of each sample's values,
// or with manual classes that share divided by the bar's width.
struct BarUnit {
  std::string Text;     // the axis title
  std::string Details;  // how to read it
};
BarUnit BarUnitOf(const WorkbenchState& s);

// What a reader of the plot must be told about it (plain English, cp1252):
// why no bar shows, or how many values fall in no class. Empty where the
// plot shows every value. Counts the values in the classes as
// ComputeHistogram does.
struct PlotNotes {
  std::string WhyEmpty;  // no bar can show: no scale, no values, classes outside
  std::string LeftOut;   // some values are in no bar
};
PlotNotes NotesOnPlot(const WorkbenchState& s);

struct HalfBar {
  int Class = 0;
  int Sample = 0;
};
// The half bar under (X, Y) of a plot of height H, at or below its top, of a
// sample that holds values; none elsewhere.
std::optional<HalfBar> HitHalfBar(const WorkbenchState& s, const Histogram& h, int x, int y, int plotHeight);

struct SampleStatistics {
  int32_t N = 0;
  double Mean = 0, StdDev = 0, Min = 0, Max = 0, Median = 0;
};
// Sorts the first n values in place and computes their statistics (standard
// deviation divided by n); nothing is computed for n <= 0 (N stays 0).
SampleStatistics SampleStats(std::vector<double>& values, int32_t n);

// The objects of class i for sample s: in list order, of kind s or 3, with
// their value for s in [b(i-1), b(i)).
struct ListedObject {
  const CompObject* Object;
  double Value;
};
std::vector<ListedObject> ClassObjects(const WorkbenchState& s, int sample, int i);

// The class list's grids: rows of the list (" Objecto", " Símb.", name
// header) and the summary's four rows of two cells.
std::vector<std::array<std::string, 4>> ClassListRows(const WorkbenchState& s, int sample, int i);
std::array<std::array<std::string, 2>, 4> ClassSummaryRows(const WorkbenchState& s, const Histogram& h,
                                                           int sample, int i);
// The statistics window's column for a sample: n, mean, variance, standard
// deviation, maximum, median, minimum ("-" for all but n when empty). Sorts
// the sample's values.
std::array<std::string, 7> StatisticsColumn(WorkbenchState& s, int sample);

// --- the data view -------------------------------------------------------------

struct DataViewRow {
  std::string Name, Mark, Value1, Value2;
};
// The rows the data view opens with: one per object, or "obj1", "x" and empty
// values when there is none.
std::vector<DataViewRow> DataViewRows(const WorkbenchState& s);
// The number column's text of row r.
std::string RowNumberText(int r);
// A new row appended at the end as row r.
DataViewRow NewDataViewRow(int r);
// The first (row index, column 3 or 4) that is not empty, "-" or a number.
std::optional<std::pair<int, int>> FirstBadValueCell(const std::vector<DataViewRow>& rows);
// Rebuilds the data from the data view: names from the header texts, values
// and objects from the rows (rows beyond 1000 dropped, rows with no number
// dropped); height(s) draws a marker height for a value of sample s.
void RebuildFromDataView(WorkbenchState& s, const std::string& header1, const std::string& header2,
                         const std::vector<DataViewRow>& rows, const std::function<int(int)>& height);
// The confirmed sample name: blanks removed, at most 10 characters.
std::string ConfirmedSampleName(const std::string& typed);

// --- the data file ---------------------------------------------------------------

// The PAE file's bytes for the first count objects.
std::string CompDataFileText(const WorkbenchState& s, const std::string& fileName, int count);
// Writes the file, replacing any of that name. On failure returns the message
// to show ("Disco cheio. " first when the disk is full); what was written
// stays in the file.
std::optional<std::string> WriteCompDataFile(const WorkbenchState& s, const std::string& fileName, int count);

// --- samples from the working table ------------------------------------------------

struct TableSamples {
  std::vector<std::string> Notes;  // a sample that held more than 1000 values
};
// Takes sample 1 from the numeric field's rows and sample 2 from the second
// numeric field (second >= 0) or, with second < 0, sample 1 from the group's
// rows and sample 2 from the other rows. Cells that do not read as numbers
// are missing. Objects are named after their row numbers. Throws VornError,
// changing nothing, when a field is not numeric or no value is found.
TableSamples TakeSamplesFromTable(WorkbenchState& s, const WorkTable& table, int field, int second,
                                  const VectI& group, const std::function<int(int)>& height);

}  // namespace vorn
