#include "graph/Dot.h"

#include <charconv>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/Parse.h"
#include "core/SetOps.h"

namespace vorn {

namespace {

const std::string& SymbolOf(const TCAtoms& atoms, int32_t id) {
  static const std::string none;
  return id >= 1 && id <= UsableCount(atoms) ? atoms[static_cast<size_t>(id)].Symbol : none;
}

// Text inside DOT double quotes: a quote is written as \" and a backslash as
// \\, so that neither can end the string early; a line end becomes a blank,
// keeping the styled text on one line.
void AppendEscaped(std::string& out, const std::string& text) {
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch == '\r' || ch == '\n' ? ' ' : ch;
  }
}

// "(symbol)" in double quotes.
void AppendQuotedSymbol(std::string& out, const std::string& symbol) {
  out += "\"(";
  AppendEscaped(out, symbol);
  out += ")\"";
}

// Whether DOT reads the text as one plain identifier or number, so that it
// may stand without quotes (and the texts of the dialog's lists stay as they
// always were written).
bool IsPlainId(const std::string& text) {
  if (text.empty()) return false;
  const auto letter = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
  };
  const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  if (letter(static_cast<unsigned char>(text[0]))) {
    for (unsigned char c : text)
      if (!letter(c) && !digit(c)) return false;
    std::string lower;
    for (unsigned char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* keyword : {"node", "edge", "graph", "digraph", "subgraph", "strict"})
      if (lower == keyword) return false;
    return true;
  }
  size_t i = text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (digit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// An attribute value or the graph's name: a plain name as it is, anything
// else in double quotes, so that no text of the dialog or the command line
// can close the attribute list and add nodes or attributes of its own.
std::string Attribute(const std::string& value) {
  if (IsPlainId(value)) return value;
  std::string out = "\"";
  AppendEscaped(out, value);
  return out + "\"";
}

// Shortest decimal form of a size ("25", "12.5").
std::string Shortest(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Whole or not at all, like every other save: a failed write keeps the
// former file. The message starts with "File Error" and goes on with the
// file and the reason.
void WriteWhole(const std::string& fileName, const std::string& bytes) {
  try {
    WriteFileAtomically(fileName, bytes);
  } catch (const FileError& error) {
    throw FileError(std::string("File Error: ") + error.what());
  }
}

}  // namespace

TGraphViz DefaultGraphVizParams() {
  return TGraphViz{"Intersection Graph", 25, 25, "Yellow", "yellow", "ellipse", "filled", "red"};
}

void ReadGraphVizParams(const GraphVizControls& controls, TGraphViz& params) {
  params.Title = "Image of Intersection Graph";
  params.NodeColor = "yellow";
  params.FillColor = "yellow";
  params.Shape = "box";
  params.Style = "filled";
  params.EdgeColor = "black";
  params.Title = controls.Title;
  const auto size = [](const std::string& text, const char* label) {
    try {
      return static_cast<double>(ParseLimit(text));
    } catch (const VornError& e) {
      throw VornError(std::string(label) + e.what());
    }
  };
  params.SizeX = size(controls.SizeX, "Graph Dimensions X: ");
  params.SizeY = size(controls.SizeY, "Graph Dimensions Y: ");
  params.NodeColor = controls.Names[0];
  params.FillColor = controls.Names[1];
  params.Shape = controls.Names[2];
  params.Style = controls.Names[3];
  params.EdgeColor = controls.Names[4];
}

std::string DotFileText(const std::string& graphName, const TArcsCAtom& edges, const TCAtoms& atoms) {
  std::string out = "Graph " + graphName + "  { \r\n";
  out += "       node [shape = ellipse, color = black, fillcolor = green, style = filled]\r\n";
  out += "       edge [color = black]\r\n";
  const int32_t m = UsableCount(edges);
  for (int32_t k = 1; k <= m; ++k) {
    const TCArcAtom& edge = edges[static_cast<size_t>(k)];
    out += "     ";
    AppendQuotedSymbol(out, SymbolOf(atoms, edge.Atom1));
    out += " --  ";
    AppendQuotedSymbol(out, SymbolOf(atoms, edge.Atom2));
    out += "\r\n";
  }
  out += "} \r\n";
  return out;
}

void WriteDotFile(const std::string& graphName, const std::string& fileName, const TArcsCAtom& edges,
                  const TCAtoms& atoms) {
  WriteWhole(fileName, DotFileText(graphName, edges, atoms));
}

std::string BuildDotText(const TArcsCAtom& edges, const TCAtoms& atoms, const TGraphViz& params) {
  std::string out = "Graph " + Attribute(RemoveBlanks(params.Title)) + "  { ";
  out += "graph[size=\"" + Shortest(params.SizeX) + "," + Shortest(params.SizeY) + "\" ]";
  out += "       node [shape = " + Attribute(params.Shape) + ", color = " + Attribute(params.NodeColor) +
         ", fontcolor = black" + ", fillcolor = " + Attribute(params.FillColor) +
         ", style = " + Attribute(params.Style) + "]";
  out += "       edge [color = " + Attribute(params.EdgeColor) + "]";
  const int32_t m = UsableCount(edges);
  for (int32_t k = 1; k <= m; ++k) {
    const TCArcAtom& edge = edges[static_cast<size_t>(k)];
    AppendQuotedSymbol(out, SymbolOf(atoms, edge.Atom1));
    out += " --  ";
    AppendQuotedSymbol(out, SymbolOf(atoms, edge.Atom2));
  }
  out += "}";
  return Cp1252ToUtf8(out);
}

std::string GraphMLText(const TArcsCAtom& edges, const TCAtoms& atoms, const VectS& fieldNames) {
  const int32_t n = UsableCount(atoms);
  const int32_t m = UsableCount(edges);
  const auto text = [](const std::string& cp1252) {
    std::string out;
    AppendXmlEscaped(out, Cp1252ToUtf8(cp1252));
    return out;
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"\n"
      "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      "    xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
      "  <key id=\"field\" for=\"node\" attr.name=\"field\" attr.type=\"string\"/>\n"
      "  <key id=\"value\" for=\"node\" attr.name=\"value\" attr.type=\"string\"/>\n"
      "  <key id=\"symbol\" for=\"node\" attr.name=\"symbol\" attr.type=\"string\"/>\n"
      "  <key id=\"count\" for=\"node\" attr.name=\"count\" attr.type=\"int\"/>\n"
      "  <key id=\"number\" for=\"edge\" attr.name=\"number\" attr.type=\"int\"/>\n"
      "  <key id=\"weight\" for=\"edge\" attr.name=\"weight\" attr.type=\"int\"/>\n"
      "  <key id=\"distance\" for=\"edge\" attr.name=\"distance\" attr.type=\"double\"/>\n"
      "  <key id=\"affinity\" for=\"edge\" attr.name=\"affinity\" attr.type=\"double\"/>\n"
      "  <graph id=\"IntGraph\" edgedefault=\"undirected\">\n";
  // Every atom is a node, also one without an edge at the limit: a network
  // tool must not lose the atom and its count.
  for (int32_t id = 1; id <= n; ++id) {
    const TCAtom& atom = atoms[static_cast<size_t>(id)];
    const int32_t pos = atom.FieldPos;
    const std::string field =
        pos >= 1 && pos <= UsableCount(fieldNames) ? fieldNames[static_cast<size_t>(pos)] : std::string();
    out += "    <node id=\"n" + std::to_string(id) + "\">";
    out += "<data key=\"field\">" + text(field) + "</data>";
    out += "<data key=\"value\">" + text(atom.Value) + "</data>";
    out += "<data key=\"symbol\">" + text(atom.Symbol) + "</data>";
    out += "<data key=\"count\">" + std::to_string(atom.Count) + "</data></node>\n";
  }
  for (int32_t k = 1; k <= m; ++k) {
    const TCArcAtom& edge = edges[static_cast<size_t>(k)];
    const auto countOf = [&](int32_t id) {
      return id >= 1 && id <= n ? atoms[static_cast<size_t>(id)].Count : 0;
    };
    const double affinity = AffinityOf(edge.Weight, countOf(edge.Atom1), countOf(edge.Atom2));
    out += "    <edge id=\"e" + std::to_string(edge.Id) + "\" source=\"n" + std::to_string(edge.Atom1) +
           "\" target=\"n" + std::to_string(edge.Atom2) + "\">";
    out += "<data key=\"number\">" + std::to_string(edge.Id) + "</data>";
    out += "<data key=\"weight\">" + std::to_string(edge.Weight) + "</data>";
    out += "<data key=\"distance\">" + Shortest(1.0 - affinity) + "</data>";
    out += "<data key=\"affinity\">" + Shortest(affinity) + "</data></edge>\n";
  }
  out += "  </graph>\n</graphml>\n";
  return out;
}

void WriteGraphMLFile(const std::string& fileName, const TArcsCAtom& edges, const TCAtoms& atoms,
                      const VectS& fieldNames) {
  WriteWhole(fileName, GraphMLText(edges, atoms, fieldNames));
}

bool IsGraphMLName(const std::string& fileName) {
  const std::string ext = ".graphml";
  if (fileName.size() < ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = fileName[fileName.size() - ext.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

}  // namespace vorn
