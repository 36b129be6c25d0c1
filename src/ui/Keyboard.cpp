/*
 * Gives windows, buttons and grids their keyboard handling, and paints the marks that show where
 * the focus is. Most of it works through event filters: one on the application turns key presses
 * into tab changes, while others sit on a single window or button and are children of it. Filters
 * and shortcuts that may be asked for twice carry an object name, by which a later call finds them
 * instead of adding another. The focus painting picks its rim colour by contrast ratio, computed
 * from the luminance of the two colours.
 */
#include "ui/Keyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <cmath>

namespace vorn::ui {

namespace {

// Turns an sRGB component from 0 to 255 into linear light from 0 to 1. Dark values take the
// straight part of the curve: 10 gives 0.0392, then about 0.003.
double Channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

// Column titles that end in "…" when their column is too narrow, whatever
// the style does with a text that does not fit (some cut it at both ends).
class ElidingHeader : public QHeaderView {
 public:
  // The class has no meta-object of its own, so this name is what tells the header apart from a
  // plain one.
  static constexpr const char* kName = "vornElidingHeader";
  ElidingHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setObjectName(kName);
  }

 protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The margin is taken off both sides: a section 100 wide with a margin of 4 leaves 92 for the
    // text, less the arrow's size when the column shows a sort indicator.
    int room = sectionSize(logicalIndex) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    if (option->sortIndicator != QStyleOptionHeader::None)
      room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this);
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, std::max(room, 0));
  }
};

// A view that already has this header is left alone. Only the settings copied below pass over;
// section widths, resize modes and signal connections of the old header do not, so those belong
// after this call.
void UseElidingHeader(QTableView& view) {
  QHeaderView* old = view.horizontalHeader();
  if (old && old->objectName() == QLatin1String(ElidingHeader::kName)) return;
  auto* header = new ElidingHeader(Qt::Horizontal, &view);
  if (old) {
    // What the window may already have chosen for its titles.
    header->setHighlightSections(old->highlightSections());
    header->setSectionsClickable(old->sectionsClickable());
    header->setSectionsMovable(old->sectionsMovable());
    header->setStretchLastSection(old->stretchLastSection());
    header->setDefaultAlignment(old->defaultAlignment());
    header->setMinimumSectionSize(old->minimumSectionSize());
    header->setDefaultSectionSize(old->defaultSectionSize());
    header->setSortIndicatorShown(old->isSortIndicatorShown());
    header->setHidden(old->isHidden());
    // An inherited font is not copied, because setting it here would stop the header from
    // following later changes of the view's font.
    if (old->testAttribute(Qt::WA_SetFont)) header->setFont(old->font());
  }
  // This must stay last: the view deletes a header it owns when another replaces it, so old may
  // not be read afterwards.
  view.setHorizontalHeader(header);
}

// +1 for the next tab, -1 for the previous one, 0 for any other key.
int TabStep(const QKeyEvent& key) {
  // Masking drops the keypad modifier, so the keypad's Page Up and Page Down count too.
  const Qt::KeyboardModifiers mods =
      key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods == Qt::ControlModifier) {
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_PageDown) return 1;
    if (key.key() == Qt::Key_PageUp) return -1;
  }
  if (mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
      (key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Tab))
    return -1;
  return 0;
}

// The nearest enclosing tab widget wins, then the widget itself, then the first visible one in its
// window. Those with a single page are passed over, so the key can reach an outer one that has
// somewhere to go.
QTabWidget* TabsAround(QWidget* widget) {
  for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()); tabs && tabs->count() > 1) return tabs;
  if (auto* tabs = qobject_cast<QTabWidget*>(widget); tabs && tabs->count() > 1) return tabs;
  for (QTabWidget* tabs : widget->window()->findChildren<QTabWidget*>())
    if (tabs->isVisible() && tabs->count() > 1) return tabs;
  return nullptr;
}

