/*
 * Draws two samples side by side as one histogram, above a strip of markers where values are added
 * and class bounds are marked. Buttons, clicks and dropped colours go through Run to a handler
 * that changes the shared state_ or the window's colours, and a handler that alters the bars then
 * calls Redraw. Redraw lays out the classes, recomputes histogram_ and asks the three PaintBoxes
 * to repaint; painting and hit tests both read that stored result, so a change without Redraw
 * would leave them out of step with the state. LayOutControls must run before Redraw, which works
 * from the sizes it sets.
 */
#include "workbench/F_Hist2.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/HelpTopics.h"
#include "data/WorkTable.h"
#include "ui/Controls.h"
#include "ui/HelpWindow.h"
#include "ui/PictureMenu.h"
#include "ui/Prompts.h"
#include "ui/Text.h"
#include "workbench/F_Relat.h"
#include "workbench/F_Verdados.h"
#include "workbench/F_clas.h"
#include "workbench/F_escala.h"
#include "workbench/F_escolher.h"
#include "workbench/F_mostra.h"
#include "workbench/WbMessage.h"

namespace vorn::ui {

namespace {

// The private drag format shared by ColourSwatch, which writes the colour's name as Latin-1 text
// ("#ff0000" for red), and PaintBox::dropEvent, which parses it back into a QColor. Both ends must
// change together.
constexpr const char* kColourMime = "application/x-vorn-colour";
constexpr int kSideWidth = 44;
constexpr int kBottomHeight = 64;
constexpr int kAxisWidth = 40;
constexpr int kLabelStripHeight = 20;
constexpr int kStripHeight = 40;
constexpr int kUnitHeight = 16;
// 4 + 16 + 6 = 26: the plot starts below the unit line, which LayOutControls puts at y 3 with a
// height of 16, ending at 19.
constexpr int kPlotTop = 4 + kUnitHeight + 6;
constexpr const char* kNoScale = "Defina primeiro a escala (Definir escalas ou Ajustar escala aos pontos).";

// A swatch of the colour panel; dragging it carries its colour.
class ColourSwatch : public QFrame {
 public:
  ColourSwatch(QWidget* parent, const QColor& colour) : QFrame(parent), colour_(colour) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    FillBackground(this, colour);
    setToolTip(colour.name());
  }

 protected:
  // The drag starts on the press itself, without waiting for the pointer to move. Both objects are
  // made with new because setMimeData hands mime to the drag, and Qt disposes of the drag when it
  // is over; exec returns only after the drop or a cancel.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kColourMime, colour_.name().toLatin1());
    drag->setMimeData(mime);
    QPixmap picture(12, 12);
    picture.fill(colour_);
    drag->setPixmap(picture);
    drag->exec(Qt::CopyAction);
  }

 private:
  QColor colour_;
};

QToolButton* SideButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(false);
  return button;
}

// Sets two palette roles so that one helper serves both uses: the sample name labels draw with
// WindowText, the Hist 1 / Hist 2 tool button with ButtonText.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

}  // namespace

// --- PaintBox ------------------------------------------------------------------

PaintBox::PaintBox(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
}

// The box has no drawing or mouse logic of its own: it passes the event to the callback its window
// has set. The test before the call matters, since the boxes here set only some of the callbacks
// and an empty function must not be called.
void PaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (onPaint) onPaint(painter);
}
void PaintBox::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(e);
}
void PaintBox::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(e);
}
void PaintBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(e);
}
// A drop needs three things: setAcceptDrops on the box, an onDropColour callback and the private
// colour format. Enter and move apply the same test as dropEvent, so the cursor does not promise a
// drop that would then be ignored.
void PaintBox::dragEnterEvent(QDragEnterEvent* e) {
  if (onDropColour && e->mimeData()->hasFormat(kColourMime)) e->acceptProposedAction();
}
void PaintBox::dragMoveEvent(QDragMoveEvent* e) {
  if (onDropColour && e->mimeData()->hasFormat(kColourMime)) e->acceptProposedAction();
}
void PaintBox::dropEvent(QDropEvent* e) {
  if (!onDropColour || !e->mimeData()->hasFormat(kColourMime)) return;
  onDropColour(e->position().toPoint(), QColor(QString::fromLatin1(e->mimeData()->data(kColourMime))));
  e->acceptProposedAction();
}

// --- TF_Hist2 --------------------------------------------------------------------

