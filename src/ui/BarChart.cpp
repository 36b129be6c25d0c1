#include "ui/BarChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QLinearGradient>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <string>

#include "core/ChartLabels.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

// What the chart shows in full, kept beside the view so that the labels and
// the title can be fitted again to a new size.
class ChartFitter : public QObject {
 public:
  explicit ChartFitter(QChartView& view) : QObject(&view), view_(view) {
    setObjectName(QStringLiteral("BarChartFitter"));
    view.installEventFilter(this);
  }

  void Set(const QStringList& title, std::vector<std::string> labels) {
    title_ = title;
    labels_ = std::move(labels);
    Fit();
  }
  const std::vector<std::string>& Labels() const { return labels_; }

  void Fit() {
    QChart* chart = view_.chart();
    FitTitle(*chart);
    auto* categories = static_cast<QBarCategoryAxis*>(nullptr);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
      if (auto* found = qobject_cast<QBarCategoryAxis*>(axis)) categories = found;
    if (!categories) return;
    const QStringList fitted = FittedLabels(QFontMetrics(categories->labelsFont()));
    if (fitted != categories->categories()) categories->setCategories(fitted);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &view_ && event->type() == QEvent::Resize && view_.width() != fittedWidth_) Fit();
    return false;
  }

 private:
  // Labels take at most three tenths of the chart's width (the axis gets
  // about a third and cuts at its right what passes it); each is shortened
  // in the middle to the longest form that fits. A category axis takes no
  // empty or repeated label, so an empty value shows as a blank and two
  // shortened labels that came out the same are told apart by blanks.
  QStringList FittedLabels(const QFontMetrics& metrics) {
    fittedWidth_ = view_.width();
    const int room = std::max(60, view_.width() * 3 / 10 - 8);
    QStringList fitted;
    QSet<QString> seen;
    for (const std::string& label : labels_) {
      size_t chars = label.size();
      QString text = ToQString(label);
      while (chars > 2 && metrics.horizontalAdvance(text) > room)
        text = ToQString(ShortenMiddle(label, --chars));
      if (text.isEmpty()) text = QStringLiteral(" ");
      while (seen.contains(text)) text += QLatin1Char(' ');
      seen.insert(text);
      fitted << text;
    }
    return fitted;
  }

  // A title line wider than the chart is wrapped at its blanks, not cut.
  void FitTitle(QChart& chart) {
    const int room = view_.width() - 40;
    const QFontMetrics metrics(chart.titleFont());
    QStringList lines;
    for (const QString& line : title_) {
      if (room < 100 || metrics.horizontalAdvance(line) <= room) {
        lines << line;
        continue;
      }
      QString current;
      for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && metrics.horizontalAdvance(longer) > room) {
          lines << current;
          current = word;
        } else {
          current = longer;
        }
      }
      lines << current;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (chart.title() != text) chart.setTitle(text);
  }

  QChartView& view_;
  QStringList title_;
  std::vector<std::string> labels_;
  int fittedWidth_ = -1;
};

}  // namespace

void FillBarChart(QChartView& view, QHorizontalBarSeries& series, const QStringList& title,
                  const std::vector<ChartBar>& bars, const BarChartStyle& style) {
  QChart& chart = *view.chart();
  auto* fitter = view.findChild<ChartFitter*>(QStringLiteral("BarChartFitter"), Qt::FindDirectChildrenOnly);
  if (!fitter) fitter = new ChartFitter(view);
  series.clear();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
  size_t count = bars.size();
  if (style.MaxBars > 0) count = std::min(count, static_cast<size_t>(style.MaxBars));
  std::vector<std::string> labels;
  labels.reserve(count);
  for (size_t i = 0; i < count; ++i) labels.push_back(bars[i].Label);
  if (count == 0) {
    fitter->Set(title, {});
    return;
  }

  auto* set = new QBarSet(QString());
  if (style.ShadeFrom.isValid()) {
    QLinearGradient shade(0, 0, 1, 0);
    shade.setCoordinateMode(QGradient::ObjectBoundingMode);
    shade.setColorAt(0, style.ShadeFrom);
    shade.setColorAt(1, style.Color);
    set->setBrush(QBrush(shade));
  }
  set->setColor(style.Color);
  set->setBorderColor(style.Border);
  QList<qreal> values;
  values.reserve(static_cast<qsizetype>(count));
  double largest = 0;
  for (size_t i = 0; i < count; ++i) {
    values << bars[i].Value;
    largest = std::max(largest, bars[i].Value);
  }
  set->append(values);
  series.append(set);
  // The whole label and the count when the pointer rests on a bar.
  QObject::connect(set, &QBarSet::hovered, fitter, [fitter, set](bool over, int index) {
    const std::vector<std::string>& full = fitter->Labels();
    if (over && index >= 0 && static_cast<size_t>(index) < full.size()) {
      QToolTip::showText(QCursor::pos(), ToQString(full[static_cast<size_t>(index)]) + QStringLiteral(": ") +
                                             QString::number(set->at(index)));
    } else {
      QToolTip::hideText();
    }
  });

  if (style.LabelledBars <= 0 || count <= static_cast<size_t>(style.LabelledBars)) {
    auto* categories = new QBarCategoryAxis();
    chart.addAxis(categories, Qt::AlignLeft);
    series.attachAxis(categories);
    if (style.GrowToLabels) {
      const int line = QFontMetrics(categories->labelsFont()).height() + 6;
      view.setMinimumHeight(std::max(240, static_cast<int>(count) * line + 140));
    }
  } else {
    auto* positions = new QValueAxis();
    positions->setRange(-0.5, static_cast<double>(count) - 0.5);
    positions->setLabelsVisible(false);
    positions->setGridLineVisible(false);
    positions->setTickCount(2);
    chart.addAxis(positions, Qt::AlignLeft);
    series.attachAxis(positions);
  }
  // Counts are whole: so is every tick.
  const CountAxis ticks = CountAxisTicks(largest, style.MaxCountIntervals);
  auto* countAxis = new QValueAxis();
  countAxis->setRange(0, static_cast<double>(ticks.Top));
  countAxis->setTickCount(ticks.Intervals + 1);
  countAxis->setLabelFormat(QStringLiteral("%.0f"));
  chart.addAxis(countAxis, Qt::AlignBottom);
  series.attachAxis(countAxis);
  fitter->Set(title, std::move(labels));
}

}  // namespace vorn::ui
