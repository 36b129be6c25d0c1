// The pictures of the program's buttons and its own picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vorn::ui {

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
  DeleteRecord,
};
QIcon ButtonIcon(ButtonPicture picture);
// The program's own picture (a small intersection graph), size × size pixels.
QPixmap ProgramPicture(int size);

}  // namespace vorn::ui