TF_Hist2::TF_Hist2(vorn::WorkbenchState& state, const vorn::AnalysisState& analysis, Prompts& prompts,
                   QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), analysis_(analysis), prompts_(prompts) {
  setObjectName(QStringLiteral("F_Hist2"));
  CloseOnEscape(*this);
  setWindowTitle(QStringLiteral("Histograma duplo (Comparações)"));
  setMinimumSize(460, 300);
  // Qt holds back the resize event of a window that is not shown yet, so resizeEvent does not run
  // here, before the controls it lays out exist.
  resize(600, 420);

  Graf = new PaintBox(this, "Graf");
  Graf->onPaint = [this](QPainter& p) { PaintPlot(p); };
  Graf->setAcceptDrops(true);
  Graf->onDropColour = [this](QPoint at, QColor colour) { Run([&] { DropColour(at, colour); }); };
  // A right press on a bar shows the frequency of that half bar just under the plot, until the
  // button is released. A left press only remembers the hit; the release decides. Without a scale
  // there is no hit test, so pressed_ becomes empty.
  Graf->onPress = [this](QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const auto hit = vorn::HasScale(state_)
                         ? vorn::HitHalfBar(state_, histogram_, at.x(), at.y(), Graf->height())
                         : std::nullopt;
    if (e->button() == Qt::RightButton && hit) {
      LMostra->setText(ToQString(vorn::FormatReal(4, 3, histogram_.Freq(hit->Sample, hit->Class))));
      LMostra->adjustSize();
      LMostra->move(Graf->x() + at.x(), Graf->geometry().bottom() + 1);
      LMostra->show();
      LMostra->raise();
    }
    if (e->button() == Qt::LeftButton) pressed_ = hit;
  };
  // The double histogram can be copied or saved as PNG or SVG from a right
  // click beside the bars (on a bar the right button shows its frequency).
  InstallPictureMenu(*Graf, prompts_,
                     {[this](QPainter& painter, const QRect&) { PaintPlot(painter); },
                      [this] { return vorn::HasScale(state_) ? Graf->size() : QSize(); },
                      [this](const QPoint& at) {
                        return !vorn::HasScale(state_) ||
                               !vorn::HitHalfBar(state_, histogram_, at.x(), at.y(), Graf->height());
                      }});
  // A left click counts only if it began on a bar and ends inside the plot, so dragging out
  // cancels it. GrafLeftClick tests the release point again, so the class that opens is the one
  // under the release, not under the press.
  Graf->onRelease = [this](QMouseEvent* e) {
    if (e->button() == Qt::RightButton) LMostra->hide();
    if (e->button() == Qt::LeftButton) {
      const QPoint at = e->position().toPoint();
      if (pressed_ && Graf->rect().contains(at)) Run([&] { GrafLeftClick(at.x(), at.y()); });
      pressed_.reset();
    }
  };

  LabelY4 = MakeLabel(this, "LabelY4", QStringLiteral("100"), QRect(0, 0, kAxisWidth - 6, 16));
  LabelY3 = MakeLabel(this, "LabelY3", QStringLiteral("75"), QRect(0, 0, kAxisWidth - 6, 16));
  LabelY2 = MakeLabel(this, "LabelY2", QStringLiteral("50"), QRect(0, 0, kAxisWidth - 6, 16));
  LabelY1 = MakeLabel(this, "LabelY1", QStringLiteral("25"), QRect(0, 0, kAxisWidth - 6, 16));
  for (QLabel* label : {LabelY4, LabelY3, LabelY2, LabelY1})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  RefC = new PaintBox(this, "RefC");
  RefC->onPaint = [this](QPainter& p) { PaintLabels(p); };
  L_min = MakeLabel(this, "L_min", QString(), QRect(0, 0, 70, 16));
  L_max = MakeLabel(this, "L_max", QString(), QRect(0, 0, 70, 16));
  L_min->setAlignment(Qt::AlignCenter);
  L_max->setAlignment(Qt::AlignCenter);

  Ref = new PaintBox(this, "Ref");
  // Without tracking, Qt sends move events only while a button is held, and the X value in LValor
  // would not follow a pointer that merely passes over the strip.
  Ref->setMouseTracking(true);
  Ref->onPaint = [this](QPainter& p) { PaintStrip(p); };
  Ref->onMove = [this](QMouseEvent* e) {
    LValor->setText(
        ToQString(vorn::FormatReal(4, 3, vorn::ValueAtPixel(state_, e->position().x(), Ref->width()))));
  };
  Ref->onPress = [this](QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) Run([&] { RefLeftClick(at.x(), at.y()); });
    if (e->button() == Qt::RightButton) Run([&] { RefRightClick(at.x()); });
  };
  PainelL = SideButton(this, "PainelL", QStringLiteral("x"), QStringLiteral("Marcas: x ou |"));
  connect(PainelL, &QToolButton::clicked, this, [this] { Run([this] { PainelLClick(); }); });

  // One row holds the member that receives the button, its texts and its click handler. A new
  // button also has to go into the list in LayOutControls, which sets the order down the side and
  // the positions.
  struct Side {
    QToolButton** button;
    const char* name;
    const char* caption;
    const char* hint;
    void (TF_Hist2::*handler)();
  } sides[] = {
      {&B_limpar, "B_limpar", "✕", "Limpar dados", &TF_Hist2::B_limparClick},
      {&B_escalas, "B_escalas", "↔", "Definir escalas", &TF_Hist2::B_escalasClick},
      {&B_classes, "B_classes", "▥", "Definir classes", &TF_Hist2::B_classesClick},
      {&B_ajusta, "B_ajusta", "⇹", "Ajustar escala aos pontos", &TF_Hist2::B_ajustaClick},
      {&B_variavel, "B_variavel", "V", "Escolher variáveis", &TF_Hist2::B_variavelClick},
      {&B_verDados, "B_verDados", "☰", "Ver valores", &TF_Hist2::B_verDadosClick},
      {&B_relat, "B_relat", "Σ", "Estatísticas", &TF_Hist2::B_relatClick},
      {&B_gravar, "B_gravar", "▼", "Guardar dados", &TF_Hist2::B_gravarClick},
      {&B_ajuda, "B_ajuda", "?", "Ajuda", &TF_Hist2::B_ajudaClick},
  };
  for (const Side& side : sides) {
    *side.button = SideButton(this, side.name, QString::fromUtf8(side.caption), QString::fromUtf8(side.hint));
    // Copies the member pointer, because sides is a local array that is gone when the constructor
    // ends while the connected lambda lives on.
    const auto handler = side.handler;
    connect(*side.button, &QToolButton::clicked, this,
            [this, handler] { Run([this, handler] { (this->*handler)(); }); });
  }

  PainelBaixo = new QFrame(this);
  PainelBaixo->setObjectName(QStringLiteral("PainelBaixo"));
  PainelBaixo->setFrameStyle(QFrame::Panel | QFrame::Raised);
  LabelNome1 = MakeLabel(PainelBaixo, "LabelNome1", QString(), QRect(8, 6, 90, 18));
  MakeLabel(PainelBaixo, "LabelN1", QStringLiteral("n1 :"), QRect(100, 6, 28, 18));
  LabelAm1 = MakeLabel(PainelBaixo, "LabelAm1", QStringLiteral("0"), QRect(128, 6, 40, 18));
  LabelNome2 = MakeLabel(PainelBaixo, "LabelNome2", QString(), QRect(180, 6, 90, 18));
  MakeLabel(PainelBaixo, "LabelN2", QStringLiteral("n2 :"), QRect(272, 6, 28, 18));
  LabelAm2 = MakeLabel(PainelBaixo, "LabelAm2", QStringLiteral("0"), QRect(300, 6, 40, 18));
  B_amostra =
      SideButton(PainelBaixo, "B_amostra", QStringLiteral("Hist 1"), QStringLiteral("Mudar de variável"));
  B_amostra->setGeometry(8, 32, 60, 24);
  connect(B_amostra, &QToolButton::clicked, this, [this] { Run([this] { B_amostraClick(); }); });
  MakeLabel(PainelBaixo, "LabelX", QStringLiteral("X :"), QRect(76, 36, 22, 18));
  LValor = MakeLabel(PainelBaixo, "LValor", QString(), QRect(98, 36, 84, 18));
  PainelCor = new QFrame(PainelBaixo);
  PainelCor->setObjectName(QStringLiteral("PainelCor"));
  // Ten cells of 18 pixels plus 2 for the frame: the last swatch starts at 1 + 9 * 18 = 163 and is
  // 16 wide, which fits the panel's 182.
  PainelCor->setGeometry(188, 34, 10 * 18 + 2, 20);
  const QColor swatches[] = {Qt::black,           QColor(0, 0, 128), Qt::red,           Qt::yellow,
                             QColor(128, 0, 0),   Qt::green,         QColor(0, 128, 0), QColor(0, 128, 128),
                             QColor(128, 0, 128), Qt::blue};
  for (int i = 0; i < 10; ++i) {
    auto* swatch = new ColourSwatch(PainelCor, swatches[i]);
    swatch->setObjectName(QStringLiteral("Cor%1").arg(i));
    swatch->setGeometry(1 + i * 18, 2, 16, 16);
  }

  AxisUnit = MakeLabel(this, "AxisUnit", QString(), QRect(4, 3, 300, 16));
  PlotNote = MakeLabel(this, "PlotNote", QString(), QRect(0, 0, 200, 60));
  PlotNote->setWordWrap(true);
  PlotNote->setAlignment(Qt::AlignCenter);
  PlotNote->setMargin(6);
  PlotNote->setFrameStyle(QFrame::Box | QFrame::Plain);
  FillBackground(PlotNote, QColor(0xFF, 0xFF, 0xE1));
  // Clicks and dropped colours still reach the plot under it.
  PlotNote->setAttribute(Qt::WA_TransparentForMouseEvents);
  PlotNote->hide();

  LMostra = MakeLabel(this, "LMostra", QString(), QRect(0, 0, 60, 16));
  FillBackground(LMostra, QColor(0xFF, 0xFF, 0xE1));
  LMostra->hide();

  // These windows must exist before the Redraw below, because MarkOldSamples sets titles and
  // tooltips on F_Relat and F_mostra. They are made once and reused, and the handlers fill them
  // again before showing them.
  F_mostra = std::make_unique<TF_mostra>(prompts_);
  F_Verdados = std::make_unique<TF_Verdados>(prompts_, this);
  F_Relat = std::make_unique<TF_Relat>();

  if (QScreen* s = screen(); s && s->geometry().width() == 640) move(170, 110);
  ShowSampleButton();
  // Layout first: Redraw takes areaWidth_ and the plot's height from it.
  LayOutControls();
  Redraw();
}

