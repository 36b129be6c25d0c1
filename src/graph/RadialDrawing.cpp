#include "graph/RadialDrawing.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include "ui/Text.h"

namespace vorn::ui {

namespace {

// Text whose top-left corner is at (x, y).
void TextAt(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

}  // namespace

QImage PaintRadialGraph(const vorn::RadialLayout& layout) {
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
  painter.setFont(font);
  const QPoint centre(layout.CentreX, layout.CentreY);
  for (const vorn::RadialSpoke& spoke : layout.Spokes) {
    painter.setPen(QPen(Qt::blue, spoke.PenWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, QPoint(spoke.X, spoke.Y));
    painter.setPen(Qt::red);
    TextAt(painter, spoke.X, spoke.Y, ToQString(spoke.Symbol));
  }
  font.setPointSize(12);
  painter.setFont(font);
  painter.setPen(Qt::black);
  TextAt(painter, layout.CentreLabelX, layout.CentreLabelY, QStringLiteral("??"));
}

}  // namespace vorn::ui
