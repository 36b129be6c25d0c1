// Session: everything one run of the program works on, in one value.
//
// main() builds one for the windows, vorn-batch builds one for its command,
// each window test builds its own; each hands references to its parts to
// what uses them. Nothing else holds program state: no function-level
// statics, no hidden singletons. Qt-free, so vorn-batch builds it too.
#pragma once

#include "app/Study.h"
#include "core/ClasFund.h"
#include "data/TableSort.h"
#include "graph/Dot.h"
#include "query/Discretize.h"
#include "query/Query.h"
#include "tables/ContingencyTable.h"
#include "workbench/Workbench.h"

namespace vorn {

struct Session {
  Session() = default;
  // Windows and steps keep references into it: it stays where it was built.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The table, the nodes, the edges and the group under study.
  AnalysisState Analysis;
  // The contingency table window's variables, its last table and test.
  ContingencyState Tables;
  // The drawing parameters and the styled DOT text of the last save.
  GraphDrawingState Drawing;
  // The orders the data browser has put the table in.
  BrowserState Browser;

  // The state of each further module joins here, one member each, defined by
  // the subsystem that builds it: the query, the discretization choice, the
  // contingency table and its test, the drawing parameters and DOT text, the
  // workbench data.

  // The two samples, scale and classes of the histogram workbench.
  WorkbenchState Workbench;
  // The expression the query window builds, kept between its showings.
  QueryState Query;
  // The variables chosen for interpretation in the discretization dialog.
  DiscretState Discretization;
  // The file the working table was read from, for saving the study.
  StudySource Study;
};

}  // namespace vorn