// Defined here, where the three window types are complete, as unique_ptr needs to delete them.
// Members go before the QWidget base, so F_Verdados, which is also given this window as parent, is
// deleted by its pointer before Qt deletes the remaining children.
TF_Hist2::~TF_Hist2() = default;

// Handlers are entered from Qt's event loop, which exceptions must not cross; RunHandler turns
// them into an error box. A handler that throws halfway keeps what it has already changed, so the
// handlers below make their checks before they touch state_.
void TF_Hist2::Run(const std::function<void()>& handler) { RunHandler(prompts_, this, handler); }

// Bars and class bounds are held in pixels, so a new size needs the histogram computed again, not
// just a repaint.
void TF_Hist2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutControls();
  Redraw();
}

// Works inwards from the edges: buttons at the right, the panel at the bottom, and the plot gets
// what remains. At 600 x 420, areaWidth_ is 600 - 44 - 40 - 12 = 504, the strip starts at 420 - 64
// - 4 - 40 = 312, the bound labels at 292, and the plot is 292 - 26 = 266 high. The lower limits
// of 40 and 20 keep the sizes positive in a small window.
void TF_Hist2::LayOutControls() {
  const int w = width();
  const int h = height();
  const int sideLeft = w - kSideWidth + 4;
  int y = 6;
  for (QToolButton* b :
       {B_limpar, B_escalas, B_classes, B_ajusta, B_variavel, B_verDados, B_relat, B_gravar, B_ajuda}) {
    b->setGeometry(sideLeft, y, kSideWidth - 8, 30);
    y += 32;
  }
  PainelBaixo->setGeometry(0, h - kBottomHeight, w - kSideWidth, kBottomHeight);
  areaWidth_ = std::max(40, w - kSideWidth - kAxisWidth - 12);
  const int stripTop = h - kBottomHeight - 4 - kStripHeight;
  const int labelsTop = stripTop - kLabelStripHeight;
  AxisUnit->setGeometry(4, 3, kAxisWidth + areaWidth_ - 4, kUnitHeight);
  Graf->setGeometry(kAxisWidth, kPlotTop, areaWidth_, std::max(20, labelsTop - kPlotTop));
  RefC->setGeometry(kAxisWidth, labelsTop, areaWidth_, kLabelStripHeight);
  Ref->setGeometry(kAxisWidth, stripTop, areaWidth_, kStripHeight);
  PainelL->setGeometry(4, stripTop + 6, kAxisWidth - 10, kStripHeight - 12);
  const int plotTop = Graf->y();
  const int plotHeight = Graf->height();
  QLabel* const ys[] = {LabelY4, LabelY3, LabelY2, LabelY1};
  // The top label starts level with the plot; the others move up 8, half their height, to centre
  // on their quarter. For a plot 266 high at y 26 the four land at 26, 84, 151 and 217.
  for (int j = 0; j < 4; ++j) ys[j]->move(0, plotTop + plotHeight * j / 4 - (j == 0 ? 0 : 8));
}

