/*
 * Shows one histogram class in two views, a summary above and its objects below. The dialog owns
 * one model per view; ShowClass builds complete new grids from the row builders of the workbench
 * logic and hands them over, so nothing of the class shown before remains.
 */
#include "workbench/F_mostra.h"

#include <QHeaderView>
#include <QTableView>

#include "ui/GridModel.h"

namespace vorn::ui {

TF_mostra::TF_mostra(Prompts& prompts, QWidget* parent)
    : QDialog(parent),
      summaryModel_(std::make_unique<StringGridModel>()),
      listModel_(std::make_unique<StringGridModel>()) {
  setWindowTitle(QStringLiteral("Lista de objectos da classe"));
  resize(260, 400);
  G1 = new QTableView(this);
  G1->setObjectName(QStringLiteral("G1"));
  G1->setGeometry(8, 8, 244, 100);
  G1->horizontalHeader()->hide();
  G1->verticalHeader()->hide();
  G2 = new QTableView(this);
  G2->setObjectName(QStringLiteral("G2"));
  G2->setGeometry(8, 114, 244, 278);
  G2->verticalHeader()->hide();
  BindGridView(*G1, *summaryModel_, &prompts);
  BindGridView(*G2, *listModel_, &prompts);
}

// Defined here because the header only declares StringGridModel, and unique_ptr needs the complete
// type to delete it.
TF_mostra::~TF_mostra() = default;

const vorn::StringGrid& TF_mostra::SummaryGrid() const { return summaryModel_->Grid(); }
const vorn::StringGrid& TF_mostra::ListGrid() const { return listModel_->Grid(); }

void TF_mostra::ShowClass(const vorn::WorkbenchState& state, const vorn::Histogram& histogram, int sample,
                          int i) {
  const auto rows = vorn::ClassListRows(state, sample, i);
  // Row 0 holds the titles, so a class with no objects still gives a grid of one row.
  vorn::StringGrid list(4, static_cast<int>(rows.size()), 0, 1);
  const int widths[] = {40, 64, 48, 64};
  for (int c = 0; c < 4; ++c) list.SetColWidth(c, widths[c]);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < 4; ++c) list.SetCell(c, r, rows[r][c]);
  }
  listModel_->SetGrid(std::move(list));

  const auto summary = vorn::ClassSummaryRows(state, histogram, sample, i);
  vorn::StringGrid grid(2, 4, 0, 0);
  // The titles need more than the default width in today's fonts.
  grid.SetColWidth(0, 84);
  grid.SetColWidth(1, 110);
  for (int r = 0; r < 4; ++r) {
    grid.SetCell(0, r, summary[r][0]);
    grid.SetCell(1, r, summary[r][1]);
  }
  // Replaces the whole grid, column widths included, which is why they are set on each call.
  summaryModel_->SetGrid(std::move(grid));
}

}  // namespace vorn::ui
