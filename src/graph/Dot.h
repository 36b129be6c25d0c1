// The graph for other tools: the DOT file of the save button, the styled
// DOT text that the rendering window draws, and GraphML, which keeps the
// atoms' and edges' attributes.
//
// A symbol is written inside double quotes; a double quote in it is written
// as \" and a backslash as \\ so that it cannot end the string early. In
// the styled text every attribute value and the graph's name are plain DOT
// names or quoted the same way.
#pragma once

#include <string>

#include "core/ClasFund.h"

namespace vorn {

// The drawing parameters of the styled text.
struct TGraphViz {
  std::string Title;
  double SizeX = 0;
  double SizeY = 0;
  std::string NodeColor;
  std::string FillColor;
  std::string Shape;
  std::string Style;
  std::string EdgeColor;
};

// What the drawing dialog's OK gives when nothing in it was changed.
TGraphViz DefaultGraphVizParams();

// The drawing dialog's controls as texts: the title, the two sizes and the
// chosen item of each of the five lists (node colour, fill colour, shape,
// style, edge colour).
struct GraphVizControls {
  std::string Title, SizeX, SizeY;
  std::string Names[5];
};
// Reads the controls into the record as the dialog's OK does: presets, the
// title, the sizes, then the five names. A size that is not an integer
// throws VornError when it is met, so the record keeps the title, its former
// sizes and the presets of the five names.
void ReadGraphVizParams(const GraphVizControls& controls, TGraphViz& params);

// The module's state: the parameters of the last OK and the styled text of
// the last confirmed save (UTF-8; empty until then), with the version of
// the table its edges were built on (0 until then).
struct GraphDrawingState {
  TGraphViz GraphVizParams;
  std::string GraphDotText;
  TableVersion DotBuiltOn = 0;
};

// The fixed-style DOT file's bytes: cp1252, CR LF line ends.
std::string DotFileText(const std::string& graphName, const TArcsCAtom& edges, const TCAtoms& atoms);
// Writes DotFileText to the file, whole or not at all. Throws FileError
// ("File Error: " and the file and the reason) when it cannot be written.
void WriteDotFile(const std::string& graphName, const std::string& fileName, const TArcsCAtom& edges,
                  const TCAtoms& atoms);
// The styled DOT text on one line, in UTF-8; the graph is named after the
// title without its blanks. A value that is not a plain DOT name (an empty
// colour, a title with a quote) is written quoted.
std::string BuildDotText(const TArcsCAtom& edges, const TCAtoms& atoms, const TGraphViz& params);

// The graph as GraphML (UTF-8, undirected): a node per atom, those without
// an edge too (keys field, value, symbol, count), an edge per edge (keys number,
// weight, distance, affinity). fieldNames is NodeFieldNames (counted).
std::string GraphMLText(const TArcsCAtom& edges, const TCAtoms& atoms, const VectS& fieldNames);
// Writes GraphMLText to the file, whole or not at all; FileError ("File
// Error: " and the file and the reason) on failure.
void WriteGraphMLFile(const std::string& fileName, const TArcsCAtom& edges, const TCAtoms& atoms,
                      const VectS& fieldNames);
// Whether a file name asks for GraphML (its extension is .graphml, any case).
bool IsGraphMLName(const std::string& fileName);

}  // namespace vorn
