/*
 * Draws small pictures with QPainter on a fixed square canvas and hands them out as an icon or a
 * scaled pixmap. Both public functions clear a pixmap, paint a rounded ground and call the same
 * drawing switch, which builds each picture from a few shape helpers and direct painter calls. The
 * helpers leave their pen and brush set on the shared painter, so a step that needs other ones
 * must set them itself. Later shapes cover earlier ones, which makes the order of calls part of
 * each picture. Pixmaps need a running QGuiApplication.
 */
#include "ui/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::ui {

namespace {

// Pictures are drawn on a 64 × 64 canvas; QIcon scales them to the button.
constexpr int kCanvas = 64;

const QColor kInk(40, 44, 52);
const QColor kBlue(45, 110, 200);
const QColor kRed(205, 50, 45);
const QColor kGreen(40, 150, 70);
const QColor kOrange(235, 140, 30);
const QColor kYellow(245, 200, 40);
const QColor kPurple(130, 70, 170);
const QColor kTeal(20, 140, 150);

void Node(QPainter& p, QPointF centre, double radius, const QColor& fill) {
  p.setPen(QPen(kInk, 2.5));
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& colour, double width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
}

// Vertical bars stand on y = 56, so a height of 44 starts at y = 12; horizontal ones start at x =
// 8 and run right. Bars are 9 thick at steps of 12, and the axes come last, just outside them.
void Bars(QPainter& p, const std::array<int, 4>& heights, const QColor& fill, bool horizontal) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(fill);
  for (int k = 0; k < 4; ++k) {
    if (horizontal)
      p.drawRect(QRectF(8, 8 + k * 12, heights[k], 9));
    else
      p.drawRect(QRectF(8 + k * 12, 56 - heights[k], 9, heights[k]));
  }
  Line(p, {6, 58}, {58, 58}, kInk, 2.5);
  Line(p, {6, 58}, {6, 6}, kInk, 2.5);
}

void Sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kInk, 2.5));
  p.setBrush(Qt::white);
  p.drawRect(r);
}

// Points left when tipX is below baseX and right otherwise; the height is fixed, 14 to 50 around
// the middle line y = 32.
void Triangle(QPainter& p, double tipX, double baseX, const QColor& fill) {
  QPainterPath path;
  path.moveTo(tipX, 32);
  path.lineTo(baseX, 14);
  path.lineTo(baseX, 50);
  path.closeSubpath();
  p.setPen(QPen(kInk, 2));
  p.setBrush(fill);
  p.drawPath(path);
}

void Cross(QPainter& p, const QRectF& r, const QColor& colour, double width) {
  Line(p, r.topLeft(), r.bottomRight(), colour, width);
  Line(p, r.topRight(), r.bottomLeft(), colour, width);
}