// The first control of the page that Tab would reach.
QWidget* FirstControlOf(QWidget* page) {
  // The focus chain is a ring through the whole window, so controls outside the page are skipped
  // and the walk ends when it is back at the page. The guard bounds it in case it never gets back.
  QWidget* w = page;
  for (int guard = 0; guard < 10000; ++guard) {
    w = w->nextInFocusChain();
    if (!w || w == page) break;
    if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}

class TabSwitchFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The key once, where it is first delivered, not again on its way up.
    QWidget* focus = QApplication::focusWidget();
    // Qt offers an unhandled key to each parent in turn, and this filter sees every one of those
    // deliveries. Only the one to the focus widget counts, or the one to the window when nothing
    // has the focus.
    if (focus ? widget != focus : !widget->isWindow()) return false;
    const int step = TabStep(*static_cast<QKeyEvent*>(event));
    if (step == 0) return false;
    QTabWidget* tabs = TabsAround(widget);
    if (!tabs) return false;
    // Asked before the page changes, since hiding the old page can move the focus.
    const bool focusInside = tabs->isAncestorOf(widget);
    const int count = tabs->count();
    int index = tabs->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
      // Adding count keeps the remainder from going negative: from tab 0 of 4, a step of -1 gives
      // 3. If no tab qualifies, count steps end on the tab where they began.
      index = (index + step + count) % count;
      if (tabs->isTabEnabled(index) && tabs->isTabVisible(index)) break;
    }
    tabs->setCurrentIndex(index);
    // Runs after the switch, because FirstControlOf accepts only visible controls. When the focus
    // was outside the tabs it stays where it is.
    if (focusInside) {
      if (QWidget* first = FirstControlOf(tabs->currentWidget()))
        first->setFocus(Qt::TabFocusReason);
      else
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
    }
    return true;
  }
};

// Esc that reached the window: no control had a use for it.
class EscapeCloses : public QObject {
 public:
  static constexpr const char* kName = "vornEscapeCloses";
  explicit EscapeCloses(QWidget* window) : QObject(window), window_(window) { setObjectName(kName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      // close() still sends a close event, so the window can refuse.
      window_->close();
      return true;
    }
    return false;
  }

 private:
  QWidget* window_;
};

// Shows the button's hint followed by its shortcuts.
class ShortcutTip : public QObject {
 public:
  static constexpr const char* kName = "vornShortcutTip";
  explicit ShortcutTip(QAbstractButton* button) : QObject(button), button_(button) { setObjectName(kName); }
  void Add(const QKeySequence& key) { keys_ << key.toString(QKeySequence::NativeText); }
  // Built each time the tip is shown, so a hint changed later is picked up. With the hint "Save"
  // and two keys it reads "Save (Ctrl+S, F2)".
  QString Text() const {
    QString hint = button_->toolTip().trimmed();
    if (hint.isEmpty()) hint = button_->accessibleName();
    const QString keys = keys_.join(QStringLiteral(", "));
    return hint.isEmpty() ? keys : hint + QStringLiteral(" (") + keys + QLatin1Char(')');
  }

 protected:
  // Returning true keeps the button from showing its own tip, which would lack the keys.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != button_ || event->type() != QEvent::ToolTip) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Text(), button_);
    return true;
  }

 private:
  QAbstractButton* button_;
  QStringList keys_;
};

void DrawFocusMark(QPainter* painter, const QRect& place, const QPalette& palette) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setBrush(Qt::NoBrush);
  const QColor mark = palette.color(QPalette::Highlight);
  // A light rim around a strong line: one of the two stands out on any face.
  const QColor rim = ReadableTextOn(mark);
  painter->setPen(QPen(rim, 1));
  // A one-pixel outline is drawn one pixel past the rectangle's right and bottom edges, hence the
  // -1 to stay inside.
  painter->drawRect(place.adjusted(0, 0, -1, -1));
  painter->setPen(QPen(mark, 2));
  painter->drawRect(QRectF(place).adjusted(2, 2, -2, -2));
  painter->restore();
}

}  // namespace

