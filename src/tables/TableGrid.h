// TableGrid: the table grid of the contingency-table window, in the build's
// rendering and in its four views (absolute and relative frequencies, their
// logarithms, residuals), and "See Table", which counts a table and shows it.
//
// Cost: the cells are rendered on demand from the count matrix, so a grid of
// a large table holds no text per cell.
#pragma once

#include <memory>
#include <string>

#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/StringGrid.h"
#include "tables/ContingencyTable.h"

namespace vorn {

class StepProgress;

// A category key as the grids show it: without its trailing comma.
std::string CategoryText(const std::string& key);

// What the table grid shows.
enum class TableView { Build, Absolute, Relative, Logarithm, Residuals };

// Fills the table grid with the table in the view: headers in row 0 and
// column 0, cells, margins and labels. The build sets the column widths; the
// views keep them. Cells are rendered on demand from the table.
void ShowTableGrid(StringGrid& grid, std::shared_ptr<const ContingencyTable> table, TableView view);

// The number a cell of a table grid was written from, when the grid shows a
// table and (col, row) is a cell, margin or corner of it; false otherwise.
bool ExactCellValue(const StringGrid& grid, int col, int row, double& value);

// The table whose counts the grid shows as they are (the build rendering or
// the absolute frequencies), so that a reader of its cells can take the
// numbers instead of parsing their texts; null for any other grid or view.
const ContingencyTable* ShownCounts(const StringGrid& grid);

// The view a table grid shows; false when it shows no table.
bool ShownView(const StringGrid& grid, TableView& view);

// "See Table": checks that nodes of the table on screen and both sides exist
// (VornError saying what is missing or what to redo, nothing changed),
// builds the table and only then replaces the state, stamped with the
// table's version, and fills the grid in its build rendering.
// With a progress token it can be cancelled (StepCancelled), changing nothing.
void BuildContingencyTable(ContingencyState& tables, const AnalysisState& analysis, StringGrid& grid,
                           const TextCollator& collator, StepProgress* progress = nullptr);
// The checks "See Table" makes before counting: nodes of the table on screen
// and both sides chosen (VornError saying what is missing, nothing changed).
void CheckTableCanBeBuilt(const ContingencyState& tables, const AnalysisState& analysis);
// Makes a counted table the state's, stamped with the table's version, and
// fills the grid in its build rendering; cancelled (StepCancelled) before
// the state changes.
void CommitBuiltTable(ContingencyState& tables, const AnalysisState& analysis,
                      std::shared_ptr<const ContingencyTable> table, TListConj lists, StringGrid& grid,
                      StepProgress* progress = nullptr);
// A view button: needs a table built in this run (VornError otherwise).
void ShowView(const ContingencyState& tables, StringGrid& grid, TableView view);

}  // namespace vorn