void TF_Hist2::Redraw() {
  // LayOutClasses returns the strip width that goes with its class layout. The strip takes it
  // unless the bounds are marked by hand, when it spans the whole area. Painting and clicks on the
  // strip both use Ref->width(), so a marker is drawn on the same scale as it was clicked.
  const int stripWidth = vorn::LayOutClasses(state_, state_.ClassCount, areaWidth_);
  Ref->resize(state_.ManualClasses ? areaWidth_ : stripWidth, kStripHeight);
  histogram_ = vorn::ComputeHistogram(state_, Graf->height());
  // When the result carries no labels, the axis keeps the texts it already shows.
  if (histogram_.Labels) {
    const auto& labels = *histogram_.Labels;
    LabelY4->setText(ToQString(labels[0]));
    LabelY3->setText(ToQString(labels[1]));
    LabelY2->setText(ToQString(labels[2]));
    LabelY1->setText(ToQString(labels[3]));
  }
  L_min->setText(ToQString(vorn::FormatReal(4, 3, state_.ScaleMin)));
  L_max->setText(ToQString(vorn::FormatReal(4, 3, state_.ScaleMax)));
  // Both labels are 70 wide and are moved back by half of that, so they are centred on the strip's
  // left edge and the plot's right edge.
  L_min->move(Ref->x() - L_min->width() / 2, RefC->y() + 2);
  L_max->move(Graf->geometry().right() - L_max->width() / 2, RefC->y() + 2);
  L_min->raise();
  L_max->raise();
  LabelNome1->setText(ToQString(state_.Sample1Name));
  LabelNome2->setText(ToQString(state_.Sample2Name));
  SetTextColour(LabelNome1, Sample1Color);
  SetTextColour(LabelNome2, Sample2Color);
  LabelAm1->setText(QString::number(state_.Sample1Values.size()));
  LabelAm2->setText(QString::number(state_.Sample2Values.size()));
  MarkOldSamples();
  ShowNotes();
  Graf->update();
  RefC->update();
  Ref->update();
}

