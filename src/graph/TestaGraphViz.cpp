/*
 * Draws the DOT text held in the shared drawing state and shows or saves the result. Both the draw
 * and the save handler go through RenderPicture, which returns only once a picture exists at the
 * given path and otherwise throws, so the code after it can rely on the file. Drawing reads that
 * file back into the label inside the scroll area, while saving renders the same text again in the
 * chosen format. Each time the window is shown, it compares the version the text was built on with
 * the table's current one and marks itself when they differ.
 */
#include "graph/TestaGraphViz.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <string>

#include "core/Errors.h"
#include "core/Progress.h"
#include "core/TableVersions.h"
#include "graph/Dot.h"
#include "graph/Render.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/HelpWindow.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

// The picture Graphviz writes and the window shows, in the working directory.
constexpr const char* kImageFile = "image.gif";

// Runs `dot` on the text for a picture of the format at path as a long step
// (after half a second a progress box offers Cancel). Throws VornError with
// the reason when no picture was made, a cancel included.
void RenderPicture(Prompts& prompts, QWidget* parent, const std::string& dotText, const std::string& format,
                   const std::string& path) {
  // Set as the last act of the step, so the catch below can tell a cancel that stopped Graphviz
  // from one that came after the picture was finished. Only the first is passed on to the caller.
  bool drawn = false;
  try {
    prompts.RunStep(parent, parent->windowTitle(), [&](vorn::StepProgress& progress) {
      progress.SetStage("Graphviz is drawing the graph...");
      vorn::GraphRender render(dotText, format, path);
      // Each state but Done becomes an exception, which ends the calling handler before it touches
      // the displayed picture.
      if (render.Wait(progress) != vorn::GraphRender::State::Done)
        throw vorn::VornError(render.Message() + " The former picture is kept.");
      drawn = true;
    });
  } catch (const vorn::StepCancelled&) {
    // Cancel pressed as the picture was put in place: it is there all the same.
    if (!drawn) throw;
  }
}

}  // namespace

// The window keeps references to drawing, versions and prompts, so all three must outlive it.
// Qt::Window makes it a top-level window even when it has a parent.
TExampleForm::TExampleForm(vorn::GraphDrawingState& drawing, const vorn::TableVersions& versions,
                           Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), drawing_(drawing), versions_(versions), prompts_(prompts) {
  setObjectName(QStringLiteral("ExampleForm"));
  CloseOnEscape(*this);
  setWindowTitle(QStringLiteral("Produced With WinGraphViz"));
  resize(760, 560);

  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  Edit1 = new QLineEdit(QStringLiteral("digraph G{A -> B ->C->D; B-> D}"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  BotDesenhaGrafo = PictureButton(this, "BotDesenhaGrafo", ButtonPicture::Graph, QStringLiteral("Draw Graph"),
                                  QSize(32, 32));
  BitBtnSave = new QPushButton(QStringLiteral("Save Picture..."), this);
  BitBtnSave->setObjectName(QStringLiteral("BitBtnSave"));
  BitBtnSave->setToolTip(QStringLiteral("Save the drawing as PNG, SVG or PDF"));
  top->addWidget(Edit1, 1);
  top->addWidget(BotDesenhaGrafo);
  top->addWidget(BitBtnSave);
  column->addLayout(top);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setBackgroundRole(QPalette::Base);
  // The scroll area leaves the label at its own size, so a large graph gets scroll bars instead of
  // being squeezed. The draw handler must therefore resize the label itself.
  ScrollBox1->setWidgetResizable(false);
  Image1 = new QLabel();
  Image1->setObjectName(QStringLiteral("Image1"));
  ScrollBox1->setWidget(Image1);
  column->addWidget(ScrollBox1, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("Help"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setIcon(ButtonIcon(ButtonPicture::Ok));
  // A help button without a topic: the page of this window.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { ShowWindowHelp(prompts_, this); });
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  column->addLayout(bottom);

  ConnectClick(BotDesenhaGrafo, this, prompts_, &TExampleForm::BotDesenhaGrafoClick);
  ConnectClick(BitBtnSave, this, prompts_, &TExampleForm::BitBtnSaveClick);
  ConnectClick(BitBtn2, this, prompts_, &TExampleForm::BitBtn2Click);
}

// Renders first and loads second: if either step fails, the exception leaves Image1 with the
// pixmap it had.
void TExampleForm::BotDesenhaGrafoClick() {
  RenderPicture(prompts_, this, drawing_.GraphDotText, "gif", kImageFile);
  QImageReader reader(QString::fromLatin1(kImageFile), "gif");
  const QImage image = reader.read();
  if (image.isNull())
    throw vorn::VornError(std::string(kImageFile) +
                          " could not be read: " + FromQString(reader.errorString()));
  Image1->setPixmap(QPixmap::fromImage(image));
  // Without this the label would keep its former size and the new picture would be cut off or
  // surrounded by blank space.
  Image1->adjustSize();
}

void TExampleForm::BitBtnSaveClick() {
  const QStringList filters = {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG drawing (*.svg)"),
                               QStringLiteral("PDF document (*.pdf)")};
  QString filter;
  QString name = prompts_.SaveFileName(this, QStringLiteral("graph.png"), filters, &filter);
  // An empty name means no file was chosen, so nothing is rendered.
  if (name.isEmpty()) return;
  // The extension decides; without one, the chosen filter does and gives it.
  QString format = QFileInfo(name).suffix().toLower();
  // Another extension, such as .jpg, is treated like a missing one. With the PDF filter chosen,
  // "graph" becomes "graph.pdf", while "graph.SVG" is saved as SVG under its own name whatever the
  // filter. PNG is the fallback when the filter names neither SVG nor PDF.
  if (format != QLatin1String("png") && format != QLatin1String("svg") && format != QLatin1String("pdf")) {
    format = filter.contains(QLatin1String("*.svg"))   ? QStringLiteral("svg")
             : filter.contains(QLatin1String("*.pdf")) ? QStringLiteral("pdf")
                                                       : QStringLiteral("png");
    name = WithExtension(name, QLatin1Char('.') + format);
  }
  // The file is rendered from the present DOT text, not converted from image.gif, so saving works
  // before anything was drawn and may differ from a picture drawn earlier.
  RenderPicture(prompts_, this, drawing_.GraphDotText, FromQString(format), PathFromQString(name));
}

// Hiding keeps the window object and its last picture for the next time it is shown.
void TExampleForm::BitBtn2Click() { hide(); }

void TExampleForm::MarkOldDrawing() {
  // A DotBuiltOn of 0 never counts as old. Text built on version 3 is marked when the table is at
  // version 5, and unmarked once it has been rebuilt on 5.
  const bool old = drawing_.DotBuiltOn != 0 && drawing_.DotBuiltOn != versions_.Current();
  const QString note =
      old ? QString::fromUtf8(versions_.OldNote(drawing_.DotBuiltOn, "Save Graf (GraphVis-Dot)")) : QString();
  // Title and tooltips are set in full on each call, so an earlier mark disappears when the text
  // is up to date again.
  setWindowTitle(QStringLiteral("Produced With WinGraphViz") + (old ? QStringLiteral(" *") : QString()));
  Image1->setToolTip(note);
  BotDesenhaGrafo->setToolTip(old ? QStringLiteral("Draw Graph\n") + note : QStringLiteral("Draw Graph"));
}

// The mark is refreshed only here and by outside calls to MarkOldDrawing. A table that changes
// while the window stays open does not alter it by itself.
void TExampleForm::showEvent(QShowEvent* event) {
  MarkOldDrawing();
  QWidget::showEvent(event);
}

}  // namespace vorn::ui
