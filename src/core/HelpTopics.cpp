/*
 * Finds help pages by linear search in two constant tables, one keyed by topic number and one by
 * window object name, and answers the index page when nothing matches. Support topics are decided
 * without the tables.
 */
#include "core/HelpTopics.h"

namespace vorn {

namespace {

constexpr HelpTopic kTopics[] = {
    {59, "contingency-tables.md"}, {86, "discretization.md"}, {153, "query-window.md"},
    {158, "workbench.md"},         {182, "output-window.md"},
};

// Windows may share a page, but a name should stand here once, since the search stops at its first
// match.
constexpr WindowHelp kWindowPages[] = {
    {"FormKalimor", "main-window.md"},         {"F_Sobre", "main-window.md"},
    {"FormLerDados", "data-browser.md"},       {"FormNodara", "graph-window.md"},
    {"FormNomeCamps", "field-chooser.md"},     {"FormTabCont", "contingency-tables.md"},
    {"FDefQuery", "query-window.md"},          {"FormLerCluster", "cluster-dialog.md"},
    {"FormGeraDesc", "description-window.md"}, {"ResEConc", "output-window.md"},
    {"FormDiscret", "discretization.md"},      {"FGraphViz", "drawing-parameters.md"},
    {"ExampleForm", "rendering-window.md"},    {"F_Hist2", "workbench.md"},
    {"F_Verdados", "workbench-data.md"},       {"F_clas", "workbench-classes.md"},
    {"F_escala", "workbench-classes.md"},      {"F_mostra", "workbench-histograms.md"},
    {"F_Relat", "workbench-histograms.md"},    {"HelpWindow", "index.md"},
};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const HelpTopic> HelpTopics() { return kTopics; }

std::string HelpPageForTopic(int topic) {
  for (const HelpTopic& known : HelpTopics())
    if (known.Number == topic) return known.Page;
  return kHelpIndexPage;
}

// Any number other than 2, even an unknown one, gives the workbench page and not the index.
std::string HelpPageForSupportTopic(int topic) {
  // The support text explains the histograms the workbench draws.
  return topic == 2 ? "workbench-histograms.md" : "workbench.md";
}

std::span<const WindowHelp> WindowHelpPages() { return kWindowPages; }

std::string HelpPageForWindow(std::string_view objectName) {
  // Compares characters, not pointers, and case counts: "formkalimor" gets the index.
  for (const WindowHelp& known : WindowHelpPages())
    if (objectName == known.Window) return known.Page;
  return kHelpIndexPage;
}

}  // namespace vorn