void TF_Hist2::ShowNotes() {
  const vorn::BarUnit unit = vorn::BarUnitOf(state_);
  const vorn::PlotNotes notes = vorn::NotesOnPlot(state_);
  QString axis = QStringLiteral("Bars: ") + ToQString(unit.Text);
  if (!notes.LeftOut.empty()) axis += QStringLiteral(" \u2014 ") + ToQString(notes.LeftOut);
  AxisUnit->setText(axis);
  AxisUnit->setToolTip(ToQString(unit.Details));
  PlotNote->setText(ToQString(notes.WhyEmpty));
  PlotNote->setVisible(!notes.WhyEmpty.empty());
  if (notes.WhyEmpty.empty()) return;
  // The note is at most 420 wide and is centred over the plot: on a plot 504 wide at x 40 it
  // starts at 40 + (504 - 420) / 2 = 82. Its height follows the wrapped text but stops 8 short of
  // the plot's height.
  const int width = std::max(60, std::min(Graf->width() - 24, 420));
  const int height = std::min(Graf->height() - 8, PlotNote->heightForWidth(width));
  PlotNote->setGeometry(Graf->x() + (Graf->width() - width) / 2, Graf->y() + (Graf->height() - height) / 2,
                        width, height);
  PlotNote->raise();
}

