/*
 * Shows the graph drawing settings as text boxes and lists, and turns them back into parameters on
 * OK. The constructor fills the controls with fixed starting texts and does not read the
 * parameters it was given. ShowParams copies a parameter set into the controls, and BitBtn1Click
 * gathers them into one record that ReadGraphVizParams turns into params_. Both walk the five
 * lists in the same order: node colour, fill colour, shape, style, edge colour.
 */
#include "graph/FormGraphViz.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "core/Errors.h"
#include "graph/Dot.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/HelpWindow.h"
#include "ui/ListBoxes.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

// The parent widget owns the list and deletes it, so callers keep only a plain pointer.
QListWidget* NameList(QWidget* parent, const char* name, const QStringList& items, const QRect& place) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->addItems(items);
  list->setGeometry(place);
  return list;
}

}  // namespace

// Both references are kept for the life of the dialog, so params and prompts must outlive it.
TFGraphViz::TFGraphViz(vorn::TGraphViz& params, Prompts& prompts, QWidget* parent)
    : QDialog(parent), params_(params), prompts_(prompts) {
  setObjectName(QStringLiteral("FGraphViz"));
  setWindowTitle(QStringLiteral("Interface With WINGraphViz.  Parameters for Graph Drawing"));
  resize(560, 420);

  MakeLabel(this, "Label1", QStringLiteral("Graph TITLE:   "), QRect(16, 16, 150, 20));
  Edit1 = MakeEdit(this, "Edit1", QStringLiteral("Intersection Graph"), QRect(170, 14, 370, 24));
  MakeLabel(this, "Label2", QStringLiteral("Graph Dimensions X:     "), QRect(16, 48, 150, 20));
  Edit2 = MakeEdit(this, "Edit2", QStringLiteral("25"), QRect(170, 46, 80, 24));
  MakeLabel(this, "Label3", QStringLiteral("Graph Dimensions Y:     "), QRect(270, 48, 150, 20));
  Edit3 = MakeEdit(this, "Edit3", QStringLiteral("25"), QRect(420, 46, 80, 24));

  MakeLabel(this, "Label4", QStringLiteral("Node Color:     "), QRect(16, 84, 100, 20));
  // An entry's text is itself the value handed on by OK, so rewording an entry changes the
  // parameter. The five lists stand 6 pixels apart: this one ends at 16 + 100 = 116 and the next
  // starts at 122.
  ListBox1 = NameList(this, "ListBox1", {"Yellow", "green", "red", "black"}, QRect(16, 106, 100, 200));
  MakeLabel(this, "Label5", QStringLiteral("Node Fill Color:     "), QRect(122, 84, 100, 20));
  ListBox2 = NameList(this, "ListBox2", {"yellow", "green", "red", "black", ""}, QRect(122, 106, 100, 200));
  MakeLabel(this, "Label6", QStringLiteral("Node Shape:    "), QRect(228, 84, 110, 20));
  ListBox3 = NameList(this, "ListBox3",
                      {"ellipse", "box", "triangle", "diamond", "hexagon", "octagon", "tripleoctagon",
                       "parallelogram", "doublecircle", "trapezium"},
                      QRect(228, 106, 110, 200));
  MakeLabel(this, "Label7", QStringLiteral("Node Style:   "), QRect(344, 84, 90, 20));
  ListBox4 = NameList(this, "ListBox4", {"filled", "dotted"}, QRect(344, 106, 90, 200));
  MakeLabel(this, "Label8", QStringLiteral("Edge Color;"), QRect(440, 84, 100, 20));
  ListBox5 =
      NameList(this, "ListBox5", {"red", "green", "blue", "black", "yellow"}, QRect(440, 106, 100, 200));
  // No entry is chosen until the user picks one.
  for (QListWidget* list : {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5}) list->setCurrentRow(-1);

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("OK"), QRect(330, 370, 100, 32));
  BitBtn1->setIcon(ButtonIcon(ButtonPicture::Ok));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Help"), QRect(440, 370, 100, 32));
  connect(BitBtn1, &QPushButton::clicked, this, &TFGraphViz::BitBtn1Click);
  // A help button without a topic: the page of this window.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { ShowWindowHelp(prompts_, this); });
}

void TFGraphViz::ShowParams(const vorn::TGraphViz& params) {
  Edit1->setText(ToQString(params.Title));
  // The 'g' format drops trailing zeros, so a size of 25 appears as "25", which OK can read back
  // as an integer.
  Edit2->setText(QString::number(params.SizeX, 'g', 15));
  Edit3->setText(QString::number(params.SizeY, 'g', 15));
  const std::string* names[] = {&params.NodeColor, &params.FillColor, &params.Shape, &params.Style,
                                &params.EdgeColor};
  QListWidget* lists[] = {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5};
  for (int i = 0; i < 5; ++i) {
    QListWidget& list = *lists[i];
    const QString name = ToQString(*names[i]);
    int row = -1;
    // The search stops at the first match and respects case: a node colour "yellow" does not match
    // "Yellow", so it is appended as row 4 after the four built-in entries. Added names stay in
    // the list, and a later call finds them instead of adding them twice.
    for (int k = 0; k < list.count() && row < 0; ++k)
      if (list.item(k)->text() == name) row = k;
    // A name the list does not offer (given to vorn-batch, say) joins it:
    // OK reads the chosen entry, and any other would lose the study's.
    if (row < 0) {
      list.addItem(name);
      row = list.count() - 1;
    }
    // Qt keeps the current row and the selection as separate states, so both are set to the same
    // entry.
    list.clearSelection();
    list.setCurrentRow(row);
    list.item(row)->setSelected(true);
  }
}

// Closing the dialog any other way does not run this, and params_ keeps its values.
void TFGraphViz::BitBtn1Click() {
  vorn::GraphVizControls controls;
  controls.Title = FromQString(Edit1->text());
  controls.SizeX = FromQString(Edit2->text());
  controls.SizeY = FromQString(Edit3->text());
  // Receives the entry's position from FirstSelectedItem; only the text is used here.
  int32_t position = 0;
  const QListWidget* lists[] = {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5};
  for (int i = 0; i < 5; ++i) controls.Names[i] = FirstSelectedItem(*lists[i], position);
  // A size that is not an integer is told in the error box; the dialog
  // closes with OK all the same, with what was read before it.
  RunHandler(prompts_, this, [&] { vorn::ReadGraphVizParams(controls, params_); });
  accept();
}

}  // namespace vorn::ui
