/*
 * Exercises the workbench's calculation, table and file functions directly on WorkbenchState
 * objects, with no window or dialog involved. Most tests follow the same path: a scale and its
 * classes are laid out over a pixel width, values enter the two samples, and histograms, hit
 * tests, lists and statistics are then derived from that state. A computed histogram is a
 * snapshot, so tests that change the samples compute a new one before checking it. The last tests
 * cover writing the data file and filling the samples from a table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "TempDirTest.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/WorkTable.h"
#include "workbench/Workbench.h"

namespace vorn {
namespace {

// The functions under test return code page 1252 text while the literals here are UTF-8, so an
// accented message would not compare equal without this conversion.
std::string Cp(const char* utf8) { return Utf8ToCp1252(utf8); }

// Fills the scale directly, bypassing the dialog's checks. The scale must be set before
// LayOutClasses, which derives the class bounds from it. The usable width that call returns is
// dropped, so pass a width that k divides exactly, as with 500 pixels and 5 classes.
WorkbenchState WithScale(double min, double max, int width, int k = 5) {
  WorkbenchState s;
  s.ScaleMin = min;
  s.ScaleMax = max;
  s.ClassCount = k;
  LayOutClasses(s, k, width);
  return s;
}

TEST(WorkbenchScale, PixelsRoundHalfToEvenAndAreLimited) {
  const WorkbenchState s = WithScale(0, 100, 100);
  struct Case {
    // With 100 units on 100 pixels, a value equals its pixel before rounding. Halves go to the
    // even neighbour, so 2.5 gives 2 but 3.5 and 4.5 both give 4. Values far off the strip stop at
    // 32000 on either side.
    double value;
    int pixel;
  } cases[] = {{0, 0}, {100, 100}, {2.5, 2}, {3.5, 4}, {4.5, 4}, {-1e9, -32000}, {1e9, 32000}};
  for (const Case& c : cases) EXPECT_EQ(PixelOfValue(s, c.value, 100), c.pixel) << c.value;
  EXPECT_DOUBLE_EQ(ValueAtPixel(s, 50, 100), 50);
}

TEST(WorkbenchScale, NoScaleDividesByNothing) {
  WorkbenchState s;  // 0 to 0, as at start
  EXPECT_FALSE(HasScale(s));
  // Both divisors can be zero: the scale's span here, and the strip's width in the next check.
  // Each case must yield 0.
  EXPECT_EQ(PixelOfValue(s, 3, 300), 0);
  EXPECT_DOUBLE_EQ(ValueAtPixel(s, 10, 0), 0);
}

TEST(WorkbenchClasses, FiveAutomaticClassesOnAStripOf333) {
  WorkbenchState s;
  s.ScaleMax = 100;
  // Each class gets 333 / 5 = 66 whole pixels, so the classes cover 330 and the last 3 pixels are
  // left out. Callers should use the returned width, because the final bound stands there.
  EXPECT_EQ(LayOutClasses(s, 5, 333), 330);
  const double bounds[] = {0, 20, 40, 60, 80, 100};
  const int pixels[] = {0, 66, 132, 198, 264, 330};
  for (int i = 0; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(s.ClassBounds[i], bounds[i]);
    EXPECT_EQ(s.ClassPixels[i], pixels[i]);
  }
  const auto labels = ClassLabels(s);
  // Only the inner bounds are labelled, hence four labels for five classes.
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[0], (std::pair<int, std::string>{66, "20.000"}));
}

TEST(WorkbenchScale, DialogChecksInOrder) {
  struct Case {
    const char* min;
    const char* max;
    bool ok;
    const char* message;
    int focus;
  } cases[] = {
      {"abc", "5", false, "Introduza um valor mínimo correcto!", 0},
      {"-2e15", "5", false, "Valor mínimo não pode ser menor que -1.0E15!", 0},
      {"1", "", false, "Introduza um valor máximo correcto!", 1},
      {"1", "2e15", false, "Valor máximo não pode ser maior que 1.0E15!", 1},
      {"0", "0.05", false, "Diferença entre máximo e mínimo não pode ser menor que 0.1!", 0},
      {"1.234", "5.678", true, "", 0},
  };
  for (const Case& c : cases) {
    const ScaleCheck check = CheckScale(c.min, c.max);
    EXPECT_EQ(check.Ok, c.ok) << c.min << " " << c.max;
    EXPECT_EQ(check.Message, Cp(c.message));
    // The focus field means something only for a refusal: 0 is the minimum, 1 the maximum. A span
    // that is too small sends the user back to the minimum.
    if (!c.ok) {
      EXPECT_EQ(check.FocusField, c.focus);
    }
  }
  // Accepted limits are rounded to two decimals, and the numbers match the rounded texts: 5.678
  // becomes 5.68 in both.
  const ScaleCheck check = CheckScale(" 1.234", "5.678");
  EXPECT_EQ(check.MinText, "1.23");
  EXPECT_EQ(check.MaxText, "5.68");
  EXPECT_DOUBLE_EQ(check.Min, 1.23);
  EXPECT_DOUBLE_EQ(check.Max, 5.68);
}

TEST(WorkbenchScale, FittingToThePoints) {
  WorkbenchState s;
  // The values need not be sorted. The fitted scale leaves 0.01 beyond each extreme: 2 - 0.01 =
  // 1.99 and 7 + 0.01 = 7.01.
  s.Sample1Values = {7, 2};
  EXPECT_TRUE(FitScaleToPoints(s));
  EXPECT_NEAR(s.ScaleMin, 1.99, 1e-12);
  EXPECT_NEAR(s.ScaleMax, 7.01, 1e-12);
  // Fewer than two values in all: nothing changes.
  WorkbenchState one;
  one.Sample2Values = {4};
  EXPECT_FALSE(FitScaleToPoints(one));
  EXPECT_EQ(one.ScaleMax, 0);
  // A narrow scale is set but not redrawn at once.
  WorkbenchState close;
  close.Sample1Values = {1};
  close.Sample2Values = {1.5};
  // One value in each sample is enough, since they are counted together. False does not mean the
  // scale is unchanged: here it now runs from 0.99 to 1.51.
  EXPECT_FALSE(FitScaleToPoints(close));
  EXPECT_NEAR(close.ScaleMax, 1.51, 1e-12);
}

TEST(WorkbenchClasses, ClassDialogChecks) {
  struct Case {
    const char* count;
    bool manual;
    std::vector<std::string> bounds;
    const char* message;
    int focus;
  } cases[] = {
      {"x", false, {}, "Valor não aceitável !", -1},
      {"16", false, {}, "Máximo de 15 classes e mínimo de 2 !", -1},
      {"1", false, {}, "Máximo de 15 classes e mínimo de 2 !", -1},
      {"3",
       true,
       {"0", "10", "10", "20"},
       "Limite superior duma classe não pode ser menor que limite inferior !",
       2},
      {"3", true, {"0", "10abc", "15", "20"}, "", -1},
      {"3", false, {}, "", -1},
  };
  // A focus of -1 names no bound field. In the refused manual case, index 2 is the first bound
  // that fails to rise above the one before it, so equal bounds are refused too.
  for (const Case& c : cases) {
    const ClassCheck check = CheckClasses(c.count, c.manual, c.bounds);
    EXPECT_EQ(check.Ok, std::string(c.message).empty()) << c.count;
    EXPECT_EQ(check.Message, Cp(c.message));
    EXPECT_EQ(check.FocusField, c.focus);
  }
  const ClassCheck check = CheckClasses("3", true, {"0", "10abc", "15", "20"});
  EXPECT_DOUBLE_EQ(check.Bounds[1], 10);  // the number before the letters
  EXPECT_EQ(LeadingNumber("  -2.5e"), -2.5);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  // The first of three equal classes from 0 to 10 ends at 10 / 3, shown with two decimals.
  EXPECT_EQ(AutomaticBoundText(0, 10, 1, 3), "3.33");
}

TEST(WorkbenchClasses, TwoRightClicksWithThreeClasses) {
  WorkbenchState s = WithScale(0, 300, 300, 3);
  ApplyClasses(s, CheckClasses("3", true, {"0", "100", "200", "300"}), true);
  // Three classes have two inner bounds, so the first click starts the marking and the second
  // completes it. The clicks come in descending order and the bounds still end up ascending. With
  // 300 units on 300 pixels, each bound's value equals its pixel.
  EXPECT_EQ(MarkClassBound(s, 200, 300), MarkResult::Restarted);
  EXPECT_TRUE(s.MarkingClasses);
  EXPECT_EQ(MarkClassBound(s, 50, 300), MarkResult::Done);
  EXPECT_FALSE(s.MarkingClasses);
  const int pixels[] = {0, 50, 200, 300};
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(s.ClassPixels[i], pixels[i]);
    EXPECT_DOUBLE_EQ(s.ClassBounds[i], pixels[i]);
  }
}

TEST(WorkbenchData, ClicksAddValuesUpToAThousand) {
  WorkbenchState s = WithScale(0, 10, 100);
  ASSERT_TRUE(AddClickedValue(s, 1.5, 7));
  s.CurrentSample = 2;
  ASSERT_TRUE(AddClickedValue(s, 2.5, 9));
  ASSERT_EQ(s.CompObjects.size(), 2u);
  // Default names count objects across both samples, so the first value of sample 2 is obj2.
  EXPECT_EQ(s.CompObjects[1].Name, "obj2");
  EXPECT_EQ(s.CompObjects[1].Mark, "x");
  EXPECT_EQ(s.CompObjects[1].Kind, 2);
  EXPECT_EQ(s.CompObjects[1].Value2, 2.5);
  EXPECT_EQ(s.Sample2Heights, std::vector<int>{9});
  // Sample 2 already holds one value, so the loop starts at 1 and adds 999 to reach the limit. The
  // limit applies per sample: with the one value in sample 1 there are 1001 objects.
  for (int i = 1; i < kMaxSampleValues; ++i) ASSERT_TRUE(AddClickedValue(s, 1, 1));
  EXPECT_FALSE(AddClickedValue(s, 1, 1));
  EXPECT_EQ(s.Sample2Values.size(), 1000u);
  EXPECT_EQ(s.CompObjects.size(), 1001u);
  ClearData(s);
  EXPECT_TRUE(s.CompObjects.empty() && s.Sample1Values.empty() && s.Sample2Heights.empty());
  EXPECT_EQ(s.ScaleMax, 10);
}

TEST(WorkbenchHistogram, TwoSamplesInFiveAutomaticClasses) {
  WorkbenchState s = WithScale(0, 5, 500);
  s.Sample1Values = {1, 2, 3, 4};
  s.Sample2Values = {3, 3, 5};  // 5 is the maximum: counted in no class
  const Histogram h = ComputeHistogram(s, 202);
  // A value on a bound belongs to the class above it, so 1 falls in class 2 and class 1 stays
  // empty. The uncounted 5 still belongs to the sample's size, which makes class 4 two values of
  // three, or 200 / 3 percent. The histogram's arrays are indexed from 1.
  const double f1[] = {0, 25, 25, 25, 25};
  const double f2[] = {0, 0, 0, 200.0 / 3, 0};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(h.Freq1[i], f1[i - 1]);
    EXPECT_DOUBLE_EQ(h.Freq2[i], f2[i - 1]);
  }
  // The vertical labels say the values they stand at, not their rounding.
  ASSERT_TRUE(h.Labels);
  // The labels stand at the largest frequency and at three quarters, half and a quarter of it.
  EXPECT_EQ(*h.Labels, (std::array<std::string, 4>{"66.67", " 50", "33.33", "16.67"}));
  s.Sample2Values = {3, 3};
  const Histogram g = ComputeHistogram(s, 202);
  EXPECT_DOUBLE_EQ(g.Freq2[4], 100);
  EXPECT_DOUBLE_EQ(g.Largest, 100);
  EXPECT_EQ(g.TopValue, 101);
  // Tops are heights above the bottom edge: 202 pixels for a top value of 101 give 2 pixels per
  // percent, so 100% reaches 200 and 25% reaches 50.
  EXPECT_EQ(g.Top2[4], 200);
  EXPECT_EQ(g.Top1[2], 50);
  ASSERT_TRUE(g.Labels);
  EXPECT_EQ(*g.Labels, (std::array<std::string, 4>{"100", " 75", " 50", " 25"}));
  // Hit tests: sample 2's half of class 4 at its top, above it, and an empty
  // class's flat bar.
  const int mid4 = 300 + 50;
  // Mouse positions count from the top, so a bar 200 high in 202 pixels begins at y = 2, and one
  // 50 high at y = 152. Class 4 spans pixels 300 to 400: left of 350 is sample 1, right of it
  // sample 2.
  ASSERT_TRUE(HitHalfBar(s, g, mid4 + 10, 2, 202));
  EXPECT_EQ(HitHalfBar(s, g, mid4 + 10, 2, 202)->Sample, 2);
  EXPECT_EQ(HitHalfBar(s, g, mid4 + 10, 2, 202)->Class, 4);
  EXPECT_FALSE(HitHalfBar(s, g, mid4 + 10, 1, 202));
  ASSERT_TRUE(HitHalfBar(s, g, 320, 152, 202));
  EXPECT_EQ(HitHalfBar(s, g, 320, 152, 202)->Sample, 1);
  EXPECT_FALSE(HitHalfBar(s, g, 320, 151, 202));
  EXPECT_FALSE(HitHalfBar(s, g, 20, 150, 202));
  // The half of an empty sample shows nothing.
  s.Sample2Values.clear();
  EXPECT_FALSE(HitHalfBar(s, ComputeHistogram(s, 202), 370, 201, 202));
  EXPECT_EQ(*ComputeHistogram(s, 202).Labels, (std::array<std::string, 4>{" 25", "18.75", "12.5", "6.25"}));
  EXPECT_FALSE(ComputeHistogram(WithScale(0, 5, 500), 202).Labels);
}

TEST(WorkbenchHistogram, ManualClassesAreDividedByTheHalfBarWidth) {
  WorkbenchState s = WithScale(0, 80, 80, 2);
  ApplyClasses(s, CheckClasses("2", true, {"0", "60", "80"}), true);
  LayOutClasses(s, 2, 80);
  ASSERT_EQ(s.ClassPixels[1], 60);
  s.Sample1Values = {10, 70};
  const Histogram h = ComputeHistogram(s, 100);
  // Each class holds 50% of the sample, but the half bars are 30 and 10 pixels wide. Dividing by
  // that width makes the narrow bar three times as high, so equal frequencies cover equal areas.
  EXPECT_DOUBLE_EQ(h.Bar1[1], 50.0 / 30 * 100);
  EXPECT_DOUBLE_EQ(h.Bar1[2], 50.0 / 10 * 100);
  EXPECT_DOUBLE_EQ(h.Bar1[2], 3 * h.Bar1[1]);
}

TEST(WorkbenchStatistics, SampleStats) {
  std::vector<double> three = {4, 1, 3};
  const SampleStatistics a = SampleStats(three, 3);
  // SampleStats sorts the caller's vector in place; pass a copy if the original order matters.
  EXPECT_EQ(three, (std::vector<double>{1, 3, 4}));
  EXPECT_NEAR(a.Mean, 2.667, 1e-3);
  // The squared deviations are divided by N, not N - 1: 4.667 / 3 = 1.556, whose root is 1.247.
  EXPECT_NEAR(a.StdDev, 1.247, 1e-3);
  EXPECT_EQ(a.Median, 3);
  EXPECT_EQ(a.Min, 1);
  EXPECT_EQ(a.Max, 4);
  std::vector<double> four = {1, 2, 3, 4};
  EXPECT_EQ(SampleStats(four, 4).Median, 2.5);
  std::vector<double> none;
  EXPECT_EQ(SampleStats(none, 0).N, 0);
}

TEST(WorkbenchStatistics, ClassListAndWindowColumns) {
  WorkbenchState s = WithScale(0, 10, 100, 2);
  s.Sample1Name = "Altura";
  AddClickedValue(s, 2, 1);
  AddClickedValue(s, 4, 1);
  AddClickedValue(s, 7, 1);
  const auto rows = ClassListRows(s, 1, 1);
  // Row 0 is the heading, so the two values below 5 give three rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][3], " Altura");
  EXPECT_EQ(rows[2], (std::array<std::string, 4>{"   2", "obj2", "   x", "    4.000"}));
  const Histogram h = ComputeHistogram(s, 100);
  const auto summary = ClassSummaryRows(s, h, 1, 1);
  EXPECT_EQ(summary[0][1], "    66.667");
  EXPECT_EQ(summary[1][1], "           2");
  EXPECT_EQ(summary[2][1], "     3.000");
  EXPECT_EQ(summary[3][1], "     1.000");
  // A class that lists nothing shows no mean or deviation.
  const auto empty = ClassSummaryRows(s, h, 2, 1);
  // The two numbers passed are the sample, then the class. Sample 2 has no values, hence the
  // dashes; read the other way round, class 2 of sample 1 would hold 7 and show a mean.
  EXPECT_EQ(empty[2][1], "         -");
  EXPECT_EQ(empty[3][1], "         -");

  const auto column = StatisticsColumn(s, 1);
  EXPECT_EQ(column[0], "3.000");
  EXPECT_EQ(column[1], "4.333");
  EXPECT_EQ(column[5], "4.000");
  // An empty sample shows a bare 0 as its count, whereas a filled one shows three decimals, as in
  // 3.000 above.
  EXPECT_EQ(StatisticsColumn(s, 2), (std::array<std::string, 7>{"0", "-", "-", "-", "-", "-", "-"}));
}

TEST(WorkbenchDataView, RowsAndRebuild) {
  WorkbenchState s;
  const auto opening = DataViewRows(s);
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0].Name, "obj1");
  EXPECT_EQ(opening[0].Mark, "x");
  EXPECT_EQ(RowNumberText(12), "  12");

  std::vector<DataViewRow> rows = {
      {"a", "yz", "-", "4.5"}, {"gone", "q", "", " "}, {"both", "", "1", "2"}, {"one", "o", " 3 ", "-"}};
  EXPECT_FALSE(FirstBadValueCell(rows));
  int drawn = 0;
  // A dash or a blank means no number, and a row with neither number is dropped. Kind is 1 for a
  // first value, 2 for a second and 3 for both. The callback runs once per number kept, here for
  // 4.5, 1, 2 and 3.
  RebuildFromDataView(s, " Alt ura", " Peso", rows, [&](int) { return ++drawn; });
  EXPECT_EQ(s.Sample1Name, "Altura");
  EXPECT_EQ(s.Sample2Name, "Peso");
  ASSERT_EQ(s.CompObjects.size(), 3u);
  EXPECT_EQ(s.CompObjects[0].Kind, 2);
  EXPECT_EQ(s.CompObjects[0].Mark, "y");
  EXPECT_EQ(s.CompObjects[1].Kind, 3);
  EXPECT_EQ(s.CompObjects[2].Kind, 1);
  EXPECT_EQ(s.Sample1Values, (std::vector<double>{1, 3}));
  EXPECT_EQ(s.Sample2Values, (std::vector<double>{4.5, 2}));
  EXPECT_EQ(drawn, 4);
  const auto shown = DataViewRows(s);
  EXPECT_EQ(shown[0].Value1, "-");
  EXPECT_EQ(shown[0].Value2, "4.500");

  rows[2].Value2 = "2,5";
  // The row counts from 0, while 4 is the grid column of the second value. A decimal comma is not
  // accepted as a number.
  EXPECT_EQ(FirstBadValueCell(rows), (std::pair<int, int>{2, 4}));
  // Blanks are removed before the name is cut to ten characters, so they use up none of its
  // length.
  EXPECT_EQ(ConfirmedSampleName(" a b cdefghijklm"), "abcdefghij");
}

class WorkbenchDataFile : public TempDirTest {};

TEST_F(WorkbenchDataFile, TwoObjectsByteForByte) {
  WorkbenchState s;
  s.Sample1Name = "Altura";
  s.Sample2Name = "Peso";
  // The first object has Kind 1, so its stored second value of 0 must be written as a dash, not as
  // 0.00.
  s.CompObjects = {{1.5, 0, 1, "x", "obj1"}, {2, 3.25, 3, "y", "a"}};
  const std::string path = PathOf("vorn_workbench_test.pae");
  ASSERT_FALSE(WriteCompDataFile(s, path, 2));
  const std::string expected = path + " - Pelmora 1.0 (1998)\r\n" +
                               "2\r\n"
                               "2\r\n"
                               "Altura      N\r\n"
                               "Peso        N\r\n"
                               "obj1                 x       1.50          -\r\n"
                               "a                    y       2.00       3.25\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(WorkbenchDataFile, FailuresAreReported) {
  const WorkbenchState s;
  // The message of old, then which file and why.
  EXPECT_EQ(WriteCompDataFile(s, "/nonexistent-folder/x.pae", 0),
            Cp("Não foi possível guardar os dados no ficheiro.\n") +
                "\"/nonexistent-folder/x.pae\" cannot be written: the folder does not exist");
  // On Linux, writes to this device fail for lack of space, which gives a full disk on demand. The
  // check skips the case on systems without it.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(WriteCompDataFile(s, "/dev/full", 0),
              Cp("Disco cheio. Não foi possível guardar os dados no ficheiro.\n") +
                  "\"/dev/full\" cannot be written: the disk is full");
  }
}

TEST(WorkbenchTableSamples, TwoFieldsOrGroupAgainstTheRest) {
  WorkTable table({FieldDef{"H", 'N', 5, 1}, FieldDef{"W", 'N', 5, 1}, FieldDef{"C", 'C', 5, 0}});
  table.AppendRow({"1.5", "", "a"});
  table.AppendRow({"", "", "b"});
  table.AppendRow({"2", "3", "c"});
  WorkbenchState s;
  s.ScaleMax = 9;
  auto height = [](int) { return 5; };
  // Row 2 has no number in either field and makes no object. Names are table row numbers, so the
  // second object is 3, not 2.
  TakeSamplesFromTable(s, table, 0, 1, {}, height);
  ASSERT_EQ(s.CompObjects.size(), 2u);
  EXPECT_EQ(s.CompObjects[0].Name, "1");
  EXPECT_EQ(s.CompObjects[1].Name, "3");
  EXPECT_EQ(s.CompObjects[1].Kind, 3);
  EXPECT_EQ(s.Sample1Name, "H");
  EXPECT_EQ(s.Sample2Name, "W");
  EXPECT_EQ(s.ScaleMax, 9);

  // With -1 as the second field, the listed rows form sample 1 and the remaining rows sample 2,
  // both read from the first field. Row 2 is blank there and is left out.
  TakeSamplesFromTable(s, table, 0, -1, MakeVectI({3}), height);
  EXPECT_EQ(s.Sample1Values, std::vector<double>{2});
  EXPECT_EQ(s.Sample2Values, std::vector<double>{1.5});

  const WorkbenchState before = s;
  EXPECT_THROW(TakeSamplesFromTable(s, table, 2, -1, {}, height), VornError);
  // A take that throws must leave the earlier samples in place.
  EXPECT_EQ(s.Sample1Values, before.Sample1Values);

  WorkTable big({FieldDef{"V", 'N', 5, 0}});
  for (int i = 0; i < 1200; ++i) big.AppendRow({std::to_string(i)});
  // The same field serves both samples, so each row would be one object with two values. Both
  // samples stop at the first 1000 of the 1200 rows, values 0 to 999.
  const TableSamples taken = TakeSamplesFromTable(s, big, 0, 0, {}, height);
  EXPECT_EQ(s.Sample1Values.size(), 1000u);
  EXPECT_EQ(s.Sample1Values.back(), 999);
  EXPECT_EQ(s.CompObjects.size(), 1000u);
  EXPECT_EQ(taken.Notes.size(), 2u);
}

}  // namespace
}  // namespace vorn
