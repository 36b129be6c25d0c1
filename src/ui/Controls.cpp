#include "ui/Controls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "ui/Keyboard.h"

namespace vorn::ui {

namespace {

// Sees the key presses that reach the window itself, which are those that
// the focused control and its parents left unused.
class EscapeCloser : public QObject {
 public:
  explicit EscapeCloser(QWidget& window) : QObject(&window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        window_.close();
        return true;
      }
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void CloseOnEscape(QWidget& window) { window.installEventFilter(new EscapeCloser(window)); }

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(place);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  return button;
}

QPushButton* PictureButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint,
                           QSize pictureSize) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(ButtonIcon(picture));
  button->setIconSize(pictureSize);
  button->setToolTip(hint);
  // A picture says nothing to a screen reader: the hint is its name.
  button->setAccessibleName(hint.trimmed());
  return button;
}

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  // The frame's borders and title bar, which the window's own size leaves
  // out. A window manager reports them only some time after the window is
  // shown; until then room is kept for a usual frame.
  QSize borders = frame.size() - window.size();
  if (borders.isNull() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    borders = QSize(12, 40);
    frame.setSize(window.size() + borders);
  }
  if (area.contains(frame)) return;
  const QSize fits = window.size().boundedTo(area.size() - borders).expandedTo(window.minimumSize());
  if (fits != window.size()) window.resize(fits);
  const QSize outer = fits + borders;
  const int left =
      std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
  const int top =
      std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
  window.move(left, top);
}

void ShowInFront(QWidget& window) {
  window.show();
  KeepOnScreen(window);
  window.raise();
  window.activateWindow();
}

void FillBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  // The text on it reads whatever the desktop's text colour, unless the
  // widget already chose its own.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    if (!palette.isBrushSet(group, QPalette::WindowText))
      palette.setColor(group, QPalette::WindowText, ReadableTextOn(colour));
  widget->setPalette(palette);
}

void SetBaseColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  // The desktop's text colour may be light in a dark theme.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Text, ReadableTextOn(colour));
  widget->setPalette(palette);
}

void KeepColourWhenDisabled(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace vorn::ui
