/*
 * Paints a radial layout with Qt, on an image of its own or on a painter the caller supplies. The
 * image overload only prepares a white canvas and hands over to the painter overload. That one
 * sets the font, has RadialLabels fit a box for each symbol using the painter's metrics, and then
 * draws the spokes, with the centre label last.
 */
#include "graph/RadialDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "ui/Text.h"

namespace vorn::ui {

namespace {

// Labels keep this many pixels from the picture's edges.
constexpr int kLabelMargin = 2;

// Text whose top-left corner is at (x, y).
void TextAt(QPainter& painter, int x, int y, const QString& text) {
  // The large rectangle only anchors the text at its top-left corner; TextDontClip lets longer
  // text run past it.
  painter.drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

}  // namespace

std::vector<RadialLabel> RadialLabels(const vorn::RadialLayout& layout, const QFontMetrics& metrics) {
  std::vector<RadialLabel> labels;
  labels.reserve(layout.Spokes.size());
  const int room = std::max(1, layout.Width - 2 * kLabelMargin);
  const int height = metrics.height();
  for (const vorn::RadialSpoke& spoke : layout.Spokes) {
    RadialLabel label;
    label.Text = ToQString(spoke.Symbol);
    // The ink of some glyphs reaches a pixel past their advance.
    int width = metrics.horizontalAdvance(label.Text) + 1;
    // The pixel added to the advance is held back when shortening. With Width 100, room is 96, so
    // a text of advance 120 is elided to at most 95 and its box is at most 96 wide.
    if (width > room) {
      label.Text = metrics.elidedText(label.Text, Qt::ElideRight, room - 1);
      width = std::min(room, metrics.horizontalAdvance(label.Text) + 1);
    }
    // At Width 100 a label 30 wide may start no further right than 68, so a spoke ending at 90 has
    // its label moved to 68. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    const int left =
        std::clamp(spoke.X, kLabelMargin, std::max(kLabelMargin, layout.Width - kLabelMargin - width));
    const int top =
        std::clamp(spoke.Y, kLabelMargin, std::max(kLabelMargin, layout.Height - kLabelMargin - height));
    label.Box = QRect(left, top, width, height);
    labels.push_back(std::move(label));
  }
  return labels;
}

QImage PaintRadialGraph(const vorn::RadialLayout& layout) {
  // A QImage with a zero side is a null image that cannot be painted on, so each side is at least
  // 1.
  QImage image(std::max(layout.Width, 1), std::max(layout.Height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintRadialGraph(painter, layout);
  return image;
}

void PaintRadialGraph(QPainter& painter, const vorn::RadialLayout& layout) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = painter.font();
  font.setPointSize(10);
  // The font must be set before the labels are measured, since their boxes depend on its metrics.
  painter.setFont(font);
  const QPoint centre(layout.CentreX, layout.CentreY);
  // Measured on the painter's own device, so that the boxes are the ones
  // the text takes there.
  const std::vector<RadialLabel> labels = RadialLabels(layout, painter.fontMetrics());
  for (size_t j = 0; j < layout.Spokes.size(); ++j) {
    const vorn::RadialSpoke& spoke = layout.Spokes[j];
    painter.setPen(QPen(Qt::blue, spoke.PenWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, QPoint(spoke.X, spoke.Y));
    painter.setPen(Qt::red);
    painter.drawText(labels[j].Box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, labels[j].Text);
  }
  // The larger font is set only now, after the labels measured at 10 points are drawn. Coming last
  // also keeps the spokes from crossing the centre text.
  font.setPointSize(12);
  painter.setFont(font);
  painter.setPen(Qt::black);
  TextAt(painter, layout.CentreLabelX, layout.CentreLabelY, QStringLiteral("??"));
}

}  // namespace vorn::ui
