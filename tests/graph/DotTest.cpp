/*
 * Checks the text made from a graph in three forms: the plain Dot file, the styled Dot text and
 * GraphML. Each test passes a small edge list and atoms to a writer and compares the result with a
 * reference file, a literal or a fragment. Atom texts come in as cp1252, while the styled text is
 * expected in UTF-8. Reading the dialog's controls into TGraphViz is checked too, including what
 * remains set when a size is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "GraphFixtures.h"
#include "TempDirTest.h"
#include "core/Errors.h"
#include "graph/Dot.h"

namespace vorn {
namespace {

class DotFileTest : public TempDirTest {};

// A symbol with double quotes and one with an accented letter (cp1252).
TCAtoms QuoteAndAccent() {
  // The escape \xE3 ends before the "o" because that is no hexadecimal digit; a letter from a to f
  // in its place would be taken into the escape.
  return MakeAtoms({{"NAME = say \"hi\"", MakeVectI({1, 2})},
                    {"CIDADE = S\xE3o Paulo", MakeVectI({1, 2, 3})},
                    {"SEX = F", MakeVectI({2, 3})}});
}

TEST_F(DotFileTest, IsWrittenByteForByte) {
  const std::string path = PathOf("quote_accent.dot");
  WriteDotFile("IntGraph", path, *MakeEdges({{1, 2, 2}, {2, 3, 2}}), QuoteAndAccent());
  // Compares raw bytes, so line ends and the encoding of the accented letter count as well.
  EXPECT_EQ(ReadBytes(path), ReadBytes(VORN_GRAPH_TESTS_DIR "/dot_quote_accent.dot"));
}

TEST_F(DotFileTest, AnEmptyEdgeListGivesTheOpeningAndClosingLines) {
  // Each line ends in CR LF, and the blanks before the line ends belong to the format.
  EXPECT_EQ(DotFileText("IntGraph", *MakeEdges({}), QuoteAndAccent()),
            "Graph IntGraph  { \r\n"
            "       node [shape = ellipse, color = black, fillcolor = green, style = filled]\r\n"
            "       edge [color = black]\r\n"
            "} \r\n");
}

TEST_F(DotFileTest, AFileThatCannotBeWrittenIsAFileError) {
  // A try block instead of EXPECT_THROW, because the message with its path is checked too; FAIL
  // covers a write that raises nothing.
  try {
    WriteDotFile("IntGraph", PathOf("no-such-dir/g.dot"), *MakeEdges({}), QuoteAndAccent());
    FAIL() << "the write did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "File Error: \"" + PathOf("no-such-dir/g.dot") +
                                         "\" cannot be written: the folder does not exist");
  }
}

TEST(StyledDotTest, NamesTheGraphAfterTheTitleAndUsesTheChosenNames) {
  // After the title and two sizes come node colour, fill colour, shape, style and edge colour. The
  // title loses its blanks to become a graph name, and the empty fill colour must appear as a
  // quoted empty string.
  TGraphViz params{"My Graph 2", 12, 30, "green", "", "box", "dotted", "blue"};
  // The byte E3 must come out as the UTF-8 pair C3 A3, and the quotes within the symbol as escaped
  // quotes.
  EXPECT_EQ(BuildDotText(*MakeEdges({{1, 2, 2}, {2, 3, 2}}), QuoteAndAccent(), params),
            "Graph MyGraph2  { graph[size=\"12,30\" ]"
            "       node [shape = box, color = green, fontcolor = black, fillcolor = \"\", style = dotted]"
            "       edge [color = blue]"
            "\"(NAME = say \\\"hi\\\")\" --  \"(CIDADE = S\xC3\xA3o Paulo)\""
            "\"(CIDADE = S\xC3\xA3o Paulo)\" --  \"(SEX = F)\"}");
}

TEST(StyledDotTest, DefaultsAndNoEdges) {
  EXPECT_EQ(
      BuildDotText(*MakeEdges({}), QuoteAndAccent(), DefaultGraphVizParams()),
      "Graph IntersectionGraph  { graph[size=\"25,25\" ]"
      "       node [shape = ellipse, color = Yellow, fontcolor = black, fillcolor = yellow, style = filled]"
      "       edge [color = red]}");
}

// No text of the dialog or the command line can close a value and add nodes
// or attributes: whatever is not a plain name is quoted, quotes and
// backslashes escaped.
TEST(StyledDotTest, ValuesThatAreNotPlainNamesAreQuotedAndEscaped) {
  // The second case quotes "node" because it is a keyword of the Dot language, and doubles the
  // final backslash of the edge colour, which would otherwise escape the closing quote. The third
  // shows what stays unquoted: the numerals 2024 and -1.5, and a name with an accented letter.
  const struct {
    TGraphViz params;
    std::string node, edge, name;
  } cases[] = {
      {{"x", 1, 1, "red]; \"(CLASS = 3rd)\" [label=\"FAKE\"", "yellow", "box", "filled", "red"},
       "node [shape = box, color = \"red]; \\\"(CLASS = 3rd)\\\" [label=\\\"FAKE\\\"\", fontcolor = black, "
       "fillcolor = yellow, style = filled]",
       "edge [color = red]",
       "x"},
      {{"Say \"hi\"", 1, 1, "#ff0000", "0.5 0.5 0.5", "node", "filled,bold", "a\\"},
       "node [shape = \"node\", color = \"#ff0000\", fontcolor = black, fillcolor = \"0.5 0.5 0.5\", "
       "style = \"filled,bold\"]",
       "edge [color = \"a\\\\\"]",
       "\"Say\\\"hi\\\"\""},
      {{"2024", 1, 1, "Vermelho\xE3", "-1.5", "box", "filled", "red"},
       "node [shape = box, color = Vermelho\xC3\xA3, fontcolor = black, fillcolor = -1.5, style = filled]",
       "edge [color = red]",
       "2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.NodeColor);
    const std::string text = BuildDotText(*MakeEdges({}), QuoteAndAccent(), c.params);
    // Compares the whole text, so nothing extra can slip in between the parts.
    EXPECT_EQ(text,
              "Graph " + c.name + "  { graph[size=\"1,1\" ]       " + c.node + "       " + c.edge + "}");
  }
}

TEST(GraphVizParamsTest, ReadsTheControlsAndStopsAtASizeThatIsNotAnInteger) {
  // Sizes arrive as text. The five choices are in the order node colour, fill colour, shape,
  // style, edge colour.
  GraphVizControls controls{"My Graph", "30", "40", {"red", "", "box", "dotted", "blue"}};
  TGraphViz params;
  ReadGraphVizParams(controls, params);
  EXPECT_EQ(params.Title, "My Graph");
  EXPECT_EQ(params.SizeX, 30);
  EXPECT_EQ(params.SizeY, 40);
  // An empty choice is kept as empty and not replaced by a default.
  EXPECT_EQ(params.FillColor, "");
  EXPECT_EQ(params.EdgeColor, "blue");

  for (const char* bad : {"2.5", "", "x"}) {
    SCOPED_TRACE(bad);
    GraphVizControls wrong = controls;
    wrong.Title = "Next";
    wrong.SizeY = bad;
    // This copy starts with red, dotted and blue, so the yellow, filled and black found after the
    // exception were set by the failing call itself. SizeY keeps its earlier 40.
    TGraphViz kept = params;
    EXPECT_THROW(ReadGraphVizParams(wrong, kept), VornError);
    EXPECT_EQ(kept.Title, "Next");
    EXPECT_EQ(kept.SizeX, 30);  // read before the bad size
    EXPECT_EQ(kept.SizeY, 40);
    EXPECT_EQ(kept.NodeColor, "yellow");
    EXPECT_EQ(kept.FillColor, "yellow");
    EXPECT_EQ(kept.Shape, "box");
    EXPECT_EQ(kept.Style, "filled");
    EXPECT_EQ(kept.EdgeColor, "black");
  }
}

TEST(GraphMLTest, KnowsItsFileNames) {
  // The extension is compared without regard to case and must end the name; "graphml" without a
  // dot does not qualify.
  for (const char* name : {"g.graphml", "/tmp/G.GraphML"}) EXPECT_TRUE(IsGraphMLName(name)) << name;
  for (const char* name : {"g.dot", "graphml", "g.graphml.txt", ""})
    EXPECT_FALSE(IsGraphMLName(name)) << name;
}

TEST(GraphMLTest, HoldsEveryAtomAndEscapesTexts) {
  // The last number is the field position. "C = lonely" has position 2, so its field is expected
  // as "B", from the list of names and not from the symbol.
  TCAtoms atoms = MakeAtoms({{"A = <1> & \"q\"", MakeVectI({1, 2}), 1},
                             {"B = x", MakeVectI({2}), 2},
                             {"C = lonely", MakeVectI({3}), 2}});
  const std::string xml = GraphMLText(*MakeEdges({{1, 2, 1}}), atoms, MakeVectS({"A", "B"}));
  EXPECT_THAT(xml, ::testing::HasSubstr(
                       "<node id=\"n1\"><data key=\"field\">A</data><data key=\"value\">&lt;1&gt; &amp; "
                       "&quot;q&quot;</data>"));
  // The atom without an edge is a node too.
  EXPECT_THAT(xml, ::testing::HasSubstr(
                       "<node id=\"n3\"><data key=\"field\">B</data><data key=\"value\">lonely</data><data "
                       "key=\"symbol\">C = lonely</data><data key=\"count\">1</data></node>"));
  // The supports {1, 2} and {2} share one row: the affinity is 1 * 1 / (2 * 1) = 0.5 and the
  // distance the rest up to 1.
  EXPECT_THAT(
      xml, ::testing::HasSubstr(
               "<edge id=\"e1\" source=\"n1\" target=\"n2\"><data key=\"number\">1</data><data "
               "key=\"weight\">1</data><data key=\"distance\">0.5</data><data key=\"affinity\">0.5</data>"));
}

}  // namespace
}  // namespace vorn