// Runs from 1 for equal luminance to 21 for black on white, (1 + 0.05) / (0 + 0.05), whichever
// colour comes first. Alpha is not considered.
double ContrastRatio(const QColor& first, const QColor& second) {
  const double a = RelativeLuminance(first), b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Black wins a tie. A grey of 128 has a luminance of about 0.216, which gives 5.3 against black
// and 3.9 against white, so the text is black.
QColor ReadableTextOn(const QColor& background) {
  return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                      : QColor(Qt::white);
}

void PrepareGridView(QTableView& view) {
  // Tab then leaves the grid for the next control instead of stepping through its cells.
  view.setTabKeyNavigation(false);
  UseElidingHeader(view);
}

TabLeavingDelegate::TabLeavingDelegate(QAbstractItemView& view) : QStyledItemDelegate(&view), view_(view) {}

bool TabLeavingDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // The edit is kept, and the key goes on to the grid, which passes the
      // focus to the next (or previous) control.
      Q_EMIT commitData(editor);
      // The commit has to come first, while the editor still holds its text. NoHint keeps the view
      // from opening the neighbouring cell, as the base class's handling of Tab would.
      Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
      QKeyEvent onward(QEvent::KeyPress, key->key(), key->modifiers());
      QCoreApplication::sendEvent(&view_, &onward);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void InstallTabSwitchKeys(QObject* owner) {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(new TabSwitchFilter(owner));
}

void InstallCloseKeys(QWidget& window, bool escapeToo) {
  // A second shortcut with the same key would make it ambiguous, and Qt then emits activated for
  // neither.
  if (!window.findChild<QShortcut*>(QStringLiteral("vornCloseKey"), Qt::FindDirectChildrenOnly)) {
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    close->setObjectName(QStringLiteral("vornCloseKey"));
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
  }
  // Checked apart from the shortcut, so a later call can still add Esc to a window first set up
  // without it.
  if (escapeToo && !window.findChild<QObject*>(EscapeCloses::kName, Qt::FindDirectChildrenOnly))
    window.installEventFilter(new EscapeCloses(&window));
}

// A name passed in wins; otherwise a button with neither name nor text takes its hint as its name.
// Call once for each key: the first becomes the button's own shortcut if it has none, and further
// ones go to its window, so the button must already be in that window.
void GiveShortcut(QAbstractButton& button, const QKeySequence& key, const QString& accessibleName) {
  if (!accessibleName.isEmpty())
    button.setAccessibleName(accessibleName);
  else if (button.accessibleName().isEmpty() && button.text().isEmpty())
    button.setAccessibleName(button.toolTip().trimmed());
  auto* tip = button.findChild<ShortcutTip*>(ShortcutTip::kName, Qt::FindDirectChildrenOnly);
  if (!tip) {
    tip = new ShortcutTip(&button);
    button.installEventFilter(tip);
  }
  tip->Add(key);
  if (button.shortcut().isEmpty()) {
    button.setShortcut(key);
    return;
  }
  // A second key: a shortcut of the window that presses the button.
  auto* extra = new QShortcut(key, button.window());
  extra->setContext(Qt::WindowShortcut);
  QAbstractButton* pressed = &button;
  // The button is the context object, so the connection ends with it even though the shortcut
  // belongs to the window.
  QObject::connect(extra, &QShortcut::activated, pressed, [pressed] {
    if (pressed->isVisible() && pressed->isEnabled()) pressed->animateClick();
  });
}

// The proxy style takes ownership of base.
FocusMarkStyle::FocusMarkStyle(QStyle* base) : QProxyStyle(base) {}

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  if (element == PE_FrameFocusRect && option) {
    DrawFocusMark(painter, option->rect, option->palette);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  // The base style paints first, so that the mark lies on top of the button's face.
  QProxyStyle::drawControl(element, option, painter, widget);
  // Some styles only tint a focused button's outline; that is not enough
  // to find it from across the screen.
  if (element == CE_PushButton && option && (option->state & State_HasFocus))
    DrawFocusMark(painter, option->rect.adjusted(1, 1, -1, -1), option->palette);
}

}  // namespace vorn::ui
