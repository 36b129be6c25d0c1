// The program's windows, created once at startup and kept until exit, and the
// small pieces those windows share: the connection of a button to a handler
// through the error box, the pictures the buttons carry, and the row navigator
// of the data grids.
//
// Windows are only shown and hidden, never recreated, so their grids and boxes
// keep their contents between openings.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "ui/Prompts.h"

class QTableView;
class QToolButton;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class TFormKalimor;
class TFormNodara;
class TF_mens;
class TFormLerDados;
class TFormNomeCamps;
class TF_Sobre;

// Every window of the program, in the order of creation; destroyed in the
// reverse order, the main window last.
struct VornWindows {
  VornWindows();
  ~VornWindows();
  VornWindows(const VornWindows&) = delete;
  VornWindows& operator=(const VornWindows&) = delete;

  std::unique_ptr<TFormKalimor> FormKalimor;
  std::unique_ptr<TFormNodara> FormNodara;
  std::unique_ptr<TF_mens> F_mens;  // created as the program always did; never shown
  std::unique_ptr<TFormLerDados> FormLerDados;
  std::unique_ptr<TFormNomeCamps> FormNomeCamps;
  std::unique_ptr<TF_Sobre> F_Sobre;
};

// Creates every window, hidden, in the order of creation, and tells each one
// the windows it opens. The main program and the window tests use the same set.
std::unique_ptr<VornWindows> CreateWindows(vorn::AnalysisState& state, Prompts& prompts);

// Connects a button's click to a handler of its window; an exception the
// handler throws is shown in the error box and the program goes on.
template <typename Window>
void ConnectClick(QAbstractButton* button, Window* window, Prompts& prompts, void (Window::*handler)()) {
  QObject::connect(button, &QAbstractButton::clicked, window, [window, &prompts, handler] {
    RunHandler(prompts, window, [window, handler] { (window->*handler)(); });
  });
}

// The pictures of the program's buttons, drawn by the program itself so that
// they look the same on every desktop and no image files need shipping.
enum class ButtonPicture {
  ReadData,
  Graph,
  ContingencyTables,
  BrowseData,
  Info,
  Close,
  Ok,
  CreateNodes,
  CreateEdges,
  SaveGraph,
  DegreeDistribution,
  EdgeWeights,
  QuerySupport,
  DescribeGroup,
  Neighbourhood,
  CompareNodes,
  DoubleHistogram,
  BasicStatistics,
  SortData,
  First,
  Prior,
  Next,
  Last,
  CancelEdit,
};
QIcon ButtonIcon(ButtonPicture picture);
// The program's own picture (a small intersection graph), size × size pixels.
QPixmap ProgramPicture(int size);

// Rows of one fixed height, so that a data grid of a million rows never
// measures them.
void UseFixedRowHeights(QTableView& grid);

// A row of first / prior / next / last (and optionally cancel) buttons that
// move the current row of a data grid, as a dataset navigator does. Moving
// keeps the grid's row selection: the selection is the group under study.
class DataNavigator : public QWidget {
  Q_OBJECT
 public:
  DataNavigator(QTableView& grid, bool withCancel, QWidget* parent);

  QToolButton* First;
  QToolButton* Prior;
  QToolButton* Next;
  QToolButton* Last;
  QToolButton* Cancel;  // null without cancel

 private:
  void MoveTo(int row);
  void CancelEdit();

  QTableView& grid_;
};

}  // namespace vorn::ui