// There is no default branch, so a value without a case draws nothing and leaves the bare ground.
void Draw(QPainter& p, ButtonPicture picture) {
  switch (picture) {
    case ButtonPicture::ReadData: {
      // A table drum with a green arrow going into it.
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(QColor(120, 160, 215));
      p.drawRect(QRectF(14, 22, 36, 32));
      // The two ellipses come after the body so that their fill hides its straight top and bottom
      // edges.
      p.drawEllipse(QRectF(14, 46, 36, 14));
      p.drawEllipse(QRectF(14, 16, 36, 14));
      // Only the brush changes; the arrow keeps the dark outline set for the drum.
      p.setBrush(kGreen);
      QPainterPath arrow;
      arrow.moveTo(32, 34);
      arrow.lineTo(20, 18);
      arrow.lineTo(27, 18);
      arrow.lineTo(27, 2);
      arrow.lineTo(37, 2);
      arrow.lineTo(37, 18);
      arrow.lineTo(44, 18);
      arrow.closeSubpath();
      p.drawPath(arrow);
      break;
    }
    case ButtonPicture::Graph: {
      const QPointF a(14, 16), b(50, 12), c(30, 36), d(12, 52), e(52, 50);
      // Edges go before nodes so that the discs cover the line ends. The six edges form two
      // triangles that share c.
      for (auto [u, v] : {std::pair{a, c}, {b, c}, {c, d}, {c, e}, {a, b}, {d, e}}) Line(p, u, v, kInk, 3);
      Node(p, a, 7, kRed);
      Node(p, b, 7, kBlue);
      Node(p, c, 8, kYellow);
      Node(p, d, 7, kGreen);
      Node(p, e, 7, kPurple);
      break;
    }
    case ButtonPicture::ContingencyTables: {
      p.setPen(QPen(kInk, 2));
      // Four cells of 13 from 6 on end at 58, leaving a margin of 6 on both sides. Row 0 and
      // column 0 are coloured as headers.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          p.setBrush(r == 0 || c == 0 ? QColor(kYellow) : QColor(Qt::white));
          p.drawRect(QRectF(6 + c * 13, 6 + r * 13, 13, 13));
        }
      p.setBrush(kRed);
      p.setPen(Qt::NoPen);
      // Lies in the cell of row 2, column 2, which spans 32 to 45 each way; the blue dot below is
      // in row 3, column 1.
      p.drawEllipse(QRectF(36, 36, 7, 7));
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(23, 49, 7, 7));
      break;
    }
    case ButtonPicture::BrowseData: {
      Sheet(p, QRectF(6, 6, 40, 48));
      for (int k = 0; k < 5; ++k) Line(p, {12, 16.0 + k * 8}, {40, 16.0 + k * 8}, kBlue, 3);
      p.setPen(QPen(kInk, 4));
      // Partly transparent, so the lines of the sheet still show faintly through the lens.
      p.setBrush(QColor(255, 255, 255, 170));
      p.drawEllipse(QPointF(40, 38), 12, 12);
      // Starts 9 right of and 9 below the lens centre, about 12.7 away, just outside its radius of
      // 12.
      Line(p, {49, 47}, {60, 58}, kInk, 6);
      break;
    }
    case ButtonPicture::Info: {
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(4, 4, 56, 56));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(32, 17), 5, 5);
      p.drawRoundedRect(QRectF(27, 27, 10, 26), 3, 3);
      break;
    }
    case ButtonPicture::Close: {
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawEllipse(QRectF(4, 4, 56, 56));
      Cross(p, QRectF(20, 20, 24, 24), Qt::white, 7);
      break;
    }
    case ButtonPicture::Ok: {
      p.setPen(QPen(kGreen, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(10, 34), QPointF(26, 50), QPointF(54, 14)}));
      break;
    }
    case ButtonPicture::CreateNodes: {
      Node(p, {18, 20}, 10, kRed);
      Node(p, {46, 20}, 10, kBlue);
      Node(p, {18, 48}, 10, kGreen);
      // The plus fills the corner of the square that the three nodes leave free.
      Line(p, {38, 48}, {58, 48}, kOrange, 6);
      Line(p, {48, 38}, {48, 58}, kOrange, 6);
      break;
    }
    case ButtonPicture::CreateEdges: {
      const QPointF a(14, 14), b(50, 22), c(22, 50);
      Line(p, a, b, kOrange, 5);
      Line(p, b, c, kOrange, 5);
      Line(p, a, c, kOrange, 5);
      Node(p, a, 9, kRed);
      Node(p, b, 9, kBlue);
      Node(p, c, 9, kGreen);
      Line(p, {44, 50}, {60, 50}, kInk, 5);
      Line(p, {52, 42}, {52, 58}, kInk, 5);
      break;
    }
    case ButtonPicture::SaveGraph: {
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(6, 6, 52, 52), 4, 4);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(16, 6, 32, 20));
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(14, 36, 36, 22));
      Line(p, {20, 44}, {44, 44}, kInk, 2);
      Line(p, {20, 51}, {44, 51}, kInk, 2);
      break;
    }
    case ButtonPicture::DegreeDistribution: {
      Bars(p, {44, 30, 18, 8}, kBlue, false);
      Node(p, {50, 16}, 8, kYellow);
      break;
    }
    case ButtonPicture::EdgeWeights: {
      Bars(p, {48, 36, 22, 12}, kGreen, true);
      break;
    }
    case ButtonPicture::QuerySupport: {
      QPainterPath funnel;
      funnel.moveTo(6, 8);
      funnel.lineTo(58, 8);
      funnel.lineTo(38, 32);
      funnel.lineTo(38, 54);
      funnel.lineTo(26, 60);
      funnel.lineTo(26, 32);
      funnel.closeSubpath();
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(kTeal);
      p.drawPath(funnel);
      break;
    }
    case ButtonPicture::DescribeGroup: {
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(QColor(255, 245, 200));
      p.drawRoundedRect(QRectF(4, 6, 56, 38), 8, 8);
      // The tail starts inside the bubble and is left open: filling closes it and wipes out the
      // bubble's border there, while no line is stroked across the joint.
      QPainterPath tail;
      tail.moveTo(16, 42);
      tail.lineTo(12, 58);
      tail.lineTo(30, 43);
      p.drawPath(tail);
      // Each line ends 8 further left than the one above: at 50, 42 and 34.
      for (int k = 0; k < 3; ++k) Line(p, {14, 16.0 + k * 9}, {50.0 - k * 8, 16.0 + k * 9}, kPurple, 4);
      break;
    }
    case ButtonPicture::Neighbourhood: {
      const QPointF centre(32, 32);
      for (int k = 0; k < 6; ++k) {
        // Steps of 60 degrees; y grows downwards, so k = 1 lands below the centre, near (43.5,
        // 51.9).
        const double angle = k * 3.14159265 / 3;
        const QPointF end(32 + 23 * std::cos(angle), 32 + 23 * std::sin(angle));
        Line(p, centre, end, kInk, 2.5);
        Node(p, end, 5.5, kBlue);
      }
      // Drawn last to cover the inner ends of all six lines.
      Node(p, centre, 9, kRed);
      break;
    }
    case ButtonPicture::CompareNodes: {
      Node(p, {14, 32}, 10, kRed);
      Node(p, {50, 32}, 10, kBlue);
      Line(p, {26, 27}, {38, 27}, kInk, 4);
      Line(p, {26, 37}, {38, 37}, kInk, 4);
      break;
    }
    case ButtonPicture::DoubleHistogram: {
      p.setPen(QPen(kInk, 2));
      const std::array<int, 4> up{14, 24, 18, 8}, down{8, 20, 24, 12};
      for (int k = 0; k < 4; ++k) {
        p.setBrush(kBlue);
        // Upper bars end at y = 32 and lower ones start there; the line drawn after the loop
        // covers the seam.
        p.drawRect(QRectF(8 + k * 12, 32 - up[k], 10, up[k]));
        p.setBrush(kOrange);
        p.drawRect(QRectF(8 + k * 12, 32, 10, down[k]));
      }
      Line(p, {4, 32}, {60, 32}, kInk, 2.5);
      break;
    }
    case ButtonPicture::BasicStatistics: {
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(kBlue);
      // Qt takes pie angles in sixteenths of a degree, counterclockwise from three o'clock. The
      // slices start at 90, 230 and 310 and span 140, 80 and 140, which adds up to 360, so they
      // close the circle.
      p.drawPie(QRectF(6, 6, 52, 52), 90 * 16, 140 * 16);
      p.setBrush(kOrange);
      p.drawPie(QRectF(6, 6, 52, 52), 230 * 16, 80 * 16);
      p.setBrush(kGreen);
      p.drawPie(QRectF(6, 6, 52, 52), 310 * 16, 140 * 16);
      break;
    }
    case ButtonPicture::SortData: {
      for (int k = 0; k < 4; ++k) Line(p, {6, 12.0 + k * 13}, {18.0 + k * 9, 12.0 + k * 13}, kBlue, 6);
      // The shaft stops at 50, inside the head that begins at 44, so its round end does not show.
      Line(p, {52, 6}, {52, 50}, kInk, 5);
      QPainterPath head;
      head.moveTo(52, 60);
      head.lineTo(42, 44);
      head.lineTo(62, 44);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawPath(head);
      break;
    }
    case ButtonPicture::First:
      Triangle(p, 20, 52, kBlue);
      p.setBrush(kInk);
      // The bar ends at 17, leaving a gap of 3 before the tip at 20. Last is the mirror image
      // about x = 32: tip at 44, bar from 47.
      p.drawRect(QRectF(10, 14, 7, 36));
      break;
    case ButtonPicture::Prior:
      Triangle(p, 14, 46, kBlue);
      break;
    case ButtonPicture::Next:
      Triangle(p, 50, 18, kBlue);
      break;
    case ButtonPicture::Last:
      Triangle(p, 44, 12, kBlue);
      p.setBrush(kInk);
      p.drawRect(QRectF(47, 14, 7, 36));
      break;
    case ButtonPicture::CancelEdit:
      Cross(p, QRectF(14, 14, 36, 36), kRed, 8);
      break;
    case ButtonPicture::DeleteRecord:
      // A minus: the navigator's usual sign for removing the record.
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawRect(QRectF(10, 27, 44, 10));
      break;
  }
}

}  // namespace

QIcon ButtonIcon(ButtonPicture picture) {
  QPixmap pixmap(kCanvas, kCanvas);
  // A new pixmap's contents are undefined, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is used; a pixmap should not be copied
    // while it is being painted on.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light tile of its own under every picture: the dark lines and
    // arrows would vanish on the dark face of a button in a dark theme.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(246, 248, 252, 235));
    painter.drawRoundedRect(QRectF(0.5, 0.5, kCanvas - 1, kCanvas - 1), 9, 9);
    Draw(painter, picture);
  }
  return QIcon(pixmap);
}

// Always painted at canvas size and then scaled, so sizes above 64 are enlarged and look softer.
QPixmap ProgramPicture(int size) {
  QPixmap pixmap(kCanvas, kCanvas);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient ground(0, 0, 0, kCanvas);
    ground.setColorAt(0, QColor(240, 246, 255));
    ground.setColorAt(1, QColor(190, 210, 240));
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);
    // Shares the Graph button's drawing: a change to that case changes this picture too.
    Draw(painter, ButtonPicture::Graph);
  }
  return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vorn::ui