// Also draws the copied or saved picture, so it paints its own white background and uses only the
// painter it is given.
void TF_Hist2::PaintPlot(QPainter& p) {
  p.fillRect(Graf->rect(), Qt::white);
  if (!vorn::HasScale(state_)) return;
  const int bottom = Graf->height() - 1;
  p.setPen(QColor(0, 0, 128));
  // Classes count from 1: class i lies between ClassPixels[i - 1] and ClassPixels[i]. Its left
  // half belongs to sample 1 and its right half to sample 2, so bounds 100 and 150 give bars from
  // 100 to 125 and from 125 to 150. Top1 and Top2 are heights in pixels measured up from the
  // bottom.
  for (int i = 1; i <= histogram_.Classes; ++i) {
    const int left = state_.ClassPixels[i - 1];
    const int right = state_.ClassPixels[i];
    const int mid = left + (right - left) / 2;
    p.setBrush(Sample1Color);
    p.drawRect(QRect(QPoint(left, bottom - histogram_.Top1[i]), QPoint(mid, bottom)));
    p.setBrush(Sample2Color);
    p.drawRect(QRect(QPoint(mid, bottom - histogram_.Top2[i]), QPoint(right, bottom)));
  }
}

void TF_Hist2::PaintLabels(QPainter& p) {
  p.fillRect(RefC->rect(), palette().window());
  // Without a scale every bound would read the same.
  if (!vorn::HasScale(state_)) return;
  p.setPen(Qt::black);
  const QFontMetrics metrics(p.font());
  for (const auto& [x, text] : vorn::ClassLabels(state_)) {
    const QString label = ToQString(text).trimmed();
    // Centres the text on its bound: a label 30 wide at x 100 starts at 85. drawText takes the
    // baseline, hence the ascent.
    p.drawText(x - metrics.horizontalAdvance(label) / 2, metrics.ascent() + 2, label);
  }
}

void TF_Hist2::PaintStrip(QPainter& p) {
  const int h = Ref->height();
  const int w = Ref->width();
  p.fillRect(Ref->rect(), QColor(0xC0, 0xC0, 0xC0));
  if (vorn::HasScale(state_)) {
    for (int sample : {1, 2}) {
      p.setPen(sample == 1 ? Sample1Color : Sample2Color);
      const std::vector<double>& values = state_.Values(sample);
      const std::vector<int>& heights = state_.Heights(sample);
      for (size_t j = 0; j < values.size(); ++j) {
        const int x = vorn::PixelOfValue(state_, values[j], w);
        // A value without a stored height is drawn at mid-strip, y 20 in a strip 40 high. The
        // height only spreads the crosses so that close values can be told apart; the line marker
        // ignores it.
        const int y = j < heights.size() ? heights[j] : h / 2;
        if (crossMarkers_) {
          p.drawLine(x - 3, y - 3, x + 4, y + 4);
          p.drawLine(x + 3, y - 3, x - 4, y + 4);
        } else {
          p.drawLine(x, 1, x, h - 1);
        }
      }
    }
  }
  p.setPen(Qt::black);
  // Only the inner bounds are drawn, so five classes give four ticks. The line is left open
  // between y 3 and y 22.
  for (int i = 1; i < state_.ClassCount; ++i) {
    const int x = state_.ClassPixels[i];
    p.drawLine(x, 0, x, 3);
    p.drawLine(x, 22, x, h);
  }
  // Bounds marked so far, while marking is still going on. Marks is filled from index 1, and its
  // entries are strip pixels.
  if (state_.MarkingClasses) {
    p.setPen(QPen(Qt::black, 2));
    for (int m = 1; m <= state_.MarkCounter; ++m) p.drawLine(state_.Marks[m], 0, state_.Marks[m], h);
  }
}

// Picks a marker height for values that were not placed by a click. Both ends are included, so a
// strip 40 high gives 1 to 38; the inner max keeps the range valid for a very low strip, as the
// distribution requires its lower end not to exceed its upper.
int TF_Hist2::RandomHeight() {
  std::uniform_int_distribution<int> pick(1, std::max(1, Ref->height() - 2));
  return pick(random_);
}

void TF_Hist2::ShowSampleButton() {
  B_amostra->setText(state_.CurrentSample == 1 ? QStringLiteral("Hist 1") : QStringLiteral("Hist 2"));
  SetTextColour(B_amostra, state_.CurrentSample == 1 ? Sample1Color : Sample2Color);
}

