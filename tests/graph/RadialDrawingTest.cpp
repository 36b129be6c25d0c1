// The radial drawing's labels stay inside the picture, whatever their length
// and the angle of their spoke.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <string>

#include "GraphFixtures.h"
#include "core/SetOps.h"
#include "graph/Neighbourhood.h"
#include "graph/RadialDrawing.h"

using namespace vorn;
using namespace vorn::ui;

class RadialDrawingTest : public QObject {
  Q_OBJECT
 private slots:
  void labelsStayInsideThePictureAtEveryAngle();
};

void RadialDrawingTest::labelsStayInsideThePictureAtEveryAngle() {
  // 24 atoms of one row each, all in a group of 40: every spoke ends near
  // the rim (distance 0.975), one every 15 degrees.
  constexpr int kAtoms = 24;
  std::vector<AtomSpec> specs;
  for (int j = 1; j <= kAtoms; ++j) {
    std::string symbol = "HOUSEHOLD_REGION = value number " + std::to_string(j) + " of a long field";
    if (j == 7) symbol = "NOTE = " + std::string(200, 'w');  // wider than the picture
    if (j == 13) symbol = "A = b";                           // short
    specs.push_back({symbol, MakeVectI({j}), 1});
  }
  const TCAtoms atoms = MakeAtoms(specs);
  VectI group = EmptyVectI();
  for (int r = 1; r <= 40; ++r) AppendCounted(group, r);
  VectI fields = EmptyVectI();
  AppendCounted(fields, 0);
  const Neighbourhood study = SortedNeighbourhood(group, atoms, fields);

  for (const QSize size : {QSize(750, 750), QSize(300, 200)}) {
    const RadialLayout layout = DrawRadialGraph(atoms, study, size.width(), size.height());
    QCOMPARE(static_cast<int>(layout.Spokes.size()), kAtoms);
    const QImage image = PaintRadialGraph(layout);
    QImage reference(size, QImage::Format_RGB32);
    QPainter painter(&reference);
    QFont font = painter.font();
    font.setPointSize(10);
    const std::vector<RadialLabel> labels = RadialLabels(layout, QFontMetrics(font, &reference));
    painter.end();

    const QRect picture(QPoint(0, 0), size);
    QRegion written;
    for (size_t j = 0; j < labels.size(); ++j) {
      const RadialLabel& label = labels[j];
      QVERIFY2(picture.contains(label.Box), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                           .arg(label.Text)
                                                           .arg(label.Box.x())
                                                           .arg(label.Box.y())
                                                           .arg(label.Box.width())
                                                           .arg(label.Box.height())));
      QVERIFY(!label.Text.isEmpty());
      written += label.Box.adjusted(-1, -1, 1, 1);
    }
    // The widest label is shortened, not cut off; a label that fits where
    // its spoke ends is written there.
    const auto widest = std::find_if(labels.begin(), labels.end(), [](const RadialLabel& label) {
      return label.Text.startsWith(QStringLiteral("NOTE = w"));
    });
    QVERIFY(widest != labels.end());
    QVERIFY(widest->Text.endsWith(QChar(0x2026)));
    int keptInPlace = 0;
    for (size_t j = 0; j < labels.size(); ++j) {
      const QRect atEnd(QPoint(layout.Spokes[j].X, layout.Spokes[j].Y), labels[j].Box.size());
      if (picture.adjusted(2, 2, -2, -2).contains(atEnd)) {
        QCOMPARE(labels[j].Box.topLeft(), atEnd.topLeft());
        ++keptInPlace;
      }
    }
    QVERIFY(keptInPlace > 0);
    // What is painted in red (the labels) lies within those boxes.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
          QVERIFY2(written.contains(QPoint(x, y)), qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
      }
  }
}

QTEST_MAIN(RadialDrawingTest)
#include "RadialDrawingTest.moc"