// Adds the clicked value, with y kept as the height of its marker. It refuses while class bounds
// are being marked, and redraws only when AddClickedValue reports that the value was taken.
void TF_Hist2::RefLeftClick(int x, int y) {
  if (state_.MarkingClasses) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Histograma"),
                    QStringLiteral("Termine a marcação das classes."), QMessageBox::Ok, this);
    prompts_.Exec(box);
    return;
  }
  // With no scale every click would read 0 and place nothing sensible.
  if (!vorn::HasScale(state_)) {
    WbMessage(prompts_, FromQString(QString::fromUtf8(kNoScale)), WbInformation, WbOk, this);
    return;
  }
  if (vorn::AddClickedValue(state_, vorn::ValueAtPixel(state_, x, Ref->width()), y)) Redraw();
}

// Does nothing unless classes are set by hand. Until the last bound is marked only the strip
// changes, to show the new mark; Done means the classes are complete, so the bars have to be
// computed again.
void TF_Hist2::RefRightClick(int x) {
  if (!state_.ManualClasses) return;
  if (!vorn::HasScale(state_)) {
    WbMessage(prompts_, FromQString(QString::fromUtf8(kNoScale)), WbInformation, WbOk, this);
    return;
  }
  if (vorn::MarkClassBound(state_, x, Ref->width()) == vorn::MarkResult::Done) {
    Redraw();
  } else {
    Ref->update();
  }
}

void TF_Hist2::GrafLeftClick(int x, int y) {
  if (!vorn::HasScale(state_)) return;
  const auto hit = vorn::HitHalfBar(state_, histogram_, x, y, Graf->height());
  if (!hit) return;
  F_mostra->ShowClass(state_, histogram_, hit->Sample, hit->Class);
  F_mostra->show();
  F_mostra->raise();
}

// A colour dropped beside the bars, or equal to the one in use, changes nothing. ShowSampleButton
// is called as well because Redraw recolours the name labels but not the Hist button.
void TF_Hist2::DropColour(QPoint at, const QColor& colour) {
  if (!vorn::HasScale(state_)) return;
  const auto hit = vorn::HitHalfBar(state_, histogram_, at.x(), at.y(), Graf->height());
  if (!hit) return;
  QColor& target = hit->Sample == 1 ? Sample1Color : Sample2Color;
  if (target == colour) return;
  target = colour;
  ShowSampleButton();
  Redraw();
}

void TF_Hist2::MarkOldSamples() {
  // Samples only count values of rows: a sort keeps them true.
  const bool old = state_.SamplesBuiltOn != 0 && !analysis_.Versions.SameRows(state_.SamplesBuiltOn);
  const QString note =
      old ? QString::fromUtf8(analysis_.Versions.OldNote(
                analysis_.Versions.LastWithSameRows(state_.SamplesBuiltOn), "Escolher vari\xE1veis"))
          : QString();
  const QString mark = old ? QStringLiteral(" *") : QString();
  setWindowTitle(QStringLiteral("Histograma duplo (Comparações)") + mark);
  for (QLabel* count : {LabelAm1, LabelAm2}) count->setToolTip(note);
  // The statistics and the class list stay open beside the histogram: they
  // show the same samples, and the class list their rows by number.
  F_Relat->setWindowTitle(QStringLiteral("Estatísticas") + mark);
  F_Relat->setToolTip(note);
  F_mostra->setWindowTitle(QStringLiteral("Lista de objectos da classe") + mark);
  F_mostra->setToolTip(note);
}

void TF_Hist2::B_limparClick() {
  vorn::ClearData(state_);
  Redraw();
}

// The state is changed only after both tests: the dialog must be accepted and its result must be
// marked Ok. A cancel therefore leaves scale and plot as they were. B_classesClick follows the
// same pattern.
void TF_Hist2::B_escalasClick() {
  TF_escala dialog(prompts_, state_.ScaleMin, state_.ScaleMax, this);
  if (prompts_.Exec(dialog) != QDialog::Accepted || !dialog.Result().Ok) return;
  state_.ScaleMin = dialog.Result().Min;
  state_.ScaleMax = dialog.Result().Max;
  Redraw();
}

void TF_Hist2::B_classesClick() {
  TF_clas dialog(prompts_, state_, this);
  if (prompts_.Exec(dialog) != QDialog::Accepted || !dialog.Result().Ok) return;
  vorn::ApplyClasses(state_, dialog.Result(), dialog.ManualChosen());
  Redraw();
}

void TF_Hist2::B_ajustaClick() {
  if (vorn::FitScaleToPoints(state_)) Redraw();
}

void TF_Hist2::B_variavelClick() {
  if (!analysis_.WorkDataSet) {
    WbMessage(prompts_, FromQString(QStringLiteral("Leia primeiro uma tabela de dados.")), WbInformation,
              WbOk, this);
    return;
  }
  const vorn::WorkTable& table = *analysis_.WorkDataSet;
  TF_escolher dialog(this);
  if (!dialog.Fill(table, vorn::CountOf(analysis_.ClusterObs) > 0)) {
    WbMessage(prompts_, FromQString(QStringLiteral("A tabela não tem campos numéricos.")), WbInformation,
              WbOk, this);
    return;
  }
  if (prompts_.Exec(dialog) != QDialog::Accepted) return;
  // The group against the other rows: the group must be of the rows on screen.
  if (dialog.SecondField() < 0) vorn::RequireCurrentGroup(analysis_);
  const vorn::TableSamples taken =
      vorn::TakeSamplesFromTable(state_, table, dialog.FirstField(), dialog.SecondField(),
                                 analysis_.ClusterObs, [this](int) { return RandomHeight(); });
  // Must be set before Redraw: MarkOldSamples compares it with the current table, and with the
  // previous value the fresh samples could still be marked as old. The notes follow the redraw, so
  // the new plot is already in place behind the messages.
  state_.SamplesBuiltOn = analysis_.Versions.Current();
  Redraw();
  for (const std::string& note : taken.Notes) WbMessage(prompts_, note, WbInformation, WbOk, this);
}

// Load fills the reused window from the state again, so edits cancelled last time do not come
// back. Only an accepted dialog rebuilds the samples, from its rows and the headers of columns 3
// and 4.
void TF_Hist2::B_verDadosClick() {
  F_Verdados->Load(state_);
  if (prompts_.Exec(*F_Verdados) != QDialog::Accepted) return;
  vorn::RebuildFromDataView(state_, FromQString(F_Verdados->Header(3)), FromQString(F_Verdados->Header(4)),
                            F_Verdados->Rows(), [this](int) { return RandomHeight(); });
  Redraw();
}

void TF_Hist2::B_relatClick() {
  F_Relat->ShowStatistics(state_, Sample1Color, Sample2Color);
  Redraw();  // the statistics put the values in order
  F_Relat->show();
  F_Relat->raise();
}

void TF_Hist2::B_gravarClick() {
  const QString path =
      prompts_.SaveFileNameAs(this, QString(), QStringLiteral("Guardar"),
                              QStringLiteral("Ficheiros de dados (*.PAE)"), QStringLiteral("pae"));
  // An empty path means the user cancelled. A failed write comes back as a text rather than an
  // exception, and is shown here.
  if (path.isEmpty()) return;
  if (const auto failure = vorn::WriteCompDataFile(state_, PathFromQString(path),
                                                   static_cast<int>(state_.CompObjects.size()))) {
    WbMessage(prompts_, *failure, WbError, WbOk, this);
  }
}

void TF_Hist2::B_ajudaClick() {
  // The support text explains the histograms; the program's help is the
  // workbench's page of the guide (topic 158).
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("&Texto de apoio")), &QAction::triggered, this,
          [this] { prompts_.ShowHelp(this, QString::fromStdString(vorn::HelpPageForSupportTopic(2))); });
  connect(menu->addAction(QStringLiteral("&Ajuda do programa")), &QAction::triggered, this,
          [this] { ShowHelpTopic(prompts_, this, 158); });
  menu->popup(B_ajuda->mapToGlobal(QPoint(0, B_ajuda->height())));
}

void TF_Hist2::B_amostraClick() {
  state_.CurrentSample = state_.CurrentSample == 1 ? 2 : 1;
  std::vector<double>& values = state_.Values(state_.CurrentSample);
  vorn::SampleStats(values, static_cast<int32_t>(values.size()));
  ShowSampleButton();
}

// The marker shape affects the strip alone, so a repaint is enough and the histogram is not
// computed again.
void TF_Hist2::PainelLClick() {
  crossMarkers_ = !crossMarkers_;
  PainelL->setText(crossMarkers_ ? QStringLiteral("x") : QStringLiteral("|"));
  Ref->update();
}

}  // namespace vorn::ui
